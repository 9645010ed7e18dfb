// scripts/dos-runner: a DOS program under DOSBox, started as the programs
// start every DOS program (VX_DOS_RUNNER), gets its command tail byte for
// byte in code page 852, runs in the working folder on drive C, and its
// exit code and output come back. The DOS program is built here with nasm.
// Without DOSBox or nasm the runner says so and these tests fail.
#include <gtest/gtest.h>

#include <filesystem>

#include "rtl/CodePages.h"
#include "testing/tabula/DemoTestSupport.h"

namespace vx::demo {
namespace {

namespace fs = std::filesystem;
using testing::RunCommand;
using testing::TCommandRun;

// Writes its command tail (PSP 80h) into TAIL.TXT of its working folder,
// says so, and ends with 7.
const char* const TailProgram = R"(org 100h
  mov ah, 3Ch
  xor cx, cx
  mov dx, name
  int 21h
  jc failed
  mov bx, ax
  mov ah, 40h
  xor ch, ch
  mov cl, [80h]
  mov dx, 81h
  int 21h
  mov ah, 3Eh
  int 21h
  mov ah, 9
  mov dx, said
  int 21h
  mov ax, 4C07h
  int 21h
failed:
  mov ax, 4C01h
  int 21h
name db 'TAIL.TXT', 0
said db 'tail written', 13, 10, '$'
)";

class DosRunner : public ::testing::Test {
 protected:
  DosRunner()
      : DriveC("VX_DRIVE_C", Dir.File("c")), Runner("VX_DOS_RUNNER", std::string(VX_SCRIPTS_DIR) + "/dos-runner") {
    fs::create_directories(Dir.Path() / "c" / "MUNKA");
    vx::testing::WriteFileBytes(Dir.Path() / "tail.asm", TailProgram);
    std::string Nasm = "nasm -f bin -o " + Dir.File("c/TAIL.COM") + " " + Dir.File("tail.asm");
    TCommandRun Built = RunCommand(Nasm, Dir.Path().string());
    EXPECT_EQ(Built.ExitCode, 0) << "nasm (scripts/setup installs it): " << Built.Output;
  }
  std::string Work() const { return Dir.File("c/MUNKA"); }

  vx::testing::TempDir Dir;
  vx::testing::ScopedEnv DriveC, Runner;
};

TEST_F(DosRunner, TheTailArrivesByteForByteInTheWorkingFolder) {
  // Hungarian letters, quotes and everything a DOS shell would obey, up to
  // the longest tail DOS keeps (125 bytes after the separating blank).
  std::string Tail = "árvíztűrő TÜKÖRFÚRÓGÉP \"idéz\" <be >ki |cső %PATH% & ; ";
  Tail += std::string(125 - Tail.size() - 2, 'x') + "  ";
  TCommandRun Run = RunCommand("C:\\TAIL.COM " + Tail, Work());
  ASSERT_EQ(Run.ExitCode, 7) << Run.Output;
  EXPECT_EQ(Run.Output, "tail written\r\n");
  EXPECT_EQ(vx::testing::ReadFileBytes(Work() + "/TAIL.TXT"), std::string(" ") + CharToOem(Tail));
  EXPECT_FALSE(fs::exists(Work() + "/ki"));
}

TEST_F(DosRunner, BatchFilesGoThroughTheDosShellWithPlainTails) {
  vx::testing::WriteFileBytes(Work() + "/LISTA.BAT", "@echo off\r\necho lista %1 %2\r\n");
  TCommandRun Run = RunCommand("LISTA.BAT egy kettő", Work());
  EXPECT_EQ(Run.ExitCode, 0) << Run.Output;
  EXPECT_EQ(OemToChar(Run.Output), "lista egy kettő\r\n");
  TCommandRun Hostile = RunCommand("LISTA.BAT egy >ki", Work());
  EXPECT_EQ(Hostile.ExitCode, 125);
  EXPECT_NE(Hostile.Output.find("which the DOS shell would obey"), std::string::npos) << Hostile.Output;
  EXPECT_FALSE(fs::exists(Work() + "/ki"));
}

// What DOS cannot take is refused before DOSBox starts, with the reason;
// what DOS cannot find is reported.
TEST_F(DosRunner, RefusesAndReports) {
  std::string Runner = std::string(VX_SCRIPTS_DIR) + "/dos-runner";
  struct Case {
    std::string CommandLine;
    const char* Message;
  } Cases[] = {
      {"C:\\TAIL.COM " + std::string(126, 'x'), "DOS takes at most 125"},
      {"\"" + Runner + "\" C:\\TAIL.COM \"a\rb\"", "carriage return"},
      {"\"" + Runner + "\" C:\\NINCS.COM x", "cannot be found from C:\\MUNKA"},
  };
  for (const Case& C : Cases) {
    TCommandRun Run = RunCommand(C.CommandLine, Work());
    EXPECT_EQ(Run.ExitCode, 125) << C.CommandLine;
    EXPECT_NE(Run.Output.find(C.Message), std::string::npos) << C.CommandLine << ": " << Run.Output;
  }
  EXPECT_FALSE(fs::exists(Work() + "/TAIL.TXT"));
}

}  // namespace
}  // namespace vx::demo
