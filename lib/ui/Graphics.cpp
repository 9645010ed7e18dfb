/*
 * Colours, fonts, pens, brushes and regions for drawing. System colours come from a fixed classic
 * table, and colour and charset values convert to and from their identifiers through name tables.
 * Each graphics object's setters store a new value and call Changed, which fires OnChange; TFont's
 * Changed also drops its cached QFont, which QtFont rebuilds on the next call from the substituted
 * face, the style and the height. TRegion owns a QRegion, and its shapes and combinations each
 * return a new region.
 */
#include "ui/Graphics.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/FileHandles.h"
#include "rtl/FileStream.h"
#include "rtl/Filer.h"
#include "rtl/MemoryStream.h"
#include "rtl/Reader.h"
#include "rtl/AnsiStrings.h"
#include "rtl/NumConv.h"
#include "rtl/Rounding.h"
#include "rtl/Writer.h"
#include "ui/QtBridge.h"

namespace vx {

// --- Colours -------------------------------------------------------------------------

namespace {

// The classic Windows scheme, by system colour index.
constexpr int32_t ClassicScheme[31] = {
    0xC0C0C0,  // scroll bar
    0x808000,  // desktop (0, 128, 128)
    0x800000,  // active caption (0, 0, 128)
    0x808080,  // inactive caption
    0xC0C0C0,  // menu
    0xFFFFFF,  // window
    0x000000,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0xFFFFFF,  // caption text
    0xC0C0C0,  // active border
    0xC0C0C0,  // inactive border
    0x808080,  // application workspace
    0x800000,  // highlight (0, 0, 128)
    0xFFFFFF,  // highlight text
    0xC0C0C0,  // button face
    0x808080,  // button shadow
    0x808080,  // grey text
    0x000000,  // button text
    0xC0C0C0,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x000000,  // 3-D dark shadow
    0xC0C0C0,  // 3-D light
    0x000000,  // info text
    0xE1FFFF,  // info background (255, 255, 225)
    0x000000,  // (unused)
    0x800000,  // hot-tracking (0, 0, 128)
    0xD08410,  // gradient of the active caption (16, 132, 208)
    0xB5B5B5,  // gradient of the inactive caption
    0x800000,  // menu highlight
    0xC0C0C0,  // menu bar
};

// Serves both directions: ColorToString looks a value up by number, StringToColor by name.
const TIntegerIdents ColorIdents{
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"}, {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"}, {clActiveCaption, "clActiveCaption"}, {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"}, {clBtnFace, "clBtnFace"}, {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"}, {clBtnText, "clBtnText"}, {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"}, {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"}, {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"}, {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clInfoBk, "clInfoBk"}, {clInfoText, "clInfoText"},
    {clMenu, "clMenu"}, {clMenuBar, "clMenuBar"}, {clMenuHighlight, "clMenuHighlight"}, {clMenuText, "clMenuText"},
    {clNone, "clNone"}, {clScrollBar, "clScrollBar"}, {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"}, {clWindowFrame, "clWindowFrame"}, {clWindowText, "clWindowText"},
};

// Handed out by the TFontCharset overload of IntegerIdentsOf.
const TIntegerIdents CharsetIdents{
    {0, "ANSI_CHARSET"},       {1, "DEFAULT_CHARSET"},   {2, "SYMBOL_CHARSET"},      {77, "MAC_CHARSET"},
    {128, "SHIFTJIS_CHARSET"}, {129, "HANGEUL_CHARSET"}, {130, "JOHAB_CHARSET"},     {134, "GB2312_CHARSET"},
    {136, "CHINESEBIG5_CHARSET"}, {161, "GREEK_CHARSET"}, {162, "TURKISH_CHARSET"}, {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"},   {178, "ARABIC_CHARSET"},  {186, "BALTIC_CHARSET"},    {204, "RUSSIAN_CHARSET"},
    {222, "THAI_CHARSET"},     {238, "EASTEUROPE_CHARSET"}, {255, "OEM_CHARSET"},
};

}  // namespace

// Chosen by overload on the value's type, so TColor and TFontCharset each get their own name
// table.
const TIntegerIdents& IntegerIdentsOf(TColor) { return ColorIdents; }
const TIntegerIdents& IntegerIdentsOf(TFontCharset) { return CharsetIdents; }

// An index outside the table gives 0 instead of reading past its end.
int32_t GetSysColor(int Index) {
  if (Index < 0 || Index >= static_cast<int>(std::size(ClassicScheme))) return 0;
  return ClassicScheme[Index];
}

// A negative colour is a system colour whose low byte indexes the scheme: a negative value with
// low byte 15 gives the button face, 0xC0C0C0. Non-negative colours pass through unchanged.
int32_t ColorToRGB(TColor Color) {
  if (Color < 0) return GetSysColor(Color & 0xFF);
  return Color;
}

// Named colours give their identifier; any other value comes out as "$" and eight hex digits, so
// 0x123456 gives "$00123456".
std::string ColorToString(TColor Color) {
  std::string Name;
  if (ColorIdents.IntToIdent(Color, Name)) return Name;
  std::string Hex = "$";
  Hex += IntToHex(static_cast<int>(Color), 8);
  return Hex;
}

// An identifier from the table wins; any other text is parsed by StrToInt, and either result goes
// through uint32_t into MakeColor.
TColor StringToColor(std::string_view S) {
  int64_t Value = 0;
  if (ColorIdents.IdentToInt(S, Value)) return MakeColor(static_cast<uint32_t>(Value));
  return MakeColor(static_cast<uint32_t>(StrToInt(std::string(S))));
}

// --- Graphics objects --------------------------------------------------------------------

VX_CLASS_IMPL(TGraphicsObject) {}

// OnChange may be empty. In this file the plain setters call Changed only after a real change,
// while Assign and TBrush::SetBitmap always call it.
void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

namespace {

// A face name a form file may give, and the installed family drawn in its place.
struct TFontSubstitute {
  const char* Name;
  const char* Family;
};

// The Windows fonts that forms name, onto the fonts the setup installs.
constexpr TFontSubstitute FontSubstitutes[] = {
    {"MS Sans Serif", "Liberation Sans"}, {"Microsoft Sans Serif", "Liberation Sans"},
    {"MS Shell Dlg", "Liberation Sans"},  {"MS Shell Dlg 2", "Liberation Sans"},
    {"Arial", "Liberation Sans"},         {"Helvetica", "Liberation Sans"},
    {"Tahoma", "Liberation Sans"},        {"Verdana", "DejaVu Sans"},
    {"System", "Liberation Sans"},        {"Small Fonts", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},   {"Courier", "Liberation Mono"},
    {"Lucida Console", "Liberation Mono"}, {"Fixedsys", "Liberation Mono"},
    {"Terminal", "Liberation Mono"},      {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},        {"MS Serif", "Liberation Serif"},
    {"Marlett", "DejaVu Sans"},           {"Wingdings", "DejaVu Sans"},
    {"Symbol", "DejaVu Sans"},            {"Liberation Sans", "Liberation Sans"},
    {"Liberation Mono", "Liberation Mono"}, {"Liberation Serif", "Liberation Serif"},
    {"DejaVu Sans", "DejaVu Sans"},       {"DejaVu Sans Mono", "DejaVu Sans Mono"},
    {"DejaVu Serif", "DejaVu Serif"},
};

}  // namespace

// The first matching entry wins, so "Courier New" gives Liberation Mono. An unlisted name falls
// back by pitch: fixed gives Liberation Mono, anything else Liberation Sans.
std::string SubstituteFontName(std::string_view Name, TFontPitch Pitch) {
  for (const auto& S : FontSubstitutes)
    if (SameText(Name, S.Name)) return S.Family;
  return Pitch == fpFixed ? "Liberation Mono" : "Liberation Sans";
}

// Size is not stored because it is derived from Height and the font's resolution; Height is the
// value written.
VX_CLASS_IMPL(TFont) {
  P.Prop("Charset", &TFont::Charset, &TFont::SetCharset);
  P.Prop("Color", &TFont::Color, &TFont::SetColor);
  P.Prop("Height", &TFont::Height, &TFont::SetHeight);
  P.Prop("Name", &TFont::Name, &TFont::SetName);
  P.Prop("Pitch", &TFont::Pitch, &TFont::SetPitch).Default(fpDefault);
  P.Prop("Size", &TFont::Size, &TFont::SetSize).Stored(false);
  P.Prop("Style", &TFont::Style, &TFont::SetStyle).Default(TFontStyles{});
}

TFont::TFont() = default;
TFont::~TFont() = default;

// Copies every attribute but the resolution and fires Changed once; other sources go to the base
// Assign. Example: a height of -16 from a 96-ppi font, assigned to a 300-ppi font, becomes
// MulDiv(-16, 300, 96) = -50.
void TFont::Assign(TPersistent* Source) {
  if (auto* F = dynamic_cast<TFont*>(Source)) {
    // Assigning a font to itself fires no change.
    if (F == this) return;
    FName = F->FName;
    // The height follows the size when the two fonts are meant for devices
    // of different resolutions, as on the class library's printer canvas.
    FHeight = F->FPixelsPerInch == FPixelsPerInch || F->FHeight >= 0
                  ? F->FHeight
                  : MulDiv(F->FHeight, FPixelsPerInch, F->FPixelsPerInch);
    FStyle = F->FStyle;
    FColor = F->FColor;
    FCharset = F->FCharset;
    FPitch = F->FPitch;
    FWidth = F->FWidth;
    FEscapement = F->FEscapement;
    Changed();
    return;
  }
  inherited::Assign(Source);
}

// Returns early on an equal value, so Changed, and the QFont rebuild it forces, only follow a real
// change.
#define VX_FONT_SETTER(Field, Value) \
  if (Field == Value) return;        \
  Field = Value;                     \
  Changed()

void TFont::SetName(const std::string& Value) {
  if (Value.empty()) return;  // the class library keeps the old face for an empty name
  VX_FONT_SETTER(FName, Value);
}
void TFont::SetHeight(int Value) { VX_FONT_SETTER(FHeight, Value); }
// Points from the height: -11 at 96 ppi gives -MulDiv(-11, 72, 96) = 8. A positive (cell) height
// gives a negative size.
int TFont::Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }
// A size of 12 at 96 ppi stores a height of -MulDiv(12, 96, 72) = -16.
void TFont::SetSize(int Value) { SetHeight(-MulDiv(Value, FPixelsPerInch, 72)); }
void TFont::SetStyle(TFontStyles Value) { VX_FONT_SETTER(FStyle, Value); }
void TFont::SetColor(TColor Value) { VX_FONT_SETTER(FColor, Value); }
void TFont::SetCharset(TFontCharset Value) { VX_FONT_SETTER(FCharset, Value); }
void TFont::SetPitch(TFontPitch Value) { VX_FONT_SETTER(FPitch, Value); }
void TFont::SetWidth(int Value) { VX_FONT_SETTER(FWidth, Value); }
void TFont::SetEscapement(int Value) { VX_FONT_SETTER(FEscapement, Value); }
#undef VX_FONT_SETTER

// The cached QFont is dropped first, so an OnChange handler that calls QtFont already gets the new
// attributes.
void TFont::Changed() {
  FQtFont.reset();
  inherited::Changed();
}

// Built on first use and cached. Changed destroys the cached font, so a caller must not keep the
// returned reference across a change.
const QFont& TFont::QtFont() const {
  if (FQtFont) return *FQtFont;
  // A QFont needs the Qt application, so it is made first if it does not exist yet.
  EnsureQtApplication();
  auto F = std::make_unique<QFont>(ToQString(SubstituteFontName(FName, FPitch)));
  // Glyphs are drawn without antialiasing, and characters the face lacks are not taken from other
  // fonts.
  F->setStyleStrategy(static_cast<QFont::StyleStrategy>(QFont::NoAntialias | QFont::NoFontMerging));
  F->setHintingPreference(QFont::PreferFullHinting);
  F->setKerning(false);
  F->setBold(FStyle.Contains(fsBold));
  F->setItalic(FStyle.Contains(fsItalic));
  F->setUnderline(FStyle.Contains(fsUnderline));
  F->setStrikeOut(FStyle.Contains(fsStrikeOut));
  int Pixels = 0;
  // A negative height is the character height in pixels: -11 gives an 11-pixel font.
  if (FHeight < 0) {
    Pixels = -FHeight;
  } else if (FHeight > 0) {
    // A positive height is the cell height: ascent plus descent.
    QFont Probe(*F);
    // The probe gives the ratio of cell height to pixel size: a cell height of 20, with ascent
    // plus descent of 1150 at 1000 pixels, gives 20 * 1000 / 1150, rounded to 17 pixels.
    Probe.setPixelSize(1000);
    QFontMetricsF M(Probe);
    Pixels = static_cast<int>(std::lround(FHeight * 1000.0 / std::max(1.0, M.ascent() + M.descent())));
  } else {
    Pixels = 11;  // height 0: the default size (8 points)
  }
  // Never below one pixel.
  F->setPixelSize(std::max(1, Pixels));
  // A width sets the stretch in percent of the natural average width: width 8 over a natural 6
  // gives 133, kept within 1 to 4000.
  if (FWidth > 0) {
    int Natural = QFontMetrics(*F).averageCharWidth();
    if (Natural > 0) F->setStretch(std::clamp(FWidth * 100 / Natural, 1, 4000));
  }
  FQtFont = std::move(F);
  return *FQtFont;
}

VX_CLASS_IMPL(TPen) {
  P.Prop("Color", &TPen::Color, &TPen::SetColor).Default(clBlack);
  P.Prop("Mode", &TPen::Mode, &TPen::SetMode).Default(pmCopy);
  P.Prop("Style", &TPen::Style, &TPen::SetStyle).Default(psSolid);
  P.Prop("Width", &TPen::Width, &TPen::SetWidth).Default(1);
}

// Copies all four values and fires Changed even when nothing differs.
void TPen::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TPen*>(Source)) {
    FColor = S->FColor;
    FWidth = S->FWidth;
    FStyle = S->FStyle;
    FMode = S->FMode;
    Changed();
    return;
  }
  inherited::Assign(Source);
}
void TPen::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  Changed();
}
void TPen::SetWidth(int Value) {
  // A negative width is ignored, and the old width stays.
  if (Value < 0 || FWidth == Value) return;
  FWidth = Value;
  Changed();
}
void TPen::SetStyle(TPenStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Changed();
}
void TPen::SetMode(TPenMode Value) {
  if (FMode == Value) return;
  FMode = Value;
  Changed();
}

