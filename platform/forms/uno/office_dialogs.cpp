#include "office_dialogs.h"

#include <com/sun/star/accessibility/AccessibleRole.hpp>
#include <com/sun/star/accessibility/AccessibleStateType.hpp>
#include <com/sun/star/accessibility/XAccessible.hpp>
#include <com/sun/star/accessibility/XAccessibleAction.hpp>
#include <com/sun/star/accessibility/XAccessibleComponent.hpp>
#include <com/sun/star/accessibility/XAccessibleContext.hpp>
#include <com/sun/star/accessibility/XAccessibleEditableText.hpp>
#include <com/sun/star/accessibility/XAccessibleStateSet.hpp>
#include <com/sun/star/accessibility/XAccessibleText.hpp>
#include <com/sun/star/awt/KeyEvent.hpp>
#include <com/sun/star/awt/MessageBoxButtons.hpp>
#include <com/sun/star/awt/MessageBoxResults.hpp>
#include <com/sun/star/awt/MessageBoxType.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XMessageBox.hpp>
#include <com/sun/star/awt/XMessageBoxFactory.hpp>
#include <com/sun/star/awt/XToolkitRobot.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/ui/dialogs/ExecutableDialogResults.hpp>
#include <com/sun/star/ui/dialogs/FilePicker.hpp>
#include <com/sun/star/ui/dialogs/TemplateDescription.hpp>
#include <com/sun/star/ui/dialogs/XFilePicker3.hpp>
#include <com/sun/star/util/XCancellable.hpp>
#include <osl/file.hxx>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "accessible_tree.h"
#include "dialog_shown.h"
#include "form_dialog.h"
#include "main_loop.h"
#include "top_windows.h"
#include "x11_window.h"
#include "platform/forms/form.h"
#include "platform/forms/modal_session.h"
#include "platform/uno/uno_text.h"

namespace css = ::com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using ::rtl::OUString;

namespace forms::uno {

using lo::ToUtf8;
using lo::Utf8ToOUString;

namespace {

sal_Int32 BoxButtons(ui::Buttons buttons) {
  namespace B = css::awt::MessageBoxButtons;
  switch (buttons) {
    case ui::Buttons::Ok: return B::BUTTONS_OK;
    case ui::Buttons::OkCancel: return B::BUTTONS_OK_CANCEL;
    case ui::Buttons::AbortRetryIgnore: return B::BUTTONS_ABORT_IGNORE_RETRY;
    case ui::Buttons::YesNoCancel: return B::BUTTONS_YES_NO_CANCEL;
    case ui::Buttons::YesNo: return B::BUTTONS_YES_NO;
    case ui::Buttons::RetryCancel: return B::BUTTONS_RETRY_CANCEL;
  }
  return B::BUTTONS_OK;
}

// The box's buttons in the order LibreOffice lays them out.
std::vector<ui::Answer> ButtonOrder(ui::Buttons buttons) {
  using A = ui::Answer;
  switch (buttons) {
    case ui::Buttons::Ok: return {A::Ok};
    case ui::Buttons::OkCancel: return {A::Ok, A::Cancel};
    case ui::Buttons::AbortRetryIgnore: return {A::Abort, A::Retry, A::Ignore};
    case ui::Buttons::YesNoCancel: return {A::Yes, A::No, A::Cancel};
    case ui::Buttons::YesNo: return {A::Yes, A::No};
    case ui::Buttons::RetryCancel: return {A::Retry, A::Cancel};
  }
  return {A::Ok};
}

// LibreOffice's result as the add-in's answer. Closing the box without a
// button gives Cancel, which a box without one answers as its close button:
// OK for an OK box, No for Yes/No, Abort for Abort/Retry/Ignore.
ui::Answer AnswerOf(sal_Int16 result, ui::Buttons buttons) {
  namespace R = css::awt::MessageBoxResults;
  switch (result) {
    case R::OK: return ui::Answer::Ok;
    case R::YES: return ui::Answer::Yes;
    case R::NO: return ui::Answer::No;
    case R::RETRY: return ui::Answer::Retry;
    case R::IGNORE: return ui::Answer::Ignore;
    default: break;
  }
  switch (buttons) {
    case ui::Buttons::Ok: return ui::Answer::Ok;
    case ui::Buttons::YesNo: return ui::Answer::No;
    case ui::Buttons::AbortRetryIgnore: return ui::Answer::Abort;
    default: return ui::Answer::Cancel;
  }
}

// The push buttons under the context, in the order LibreOffice lays them out.
std::vector<Reference<css::accessibility::XAccessibleContext>> Buttons(
    const Reference<css::accessibility::XAccessibleContext>& context) {
  std::vector<Reference<css::accessibility::XAccessibleContext>> buttons;
  FindAccessible(context, [&](const Reference<css::accessibility::XAccessibleContext>& c) {
    if (c->getAccessibleRole() == css::accessibility::AccessibleRole::PUSH_BUTTON) buttons.push_back(c);
    return false;
  });
  return buttons;
}

// Presses the box's button for the answer through its accessible action, as
// a user's click does. False when the box shows no such button.
bool PressBoxButton(const Reference<css::awt::XMessageBox>& box, ui::Buttons buttons, ui::Answer answer) {
  Reference<css::accessibility::XAccessible> accessible(box, UNO_QUERY);
  if (!accessible.is()) return false;
  const std::vector<Reference<css::accessibility::XAccessibleContext>> shown =
      Buttons(accessible->getAccessibleContext());
  const std::vector<ui::Answer> order = ButtonOrder(buttons);
  if (shown.size() != order.size()) return false;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] != answer) continue;
    Reference<css::accessibility::XAccessibleAction> action(shown[i], UNO_QUERY);
    return action.is() && action->doAccessibleAction(0);
  }
  return false;
}

