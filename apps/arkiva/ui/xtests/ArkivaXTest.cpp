// Arkiva as a user meets it: the real program in a private Xvfb, driven by
// xdotool. A set is created in the main window and filled in the set editor
// (sources typed into the editor's input box and dropped from another
// program's window by a real drag, an exclusion typed, a daily
// schedule, an after-action), run from the main window to the end (the archive passes
// unzip -t), then run again and stopped midway (the earlier archive stays
// whole). Screenshots of every step go to $VX_SHOT_DIR (xshot).
//
// Positions are the windows' own layout (client coordinates; Xvfb runs
// without a window manager, so a window's X origin is its client area).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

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
  ASSERT_TRUE(X.WaitSettled(Main));
  EXPECT_TRUE(WaitFor([&] { return fs::exists(Prog / "arkiva.Xml"); }));  // a fresh start writes the empty list
  X.Shot("x-1-main-empty.png");

  // A new set from the pop-up menu's first item.
  unsigned long Menu = X.ClickForPopup(Main, 300, 250, 3);
  ASSERT_NE(Menu, 0u);
  ASSERT_TRUE(X.KeysInPopup(Menu, "Down Return"));
  ASSERT_TRUE(WaitFor([&] { return ReadAll(Prog / "arkiva.Xml").find("Name=\"Ment") != std::string::npos; }));
  ASSERT_TRUE(X.WaitSettled(Main));
  X.Shot("x-2-main-new-set.png");

  // Its properties: select the icon, the pop-up menu's last item.
  X.Click(Main, 46, 49);
  Menu = X.ClickForPopup(Main, 46, 49, 3);
  ASSERT_NE(Menu, 0u);
  unsigned long Editor = 0;
  ASSERT_TRUE(X.KeysInPopup(Menu, "Up Return"));
  ASSERT_TRUE(WaitFor([&] { return (Editor = X.Window("Vornel backup")) != 0; }));
  ASSERT_TRUE(X.Activate(Editor));
  ASSERT_TRUE(X.WaitSettled(Editor));
  X.Shot("x-3-editor-general.png");
  X.Click(Editor, 40, 82);  // "Cél könyvtár"
  X.Type(Out.string());
  X.Click(Editor, 40, 166);  // "Archívum neve"
  X.Type("Proba");
  X.Shot("x-4-editor-general-filled.png");
  // The editor's buttons that ask for a line open an input box: typed into
  // once it holds the focus, closed with Return.
  auto InputBox = [&](int BoxX, int BoxY, const std::string& Text) {
    const unsigned long Box = X.ClickForWindow(Editor, BoxX, BoxY);
    if (Box == 0) return false;
    X.Type(Text);
    return X.KeysClosing(Box, "Return");
  };
  X.Click(Editor, 77, 10);  // "fájlok"
  ASSERT_TRUE(InputBox(252, 60, (Adat / "*.*").string()));  // "Kézi"
  ASSERT_TRUE(X.WaitSettled(Editor));
  X.Shot("x-5-editor-sources.png");

  // A folder dragged from another program's window and dropped on the list:
  // the drag crosses X as from a file manager (the pointer travels in steps,
  // each awaited; the drag source tells how the drag goes).
  fs::path Dropped = Root / "kulon";
  fs::create_directories(Dropped);
  vx::testing::WriteFileBytes((Dropped / "extra.txt").string(), "behuzva\r\n");
  unsigned long From = 0;
  {
    fs::path Log = Root / "drag.log";
    TXProgram Source(X, VX_XDRAGSOURCE, {{"VX_DRAG_FILES", Dropped.string()}}, Log.string());
    ASSERT_TRUE(WaitFor([&] { return (From = X.Window("Drag source")) != 0; }));
    auto Said = [&](const std::string& Line) {
      std::string Text(1, '\n');
      Text += ReadAll(Log);
      return Text.find('\n' + Line + '\n') != std::string::npos;
    };
    // The last answer of the window under the pointer: "1" when it takes the files.
    auto LastAction = [&] {
      std::string Text = ReadAll(Log);
      auto At = Text.rfind("action ");
      return At == std::string::npos ? std::string() : Text.substr(At + 7, Text.find('\n', At) - At - 7);
    };
    auto Move = [&](int PX, int PY) { X.MoveMouse(PX, PY); };
    TGeometry S = X.Geometry(From), E = X.Geometry(Editor);
    const int SX = S.X + 100, SY = S.Y + 60, TX = E.X + 150, TY = E.Y + 200;  // TX, TY: the source list
    Move(SX, SY);
    X.Xdo("mousedown 1");
    ASSERT_TRUE(WaitFor([&] { return Said("start"); }, 10000)) << ReadAll(Log);
    const int Steps = 16;
    for (int I = 1; I <= Steps; ++I) Move(SX + (TX - SX) * I / Steps, SY + (TY - SY) * I / Steps);
    // The editor answers each move; a nudge more while its answer is still to come.
    bool Taken = false;
    for (int I = 0; I < 10 && !(Taken = WaitFor([&] { return LastAction() == "1"; }, 500)); ++I)
      Move(TX + 1 - I % 2 * 2, TY);
    X.Shot("x-5b-editor-source-dragged.png");
    X.Xdo("mouseup 1");
    ASSERT_TRUE(Taken) << ReadAll(Log);
    ASSERT_TRUE(WaitFor([&] { return Said("end 1"); }, 10000)) << ReadAll(Log);
    // The editor fetches the names from the source after the drop: the source
    // stays until the new source reaches the sets file.
    EXPECT_TRUE(WaitFor([&] { return ReadAll(Prog / "arkiva.Xml").find(Dropped.string()) != std::string::npos; }, 10000));
  }
  ASSERT_TRUE(X.WaitGone(From)) << "the drag source stays";
  // The focus back to the editor, as a window manager gives it when a window closes.
  X.Xdo("windowfocus --sync " + std::to_string(Editor));
  ASSERT_TRUE(X.WaitFocus(Editor));
  ASSERT_TRUE(X.WaitSettled(Editor));
  X.Shot("x-5c-editor-source-dropped.png");
  X.Click(Editor, 81, 35);  // "Kihagyás"
  ASSERT_TRUE(InputBox(252, 60, "*.tmp"));  // "Kézi"
  ASSERT_TRUE(X.WaitSettled(Editor));
  X.Shot("x-6-editor-extract.png");
  X.Click(Editor, 125, 10);  // "Ütemezés"
  ASSERT_TRUE(InputBox(37, 37, "Esti"));  // "Hozzáadás"
  X.Click(Editor, 197, 102);  // "Naponta"
  X.Key("Tab");  // to "Idő:" (the date is off for a daily timer)
  X.Type("22:30:00");
  ASSERT_TRUE(X.WaitSettled(Editor));
  X.Shot("x-7-editor-schedule.png");
  X.Click(Editor, 190, 10);  // "Események"
  X.Click(Editor, 230, 35);  // "Mentés utáni feladatok"
  ASSERT_TRUE(InputBox(30, 60, "1"));  // "Szünet"
  ASSERT_TRUE(X.WaitSettled(Editor));
  X.Shot("x-7b-editor-after-actions.png");
  X.CloseWindow(Editor);
  ASSERT_TRUE(X.WaitGone(Editor));
  // The list is written as the editor closes; the checks below say what is missing.
  WaitFor([&] { return ReadAll(Prog / "arkiva.Xml").find("PAUSE;1") != std::string::npos; });
  std::string Sets = ReadAll(Prog / "arkiva.Xml");
  EXPECT_NE(Sets.find("Proba"), std::string::npos) << Sets;
  EXPECT_NE(Sets.find("*.tmp"), std::string::npos) << Sets;
  EXPECT_NE(Sets.find(Dropped.string()), std::string::npos) << Sets;
  EXPECT_NE(Sets.find("PAUSE;1"), std::string::npos) << Sets;
  // The schedule: a daily timer at 22:30 (0.9375 of a day).
  EXPECT_NE(Sets.find("Esti"), std::string::npos) << Sets;
  EXPECT_NE(Sets.find("<TimerType>0</TimerType>"), std::string::npos) << Sets;
  EXPECT_NE(Sets.find("<Time>0,9375</Time>"), std::string::npos) << Sets;

  // Run it from the main window: a double click, then "Mentés".
  unsigned long RunWin = X.ClickForWindow(Main, 46, 49, 1, 2);
  ASSERT_NE(RunWin, 0u);
  ASSERT_EQ(RunWin, X.Window("Ment.*s"));
  ASSERT_TRUE(X.WaitSettled(RunWin));
  X.Shot("x-8-run-ready.png");
  TGeometry G = X.Geometry(RunWin);
  X.Click(RunWin, 58, G.H - 67 + 48);  // "Mentés"
  X.Shot("x-9-run-running.png");
  fs::path Zip = Out / "Proba.Zip";
  ASSERT_TRUE(X.WaitGone(RunWin, 120000));
  X.Shot("x-10-run-done.png");
  ASSERT_TRUE(fs::exists(Zip));
  EXPECT_EQ(std::system(("unzip -tqq '" + Zip.string() + "'").c_str()), 0);
  std::string Listing = Shell("unzip -Z1 '" + Zip.string() + "'");
  EXPECT_EQ(Listing.find("szemet.tmp"), std::string::npos) << Listing;
  EXPECT_NE(Listing.find("extra.txt"), std::string::npos) << Listing;
  EXPECT_NE(ReadAll(Prog / "arkiva.Ini").find("History=Ok;"), std::string::npos);

  // A second run over many more files (each takes the worker's pauses),
  // stopped midway: the first archive stays as it was.
  for (int I = 0; I < 80; ++I) {
    std::string Name = std::to_string(I);
    Name += ".txt";
    vx::testing::WriteFileBytes((Adat / Name).string(), std::string(4000, static_cast<char>('a' + I % 26)));
  }
  std::string Before = ReadAll(Zip);
  RunWin = X.ClickForWindow(Main, 46, 49, 1, 2);
  ASSERT_NE(RunWin, 0u);
  ASSERT_EQ(RunWin, X.Window("Ment.*s"));
  G = X.Geometry(RunWin);
  X.Click(RunWin, 58, G.H - 67 + 48);  // "Mentés"
  // Under way once the archive's work file is written beside it.
  ASSERT_TRUE(WaitFor([&] {
    return std::distance(fs::directory_iterator(Out), fs::directory_iterator()) > 1;
  }));
  X.Shot("x-11-second-run.png");
  const unsigned long Question = X.ClickForWindow(RunWin, 266, G.H - 67 + 48);  // "Megszakítás"
  ASSERT_NE(Question, 0u);
  ASSERT_TRUE(X.WaitSettled(Question));
  X.Shot("x-12-abort-question.png");
  ASSERT_TRUE(X.KeysClosing(Question, "Return"));  // Yes
  ASSERT_TRUE(X.WaitGone(RunWin, 120000));
  X.Shot("x-13-after-abort.png");
  EXPECT_TRUE(ReadAll(Zip) == Before);
  EXPECT_EQ(std::system(("unzip -tqq '" + Zip.string() + "'").c_str()), 0);
  EXPECT_NE(ReadAll(Prog / "arkiva.Ini").find("History=Stopped;"), std::string::npos);
}

}  // namespace

