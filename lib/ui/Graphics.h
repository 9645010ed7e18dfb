// The class library's graphics: colours, fonts, pens, brushes, the canvas
// with the device rules the system's paint code assumes, bitmaps, icons and
// pictures, and clip regions.
//
// Colours are fixed: the system colours (clBtnFace, clWindow ...) resolve to
// the classic Windows scheme, never to the desktop's theme, so that the same
// code draws the same pixels on every machine. Fonts go through a
// substitution table onto the Liberation and DejaVu fonts and are sized at 96
// pixels per inch (a printer canvas uses its own resolution).
//
// Device rules of the canvas (as on the class library's devices):
// - a line from A to B draws A and leaves out B; a rectangle from (L, T) to
//   (R, B) covers L .. R - 1 and T .. B - 1;
// - text is placed by the top-left corner of its cell; with a solid brush the
//   cell is filled with the brush colour first, with bsClear it is not;
// - antialiasing is off: one-pixel pens and fills land on exact pixels.
//
// Main thread only, except that a TBitmap with its canvas may be used by one
// other thread at a time between Lock and Unlock (as the class library allows).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Event.h"
#include "rtl/Persistent.h"
#include "rtl/Set.h"
#include "rtl/Types.h"

class QFont;
class QImage;
class QPainter;
class QRegion;
class QPaintDevice;

