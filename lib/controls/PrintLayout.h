// Where the control printer puts an image on a sheet: the area inside the
// margins, the slot of an item when several share a sheet, the printed size
// and the offsets inside the slot. Printer pixels throughout.
#pragma once

#include <memory>

#include "rtl/Types.h"
#include "ui/Graphics.h"

namespace vx {

VX_ENUM(TPrintScale, poNone, poProportional, poPrintToFit);
VX_ENUM(TPrintLayout, plTop, plBottom, plCenter);

// Margins in millimetres.
struct TPrintMargins {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The area inside the margins, each side one millimetre further in:
// left round(DpiX x (Left + 1) / 25.4), right PageWidth less
// round(DpiX x (Right + 1) / 25.4), top and bottom likewise; halves round
// to even.
TRect PrintArea(int DpiX, int DpiY, int PageWidth, int PageHeight, const TPrintMargins& Margins);

// The slot of item Index when CtrlPerPage items share a sheet. With two, the
// item's orientation turns (Landscape is inverted) and the sheet is split
// across the turned images' long side: top and bottom halves for landscape
// images (the even item below), left and right halves for portrait ones
// (the even item right). With three or four, quarters by Index mod
// CtrlPerPage: 0 top left, 1 below it (landscape) or right of it, 2 right
// of it (landscape) or below it, 3 bottom right. The halves are taken of the
// area's right and bottom coordinates, as the slots always were.
TRect PrintSlot(TRect Area, int CtrlPerPage, int Index, bool& Landscape);

// The printed size of an image of ImageSize in a slot of SlotSize: one
// printer pixel per image pixel (poNone), the screen size at the printer's
// resolution (poProportional), or as large as fits (poPrintToFit); then
// shrunk, keeping the aspect, to fit the slot.
TSize PrintSize(TPrintScale Scale, TSize ImageSize, TSize SlotSize, int DpiX, int DpiY, int ScreenPixelsPerInch);

// The image's offset in its slot: Alignment across and Layout down, or,
// for a turned image, Layout across and Alignment down; never below 0.
TPoint PrintOffset(TSize SlotSize, TSize Size, TAlignment Alignment, TPrintLayout Layout, bool Turned);

// The image turned a quarter anticlockwise: the old top edge becomes the left edge.
std::unique_ptr<TBitmap> TurnImage(TBitmap* Image);

}  // namespace vx
