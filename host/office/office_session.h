#pragma once
// The add-in inside one LibreOffice process, as one spreadsheet application:
// the first Calc window that opens starts the spreadsheet host (COM, the
// Application backed by this LibreOffice, the add-ins listed in the registry
// connected, see host/app/excel_host.h); every Calc window shows the host's
// command bars; the last Calc window that closes disconnects the add-ins and
// ends COM. Everything runs on LibreOffice's main thread, where its window
// events and dispatches arrive.
//
//   OfficeSession::Get().WindowOpened(context, frame);   // the extension's job, on OnViewCreated
//   OfficeSession::Get().Click(url);                      // its protocol handler
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <memory>
#include <string>
#include <vector>

#include "host/app/excel_host.h"
#include "office/command_bars.h"
#include "platform/forms/scripted_driver.h"
#include "platform/forms/uno/office_dialogs.h"
#include "platform/office/uno/button_commands.h"
#include "platform/office/uno/window_bars.h"

namespace velmora::office_host {

class OfficeJob;

class OfficeSession {
 public:
  static OfficeSession& Get();

  // A window of a document was created; only Calc windows concern the
  // add-in. The same frame again (its view changed) shows the bars again.
  void WindowOpened(
      const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context,
      const ::com::sun::star::uno::Reference<::com::sun::star::frame::XFrame>& frame);
  // A Calc window closed; the last one disconnects the add-ins.
  void WindowClosed(const ::com::sun::star::uno::Reference<::com::sun::star::frame::XFrame>& frame);

  // Fires the Click of the control behind a command URL; the windows follow
  // whatever the click changed in the command bars. False when the URL
  // names no control.
  bool Click(std::u16string_view url);
  // What the last click did, and how many clicks there were.
  const office::ClickResult& LastClick() const { return last_click_; }
  int Clicks() const { return clicks_; }

  bool Connected() const { return host_ != nullptr; }
  host::ExcelHost& Host() { return *host_; }
  office::uno::ButtonCommands& Commands() { return commands_; }
  // The add-in's dialogs, shown as LibreOffice's.
  forms::uno::OfficeDialogs& Dialogs() { return *dialogs_; }
  // A job's answers and what its dialogs showed (null without a job).
  forms::ScriptedDriver* Answers() { return answers_.get(); }
  // The window showing the frame; null when it is no Calc window of ours.
  office::uno::WindowBars* WindowOf(
      const ::com::sun::star::uno::Reference<::com::sun::star::frame::XFrame>& frame);

 private:
  OfficeSession() = default;
  void Connect(
      const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context);
  void Disconnect();
  // Shows the host's tree in every window when it differs from what they show.
  void Follow();

  std::unique_ptr<OfficeJob> job_;
  std::shared_ptr<forms::ScriptedDriver> answers_;
  std::shared_ptr<forms::uno::OfficeDialogs> dialogs_;
  std::unique_ptr<forms::uno::OfficeDialogs::Install> installed_;
  std::unique_ptr<host::ExcelHost> host_;
  office::uno::ButtonCommands commands_;
  std::vector<std::unique_ptr<office::uno::WindowBars>> windows_;
  std::vector<office::BarView> shown_;
  office::ClickResult last_click_;
  int clicks_ = 0;
};

}  // namespace velmora::office_host
