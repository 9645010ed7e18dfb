/*
 * Paints the styled frames and shapes the windows of the styled controls. A square frame fills R,
 * then draws the outer bevel, the border frames and the inner bevel, and each drawing shrinks R. A
 * round frame draws rings and then fills the rounded rest through a clip region. Each helper that
 * selects a clip region deselects it again before it returns.
 */
#include "controls/VxDrawing.h"

#include <algorithm>

#include "controls/VxColors.h"
#include "core/StrUtil.h"
#include "core/ui/VclUtil.h"
#include "rtl/Finally.h"
#include "ui/DrawUtils.h"

namespace vx {

namespace {

// bvSpace passes both tests, so both sides take Low; raised puts High on top and left, lowered
// puts it on bottom and right.
void Bevel(const TControl* Control, TCanvas* C, TRect& R, TBevelCut Cut, int Width, TColor High, TColor Low) {
  if (Cut == bvNone) return;
  TColor Top = Cut == bvRaised ? High : Low;
  TColor Bottom = Cut == bvLowered ? High : Low;
  Frame3D(C, R, StyleFrontColor(Control, Top), StyleFrontColor(Control, Bottom), Width);
}

}  // namespace

void PaintStyledFrame(const TControl* Control, TCanvas* C, TRect& R, const TStyledFrame& F) {
  C->Pen()->SetStyle(psSolid);
  C->Brush()->SetStyle(bsSolid);
  TColor Back = StyleBackColor(Control, F.Back);
  if (!F.Round) {
    if (F.Fill) {
      C->Brush()->SetColor(Back);
      C->FillRect(R);
    }
    Bevel(Control, C, R, F.Outer, F.BevelWidth, F.BevelHigh, F.BevelLow);
    TColor Border = StyleBackColor(Control, F.Border);
    Frame3D(C, R, Border, Border, F.BorderWidth);
    Bevel(Control, C, R, F.Inner, F.BevelWidth, F.BevelHigh, F.BevelLow);
    return;
  }
  // A zero width draws no ring, so a frame with BorderWidth 0 has no border ring.
  auto Ring = [&](TColor Color, int Width) {
    if (Width > 0) DrawRoundFrame(C, R, Color, Width, F.RoundWidth, F.RoundHeight);
  };
  // Round bevels are rings in the low colour, raised or lowered alike.
  TColor Low = StyleFrontColor(Control, F.BevelLow);
  if (F.Outer != bvNone) Ring(Low, F.BevelWidth);
  Ring(StyleBackColor(Control, F.Border), F.BorderWidth);
  if (F.Inner != bvNone) Ring(Low, F.BevelWidth);
  // The fill comes last, through a rounded clip of the R the rings have already shrunk, so it
  // never covers the rings.
  if (F.Fill) {
    TRegion Rest = TRegion::FromRoundRect(R, F.RoundWidth, F.RoundHeight);
    C->SelectClipRgn(&Rest);
    C->Brush()->SetColor(Back);
    C->FillRect(R);
    C->SelectClipRgn(nullptr);
  }
}

void SetRoundWindowRegion(TWinControl* Control, bool Round, int RoundWidth, int RoundHeight) {
  TRect R = Rect(0, 0, Control->Width(), Control->Height());
  TRegion Region = Round ? TRegion::FromRoundRect(R, RoundWidth, RoundHeight) : TRegion::FromRect(R);
  SetWindowRgn(Control, &Region);
}

void EraseInRoundRect(TWinControl* Control, TCanvas* DC, int RoundWidth, int RoundHeight,
                      const std::function<void()>& Erase) {
  TRegion R = TRegion::FromRoundRect(Control->ClientRect(), RoundWidth, RoundHeight);
  DC->SelectClipRgn(&R);
  // The clip is removed even when Erase throws.
  TFinally Unclip([&] { DC->SelectClipRgn(nullptr); });
  Erase();
}

void SetIdentFont(TCanvas* C) {
  C->Font()->SetName("Arial");
  C->Font()->SetSize(7);
  C->Font()->SetStyle({fsBold});
  C->Font()->SetColor(clRed);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clWhite);
}

int MaskValueCount(const std::string& Mask) {
  // Example: "!!-!!" gives 4; an empty mask stands for a single value position.
  return Mask.empty() ? 1 : static_cast<int>(std::count(Mask.begin(), Mask.end(), '!'));
}

// Example: "12" in 4 boxes, right-aligned, becomes two blanks followed by "12".
std::string FitToBoxes(const std::string& Value, int N, TAlignment Alignment) {
  switch (Alignment) {
    case taRightJustify:
      return PadLStr(Value, N, " ");
    case taCenter:
      return PadCStr(Value, N, " ");
    case taLeftJustify:
      break;
  }
  return PadRStr(Value, N, " ");
}

}  // namespace vx
