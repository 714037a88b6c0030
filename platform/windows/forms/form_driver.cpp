#include "form_driver.h"

#include <string>
#include <vector>

#include "form_window.h"
#include "platform/forms/save_dialog.h"
#include "platform/win/code_page.h"
#include "platform/windows/windows_api.h"

#include <commdlg.h>

namespace windows {
namespace {

std::wstring W(const std::string& utf8) {
  const std::u16string wide = win::Utf8ToWide(utf8);
  return std::wstring(Wide(wide.c_str()), wide.size());
}

}  // namespace

void FormDriver::ShowModal(forms::ModalSession& session) { FormWindow(session).Run(); }

std::optional<std::string> FormDriver::ExecuteSaveDialog(const forms::SaveDialogRequest& request) {
  // "description|pattern|..." as the platform lists filters: each part ended
  // by a 0, the list by one more.
  std::wstring filter = W(request.filter);
  for (wchar_t& c : filter)
    if (c == L'|') c = L'\0';
  filter.append(2, L'\0');
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring proposed = W(request.file_name);
  proposed.copy(file.data(), std::min(proposed.size(), file.size() - 1));
  const std::wstring title = W(request.title), extension = W(request.default_ext), folder = W(request.initial_dir);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = ::GetActiveWindow();
  dialog.lpstrFilter = request.filter.empty() ? nullptr : filter.c_str();
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
  dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  // The form asks itself before a file is replaced.
  dialog.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!::GetSaveFileNameW(&dialog)) return std::nullopt;
  const std::wstring chosen(file.data());
  return win::WideToUtf8(std::u16string_view(Utf16(chosen.c_str()), chosen.size()));
}

}  // namespace windows
