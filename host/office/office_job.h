#pragma once
// The job a velmora command hands to the LibreOffice it starts, carried out
// inside that LibreOffice once the document's window is up, so that no
// outside UNO client is needed: the command writes DIR/job.json and starts
// soffice with VELMORA_OFFICE_JOB=DIR; the extension reads the job when the
// add-in connects, carries it out on LibreOffice's main thread, writes what
// the command prints (DIR/out.txt, DIR/err.txt), its timings
// (DIR/times.json) and last its exit status (DIR/status), and ends
// LibreOffice.
//
// job.json: {"command": "click"|"print"|"toolbars"|"demo", "target": CAPTION-OR-TAG,
//            "json": BOOL, "answers": PATH, "screenshot": PATH, "dialog_screenshots": DIR,
//            "keys": "ctrl+z ...", "paper": "A3"|"A4"|"cancel", "pdf": PATH, "started_ms": MS,
//            "beside": PATH, "meanwhile_click": CAPTION-OR-TAG, "meanwhile_keys": "ctrl+s ..."}
// (started_ms: when the command started soffice, milliseconds of the
// system clock; beside: a second workbook open in a window of its own, the
// click going to the first; meanwhile_click and meanwhile_keys: what the
// user does while each dialog of the command and its print preview is up —
// the button clicked in every Calc window, the keys typed into the
// document's window); "demo" reads its own fields (office_walk.h).
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/office/office_run.h"
#include "office/command_bars.h"
#include "platform/forms/answers.h"
#include "platform/forms/uno/dialog_shown.h"

namespace velmora::office_host {

class OfficeSession;

class OfficeJob {
 public:
  // The job named by VELMORA_OFFICE_JOB; null when there is none (LibreOffice
  // started by the user).
  static std::unique_ptr<OfficeJob> FromEnvironment();

  // The scripted user's answers (empty without an answers file).
  const std::vector<forms::AnswerLine>& Answers() const { return answers_; }
  // Where the print preview goes as PDF ("print" with "pdf"); empty: nowhere.
  const std::string& PreviewPdf() const { return pdf_; }
  // A file of the job's own folder.
  std::filesystem::path FileNamed(const char* name) const { return dir_ / name; }
  // The command's standard output and error.
  std::ostream& Out() { return out_; }
  std::ostream& Err() { return err_; }

  // A dialog of the click came up and is drawn: its time is kept, and with
  // dialog_screenshots the screen's picture is taken.
  void DialogShown(const forms::uno::ShownDialog& shown);

  // Carries the job out in the window of this frame, writes the exit status
  // and ends LibreOffice. Once; later calls do nothing.
  void Run(
      OfficeSession& session,
      const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context,
      const ::com::sun::star::uno::Reference<::com::sun::star::frame::XFrame>& frame);

 private:
  int Click(
      OfficeSession& session,
      const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context,
      const ::com::sun::star::uno::Reference<::com::sun::star::frame::XFrame>& frame);
  int Print(
      OfficeSession& session,
      const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context,
      const ::com::sun::star::uno::Reference<::com::sun::star::frame::XFrame>& frame);
  // The button's click, dispatched in the frame's window as a user's click
  // is; null (and err told) when it cannot be.
  const office::FoundButton* Dispatch(
      OfficeSession& session,
      const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context,
      const ::com::sun::star::uno::Reference<::com::sun::star::frame::XFrame>& frame,
      const std::string& target, office::FoundButton& found);
  int Toolbars(OfficeSession& session,
               const ::com::sun::star::uno::Reference<::com::sun::star::frame::XFrame>& frame);
  void Screenshot(
      const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context);
  // The keys typed into the window of the document in front (frame's when
  // none is), each told on out.
  void TypeKeys(
      const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context,
      const ::com::sun::star::uno::Reference<::com::sun::star::frame::XFrame>& frame,
      const std::string& keys);
  // The workbook beside opened in a window of its own, frame's window then
  // brought back to the front; false (err told) when it cannot be.
  bool OpenBeside(
      const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context,
      const ::com::sun::star::uno::Reference<::com::sun::star::frame::XFrame>& frame);
  // What the user does while the command's dialog or preview is up: the
  // button as each Calc window shows it (enabled or not) and clicked there,
  // then the keys; each told on out.
  void Meanwhile();

  std::filesystem::path dir_;
  std::string command_, target_, screenshot_, dialog_screenshots_, keys_, pdf_;
  std::string beside_, meanwhile_click_, meanwhile_keys_;
  // The session and window the job runs in (set by Run).
  OfficeSession* session_ = nullptr;
  ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext> context_;
  ::com::sun::star::uno::Reference<::com::sun::star::frame::XFrame> frame_;
  long long started_ms_ = 0;
  std::vector<forms::AnswerLine> answers_;
  std::ofstream out_, err_;
  bool json_ = false;
  bool ran_ = false;
  double click_ms_ = 0;
  std::chrono::steady_clock::time_point clicked_at_;
  double dialog_ms_ = 0;  // the click → its first dialog drawn
  int dialogs_shown_ = 0;
};

}  // namespace velmora::office_host