namespace {

// Does Act, then waits until a new top-level window shows and holds the
// focus (a message box, a question): that window, 0 when none came.
unsigned long WindowAfter(TXSession& X, const std::function<void()>& Act) {
  const std::vector<unsigned long> Before = X.TopWindowIds();
  Act();
  unsigned long New = 0;
  WaitFor([&] {
    for (unsigned long W : X.TopWindowIds())
      if (std::find(Before.begin(), Before.end(), W) == Before.end()) New = W;
    return New != 0;
  });
  return New && X.Activate(New) ? New : 0;
}

// A sets file of hand-written sets: each is {name, its source, its output folder, extra elements}.
void WriteSets(const fs::path& Xml, const std::vector<std::array<std::string, 4>>& Sets) {
  std::string Text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Saving>";
  for (const auto& [Name, Source, Out, Extra] : Sets)
    Text += "<Item Name=\"" + Name + "\"><OutputFolder>" + Out + "</OutputFolder><FileName>" + Name +
            "</FileName><AddFiles><Item Name=\"" + Source + "\"/></AddFiles>" + Extra + "</Item>";
  vx::testing::WriteFileBytes(Xml.string(), Text + "</Saving>\n");
}

// The set editor of the first set in the main window's list (its icon's
// pop-up menu, "Tulajdonságok"), shown and settled: its window, 0 when it
// did not come.
unsigned long OpenFirstSet(TXSession& X, unsigned long Main) {
  X.Click(Main, 46, 49);
  const unsigned long Menu = X.ClickForPopup(Main, 46, 49, 3);
  if (Menu == 0 || !X.KeysInPopup(Menu, "Up Return")) return 0;
  unsigned long Editor = 0;
  if (!WaitFor([&] { return (Editor = X.Window("Vornel backup")) != 0; })) return 0;
  return X.Activate(Editor) && X.WaitSettled(Editor) ? Editor : 0;
}

// The message that a run window shows before it closes (Told), while the
// window waits for the user: shot as Shot, then Return closes it and the
// run window.
void AnswerTheRunWindowsMessage(TXSession& X, unsigned long RunWin, unsigned long Told, const std::string& Shot) {
  EXPECT_TRUE(X.Shown(RunWin));
  ASSERT_TRUE(X.Activate(Told));
  ASSERT_TRUE(X.WaitSettled(Told));
  X.Shot(Shot);
  ASSERT_TRUE(X.KeysClosing(Told, "Return"));
  ASSERT_TRUE(X.WaitGone(RunWin));
}

// The main window closed as the window manager closes it: the program ends normally.
void ExpectNormalEnd(TXSession& X, unsigned long Main, TXProgram& Program) {
  X.CloseWindow(Main);
  int Status = -1;
  ASSERT_TRUE(Program.WaitEnd(Status));
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
}

}  // namespace

