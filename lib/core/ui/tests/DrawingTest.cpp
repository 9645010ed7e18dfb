// The drawing helpers as pixel and value tables: the gradient's bands and
// remainder rows, lightened colours, the ellipsis rule, embossed bitmaps of
// small key-colour bitmaps, keyed copies, nested and rounded frames,
// embossed text and cell text.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/ui/VclUtil.h"
#include "rtl/Rounding.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

// A bitmap of that size filled with Color.
std::unique_ptr<TBitmap> Filled(int W, int H, TColor Color) {
  // Starts from a default-constructed bitmap and sizes it before filling, so a 0 x 0 request gives
  // an empty bitmap that the zero-size MakeDisabledBitmap check relies on.
  auto B = std::make_unique<TBitmap>();
  B->SetSize(W, H);
  B->Canvas()->Brush()->SetColor(Color);
  B->Canvas()->FillRect(Rect(0, 0, W, H));
  return B;
}

// A bitmap drawn from rows of letters, each letter a colour of Legend.
std::unique_ptr<TBitmap> FromRows(const std::vector<std::string>& Rows, const std::map<char, TColor>& Legend) {
  auto B = std::make_unique<TBitmap>();
  // The width comes from the first row only, so every row must be as long as the first; Legend.at
  // throws std::out_of_range for a letter the legend lacks, which stops a mistyped picture instead
  // of painting a guessed colour.
  B->SetSize(static_cast<int>(Rows[0].size()), static_cast<int>(Rows.size()));
  for (size_t Y = 0; Y < Rows.size(); ++Y)
    for (size_t X = 0; X < Rows[Y].size(); ++X)
      B->Canvas()->SetPixels(static_cast<int>(X), static_cast<int>(Y), Legend.at(Rows[Y][X]));
  return B;
}

// The bitmap's pixels as rows of letters of Legend ('?' for other colours).
std::vector<std::string> Rows(TBitmap& B, const std::map<char, TColor>& Legend) {
  // Builds one string per pixel row, top to bottom, so a whole bitmap compares with a vector of
  // row literals in a single EXPECT_EQ.
  std::vector<std::string> Out;
  for (int Y = 0; Y < B.Height(); ++Y) {
    std::string Row;
    for (int X = 0; X < B.Width(); ++X) {
      char C = '?';
      // Each legend colour goes through ColorToRGB and MakeColor before the comparison, so a
      // system colour such as clBtnFace matches the resolved pixel value; when two letters resolve
      // to the same colour, the later letter in map order wins.
      for (const auto& [Letter, Color] : Legend)
        if (B.Canvas()->Pixels(X, Y) == MakeColor(ColorToRGB(Color))) C = Letter;
      Row += C;
    }
    Out.push_back(Row);
  }
  return Out;
}

// A neutral grey with all three channels at Level, the form every gradient expectation below is
// written in.
TColor Grey(int Level) { return RGB(Level, Level, Level); }

// --- Gradient ------------------------------------------------------------------------------

TEST(FillGradient, TenBandsOfAHundredRowsFromBlackToWhite) {
  // The bitmap is 105 rows, but the first fill covers only 100 of them, so row 100 must keep the
  // red it starts with.
  auto B = Filled(4, 105, clRed);
  FillGradient(B->Canvas(), Rect(0, 0, 4, 100), clBlack, clWhite, fdTopToBottom, 10);
  // Each level is Band * 255 / 9 rounded: band 1 is 28.33, giving 28, and band 2 is 56.67, giving
  // 57, so the first band is the start colour and the tenth the end colour.
  const int Levels[] = {0, 28, 57, 85, 113, 142, 170, 198, 227, 255};
  for (int Band = 0; Band < 10; ++Band) {
    EXPECT_EQ(B->Canvas()->Pixels(0, Band * 10), Grey(Levels[Band])) << "first row of band " << Band;
    EXPECT_EQ(B->Canvas()->Pixels(3, Band * 10 + 9), Grey(Levels[Band])) << "last row of band " << Band;
  }
  EXPECT_EQ(B->Canvas()->Pixels(0, 100), clRed);  // nothing below the rectangle

  // 105 rows: ten bands of ten, the last five rows white.
  FillGradient(B->Canvas(), Rect(0, 0, 4, 105), clBlack, clWhite, fdTopToBottom, 10);
  // With 105 rows the band height is 105 / 10 = 10 by integer division, so band 9 covers rows 90
  // to 99 in 255 and the five leftover rows 100 to 104 take the end colour.
  EXPECT_EQ(B->Canvas()->Pixels(0, 99), Grey(255));
  for (int Row = 100; Row < 105; ++Row) EXPECT_EQ(B->Canvas()->Pixels(2, Row), clWhite) << Row;
  EXPECT_EQ(B->Canvas()->Pixels(0, 90), Grey(255));
  EXPECT_EQ(B->Canvas()->Pixels(0, 89), Grey(227));
}

