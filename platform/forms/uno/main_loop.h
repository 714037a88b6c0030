#pragma once
// LibreOffice's main loop as the dialogs use it: a call posted to run when
// the loop next gets control (inside the modal loop of a dialog about to be
// executed), and the events processed until it is idle (a dialog drawn).
#include <com/sun/star/uno/XComponentContext.hpp>
#include <functional>

namespace forms::uno {

void Post(const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context,
          std::function<void()> call);
void ProcessToIdle(const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context);

}  // namespace forms::uno
