// Tabula as a user meets it: the real program on the demo installation in a
// private Xvfb, driven by xdotool. A company and a kind are chosen in the
// toolbar's lists; the pages show that kind's instance for that company
// (the demo's summary of the second company: its name, address, period).
// Screenshots of every step go to $VX_SHOT_DIR (xshot); the values on the
// pages are checked by the offscreen tests of the main window.
//
// Positions are the main window's own layout (client coordinates).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "rtl/DiskFileSets.h"
#include "rtl/ObjectText.h"
#include "testing/TestSupport.h"
#include "testing/rtl/StoppedWriter.h"
#include "testing/tabula/DemoTestSupport.h"
#include "testing/xsession/XSession.h"

namespace {

namespace fs = std::filesystem;
using vx::testing::TXProgram;
using vx::testing::TXSession;
using vx::testing::WaitFor;

// The toolbar's lists (the form kinds, then the companies), Generálás and
// the export menu's arrow.
constexpr int KindListX = 80, CompanyListX = 268, GenerateX = 401, ExportArrowX = 716, ToolbarY = 12;
// The generation dialog's Bezárás.
constexpr int CloseX = 325, CloseY = 44;
// The generation dialog's title as xdotool's pattern, in plain ASCII.
const std::string GenerationTitle = "Nyomtatv.{1,2}ny gener.{1,2}l.{1,2}s";

// Tabula started under X on the demo installation, its error output in
// tabula.err beside the demo.
class TTabulaRun {
 public:
  TTabulaRun(TXSession& X, const vx::demo::testing::TDemoFolder& Demo)
      : FX(X), FErrorFile(fs::path(Demo.Root()) / "tabula.err"), FProgram(X, VX_TABULA, {}, FErrorFile.string()) {}

  std::string Errors() const { return "its errors: " + vx::testing::ReadFileBytes(FErrorFile.string()); }
  bool Running() { return FProgram.Running(); }
  // Its main window once it shows; 0 when none does in time.
  unsigned long AwaitMain() {
    unsigned long Main = 0;
    WaitFor([&] { return (Main = FX.Window("Tabula")) != 0; });
    return Main;
  }
  // Closes Main: the program then ends, with exit code 0.
  ::testing::AssertionResult ClosedAndEnded(unsigned long Main) {
    FX.CloseWindow(Main);
    int Status = -1;
    if (!FProgram.WaitEnd(Status)) return ::testing::AssertionFailure() << "it did not end; " << Errors();
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
      return ::testing::AssertionFailure() << "it ended with status " << Status << "; " << Errors();
    return ::testing::AssertionSuccess();
  }

 private:
  TXSession& FX;
  const fs::path FErrorFile;
  TXProgram FProgram;
};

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

  TTabulaRun Tabula(X, Demo);
  const unsigned long Main = Tabula.AwaitMain();
  ASSERT_NE(Main, 0u) << "display " << X.Display << "; windows: " << X.Xdo("search --name .")
                      << "; program alive: " << Tabula.Running() << "; " << Tabula.Errors();
  ASSERT_TRUE(X.WaitSettled(Main));
  X.Shot("tabula-x-1-start.png");

  // The second kind, the M30 certificates' summary: its list drops down,
  // one down, Enter.
  std::string Before = X.Pixels(Main);
  unsigned long List = X.ClickForPopup(Main, KindListX, ToolbarY);
  ASSERT_NE(List, 0u) << Tabula.Errors();
  ASSERT_TRUE(X.KeysInPopup(List, "Down Return"));
  ASSERT_TRUE(X.WaitChange(Main, Before));
  ASSERT_TRUE(X.WaitSettled(Main));
  X.Shot("tabula-x-2-kind.png");
  // The second company the same way.
  Before = X.Pixels(Main);
  List = X.ClickForPopup(Main, CompanyListX, ToolbarY);
  ASSERT_NE(List, 0u);
  ASSERT_TRUE(X.KeysInPopup(List, "Down Return"));
  ASSERT_TRUE(X.WaitChange(Main, Before));
  ASSERT_TRUE(X.WaitSettled(Main));
  X.Shot("tabula-x-3-company.png");
  ASSERT_TRUE(Tabula.Running()) << "Tabula ended";

