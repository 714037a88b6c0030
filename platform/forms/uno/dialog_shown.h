#pragma once
// Tells a watcher of the screen (the office demo's screenshots, say) that a
// dialog of the add-in has come up in LibreOffice and is drawn: a form, a
// message box, the save dialog or the print preview. The hook is called on
// LibreOffice's main thread, inside the dialog's modal loop, after
// LibreOffice has processed its events to idle (the dialog is on the screen)
// and before any answer is given to it; for a form, again after each answer
// of a job given to it while it stays open (drawn as it is then). It may take
// a screenshot or look at the document; it must not close the dialog. An
// exception escaping it is written to stderr and otherwise ignored.
//
//   forms::uno::SetShownHook([&](const forms::uno::ShownDialog& shown) {
//     TakeScreenshot(dir / (std::to_string(++n) + "-" + shown.name + ".png"));
//   });
#include <functional>
#include <string>

namespace forms::uno {

struct ShownDialog {
  enum class Kind { Form, MessageBox, SaveDialog, PrintPreview };
  Kind kind;
  // A form's name ("xxinfo"); "message box", "save dialog", "print preview" for the others.
  std::string name;
  // UTF-8: the form's caption, the box's caption, the save dialog's title, the
  // previewed sheet's name.
  std::string caption;
  // The answer just given, as its line reads ("set edt1 11069"); empty when
  // the dialog has just come up.
  std::string answer;
};

using ShownHook = std::function<void(const ShownDialog&)>;

// Installs the hook for the process; null removes it.
void SetShownHook(ShownHook hook);
// Called by the dialogs once they are drawn.
void NotifyShown(const ShownDialog& shown);

}  // namespace forms::uno
