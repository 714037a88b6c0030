#include "button_commands.h"

namespace office::uno {

std::u16string ButtonCommands::CommandOf(const com::ComPtr<com::IUnknown>& control) {
  auto known = urls_.find(control.Get());
  if (known != urls_.end()) return known->second;
  std::u16string url = std::u16string(kCommandScheme) + u"control?";
  for (char c : std::to_string(urls_.size() + 1)) url += static_cast<char16_t>(c);
  urls_.emplace(control.Get(), url);
  controls_.emplace(url, control);
  return url;
}

com::IUnknown* ButtonCommands::ControlOf(std::u16string_view url) const {
  auto it = controls_.find(url);
  return it == controls_.end() ? nullptr : it->second.Get();
}

void ButtonCommands::Clear() {
  urls_.clear();
  controls_.clear();
}

}  // namespace office::uno
