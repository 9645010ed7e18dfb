// ui_bench: creates a form of 1,000 edit-like controls on panels, lays it
// out and paints it into a bitmap, and prints the times. Run by hand:
//   build/lib/ui/ui_bench [ROUNDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "rtl/Prompt.h"
#include "ui/DrawUtils.h"
#include "ui/Forms.h"
#include "ui/Snapshot.h"

namespace {

using namespace vx;
using Clock = std::chrono::steady_clock;

// An edit as the standard controls draw one: a sunken white box with its text.
class TBenchEdit : public TCustomControl {
 public:
  explicit TBenchEdit(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 90, 21);
    SetColor(clWindow);
    SetParentColor(false);
    SetTabStop(true);
  }

 protected:
  void Paint() override {
    TRect R = ClientRect();
    DrawEdge(Canvas(), R, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(R);
    Canvas()->SetFont(Font());
    Canvas()->TextOut(R.Left + 1, R.Top + 1, Text());
  }
};

double Ms(Clock::time_point A, Clock::time_point B) {
  return std::chrono::duration<double, std::milli>(B - A).count();
}

}  // namespace

int main(int argc, char** argv) {
  int Rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  Application()->Initialize(argc, argv);
  SetPromptHandler(nullptr);
  for (int Round = 0; Round < Rounds; ++Round) {
    auto T0 = Clock::now();
    auto Form = std::make_unique<TForm>(nullptr);
    Form->SetClientSize(1010, 520);
    // Ten panels aligned left, each with a hundred edits anchored left and right.
    for (int P = 0; P < 10; ++P) {
      auto* Panel = new TCustomControl(Form.get());
      Panel->SetParent(Form.get());
      Panel->SetBounds(P * 101, 0, 101, 520);
      Panel->SetAlign(alLeft);
      for (int E = 0; E < 100; ++E) {
        auto* Edit = new TBenchEdit(Form.get());
        Edit->SetParent(Panel);
        Edit->SetBounds(5, 5 + E * 5, 90, 21);
        Edit->SetAnchors({akLeft, akTop, akRight});
        Edit->SetText("Mező " + std::to_string(P * 100 + E));
      }
    }
    Form->AfterConstruction();
    auto T1 = Clock::now();
    Form->SetClientSize(1020, 530);  // a layout pass over everything
    auto T2 = Clock::now();
    auto Picture = SnapshotControl(Form.get());
    auto T3 = Clock::now();
    Form.reset();
    auto T4 = Clock::now();
    std::printf("round %d: create %.1f ms, layout %.1f ms, paint %.1f ms (first paint makes the widgets), "
                "free %.1f ms, total %.1f ms\n",
                Round + 1, Ms(T0, T1), Ms(T1, T2), Ms(T2, T3), Ms(T3, T4), Ms(T0, T4));
    if (Round == 0 && argc > 2) SaveBitmapAsPng(Picture.get(), argv[2]);
    Application()->ProcessMessages();
  }
  return 0;
}
