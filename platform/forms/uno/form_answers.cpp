// A job's answers given to the live dialog as a user gives them (FormDialog::Give):
// keys typed into an edit box, an item chosen, a button pressed through its
// accessible action, a grid row double-clicked with the mouse, the wheel
// turned over a grid on the display, Enter and Escape pressed; what
// LibreOffice's controls offer no way to give goes to the form directly.
#include "form_dialog.h"

#include <com/sun/star/accessibility/XAccessible.hpp>
#include <com/sun/star/accessibility/XAccessibleAction.hpp>
#include <com/sun/star/awt/Key.hpp>
#include <com/sun/star/awt/KeyEvent.hpp>
#include <com/sun/star/awt/MouseButton.hpp>
#include <com/sun/star/awt/MouseEvent.hpp>
#include <com/sun/star/awt/Rectangle.hpp>
#include <com/sun/star/awt/Selection.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XListBox.hpp>
#include <com/sun/star/awt/XTextComponent.hpp>
#include <com/sun/star/awt/XToolkitRobot.hpp>
#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/awt/grid/XGridControl.hpp>
#include <com/sun/star/awt/grid/XGridDataModel.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "key_press.h"
#include "main_loop.h"
#include "platform/uno/uno_text.h"
#include "wheel_watch.h"

namespace css = ::com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using ::rtl::OUString;

