// tabula_bench [rounds]: Tabula's main window on a fresh demo installation,
// offscreen. Times the start (library, dictionary, tables, the first kind's
// form file read and its first page painted with the first item's values)
// and switching between the two instances of a kind (the pages' values
// pulled again and painted). Run by hand.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "DemoWriter.h"
#include "core/SystemCtrl.h"
#include "core/SystemIni.h"
#include "controls/VxControls.h"
#include "dbf/DbfNtx.h"
#include "rtl/Prompt.h"
#include "tabula/TabulaModel.h"
#include "tabula/TabulaTables.h"
#include "tabula/ui/TabulaMain.h"
#include "ui/Forms.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point A, Clock::time_point B) { return std::chrono::duration<double, std::milli>(B - A).count(); }

}  // namespace

int main(int argc, char** argv) {
  using namespace vx;
  const auto Start = Clock::now();
  const int Rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  char Dir[] = "/tmp/tabula_bench.XXXXXX";
  if (!::mkdtemp(Dir)) return 1;
  const std::string Root = Dir;
  StartSystemCtrl();
  demo::WriteTabulaDemo(Root, VX_DEMO_SOURCE);
  ::setenv("VX_DRIVE_C", (Root + "/c").c_str(), 1);
  ::setenv("VX_PROGRAM_DIR", (Root + "/c/TABULA").c_str(), 1);
  ::setenv("VX_SETTINGS_DIR", (Root + "/settings").c_str(), 1);
  const auto DemoWritten = Clock::now();

  Application()->Initialize(argc, argv);
  SetPromptHandler(nullptr);
  RegisterUiClasses();
  RegisterControlsClasses();
  const auto QtUp = Clock::now();

  double BestStart = 1e9, BestSwitch = 1e9;
  for (int Round = 0; Round < Rounds; ++Round) {
    SystemCtrl()->Clear();
    SystemCtrl()->AddSystem(new TVxSystemIni());
    const auto T0 = Clock::now();
    std::unique_ptr<TTabulaForm> Form(NewForm<TTabulaForm>(nullptr));
    Form->Show();
    Application()->ProcessMessages();  // the first page painted
    const auto T1 = Clock::now();
    // Two instances of one kind: back and forth.
    TTabulaModel& M = Form->Model();
    LocateExact(*M.NyVany(), "Nyomt_ID", {"2458      "});
    Form->NyVanyLookupCloseUp(Form.get());
    Application()->ProcessMessages();
    const int Switches = 20;
    const auto T2 = Clock::now();
    for (int I = 0; I < Switches; ++I) {
      if (I % 2 == 0) M.InstanceTable()->Next();
      else M.InstanceTable()->Prior();
      Application()->ProcessMessages();
    }
    const auto T3 = Clock::now();
    Form.reset();
    const double StartMs = Ms(T0, T1), SwitchMs = Ms(T2, T3) / Switches;
    BestStart = std::min(BestStart, StartMs);
    BestSwitch = std::min(BestSwitch, SwitchMs);
    std::printf("round %d: start to first page %.1f ms, instance switch %.2f ms\n", Round + 1, StartMs, SwitchMs);
  }
  std::printf("demo written %.0f ms; Qt started %.0f ms; best start to first page %.1f ms (first round includes "
              "the first paints' caches); best instance switch %.2f ms\n",
              Ms(Start, DemoWritten), Ms(DemoWritten, QtUp), BestStart, BestSwitch);
  StopSystemCtrl();
  std::filesystem::remove_all(Root);
  return 0;
}
