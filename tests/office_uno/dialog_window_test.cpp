// The add-in's dialogs as windows of the X display LibreOffice runs on,
// watched from a connection of the test's own: the form's icon (App.ico)
// on the dialog's window for the window manager's title bar, as the form
// loaded it and as it stays; the mouse wheel turned over the school
// picker's list (real presses of buttons 4 and 5 on the display) moving its
// current row without scrolling it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "display_watch.h"
#include "host/office/office_process.h"
#include "office_fixture.h"

namespace {

namespace fs = std::filesystem;
using velmora::testing::CliOutcome;
using velmora::testing::DisplayWatch;
using velmora::testing::OfficeUno;
using velmora::testing::RunCommand;

// LibreOffice on a display of the test's own (Xvfb with its window
// manager), watched while the add-in's dialogs come and go.
class DialogWindows : public OfficeUno {
 protected:
  void SetUp() override {
    OfficeUno::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    display_ = std::make_unique<velmora::office_host::VirtualDisplay>();
    watch_ = std::make_unique<DisplayWatch>(display_->Name());
    fs::copy_file(bin_ + "/samples/jb1_mistakes.xlsx", dir_ + "/return.xlsx");
  }
  void TearDown() override {
    watch_.reset();
    display_.reset();
    OfficeUno::TearDown();
  }

  // velmora office click on the test's display, the dialogs answered from the answers given.
  CliOutcome Click(const std::string& button, const std::string& answers,
                   const std::string& shots = "") {
    const std::string file = dir_ + "/answers.txt";
    std::ofstream(file) << answers;
    return RunCommand("env DISPLAY='" + display_->Name() + "' VELMORA_REGISTRY='" + dir_ +
                      "/registry.xml' VELMORA_OFFICE_PROFILE='" + dir_ + "/profile' '" +
                      velmora::testing::VelmoraPath() + "' office click " + button + " '" + dir_ +
                      "/return.xlsx' --answers '" + file + "'" +
                      (shots.empty() ? "" : " --dialog-screenshots '" + shots + "'"));
  }

  // The windows that bore the title.
  std::vector<DisplayWatch::Window> Titled(const std::string& title) const {
    std::vector<DisplayWatch::Window> found;
    for (const auto& window : watch_->Windows())
      if (window.title == title) found.push_back(window);
    return found;
  }

  std::unique_ptr<velmora::office_host::VirtualDisplay> display_;
  std::unique_ptr<DisplayWatch> watch_;
};

// The first image of the icon file, decoded by ImageMagick: width, height,
// then the pixels as ARGB, as _NET_WM_ICON lists them.
std::vector<unsigned long> IconImage(const std::string& ico, const std::string& dir) {
  const std::string rgba = dir + "/icon.rgba";
  const CliOutcome size = RunCommand("convert '" + ico + "[0]' -format '%w %h' info:");
  const CliOutcome pixels = RunCommand("convert '" + ico + "[0]' -depth 8 'rgba:" + rgba + "'");
  if (size.status != 0 || pixels.status != 0) return {};
  std::vector<unsigned long> image(2);
  std::istringstream(size.out) >> image[0] >> image[1];
  std::ifstream in(rgba, std::ios::binary);
  for (unsigned char p[4]; in.read(reinterpret_cast<char*>(p), 4);)
    image.push_back(static_cast<unsigned long>(p[3]) << 24 |
                    static_cast<unsigned long>(p[0]) << 16 | static_cast<unsigned long>(p[1]) << 8 |
                    p[2]);
  return image;
}

// The bands of screen lines (first line, height) in which two screenshots
// differ, ignoring bands thinner than a row of a list.
std::vector<std::pair<int, int>> DifferingBands(const std::string& before,
                                                const std::string& after) {
  // The difference squeezed to one pixel a line: black where the line is alike.
  const CliOutcome height = RunCommand("identify -format '%h' '" + before + "'");
  const CliOutcome column =
      RunCommand("convert '" + before + "' '" + after +
                 "' -compose difference -composite -colorspace gray -threshold 1% -scale '1x" +
                 height.out + "!' -threshold 0 txt:-");
  std::vector<std::pair<int, int>> bands;
  std::istringstream lines(column.out);
  for (std::string line; std::getline(lines, line);) {
    int x, y;
    if (line.empty() || line[0] == '#' || std::sscanf(line.c_str(), "%d,%d:", &x, &y) != 2 ||
        line.find("#000000") != std::string::npos)
      continue;
    if (!bands.empty() && bands.back().first + bands.back().second == y)
      ++bands.back().second;
    else
      bands.emplace_back(y, 1);
  }
  std::erase_if(bands, [](const auto& band) { return band.second < 8; });
  return bands;
}

// Both dialogs that load App.ico carry it to the end: LibreOffice sets its
// own icon on every window it makes, and not again over the form's.
TEST_F(DialogWindows, TheFormsIconIsOnItsDialogsWindow) {
  const std::vector<unsigned long> expected = IconImage(bin_ + "/App.ico", dir_);
  ASSERT_GT(expected.size(), 2u);
  ASSERT_EQ(expected.size(), 2 + expected[0] * expected[1]);
  struct Dialog {
    std::string button, answers, title;
  } dialogs[] = {{"设置学校信息1", "close\n", "设置学校信息"},
                 {"校验1", "box ok\nclose\n", "校验结果"}};
  for (const Dialog& dialog : dialogs) {
    SCOPED_TRACE(dialog.title);
    const CliOutcome run = Click(dialog.button, dialog.answers);
    ASSERT_EQ(run.status, 0) << run.out;
    const auto windows = Titled(dialog.title);
    ASSERT_EQ(windows.size(), 1u) << run.out;
    const auto& icon = windows[0].icon;
    ASSERT_GE(icon.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), icon.begin()))
        << "the icon's first image, as the file holds it";
  }
  // A form without an icon keeps LibreOffice's.
  ASSERT_EQ(Click("基表打印1", "click btn_Cancel\n").status, 0);
  const auto print = Titled("打印设置");
  ASSERT_EQ(print.size(), 1u);
  EXPECT_FALSE(print[0].icon.empty());
  EXPECT_FALSE(std::equal(expected.begin(), expected.end(), print[0].icon.begin()));
}

// Notches of the wheel over the picker's list, turned on the display as a
// user's mouse turns them: towards the user the next school, away the
// previous; the list does not scroll (LibreOffice's grid scrolls three rows
// a notch, and that is undone), and the school made current is the one a
// double-click where the list has no row takes over.
TEST_F(DialogWindows, TheWheelOverThePickersListMovesItsCurrentRow) {
  const std::string shots = dir_ + "/shots";
  const CliOutcome run =
      Click("设置学校信息1",
            "click btnXXSelect\n"
            "wheel xxdbgrd -120\nwheel xxdbgrd -120\nwheel xxdbgrd -120\nwheel xxdbgrd -120\n"
            "wheel xxdbgrd 120\n",
            shots);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(watch_->ButtonsPressed(), (std::vector<int>{5, 5, 5, 5, 4})) << "the X server's wheel";
  // The list as shown (its first row current) against the list after the
  // last notch: only two rows differ, the first and the fourth, current
  // now; a scrolled list would differ in every row.
  const auto bands =
      DifferingBands(shots + "/02-xxinfo-answered.png", shots + "/07-xxinfo-answered.png");
  ASSERT_EQ(bands.size(), 2u) << "pictures in " << shots;
  const int row_height = bands[0].second;
  EXPECT_EQ(bands[1].second, row_height);
  EXPECT_NEAR(bands[1].first - bands[0].first, 3 * row_height, 2);
}

}  // namespace
