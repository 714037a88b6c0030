#pragma once
// Message boxes as the platform shows them (MessageBoxW), modal to the
// thread's windows. Texts UTF-8 at the driver's boundary.
#include "platform/ui/ui_driver.h"

namespace windows {

class MessageBoxDriver : public ui::UiDriver {
 public:
  ui::Answer MessageBox(const std::string& text, const std::string& caption, ui::Buttons buttons) override;
};

}  // namespace windows
