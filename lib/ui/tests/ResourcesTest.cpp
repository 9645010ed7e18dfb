// The pictures the programs load by name: the named bitmaps, the system's
// predefined ones and the cursors, drawn by the layer.
#include <gtest/gtest.h>

#include "rtl/AnsiStrings.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Resources.h"

namespace vx {
namespace {

using namespace vx::test;

TEST(BuiltInPictures, NamedBitmapsHaveTheirSizesAndTransparentColours) {
  struct Case {
    const char* Name;
    int Width, Height;  // 0: any size
    TColor Transparent;
  } Cases[] = {
      {"FEDITBMP", 14, 12, clOlive},     {"DEDITBMP", 28, 12, clOlive},     {"CEDITBMP", 28, 12, clOlive},
      {"TRUETYPE_FNT", 20, 12, clOlive}, {"DEVICE_FNT", 20, 12, clOlive},   {"PREV1", 0, 0, clOlive},
      {"PREV2", 0, 0, clOlive},          {"NEXT1", 0, 0, clOlive},          {"NEXT2", 0, 0, clOlive},
      {"VXG_DBGARROW", 0, 0, clWhite},   {"VXG_DBGEDIT", 0, 0, clWhite},    {"VXG_DBGINSERT", 0, 0, clWhite},
      {"VXG_MSDOT", 0, 0, clWhite},      {"VXG_MSARROW", 0, 0, clWhite},    {"VXG_BLOB", 0, 0, clOlive},
      {"VXG_MEMO", 0, 0, clOlive},       {"VXG_PICT", 0, 0, clOlive},       {"VXG_OLE", 0, 0, clOlive},
      {"VXG_ARROWASC", 0, 0, clOlive},   {"VXG_ARROWDESC", 0, 0, clOlive},  {"STANDARD", 0, 0, clOlive},
      {"BROWSE", 0, 0, clOlive},         {"OPENFOLDR", 0, 0, clOlive},      {"LOOKUP", 0, 0, clOlive},
  };
  EXPECT_EQ(BuiltInBitmapNames().size(), std::size(Cases));
  TBitmap Arrow;
  Arrow.LoadFromResourceName("VXG_DBGARROW");
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBitmap B;
    B.LoadFromResourceName(LowerCase(C.Name));  // names are case-blind
    if (C.Width) {
      EXPECT_EQ(B.Width(), C.Width);
      EXPECT_EQ(B.Height(), C.Height);
    }
    EXPECT_EQ(B.TransparentColor(), C.Transparent);
    if (C.Transparent == clOlive) {
      // Buttons take a glyph's bottom-left pixel as its transparent colour.
      EXPECT_EQ(B.Canvas()->Pixels(0, B.Height() - 1), clOlive);
    } else {
      // The grid's indicator images share one size, the first one's.
      EXPECT_EQ(B.Width(), Arrow.Width());
      EXPECT_EQ(B.Height(), Arrow.Height());
    }
  }
  // Two-image glyphs: the second is the first greyed.
  TBitmap Calendar;
  Calendar.LoadFromResourceName("DEDITBMP");
  EXPECT_EQ(Calendar.Canvas()->Pixels(1, 1), clBlack);
  EXPECT_EQ(Calendar.Canvas()->Pixels(14 + 1, 1), clGray);

  TBitmap B;
  try {
    B.LoadFromResourceName("NOSUCHBMP");
    FAIL() << "an unknown name loaded";
  } catch (const EResNotFound& E) {
    EXPECT_EQ(E.Message(), "Resource NOSUCHBMP not found");
  }
  // A program's own drawing replaces the built-in one.
  RegisterBitmapResource("LOOKUP", [](TBitmap* Own) { Own->SetSize(3, 3); });
  B.LoadFromResourceName("LOOKUP");
  EXPECT_EQ(B.Width(), 3);
  RegisterBitmapResource("LOOKUP", nullptr);  // the built-in one again
  B.LoadFromResourceName("LOOKUP");
  EXPECT_NE(B.Width(), 3);
}

TEST(BuiltInPictures, SystemBitmapsAndCursors) {
  TBitmap Boxes;
  LoadSystemBitmap(&Boxes, OBM_CHECKBOXES);
  EXPECT_EQ(Boxes.Width() / 4, 13);  // one box, as the grid measures it
  EXPECT_EQ(Boxes.Height() / 3, 13);
  TBitmap Combo;
  LoadSystemBitmap(&Combo, OBM_COMBO);
  EXPECT_EQ(Combo.Canvas()->Pixels(4, 3), clBlack);
  EXPECT_THROW(LoadSystemBitmap(&Combo, 1), EResNotFound);

  for (const char* Name : {"ROWSELECT", "COLSELECT", "HSPLIT", "VSPLIT"}) {
    SCOPED_TRACE(Name);
    TBitmap Image;
    TPoint Hot;
    ASSERT_TRUE(DrawBuiltInCursor(Name, &Image, Hot));
    EXPECT_NE(Image.Canvas()->Pixels(Hot.X, Hot.Y), Image.TransparentColor()) << "the hot spot is on the picture";
  }
  LoadCursorResource(MakeCursor(1), "RowSelect");
  EXPECT_TRUE(Screen()->HasCursor(MakeCursor(1)));
  EXPECT_THROW(LoadCursorResource(MakeCursor(2), "NOSUCHCURSOR"), EResNotFound);
}

}  // namespace
}  // namespace vx