TEST(FillGradient, DirectionsBandCountsAndNothingOutsideTheRectangle) {
  struct Case {
    const char* Name;
    TFillDirection Direction;
    uint8_t Colors;
    TRect Area;
    std::vector<std::pair<TPoint, TColor>> Pixels;
  };
  // The cases run on a fresh bitmap each, so one case's paint never shows up in the next.
  const TRect Area = Rect(2, 3, 12, 103);  // 10 wide, 100 high, inside a 14 x 106 red bitmap
  const Case Cases[] = {
      {"bottom to top: white band on top",
       fdBottomToTop, 10, Area, {{{2, 3}, clWhite}, {{11, 12}, clWhite}, {{2, 102}, clBlack}, {{2, 13}, Grey(227)}}},
      {"one colour: the start colour alone", fdTopToBottom, 1, Area, {{{2, 3}, clBlack}, {{11, 102}, clBlack}}},
      {"no direction: nothing", fdNone, 10, Area, {{{2, 3}, clRed}, {{11, 102}, clRed}}},
      {"left to right: columns", fdLeftToRight, 2, Area, {{{2, 50}, clBlack}, {{6, 50}, clBlack}, {{7, 50}, clWhite}}},
      {"right to left: columns", fdRightToLeft, 10, Area, {{{2, 50}, clWhite}, {{11, 50}, clBlack}}},
      {"empty rectangle: nothing", fdTopToBottom, 10, Rect(5, 5, 5, 50), {{{5, 5}, clRed}}},
  };
  // Each case checks its own pixels, then the four pixels one step outside the area on every side:
  // columns 1 and 12 and rows 2 and 103.
  for (const Case& C : Cases) {
    auto B = Filled(14, 106, clRed);
    FillGradient(B->Canvas(), C.Area, clBlack, clWhite, C.Direction, C.Colors);
    for (const auto& [P, Color] : C.Pixels) EXPECT_EQ(B->Canvas()->Pixels(P.X, P.Y), Color) << C.Name;
    // The frame around the area stays red.
    EXPECT_EQ(B->Canvas()->Pixels(1, 50), clRed) << C.Name;
    EXPECT_EQ(B->Canvas()->Pixels(12, 50), clRed) << C.Name;
    EXPECT_EQ(B->Canvas()->Pixels(5, 2), clRed) << C.Name;
    EXPECT_EQ(B->Canvas()->Pixels(5, 103), clRed) << C.Name;
  }
}

TEST(FillGradient, MoreColoursThanRowsGiveOneRowABand) {
  auto B = Filled(1, 50, clRed);
  FillGradient(B->Canvas(), Rect(0, 0, 1, 50), clBlack, clWhite, fdTopToBottom, 200);
  // Asking for 200 colours over 50 rows leaves one row per band; MulDiv rounds Row * 255 / 49, so
  // row 0 is black and row 49 is 255.
  for (int Row = 0; Row < 50; ++Row) EXPECT_EQ(B->Canvas()->Pixels(0, Row), Grey(MulDiv(Row, 255, 49))) << Row;
}

// --- Colours ---------------------------------------------------------------------------------

