#include "dialog_shown.h"

#include <exception>
#include <iostream>

namespace forms::uno {

namespace {
ShownHook& Hook() {
  static ShownHook hook;
  return hook;
}
}  // namespace

void SetShownHook(ShownHook hook) { Hook() = std::move(hook); }

void NotifyShown(const ShownDialog& shown) {
  if (!Hook()) return;
  try {
    Hook()(shown);
  } catch (const std::exception& error) {
    std::cerr << "velmora: the watcher of " << shown.name << " failed: " << error.what() << "\n";
  }
}

}  // namespace forms::uno
