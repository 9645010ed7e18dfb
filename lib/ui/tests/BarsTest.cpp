// Progress bars: the range and position driven by property name, as the
// table copy and the print dialog drive them; and the gallery picture of
// the bars.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "rtl/TypInfo.h"
#include "ui/ComCtrls.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

TEST(ProgressBar, RangeAndPositionByPropertyName) {
  TProgressBar Bar(nullptr);
  // The copy's sequence: Min, Max, Position, then steps.
  SetOrdProp(&Bar, "Min", 1);
  SetOrdProp(&Bar, "Max", 250);
  SetOrdProp(&Bar, "Position", 1);
  EXPECT_EQ(GetOrdProp(&Bar, "Min"), 1);
  EXPECT_EQ(GetOrdProp(&Bar, "Max"), 250);
  EXPECT_EQ(GetOrdProp(&Bar, "Position"), 1);

  struct TCase {
    int Min, Max, Set, Want;
  };
  // The position stays inside the range, also when the range moves past it.
  for (const TCase& T : std::initializer_list<TCase>{
           {0, 100, 50, 50}, {0, 100, 150, 100}, {0, 100, -5, 0}, {10, 20, 0, 10}, {0, 0, 5, 0}}) {
    TProgressBar B(nullptr);
    B.SetMin(T.Min);
    B.SetMax(T.Max);
    B.SetPosition(T.Set);
    EXPECT_EQ(B.Position(), T.Want) << T.Min << ".." << T.Max << " set " << T.Set;
  }
  Bar.SetPosition(200);
  Bar.SetMax(150);
  EXPECT_EQ(Bar.Position(), 150);

  TProgressBar Print(nullptr);
  Print.SetMax(4);
  Print.SetStep(1);
  Print.StepIt();
  Print.StepBy(2);
  EXPECT_EQ(Print.Position(), 3);
  Print.StepBy(5);
  EXPECT_EQ(Print.Position(), 4);
}

TEST(Bars, Gallery) {
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetBorderStyle(bsNone);
  Form->SetBounds(0, 0, 320, 80);
  Form->SetColor(clBtnFace);
  int Y = 8;
  for (int Pos : {0, 37, 100}) {
    auto* B = new TProgressBar(Form.get());
    B->SetParent(Form.get());
    B->SetBounds(8, Y, 200, 16);
    B->SetPosition(Pos);
    Y += 22;
  }
  auto* S = new TProgressBar(Form.get());
  S->SetParent(Form.get());
  S->SetBounds(216, 8, 96, 20);
  S->SetSmooth(true);
  S->SetPosition(60);
  auto Shot = SnapshotControl(Form.get());
  // The empty bar shows no highlight; the full one fills to its inner edge.
  EXPECT_EQ(Shot->Canvas()->Pixels(10, 16), ColorToRGB(clBtnFace));
  EXPECT_EQ(Shot->Canvas()->Pixels(10, 38), ColorToRGB(clHighlight));
  EXPECT_EQ(Shot->Canvas()->Pixels(205, 60), ColorToRGB(clHighlight));
  SaveBitmapAsPng(Shot.get(), ShotFile("gallery-bars.png"));
}

}  // namespace
}  // namespace vx
