#pragma once
// The add-in's dialogs inside LibreOffice: the form driver and UI driver that
// show every modal form as a LibreOffice dialog built at run time
// (form_dialog.h), every message box as LibreOffice's message box, the save
// dialog as LibreOffice's file picker, on the main thread of the LibreOffice
// the add-in runs in.
//
// The user answers them. In a job, the answers come from an answers file
// instead (SetAnswers): a scripted driver (platform/forms/scripted_driver.h)
// decides, as on the command line, which answer each dialog gets and writes
// the same lines; the answer is then given to the real dialog while it is
// executing (a callback posted before it runs, so it comes inside the
// dialog's modal loop): typed into its edit box, chosen in its list,
// clicked on its button, so that the dialog's own listeners hand it to the
// form.
#include <com/sun/star/awt/XWindowPeer.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <functional>
#include <memory>
#include <vector>

#include "platform/forms/form_driver.h"
#include "platform/forms/scripted_driver.h"
#include "platform/ui/ui_driver.h"

namespace forms::uno {

class OfficeDialogs : public FormDriver, public ui::UiDriver {
 public:
  using ParentWindow = std::function<::com::sun::star::uno::Reference<::com::sun::star::awt::XWindowPeer>()>;
  // parent: the window the dialogs belong to (the current Calc window); null
  // puts them on the desktop.
  OfficeDialogs(const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context,
                ParentWindow parent);

  // A job's answers: the scripted driver that chooses each dialog's answer
  // and writes what was shown and answered. Null: the user answers.
  void SetAnswers(std::shared_ptr<ScriptedDriver> answers) { answers_ = std::move(answers); }
  ScriptedDriver* Answers() const { return answers_.get(); }

  // Called with true before a dialog, message box or file picker comes up,
  // and with false when it has gone (the host stores the saves put off, and
  // lets the pointer be the user's meanwhile). A failure raised before the
  // dialog keeps it from coming up.
  void SetShowing(std::function<void(bool up)> showing) { showing_ = std::move(showing); }
  // Whether one of the add-in's dialogs or message boxes is up; the
  // innermost brought to the front of the screen.
  bool AnyUp() const { return !up_.empty(); }
  void BringToFront() const;

  void ShowModal(ModalSession& session) override;
  std::optional<std::string> ExecuteSaveDialog(const SaveDialogRequest& request) override;
  ui::Answer MessageBox(const std::string& text, const std::string& caption, ui::Buttons buttons) override;
  // LibreOffice shows the preview itself (platform/excel/uno); this is the
  // moment it is up: the watcher is told, a job's log gets its line.
  void ShowPrintPreview(const std::string& pdf_file, const std::string& title) override;

  // The driver installed as form driver and UI driver while the object lives.
  using Install = ScopedDrivers;

 private:
  // The window a new dialog belongs to: the form shown last, else the Calc window.
  ::com::sun::star::uno::Reference<::com::sun::star::awt::XWindowPeer> Parent() const;

  // While it lives, a window of the add-in is up (showing_ told, up_ holds it).
  class Up;

  ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext> context_;
  ParentWindow parent_;
  std::shared_ptr<ScriptedDriver> answers_;
  std::function<void(bool)> showing_;
  std::vector<::com::sun::star::uno::Reference<::com::sun::star::awt::XWindowPeer>> shown_;  // forms being shown
  std::vector<::com::sun::star::uno::Reference<::com::sun::star::uno::XInterface>> up_;  // forms and boxes up, innermost last
};

}  // namespace forms::uno
