// controls_bench: reads a tax-form file into a form, pulls its values and
// paints every page panel into a bitmap (as printing does), and prints the
// times of each round. Run by hand:
//   build/lib/controls/controls_bench FORM.frm [ROUNDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

#include "controls/VxControls.h"
#include "controls/VxDorodadudud.h"
#include "rtl/MemoryStream.h"
#include "rtl/Prompt.h"
#include "rtl/Reader.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/Snapshot.h"

namespace {

using namespace vx;
using Clock = std::chrono::steady_clock;

// Fractional milliseconds from A to B on the steady clock.
double Ms(Clock::time_point A, Clock::time_point B) {
  return std::chrono::duration<double, std::milli>(B - A).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: controls_bench FORM.frm [ROUNDS]\n");
    return 2;
  }
  std::ifstream In(argv[1], std::ios::binary);
  const std::string Data((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // An unreadable file leaves Data empty, so it fails this prefix check as well and also exits
  // with 2.
  if (Data.rfind("TPF0", 0) != 0) {
    std::fprintf(stderr, "%s: not a binary form file\n", argv[1]);
    return 2;
  }
  // A non-numeric count gives 0 rounds, and Best then stays at its start value.
  int Rounds = argc > 2 ? std::atoi(argv[2]) : 10;
  // The page controls read the navigator's place from the settings: a
  // folder of this run, not the user's.
  char SettingsDir[] = "/tmp/controls_bench.XXXXXX";
  // mkdtemp fills in the XXXXXX of the template in place; an existing variable is left alone.
  if (std::getenv("VX_SETTINGS_DIR") == nullptr && ::mkdtemp(SettingsDir) != nullptr)
    ::setenv("VX_SETTINGS_DIR", SettingsDir, 1);
  Application()->Initialize(argc, argv);
  SetPromptHandler(nullptr);
  RegisterUiClasses();
  RegisterControlsClasses();
  double Best = 1e9;
  for (int Round = 0; Round < Rounds; ++Round) {
    auto T0 = Clock::now();
    // A fresh form each round puts its construction into the read time.
    auto Form = std::make_unique<TForm>(nullptr);
    Form->SetClientSize(800, 1150);
    auto* Root = new TPanel(Form.get());
    Root->SetParent(Form.get());
    TMemoryStream M;
    M.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
    // Rewinding lets the reader start at the header.
    M.SetPosition(0);
    TReader Reader(&M);
    Reader.ReadRootComponent(Root);
    auto T1 = Clock::now();
    int Values = 0;
    for (int I = 0; I < Root->ComponentCount(); ++I)
      if (auto* P = dynamic_cast<TNyPageControl*>(Root->Components(I))) {
        // Each value request is counted and answered with its own identifier.
        P->OnGetValue = [&Values](const std::string& Ident, Variant& Value) {
          ++Values;
          Value = Variant(Ident);
        };
        P->ReloadValues(true);
      }
    auto T2 = Clock::now();
    int Pages = 0;
    for (TNyPage* Page : NyPageList()) {
      auto Image = SnapshotControl(Page);
      // Only pages whose snapshot has a positive width count as painted.
      Pages += Image->Width() > 0;
    }
    auto T3 = Clock::now();
    // T3 was taken before this, so tearing the form down is not timed.
    Form.reset();
    double Total = Ms(T0, T3);
    if (Total < Best) Best = Total;
    std::printf("round %d: read %.1f ms, %d values %.1f ms, %d pages painted %.1f ms, total %.1f ms\n", Round + 1,
                Ms(T0, T1), Values, Ms(T1, T2), Pages, Ms(T2, T3), Total);
  }
  std::printf("best %.1f ms\n", Best);
  // A template that still holds X's means no folder was made here, so nothing is removed.
  if (std::string(SettingsDir).find('X') == std::string::npos) std::filesystem::remove_all(SettingsDir);
  return 0;
}
