#pragma once
// The form driver of the platform: each modal form shown as a window of its
// own controls (FormWindow), the save-file dialog as the platform's.
#include "platform/forms/form_driver.h"

namespace windows {

class FormDriver : public forms::FormDriver {
 public:
  void ShowModal(forms::ModalSession& session) override;
  std::optional<std::string> ExecuteSaveDialog(const forms::SaveDialogRequest& request) override;
};

}  // namespace windows
