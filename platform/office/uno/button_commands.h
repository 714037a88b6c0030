#pragma once
// The command URLs that stand for the add-in's controls in LibreOffice's
// toolbars and menus: "vnd.velmora:control?N", one number per control for
// as long as the command bars live. A click on such an entry reaches the
// extension's protocol handler, which finds the control again here and fires
// its Click.
//
//   ButtonCommands commands;
//   std::u16string url = commands.CommandOf(control);   // shown in the window
//   com::IUnknown* button = commands.ControlOf(url);    // on the click
#include <map>
#include <string>

#include "com/com_ptr.h"
#include "com/unknown.h"

namespace office::uno {

// The URL scheme of the extension's protocol handler.
inline constexpr std::u16string_view kCommandScheme = u"vnd.velmora:";

class ButtonCommands {
 public:
  // The control's URL (by its IUnknown identity; the same control keeps its URL).
  std::u16string CommandOf(const com::ComPtr<com::IUnknown>& control);
  // The control behind a URL; null when the URL names none (any more).
  com::IUnknown* ControlOf(std::u16string_view url) const;
  // Forgets every control (the command bars close).
  void Clear();

 private:
  std::map<const com::IUnknown*, std::u16string> urls_;
  std::map<std::u16string, com::ComPtr<com::IUnknown>, std::less<>> controls_;
};

}  // namespace office::uno
