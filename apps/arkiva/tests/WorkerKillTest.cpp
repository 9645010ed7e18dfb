// Runs killed at random moments: a zip set (built in a work folder, copied
// out and duplicated) and a copy set are run in a child process that is
// killed with SIGKILL after a random number of the run's steps, many times
// over, while one source file changes from run to run. After every kill the
// archives and the copies must be whole and hold either what they held before
// or what the killed run was writing, never a part; the history must hold
// whole lines; and a run that is let finish must remove every work file the
// killed ones left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "arkiva/BackupSet.h"
#include "arkiva/VxThreadSave.h"
#include "arkiva/tests/ZipTestSupport.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using vx::testing::ArchiveFiles;
using vx::testing::Crc32Of;
using vx::testing::RandomBytes;
using vx::testing::ReadFileBytes;
using vx::testing::ScopedEnv;
using vx::testing::TempDir;
using vx::testing::WriteFileBytes;

// The CRC of every file entry of a whole archive by its name; a fault
// (a directory that does not read, data that does not match its CRC) empty.
std::map<std::string, uint32_t> WholeArchive(const std::string& Path, std::string& Fault) {
  std::map<std::string, uint32_t> crcs;
  for (const auto& [name, data] : ArchiveFiles(Path, Fault)) crcs[name] = Crc32Of(data);
  return crcs;
}

class WorkerKillTest : public ::testing::Test {
 protected:
  WorkerKillTest() {
    fs::create_directories(Dir.File("prog"));
    for (int i = 1; i < FileCount; ++i) Put(i, RandomBytes(32 << 10, static_cast<unsigned>(i)));
  }

  std::string Disk(const std::string& Name) { return Dir.File("c/" + Name); }
  static std::string NameOf(int I) { return std::to_string(I) + ".bin"; }
  void Put(int I, const std::string& Bytes) {
    fs::create_directories(Disk("adat"));
    WriteFileBytes(Disk("adat/" + NameOf(I)), Bytes);
  }

  // One run of the set in a child process, killed after Steps of its log
  // lines and progress reports (never, when Steps is negative). The steps
  // the run took; all of them when it was let finish. A run that ends by
  // itself must end well.
  int RunInChild(bool Copy, int Steps) {
    int pipe[2];
    EXPECT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipe[0]);
      RunSet(Copy, pipe[1]);
    }
    ::close(pipe[1]);
    int seen = 0;
    char step;
    while ((Steps < 0 || seen < Steps) && ::read(pipe[0], &step, 1) == 1) ++seen;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipe[0]);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << "the run reported an error";
    }
    return seen;
  }

  // The child's part: the set runs once, every step writes a byte to Pipe.
  [[noreturn]] static void RunSet(bool Copy, int Pipe) {
    TVxThreadSave engine(nullptr);
    TVxSavePauses pauses;
    pauses.Poll = 1;
    pauses.Folder = pauses.File = pauses.Progress = 0;
    engine.SetPauses(pauses);
    engine.SetLogFilename("c:\\Log.Txt");
    TVxThreadSaveTask* set = engine.Saving()->Add();
    set->SetName(Copy ? "Masolat" : "Napi");
    set->AddFiles()->Add()->SetName("C:\\adat");
    if (Copy) {
      set->DefineOutput()->SetPackMode(tmCopy);
      set->DefineOutput()->SetOutputFolder("c:\\copies");
    } else {
      set->DefineOutput()->SetTemp("c:\\work");
      set->DefineOutput()->SetDuplicateFolder("c:\\dup");
    }
    auto step = [Pipe](TObject*, TVxThreadActiveTask*) {
      if (::write(Pipe, "x", 1) != 1) ::_exit(3);
    };
    engine.OnLogEvent = [Pipe](TObject*, const std::string&) {
      if (::write(Pipe, "x", 1) != 1) ::_exit(3);
    };
    engine.OnActionAddFile = engine.OnActionCopy = engine.OnActionDuplicate = step;
    engine.OnErrorEvent = [](TObject*, const std::string&) { ::_exit(2); };
    engine.OnAfterBackup = [](TObject*, TVxThreadActiveTask*) { ::_exit(0); };
    set->RunNow();
    engine.Resume();
    for (;;) ::pause();
  }

  // Every work file of a run below the test's folder.
  std::vector<std::string> WorkFiles() {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(Dir.Path()))
      if (e.path().filename().string().rfind("~Arkiva-", 0) == 0) found.push_back(e.path().string());
    return found;
  }

  static constexpr int FileCount = 10;
  TempDir Dir;
  ScopedEnv DriveC{"VX_DRIVE_C", Dir.File("c")};
  ScopedEnv ProgramDir{"VX_PROGRAM_DIR", Dir.File("prog")};
};

