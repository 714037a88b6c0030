#include "accessible_tree.h"

#include <com/sun/star/accessibility/XAccessible.hpp>

namespace css = ::com::sun::star;
using css::accessibility::XAccessibleContext;
using css::uno::Reference;

namespace forms::uno {

Reference<XAccessibleContext> FindAccessible(const Reference<XAccessibleContext>& context,
                                             const AccessibleTest& test, int depth) {
  if (!context.is()) return nullptr;
  if (test(context)) return context;
  if (depth <= 0) return nullptr;
  for (sal_Int64 i = 0, n = context->getAccessibleChildCount(); i < n; ++i) {
    const Reference<css::accessibility::XAccessible> child = context->getAccessibleChild(i);
    if (Reference<XAccessibleContext> found =
            FindAccessible(child.is() ? child->getAccessibleContext() : nullptr, test, depth - 1);
        found.is())
      return found;
  }
  return nullptr;
}

}  // namespace forms::uno
