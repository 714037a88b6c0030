#include "message_box_driver.h"

#include "platform/win/code_page.h"
#include "platform/windows/windows_api.h"

namespace windows {

ui::Answer MessageBoxDriver::MessageBox(const std::string& text, const std::string& caption, ui::Buttons buttons) {
  const std::u16string wide_text = win::Utf8ToWide(text);
  const std::u16string wide_caption = win::Utf8ToWide(caption);
  // Owned by the dialog in front, if one of this thread is; else by nothing.
  const int pressed = ::MessageBoxW(::GetActiveWindow(), Wide(wide_text.c_str()), Wide(wide_caption.c_str()),
                                    static_cast<UINT>(buttons) | MB_TASKMODAL);
  return pressed == 0 ? ui::DefaultAnswer(buttons) : static_cast<ui::Answer>(pressed);
}

}  // namespace windows
