/*
 * Tests a component that runs a console command. It reports each line of output through OnNewLine
 * and the end of its watch through OnTerminated, and it stops watching after a time limit or Stop
 * while the process itself goes on. A helper program named by VX_DOS_STUB plays the command, and
 * each test passes it different arguments. In a waiting run, Execute returns only after the watch
 * ends; otherwise Execute returns at once and Running stays true.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/DosCommand.h"
#include "rtl/CodePages.h"
#include "rtl/Process.h"
#include "rtl/StringList.h"
#include "rtl/Thread.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

using Clock = std::chrono::steady_clock;

// Quotes the helper's path so that a path with spaces stays one word of the command line.
std::string Stub(const std::string& Arguments) { return std::string("\"") + VX_DOS_STUB + "\" " + Arguments; }

// A command component whose events are recorded; OnNewLine comes on the
// reader thread.
class Recorder {
 public:
  Recorder() {
    Command.OnNewLine = [this](TObject*, const std::string& Line) {
      std::lock_guard<std::mutex> lock(FMutex);
      FLines.push_back(Line);
    };
    Command.OnTerminated = [this](TObject* Sender) {
      EXPECT_EQ(Sender, &Command);
      ++Terminated;
    };
  }
  // Returns a copy taken under the lock, because the reader thread may still be appending.
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FLines;
  }

  TVxDosCommand Command{nullptr};
  std::atomic<int> Terminated{0};

 private:
  std::mutex FMutex;
  std::vector<std::string> FLines;
};

// Polls every 50 ms until the file exists or the time runs out; false means the file never
// appeared.
bool WaitForFile(const std::filesystem::path& Path, int Seconds) {
  const auto until = Clock::now() + std::chrono::seconds(Seconds);
  while (Clock::now() < until) {
    if (std::filesystem::exists(Path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

double SecondsSince(Clock::time_point Start) {
  return std::chrono::duration<double>(Clock::now() - Start).count();
}

TEST(DosCommand, LinesWithCarriageReturnsBackspacesAndLineFeeds) {
  Recorder r;
  r.Command.SetWaitingRun(true);
  r.Command.SetCommandLine(Stub("lines"));
  r.Command.Execute();
  EXPECT_FALSE(r.Command.Running());
  // The last piece has no line feed and is never reported.
  EXPECT_EQ(r.Lines(), (std::vector<std::string>{"twe", "progress 20%", "abd", "yz", "null"}));
  // A waiting run ends in exactly one termination event, and the last command line is kept exactly
  // as it was given.
  EXPECT_EQ(r.Terminated, 1);
  EXPECT_EQ(r.Command.LastCommandLine(), Stub("lines"));
}

TEST(DosCommand, WaitingRunNoticesAQuietEnd) {
  for (bool stdOutLine : {true, false}) {
    SCOPED_TRACE(stdOutLine ? "with reader" : "timer only");
    Recorder r;
    r.Command.SetWaitingRun(true);
    r.Command.SetStdOutLine(stdOutLine);
    r.Command.SetCommandLine(Stub("quiet 300"));
    const auto start = Clock::now();
    r.Command.Execute();
    EXPECT_FALSE(r.Command.Running());
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_TRUE(r.Lines().empty());
    EXPECT_EQ(r.Terminated, 1);  // without the reader it came through the main thread
  }
  Recorder idle;
  idle.Command.SetWaitingRun(true);
  idle.Command.Execute();  // an empty command line starts nothing
  EXPECT_EQ(idle.Terminated, 0);
}

TEST(DosCommand, MissingProgram) {
  Recorder r;
  r.Command.SetCommandLine("nincs_ilyen_program.exe 2008 1");
  try {
    r.Command.Execute();
    ADD_FAILURE() << "no error";
  } catch (const TCreateProcessError& E) {
    EXPECT_EQ(E.Message(), "nincs_ilyen_program.exe 2008 1 nem létezik.");
  }
  EXPECT_FALSE(r.Command.Running());

  // Once OnError is set, Execute calls it once instead of throwing, and no termination event
  // follows.
  int errors = 0;
  r.Command.OnError = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &r.Command);
    ++errors;
  };
  r.Command.Execute();
  EXPECT_EQ(errors, 1);
  EXPECT_FALSE(r.Command.Running());
  EXPECT_EQ(r.Terminated, 0);
}

TEST(DosCommand, EnvironmentLinesGoToTheChildOnly) {
  // CLIPPER is unset in the test process, so the value the child prints can only come from the
  // "Set" line.
  vx::testing::ScopedEnv ours("CLIPPER", std::nullopt);
  Recorder r;
  r.Command.SetWaitingRun(true);
  TStringList lines;
  lines.Add("Set Clipper=f80");
  r.Command.SetEnvironment(&lines);
  r.Command.SetCommandLine(Stub("env CLIPPER"));
  r.Command.Execute();
  EXPECT_EQ(r.Lines(), (std::vector<std::string>{"CLIPPER=f80"}));
  EXPECT_EQ(std::getenv("CLIPPER"), nullptr);
}

TEST(DosCommand, DosProgramGetsItsPaddedTailThroughTheRunner) {
  vx::testing::TempDir dir;
  // The file starts with MZ, the header of a DOS executable, so the command runs through the
  // program that VX_DOS_RUNNER names.
  vx::testing::WriteFileBytes(dir.Path() / "GEN.EXE", "MZ");
  vx::testing::ScopedEnv runner("VX_DOS_RUNNER", std::string(VX_DOS_STUB) + " args");
  Recorder r;
  r.Command.SetWaitingRun(true);
  const std::string program = dir.File("GEN.EXE");
  r.Command.SetCommandLine(program + " 12  árvíz;$x>y  ");
  r.Command.Execute();
  // The runner gets the program path and the tail as separate arguments. The tail keeps its inner
  // and trailing spaces and is converted to the OEM code page.
  EXPECT_EQ(r.Lines(), (std::vector<std::string>{"<" + program + ">", "<" + CharToOem("12  árvíz;$x>y  ") + ">"}));
}

TEST(DosCommand, TimeOutsEndTheWatchNotTheCommand) {
  struct Case {
    const char* Name;
    int AfterBeginning, AfterLastOutput;
  };
  for (const Case& c : {Case{"after beginning", 1, 0}, Case{"after last output", 0, 1}}) {
    SCOPED_TRACE(c.Name);
    vx::testing::TempDir dir;
    const auto marker = dir.Path() / "done";
    Recorder r;
    r.Command.SetWaitingRun(true);
    r.Command.SetMaxTimeAfterBeginning(c.AfterBeginning);
    r.Command.SetMaxTimeAfterLastOutput(c.AfterLastOutput);
    r.Command.SetCommandLine(Stub("sleep 4 " + marker.string()));
    const auto start = Clock::now();
    r.Command.Execute();
    // The counter must exceed the limit of one second: the watch ends at two.
    EXPECT_GE(SecondsSince(start), 1.9);
    EXPECT_LT(SecondsSince(start), 3.9);
    EXPECT_FALSE(r.Command.Running());
    EXPECT_EQ(r.Terminated, 1);
    EXPECT_EQ(r.Lines(), (std::vector<std::string>{"start"}));
    EXPECT_FALSE(std::filesystem::exists(marker));
    // The command goes on: it writes more than a pipe holds, then its marker.
    EXPECT_TRUE(WaitForFile(marker, 15));
    // Output written after the watch ended is not reported.
    EXPECT_EQ(r.Lines().size(), 1u);
  }
}

TEST(DosCommand, StopEndsTheWatch) {
  vx::testing::TempDir dir;
  const auto marker = dir.Path() / "done";
  Recorder r;
  r.Command.SetCommandLine(Stub("sleep 1 " + marker.string()));
  r.Command.Execute();
  // Without a waiting run, Execute returns while the command is still running.
  EXPECT_TRUE(r.Command.Running());
  r.Command.Execute();  // a command runs: nothing more starts
  // Waits up to 5 seconds for the first line, so that Stop comes after output has begun.
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (r.Lines().empty() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Stop ends the watch and reports the end once, but the process goes on and still writes its
  // marker.
  r.Command.Stop();
  EXPECT_FALSE(r.Command.Running());
  EXPECT_EQ(r.Terminated, 1);
  EXPECT_EQ(r.Lines(), (std::vector<std::string>{"start"}));
  EXPECT_TRUE(WaitForFile(marker, 15));
  r.Command.Stop();  // nothing runs: nothing happens
  EXPECT_EQ(r.Terminated, 1);
}

}  // namespace
}  // namespace vx
