// The built-in pictures, drawn as pixel maps: one letter a pixel, "." the
// background (the transparent colour).
#include "ui/Resources.h"

#include <QImage>

#include <algorithm>

#include "rtl/AnsiStrings.h"
#include "ui/DrawUtils.h"
#include "ui/Forms.h"
#include "ui/QtBridge.h"

namespace vx {

namespace {

using TArt = std::vector<std::string>;

// Maps one letter of a picture to its colour. Any letter not listed, '.' included, gives Back,
// which DrawArtBitmap then makes the transparent colour, so a mistyped letter shows as a hole
// rather than raising.
TColor ColorOf(char C, TColor Back) {
  switch (C) {
    case 'k': return clBlack;
    case 'w': return clWhite;
    case 'g': return clGray;
    case 's': return clSilver;
    case 'y': return clYellow;
    case 'r': return clRed;
    case 'm': return clMaroon;
    case 'b': return clNavy;
    case 'B': return clBlue;
    case 'n': return clGreen;
    case 'a': return clAqua;
    default: return Back;
  }
}

// Draws Art at (X, 0) of the image.
void PaintArt(QImage& Img, int X, TColor Back, const TArt& Art) {
  // Each row goes to image row Y and each letter to column X + I, so Img must be at least X plus
  // the row's width wide and as tall as Art; DrawArtBitmap sizes it before calling.
  for (int Y = 0; Y < static_cast<int>(Art.size()); ++Y)
    for (int I = 0; I < static_cast<int>(Art[Y].size()); ++I) Img.setPixel(X + I, Y, ToQRgb(ColorOf(Art[Y][I], Back)));
}

// The disabled look of a glyph: its dark pixels grey, with a white shadow
// one pixel down and right where the background shows.
TArt DisabledArt(const TArt& Art) {
  // D starts as all background, with every row Art[0]'s width. DrawArtBitmap checks that all rows
  // share that width before it calls this, so X indexes D safely for each row of Art.
  TArt D(Art.size(), std::string(Art.empty() ? 0 : Art[0].size(), '.'));
  // Only these letters survive, as grey; light letters ('w', 'y', 's', 'a') become background in
  // the disabled look.
  auto Dark = [](char C) { return C == 'k' || C == 'g' || C == 'b' || C == 'm' || C == 'n' || C == 'r' || C == 'B'; };
  for (size_t Y = 0; Y < Art.size(); ++Y)
    for (size_t X = 0; X < Art[Y].size(); ++X)
      if (Dark(Art[Y][X])) D[Y][X] = 'g';
  // Any non-background pixel, light ones included, casts a white shadow one down and right, but
  // only onto a pixel that is background in both Art and D. The check reads Art, not D, so shadows
  // never cast shadows of their own. Example: in Calendar the 'k' at row 1, column 12 has '.' at
  // row 2, column 13, which becomes 'w'; the 'k' at row 1, column 1 casts none because row 2,
  // column 2 is 'r'.
  for (size_t Y = 0; Y + 1 < Art.size(); ++Y)
    for (size_t X = 0; X + 1 < Art[Y].size(); ++X)
      if (Art[Y][X] != '.' && D[Y + 1][X + 1] == '.' && Art[Y + 1][X + 1] == '.') D[Y + 1][X + 1] = 'w';
  return D;
}

// Art is taken by value, so the table's picture is left as it is. Reversing each row turns Prev1,
// which points left, into NEXT1, which points right.
TArt Mirrored(TArt Art) {
  for (std::string& Row : Art) std::reverse(Row.begin(), Row.end());
  return Art;
}

// Swaps rows and columns, T[X][Y] = Art[Y][X], so a W-wide, H-tall picture becomes H wide and W
// tall. Art must not be empty. Every row must be as wide as the first.
TArt Transposed(const TArt& Art) {
  TArt T(Art[0].size(), std::string(Art.size(), '.'));
  for (size_t Y = 0; Y < Art.size(); ++Y)
    for (size_t X = 0; X < Art[Y].size(); ++X) T[X][Y] = Art[Y][X];
  return T;
}

// Puts B's rows after A's, row by row. B needs at least as many rows as A; rows of B past A's
// count are dropped. For example, Beside(Prev1, Prev1) is 8 wide and 8 tall.
TArt Beside(const TArt& A, const TArt& B) {
  TArt R = A;
  for (size_t Y = 0; Y < R.size(); ++Y) R[Y] += B[Y];
  return R;
}

// No letter of ColorOf gives olive, so this background can never clash with a drawn pixel once it
// becomes the transparent colour.
constexpr TColor GlyphBack = clOlive;
// The record indicators draw only 'k' and '.', so white is taken by nothing but their background.
constexpr TColor IndicatorBack = clWhite;

const TArt Folder = {
    "..............",  //
    "..kkkk........",  //
    ".kyyyyk.......",  //
    "kyyyyyykkkkkk.",  //
    "kwwwwwwwwwwwk.",  //
    "kyyyyyyyyyyyk.",  //
    "kyyyyyyyyyyyk.",  //
    "kyyyyyyyyyyyk.",  //
    "kyyyyyyyyyyyk.",  //
    "kyyyyyyyyyyyk.",  //
    "kkkkkkkkkkkkk.",  //
    "..............",
};

const TArt OpenFolder = {
    "..............",  //
    ".kkkk.........",  //
    "kyyyyk........",  //
    "kyyyyykkkkkk..",  //
    "kyykkkkkkkkkkk",  //
    "kykyyyyyyyyyk.",  //
    "kkyyyyyyyyyk..",  //
    "kyyyyyyyyyk...",  //
    "kkkkkkkkkkk...",  //
    "..............",  //
    "..............",  //
    "..............",
};

const TArt Calendar = {
    "..............",  //
    ".kkkkkkkkkkkk.",  //
    ".krrrrrrrrrrk.",  //
    ".krrrrrrrrrrk.",  //
    ".kkkkkkkkkkkk.",  //
    ".kwwwwwwwwwwk.",  //
    ".kwkwkwkwkwwk.",  //
    ".kwwwwwwwwwwk.",  //
    ".kwkwkwkwkwwk.",  //
    ".kwwwwwwwwwwk.",  //
    ".kkkkkkkkkkkk.",  //
    "..............",
};

const TArt Calculator = {
    ".kkkkkkkkkkkk.",  //
    ".kssssssssssk.",  //
    ".kswwwwwwwwsk.",  //
    ".kssssssssssk.",  //
    ".kskkskkskksk.",  //
    ".kssssssssssk.",  //
    ".kskkskkskksk.",  //
    ".kssssssssssk.",  //
    ".kskkskkskksk.",  //
    ".kssssssssssk.",  //
    ".kkkkkkkkkkkk.",  //
    "..............",
};

const TArt Prev1 = {"...k", "..kk", ".kkk", "kkkk", ".kkk", "..kk", "...k", "...."};

const TArt TrueTypeFont = {
    "....................",  //
    "ggggggg.............",  //
    "g..g..g.............",  //
    "...g..kkkkkkk.......",  //
    "...g..k..k..k.......",  //
    "...g.....k..........",  //
    "..ggg....k..........",  //
    ".........k..........",  //
    "........kkk.........",  //
    "....................",  //
    "....................",  //
    "....................",
};

const TArt DeviceFont = {
    "....................",  //
    "....kkkkkkk.........",  //
    "....kwwwwwk.........",  //
    "..kkkkkkkkkkk.......",  //
    "..ksssssssssk.......",  //
    "..ksssssssgsk.......",  //
    "..kkkkkkkkkkk.......",  //
    "...kwwwwwwwk........",  //
    "...kkkkkkkkk........",  //
    "....................",  //
    "....................",  //
    "....................",
};

const TArt RowArrow = {
    "..........",  //
    "..k.......",  //
    "..kk......",  //
    "..kkk.....",  //
    "..kkkk....",  //
    "..kkkkk...",  //
    "..kkkk....",  //
    "..kkk.....",  //
    "..kk......",  //
    "..k.......",
};

const TArt RowEdit = {
    "..........",  //
    "...kk.kk..",  //
    ".....k....",  //
    ".....k....",  //
    ".....k....",  //
    ".....k....",  //
    ".....k....",  //
    ".....k....",  //
    "...kk.kk..",  //
    "..........",
};

const TArt RowInsert = {
    "..........",  //
    ".....k....",  //
    "..k..k..k.",  //
    "...k.k.k..",  //
    "....kkk...",  //
    "..kkkkkkk.",  //
    "....kkk...",  //
    "...k.k.k..",  //
    "..k..k..k.",  //
    ".....k....",
};

const TArt RowMarked = {
    "..........",  //
    "..........",  //
    "..........",  //
    "....kk....",  //
    "...kkkk...",  //
    "...kkkk...",  //
    "....kk....",  //
    "..........",  //
    "..........",  //
    "..........",
};

const TArt RowMarkedCurrent = {
    "..........",  //
    "k.........",  //
    "kk........",  //
    "kkk....kk.",  //
    "kkkk..kkkk",  //
    "kkkkk.kkkk",  //
    "kkkk...kk.",  //
    "kkk.......",  //
    "kk........",  //
    "k.........",
};

const TArt Blob = {
    "............",  //
    "..kkkkkkkk..",  //
    "..kwwwwwwk..",  //
    "..kwbwbbwk..",  //
    "..kwwwwwwk..",  //
    "..kwbbwbwk..",  //
    "..kwwwwwwk..",  //
    "..kwbwbwwk..",  //
    "..kwwwwwwk..",  //
    "..kkkkkkkk..",  //
    "............",  //
    "............",
};

const TArt Memo = {
    "............",  //
    "..kkkkkkkk..",  //
    "..kwwwwwwk..",  //
    "..kwkkkkwk..",  //
    "..kwwwwwwk..",  //
    "..kwkkkkwk..",  //
    "..kwwwwwwk..",  //
    "..kwkkkwwk..",  //
    "..kwwwwwwk..",  //
    "..kkkkkkkk..",  //
    "............",  //
    "............",
};

const TArt Picture = {
    "............",  //
    ".kkkkkkkkkk.",  //
    ".kaaaaaayak.",  //
    ".kaaaaaaaak.",  //
    ".kaaanaaaak.",  //
    ".kaannnaaak.",  //
    ".kannnnnaak.",  //
    ".knnnnnnnnk.",  //
    ".knnnnnnnnk.",  //
    ".kkkkkkkkkk.",  //
    "............",  //
    "............",
};

const TArt OleObject = {
    "............",  //
    ".kkkkkk.....",  //
    ".kbbbbk.....",  //
    ".kbbbbk.....",  //
    ".kbbkkkkkk..",  //
    ".kbbkrrrrk..",  //
    ".kkkkrrrrk..",  //
    "....krrrrk..",  //
    "....krrrrk..",  //
    "....kkkkkk..",  //
    "............",  //
    "............",
};

const TArt SortUp = {"...k...", "..kkk..", ".kkkkk.", "kkkkkkk", "......."};

const TArt DownArrow = {"kkkkkkk", ".kkkkk.", "..kkk..", "...k...", "......."};

const TArt Ellipsis = {"kk.kk.kk", "kk.kk.kk", "........"};

const TArt Magnifier = {
    "..........",  //
    "..kkkk....",  //
    ".kwwwwk...",  //
    ".kwwwwk...",  //
    ".kwwwwk...",  //
    ".kwwwwk...",  //
    "..kkkkk...",  //
    "......kk..",  //
    ".......kk.",  //
    "..........",
};

// One named built-in bitmap, found by DrawBuiltInBitmap and drawn with Back as its transparent
// colour.
struct TNamedBitmap {
  const char* Name;
  TColor Back;
  TArt Art;
  bool WithDisabled;  // a second image: the disabled look
};

// Built once, at first call, as a function-local static, so the Beside, Mirrored and copied
// pictures are made only once. Lookups take the first name that matches; "STANDARD" and
// "VXG_ARROWDESC" draw the same arrow.
const std::vector<TNamedBitmap>& NamedBitmaps() {
  static const std::vector<TNamedBitmap> All = {
      {"FEDITBMP", GlyphBack, Folder, false},
      {"DEDITBMP", GlyphBack, Calendar, true},
      {"CEDITBMP", GlyphBack, Calculator, true},
      {"PREV1", GlyphBack, Prev1, false},
      {"PREV2", GlyphBack, Beside(Prev1, Prev1), false},
      {"NEXT1", GlyphBack, Mirrored(Prev1), false},
      {"NEXT2", GlyphBack, Mirrored(Beside(Prev1, Prev1)), false},
      {"TRUETYPE_FNT", GlyphBack, TrueTypeFont, false},
      {"DEVICE_FNT", GlyphBack, DeviceFont, false},
      {"VXG_DBGARROW", IndicatorBack, RowArrow, false},
      {"VXG_DBGEDIT", IndicatorBack, RowEdit, false},
      {"VXG_DBGINSERT", IndicatorBack, RowInsert, false},
      {"VXG_MSDOT", IndicatorBack, RowMarked, false},
      {"VXG_MSARROW", IndicatorBack, RowMarkedCurrent, false},
      {"VXG_BLOB", GlyphBack, Blob, false},
      {"VXG_MEMO", GlyphBack, Memo, false},
      {"VXG_PICT", GlyphBack, Picture, false},
      {"VXG_OLE", GlyphBack, OleObject, false},
      {"VXG_ARROWASC", GlyphBack, SortUp, false},
      {"VXG_ARROWDESC", GlyphBack, DownArrow, false},
      {"STANDARD", GlyphBack, DownArrow, false},
      {"BROWSE", GlyphBack, Ellipsis, false},
      {"OPENFOLDR", GlyphBack, OpenFolder, false},
      {"LOOKUP", GlyphBack, Magnifier, false},
  };
  return All;
}

// W comes from the first row, so Art must not be empty. A ragged row raises before the bitmap is
// touched. With the disabled look the bitmap is twice as wide, with that look drawn at X = W. For
// example, Calendar at 14 x 12 gives 28 x 12, the disabled half starting at column 14.
void DrawArtBitmap(TBitmap* B, TColor Back, const TArt& Art, bool WithDisabled) {
  int W = static_cast<int>(Art[0].size()), H = static_cast<int>(Art.size());
  for (const std::string& Row : Art)
    if (static_cast<int>(Row.size()) != W) throw EInvalidGraphicOperation("A built-in picture has a row of another width");
  B->SetSize(WithDisabled ? 2 * W : W, H);
  QImage& Img = B->Image();
  PaintArt(Img, 0, Back, Art);
  if (WithDisabled) PaintArt(Img, W, Back, DisabledArt(Art));
  // The pixel format and transparent colour are set only after both halves are painted into the
  // image.
  B->SetPixelFormat(pf4bit);
  B->SetTransparentColor(Back);
}

// The split cursors: two bars with arrows either side; the hot spot between the bars.
const TArt HSplit = {
    ".....wwwww......",  //
    ".....wkwkw......",  //
    ".....wkwkw......",  //
    "...w.wkwkw.w....",  //
    "..wk.wkwkw.kw...",  //
    ".wkkwwkwkwwkkw..",  //
    "wkkkkwkwkwkkkkw.",  //
    "kkkkkwkwkwkkkkk.",  //
    "wkkkkwkwkwkkkkw.",  //
    ".wkkwwkwkwwkkw..",  //
    "..wk.wkwkw.kw...",  //
    "...w.wkwkw.w....",  //
    ".....wkwkw......",  //
    ".....wkwkw......",  //
    ".....wwwww......",  //
    "................",
};

// The row-select arrow, pointing right into the row; its hot spot the tip.
const TArt RowSelect = {
    "................",  //
    "................",  //
    ".........w......",  //
    ".........kw.....",  //
    ".........kkw....",  //
    "wwwwwwwwwkkkw...",  //
    "wkkkkkkkkkkkkw..",  //
    "wkkkkkkkkkkkkkw.",  //
    "wkkkkkkkkkkkkw..",  //
    "wwwwwwwwwkkkw...",  //
    ".........kkw....",  //
    ".........kw.....",  //
    ".........w......",  //
    "................",  //
    "................",  //
    "................",
};

// One built-in cursor: its picture and the hot spot, in pixels of that picture.
struct TNamedCursor {
  const char* Name;
  TArt Art;
  TPoint HotSpot;
};

// Built once, like NamedBitmaps. The transposed cursors swap their hot spots too: ROWSELECT's tip
// at (13, 7) becomes (7, 13) for COLSELECT. The split cursors keep (7, 7), which maps onto itself.
const std::vector<TNamedCursor>& NamedCursors() {
  static const std::vector<TNamedCursor> All = {
      {"ROWSELECT", RowSelect, {13, 7}},
      {"COLSELECT", Transposed(RowSelect), {7, 13}},
      {"HSPLIT", HSplit, {7, 7}},
      {"VSPLIT", Transposed(HSplit), {7, 7}},
  };
  return All;
}

// A grid of 13-pixel cells, 52 x 39 in all: columns hold the states (plain, checked, pushed,
// pushed and checked), rows the kinds (check box, radio button, inactive check box). For example,
// Row 1, Col 3 is the pushed, checked radio button at (39, 13).
void DrawCheckBoxes(TBitmap* B) {
  constexpr int Size = 13;
  B->SetSize(4 * Size, 3 * Size);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(clBtnFace);
  // Fills the whole bitmap with the face colour first, so any pixels a frame control leaves
  // undrawn show as face.
  C->FillRect(Rect(0, 0, 4 * Size, 3 * Size));
  const unsigned States[] = {0, DFCS_CHECKED, DFCS_PUSHED, DFCS_PUSHED | DFCS_CHECKED};
  const unsigned Kinds[] = {DFCS_BUTTONCHECK, DFCS_BUTTONRADIO, DFCS_BUTTONCHECK | DFCS_INACTIVE};
  for (int Row = 0; Row < 3; ++Row)
    for (int Col = 0; Col < 4; ++Col) {
      TRect R = Bounds(Col * Size, Row * Size, Size, Size);
      DrawFrameControl(C, R, DFC_BUTTON, Kinds[Row] | States[Col]);
    }
}

}  // namespace

// Names match by SameText, and the first entry wins. It gives false, leaving Bitmap untouched, for
// a name not in the table.
bool DrawBuiltInBitmap(const std::string& ResName, TBitmap* Bitmap) {
  for (const TNamedBitmap& N : NamedBitmaps())
    if (SameText(N.Name, ResName)) {
      DrawArtBitmap(Bitmap, N.Back, N.Art, N.WithDisabled);
      return true;
    }
  return false;
}

// Lists the names in table order, bitmaps only; cursor names are not included.
std::vector<std::string> BuiltInBitmapNames() {
  std::vector<std::string> Names;
  for (const TNamedBitmap& N : NamedBitmaps()) Names.push_back(N.Name);
  return Names;
}

// Only these two system ids are drawn; any other raises EResNotFound naming the id.
void LoadSystemBitmap(TBitmap* Bitmap, int Id) {
  switch (Id) {
    case OBM_CHECKBOXES: DrawCheckBoxes(Bitmap); return;
    case OBM_COMBO: {
      // The arrow with a face-coloured margin, which is its transparent colour.
      TArt Arrow = {".........", ".kkkkkkk.", "..kkkkk..", "...kkk...", "....k....", "........."};
      // The arrow is 9 x 6, with a one-pixel silver margin. Silver is also its transparent colour.
      DrawArtBitmap(Bitmap, clSilver, Arrow, false);
      return;
    }
    default: throw EResNotFound("Resource " + std::to_string(Id) + " not found");
  }
}

// Teal is the background and transparent colour. The cursors draw only 'k', 'w' and '.', so only
// their '.' pixels become teal. HotSpot is set only when a name matches.
bool DrawBuiltInCursor(const std::string& ResName, TBitmap* Image, TPoint& HotSpot) {
  for (const TNamedCursor& N : NamedCursors())
    if (SameText(N.Name, ResName)) {
      DrawArtBitmap(Image, clTeal, N.Art, false);
      HotSpot = N.HotSpot;
      return true;
    }
  return false;
}

// An unknown name raises EResNotFound before the screen's cursors are touched.
void LoadCursorResource(TCursor Index, const std::string& ResName) {
  TBitmap Image;
  TPoint HotSpot;
  if (!DrawBuiltInCursor(ResName, &Image, HotSpot)) throw EResNotFound("Resource " + ResName + " not found");
  Screen()->SetCursorImage(Index, &Image, HotSpot.X, HotSpot.Y);
}

}  // namespace vx
