// The 3-D frames, edges and button faces of the classic look, drawn with
// the fixed system colours, and the gradient fill: the helpers the
// controls' paint code calls (Frame3D, DrawEdge, DrawFrameControl,
// DrawButtonFace, GradientFill).
#pragma once

#include "ui/Graphics.h"

namespace vx {

// Nested one-pixel frames, Width of them: the top and left lines in
// TopColor, the bottom and right lines (with the top-right and bottom-left
// corner pixels) in BottomColor. Rect shrinks by Width on every side.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width);

// DrawEdge's edges and flags.
constexpr unsigned BDR_RAISEDOUTER = 0x1;
constexpr unsigned BDR_SUNKENOUTER = 0x2;
constexpr unsigned BDR_RAISEDINNER = 0x4;
constexpr unsigned BDR_SUNKENINNER = 0x8;
constexpr unsigned BDR_OUTER = 0x3;
constexpr unsigned BDR_INNER = 0xC;
constexpr unsigned EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr unsigned EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr unsigned EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr unsigned EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr unsigned BF_LEFT = 0x1;
constexpr unsigned BF_TOP = 0x2;
constexpr unsigned BF_RIGHT = 0x4;
constexpr unsigned BF_BOTTOM = 0x8;
constexpr unsigned BF_TOPLEFT = BF_TOP | BF_LEFT;
constexpr unsigned BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
constexpr unsigned BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr unsigned BF_MIDDLE = 0x800;
constexpr unsigned BF_SOFT = 0x1000;
constexpr unsigned BF_ADJUST = 0x2000;
constexpr unsigned BF_FLAT = 0x4000;
constexpr unsigned BF_MONO = 0x8000;

// The classic edges: raised outer = 3-D light over 3-D dark shadow, raised
// inner = button highlight over button shadow, sunken the other way round;
// BF_FLAT draws button shadow lines, BF_MONO window-frame lines. The light
// lines stop one pixel short of the far corners. BF_MIDDLE fills the inside
// with the button face; BF_ADJUST leaves R as the inside.
bool DrawEdge(HDC DC, TRect& R, unsigned Edge, unsigned Flags);

// DrawFrameControl's kinds and states.
constexpr unsigned DFC_CAPTION = 1;
constexpr unsigned DFC_MENU = 2;
constexpr unsigned DFC_SCROLL = 3;
constexpr unsigned DFC_BUTTON = 4;
constexpr unsigned DFCS_BUTTONCHECK = 0x0000;
constexpr unsigned DFCS_BUTTONRADIO = 0x0004;
constexpr unsigned DFCS_BUTTON3STATE = 0x0008;
constexpr unsigned DFCS_BUTTONPUSH = 0x0010;
constexpr unsigned DFCS_SCROLLUP = 0x0000;
constexpr unsigned DFCS_SCROLLDOWN = 0x0001;
constexpr unsigned DFCS_SCROLLLEFT = 0x0002;
constexpr unsigned DFCS_SCROLLRIGHT = 0x0003;
constexpr unsigned DFCS_SCROLLCOMBOBOX = 0x0005;
constexpr unsigned DFCS_CAPTIONCLOSE = 0x0000;
constexpr unsigned DFCS_INACTIVE = 0x0100;
constexpr unsigned DFCS_PUSHED = 0x0200;
constexpr unsigned DFCS_CHECKED = 0x0400;
constexpr unsigned DFCS_ADJUSTRECT = 0x2000;
constexpr unsigned DFCS_FLAT = 0x4000;
constexpr unsigned DFCS_MONO = 0x8000;

// The classic check box, radio button, push button and scroll and combo
// arrows in R.
bool DrawFrameControl(HDC DC, TRect R, unsigned Kind, unsigned State);

VX_ENUM(TButtonStyle, bsAutoDetect, bsWin31, bsNew);

// A button's face in Client: raised when up, flat pushed when down, a black
// frame around when focused. Gives the rectangle left for the caption and glyph.
TRect DrawButtonFace(TCanvas* Canvas, const TRect& Client, int BevelWidth, TButtonStyle Style, bool IsRounded,
                     bool IsDown, bool IsFocused);

// Fills R with colours running from From to To, left to right (Horizontal)
// or top to bottom, interpolated per pixel column or row.
void GradientFillRect(TCanvas* Canvas, const TRect& R, TColor From, TColor To, bool Horizontal);

// The canvas made ready for one row of a list: Font with a solid brush of
// Color, or the highlight colours for the chosen row.
void SetListRowColors(TCanvas* Canvas, TFont* Font, TColor Color, bool Chosen);

}  // namespace vx
