#pragma once
// The folders of the user running the system, by the XDG Base Directory
// rules: what the system keeps for one user lives there when it is not kept
// beside the add-in (the registry, and the files an installed add-in writes).
// File system paths (UTF-8, "/"), without a final separator; never empty.
#include <string>

namespace win {

// $XDG_CONFIG_HOME, else $HOME/.config (the home from the password database
// when HOME is not set).
std::string UserConfigHome();
// $XDG_STATE_HOME, else $HOME/.local/state.
std::string UserStateHome();

// Makes the folder and its missing parents, readable by the user alone when
// made (0700, as XDG asks of these folders). True when it exists afterwards.
bool MakeUserFolder(const std::string& path);

}  // namespace win
