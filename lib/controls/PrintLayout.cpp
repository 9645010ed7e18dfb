/*
 * Computes where the control printer puts one image on a sheet, in printer pixels, through
 * functions that share no state. PrintArea insets the page by the millimetre margins, and
 * PrintSlot cuts that area into a half or a quarter when several items share a sheet. PrintSize
 * scales the image to the slot and PrintOffset places it inside the slot, so a caller takes the
 * area, then the slot, then the size and the offset. TurnImage gives the quarter-turned bitmap for
 * an item whose orientation flips.
 */
#include "controls/PrintLayout.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "rtl/Rounding.h"

namespace vx {

namespace {

// Millimetres to pixels at Dpi: 300 dpi and 11 mm give 300 × 11 / 25.4 = 129.9, rounded to 130.
int Mm(int Dpi, int Millimetres) { return static_cast<int>(Round(static_cast<long double>(Dpi) * Millimetres / 25.4L)); }

}  // namespace

TRect PrintArea(int DpiX, int DpiY, int PageWidth, int PageHeight, const TPrintMargins& M) {
  return {Mm(DpiX, M.Left + 1), Mm(DpiY, M.Top + 1), PageWidth - Mm(DpiX, M.Right + 1),
          PageHeight - Mm(DpiY, M.Bottom + 1)};
}

TRect PrintSlot(TRect A, int CtrlPerPage, int Index, bool& Landscape) {
  if (CtrlPerPage == 2) {
    Landscape = !Landscape;
    // True for an even Index, so items 0, 2, 4 take the lower or the right half.
    bool Second = Index % 2 == 0;
    if (Landscape) {
      A.Bottom /= 2;
      if (Second) OffsetRect(A, 0, A.Bottom);
    } else {
      A.Right /= 2;
      if (Second) OffsetRect(A, A.Right, 0);
    }
  } else if (CtrlPerPage >= 3) {
    A.Bottom /= 2;
    A.Right /= 2;
    int DX = A.Right, DY = A.Bottom;
    switch (Index % CtrlPerPage) {
      case 1:
        if (Landscape) OffsetRect(A, 0, DY);
        else OffsetRect(A, DX, 0);
        break;
      case 2:
        if (Landscape) OffsetRect(A, DX, 0);
        else OffsetRect(A, 0, DY);
        break;
      case 3:
        OffsetRect(A, DX, DY);
        break;
      default:
        break;
    }
  }
  return A;
}

TSize PrintSize(TPrintScale Scale, TSize Image, TSize Slot, int DpiX, int DpiY, int ScreenPpi) {
  int W = Image.cx, H = Image.cy;
  int AW = Slot.cx, AH = Slot.cy;
  int w = W, h = H;
  if (Scale == poProportional) {
    w = MulDiv(W, DpiX, ScreenPpi);
    h = MulDiv(H, DpiY, ScreenPpi);
  } else if (Scale == poPrintToFit && H > 0 && W > 0) {
    // Fit by height first: an image of 200 × 100 in a 1000 × 800 slot gives w = 1600, which is too
    // wide, so w = 1000 and h = 500.
    w = MulDiv(W, AH, H);
    if (w < AW) {
      h = AH;
    } else {
      w = AW;
      h = MulDiv(H, AW, W);
    }
  }
  // These clamps run for every scale, so poNone and poProportional images larger than the slot
  // shrink too, keeping their aspect.
  if (h > AH && h > 0) {
    w = MulDiv(w, AH, h);
    h = AH;
  }
  if (w > AW && w > 0) {
    h = MulDiv(h, AW, w);
    w = AW;
  }
  return {w, h};
}

TPoint PrintOffset(TSize Slot, TSize Size, TAlignment Alignment, TPrintLayout Layout, bool Turned) {
  auto ByAlignment = [&](int Free) {
    Free = std::max(0, Free);
    return Alignment == taRightJustify ? Free : Alignment == taCenter ? Free / 2 : 0;
  };
  auto ByLayout = [&](int Free) {
    Free = std::max(0, Free);
    return Layout == plBottom ? Free : Layout == plCenter ? Free / 2 : 0;
  };
  int FreeX = Slot.cx - Size.cx, FreeY = Slot.cy - Size.cy;
  // A turned image lies sideways, so Layout moves it across and Alignment moves it down.
  if (Turned) return {ByLayout(FreeX), ByAlignment(FreeY)};
  return {ByAlignment(FreeX), ByLayout(FreeY)};
}

std::unique_ptr<TBitmap> TurnImage(TBitmap* Image) {
  auto Turned = std::make_unique<TBitmap>();
  int W = Image->Width(), H = Image->Height();
  Image->SetPixelFormat(pf32bit);
  Turned->SetPixelFormat(pf32bit);
  Turned->SetSize(H, W);
  // An empty image gets an empty turned bitmap before any scan line is read.
  if (W == 0 || H == 0) return Turned;
  std::vector<const uint32_t*> From(static_cast<std::size_t>(H));
  for (int Y = 0; Y < H; ++Y) From[static_cast<std::size_t>(Y)] = static_cast<const uint32_t*>(Image->ScanLine(Y));
  for (int Y = 0; Y < W; ++Y) {
    auto* To = static_cast<uint32_t*>(Turned->ScanLine(Y));
    // Row Y of the result is column W-1-Y of the source: with W = 3, the top row of the result is
    // the source's rightmost column, read from top to bottom.
    for (int X = 0; X < H; ++X) To[X] = From[static_cast<std::size_t>(X)][W - 1 - Y];
  }
  return Turned;
}

}  // namespace vx
