// Polling the printer slots: a print file is taken once complete (the same
// size and time at two ticks, nobody writing it), in slot and name order, one
// a tick; only a printed job deletes its file, and only while it is what the
// job read; a failed one keeps it and shows its error, and polling goes on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "pagell/PagellSettings.h"
#include "pagell/PrintFilePoller.h"
#include "rtl/FilePaths.h"
#include "rtl/PathMapper.h"
#include "rtl/Registry.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

class PollerTest : public ::testing::Test {
 protected:
  testing::TempDir Dir;
  testing::ScopedEnv Settings{"VX_SETTINGS_DIR", (Dir.Path() / "settings").string()};
  testing::ScopedEnv Drive{"VX_DRIVE_C", (Dir.Path() / "c").string()};
  TPrintFilePoller Poller;
  std::vector<std::string> Printed;  // "<slot>:<name>:<content>"
  std::vector<std::string> Errors, LogLines;
  bool FailJobs = false;
  TJobKind Job = jkPrinted;

  void SetUp() override {
    fs::create_directories(Dir.Path() / "c" / "spool");
    fs::create_directories(Dir.Path() / "c" / "other");
    Poller.OnPrint = [this](int Slot, const TPrintFile& File) {
      if (FailJobs) throw std::runtime_error("a printer error");
      Printed.push_back(std::to_string(Slot + 1) + ":" + ExtractFileName(File.Name) + ":" +
                        testing::ReadFileBytes(File.DiskPath));
      return Job;
    };
    Poller.OnError = [this](const std::string& Message) { Errors.push_back(Message); };
    Poller.OnLog = [this](const std::string& Line) { LogLines.push_back(Line); };
  }

  void Slots(const std::vector<std::string>& Patterns) {
    OpenBaseKey()->WriteInteger("PrinterCount", static_cast<int>(Patterns.size()));
    for (size_t i = 0; i < Patterns.size(); ++i) OpenSlotKey(static_cast<int>(i))->WriteString("InputFile", Patterns[i]);
  }
  fs::path C(const std::string& Relative) const { return Dir.Path() / "c" / Relative; }
  void Drop(const std::string& Relative, const std::string& Content) { testing::WriteFileBytes(C(Relative), Content); }
};

TEST_F(PollerTest, ACompleteFileIsPrintedAtTheSecondTickThatSeesItAndDeleted) {
  Slots({"c:\\spool\\*.lst"});
  Drop("spool/job.lst", "text");
  EXPECT_EQ(Poller.Tick(), poWaiting);
  EXPECT_TRUE(Printed.empty());
  EXPECT_EQ(Poller.Tick(), poPrinted);
  EXPECT_EQ(Printed, std::vector<std::string>{"1:job.lst:text"});
  EXPECT_FALSE(fs::exists(C("spool/job.lst")));
  EXPECT_EQ(Poller.Tick(), poNothing);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(PollerTest, AFileStillBeingWrittenWaitsUntilItsWriterIsDone) {
  Slots({"c:\\spool\\*.lst"});
  const int Writer = ::open(C("spool/job.lst").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(Writer, 0);
  ASSERT_EQ(::write(Writer, "first", 5), 5);
  EXPECT_EQ(Poller.Tick(), poWaiting);
  EXPECT_EQ(Poller.Tick(), poWaiting) << "unchanged, but still open for writing";
  ASSERT_EQ(::write(Writer, " second", 7), 7);
  ::close(Writer);
  EXPECT_EQ(Poller.Tick(), poWaiting) << "it grew since the last tick";
  EXPECT_EQ(Poller.Tick(), poPrinted);
  EXPECT_EQ(Printed, std::vector<std::string>{"1:job.lst:first second"});
}

// Names that code page 1250 cannot hold: a letter it lacks (UTF-8), and the
// DOS code page's bytes that a DOS program under an emulator leaves. Each is
// printed, kept after a failed job and deleted by the name the disk holds;
// the log shows it converted.
TEST_F(PollerTest, NamesOutsideTheCodePageArePrintedKeptAndDeletedAsTheDiskHoldsThem) {
  struct TCase {
    std::string DiskName, Shown;
  };
  const TCase Cases[] = {
      {"Espa\xC3\xB1ol.lst", "Espa<U+00F1>ol.lst"},  // "Español"
      {"SZ\xB5MLA.LST", "SZÁMLA.LST"},                // code page 852
  };
  Slots({"c:\\spool\\*.lst"});
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Shown);
    Printed.clear();
    LogLines.clear();
    Drop("spool/" + Case.DiskName, "text");
    Poller.Tick();
    ASSERT_EQ(Poller.Tick(), poPrinted);
    EXPECT_EQ(Printed, std::vector<std::string>{"1:" + Case.Shown + ":text"});
    EXPECT_FALSE(fs::exists(C("spool/" + Case.DiskName)));
    ASSERT_EQ(LogLines.size(), 1u);
    EXPECT_EQ(LogLines[0], "1.nyomtató: kinyomtatva: c:\\spool\\" + Case.Shown);

    FailJobs = true;
    Drop("spool/" + Case.DiskName, "again");
    Poller.Tick();
    ASSERT_EQ(Poller.Tick(), poFailed);
    FailJobs = false;
    EXPECT_EQ(testing::ReadFileBytes(C("spool/" + Case.DiskName + ".failed")), "again");
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("A file új neve: c:\\spool\\" + Case.Shown + ".failed"), std::string::npos) << Errors[0];
    Errors.clear();
  }
}

