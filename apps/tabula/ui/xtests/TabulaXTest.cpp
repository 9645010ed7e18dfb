// Tabula as a user meets it: the real program on the demo installation in a
// private Xvfb, driven by xdotool. A company and a kind are chosen in the
// toolbar's lists; the pages show that kind's instance for that company
// (the demo's summary of the second company: its name, address, period).
// Screenshots of every step go to $VX_SHOT_DIR (xshot); the values on the
// pages are checked by the offscreen tests of the main window.
//
// Positions are the main window's own layout (client coordinates).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "DemoTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/xsession/XSession.h"

namespace {

namespace fs = std::filesystem;
using vx::testing::TXProgram;
using vx::testing::TXSession;
using vx::testing::WaitFor;

// The toolbar's lists: the form kinds, then the companies.
constexpr int KindListX = 80, CompanyListX = 268, ToolbarY = 12;

std::string SettingsText(const fs::path& Folder) {
  std::string All;
  for (const auto& E : fs::recursive_directory_iterator(Folder))
    if (E.is_regular_file()) {
      std::ifstream In(E.path(), std::ios::binary);
      All.append(std::istreambuf_iterator<char>(In), {});
    }
  return All;
}

TEST(TabulaX, ACompanyAndAKindAreChosenAndTheirPagesShow) {
  if (!vx::testing::HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  TXSession X(VX_XSHOT);
  ASSERT_FALSE(X.Display.empty());
  vx::demo::testing::TDemoFolder Demo;  // VX_DRIVE_C, VX_PROGRAM_DIR, VX_SETTINGS_DIR

  const fs::path ErrorFile = fs::path(Demo.Root()) / "tabula.err";
  TXProgram Program(X, VX_TABULA, {}, ErrorFile.string());

  unsigned long Main = 0;
  ASSERT_TRUE(WaitFor([&] { return (Main = X.Window("Tabula")) != 0; }))
      << "display " << X.Display << "; windows: " << X.Xdo("search --name .") << "; program alive: "
      << Program.Running() << "; its errors: " << vx::testing::ReadFileBytes(ErrorFile.string());
  ASSERT_TRUE(X.WaitSettled(Main));
  X.Shot("tabula-x-1-start.png");

  // The second kind, the M30 certificates' summary: its list drops down,
  // one down, Enter.
  std::string Before = X.Pixels(Main);
  unsigned long List = X.ClickForPopup(Main, KindListX, ToolbarY);
  ASSERT_NE(List, 0u) << vx::testing::ReadFileBytes(ErrorFile.string());
  ASSERT_TRUE(X.KeysInPopup(List, "Down Return"));
  ASSERT_TRUE(X.WaitChange(Main, Before));
  ASSERT_TRUE(X.WaitSettled(Main));
  X.Shot("tabula-x-2-kind.png");
  // The second company the same way. (The company list's drop-down is
  // Qt's own; under Xvfb without a window manager the first click after
  // it closes is lost, so it comes last.)
  Before = X.Pixels(Main);
  List = X.ClickForPopup(Main, CompanyListX, ToolbarY);
  ASSERT_NE(List, 0u);
  ASSERT_TRUE(X.KeysInPopup(List, "Down Return"));
  ASSERT_TRUE(X.WaitChange(Main, Before));
  ASSERT_TRUE(X.WaitSettled(Main));
  X.Shot("tabula-x-3-company.png");
  ASSERT_TRUE(Program.Running()) << "Tabula ended";

  // Closing the window ends the program, which writes its layout.
  X.CloseWindow(Main);
  int Status = -1;
  ASSERT_TRUE(Program.WaitEnd(Status));
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
  EXPECT_NE(SettingsText(fs::path(Demo.Root()) / "settings").find("ViewPanelWidth"), std::string::npos);
}

}  // namespace