// "description|pattern|description|pattern..." into pairs.
std::vector<std::pair<std::string, std::string>> Filters(const std::string& filter) {
  std::vector<std::string> parts;
  std::istringstream in(filter);
  for (std::string part; std::getline(in, part, '|');) parts.push_back(part);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
  return pairs;
}

std::string SystemPath(const OUString& url) {
  OUString path;
  if (osl::FileBase::getSystemPathFromFileURL(url, path) != osl::FileBase::E_None) return ToUtf8(url);
  return ToUtf8(path);
}

using css::accessibility::XAccessibleContext;

Reference<XAccessibleContext> PushButton(const Reference<XAccessibleContext>& window, const char* name) {
  return FindAccessible(window, [&](const Reference<XAccessibleContext>& c) {
    return c->getAccessibleRole() == css::accessibility::AccessibleRole::PUSH_BUTTON &&
           c->getAccessibleName() == OUString::createFromAscii(name);
  });
}

void Press(const Reference<XAccessibleContext>& button) {
  Reference<css::accessibility::XAccessibleAction>(button, UNO_QUERY_THROW)->doAccessibleAction(0);
}

// LibreOffice's file picker on the screen answered as a user answers it:
// the name typed key by key into its name box over the name proposed
// (selected first), then its Save button pressed; when LibreOffice asks
// whether to replace a file that exists, Yes (the answer chose that file).
// Without a name, its Cancel button. LibreOffice here speaks English: the
// buttons are found by their names. picker_open turns false when the
// picker's execute returns.
void AnswerFilePicker(const Reference<css::uno::XComponentContext>& context,
                      const Reference<css::awt::XTopWindow>& picker, const SaveDialogRequest& request,
                      const std::optional<std::string>& name, std::shared_ptr<bool> picker_open) {
  Reference<css::accessibility::XAccessible> accessible(picker, UNO_QUERY_THROW);
  const Reference<XAccessibleContext> window = accessible->getAccessibleContext();
  if (!name) {
    const Reference<XAccessibleContext> cancel = PushButton(window, "Cancel");
    if (!cancel.is()) throw std::runtime_error("the file picker shows no button Cancel");
    Press(cancel);
    return;
  }
  // The name box: the editable text showing the name proposed, else the one with the focus.
  const OUString proposed = Utf8ToOUString(request.file_name);
  Reference<XAccessibleContext> box = FindAccessible(window, [&](const Reference<XAccessibleContext>& c) {
    Reference<css::accessibility::XAccessibleEditableText> text(c, UNO_QUERY);
    return text.is() && text->getText() == proposed;
  });
  if (!box.is() || proposed.isEmpty())
    box = FindAccessible(window, [](const Reference<XAccessibleContext>& c) {
      Reference<css::accessibility::XAccessibleStateSet> states = c->getAccessibleStateSet();
      return Reference<css::accessibility::XAccessibleEditableText>(c, UNO_QUERY).is() && states.is() &&
             states->contains(css::accessibility::AccessibleStateType::FOCUSED);
    });
  if (!box.is()) throw std::runtime_error("the file picker shows no name box");
  // The box gets the keys (the user's click into it), its text selected.
  Reference<css::accessibility::XAccessibleComponent>(box, UNO_QUERY_THROW)->grabFocus();
  Reference<css::accessibility::XAccessibleText> text(box, UNO_QUERY_THROW);
  text->setSelection(0, text->getCharacterCount());
  ProcessToIdle(context);
  Reference<css::awt::XToolkitRobot> robot(css::awt::Toolkit::create(context), UNO_QUERY_THROW);
  const OUString typed = Utf8ToOUString(*name);
  for (sal_Int32 i = 0; i < typed.getLength(); ++i) {
    css::awt::KeyEvent key;
    key.Source = Reference<css::awt::XWindow>(picker, UNO_QUERY_THROW);
    key.KeyChar = typed[i];
    robot->keyPress(key);
    robot->keyRelease(key);
  }
  ProcessToIdle(context);
  if (text->getText() != typed)
    throw std::runtime_error("the file picker's name box shows \"" + ToUtf8(text->getText()) + "\" after typing");
  NotifyShown({ShownDialog::Kind::SaveDialog, "save dialog", request.title, "save " + *name});

  const Reference<XAccessibleContext> save = PushButton(window, "Save");
  if (!save.is()) throw std::runtime_error("the file picker shows no button Save");
  // LibreOffice's question comes up inside the press of Save and runs
  // its own loop, where this call answers it.
  Post(context, [context, picker, picker_open, before = TopWindows(context)] {
    if (!*picker_open) return;
    const Reference<css::awt::XTopWindow> question = NewWindow(before, TopWindows(context));
    if (!question.is()) return;
    ProcessToIdle(context);
    const Reference<XAccessibleContext> yes =
        PushButton(Reference<css::accessibility::XAccessible>(question, UNO_QUERY_THROW)->getAccessibleContext(), "Yes");
    if (!yes.is()) throw std::runtime_error("LibreOffice's question over the file picker shows no button Yes");
    Press(yes);
  });
  Press(save);
}

}  // namespace

