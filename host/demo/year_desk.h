#pragma once
// Where the school's year is walked: a spreadsheet with the add-in connected,
// and the user's hands on it. The walk (school_year.h) decides what the user
// does and reads what came of it; a desk does it the way its spreadsheet
// takes a user: the stand-in's command bars, scripted dialogs and typing on
// the saved file (stand_in_desk.h), or LibreOffice Calc's window, its
// dispatch of a click and its keyboard (host/office/office_desk.h).
#include <string>
#include <vector>

#include "figures.h"
#include "host/app/excel_host.h"
#include "platform/forms/scripted_driver.h"

namespace velmora::demo {

// What came up during a click, in order.
struct Shown {
  std::vector<forms::FormRecord> forms;
  std::vector<ui::MessageBoxRecord> boxes;
  std::vector<forms::PrintPreviewShown> previews;
};

class YearDesk {
 public:
  virtual ~YearDesk() = default;

  // The spreadsheet application with its add-ins.
  virtual host::ExcelHost& Host() = 0;

  // Clicks the add-in's button or menu entry with this tag as a user does.
  // The user answers the dialogs it brings up with answers (the format of the
  // answers file, answers.h), and keeps the PDF of a print preview at
  // preview_path (when not empty). Raises std::runtime_error when no button
  // has the tag.
  virtual Shown Click(const std::string& tag, const std::string& answers,
                      const std::string& preview_path = "") = 0;

  // Types the figures, in order, into the active workbook as a user types
  // them; each one's outcome (a refusal with the spreadsheet's message). The
  // workbook is left open, not saved.
  virtual std::vector<TypingOutcome> Type(const std::vector<Figure>& figures) = 0;

  // Selects the cell of the active workbook, its sheet brought to the front,
  // as a user does.
  virtual void Select(const Figure& cell) = 0;  // its text is not used

  // A step of the walk is over (1-based, with its title): the desk may keep
  // what the user sees now.
  virtual void StepDone(int step, const std::string& title) = 0;
};

}  // namespace velmora::demo
