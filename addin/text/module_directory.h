#pragma once
// The module directory: the folder of the library that holds this code (the
// add-in library, never the host executable), in which every data file of
// the system is looked up. A GBK text ending with "/", so callers append a
// file name directly; the whole path, however long.
//
// Beside it, the folder of the files the add-in writes for its user
// ("info.txt"): the module directory itself in a developer's build; the
// user's own state folder where the add-in is an installed copy.
#include <string>

namespace velmora {

std::string getFilePath();
// The same folder, under the name the dialogs use for their XML files.
std::string getXmlPath();

// Whether the add-in in folder (a module directory, GBK) is an installed
// copy rather than a developer's build: the folder holds the manifest of a
// LibreOffice extension, "META-INF/manifest.xml" (the packed extension and
// the Debian package lay the add-in out so), or this user cannot write it.
bool IsInstalledCopy(const std::string& folder);

// Where the add-in keeps what it writes for its user, for the add-in in
// module_dir: module_dir itself in a developer's build, as always; for an
// installed copy, whose folder belongs to the package (read-only under /usr,
// replaced by LibreOffice on every update of the extension), the user's own
// "$XDG_STATE_HOME/velmora/" (~/.local/state/velmora/), which outlives
// upgrades and is made by the first write. GBK, ending with "/".
std::string getStatePath(const std::string& module_dir);

}  // namespace velmora