// The set editor with the keyboard: a one-off timer's date typed with dots
// after a click amid the empty date edit, its time typed into the hour part
// and stepped with Down, a day that does not exist, a date typed day first
// (named in the message as typed, wherever the edit put its keys) and a
// date of year 1 typed over the date and refused; then a rename to a blank
// name, which is refused.
TEST(ArkivaX, TheEditorTakesTypedDatesAndTimesAndABlankNameIsRefused) {
  if (!vx::testing::HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  TXSession X(VX_XSHOT);
  ASSERT_FALSE(X.Display.empty());
  vx::testing::TempDir Dir;
  fs::path Prog = Dir.Path() / "prog";
  fs::create_directories(Prog);
  WriteSets(Prog / "arkiva.Xml", {{"Napi", (Dir.Path() / "adat" / "*.*").string(), (Dir.Path() / "ki").string(),
                                    "<TimerList><Item Name=\"Egyszer\"><TimerType>5</TimerType></Item></TimerList>"}});
  TXProgram Program(X, VX_ARKIVA, {{"VX_PROGRAM_DIR", Prog.string()}});
  unsigned long Main = 0;
  ASSERT_TRUE(WaitFor([&] { return (Main = X.Window("Backup.*")) != 0; }));
  ASSERT_TRUE(X.WaitSettled(Main));
  const unsigned long Editor = OpenFirstSet(X, Main);
  ASSERT_NE(Editor, 0u);
  X.Click(Editor, 125, 10);  // "Ütemezés", its one timer selected
  ASSERT_TRUE(X.WaitSettled(Editor));
  X.Click(Editor, 262, 150);  // amid the blanks of "Dátum:"
  X.Type("2027.01.15");
  X.Click(Editor, 364, 150);  // the hour part of "Idő:"
  X.Type("1830");             // the hour, then on to the minutes
  X.Click(Editor, 364, 150);
  X.Key("Down");
  // Keys, then Typed, into the date edit, which is then left: the box that
  // refuses the date, titled as errors are, shot as Shot and closed; its
  // pixels, empty when none came.
  auto RefusedAsLeft = [&](const std::string& Keys, const std::string& Typed, const std::string& Shot) {
    X.Click(Editor, 262, 150);
    X.Key(Keys);
    X.Type(Typed);
    const unsigned long Box = WindowAfter(X, [&] { X.Key("Tab"); });
    if (Box == 0 || !X.WaitSettled(Box)) return std::string();
    EXPECT_EQ(X.Xdo("getwindowname " + std::to_string(Box)), "Hiba\n") << Typed;
    X.Shot(Shot);
    const std::string Shown = X.Pixels(Box);
    return X.KeysClosing(Box, "Return") ? Shown : std::string();
  };
  // A day that does not exist, typed over it: refused in Hungarian when the
  // edit is left (the screenshot shows the message), then typed right.
  ASSERT_FALSE(RefusedAsLeft("ctrl+a", "2027.02.30", "x-20a-impossible-date-refused.png").empty())
      << "an impossible date left without a word";
  // Typed day first: refused too, never stored as another day.
  const std::string DayFirst = RefusedAsLeft("ctrl+a", "31.12.2027", "x-20b-day-first-date-refused.png");
  ASSERT_FALSE(DayFirst.empty()) << "a date typed day first taken without a word";
  // The same keys typed from the month's places of the emptied edit, which
  // then shows "    .31.12" where it showed "31  .12.20" before: the message
  // names what was typed, not what the edit made of it, so it is the same.
  const std::string FromTheMonth =
      RefusedAsLeft("ctrl+a BackSpace Right Right Right Right", "31.12.2027", "x-20c-typed-from-the-month-refused.png");
  ASSERT_FALSE(FromTheMonth.empty()) << "a date typed from the month taken without a word";
  EXPECT_TRUE(FromTheMonth == DayFirst) << "the message names the edit's text, not what was typed";
  // A year typed with four digits is that year: year 1 is none the edit
  // keeps (it reads "0001" as 2001), so the date is refused.
  ASSERT_FALSE(RefusedAsLeft("ctrl+a", "0001.01.01", "x-20d-year-one-refused.png").empty())
      << "year 1 taken without a word";
  X.Click(Editor, 262, 150);
  X.Key("ctrl+a");
  X.Type("2027.01.15");
  ASSERT_TRUE(X.WaitSettled(Editor));
  X.Shot("x-20-editor-typed-date-and-time.png");
  X.CloseWindow(Editor);
  ASSERT_TRUE(X.WaitGone(Editor));
  std::string Sets = ReadAll(Prog / "arkiva.Xml");
  EXPECT_NE(Sets.find("<Date>46402</Date>"), std::string::npos) << Sets;  // 15 January 2027
  EXPECT_EQ(Sets.find("<Date>36892</Date>"), std::string::npos) << Sets;  // 1 January 2001
  EXPECT_NE(Sets.find("<Time>0,7291666"), std::string::npos) << Sets;   // 17:30

  // "Átnevezés" from the pop-up menu, the name cleared: refused with a message.
  X.Click(Main, 46, 49);
  const unsigned long Menu = X.ClickForPopup(Main, 46, 49, 3);
  ASSERT_NE(Menu, 0u);
  ASSERT_TRUE(X.KeysInPopup(Menu, "Down Down Return"));
  ASSERT_TRUE(X.WaitSettled(Main));
  X.Key("ctrl+a BackSpace space");
  const unsigned long Box = WindowAfter(X, [&] { X.Key("Return"); });
  ASSERT_NE(Box, 0u) << "no message for a blank name";
  ASSERT_TRUE(X.WaitSettled(Box));
  X.Shot("x-21-blank-name-refused.png");
  ASSERT_TRUE(X.KeysClosing(Box, "Return"));
  Sets = ReadAll(Prog / "arkiva.Xml");
  EXPECT_NE(Sets.find("Name=\"Napi\""), std::string::npos) << Sets;
  EXPECT_EQ(Sets.find("Name=\" \""), std::string::npos) << Sets;
  EXPECT_TRUE(Program.Running());
}

// The run window closed by the window manager (what Alt+F4 asks) while a set
// runs: the abort's question; "No" (Esc) keeps it running, "Yes" stops it,
// and the program goes on. A set whose source is gone ends "Stopped", and the
// window says so before it closes. The program then ends normally.
TEST(ArkivaX, ARunClosedByTheWindowManagerAsksFirstAndAFailedRunSaysWhy) {
  if (!vx::testing::HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  TXSession X(VX_XSHOT);
  ASSERT_FALSE(X.Display.empty());
  vx::testing::TempDir Dir;
  fs::path Prog = Dir.Path() / "prog", Adat = Dir.Path() / "adat", Out = Dir.Path() / "ki";
  fs::create_directories(Prog);
  fs::create_directories(Adat);
  for (int I = 0; I < 80; ++I)
    vx::testing::WriteFileBytes((Adat / (std::to_string(I) + ".txt")).string(), std::string(4000, 'a' + I % 26));
  WriteSets(Prog / "arkiva.Xml", {{"Hibas", (Dir.Path() / "nincs" / "*.*").string(), (Out / "hibas").string(), ""},
                                   {"Nagy", (Adat / "*.*").string(), (Out / "nagy").string(), ""}});
  TXProgram Program(X, VX_ARKIVA, {{"VX_PROGRAM_DIR", Prog.string()}});
  unsigned long Main = 0;
  ASSERT_TRUE(WaitFor([&] { return (Main = X.Window("Backup.*")) != 0; }));
  ASSERT_TRUE(X.WaitSettled(Main));

  unsigned long RunWin = X.ClickForWindow(Main, 137, 49, 1, 2);  // "Nagy"
  ASSERT_NE(RunWin, 0u);
  TGeometry G = X.Geometry(RunWin);
  X.Click(RunWin, 58, G.H - 67 + 48);  // "Mentés"
  ASSERT_TRUE(WaitFor([&] { return fs::exists(Out / "nagy") && !fs::is_empty(Out / "nagy"); }));
  unsigned long Question = WindowAfter(X, [&] { X.CloseWindow(RunWin); });
  ASSERT_NE(Question, 0u) << "closed without the question";
  ASSERT_TRUE(X.WaitSettled(Question));
  X.Shot("x-22-run-closed-asks.png");
  ASSERT_TRUE(X.KeysClosing(Question, "Escape"));  // No
  EXPECT_TRUE(X.Shown(RunWin));
  Question = WindowAfter(X, [&] { X.CloseWindow(RunWin); });
  ASSERT_NE(Question, 0u);
  ASSERT_TRUE(X.KeysClosing(Question, "Return"));  // Yes
  ASSERT_TRUE(X.WaitGone(RunWin, 120000));
  EXPECT_TRUE(Program.Running());
  EXPECT_FALSE(fs::exists(Out / "nagy" / "Nagy.Zip"));
  EXPECT_NE(ReadAll(Prog / "arkiva.Ini").find("History=Stopped;"), std::string::npos);

  RunWin = X.ClickForWindow(Main, 46, 49, 1, 2);  // "Hibas"
  ASSERT_NE(RunWin, 0u);
  G = X.Geometry(RunWin);
  const unsigned long Told = WindowAfter(X, [&] { X.Click(RunWin, 58, G.H - 67 + 48); });
  ASSERT_NE(Told, 0u) << "a failed run closed without a word";
  ASSERT_NO_FATAL_FAILURE(AnswerTheRunWindowsMessage(X, RunWin, Told, "x-23-failed-run-told.png"));

  ExpectNormalEnd(X, Main, Program);
}

// Started on damaged copies of its files, Arkiva shows a message box, then
// its window, which closes with a normal end. A garbled history beside a
// good sets file is not read at start: the window comes without a box.
TEST(ArkivaX, DamagedFilesGiveAMessageAndAWindowThatCloses) {
  if (!vx::testing::HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  TXSession X(VX_XSHOT);
  ASSERT_FALSE(X.Display.empty());
  vx::testing::TempDir Dir;
  std::string Garbage;
  for (int I = 0; I < 2000; ++I) Garbage += static_cast<char>((I * 2654435761u) >> 11);
  const std::string Sets =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Saving><Item Name=\"Napi\"><OutputFolder>/tmp</OutputFolder>";
  struct TCase {
    const char* What;
    const char* File;  // written into the program's folder
    std::string Bytes;
    bool Box;
  } Cases[] = {{"cut sets file", "arkiva.Xml", Sets, true},
               {"garbled sets file", "arkiva.Xml", Garbage, true},
               {"garbled history", "arkiva.Ini", Garbage, false},
               {"read-only folder", nullptr, "", true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    fs::path Prog = Dir.Path() / C.What;
    fs::create_directories(Prog);
    if (C.File) vx::testing::WriteFileBytes((Prog / C.File).string(), C.Bytes);
    if (!C.Box) vx::testing::WriteFileBytes((Prog / "arkiva.Xml").string(), Sets + "</Item></Saving>\n");
    const bool Mounted = !C.File && ::mount("tmpfs", Prog.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
    if (!C.File && !Mounted) continue;  // no read-only file system to be had here
    {
      TXProgram Program(X, VX_ARKIVA, {{"VX_PROGRAM_DIR", Prog.string()}});
      if (C.Box) {
        unsigned long Box = 0;
        ASSERT_TRUE(WaitFor([&] {
          for (unsigned long W : X.TopWindowIds())
            if (W != X.Window("Backup.*")) Box = W;
          return Box != 0;
        })) << "no message box";
        ASSERT_TRUE(X.Activate(Box));
        ASSERT_TRUE(X.WaitSettled(Box));
        X.Shot(std::string("x-24-damaged-") + C.What + ".png");
        ASSERT_TRUE(X.KeysClosing(Box, "Return"));
      }
      unsigned long Main = 0;
      ASSERT_TRUE(WaitFor([&] { return (Main = X.Window("Backup.*")) != 0; }));
      X.CloseWindow(Main);
      int Status = -1;
      ASSERT_TRUE(Program.WaitEnd(Status));
      EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
    }
    if (Mounted) ::umount2(Prog.c_str(), MNT_DETACH);
  }
}

// Whether a main window's list shows a set's icon around the point X, Y
// (its box's brown, as an icon not selected shows it).
bool IconAt(TXSession& X, unsigned long W, int PX, int PY) {
  const TGeometry G = X.Geometry(W);
  const std::string P = X.Pixels(W);
  if (P.empty() || G.H <= 0) return false;
  const size_t Line = P.size() / static_cast<size_t>(G.H);
  for (int Y = PY - 24; Y < PY + 24; ++Y)
    for (int Dx = PX - 24; Dx < PX + 24; ++Dx) {
      const size_t At = static_cast<size_t>(Y) * Line + static_cast<size_t>(Dx) * 4;
      if (Y < 0 || Dx < 0 || At + 3 > P.size()) continue;
      const auto* Px = reinterpret_cast<const unsigned char*>(P.data() + At);  // blue, green, red
      if (Px[2] == 200 && Px[1] == 160 && Px[0] == 90) return true;
    }
  return false;
}

// Two Arkiva programs on one sets file, side by side. B adds a set and fills
// it in its editor; A, whose copy of the file is older, then edits another
// set. The file holds both sets with both changes, A's list shows B's set,
// and B runs its set to the end.
TEST(ArkivaX, TwoProgramsOnOneSetsFileKeepEachOthersSets) {
  if (!vx::testing::HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  TXSession X(VX_XSHOT);
  ASSERT_FALSE(X.Display.empty());
  vx::testing::TempDir Dir;
  fs::path Prog = Dir.Path() / "prog", Adat = Dir.Path() / "adat", Out = Dir.Path() / "ki";
  fs::create_directories(Prog);
  fs::create_directories(Adat);
  vx::testing::WriteFileBytes((Adat / "level.txt").string(), "Tisztelt Partnerunk!\r\n");
  const fs::path Xml = Prog / "arkiva.Xml";
  WriteSets(Xml, {{"Napi", (Adat / "*.*").string(), (Out / "napi").string(), ""}});
  const std::vector<std::pair<std::string, std::string>> Env = {{"VX_PROGRAM_DIR", Prog.string()}};

  // Each program's window where it can be told apart from the other's.
  TXProgram ProgramA(X, VX_ARKIVA, Env);
  unsigned long A = 0, B = 0;
  ASSERT_TRUE(WaitFor([&] { return (A = X.Window("Backup.*")) != 0; }));
  X.Xdo("windowmove --sync " + std::to_string(A) + " 40 40");
  TXProgram ProgramB(X, VX_ARKIVA, Env);
  ASSERT_TRUE(WaitFor([&] {
    for (unsigned long W : X.Windows("Backup.*"))
      if (W != A) B = W;
    return B != 0;
  }));
  X.Xdo("windowmove --sync " + std::to_string(B) + " 640 40");
  ASSERT_TRUE(X.WaitSettled(A));
  ASSERT_TRUE(X.WaitSettled(B));

  // B: a new set from the pop-up menu, then its properties.
  unsigned long Menu = X.ClickForPopup(B, 300, 250, 3);
  ASSERT_NE(Menu, 0u);
  ASSERT_TRUE(X.KeysInPopup(Menu, "Down Return"));  // "Új létrehozás"
  ASSERT_TRUE(WaitFor([&] { return ReadAll(Xml).find("Name=\"Ment") != std::string::npos; }));
  ASSERT_TRUE(X.WaitSettled(B));
  X.Click(B, 46, 49);  // "Mentés", before "Napi"
  Menu = X.ClickForPopup(B, 46, 49, 3);
  ASSERT_NE(Menu, 0u);
  ASSERT_TRUE(X.KeysInPopup(Menu, "Up Return"));  // "Tulajdonságok"
  unsigned long Editor = 0;
  ASSERT_TRUE(WaitFor([&] { return (Editor = X.Window("Vornel backup")) != 0; }));
  ASSERT_TRUE(X.Activate(Editor));
  ASSERT_TRUE(X.WaitSettled(Editor));
  X.Click(Editor, 40, 82);  // "Cél könyvtár"
  X.Type((Out / "masik").string());
  X.Click(Editor, 40, 166);  // "Archívum neve"
  X.Type("Masik");
  X.Click(Editor, 77, 10);  // "fájlok"
  const unsigned long Box = X.ClickForWindow(Editor, 252, 60);  // "Kézi"
  ASSERT_NE(Box, 0u);
  X.Type((Adat / "*.*").string());
  ASSERT_TRUE(X.KeysClosing(Box, "Return"));
  X.CloseWindow(Editor);
  ASSERT_TRUE(X.WaitGone(Editor));
  ASSERT_TRUE(WaitFor([&] { return ReadAll(Xml).find("Masik") != std::string::npos; }));
  X.Shot("x-30-two-programs-b-added.png");

  // A, with only "Napi" in its list: the archive's name gains "Uj".
  X.Click(A, 46, 49);
  Menu = X.ClickForPopup(A, 46, 49, 3);
  ASSERT_NE(Menu, 0u);
  ASSERT_TRUE(X.KeysInPopup(Menu, "Up Return"));  // "Tulajdonságok"
  ASSERT_TRUE(WaitFor([&] { return (Editor = X.Window("Vornel backup")) != 0; }));
  ASSERT_TRUE(X.Activate(Editor));
  ASSERT_TRUE(X.WaitSettled(Editor));
  X.Click(Editor, 40, 166);  // "Archívum neve"
  X.Key("End");
  X.Type("Uj");
  X.CloseWindow(Editor);
  ASSERT_TRUE(X.WaitGone(Editor));
  ASSERT_TRUE(WaitFor([&] { return ReadAll(Xml).find("NapiUj") != std::string::npos; }));
  std::string Sets = ReadAll(Xml);
  EXPECT_NE(Sets.find("Name=\"Napi\""), std::string::npos) << Sets;
  EXPECT_NE(Sets.find("<FileName>Masik</FileName>"), std::string::npos) << Sets;
  EXPECT_NE(Sets.find((Out / "masik").string()), std::string::npos) << Sets;
  // A's list shows B's set beside its own: a second icon (seen with nothing selected).
  ASSERT_TRUE(X.WaitSettled(A));
  X.Shot("x-31-two-programs-a-edited.png");
  X.Click(A, 300, 250);
  EXPECT_TRUE(WaitFor([&] { return IconAt(X, A, 46, 49) && IconAt(X, A, 137, 49); }, 10000));

  // B runs its set: a double click, then "Mentés".
  const unsigned long RunWin = X.ClickForWindow(B, 46, 49, 1, 2);
  ASSERT_NE(RunWin, 0u);
  ASSERT_TRUE(X.WaitSettled(RunWin));
  X.Shot("x-32-two-programs-b-runs.png");
  const TGeometry G = X.Geometry(RunWin);
  X.Click(RunWin, 58, G.H - 67 + 48);  // "Mentés"
  ASSERT_TRUE(X.WaitGone(RunWin, 120000));
  const fs::path Zip = Out / "masik" / "Masik.Zip";
  ASSERT_TRUE(fs::exists(Zip));
  EXPECT_EQ(std::system(("unzip -tqq '" + Zip.string() + "'").c_str()), 0);
  const std::string History = ReadAll(Prog / "arkiva.Ini");
  EXPECT_NE(History.find("History=Ok;"), std::string::npos) << History;
}

namespace {

// A private system bus for the program, with a session manager on it that
// refuses every shutdown (RefusingLogind.cpp), so that the machine's own is
// never reached. Address is the bus for DBUS_SYSTEM_BUS_ADDRESS (empty when
// it did not come up); Asked() what the manager was asked, a line each.
class TRefusingSession {
 public:
  TRefusingSession(TXSession& X, const fs::path& Folder) : FLog(Folder / "login.log") {
    const fs::path Socket = Folder / "bus", Config = Folder / "bus.conf";
    vx::testing::WriteFileBytes(Config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
                                        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                        "<busconfig><listen>unix:path=" + Socket.string() + "</listen>"
                                        "<auth>EXTERNAL</auth><policy context=\"default\">"
                                        "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/>"
                                        "</policy></busconfig>\n");
    FBus = std::make_unique<TXProgram>(X, VX_DBUS_DAEMON, std::vector<std::pair<std::string, std::string>>{},
                                       (Folder / "bus.log").string(),
                                       std::vector<std::string>{"--config-file=" + Config.string(), "--nofork",
                                                                "--nopidfile"});
    if (!WaitFor([&] { return fs::exists(Socket); }, 10000)) return;
    const std::string Bus = "unix:path=" + Socket.string();
    FLogin = std::make_unique<TXProgram>(X, VX_REFUSING_LOGIND,
                                         std::vector<std::pair<std::string, std::string>>{{"DBUS_SYSTEM_BUS_ADDRESS", Bus}},
                                         FLog.string());
    if (WaitFor([&] { return Asked().rfind("ready\n", 0) == 0; }, 10000)) Address = Bus;
  }
  std::string Address;
  std::string Asked() const { return ReadAll(FLog); }

 private:
  fs::path FLog;
  std::unique_ptr<TXProgram> FBus, FLogin;
};

}  // namespace

// Started from the command line (/GroupNapi /start) with a shutdown after the
// run that the session refuses: the run ends "Ok", and before its window
// closes the user is told, in Hungarian with the session's reason and the
// log; the failure is in the logs. The program then ends normally.
TEST(ArkivaX, AShutdownAfterAStartedRunThatTheSessionRefusesIsTold) {
  if (!vx::testing::HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  TXSession X(VX_XSHOT);
  ASSERT_FALSE(X.Display.empty());
  vx::testing::TempDir Dir;
  fs::path Prog = Dir.Path() / "prog", Adat = Dir.Path() / "adat";
  fs::create_directories(Prog);
  fs::create_directories(Adat);
  vx::testing::WriteFileBytes((Adat / "level.txt").string(), "Tisztelt Partnerunk!\r\n");
  WriteSets(Prog / "arkiva.Xml", {{"Napi", (Adat / "*.*").string(), (Dir.Path() / "ki").string(),
                                   "<EndFuncList><Item Name=\"Shutdown\"/></EndFuncList>"}});
  TRefusingSession Session(X, Dir.Path());
  ASSERT_FALSE(Session.Address.empty()) << Session.Asked() << ReadAll(Dir.Path() / "bus.log");
  TXProgram Program(X, VX_ARKIVA, {{"VX_PROGRAM_DIR", Prog.string()}, {"DBUS_SYSTEM_BUS_ADDRESS", Session.Address}},
                    {}, {"/GroupNapi", "/start"});
  unsigned long Main = 0, RunWin = 0, Told = 0;
  ASSERT_TRUE(WaitFor([&] { return (Main = X.Window("Backup.*")) != 0 && (RunWin = X.Window("Ment.*s")) != 0; }));
  ASSERT_TRUE(WaitFor([&] {
    for (unsigned long W : X.TopWindowIds())
      if (W != Main && W != RunWin) Told = W;
    return Told != 0;
  })) << "the run window closed without a word";
  ASSERT_NO_FATAL_FAILURE(AnswerTheRunWindowsMessage(X, RunWin, Told, "x-40-refused-shutdown-told.png"));

  const std::string Failed = "A számítógép nem kapcsolható ki: Interactive authentication required.";
  for (const char* File : {"Error.Txt", "Log.Txt"})
    EXPECT_NE(ReadAll(Prog / File).find(Failed), std::string::npos) << File << ": " << ReadAll(Prog / File);
  EXPECT_EQ(Session.Asked(), "ready\nCanPowerOff\nPowerOff\n");
  EXPECT_NE(ReadAll(Prog / "arkiva.Ini").find("History=Ok;"), std::string::npos);
  ExpectNormalEnd(X, Main, Program);
}

// A folder named in Greek, chosen for a set's output folder in the dialog of
// the edit's button: refused with a message that names it, while the edit
// and the sets file keep the folder they had, so no run writes into a folder
// that the user did not choose.
TEST(ArkivaX, AGreekOutputFolderChosenInTheDialogIsRefused) {
  if (!vx::testing::HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  TXSession X(VX_XSHOT);
  ASSERT_FALSE(X.Display.empty());
  vx::testing::TempDir Dir;
  fs::path Prog = Dir.Path() / "prog", Choose = Dir.Path() / "valaszt";
  fs::create_directories(Prog);
  fs::create_directories(Choose / reinterpret_cast<const char*>(u8"Ελληνικά"));
  WriteSets(Prog / "arkiva.Xml", {{"Napi", (Dir.Path() / "adat" / "*.*").string(), Choose.string(), ""}});
  const std::string Before = ReadAll(Prog / "arkiva.Xml");
  TXProgram Program(X, VX_ARKIVA, {{"VX_PROGRAM_DIR", Prog.string()}});
  unsigned long Main = 0;
  ASSERT_TRUE(WaitFor([&] { return (Main = X.Window("Backup.*")) != 0; }));
  ASSERT_TRUE(X.WaitSettled(Main));
  const unsigned long Editor = OpenFirstSet(X, Main);
  ASSERT_NE(Editor, 0u);
  const unsigned long Dialog = X.ClickForWindow(Editor, 307, 82);  // the output folder edit's button
  ASSERT_NE(Dialog, 0u);
  ASSERT_TRUE(X.WaitSettled(Dialog));
  X.Click(Dialog, 148, 71);  // the folder named in Greek
  ASSERT_TRUE(X.WaitSettled(Dialog));
  X.Shot("x-41-folder-dialog-greek-chosen.png");
  const unsigned long Told = WindowAfter(X, [&] { X.Click(Dialog, 566, 358); });  // "Kiválasztás"
  ASSERT_NE(Told, 0u) << "taken without a word";
  EXPECT_FALSE(X.Shown(Dialog));
  ASSERT_TRUE(X.WaitSettled(Told));
  X.Shot("x-42-greek-folder-refused.png");
  ASSERT_TRUE(X.KeysClosing(Told, "Return"));
  ASSERT_TRUE(X.WaitSettled(Editor));
  X.Shot("x-43-editor-keeps-its-folder.png");
  X.CloseWindow(Editor);
  ASSERT_TRUE(X.WaitGone(Editor));
  EXPECT_EQ(ReadAll(Prog / "arkiva.Xml"), Before);
  EXPECT_TRUE(Program.Running());
}

// Saves of the set list that fail, through the program: with the sets
// file's folder read-only, a new set and a deleted set are refused with a
// message and the list stays as the file holds it; while another program
// holds the sets file's lock, a new set is refused after a short wait, with
// a message. Once the file can be written, the next new set is saved alone:
// none of the changes the user was told had failed reaches the file.
TEST(ArkivaX, SavesOfTheSetListThatFailAreUndoneAndTold) {
  if (!vx::testing::HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  TXSession X(VX_XSHOT);
  ASSERT_FALSE(X.Display.empty());
  vx::testing::TempDir Dir;
  const fs::path Prog = Dir.Path() / "prog", Xml = Prog / "arkiva.Xml";
  fs::create_directories(Prog);
  // A file system of its own, so that the folder can be made read-only
  // (the program runs as the test does, perhaps as root).
  const bool Mounted = ::mount("tmpfs", Prog.c_str(), "tmpfs", 0, "size=1m") == 0;
  WriteSets(Xml, {{"Regi", (Dir.Path() / "adat" / "*.*").string(), (Dir.Path() / "ki").string(), ""}});
  const std::string Start = ReadAll(Xml);
  {
    TXProgram Program(X, VX_ARKIVA, {{"VX_PROGRAM_DIR", Prog.string()}});
    unsigned long Main = 0;
    ASSERT_TRUE(WaitFor([&] { return (Main = X.Window("Backup.*")) != 0; }));
    ASSERT_TRUE(X.WaitSettled(Main));
    // "Új létrehozás" from the pop-up menu over the list's empty part.
    auto AddSet = [&] {
      const unsigned long Menu = X.ClickForPopup(Main, 300, 250, 3);
      ASSERT_NE(Menu, 0u);
      ASSERT_TRUE(X.KeysInPopup(Menu, "Down Return"));
    };
    auto Answer = [&](unsigned long Box, const std::string& Shot) {
      ASSERT_NE(Box, 0u) << "no message";
      EXPECT_EQ(X.Xdo("getwindowname " + std::to_string(Box)), "Hiba\n");  // as the program's other errors
      ASSERT_TRUE(X.WaitSettled(Box));
      X.Shot(Shot);
      ASSERT_TRUE(X.KeysClosing(Box, "Return"));
      ASSERT_TRUE(X.WaitSettled(Main));
    };
    if (Mounted) {
      ASSERT_EQ(::mount(nullptr, Prog.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
      ASSERT_NO_FATAL_FAILURE(Answer(WindowAfter(X, AddSet), "x-50-read-only-new-set-refused.png"));
      X.Click(Main, 300, 250);  // nothing selected: each icon shows its colours
      EXPECT_TRUE(IconAt(X, Main, 46, 49));
      EXPECT_FALSE(IconAt(X, Main, 137, 49)) << "the refused set is shown";
      // "Törlés" on "Regi", confirmed.
      X.Click(Main, 46, 49);
      const unsigned long Menu = X.ClickForPopup(Main, 46, 49, 3);
      ASSERT_NE(Menu, 0u);
      const unsigned long Question = WindowAfter(X, [&] { X.KeysInPopup(Menu, "Up Up Up Up Return"); });
      ASSERT_NE(Question, 0u) << "deleted without a question";
      ASSERT_NO_FATAL_FAILURE(Answer(WindowAfter(X, [&] { X.Key("Return"); }), "x-51-read-only-delete-refused.png"));
      X.Click(Main, 300, 250);
      EXPECT_TRUE(IconAt(X, Main, 46, 49)) << "the set whose delete failed is gone from the list";
      ASSERT_EQ(::mount(nullptr, Prog.c_str(), nullptr, MS_REMOUNT, nullptr), 0);
    }
    // Another program holds the sets file's lock and does not let go.
    const int Held = ::open((Prog / "arkiva.Xml.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(Held, 0);
    ASSERT_EQ(::flock(Held, LOCK_EX), 0);
    ASSERT_NO_FATAL_FAILURE(Answer(WindowAfter(X, AddSet), "x-52-locked-new-set-refused.png"));
    ::close(Held);
    X.Click(Main, 300, 250);
    EXPECT_FALSE(IconAt(X, Main, 137, 49)) << "the refused set is shown";
    EXPECT_EQ(ReadAll(Xml), Start);

    // Writable and free again: the next new set is saved, alone.
    AddSet();
    ASSERT_TRUE(WaitFor([&] { return ReadAll(Xml) != Start; }));
    ASSERT_TRUE(X.WaitSettled(Main));
    EXPECT_EQ(X.TopWindows(), 1) << "a message for a save that worked";
    X.Shot("x-53-saved-after-failures.png");
    const std::string Sets = ReadAll(Xml);
    EXPECT_NE(Sets.find("Name=\"Regi\""), std::string::npos) << Sets;
    // The file is UTF-8; narrow literals here are code page 1250.
    EXPECT_NE(Sets.find(reinterpret_cast<const char*>(u8"Name=\"Mentés\"")), std::string::npos) << Sets;
    EXPECT_EQ(Sets.find("Ment"), Sets.rfind("Ment")) << Sets;
    ExpectNormalEnd(X, Main, Program);
  }
  if (Mounted) ::umount2(Prog.c_str(), MNT_DETACH);
  else GTEST_SKIP() << "no read-only file system to be had here: only the held lock was tried";
}