namespace forms::uno {

using lo::Utf8ToOUString;

void FormDialog::DoubleClickRow(const Shown& grid, int row) {
  Reference<css::awt::grid::XGridControl> control(grid.control, UNO_QUERY_THROW);
  Reference<css::awt::XWindow2> window(grid.control->getPeer(), UNO_QUERY);
  Reference<css::awt::grid::XGridDataModel> data(grid.model->getPropertyValue("GridDataModel"),
                                                 UNO_QUERY);
  if (!window.is() || !window->isVisible() || !data.is() || row >= data->getRowCount()) return;
  // The row brought into sight, then the point the grid itself says is on it.
  control->goToCell(0, row);
  ProcessToIdle(context_);
  const css::awt::Rectangle area = window->getPosSize();
  const sal_Int32 x = std::min<sal_Int32>(8, area.Width / 2);
  sal_Int32 y = 0;
  while (y < area.Height && control->getRowAtPoint(x, y) != row) ++y;
  if (y >= area.Height) return;
  // A user's double-click: two presses of the left button, posted to the
  // grid's window as the window system delivers them.
  Reference<css::awt::XToolkitRobot> robot(css::awt::Toolkit::create(context_), UNO_QUERY);
  if (!robot.is()) return;
  css::awt::MouseEvent event;
  event.Source = window;
  event.Buttons = css::awt::MouseButton::LEFT;
  event.X = x;
  event.Y = y + 2;
  for (sal_Int32 clicks = 1; clicks <= 2; ++clicks) {
    event.ClickCount = clicks;
    robot->mousePress(event);
    robot->mouseRelease(event);
  }
  ProcessToIdle(context_);
}

void FormDialog::TurnWheel(const Shown& grid, bool towards_user) {
  Reference<css::awt::XWindow2> window(grid.control->getPeer(), UNO_QUERY);
  if (!wheel_ || !wheel_->Working() || !window.is() || !window->isVisible()) return;
  const css::awt::Rectangle area = window->getPosSize();
  const int inputs_before = inputs_;
  // The notch goes through the X server to LibreOffice and to the watch's
  // thread, which posts it back.
  WheelWatch::TurnOneNotch(
      *window_, area.X + area.Width / 2, area.Y + area.Height / 2, towards_user, [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (inputs_ == inputs_before && std::chrono::steady_clock::now() < deadline) {
          Wheeled();
          if (inputs_ == inputs_before) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      });
  if (inputs_ == inputs_before)
    std::cerr << "velmora: the wheel turned over " << grid.name
              << " did not come back from the display\n";
}

void FormDialog::TypeKeys(const Shown& edit, const std::string& text) {
  Reference<css::awt::XToolkitRobot> robot(css::awt::Toolkit::create(context_), UNO_QUERY);
  Reference<css::awt::XWindow> window(edit.control->getPeer(), UNO_QUERY);
  if (!robot.is() || !window.is()) return;
  Reference<css::awt::XTextComponent> box(edit.control, UNO_QUERY_THROW);
  window->setFocus();
  const sal_Int32 end = box->getText().getLength();
  box->setSelection(css::awt::Selection(end, end));
  const OUString keys = Utf8ToOUString(text);
  css::awt::KeyEvent event;
  event.Source = window;
  for (sal_Int32 i = 0; i < keys.getLength(); ++i) {
    event.KeyChar = keys[i];
    robot->keyPress(event);
    robot->keyRelease(event);
    ProcessToIdle(context_);  // the box's change, the form's answer, the refresh
  }
}

void FormDialog::Give(const AnswerLine& answer) {
  using V = AnswerLine::Verb;
  refusal_.reset();
  Shown* shown = answer.control.empty() ? nullptr : Find(answer.control);
  const std::string& name = answer.control;
  const int inputs_before = inputs_;  // an input that reaches the dialog's own listeners counts
  if (shown && TakesText(shown->kind) && answer.verb == V::Type) {
    TypeKeys(*shown, answer.text);
  } else if (shown && TakesText(shown->kind) && answer.verb == V::Set) {
    pending_ = answer;
    Reference<css::awt::XTextComponent>(shown->control, UNO_QUERY_THROW)
        ->setText(Utf8ToOUString(answer.text));
  } else if (shown && shown->kind == "combo" && answer.verb == V::Pick) {
    Reference<css::awt::XListBox>(shown->control, UNO_QUERY_THROW)
        ->selectItem(Utf8ToOUString(answer.text), true);
  } else if (shown && shown->kind == "button" && answer.verb == V::Click) {
    Reference<css::accessibility::XAccessible> accessible(shown->control->getPeer(), UNO_QUERY);
    Reference<css::accessibility::XAccessibleAction> action(
        accessible.is() ? Reference<css::uno::XInterface>(accessible->getAccessibleContext())
                        : nullptr,
        UNO_QUERY);
    if (action.is() && action->getAccessibleActionCount() > 0) {
      action->doAccessibleAction(0);
      // LibreOffice clicks the button when its loop next gets control.
      if (inputs_ == inputs_before) ProcessToIdle(context_);
    }
  } else if (shown && shown->kind == "grid" && answer.verb == V::DblClick && answer.number > 0) {
    DoubleClickRow(*shown, answer.number - 1);
  } else if (shown && shown->kind == "grid" && answer.verb == V::Wheel &&
             std::abs(answer.number) == 120) {
    // One notch, as the mouse turns it; other turns go to the form as they are.
    TurnWheel(*shown, answer.number < 0);
  } else if (answer.verb == V::Key) {
    // Typed as a user types it; what it does is the dialog's.
    if (Reference<css::awt::XWindowPeer> peer = dialog_->getPeer(); peer.is())
      PressKey(context_, peer, ParseKeys(answer.text).front());
  }
  const bool given = answer.verb == V::Key || inputs_ != inputs_before;
  if (!given) {
    // Inputs LibreOffice's controls offer no way to give (a wheel's turn of
    // other than one notch, the close box, a double-click where the grid
    // has no row), and inputs on
    // controls the dialog does not show: straight to the form, which
    // refuses what the user could not do.
    pending_.reset();
    Input([&] {
      switch (answer.verb) {
        case V::Set:
          session_.SetText(name, answer.text);
          break;
        case V::Type:
          session_.Type(name, answer.text);
          break;
        case V::Pick:
          session_.Pick(name, answer.text);
          break;
        case V::Click:
          session_.Click(name);
          break;
        case V::DblClick:
          session_.DoubleClick(name, answer.number);
          break;
        case V::Wheel:
          session_.Wheel(name, answer.number);
          break;
        case V::Close:
          session_.CloseBox();
          break;
        default:
          break;
      }
    });
  }
  if (refusal_) {
    const std::string why = *refusal_;
    refusal_.reset();
    throw InputRefused(why);
  }
}


}  // namespace forms::uno
