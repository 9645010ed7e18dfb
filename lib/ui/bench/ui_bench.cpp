// ui_bench: creates a form of 1,000 edit-like controls on panels, paints it
// into a bitmap (which makes the widgets), lays it out again and paints it
// again, and prints the times. The layout step resizes the painted form back
// and forth: every panel follows the form's width and every edit follows its
// panel (half of them stretch, half move), so each pass gives all 1,010
// controls and their widgets new bounds; the bench counts the edits a pass
// moved and says so when it is not all of them. Run by hand:
//   build/lib/ui/ui_bench [ROUNDS] [PICTURE.png]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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

constexpr int LayoutPasses = 10;

// The edits whose bounds differ from Before (taken in the same order).
int Moved(const std::vector<TControl*>& Edits, const std::vector<TRect>& Before) {
  int Count = 0;
  for (size_t I = 0; I < Edits.size(); ++I)
    if (Edits[I]->BoundsRect() != Before[I]) ++Count;
  return Count;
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
    // Ten panels aligned to the top, each a row of ten columns of ten edits;
    // the edits of even columns are anchored left and right (they stretch
    // with the panel), those of odd columns right only (they move).
    std::vector<TControl*> Edits;
    for (int P = 0; P < 10; ++P) {
      auto* Panel = new TCustomControl(Form.get());
      Panel->SetParent(Form.get());
      Panel->SetBounds(0, P * 52, 1010, 52);
      Panel->SetAlign(alTop);
      for (int E = 0; E < 100; ++E) {
        const int Column = E / 10, Row = E % 10;
        auto* Edit = new TBenchEdit(Form.get());
        Edit->SetParent(Panel);
        Edit->SetBounds(5 + Column * 100, 2 + Row * 3, 90, 21);
        Edit->SetAnchors(Column % 2 == 0 ? TAnchors{akLeft, akTop, akRight} : TAnchors{akTop, akRight});
        Edit->SetText("Mező " + std::to_string(P * 100 + E));
        Edits.push_back(Edit);
      }
    }
    Form->AfterConstruction();
    auto T1 = Clock::now();
    SnapshotControl(Form.get());  // the first paint makes the widgets
    auto T2 = Clock::now();
    // The layout passes, as when the user resizes the shown form: wider and
    // back, each pass moving every control and its widget.
    int Least = static_cast<int>(Edits.size());
    std::vector<TRect> Before;
    double LayoutMs = 0;
    for (int Pass = 0; Pass < LayoutPasses; ++Pass) {
      Before.clear();
      for (TControl* E : Edits) Before.push_back(E->BoundsRect());
      auto A = Clock::now();
      Form->SetClientSize(Pass % 2 == 0 ? 1110 : 1010, 520);
      LayoutMs += Ms(A, Clock::now());
      Least = std::min(Least, Moved(Edits, Before));
    }
    if (Least != static_cast<int>(Edits.size()))
      std::printf("warning: a layout pass moved only %d of the %zu edits\n", Least, Edits.size());
    auto T3 = Clock::now();
    auto Picture = SnapshotControl(Form.get());
    auto T4 = Clock::now();
    Form.reset();
    auto T5 = Clock::now();
    std::printf("round %d: create %.1f ms, first paint %.1f ms (makes the widgets), layout %.2f ms a pass "
                "(%d edits moved by each), paint %.1f ms, free %.1f ms, total %.1f ms\n",
                Round + 1, Ms(T0, T1), Ms(T1, T2), LayoutMs / LayoutPasses, Least, Ms(T3, T4), Ms(T4, T5),
                Ms(T0, T5));
    if (Round == 0 && argc > 2) SaveBitmapAsPng(Picture.get(), argv[2]);
    Application()->ProcessMessages();
  }
  return 0;
}
