#include "office_session.h"

#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/FeatureStateEvent.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <cppuhelper/implbase1.hxx>
#include <iostream>

#include "com/bstr.h"
#include "excel/object_model/excel.h"
#include "excel/uno/application.h"
#include "office_job.h"
#include "platform/forms/application.h"
#include "platform/win/code_page.h"
#include "platform/win/message_box.h"

namespace css = ::com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using ::rtl::OUString;

namespace velmora::office_host {

namespace {

// Tells the session when a Calc window's frame goes.
class FrameWatch : public ::cppu::WeakImplHelper1<css::lang::XEventListener> {
 public:
  void SAL_CALL disposing(const css::lang::EventObject& event) override {
    OfficeSession::Get().WindowClosed(Reference<css::frame::XFrame>(event.Source, UNO_QUERY));
  }
};

// Tells every listener the entries' state once LibreOffice's main loop is
// back: a toolbar made while a command runs (the print preview's) takes no
// state told while it binds its entries.
class StateRetold : public ::cppu::WeakImplHelper1<css::awt::XCallback> {
 public:
  void SAL_CALL notify(const css::uno::Any&) override { OfficeSession::Get().RetellState(); }
};

// Runs the job once LibreOffice's main loop has shown the window.
class JobStart : public ::cppu::WeakImplHelper1<css::awt::XCallback> {
 public:
  JobStart(OfficeJob& job, const Reference<css::uno::XComponentContext>& context,
           const Reference<css::frame::XFrame>& frame)
      : job_(job), context_(context), frame_(frame) {}
  void SAL_CALL notify(const css::uno::Any&) override {
    job_.Run(OfficeSession::Get(), context_, frame_);
  }

 private:
  OfficeJob& job_;
  Reference<css::uno::XComponentContext> context_;
  Reference<css::frame::XFrame> frame_;
};

bool IsCalcWindow(const Reference<css::frame::XFrame>& frame) {
  Reference<css::frame::XController> controller = frame.is() ? frame->getController() : nullptr;
  Reference<css::lang::XServiceInfo> document(controller.is() ? controller->getModel() : nullptr,
                                              UNO_QUERY);
  return document.is() && document->supportsService("com.sun.star.sheet.SpreadsheetDocument");
}

bool SameControls(const std::vector<office::ControlView>& a,
                  const std::vector<office::ControlView>& b);

bool SameControl(const office::ControlView& a, const office::ControlView& b) {
  return a.identity == b.identity && a.kind == b.kind && a.caption == b.caption &&
         a.visible == b.visible && a.style == b.style && SameControls(a.controls, b.controls);
}

bool SameControls(const std::vector<office::ControlView>& a,
                  const std::vector<office::ControlView>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameControl);
}

// Whether the windows show what the tree holds now (tags, sinks and the like
// are not shown).
bool SameBars(const std::vector<office::BarView>& a, const std::vector<office::BarView>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const office::BarView& x, const office::BarView& y) {
                      return x.name == y.name && x.visible == y.visible &&
                             SameControls(x.controls, y.controls);
                    });
}

}  // namespace

OfficeSession& OfficeSession::Get() {
  static OfficeSession session;
  return session;
}

std::vector<Reference<css::frame::XFrame>> OfficeSession::Frames() const {
  std::vector<Reference<css::frame::XFrame>> frames;
  for (const auto& window : windows_) frames.push_back(window->Frame());
  return frames;
}

office::uno::WindowBars* OfficeSession::WindowOf(const Reference<css::frame::XFrame>& frame) {
  for (auto& window : windows_)
    if (window->Frame() == frame) return window.get();
  return nullptr;
}

void OfficeSession::WindowOpened(const Reference<css::uno::XComponentContext>& context,
                                 const Reference<css::frame::XFrame>& frame) {
  if (!IsCalcWindow(frame)) return;
  if (!host_) Connect(context);
  office::uno::WindowBars* window = WindowOf(frame);
  if (!window) {
    windows_.push_back(std::make_unique<office::uno::WindowBars>(context, frame));
    window = windows_.back().get();
    frame->addEventListener(new FrameWatch);
  }
  shown_ = host_->CommandBars().View();
  window->Show(shown_, commands_);
  if (job_)
    css::awt::AsyncCallback::create(context)->addCallback(new JobStart(*job_, context, frame),
                                                          css::uno::Any());
}

void OfficeSession::WindowClosed(const Reference<css::frame::XFrame>& frame) {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [&](const auto& window) { return window->Frame() == frame; });
  if (it == windows_.end()) return;
  windows_.erase(it);
  if (windows_.empty()) Disconnect();
}

