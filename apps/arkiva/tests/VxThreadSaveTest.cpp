// The backup worker on real files: sets built in code run on the worker
// thread against the fakes of services, power and windows; the archives are
// checked with Info-ZIP's unzip and Python's zipfile, and the copies, the
// log and error files and the history with our own eyes.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "arkiva/FakeServiceManager.h"
#include "arkiva/PowerManager.h"
#include "arkiva/VxService.h"
#include "arkiva/VxThreadSave.h"
#include "arkiva/WindowSystem.h"
#include "arkiva/tests/ZipTestSupport.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "rtl/tests/RtlTestSupport.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using vx::testing::PythonZipListing;
using vx::testing::ReadFileBytes;
using vx::testing::ScopedEnv;
using vx::testing::TempDir;
using vx::testing::UnzipTest;
using vx::testing::WriteFileBytes;

TDateTime At(int Y, int M, int D, int H, int N) { return EncodeDate(Y, M, D) + EncodeTime(H, N, 0, 0); }

// Notes, when asked to end the session, whether the run's history line was
// written by then.
class TPowerWatch : public TFakePowerManager {
 public:
  std::string HistoryFile;
  std::string HistoryAtExit;
  void ExitWindows(unsigned Flags) override {
    HistoryAtExit = ReadFileBytes(HistoryFile);
    TFakePowerManager::ExitWindows(Flags);
  }
};

class WorkerTest : public ::testing::Test {
 protected:
  WorkerTest() {
    fs::create_directories(Dir.File("prog"));
    fs::create_directories(Dir.File("c"));
    SetClock(&Clock);
    Power.HistoryFile = Dir.File("prog/arkiva_tests.Ini");
    FPreviousPower = SetPowerManager(&Power);
    FPreviousWindows = SetWindowSystem(&Windows);
    Services.AddService("Spooler", "Print Spooler", SERVICE_RUNNING);
    Engine = std::make_unique<TVxThreadSave>(nullptr);
    TVxSavePauses pauses;
    pauses.Poll = 5;
    pauses.Folder = pauses.File = pauses.Progress = 0;
    Engine->SetPauses(pauses);
    Engine->SetLogFilename("c:\\Log.Txt");
    Engine->SetErrorFilename("c:\\Error.Txt");
    Engine->OnLogEvent = [this](TObject*, const std::string& Text) {
      std::lock_guard lock(FMutex);
      Log.push_back(Text);
    };
    Engine->OnErrorEvent = [this](TObject*, const std::string& Text) {
      std::lock_guard lock(FMutex);
      Errors.push_back(Text);
    };
    Engine->OnAfterBackup = [this](TObject*, TVxThreadActiveTask* Task) {
      std::lock_guard lock(FMutex);
      Finished.push_back(Task->Name());
      FChanged.notify_all();
    };
  }
  ~WorkerTest() override {
    Engine.reset();
    SetPowerManager(FPreviousPower);
    SetWindowSystem(FPreviousWindows);
  }

  // A file below the mapped drive C, with its last write at the given time.
  void Put(const std::string& Name, const std::string& Bytes, TDateTime Written = At(2024, 3, 1, 8, 0)) {
    const std::string path = Dir.File("c/" + Name);
    fs::create_directories(fs::path(path).parent_path());
    WriteFileBytes(path, Bytes);
    FileSetDate(path, DateTimeToFileDate(Written));
  }
  std::string Disk(const std::string& Name) { return Dir.File("c/" + Name); }

  TVxThreadSaveTask* AddSet(const std::string& Name) {
    TVxThreadSaveTask* set = Engine->Saving()->Add();
    set->SetName(Name);
    return set;
  }

  // Starts the worker (once) and waits until Count runs have ended.
  void RunUntil(std::size_t Count) {
    Engine->Resume();
    std::unique_lock lock(FMutex);
    ASSERT_TRUE(FChanged.wait_for(lock, std::chrono::seconds(60), [&] { return Finished.size() >= Count; }))
        << "runs ended: " << Finished.size();
  }
  std::vector<std::string> LogSince(std::size_t From) {
    std::lock_guard lock(FMutex);
    return std::vector<std::string>(Log.begin() + static_cast<long>(From), Log.end());
  }
  std::size_t LogSize() {
    std::lock_guard lock(FMutex);
    return Log.size();
  }
  std::string History() { return ReadFileBytes(Dir.File("prog/arkiva_tests.Ini")); }

