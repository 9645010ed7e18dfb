// dos-standin: a DOS runner (VX_DOS_RUNNER) for the demo installation. It is
// started as the runner is: with the DOS program as the command line names
// it and the whole command tail as one argument (code page 852), in the
// working folder of the run, which holds Tabula's BER.INI. It runs the
// native stand-ins of the suite's programs in place of an emulator:
//
//   NYGEN.EXE  the generator of a tax-form kind (GenerateInstance)
//   NYDEL.EXE  the delete program (DeleteInstance)
//
// Both take  KIND [/I:from[-to]] [/T:from[-to]] [/M:yyyy.mm.ddXY] [/K:key]
// [/C:company]  (InstanceGenerator.h). Like the DOS programs they write
// their messages in code page 852. Exit code 0 when done; 1 when the run
// failed or there was nothing to delete (the reason on the error output);
// 127 for a program that has no stand-in.
#include <cstdio>
#include <string>

#include "InstanceGenerator.h"
#include "core/StrUtil.h"
#include "core/SystemCtrl.h"
#include "rtl/AnsiStrings.h"
#include "rtl/CodePages.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/TextConv.h"

namespace {

void Say(FILE* To, const std::string& Text) { std::fprintf(To, "%s\r\n", vx::CharToOem(Text).c_str()); }

}  // namespace

int main(int argc, char** argv) {
  using namespace vx;
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: dos-standin PROGRAM [TAIL]\n");
    return 2;
  }
  std::string Program = Utf8ToAnsi(argv[1]);
  std::string Name = Program.substr(Program.find_last_of("\\/:") + 1);
  bool Generate = SameText(Name, "NYGEN.EXE"), Delete = SameText(Name, "NYDEL.EXE");
  if (!Generate && !Delete) {
    Say(stderr, "dos-standin: " + Program + " has no stand-in (only NYGEN.EXE and NYDEL.EXE)");
    return 127;
  }
  std::string Title = Generate ? "NYGEN" : "NYDEL";
  try {
    demo::TInstanceRequest Request = demo::ParseCommandTail(argc == 3 ? argv[2] : "");
    std::string SystemFile = IncludeTrailingPathDelimiter(GetCurrentDir()) + "BER.INI";
    if (!FileExists(SystemFile)) throw Exception("BER.INI is not in the working folder " + GetCurrentDir());
    StartSystemCtrl();
    demo::OpenDemoSystem(SystemFile, Request.Company);
    demo::TInstanceResult Result;
    if (Generate) {
      Result = demo::GenerateInstance(Request, Date());
      Say(stdout, Title + ": " + Request.Kind + " " + AllTrimStr(Result.Key) + " (" + Result.Serial + "): " +
                      std::to_string(Result.Items) + " tétel, " + std::to_string(Result.Values) + " adat" +
                      (Result.Replaced ? ", újragenerálva" : ""));
    } else if (demo::DeleteInstance(Request, Result)) {
      Say(stdout, Title + ": " + Request.Kind + " " + AllTrimStr(Result.Key) + " (" + Result.Serial + ") törölve: " +
                      std::to_string(Result.Items) + " tétel, " + std::to_string(Result.Values) + " adat");
    } else {
      Say(stderr, Title + ": nincs törölhető példány: " + Request.Kind + " " + AllTrimStr(Result.Key));
      StopSystemCtrl();
      return 1;
    }
    StopSystemCtrl();
  } catch (const Exception& E) {
    Say(stderr, Title + ": " + E.Message());
    return 1;
  }
  return 0;
}
