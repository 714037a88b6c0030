#pragma once
// Keys as a user names them ("ctrl+z", "shift+tab",
// "alt+o", "enter", "escape", "down", "f2", "a", "5"), as LibreOffice's
// toolkit takes them: a css::awt::KeyEvent's KeyCode, Modifiers and KeyChar
// (the numbers are LibreOffice's constants; host/office/office_job.cpp
// checks them against UNO's headers): velmora office click --keys, and the
// answers "key NAME".
//
//   for (const NamedKey& key : ParseKeys("ctrl+z ctrl+z")) ...
#include <string>
#include <string_view>
#include <vector>

namespace forms {

struct NamedKey {
  std::string name;         // as written
  int code = 0;             // css::awt::Key
  int modifiers = 0;        // css::awt::KeyModifier
  char16_t character = 0;   // what the key types, 0 for none (with ctrl or alt: none)
};

// The keys of the words (blank-separated, letter case ignored). Raises
// std::invalid_argument naming a word that is no key.
std::vector<NamedKey> ParseKeys(std::string_view words);

namespace key {
inline constexpr int kNum0 = 256, kA = 512, kF1 = 768, kDown = 1024, kUp = 1025, kLeft = 1026,
                     kRight = 1027, kHome = 1028, kEnd = 1029, kPageUp = 1030, kPageDown = 1031,
                     kReturn = 1280, kEscape = 1281, kTab = 1282, kBackspace = 1283,
                     kSpace = 1284, kInsert = 1285, kDelete = 1286;
inline constexpr int kShift = 1, kCtrl = 2, kAlt = 4;
}  // namespace key

}  // namespace forms
