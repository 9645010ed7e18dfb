// Drawing shared by the styled controls, the cell grid and the tax-form
// fields: bevels and borders as nested frames or rounded rings through the
// colour styles, the identifier font, and a value fitted to its boxes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/Controls.h"

namespace vx {

// The frame of a styled label, panel or grid.
struct TStyledFrame {
  TBevelCut Outer = bvNone;
  TBevelCut Inner = bvNone;
  int BevelWidth = 1;
  int BorderWidth = 0;
  TColor BevelHigh = clBtnHighlight;
  TColor BevelLow = clBtnShadow;
  TColor Border = clBtnFace;
  TColor Back = clBtnFace;
  bool Round = false;
  int RoundWidth = 15;
  int RoundHeight = 15;
  bool Fill = true;  // fill the background in Back first
};

// Paints the frame into R on Control's canvas C and leaves R as the area
// inside it. Square: R filled (with Fill), then the outer bevel (BevelWidth
// one-pixel frames; raised: BevelHigh at top and left, BevelLow at bottom and
// right; lowered the other way; bvSpace BevelLow all round), BorderWidth
// frames in Border, the inner bevel. Round: rings of those widths along
// rounded rectangles, every bevel in BevelLow, then the rounded rest filled.
// Bevel colours go through the front colour style, Border and Back through
// the back style.
void PaintStyledFrame(const TControl* Control, TCanvas* C, TRect& R, const TStyledFrame& Frame);

// The window's shape: the rounded rectangle of its bounds (corners
// RoundWidth x RoundHeight) when Round, else the plain rectangle.
void SetRoundWindowRegion(TWinControl* Control, bool Round, int RoundWidth, int RoundHeight);
// A background erase (WM_ERASEBKGND's canvas DC) clipped to the rounded
// client rectangle while Erase runs.
void EraseInRoundRect(TWinControl* Control, TCanvas* DC, int RoundWidth, int RoundHeight,
                      const std::function<void()>& Erase);

// The identifiers' look: Arial 7 points bold red on a white brush.
void SetIdentFont(TCanvas* C);

// Value fitted to N box characters with blanks: cut or padded on the right
// (left alignment), on the left (right alignment) or alternately (centred).
std::string FitToBoxes(const std::string& Value, int N, TAlignment Alignment);
// The number of value positions ("!") of a box mask; 1 for an empty mask.
int MaskValueCount(const std::string& Mask);

}  // namespace vx
