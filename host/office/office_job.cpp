#include "office_job.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <com/sun/star/awt/Key.hpp>
#include <com/sun/star/awt/KeyModifier.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XToolkitExperimental.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/frame/FeatureStateEvent.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStatusListener.hpp>
#include <com/sun/star/util/URLTransformer.hpp>
#include <com/sun/star/util/XModifiable.hpp>

#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>

#include "addin/workbook/excel_ops.h"
#include "host/app/changed_workbooks.h"
#include "host/app/print_sheet.h"
#include "platform/forms/key_names.h"
#include "office_session.h"
#include "office_walk.h"
#include "platform/uno/file_url.h"
#include "platform/forms/uno/key_press.h"
#include "platform/forms/uno/x11_window.h"
#include "platform/win/code_page.h"

extern char** environ;

namespace css = ::com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using ::rtl::OUString;

namespace velmora::office_host {

static_assert(forms::key::kA == css::awt::Key::A && forms::key::kNum0 == css::awt::Key::NUM0 &&
              forms::key::kF1 == css::awt::Key::F1 && forms::key::kDown == css::awt::Key::DOWN &&
              forms::key::kPageDown == css::awt::Key::PAGEDOWN && forms::key::kReturn == css::awt::Key::RETURN &&
              forms::key::kDelete == css::awt::Key::DELETE);
static_assert(forms::key::kShift == css::awt::KeyModifier::SHIFT &&
              forms::key::kCtrl == css::awt::KeyModifier::MOD1 && forms::key::kAlt == css::awt::KeyModifier::MOD2);

namespace {

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

const office::uno::ShownItem* FindCommand(const std::vector<office::uno::ShownItem>& items,
                                          const std::string& command) {
  for (const auto& item : items) {
    if (item.command == command) return &item;
    if (const auto* found = FindCommand(item.items, command)) return found;
  }
  return nullptr;
}

nlohmann::json ItemsJson(const std::vector<office::uno::ShownItem>& items) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& item : items) {
    nlohmann::json j{{"label", item.label},
                     {"command", item.command},
                     {"kind", item.popup ? "popup" : "button"}};
    if (item.popup) j["items"] = ItemsJson(item.items);
    list.push_back(j);
  }
  return list;
}

void PrintItems(std::ostream& out, const std::vector<office::uno::ShownItem>& items, int depth) {
  int n = 0;
  for (const auto& item : items) {
    out << std::string(2 * depth, ' ') << ++n << ". " << (item.popup ? "popup " : "button ")
        << item.label;
    if (!item.command.empty()) out << "  -> " << item.command;
    out << "\n";
    PrintItems(out, item.items, depth + 1);
  }
}

