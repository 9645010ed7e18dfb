// Pagell as a user meets it: the real program in a private Xvfb (which has
// no notification area, so the program shows its small window in the icon's
// place), polling a spool folder and printing to a cups-pdf queue of a
// private CUPS server. A print file dropped while it is still being written
// is printed only once complete, comes back as PDF and is deleted; a file
// that someone else deletes while it prints counts as deleted, and the next
// job prints without any box to answer; a file whose job fails is kept and
// reported in a window beside which polling goes on; a second start ends at
// once; a file of a slot that goes to the preview shows in the preview
// window, which steps through its pages; the file, written anew under the
// same name while the preview shows, stays when the preview closes and shows
// as the next job, and goes when that preview closes; written anew in place,
// its window closes at the next step and it shows as the next job; the
// settings window opens from the small window and shows its controls (the
// colour list dropped down); "Kilépés" ends the program. Files that come
// while the CUPS server is stopped wait under their names, one message says
// why, and they print in order once it is back. Started on damaged copies of
// its demo data, it shows message boxes and a window to close, and ends
// normally.
// Screenshots of every step go to $VX_SHOT_DIR (xshot).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pagell/PagellSettings.h"
#include "pagellsample/PrintFileWriter.h"
#include "rtl/Registry.h"
#include "rtl/TextConv.h"
#include "testing/CupsServer.h"
#include "testing/TestSupport.h"
#include "testing/xsession/XSession.h"

namespace {

namespace fs = std::filesystem;
using vx::testing::CupsServer;
using vx::testing::TXProgram;
using vx::testing::TXSession;
using vx::testing::WaitFor;

// The small window's buttons (client coordinates of their middles).
constexpr int SettingsX = 55, ExitX = 245, ButtonsY = 64;
// The preview window's tool bar: the next page and "Kilépés".
constexpr int NextX = 57, PreviewExitX = 264, ToolBarY = 13;
// The settings window's colour list: the arrow at its right end.
constexpr int ColorArrowX = 320, ColorArrowY = 139;

// The visible windows titled "Vornel Printer".
std::vector<unsigned long> PagellWindows(TXSession& X) { return X.Windows("Vornel Printer"); }

// Waits for a window of Pagell's beside the small one (the error window, the
// settings window); 0 when none came.
unsigned long OtherWindow(TXSession& X, unsigned long Small) {
  unsigned long Other = 0;
  WaitFor([&] {
    for (unsigned long W : PagellWindows(X))
      if (W != Small) Other = W;
    return Other != 0;
  });
  return Other;
}

// Pagell with its own runtime and configuration folders below Root (and,
// when named, the CUPS server it prints to).
std::unique_ptr<TXProgram> Start(const TXSession& X, const fs::path& Root, const fs::path& ErrorFile,
                                 const std::string& CupsServer = {}) {
  std::vector<std::pair<std::string, std::string>> Env{{"XDG_RUNTIME_DIR", (Root / "run").string()},
                                                       {"XDG_CONFIG_HOME", (Root / "config").string()}};
  if (!CupsServer.empty()) Env.emplace_back("CUPS_SERVER", CupsServer);
  return std::make_unique<TXProgram>(X, VX_PAGELL, Env, ErrorFile.string());
}

// The opens of a file, as inotify tells them: each poll that finds a print
// file unchanged since the last one opens it to see whether it is still
// being written.
class TOpens {
 public:
  explicit TOpens(const fs::path& File) : FFd(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (FFd < 0 || inotify_add_watch(FFd, File.c_str(), IN_OPEN) < 0) ADD_FAILURE() << "inotify: " << File;
  }
  ~TOpens() { close(FFd); }
  // Waits until Count more opens came; false when they did not within Ms.
  bool Wait(int Count, int Ms = 60000) {
    return WaitFor([&] {
      alignas(inotify_event) char Events[4096];
      for (ssize_t N; (N = read(FFd, Events, sizeof Events)) > 0;)
        for (char* E = Events; E < Events + N; E += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(E)->len)
          --Count;
      return Count <= 0;
    }, Ms);
  }