// The log says what a job did: printed, or only shown in the preview.
TEST_F(PollerTest, TheLogSaysWhetherAFileWasPrintedOrPreviewed) {
  Slots({"c:\\spool\\*.lst"});
  Drop("spool/a.lst", "1");
  Drop("spool/b.lst", "2");
  Poller.Tick();
  Job = jkPreviewed;
  EXPECT_EQ(Poller.Tick(), poPrinted);
  Job = jkPrinted;
  EXPECT_EQ(Poller.Tick(), poPrinted);
  EXPECT_EQ(LogLines, (std::vector<std::string>{"1.nyomtató: előnézetben megtekintve: c:\\spool\\a.lst",
                                                "1.nyomtató: kinyomtatva: c:\\spool\\b.lst"}));
}

TEST_F(PollerTest, SlotsInOrderThenNamesInOrderOneFileATick) {
  Slots({"c:\\spool\\*.lst", "c:\\other\\*.*"});
  Drop("other/z.txt", "3");
  Drop("spool/b.lst", "2");
  Drop("spool/A.lst", "1");
  fs::create_directory(C("spool/0.lst"));     // a folder that sorts first is passed over
  Drop("spool/old.lst.failed", "kept");       // so is a kept file
  EXPECT_EQ(Poller.Tick(), poWaiting);
  while (Poller.Tick() == poPrinted) {
  }
  EXPECT_EQ(Printed, (std::vector<std::string>{"1:A.lst:1", "1:b.lst:2", "2:z.txt:3"}));
  EXPECT_TRUE(fs::exists(C("spool/old.lst.failed")));
}