// Runs a program and waits for it, at most timeout; false when it failed or
// took too long (it is killed then).
bool RunProgram(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The enabled state a dispatch tells its listeners (what a toolbar button
// or menu entry of it shows).
class EnabledState : public ::cppu::WeakImplHelper1<css::frame::XStatusListener> {
 public:
  void SAL_CALL statusChanged(const css::frame::FeatureStateEvent& state) override {
    enabled = state.IsEnabled;
  }
  void SAL_CALL disposing(const css::lang::EventObject&) override {}
  bool enabled = false;
};

// The file of the document the frame shows.
std::filesystem::path DocumentFile(const Reference<css::frame::XFrame>& frame) {
  Reference<css::frame::XModel> model(frame->getController()->getModel());
  return model.is() ? std::filesystem::path(lo::FilePath(model->getURL())) : std::filesystem::path();
}

// Ends LibreOffice without its question about unsaved changes: what the job
// had to save is saved (or told as not saved) already.
void Terminate(const Reference<css::uno::XComponentContext>& context) {
  Reference<css::frame::XDesktop2> desktop = css::frame::Desktop::create(context);
  Reference<css::container::XEnumeration> documents = desktop->getComponents()->createEnumeration();
  while (documents->hasMoreElements()) {
    Reference<css::util::XModifiable> document(documents->nextElement(), UNO_QUERY);
    if (document.is()) document->setModified(false);
  }
  desktop->terminate();
}

}  // namespace

std::unique_ptr<OfficeJob> OfficeJob::FromEnvironment() {
  const char* dir = std::getenv(kJobVariable);
  if (!dir || !*dir) return nullptr;
  auto job = std::unique_ptr<OfficeJob>(new OfficeJob);
  job->dir_ = dir;
  std::ofstream(job->dir_ / kConnectedFile) << "\n";
  job->out_.open(job->dir_ / "out.txt");
  job->err_.open(job->dir_ / "err.txt");
  try {
    std::ifstream in(job->dir_ / "job.json");
    nlohmann::json request = nlohmann::json::parse(in);
    job->command_ = request.value("command", "");
    job->target_ = request.value("target", "");
    job->screenshot_ = request.value("screenshot", "");
    job->dialog_screenshots_ = request.value("dialog_screenshots", "");
    job->json_ = request.value("json", false);
    job->keys_ = request.value("keys", "");
    job->started_ms_ = request.value("started_ms", 0LL);
    job->beside_ = request.value("beside", "");
    job->meanwhile_click_ = request.value("meanwhile_click", "");
    job->meanwhile_keys_ = request.value("meanwhile_keys", "");
    const std::string answers = request.value("answers", "");
    if (!answers.empty()) job->answers_ = forms::ReadAnswersFile(answers);
    if (job->command_ == "print") {
      // As velmora print answers the print settings.
      const std::string paper = request.value("paper", "A4");
      job->answers_ = forms::ParseAnswers(paper == "cancel" ? "click btn_Cancel\n"
                                                            : "pick cbb_PaperSize " + paper +
                                                                  "\nclick btn_OK\n");
      job->pdf_ = request.value("pdf", "");
    }
  } catch (const std::exception& error) {
    job->err_ << "velmora office: the job in " << dir << " cannot be read: " << error.what()
              << "\n";
    job->command_.clear();
  }
  return job;
}

void OfficeJob::Run(OfficeSession& session, const Reference<css::uno::XComponentContext>& context,
                    const Reference<css::frame::XFrame>& frame) {
  if (ran_) return;
  ran_ = true;
  session_ = &session;
  context_ = context;
  frame_ = frame;
  const long long window_ms = NowMs() - started_ms_;
  int status = 2;
  try {
    if (command_ == "click")
      status = Click(session, context, frame);
    else if (command_ == "print")
      status = Print(session, context, frame);
    else if (command_ == "toolbars")
      status = Toolbars(session, frame);
    else if (command_ == "demo")
      status = WalkTheYear(session, context, out_, err_);
  } catch (const css::uno::Exception& error) {
    err_ << "velmora office " << command_
         << ": LibreOffice refused: " << error.Message.toUtf8().getStr() << "\n";
  } catch (const std::exception& error) {
    err_ << "velmora office " << command_ << ": " << error.what() << "\n";
  }
  out_.close();
  err_.close();
  std::ofstream(dir_ / "times.json") << nlohmann::json{{"window_ms", window_ms},
                                                       {"click_ms", click_ms_},
                                                       {"dialog_ms", dialog_ms_}}
                                            .dump()
                                     << "\n";
  std::ofstream(dir_ / "status") << status << "\n";
  Terminate(context);
}

const office::FoundButton* OfficeJob::Dispatch(
    OfficeSession& session, const Reference<css::uno::XComponentContext>& context,
    const Reference<css::frame::XFrame>& frame, const std::string& target,
    office::FoundButton& found) {
  found = session.Host().CommandBars().Find(target);
  const std::string who = "velmora office " + command_;
  if (!found.identity) {
    err_ << who << ": no visible button has the tag or caption \"" << target << "\"\n";
    return nullptr;
  }
  const std::u16string command = session.Commands().CommandOf(found.identity);
  const std::string command_utf8 = win::WideToUtf8(command);
  office::uno::WindowBars* window = session.WindowOf(frame);
  bool shown = false;
  for (const auto& bar : window->Read()) shown = shown || FindCommand(bar.items, command_utf8);
  if (!shown) {
    err_ << who << ": LibreOffice's window shows no entry for " << found.path << "\n";
    return nullptr;
  }
  // The dispatch a user's click on the toolbar button or menu entry takes.
  css::util::URL url;
  url.Complete = lo::ToOUString(command);
  css::util::URLTransformer::create(context)->parseStrict(url);
  Reference<css::frame::XDispatchProvider> provider(frame, UNO_QUERY);
  Reference<css::frame::XDispatch> dispatch = provider->queryDispatch(url, "", 0);
  if (!dispatch.is()) {
    err_ << who << ": LibreOffice has no handler for " << command_utf8
         << " (is the extension installed?)\n";
    return nullptr;
  }
  clicked_at_ = std::chrono::steady_clock::now();
  dispatch->dispatch(url, {});
  click_ms_ =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - clicked_at_)
          .count();
  return &found;
}