VX_CLASS_IMPL(TBrush) {
  P.Prop("Color", &TBrush::Color, &TBrush::SetColor).Default(clWhite);
  P.Prop("Style", &TBrush::Style, &TBrush::SetStyle).Default(bsSolid);
}

void TBrush::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TBrush*>(Source)) {
    FColor = S->FColor;
    FStyle = S->FStyle;
    FBitmap = S->FBitmap;
    Changed();
    return;
  }
  inherited::Assign(Source);
}
void TBrush::SetColor(TColor Value) {
  // With a bitmap set, even an equal colour goes on, so that setting a colour always clears the
  // bitmap.
  if (FColor == Value && FBitmap == nullptr) return;
  FColor = Value;
  FBitmap = nullptr;
  if (FStyle == bsClear) FStyle = bsSolid;  // a colour makes a clear brush solid again
  Changed();
}
void TBrush::SetStyle(TBrushStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Changed();
}
// Fires Changed every time; a non-null bitmap also makes the style solid, while clearing it with
// null leaves the style as it was.
void TBrush::SetBitmap(TBitmap* Value) {
  FBitmap = Value;
  if (Value) FStyle = bsSolid;
  Changed();
}

// --- Regions -------------------------------------------------------------------------------

TRegion::TRegion() : FRegion(std::make_unique<QRegion>()) {}
// Each region owns its QRegion; copying makes a separate QRegion, and assignment copies the
// contents into the existing one.
TRegion::TRegion(const TRegion& Other) : FRegion(std::make_unique<QRegion>(*Other.FRegion)) {}
TRegion& TRegion::operator=(const TRegion& Other) {
  *FRegion = *Other.FRegion;
  return *this;
}
TRegion::~TRegion() = default;