  TempDir Dir;
  ScopedEnv DriveC{"VX_DRIVE_C", Dir.File("c")};
  ScopedEnv ProgramDir{"VX_PROGRAM_DIR", Dir.File("prog")};
  TFixedClock Clock{At(2024, 3, 5, 14, 7)};
  TFakeServiceManager Services;
  TFakeServiceManager::Scope ServicesScope{Services};
  TPowerWatch Power;
  TFakeWindowSystem Windows;
  std::unique_ptr<TVxThreadSave> Engine;

  std::mutex FMutex;
  std::condition_variable FChanged;
  std::vector<std::string> Log, Errors, Finished;

 private:
  TPowerManager* FPreviousPower;
  TWindowSystem* FPreviousWindows;
};

std::set<std::string> NamesIn(const std::string& Archive) {
  std::set<std::string> names;
  for (const auto& entry : PythonZipListing(Archive).Entries) names.insert(entry.Name);
  return names;
}

std::size_t Count(const std::vector<std::string>& Lines, const std::string& Prefix) {
  std::size_t n = 0;
  for (const std::string& line : Lines) n += line.rfind(Prefix, 0) == 0;
  return n;
}

// --- The main road: a zip set and a copy set, complete and then updated ----------

TEST_F(WorkerTest, ZipAndCopySetsCompleteThenUpdated) {
  Put("adat/a.txt", "alpha");
  Put("adat/b.dbf", std::string(200000, 'b'));
  Put("adat/sub/c.txt", "gamma");
  Put("adat/sub/x.tmp", "temporary");
  Put("adat/tmp/skip.dat", "excluded folder");
  Put("adat/.rejtett", "hidden");
  Put("adat/gone.txt", "will be deleted");
  ASSERT_EQ(::mkfifo(Disk("adat/pipe").c_str(), 0600), 0);
  fs::create_directory_symlink(Disk("adat"), Disk("adat/sub/loop"));
  Windows.AddWindow("Notepad", "Untitled - Notepad");

  // The zip set: work folder, duplicate, its own log and error files, a
  // before and after actions, and a source that is not there.
  TVxThreadSaveTask* zip = AddSet("Napi");
  TVxThreadDefineOutput* out = zip->DefineOutput();
  out->SetTemp("c:\\work");
  out->SetDuplicateFolder("c:\\dup\\");
  out->SetCreateLogFile(true);
  out->SetCreateErrorFile(true);
  zip->AddFiles()->Add()->SetName("C:\\adat");
  zip->AddFiles()->Add()->SetName("C:\\nincs");
  zip->ExtractFiles()->Add()->SetName("*.tmp");
  zip->ExtractFiles()->Add()->SetName("C:\\adat\\tmp");
  zip->BeginFuncList()->Add()->SetName("Stop_Service;Spooler");
  zip->EndFuncList()->Add()->SetName("Shutdown");
  zip->EndFuncList()->Add()->SetName("Start_Service;Spooler");
  zip->EndFuncList()->Add()->SetName("Close;Notepad");
  // The update run of the copy set comes from its schedule entry.
  TVxThreadSaveTask* copy = AddSet("Masolat");
  copy->DefineOutput()->SetPackMode(tmCopy);
  copy->DefineOutput()->SetOutputFolder("c:\\copies");
  TVxThreadSaveFile* source = copy->AddFiles()->Add();
  source->SetName("C:\\adat\\*.txt");
  source->SetHidden(false);
  source->SetSubDir(false);
  TVxThreadSaveTimering* entry = copy->TimerList()->Add();
  entry->SetName("Este");
  entry->SetUpdateSaving(true);
  entry->SetTime(EncodeTime(14, 30, 0, 0));
  entry->SetExtendedSaving(true);
  entry->DefineOutput()->Assign(copy->DefineOutput());
  entry->DefineOutput()->SetFileName("Masolat");

  zip->RunNow();
  copy->RunNow();
  RunUntil(2);
  EXPECT_EQ(Finished, (std::vector<std::string>{"Masolat", "Napi"}));  // the later set first

  // The zip: complete, checked by the independent readers.
  const std::string archive = Disk("mentes/Napi.Zip");
  EXPECT_EQ(UnzipTest(archive).ExitCode, 0) << UnzipTest(archive).Output;
  const std::set<std::string> expected = {"C/adat/a.txt", "C/adat/b.dbf", "C/adat/sub/c.txt", "C/adat/.rejtett",
                                          "C/adat/gone.txt"};
  std::set<std::string> files;
  for (const std::string& name : NamesIn(archive))
    if (name.back() != '/') files.insert(name);
  EXPECT_EQ(files, expected);
  EXPECT_TRUE(PythonZipListing(archive).Ok) << PythonZipListing(archive).Error;
  EXPECT_EQ(ReadFileBytes(Disk("dup/Napi.Zip")), ReadFileBytes(archive));
  // The run's log and errors beside the archive and the duplicate, none in the work folder.
  EXPECT_TRUE(fs::is_empty(Disk("work")));
  for (const char* name : {"mentes/Napi.Log", "mentes/Napi.Err", "dup/Napi.Log", "dup/Napi.Err"})
    EXPECT_TRUE(fs::exists(Disk(name))) << name;
  const std::string runLog = ReadFileBytes(Disk("mentes/Napi.Log"));
  EXPECT_NE(runLog.find(" - Pre -Stop_Service;Spooler\r\n"), std::string::npos) << runLog;
  EXPECT_NE(runLog.find(" - Skip special file -C:\\adat\\pipe\r\n"), std::string::npos);
  EXPECT_NE(runLog.find(" - Skip link loop -C:\\adat\\sub\\loop\r\n"), std::string::npos);
  EXPECT_NE(runLog.find(" - Zip copy in temp -c:\\mentes\\Napi.Zip\r\n"), std::string::npos);
  EXPECT_NE(runLog.find(" - Duplicate -c:\\dup\\Napi.Zip\r\n"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(Disk("mentes/Napi.Err")).substr(20), "A(z) C:\\nincs nem található.\r\n");
  EXPECT_NE(ReadFileBytes(Disk("Error.Txt")).find("A(z) C:\\nincs nem található."), std::string::npos);
  const std::string programLog = ReadFileBytes(Disk("Log.Txt"));
  EXPECT_EQ(programLog.substr(0, 20), "2024.03.05 14:07:00 ");
  EXPECT_NE(programLog.find(std::string(74, '-') + "\r\n2024.03.05 14:07:00 Napi\r\n"), std::string::npos);
  EXPECT_NE(programLog.find("- Copy End -"), std::string::npos);

  // The actions ran on the fakes; the shutdown came after the history line.
  EXPECT_EQ(Services.StateOf("Spooler"), SERVICE_RUNNING);
  EXPECT_EQ(Services.Requests(), (std::vector<std::string>{"control1:Spooler", "control3:Spooler", "start:Spooler"}));
  EXPECT_EQ(Windows.Closed().size(), 1u);
  EXPECT_EQ(Power.Calls(), (std::vector<unsigned>{EWX_SHUTDOWN | EWX_FORCE}));
  EXPECT_NE(Power.HistoryAtExit.find("History=Ok;2024.03.05;14:07;Global;c:\\mentes\\Napi.Zip"), std::string::npos)
      << Power.HistoryAtExit;

  // The copies mirror the source under the drive letter; a finished copy run is Ok.
  EXPECT_EQ(ReadFileBytes(Disk("copies/C/adat/a.txt")), "alpha");
  EXPECT_EQ(FileAge(Disk("copies/C/adat/a.txt")), FileAge(Disk("adat/a.txt")));
  EXPECT_TRUE(fs::exists(Disk("copies/C/adat/gone.txt")));
  EXPECT_FALSE(fs::exists(Disk("copies/C/adat/b.dbf")));
  EXPECT_FALSE(fs::exists(Disk("copies/C/adat/sub")));
  EXPECT_EQ(History(), "[Masolat]\r\nHistory=Ok;2024.03.05;14:07;Global;c:\\copies\\Masolat.Zip\r\n\r\n"
                       "[Napi]\r\nHistory=Ok;2024.03.05;14:07;Global;c:\\mentes\\Napi.Zip\r\n\r\n");

  // --- Change, add and delete; the copy set's schedule fires an update run.
  Put("adat/a.txt", "alpha, changed", At(2024, 3, 5, 9, 0));
  Put("adat/new.txt", "new file");
  fs::remove(Disk("adat/gone.txt"));
  const std::size_t mark = LogSize();
  Clock.Set(At(2024, 3, 5, 14, 31));
  RunUntil(3);
  const std::vector<std::string> lines = LogSince(mark);
  EXPECT_EQ(Count(lines, "- Overwrite-"), 1u);
  EXPECT_EQ(Count(lines, "- Copy -C:\\adat\\new.txt"), 1u);
  EXPECT_EQ(Count(lines, "- Copy -"), 2u);  // the mode's opening line and the new file; nothing else
  EXPECT_EQ(ReadFileBytes(Disk("copies/C/adat/a.txt")), "alpha, changed");
  EXPECT_NE(History().find("History=Ok;2024.03.05;14:31;Update;c:\\copies\\Masolat.Zip\r\n"), std::string::npos)
      << History();
  // The entry fired once: its next run is tomorrow.
  EXPECT_EQ(Engine->Saving()->Items(1)->FiredTimerIndex(), -1);
}

TEST_F(WorkerTest, AnUpdateZipRunAddsWhatChangedToTheSameArchive) {
  Put("adat/a.txt", "alpha");
  Put("adat/b.txt", "beta");
  Put("adat/c.txt", "gamma");
  TVxThreadSaveTask* set = AddSet("Heti");
  set->DefineOutput()->SetFileName("Heti");
  set->AddFiles()->Add()->SetName("C:\\adat");
  TVxThreadSaveTimering* entry = set->TimerList()->Add();
  entry->SetName("Szombat");
  entry->SetTime(EncodeTime(15, 0, 0, 0));
  entry->SetUpdateSaving(true);

  // An update run without a complete one before it runs complete.
  Clock.Set(At(2024, 3, 5, 15, 1));
  RunUntil(1);
  EXPECT_NE(History().find("History=Ok;2024.03.05;15:01;Global;c:\\mentes\\Heti.Zip"), std::string::npos);
  const std::string archive = Disk("mentes/Heti.Zip");
  EXPECT_EQ(NamesIn(archive).size(), 5u);  // C/, C/adat/ and three files

  Put("adat/b.txt", "beta, changed", At(2024, 3, 4, 9, 0));
  Put("adat/d.txt", "delta");
  fs::remove(Disk("adat/c.txt"));
  const std::size_t mark = LogSize();
  Clock.Set(At(2024, 3, 6, 15, 1));
  RunUntil(2);
  const std::vector<std::string> lines = LogSince(mark);
  EXPECT_EQ(Count(lines, "- Zip open by updated -"), 1u);
  EXPECT_EQ(Count(lines, "- Zip Update -C:\\adat\\b.txt"), 1u);
  EXPECT_EQ(Count(lines, "- Zip Add New File -C:\\adat\\d.txt"), 1u);
  EXPECT_EQ(Count(lines, "- Zip Add"), 1u) << ::testing::PrintToString(lines);
  EXPECT_NE(History().find("History=Ok;2024.03.06;15:01;Update;c:\\mentes\\Heti.Zip"), std::string::npos);
  EXPECT_EQ(UnzipTest(archive).ExitCode, 0);
  const auto listing = PythonZipListing(archive);
  ASSERT_TRUE(listing.Ok) << listing.Error;
  for (const auto& e : listing.Entries) {
    if (e.Name == "C/adat/b.txt") {
      EXPECT_EQ(e.Size, 13u);
    }
  }
  EXPECT_EQ(NamesIn(archive), (std::set<std::string>{"C/", "C/adat/", "C/adat/a.txt", "C/adat/b.txt",
                                                      "C/adat/c.txt", "C/adat/d.txt"}));
}

TEST_F(WorkerTest, AWorkFolderThatIsTheOutputFolderKeepsTheArchiveAndItsLog) {
  // The work archive is then the final archive itself (written in the
  // other letter case too): copying it out has nothing to do, and removing
  // the work copy would remove the backup.
  Put("adat/a.txt", "alpha");
  Put("mentes/placeholder", "");
  TVxThreadSaveTask* set = AddSet("Napi");
  set->DefineOutput()->SetTemp("C:\\MENTES");
  set->DefineOutput()->SetCreateLogFile(true);
  set->AddFiles()->Add()->SetName("C:\\adat");
  set->RunNow();
  RunUntil(1);
  EXPECT_TRUE(Errors.empty()) << ::testing::PrintToString(Errors);
  const std::string archive = Disk("mentes/Napi.Zip");
  ASSERT_TRUE(fs::exists(archive));
  EXPECT_EQ(UnzipTest(archive).ExitCode, 0);
  EXPECT_NE(ReadFileBytes(Disk("mentes/Napi.Log")).find(" - Zip Close -\r\n"), std::string::npos);
  EXPECT_NE(History().find("History=Ok;2024.03.05;14:07;Global;c:\\mentes\\Napi.Zip"), std::string::npos);
}

// --- Stopping ---------------------------------------------------------------------------------

TEST_F(WorkerTest, AStopInTheBeforeActionsSkipsTheRestAndKeepsOlderArchives) {
  Put("adat/a.txt", "alpha");
  Put("mentes/Napi.Zip", "an archive of an earlier run");
  TVxThreadSaveTask* set = AddSet("Napi");
  set->AddFiles()->Add()->SetName("C:\\adat");
  set->BeginFuncList()->Add()->SetName("Pause;0");
  set->EndFuncList()->Add()->SetName("Shutdown");
  Engine->OnActionBeginFunc = [this](TObject*, TVxThreadActiveTask*, TVxThreadSaveFunc*) { Engine->Stop(); };
  bool saved = false;
  Engine->OnBeforeSave = [&](TObject*, TVxThreadActiveTask*) { saved = true; };
  set->RunNow();
  RunUntil(1);
  EXPECT_FALSE(saved);
  const std::vector<std::string> lines = LogSince(0);
  EXPECT_EQ(Count(lines, "- Stop -"), 1u);
  EXPECT_EQ(Count(lines, "- Post -"), 0u);
  EXPECT_EQ(ReadFileBytes(Disk("mentes/Napi.Zip")), "an archive of an earlier run");
  EXPECT_TRUE(Power.Calls().empty());
  EXPECT_NE(History().find("History=Stopped;2024.03.05;14:07;Global;c:\\mentes\\Napi.Zip"), std::string::npos);
}

TEST_F(WorkerTest, AStopDuringCompressionAddsNoFurtherFileAndLeavesTheArchiveAsItWas) {
  Put("adat/a.bin", std::string(3 << 20, 'a'));
  Put("adat/b.bin", std::string(3 << 20, 'b'));
  TVxThreadSaveTask* set = AddSet("Napi");
  set->AddFiles()->Add()->SetName("C:\\adat");
  Engine->OnActionAddFile = [this](TObject*, TVxThreadActiveTask*) { Engine->Stop(); };
  set->RunNow();
  RunUntil(1);
  EXPECT_EQ(Errors, (std::vector<std::string>{"Stopped In compression"}));
  EXPECT_EQ(Count(LogSince(0), "- Zip Add -"), 1u);
  EXPECT_FALSE(fs::exists(Disk("mentes/Napi.Zip")));
  EXPECT_NE(History().find("History=Stopped;"), std::string::npos);
}

// --- Failures ----------------------------------------------------------------------------------

TEST_F(WorkerTest, FailingActionsAreReportedOnceAndTheRunGoesOn) {
  Put("adat/a.txt", "alpha");
  Services.AddService("Stuck", "Never starts", SERVICE_STOPPED);
  Services.Service("Stuck").PendingQueries = 1000000;
  Services.Service("Stuck").RisingCheckPoint = false;
  Services.Service("Stuck").Status.WaitHint = 5;
  SetServiceWaitTimeout(100);
  TVxThreadSaveTask* set = AddSet("Napi");
  set->AddFiles()->Add()->SetName("C:\\adat");
  set->BeginFuncList()->Add()->SetName("Stop_Service;Nincs");
  set->BeginFuncList()->Add()->SetName("Start_Service;Stuck");
  set->EndFuncList()->Add()->SetName("Close;Nothing");
  std::vector<std::string> ended;
  Engine->OnActionEndFunc = [&](TObject*, TVxThreadActiveTask*, TVxThreadSaveFunc* Func) {
    ended.push_back(Func->Name());
  };
  // A log file that cannot be written does not stop the run.
  Put("blocker", "a file where a folder should be");
  Engine->SetLogFilename("c:\\blocker\\Log.Txt");
  set->RunNow();
  RunUntil(1);
  SetServiceWaitTimeout(60000);
  ASSERT_EQ(Errors.size(), 2u);
  EXPECT_EQ(Errors[0], "Nincs ServiseName failed (The specified service does not exist as an installed service.) ");
  EXPECT_EQ(Errors[1].substr(0, 62), "Startservice failed (the service Stuck did not become running ");
  EXPECT_EQ(ended, (std::vector<std::string>{"Close;Nothing"}));
  EXPECT_TRUE(fs::exists(Disk("mentes/Napi.Zip")));
  EXPECT_NE(History().find("History=Ok;"), std::string::npos);
}

// Destroying terminates the thread first: the pass takes the due set and
// skips all of it, as a terminated run does.
TEST_F(WorkerTest, AnEngineDestroyedUnstartedMakesOnePass) {
  Put("adat/a.txt", "alpha");
  TVxThreadSaveTask* set = AddSet("Napi");
  set->AddFiles()->Add()->SetName("C:\\adat");
  set->RunNow();
  bool terminated = false;
  Engine->OnTerminate = [&](TObject*) { terminated = true; };
  Engine.reset();
  EXPECT_TRUE(terminated);
  EXPECT_EQ(Finished, (std::vector<std::string>{"Napi"}));
  EXPECT_FALSE(fs::exists(Disk("mentes/Napi.Zip")));
  EXPECT_NE(History().find("History=Stopped;"), std::string::npos);
}

TEST_F(WorkerTest, TheSetListRoundTripsThroughTheSettingsFile) {
  TVxThreadSaveTask* set = AddSet("Napi");
  set->AddFiles()->Add()->SetName("C:\\adat");
  set->EndFuncList()->Add()->SetName("Restart");
  set->TimerList()->Add()->SetTimerType(ttWeek);
  Engine->SaveToFile("c:\\sets.xml");
  EXPECT_EQ(ReadFileBytes(Disk("sets.xml")).substr(0, 38), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  TVxThreadSave other(nullptr);
  other.SetPauses(Engine->Pauses());
  other.LoadFromFile("c:\\sets.xml");
  ASSERT_EQ(other.Saving()->Count(), 1);
  EXPECT_EQ(other.Saving()->Items(0)->EndFuncList()->Items(0)->FuncType(), seRestart);
  EXPECT_EQ(other.Saving()->Items(0)->TimerList()->Items(0)->TimerType(), ttWeek);
  // A document of another kind leaves the sets as they were.
  WriteFileBytes(Disk("other.xml"), "<Other><Item Name=\"x\"/></Other>");
  other.LoadFromFile("c:\\other.xml");
  EXPECT_EQ(other.Saving()->Count(), 1);
}

}  // namespace
}  // namespace vx