TEST(LightenColor, ChannelsAndTheirOverflow) {
  struct Case {
    TColor Color;
    int Percent;
    TColor Expected;
  };
  // The expected values scale each channel by (100 + Percent) / 100, and any excess above 255 is
  // added to the other channels. For example 100, 150, 200 at 50% gives 150, 225, 300, and blue's
  // excess of 45 lifts red to 195. A negative result such as 10 at -200% clamps to 0.
  const Case Cases[] = {
      {RGB(100, 150, 200), 50, RGB(195, 225, 255)},  // blue's excess of 45 goes to red
      {RGB(200, 200, 200), 50, RGB(255, 255, 255)},
      {RGB(100, 100, 100), -50, RGB(50, 50, 50)},
      {RGB(250, 10, 0), 10, RGB(255, 31, 20)},       // red's excess of 20 goes to green and blue
      {RGB(0, 250, 100), 10, RGB(20, 255, 130)},     // green's excess of 20 goes to red and blue
      {RGB(10, 10, 10), -200, RGB(0, 0, 0)},         // limited to 0
      {clBtnFace, -50, RGB(96, 96, 96)},             // a system colour is resolved first
  };
  for (const Case& C : Cases)
    EXPECT_EQ(LightenColor(C.Color, C.Percent), C.Expected) << std::hex << C.Color << " " << std::dec << C.Percent;
  // clBtnFace resolves to C0C0C0 here, which is why the -50% case above expects 192 halved, 96 in
  // each channel.
  EXPECT_EQ(ColorToPaletteRGB(clBtnFace), 0x02C0C0C0);
}

// --- Text ------------------------------------------------------------------------------------

TEST(EllipsisText, ShortensByTwoThenOneCharacterAtATime) {
  TBitmap B;
  B.SetSize(10, 10);
  TCanvas* C = B.Canvas();
  struct Case {
    std::string Text;
    int MaxWidth;
    std::string Expected;
  };
  // The widths are measured with the same canvas and font that EllipsisText uses, so the cases
  // stay valid whatever font the test machine supplies.
  const Case Cases[] = {
      {"abcdef", C->TextWidth("abcdef"), "abcdef"},       // fits: unchanged
      {"abcdef", C->TextWidth("abc..."), "abc..."},
      {"abcdef", C->TextWidth("abcd...") - 1, "abc..."},
      {"abcdef", C->TextWidth("abcdef") - 1, "abcd..."},  // the first shortening drops two
      {"abcdef", 0, "..."},
      {"", 0, ""},
  };
  for (const Case& T : Cases) EXPECT_EQ(EllipsisText(T.Text, C, T.MaxWidth), T.Expected) << T.MaxWidth;
}