  // Closing the window ends the program, which writes its layout.
  ASSERT_TRUE(Tabula.ClosedAndEnded(Main));
  EXPECT_NE(SettingsText(fs::path(Demo.Root()) / "settings").find("ViewPanelWidth"), std::string::npos);
}

// The company list closed by keys, by Esc and by a click on a company: each
// time the first click on Generálás opens its dialog (the list had taken
// the release of the press that opened it).
TEST(TabulaX, TheFirstClickAfterTheCompanyListClosedReachesGeneralas) {
  if (!vx::testing::HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  TXSession X(VX_XSHOT);
  ASSERT_FALSE(X.Display.empty());
  vx::demo::testing::TDemoFolder Demo;
  TTabulaRun Tabula(X, Demo);
  const unsigned long Main = Tabula.AwaitMain();
  ASSERT_NE(Main, 0u) << Tabula.Errors();
  ASSERT_TRUE(X.WaitSettled(Main));
  // The fourth kind (2458), whose instances are generated.
  unsigned long List = X.ClickForPopup(Main, KindListX, ToolbarY);
  ASSERT_NE(List, 0u) << Tabula.Errors();
  ASSERT_TRUE(X.KeysInPopup(List, "Down Down Down Return"));
  ASSERT_TRUE(X.WaitSettled(Main));

  struct Case {
    const char* Name;  // of the screenshots
    std::function<bool(unsigned long List)> Close;
  } Cases[] = {
      {"keys", [&](unsigned long L) { return X.KeysInPopup(L, "Down Return"); }},
      {"escape", [&](unsigned long L) { return X.KeysInPopup(L, "Escape"); }},
      {"click",
       [&](unsigned long L) {
         // The first company, in the list's first row.
         X.Click(L, X.Geometry(L).W / 2, 8);
         return X.WaitGone(L);
       }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    List = X.ClickForPopup(Main, CompanyListX, ToolbarY);
    ASSERT_NE(List, 0u) << Tabula.Errors();
    ASSERT_TRUE(X.WaitSettled(List));
    X.Shot(std::string("tabula-x-company-") + C.Name + "-1-list.png");
    ASSERT_TRUE(C.Close(List));
    ASSERT_TRUE(X.WaitSettled(Main));
    // One click.
    X.Click(Main, GenerateX, ToolbarY);
    unsigned long Dialog = 0;
    ASSERT_TRUE(WaitFor([&] { return (Dialog = X.Window(GenerationTitle)) != 0; }, 20000)) << Tabula.Errors();
    ASSERT_TRUE(X.WaitSettled(Dialog));
    X.Shot(std::string("tabula-x-company-") + C.Name + "-2-generation.png");
    X.Click(Dialog, CloseX, CloseY);
    ASSERT_TRUE(X.WaitGone(Dialog)) << Tabula.Errors();
    ASSERT_TRUE(X.WaitSettled(Main));
  }
  EXPECT_TRUE(Tabula.ClosedAndEnded(Main));
}

// Started on damaged copies of the demo data, Tabula shows the error in a
// message box titled with the program's title (a table's in Hungarian, see
// the main window's tests; the engine's own text goes to the error output),
// and after it the main window, which the user can close: it ends normally,
// never on a signal. (A read-only data folder is the exports' matter: their
// errors name the reason, see the engine's tests.)
TEST(TabulaX, AStartOnDamagedDataShowsAMessageBoxAndAWindowToClose) {
  if (!vx::testing::HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  TXSession X(VX_XSHOT);
  ASSERT_FALSE(X.Display.empty());
  const std::string ForeignClass = vx::ObjectTextToBinary("object P: TPanel\n  object B: TButton\n  end\nend\n");
  struct Case {
    const char* Name;  // of the screenshots
    const char* File;  // below drive C
    std::function<std::string(std::string)> Damage;
  } Cases[] = {
      {"cut-kinds", "BER/DATA/NYVANY.DBF", [](std::string B) { return B.substr(0, 40); }},
      {"wrong-header", "BER/DATA/NYVANY.DBF",
       [](std::string B) {
         B[10] = '\x05';  // the record length
         B[11] = '\0';
         return B;
       }},
      {"cut-values", "BER/CEGEK/ALFA/TULDAT.DBF", [](std::string B) { return B.substr(0, 20); }},
      {"foreign-class", "BER/DATA/M30.FRM", [&](std::string) { return ForeignClass; }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    vx::demo::testing::TDemoFolder Demo;
    const fs::path File = fs::path(Demo.Drive()) / C.File;
    ASSERT_TRUE(fs::exists(File)) << File;
    vx::testing::WriteFileBytes(File, C.Damage(vx::testing::ReadFileBytes(File)));
    TTabulaRun Tabula(X, Demo);
    // The message box comes first, before the main window shows.
    unsigned long Box = 0;
    ASSERT_TRUE(WaitFor([&] {
      const std::vector<unsigned long> Shown = X.TopWindowIds();
      if (!Shown.empty()) Box = Shown.front();
      return Box != 0 || !Tabula.Running();
    })) << Tabula.Errors();
    ASSERT_NE(Box, 0u) << "no window; program alive: " << Tabula.Running() << "; " << Tabula.Errors();
    ASSERT_TRUE(X.WaitSettled(Box));
    X.Shot(std::string("tabula-x-damaged-") + C.Name + "-1-message.png");
    EXPECT_EQ(X.Xdo("getwindowname " + std::to_string(Box)), "Tabula\n");
    const bool TableDamaged = std::string(C.File).find(".DBF") != std::string::npos;
    EXPECT_EQ(Tabula.Errors().find("Tabula: TVxSmartDbf.InternalOpen: ") != std::string::npos, TableDamaged) << Tabula.Errors();
    ASSERT_TRUE(X.KeysClosing(Box, "Return")) << Tabula.Errors();
    const unsigned long Main = Tabula.AwaitMain();
    ASSERT_NE(Main, 0u) << Tabula.Errors();
    ASSERT_TRUE(X.WaitSettled(Main));
    X.Shot(std::string("tabula-x-damaged-") + C.Name + "-2-window.png");
    ASSERT_TRUE(Tabula.Running()) << Tabula.Errors();
    EXPECT_TRUE(Tabula.ClosedAndEnded(Main));
  }
}

// "XML export file létrehozás" from the export menu, of the first kind and
// company, whose instance is generated.
bool ExportXml(TXSession& X, unsigned long Main) {
  const unsigned long Menu = X.ClickForPopup(Main, ExportArrowX, ToolbarY);
  return Menu != 0 && X.KeysInPopup(Menu, "Down Return");
}

// The files below Folder once an export is there: its list is put in place
// last.
bool AwaitExport(const fs::path& Folder, std::map<std::string, std::string>& Files) {
  return WaitFor([&] {
    // A folder that Tabula has not made yet, or a file that goes while it
    // is read (a temporary taking its name), is not the export yet.
    std::error_code Error;
    if (!fs::is_directory(Folder, Error)) return false;
    try {
      Files = vx::testing::ReadFilesBelow(Folder);
    } catch (const std::exception&) {
      return false;
    }
    return std::any_of(Files.begin(), Files.end(), [](const auto& F) { return F.first.ends_with(".txt"); });
  });
}

// The window that shows beside Main (a message box); 0 when none does.
unsigned long AwaitOtherWindow(TXSession& X, unsigned long Main) {
  unsigned long Other = 0;
  WaitFor([&] {
    for (unsigned long W : X.TopWindowIds())
      if (W != Main) Other = W;
    return Other != 0;
  });
  return Other;
}

// The files and folders below Folder, sorted.
std::vector<fs::path> EntriesBelow(const fs::path& Folder) {
  std::vector<fs::path> Entries{fs::recursive_directory_iterator(Folder), fs::recursive_directory_iterator()};
  std::sort(Entries.begin(), Entries.end());
  return Entries;
}

// The XML export from the menu onto a full disk (the export folder is a
// small disk, filled after a first export): a message box titled Tabula
// names the file that could not be written and why, in Hungarian (see its
// screenshot), the log has the system's text, and the first export stays as
// it was, with no temporary file beside it.
TEST(TabulaX, AnExportOntoAFullDiskSaysWhyAndKeepsTheEarlierOne) {
  if (!vx::testing::HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  TXSession X(VX_XSHOT);
  ASSERT_FALSE(X.Display.empty());
  vx::demo::testing::TDemoFolder Demo;
  const fs::path Export = fs::path(Demo.TabulaFolder()) / "Export";
  fs::create_directories(Export);
  vx::testing::TSmallDisk Disk(Export.string(), 256 << 10);
  if (Disk.FullError() != ENOSPC) GTEST_SKIP() << "no disk to fill: a tmpfs needs root";
  TTabulaRun Tabula(X, Demo);
  const unsigned long Main = Tabula.AwaitMain();
  ASSERT_NE(Main, 0u) << Tabula.Errors();
  ASSERT_TRUE(X.WaitSettled(Main));
  ASSERT_TRUE(ExportXml(X, Main)) << Tabula.Errors();
  std::map<std::string, std::string> Earlier;
  ASSERT_TRUE(AwaitExport(Export, Earlier)) << Tabula.Errors();
  ASSERT_TRUE(X.WaitSettled(Main));
  X.Shot("tabula-x-full-disk-1-exported.png");
  // The disk fills.
  {
    std::ofstream Filler(Export / "filler", std::ios::binary);
    const std::string Block(4096, 'x');
    while (Filler.write(Block.data(), Block.size()) && Filler.flush()) {
    }
  }
  ASSERT_TRUE(ExportXml(X, Main)) << Tabula.Errors();
  const unsigned long Box = AwaitOtherWindow(X, Main);
  ASSERT_NE(Box, 0u) << Tabula.Errors();
  ASSERT_TRUE(X.WaitSettled(Box));
  X.Shot("tabula-x-full-disk-2-message.png");
  EXPECT_EQ(X.Xdo("getwindowname " + std::to_string(Box)), "Tabula\n");
  EXPECT_NE(Tabula.Errors().find("Tabula: Cannot write file"), std::string::npos) << Tabula.Errors();
  ASSERT_TRUE(X.KeysClosing(Box, "Return")) << Tabula.Errors();
  fs::remove(Export / "filler");
  EXPECT_EQ(vx::testing::ReadFilesBelow(Export), Earlier);
  ASSERT_TRUE(Tabula.Running()) << Tabula.Errors();
  EXPECT_TRUE(Tabula.ClosedAndEnded(Main));
}

// An export is put in place all or nothing. After a first XML export from
// the menu, its files are told apart (as an earlier export's would be) and
// a folder stands where the list goes: the next export cannot put its list
// in place, a message box titled Tabula names the list and says why, in
// Hungarian (see its screenshot), the log has the system's text, and the
// files already put in place are the earlier export's again, with no
// temporary file beside them.
TEST(TabulaX, AnExportWhoseListCannotGoInPlaceKeepsTheEarlierFiles) {
  if (!vx::testing::HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  TXSession X(VX_XSHOT);
  ASSERT_FALSE(X.Display.empty());
  vx::demo::testing::TDemoFolder Demo;
  const fs::path Export = fs::path(Demo.TabulaFolder()) / "Export";
  TTabulaRun Tabula(X, Demo);
  const unsigned long Main = Tabula.AwaitMain();
  ASSERT_NE(Main, 0u) << Tabula.Errors();
  ASSERT_TRUE(X.WaitSettled(Main));
  ASSERT_TRUE(ExportXml(X, Main)) << Tabula.Errors();
  std::map<std::string, std::string> First;
  ASSERT_TRUE(AwaitExport(Export, First)) << Tabula.Errors();
  ASSERT_TRUE(X.WaitSettled(Main));
  std::map<std::string, std::string> Earlier;
  fs::path List;
  for (const auto& [Path, Bytes] : First) {
    if (Path.ends_with(".txt")) {
      List = Path;
      continue;
    }
    Earlier[Path] = "earlier " + Path;
    vx::testing::WriteFileBytes(Path, Earlier[Path]);
  }
  ASSERT_FALSE(Earlier.empty());
  fs::remove(List);
  fs::create_directory(List);
  const std::vector<fs::path> Entries = EntriesBelow(Export);

  ASSERT_TRUE(ExportXml(X, Main)) << Tabula.Errors();
  const unsigned long Box = AwaitOtherWindow(X, Main);
  ASSERT_NE(Box, 0u) << Tabula.Errors();
  ASSERT_TRUE(X.WaitSettled(Box));
  X.Shot("tabula-x-list-folder-message.png");
  EXPECT_EQ(X.Xdo("getwindowname " + std::to_string(Box)), "Tabula\n");
  EXPECT_NE(Tabula.Errors().find("Tabula: Cannot write file \"" + List.string() + "\": " + std::strerror(EISDIR)),
            std::string::npos)
      << Tabula.Errors();
  ASSERT_TRUE(X.KeysClosing(Box, "Return")) << Tabula.Errors();
  EXPECT_EQ(vx::testing::ReadFilesBelow(Export), Earlier);
  EXPECT_EQ(EntriesBelow(Export), Entries) << "no temporary file";
  ASSERT_TRUE(Tabula.Running()) << Tabula.Errors();
  EXPECT_TRUE(Tabula.ClosedAndEnded(Main));
}

// The record of another writer's set in Folder while that writer holds it
// (a save of the same names waits for it then); empty when there is none.
fs::path HeldRecord(const fs::path& Folder) {
  for (const auto& Entry : fs::directory_iterator(Folder)) {
    if (!Entry.path().filename().string().starts_with(".~set-")) continue;
    const int Handle = ::open(Entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (Handle < 0) continue;
    const bool Held = ::flock(Handle, LOCK_SH | LOCK_NB) != 0;
    ::close(Handle);
    if (Held) return Entry.path();
  }
  return {};
}

// An export whose files another program is saving waits for it, and the
// window lives meanwhile: a note over it says, in Hungarian, that another
// program is saving the same files (see the screenshot), the window paints
// what was covered, and it takes no input (no second export can start).
// Once the other program has finished, the export goes in place: no error,
// and the folder holds one whole set of the two, nothing beside it.
TEST(TabulaX, AnExportThatWaitsForAnotherProgramSaysSoWhileItsWindowPaints) {
  if (!vx::testing::HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  TXSession X(VX_XSHOT);
  ASSERT_FALSE(X.Display.empty());
  vx::demo::testing::TDemoFolder Demo;
  const fs::path Export = fs::path(Demo.TabulaFolder()) / "Export";
  TTabulaRun Tabula(X, Demo);
  const unsigned long Main = Tabula.AwaitMain();
  ASSERT_NE(Main, 0u) << Tabula.Errors();
  ASSERT_TRUE(X.WaitSettled(Main));
  ASSERT_TRUE(ExportXml(X, Main)) << Tabula.Errors();
  std::map<std::string, std::string> Tabulas;
  ASSERT_TRUE(AwaitExport(Export, Tabulas)) << Tabula.Errors();
  ASSERT_TRUE(X.WaitSettled(Main));
  const std::vector<fs::path> Entries = EntriesBelow(Export);

  // Another program saves the same names, the list last, as Tabula does,
  // and stops once its set's record stands and is held.
  std::map<std::string, std::string> Others;
  for (const auto& [Path, Bytes] : Tabulas) Others[Path] = "other " + Bytes;
  auto SaveOthers = [&] {
    vx::TAtomicDiskFileSet Set;
    for (const bool List : {false, true})
      for (const auto& [Path, Bytes] : Others)
        if (Path.ends_with(".txt") == List && !Set.Add(Path, Bytes)) ::_exit(1);
    if (!Set.Commit()) ::_exit(1);
  };
  std::unique_ptr<vx::testing::TStoppedWriter> Other;
  for (int Step = 1; !Other; ++Step) {
    auto Writer = std::make_unique<vx::testing::TStoppedWriter>(Step, SaveOthers);
    ASSERT_TRUE(Writer->Stopped()) << "the other save never held its record";
    if (!HeldRecord(Export).empty()) {
      Other = std::move(Writer);
    } else {
      Writer->Kill();
      ASSERT_TRUE(vx::RestoreFileSetsOfDeadWriters());
    }
  }

  ASSERT_TRUE(ExportXml(X, Main)) << Tabula.Errors();
  const unsigned long Note = AwaitOtherWindow(X, Main);
  ASSERT_NE(Note, 0u) << Tabula.Errors();
  // The pointer off the window, so that no button under it is drawn hot
  // before the cover and cold after it.
  X.MoveMouse(1, 1);
  ASSERT_TRUE(X.WaitSettled(Note));
  ASSERT_TRUE(X.WaitSettled(Main));
  X.Shot("tabula-x-export-waits.png");
  EXPECT_EQ(X.Xdo("getwindowname " + std::to_string(Note)), "Tabula\n");
  // The note's size, not a message box's.
  EXPECT_EQ(X.Geometry(Note).W, 320);
  EXPECT_EQ(X.Geometry(Note).H, 64);
  const std::string Waiting = X.Pixels(Main);
  X.Cover(Main);
  EXPECT_TRUE(WaitFor([&] { return X.Pixels(Main) == Waiting; })) << "the window paints while the export waits";
  X.Shot("tabula-x-export-waits-painted.png");
  // Meanwhile the window takes no input: the export menu does not open, and
  // the close box does not end the program.
  X.Click(Main, ExportArrowX, ToolbarY);
  X.CloseWindow(Main);
  ASSERT_TRUE(X.WaitSettled(Main));
  EXPECT_EQ(X.TopWindows(), 2) << "the window and the note";
  EXPECT_TRUE(Tabula.Running()) << Tabula.Errors();

  Other->Go();
  Other->Join();
  ASSERT_TRUE(X.WaitGone(Note)) << Tabula.Errors();
  ASSERT_TRUE(X.WaitSettled(Main));
  EXPECT_EQ(X.TopWindows(), 1) << "no error box; " << Tabula.Errors();
  EXPECT_EQ(Tabula.Errors().find("Cannot write"), std::string::npos) << Tabula.Errors();
  const auto Files = vx::testing::ReadFilesBelow(Export);
  EXPECT_TRUE(Files == Tabulas || Files == Others) << "one whole set";
  EXPECT_EQ(EntriesBelow(Export), Entries) << "nothing beside";
  EXPECT_TRUE(Tabula.ClosedAndEnded(Main));
}

// An export killed while its files went in place leaves the new list beside
// the earlier documents; the next start of Tabula puts the earlier export
// back whole before its window shows, and leaves no kept file or record.
TEST(TabulaX, AStartPutsBackAnExportThatWasCutShort) {
  if (!vx::testing::HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  vx::demo::testing::TDemoFolder Demo;
  const std::string State = Demo.Root() + "/state";
  vx::testing::ScopedEnv StateHome("XDG_STATE_HOME", State);
  const fs::path Export = fs::path(Demo.TabulaFolder()) / "Export";
  fs::create_directories(Export);
  const std::string List = (Export / "lista.txt").string(), Document = (Export / "ceg_1.xml").string();
  vx::testing::WriteFileBytes(List, "earlier list");
  vx::testing::WriteFileBytes(Document, "earlier document");
  const auto Earlier = vx::testing::ReadFilesBelow(Export.string());
  // The first step that leaves the files mixed: the list new, the document
  // still the earlier one.
  auto Mixed = [&] {
    return vx::testing::ReadFileBytes(List) == "new list" &&
           vx::testing::ReadFileBytes(Document) == "earlier document";
  };
  bool Cut = false;
  for (int Step = 1; !Cut; ++Step) {
    vx::testing::TStoppedWriter Writer(Step, [&] {
      vx::TAtomicDiskFileSet Set;
      if (!Set.Add(List, "new list") || !Set.Add(Document, "new document") || !Set.Commit()) ::_exit(1);
    });
    ASSERT_TRUE(Writer.Stopped()) << "the set went in place whole before it was ever mixed";
    Writer.Kill();
    Cut = Mixed();
    if (!Cut) {
      ASSERT_TRUE(vx::RestoreFileSetsOfDeadWriters());
    }
  }

  TXSession X(VX_XSHOT);
  ASSERT_FALSE(X.Display.empty());
  TTabulaRun Tabula(X, Demo);
  const unsigned long Main = Tabula.AwaitMain();
  ASSERT_NE(Main, 0u) << Tabula.Errors();
  EXPECT_EQ(vx::testing::ReadFilesBelow(Export.string()), Earlier);
  EXPECT_TRUE(!fs::exists(vx::FileSetListFolder()) || fs::is_empty(vx::FileSetListFolder()));
  ASSERT_TRUE(X.WaitSettled(Main));
  EXPECT_TRUE(Tabula.ClosedAndEnded(Main));
}

// An export cut short whose record was damaged since cannot be put back:
// Tabula starts all the same, and tells in a message box of its own (see
// its screenshot), once, that a save was left half done in the export
// folder, naming the folder and the files; the log says so too, and the
// files stay as they were left.
TEST(TabulaX, AnExportLeftHalfDoneIsToldInTheWindow) {
  if (!vx::testing::HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  vx::demo::testing::TDemoFolder Demo;
  vx::testing::ScopedEnv StateHome("XDG_STATE_HOME", Demo.Root() + "/state");
  const fs::path Export = fs::path(Demo.TabulaFolder()) / "Export";
  fs::create_directories(Export);
  const std::string List = (Export / "lista.txt").string(), Document = (Export / "ceg_1.xml").string();
  vx::testing::WriteFileBytes(List, "earlier list");
  vx::testing::WriteFileBytes(Document, "earlier document");
  // Killed once the list is the new one, the document still the earlier.
  vx::testing::TStoppedWriter Writer(5, [&] {
    vx::TAtomicDiskFileSet Set;
    if (!Set.Add(List, "new list") || !Set.Add(Document, "new document") || !Set.Commit()) ::_exit(1);
  });
  ASSERT_TRUE(Writer.Stopped());
  Writer.Kill();
  ASSERT_EQ(vx::testing::ReadFileBytes(List), "new list");
  ASSERT_EQ(vx::testing::ReadFileBytes(Document), "earlier document");
  fs::path Record;
  for (const auto& Entry : fs::directory_iterator(Export))
    if (Entry.path().filename().string().starts_with(".~set-")) Record = Entry.path();
  ASSERT_FALSE(Record.empty());
  std::string Text = vx::testing::ReadFileBytes(Record.string());
  Text[Text.find("\nnew ") + 5] ^= 1;
  vx::testing::WriteFileBytes(Record.string(), Text);
  const std::vector<fs::path> Entries = EntriesBelow(Export);

  TXSession X(VX_XSHOT);
  ASSERT_FALSE(X.Display.empty());
  TTabulaRun Tabula(X, Demo);
  const unsigned long Main = Tabula.AwaitMain();
  ASSERT_NE(Main, 0u) << Tabula.Errors();
  const unsigned long Box = AwaitOtherWindow(X, Main);
  ASSERT_NE(Box, 0u) << Tabula.Errors();
  ASSERT_TRUE(X.WaitSettled(Box));
  X.Shot("tabula-x-export-left-message.png");
  EXPECT_EQ(X.Xdo("getwindowname " + std::to_string(Box)), "Tabula\n");
  EXPECT_NE(Tabula.Errors().find("A set of files cut short is left half done (its record is damaged): " + Record.string()),
            std::string::npos)
      << Tabula.Errors();
  ASSERT_TRUE(X.KeysClosing(Box, "Return")) << Tabula.Errors();
  ASSERT_TRUE(X.WaitSettled(Main));
  EXPECT_EQ(X.TopWindows(), 1) << "told once";
  EXPECT_EQ(EntriesBelow(Export), Entries);
  EXPECT_TRUE(Tabula.ClosedAndEnded(Main));
}

}  // namespace
