// On Windows the library itself plugs in the drivers: no host of this
// system is there to do it, and the platform draws the dialogs. Linked into
// velmora.dll as an object, so that this runs when the library is loaded.
#include <memory>

#include "form_driver.h"
#include "message_box_driver.h"
#include "platform/forms/form_driver.h"
#include "platform/ui/ui_driver.h"

namespace windows {
namespace {

const bool installed = [] {
  ui::SetDriver(std::make_shared<MessageBoxDriver>());
  forms::SetFormDriver(std::make_shared<FormDriver>());
  return true;
}();

}  // namespace
}  // namespace windows