int OfficeJob::Click(OfficeSession& session, const Reference<css::uno::XComponentContext>& context,
                     const Reference<css::frame::XFrame>& frame) {
  out_ << "click " << target_ << "\n";
  if (!beside_.empty() && !OpenBeside(context, frame)) return 1;
  office::FoundButton found;
  if (!Dispatch(session, context, frame, target_, found)) return 1;
  const office::ClickResult& result = session.LastClick();
  out_ << "clicked " << found.path << " (" << result.sinks_called
       << (result.sinks_called == 1 ? " sink" : " sinks") << " called)\n";
  if (session.Answers() && session.Answers()->PendingAnswers() > 0)
    out_ << session.Answers()->PendingAnswers() << " answers left unused\n";
  if (!keys_.empty()) TypeKeys(context, frame, keys_);
  const bool saved =
      host::SaveChangedWorkbooks(session.Host().Application(), "office click", out_, err_);
  if (!screenshot_.empty()) Screenshot(context);
  return saved ? 0 : 1;
}

int OfficeJob::Print(OfficeSession& session, const Reference<css::uno::XComponentContext>& context,
                     const Reference<css::frame::XFrame>& frame) {
  office::FoundButton found;
  if (!Dispatch(session, context, frame, "基表打印1", found)) return 2;
  // What velmora print tells; the workbook is not saved.
  std::optional<workbook::Workbook> book =
      workbook::Application(com::ComPtr<excel::_Application>(session.Host().Application()))
          .ActiveWorkbook();
  if (book) host::TellPrintSheet(*book, out_);
  return session.Answers() && !session.Answers()->PrintPreviews().empty() ? 0 : 1;
}

void OfficeJob::DialogShown(const forms::uno::ShownDialog& shown) {
  if (++dialogs_shown_ == 1)
    dialog_ms_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - clicked_at_)
            .count();
  if (!dialog_screenshots_.empty()) {
    std::string name = shown.name;
    std::replace(name.begin(), name.end(), ' ', '-');
    char number[8];
    std::snprintf(number, sizeof number, "%02d-", dialogs_shown_);
    const std::string png = (std::filesystem::path(dialog_screenshots_) /
                             (number + name + (shown.answer.empty() ? "" : "-answered") + ".png"))
                                .string();
    if (!RunProgram({"import", "-window", "root", png}, std::chrono::seconds(30)))
      err_ << "velmora office click: the screenshot " << png << " could not be taken\n";
  }
  if (!meanwhile_click_.empty() || !meanwhile_keys_.empty()) {
    try {
      Meanwhile();
    } catch (const css::uno::Exception& error) {
      err_ << "velmora office click: meanwhile, LibreOffice refused: "
           << error.Message.toUtf8().getStr() << "\n";
    }
  }
}

void OfficeJob::Screenshot(const Reference<css::uno::XComponentContext>& context) {
  Reference<css::awt::XToolkitExperimental> toolkit(css::awt::Toolkit::create(context), UNO_QUERY);
  if (toolkit.is()) toolkit->processEventsToIdle();
  if (!RunProgram({"import", "-window", "root", screenshot_}, std::chrono::seconds(30)))
    err_ << "velmora office click: the screenshot " << screenshot_ << " could not be taken\n";
}

