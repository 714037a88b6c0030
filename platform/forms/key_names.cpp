#include "key_names.h"

#include <cctype>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace forms {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The key of one name without modifiers; false when it is none.
bool KeyOf(const std::string& name, NamedKey& key) {
  static const std::pair<const char*, std::pair<int, char16_t>> kNamed[] = {
      {"enter", {key::kReturn, u'\r'}},  {"return", {key::kReturn, u'\r'}},
      {"escape", {key::kEscape, 0}},     {"esc", {key::kEscape, 0}},
      {"tab", {key::kTab, u'\t'}},       {"space", {key::kSpace, u' '}},
      {"backspace", {key::kBackspace, 8}}, {"delete", {key::kDelete, 0}},
      {"insert", {key::kInsert, 0}},     {"up", {key::kUp, 0}},
      {"down", {key::kDown, 0}},         {"left", {key::kLeft, 0}},
      {"right", {key::kRight, 0}},       {"home", {key::kHome, 0}},
      {"end", {key::kEnd, 0}},           {"pageup", {key::kPageUp, 0}},
      {"pagedown", {key::kPageDown, 0}}};
  for (const auto& [n, k] : kNamed)
    if (name == n) {
      key.code = k.first;
      key.character = k.second;
      return true;
    }
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
    key.code = key::kA + (name[0] - 'a');
    key.character = static_cast<char16_t>(name[0]);
    return true;
  }
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
    key.code = key::kNum0 + (name[0] - '0');
    key.character = static_cast<char16_t>(name[0]);
    return true;
  }
  if (name.size() >= 2 && name[0] == 'f') {
    int n = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
      n = n * 10 + (name[i] - '0');
    }
    if (n < 1 || n > 12) return false;
    key.code = key::kF1 + n - 1;
    return true;
  }
  return false;
}

}  // namespace

std::vector<NamedKey> ParseKeys(std::string_view words) {
  std::vector<NamedKey> keys;
  std::istringstream in{std::string(words)};
  for (std::string word; in >> word;) {
    NamedKey key;
    key.name = word;
    std::string rest = Lower(word);
    for (std::size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();) {
      const std::string modifier = rest.substr(0, plus);
      if (modifier == "ctrl" || modifier == "control")
        key.modifiers |= key::kCtrl;
      else if (modifier == "shift")
        key.modifiers |= key::kShift;
      else if (modifier == "alt")
        key.modifiers |= key::kAlt;
      else
        throw std::invalid_argument("\"" + word + "\" is no key (modifiers: ctrl, shift, alt)");
      rest.erase(0, plus + 1);
    }
    if (!KeyOf(rest, key))
      throw std::invalid_argument("\"" + word + "\" is no key");
    if (key.modifiers & (key::kCtrl | key::kAlt)) key.character = 0;
    if ((key.modifiers & key::kShift) && key.character >= u'a' && key.character <= u'z')
      key.character = static_cast<char16_t>(key.character - u'a' + u'A');
    keys.push_back(std::move(key));
  }
  return keys;
}

}  // namespace forms