TEST_F(WorkerKillTest, KilledRunsLeaveEveryArchiveAndCopyWholeAndTheNextRunCleansUp) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::string current = RandomBytes(400 << 10, 1000);
  Put(0, current);
  const int zipSteps = RunInChild(false, -1);
  const int copySteps = RunInChild(true, -1);
  ASSERT_GT(zipSteps, FileCount);
  ASSERT_GT(copySteps, FileCount);

  const std::string changing = "C/adat/" + NameOf(0);
  std::map<std::string, uint32_t> fixed;  // the entries that never change
  for (int i = 1; i < FileCount; ++i) fixed["C/adat/" + NameOf(i)] = Crc32Of(ReadFileBytes(Disk("adat/" + NameOf(i))));
  // What each target holds of the changing file: the CRC of its data.
  std::map<std::string, uint32_t> held = {
      {"mentes/Napi.Zip", Crc32Of(current)}, {"dup/Napi.Zip", Crc32Of(current)}, {"copies", Crc32Of(current)}};
  int withLeftovers = 0;
  for (int round = 1; round <= 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    current = RandomBytes(400 << 10, 1000 + static_cast<unsigned>(round));
    Put(0, current);
    const uint32_t written = Crc32Of(current);
    RunInChild(false, std::uniform_int_distribution<int>(0, zipSteps)(random));
    RunInChild(true, std::uniform_int_distribution<int>(0, copySteps)(random));
    withLeftovers += !WorkFiles().empty();

    // Each target is whole and holds what it held or what the killed run wrote.
    for (const std::string archive : {"mentes/Napi.Zip", "dup/Napi.Zip"}) {
      std::string fault;
      std::map<std::string, uint32_t> crcs = WholeArchive(Disk(archive), fault);
      ASSERT_EQ(fault, "") << archive;
      const uint32_t now = crcs[changing];
      EXPECT_TRUE(now == held[archive] || now == written) << archive;
      held[archive] = now;
      crcs.erase(changing);
      EXPECT_EQ(crcs, fixed) << archive;
    }
    const uint32_t copied = Crc32Of(ReadFileBytes(Disk("copies/C/adat/" + NameOf(0))));
    EXPECT_TRUE(copied == held["copies"] || copied == written);
    held["copies"] = copied;
    for (int i = 1; i < FileCount; ++i)
      EXPECT_EQ(Crc32Of(ReadFileBytes(Disk("copies/C/adat/" + NameOf(i)))), fixed["C/adat/" + NameOf(i)]) << i;
    // The history holds whole lines only.
    const std::string history = ReadFileBytes(Dir.File("prog/arkiva_tests.Ini"));
    for (size_t at = history.find("History="); at != std::string::npos; at = history.find("History=", at + 1)) {
      const std::string line = history.substr(at, history.find("\r\n", at) - at);
      EXPECT_TRUE(line.rfind("History=Ok;", 0) == 0 && (line.ends_with(";Global;c:\\mentes\\Napi.Zip") ||
                                                        line.ends_with(";Global;c:\\copies\\Masolat.Zip")))
          << line;
    }
  }
  EXPECT_GT(withLeftovers, 0) << "no kill fell while a file was being written";

  // Runs that are let finish remove what the killed ones left, and say so.
  const size_t left = WorkFiles().size();
  const size_t logged = ReadFileBytes(Disk("Log.Txt")).size();
  RunInChild(false, -1);
  RunInChild(true, -1);
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
  const std::string log = ReadFileBytes(Disk("Log.Txt")).substr(logged);
  size_t removed = 0;
  const std::string line = "- Remove leftover -";
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++removed;
  EXPECT_EQ(removed, left);
  EXPECT_EQ(ReadFileBytes(Disk("copies/C/adat/" + NameOf(0))), current);
  std::string fault;
  EXPECT_EQ(WholeArchive(Disk("mentes/Napi.Zip"), fault)[changing], Crc32Of(current));
}

}  // namespace
}  // namespace vx
