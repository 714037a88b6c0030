#pragma once
// The system installed for one user: its in-process servers registered from
// the folder they ship in, and the add-in listed for the spreadsheet host to
// load at start-up, all in that user's registry. `velmora install` does it
// on request; an installed copy (the Debian package, the packed LibreOffice
// extension) does it by itself on its first start, so that a user who
// installed either never runs a command for it.
//
//   host::Install(folder, false, std::cout, std::cerr, "velmora install");
//   host::RegisterOnFirstStart(host::HostFolder(), std::cerr);
//
// Main thread of the host, COM initialised; the registry's own lock keeps
// two processes that register at once apart.
#include <ostream>
#include <string>

namespace velmora::host {

// The in-process servers that ship beside the add-in, registered in this
// order (and unregistered in the reverse order). The add-in designer library
// comes before velmora.dll, whose type library imports it (velmora.dll
// cannot even initialise without it).
inline constexpr const char* kServers[] = {"MSADDNDR.DLL", "velmadd.dll", "velscript.dll",
                                           "velmora.dll"};
// The add-in as the spreadsheet host lists it.
inline constexpr const char16_t* kAddInProgId = u"Velmora.MyOutLookAddIn";

// Registers every server in folder (GBK, ending with "/") and lists the
// add-in to load at start-up; with uninstall, unlists it and unregisters the
// servers. Each step done is told on out, each failure on err after who.
// True when every step was done.
bool Install(const std::string& folder, bool uninstall, std::ostream& out, std::ostream& err,
             const std::string& who);

// The folder of the host's own code (the command line's executable, or the
// extension's component library inside LibreOffice), symbolic links
// resolved: where an installed copy's servers lie. GBK, ending with "/".
std::string HostFolder();

// Whether the user's registry loads the add-in from folder: velmora.dll's
// class is served from folder's velmora.dll and the add-in is listed to load
// at start-up.
bool RegisteredFrom(const std::string& folder);

// An installed copy's first start (also its first after an upgrade moved
// it): when folder holds the add-in as an installed copy and it is not
// RegisteredFrom(folder), registers it as Install does, telling only
// failures (on err). A developer's build is left to `velmora install`.
void RegisterOnFirstStart(const std::string& folder, std::ostream& err);

}  // namespace velmora::host