TEST_F(PollerTest, ANewFileDoesNotWaitBehindOneStillGrowing) {
  Slots({"c:\\spool\\*.lst", "c:\\other\\*.lst"});
  const int Writer = ::open(C("spool/a.lst").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(Writer, 0);
  Drop("spool/b.lst", "b");
  Drop("other/c.lst", "c");
  Poller.Tick();
  EXPECT_EQ(Poller.Tick(), poPrinted);
  EXPECT_EQ(Poller.Tick(), poPrinted);
  EXPECT_EQ(Poller.Tick(), poWaiting);
  ::close(Writer);
  EXPECT_EQ(Printed, (std::vector<std::string>{"1:b.lst:b", "2:c.lst:c"}));
}

TEST_F(PollerTest, TheFirstSlotPollsItsDefaultFileAndOthersWithoutAPatternNothing) {
  OpenBaseKey()->WriteInteger("PrinterCount", 2);
  Drop("lsttemp.lst", "default");
  Drop("other/x.lst", "x");
  Poller.Tick();
  EXPECT_EQ(Poller.Tick(), poPrinted);
  EXPECT_EQ(Poller.Tick(), poNothing);
  EXPECT_EQ(Printed, std::vector<std::string>{"1:lsttemp.lst:default"});
}

// A file is deleted after its job only while it is still the one the job
// read. One that a DOS program wrote anew under the same name (the same
// bytes, as its next job may be), rewrote or added a page to meanwhile stays
// and is printed as a new job; also when the job failed (it is not renamed
// as kept).
TEST_F(PollerTest, AFileThatChangedDuringItsJobStaysAndIsPrintedAsANewJob) {
  const fs::path File = C("spool/lsttemp.lst");
  struct TCase {
    const char* What;
    std::function<void()> Change;
    std::string Now;
  };
  const TCase Cases[] = {
      {"written anew", [&] { fs::remove(File), testing::WriteFileBytes(File, "page 1\f"); }, "page 1\f"},
      {"rewritten", [&] { testing::WriteFileBytes(File, "other\f"); }, "other\f"},
      {"a page added", [&] { std::ofstream(File, std::ios::app) << "page 2\f"; }, "page 1\fpage 2\f"},
  };
  Slots({"c:\\spool\\lsttemp.lst"});
  for (const TCase& Case : Cases) {
    for (const bool Fails : {false, true}) {
      SCOPED_TRACE(std::string(Case.What) + (Fails ? ", the job failed" : ""));
      Printed.clear();
      Errors.clear();
      LogLines.clear();
      testing::WriteFileBytes(File, "page 1\f");
      // Written a while ago, as the last job was.
      fs::last_write_time(File, fs::last_write_time(File) - std::chrono::minutes(1));
      bool Changed = false;
      Poller.OnPrint = [&](int, const TPrintFile& Taken) {
        Printed.push_back(testing::ReadFileBytes(Taken.DiskPath));
        if (!Changed) {
          Changed = true;
          Case.Change();
          if (Fails) throw std::runtime_error("a printer error");
        }
        return jkPrinted;
      };
      EXPECT_EQ(Poller.Tick(), poWaiting);
      EXPECT_EQ(Poller.Tick(), Fails ? poFailed : poPrinted);
      EXPECT_EQ(testing::ReadFileBytes(File), Case.Now) << "kept";
      EXPECT_FALSE(fs::exists(C("spool/lsttemp.lst.failed")));
      const std::vector<std::string>& Told = Fails ? Errors : LogLines;
      const std::string Said = Told.empty() ? "" : Told.back();
      EXPECT_NE(Said.find("megváltozott"), std::string::npos) << Said;
      EXPECT_EQ(Poller.Tick(), poWaiting) << "a new job, taken once complete";
      EXPECT_EQ(Poller.Tick(), poPrinted);
      EXPECT_EQ(Printed, (std::vector<std::string>{"page 1\f", Case.Now}));
      EXPECT_FALSE(fs::exists(File));
    }
  }
}

// A failed job keeps its file and shows its error; the next ticks go on
// without waiting for an answer.
TEST_F(PollerTest, AFailedJobKeepsItsFileAndPollingGoesOn) {
  Slots({"c:\\spool\\*.lst"});
  Drop("spool/job.lst", "text");
  FailJobs = true;
  Poller.Tick();
  EXPECT_EQ(Poller.Tick(), poFailed);
  EXPECT_FALSE(fs::exists(C("spool/job.lst")));
  EXPECT_EQ(testing::ReadFileBytes(C("spool/job.lst.failed")), "text");
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("a printer error"), std::string::npos) << Errors[0];
  EXPECT_NE(Errors[0].find("job.lst.failed"), std::string::npos) << Errors[0];
  EXPECT_FALSE(LogLines.empty());

  Drop("spool/job.lst", "again");
  Drop("spool/next.lst", "next");
  EXPECT_EQ(Poller.Tick(), poWaiting);
  EXPECT_EQ(Poller.Tick(), poFailed);
  EXPECT_EQ(testing::ReadFileBytes(C("spool/job.lst.2.failed")), "again") << "a kept file is never replaced";
  FailJobs = false;
  EXPECT_EQ(Poller.Tick(), poPrinted);
  EXPECT_EQ(Printed, std::vector<std::string>{"1:next.lst:next"});
  EXPECT_EQ(Errors.size(), 2u);
}

