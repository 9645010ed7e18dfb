// Glyphs of all-or-none coverage written straight into a 32-bit image (see
// MonoGlyphs.h).
#include "ui/MonoGlyphs.h"

#include <QImage>
#include <QPaintEngine>
#include <QRawFont>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vx {

namespace {

// One glyph's pixels as runs along its rows, relative to the glyph's origin
// on the baseline. Mono is false where Qt's drawing of the glyph had pixels
// of partial coverage: such a glyph is left to Qt.
struct TGlyphPixels {
  struct TSpan {
    int Y, X0, X1;  // the pixels X0 <= x < X1 of row Y
  };
  bool Mono = false;
  std::vector<TSpan> Spans;
};

// The glyphs of one font (one Qt font engine), as they come.
struct TFontGlyphs {
  QRawFont Font;
  std::unordered_map<quint32, TGlyphPixels> Glyphs;
};

// Few fonts occur at once; the oldest goes first.
constexpr size_t MaxFonts = 16;

bool Whole(qreal V) { return V == std::floor(V) && std::abs(V) < (1 << 24); }

// Qt's own drawing of the glyph, black on white, in a box that leaves a
// margin around the glyph's bounds; pixels on the box's edge would mean the
// bounds were wrong, so the glyph is then left to Qt, as is one larger than
// MaxMonoGlyphPixels.
TGlyphPixels Take(const QRawFont& Font, quint32 Glyph) {
  TGlyphPixels G;
  const int Margin = std::max(4, static_cast<int>(Font.pixelSize() / 2));
  QRect Box = Font.boundingRect(Glyph).toAlignedRect();
  if (Box.isEmpty()) Box = QRect(0, -static_cast<int>(Font.ascent()), 1, 1);
  if (Box.width() > MaxMonoGlyphPixels || Box.height() > MaxMonoGlyphPixels) return G;
  Box.adjust(-Margin, -Margin, Margin, Margin);
  QImage Scratch(Box.size(), QImage::Format_ARGB32_Premultiplied);
  Scratch.fill(Qt::white);
  {
    QPainter S(&Scratch);
    S.setRenderHint(QPainter::Antialiasing, false);
    S.setRenderHint(QPainter::TextAntialiasing, false);
    S.setPen(Qt::black);
    QGlyphRun One;
    One.setRawFont(Font);
    One.setGlyphIndexes({Glyph});
    One.setPositions({QPointF(0, 0)});
    S.drawGlyphRun(QPointF(-Box.left(), -Box.top()), One);
  }
  const QRgb Black = qRgb(0, 0, 0), White = qRgb(255, 255, 255);
  for (int Y = 0; Y < Scratch.height(); ++Y) {
    const QRgb* Row = reinterpret_cast<const QRgb*>(Scratch.constScanLine(Y));
    for (int X = 0; X < Scratch.width();) {
      if (Row[X] == White) {
        ++X;
        continue;
      }
      if (Row[X] != Black) return {};
      if (Y == 0 || X == 0 || Y == Scratch.height() - 1) return {};
      const int X0 = X;
      while (X < Scratch.width() && Row[X] == Black) ++X;
      if (X == Scratch.width()) return {};
      G.Spans.push_back({Y + Box.top(), X0 + Box.left(), X + Box.left()});
    }
  }
  G.Mono = true;
  return G;
}

const TGlyphPixels& PixelsOf(TFontGlyphs& Font, quint32 Glyph) {
  auto It = Font.Glyphs.find(Glyph);
  if (It == Font.Glyphs.end()) It = Font.Glyphs.emplace(Glyph, Take(Font.Font, Glyph)).first;
  return It->second;
}

TFontGlyphs& GlyphsOf(const QRawFont& Font) {
  thread_local std::vector<TFontGlyphs> Fonts;  // the latest first
  auto It = std::find_if(Fonts.begin(), Fonts.end(), [&](const TFontGlyphs& F) { return F.Font == Font; });
  if (It == Fonts.end()) {
    if (Fonts.size() >= MaxFonts) Fonts.pop_back();
    Fonts.insert(Fonts.begin(), TFontGlyphs{Font, {}});
    return Fonts.front();
  }
  if (It != Fonts.begin()) std::rotate(Fonts.begin(), It, It + 1);
  return Fonts.front();
}

}  // namespace

bool DrawMonoGlyphRun(QPainter* P, const QPointF& Origin, const QGlyphRun& Run, const QColor& Color) {
  if (Color.alpha() != 255 || Run.underline() || Run.overline() || Run.strikeOut() ||
      Run.rawFont().pixelSize() > MaxMonoGlyphPixels)
    return false;
  QPaintEngine* Engine = P->paintEngine();
  if (!Engine || Engine->type() != QPaintEngine::Raster || !P->device() || P->device()->devType() != QInternal::Image)
    return false;
  QImage* Image = static_cast<QImage*>(P->device());
  const QImage::Format F = Image->format();
  if (F != QImage::Format_RGB32 && F != QImage::Format_ARGB32 && F != QImage::Format_ARGB32_Premultiplied) return false;
  if (P->renderHints() & (QPainter::Antialiasing | QPainter::TextAntialiasing) || P->hasClipping() ||
      P->compositionMode() != QPainter::CompositionMode_SourceOver || P->opacity() != 1.0)
    return false;
  const QTransform& T = P->deviceTransform();
  if (T.type() > QTransform::TxTranslate || !Whole(T.dx()) || !Whole(T.dy()) || !Whole(Origin.x()) ||
      !Whole(Origin.y()))
    return false;
  const QList<quint32> Indexes = Run.glyphIndexes();
  const QList<QPointF> Positions = Run.positions();
  if (Positions.size() < Indexes.size()) return false;
  TFontGlyphs& Font = GlyphsOf(Run.rawFont());
  std::vector<const TGlyphPixels*> Glyphs;
  Glyphs.reserve(Indexes.size());
  for (qsizetype i = 0; i < Indexes.size(); ++i) {
    if (!Whole(Positions[i].x()) || !Whole(Positions[i].y())) return false;
    const TGlyphPixels& G = PixelsOf(Font, Indexes[i]);
    if (!G.Mono) return false;
    Glyphs.push_back(&G);
  }
  // Painting stays on the QImage the engine draws into; it was detached when
  // the painter began, so bits() hands out that same memory.
  const int Width = Image->width(), Height = Image->height();
  const qsizetype Stride = Image->bytesPerLine();
  uchar* Bits = Image->bits();
  const QRgb Pixel = Color.rgba();
  const int OX = static_cast<int>(Origin.x() + T.dx()), OY = static_cast<int>(Origin.y() + T.dy());
  for (qsizetype i = 0; i < Indexes.size(); ++i) {
    const int GX = OX + static_cast<int>(Positions[i].x()), GY = OY + static_cast<int>(Positions[i].y());
    for (const TGlyphPixels::TSpan& S : Glyphs[i]->Spans) {
      const int Y = GY + S.Y;
      if (Y < 0 || Y >= Height) continue;
      const int X0 = std::max(0, GX + S.X0), X1 = std::min(Width, GX + S.X1);
      if (X0 < X1)
        std::fill(reinterpret_cast<QRgb*>(Bits + Y * Stride) + X0, reinterpret_cast<QRgb*>(Bits + Y * Stride) + X1,
                  Pixel);
    }
  }
  return true;
}

}  // namespace vx
