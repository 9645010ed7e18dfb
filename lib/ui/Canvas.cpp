// TCanvas over QPainter, with the class library's device rules (see
// Graphics.h), and DrawText.
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygon>
#include <QRawFont>
#include <QRegion>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "rtl/ClassBuilder.h"
#include "rtl/Rounding.h"
#include "ui/Graphics.h"
#include "ui/MonoGlyphs.h"
#include "ui/QtBridge.h"
#include "ui/VectorState.h"

namespace vx {

// --- Recording ------------------------------------------------------------------------------

namespace {

// The arguments of a recorded call as text: numbers, quoted texts, (L, T, R,
// B) rectangles, (X, Y) points, colour names, pictures by kind, size and a
// hash of their pixels.
std::string Arg(int V) { return std::to_string(V); }
// Unsigned values are written in hexadecimal with a '$' mark, e.g. 255 gives "$FF". The 16-byte
// buffer holds the mark, up to eight digits and the terminator. CopyRect uses this form to record
// its copy mode.
std::string Arg(unsigned V) {
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, "$%X", V);
  return Buf;
}
// Quotes inside the text are doubled, so a"b is recorded as "a""b" and the text can be told apart
// from the separating commas.
std::string Arg(std::string_view S) {
  std::string R = "\"";
  for (char C : S) {
    if (C == '"') R += '"';
    R += C;
  }
  return R + '"';
}
// Both the std::string and the C-string overloads forward to the string_view form, so every kind
// of text is quoted the same way.
std::string Arg(const std::string& S) { return Arg(std::string_view(S)); }
std::string Arg(const char* S) { return Arg(std::string_view(S)); }
std::string Arg(TColor C) { return ColorToString(C); }
// Numbers in brackets: "(1, 2)".
std::string Tuple(std::initializer_list<int> Values, char Open = '(', char Close = ')') {
  std::string S(1, Open);
  for (int V : Values) {
    if (S.size() > 1) S.append(", ");
    S.append(std::to_string(V));
  }
  S.push_back(Close);
  return S;
}
std::string Arg(const TPoint& P) { return Tuple({P.X, P.Y}); }
std::string Arg(const TRect& R) { return Tuple({R.Left, R.Top, R.Right, R.Bottom}); }
// A point list is recorded in square brackets, e.g. "[(1, 2), (3, 4)]". An empty list gives "[]".
std::string Arg(const std::vector<TPoint>& Points) {
  std::string S("[");
  for (const TPoint& P : Points) {
    if (S.size() > 1) S.append(", ");
    S.append(Arg(P));
  }
  S.push_back(']');
  return S;
}
std::string Arg(TFillStyle F) { return F == fsSurface ? "fsSurface" : "fsBorder"; }
// The image is first converted to RGB32, so alpha is dropped and two pictures of different formats
// but equal colours hash alike. The three colour bytes of each pixel are fed in low byte first.
// The result is '#' plus eight hex digits.
std::string Arg(const QImage& Img) {
  // FNV-1a over the colours of the pixels, so that a changed picture shows.
  uint32_t H = 2166136261u;
  QImage I = Img.convertToFormat(QImage::Format_RGB32);
  for (int Y = 0; Y < I.height(); ++Y) {
    const auto* Line = reinterpret_cast<const QRgb*>(I.constScanLine(Y));
    for (int X = 0; X < I.width(); ++X) {
      uint32_t V = Line[X] & 0xFFFFFFu;
      for (int B = 0; B < 3; ++B) H = (H ^ ((V >> (8 * B)) & 0xFF)) * 16777619u;
    }
  }
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, "#%08X", H);
  return Buf;
}
// Gives e.g. "TBitmap 16x16 #…". The pixel hash is added only for a non-empty bitmap or icon;
// other graphics show class and size alone.
std::string Arg(TGraphic* G) {
  if (!G) return "nil";
  std::string R = G->ClassName() + " " + Arg(G->Width()) + "x" + Arg(G->Height());
  if (auto* B = dynamic_cast<TBitmap*>(G); B && !B->Empty()) R += " " + Arg(B->Image());
  else if (auto* I = dynamic_cast<TIcon*>(G); I && !I->Empty()) R += " " + Arg(I->Image());
  return R;
}
// A canvas that draws into an image is recorded with that image's size and hash, so a CopyRect
// record shows what the source held. Other canvases are recorded as just "canvas".
std::string Arg(TCanvas* C) {
  if (!C) return "nil";
  if (QImage* I = C->Image()) return "canvas " + Arg(I->width()) + "x" + Arg(I->height()) + " " + Arg(*I);
  return "canvas";
}

// The fold expression appends ", " and each later argument in order, so Args(1, 2) gives "1, 2".
template <class First, class... Rest>
std::string Args(const First& F, const Rest&... R) {
  std::string S = Arg(F);
  ((S += ", " + Arg(R)), ...);
  return S;
}

// Tells the canvas's recorder of a call, when it has one.
template <class... T>
void Note(TCanvas* C, std::string_view Call, const T&... A) {
  // Without a recorder nothing is formatted, so recording costs only this check. A call without
  // arguments is recorded with an empty argument string.
  if (TCanvasRecorder* R = C->Recorder()) {
    if constexpr (sizeof...(T) == 0) R->Record(C, Call, std::string());
    else R->Record(C, Call, Args(A...));
  }
}

}  // namespace

VX_CLASS_IMPL(TCanvas) {}

// The canvas owns its font, pen and brush for its whole life.
TCanvas::TCanvas() : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {}

TCanvas::~TCanvas() = default;

// Returns the canvas itself as the device handle, after making sure the painter exists. DrawText,
// ExtTextOut and GetDeviceCaps turn the handle straight back into a TCanvas*.
HDC TCanvas::Handle() {
  Painter();
  return this;
}

// The painter is made on first use by CreateHandle. If CreateHandle leaves FPainter null, this
// returns nullptr and every drawing call skips its painting, though it still sends its
// notifications.
QPainter* TCanvas::Painter() {
  if (!FPainter) CreateHandle();
  return FPainter;
}

