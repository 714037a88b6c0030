#pragma once
// The job of `velmora office demo`: the school's year walked inside this
// LibreOffice, as `velmora demo` walks it in the stand-in (host/demo), on the
// desk of LibreOffice's window (office_desk.h). job.json names the folder to
// work in ("dir", fresh, UTF-8) and the add-in's data files ("data_dir",
// ending "/"); the pictures of the steps go to the folder with the files the
// walk makes. What the user saw, and the time and picture of every step, are
// printed to out.
#include <com/sun/star/uno/XComponentContext.hpp>
#include <nlohmann/json.hpp>
#include <ostream>

namespace velmora::office_host {

class OfficeSession;

// The exit status: 0 when the return passed at the end, 1 when it did not,
// 2 when the walk could not be done.
int WalkTheYear(
    OfficeSession& session,
    const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context,
    std::ostream& out, std::ostream& err);

}  // namespace velmora::office_host