namespace vx {

class TStream;

// --- Colours ---------------------------------------------------------------------

// A colour: 0x00BBGGRR for an RGB value, 0x80000000 + index for a system
// colour, clNone and clDefault for "no colour" and "the control's default".
enum TColor : int32_t {};
const TIntegerIdents& IntegerIdentsOf(TColor);

constexpr TColor MakeColor(uint32_t Value) { return static_cast<TColor>(static_cast<int32_t>(Value)); }
constexpr TColor RGB(uint8_t R, uint8_t G, uint8_t B) {
  return MakeColor(static_cast<uint32_t>(R) | (static_cast<uint32_t>(G) << 8) | (static_cast<uint32_t>(B) << 16));
}
constexpr uint8_t GetRValue(int32_t C) { return static_cast<uint8_t>(C & 0xFF); }
constexpr uint8_t GetGValue(int32_t C) { return static_cast<uint8_t>((C >> 8) & 0xFF); }
constexpr uint8_t GetBValue(int32_t C) { return static_cast<uint8_t>((C >> 16) & 0xFF); }
// The grey level (0 to 255) of red, green and blue as the system weighs
// them, the one rule for the disabled and inactive looks of glyphs and
// image lists, black-and-white pictures and pages taken as 8-bit grey:
// (77 R + 150 G + 29 B) / 256.
constexpr int GrayLevel(int R, int G, int B) { return (77 * R + 150 * G + 29 * B) >> 8; }
// The grey level of an RGB colour value (0x00BBGGRR, as ColorToRGB gives it).
constexpr int GrayLevel(int32_t Rgb) { return GrayLevel(GetRValue(Rgb), GetGValue(Rgb), GetBValue(Rgb)); }

// The system colour indexes (COLOR_*) and their TColor names.
enum TSysColorIndex {
  COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3, COLOR_MENU = 4,
  COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6, COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9,
  COLOR_ACTIVEBORDER = 10, COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12, COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18,
  COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20, COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23, COLOR_INFOBK = 24, COLOR_HOTLIGHT = 26, COLOR_GRADIENTACTIVECAPTION = 27,
  COLOR_GRADIENTINACTIVECAPTION = 28, COLOR_MENUHILIGHT = 29, COLOR_MENUBAR = 30,
};
constexpr TColor SysColor(int Index) { return MakeColor(0x80000000u | static_cast<uint32_t>(Index)); }

constexpr TColor clScrollBar = SysColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = SysColor(COLOR_BACKGROUND);
constexpr TColor clActiveCaption = SysColor(COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = SysColor(COLOR_INACTIVECAPTION);
constexpr TColor clMenu = SysColor(COLOR_MENU);
constexpr TColor clWindow = SysColor(COLOR_WINDOW);
constexpr TColor clWindowFrame = SysColor(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = SysColor(COLOR_MENUTEXT);
constexpr TColor clWindowText = SysColor(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = SysColor(COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = SysColor(COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = SysColor(COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = SysColor(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = SysColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SysColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = SysColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = SysColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = SysColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = SysColor(COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = SysColor(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = SysColor(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = SysColor(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = SysColor(COLOR_3DLIGHT);
constexpr TColor clInfoText = SysColor(COLOR_INFOTEXT);
constexpr TColor clInfoBk = SysColor(COLOR_INFOBK);
constexpr TColor clHotLight = SysColor(COLOR_HOTLIGHT);
constexpr TColor clGradientActiveCaption = SysColor(COLOR_GRADIENTACTIVECAPTION);
constexpr TColor clGradientInactiveCaption = SysColor(COLOR_GRADIENTINACTIVECAPTION);
constexpr TColor clMenuHighlight = SysColor(COLOR_MENUHILIGHT);
constexpr TColor clMenuBar = SysColor(COLOR_MENUBAR);

constexpr TColor clBlack = MakeColor(0x000000);
constexpr TColor clMaroon = MakeColor(0x000080);
constexpr TColor clGreen = MakeColor(0x008000);
constexpr TColor clOlive = MakeColor(0x008080);
constexpr TColor clNavy = MakeColor(0x800000);
constexpr TColor clPurple = MakeColor(0x800080);
constexpr TColor clTeal = MakeColor(0x808000);
constexpr TColor clGray = MakeColor(0x808080);
constexpr TColor clSilver = MakeColor(0xC0C0C0);
constexpr TColor clRed = MakeColor(0x0000FF);
constexpr TColor clLime = MakeColor(0x00FF00);
constexpr TColor clYellow = MakeColor(0x00FFFF);
constexpr TColor clBlue = MakeColor(0xFF0000);
constexpr TColor clFuchsia = MakeColor(0xFF00FF);
constexpr TColor clAqua = MakeColor(0xFFFF00);
constexpr TColor clLtGray = MakeColor(0xC0C0C0);
constexpr TColor clDkGray = MakeColor(0x808080);
constexpr TColor clWhite = MakeColor(0xFFFFFF);
constexpr TColor clMoneyGreen = MakeColor(0xC0DCC0);
constexpr TColor clSkyBlue = MakeColor(0xF0CAA6);
constexpr TColor clCream = MakeColor(0xF0FBFF);
constexpr TColor clMedGray = MakeColor(0xA4A0A0);
constexpr TColor clNone = MakeColor(0x1FFFFFFF);
constexpr TColor clDefault = MakeColor(0x20000000);

// The RGB value of a system colour index in the fixed classic scheme.
int32_t GetSysColor(int Index);
// A system colour resolved to its RGB value; any other colour unchanged
// (clNone and clDefault too).
int32_t ColorToRGB(TColor Color);
// Colour names as form files write them ("clBtnFace"; "$00C0FFFF" for others).
std::string ColorToString(TColor Color);
// Raises EConvertError for a text that is neither a colour name nor a number.
TColor StringToColor(std::string_view S);

// --- Graphics objects ---------------------------------------------------------------

// The base of font, pen and brush: OnChange fires after each change.
class TGraphicsObject : public TPersistent {
  VX_CLASS(TGraphicsObject, TPersistent)

 public:
  TNotifyEvent OnChange;

 protected:
  virtual void Changed();
};

VX_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut);
using TFontStyles = Set<TFontStyle>;
VX_ENUM(TFontPitch, fpDefault, fpVariable, fpFixed);

// A character set number (LOGFONT's lfCharSet), written by its name in form files.
enum TFontCharset : uint8_t {};
const TIntegerIdents& IntegerIdentsOf(TFontCharset);
constexpr TFontCharset ANSI_CHARSET = static_cast<TFontCharset>(0);
constexpr TFontCharset DEFAULT_CHARSET = static_cast<TFontCharset>(1);
constexpr TFontCharset SYMBOL_CHARSET = static_cast<TFontCharset>(2);
constexpr TFontCharset EASTEUROPE_CHARSET = static_cast<TFontCharset>(238);
constexpr TFontCharset OEM_CHARSET = static_cast<TFontCharset>(255);

// The Linux font family that stands for a Windows font name ("MS Sans
// Serif" and "Arial": Liberation Sans; "Courier New": Liberation Mono; "Times
// New Roman": Liberation Serif; "Marlett", "Wingdings", "Symbol": DejaVu
// Sans). Names compare without regard to case; an unknown name is replaced by
// Liberation Mono for a fixed pitch, else Liberation Sans, so that no
// machine's own fonts change what is drawn.
std::string SubstituteFontName(std::string_view Name, TFontPitch Pitch = fpDefault);

// A font. Height is in pixels of the device the font is meant for (negative:
// the character height without internal leading, the usual form; positive:
// the cell height); Size is in points: Height = -MulDiv(Size, PixelsPerInch, 72).
// Width is the average character width in pixels (0: the font's natural
// width), for the DOS print renderer that squeezes a font into a fixed cell;
// Escapement turns the text, in tenths of a degree anticlockwise.
class TFont : public TGraphicsObject {
  VX_CLASS(TFont, TGraphicsObject)

 public:
  TFont();
  ~TFont() override;

  void Assign(TPersistent* Source) override;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value);
  int Height() const { return FHeight; }
  void SetHeight(int Value);
  int Size() const;
  void SetSize(int Value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset Value);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch Value);
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  int Escapement() const { return FEscapement; }
  void SetEscapement(int Value);
  // The resolution Size converts with (96; a printer canvas sets its own).
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }

  // The Qt font that draws it (for the visual layer's own code).
  const QFont& QtFont() const;

 protected:
  void Changed() override;

 private:
  std::string FName = "MS Sans Serif";
  int FHeight = -11;
  TFontStyles FStyle;
  TColor FColor = clWindowText;
  TFontCharset FCharset = DEFAULT_CHARSET;
  TFontPitch FPitch = fpDefault;
  int FWidth = 0;
  int FEscapement = 0;
  int FPixelsPerInch = 96;
  mutable std::unique_ptr<QFont> FQtFont;
};

VX_ENUM(TPenStyle, psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame);
VX_ENUM(TPenMode, pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
        pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor);

class TPen : public TGraphicsObject {
  VX_CLASS(TPen, TGraphicsObject)

 public:
  void Assign(TPersistent* Source) override;
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode Value);

 private:
  TColor FColor = clBlack;
  int FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
};

VX_ENUM(TBrushStyle, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross);

class TBitmap;

// A brush: a colour with a style, or a pattern bitmap (not owned; it must
// outlive its use; setting one makes the style bsSolid as the class library does).
class TBrush : public TGraphicsObject {
  VX_CLASS(TBrush, TGraphicsObject)

 public:
  void Assign(TPersistent* Source) override;
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle Value);
  TBitmap* Bitmap() const { return FBitmap; }
  void SetBitmap(TBitmap* Value);

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
  TBitmap* FBitmap = nullptr;
};

// --- Regions ---------------------------------------------------------------------------

// A clip or window region: a set of pixels built from rectangles, rounded
// rectangles and ellipses combined like the Windows region calls. A value.
enum TRegionCombine { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

class TRegion {
 public:
  TRegion();
  TRegion(const TRegion& Other);
  TRegion& operator=(const TRegion& Other);
  ~TRegion();

  // The pixels L .. R - 1, T .. B - 1.
  static TRegion FromRect(const TRect& R);
  // A rectangle with corners rounded by ellipses of CornerW x CornerH.
  static TRegion FromRoundRect(const TRect& R, int CornerW, int CornerH);
  static TRegion FromEllipse(const TRect& R);
  // This region combined with Other (RGN_COPY: Other).
  TRegion Combine(const TRegion& Other, TRegionCombine Mode) const;
  bool IsEmpty() const;
  bool Contains(const TPoint& P) const;
  TRect BoundingRect() const;
  void Offset(int DX, int DY);

  const QRegion& QtRegion() const { return *FRegion; }

 private:
  std::unique_ptr<QRegion> FRegion;
};

// --- Canvas ------------------------------------------------------------------------------

VX_ENUM(TFillStyle, fsSurface, fsBorder);
enum TCanvasStateItem { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasState = Set<TCanvasStateItem>;

// Raster operations of CopyRect and Draw (the ternary codes of the class library).
using TCopyMode = int32_t;
constexpr TCopyMode cmBlackness = 0x00000042;
constexpr TCopyMode cmDstInvert = 0x00550009;
constexpr TCopyMode cmMergeCopy = 0x00C000CA;
constexpr TCopyMode cmMergePaint = 0x00BB0226;
constexpr TCopyMode cmNotSrcCopy = 0x00330008;
constexpr TCopyMode cmNotSrcErase = 0x001100A6;
constexpr TCopyMode cmPatCopy = 0x00F00021;
constexpr TCopyMode cmPatInvert = 0x005A0049;
constexpr TCopyMode cmPatPaint = 0x00FB0A09;
constexpr TCopyMode cmSrcAnd = 0x008800C6;
constexpr TCopyMode cmSrcCopy = 0x00CC0020;
constexpr TCopyMode cmSrcErase = 0x00440328;
constexpr TCopyMode cmSrcInvert = 0x00660046;
constexpr TCopyMode cmSrcPaint = 0x00EE0086;
constexpr TCopyMode cmWhiteness = 0x00FF0062;

// DrawText's format flags.
constexpr unsigned DT_TOP = 0x0;
constexpr unsigned DT_LEFT = 0x0;
constexpr unsigned DT_CENTER = 0x1;
constexpr unsigned DT_RIGHT = 0x2;
constexpr unsigned DT_VCENTER = 0x4;
constexpr unsigned DT_BOTTOM = 0x8;
constexpr unsigned DT_WORDBREAK = 0x10;
constexpr unsigned DT_SINGLELINE = 0x20;
constexpr unsigned DT_EXPANDTABS = 0x40;
constexpr unsigned DT_TABSTOP = 0x80;
constexpr unsigned DT_NOCLIP = 0x100;
constexpr unsigned DT_EXTERNALLEADING = 0x200;
constexpr unsigned DT_CALCRECT = 0x400;
constexpr unsigned DT_NOPREFIX = 0x800;
constexpr unsigned DT_INTERNAL = 0x1000;
constexpr unsigned DT_EDITCONTROL = 0x2000;
constexpr unsigned DT_PATH_ELLIPSIS = 0x4000;
constexpr unsigned DT_END_ELLIPSIS = 0x8000;
constexpr unsigned DT_MODIFYSTRING = 0x10000;
constexpr unsigned DT_RTLREADING = 0x20000;
constexpr unsigned DT_WORD_ELLIPSIS = 0x40000;
constexpr unsigned DT_HIDEPREFIX = 0x100000;

class TGraphic;
class TCanvas;
// The class library's device context: here simply the canvas.
using HDC = TCanvas*;

// Receives the drawing calls of a canvas, each as it was made (its name and
// its arguments as text), while the canvas's font, pen and brush are those
// the call draws with. ui/CanvasRecording.h keeps them for golden tests; a
// recording printer records its pages with it.
class TCanvasRecorder {
 public:
  virtual void Record(TCanvas* Canvas, std::string_view Call, const std::string& Args) = 0;

 protected:
  ~TCanvasRecorder() = default;
};

// A drawing surface. The canvas draws through a QPainter that its device
// (a bitmap, a control being painted, a printer page) gives it on demand
// (CreateHandle); Pen, Brush and Font are applied before each operation.
class TCanvas : public TPersistent {
  VX_CLASS(TCanvas, TPersistent)

 public:
  TCanvas();
  ~TCanvas() override;

  TPen* Pen() const { return FPen.get(); }
  TBrush* Brush() const { return FBrush.get(); }
  TFont* Font() const { return FFont.get(); }
  void SetPen(TPen* Value) { FPen->Assign(Value); }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  TCopyMode CopyMode() const { return FCopyMode; }
  void SetCopyMode(TCopyMode Value) { FCopyMode = Value; }
  TPoint PenPos() const { return FPenPos; }
  void SetPenPos(const TPoint& Value) { FPenPos = Value; }
  // The device context (the canvas itself), created when needed.
  HDC Handle();
  bool HandleAllocated() const { return FPainter != nullptr; }

  // --- Lines and shapes (device rules: see the header) ---
  void MoveTo(int X, int Y);
  void LineTo(int X, int Y);
  void Polyline(const std::vector<TPoint>& Points);
  void Polygon(const std::vector<TPoint>& Points);
  void Rectangle(int X1, int Y1, int X2, int Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
  void Ellipse(int X1, int Y1, int X2, int Y2);
  void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
  // The arc of the ellipse in (X1, Y1, X2, Y2) anticlockwise from the ray
  // through (X3, Y3) to the ray through (X4, Y4); Pie and Chord close it.
  void Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
  void Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
  void Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
  void FillRect(const TRect& R);
  // A one-pixel frame in the brush colour.
  void FrameRect(const TRect& R);
  // A dotted frame drawn by inverting (drawing it twice removes it).
  void DrawFocusRect(const TRect& R);
  // Fills the area around (X, Y): fsSurface while pixels have Color, fsBorder
  // up to pixels of Color. Only on bitmap canvases.
  void FloodFill(int X, int Y, TColor Color, TFillStyle FillStyle);

  // --- Pixels (bitmap canvases; elsewhere reading gives clNone) ---
  TColor Pixels(int X, int Y);
  void SetPixels(int X, int Y, TColor Value);

  // --- Text ---
  void TextOut(int X, int Y, const std::string& Text);
  // Text at (X, Y) clipped to R; with a solid brush R is filled first.
  void TextRect(const TRect& R, int X, int Y, const std::string& Text);
  int TextWidth(const std::string& Text);
  int TextHeight(const std::string& Text);
  TSize TextExtent(const std::string& Text);

  // --- Pictures ---
  void Draw(int X, int Y, TGraphic* Graphic);
  void StretchDraw(const TRect& R, TGraphic* Graphic);
  // Copies Source's Src rectangle into Dest, stretching, with CopyMode.
  void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
  // Copies Bitmap's Src rectangle into Dest, leaving out pixels of Color.
  void BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color);

  // --- Clipping ---
  // The clip rectangle in canvas coordinates (the whole device when unclipped).
  TRect ClipRect();
  // Restricts drawing to R (intersected with what clips already), or lifts it.
  void IntersectClipRect(const TRect& R);
  void SelectClipRgn(const TRegion* Region);
  void ExcludeClipRect(const TRect& R);
  // Moves the origin: drawing at (0, 0) lands at (DX, DY) of the device.
  void SetOrigin(int DX, int DY);
  TPoint Origin() const { return FOrigin; }

  // --- Threads ---
  void Lock();
  void Unlock();
  bool TryLock();
  int LockCount() const { return FLockCount; }

  // The device's resolution in pixels per inch and its size in pixels.
  virtual int PixelsPerInchX() const { return 96; }
  virtual int PixelsPerInchY() const { return 96; }
  virtual TSize DeviceSize() const { return {0, 0}; }
  // The whole sheet in pixels and where the device's area (DeviceSize) lies
  // on it: a printer prints only inside its sheet's edges. Other devices are
  // all printable area.
  virtual TSize PhysicalSize() const { return DeviceSize(); }
  virtual TPoint PhysicalOffset() const { return {0, 0}; }

  // The recorder that receives this canvas's drawing calls (nullptr: none;
  // not owned).
  TCanvasRecorder* Recorder() const { return FRecorder; }
  void SetRecorder(TCanvasRecorder* Value) { FRecorder = Value; }
  // Tells the recorder of a drawing that reaches the painter past the
  // canvas's own calls (a control painted onto it by PaintTo).
  void RecordCall(std::string_view Call, const std::string& Args) {
    if (FRecorder) FRecorder->Record(this, Call, Args);
  }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

  // The painter drawing now, creating it when needed (for the visual layer's
  // own code). nullptr when the canvas has no device.
  QPainter* Painter();
  // Attaches a painter that someone else owns (a paint event, a printer
  // page); nullptr detaches. The canvas resets its state on the painter.
  void SetPainter(QPainter* Painter);
  // The image behind a bitmap canvas, nullptr for other devices.
  virtual QImage* Image() { return nullptr; }

 protected:
  // Gives the canvas its painter (SetPainter); the base has no device.
  virtual void CreateHandle() {}
  virtual void Changing();
  virtual void Changed();
  // Applies pen, brush and font to the painter; false without a painter.
  bool Ready();
  void ApplyPen(bool Fill);
  void ApplyBrush();
  void StrokeLine(int X1, int Y1, int X2, int Y2);
  void DrawGraphic(const TRect& R, TGraphic* Graphic);

 private:
  friend class TCanvasPainterScope;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  TPoint FPenPos;
  TPoint FOrigin;
  TCopyMode FCopyMode = cmSrcCopy;
  QPainter* FPainter = nullptr;
  TCanvasRecorder* FRecorder = nullptr;
  std::recursive_mutex FLock;
  int FLockCount = 0;
};

// The class library's text drawing: Text in R by Format (DT_*). Returns the
// height of the text drawn; with DT_CALCRECT nothing is drawn and R's right
// and bottom edges are set to fit the text (one line: its width; several
// lines: R's width kept). Without DT_NOPREFIX "&" underlines the next
// character and "&&" draws one "&". DT_EXPANDTABS sets tab stops every eight
// average character widths. DT_END_ELLIPSIS cuts each line that does not fit
// with "...".
int DrawText(HDC DC, std::string_view Text, TRect& R, unsigned Format);

// ExtTextOut's options.
constexpr unsigned ETO_OPAQUE = 0x2;
constexpr unsigned ETO_CLIPPED = 0x4;

// Windows' ExtTextOut: Text with the top-left corner of its first cell at
// (X, Y), in the canvas's font and font colour. Dx, when given, holds one
// distance a character (Text.size() of them): from each character's origin to
// the next one's, so that every character stands in a cell of its own; else
// the font's own advances. Control characters (below 32) take their cell and
// draw nothing. ETO_OPAQUE fills Rect with the brush colour first,
// ETO_CLIPPED clips the text to Rect. The characters are placed without
// shaping, one glyph a character: for text of fixed cells (a line printer's
// page), drawn as one run.
bool ExtTextOut(HDC DC, int X, int Y, unsigned Options, const TRect* Rect, std::string_view Text, const int* Dx);

// GetDeviceCaps answers of a canvas.
enum TDeviceCap { HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, LOGPIXELSX = 88,
                  LOGPIXELSY = 90, PHYSICALWIDTH = 110, PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112,
                  PHYSICALOFFSETY = 113 };
int GetDeviceCaps(HDC DC, int Index);

// --- Graphics ----------------------------------------------------------------------------

// A picture that can draw itself on a canvas and be streamed.
class TGraphic : public TPersistent {
  VX_CLASS(TGraphic, TPersistent)

 public:
  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int Value) = 0;
  virtual void SetHeight(int Value) = 0;
  bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool Value);
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  // Loading raises EInvalidGraphic for damaged or foreign data; EFOpenError
  // and kin come from the run-time's file streams.
  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void SaveToStream(TStream* Stream) = 0;
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName);

  TNotifyEvent OnChange;

  // Draws itself into R of the canvas (stretched to it).
  virtual void Draw(TCanvas* ACanvas, const TRect& R) = 0;

 protected:
  virtual void Changed();

 private:
  bool FTransparent = false;
  bool FModified = false;
};

VX_DECLARE_EXCEPTION(EInvalidGraphic, Exception);
VX_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception);

VX_ENUM(TPixelFormat, pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom);
VX_ENUM(TTransparentMode, tmAuto, tmFixed);

class TBitmapCanvas;

// A bitmap: an image in memory with a canvas. Drawing happens at 32 bits;
// PixelFormat says what the bitmap is (and what ScanLine and SaveToStream
// give): pf1bit is black and white (any colour nearer white than black
// becomes white), pf8bit uses a palette of the colours drawn (at most 256,
// others the nearest), pf24bit is three bytes per pixel in the order blue,
// green, red, pf32bit four (blue, green, red, unused), pfDevice as pf32bit.
// The transparent colour is TransparentColor in tmFixed mode, else the
// bottom-left pixel.
class TBitmap : public TGraphic {
  VX_CLASS(TBitmap, TGraphic)

 public:
  TBitmap();
  ~TBitmap() override;

  void Assign(TPersistent* Source) override;
  bool Empty() const override;
  int Width() const override;
  int Height() const override;
  void SetWidth(int Value) override;
  void SetHeight(int Value) override;
  // Resizes keeping the pixels that stay inside (new ones white).
  void SetSize(int AWidth, int AHeight);
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat Value);
  bool Monochrome() const { return FPixelFormat == pf1bit; }
  void SetMonochrome(bool Value);
  TColor TransparentColor() const;
  void SetTransparentColor(TColor Value);
  TTransparentMode TransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode Value);
  TCanvas* Canvas();
  // The bytes of row Row in PixelFormat's layout; valid until the bitmap is
  // drawn on, resized or changed in format. Raises EInvalidGraphicOperation
  // "Scan line index out of range" for a row outside the bitmap.
  void* ScanLine(int Row);
  // Releases what the bitmap keeps for drawing (nothing visible changes).
  void Dormant();
  void FreeImage() {}

  // BMP files (1, 4, 8, 24 and 32 bits, uncompressed or RLE).
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  // Form files keep a bitmap as "Data": its BMP file after a 32-bit length.
  void DefineProperties(TFiler* Filer) override;
  // A bitmap the program draws itself, registered by name with
  // RegisterBitmapResource; raises EResNotFound "Resource <name> not found".
  void LoadFromResourceName(const std::string& ResName);

  void Draw(TCanvas* ACanvas, const TRect& R) override;

  // The image at 32 bits as drawn (for the visual layer's own code).
  QImage& Image();
  const QImage& Image() const;

 private:
  friend class TBitmapCanvas;
  void ImageChanged();
  std::unique_ptr<QImage> FImage;
  std::unique_ptr<QImage> FScanImage;
  std::unique_ptr<TBitmapCanvas> FCanvas;
  TPixelFormat FPixelFormat = pfDevice;
  TColor FTransparentColor = clDefault;
  TTransparentMode FTransparentMode = tmAuto;
  // The size of a bitmap without pixels (a side of 0), so that Width and
  // Height can be set one after the other.
  TSize FEmptySize;
};

// An icon or cursor picture with its own transparency (ICO files).
class TIcon : public TGraphic {
  VX_CLASS(TIcon, TGraphic)

 public:
  TIcon();
  ~TIcon() override;
  void Assign(TPersistent* Source) override;
  bool Empty() const override;
  int Width() const override;
  int Height() const override;
  // An icon's size comes from its picture: raises EInvalidGraphicOperation.
  void SetWidth(int Value) override;
  void SetHeight(int Value) override;
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  void Draw(TCanvas* ACanvas, const TRect& R) override;
  QImage& Image();

 private:
  std::unique_ptr<QImage> FImage;
};

// Holds a graphic of any registered kind; loading picks the kind by the
// file's extension (bmp, ico and the kinds registered with RegisterFileFormat).
class TPicture : public TPersistent {
  VX_CLASS(TPicture, TPersistent)

 public:
  TPicture();
  ~TPicture() override;

  void Assign(TPersistent* Source) override;
  TGraphic* Graphic() const { return FGraphic.get(); }
  // A copy of Value (nullptr: empty).
  void SetGraphic(TGraphic* Value);
  // The graphic as a bitmap: a bitmap is made (replacing another kind) when needed.
  TBitmap* Bitmap();
  TIcon* Icon();
  int Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int Height() const { return FGraphic ? FGraphic->Height() : 0; }
  // Raises EInvalidGraphic "Unknown picture file extension (.xyz)" for an
  // extension no kind is registered for.
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName);

  // Registers a graphic class for a file extension (without the dot).
  static void RegisterFileFormat(const std::string& Extension, const std::string& Description, TClass GraphicClass);

  TNotifyEvent OnChange;

  void DefineProperties(TFiler* Filer) override;

 private:
  void Changed(TObject* Sender);
  void ReadData(TStream* Stream);
  void WriteData(TStream* Stream);
  std::unique_ptr<TGraphic> FGraphic;
};

// An open or save dialog's Filter for the picture kinds registered for
// GraphicClass and the classes derived from it: "All (*.bmp;*.ico)" with
// every mask first, then one entry per kind ("Bitmaps (*.bmp)|*.bmp").
std::string GraphicFilter(TClass GraphicClass);

// The canvas of a bitmap.
class TBitmapCanvas : public TCanvas {
  VX_CLASS(TBitmapCanvas, TCanvas)

 public:
  explicit TBitmapCanvas(TBitmap* Bitmap);
  ~TBitmapCanvas() override;
  TSize DeviceSize() const override;
  QImage* Image() override;
  // Ends the painter so that the image can be read or changed directly.
  void FreeHandle();

 protected:
  void CreateHandle() override;
  void Changed() override;

 private:
  TBitmap* FBitmap;
  std::unique_ptr<QPainter> FOwnPainter;
};

VX_DECLARE_EXCEPTION(EResNotFound, Exception);

// The named bitmaps of the programs ("resources"): each is drawn by code on
// first use. Registering a name again replaces its drawer; an empty Draw
// removes the program's own (a built-in picture of that name shows again).
void RegisterBitmapResource(const std::string& ResName, std::function<void(TBitmap* Bitmap)> Draw);

// Registers TBitmap, TIcon, TPicture and the graphics objects by name.
void RegisterGraphicsClasses();

}  // namespace vx
