#pragma once
// The year's desk inside LibreOffice Calc (host/demo/year_desk.h): the
// session's spreadsheet application, clicks dispatched in the window as
// LibreOffice's toolbar and menu dispatch a user's click, the add-in's
// dialogs (LibreOffice's own, platform/forms/uno) answered by the job's user
// from the answers each click is given (the answers mechanism of `velmora
// office click`), and the figures typed on the
// keyboard of the window: the cell selected in the view, its text typed key
// by key and Enter as key events posted to the window (the toolkit's robot),
// so that LibreOffice itself converts what was typed and refuses a locked
// cell with its own message box, which is read (accessibility), kept as a
// picture and closed with its OK. After every step a picture of the screen
// is kept.
//
// (LibreOffice's UI test service cannot type here: its actions wait for the
// main thread, where the walk runs.)
//
//   OfficeDesk desk(session, context, folder, out);
//   demo::WalkSchoolYear(demo::SampleSchool(), folder, data_dir, desk, demo::LoadReturnFiles(), out);
#include <com/sun/star/awt/XToolkitExperimental.hpp>
#include <com/sun/star/awt/XToolkitRobot.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "host/demo/year_desk.h"

namespace velmora::office_host {

class OfficeSession;

class OfficeDesk : public demo::YearDesk {
 public:
  // Pictures go to picture_folder (UTF-8, existing); what the desk does is
  // told on out.
  OfficeDesk(
      OfficeSession& session,
      const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context,
      std::string picture_folder, std::ostream& out);

  host::ExcelHost& Host() override;
  demo::Shown Click(const std::string& tag, const std::string& answers,
                    const std::string& preview_path) override;
  std::vector<demo::TypingOutcome> Type(const std::vector<demo::Figure>& figures) override;
  void Select(const demo::Figure& cell) override;
  void StepDone(int step, const std::string& title) override;

  struct StepTime {
    int step = 0;
    std::string title;
    double seconds = 0;   // from the end of the step before
    std::string picture;  // the file name in the picture folder; empty when none was taken
  };
  const std::vector<StepTime>& Steps() const { return steps_; }

 private:
  // The Calc window in front, with the add-in's bars.
  ::com::sun::star::uno::Reference<::com::sun::star::frame::XFrame> Front() const;
  // Chooses a menu entry as a user does: the menus on the way opened by
  // their accessible actions (what a screen reader's click does), a picture
  // of the open menu kept (menu-NN.png), the entry chosen, and LibreOffice's
  // dispatch of it waited for. Raises when an entry is missing or disabled.
  void ChooseFromMenu(
      const ::com::sun::star::uno::Reference<::com::sun::star::frame::XFrame>& frame,
      const std::vector<std::string>& path);
  // A key pressed and let go on the window.
  void Press(const ::com::sun::star::uno::Reference<::com::sun::star::awt::XWindow>& window,
             sal_Int16 key, sal_Unicode character);
  // The text of the message box LibreOffice put up; a picture of it is
  // kept, then it is closed with its OK.
  std::string CloseMessage(
      const ::com::sun::star::uno::Reference<::com::sun::star::awt::XTopWindow>& box);
  // Lets LibreOffice draw, then takes a picture of the screen into the
  // folder; false when it could not be taken.
  bool Picture(const std::string& name);

  OfficeSession& session_;
  ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext> context_;
  ::com::sun::star::uno::Reference<::com::sun::star::awt::XToolkitExperimental> toolkit_;
  ::com::sun::star::uno::Reference<::com::sun::star::awt::XToolkitRobot> robot_;
  std::string folder_;
  std::ostream& out_;
  std::vector<StepTime> steps_;
  std::chrono::steady_clock::time_point step_start_ = std::chrono::steady_clock::now();
  int refusals_ = 0;
  int menus_opened_ = 0;
};

}  // namespace velmora::office_host
