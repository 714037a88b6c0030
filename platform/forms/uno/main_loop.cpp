#include "main_loop.h"

#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/awt/XToolkitExperimental.hpp>
#include <cppuhelper/implbase1.hxx>
#include <exception>
#include <iostream>

namespace css = ::com::sun::star;
using css::uno::Reference;

namespace forms::uno {

namespace {

class Callback : public ::cppu::WeakImplHelper1<css::awt::XCallback> {
 public:
  explicit Callback(std::function<void()> call) : call_(std::move(call)) {}
  void SAL_CALL notify(const css::uno::Any&) override {
    try {
      call_();
    } catch (const css::uno::Exception& error) {
      std::cerr << "velmora: LibreOffice refused: " << error.Message << "\n";
    } catch (const std::exception& error) {
      std::cerr << "velmora: " << error.what() << "\n";
    }
  }

 private:
  std::function<void()> call_;
};

}  // namespace

void Post(const Reference<css::uno::XComponentContext>& context, std::function<void()> call) {
  css::awt::AsyncCallback::create(context)->addCallback(new Callback(std::move(call)), css::uno::Any());
}

void ProcessToIdle(const Reference<css::uno::XComponentContext>& context) {
  Reference<css::awt::XToolkitExperimental> toolkit(css::awt::Toolkit::create(context), css::uno::UNO_QUERY);
  if (toolkit.is()) toolkit->processEventsToIdle();
}

}  // namespace forms::uno