TEST(DrawTextInRect, MeasuresWithoutDrawingAndDrawsEmbossed) {
  auto B = Filled(80, 30, clBtnFace);
  TCanvas* C = B->Canvas();
  C->Font()->SetColor(clRed);
  C->Brush()->SetColor(clBtnFace);
  TRect R = Rect(5, 5, 5, 5);
  // DT_CALCRECT only measures: R grows from its left-top corner to the text's size plus one pixel
  // each way, room for the embossed copy's offset, and the check on the next lines proves no pixel
  // changed.
  DrawTextInRect(C, "Mentés", R, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(R, Rect(5, 5, 5 + C->TextWidth("Mentés") + 1, 5 + C->TextHeight("Mentés") + 1));
  EXPECT_EQ(Rows(*B, {{'.', clBtnFace}}), std::vector<std::string>(30, std::string(80, '.')));

  R = Rect(5, 5, 75, 25);
  DrawTextInRect(C, "Mentés", R, DT_SINGLELINE);
  // When drawing, each side of R also comes back one pixel larger than the 5, 5, 75, 25 passed in.
  EXPECT_EQ(R, Rect(5, 5, 76, 26));
  std::string All;
  for (const std::string& Row : Rows(*B, {{'.', clBtnFace}, {'S', clBtnShadow}, {'H', clBtnHighlight}})) All += Row;
  EXPECT_NE(All.find('S'), std::string::npos);
  EXPECT_NE(All.find('H'), std::string::npos);
  // Any pixel other than the face or the two emboss colours reads as '?', so this check catches
  // the font's red leaking through; the font colour and the solid brush must also be restored
  // afterwards.
  EXPECT_EQ(All.find('?'), std::string::npos);  // only the two emboss colours, never the font's red
  EXPECT_EQ(C->Font()->Color(), clRed);
  EXPECT_EQ(C->Brush()->Style(), bsSolid);
  SaveBitmapAsPng(B.get(), ShotFile("core-embossed-text.png"));
}

TEST(WriteCellText, DirectTextAtTheAlignedPlaces) {
  struct Case {
    TAlignment Alignment;
    int X;  // where the text starts in a cell from 10 to 110
  };
  TBitmap Probe;
  const int W = Probe.Canvas()->TextWidth("Kft.");
  // With a horizontal margin of 4 the left case starts at 14, the right case ends 3 pixels before
  // the cell's right edge of 110, and the centred case starts at 60 - W / 2 in the 100-pixel cell.
  const Case Cases[] = {{taLeftJustify, 10 + 4}, {taRightJustify, 110 - W - 3}, {taCenter, 10 + 50 - W / 2}};
  for (const Case& C : Cases) {
    auto Got = Filled(120, 20, clWhite);
    Got->Canvas()->Brush()->SetColor(clYellow);
    WriteCellText(Got->Canvas(), Rect(10, 2, 110, 18), 4, 1, "Kft.", C.Alignment, false, false);
    auto Expected = Filled(120, 20, clWhite);
    Expected->Canvas()->Brush()->SetColor(clYellow);
    // The expected picture is drawn with a direct TextRect at row 3, which is the cell top of 2
    // plus the vertical margin of 1; the two bitmaps must then match pixel for pixel.
    Expected->Canvas()->TextRect(Rect(10, 2, 110, 18), C.X, 3, "Kft.");
    EXPECT_EQ(Rows(*Got, {{'.', clWhite}, {'y', clYellow}, {'#', clBlack}}),
              Rows(*Expected, {{'.', clWhite}, {'y', clYellow}, {'#', clBlack}}))
        << static_cast<int>(C.Alignment);
  }
}

TEST(WriteCellText, WrappedAndMultiLineTextGoesThroughTheCellBitmap) {
  auto B = Filled(60, 60, clWhite);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(clAqua);
  C->Font()->SetColor(clNavy);
  // The cell spans 5 to 55 with margins of 2 and 2, so the text begins at row 7, and wrapping must
  // split the two words pairs into two lines of one text height each.
  WriteCellText(C, Rect(5, 5, 55, 55), 2, 2, "első sor második sor", taLeftJustify, true, false);
  SaveBitmapAsPng(B.get(), ShotFile("core-cell-text-wrapped.png"));
  auto Text = Rows(*B, {{'.', clWhite}, {'a', clAqua}, {'n', clNavy}});
  // The cell is the brush's colour, the text in two lines inside it, nothing outside.
  EXPECT_EQ(Text[4], std::string(60, '.'));
  EXPECT_EQ(Text[55], std::string(60, '.'));
  EXPECT_EQ(Text[5].substr(5, 50), std::string(50, 'a'));
  auto HasText = [&](int Row) { return Text[Row].find('n') != std::string::npos; };
  const int LineHeight = C->TextHeight("Á");
  bool First = false, Second = false;
  for (int Row = 7; Row < 7 + LineHeight; ++Row) First |= HasText(Row);
  for (int Row = 7 + LineHeight; Row < 7 + 2 * LineHeight; ++Row) Second |= HasText(Row);
  EXPECT_TRUE(First);
  EXPECT_TRUE(Second);
  for (int Row = 0; Row < 60; ++Row) {
    EXPECT_EQ(Text[Row].substr(0, 5), std::string(5, '.')) << Row;
    EXPECT_EQ(Text[Row].substr(55), std::string(5, '.')) << Row;
  }
  // A carriage return takes the same way without wrapping.
  auto Two = Filled(60, 60, clWhite);
  Two->Canvas()->Brush()->SetColor(clAqua);
  Two->Canvas()->Font()->SetColor(clNavy);
  // With wrapping off, the CR LF pair alone must still push "kettő" into the second line band
  // starting at 7 + LineHeight.
  WriteCellText(Two->Canvas(), Rect(5, 5, 55, 55), 2, 2, "egy\r\nkettő", taLeftJustify, false, false);
  auto Lines = Rows(*Two, {{'.', clWhite}, {'a', clAqua}, {'n', clNavy}});
  bool Below = false;
  for (int Row = 7 + LineHeight; Row < 7 + 2 * LineHeight; ++Row) Below |= Lines[Row].find('n') != std::string::npos;
  EXPECT_TRUE(Below);
}

// --- Bitmaps ---------------------------------------------------------------------------------

const std::map<char, TColor> Key = {{'k', clBlack}, {'w', clWhite}, {'r', clRed}, {'g', clLime}, {'b', clBlue}};

TEST(MakeDisabledBitmap, EmbossesThePixelsOfTheOutlineColour) {
  auto Source = FromRows({"kwww",
                          "wkrw",
                          "wwwk"},
                         Key);
  const std::map<char, TColor> Emboss = {{'F', clBtnFace}, {'H', clBtnHighlight}, {'S', clBtnShadow}};
  // Each black pixel becomes shadow, with highlight one step down and right, and the shadow wins
  // where the two meet. The highlight from 0,0 lands on 1,1, which is black and stays shadow; the
  // one from 1,1 is shown at 2,2; the one from 2,2 would fall at 3,3, outside the 4 x 3 picture.
  auto Result = MakeDisabledBitmap(Source.get(), clBlack);
  EXPECT_EQ(Rows(*Result, Emboss), (std::vector<std::string>{"SFFF",
                                                              "FSFF",
                                                              "FFHS"}));
  // Other colours, no highlight; the outline colour red this time.
  const std::map<char, TColor> Own = {{'g', clLime}, {'b', clBlue}, {'y', clYellow}};
  // The arguments after the source are the outline colour, the face, the highlight and the shadow.
  // With red as the outline only pixel 2,1 counts, and passing false leaves out the highlight.
  auto Plain = MakeDisabledBitmapColors(Source.get(), clRed, clLime, clYellow, clBlue, false);
  EXPECT_EQ(Rows(*Plain, Own), (std::vector<std::string>{"gggg",
                                                          "ggbg",
                                                          "gggg"}));
  // With true, the highlight appears at 3,2, one step down and right of the red pixel.
  auto Raised = MakeDisabledBitmapColors(Source.get(), clRed, clLime, clYellow, clBlue, true);
  EXPECT_EQ(Rows(*Raised, Own), (std::vector<std::string>{"gggg",
                                                           "ggbg",
                                                           "gggy"}));
}

TEST(MakeDisabledBitmap, AMonochromeSourceCountsItsWhitePixels) {
  auto Source = FromRows({"wkk",
                          "kwk"},
                         Key);
  Source->SetMonochrome(true);
  const std::map<char, TColor> Emboss = {{'F', clBtnFace}, {'H', clBtnHighlight}, {'S', clBtnShadow}};
  // For a monochrome source the white pixels are treated as the outline even though black was
  // asked: 0,0 and 1,1 become shadow, and 1,1 also covers the highlight from 0,0.
  auto Result = MakeDisabledBitmap(Source.get(), clBlack);
  EXPECT_EQ(Rows(*Result, Emboss), (std::vector<std::string>{"SFF",
                                                              "FSF"}));
  // A 0 x 0 source yields a 0-wide result instead of failing.
  EXPECT_EQ(MakeDisabledBitmap(Filled(0, 0, clWhite).get(), clBlack)->Width(), 0);
}

TEST(DrawImageDisabled, TheMaskedShapeInHighlightThenShadowKeepingTheBrush) {
  // A 4 x 3 picture whose lime pixels are transparent: the red and the
  // white (light) pixels are shown and embossed alike.
  TImageList Images(nullptr);
  Images.SetWidth(4);
  Images.SetHeight(3);
  auto Picture = FromRows({"rggg",
                           "gwgg",
                           "gggr"},
                          Key);
  Images.AddMasked(Picture.get(), clLime);
  const std::map<char, TColor> Legend = {{'.', clYellow}, {'H', clBlue}, {'S', clRed}};
  for (bool Highlight : {true, false}) {
    auto Dest = Filled(6, 5, clYellow);
    TCanvas* C = Dest->Canvas();
    C->Brush()->SetColor(clFuchsia);
    // The image sits at 1,1, so source pixels 0,0, 1,1 and 3,2 land at 1,1, 2,2 and 4,3 in red
    // shadow. The blue highlight goes one step down and right first and is overpainted where a
    // shadow falls, which leaves highlight only at 3,3 and 5,4.
    DrawImageDisabled(&Images, C, 1, 1, 0, clBlue, clRed, Highlight);
    // Index 5 is past the single image in the list, so this call must leave the canvas untouched.
    DrawImageDisabled(&Images, C, 1, 1, 5, clBlue, clRed, Highlight);  // outside the list: nothing
    EXPECT_EQ(C->Brush()->Color(), clFuchsia);
    const std::vector<std::string> Want = Highlight ? std::vector<std::string>{"......",
                                                                               ".S....",
                                                                               "..S...",
                                                                               "...HS.",
                                                                               ".....H"}
                                                    : std::vector<std::string>{"......",
                                                                               ".S....",
                                                                               "..S...",
                                                                               "....S.",
                                                                               "......"};
    EXPECT_EQ(Rows(*Dest, Legend), Want) << Highlight;
  }
}

TEST(PaintBitmapTransparent, KeyColourLeftOutPlainAndStretched) {
  auto Glyph = FromRows({"gkg",
                         "kgk"},
                        Key);
  struct Case {
    const char* Name;
    TColor Transparent;
    TRect Dst;
    std::vector<std::string> Expected;
  };
  const Case Cases[] = {
      {"lime left out", clLime, Bounds(1, 1, 3, 2), {"rrrrr", "rrkrr", "rkrkr", "rrrrr"}},
      {"the bottom-left pixel's colour (black)", clDefault, Bounds(1, 1, 3, 2), {"rrrrr", "rgrgr", "rrgrr", "rrrrr"}},
      {"none: a plain copy", clNone, Bounds(1, 1, 3, 2), {"rrrrr", "rgkgr", "rkgkr", "rrrrr"}},
  };
  for (const Case& C : Cases) {
    auto Dest = Filled(5, 4, clRed);
    PaintBitmapTransparent(Dest->Canvas(), C.Dst.Left, C.Dst.Top, Glyph.get(), C.Transparent);
    EXPECT_EQ(Rows(*Dest, Key), C.Expected) << C.Name;
  }
  // Stretched: the right column of the source doubled into 2 x 4 pixels.
  auto Dest = Filled(4, 5, clRed);
  // The destination is 1,0 at 2 x 4 and the source is column 2, rows 0 and 1, at 1 x 2. That
  // column is lime over black, so the lime half is skipped and the black doubles into rows 2 and
  // 3, columns 1 and 2.
  StretchBitmapKeyed(Dest->Canvas(), Glyph.get(), clLime, 1, 0, 2, 4, 2, 0, 1, 2);
  EXPECT_EQ(Rows(*Dest, Key), (std::vector<std::string>{"rrrr", "rrrr", "rkkr", "rkkr", "rrrr"}));
  // A source size below 1 takes the whole bitmap; a destination size below 1 the bitmap's.
  auto Whole = Filled(5, 4, clRed);
  // Zero sizes on both sides give the same result as the plain lime-keyed copy at 1,1 in the first
  // case.
  StretchBitmapKeyed(Whole->Canvas(), Glyph.get(), clLime, 1, 1, 0, 0, 2, 1, 0, 0);
  EXPECT_EQ(Rows(*Whole, Key), (std::vector<std::string>{"rrrrr", "rrkrr", "rkrkr", "rrrrr"}));
  // A monochrome bitmap's key is white, whatever is asked.
  auto Mono = FromRows({"wk", "kw"}, Key);
  Mono->SetMonochrome(true);
  auto Back = Filled(2, 2, clRed);
  // Black is requested as the key, but the monochrome bitmap keys on white, so the white pixels
  // are left out and the black ones painted.
  PaintBitmapTransparent(Back->Canvas(), 0, 0, Mono.get(), clBlack);
  EXPECT_EQ(Rows(*Back, Key), (std::vector<std::string>{"rk", "kr"}));
}

// --- Frames ----------------------------------------------------------------------------------

TEST(DrawNestedFrames, TwoFramesShrinkTheRectangleByTwo) {
  auto B = Filled(7, 6, clWhite);
  TRect R = Rect(0, 0, 7, 6);
  // Each of the two frames is one pixel wide, red along the top and left and blue along the bottom
  // and right, so R shrinks by 2 on every side to 2, 2, 5, 4.
  DrawNestedFrames(B->Canvas(), R, clRed, clBlue, 2);
  EXPECT_EQ(R, Rect(2, 2, 5, 4));
  EXPECT_EQ(Rows(*B, {{'.', clWhite}, {'T', clRed}, {'B', clBlue}}), (std::vector<std::string>{"TTTTTTB",
                                                                                               "TTTTTBB",
                                                                                               "TT...BB",
                                                                                               "TT...BB",
                                                                                               "TBBBBBB",
                                                                                               "BBBBBBB"}));
}

TEST(DrawRoundFrame, FillsTheRingOnly) {
  auto B = Filled(60, 40, clWhite);
  TCanvas* C = B->Canvas();
  TRect R = Rect(5, 5, 55, 35);
  // The ring is 4 pixels thick with 16 x 16 rounded corners, so R comes back moved in by 4 on each
  // side, to 9, 9, 51, 31.
  DrawRoundFrame(C, R, clNavy, 4, 16, 16);
  EXPECT_EQ(R, Rect(9, 9, 51, 31));
  SaveBitmapAsPng(B.get(), ShotFile("core-round-frame.png"));
  EXPECT_EQ(C->Pixels(30, 5), clNavy);   // on the ring, top middle
  EXPECT_EQ(C->Pixels(30, 8), clNavy);
  EXPECT_EQ(C->Pixels(30, 9), clWhite);  // inside
  EXPECT_EQ(C->Pixels(5, 20), clNavy);
  EXPECT_EQ(C->Pixels(54, 20), clNavy);
  EXPECT_EQ(C->Pixels(30, 20), clWhite);
  // The corner pixel 5,5 lies outside the 16 x 16 rounding and so stays white, even though it is
  // on the bounding rectangle.
  EXPECT_EQ(C->Pixels(5, 5), clWhite);   // the rounded corner
  EXPECT_EQ(C->Pixels(4, 20), clWhite);  // outside
  // The clipping is gone afterwards.
  C->Brush()->SetColor(clRed);
  // A full fill after the call reaching the inner point 30,20 proves the ring's clipping region
  // was removed.
  C->FillRect(Rect(0, 0, 60, 40));
  EXPECT_EQ(C->Pixels(30, 20), clRed);
}

// --- Screen ------------------------------------------------------------------------------------

TEST(ClampRectToScreen, RightThenLeftBottomThenTop) {
  const int W = Screen()->Width(), H = Screen()->Height();
  struct Case {
    TRect In, Out;
  };
  const Case Cases[] = {
      {Bounds(10, 10, 100, 50), Bounds(10, 10, 100, 50)},
      {Bounds(W - 50, H - 20, 100, 50), Bounds(W - 100, H - 50, 100, 50)},
      {Bounds(-30, -40, 100, 50), Bounds(0, 0, 100, 50)},
      {Bounds(-30, 10, W + 200, 50), Bounds(0, 10, W + 200, 50)},  // wider than the screen: left edge wins
  };
  for (const Case& C : Cases) {
    TRect R = C.In;
    ClampRectToScreen(R);
    EXPECT_EQ(R, C.Out) << C.In.Left << "," << C.In.Top;
  }
}

TEST(CenterWindowOnScreen, MiddleOfTheScreenAndAWindowLargerThanItAtTheOrigin) {
  TForm Form(nullptr);
  Form.SetBounds(5, 5, 200, 100);
  CenterWindowOnScreen(&Form);
  // Centring uses integer halves of the leftover space, (Width - 200) / 2, keeping the window's
  // size.
  EXPECT_EQ(Form.BoundsRect(), Bounds((Screen()->Width() - 200) / 2, (Screen()->Height() - 100) / 2, 200, 100));
  Form.SetBounds(5, 5, Screen()->Width() + 300, Screen()->Height() + 10);
  CenterWindowOnScreen(&Form);
  // A window larger than the screen in both directions is placed at the origin and is not resized.
  EXPECT_EQ(Form.BoundsRect(), Bounds(0, 0, Screen()->Width() + 300, Screen()->Height() + 10));
}

}  // namespace
}  // namespace vx
