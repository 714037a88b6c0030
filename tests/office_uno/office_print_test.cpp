// The printed form in LibreOffice: velmora office print exports the print
// sheet as LibreOffice's preview shows it after the add-in's page set-up,
// one page at A3 and at A4 for each kind of base table, with every note line
// the stand-in writes whole in the PDF's text; the notes are not saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "office_fixture.h"

namespace {

namespace fs = std::filesystem;
using velmora::testing::CliOutcome;
using velmora::testing::OfficeUno;
using velmora::testing::RunCommand;

// The text without its blanks: the PDF's lines space their words as the
// page lays them out.
std::string Unspaced(const std::string& text) {
  std::string out;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

// The notes velmora print tells ("B16: 补充资料：…"), without their rows.
std::vector<std::string> Notes(const std::string& out) {
  std::vector<std::string> notes;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 4 && line[0] == 'B' && line.find(": ") != std::string::npos)
      notes.push_back(line.substr(line.find(": ") + 2));
  return notes;
}

TEST_F(OfficeUno, ThePrintSheetPrintsOnOnePageWithEveryNoteWhole) {
  for (const char* kind : {"jb1", "jb2", "jb3"}) {
    for (const char* paper : {"A3", "A4"}) {
      SCOPED_TRACE(std::string(kind) + " " + paper);
      const std::string name = std::string(kind) + "-" + paper;
      const std::string file = dir_ + "/" + name + ".xlsx", pdf = dir_ + "/" + name + ".pdf";
      fs::copy_file(bin_ + "/samples/" + kind + "_clean.xlsx", file);
      const CliOutcome office = Velmora("office print '" + file + "' --paper " + paper +
                                        " --pdf '" + pdf + "'");
      const CliOutcome stand_in = Velmora("print '" + file + "' --paper " + paper);
      ASSERT_EQ(office.status, 0) << office.out;
      ASSERT_EQ(stand_in.status, 0) << stand_in.out;
      EXPECT_NE(office.out.find("print preview of \"打印\""), std::string::npos) << office.out;
      EXPECT_NE(office.out.find("print sheet hidden, protected"), std::string::npos) << office.out;
      // Saved by the add-in before it wrote the notes, with the print sheet hidden.
      const auto saved = xlsx::Workbook::Load(file);
      EXPECT_NE(saved->Sheet(5).visibility(), xlsx::Visibility::Visible);
      EXPECT_TRUE(saved->Sheet(5).IsProtected());

      const CliOutcome pages = RunCommand("pdfinfo '" + pdf + "'");
      EXPECT_NE(pages.out.find("Pages:           1\n"), std::string::npos) << pages.out;
      const std::string text = Unspaced(RunCommand("pdftotext -layout '" + pdf + "' -").out);
      const std::vector<std::string> notes = Notes(stand_in.out);
      EXPECT_GE(notes.size(), 8u) << stand_in.out;
      EXPECT_EQ(Notes(office.out), notes) << "the same notes written in LibreOffice";
      for (const std::string& note : notes)
        EXPECT_NE(text.find(Unspaced(note)), std::string::npos) << "cut: " << note;
      if (const char* keep = std::getenv("VELMORA_KEEP_PRINTS"))
        fs::copy_file(pdf, std::string(keep) + "/" + name + ".pdf",
                      fs::copy_options::overwrite_existing);
    }
  }
}

}  // namespace