void OfficeSession::Connect(const Reference<css::uno::XComponentContext>& context) {
  context_ = context;
  if (!job_) job_ = OfficeJob::FromEnvironment();
  // The dialogs belong to the Calc window the user works in: the desktop's
  // current one when it is ours, else the last opened.
  dialogs_ = std::make_shared<forms::uno::OfficeDialogs>(
      context, [this, context]() -> Reference<css::awt::XWindowPeer> {
        Reference<css::frame::XFrame> current =
            css::frame::Desktop::create(context)->getCurrentFrame();
        if (!WindowOf(current)) current = windows_.empty() ? nullptr : windows_.back()->Frame();
        return current.is()
                   ? Reference<css::awt::XWindowPeer>(current->getContainerWindow(), UNO_QUERY)
                   : nullptr;
      });
  if (job_) {
    // A job's answers file plays the user on the real dialogs; what they
    // showed and what was answered is the command's output.
    answers_ = std::make_shared<forms::ScriptedDriver>(job_->Answers());
    answers_->SetPreviewPath(job_->PreviewPdf());
    answers_->SetEcho([this](const std::string& line) {
      job_->Out() << line << "\n" << std::flush;
    });
    dialogs_->SetAnswers(answers_);
    forms::uno::SetShownHook(
        [this](const forms::uno::ShownDialog& shown) { job_->DialogShown(shown); });
    // The print preview stays until the user closes it; a job's stands for
    // as long as the dialogs are told it is up, then it is closed. A job
    // that keeps the preview as PDF has LibreOffice export the sheet as the
    // preview shows it.
    excel::SetPrintPreviewHandler([this](excel::_Worksheet* sheet) {
      com::Bstr name;
      if (sheet) sheet->get_Name(name.Put());
      std::string pdf;
      if (sheet && !job_->PreviewPdf().empty()) {
        pdf = job_->FileNamed("preview.pdf").string();
        excel::uno::ExportPdf(sheet, pdf);
      }
      dialogs_->ShowPrintPreview(pdf, name.ToUtf8());
    });
  }
  dialogs_->SetShowing([this](bool up) { Showing(up); });
  installed_ = std::make_unique<forms::uno::OfficeDialogs::Install>(dialogs_);
  host_ = std::make_unique<host::ExcelHost>([&] { return excel::uno::CreateApplication(context); });
  for (const auto& addin : host_->AddIns())
    if (!addin.object)
      (job_ ? job_->Err() : std::cerr)
          << "velmora: the add-in " << addin.progid << " was not loaded: " << addin.error << "\n";
}

void OfficeSession::Disconnect() {
  host_->Close();
  commands_.Clear();
  host_.reset();
  installed_.reset();
  if (answers_) {
    excel::SetPrintPreviewHandler(nullptr);
    forms::uno::SetShownHook(nullptr);
  }
  dialogs_.reset();
  answers_.reset();
  shown_.clear();
}

bool OfficeSession::Click(std::u16string_view url) {
  com::IUnknown* control = host_ ? commands_.ControlOf(url) : nullptr;
  ++clicks_;
  if (!control) return false;
  if (running_) {
    // The add-in's dialog (or preview) is modal to its commands in every window.
    ++refused_;
    if (dialogs_) dialogs_->BringToFront();
    return true;
  }
  last_click_ = {};
  std::vector<Reference<css::awt::XWindowPeer>> windows;
  for (const auto& window : windows_)
    windows.emplace_back(window->Frame()->getContainerWindow(), UNO_QUERY);
  running_ = true;
  busy_ = std::make_unique<forms::uno::BusyPointer>(windows);
  TellState();
  struct Done {
    OfficeSession& session;
    ~Done() {
      session.busy_.reset();
      session.running_ = false;
      session.TellState();
    }
  } done{*this};
  excel::uno::BeginCommand(host_->Application());
  bool clicked = false;
  try {
    clicked = office::ClickButton(control, &last_click_);
  } catch (...) {
    EndCommand();
    throw;
  }
  EndCommand();
  if (host_) Follow();
  return clicked;
}

void OfficeSession::EndCommand() {
  if (!host_) return;  // the last window closed meanwhile
  try {
    excel::uno::EndCommand(host_->Application());
  } catch (const std::exception& error) {
    Tell(error);
  }
}

void OfficeSession::Tell(const std::exception& error) {
  // As the add-in tells an error that reaches it.
  reporting_ = true;
  struct Told {
    bool& reporting;
    ~Told() { reporting = false; }
  } told{reporting_};
  win::MessageBox(win::Utf8ToAnsi(error.what()), forms::ApplicationTitle(),
                  win::MB_OK | win::MB_ICONERROR);
}

void OfficeSession::Showing(bool up) {
  if (busy_) up ? busy_->Pause() : busy_->Resume();
  if (!up || !host_ || reporting_) return;
  try {
    excel::uno::StorePutOffSaves(host_->Application());
  } catch (const std::exception& error) {
    Tell(error);
  }
}

void OfficeSession::AddStatusListener(const Reference<css::frame::XStatusListener>& listener,
                                      const css::util::URL& url,
                                      const Reference<css::frame::XDispatch>& source) {
  listeners_.push_back({listener, url, source});
  css::frame::FeatureStateEvent state;
  state.Source = source;
  state.FeatureURL = url;
  state.IsEnabled = !running_;
  listener->statusChanged(state);
  if (running_ && !retelling_ && context_.is()) {
    retelling_ = true;
    css::awt::AsyncCallback::create(context_)->addCallback(new StateRetold, css::uno::Any());
  }
}

void OfficeSession::RetellState() {
  retelling_ = false;
  TellState();
}

void OfficeSession::RemoveStatusListener(const Reference<css::frame::XStatusListener>& listener,
                                         const css::util::URL& url) {
  std::erase_if(listeners_, [&](const StatusListener& l) {
    return l.listener == listener && l.url.Complete == url.Complete;
  });
}

void OfficeSession::TellState() {
  std::vector<StatusListener> listeners = listeners_;  // a listener may go meanwhile
  for (const StatusListener& l : listeners) {
    css::frame::FeatureStateEvent state;
    state.Source = l.source;
    state.FeatureURL = l.url;
    state.IsEnabled = !running_;
    try {
      l.listener->statusChanged(state);
    } catch (const css::lang::DisposedException&) {
      RemoveStatusListener(l.listener, l.url);
    }
  }
}

void OfficeSession::Follow() {
  std::vector<office::BarView> now = host_->CommandBars().View();
  if (SameBars(now, shown_)) return;
  shown_ = std::move(now);
  for (auto& window : windows_) window->Show(shown_, commands_);
}

}  // namespace velmora::office_host
