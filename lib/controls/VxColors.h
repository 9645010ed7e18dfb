// Colour styles for screen and print. Every styled control passes its line
// and text colours through StyleFrontColor and its background colours
// through StyleBackColor, so that one paint routine serves the screen and
// colour, black-and-white or grey printing. A control paints for print while
// csPaintCopy is in its ControlState (TWinControl::PaintTo, the control
// printer); otherwise it paints for the screen, whose styles stay csColor.
//
// The print pair is process-wide; the control printer sets it for the time
// of a job and puts the old pair back afterwards. Main thread only.
#pragma once

#include "ui/Controls.h"

namespace vx {

VX_ENUM(TVxColorStyle, csColor, csBlackWhite, csGray);

// The print styles (both csColor at start).
void GetPrintColorStyles(TVxColorStyle& Front, TVxColorStyle& Back);
void SetPrintColorStyles(TVxColorStyle Front, TVxColorStyle Back);

// Color for a background of Control: unchanged under csColor (system colours
// stay symbolic), white under csBlackWhite, its grey under csGray.
TColor StyleBackColor(const TControl* Control, TColor Color);
// Color for a line or text of Control: the same, with black under csBlackWhite.
TColor StyleFrontColor(const TControl* Control, TColor Color);

// The grey of a colour: system colours resolved, g = (red + green + blue)
// div 3, RGB(g, g, g).
TColor GrayColor(TColor Color);

// True when Control paints for print now (csPaintCopy).
inline bool PaintsForPrint(const TControl* Control) {
  return Control != nullptr && Control->ControlState().Contains(csPaintCopy);
}

}  // namespace vx
