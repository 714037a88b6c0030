#pragma once
// One modal showing of a form as a LibreOffice dialog, built at run time from
// UNO dialog models: a control for each of the form's controls (labels, edit
// boxes, drop-down lists, buttons, group boxes, memos, panels, the data grid)
// at the form's bounds, with its captions, font and tab order.
//
// Every user's action on the dialog goes to the form through its modal
// session (typing, choosing, clicking, double-clicking a grid row, the close
// box), and the dialog is refreshed from the session's view afterwards: a
// key the form's handlers discard, or one past the edit box's length in GBK
// bytes, is taken back out of the box. When the form closes, the dialog ends.
//
// form_dialog.cpp builds the dialog, refreshes it and hands the user's input
// to the form; form_answers.cpp gives a job's answers to it as a user would.
#include <com/sun/star/awt/XControl.hpp>
#include <com/sun/star/awt/XDialog.hpp>
#include <com/sun/star/awt/XWindowPeer.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <rtl/ref.hxx>
#include <string>
#include <vector>

#include "platform/forms/answers.h"
#include "platform/forms/form_view.h"
#include "platform/forms/modal_session.h"
#include "x11_window.h"

namespace forms {
class Control;
}

namespace forms::uno {

class ControlEvents;
class WheelWatch;

class FormDialog {
 public:
  FormDialog(
      const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context,
      const ::com::sun::star::uno::Reference<::com::sun::star::awt::XWindowPeer>& parent,
      ModalSession& session);
  ~FormDialog();
  FormDialog(const FormDialog&) = delete;
  FormDialog& operator=(const FormDialog&) = delete;

  // Runs the dialog until the form has closed. on_shown is called once inside
  // the dialog's modal loop, when LibreOffice has drawn it.
  void Execute(const std::function<void()>& on_shown);

  bool Closed() const { return closed_; }
  // The dialog's window.
  ::com::sun::star::uno::Reference<::com::sun::star::awt::XWindowPeer> Peer() const {
    return dialog_->getPeer();
  }

  // Gives one answer of a job to the live dialog, as the user gives it: the
  // text set into the edit box, the item selected in the list, the button
  // pressed (through its accessible action), so that the dialog's listeners
  // hand it to the form. Raises InputRefused when the form refused it.
  void Give(const AnswerLine& answer);

  // What the controls' events call (ControlEvents), with the control's
  // index among the form's controls.
  void TextChanged(int control);
  void ItemChosen(int control, int item);
  void Pressed(int control);
  void DoubleClicked(int control, int x, int y);
  void Closing();
  void KeyPressed(int index, sal_Int16 key, sal_Int16 modifiers);
  // The mouse wheel turned over the dialog (WheelWatch): each notch over a
  // grid goes to the form; a notch the form consumed does not scroll the
  // grid, so LibreOffice's own scroll is undone.
  void Wheeled();

 private:
  struct Shown {
    std::string kind, name;
    ::com::sun::star::uno::Reference<::com::sun::star::awt::XControl> control;
    ::com::sun::star::uno::Reference<::com::sun::star::beans::XPropertySet> model;
    int top_row = 0;  // a grid's first row in sight, as the dialog last showed it
  };

  void Build(const ::com::sun::star::uno::Reference<::com::sun::star::awt::XWindowPeer>& parent);
  void AddControl(const ControlView& view, const Control& control);
  // Runs one input of the user on the session, keeps its refusal, then
  // refreshes the dialog or ends it when the form has closed.
  void Input(const std::function<void()>& input);
  // all: every property, not only what changed since the last view.
  void Refresh(bool all = false);
  // The focus on the first control of the tab order the user can reach, as
  // the form opens.
  void FocusFirst();
  // The title bar's buttons the form's border and icons ask for.
  void AskTitleBar();
  // before: what the dialog showed; null shows all.
  void ShowGrid(Shown& shown, const GridView& grid, const GridView* before);
  // The grid scrolled to have top_row first in sight, then its current row
  // brought into sight (the grid scrolling as little as it can).
  void ScrollGrid(Shown& grid, int top_row, int current_row);
  // The visible grid at the point of the dialog's window; null for none.
  Shown* GridAt(int x, int y);
  // Double-clicks the grid's row (0-based) with the mouse, as a user does.
  void DoubleClickRow(const Shown& grid, int row);
  // Turns the mouse wheel over the grid by one notch, as a user does, and
  // waits until the notch has come back from the X server.
  void TurnWheel(const Shown& grid, bool towards_user);
  // Types the text into the edit box at its end, key by key, as a user does.
  void TypeKeys(const Shown& edit, const std::string& text);
  // The control of that name (ASCII case-insensitive); null for one the dialog does not show.
  Shown* Find(const std::string& name);
  static std::string TextOf(const Shown& shown);
  static bool TakesText(const std::string& kind);  // an edit box, memo or rich edit

  ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext> context_;
  ModalSession& session_;
  FormView view_;  // what the dialog shows
  ::com::sun::star::uno::Reference<::com::sun::star::awt::XControl> dialog_;
  ::com::sun::star::uno::Reference<::com::sun::star::lang::XMultiServiceFactory> models_;
  std::vector<Shown> controls_;  // in the order of the form's controls (kind empty: not shown)
  std::vector<int> tab_ranks_;   // each control's place in the form's tab order
  ::rtl::Reference<ControlEvents> events_;
  std::optional<X11Window> window_;               // the dialog's X11 window, where there is one
  std::unique_ptr<WheelWatch> wheel_;             // the wheel over a dialog with a grid
  double x_per_pixel_ = 0.5, y_per_pixel_ = 0.5;  // dialog units (app font) per pixel
  bool updating_ = false;  // the dialog is being refreshed: its events are not the user's
  bool closed_ = false;
  int inputs_ = 0;           // the user's inputs so far
  bool inputting_ = false;   // an input is with the form
  bool stays_open_ = false;  // the close box was pressed and the form stayed open
  bool escape_ = false;      // Escape was pressed: the dialog's closing is the form's Escape
  std::optional<AnswerLine> pending_;  // the answer being given to a control
  std::optional<std::string> refusal_;
};

}  // namespace forms::uno
