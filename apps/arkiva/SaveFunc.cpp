// The before and after actions of a backup set: their text form and what
// running one does.
#include <algorithm>
#include <string>

#include "arkiva/BackupSet.h"
#include "arkiva/VxService.h"
#include "arkiva/VxShutDownWin.h"
#include "arkiva/WindowSystem.h"
#include "core/StrUtil.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/FilePaths.h"
#include "rtl/NumConv.h"
#include "rtl/PathMapper.h"
#include "rtl/Process.h"
#include "rtl/TextConv.h"
#include "rtl/Thread.h"

namespace vx {

VX_CLASS_IMPL(TVxThreadSaveFunc) {
  using F = TVxThreadSaveFunc;
  P.Prop("Name", &F::Name, &F::SetName);
  P.Prop("FuncType", &F::FuncType, &F::SetFuncType).Default(seNone);
  P.Prop("Param1", &F::Param1, &F::SetParam1);
  P.Prop("Param2", &F::Param2, &F::SetParam2);
}

std::string TVxThreadSaveFunc::Name() const {
  switch (FFuncType) {
    case seNone: return {};
    case sePause: return "Pause;" + IntToStr(ValInt(FParam1));
    case seExeRun: return "Execute;" + FParam1 + ";" + FParam2;
    case seExeRunWait: return "ExecuteWait;" + FParam1 + ";" + FParam2;
    case seExeClose: return "Close;" + FParam1;
    case seServiceStart: return "Start_Service;" + FParam1 + ";" + FParam2;
    case seServiceStop: return "Stop_Service;" + FParam1;
    case seServicePause: return "Pause_Service;" + FParam1 + ";" + FParam2;
    case seRestart: return "Restart";
    case seShutDown: return "Shutdown";
  }
  return {};
}

void TVxThreadSaveFunc::SetName(const std::string& Value) {
  // The keywords in the order they are tried.
  static const struct {
    const char* Keyword;
    TVxSaveFunc Func;
  } Keywords[] = {{"Shutdown", seShutDown},          {"Restart", seRestart},
                  {"PAUSE", sePause},                {"Close", seExeClose},
                  {"Start_Service", seServiceStart}, {"Stop_Service", seServiceStop},
                  {"Pause_Service", seServicePause}, {"ExecuteWait", seExeRunWait},
                  {"Execute", seExeRun}};
  const std::string text = Value + ";;";
  FParam1 = ExtractToken(text, ";", 2);
  FParam2 = ExtractToken(text, ";", 3);
  const std::string keyword = ExtractToken(text, ";", 1);
  FFuncType = seNone;
  for (const auto& k : Keywords) {
    if (SameText(keyword, k.Keyword)) {
      FFuncType = k.Func;
      break;
    }
  }
  if (FFuncType == seNone || FFuncType == seRestart || FFuncType == seShutDown) FParam1.clear();
  if (FFuncType != seExeRun && FFuncType != seExeRunWait) FParam2.clear();
}

void TVxThreadSaveFunc::AssignTo(TPersistent* Dest) {
  auto* d = dynamic_cast<TVxThreadSaveFunc*>(Dest);
  if (!d) return inherited::AssignTo(Dest);
  d->SetName(Name());
}

std::string TVxThreadSaveFunc::GetDisplayName() {
  std::string name = Name();
  return name.empty() ? inherited::GetDisplayName() : name;
}

namespace {

// The program part of a command line: quoted when it holds a blank, since no
// shell guesses where a name with blanks ends.
std::string ProgramWord(const std::string& Program) {
  if (Program.find(' ') == std::string::npos || (!Program.empty() && Program.front() == '"')) return Program;
  return "\"" + Program + "\"";
}

// The shell's "open" of a file: a program is started with the parameters; a
// document or a folder goes to the desktop's opener. Failures are ignored.
void ShellOpen(const std::string& File, const std::string& Parameters) {
  try {
    StartDetached(ProgramWord(File) + " " + Parameters, ExtractFilePath(File));
    return;
  } catch (const Exception&) {
  }
  try {
    std::string disk;
    if (TryMapPath(File, disk)) StartDetached("xdg-open \"" + Utf8ToAnsi(disk) + "\"");
  } catch (const Exception&) {
  }
}

}  // namespace

void RunAndWait(const std::string& Program, const std::string& Parameters) {
  TProcess process;
  process.SetCommandLine(ProgramWord(Program) + " " + Parameters);
  process.SetDirectory(ExtractFilePath(Program));
  try {
    process.Start();
  } catch (const Exception&) {
    return;
  }
  // The child writes into our pipe, not into a console of its own: keep it
  // drained so that it never blocks on a full pipe.
  std::string output;
  while (!process.WaitFor(100)) {
    process.ReadOutput(output);
    output.clear();
  }
}

void TVxThreadSaveFunc::Execute() {
  switch (FFuncType) {
    case seNone: break;
    case sePause: Sleep(static_cast<unsigned>(std::clamp(ValInt(FParam1), 0, 4000000)) * 1000u); break;
    case seExeRun: ShellOpen(FParam1, FParam2); break;
    case seExeRunWait: RunAndWait(FParam1, FParam2); break;
    case seExeClose: {
      TWindowSystem* windows = WindowSystem();
      TWindowId window = windows->FindWindowByClass(FParam1);
      if (!window) window = windows->FindWindowByTitle(FParam1);
      if (window) windows->CloseWindow(window);
      break;
    }
    case seServiceStart:
      try {
        ContinueService("", FParam1);
      } catch (const Exception&) {
        StartServiceAndWait("", FParam1);
      }
      break;
    case seServiceStop: StopService("", FParam1); break;
    case seServicePause: PauseService("", FParam1); break;
    case seRestart: RebootForced(true, false); break;
    case seShutDown: ShutDownForced(true, false); break;
  }
}

}  // namespace vx