// While the print system cannot take jobs, a slot's files stay under their
// names, in their order, and the slots after it go on; the failure is told
// once while it lasts. Once the print system is back the files print in
// order; a later failure is told again.
TEST_F(PollerTest, APrintSystemFailureKeepsTheFilesInOrderUntilItIsBack) {
  Slots({"c:\\spool\\*.lst", "c:\\other\\*.lst"});
  bool Down = true;
  Poller.OnPrint = [&](int Slot, const TPrintFile& File) {
    if (Slot == 0 && Down) throw EPrintSystemDown("a nyomtatási rendszer (CUPS) nem érhető el.");
    Printed.push_back(ExtractFileName(File.Name));
    return jkPrinted;
  };
  Drop("spool/a.lst", "a");
  Drop("spool/b.lst", "b");
  Drop("other/c.lst", "c");
  EXPECT_EQ(Poller.Tick(), poWaiting);
  EXPECT_EQ(Poller.Tick(), poPrinted) << "the next slot's file, in the same tick";
  for (int I = 0; I < 3; ++I) EXPECT_EQ(Poller.Tick(), poHeld);
  EXPECT_EQ(Printed, std::vector<std::string>{"c.lst"});
  EXPECT_EQ(testing::ReadFileBytes(C("spool/a.lst")), "a");
  EXPECT_EQ(testing::ReadFileBytes(C("spool/b.lst")), "b");
  EXPECT_FALSE(fs::exists(C("spool/a.lst.failed")));
  ASSERT_EQ(Errors.size(), 1u) << "told once";
  EXPECT_EQ(Errors[0],
            "Most nem lehet nyomtatni: a nyomtatási rendszer (CUPS) nem érhető el.\nA file-ok a helyükön várnak "
            "(elsőként c:\\spool\\a.lst), és sorrendben kinyomtatódnak, amint a nyomtatás újra lehetséges.");
  EXPECT_EQ(LogLines.size(), 2u) << "the failure and c.lst";

  Down = false;
  EXPECT_EQ(Poller.Tick(), poPrinted);
  EXPECT_EQ(Poller.Tick(), poPrinted);
  EXPECT_EQ(Poller.Tick(), poNothing);
  EXPECT_EQ(Printed, (std::vector<std::string>{"c.lst", "a.lst", "b.lst"}));
  EXPECT_TRUE(fs::is_empty(C("spool")));

  Down = true;
  Drop("spool/d.lst", "d");
  Poller.Tick();
  EXPECT_EQ(Poller.Tick(), poHeld);
  EXPECT_EQ(Errors.size(), 2u) << "a new failure is told again";
}

// The print system is back when a job of a slot that waited for it prints:
// the message that told the failure is then over, once, for every slot it
// held. Slots whose files went meanwhile, or a job that failed otherwise,
// do not make it over: a failure told again later is a new message.
TEST_F(PollerTest, APrintSystemFailureIsOverOnceAJobItHeldPrints) {
  Slots({"c:\\spool\\*.lst", "c:\\other\\*.lst"});
  bool Down = true;
  Poller.OnPrint = [&](int, const TPrintFile& File) {
    if (Down) throw EPrintSystemDown("a nyomtatási rendszer (CUPS) nem érhető el.");
    Printed.push_back(ExtractFileName(File.Name));
    return jkPrinted;
  };
  std::vector<std::pair<std::string, std::string>> Over;
  Poller.OnErrorOver = [&](const std::string& Message, const std::string& Note) { Over.emplace_back(Message, Note); };
  Drop("spool/a.lst", "a");
  Drop("other/b.lst", "b");
  Poller.Tick();
  EXPECT_EQ(Poller.Tick(), poHeld);
  EXPECT_EQ(Poller.Tick(), poHeld);
  ASSERT_EQ(Errors.size(), 1u) << "told once, for both slots";
  EXPECT_TRUE(Over.empty());

  Down = false;
  EXPECT_EQ(Poller.Tick(), poPrinted);
  ASSERT_EQ(Over.size(), 1u);
  EXPECT_EQ(Over[0].first, Errors[0]);
  EXPECT_EQ(Over[0].second, "Ez a hiba megszűnt, a nyomtatás újra lehetséges.");
  EXPECT_NE(std::find(LogLines.begin(), LogLines.end(),
                      "A nyomtatás újra lehetséges, megszűnt a hiba: a nyomtatási rendszer (CUPS) nem érhető el."),
            LogLines.end());
  EXPECT_EQ(Poller.Tick(), poPrinted);
  EXPECT_EQ(Printed, (std::vector<std::string>{"a.lst", "b.lst"}));
  EXPECT_EQ(Over.size(), 1u) << "over once";

  // Down again; the waiting file goes before the print system is back.
  Down = true;
  Drop("spool/c.lst", "c");
  Poller.Tick();
  EXPECT_EQ(Poller.Tick(), poHeld);
  ASSERT_EQ(Errors.size(), 2u);
  fs::remove(C("spool/c.lst"));
  EXPECT_EQ(Poller.Tick(), poNothing);
  Down = false;
  Drop("spool/d.lst", "d");
  Poller.Tick();
  EXPECT_EQ(Poller.Tick(), poPrinted);
  EXPECT_EQ(Over.size(), 1u) << "not known to be over while nothing waited";
  EXPECT_EQ(Errors.size(), 2u);
}