OfficeDialogs::OfficeDialogs(const Reference<css::uno::XComponentContext>& context, ParentWindow parent)
    : context_(context), parent_(std::move(parent)) {}

class OfficeDialogs::Up {
 public:
  Up(OfficeDialogs& dialogs) : dialogs_(dialogs) {
    if (dialogs_.showing_) dialogs_.showing_(true);
    dialogs_.up_.emplace_back();
  }
  ~Up() {
    dialogs_.up_.pop_back();
    if (dialogs_.showing_) dialogs_.showing_(false);
  }
  // The window that is up, once there is one.
  void Is(const Reference<css::uno::XInterface>& window) { dialogs_.up_.back() = window; }

 private:
  OfficeDialogs& dialogs_;
};

void OfficeDialogs::BringToFront() const {
  for (auto it = up_.rbegin(); it != up_.rend(); ++it) {
    Reference<css::awt::XTopWindow> top(*it, UNO_QUERY);
    if (!top.is()) continue;
    top->toFront();
    return;
  }
}


Reference<css::awt::XWindowPeer> OfficeDialogs::Parent() const {
  if (!shown_.empty()) return shown_.back();
  return parent_ ? parent_() : nullptr;
}

void OfficeDialogs::ShowModal(ModalSession& session) {
  Up up(*this);
  try {
    FormDialog dialog(context_, Parent(), session);
    up.Is(dialog.Peer());
    const FormView shown = session.View();
    // What comes up while it is shown (a message box, another form) belongs to it.
    shown_.push_back(dialog.Peer());
    struct Pop {
      std::vector<Reference<css::awt::XWindowPeer>>& stack;
      ~Pop() { stack.pop_back(); }
    } pop{shown_};
    dialog.Execute([&] {
      NotifyShown({ShownDialog::Kind::Form, shown.name, shown.caption, {}});
      if (answers_)
        answers_->PlayForm(session, [&](ModalSession&, const AnswerLine& answer) {
          dialog.Give(answer);
          if (dialog.Closed()) return;
          ProcessToIdle(context_);  // the dialog and the document drawn as they are now
          NotifyShown({ShownDialog::Kind::Form, shown.name, session.View().caption,
                       answer.source.empty() ? "(" + std::string(answer.verb == AnswerLine::Verb::Close ? "close" : "click " + answer.control) + ")" : answer.source});
        });
    });
  } catch (const css::uno::Exception& error) {
    throw std::runtime_error("LibreOffice cannot show the dialog " + session.GetForm().Name() + ": " +
                             ToUtf8(error.Message));
  }
}

