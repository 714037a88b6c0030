#pragma once
// What the tests of the add-in in LibreOffice share: a registry and a
// LibreOffice user installation of the test's own, and the comparison of a
// return LibreOffice saved with one the stand-in saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "excel/xlsx/model.h"
#include "tests/host/cli_run.h"

namespace velmora::testing {

namespace fs = std::filesystem;

// A registry and a LibreOffice user installation of the test's own, with
// the add-in registered and the extension installed; removed at the end.
class OfficeUno : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = fs::path(VelmoraPath()).parent_path().string();
    if (!fs::exists(bin_ + "/velmora.oxt")) GTEST_SKIP() << "the extension is not built";
    char pattern[] = "/tmp/velmora-office-test-XXXXXX";
    dir_ = mkdtemp(pattern);
    const CliOutcome install = Velmora("office install");
    ASSERT_EQ(install.status, 0) << install.out;
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // profile: another LibreOffice user installation than the test's own.
  CliOutcome Velmora(const std::string& arguments, const std::string& profile = "") const {
    // No display of the user's: the commands start their own.
    return RunCommand("env -u DISPLAY VELMORA_REGISTRY='" + dir_ +
                      "/registry.xml' VELMORA_OFFICE_PROFILE='" +
                      (profile.empty() ? dir_ + "/profile" : profile) + "' '" + VelmoraPath() +
                      "' " + arguments);
  }

  std::string bin_, dir_;
};

// The same fill, as LibreOffice saves it: a fill of the system's background
// colour (ColorIndex 0, indexed colour 65) comes back as solid white (2), or
// as no fill where the add-in set ColorIndex 0 in LibreOffice (the object
// model over LibreOffice takes it for no fill); all three look alike.
inline bool SameFill(int office, int expected) {
  return office == expected || (expected == 0 && (office == 2 || office == -4142));
}

// B40, F40, the fills, the protection and the visibility of every sheet.
inline void ExpectSameReturn(const std::string& expected_path, const std::string& actual_path) {
  const auto expected = xlsx::Workbook::Load(expected_path);
  const auto actual = xlsx::Workbook::Load(actual_path);
  ASSERT_EQ(actual->SheetCount(), expected->SheetCount());
  EXPECT_EQ(actual->Sheet(1).GetValue(40, 2).text, expected->Sheet(1).GetValue(40, 2).text)
      << "B40";
  EXPECT_EQ(actual->Sheet(1).GetValue(40, 6).text, expected->Sheet(1).GetValue(40, 6).text)
      << "F40";
  for (int s = 1; s <= expected->SheetCount(); ++s) {
    const auto& want = expected->Sheet(s);
    const auto& got = actual->Sheet(s);
    if (!want.IsWorksheet()) continue;
    EXPECT_EQ(got.visibility(), want.visibility()) << want.name();
    EXPECT_EQ(got.IsProtected(), want.IsProtected()) << want.name();
    EXPECT_EQ(got.protection().HasPassword(), want.protection().HasPassword()) << want.name();
    int first_row, first_col, last_row, last_col;
    if (!want.UsedRange(first_row, first_col, last_row, last_col)) continue;
    int differing = 0;
    for (int r = first_row; r <= last_row; ++r)
      for (int c = first_col; c <= last_col; ++c)
        if (!SameFill(got.ColorIndex(r, c), want.ColorIndex(r, c)) && ++differing <= 5)
          ADD_FAILURE() << want.name() << " row " << r << " column " << c << ": fill "
                        << got.ColorIndex(r, c) << ", expected " << want.ColorIndex(r, c);
    EXPECT_EQ(differing, 0) << want.name();
  }
}

}  // namespace velmora::testing
