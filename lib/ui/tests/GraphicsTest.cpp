// Colours, fonts and the canvas's device rules, on bitmaps.
#include <gtest/gtest.h>

#include "rtl/MemoryStream.h"
#include "rtl/Prompt.h"
#include "ui/CanvasRecording.h"
#include "ui/DrawUtils.h"
#include "ui/Graphics.h"

namespace vx {
namespace {

// A white bitmap of the size, with a black one-pixel pen and no brush fill.
std::unique_ptr<TBitmap> White(int W, int H) {
  // The bitmap is sized before anything is painted, so FillRect covers the whole new area; the
  // brush stays white afterwards, so each test that wants a coloured fill sets its own brush
  // colour first.
  auto B = std::make_unique<TBitmap>();
  B->SetSize(W, H);
  B->Canvas()->Brush()->SetColor(clWhite);
  B->Canvas()->FillRect(Rect(0, 0, W, H));
  return B;
}

// The pixels of a row that are not white, as a string of '#' and '.'.
std::string Row(TBitmap* B, int Y) {
  std::string S;
  // Any colour other than clWhite counts as ink, so black outlines and red fills both show as '#';
  // the string is always as long as the bitmap is wide.
  for (int X = 0; X < B->Width(); ++X) S += B->Canvas()->Pixels(X, Y) == clWhite ? '.' : '#';
  return S;
}

TEST(Colors, SystemColorsAreTheClassicScheme) {
  struct {
    TColor Color;
    int32_t Rgb;
  } Cases[] = {
      {clBtnFace, 0xC0C0C0},  {clWindow, 0xFFFFFF},   {clWindowText, 0x000000}, {clHighlight, 0x800000},
      {clBtnShadow, 0x808080}, {clBtnHighlight, 0xFFFFFF}, {clInfoBk, 0xE1FFFF}, {cl3DDkShadow, 0x000000},
      {clGrayText, 0x808080}, {clRed, 0x0000FF},      {clNone, 0x1FFFFFFF},     {clDefault, 0x20000000},
  };
  // The expected values are in $00BBGGRR order: clRed expects 0x0000FF with red in the low byte,
  // and clHighlight's 0x800000 is a half-bright blue. The colour's name is printed when a case
  // fails.
  for (const auto& C : Cases) EXPECT_EQ(ColorToRGB(C.Color), C.Rgb) << ColorToString(C.Color);
}

TEST(Colors, NamesRoundTripAndBadTextIsAnError) {
  // Each colour, named ones and a plain RGB value alike, must come back unchanged after being
  // turned into text and parsed again.
  for (TColor C : {clBtnFace, clWindowText, clNavy, clNone, RGB(1, 2, 3)})
    EXPECT_EQ(StringToColor(ColorToString(C)), C) << ColorToString(C);
  // A colour without a name is written as '$' and eight hex digits, high byte first: RGB(1, 2, 3)
  // keeps red 1 in the low byte, so it reads 00 03 02 01.
  EXPECT_EQ(ColorToString(RGB(1, 2, 3)), "$00030201");
  // Unknown names throw instead of giving back a default colour.
  EXPECT_THROW(StringToColor("clNotAColour"), EConvertError);
}

TEST(Fonts, SizeAndHeightAt96DotsPerInch) {
  TFont F;
  EXPECT_EQ(F.Name(), "MS Sans Serif");
  EXPECT_EQ(F.Size(), 8);
  // At 96 dots per inch the height is minus the size scaled by 96/72: 8 points gives 10.67,
  // rounded to 11. 10 points gives 13.33, so -13. A height of -16 gives 16 * 72 / 96 = 12 points.
  EXPECT_EQ(F.Height(), -11);
  F.SetSize(10);
  EXPECT_EQ(F.Height(), -13);
  F.SetHeight(-16);
  EXPECT_EQ(F.Size(), 12);
  int Changes = 0;
  F.OnChange = [&](TObject*) { ++Changes; };
  F.SetStyle({fsBold, fsItalic});
  F.SetStyle({fsBold, fsItalic});
  F.SetColor(clRed);
  // Only two changes are counted: the second SetStyle with the same styles does not fire OnChange.
  EXPECT_EQ(Changes, 2);
  TFont Copy;
  Copy.Assign(&F);
  EXPECT_EQ(Copy.Height(), -16);
  EXPECT_EQ(Copy.Style(), (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(Copy.Color(), clRed);
  // A printer font keeps the size: the height follows the resolution.
  TFont Printer;
  // The resolution must be set before Assign. Assign then keeps the point size and recomputes the
  // height: 12 * 600 / 72 = 100.
  Printer.SetPixelsPerInch(600);
  Printer.Assign(&F);
  EXPECT_EQ(Printer.Size(), 12);
  EXPECT_EQ(Printer.Height(), -100);
}

TEST(Fonts, SubstitutionTable) {
  struct {
    const char* Name;
    TFontPitch Pitch;
    const char* Family;
  } Cases[] = {
      {"MS Sans Serif", fpDefault, "Liberation Sans"}, {"arial", fpDefault, "Liberation Sans"},
      {"Courier New", fpDefault, "Liberation Mono"},   {"Times New Roman", fpDefault, "Liberation Serif"},
      {"Marlett", fpDefault, "DejaVu Sans"},           {"Unknown Face", fpDefault, "Liberation Sans"},
      {"Unknown Face", fpFixed, "Liberation Mono"},
  };
  // Matching ignores case, so "arial" is found. An unknown face falls back by pitch: the sans
  // family by default, the mono family for fpFixed.
  for (const auto& C : Cases) EXPECT_EQ(SubstituteFontName(C.Name, C.Pitch), C.Family) << C.Name;
}

TEST(Fonts, WidthSqueezesTheCharacters) {
  auto B = White(10, 10);
  TCanvas* C = B->Canvas();
  C->Font()->SetName("Courier New");
  C->Font()->SetHeight(-40);
  int Natural = C->TextWidth("WWWWWWWWWW");
  // A width of 10 squeezes every character to about 10 pixels, so ten W's come to roughly 100,
  // within 12 either way, whatever the natural width of the 40-pixel font is.
  C->Font()->SetWidth(10);
  int Squeezed = C->TextWidth("WWWWWWWWWW");
  EXPECT_LT(Squeezed, Natural);
  EXPECT_NEAR(Squeezed, 100, 12);
}

TEST(Canvas, LinesLeaveOutTheirEndPoint) {
  struct {
    TPoint From, To;
    std::vector<TPoint> Set, Unset;
  } Cases[] = {
      {{1, 1}, {6, 1}, {{1, 1}, {5, 1}}, {{6, 1}, {0, 1}}},
      {{6, 2}, {1, 2}, {{6, 2}, {2, 2}}, {{1, 2}}},
      {{3, 0}, {3, 5}, {{3, 0}, {3, 4}}, {{3, 5}}},
      {{0, 0}, {5, 5}, {{0, 0}, {4, 4}}, {{5, 5}}},
      {{2, 2}, {2, 2}, {}, {{2, 2}}},
  };
  // In the first case a line from 1,1 to 6,1 sets x 1 to 5 and leaves 6 and 0 white. A line from a
  // point to itself draws nothing. In every case the pen ends on the end point, even though that
  // pixel is not drawn.
  for (const auto& T : Cases) {
    auto B = White(8, 8);
    B->Canvas()->MoveTo(T.From.X, T.From.Y);
    B->Canvas()->LineTo(T.To.X, T.To.Y);
    for (TPoint P : T.Set) EXPECT_EQ(B->Canvas()->Pixels(P.X, P.Y), clBlack) << P.X << "," << P.Y;
    for (TPoint P : T.Unset) EXPECT_EQ(B->Canvas()->Pixels(P.X, P.Y), clWhite) << P.X << "," << P.Y;
    EXPECT_EQ(B->Canvas()->PenPos(), T.To);
  }
}

TEST(Canvas, ShapesCoverLeftToRightMinusOne) {
  auto B = White(10, 6);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(clRed);
  C->Rectangle(1, 1, 7, 5);  // outline at 1..6, 1..4, red inside
  EXPECT_EQ(Row(B.get(), 0), "..........");
  // The outline takes the pen colour and the inside the brush colour; both count as '#'. Column 7,
  // the Right value, stays white.
  EXPECT_EQ(Row(B.get(), 1), ".######...");
  EXPECT_EQ(Row(B.get(), 4), ".######...");
  EXPECT_EQ(C->Pixels(6, 3), clBlack);
  EXPECT_EQ(C->Pixels(2, 2), clRed);
  EXPECT_EQ(C->Pixels(7, 3), clWhite);

  auto F = White(10, 6);
  F->Canvas()->Brush()->SetColor(clBlue);
  // FillRect(2, 1, 5, 3) fills x 2 to 4 and y 1 to 2, so row 3 stays white.
  F->Canvas()->FillRect(Rect(2, 1, 5, 3));
  EXPECT_EQ(Row(F.get(), 1), "..###.....");
  EXPECT_EQ(Row(F.get(), 3), "..........");
  F->Canvas()->Brush()->SetColor(clGreen);
  // FrameRect draws a one-pixel border with the brush colour, not the pen, over x 6 to 9 and y 0
  // to 5. That is why row 2 shows the earlier blue fill and then the two green sides.
  F->Canvas()->FrameRect(Rect(6, 0, 10, 6));
  EXPECT_EQ(Row(F.get(), 0), "......####");
  EXPECT_EQ(Row(F.get(), 2), "..###.#..#");
  EXPECT_EQ(Row(F.get(), 5), "......####");

  // Without a pen the rectangle's fill is one pixel smaller.
  auto N = White(6, 4);
  N->Canvas()->Pen()->SetStyle(psClear);
  N->Canvas()->Brush()->SetColor(clBlack);
  // With a clear pen, Rectangle(0, 0, 4, 3) fills only x 0 to 2 and y 0 to 1.
  N->Canvas()->Rectangle(0, 0, 4, 3);
  EXPECT_EQ(Row(N.get(), 0), "###...");
  EXPECT_EQ(Row(N.get(), 2), "......");
}

TEST(Canvas, TextIsPlacedByItsTopLeftCorner) {
  auto B = White(80, 30);
  TCanvas* C = B->Canvas();
  TSize E = C->TextExtent("Mg");
  // The extent's height is the font's line height and does not depend on the text, so "Mg" and "x"
  // agree.
  EXPECT_EQ(E.cy, C->TextHeight("x"));
  EXPECT_GE(E.cy, 12);
  EXPECT_LE(E.cy, 14);
  C->Brush()->SetColor(clYellow);
  C->TextOut(10, 5, "Mg");
  // A solid brush fills the text cell, exactly the extent.
  EXPECT_EQ(C->Pixels(10, 5), clYellow);
  EXPECT_EQ(C->Pixels(10 + E.cx - 1, 5 + E.cy - 1), clYellow);
  EXPECT_EQ(C->Pixels(10 + E.cx, 5), clWhite);
  EXPECT_EQ(C->Pixels(9, 5), clWhite);
  // TextOut moves the pen to the right end of the text on the same top line.
  EXPECT_EQ(C->PenPos(), (TPoint{10 + E.cx, 5}));
  // With a clear brush only the glyphs are drawn.
  auto T = White(80, 30);
  T->Canvas()->Brush()->SetStyle(bsClear);
  T->Canvas()->TextOut(10, 5, "Mg");
  int Ink = 0;
  for (int Y = 0; Y < 30; ++Y)
    for (int X = 0; X < 80; ++X)
      if (T->Canvas()->Pixels(X, Y) != clWhite) {
        ++Ink;
        EXPECT_GE(Y, 5);
        EXPECT_GE(X, 10);
      }
  EXPECT_GT(Ink, 10);
}

TEST(Canvas, ExtTextOutPutsEachCharacterInItsCell) {
  // Each character stands where TextOut would put it alone at its cell's
  // left edge; a control character keeps its cell empty.
  auto Cells = White(120, 20), Single = White(120, 20);
  for (TBitmap* B : {Cells.get(), Single.get()}) {
    B->Canvas()->Font()->SetName("Courier New");
    B->Canvas()->Brush()->SetStyle(bsClear);
  }
  TCanvasRecording Calls;
  Cells->Canvas()->SetRecorder(&Calls);
  // Each 30-pixel cell starts 30 pixels after the one before it, so 'M' is drawn at 5 and 'W' at
  // 65. The tab in between takes its cell but draws nothing, which is why the single TextOut calls
  // at 5 and 65 must match pixel for pixel.
  const int Dx[] = {30, 30, 30};
  EXPECT_TRUE(ExtTextOut(Cells->Canvas(), 5, 2, 0, nullptr, "M\tW", Dx));
  // rfind takes the last recorded ExtTextOut line, so any calls recorded earlier on this canvas do
  // not matter.
  EXPECT_EQ(Calls.Text().substr(Calls.Text().rfind("ExtTextOut")), "ExtTextOut(5, 2, 0, nil, \"M\tW\", [30, 30, 30])\n");
  Single->Canvas()->TextOut(5, 2, "M");
  Single->Canvas()->TextOut(65, 2, "W");
  for (int Y = 0; Y < 20; ++Y) EXPECT_EQ(Row(Cells.get(), Y), Row(Single.get(), Y)) << "row " << Y;
  // Row 8 must hold ink, so the comparison above cannot pass on two blank bitmaps.
  EXPECT_NE(Row(Cells.get(), 8).find('#'), std::string::npos);
  // ETO_OPAQUE fills the rectangle with the brush colour first; ETO_CLIPPED
  // keeps the text inside it.
  auto Boxed = White(60, 20);
  Boxed->Canvas()->Brush()->SetColor(clYellow);
  const TRect R = Rect(0, 0, 9, 20);
  // With no Dx array the characters keep their natural spacing. The brush is solid, so the opaque
  // fill paints x 0 to 8. Clipping keeps the second 'M' from reaching x 9 or beyond, and the last
  // 51 columns, 60 - 9, stay white.
  ExtTextOut(Boxed->Canvas(), 5, 2, ETO_OPAQUE | ETO_CLIPPED, &R, "MM", nullptr);
  EXPECT_EQ(Boxed->Canvas()->Pixels(0, 0), clYellow);
  EXPECT_EQ(Row(Boxed.get(), 8).substr(9), std::string(51, '.'));
}

TEST(Canvas, DrawTextLayout) {
  auto B = White(200, 100);
  TCanvas* C = B->Canvas();
  int W = C->TextWidth("Mentés");
  int H = C->TextHeight("M");
  struct {
    std::string Text;
    unsigned Format;
    TRect In;
    TRect Out;
  } Cases[] = {
      {"Mentés", DT_SINGLELINE, Rect(5, 5, 100, 50), Rect(5, 5, 5 + W, 5 + H)},
      {"&Mentés", DT_SINGLELINE, Rect(5, 5, 100, 50), Rect(5, 5, 5 + W, 5 + H)},
      {"&&", DT_SINGLELINE, Rect(0, 0, 100, 50), Rect(0, 0, C->TextWidth("&"), H)},
      {"&&", DT_SINGLELINE | DT_NOPREFIX, Rect(0, 0, 100, 50), Rect(0, 0, C->TextWidth("&&"), H)},
      {"Mentés\nMentés", 0, Rect(0, 0, 100, 50), Rect(0, 0, W, 2 * H)},
      {"Mentés Mentés Mentés", DT_WORDBREAK, Rect(0, 0, W + 5, 50), Rect(0, 0, W, 3 * H)},
      {"a\tb", DT_EXPANDTABS, Rect(0, 0, 100, 50),
       Rect(0, 0, 8 * 6 /* one tab stop of eight average widths */ + C->TextWidth("b"), H)},
  };
  for (const auto& T : Cases) {
    TRect R = T.In;
    // With DT_CALCRECT nothing is painted; R is resized to the text. A single '&' is only a prefix
    // mark and takes no width, "&&" shows one '&' unless DT_NOPREFIX keeps both, and word breaking
    // in a W + 5 wide box puts one word on each line, three lines in all.
    int Height = DrawText(C, T.Text, R, T.Format | DT_CALCRECT);
    if (T.Format & DT_EXPANDTABS) {
      // The tab stop depends on the font's average width; the rest is exact.
      EXPECT_GT(R.Right, C->TextWidth("a") + C->TextWidth("b")) << T.Text;
      EXPECT_EQ(R.Bottom, T.Out.Bottom);
      continue;
    }
    EXPECT_EQ(R, T.Out) << T.Text;
    EXPECT_EQ(Height, T.Out.Height()) << T.Text;
  }
}

TEST(Canvas, DrawTextEllipsisAndAlignment) {
  auto B = White(120, 40);
  TCanvas* C = B->Canvas();
  C->Brush()->SetStyle(bsClear);
  TRect R = Rect(0, 0, 40, 20);
  DrawText(C, "Nagyon hosszú szöveg", R, DT_SINGLELINE | DT_END_ELLIPSIS);
  // Nothing is drawn beyond the rectangle.
  for (int Y = 0; Y < 40; ++Y)
    for (int X = 40; X < 120; ++X) ASSERT_EQ(C->Pixels(X, Y), clWhite) << X << "," << Y;
  // Right alignment ends the text at the right edge; vertical centring.
  auto A = White(120, 40);
  A->Canvas()->Brush()->SetColor(clYellow);
  TRect RR = Rect(0, 0, 120, 40);
  DrawText(A->Canvas(), "Jobbra", RR, DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
  int TW = A->Canvas()->TextWidth("Jobbra"), TH = A->Canvas()->TextHeight("J");
  // The text cell ends at x 119, and vertical centring puts its top at (40 - TH) / 2. The solid
  // brush makes the whole cell yellow, so these pixels are yellow whatever glyph sits there.
  EXPECT_EQ(A->Canvas()->Pixels(119, (40 - TH) / 2), clYellow);
  // The column just left of the text, 120 - TW - 1, must stay white.
  EXPECT_EQ(A->Canvas()->Pixels(120 - TW - 1, 20), clWhite);
  EXPECT_EQ(A->Canvas()->Pixels(120 - TW, (40 - TH) / 2), clYellow);
}

TEST(Canvas, CopyModes) {
  struct {
    TCopyMode Mode;
    TColor Source, Dest, Result;
  } Cases[] = {
      {cmSrcCopy, clRed, clBlue, clRed},           {cmSrcAnd, clYellow, clAqua, clLime},
      {cmSrcPaint, clRed, clBlue, clFuchsia},      {cmSrcInvert, clWhite, clRed, clAqua},
      {cmNotSrcCopy, clRed, clBlue, clAqua},       {cmBlackness, clRed, clBlue, clBlack},
      {cmWhiteness, clRed, clBlue, clWhite},       {cmDstInvert, clRed, clBlue, clYellow},
  };
  // The modes combine the $00BBGGRR values bit by bit. Yellow AND aqua leaves only the green byte,
  // so lime. Red OR blue gives fuchsia. White XOR red and NOT red both give aqua, and inverting
  // blue gives yellow.
  for (const auto& T : Cases) {
    auto S = White(4, 4);
    S->Canvas()->Brush()->SetColor(T.Source);
    S->Canvas()->FillRect(Rect(0, 0, 4, 4));
    auto D = White(4, 4);
    D->Canvas()->Brush()->SetColor(T.Dest);
    D->Canvas()->FillRect(Rect(0, 0, 4, 4));
    // The copy mode belongs to the destination canvas, and its CopyRect uses it.
    D->Canvas()->SetCopyMode(T.Mode);
    D->Canvas()->CopyRect(Rect(0, 0, 2, 2), S->Canvas(), Rect(0, 0, 2, 2));
    EXPECT_EQ(D->Canvas()->Pixels(1, 1), T.Result) << std::hex << T.Mode;
    // Pixel 3,3 lies outside the 2 x 2 area that was copied, so it keeps the destination colour.
    EXPECT_EQ(D->Canvas()->Pixels(3, 3), T.Dest) << std::hex << T.Mode;
  }
}

TEST(Canvas, ClipRectangleAndRegion) {
  auto B = White(10, 10);
  TCanvas* C = B->Canvas();
  C->IntersectClipRect(Rect(2, 2, 5, 5));
  EXPECT_EQ(C->ClipRect(), Rect(2, 2, 5, 5));
  C->Brush()->SetColor(clBlack);
  // Only x 2 to 4 and y 2 to 4 are painted, even though the fill covers the whole bitmap.
  C->FillRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(Row(B.get(), 3), "..###.....");
  EXPECT_EQ(Row(B.get(), 6), "..........");
  TRegion Round = TRegion::FromRoundRect(Rect(0, 0, 10, 10), 6, 6);
  EXPECT_FALSE(Round.Contains({0, 0}));
  EXPECT_TRUE(Round.Contains({5, 0}));
  EXPECT_TRUE(Round.Contains({0, 5}));
  // RGN_DIFF removes the left half from the round rectangle: 2,5 drops out and 7,5 stays.
  TRegion Both = Round.Combine(TRegion::FromRect(Rect(0, 0, 5, 10)), RGN_DIFF);
  EXPECT_FALSE(Both.Contains({2, 5}));
  EXPECT_TRUE(Both.Contains({7, 5}));
  C->SelectClipRgn(&Both);
  C->Brush()->SetColor(clRed);
  C->FillRect(Rect(0, 0, 10, 10));
  // Pixel 7,5 lies outside the earlier clip rectangle yet is painted, so selecting a region
  // replaces the clip instead of intersecting with it.
  EXPECT_EQ(C->Pixels(7, 5), clRed);
  EXPECT_EQ(C->Pixels(2, 8), clWhite);
  // A region selected after the clip was removed clips again.
  C->SelectClipRgn(nullptr);
  // Passing nullptr removes the clip; selecting the region again must clip as before.
  C->SelectClipRgn(&Both);
  C->Brush()->SetColor(clBlue);
  C->FillRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(C->Pixels(7, 5), clBlue);
  EXPECT_EQ(C->Pixels(2, 8), clWhite);
}

TEST(Canvas, FocusRectInvertsEveryOtherPixelAndTwiceRemovesIt) {
  auto B = White(6, 4);
  B->Canvas()->DrawFocusRect(Rect(0, 0, 6, 4));
  // The rectangle is inverted on every other pixel along its edge, so inverting it a second time
  // restores every pixel.
  EXPECT_EQ(Row(B.get(), 0), "#.#.#.");
  B->Canvas()->DrawFocusRect(Rect(0, 0, 6, 4));
  for (int Y = 0; Y < 4; ++Y) EXPECT_EQ(Row(B.get(), Y), "......");
}

TEST(Canvas, Frame3DAndEdges) {
  auto B = White(6, 5);
  TRect R = Rect(0, 0, 6, 5);
  Frame3D(B->Canvas(), R, clRed, clBlue, 1);
  // Frame3D shrinks the rectangle by the line width on each side: 0,0,6,5 becomes 1,1,5,4. The
  // light colour draws the top and left, the dark one the bottom and right.
  EXPECT_EQ(R, Rect(1, 1, 5, 4));
  TCanvas* C = B->Canvas();
  EXPECT_EQ(C->Pixels(0, 0), clRed);
  EXPECT_EQ(C->Pixels(4, 0), clRed);
  EXPECT_EQ(C->Pixels(5, 0), clBlue);  // the top-right corner is the dark colour's
  EXPECT_EQ(C->Pixels(0, 4), clBlue);  // and so is the bottom-left one
  EXPECT_EQ(C->Pixels(0, 3), clRed);

  auto E = White(6, 6);
  TRect ER = Rect(0, 0, 6, 6);
  DrawEdge(E->Canvas(), ER, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  // A sunken edge is two pixels deep, so BF_ADJUST shrinks 0,0,6,6 to 2,2,4,4.
  EXPECT_EQ(ER, Rect(2, 2, 4, 4));
  EXPECT_EQ(E->Canvas()->Pixels(0, 0), clGray);    // outer: button shadow
  EXPECT_EQ(E->Canvas()->Pixels(5, 5), clWhite);   // outer: button highlight
  EXPECT_EQ(E->Canvas()->Pixels(1, 1), clBlack);   // inner: 3-D dark shadow
  EXPECT_EQ(E->Canvas()->Pixels(4, 4), clSilver);  // inner: 3-D light
}

TEST(Bitmap, BmpRoundTripKeepsPixelsAndFormat) {
  for (TPixelFormat PF : {pf24bit, pf32bit, pf8bit, pf1bit}) {
    auto B = White(9, 5);
    B->Canvas()->Brush()->SetColor(clBlack);
    B->Canvas()->FillRect(Rect(2, 1, 4, 3));
    // A 1-bit bitmap keeps only two colours, so the red pixel is set and checked only for the
    // other formats.
    if (PF != pf1bit) B->Canvas()->SetPixels(8, 4, clRed);
    B->SetPixelFormat(PF);
    TMemoryStream M;
    B->SaveToStream(&M);
    // The stream is rewound so that loading reads from the first byte written.
    M.SetPosition(0);
    TBitmap L;
    L.LoadFromStream(&M);
    EXPECT_EQ(L.Width(), 9);
    EXPECT_EQ(L.Height(), 5);
    EXPECT_EQ(L.PixelFormat(), PF);
    EXPECT_EQ(L.Canvas()->Pixels(3, 2), clBlack);
    EXPECT_EQ(L.Canvas()->Pixels(0, 0), clWhite);
    if (PF != pf1bit) {
      EXPECT_EQ(L.Canvas()->Pixels(8, 4), clRed);
    }
  }
}

TEST(Bitmap, DamagedBmpIsAClearError) {
  auto B = White(4, 4);
  TMemoryStream M;
  B->SaveToStream(&M);
  std::string Bytes(M.Memory(), static_cast<size_t>(M.Size()));
  // Each cut is shorter than the whole file, from empty up to a file missing its last 10 bytes,
  // and each must fail with EInvalidGraphic rather than load a partial image.
  for (size_t Cut : {size_t(0), size_t(2), size_t(20), Bytes.size() - 10}) {
    TMemoryStream D;
    D.WriteBuffer(Bytes.data(), static_cast<int64_t>(Cut));
    D.SetPosition(0);
    TBitmap L;
    EXPECT_THROW(L.LoadFromStream(&D), EInvalidGraphic) << Cut;
  }
  std::string Garbage = Bytes;
  Garbage[10] = '\x7F';  // pixel data offset far beyond the file
  Garbage[11] = '\x7F';
  TMemoryStream G;
  G.WriteBuffer(Garbage.data(), static_cast<int64_t>(Garbage.size()));
  G.SetPosition(0);
  TBitmap L;
  EXPECT_THROW(L.LoadFromStream(&G), EInvalidGraphic);
}

TEST(Bitmap, ScanLinesInTheirFormatsLayout) {
  auto B = White(3, 2);
  B->Canvas()->SetPixels(0, 0, RGB(10, 20, 30));
  // The pixel format is set before ScanLine so the row layout is the 24-bit one: three bytes per
  // pixel, blue first.
  B->SetPixelFormat(pf24bit);
  auto* Row0 = static_cast<uint8_t*>(B->ScanLine(0));
  EXPECT_EQ(Row0[0], 30);  // blue, green, red
  EXPECT_EQ(Row0[1], 20);
  EXPECT_EQ(Row0[2], 10);
  // Byte 3 is pixel 1's blue byte. Zeroing it turns white into RGB(255, 255, 0).
  Row0[3] = 0;  // pixel 1 becomes (255, 255, 0)... written through the scan line
  EXPECT_EQ(B->Canvas()->Pixels(1, 0), RGB(255, 255, 0));
  // Rows run from 0 to Height - 1, so row 2 of a 2-row bitmap throws.
  EXPECT_THROW(B->ScanLine(2), EInvalidGraphicOperation);

  B->SetPixelFormat(pf1bit);
  auto* Mono = static_cast<uint8_t*>(B->ScanLine(1));
  // Only the top three bits are checked, one for each pixel; the lower bits of the byte are not
  // tested.
  EXPECT_EQ(Mono[0] & 0xE0, 0xE0);  // white pixels are 1, the leftmost in the high bit
}

TEST(Bitmap, TransparentColourAndDraw) {
  auto Glyph = White(4, 4);
  Glyph->Canvas()->Brush()->SetColor(clFuchsia);
  Glyph->Canvas()->FillRect(Rect(0, 0, 4, 4));
  Glyph->Canvas()->Brush()->SetColor(clBlack);
  Glyph->Canvas()->FillRect(Rect(1, 1, 3, 3));
  // By default the transparent colour is read from the bitmap itself, here the fuchsia border.
  EXPECT_EQ(Glyph->TransparentColor(), clFuchsia);  // the bottom-left pixel
  Glyph->SetTransparent(true);
  auto Back = White(6, 6);
  Back->Canvas()->Draw(1, 1, Glyph.get());
  // Fuchsia pixels are skipped when drawing, so the white background shows at 1,1 while the black
  // centre at 2,2 is copied.
  EXPECT_EQ(Back->Canvas()->Pixels(1, 1), clWhite);
  EXPECT_EQ(Back->Canvas()->Pixels(2, 2), clBlack);
  Glyph->SetTransparentColor(clBlack);
  // Setting a colour by hand switches the mode to tmFixed, so black now becomes transparent and
  // fuchsia is drawn.
  EXPECT_EQ(Glyph->TransparentMode(), tmFixed);
  auto Back2 = White(6, 6);
  Back2->Canvas()->Draw(1, 1, Glyph.get());
  EXPECT_EQ(Back2->Canvas()->Pixels(1, 1), clFuchsia);
  EXPECT_EQ(Back2->Canvas()->Pixels(2, 2), clWhite);
}

TEST(Bitmap, StretchDrawAndPicture) {
  auto Small = White(2, 2);
  Small->Canvas()->SetPixels(0, 0, clRed);
  auto Big = White(8, 8);
  Big->Canvas()->StretchDraw(Rect(0, 0, 8, 8), Small.get());
  // Scaling 2 x 2 to 8 x 8 makes each source pixel a 4 x 4 block, so the red one covers 0 to 3 and
  // 4,4 is white.
  EXPECT_EQ(Big->Canvas()->Pixels(3, 3), clRed);
  EXPECT_EQ(Big->Canvas()->Pixels(4, 4), clWhite);
  TPicture P;
  P.SetGraphic(Small.get());
  EXPECT_EQ(P.Width(), 2);
  EXPECT_EQ(P.Bitmap()->Canvas()->Pixels(0, 0), clRed);
  // The ".xyz" extension is not a known graphic format, so loading throws EInvalidGraphic.
  EXPECT_THROW(P.LoadFromFile("kép.xyz"), EInvalidGraphic);
}

TEST(Bitmap, WidthAndHeightSetOneAfterTheOther) {
  TBitmap B;
  B.SetWidth(30);
  // A bitmap with zero height still keeps the width it was given, while Empty stays true until
  // both sizes are set.
  EXPECT_EQ(B.Width(), 30);  // kept while the height is still 0
  EXPECT_TRUE(B.Empty());
  B.SetHeight(20);
  EXPECT_EQ(B.Width(), 30);
  EXPECT_EQ(B.Height(), 20);
  EXPECT_EQ(B.Canvas()->Pixels(29, 19), clWhite);
  TBitmap Copy;
  B.SetHeight(0);
  // Assign copies a bitmap that has a width but zero height as it is.
  Copy.Assign(&B);
  EXPECT_EQ(Copy.Width(), 30);
  EXPECT_EQ(Copy.Height(), 0);
}

TEST(Bitmap, NamedResources) {
  RegisterBitmapResource("VXTESTBMP", [](TBitmap* B) { B->SetSize(10, 13); });
  TBitmap B;
  // Names are matched without regard to case, so "vxtestbmp" finds "VXTESTBMP", whose loader sets
  // the size.
  B.LoadFromResourceName("vxtestbmp");
  EXPECT_EQ(B.Width(), 10);
  // Registering nullptr under the name removes it, so loading it again throws just as an unknown
  // name does.
  RegisterBitmapResource("VXTESTBMP", nullptr);
  EXPECT_THROW(B.LoadFromResourceName("VXTESTBMP"), EResNotFound);
  EXPECT_THROW(B.LoadFromResourceName("NOSUCH"), EResNotFound);
}

}  // namespace
}  // namespace vx