 private:
  int FFd;
};

// Holds the first read of a file until the test lets it go on (fanotify's
// permission events, which need root, as the private CUPS server does): what
// the test does meanwhile happens while the reader is inside the file.
class TReadGate {
 public:
  explicit TReadGate(const fs::path& File) : FFd(fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY)) {
    if (FFd < 0 || fanotify_mark(FFd, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, File.c_str()) != 0)
      ADD_FAILURE() << "fanotify: " << File << ": " << std::strerror(errno);
  }
  // Lets every read go on.
  ~TReadGate() { Open(); }
  // Waits for the first read (up to Ms), which then waits for Open.
  bool WaitRead(int Ms = 60000) {
    pollfd P{FFd, POLLIN, 0};
    if (FFd < 0 || poll(&P, 1, Ms) <= 0) return false;
    fanotify_event_metadata Event{};
    if (read(FFd, &Event, sizeof Event) < static_cast<ssize_t>(sizeof Event)) return false;
    FHeld = Event.fd;
    return true;
  }
  void Open() {
    if (FHeld >= 0) {
      fanotify_response Allow{FHeld, FAN_ALLOW};
      (void)!write(FFd, &Allow, sizeof Allow);
      close(FHeld);
      FHeld = -1;
    }
    if (FFd >= 0) close(FFd);  // the mark goes with it
    FFd = -1;
  }

 private:
  int FFd;
  int FHeld = -1;
};