bool OfficeJob::OpenBeside(const Reference<css::uno::XComponentContext>& context,
                           const Reference<css::frame::XFrame>& frame) {
  Reference<css::frame::XComponentLoader> loader(css::frame::Desktop::create(context),
                                                 UNO_QUERY_THROW);
  if (!loader->loadComponentFromURL(lo::FileUrl(beside_), "_blank", 0, {}).is()) {
    err_ << "velmora office click: LibreOffice cannot open " << beside_ << "\n";
    return false;
  }
  // The click's window in front again, as the user brings it there.
  frame->activate();
  Reference<css::awt::XTopWindow>(frame->getContainerWindow(), UNO_QUERY_THROW)->toFront();
  Reference<css::awt::XToolkitExperimental>(css::awt::Toolkit::create(context), UNO_QUERY_THROW)
      ->processEventsToIdle();
  out_ << "opened " << std::filesystem::path(beside_).filename().string() << " beside it\n";
  return true;
}

void OfficeJob::Meanwhile() {
  OfficeSession& session = *session_;
  if (!meanwhile_click_.empty()) {
    const office::FoundButton found = session.Host().CommandBars().Find(meanwhile_click_);
    if (!found.identity) {
      out_ << "meanwhile: no visible button has the tag or caption \"" << meanwhile_click_
           << "\"\n";
    } else {
      css::util::URL url;
      url.Complete = lo::ToOUString(session.Commands().CommandOf(found.identity));
      css::util::URLTransformer::create(context_)->parseStrict(url);
      for (const Reference<css::frame::XFrame>& frame : session.Frames()) {
        Reference<css::frame::XDispatch> dispatch =
            Reference<css::frame::XDispatchProvider>(frame, UNO_QUERY_THROW)
                ->queryDispatch(url, "", 0);
        if (!dispatch.is()) continue;
        // What the window's button shows, then a click that comes all the same.
        const rtl::Reference<EnabledState> state = new EnabledState;
        const Reference<css::frame::XStatusListener> listener(state.get());
        dispatch->addStatusListener(listener, url);
        dispatch->removeStatusListener(listener, url);
        const int refused = session.Refused();
        dispatch->dispatch(url, {});
        out_ << "meanwhile " << found.path << " in " << DocumentFile(frame).filename().string()
             << ": shown " << (state->enabled ? "enabled" : "disabled") << ", "
             << (session.Refused() > refused ? "click refused" : "clicked") << "\n";
      }
    }
  }
  if (!meanwhile_keys_.empty()) {
    const std::filesystem::path file = DocumentFile(frame_);
    std::error_code error;
    const auto before = std::filesystem::last_write_time(file, error);
    TypeKeys(context_, frame_, meanwhile_keys_);
    const auto after = std::filesystem::last_write_time(file, error);
    out_ << "meanwhile " << file.filename().string() << " "
         << (after != before ? "stored" : "not stored") << "\n";
  }
}

void OfficeJob::TypeKeys(const Reference<css::uno::XComponentContext>& context,
                         const Reference<css::frame::XFrame>& frame, const std::string& keys) {
  Reference<css::frame::XFrame> front =
      css::frame::Desktop::create(context)->getCurrentFrame();
  if (!front.is()) front = frame;
  // Into the document's window, given the keyboard as the user's click gives it.
  const Reference<css::awt::XWindowPeer> window(front->getContainerWindow(), UNO_QUERY_THROW);
  if (const auto x11 = forms::uno::X11WindowOf(window)) forms::uno::GiveKeyboard(*x11);
  for (const forms::NamedKey& named : forms::ParseKeys(keys)) {
    forms::uno::PressKey(context, window, named);
    out_ << "key " << named.name << "\n";
  }
}

int OfficeJob::Toolbars(OfficeSession& session, const Reference<css::frame::XFrame>& frame) {
  office::uno::WindowBars* window = session.WindowOf(frame);
  const std::vector<office::uno::ShownBar> bars = window->Read();
  if (json_) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& bar : bars)
      out.push_back({{"name", bar.name},
                     {"kind", bar.menu_bar ? "menu bar" : "toolbar"},
                     {"resource", bar.resource},
                     {"visible", bar.visible},
                     {"items", ItemsJson(bar.items)}});
    out_ << out.dump(2) << "\n";
  } else {
    int n = 0;
    for (const auto& bar : bars) {
      out_ << ++n << ". " << (bar.menu_bar ? "menu bar" : "toolbar " + bar.name)
           << (bar.visible ? "" : "  hidden") << "\n";
      PrintItems(out_, bar.items, 1);
    }
  }
  return 0;
}

}  // namespace velmora::office_host
