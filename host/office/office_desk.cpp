#include "office_desk.h"

#include <com/sun/star/accessibility/AccessibleRole.hpp>
#include <com/sun/star/accessibility/AccessibleStateType.hpp>
#include <com/sun/star/accessibility/XAccessible.hpp>
#include <com/sun/star/accessibility/XAccessibleAction.hpp>
#include <com/sun/star/accessibility/XAccessibleContext.hpp>
#include <com/sun/star/accessibility/XAccessibleSelection.hpp>
#include <com/sun/star/accessibility/XAccessibleStateSet.hpp>
#include <com/sun/star/accessibility/XAccessibleText.hpp>
#include <com/sun/star/awt/Key.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XDialog2.hpp>
#include <com/sun/star/awt/XToolkitExperimental.hpp>
#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrames.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/util/URLTransformer.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "office_process.h"
#include "office_session.h"
#include "platform/forms/uno/accessible_tree.h"
#include "platform/forms/uno/top_windows.h"
#include "platform/uno/uno_text.h"
#include "platform/win/code_page.h"

namespace css = ::com::sun::star;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using ::rtl::OUString;

namespace velmora::office_host {

namespace {

// How long a picture of the screen may take.
constexpr std::chrono::seconds kPictureTimeLimit{30};


bool Shows(const std::vector<office::uno::ShownItem>& items, const std::string& command) {
  for (const auto& item : items)
    if (item.command == command || Shows(item.items, command)) return true;
  return false;
}

template <class T>
std::vector<T> From(const std::vector<T>& all, std::size_t first) {
  return std::vector<T>(all.begin() + static_cast<long>(std::min(first, all.size())), all.end());
}

// The menus on the way to a menu entry, and the entry ("Worksheet Menu Bar
// > Vostrel软件 > Kelvara填报2010 > 设置学校信息" gives the last three, as
// the user reads them); nothing for a toolbar button.
std::vector<std::string> MenuPath(const std::string& found_path) {
  constexpr std::string_view kMenuBar = "Worksheet Menu Bar > ", kStep = " > ";
  if (!found_path.starts_with(kMenuBar)) return {};
  std::vector<std::string> path;
  for (std::size_t at = kMenuBar.size();;) {
    const std::size_t end = found_path.find(kStep, at);
    std::string label = found_path.substr(at, end - at);
    std::erase(label, '&');
    path.push_back(std::move(label));
    if (end == std::string::npos) return path;
    at = end + kStep.size();
  }
}

using css::accessibility::XAccessibleContext;

// The entry of a menu with this name, enabled; raises when the menu shows none.
Reference<XAccessibleContext> EnabledEntry(const Reference<XAccessibleContext>& menu,
                                           const std::string& label) {
  for (sal_Int32 i = 0, n = menu->getAccessibleChildCount(); i < n; ++i) {
    Reference<css::accessibility::XAccessible> child = menu->getAccessibleChild(i);
    Reference<XAccessibleContext> entry = child.is() ? child->getAccessibleContext() : nullptr;
    if (!entry.is() || lo::ToUtf8(entry->getAccessibleName()) != label) continue;
    Reference<css::accessibility::XAccessibleStateSet> states = entry->getAccessibleStateSet();
    if (!states.is() || !states->contains(css::accessibility::AccessibleStateType::ENABLED))
      throw std::runtime_error("LibreOffice shows the menu entry " + label + " disabled");
    return entry;
  }
  throw std::runtime_error("LibreOffice's menu " + lo::ToUtf8(menu->getAccessibleName()) +
                           " shows no entry " + label);
}

}  // namespace

OfficeDesk::OfficeDesk(OfficeSession& session,
                       const Reference<css::uno::XComponentContext>& context,
                       std::string picture_folder, std::ostream& out)
    : session_(session),
      context_(context),
      toolkit_(css::awt::Toolkit::create(context), UNO_QUERY_THROW),
      robot_(toolkit_, UNO_QUERY_THROW),
      folder_(std::move(picture_folder)),
      out_(out) {
  // The job starts as soon as the first window is up; the window is let
  // draw itself before anything is done in it.
  for (int i = 0; i < 3; ++i) {
    toolkit_->processEventsToIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

host::ExcelHost& OfficeDesk::Host() { return session_.Host(); }

Reference<css::frame::XFrame> OfficeDesk::Front() const {
  Reference<css::frame::XDesktop2> desktop = css::frame::Desktop::create(context_);
  Reference<css::frame::XFrame> frame = desktop->getCurrentFrame();
  if (frame.is() && session_.WindowOf(frame)) return frame;
  // Without a window manager no window is made the active one: the window
  // in front is that of the workbook the add-in opened last.
  Reference<css::frame::XFrames> frames = desktop->getFrames();
  for (sal_Int32 i = frames->getCount() - 1; i >= 0; --i) {
    frames->getByIndex(i) >>= frame;
    Reference<css::awt::XWindow2> window(frame.is() ? frame->getContainerWindow() : nullptr,
                                         UNO_QUERY);
    if (window.is() && window->isVisible() && session_.WindowOf(frame)) return frame;
  }
  throw std::runtime_error("LibreOffice shows no Calc window with the add-in");
}

// LibreOffice shows its own print preview in the window (the session stands
// for the user looking at it): there is no PDF of it to keep.
demo::Shown OfficeDesk::Click(const std::string& tag, const std::string& answers,
                              const std::string& /*preview_path*/) {
  const office::FoundButton found = session_.Host().CommandBars().Find(tag);
  if (!found.identity)
    throw std::runtime_error("the spreadsheet has no button \"" + tag +
                             "\" (has velmora office install been run?)");
  const std::u16string command = session_.Commands().CommandOf(found.identity);
  const Reference<css::frame::XFrame> frame = Front();
  bool in_window = false;
  for (const auto& bar : session_.WindowOf(frame)->Read())
    in_window = in_window || Shows(bar.items, win::WideToUtf8(command));
  if (!in_window) throw std::runtime_error("LibreOffice's window shows no entry for " + found.path);

  // The job's user chooses each dialog's answer from these.
  forms::ScriptedDriver* user = session_.Answers();
  if (!user) throw std::runtime_error("LibreOffice runs no job whose answers the dialogs take");
  user->GiveAnswers(forms::ParseAnswers(answers));
  const std::size_t forms = user->Forms().size(), boxes = user->MessageBoxes().size(),
                    previews = user->PrintPreviews().size();
  if (const std::vector<std::string> menus = MenuPath(found.path); !menus.empty()) {
    ChooseFromMenu(frame, menus);
  } else {
    // The dispatch a user's click on the toolbar button takes.
    css::util::URL url;
    url.Complete = lo::ToOUString(command);
    css::util::URLTransformer::create(context_)->parseStrict(url);
    Reference<css::frame::XDispatch> dispatch =
        Reference<css::frame::XDispatchProvider>(frame, UNO_QUERY_THROW)->queryDispatch(url, "", 0);
    if (!dispatch.is())
      throw std::runtime_error("LibreOffice has no handler for " + win::WideToUtf8(command));
    dispatch->dispatch(url, {});
  }
  return {From(user->Forms(), forms), From(user->MessageBoxes(), boxes),
          From(user->PrintPreviews(), previews)};
}

void OfficeDesk::ChooseFromMenu(const Reference<css::frame::XFrame>& frame,
                                const std::vector<std::string>& path) {
  Reference<css::accessibility::XAccessible> window(frame->getContainerWindow(), UNO_QUERY_THROW);
  Reference<XAccessibleContext> menu = forms::uno::FindAccessible(
      window->getAccessibleContext(),
      [](const Reference<XAccessibleContext>& c) {
        return c->getAccessibleRole() == css::accessibility::AccessibleRole::MENU_BAR;
      },
      2);
  if (!menu.is()) throw std::runtime_error("LibreOffice's window shows no menu bar");
  std::string opened;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    menu = EnabledEntry(menu, path[i]);
    Reference<css::accessibility::XAccessibleAction>(menu, UNO_QUERY_THROW)->doAccessibleAction(0);
    // The pop-up opens when LibreOffice's loop next runs.
    for (int tries = 0; tries < 100 && menu->getAccessibleChildCount() == 0; ++tries) {
      toolkit_->processEventsToIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    opened += (opened.empty() ? "" : " > ") + path[i];
  }
  const Reference<XAccessibleContext> entry = EnabledEntry(menu, path.back());
  // The entry under the pointer, as the user is about to choose it.
  Reference<css::accessibility::XAccessibleSelection> entries(menu, UNO_QUERY);
  if (entries.is()) entries->selectAccessibleChild(entry->getAccessibleIndexInParent());
  std::string shown;
  for (sal_Int32 i = 0, n = menu->getAccessibleChildCount(); i < n; ++i)
    shown += (i ? ", " : "") +
             lo::ToUtf8(menu->getAccessibleChild(i)->getAccessibleContext()->getAccessibleName());
  char name[32];
  std::snprintf(name, sizeof name, "menu-%02d.png", ++menus_opened_);
  out_ << "  the menu " << opened << " opened in the window: " << shown << "\n";
  if (Picture(name)) out_ << "  [picture " << name << "]\n";
  // LibreOffice dispatches the entry's URL after the menu has closed; the
  // click is over once its events are processed.
  const int clicks = session_.Clicks();
  Reference<css::accessibility::XAccessibleAction>(entry, UNO_QUERY_THROW)->doAccessibleAction(0);
  for (int i = 0; i < 50 && session_.Clicks() == clicks; ++i) {
    toolkit_->processEventsToIdle();
    if (session_.Clicks() == clicks) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (session_.Clicks() == clicks)
    throw std::runtime_error("the menu entry " + path.back() + " did not click");
}

void OfficeDesk::Select(const demo::Figure& cell) {
  const Reference<css::frame::XFrame> frame = Front();
  Reference<css::sheet::XSpreadsheetView> view(frame->getController(), UNO_QUERY_THROW);
  Reference<css::sheet::XSpreadsheetDocument> document(
      Reference<css::frame::XController>(view, UNO_QUERY_THROW)->getModel(), UNO_QUERY_THROW);
  Reference<css::container::XIndexAccess> sheets(document->getSheets(), UNO_QUERY_THROW);
  Reference<css::sheet::XSpreadsheet> sheet(sheets->getByIndex(cell.sheet - 1), UNO_QUERY_THROW);
  view->setActiveSheet(sheet);
  Reference<css::view::XSelectionSupplier>(view, UNO_QUERY_THROW)
      ->select(css::uno::Any(sheet->getCellByPosition(cell.column - 1, cell.row - 1)));
}

void OfficeDesk::Press(const Reference<css::awt::XWindow>& window, sal_Int16 key,
                       sal_Unicode character) {
  css::awt::KeyEvent event;
  event.Source = window;
  event.KeyCode = key;
  event.KeyChar = character;
  robot_->keyPress(event);
  robot_->keyRelease(event);
}

std::vector<demo::TypingOutcome> OfficeDesk::Type(const std::vector<demo::Figure>& figures) {
  std::vector<demo::TypingOutcome> outcomes;
  for (const demo::Figure& figure : figures) {
    Select(figure);
    const Reference<css::awt::XWindow> window = Front()->getContainerWindow();
    const forms::uno::TopWindowList before = forms::uno::TopWindows(context_);
    const OUString text = lo::Utf8ToOUString(figure.text);
    for (sal_Int32 i = 0; i < text.getLength(); ++i) Press(window, 0, text[i]);
    Press(window, css::awt::Key::RETURN, '\r');
    toolkit_->processEventsToIdle();
    std::string refusal;
    for (const Reference<css::awt::XTopWindow>& shown : forms::uno::TopWindows(context_))
      if (std::find(before.begin(), before.end(), shown) == before.end())
        refusal = CloseMessage(shown);
    outcomes.push_back({figure, std::move(refusal)});
  }
  return outcomes;
}

namespace {

// The texts a window shows, its buttons' captions left out, joined by blanks.
std::string ShownTexts(const Reference<css::accessibility::XAccessibleContext>& context) {
  std::string texts;
  forms::uno::FindAccessible(context, [&](const Reference<css::accessibility::XAccessibleContext>& c) {
    Reference<css::accessibility::XAccessibleText> text(c, UNO_QUERY);
    if (text.is() && c->getAccessibleRole() != css::accessibility::AccessibleRole::PUSH_BUTTON) {
      const std::string shown = lo::ToUtf8(text->getText());
      if (!shown.empty()) texts += (texts.empty() ? "" : " ") + shown;
    }
    return false;
  });
  return texts;
}

}  // namespace

std::string OfficeDesk::CloseMessage(const Reference<css::awt::XTopWindow>& box) {
  std::string message;
  Reference<css::accessibility::XAccessible> accessible(box, UNO_QUERY);
  if (accessible.is()) message = ShownTexts(accessible->getAccessibleContext());
  char name[32];
  std::snprintf(name, sizeof name, "refused-%02d.png", ++refusals_);
  if (Picture(name)) out_ << "  [picture " << name << "]\n";
  Reference<css::awt::XDialog2> dialog(box, UNO_QUERY);
  if (dialog.is()) dialog->endDialog(1);  // its OK
  toolkit_->processEventsToIdle();
  return message.empty() ? "(a message without text)" : message;
}

bool OfficeDesk::Picture(const std::string& name) {
  toolkit_->processEventsToIdle();
  OfficeProcess import({"import", "-window", "root", folder_ + "/" + name}, {});
  const std::optional<int> status = import.Wait(kPictureTimeLimit);
  if (!status) import.Kill();
  return status == 0;
}

void OfficeDesk::StepDone(int step, const std::string& title) {
  StepTime done{
      step, title,
      std::chrono::duration<double>(std::chrono::steady_clock::now() - step_start_).count(), ""};
  char name[32];
  std::snprintf(name, sizeof name, "step-%02d.png", step);
  if (Picture(name)) done.picture = name;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", done.seconds);
  out_ << "  [step " << step << " took " << seconds << " s in LibreOffice"
       << (done.picture.empty() ? "; no picture could be taken" : "; picture " + done.picture)
       << "]\n";
  steps_.push_back(std::move(done));
  step_start_ = std::chrono::steady_clock::now();
}

}  // namespace velmora::office_host