// One slot's files wait through several failures in turn: the print server
// away, then no printer, then the server away again. Each is told once,
// naming the file that prints first (one that came later but sorts first,
// not complete yet when the first failure was told); once a job prints,
// every message told is over, each once.
TEST_F(PollerTest, EveryFailureTheFilesWaitedThroughIsOverOnceAJobPrints) {
  Slots({"c:\\spool\\*.lst"});
  const std::string Away = "a nyomtatási rendszer (CUPS) nem érhető el.", NoPrinter = "nincs egyetlen nyomtató sem.";
  std::string Down = Away;
  Poller.OnPrint = [&](int, const TPrintFile& File) {
    if (!Down.empty()) throw EPrintSystemDown(Down);
    Printed.push_back(ExtractFileName(File.Name));
    return jkPrinted;
  };
  std::vector<std::string> Over;
  Poller.OnErrorOver = [&](const std::string& Message, const std::string&) { Over.push_back(Message); };
  Drop("spool/b.lst", "b");
  EXPECT_EQ(Poller.Tick(), poWaiting);
  Drop("spool/a.lst", "a");
  EXPECT_EQ(Poller.Tick(), poHeld) << "b.lst tried";
  Down = NoPrinter;
  EXPECT_EQ(Poller.Tick(), poHeld) << "a.lst tried";
  Down = Away;
  EXPECT_EQ(Poller.Tick(), poHeld);
  auto Told = [](const std::string& Why) {
    return "Most nem lehet nyomtatni: " + Why +
           "\nA file-ok a helyükön várnak (elsőként c:\\spool\\a.lst), és sorrendben kinyomtatódnak, amint a "
           "nyomtatás újra lehetséges.";
  };
  EXPECT_EQ(Errors, (std::vector<std::string>{Told(Away), Told(NoPrinter)}));
  EXPECT_TRUE(Over.empty());

  Down.clear();
  EXPECT_EQ(Poller.Tick(), poPrinted);
  EXPECT_EQ(Poller.Tick(), poPrinted);
  EXPECT_EQ(Poller.Tick(), poNothing);
  EXPECT_EQ(Printed, (std::vector<std::string>{"a.lst", "b.lst"}));
  EXPECT_EQ(Over, Errors);
  for (const std::string& Why : {Away, NoPrinter})
    EXPECT_EQ(std::count(LogLines.begin(), LogLines.end(), "A nyomtatás újra lehetséges, megszűnt a hiba: " + Why), 1)
        << Why;
}

