// tabula-demo: writes the demo installation of the DOS suite that Tabula
// opens (DemoWriter.h).
//
//   tabula-demo [--if-outdated] [--source DIR] ROOT
//
// ROOT/c becomes drive C (VX_DRIVE_C), ROOT/c/TABULA Tabula's folder
// (VX_PROGRAM_DIR), ROOT/settings the settings store (VX_SETTINGS_DIR).
// --if-outdated writes only when ROOT holds no demo of this version.
// Exit code 0 when done, 1 on an error (said on the error output), 2 for a
// wrong command line.
#include <cstdio>

#include "DemoWriter.h"
#include "core/SystemCtrl.h"
#include "rtl/Exceptions.h"
#include "rtl/ProgramPath.h"
#include "rtl/TextConv.h"

int main() {
  using namespace vx;
  bool IfOutdated = false;
  std::string Root, Source = VX_DEMO_SOURCE;
  for (int i = 1; i <= ParamCount(); ++i) {
    std::string Arg = ParamStr(i);
    if (Arg == "--if-outdated") IfOutdated = true;
    else if (Arg == "--source" && i < ParamCount()) Source = ParamStr(++i);
    else if (Root.empty() && !Arg.empty() && Arg[0] != '-') Root = Arg;
    else Root.clear(), i = ParamCount();
  }
  if (Root.empty()) {
    std::fprintf(stderr, "usage: tabula-demo [--if-outdated] [--source DIR] ROOT\n");
    return 2;
  }
  if (IfOutdated && demo::TabulaDemoIsCurrent(Root)) return 0;
  try {
    StartSystemCtrl();
    demo::WriteTabulaDemo(Root, Source);
    StopSystemCtrl();
  } catch (const Exception& E) {
    std::fprintf(stderr, "tabula-demo: %s\n", AnsiToUtf8(E.Message()).c_str());
    return 1;
  }
  std::printf("tabula-demo: the demo is in %s\n", AnsiToUtf8(Root).c_str());
  return 0;
}
