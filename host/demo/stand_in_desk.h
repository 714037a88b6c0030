#pragma once
// The year's desk of `velmora demo`: a session of the spreadsheet stand-in
// of its own with the add-in connected. A click goes through the command
// bars; the dialogs are answered by a scripted user installed for the click,
// which prints what they show; figures are typed with the user's hands on
// the saved file (the stand-in takes a user's typing on a file, not on an
// open workbook): the workbook is saved and closed, typed into and opened
// again.
#include <ostream>

#include "excel/com/application.h"
#include "school_year.h"
#include "year_desk.h"

namespace velmora::demo {

class StandInDesk : public YearDesk {
 public:
  // Starts the stand-in with the add-ins of the registry; dialogs print to out.
  explicit StandInDesk(std::ostream& out) : out_(out) {}

  host::ExcelHost& Host() override { return host_; }
  Shown Click(const std::string& tag, const std::string& answers,
              const std::string& preview_path) override;
  std::vector<TypingOutcome> Type(const std::vector<Figure>& figures) override;
  void Select(const Figure& cell) override;
  void StepDone(int, const std::string&) override {}

 private:
  std::ostream& out_;
  host::ExcelHost host_{excel::CreateApplication};
};

// The year of `velmora demo`: walked on a stand-in desk of its own, files
// read with the stand-in's workbook model.
WalkResult WalkSchoolYear(const School& school, const std::string& folder,
                          const std::string& data_dir, std::ostream& out);

}  // namespace velmora::demo