// The message of a failure names the file that prints first now: it follows
// the files waiting (one that sorts first arrives, the first goes, a slot's
// files all go and another slot's wait) in place, never told anew, and the
// message that is over is the one shown last.
TEST_F(PollerTest, TheFailuresMessageNamesTheFileThatPrintsFirstNow) {
  Slots({"c:\\spool\\*.lst", "c:\\other\\*.lst"});
  const std::string Why = "a nyomtatási rendszer (CUPS) nem érhető el.";
  bool Down = true;
  Poller.OnPrint = [&](int, const TPrintFile& File) {
    if (Down) throw EPrintSystemDown(Why);
    Printed.push_back(ExtractFileName(File.Name));
    return jkPrinted;
  };
  std::string Shown;  // the message as the user sees it now
  Poller.OnError = [&](const std::string& Message) { Errors.push_back(Shown = Message); };
  Poller.OnErrorChanged = [&](const std::string& Was, const std::string& Now) {
    EXPECT_EQ(Was, Shown);
    Shown = Now;
  };
  std::vector<std::string> Over;
  Poller.OnErrorOver = [&](const std::string& Message, const std::string&) { Over.push_back(Message); };
  auto Told = [&](const std::string& First) {
    return "Most nem lehet nyomtatni: " + Why + "\nA file-ok a helyükön várnak (elsőként " + First +
           "), és sorrendben kinyomtatódnak, amint a nyomtatás újra lehetséges.";
  };
  const std::pair<std::function<void()>, std::string> Steps[] = {
      {[&] { Drop("spool/c.lst", "c"), Drop("other/d.lst", "d"); }, "c:\\spool\\c.lst"},
      {[&] { Drop("spool/b.lst", "b"), Drop("spool/a.lst", "a"); }, "c:\\spool\\a.lst"},
      {[&] { fs::remove(C("spool/a.lst")); }, "c:\\spool\\b.lst"},
      {[&] { fs::remove(C("spool/b.lst")), fs::remove(C("spool/c.lst")); }, "c:\\other\\d.lst"},
  };
  for (const auto& [Step, First] : Steps) {
    SCOPED_TRACE(First);
    Step();
    Poller.Tick();
    EXPECT_EQ(Poller.Tick(), poHeld);
    EXPECT_EQ(Shown, Told(First));
    EXPECT_EQ(Errors.size(), 1u) << "told once";
  }
  Down = false;
  EXPECT_EQ(Poller.Tick(), poPrinted);
  EXPECT_EQ(Printed, std::vector<std::string>{"d.lst"});
  EXPECT_EQ(Over, std::vector<std::string>{Told("c:\\other\\d.lst")});
}

// A file that someone else deleted while its job ran counts as deleted: a
// printed one is logged as printed, a failed one as gone; neither is an
// error of its own, and the next file follows.
TEST_F(PollerTest, AFileGoneDuringItsJobCountsAsDeleted) {
  Slots({"c:\\spool\\*.lst"});
  for (const bool Fails : {false, true}) {
    SCOPED_TRACE(Fails ? "the job failed" : "printed");
    Errors.clear();
    LogLines.clear();
    Drop("spool/a.lst", "a");
    Drop("spool/b.lst", "b");
    Poller.OnPrint = [&](int, const TPrintFile& Taken) {
      const bool First = ExtractFileName(Taken.Name) == "a.lst";
      if (First) fs::remove(Taken.DiskPath);
      if (First && Fails) throw std::runtime_error("a printer error");
      return jkPrinted;
    };
    Poller.Tick();
    EXPECT_EQ(Poller.Tick(), Fails ? poFailed : poPrinted);
    EXPECT_EQ(Poller.Tick(), poPrinted) << "the next file";
    EXPECT_TRUE(fs::is_empty(C("spool")));
    if (Fails) {
      ASSERT_EQ(Errors.size(), 1u) << "the job's own error only";
      EXPECT_NE(Errors[0].find("közben más törölte"), std::string::npos) << Errors[0];
    } else {
      EXPECT_TRUE(Errors.empty()) << Errors.front();
      ASSERT_EQ(LogLines.size(), 2u);
      EXPECT_EQ(LogLines[0], "1.nyomtató: kinyomtatva: c:\\spool\\a.lst (a file-t közben más törölte)");
    }
  }
}

// A lasting error of the settings is shown once, not at every tick; once it
// went, its return is shown again.
TEST_F(PollerTest, ALastingSettingsErrorIsShownOnceWhileItLasts) {
  OpenBaseKey()->WriteString("PrinterCount", "two");
  EXPECT_EQ(Poller.Tick(), poFailed);
  EXPECT_EQ(Poller.Tick(), poFailed);
  EXPECT_EQ(Errors.size(), 1u);
  EXPECT_EQ(LogLines.size(), 1u);
  OpenBaseKey()->WriteInteger("PrinterCount", 1);
  EXPECT_EQ(Poller.Tick(), poNothing);
  OpenBaseKey()->WriteString("PrinterCount", "two");
  EXPECT_EQ(Poller.Tick(), poFailed);
  EXPECT_EQ(Errors.size(), 2u);
}

