/*
 * Exercises TProcess and its command-line helpers. These split a line into a program and a tail,
 * split the tail into words and quote words back. The tests also run a helper child and check its
 * output on one pipe, its environment, working folder, exit code and termination. Children start
 * without a shell, and DOS programs go through the runner named in VX_DOS_RUNNER. The usual order
 * is SetCommandLine, Start, draining the output, WaitFor, and then ExitCode, which RunToEnd wraps.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "rtl/FilePaths.h"
#include "rtl/Process.h"
#include "rtl/TextConv.h"
#include "rtl/tests/RtlTestSupport.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

// Path of the helper child. The word after it picks what it does: print lines, print variables,
// print its folder or its arguments, sleep, flood its output, or record its arguments in a file.
const std::string Child = RTL_CHILD_HELPER;

// All the child's output until its pipe ends (at most ten seconds).
std::string ReadAll(TProcess& P) {
  std::string output;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Each pass waits up to 100 ms for data and appends whatever is there. The deadline keeps a
  // child that never closes its pipe from hanging the test.
  while (!P.OutputEnded() && std::chrono::steady_clock::now() < deadline) {
    P.WaitForOutput(100);
    P.ReadOutput(output);
  }
  return output;
}

std::string RunToEnd(TProcess& P, const std::string& CommandLine) {
  P.SetCommandLine(CommandLine);
  P.Start();
  // The output is drained before WaitFor, so a child that writes more than the pipe holds never
  // blocks waiting for a reader.
  std::string output = ReadAll(P);
  EXPECT_TRUE(P.WaitFor(10000));
  return output;
}

TEST(Process, SplittingCommandLines) {
  std::string program, tail;
  // Leading blanks are dropped and the first word becomes the program. The tail starts at the next
  // non-blank and keeps its trailing blanks.
  SplitCommandLine("  gen.exe  /a b  ", program, tail);
  EXPECT_EQ(program, "gen.exe");
  EXPECT_EQ(tail, "/a b  ");
  // A quoted program loses its quotes, while quotes in the tail are left for SplitArguments.
  SplitCommandLine("\"C:\\Program files\\Abev\\Abev.exe\" -i@\"x y\"", program, tail);
  EXPECT_EQ(program, "C:\\Program files\\Abev\\Abev.exe");
  EXPECT_EQ(tail, "-i@\"x y\"");

  struct Case {
    const char* Tail;
    std::vector<std::string> Words;
  } cases[] = {
      {"a  b\tc", {"a", "b", "c"}},
      {"\"a b\" c", {"a b", "c"}},
      {"a\\\\b \\\"x\\\"", {"a\\\\b", "\"x\""}},
      {"\"a\\\\\" b", {"a\\", "b"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"\" x", {"", "x"}},
      {"cmd:\"file.import x.lst\"", {"cmd:file.import x.lst"}},
      {"", {}},
  };
  // The cases cover these rules. Blanks and tabs split words. Backslashes not before a quote stay
  // as they are. A backslash before a quote gives a literal quote, and two backslashes before a
  // closing quote give one. A doubled quote inside quotes gives one quote, an empty pair of quotes
  // is an empty word, and an empty tail has no words.
  for (const Case& c : cases) EXPECT_EQ(SplitArguments(c.Tail), c.Words) << c.Tail;
}

// Values put into a command line stay inside their word, whatever they hold,
// and every word quoted comes back unchanged.
TEST(Process, PlainPartsOfATailAndQuotedWordsReadBackAsWritten) {
  struct Case {
    std::string Syntax1, Value, Syntax2;
    std::vector<std::string> Words;
  };
  const std::vector<Case> cases = {
      {"-p", "12   x", " y", {"-p12   x", "y"}},
      {"/C:\"", "Kék \"Madár\" \\", "\" z", {"/C:Kék \"Madár\" \\", "z"}},
      {"a ", "", " b", {"a", "b"}},
      {"", "\\\\\"", "", {"\\\\\""}},
      {"x\\", "v w", "", {"x\\v w"}},
  };
  for (const Case& c : cases) {
    std::string tail = c.Syntax1 + c.Value + c.Syntax2;
    // plain marks the bytes of Value as literal text: there blanks do not split, and quotes and
    // backslashes have no effect. Syntax1 and any byte past the end of the vector count as syntax.
    // For example, in the second case the quote at the end of /C: opens a quoted word, the value's
    // own quotes and trailing backslash stay literal, and the quote in Syntax2 closes it.
    std::vector<bool> plain(c.Syntax1.size(), false);
    plain.resize(c.Syntax1.size() + c.Value.size(), true);
    EXPECT_EQ(SplitArguments(tail, plain), c.Words) << tail;
    std::string quoted;
    // Quoting each expected word and splitting the result must give the same words back; the empty
    // word is checked on its own below.
    for (const std::string& w : c.Words) quoted += QuoteArgument(w) + " ";
    EXPECT_EQ(SplitArguments(quoted), c.Words) << quoted;
  }
  EXPECT_EQ(SplitArguments(QuoteArgument("") + " a"), (std::vector<std::string>{"", "a"}));
}

TEST(Process, ChildPrintsLinesAndExitsWithACode) {
  TProcess p;
  std::string output = RunToEnd(p, "\"" + Child + "\" lines 3 7");
  EXPECT_EQ(output, "out 1\nout 2\nout 3\nerr\n");  // standard error on the same pipe
  EXPECT_EQ(p.ExitCode(), 7);
  EXPECT_FALSE(p.Running());
  EXPECT_EQ(p.Kind(), TProgramKind::pkLinux);
  // A TProcess starts only once; calling Start again after the child has ended throws.
  EXPECT_THROW(p.Start(), EInvalidOperation);
}

TEST(Process, ExplicitEnvironmentAndWorkingFolder) {
  TempDir tmp;
  ScopedEnv ours("VXTEST_OURS", "1");
  TProcess p;
  // SetLine takes a DOS set line. A value set in program text reaches the child as UTF-8, and
  // Remove hides a variable that the test process itself has.
  p.Environment().SetLine("Set Clipper=f80");
  p.Environment().SetValue("VxTest_Hu", "Árvíz");
  p.Environment().Remove("VXTEST_OURS");
  p.SetDirectory(tmp.Path().string());
  EXPECT_EQ(RunToEnd(p, Child + " env CLIPPER VxTest_Hu VXTEST_OURS"),
            "CLIPPER=f80\nVxTest_Hu=" + AnsiToUtf8("Árvíz") + "\nVXTEST_OURS unset\n");
  // Only the child's copy of the environment changed; the test process still lacks the variable
  // given to SetLine.
  EXPECT_EQ(GetEnvironmentVariable("CLIPPER"), "");

  TProcess q;
  q.SetDirectory(tmp.Path().string());
  // The child prints its folder with links resolved, hence fs::canonical on the expected side.
  EXPECT_EQ(RunToEnd(q, Child + " cwd"), fs::canonical(tmp.Path()).string() + "\n");
}

TEST(Process, ChildThatNeverEndsIsEndedOnRequest) {
  TProcess p;
  p.SetCommandLine(Child + " sleep");
  p.Start();
  EXPECT_FALSE(p.WaitFor(200));
  EXPECT_TRUE(p.Running());
  // ExitCode stays -1 while the child runs; after Terminate it becomes 128 + 9.
  EXPECT_EQ(p.ExitCode(), -1);
  std::string output;
  EXPECT_EQ(p.ReadOutput(output), 0);  // nothing waits, and nothing blocks
  p.Terminate();
  EXPECT_TRUE(p.WaitFor(10000));
  EXPECT_EQ(p.ExitCode(), 128 + 9);
}

TEST(Process, ChildLeftRunningIsDrainedNotKilled) {
  TempDir tmp;
  const std::string done = tmp.File("done.txt");
  {
    TProcess p;
    p.SetCommandLine(Child + " flood 100000 " + done);  // far more than a pipe holds
    // The block ends with the child still running. The destructor must neither kill it nor stop
    // draining its output, or the child would never write the done file.
    p.Start();
  }
  // Polls up to 1000 times at 10 ms, about ten seconds in all.
  for (int i = 0; i < 1000 && !fs::exists(done); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(done)) << "the child met a full or broken pipe";
}

// Characters that a shell would act on reach the child as plain text.
const char* const Hostile = "a;b & c|d $HOME `id` > out.txt \"x y\" $(id)";

TEST(Process, NoShellReadsTheTail) {
  TempDir tmp;
  TProcess p;
  p.SetDirectory(tmp.Path().string());
  // Each argument comes back in brackets on its own line. Only the quotes around x y act as
  // syntax, and the > word creates no file.
  EXPECT_EQ(RunToEnd(p, Child + " args " + Hostile), "[a;b]\n[&]\n[c|d]\n[$HOME]\n[`id`]\n[>]\n[out.txt]\n[x y]\n[$(id)]\n");
  EXPECT_FALSE(fs::exists(tmp.Path() / "out.txt"));
}

TEST(Process, DosProgramsGoThroughTheRunner) {
  TempDir tmp;
  // A two-byte file under the program's name is enough for TProcess to treat it as a DOS program
  // and start the runner instead.
  testing::WriteFileBytes(tmp.Path() / "TulGen.exe", "MZ");
  const std::string record = tmp.File("runner.txt");
  // The runner is the helper in record mode. It writes each argument it gets to the record file,
  // one per line, as its byte length, a colon and the text.
  ScopedEnv runner("VX_DOS_RUNNER", "\"" + Child + "\" record " + record);
  // Blanks, quotes and a DOS-suite byte (852) pass unchanged as one argument.
  const std::string tail = std::string(" /k ") + Hostile + "  \x82  ";

  TProcess p;
  p.SetDirectory(tmp.Path().string());
  RunToEnd(p, "TULGEN.EXE " + tail);
  EXPECT_EQ(p.Kind(), TProgramKind::pkDos);
  EXPECT_EQ(p.ExitCode(), 0);
  const std::string trimmed = tail.substr(1);  // the blank after the program separates
  // The runner gets the program name as written and the whole tail as one argument. 10 is the
  // length of TULGEN.EXE, and the tail loses its leading blanks but keeps its trailing ones.
  EXPECT_EQ(testing::ReadFileBytes(record), "10:TULGEN.EXE\n" + std::to_string(trimmed.size()) + ":" + trimmed + "\n");

  TProcess ansi;  // a tail of program text reaches the DOS program in 852
  ansi.SetDirectory(tmp.Path().string());
  ansi.SetAnsiTail(true);
  RunToEnd(ansi, "TulGen.exe  árvíz  ");
  // The tail is árvíz plus two blanks, and after conversion it is seven bytes long, one byte per
  // character.
  EXPECT_EQ(testing::ReadFileBytes(record), "10:TulGen.exe\n7:\xA0rv\xA1z  \n");

  TProcess q;  // a path, and a name without its extension
  RunToEnd(q, tmp.File("tulgen"));
  // With no working folder set, the runner gets the path exactly as written, without .exe; the
  // empty tail is recorded as 0:.
  EXPECT_EQ(testing::ReadFileBytes(record), std::to_string(tmp.File("tulgen").size()) + ":" + tmp.File("tulgen") + "\n0:\n");

  ScopedEnv noRunner("VX_DOS_RUNNER", std::nullopt);
  TProcess r;
  r.SetDirectory(tmp.Path().string());
  r.SetCommandLine("TulGen.exe");
  try {
    r.Start();
    FAIL() << "started without a runner";
  } catch (const TCreateProcessError& E) {
    // Without VX_DOS_RUNNER the start fails, and the message names the variable.
    EXPECT_NE(E.Message().find("VX_DOS_RUNNER"), std::string::npos) << E.Message();
  }
}

TEST(Process, MissingProgramIsReportedBeforeAnythingStarts) {
  TempDir tmp;
  testing::WriteFileBytes(tmp.Path() / "notes.txt", "");
  // An unknown name, a missing path, an existing file that is not a program and an unmapped drive
  // all fail inside Start, and ProcessID stays -1.
  for (std::string command : {std::string("vx-no-such-program x"), tmp.File("gen.exe") + " x", tmp.File("notes.txt"),
                              std::string("Q:\\GEN.EXE")}) {
    ScopedEnv noQ("VX_DRIVE_Q", std::nullopt);
    TProcess p;
    p.SetCommandLine(command);
    EXPECT_THROW(p.Start(), TCreateProcessError) << command;
    EXPECT_EQ(p.ProcessID(), -1);
  }
  // The message names the program as the line gives it: an unquoted path
  // with blanks as far as its part that ends in a program's extension.
  ScopedEnv driveC("VX_DRIVE_C", tmp.Path().string());
  // With C mapped, the C paths map but point at nothing. An unquoted line is cut at the first word
  // that ends in a program extension, so 2008 x.bat and -x "a.exe" stay in the tail. When no word
  // ends that way, the first word alone is the program.
  const std::pair<std::string, std::string> Named[] = {
      {"gen.exe /x", "gen.exe"},
      {"gen.exe 2008 x.bat", "gen.exe"},
      {"C:\\Program files\\Abev 2006\\Abev.exe", "C:\\Program files\\Abev 2006\\Abev.exe"},
      {"C:\\Program files\\Abev 2006\\Abev.exe -x \"a.exe\"", "C:\\Program files\\Abev 2006\\Abev.exe"},
      {"\"C:\\Program files\\nincs.exe\" x", "C:\\Program files\\nincs.exe"},
      {"vx-no-such-program two words", "vx-no-such-program"},
  };
  for (const auto& [Line, Program] : Named) {
    try {
      TProcess p;
      p.SetCommandLine(Line);
      p.Start();
      ADD_FAILURE() << Line;
    } catch (const TCreateProcessError& E) {
      EXPECT_EQ(E.Message(), Program + " nem létezik.") << Line;
    }
  }
}

TEST(Process, UnquotedProgramPathWithBlanks) {
  TempDir tmp;
  fs::create_directories(tmp.Path() / "Program files");
  // The copy has a blank in its folder and no extension, and the line gives no quotes, yet the
  // whole path is found as the program; args 1 2 is left as the tail.
  fs::copy_file(Child, tmp.Path() / "Program files/child helper");
  TProcess p;
  EXPECT_EQ(RunToEnd(p, tmp.File("Program files/child helper") + " args  1 2"), "[1]\n[2]\n");
}

TEST(Process, DetachedStart) {
  TempDir tmp;
  const std::string record = tmp.File("detached.txt");
  int pid = StartDetached(Child + " record " + record + " done", tmp.Path().string());
  EXPECT_GT(pid, 0);
  for (int i = 0; i < 1000 && !(fs::exists(record) && fs::file_size(record) > 0); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(testing::ReadFileBytes(record), "4:done\n");
  // A missing program throws here as well.
  EXPECT_THROW(StartDetached("vx-no-such-program"), TCreateProcessError);
}

}  // namespace
}  // namespace vx
