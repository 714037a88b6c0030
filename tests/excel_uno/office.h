#pragma once
// One headless LibreOffice for a test or benchmark binary: started on first
// use with a private profile and a pipe of its own, reached over URP, stopped
// by its process id with Stop (the tests do so when they end, also when they
// fail; it dies with the process if that is killed).
#include <string>

#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

namespace testoffice {

// The office's component context; null, with the reason in why_not, when
// LibreOffice is not installed. Throws when it is installed but does not start.
com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext> Context(
    std::string* why_not);
// Stops the office (terminate, then SIGKILL by its pid) and removes its profile.
void Stop();

}  // namespace testoffice