TRegion TRegion::FromRect(const TRect& R) {
  TRegion Result;
  // An empty rectangle gives an empty region.
  if (!IsRectEmpty(R)) *Result.FRegion = QRegion(ToQRect(R));
  return Result;
}

// Each row's inset follows the ellipse of the corners. Example: a 10-by-10 box with corners of 10
// gives radii 5; row 0 has DY 4.5, so T = 1 - 20.25 / 25 = 0.19 and the inset is lround(5 - 5 *
// 0.436) = 3, a row 4 pixels wide; row 4 has DY 0.5 and inset 0, the full width.
TRegion TRegion::FromRoundRect(const TRect& R, int CornerW, int CornerH) {
  TRegion Result;
  if (IsRectEmpty(R)) return Result;
  // Built from the rows of the rounded outline, so that its pixels are exact
  // and the same on every machine.
  int W = R.Width(), H = R.Height();
  // Corner sizes are clamped to 0 up to the side's length, then halved into radii; a zero radius
  // either way gives plain rectangle rows.
  int RX = std::min(std::max(CornerW, 0), W) / 2, RY = std::min(std::max(CornerH, 0), H) / 2;
  QRegion Reg;
  for (int Y = 0; Y < H; ++Y) {
    int Inset = 0;
    if (RX > 0 && RY > 0) {
      double DY = 0;
      // DY is measured from the middle of the pixel row, only in the top and bottom bands; rows
      // between them keep DY 0 and no inset.
      if (Y < RY) DY = RY - Y - 0.5;
      else if (Y >= H - RY) DY = Y - (H - RY) + 0.5;
      if (DY > 0) {
        double T = 1.0 - (DY * DY) / (static_cast<double>(RY) * RY);
        Inset = static_cast<int>(std::lround(RX - RX * std::sqrt(std::max(0.0, T))));
      }
    }
    // A row whose inset leaves no width is left out.
    if (W - 2 * Inset > 0) Reg += QRect(R.Left + Inset, R.Top + Y, W - 2 * Inset, 1);
  }
  *Result.FRegion = Reg;
  return Result;
}