TEST(PagellX, AFileIsPrintedOnceCompleteAFailedOneIsKeptAndASecondStartEnds) {
  if (!vx::testing::HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  CupsServer& Cups = CupsServer::Shared();  // sets CUPS_SERVER for the program too
  vx::testing::TempDir Dir;
  const fs::path Root = Dir.Path(), Spool = Root / "spool", Bad = Root / "hibas", Out = Root / "pdf";
  const fs::path Shown = Root / "elonezet";
  for (const fs::path& P : {Spool, Bad, Shown, Root / "run", Root / "config"}) fs::create_directories(P);
  fs::permissions(Root / "run", fs::perms::owner_all, fs::perm_options::replace);
  Cups.AddPdfQueue("vxpagell", Out);

  // Three slots: the spool to the PDF queue; the second one's files fail (a
  // colour that is no number cannot be loaded); the third to the preview.
  vx::testing::ScopedEnv Settings{"VX_SETTINGS_DIR", (Root / "settings").string()};
  vx::OpenBaseKey()->WriteInteger(vx::PagellValues::PrinterCount, 3);
  vx::WriteRefresh(500);
  vx::WriteSlotString(0, vx::PagellValues::InputFile, vx::Utf8ToAnsi((Spool / "*.lst").string()));
  vx::WriteSlotString(0, vx::PagellValues::Outputprinter, "vxpagell");
  vx::WriteSlotString(1, vx::PagellValues::InputFile, vx::Utf8ToAnsi((Bad / "*.lst").string()));
  vx::OpenSlotKey(1)->WriteString(vx::PagellValues::Color, "piros");
  vx::WriteSlotString(2, vx::PagellValues::InputFile, vx::Utf8ToAnsi((Shown / "*.lst").string()));
  vx::WriteSlotString(2, vx::PagellValues::Outputprinter, "Előnézet");

  TXSession X(VX_XSHOT);
  ASSERT_FALSE(X.Display.empty());
  const fs::path ErrorFile = Root / "pagell.err";
  std::unique_ptr<TXProgram> Program = Start(X, Root, ErrorFile);

  unsigned long Small = 0;
  ASSERT_TRUE(WaitFor([&] { return (Small = X.Window("Vornel Printer")) != 0; }))
      << "windows: " << X.Xdo("search --name .") << "; program alive: " << Program->Running()
      << "; its errors: " << vx::testing::ReadFileBytes(ErrorFile.string());
  ASSERT_TRUE(X.WaitSettled(Small));
  X.Shot("pagell-x-1-start.png");

  // A second start ends at once, silently.
  int Status = -1;
  ASSERT_TRUE(Start(X, Root, ErrorFile)->WaitEnd(Status));
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
  EXPECT_EQ(PagellWindows(X).size(), 1u);

  // A print file that is still being written waits (the writer holds it open).
  const vx::printfile::TSample Sample = vx::printfile::FeatureSample();
  const fs::path File = Spool / "szamla.lst";
  {
    std::ofstream Writing(File, std::ios::binary);
    Writing.write(Sample.Bytes.data(), static_cast<std::streamsize>(Sample.Bytes.size() / 2));
    Writing.flush();
    // Three polls that found it unchanged and looked whether it is written.
    TOpens Opens(File);
    ASSERT_TRUE(Opens.Wait(3));
    EXPECT_TRUE(fs::exists(File));
    EXPECT_TRUE(!fs::exists(Out) || fs::is_empty(Out)) << "nothing printed while it is written";
    Writing.write(Sample.Bytes.data() + Sample.Bytes.size() / 2,
                  static_cast<std::streamsize>(Sample.Bytes.size() - Sample.Bytes.size() / 2));
  }
  // Once complete: printed whole (three jobs: the landscape sheet prints on
  // its own) and deleted.
  const std::vector<fs::path> Pdfs = Cups.WaitForPdfs(Out, 3);
  int Pages = 0;
  for (const fs::path& Pdf : Pdfs) Pages += vx::testing::ReadPdfInfo(Pdf).Pages;
  EXPECT_EQ(Pages, 5);
  std::string Text;
  for (const std::string& L : vx::testing::PdfTextLines(Pdfs[0], 1, 1)) Text += vx::Utf8ToAnsi(L) + "\n";
  EXPECT_NE(Text.find(Sample.SheetLines[0][0]), std::string::npos) << Text;
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(File); }));
  vx::testing::RenderPdfPage(Pdfs[0], 1, 60, fs::path(vx::testing::ShotFolder()) / "pagell-x-2-printed.png");

  // A job whose file someone else deletes while it prints (while its first
  // read waits): it prints whole and counts as deleted; the next job prints
  // after it, and no box waits for an answer.
  const fs::path Taken = Spool / "torolt.lst";
  vx::testing::WriteFileBytes(Taken.string(), vx::printfile::Listing(3));
  {
    TReadGate Reading(Taken);
    ASSERT_TRUE(Reading.WaitRead());
    fs::remove(Taken);
  }
  vx::testing::WriteFileBytes((Spool / "kovetkezo.lst").string(), "\r\nKovetkezo munka\r\n");
  const std::vector<fs::path> Next = Cups.WaitForPdfs(Out, 5);
  EXPECT_EQ(vx::testing::ReadPdfInfo(Next[3]).Pages, 3);
  EXPECT_NE(vx::testing::PdfText(Next[4]).find("Kovetkezo munka"), std::string::npos);
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(Spool / "kovetkezo.lst"); }));
  EXPECT_EQ(PagellWindows(X).size(), 1u) << "no box";
  X.Shot("pagell-x-2-no-box.png");
  const std::string LogSoFar = vx::Utf8ToAnsi(vx::testing::ReadFileBytes(ErrorFile.string()));
  EXPECT_NE(LogSoFar.find("torolt.lst (a file-t közben más törölte)"), std::string::npos) << LogSoFar;
  EXPECT_EQ(LogSoFar.find("nem törölhető"), std::string::npos) << LogSoFar;

  // Jobs that fail: each file is kept and the error window says why; the
  // next files are taken while it shows, their errors added to it.
  vx::testing::WriteFileBytes((Bad / "rossz.lst").string(), "\r\nRossz\r\n");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(Bad / "rossz.lst.failed"); }));
  const unsigned long Errors = OtherWindow(X, Small);
  ASSERT_NE(Errors, 0u);
  vx::testing::WriteFileBytes((Bad / "masik.lst").string(), "\r\nMasik\r\n");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(Bad / "masik.lst.failed"); })) << "polling goes on beside the window";
  EXPECT_EQ(PagellWindows(X).size(), 2u) << "one window for both";
  ASSERT_TRUE(X.WaitSettled(Errors));
  X.Shot("pagell-x-3-errors.png");
  X.Xdo("windowfocus --sync " + std::to_string(Errors));
  ASSERT_TRUE(X.KeysClosing(Errors, "Return"));
  ASSERT_TRUE(WaitFor([&] { return PagellWindows(X).size() == 1; }));

  // A file of the preview slot shows in the preview window, page 1 of 5;
  // the tool bar steps to page 2. Meanwhile its program writes its next job
  // under the same name: "Kilépés" closes the preview and the file stays;
  // it shows as a new job. That one is written anew in place while it
  // shows: the next step closes its window (its pages are gone) and the
  // file shows as a third job, and goes when that preview closes.
  const fs::path Job = Shown / "minta.lst";
  vx::testing::WriteFileBytes(Job.string(), Sample.Bytes);
  unsigned long Preview = 0;
  ASSERT_TRUE(WaitFor([&] { return (Preview = X.Window("Preview")) != 0; }));
  ASSERT_TRUE(X.WaitSettled(Preview));
  X.Shot("pagell-x-4-preview.png");
  const std::string FirstPage = X.Pixels(Preview);
  X.Click(Preview, NextX, ToolBarY);
  ASSERT_TRUE(X.WaitChange(Preview, FirstPage));
  ASSERT_TRUE(X.WaitSettled(Preview));
  X.Shot("pagell-x-5-preview-page2.png");
  EXPECT_TRUE(fs::exists(Job)) << "kept while the preview shows";
  fs::remove(Job);
  const std::string SecondJob = "\r\nA kovetkezo munka\f\r\nMasodik lapja\f", ThirdJob = "\r\nHarmadik munka\r\n";
  vx::testing::WriteFileBytes(Job.string(), SecondJob);
  auto NextJob = [&](const std::string& Shot) {
    ASSERT_TRUE(X.WaitGone(Preview));
    ASSERT_TRUE(WaitFor([&] { return (Preview = X.Window("Preview")) != 0 || !fs::exists(Job); }));
    ASSERT_NE(Preview, 0u) << "the new job was deleted unseen";
    ASSERT_TRUE(X.WaitSettled(Preview));
    X.Shot(Shot);
  };
  X.Click(Preview, PreviewExitX, ToolBarY);
  ASSERT_NO_FATAL_FAILURE(NextJob("pagell-x-5-preview-next-job.png"));
  EXPECT_EQ(vx::testing::ReadFileBytes(Job.string()), SecondJob);
  std::ofstream(Job, std::ios::binary | std::ios::trunc) << ThirdJob;  // the same file, emptied and written
  X.Click(Preview, NextX, ToolBarY);
  ASSERT_NO_FATAL_FAILURE(NextJob("pagell-x-5-preview-rewritten-job.png"));
  EXPECT_EQ(vx::testing::ReadFileBytes(Job.string()), ThirdJob);
  X.Click(Preview, PreviewExitX, ToolBarY);
  ASSERT_TRUE(X.WaitGone(Preview));
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(Job); }));

  // The settings window from the small window, with the colour list open.
  X.Click(Small, SettingsX, ButtonsY);
  const unsigned long Settings_ = OtherWindow(X, Small);
  ASSERT_NE(Settings_, 0u);
  ASSERT_TRUE(X.WaitSettled(Settings_));
  X.Shot("pagell-x-6-settings.png");
  const unsigned long Colours = X.ClickForPopup(Settings_, ColorArrowX, ColorArrowY);
  ASSERT_NE(Colours, 0u);
  ASSERT_TRUE(X.WaitSettled(Colours));
  X.Shot("pagell-x-7-colours.png");
  ASSERT_TRUE(X.KeysInPopup(Colours, "Escape"));

  // "Kilépés", the first click after the list closed, ends the program.
  X.Click(Small, ExitX, ButtonsY);
  ASSERT_TRUE(Program->WaitEnd(Status));
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
  const std::string Log = vx::testing::ReadFileBytes(ErrorFile.string());
  EXPECT_NE(Log.find("kinyomtatva"), std::string::npos) << Log;
}

