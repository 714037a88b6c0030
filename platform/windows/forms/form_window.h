#pragma once
// One modal showing of a form as a window of the platform, drawn by its own
// controls: a static text per label, an edit box per edit (a multi-line,
// read-only one per memo and rich edit), a drop-down list per combo box, a
// push button per button, a group box per group box, a list view in report
// mode per data grid; a panel draws nothing, its controls lie at its place.
// Bounds, captions and the form's client size are the form's own pixels.
//
// Every user's action goes to the form through its modal session (typing,
// choosing, clicking, double-clicking a grid row, the mouse wheel over a
// grid, Enter, Escape, the close box), and the window is refreshed from the
// session's view afterwards, so a key the form's handlers refuse is taken
// back out of the box. While it is shown, the thread's other windows are
// disabled; it ends when the form closes. Runs on the calling thread, which
// must be the one that owns the windows it disables.
#include <memory>

#include "platform/forms/modal_session.h"

namespace windows {

class FormWindow {
 public:
  explicit FormWindow(forms::ModalSession& session);
  ~FormWindow();
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  // Shows the window and runs its modal loop until the form has closed.
  void Run();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace windows
