// Arkiva as a user meets it: the real program in a private Xvfb, driven by
// xdotool. A set is created in the main window and filled in the set editor
// (sources and an exclusion typed into the editor's input boxes, a daily
// schedule, an after-action), run from the main window to the end (the archive passes
// unzip -t), then run again and stopped midway (the earlier archive stays
// whole). Screenshots of every step go to $VX_SHOT_DIR (xshot).
//
// Positions are the windows' own layout (client coordinates; Xvfb runs
// without a window manager, so a window's X origin is its client area).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "testing/TestSupport.h"
#include "testing/xsession/XSession.h"

namespace {

namespace fs = std::filesystem;

using vx::testing::Shell;
using vx::testing::TGeometry;
using vx::testing::TXProgram;
using vx::testing::TXSession;
using vx::testing::WaitFor;

std::string ReadAll(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

TEST(ArkivaX, ASetIsMadeInTheEditorRunToItsEndAndASecondRunIsStoppedMidway) {
  if (!vx::testing::HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  TXSession X(VX_XSHOT);
  ASSERT_FALSE(X.Display.empty());
  vx::testing::TempDir Dir;
  fs::path Root = Dir.Path(), Prog = Root / "prog", Adat = Root / "adat", Out = Root / "mentes";
  fs::create_directories(Prog);
  fs::create_directories(Adat / "sub");
  vx::testing::WriteFileBytes((Adat / "level.txt").string(), "Tisztelt Partnerunk!\r\n");
  vx::testing::WriteFileBytes((Adat / "sub" / "b.txt").string(), "alkonyvtar\r\n");
  vx::testing::WriteFileBytes((Adat / "szemet.tmp").string(), "kihagyando\r\n");

  TXProgram Program(X, VX_ARKIVA, {{"VX_PROGRAM_DIR", Prog.string()}});

  unsigned long Main = 0;
  ASSERT_TRUE(WaitFor([&] { return (Main = X.Window("Backup.*")) != 0; }))
      << "display " << X.Display << "; windows: " << X.Xdo("search --name .") << "; program alive: "
      << Program.Running();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(fs::exists(Prog / "arkiva.Xml"));  // a fresh start writes the empty list
  X.Shot("x-1-main-empty.png");

  // A new set from the pop-up menu's first item.
  ASSERT_TRUE(X.ClickForPopup(Main, 300, 250, 3));
  X.Key("Down Return");
  ASSERT_TRUE(WaitFor([&] { return ReadAll(Prog / "arkiva.Xml").find("Name=\"Ment") != std::string::npos; }));
  X.Shot("x-2-main-new-set.png");

  // Its properties: select the icon, the pop-up menu's last item.
  X.Click(Main, 46, 49);
  ASSERT_TRUE(X.ClickForPopup(Main, 46, 49, 3));
  X.Key("Up Return");
  unsigned long Editor = 0;
  ASSERT_TRUE(WaitFor([&] { return (Editor = X.Window("Vornel backup")) != 0; }));
  X.Shot("x-3-editor-general.png");
  X.Click(Editor, 40, 82);  // "Cél könyvtár"
  X.Type(Out.string());
  X.Click(Editor, 40, 166);  // "Archívum neve"
  X.Type("Proba");
  X.Shot("x-4-editor-general-filled.png");
  X.Click(Editor, 77, 10);  // "fájlok"
  X.Click(Editor, 252, 60);  // "Kézi"
  X.Type((Adat / "*.*").string());
  X.Key("Return");
  X.Shot("x-5-editor-sources.png");
  X.Click(Editor, 81, 35);  // "Kihagyás"
  X.Click(Editor, 252, 60);  // "Kézi"
  X.Type("*.tmp");
  X.Key("Return");
  X.Shot("x-6-editor-extract.png");
  X.Click(Editor, 125, 10);  // "Ütemezés"
  X.Click(Editor, 37, 37);   // "Hozzáadás"
  X.Type("Esti");
  X.Key("Return");
  X.Click(Editor, 197, 102);  // "Naponta"
  X.Key("Tab");  // to "Idő:" (the date is off for a daily timer)
  X.Type("22:30:00");
  X.Shot("x-7-editor-schedule.png");
  X.Click(Editor, 190, 10);  // "Események"
  X.Click(Editor, 230, 35);  // "Mentés utáni feladatok"
  X.Click(Editor, 30, 60);   // "Szünet"
  X.Type("1");
  X.Key("Return");
  X.Shot("x-7b-editor-after-actions.png");
  X.CloseWindow(Editor);
  ASSERT_TRUE(WaitFor([&] { return X.Window("Vornel backup") == 0; }));
  std::string Sets = ReadAll(Prog / "arkiva.Xml");
  EXPECT_NE(Sets.find("Proba"), std::string::npos) << Sets;
  EXPECT_NE(Sets.find("*.tmp"), std::string::npos) << Sets;
  EXPECT_NE(Sets.find("PAUSE;1"), std::string::npos) << Sets;
  // The schedule: a daily timer at 22:30 (0.9375 of a day).
  EXPECT_NE(Sets.find("Esti"), std::string::npos) << Sets;
  EXPECT_NE(Sets.find("<TimerType>0</TimerType>"), std::string::npos) << Sets;
  EXPECT_NE(Sets.find("<Time>0,9375</Time>"), std::string::npos) << Sets;

  // Run it from the main window: a double click, then "Mentés".
  X.Click(Main, 46, 49, 1, 2);
  unsigned long RunWin = 0;
  ASSERT_TRUE(WaitFor([&] { return (RunWin = X.Window("Ment.*s")) != 0; }));
  X.Shot("x-8-run-ready.png");
  TGeometry G = X.Geometry(RunWin);
  X.Click(RunWin, 58, G.H - 67 + 48);  // "Mentés"
  X.Shot("x-9-run-running.png");
  fs::path Zip = Out / "Proba.Zip";
  ASSERT_TRUE(WaitFor([&] { return X.Window("Ment.*s") == 0; }, 60000));
  X.Shot("x-10-run-done.png");
  ASSERT_TRUE(fs::exists(Zip));
  EXPECT_EQ(std::system(("unzip -tqq '" + Zip.string() + "'").c_str()), 0);
  std::string Listing = Shell("unzip -Z1 '" + Zip.string() + "'");
  EXPECT_EQ(Listing.find("szemet.tmp"), std::string::npos) << Listing;
  EXPECT_NE(ReadAll(Prog / "arkiva.Ini").find("History=Ok;"), std::string::npos);

  // A second run over many more files (each takes the worker's pauses),
  // stopped midway: the first archive stays as it was.
  for (int I = 0; I < 80; ++I) {
    std::string Name = std::to_string(I);
    Name += ".txt";
    vx::testing::WriteFileBytes((Adat / Name).string(), std::string(4000, static_cast<char>('a' + I % 26)));
  }
  std::string Before = ReadAll(Zip);
  X.Click(Main, 46, 49, 1, 2);
  ASSERT_TRUE(WaitFor([&] { return (RunWin = X.Window("Ment.*s")) != 0; }));
  G = X.Geometry(RunWin);
  X.Click(RunWin, 58, G.H - 67 + 48);  // "Mentés"
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  X.Shot("x-11-second-run.png");
  X.Click(RunWin, 266, G.H - 67 + 48);  // "Megszakítás"
  X.Shot("x-12-abort-question.png");
  X.Key("Return");  // Yes
  ASSERT_TRUE(WaitFor([&] { return X.Window("Ment.*s") == 0; }, 60000));
  X.Shot("x-13-after-abort.png");
  EXPECT_TRUE(ReadAll(Zip) == Before);
  EXPECT_EQ(std::system(("unzip -tqq '" + Zip.string() + "'").c_str()), 0);
  EXPECT_NE(ReadAll(Prog / "arkiva.Ini").find("History=Stopped;"), std::string::npos);
}

}  // namespace