ui::Answer OfficeDialogs::MessageBox(const std::string& text, const std::string& caption, ui::Buttons buttons) {
  Up up(*this);
  Reference<css::awt::XMessageBoxFactory> factory(css::awt::Toolkit::create(context_), UNO_QUERY_THROW);
  Reference<css::awt::XMessageBox> box = factory->createMessageBox(
      Parent(), css::awt::MessageBoxType_MESSAGEBOX, BoxButtons(buttons), Utf8ToOUString(caption),
      Utf8ToOUString(text));
  up.Is(box);
  Post(context_, [&] {
    // A message box has the close box alone (LibreOffice sets its own hints
    // as it shows the box).
    if (const auto window = X11WindowOf(Reference<css::awt::XWindowPeer>(box, UNO_QUERY))) {
      AskTitleBarButtons(*window, false, false, false);
      GiveKeyboard(*window);
    }
    ProcessToIdle(context_);
    NotifyShown({ShownDialog::Kind::MessageBox, "message box", caption, {}});
    if (!answers_) return;
    const ui::Answer answer = answers_->MessageBox(text, caption, buttons);
    if (!PressBoxButton(box, buttons, answer))
      std::cerr << "velmora: the message box's button " << ui::AnswerName(answer) << " cannot be pressed\n";
  });
  const sal_Int16 result = box->execute();
  Reference<css::lang::XComponent>(box, UNO_QUERY_THROW)->dispose();
  return AnswerOf(result, buttons);
}

std::optional<std::string> OfficeDialogs::ExecuteSaveDialog(const SaveDialogRequest& request) {
  namespace D = css::ui::dialogs;
  Up up(*this);
  // The simple picker: LibreOffice's automatic extension would add the
  // filter's to a name that has another ("new.xlsx.xls"); the add-in's
  // default extension is added by the save dialog when the name has none.
  Reference<D::XFilePicker3> picker = D::FilePicker::createWithMode(context_, D::TemplateDescription::FILESAVE_SIMPLE);
  picker->setTitle(Utf8ToOUString(request.title));
  const auto filters = Filters(request.filter);
  for (const auto& [description, pattern] : filters) picker->appendFilter(Utf8ToOUString(description), Utf8ToOUString(pattern));
  if (!filters.empty()) picker->setCurrentFilter(Utf8ToOUString(filters.front().first));
  picker->setDefaultName(Utf8ToOUString(request.file_name));
  if (!request.initial_dir.empty()) {
    OUString url;
    if (osl::FileBase::getFileURLFromSystemPath(Utf8ToOUString(request.initial_dir), url) == osl::FileBase::E_None)
      picker->setDisplayDirectory(url);
  }
  // A job's answer is chosen as the picker comes up and given to it on the
  // screen (AnswerFilePicker). Should that fail, the picker is cancelled
  // through its API and the answer returned, so that the job goes on.
  std::optional<std::optional<std::string>> given_by_api;
  auto picker_open = std::make_shared<bool>(true);
  Post(context_, [&, before = TopWindows(context_)] {
    ProcessToIdle(context_);
    NotifyShown({ShownDialog::Kind::SaveDialog, "save dialog", request.title, {}});
    if (!answers_) return;
    const std::optional<std::string> answer = answers_->ExecuteSaveDialog(request);
    try {
      const Reference<css::awt::XTopWindow> shown = NewWindow(before, TopWindows(context_));
      if (!shown.is()) throw std::runtime_error("LibreOffice's file picker is not on the screen");
      AnswerFilePicker(context_, shown, request, answer, picker_open);
    } catch (const std::exception& error) {
      if (!*picker_open) return;
      std::cerr << "velmora: the file picker could not be answered on the screen (" << error.what()
                << "); its answer is given through its API\n";
      given_by_api = answer;
      Reference<css::util::XCancellable>(picker, UNO_QUERY_THROW)->cancel();
    }
  });
  const sal_Int16 result = picker->execute();
  *picker_open = false;
  std::optional<std::string> chosen;
  if (given_by_api) {
    chosen = *given_by_api;
  } else if (result == D::ExecutableDialogResults::OK) {
    const auto files = picker->getSelectedFiles();
    if (files.getLength() > 0) chosen = SystemPath(files[0]);
  }
  Reference<css::lang::XComponent>(picker, UNO_QUERY)->dispose();
  return chosen;
}

void OfficeDialogs::ShowPrintPreview(const std::string& pdf_file, const std::string& title) {
  ProcessToIdle(context_);
  NotifyShown({ShownDialog::Kind::PrintPreview, "print preview", title, {}});
  if (answers_) answers_->ShowPrintPreview(pdf_file, title);
}

}  // namespace forms::uno