TEST_F(PollerTest, TheIntervalFollowsRefreshFromTheNextTick) {
  EXPECT_EQ(Poller.Interval(), 3000);
  WriteRefresh(5000);
  Poller.Tick();
  EXPECT_EQ(Poller.Interval(), 5000);
  WriteRefresh(0);  // no interval: the last one stays
  Poller.Tick();
  EXPECT_EQ(Poller.Interval(), 5000);
}

TEST_F(PollerTest, APatternThatNamesAFolderFindsNothingAndIsLoggedOnce) {
  Slots({"c:\\spool\\"});
  Drop("spool/job.lst", "text");
  Poller.Tick();
  EXPECT_EQ(Poller.Tick(), poNothing);
  EXPECT_EQ(LogLines.size(), 1u);
  EXPECT_TRUE(Errors.empty());
}

// A slot whose folder is missing or cannot be reached finds nothing and says
// so in the log once, and again when the problem changes.
TEST_F(PollerTest, AFolderThatCannotBeListedIsLoggedOnceUntilItChanges) {
  Slots({"c:\\nincs\\*.lst", "q:\\spool\\*.lst"});
  Poller.Tick();
  EXPECT_EQ(Poller.Tick(), poNothing);
  EXPECT_EQ(LogLines, (std::vector<std::string>{
                          "1.nyomtató: az input file könyvtára nem létezik: c:\\nincs\\*.lst",
                          "2.nyomtató: az input file könyvtára nem érhető el: q:\\spool\\*.lst",
                      }));
  fs::create_directories(C("nincs"));
  Drop("nincs/job.lst", "text");
  Poller.Tick();
  EXPECT_EQ(Poller.Tick(), poPrinted);
  fs::remove_all(C("nincs"));
  Poller.Tick();
  EXPECT_EQ(LogLines.size(), 4u) << "printed, then missing again";
  EXPECT_TRUE(Errors.empty());
}

// A folder in which no entry can be renamed or removed (the append-only
// attribute, which root can set): a failed job's file stays in place and a
// printed one cannot be deleted; neither is taken again until it changes.
TEST_F(PollerTest, AFileThatCannotBeRenamedOrDeletedIsPassedOverUntilItChanges) {
  Slots({"c:\\spool\\*.lst"});
  Drop("spool/bad.lst", "bad");
  Drop("spool/good.lst", "good");
  const int Folder = ::open(C("spool").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(Folder, 0);
  int Flags = 0;
  if (::ioctl(Folder, FS_IOC_GETFLAGS, &Flags) != 0 ||
      (Flags |= FS_APPEND_FL, ::ioctl(Folder, FS_IOC_SETFLAGS, &Flags) != 0)) {
    ::close(Folder);
    GTEST_SKIP() << "this file system or user cannot make a folder append-only";
  }
  struct Restore {
    int Fd, Flags;
    ~Restore() {
      Flags &= ~FS_APPEND_FL;
      ::ioctl(Fd, FS_IOC_SETFLAGS, &Flags);
      ::close(Fd);
    }
  } Restorer{Folder, Flags};

  Poller.OnPrint = [this](int, const TPrintFile& File) {
    if (File.Name.find("bad") != std::string::npos) throw std::runtime_error("a printer error");
    Printed.push_back(ExtractFileName(File.Name));
    return jkPrinted;
  };
  Poller.Tick();
  EXPECT_EQ(Poller.Tick(), poFailed);
  EXPECT_NE(Errors.back().find("a helyén maradt"), std::string::npos) << Errors.back();
  EXPECT_EQ(Poller.Tick(), poPrinted);
  EXPECT_NE(Errors.back().find("nem törölhető"), std::string::npos) << Errors.back();
  EXPECT_EQ(Poller.Tick(), poNothing);
  EXPECT_EQ(Poller.Tick(), poNothing);
  EXPECT_EQ(Printed, std::vector<std::string>{"good.lst"}) << "printed once";
  EXPECT_EQ(Errors.size(), 2u);

  testing::WriteFileBytes(C("spool/bad.lst"), "bad, rewritten");  // appending-only allows rewriting in place
  EXPECT_EQ(Poller.Tick(), poWaiting);
  EXPECT_EQ(Poller.Tick(), poFailed);
}

}  // namespace
}  // namespace vx
