// Colour styles: the grey rule, and the same paint code giving colour on the
// screen and the print styles' colours in the paint-copy state.
#include <gtest/gtest.h>

#include "controls/VxColors.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Finally.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

TEST(ColorStyles, GrayOfAColour) {
  struct {
    TColor Color;
    int Gray;
  } Cases[] = {
      {clBtnFace, 192},           // a system colour is resolved first
      {RGB(255, 0, 0), 85},       // (255 + 0 + 0) div 3
      {RGB(1, 1, 0), 0},          // rounds down
      {RGB(10, 20, 31), 20},      // 61 div 3
      {clWhite, 255},
  };
  for (auto& C : Cases) EXPECT_EQ(GrayColor(C.Color), RGB(C.Gray, C.Gray, C.Gray)) << ColorToString(C.Color);
}

// Fills its client area with the back style of Color and a frame and a bar
// in the front style of clRed.
class TStyledBox : public TCustomControl {
  VX_CLASS(TStyledBox, TCustomControl)

 public:
  explicit TStyledBox(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 40, 20);
    SetColor(clBtnFace);
  }

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(StyleBackColor(this, Color()));
    Canvas()->FillRect(ClientRect());
    Canvas()->Brush()->SetColor(StyleFrontColor(this, clRed));
    Canvas()->FrameRect(ClientRect());
    Canvas()->FillRect(Rect(10, 5, 20, 15));
  }
};

VX_CLASS_IMPL(TStyledBox) {}

TEST(ColorStyles, PrintStylesApplyOnlyInThePaintCopyState) {
  TVxColorStyle OldFront, OldBack;
  GetPrintColorStyles(OldFront, OldBack);
  EXPECT_EQ(OldFront, csColor);
  EXPECT_EQ(OldBack, csColor);
  TFinally Restore([&] { SetPrintColorStyles(OldFront, OldBack); });

  TForm Form(nullptr);
  Form.SetClientSize(60, 30);
  auto* Box = new TStyledBox(&Form);
  Box->SetParent(&Form);

  struct {
    TVxColorStyle Front, Back;
    TColor Frame, Fill;
  } Cases[] = {
      {csColor, csColor, clRed, clSilver},
      {csBlackWhite, csBlackWhite, clBlack, clWhite},
      {csGray, csGray, RGB(85, 85, 85), RGB(192, 192, 192)},
      {csBlackWhite, csColor, clBlack, clSilver},
  };
  for (auto& C : Cases) {
    SetPrintColorStyles(C.Front, C.Back);
    auto Shot = SnapshotControl(Box);
    TCanvas* Px = Shot->Canvas();
    SCOPED_TRACE(EnumTypeOf(C.Front).ValueName(C.Front) + "/" + EnumTypeOf(C.Back).ValueName(C.Back));
    EXPECT_EQ(Px->Pixels(0, 0), C.Frame);
    EXPECT_EQ(Px->Pixels(39, 19), C.Frame);
    EXPECT_EQ(Px->Pixels(15, 10), C.Frame);
    EXPECT_EQ(Px->Pixels(5, 10), C.Fill);
    EXPECT_EQ(Px->Pixels(30, 10), C.Fill);
  }

  // On the screen the same paint code keeps the colours whatever the print styles.
  SetPrintColorStyles(csBlackWhite, csBlackWhite);
  EXPECT_EQ(StyleBackColor(Box, clBtnFace), clBtnFace);
  EXPECT_EQ(StyleFrontColor(Box, clRed), clRed);
  EXPECT_EQ(StyleBackColor(nullptr, clRed), clRed);
}

}  // namespace
}  // namespace vx