// The origin is reset because a new painter carries no translation. Antialiasing and smooth
// scaling are switched off so that lines, text and stretched pictures land on whole pixels.
void TCanvas::SetPainter(QPainter* APainter) {
  FPainter = APainter;
  FOrigin = {};
  if (FPainter) {
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    FPainter->setRenderHint(QPainter::TextAntialiasing, false);
    FPainter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

// Every drawing operation ends here: Qt's fills may have left the wide
// vector registers in use, which slows the SSE code that follows.
void TCanvas::Changed() {
  ClearUpperVectorState();
  if (OnChange) OnChange(this);
}

// The font is set on every call because the TFont may have changed since the last drawing call on
// this painter.
bool TCanvas::Ready() {
  if (!Painter()) return false;
  FPainter->setFont(FFont->QtFont());
  return true;
}

namespace {

// Only the logic pen modes get a raster op. pmCopy, pmBlack, pmWhite, pmNop and any other value
// fall back to plain source-over; pmBlack and pmWhite get their colour in ApplyPen instead.
QPainter::CompositionMode PenComposition(TPenMode Mode) {
  switch (Mode) {
    case pmNot: return QPainter::RasterOp_NotDestination;
    case pmXor: return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
    case pmMask: return QPainter::RasterOp_SourceAndDestination;
    case pmMerge: return QPainter::RasterOp_SourceOrDestination;
    case pmNotCopy: return QPainter::RasterOp_NotSource;
    case pmNotMask: return QPainter::RasterOp_NotSourceOrNotDestination;
    case pmNotMerge: return QPainter::RasterOp_NotSourceAndNotDestination;
    case pmMaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
    case pmMaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
    case pmMergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
    case pmMergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

}  // namespace

// Fill picks between the canvas brush and no brush. Pen widths 0 and 1 both give a one-pixel
// cosmetic pen with square caps, and wider pens get round caps. The pen mode's composition stays
// set for the shape that follows.
void TCanvas::ApplyPen(bool Fill) {
  TPenStyle Style = FPen->Style();
  TPenMode Mode = FPen->Mode();
  if (Style == psClear || Mode == pmNop) {
    FPainter->setPen(Qt::NoPen);
  } else {
    QColor C = Mode == pmBlack ? QColor(Qt::black) : Mode == pmWhite ? QColor(Qt::white) : ToQColor(FPen->Color());
    QPen Pen(C);
    int W = FPen->Width();
    Pen.setWidth(std::max(1, W));
    Pen.setCosmetic(W <= 1);
    Pen.setJoinStyle(Qt::MiterJoin);
    Pen.setCapStyle(W <= 1 ? Qt::SquareCap : Qt::RoundCap);
    // The dash patterns of one-pixel pens, in pixels.
    switch (Style) {
      case psDash: Pen.setDashPattern({18, 6}); break;
      case psDot: Pen.setDashPattern({3, 3}); break;
      case psDashDot: Pen.setDashPattern({9, 6, 3, 6}); break;
      case psDashDotDot: Pen.setDashPattern({9, 3, 3, 3, 3, 3}); break;
      default: break;
    }
    FPainter->setPen(Pen);
  }
  FPainter->setCompositionMode(PenComposition(Mode));
  if (Fill) ApplyBrush();
  else FPainter->setBrush(Qt::NoBrush);
}

// Hatch styles use the brush colour as the hatch. bsSolid and any other style use the pattern
// bitmap when there is a non-empty one, else the plain colour.
void TCanvas::ApplyBrush() {
  QBrush B;
  switch (FBrush->Style()) {
    case bsClear: B = Qt::NoBrush; break;
    case bsHorizontal: B = QBrush(ToQColor(FBrush->Color()), Qt::HorPattern); break;
    case bsVertical: B = QBrush(ToQColor(FBrush->Color()), Qt::VerPattern); break;
    case bsFDiagonal: B = QBrush(ToQColor(FBrush->Color()), Qt::FDiagPattern); break;
    case bsBDiagonal: B = QBrush(ToQColor(FBrush->Color()), Qt::BDiagPattern); break;
    case bsCross: B = QBrush(ToQColor(FBrush->Color()), Qt::CrossPattern); break;
    case bsDiagCross: B = QBrush(ToQColor(FBrush->Color()), Qt::DiagCrossPattern); break;
    default:
      if (TBitmap* Pattern = FBrush->Bitmap(); Pattern && !Pattern->Empty())
        B = QBrush(Pattern->Image());
      else
        B = QBrush(ToQColor(FBrush->Color()));
  }
  FPainter->setBrush(B);
  // The brush origin is fixed at (0, 0), so hatches and patterns line up across separate fills.
  FPainter->setBrushOrigin(0, 0);
}

// A one-pixel line leaves out its end point: the line is drawn to the last
// pixel before it on the line's major axis.
void TCanvas::StrokeLine(int X1, int Y1, int X2, int Y2) {
  // Lines from wide pens are drawn in full, end point included.
  if (FPen->Width() > 1) {
    FPainter->drawLine(X1, Y1, X2, Y2);
    return;
  }
  // Example: (0, 0) to (10, 4) has X as its major axis. LX becomes 9 and LY becomes round(4 * 9 /
  // 10) = 4, so the line is drawn to (9, 4). A zero-length line draws nothing.
  int DX = X2 - X1, DY = Y2 - Y1;
  if (DX == 0 && DY == 0) return;
  int LX, LY;
  if (std::abs(DX) >= std::abs(DY)) {
    LX = X2 - (DX > 0 ? 1 : -1);
    LY = Y1 + static_cast<int>(std::lround(static_cast<double>(DY) * (LX - X1) / DX));
  } else {
    LY = Y2 - (DY > 0 ? 1 : -1);
    LX = X1 + static_cast<int>(std::lround(static_cast<double>(DX) * (LY - Y1) / DY));
  }
  // A line one pixel long, such as (0, 0) to (1, 0), ends where it starts, so only its first pixel
  // is drawn.
  if (LX == X1 && LY == Y1)
    FPainter->drawPoint(X1, Y1);
  else
    FPainter->drawLine(X1, Y1, LX, LY);
}

void TCanvas::MoveTo(int X, int Y) {
  Note(this, "MoveTo", X, Y);
  FPenPos = {X, Y};
}

void TCanvas::LineTo(int X, int Y) {
  Note(this, "LineTo", X, Y);
  Changing();
  if (Ready()) {
    ApplyPen(false);
    StrokeLine(FPenPos.X, FPenPos.Y, X, Y);
  }
  // The pen position moves even when there is no painter to draw with.
  FPenPos = {X, Y};
  Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& Points) {
  if (Points.empty()) return;
  Note(this, "Polyline", Points);
  Changing();
  if (Ready()) {
    ApplyPen(false);
    // Each segment leaves out its own end point, so a shared vertex is drawn once. This matters
    // for xor and not pens, where a second pass would undo the first.
    for (size_t i = 1; i < Points.size(); ++i) StrokeLine(Points[i - 1].X, Points[i - 1].Y, Points[i].X, Points[i].Y);
  }
  Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& Points) {
  if (Points.empty()) return;
  Note(this, "Polygon", Points);
  Changing();
  if (Ready()) {
    ApplyPen(true);
    QPolygon Poly;
    for (const TPoint& P : Points) Poly << QPoint(P.X, P.Y);
    // The polygon closes itself. Where it overlaps itself, the odd-even rule leaves the overlaps
    // unfilled.
    FPainter->drawPolygon(Poly, Qt::OddEvenFill);
  }
  Changed();
}

namespace {

// The shape rectangle of (X1, Y1)-(X2, Y2) as Qt strokes it: corners in any
// order, right and bottom edge left out.
QRect ShapeRect(int X1, int Y1, int X2, int Y2) {
  // The corners may come in any order.
  if (X2 < X1) std::swap(X1, X2);
  if (Y2 < Y1) std::swap(Y1, Y2);
  // With a one-pixel pen, Qt's drawRect of a w-by-h QRect covers w + 1 by h + 1 pixels. So (0,
  // 0)-(10, 10) becomes QRect(0, 0, 9, 9) and covers pixels 0 to 9.
  return QRect(X1, Y1, X2 - X1 - 1, Y2 - Y1 - 1);
}

}  // namespace

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  Note(this, "Rectangle", X1, Y1, X2, Y2);
  Changing();
  if (Ready()) {
    ApplyPen(true);
    QRect R = ShapeRect(X1, Y1, X2, Y2);
    // A psInsideFrame pen wider than one pixel is moved inward by half its width, so the stroke
    // stays inside the given corners.
    if (FPen->Style() == psInsideFrame && FPen->Width() > 1) {
      int H = FPen->Width() / 2;
      R.adjust(H, H, -H, -H);
    }
    FPainter->drawRect(R);
  }
  Changed();
}

void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
  Note(this, "RoundRect", X1, Y1, X2, Y2, X3, Y3);
  Changing();
  if (Ready()) {
    ApplyPen(true);
    // X3 and Y3 are the full width and height of the corner ellipse, so they are halved into the
    // radii that Qt takes.
    FPainter->drawRoundedRect(ShapeRect(X1, Y1, X2, Y2), X3 / 2.0, Y3 / 2.0, Qt::AbsoluteSize);
  }
  Changed();
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
  Note(this, "Ellipse", X1, Y1, X2, Y2);
  Changing();
  if (Ready()) {
    ApplyPen(true);
    FPainter->drawEllipse(ShapeRect(X1, Y1, X2, Y2));
  }
  Changed();
}

namespace {

enum class TArcKind { Arc, Pie, Chord };

// The start angle and the anticlockwise span, in Qt's 1/16 degrees, of the
// arc from the ray through (X3, Y3) to the ray through (X4, Y4).
void ArcAngles(const QRect& R, int X3, int Y3, int X4, int Y4, int& Start, int& Span) {
  // The centre is taken from the shape's pixel extent. Y is negated because screen Y grows
  // downward, while Qt's angles run anticlockwise from east.
  double CX = R.left() + (R.width() + 1) / 2.0, CY = R.top() + (R.height() + 1) / 2.0;
  double A1 = std::atan2(-(Y3 - CY), X3 - CX) * 180.0 / std::numbers::pi;
  double A2 = std::atan2(-(Y4 - CY), X4 - CX) * 180.0 / std::numbers::pi;
  double S = A2 - A1;
  while (S <= 0) S += 360.0;
  Start = static_cast<int>(std::lround(A1 * 16));
  Span = static_cast<int>(std::lround(S * 16));
}

}  // namespace

static void DrawArcShape(TCanvas* C, QPainter* P, TArcKind Kind, int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4,
                         int Y4) {
  (void)C;
  QRect R = ShapeRect(X1, Y1, X2, Y2);
  int Start, Span;
  ArcAngles(R, X3, Y3, X4, Y4, Start, Span);
  switch (Kind) {
    case TArcKind::Arc: P->drawArc(R, Start, Span); break;
    case TArcKind::Pie: P->drawPie(R, Start, Span); break;
    case TArcKind::Chord: P->drawChord(R, Start, Span); break;
  }
}

// Arc only strokes, while Pie and Chord below also fill with the brush.
void TCanvas::Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
  Note(this, "Arc", X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  Changing();
  if (Ready()) {
    ApplyPen(false);
    DrawArcShape(this, FPainter, TArcKind::Arc, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  }
  Changed();
}

void TCanvas::Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
  Note(this, "Pie", X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  Changing();
  if (Ready()) {
    ApplyPen(true);
    DrawArcShape(this, FPainter, TArcKind::Pie, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  }
  Changed();
}

void TCanvas::Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
  Note(this, "Chord", X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  Changing();
  if (Ready()) {
    ApplyPen(true);
    DrawArcShape(this, FPainter, TArcKind::Chord, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  }
  Changed();
}

void TCanvas::FillRect(const TRect& R) {
  Note(this, "FillRect", R);
  Changing();
  // An empty rectangle is skipped, but OnChanging and OnChange still fire.
  if (Ready() && !IsRectEmpty(R)) {
    // Source-over is set so that a raster op left by an earlier pen call does not apply to the
    // fill.
    FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    ApplyBrush();
    FPainter->fillRect(ToQRect(R), FPainter->brush());
  }
  Changed();
}

void TCanvas::FrameRect(const TRect& R) {
  Note(this, "FrameRect", R);
  Changing();
  if (Ready() && !IsRectEmpty(R)) {
    FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The frame takes the brush colour, not the pen's. Each edge is one pixel wide, and Right and
    // Bottom are exclusive.
    QColor C = ToQColor(FBrush->Color());
    int W = R.Width(), H = R.Height();
    FPainter->fillRect(R.Left, R.Top, W, 1, C);
    FPainter->fillRect(R.Left, R.Bottom - 1, W, 1, C);
    FPainter->fillRect(R.Left, R.Top, 1, H, C);
    FPainter->fillRect(R.Right - 1, R.Top, 1, H, C);
  }
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& R) {
  Note(this, "DrawFocusRect", R);
  Changing();
  if (Ready() && !IsRectEmpty(R)) {
    // Every other pixel of the frame inverted, starting at the top-left corner.
    QPolygon Dots;
    // Each dot lies where (X - Left) + (Y - Top) is even. The bottom row and the right column
    // start on the parity that keeps that checkerboard, and the column loops stop short of the
    // corners. That way no pixel is inverted twice and cancelled.
    for (int X = R.Left; X < R.Right; X += 2) Dots << QPoint(X, R.Top);
    for (int X = R.Left + ((R.Bottom - 1 - R.Top) & 1); X < R.Right; X += 2)
      if (R.Bottom - 1 > R.Top) Dots << QPoint(X, R.Bottom - 1);
    for (int Y = R.Top + 2; Y < R.Bottom - 1; Y += 2) Dots << QPoint(R.Left, Y);
    for (int Y = R.Top + 2 - ((R.Right - 1 - R.Left) & 1); Y < R.Bottom - 1; Y += 2)
      if (R.Right - 1 > R.Left && Y > R.Top) Dots << QPoint(R.Right - 1, Y);
    FPainter->save();
    FPainter->setPen(QPen(Qt::white, 1));
    // Inverting makes a second DrawFocusRect on the same rectangle restore the pixels.
    FPainter->setCompositionMode(QPainter::RasterOp_NotDestination);
    FPainter->drawPoints(Dots);
    FPainter->restore();
  }
  Changed();
}

void TCanvas::FloodFill(int X, int Y, TColor Color, TFillStyle FillStyle) {
  Note(this, "FloodFill", X, Y, Color, FillStyle);
  Changing();
  // Flood filling needs a canvas that draws into an image. The logical point is shifted by the
  // origin into image coordinates, and a point outside the image fills nothing.
  QImage* Img = Image();
  if (Img && Ready()) {
    X += FOrigin.X;
    Y += FOrigin.Y;
    int W = Img->width(), H = Img->height();
    if (X >= 0 && Y >= 0 && X < W && Y < H) {
      // Colours are compared with alpha forced opaque. fsSurface fills the connected pixels that
      // have Color, while fsBorder fills every connected pixel that does not, up to a border of
      // Color.
      QRgb Target = ToQRgb(Color) | 0xFF000000u;
      auto Matches = [&](int PX, int PY) {
        bool Same = (Img->pixel(PX, PY) | 0xFF000000u) == Target;
        return FillStyle == fsSurface ? Same : !Same;
      };
      // Marks the area first, then fills it with the brush in one go.
      std::vector<uint8_t> Seen(static_cast<size_t>(W) * H, 0);
      QRegion Area;
      std::vector<QPoint> Stack{QPoint(X, Y)};
      while (!Stack.empty()) {
        QPoint P = Stack.back();
        Stack.pop_back();
        int PX = P.x(), PY = P.y();
        // Each popped point grows into the widest unseen matching span on its row. Every pixel of
        // the span is marked and queues its neighbours above and below, and the span joins Area.
        if (Seen[static_cast<size_t>(PY) * W + PX] || !Matches(PX, PY)) continue;
        int L = PX, R = PX;
        while (L > 0 && !Seen[static_cast<size_t>(PY) * W + L - 1] && Matches(L - 1, PY)) --L;
        while (R + 1 < W && !Seen[static_cast<size_t>(PY) * W + R + 1] && Matches(R + 1, PY)) ++R;
        for (int I = L; I <= R; ++I) {
          Seen[static_cast<size_t>(PY) * W + I] = 1;
          if (PY > 0) Stack.emplace_back(I, PY - 1);
          if (PY + 1 < H) Stack.emplace_back(I, PY + 1);
        }
        Area += QRect(L, PY, R - L + 1, 1);
      }
      FPainter->save();
      // The transform is dropped because Area is in image coordinates. Clipping to Area and
      // filling its bounding box paints only the found pixels, with the brush's pattern or hatch.
      FPainter->resetTransform();
      FPainter->setClipRegion(Area, Qt::IntersectClip);
      ApplyBrush();
      FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
      FPainter->fillRect(Area.boundingRect(), FPainter->brush());
      FPainter->restore();
    }
  }
  Changed();
}

TColor TCanvas::Pixels(int X, int Y) {
  QImage* Img = Image();
  X += FOrigin.X;
  Y += FOrigin.Y;
  // Reading a pixel outside the image, or from a canvas without an image, gives clNone. Reading is
  // not recorded and sends no change notifications.
  if (!Img || X < 0 || Y < 0 || X >= Img->width() || Y >= Img->height()) return clNone;
  return FromQColor(QColor(Img->pixel(X, Y)));
}

void TCanvas::SetPixels(int X, int Y, TColor Value) {
  Note(this, "SetPixels", X, Y, Value);
  Changing();
  if (Ready()) {
    FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The pixel is painted through the painter, so the origin and the clip apply to it.
    FPainter->fillRect(X, Y, 1, 1, ToQColor(Value));
  }
  Changed();
}

// --- Text --------------------------------------------------------------------------------

namespace {

int TextWidthOf(const QFontMetrics& M, const QString& S) { return M.horizontalAdvance(S); }

}  // namespace

void TCanvas::TextOut(int X, int Y, const std::string& Text) {
  Note(this, "TextOut", X, Y, Text);
  Changing();
  QFontMetrics M(FFont->QtFont());
  QString S = ToQString(Text);
  // The width is measured before Ready, so the pen position still advances when there is no
  // painter.
  int W = TextWidthOf(M, S);
  if (Ready()) {
    FPainter->save();
    FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    FPainter->translate(X, Y);
    // Escapement is in tenths of a degree, anticlockwise. Qt's rotate turns clockwise, hence the
    // negation; for example 900 turns the text up by 90 degrees.
    if (FFont->Escapement() != 0) FPainter->rotate(-FFont->Escapement() / 10.0);
    // Y is the top of the text cell, not its baseline. A solid brush fills the cell, the text's
    // width by the font's height, before the text is drawn over it.
    if (FBrush->Style() == bsSolid) FPainter->fillRect(0, 0, W, M.height(), ToQColor(FBrush->Color()));
    FPainter->setPen(ToQColor(FFont->Color()));
    FPainter->drawText(0, M.ascent(), S);
    FPainter->restore();
  }
  // The pen position moves to the end of the text on the same Y.
  FPenPos = {X + W, Y};
  Changed();
}

void TCanvas::TextRect(const TRect& R, int X, int Y, const std::string& Text) {
  Note(this, "TextRect", R, X, Y, Text);
  Changing();
  if (Ready()) {
    QFontMetrics M(FFont->QtFont());
    FPainter->save();
    FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    FPainter->setClipRect(ToQRect(R), Qt::IntersectClip);
    // A solid brush fills all of R, not just the text, and the text is clipped to R.
    if (FBrush->Style() == bsSolid) FPainter->fillRect(ToQRect(R), ToQColor(FBrush->Color()));
    FPainter->setPen(ToQColor(FFont->Color()));
    FPainter->drawText(X, Y + M.ascent(), ToQString(Text));
    FPainter->restore();
  }
  Changed();
}

int TCanvas::TextWidth(const std::string& Text) { return TextExtent(Text).cx; }
int TCanvas::TextHeight(const std::string& Text) { return TextExtent(Text).cy; }

TSize TCanvas::TextExtent(const std::string& Text) {
  QFontMetrics M(FFont->QtFont());
  // The height is the font's line height whatever the text is, so empty text gives width 0 and a
  // full height.
  return {TextWidthOf(M, ToQString(Text)), M.height()};
}

// --- Pictures --------------------------------------------------------------------------------

void TCanvas::Draw(int X, int Y, TGraphic* Graphic) {
  // A missing or empty graphic is skipped with no record and no change notifications.
  if (!Graphic || Graphic->Empty()) return;
  Note(this, "Draw", X, Y, Graphic);
  DrawGraphic(Bounds(X, Y, Graphic->Width(), Graphic->Height()), Graphic);
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  Note(this, "StretchDraw", R, Graphic);
  DrawGraphic(R, Graphic);
}

void TCanvas::DrawGraphic(const TRect& R, TGraphic* Graphic) {
  Changing();
  // The graphic draws itself into R, stretched to fit.
  if (Ready()) Graphic->Draw(this, R);
  Changed();
}

namespace {

// Draws Source into Dest of the painter by the raster operation Mode.
void BlitImage(QPainter* P, const QRect& Dest, const QImage& Source, const QRect& Src, TCopyMode Mode,
               const QBrush& Brush) {
  auto Fill = [&](QPainter::CompositionMode CM, const QBrush& B) {
    P->setCompositionMode(CM);
    P->fillRect(Dest, B);
  };
  auto Blit = [&](QPainter::CompositionMode CM, const QImage& Img) {
    P->setCompositionMode(CM);
    P->drawImage(Dest, Img, Src);
  };
  // save and restore keep the caller's composition mode. Modes without a source fill Dest with the
  // brush; the others draw the Src part of Source stretched over Dest.
  P->save();
  switch (Mode) {
    case cmBlackness: Fill(QPainter::CompositionMode_Source, QBrush(Qt::black)); break;
    case cmWhiteness: Fill(QPainter::CompositionMode_Source, QBrush(Qt::white)); break;
    case cmDstInvert: Fill(QPainter::RasterOp_NotDestination, QBrush(Qt::white)); break;
    case cmPatCopy: Fill(QPainter::CompositionMode_Source, Brush); break;
    case cmPatInvert: Fill(QPainter::RasterOp_SourceXorDestination, Brush); break;
    case cmSrcAnd: Blit(QPainter::RasterOp_SourceAndDestination, Source); break;
    case cmSrcPaint: Blit(QPainter::RasterOp_SourceOrDestination, Source); break;
    case cmSrcInvert: Blit(QPainter::RasterOp_SourceXorDestination, Source); break;
    case cmSrcErase: Blit(QPainter::RasterOp_SourceAndNotDestination, Source); break;
    case cmNotSrcCopy: Blit(QPainter::RasterOp_NotSource, Source); break;
    case cmNotSrcErase: Blit(QPainter::RasterOp_NotSourceAndNotDestination, Source); break;
    case cmMergePaint: Blit(QPainter::RasterOp_NotSourceOrDestination, Source); break;
    case cmMergeCopy: {
      // Source AND pattern, copied.
      QImage Part = Source.copy(Src).convertToFormat(DrawFormat);
      QPainter T(&Part);
      T.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
      T.fillRect(Part.rect(), Brush);
      T.end();
      P->setCompositionMode(QPainter::CompositionMode_Source);
      P->drawImage(Dest, Part);
      break;
    }
    case cmPatPaint: {
      // Destination OR pattern OR NOT source.
      QImage Part = Source.copy(Src).convertToFormat(DrawFormat);
      // The inversion comes before the brush fill, so only the source is negated.
      Part.invertPixels();
      QPainter T(&Part);
      T.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
      T.fillRect(Part.rect(), Brush);
      T.end();
      P->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
      P->drawImage(Dest, Part);
      break;
    }
    // cmSrcCopy and any unlisted mode copy the source as it is.
    default: Blit(QPainter::CompositionMode_Source, Source); break;
  }
  P->restore();
}

}  // namespace

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
  if (!Canvas) return;
  Note(this, "CopyRect", Dest, Canvas, Source, static_cast<unsigned>(FCopyMode));
  QImage* Src = Canvas->Image();
  // The five modes listed use only the brush and the destination, so they alone work without a
  // source image.
  bool NeedsSource = FCopyMode != cmBlackness && FCopyMode != cmWhiteness && FCopyMode != cmDstInvert &&
                     FCopyMode != cmPatCopy && FCopyMode != cmPatInvert;
  if (NeedsSource && !Src) throw EInvalidGraphicOperation("CopyRect needs a bitmap canvas as its source");
  Changing();
  if (Ready()) {
    ApplyBrush();
    // Source is given in the source canvas's logical coordinates, so the source's origin turns it
    // into image coordinates.
    QRect S = ToQRect(Source).translated(Canvas->FOrigin.X, Canvas->FOrigin.Y);
    // A copy within one image reads the pixels before they change.
    QImage Copy = Src ? (Canvas == this ? Src->copy(S) : *Src) : QImage();
    // For a copy within one canvas, Copy holds only the S part, so S is moved to that copy's own
    // top-left.
    if (Canvas == this) S.moveTo(0, 0);
    BlitImage(FPainter, ToQRect(Dest), Copy, S, FCopyMode, FPainter->brush());
  }
  Changed();
}

void TCanvas::BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color) {
  if (!Bitmap || Bitmap->Empty()) return;
  Note(this, "BrushCopy", Dest, static_cast<TGraphic*>(Bitmap), Source, Color);
  Changing();
  if (Ready()) {
    // The part is turned into ARGB32 so that pixels can be made fully transparent.
    QImage Part = Bitmap->Image().copy(ToQRect(Source)).convertToFormat(QImage::Format_ARGB32);
    QRgb Key = ToQRgb(Color) | 0xFF000000u;
    bool Clear = FBrush->Style() == bsClear;
    QRgb Fill = ToQRgb(FBrush->Color()) | 0xFF000000u;
    for (int Y = 0; Y < Part.height(); ++Y) {
      auto* Line = reinterpret_cast<QRgb*>(Part.scanLine(Y));
      for (int X = 0; X < Part.width(); ++X)
        if ((Line[X] | 0xFF000000u) == Key) Line[X] = Clear ? 0 : Fill;
    }
    FPainter->save();
    FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    FPainter->drawImage(ToQRect(Dest), Part);
    FPainter->restore();
  }
  Changed();
}

// --- Clipping ------------------------------------------------------------------------------------

TRect TCanvas::ClipRect() {
  if (!Painter()) return {};
  TSize S = DeviceSize();
  // The device rectangle is shifted by the negated origin, so the result is in logical
  // coordinates. Without a painter the result is an empty rectangle.
  QRect Device(-FOrigin.X, -FOrigin.Y, S.cx, S.cy);
  if (!FPainter->hasClipping()) return FromQRect(Device);
  QRect Clip = FPainter->clipBoundingRect().toAlignedRect();
  // When the device size is 0 (not known), the clip box is returned without being cut to the
  // device.
  return FromQRect(S.cx > 0 ? Clip.intersected(Device) : Clip);
}

void TCanvas::IntersectClipRect(const TRect& R) {
  Note(this, "IntersectClipRect", R);
  // R is in logical coordinates and goes through the painter's translation.
  if (Painter()) FPainter->setClipRect(ToQRect(R), Qt::IntersectClip);
}

void TCanvas::ExcludeClipRect(const TRect& R) {
  Note(this, "ExcludeClipRect", R);
  if (!Painter()) return;
  TSize S = DeviceSize();
  // Without a clip, the starting region is at least 2^20 pixels each way from the logical device
  // corner, so a device of unknown (zero) size still has an area to cut R out of.
  QRegion Current = FPainter->hasClipping() ? FPainter->clipRegion()
                                            : QRegion(-FOrigin.X, -FOrigin.Y, std::max(S.cx, 1 << 20), std::max(S.cy, 1 << 20));
  FPainter->setClipRegion(Current.subtracted(QRegion(ToQRect(R))));
}

void TCanvas::SelectClipRgn(const TRegion* Region) {
  // Only the region's bounding rectangle is recorded; nil removes the clip.
  if (Region) Note(this, "SelectClipRgn", Region->BoundingRect());
  else Note(this, "SelectClipRgn", "nil");
  if (!Painter()) return;
  if (Region)
    FPainter->setClipRegion(Region->QtRegion());
  else
    // Not setClipping(false): Qt's raster engine then ignores the next clip
    // region that is more than one rectangle.
    FPainter->setClipRegion(QRegion(), Qt::NoClip);
}

void TCanvas::SetOrigin(int DX, int DY) {
  Note(this, "SetOrigin", DX, DY);
  if (!Painter()) return;
  // The origin is absolute: the painter moves by the difference from the current one. Example: an
  // origin of (10, 0) followed by SetOrigin(15, 5) translates by (5, 5).
  FPainter->translate(DX - FOrigin.X, DY - FOrigin.Y);
  FOrigin = {DX, DY};
}

// --- Threads ------------------------------------------------------------------------------------

void TCanvas::Lock() {
  FLock.lock();
  // FLockCount counts the holds taken by Lock and a successful TryLock.
  ++FLockCount;
}

void TCanvas::Unlock() {
  // The count drops while the lock is still held, so it never changes unguarded.
  --FLockCount;
  FLock.unlock();
}

bool TCanvas::TryLock() {
  if (!FLock.try_lock()) return false;
  ++FLockCount;
  return true;
}

// --- DrawText -----------------------------------------------------------------------------------

namespace {

// One line of DrawText: its text without prefix marks, and where the
// underlined character is (-1: none).
struct TTextLine {
  QString Text;
  int Underline = -1;
};

struct TTextLayout {
  // A reference: a layout must not outlive the metrics it was made with.
  const QFontMetrics& M;
  unsigned Format;
  int TabWidth;

  // Width of a line, tabs expanded when asked.
  int Width(const QString& S) const {
    // A tab moves to the next multiple of TabWidth. Example: with TabWidth 64 and "ab" 14 pixels
    // wide, "ab\tc" puts c at 64. A tab met at exactly 64 moves on to 128.
    if (!(Format & DT_EXPANDTABS) || !S.contains(QLatin1Char('\t'))) return M.horizontalAdvance(S);
    int X = 0;
    const auto Parts = S.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < Parts.size(); ++i) {
      X += M.horizontalAdvance(Parts[i]);
      if (i + 1 < Parts.size()) X = (X / TabWidth + 1) * TabWidth;
    }
    return X;
  }
};

// Removes the prefix marks: "&x" underlines x, "&&" is "&".
TTextLine StripPrefix(const QString& S, unsigned Format) {
  TTextLine L;
  // With DT_NOPREFIX the text is kept as it is, ampersands included.
  if (Format & DT_NOPREFIX) {
    L.Text = S;
    return L;
  }
  for (qsizetype i = 0; i < S.size(); ++i) {
    if (S[i] == QLatin1Char('&') && i + 1 < S.size()) {
      ++i;
      // Only the first "&x" sets the underline, as an index into the stripped text. Example:
      // "&File && more" gives "File & more" underlined at 0. DT_HIDEPREFIX strips the marks but
      // underlines nothing.
      if (S[i] != QLatin1Char('&') && L.Underline < 0 && !(Format & DT_HIDEPREFIX)) L.Underline = static_cast<int>(L.Text.size());
    } else if (S[i] == QLatin1Char('&')) {
      continue;  // a mark at the very end shows nothing
    }
    L.Text += S[i];
  }
  return L;
}

// Splits into lines: at line ends (unless single line) and, with word
// break, where a word would cross Width. A word wider than the whole line
// stays whole (it is cut by the clip) unless DT_EDITCONTROL.
std::vector<QString> BreakLines(const QString& Text, unsigned Format, int Width, const TTextLayout& L) {
  std::vector<QString> Lines;
  QStringList Paragraphs;
  if (Format & DT_SINGLELINE) {
    Paragraphs << Text;
  } else {
    QString T = Text;
    // CR LF and a lone CR both end a line. A single-line text keeps them as characters.
    T.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    T.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Paragraphs = T.split(QLatin1Char('\n'));
  }
  for (const QString& Para : Paragraphs) {
    if (!(Format & DT_WORDBREAK) || (Format & DT_SINGLELINE)) {
      Lines.push_back(Para);
      continue;
    }
    QString Line;
    qsizetype i = 0;
    bool Any = false;
    while (i < Para.size()) {
      // The next word with the blanks before it.
      qsizetype j = i;
      while (j < Para.size() && Para[j] == QLatin1Char(' ')) ++j;
      qsizetype k = j;
      while (k < Para.size() && Para[k] != QLatin1Char(' ')) ++k;
      // A candidate is the line so far plus the next word with the blanks before it. Widths are
      // measured without prefix marks.
      QString Candidate = Line + Para.mid(i, k - i);
      // The first word of a line never causes a break. On a break the blanks before the word are
      // dropped, and the new line starts with the word.
      if (!Line.isEmpty() && L.Width(StripPrefix(Candidate, Format).Text) > Width) {
        Lines.push_back(Line);
        Line = Para.mid(j, k - j);
      } else {
        Line = Candidate;
      }
      if ((Format & DT_EDITCONTROL) && L.Width(StripPrefix(Line, Format).Text) > Width) {
        // Breaks inside a word that alone is wider than the line.
        while (Line.size() > 1 && L.Width(StripPrefix(Line, Format).Text) > Width) {
          qsizetype n = Line.size() - 1;
          while (n > 1 && L.Width(StripPrefix(Line.left(n), Format).Text) > Width) --n;
          Lines.push_back(Line.left(n));
          Line = Line.mid(n);
        }
      }
      i = k;
      Any = true;
    }
    // An empty paragraph still gives one empty line, so blank lines keep their height.
    if (!Line.isEmpty() || !Any) Lines.push_back(Line);
  }
  return Lines;
}

QString Ellipsize(const TTextLine& Line, unsigned Format, int Width, const TTextLayout& L) {
  const QString Dots = QStringLiteral("...");
  // A line that fits is returned unchanged, and DrawText then leaves its underline as it is.
  if (L.Width(Line.Text) <= Width) return Line.Text;
  if (Format & DT_PATH_ELLIPSIS) {
    // A path keeps its tail from the last backslash and shortens the part before it. Without a
    // backslash after the first character, it is shortened from the end like the other ellipsis
    // styles.
    qsizetype Slash = Line.Text.lastIndexOf(QLatin1Char('\\'));
    if (Slash > 0) {
      QString Tail = Line.Text.mid(Slash);
      QString Head = Line.Text.left(Slash);
      while (!Head.isEmpty() && L.Width(Head + Dots + Tail) > Width) Head.chop(1);
      return Head + Dots + Tail;
    }
  }
  QString S = Line.Text;
  while (!S.isEmpty() && L.Width(S + Dots) > Width) S.chop(1);
  return S + Dots;
}

}  // namespace

int DrawText(HDC DC, std::string_view Text, TRect& R, unsigned Format) {
  if (!DC) return 0;
  TCanvas* Canvas = DC;
  QFontMetrics M(Canvas->Font()->QtFont());
  // The tab stop is eight average characters wide, and at least 1 so the tab arithmetic never
  // divides by zero.
  TTextLayout Layout{M, Format, std::max(1, 8 * M.averageCharWidth())};
  int Width = R.Width();
  std::vector<QString> Raw = BreakLines(ToQString(Text), Format, Width, Layout);
  int LineHeight = M.height() + ((Format & DT_EXTERNALLEADING) ? M.leading() : 0);
  // The return value and the height of DT_CALCRECT count every line at LineHeight, external
  // leading included when asked.
  int Total = LineHeight * static_cast<int>(Raw.size());

  std::vector<TTextLine> Lines;
  int MaxWidth = 0;
  for (const QString& S : Raw) {
    TTextLine L = StripPrefix(S, Format);
    if (Format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
      QString E = Ellipsize(L, Format, Width, Layout);
      if (E != L.Text) {
        L.Text = E;
        // The last three characters of the shortened line are the dots, so an underline that would
        // fall on them, or beyond, is dropped.
        if (L.Underline >= E.size() - 3) L.Underline = -1;
      }
    }
    MaxWidth = std::max(MaxWidth, Layout.Width(L.Text));
    Lines.push_back(std::move(L));
  }

  // DT_CALCRECT only measures. R becomes the widest line by the total height, nothing is drawn and
  // nothing is recorded.
  if (Format & DT_CALCRECT) {
    R.Right = R.Left + MaxWidth;
    R.Bottom = R.Top + Total;
    return Total;
  }
  Note(Canvas, "DrawText", Text, R, Format);

  QPainter* P = Canvas->Painter();
  // No painter means nothing is drawn, but the height is still returned. DrawText sends no
  // OnChanging or OnChange.
  if (!P) return Total;
  int Y = R.Top;
  if (Format & DT_SINGLELINE) {
    // Vertical centring and bottom alignment apply only to single-line text. Otherwise lines stack
    // down from R.Top.
    if (Format & DT_VCENTER) Y = R.Top + (R.Height() - LineHeight) / 2;
    else if (Format & DT_BOTTOM) Y = R.Bottom - LineHeight;
  }
  P->save();
  P->setCompositionMode(QPainter::CompositionMode_SourceOver);
  P->setFont(Canvas->Font()->QtFont());
  if (!(Format & DT_NOCLIP)) P->setClipRect(ToQRect(R), Qt::IntersectClip);
  QColor TextColor = ToQColor(Canvas->Font()->Color());
  bool Opaque = Canvas->Brush()->Style() == bsSolid;
  QColor Back = ToQColor(Canvas->Brush()->Color());
  for (const TTextLine& L : Lines) {
    int W = Layout.Width(L.Text);
    int X = R.Left;
    if (Format & DT_CENTER) X = R.Left + (Width - W) / 2;
    else if (Format & DT_RIGHT) X = R.Right - W;
    // A solid brush fills behind each line's own width only, not the whole rectangle.
    if (Opaque) P->fillRect(X, Y, W, M.height(), Back);
    P->setPen(TextColor);
    int Base = Y + M.ascent();
    if ((Format & DT_EXPANDTABS) && L.Text.contains(QLatin1Char('\t'))) {
      int PX = 0;
      const auto Parts = L.Text.split(QLatin1Char('\t'));
      for (qsizetype i = 0; i < Parts.size(); ++i) {
        P->drawText(X + PX, Base, Parts[i]);
        PX += M.horizontalAdvance(Parts[i]);
        // The pieces are placed at the same tab stops that Width counts, so alignment and drawing
        // agree.
        if (i + 1 < Parts.size()) PX = (PX / Layout.TabWidth + 1) * Layout.TabWidth;
      }
    } else {
      P->drawText(X, Base, L.Text);
    }
    if (L.Underline >= 0 && L.Underline < L.Text.size()) {
      int UX = X + Layout.Width(L.Text.left(L.Underline));
      int UW = M.horizontalAdvance(L.Text.mid(L.Underline, 1));
      // The underline is drawn one pixel below the baseline, as wide as the underlined character.
      P->fillRect(UX, Base + 1, UW, 1, TextColor);
    }
    Y += LineHeight;
  }
  P->restore();
  // This is the same clean-up as Changed, done directly because no canvas drawing call wraps this
  // one.
  ClearUpperVectorState();
  return Total;
}

bool ExtTextOut(HDC DC, int X, int Y, unsigned Options, const TRect* Rect, std::string_view Text, const int* Dx) {
  if (!DC) return false;
  TCanvas* Canvas = DC;
  if (TCanvasRecorder* R = Canvas->Recorder()) {
    // The record lists X, Y, the options as a decimal number, the rectangle or nil, the text and,
    // when given, one Dx value per byte of Text.
    std::string A = Args(X, Y) + ", " + std::to_string(Options) + ", " + (Rect ? Arg(*Rect) : "nil") + ", " + Arg(Text);
    if (Dx) {
      A += ", [";
      A.reserve(A.size() + Text.size() * 6 + 1);
      char Digits[16];
      for (size_t i = 0; i < Text.size(); ++i) {
        if (i) A += ", ";
        A.append(Digits, std::to_chars(Digits, Digits + sizeof Digits, Dx[i]).ptr);
      }
      A += "]";
    }
    R->Record(Canvas, "ExtTextOut", A);
  }
  QPainter* P = Canvas->Painter();
  // Without a painter the call is still recorded and reports success.
  if (!P) return true;
  const QFont& F = Canvas->Font()->QtFont();
  const QRawFont Raw = QRawFont::fromFont(F);
  const QString S = ToQString(Text);
  const QList<quint32> All = Raw.glyphIndexesForString(S);
  const QList<QPointF> Advances = Dx ? QList<QPointF>() : Raw.advancesForGlyphIndexes(All);
  QList<quint32> Glyphs;
  QList<QPointF> Positions;
  QList<qsizetype> Chars;
  Glyphs.reserve(All.size());
  Positions.reserve(All.size());
  Chars.reserve(All.size());
  qreal PX = 0;
  for (qsizetype i = 0; i < All.size() && i < S.size(); ++i) {
    // Characters below 32 get no glyph, but they still take their advance, so the characters after
    // them stay in place.
    if (S[i].unicode() >= 32) {
      Glyphs.push_back(All[i]);
      Chars.push_back(i);
      Positions.push_back(QPointF(PX, 0));
    }
    // Dx, when given, replaces the font's own advances, one cell per character.
    PX += Dx ? Dx[i] : Advances[i].x();
  }
  P->save();
  P->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The clip and the opaque fill apply only when a rectangle comes with the matching option. The
  // fill uses the brush colour.
  if (Rect && (Options & ETO_CLIPPED)) P->setClipRect(ToQRect(*Rect), Qt::IntersectClip);
  if (Rect && (Options & ETO_OPAQUE)) P->fillRect(ToQRect(*Rect), ToQColor(Canvas->Brush()->Color()));
  // Y is the top of the text, not its baseline.
  const int Base = Y + QFontMetrics(F).ascent();
  if (P->paintEngine() && P->paintEngine()->type() == QPaintEngine::Picture) {
    // A picture keeps a glyph run as outlines and each text item with its
    // font: characters of one advance in cells of one width go as one text
    // item, spaced by the difference and unshaped, as a glyph run draws them.
    P->setPen(ToQColor(Canvas->Font()->Color()));
    const QFontMetricsF M(F);
    // Each character's advance, measured once for each character the run holds.
    std::vector<std::pair<char16_t, qreal>> Measured;
    // A small linear cache, keyed by character, measures each distinct character only once per
    // call.
    auto AdvanceOf = [&](QChar Ch) {
      for (const auto& [C, A] : Measured)
        if (C == Ch.unicode()) return A;
      return Measured.emplace_back(Ch.unicode(), M.horizontalAdvance(Ch)).second;
    };
    for (qsizetype i = 0; i < Glyphs.size();) {
      const qsizetype c = Chars[i];
      const qreal Advance = AdvanceOf(S[c]);
      const qreal Cell = Dx ? Dx[c] : Advance;
      qsizetype j = i + 1;
      // A text item grows while the characters follow each other with no control character skipped
      // between them and share both the same cell width and the same natural advance.
      while (j < Glyphs.size() && Chars[j] == Chars[j - 1] + 1 && (Dx ? Dx[Chars[j]] : 0) == (Dx ? Cell : 0) &&
             AdvanceOf(S[Chars[j]]) == Advance)
        ++j;
      QFont Spaced(F);
      Spaced.setStyleStrategy(QFont::StyleStrategy(Spaced.styleStrategy() | QFont::PreferNoShaping));
      // Letter spacing adds the difference between the cell and the natural advance, so each
      // character lands at its Dx position.
      if (Cell != Advance) Spaced.setLetterSpacing(QFont::AbsoluteSpacing, Cell - Advance);
      P->setFont(Spaced);
      P->drawText(QPointF(X + Positions[i].x(), Base), S.mid(c, Chars[j - 1] - c + 1));
      i = j;
    }
  } else if (!Glyphs.isEmpty()) {
    QGlyphRun Run;
    Run.setRawFont(Raw);
    Run.setGlyphIndexes(Glyphs);
    Run.setPositions(Positions);
    Run.setUnderline(F.underline());
    Run.setStrikeOut(F.strikeOut());
    const QColor Pen = ToQColor(Canvas->Font()->Color());
    // DrawMonoGlyphRun is tried first; Qt's own glyph run drawing is used only when it returns
    // false.
    if (!DrawMonoGlyphRun(P, QPointF(X, Base), Run, Pen)) {
      P->setPen(Pen);
      P->drawGlyphRun(QPointF(X, Base), Run);
    }
  }
  P->restore();
  ClearUpperVectorState();
  return true;
}

// Sizes come from the canvas's device. An index not listed gives 0, and BITSPIXEL is always 32.
int GetDeviceCaps(HDC DC, int Index) {
  if (!DC) return 0;
  TSize S = DC->DeviceSize();
  int DX = DC->PixelsPerInchX(), DY = DC->PixelsPerInchY();
  switch (Index) {
    case LOGPIXELSX: return DX;
    case LOGPIXELSY: return DY;
    case HORZRES: return S.cx;
    case VERTRES: return S.cy;
    case PHYSICALWIDTH: return DC->PhysicalSize().cx;
    case PHYSICALHEIGHT: return DC->PhysicalSize().cy;
    case PHYSICALOFFSETX: return DC->PhysicalOffset().X;
    case PHYSICALOFFSETY: return DC->PhysicalOffset().Y;
    // The size is in millimetres, pixels * 25.4 / dpi. Example: 800 pixels at 96 dpi gives 800 *
    // 254 / 960, about 211.7.
    case HORZSIZE: return MulDiv(S.cx, 254, DX * 10);
    case VERTSIZE: return MulDiv(S.cy, 254, DY * 10);
    case BITSPIXEL: return 32;
    default: return 0;
  }
}

}  // namespace vx
