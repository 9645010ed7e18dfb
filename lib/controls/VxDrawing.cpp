#include "controls/VxDrawing.h"

#include <algorithm>

#include "controls/VxColors.h"
#include "core/StrUtil.h"
#include "ui/DrawUtils.h"

namespace vx {

namespace {

void Bevel(const TControl* Control, TCanvas* C, TRect& R, TBevelCut Cut, int Width, TColor High, TColor Low) {
  if (Cut == bvNone) return;
  TColor Top = Cut == bvRaised ? High : Low;
  TColor Bottom = Cut == bvLowered ? High : Low;
  Frame3D(C, R, StyleFrontColor(Control, Top), StyleFrontColor(Control, Bottom), Width);
}

}  // namespace

void DrawRoundRing(TCanvas* C, TRect& R, TColor Color, int RoundHeight, int RoundWidth, int Thickness) {
  if (Thickness <= 0) return;
  TRect In{R.Left + Thickness, R.Top + Thickness, R.Right - Thickness, R.Bottom - Thickness};
  TRegion Ring = TRegion::FromRoundRect(R, RoundWidth, RoundHeight)
                     .Combine(TRegion::FromRoundRect(In, RoundWidth - 1, RoundHeight - 1), RGN_DIFF);
  C->SelectClipRgn(&Ring);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color);
  C->FillRect(R);
  C->SelectClipRgn(nullptr);
  R = In;
}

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
  TColor Low = StyleFrontColor(Control, F.BevelLow);
  if (F.Outer != bvNone) DrawRoundRing(C, R, Low, F.RoundHeight, F.RoundWidth, F.BevelWidth);
  DrawRoundRing(C, R, StyleBackColor(Control, F.Border), F.RoundHeight, F.RoundWidth, F.BorderWidth);
  if (F.Inner != bvNone) DrawRoundRing(C, R, Low, F.RoundHeight, F.RoundWidth, F.BevelWidth);
  if (F.Fill) {
    TRegion Rest = TRegion::FromRoundRect(R, F.RoundWidth, F.RoundHeight);
    C->SelectClipRgn(&Rest);
    C->Brush()->SetColor(Back);
    C->FillRect(R);
    C->SelectClipRgn(nullptr);
  }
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
  return Mask.empty() ? 1 : static_cast<int>(std::count(Mask.begin(), Mask.end(), '!'));
}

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
