// The backup worker on real files: sets built in code run on the worker
// thread against the fakes of services, power and windows; the archives are
// checked with Info-ZIP's unzip and Python's zipfile, and the copies, the
// log and error files and the history with our own eyes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "arkiva/FakeServiceManager.h"
#include "arkiva/PowerManager.h"
#include "arkiva/VxService.h"
#include "arkiva/VxThreadSave.h"
#include "arkiva/WindowSystem.h"
#include "arkiva/tests/ZipTestSupport.h"
#include "rtl/DateTime.h"
#include "rtl/FileHandles.h"
#include "rtl/Files.h"
#include "rtl/OSErrors.h"
#include "rtl/SingleInstance.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using vx::testing::Crc32Of;
using vx::testing::ObeyFilePermissions;
using vx::testing::PythonZipListing;
using vx::testing::RandomBytes;
using vx::testing::ReadFileBytes;
using vx::testing::ScopedEnv;
using vx::testing::TempDir;
using vx::testing::TSmallDisk;
using vx::testing::UnzipTest;
using vx::testing::WriteFileBytes;

TDateTime At(int Y, int M, int D, int H, int N) { return EncodeDate(Y, M, D) + EncodeTime(H, N, 0, 0); }

// UTF-8 text: the names files have on the disk (narrow literals are code page 1250).
std::string U8(const char8_t* S) { return reinterpret_cast<const char*>(S); }