// The print system goes away while print files arrive (its CUPS server
// stops): the files stay under their names, one message in Hungarian says
// why, in the log and the error window, and once the server is back the
// jobs print in the order of their names.
TEST(PagellX, FilesThatComeWhileThePrintSystemIsDownPrintInOrderOnceItIsBack) {
  if (!vx::testing::HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  CupsServer Cups;
  vx::testing::TempDir Dir;
  const fs::path Root = Dir.Path(), Spool = Root / "spool", Out = Root / "pdf";
  for (const fs::path& P : {Spool, Root / "run", Root / "config"}) fs::create_directories(P);
  fs::permissions(Root / "run", fs::perms::owner_all, fs::perm_options::replace);
  Cups.AddPdfQueue("vxkiesik", Out);
  vx::testing::ScopedEnv Settings{"VX_SETTINGS_DIR", (Root / "settings").string()};
  vx::OpenBaseKey()->WriteInteger(vx::PagellValues::PrinterCount, 1);
  vx::WriteRefresh(500);
  vx::WriteSlotString(0, vx::PagellValues::InputFile, vx::Utf8ToAnsi((Spool / "*.lst").string()));
  vx::WriteSlotString(0, vx::PagellValues::Outputprinter, "vxkiesik");

  TXSession X(VX_XSHOT);
  ASSERT_FALSE(X.Display.empty());
  const fs::path ErrorFile = Root / "pagell.err";
  std::unique_ptr<TXProgram> Program = Start(X, Root, ErrorFile, Cups.ServerName());
  auto Log = [&] { return vx::Utf8ToAnsi(vx::testing::ReadFileBytes(ErrorFile.string())); };
  unsigned long Small = 0;
  ASSERT_TRUE(WaitFor([&] { return (Small = X.Window("Vornel Printer")) != 0; })) << Log();

  Cups.Stop();
  // In the order of their names. The last one comes first and the message
  // names it; then come the ones that print before it, and the message names
  // a.lst (see the screenshot).
  const std::vector<std::pair<std::string, std::string>> Jobs = {
      {"a.lst", "Elso munka"}, {"b.lst", "Masodik munka"}, {"c.lst", "Harmadik munka"}};
  auto Write = [&](const std::pair<std::string, std::string>& Job) {
    vx::testing::WriteFileBytes((Spool / Job.first).string(), "\r\n" + Job.second + "\r\n");
  };
  Write(Jobs.back());
  const unsigned long Errors = OtherWindow(X, Small);
  ASSERT_NE(Errors, 0u) << Log();
  for (size_t I = 0; I + 1 < Jobs.size(); ++I) Write(Jobs[I]);
  {
    // Polls that found the last one written ready.
    TOpens Opens(Spool / Jobs[Jobs.size() - 2].first);
    ASSERT_TRUE(Opens.Wait(3));
  }
  ASSERT_TRUE(X.WaitSettled(Errors));
  X.Shot("pagell-x-8-print-system-down.png");
  for (const auto& [Name, Text] : Jobs) EXPECT_TRUE(fs::exists(Spool / Name)) << Name;
  EXPECT_EQ(std::distance(fs::directory_iterator(Spool), fs::directory_iterator()), 3) << "nothing but them";
  const std::string Told = "Most nem lehet nyomtatni: a nyomtatási rendszer (CUPS) nem érhető el.";
  const std::string Down = Log();
  EXPECT_NE(Down.find(Told), std::string::npos) << Down;
  EXPECT_EQ(Down.find(Told), Down.rfind(Told)) << "told once: " << Down;
  EXPECT_EQ(PagellWindows(X).size(), 2u);

  Cups.Start();
  const std::vector<fs::path> Pdfs = Cups.WaitForPdfs(Out, Jobs.size());
  for (size_t I = 0; I < Jobs.size(); ++I)
    EXPECT_NE(vx::testing::PdfText(Pdfs[I]).find(Jobs[I].second), std::string::npos) << "job " << I;
  EXPECT_TRUE(WaitFor([&] { return fs::is_empty(Spool); }));
  // The error window's message says that it is over (see the screenshot).
  const std::string Back = "A nyomtatás újra lehetséges, megszűnt a hiba: a nyomtatási rendszer (CUPS) nem érhető el.";
  EXPECT_TRUE(WaitFor([&] { return Log().find(Back) != std::string::npos; })) << Log();
  ASSERT_TRUE(X.WaitSettled(Errors));
  X.Shot("pagell-x-9-print-system-back.png");

  X.Xdo("windowfocus --sync " + std::to_string(Errors));
  ASSERT_TRUE(X.KeysClosing(Errors, "Return"));
  X.Click(Small, ExitX, ButtonsY);
  int Status = -1;
  ASSERT_TRUE(Program->WaitEnd(Status));
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
  const std::string After = Log();
  EXPECT_EQ(After.find(Told), After.rfind(Told)) << After;
}

// Started on damaged copies of its demo data (a damaged settings file, slot
// values beyond the settings window's ranges, a damaged stored printer
// set-up, print files of odd bytes and under names in the DOS code page, a
// spool folder where nothing can be deleted), Pagell
// shows what is wrong in message boxes and keeps its window, which the user
// can close: it ends normally, never on a signal.
TEST(PagellX, ADamagedDemoShowsMessageBoxesAndAWindowToClose) {
  if (!vx::testing::HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  TXSession X(VX_XSHOT);
  ASSERT_FALSE(X.Display.empty());
  struct TCase {
    const char* Name;  // of the screenshots
    bool BoxFirst;     // a message box shows before the small window
    std::function<void(const fs::path& Root)> Damage;
    std::function<bool(const fs::path& Root, const std::string& Log)> Done;
  };
  auto Spool = [](const fs::path& Root) { return Root / "spool"; };
  const TCase Cases[] = {
      {"settings", true,
       [](const fs::path& Root) {
         std::ofstream(Root / "settings" / "CurrentUser.settings", std::ios::app) << "[SOFTWARE\\Vornel\n\x01 garbage\n";
       },
       [](const fs::path&, const std::string& Log) { return Log.find("damaged") != std::string::npos; }},
      {"slot-values", false,
       [](const fs::path&) {
         auto Slot = vx::OpenSlotKey(0);
         Slot->WriteInteger(vx::PagellValues::Scale, 2147483647);
         Slot->WriteInteger(vx::PagellValues::CharSpace, 2147483647);
         Slot->WriteInteger(vx::PagellValues::LeftMargo, -5);
       },
       [&](const fs::path& Root, const std::string&) { return fs::is_empty(Spool(Root)); }},
      {"printer-setup", false,
       [](const fs::path&) {
         auto Slot = vx::OpenSlotKey(0);
         Slot->WriteBool(vx::PagellValues::DefaultSetup, false);
         Slot->WriteBinaryData(vx::PagellValues::PrinterSetup, "damaged", 7);
       },
       [&](const fs::path& Root, const std::string& Log) {
         return fs::exists(Spool(Root) / "minta.lst.failed") && Log.find("Nem sikerült") != std::string::npos;
       }},
      {"odd-files", false,
       [&](const fs::path& Root) {
         fs::remove(Spool(Root) / "minta.lst");
         std::string Garbage;
         for (int i = 0; i < 4096; ++i) Garbage += static_cast<char>((i * 7919) % 251);
         vx::testing::WriteFileBytes((Spool(Root) / "a-garbage.lst").string(), Garbage);
         vx::testing::WriteFileBytes((Spool(Root) / "b-cut.lst").string(), "\r\nCut escape\x1B(s12");
         vx::testing::WriteFileBytes((Spool(Root) / "c-data.lst").string(), "\r\nData\x1B*b9999999999W\r\nend");
         vx::testing::WriteFileBytes((Spool(Root) / "d-empty.lst").string(), "");
         vx::testing::WriteFileBytes((Spool(Root) / "SZ\xB5MLA.LST").string(), "\r\nSz\xA0mla");
         vx::testing::WriteFileBytes((Spool(Root) / "Espa\xC3\xB1ol.lst").string(), "\r\nEspa\xA4ol");
       },
       [&](const fs::path& Root, const std::string& Log) {
         return fs::is_empty(Spool(Root)) && Log.find("SZÁMLA.LST") != std::string::npos &&
                Log.find("Espa<U+00F1>ol.lst") != std::string::npos;
       }},
      {"read-only-spool", false, nullptr,
       [&](const fs::path& Root, const std::string& Log) {
         return Log.find("nem törölhető") != std::string::npos && fs::exists(Spool(Root) / "minta.lst");
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    vx::testing::TempDir Dir;
    const fs::path Root = Dir.Path();
    ASSERT_EQ(vx::testing::Shell(std::string(VX_PAGELL_DEMO) + " " + Root.string() + " && echo ok"), "ok\n");
    for (const fs::path& P : {Root / "run", Root / "config"}) fs::create_directories(P);
    fs::permissions(Root / "run", fs::perms::owner_all, fs::perm_options::replace);
    // One print file at most, polled often.
    fs::remove(Spool(Root) / "lista.lst");
    {
      vx::testing::ScopedEnv Settings{"VX_SETTINGS_DIR", (Root / "settings").string()};
      vx::WriteRefresh(500);
      if (C.Damage) C.Damage(Root);
    }
    // A spool folder where nothing can be deleted or renamed (the
    // append-only attribute, which root can set; a read-only folder binds
    // no root).
    int Folder = -1, Flags = 0;
    if (std::string(C.Name) == "read-only-spool") {
      Folder = ::open(Spool(Root).c_str(), O_RDONLY | O_DIRECTORY);
      if (Folder < 0 || ::ioctl(Folder, FS_IOC_GETFLAGS, &Flags) != 0 ||
          (Flags |= FS_APPEND_FL, ::ioctl(Folder, FS_IOC_SETFLAGS, &Flags) != 0)) {
        if (Folder >= 0) ::close(Folder);
        continue;  // this file system or user cannot make a folder append-only
      }
    }
    struct TRestore {
      int Fd, Flags;
      ~TRestore() {
        if (Fd < 0) return;
        Flags &= ~FS_APPEND_FL;
        ::ioctl(Fd, FS_IOC_SETFLAGS, &Flags);
        ::close(Fd);
      }
    } Restorer{Folder, Flags};

    const fs::path ErrorFile = Root / "pagell.err";
    vx::testing::ScopedEnv Settings{"VX_SETTINGS_DIR", (Root / "settings").string()};
    std::unique_ptr<TXProgram> Program = Start(X, Root, ErrorFile);
    auto Log = [&] { return vx::Utf8ToAnsi(vx::testing::ReadFileBytes(ErrorFile.string())); };
    unsigned long Small = 0;
    if (C.BoxFirst) {
      unsigned long Box = 0;
      ASSERT_TRUE(WaitFor([&] {
        const std::vector<unsigned long> Shown = X.TopWindowIds();
        if (!Shown.empty()) Box = Shown.front();
        return Box != 0 || !Program->Running();
      })) << Log();
      ASSERT_NE(Box, 0u) << "no window; program alive: " << Program->Running() << "; " << Log();
      ASSERT_TRUE(X.WaitSettled(Box));
      X.Shot(std::string("pagell-x-damaged-") + C.Name + "-1-message.png");
      ASSERT_TRUE(X.KeysClosing(Box, "Return")) << Log();
    }
    ASSERT_TRUE(WaitFor([&] { return (Small = X.Window("Vornel Printer")) != 0 || !Program->Running(); })) << Log();
    ASSERT_TRUE(Program->Running()) << Log();
    // The boxes and previews that come are answered and closed, until what
    // the case shows has happened; then "Kilépés".
    bool Shot = false;
    auto Answer = [&] {
      if (unsigned long Preview = X.Window("Preview")) {
        if (!Shot) {
          if (!X.WaitSettled(Preview)) return;
          X.Shot(std::string("pagell-x-damaged-") + C.Name + "-2-preview.png");
          Shot = true;
        }
        X.Click(Preview, PreviewExitX, ToolBarY);
        X.WaitGone(Preview, 10000);
        return;
      }
      for (unsigned long W : PagellWindows(X)) {
        if (W == Small) continue;
        if (!Shot) {
          if (!X.WaitSettled(W)) return;
          X.Shot(std::string("pagell-x-damaged-") + C.Name + "-2-message.png");
          Shot = true;
        }
        X.Xdo("windowfocus --sync " + std::to_string(W));
        X.KeysClosing(W, "Return");
      }
    };
    EXPECT_TRUE(WaitFor(
        [&] {
          Answer();
          return C.Done(Root, Log());
        },
        180000))
        << Log();
    int Status = -1;
    for (int Round = 0; Round < 20 && Program->Running(); ++Round) {
      Answer();
      if (X.Shown(Small)) X.Click(Small, ExitX, ButtonsY);
      Program->WaitEnd(Status, 3000);
    }
    ASSERT_TRUE(Program->WaitEnd(Status)) << Log();
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status << "; " << Log();
  }
}

}  // namespace
