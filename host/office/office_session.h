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
//
// The add-in has one connection and one set of module-wide values: one
// command runs at a time. While a command runs (its dialogs, message boxes
// and print preview are up) every entry of the add-in in every window is
// shown disabled, and a click that comes all the same is refused, the
// add-in's dialog brought to the front. A command longer than a moment
// shows the busy pointer over the Calc windows.
#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XStatusListener.hpp>
#include <com/sun/star/util/URL.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <memory>
#include <string>
#include <vector>

#include "host/app/excel_host.h"
#include "office/command_bars.h"
#include "platform/forms/scripted_driver.h"
#include "platform/forms/uno/busy_pointer.h"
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
  // names no control. While a command runs, the click is refused (true).
  bool Click(std::u16string_view url);
  // Whether a command of the add-in is running; the clicks it refused.
  bool Running() const { return running_; }
  int Refused() const { return refused_; }

  // The protocol handler's listeners for the state of the add-in's entries
  // (enabled unless a command runs); source is the dispatch they listen to.
  void AddStatusListener(
      const ::com::sun::star::uno::Reference<::com::sun::star::frame::XStatusListener>& listener,
      const ::com::sun::star::util::URL& url,
      const ::com::sun::star::uno::Reference<::com::sun::star::frame::XDispatch>& source);
  // Tells the listeners the entries' state again (posted by AddStatusListener).
  void RetellState();
  void RemoveStatusListener(
      const ::com::sun::star::uno::Reference<::com::sun::star::frame::XStatusListener>& listener,
      const ::com::sun::star::util::URL& url);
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
  // The Calc windows' frames, in the order they opened.
  std::vector<::com::sun::star::uno::Reference<::com::sun::star::frame::XFrame>> Frames() const;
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
  // Tells every listener whether the add-in's entries can be clicked.
  void TellState();
  // The command's end: what it saved is stored, a failure told.
  void EndCommand();
  void Tell(const std::exception& error);
  // A dialog of the add-in comes up (true) or has gone: the saves put off
  // are stored first, and the pointer is the user's while it is up.
  void Showing(bool up);

  struct StatusListener {
    ::com::sun::star::uno::Reference<::com::sun::star::frame::XStatusListener> listener;
    ::com::sun::star::util::URL url;
    ::com::sun::star::uno::Reference<::com::sun::star::frame::XDispatch> source;
  };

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
  bool running_ = false;
  int refused_ = 0;
  bool reporting_ = false;  // a failed save is being told: no other is tried meanwhile
  std::vector<StatusListener> listeners_;
  bool retelling_ = false;  // RetellState is posted
  ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext> context_;
  std::unique_ptr<forms::uno::BusyPointer> busy_;
};

}  // namespace velmora::office_host