// Notes, when asked to end the session, whether the run's history line was
// written by then.
class TPowerWatch : public TFakePowerManager {
 public:
  std::string HistoryFile;
  std::string HistoryAtExit;
  bool ExitWindows(unsigned Flags, std::string& Error) override {
    HistoryAtExit = ReadFileBytes(HistoryFile);
    return TFakePowerManager::ExitWindows(Flags, Error);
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
    NewEngine();
  }
  // Engine := a worker of its own (as another program's), not started yet,
  // whose logs and runs the fixture's lists gather.
  void NewEngine() {
    Engine = std::make_unique<TVxThreadSave>(nullptr);
    TVxSavePauses pauses;
    pauses.Poll = pauses.Busy = 5;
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
  // A set of C:\adat whose schedule entry (15:00) makes update runs that
  // extend its archive, mentes\<Name>.Zip; one that finds no complete run
  // before it runs complete.
  TVxThreadSaveTask* AddUpdateSet(const std::string& Name) {
    TVxThreadSaveTask* set = AddSet(Name);
    set->DefineOutput()->SetFileName(Name);
    set->AddFiles()->Add()->SetName("C:\\adat");
    TVxThreadSaveTimering* entry = set->TimerList()->Add();
    entry->SetTime(EncodeTime(15, 0, 0, 0));
    entry->SetUpdateSaving(true);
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

// The work files of runs (their names start with "~Arkiva-") in a folder and below it.
std::vector<std::string> WorkFilesBelow(const std::string& Folder) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(Folder))
    if (e.path().filename().string().rfind("~Arkiva-", 0) == 0) found.push_back(e.path().string());
  return found;
}

// A chain of folders below Folder whose path grows longer than the system
// takes (PATH_MAX), built one folder at a time.
void MakeTooDeepFolders(const std::string& Folder) {
  fs::create_directories(Folder);
  int fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY);
  const std::string element(200, 'd');
  for (size_t length = Folder.size(); length <= 4300; length += element.size() + 1) {
    ASSERT_EQ(::mkdirat(fd, element.c_str(), 0755), 0);
    const int next = ::openat(fd, element.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
  }
  ::close(fd);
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
  // The source that names nothing is something the run was asked to save
  // and did not: the run is not recorded "Ok".
  EXPECT_EQ(Services.StateOf("Spooler"), SERVICE_RUNNING);
  EXPECT_EQ(Services.Requests(), (std::vector<std::string>{"control1:Spooler", "control3:Spooler", "start:Spooler"}));
  EXPECT_EQ(Windows.Closed().size(), 1u);
  EXPECT_EQ(Power.Calls(), (std::vector<unsigned>{EWX_SHUTDOWN | EWX_FORCE}));
  EXPECT_NE(Power.HistoryAtExit.find("History=Stopped;2024.03.05;14:07;Global;c:\\mentes\\Napi.Zip"),
            std::string::npos)
      << Power.HistoryAtExit;

  // The copies mirror the source under the drive letter; a finished copy run is Ok.
  EXPECT_EQ(ReadFileBytes(Disk("copies/C/adat/a.txt")), "alpha");
  EXPECT_EQ(FileAge(Disk("copies/C/adat/a.txt")), FileAge(Disk("adat/a.txt")));
  EXPECT_TRUE(fs::exists(Disk("copies/C/adat/gone.txt")));
  EXPECT_FALSE(fs::exists(Disk("copies/C/adat/b.dbf")));
  EXPECT_FALSE(fs::exists(Disk("copies/C/adat/sub")));
  EXPECT_EQ(History(), "[Masolat]\r\nHistory=Ok;2024.03.05;14:07;Global;c:\\copies\\Masolat.Zip\r\n\r\n"
                       "[Napi]\r\nHistory=Stopped;2024.03.05;14:07;Global;c:\\mentes\\Napi.Zip\r\n\r\n");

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

TEST_F(WorkerTest, AnUpdateRunDecidesOnceWhetherToPassAFileOver) {
  // The run looks at every file before it adds the first: a file written
  // after that look is passed over as the look decided, and its change is
  // the next run's.
  Put("adat/a.txt", "alpha");
  Put("adat/b.txt", "beta");
  AddUpdateSet("Heti");
  Clock.Set(At(2024, 3, 5, 15, 1));
  RunUntil(1);

  std::string touched;  // the file written while the run adds the other
  Engine->OnAfterAddFile = [&](TObject*, TVxThreadActiveTask* Task) {
    if (!touched.empty()) return;
    touched = Task->Current.Name == "C:\\adat\\a.txt" ? "b.txt" : "a.txt";
    Put("adat/" + touched, "changed", At(2024, 3, 6, 9, 0));
  };
  // The size each file has in the archive and the lines a run logs on adds.
  const std::string archive = Disk("mentes/Heti.Zip");
  auto sizes = [&] {
    std::map<std::string, uint64_t> found;
    for (const auto& e : PythonZipListing(archive).Entries) found[e.Name] = e.Size;
    return std::make_pair(found["C/adat/a.txt"], found["C/adat/b.txt"]);
  };
  auto run = [&](std::size_t Runs, TDateTime When) {
    const std::size_t mark = LogSize();
    Clock.Set(When);
    RunUntil(Runs);
    std::vector<std::string> adds;
    for (const std::string& line : LogSince(mark))
      if (line.rfind("- Zip Add", 0) == 0 || line.rfind("- Zip Update", 0) == 0) adds.push_back(line);
    return adds;
  };
  EXPECT_EQ(run(2, At(2024, 3, 6, 15, 1)), std::vector<std::string>{});
  ASSERT_FALSE(touched.empty());
  EXPECT_EQ(sizes(), std::make_pair(uint64_t{5}, uint64_t{4}));

  Engine->OnAfterAddFile = nullptr;
  EXPECT_EQ(run(3, At(2024, 3, 7, 15, 1)), std::vector<std::string>{"- Zip Update -C:\\adat\\" + touched});
  EXPECT_EQ(sizes(), touched == "a.txt" ? std::make_pair(uint64_t{7}, uint64_t{4})
                                        : std::make_pair(uint64_t{5}, uint64_t{7}));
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

// A stop while the next files are opened and read ahead (an update run
// over the archive of a complete one) leaves that archive as it was, no
// work file beside it and no file held open.
TEST_F(WorkerTest, AStopWhileFilesAreReadAheadLeavesTheArchiveAsItWas) {
  for (int i = 0; i < 300; ++i) Put("adat/f" + std::to_string(i) + ".txt", RandomBytes(3000 + i, i));
  AddUpdateSet("Heti");
  Clock.Set(At(2024, 3, 5, 15, 1));
  RunUntil(1);
  const std::string archive = Disk("mentes/Heti.Zip");
  const std::string before = ReadFileBytes(archive);
  ASSERT_EQ(NamesIn(archive).size(), 302u);

  for (int i = 0; i < 300; ++i)
    Put("adat/f" + std::to_string(i) + ".txt", RandomBytes(4000 + i, 1000 + i), At(2024, 3, 6, 9, 0));
  auto openFiles = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  const auto held = openFiles();
  int added = 0;
  Engine->OnAfterAddFile = [&](TObject*, TVxThreadActiveTask*) {
    if (++added == 3) Engine->Stop();
  };
  Clock.Set(At(2024, 3, 6, 15, 1));
  RunUntil(2);
  EXPECT_EQ(added, 3);
  EXPECT_TRUE(ReadFileBytes(archive) == before);
  EXPECT_TRUE(WorkFilesBelow(Disk("mentes")).empty());
  EXPECT_EQ(openFiles(), held);
  EXPECT_NE(History().find("History=Stopped;2024.03.06;15:01;Update;"), std::string::npos) << History();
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

// After-actions that fail, the shutdown among them (the session cannot be
// reached): the run stays "Ok", each failure is logged (the shutdown in
// Hungarian with the session's reason) and named to the run's end, which
// tells the user.
TEST_F(WorkerTest, FailedAfterActionsAreLoggedAndNamedToTheRunsEnd) {
  Put("adat/a.txt", "alpha");
  Power.SetPrivilege(TPowerManager::prFailed, "Not connected to D-Bus server");
  TVxThreadSaveTask* set = AddSet("Napi");
  set->AddFiles()->Add()->SetName("C:\\adat");
  set->EndFuncList()->Add()->SetName("Shutdown");
  set->EndFuncList()->Add()->SetName("Stop_Service;Nincs");
  std::vector<std::string> told;
  auto finished = Engine->OnAfterBackup;
  Engine->OnAfterBackup = [&](TObject* Sender, TVxThreadActiveTask* Task) {
    told = Task->AfterActionErrors;
    finished(Sender, Task);
  };
  set->RunNow();
  RunUntil(1);
  const std::string shutdown = "A számítógép nem kapcsolható ki: Not connected to D-Bus server";
  const std::string service = "Nincs ServiseName failed (The specified service does not exist as an installed service.) ";
  EXPECT_EQ(told, (std::vector<std::string>{service, shutdown}));
  EXPECT_EQ(Errors, told);
  for (const char* file : {"Error.Txt", "Log.Txt"})
    EXPECT_NE(ReadFileBytes(Disk(file)).find(" " + shutdown + "\r\n"), std::string::npos) << file;
  EXPECT_TRUE(Power.Calls().empty());
  EXPECT_NE(History().find("History=Ok;"), std::string::npos) << History();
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

// The pause between polls (3 s in the program) ends when the worker is
// told to end: a window closed meanwhile does not wait for it.
TEST_F(WorkerTest, AWorkerBetweenPollsEndsAtOnce) {
  Put("adat/a.txt", "alpha");
  TVxSavePauses pauses = Engine->Pauses();
  pauses.Poll = 60000;
  Engine->SetPauses(pauses);
  AddSet("Napi")->AddFiles()->Add()->SetName("C:\\adat");
  Engine->Saving()->FindTask("Napi")->RunNow();
  RunUntil(1);
  const auto start = std::chrono::steady_clock::now();
  Engine.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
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

// --- Runs side by side: the history and the set's lock ----------------------------------

// Another program writes its history lines (under the run files' lock) while
// a run goes on: the run adds its own line to the history as it is when the
// run ends, so the other lines stay, in the run's own section too.
TEST_F(WorkerTest, HistoryLinesWrittenMeanwhileStay) {
  Put("adat/a.txt", "alpha");
  WriteFileBytes(Dir.File("prog/arkiva_tests.Ini"), "[Napi]\r\nHistory=Ok;2024.03.01;08:00;Global;c:\\elso.Zip\r\n");
  TVxThreadSaveTask* set = AddSet("Napi");
  set->AddFiles()->Add()->SetName("C:\\adat");
  Engine->OnBeforeSave = [&](TObject*, TVxThreadActiveTask*) {
    TLockFileHolder lock(Dir.File("prog/arkiva_tests.Ini.lock"), true);
    ASSERT_TRUE(lock.Acquired());
    WriteFileBytes(Dir.File("prog/arkiva_tests.Ini"),
                   "[Napi]\r\nHistory=Ok;2024.03.01;08:00;Global;c:\\elso.Zip\r\n"
                   "History=Stopped;2024.03.05;14:06;Global;c:\\masik.Zip\r\n\r\n"
                   "[Heti]\r\nHistory=Ok;2024.03.05;14:06;Global;c:\\heti.Zip\r\n");
  };
  set->RunNow();
  RunUntil(1);
  EXPECT_EQ(History(),
            "[Napi]\r\nHistory=Ok;2024.03.01;08:00;Global;c:\\elso.Zip\r\n"
            "History=Stopped;2024.03.05;14:06;Global;c:\\masik.Zip\r\n"
            "History=Ok;2024.03.05;14:07;Global;c:\\mentes\\Napi.Zip\r\n\r\n"
            "[Heti]\r\nHistory=Ok;2024.03.05;14:06;Global;c:\\heti.Zip\r\n");
}

// A set runs once at a time: a second start while it runs (here from a
// second engine, as from another program) waits for it, says so, and runs
// after it; a third that is stopped while it waits ends "Stopped" without
// touching the running one's archive.
TEST_F(WorkerTest, ASecondStartOfARunningSetWaitsForIt) {
  Put("adat/a.txt", "alpha");
  TVxThreadSaveTask* set = AddSet("Napi");
  set->AddFiles()->Add()->SetName("C:\\adat");
  bool released = false;
  Engine->OnBeforeSave = [&](TObject*, TVxThreadActiveTask*) {
    std::unique_lock lock(FMutex);
    Finished.push_back("first saves");
    FChanged.notify_all();
    FChanged.wait(lock, [&] { return released; });
  };
  set->RunNow();
  Engine->Resume();
  auto waitFor = [&](const std::function<bool()>& Done) {
    std::unique_lock lock(FMutex);
    ASSERT_TRUE(FChanged.wait_for(lock, std::chrono::seconds(60), Done)) << ::testing::PrintToString(Finished);
  };
  auto has = [&](const std::string& Text) { return std::find(Finished.begin(), Finished.end(), Text) != Finished.end(); };
  waitFor([&] { return has("first saves"); });

  // Two more engines with the same set; each notes its waiting and its end.
  std::vector<std::unique_ptr<TVxThreadSave>> others;
  for (const std::string who : {"second", "third"}) {
    auto engine = std::make_unique<TVxThreadSave>(nullptr);
    engine->SetPauses(Engine->Pauses());
    engine->OnLogEvent = [this, who](TObject*, const std::string& Text) {
      std::lock_guard lock(FMutex);
      if (Text == "- Waiting for the set's other run -") Finished.push_back(who + " waits");
      FChanged.notify_all();
    };
    engine->OnBeforeBackup = [this, who](TObject*, TVxThreadActiveTask*) {
      std::lock_guard lock(FMutex);
      Finished.push_back(who + " begins");
    };
    engine->OnAfterBackup = [this, who](TObject*, TVxThreadActiveTask*) {
      std::lock_guard lock(FMutex);
      Finished.push_back(who + " ends");
      FChanged.notify_all();
    };
    engine->Saving()->Assign(Engine->Saving());
    engine->Saving()->Items(0)->RunNow();
    engine->Resume();
    others.push_back(std::move(engine));
  }
  waitFor([&] { return has("second waits") && has("third waits"); });
  others[1]->Stop();
  waitFor([&] { return has("third ends"); });
  {
    std::lock_guard lock(FMutex);
    released = true;
  }
  FChanged.notify_all();
  waitFor([&] { return has("Napi") && has("second ends"); });
  std::vector<std::string> order;
  {
    std::lock_guard lock(FMutex);
    order = Finished;
  }
  // The first run ("Napi") ended before the second began.
  EXPECT_LT(std::find(order.begin(), order.end(), "Napi"), std::find(order.begin(), order.end(), "second begins"))
      << ::testing::PrintToString(order);
  EXPECT_EQ(History(), "[Napi]\r\nHistory=Stopped;2024.03.05;14:07;Global;c:\\mentes\\Napi.Zip\r\n"
                       "History=Ok;2024.03.05;14:07;Global;c:\\mentes\\Napi.Zip\r\n"
                       "History=Ok;2024.03.05;14:07;Global;c:\\mentes\\Napi.Zip\r\n\r\n");
  EXPECT_EQ(NamesIn(Disk("mentes/Napi.Zip")), (std::set<std::string>{"C/", "C/adat/", "C/adat/a.txt"}));
  EXPECT_TRUE(Errors.empty()) << ::testing::PrintToString(Errors);
  // The lock files stay beside the history, for every user of the program to take.
  for (const std::string lock : {"prog/arkiva_tests.Ini.lock", "prog/arkiva_tests-NAPI.lock"}) {
    struct stat st {};
    ASSERT_EQ(::stat(Dir.File(lock).c_str(), &st), 0) << lock;
    EXPECT_EQ(st.st_mode & 0444, 0444u) << lock;
  }
}

// The lock files beside the history are open to every user of the folder,
// whatever the umask of the program that makes them (another user's runs
// and saves take them too). A set whose lock file cannot be opened does not
// run: it says why and ends "Stopped", and its before-actions, its saving
// and its archive never happen.
TEST_F(WorkerTest, LockFilesAreOpenToEveryoneAndASetWithoutItsLockDoesNotRun) {
  Put("adat/a.txt", "alpha");
  for (const char* name : {"Napi", "Heti"}) {
    TVxThreadSaveTask* set = AddSet(name);
    set->AddFiles()->Add()->SetName("C:\\adat");
    set->BeginFuncList()->Add()->SetName("Pause;0");
    set->RunNow();
  }
  // A link where Heti's lock file goes: the lock is never opened through one.
  const std::string hetiLock = Dir.File("prog/arkiva_tests-HETI.lock");
  ASSERT_EQ(::symlink(Dir.File("prog/elsewhere").c_str(), hetiLock.c_str()), 0);
  const mode_t mask = ::umask(077);
  RunUntil(2);
  ::umask(mask);
  for (const std::string lock : {"prog/arkiva_tests.Ini.lock", "prog/arkiva_tests-NAPI.lock"}) {
    struct stat st {};
    ASSERT_EQ(::stat(Dir.File(lock).c_str(), &st), 0) << lock;
    EXPECT_EQ(st.st_mode & 0777, 0666u) << lock;
  }
  EXPECT_EQ(History(), "[Heti]\r\nHistory=Stopped;2024.03.05;14:07;Global;c:\\mentes\\Heti.Zip\r\n\r\n"
                       "[Napi]\r\nHistory=Ok;2024.03.05;14:07;Global;c:\\mentes\\Napi.Zip\r\n\r\n");
  ASSERT_EQ(Errors.size(), 1u) << ::testing::PrintToString(Errors);
  EXPECT_EQ(Errors[0], "Cannot open the set's lock file \"" + hetiLock + "\". " + SysErrorMessage(ELOOP));
  EXPECT_FALSE(fs::exists(Disk("mentes/Heti.Zip")));
  EXPECT_TRUE(fs::exists(Disk("mentes/Napi.Zip")));
  EXPECT_EQ(Count(Log, "- Pre -"), 1u) << "Heti's before-action ran";
}

// The history and the log and error files are shared by every user of the
// program's folder, as their lock files are: whatever the umask of the run
// that makes them they are open to all, and the history's rewrite keeps
// that. Another user's run then writes its history line and its log and
// error lines beside the first user's, and goes as the first user's went.
TEST_F(WorkerTest, AnotherUsersRunWritesTheHistoryAndTheLogsWhateverTheUmask) {
  Put("adat/a.txt", "alpha");
  // The program's folder, and the drive with the output folder, are every
  // user's to write, as Arkiva's folder is.
  fs::create_directories(Disk("mentes"));
  for (const std::string& folder : {Dir.Path().string(), Dir.File("prog"), Dir.File("c"), Disk("mentes")})
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0) << folder;
  const std::string history = Dir.File("prog/arkiva_tests.Ini");
  auto Modes = [&] {
    std::string text;
    for (const std::string& file : {history, Disk("Log.Txt"), Disk("Error.Txt")}) {
      struct stat st {};
      char mode[8] = "none";
      if (::stat(file.c_str(), &st) == 0) std::snprintf(mode, sizeof mode, "%03o", st.st_mode & 0777);
      text += std::string(mode) + " ";
    }
    return text;
  };
  const std::string shared = "666 666 666 ";
  // A run of a set with a source that is not there (an error line) in a
  // worker of its own, as the program of the user in force runs it.
  auto Run = [&](const std::string& Name) {
    NewEngine();
    TVxThreadSaveTask* set = AddSet(Name);
    set->AddFiles()->Add()->SetName("C:\\adat");
    set->AddFiles()->Add()->SetName("C:\\nincs");
    set->RunNow();
    RunUntil(Finished.size() + 1);
    Engine.reset();
  };
  auto AsHeti = [](std::string Text) {
    for (std::size_t at; (at = Text.find("Napi")) != std::string::npos;) Text.replace(at, 4, "Heti");
    return Text;
  };
  const struct {
    const char* what;
    mode_t umask;
  } cases[] = {{"umask 077", 077}, {"umask 022", 022}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& file : {history, Disk("Log.Txt"), Disk("Error.Txt")}) fs::remove(file);
    Errors.clear();
    const mode_t mask = ::umask(c.umask);
    Run("Napi");
    ::umask(mask);
    EXPECT_EQ(Modes(), shared);
    const std::string first = History(), log = ReadFileBytes(Disk("Log.Txt")), errors = ReadFileBytes(Disk("Error.Txt"));
    const std::vector<std::string> told = Errors;
    Errors.clear();
    {
      vx::testing::AsAnotherUser other;
      if (!other.Active()) GTEST_SKIP() << "no second user to be had without root";
      Run("Heti");
    }
    EXPECT_EQ(Errors, told);
    EXPECT_EQ(History(), first + AsHeti(first));
    EXPECT_EQ(ReadFileBytes(Disk("Log.Txt")), log + AsHeti(log));
    EXPECT_EQ(ReadFileBytes(Disk("Error.Txt")), errors + errors);
    // Written anew by the other user, and still open to the first.
    struct stat st {};
    ASSERT_EQ(::stat(history.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(Modes(), shared);
  }
}

// --- What a run saves, and when it may say "Ok" ---------------------------------------------

// A zip run whose archive cannot be written (the disk is full) ends at once
// as failed: the archive keeps what it held, its work file goes, and the
// error names the archive with the system's reason. Smaller files that would
// still fit are not added to a cut archive. An update run, which starts by
// copying the archive, fails the same way, once.
TEST_F(WorkerTest, AFullDiskEndsAZipRunAndLeavesTheArchiveAsItWas) {
  Put("adat/a.txt", "alpha");
  Put("adat/big.bin", RandomBytes(700 << 10, 1));
  fs::create_directories(Disk("mentes"));
  TSmallDisk disk(Disk("mentes"), 1 << 20);
  TVxThreadSaveTask* set = AddSet("Napi");
  set->DefineOutput()->SetFileName("Napi");
  set->AddFiles()->Add()->SetName("C:\\adat");
  TVxThreadSaveTimering* entry = set->TimerList()->Add();
  entry->SetName("Este");
  entry->SetTime(EncodeTime(15, 0, 0, 0));
  entry->SetUpdateSaving(true);
  set->RunNow();
  RunUntil(1);
  ASSERT_TRUE(Errors.empty()) << ::testing::PrintToString(Errors);
  const std::string archive = Disk("mentes/Napi.Zip");
  const std::string good = ReadFileBytes(archive);

  Put("adat/huge.bin", RandomBytes(600 << 10, 2));
  Put("adat/z.txt", "small enough to fit");
  const std::size_t mark = LogSize();
  set->RunNow();
  RunUntil(2);
  EXPECT_EQ(Count(LogSince(mark), "- Zip Add -C:\\adat\\z.txt"), 0u);
  Put("adat/a.txt", "alpha, changed", At(2024, 3, 5, 9, 0));
  Clock.Set(At(2024, 3, 5, 15, 1));
  RunUntil(3);

  const std::string full = "Cannot write file \"c:\\mentes\\Napi.Zip\". " + SysErrorMessage(disk.FullError());
  EXPECT_EQ(Errors, (std::vector<std::string>{full, full}));
  EXPECT_EQ(ReadFileBytes(archive), good);
  EXPECT_EQ(WorkFilesBelow(Disk("mentes")), std::vector<std::string>{});
  EXPECT_EQ(History(), "[Napi]\r\nHistory=Ok;2024.03.05;14:07;Global;c:\\mentes\\Napi.Zip\r\n"
                       "History=Stopped;2024.03.05;14:07;Global;c:\\mentes\\Napi.Zip\r\n"
                       "History=Stopped;2024.03.05;15:01;Update;c:\\mentes\\Napi.Zip\r\n\r\n");
}

// A copy is written beside its target under a work name and takes the
// target's place only when whole: a copy that does not fit leaves the earlier
// copy as it was. The other files are still copied; the run is not "Ok".
TEST_F(WorkerTest, AFullDiskLeavesTheEarlierCopyWhole) {
  const std::string older = RandomBytes(300 << 10, 1), newer = RandomBytes((1 << 20) + 4096, 2);
  Put("adat/a.txt", "alpha");
  Put("adat/big.bin", older);
  Put("next/big.bin", newer, At(2024, 3, 5, 9, 0));  // written before the limit holds
  fs::create_directories(Disk("copies"));
  TSmallDisk disk(Disk("copies"), 1 << 20);
  TVxThreadSaveTask* set = AddSet("Masolat");
  set->DefineOutput()->SetPackMode(tmCopy);
  set->DefineOutput()->SetOutputFolder("c:\\copies");
  set->AddFiles()->Add()->SetName("C:\\adat");
  set->RunNow();
  RunUntil(1);
  ASSERT_TRUE(Errors.empty()) << ::testing::PrintToString(Errors);

  fs::rename(Disk("next/big.bin"), Disk("adat/big.bin"));
  Put("adat/a.txt", "alpha, changed", At(2024, 3, 5, 9, 0));
  set->RunNow();
  RunUntil(2);
  EXPECT_EQ(Errors, (std::vector<std::string>{"Cannot write file \"c:\\copies\\C\\adat\\big.bin\". " +
                                              SysErrorMessage(disk.FullError())}));
  EXPECT_EQ(ReadFileBytes(Disk("copies/C/adat/big.bin")), older);
  EXPECT_EQ(ReadFileBytes(Disk("copies/C/adat/a.txt")), "alpha, changed");
  EXPECT_EQ(FileAge(Disk("copies/C/adat/a.txt")), FileAge(Disk("adat/a.txt")));
  EXPECT_EQ(WorkFilesBelow(Disk("copies")), std::vector<std::string>{});
  EXPECT_NE(History().find("History=Stopped;2024.03.05;14:07;Global;c:\\copies\\Masolat.Zip"), std::string::npos)
      << History();
}

// Names that differ only in letter case are two files on Linux, and names
// that code page 1250 cannot hold (or that are no UTF-8 at all) are files
// too: each is saved under its own name, in the archive and as a copy, and
// the log shows which one it was.
TEST_F(WorkerTest, EveryFileIsSavedUnderItsOwnName) {
  struct File {
    std::string Disk, Content, Zipped, Logged;
  };
  const std::vector<File> files = {
      {"upper.txt", "small letters", "upper.txt", "upper.txt"},
      {"UPPER.TXT", "capitals", "UPPER.TXT", "UPPER.TXT"},
      {U8(u8"ő.txt"), "small ő", U8(u8"ő.txt"), "ő.txt"},
      {U8(u8"Ő.txt"), "capital Ő", U8(u8"Ő.txt"), "Ő.txt"},
      {U8(u8"Отчет.txt"), "Cyrillic", U8(u8"Отчет.txt"), "<U+041E><U+0442><U+0447><U+0435><U+0442>.txt"},
      {U8(u8"報告.txt"), "CJK", U8(u8"報告.txt"), "<U+5831><U+544A>.txt"},
      {U8(u8"😀.txt"), "emoji", U8(u8"😀.txt"), "<U+1F600>.txt"},
      {"caf\xE9.txt", "Latin-1 bytes", U8(u8"cafÚ.txt"), "caf<xE9>.txt"},  // read back as code page 852
      {"??.txt", "question marks", "??.txt", "??.txt"},
      {U8(u8"Ŝ/x.txt"), "in a folder the code page lacks", U8(u8"Ŝ/x.txt"), "<U+015C>\\x.txt"},
  };
  for (const File& f : files) Put("adat/" + f.Disk, f.Content);
  TVxThreadSaveTask* zip = AddSet("Napi");
  zip->AddFiles()->Add()->SetName("C:\\adat");
  TVxThreadSaveTask* copy = AddSet("Masolat");
  copy->DefineOutput()->SetPackMode(tmCopy);
  copy->DefineOutput()->SetOutputFolder("c:\\copies");
  copy->AddFiles()->Add()->SetName("C:\\adat");
  zip->RunNow();
  copy->RunNow();
  RunUntil(2);
  EXPECT_TRUE(Errors.empty()) << ::testing::PrintToString(Errors);

  const std::string archive = Disk("mentes/Napi.Zip");
  EXPECT_EQ(UnzipTest(archive).ExitCode, 0) << UnzipTest(archive).Output;
  const auto listing = PythonZipListing(archive);
  ASSERT_TRUE(listing.Ok) << listing.Error;
  std::map<std::string, uint32_t> crcs;
  for (const auto& e : listing.Entries) crcs[e.Name] = e.Crc;
  const std::vector<std::string> lines = LogSince(0);
  for (const File& f : files) {
    SCOPED_TRACE(f.Logged);
    ASSERT_EQ(crcs.count("C/adat/" + f.Zipped), 1u);
    EXPECT_EQ(crcs["C/adat/" + f.Zipped], Crc32Of(f.Content));
    EXPECT_EQ(ReadFileBytes(Disk("copies/C/adat/" + f.Disk)), f.Content);
    EXPECT_EQ(Count(lines, "- Zip Add -C:\\adat\\" + f.Logged), 1u);
    EXPECT_EQ(Count(lines, "- Copy -C:\\adat\\" + f.Logged), 1u);
  }
  EXPECT_EQ(History(), "[Masolat]\r\nHistory=Ok;2024.03.05;14:07;Global;c:\\copies\\Masolat.Zip\r\n\r\n"
                       "[Napi]\r\nHistory=Ok;2024.03.05;14:07;Global;c:\\mentes\\Napi.Zip\r\n\r\n");
}

// A settings file whose source entry names a folder that code page 1250
// cannot hold: the run looks for that very name, does not find it, says so
// and is not "Ok". Read as "?" the name would turn into a mask that saves
// the parent folder's other files instead and calls the run "Ok".
TEST_F(WorkerTest, ASourceNamedOutsideTheCodePageIsNotTakenForAMask) {
  const std::string greek = U8(u8"Ελληνικά");
  Put("src/" + greek + "/a.txt", "alpha");
  Put("src/levelek", "letters");
  WriteFileBytes(Disk("sets.xml"), "<Saving><Item Name=\"Napi\"><AddFiles><Item Name=\"C:\\src\\" + greek +
                                       "\"/></AddFiles></Item></Saving>");
  Engine->LoadFromFile("c:\\sets.xml");
  ASSERT_EQ(Engine->Saving()->Count(), 1);
  Engine->Saving()->Items(0)->RunNow();
  RunUntil(1);
  EXPECT_EQ(Errors, (std::vector<std::string>{
                        "A(z) C:\\src\\<U+0395><U+03BB><U+03BB><U+03B7><U+03BD><U+03B9><U+03BA><U+03AC> nem található."}));
  EXPECT_EQ(NamesIn(Disk("mentes/Napi.Zip")), std::set<std::string>{});
  EXPECT_NE(History().find("History=Stopped;"), std::string::npos) << History();
}

// A settings file whose output, work or duplicate folder is named in letters
// that code page 1250 cannot hold: the program reads the name with them
// written out, a new folder of that spelling; a folder dialog's name stored
// with "?" in their place is another. Each run refuses its folder, naming it
// so, writes nothing anywhere and is not "Ok".
TEST_F(WorkerTest, AFolderToWriteIntoNamedOutsideTheCodePageIsRefused) {
  const std::string greek = U8(u8"Ελληνικά");
  const std::string shown = "C:\\<U+0395><U+03BB><U+03BB><U+03B7><U+03BD><U+03B9><U+03BA><U+03AC>";
  Put("adat/a.txt", "alpha");
  fs::create_directories(Disk(greek));
  const struct {
    const char* Element;
    std::string Folder;  // as the settings file holds it
    std::string Shown;   // as the refusal names it
  } Sets[] = {{"OutputFolder", "C:\\" + greek, shown},
              {"Temp", "C:\\" + greek, shown},
              {"DuplicateFolder", "C:\\" + greek, shown},
              {"OutputFolder", "C:\\????????", "C:\\????????"}};
  std::string sets = "<Saving>";
  std::vector<std::string> refused;
  for (const auto& set : Sets) {
    sets += "<Item Name=\"" + std::to_string(refused.size()) + "\"><" + set.Element + ">" + set.Folder + "</" +
            set.Element + "><AddFiles><Item Name=\"C:\\adat\"/></AddFiles></Item>";
    refused.push_back("A(z) \"" + set.Shown + "\" nem vehető fel: a nevében olyan jel van (az 1250-es kódlapon "
                      "kívüli betű, \"?\", \"*\" vagy \"\\\"), amelyet a mentés nem tud pontosan megőrizni.");
  }
  WriteFileBytes(Disk("sets.xml"), sets + "</Saving>");
  Engine->LoadFromFile("c:\\sets.xml");
  ASSERT_EQ(Engine->Saving()->Count(), 4);
  for (int i = 0; i < 4; ++i) Engine->Saving()->Items(i)->RunNow();
  RunUntil(4);
  std::vector<std::string> told = Errors;  // in the order the sets ran
  std::sort(told.begin(), told.end());
  std::sort(refused.begin(), refused.end());
  EXPECT_EQ(told, refused);
  std::set<std::string> written;
  for (const auto& entry : fs::recursive_directory_iterator(Disk(""))) written.insert(entry.path().filename());
  EXPECT_EQ(written, (std::set<std::string>{"adat", "a.txt", greek, "sets.xml", "Error.Txt", "Log.Txt"}));
  const std::string history = History();
  size_t stopped = 0;
  for (size_t at = history.find("History=Stopped;"); at != std::string::npos;
       at = history.find("History=Stopped;", at + 1))
    ++stopped;
  EXPECT_EQ(stopped, 4u) << history;
}

// A folder that the run may not open, a source entry naming such a folder,
// and a path longer than the system takes are reported, naming the folder
// and the reason; everything else is saved, and the run is not "Ok".
TEST_F(WorkerTest, FoldersThatCannotBeReadAreErrorsNotEmptyFolders) {
  Put("adat/a.txt", "alpha");
  Put("adat/zarolt/titok.txt", "secret");
  Put("zarolt/b.txt", "beta");
  MakeTooDeepFolders(Disk("adat/mely"));
  ::chmod(Disk("adat/zarolt").c_str(), 0);
  ::chmod(Disk("zarolt").c_str(), 0);
  TVxThreadSaveTask* set = AddSet("Napi");
  set->AddFiles()->Add()->SetName("C:\\adat");
  set->AddFiles()->Add()->SetName("C:\\zarolt");
  set->RunNow();
  {
    ObeyFilePermissions asAUser;  // the worker starts here, and keeps to them
    RunUntil(1);
  }
  ::chmod(Disk("adat/zarolt").c_str(), 0755);
  ::chmod(Disk("zarolt").c_str(), 0755);

  ASSERT_EQ(Errors.size(), 3u) << ::testing::PrintToString(Errors);
  const std::string denied = SysErrorMessage(EACCES), tooLong = SysErrorMessage(ENAMETOOLONG);
  EXPECT_EQ(Errors[0].substr(0, 37), "Cannot list the folder \"C:\\adat\\mely\\");
  EXPECT_EQ(Errors[0].substr(Errors[0].size() - tooLong.size()), tooLong);
  EXPECT_EQ(Errors[1], "Cannot list the folder \"C:\\adat\\zarolt\". " + denied);
  EXPECT_EQ(Errors[2], "Cannot list the folder \"C:\\zarolt\\\". " + denied);
  EXPECT_EQ(NamesIn(Disk("mentes/Napi.Zip")), (std::set<std::string>{"C/", "C/adat/", "C/adat/a.txt"}));
  EXPECT_NE(History().find("History=Stopped;"), std::string::npos) << History();
}

// Files that cannot be read, found so by the read-ahead that opens them
// (one the run may not read, one gone since the listing, one that became a
// pipe since: never waited for), are told at their places among the adds,
// each with its reason; the others are saved and the run is not "Ok". A
// pipe that the listing finds is passed over, logged, as before.
TEST_F(WorkerTest, FilesThatCannotBeReadAreToldInTheirPlaces) {
  for (const char* name : {"a", "b", "c", "d", "e", "f", "g"}) Put("adat/" + std::string(name) + ".txt", name);
  ASSERT_EQ(::mkfifo(Disk("adat/pipe").c_str(), 0600), 0);
  ::chmod(Disk("adat/b.txt").c_str(), 0);
  Engine->OnBeforeSave = [&](TObject*, TVxThreadActiveTask*) {
    fs::remove(Disk("adat/d.txt"));
    fs::remove(Disk("adat/f.txt"));
    ASSERT_EQ(::mkfifo(Disk("adat/f.txt").c_str(), 0600), 0);
  };
  TVxThreadSaveTask* set = AddSet("Napi");
  set->AddFiles()->Add()->SetName("C:\\adat");
  set->RunNow();
  {
    ObeyFilePermissions asAUser;  // the worker starts here, and keeps to them
    RunUntil(1);
  }
  ::chmod(Disk("adat/b.txt").c_str(), 0644);

  const std::vector<std::string> told = {
      "Cannot open file \"C:\\adat\\b.txt\". " + SysErrorMessage(EACCES),
      "Cannot open file \"C:\\adat\\d.txt\". " + SysErrorMessage(ENOENT),
      "Cannot open file \"C:\\adat\\f.txt\". It is a pipe, a socket or a device, not a file."};
  EXPECT_EQ(Errors, told);
  std::vector<std::string> order;
  for (const std::string& line : LogSince(0))
    if (line.rfind("- Zip Add -", 0) == 0 || line.rfind("- Skip", 0) == 0 || line.rfind("Cannot", 0) == 0)
      order.push_back(line);
  EXPECT_EQ(order, (std::vector<std::string>{"- Skip special file -C:\\adat\\pipe", "- Zip Add -C:\\adat\\a.txt",
                                             told[0], "- Zip Add -C:\\adat\\c.txt", told[1],
                                             "- Zip Add -C:\\adat\\e.txt", told[2], "- Zip Add -C:\\adat\\g.txt"}));
  EXPECT_EQ(NamesIn(Disk("mentes/Napi.Zip")), (std::set<std::string>{"C/", "C/adat/", "C/adat/a.txt", "C/adat/c.txt",
                                                                      "C/adat/e.txt", "C/adat/g.txt"}));
  EXPECT_NE(History().find("History=Stopped;"), std::string::npos) << History();
}

// An output folder that cannot be made is named with the system's reason: a
// read-only file system (a read-only tmpfs where the tests may mount, else a
// folder without write permission), not the archive's "no such file".
TEST_F(WorkerTest, AnOutputFolderThatCannotBeMadeSaysWhy) {
  Put("adat/a.txt", "alpha");
  fs::create_directories(Disk("ro"));
  const bool mounted = ::geteuid() == 0 && ::mount("tmpfs", Disk("ro").c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
  if (!mounted) ::chmod(Disk("ro").c_str(), 0555);
  TVxThreadSaveTask* set = AddSet("Napi");
  set->AddFiles()->Add()->SetName("C:\\adat");
  set->DefineOutput()->SetOutputFolder("C:\\ro\\mentes");
  set->RunNow();
  {
    ObeyFilePermissions asAUser;
    RunUntil(1);
  }
  if (mounted) ::umount2(Disk("ro").c_str(), MNT_DETACH);
  else ::chmod(Disk("ro").c_str(), 0755);

  ASSERT_FALSE(Errors.empty());
  EXPECT_EQ(Errors[0], "Cannot create the folder \"C:\\ro\\mentes\". " + SysErrorMessage(mounted ? EROFS : EACCES));
  EXPECT_NE(History().find("History=Stopped;"), std::string::npos) << History();
}

// Work files that killed runs of the set left behind are removed by its next
// run, in every folder it writes to; work files of other sets, files that
// only look like them and work files that a live process holds stay.
TEST_F(WorkerTest, TheNextRunRemovesWhatKilledRunsOfItsSetLeft) {
  Put("adat/a.txt", "alpha");
  TVxThreadSaveTask* zip = AddSet("Napi");
  zip->DefineOutput()->SetTemp("c:\\work");
  zip->DefineOutput()->SetDuplicateFolder("c:\\dup");
  zip->AddFiles()->Add()->SetName("C:\\adat");
  TVxThreadSaveTask* copy = AddSet("Masolat");
  copy->DefineOutput()->SetPackMode(tmCopy);
  copy->DefineOutput()->SetOutputFolder("c:\\copies");
  copy->AddFiles()->Add()->SetName("C:\\adat");
  // Below the test's folder: the drive C, and the program's folder with the history.
  const std::vector<std::string> leftovers = {
      "c/work/~Arkiva-Napi-0123456789abcdef.TMP", "c/mentes/~Arkiva-Napi-00000000000000ff.TMP",
      "c/dup/~Arkiva-Napi-a0a0a0a0a0a0a0a0.TMP", "prog/~Arkiva-Napi-1111111111111111.TMP",
      "c/copies/C/adat/~Arkiva-Masolat-2222222222222222.TMP"};
  const std::vector<std::string> others = {
      "c/mentes/~Arkiva-Heti-0123456789abcdef.TMP", "c/mentes/~Arkiva-Napi-notmine.TMP",
      "c/mentes/~Arkiva-Napi-0123456789abcdef.TMP.bak", "c/work/~Arkiva-Napi-Extra-0123456789abcdef.TMP",
      "c/work/~Arkiva-Napi-fedcba9876543210.TMP"};
  auto put = [&](const std::string& Name, const std::string& Bytes) {
    fs::create_directories(fs::path(Dir.File(Name)).parent_path());
    WriteFileBytes(Dir.File(Name), Bytes);
  };
  for (const auto& name : leftovers) put(name, "left by a killed run");
  for (const auto& name : others) put(name, "not to be removed");
  // A run of the set in another process still writes this one.
  const int held = FileOpenOnDisk(Dir.File(others.back()), fmOpenReadWrite | fmShareExclusive);
  ASSERT_GE(held, 0);
  zip->RunNow();
  copy->RunNow();
  RunUntil(2);
  FileClose(held);
  for (const auto& name : leftovers) EXPECT_FALSE(fs::exists(Dir.File(name))) << name;
  for (const auto& name : others) EXPECT_TRUE(fs::exists(Dir.File(name))) << name;
  EXPECT_EQ(Count(LogSince(0), "- Remove leftover -"), leftovers.size());
  EXPECT_EQ(Count(LogSince(0), "- Remove leftover -" + Dir.File(leftovers[2])), 1u);
  EXPECT_NE(History().find("[Napi]\r\nHistory=Ok;"), std::string::npos) << History();
}

// A file that is cut shorter or grows while it is read is read again; what
// is saved is the file as the second read found it, whole. A file that
// changes again while it is read again is not saved at all (the archive and
// the copies keep nothing of it), the run says that it "changed while it was
// saved" and is not "Ok". Zip and copy runs alike; the file changes from the
// run's own events, so each change falls inside a read: a copy's progress
// reports, and the zip's event before an add, which comes after the file
// was opened and before it is read to its end.
TEST_F(WorkerTest, AFileThatChangesWhileItIsReadIsReadAgainOnceThenReported) {
  // Over 4 MiB, the most that the zip writer reads ahead whole: this file is
  // only opened ahead, and read by its add; over 1 MiB, also once cut
  // shorter, the step in which a copy reads and reports.
  const std::string start = RandomBytes(9 << 19, 7);
  struct Case {
    const char* Name;
    bool Copy;
    bool Shrinks;  // else grows
    int Changes;   // the reads during which the file changes
  };
  const Case cases[] = {
      {"zip, cut shorter once", false, true, 1},   {"zip, grows once", false, false, 1},
      {"zip, cut shorter twice", false, true, 2},  {"zip, grows twice", false, false, 2},
      {"copy, cut shorter once", true, true, 1},   {"copy, grows once", true, false, 1},
      {"copy, cut shorter twice", true, true, 2},  {"copy, grows twice", true, false, 2},
  };
  Put("adat/small.txt", "small");
  int set = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Put("adat/big.bin", start);
    std::string content = start;  // what the file holds now
    int changesLeft = c.Changes;
    bool changedThisRead = false;
    auto change = [&](const TVxThreadActiveTask* Task) {
      if (Task->Current.Name != "C:\\adat\\big.bin" || changedThisRead || changesLeft == 0) return;
      changedThisRead = true;
      const unsigned seed = static_cast<unsigned>(100 + changesLeft--);
      if (c.Shrinks) {
        content = RandomBytes(content.size() * 3 / 4, seed);  // rewritten shorter, other bytes
        WriteFileBytes(Disk("adat/big.bin"), content);
      } else {
        const std::string more = RandomBytes(1 << 20, seed);
        content += more;
        std::ofstream(Disk("adat/big.bin"), std::ios::binary | std::ios::app) << more;
      }
    };
    Engine->OnBeforeAddFile = [&](TObject*, TVxThreadActiveTask* Task) {
      changedThisRead = false;
      if (!c.Copy) change(Task);
    };
    Engine->OnActionAddFile = [&](TObject*, TVxThreadActiveTask* Task) {
      if (c.Copy) change(Task);
    };
    const std::string name = "Set" + std::to_string(++set);
    TVxThreadSaveTask* task = AddSet(name);
    task->DefineOutput()->SetOutputFolder("c:\\out\\" + name);
    if (c.Copy) task->DefineOutput()->SetPackMode(tmCopy);
    task->AddFiles()->Add()->SetName("C:\\adat");
    const size_t logged = LogSize();
    Errors.clear();
    task->RunNow();
    RunUntil(static_cast<size_t>(set));

    const bool saved = c.Changes == 1;
    EXPECT_EQ(Count(LogSince(logged), "- Changed, read again -C:\\adat\\big.bin"), 1u);
    EXPECT_EQ(Errors, saved ? std::vector<std::string>{}
                            : std::vector<std::string>{"The file \"C:\\adat\\big.bin\" changed while it was saved"});
    const std::string section = History().substr(History().find("[" + name + "]"));
    EXPECT_EQ(section.find(saved ? "History=Ok;" : "History=Stopped;"), name.size() + 4) << History();
    if (c.Copy) {
      EXPECT_EQ(ReadFileBytes(Disk("out/" + name + "/C/adat/small.txt")), "small");
      EXPECT_EQ(fs::exists(Disk("out/" + name + "/C/adat/big.bin")), saved);
      if (saved) {
        EXPECT_TRUE(ReadFileBytes(Disk("out/" + name + "/C/adat/big.bin")) == content);
      }
    } else {
      const auto listing = PythonZipListing(Disk("out/" + name + "/" + name + ".Zip"));
      ASSERT_TRUE(listing.Ok) << listing.Error;
      std::map<std::string, std::pair<uint64_t, uint32_t>> entries;
      for (const auto& e : listing.Entries) entries[e.Name] = {e.Size, e.Crc};
      EXPECT_EQ(entries.count("C/adat/small.txt"), 1u);
      EXPECT_EQ(entries.count("C/adat/big.bin"), saved ? 1u : 0u);
      if (saved) {
        EXPECT_EQ(entries["C/adat/big.bin"], std::make_pair(uint64_t{content.size()}, Crc32Of(content)));
      }
    }
  }
}

}  // namespace
}  // namespace vx
