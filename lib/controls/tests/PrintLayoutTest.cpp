// Where the control printer puts its images: area, slots, sizes, offsets
// and the quarter turn.
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "controls/PrintLayout.h"

namespace vx {
namespace {

TEST(PrintLayout, AreaCountsEachMarginOnceOnItsOwnSide) {
  // An A4 sheet's printable area at 600 dpi.
  const int PW = 4961, PH = 7016;
  struct {
    TPrintMargins M;
    TRect Area;
  } Cases[] = {
      {{0, 0, 0, 0}, {24, 24, PW - 24, PH - 24}},  // one millimetre on every side
      {{10, 5, 0, 0}, {260, 142, PW - 24, PH - 24}},
      {{0, 0, 10, 20}, {24, 24, PW - 260, PH - 496}},
      {{15, 15, 15, 15}, {378, 378, PW - 378, PH - 378}},
  };
  for (auto& C : Cases) EXPECT_EQ(PrintArea(600, 600, PW, PH, C.M), C.Area) << C.M.Left << C.M.Right;
  EXPECT_EQ(PrintArea(300, 300, 2480, 3508, {}), Rect(12, 12, 2468, 3496));
}

TEST(PrintLayout, SlotsOfTwoThreeAndFourPerSheet) {
  const TRect A{24, 24, 4937, 6992};
  struct {
    int PerPage, Index;
    bool Landscape, Turned;
    TRect Slot;
  } Cases[] = {
      {1, 0, false, false, A},
      {1, 3, true, true, A},
      // Two portrait images turn landscape: top and bottom halves, the
      // first of each pair (even index) below.
      {2, 0, false, true, {24, 24 + 3496, 4937, 3496 + 3496}},
      {2, 1, false, true, {24, 24, 4937, 3496}},
      // Two landscape images turn portrait: left and right halves, both on the sheet.
      {2, 0, true, false, {24 + 2468, 24, 2468 + 2468, 6992}},
      {2, 1, true, false, {24, 24, 2468, 6992}},
      // Quarters.
      {4, 0, false, false, {24, 24, 2468, 3496}},
      {4, 1, false, false, {24 + 2468, 24, 2468 + 2468, 3496}},
      {4, 2, false, false, {24, 24 + 3496, 2468, 3496 + 3496}},
      {4, 3, false, false, {24 + 2468, 24 + 3496, 4936, 6992}},
      {4, 1, true, true, {24, 24 + 3496, 2468, 6992}},
      {3, 2, true, true, {24 + 2468, 24, 4936, 3496}},
      {3, 4, false, false, {24 + 2468, 24, 4936, 3496}},  // index 4 is the second of its sheet
  };
  for (auto& C : Cases) {
    bool L = C.Landscape;
    EXPECT_EQ(PrintSlot(A, C.PerPage, C.Index, L), C.Slot) << C.PerPage << "/" << C.Index;
    EXPECT_EQ(L, C.Turned == !C.Landscape ? !C.Landscape : C.Landscape) << C.PerPage << "/" << C.Index;
  }
}

TEST(PrintLayout, SizesKeepTheAspect) {
  struct {
    TPrintScale Scale;
    TSize Image, Slot;
    TSize Size;
  } Cases[] = {
      {poProportional, {760, 1074}, {4913, 6968}, {4750, 6713}},  // 96 to 600 dpi
      {poProportional, {1074, 760}, {4913, 6968}, {4913, 3476}},  // too wide: shrunk to the width
      {poNone, {760, 1074}, {4913, 6968}, {760, 1074}},
      {poNone, {8000, 2000}, {4000, 4000}, {4000, 1000}},         // larger than the slot
      {poPrintToFit, {100, 200}, {1000, 1000}, {500, 1000}},
      {poPrintToFit, {400, 100}, {1000, 1000}, {1000, 250}},
  };
  for (auto& C : Cases)
    EXPECT_EQ(PrintSize(C.Scale, C.Image, C.Slot, 600, 600, 96), C.Size) << C.Size.cx << "x" << C.Size.cy;
}

TEST(PrintLayout, OffsetsSwapForATurnedImage) {
  TSize Slot{1000, 800}, Size{600, 500};
  EXPECT_EQ(PrintOffset(Slot, Size, taCenter, plTop, false), Point(200, 0));
  EXPECT_EQ(PrintOffset(Slot, Size, taRightJustify, plBottom, false), Point(400, 300));
  EXPECT_EQ(PrintOffset(Slot, Size, taLeftJustify, plCenter, false), Point(0, 150));
  // Turned: the layout across, the alignment down.
  EXPECT_EQ(PrintOffset(Slot, Size, taCenter, plTop, true), Point(0, 150));
  EXPECT_EQ(PrintOffset(Slot, Size, taLeftJustify, plBottom, true), Point(400, 0));
  EXPECT_EQ(PrintOffset(Slot, {1200, 900}, taRightJustify, plBottom, false), Point(0, 0));
}

TEST(PrintLayout, QuarterTurnAnticlockwise) {
  TBitmap B;
  B.SetSize(3, 2);
  B.Canvas()->Brush()->SetColor(clWhite);
  B.Canvas()->FillRect(Rect(0, 0, 3, 2));
  B.Canvas()->SetPixels(2, 0, clRed);   // top right
  B.Canvas()->SetPixels(0, 1, clBlue);  // bottom left
  auto T = TurnImage(&B);
  ASSERT_EQ(T->Width(), 2);
  ASSERT_EQ(T->Height(), 3);
  EXPECT_EQ(T->Canvas()->Pixels(0, 0), clRed);   // the top edge became the left edge
  EXPECT_EQ(T->Canvas()->Pixels(1, 2), clBlue);
  EXPECT_EQ(T->Canvas()->Pixels(1, 0), clWhite);
}

}  // namespace
}  // namespace vx
