/*
 * Maps a colour through a front or a back print style, but only while the control paints for
 * print; on screen the style is always csColor.
 */
#include "controls/VxColors.h"

namespace vx {

namespace {

// The screen pair never changes; only the print pair can be set.
TVxColorStyle PrintFront = csColor;
TVxColorStyle PrintBack = csColor;

// BlackWhite is the fixed colour for csBlackWhite: clWhite for backgrounds and clBlack for lines
// and text.
TColor Styled(TVxColorStyle Style, TColor Color, TColor BlackWhite) {
  switch (Style) {
    case csBlackWhite:
      return BlackWhite;
    case csGray:
      return GrayColor(Color);
    case csColor:
      break;
  }
  return Color;
}

}  // namespace

void GetPrintColorStyles(TVxColorStyle& Front, TVxColorStyle& Back) {
  Front = PrintFront;
  Back = PrintBack;
}

void SetPrintColorStyles(TVxColorStyle Front, TVxColorStyle Back) {
  PrintFront = Front;
  PrintBack = Back;
}

TColor GrayColor(TColor Color) {
  int32_t C = ColorToRGB(Color);
  // Pure red (255, 0, 0) gives 255 / 3 = 85, so RGB(85, 85, 85).
  int G = (GetRValue(C) + GetGValue(C) + GetBValue(C)) / 3;
  return RGB(static_cast<uint8_t>(G), static_cast<uint8_t>(G), static_cast<uint8_t>(G));
}

TColor StyleBackColor(const TControl* Control, TColor Color) {
  return Styled(PaintsForPrint(Control) ? PrintBack : csColor, Color, clWhite);
}

TColor StyleFrontColor(const TControl* Control, TColor Color) {
  return Styled(PaintsForPrint(Control) ? PrintFront : csColor, Color, clBlack);
}

}  // namespace vx