// An ellipse is a rounded rectangle whose corners span the whole box.
TRegion TRegion::FromEllipse(const TRect& R) { return FromRoundRect(R, R.Width(), R.Height()); }

// Returns a new region and leaves both operands unchanged; RGN_COPY gives a copy of Other, and a
// Mode outside the five cases gives an empty region.
TRegion TRegion::Combine(const TRegion& Other, TRegionCombine Mode) const {
  TRegion Result;
  switch (Mode) {
    case RGN_AND: *Result.FRegion = FRegion->intersected(*Other.FRegion); break;
    case RGN_OR: *Result.FRegion = FRegion->united(*Other.FRegion); break;
    case RGN_XOR: *Result.FRegion = FRegion->xored(*Other.FRegion); break;
    case RGN_DIFF: *Result.FRegion = FRegion->subtracted(*Other.FRegion); break;
    case RGN_COPY: *Result.FRegion = *Other.FRegion; break;
  }
  return Result;
}

bool TRegion::IsEmpty() const { return FRegion->isEmpty(); }
bool TRegion::Contains(const TPoint& P) const { return FRegion->contains(QPoint(P.X, P.Y)); }
TRect TRegion::BoundingRect() const { return FromQRect(FRegion->boundingRect()); }
// Moves this region in place, unlike Combine, which returns a new one.
void TRegion::Offset(int DX, int DY) { FRegion->translate(DX, DY); }

}  // namespace vx
