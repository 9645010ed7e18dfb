// Text without antialiasing written straight into a page image: the pixels
// are Qt's own, and whatever the shortcut cannot promise is left to Qt.
#include <gtest/gtest.h>

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <functional>
#include <string>

#include "ui/MonoGlyphs.h"
#include "ui/QtBridge.h"

namespace vx {
namespace {

// A run of the text's glyphs in the font, each glyph Step pixels after the
// one before (at the font's own advances where Step is 0).
QGlyphRun RunOf(const QFont& Font, const QString& Text, qreal Step = 0) {
  QRawFont Raw = QRawFont::fromFont(Font);
  QGlyphRun Run;
  Run.setRawFont(Raw);
  const QList<quint32> Glyphs = Raw.glyphIndexesForString(Text);
  const QList<QPointF> Advances = Raw.advancesForGlyphIndexes(Glyphs);
  QList<QPointF> Positions;
  qreal X = 0;
  for (qsizetype i = 0; i < Glyphs.size(); ++i) {
    Positions.push_back(QPointF(X, 0));
    X += Step ? Step : Advances[i].x();
  }
  Run.setGlyphIndexes(Glyphs);
  Run.setPositions(Positions);
  return Run;
}

QFont FontOf(const char* Family, int PixelSize, bool Bold = false, bool Italic = false) {
  QFont F(Family);
  F.setPixelSize(PixelSize);
  F.setBold(Bold);
  F.setItalic(Italic);
  F.setStyleStrategy(QFont::NoAntialias);
  return F;
}

// The image drawn over a grey ground by Qt's drawGlyphRun and by the
// shortcut, after the same set-up of the painter; Taken tells whether the
// shortcut drew.
struct TBoth {
  QImage Qt, Ours;
  bool Taken = false;
};

TBoth DrawBoth(const QGlyphRun& Run, QPointF At, QColor Color, QImage::Format Format,
               const std::function<void(QPainter&)>& SetUp) {
  TBoth R{QImage(160, 90, Format), QImage(160, 90, Format)};
  for (QImage* I : {&R.Qt, &R.Ours}) {
    I->fill(QColor(200, 200, 200));
    QPainter P(I);
    P.setRenderHint(QPainter::Antialiasing, false);
    P.setRenderHint(QPainter::TextAntialiasing, false);
    if (SetUp) SetUp(P);
    if (I == &R.Ours) R.Taken = DrawMonoGlyphRun(&P, At, Run, Color);
    if (I == &R.Qt || !R.Taken) {
      P.setPen(Color);
      P.drawGlyphRun(At, Run);
    }
  }
  return R;
}

TEST(MonoGlyphs, DrawTheSamePixelsAsQt) {
  const QString Text = ToQString("Ág gy ő,Wű|@{}");
  struct {
    std::string Name;
    QFont Font;
    qreal Step;
    QPointF At;
    QColor Color;
    QImage::Format Format;
    std::function<void(QPainter&)> SetUp;
  } Cases[] = {
      {"mono 13 px in cells", FontOf("Liberation Mono", 13), 9, {4, 20}, Qt::black, QImage::Format_ARGB32, {}},
      {"sans bold 17 px", FontOf("Liberation Sans", 17, true), 11, {3, 40}, QColor(200, 0, 40),
       QImage::Format_RGB32, {}},
      {"serif italic 30 px", FontOf("Liberation Serif", 30, false, true), 18, {2, 60}, Qt::blue,
       QImage::Format_ARGB32_Premultiplied, {}},
      {"mono 90 px (outlines)", FontOf("Liberation Mono", 90), 40, {1, 80}, Qt::black, QImage::Format_ARGB32, {}},
      {"off every edge", FontOf("Liberation Mono", 40), 24, {-11, 12}, Qt::black, QImage::Format_ARGB32, {}},
      {"cut at the bottom", FontOf("Liberation Sans", 30), 20, {5, 95}, Qt::black, QImage::Format_ARGB32, {}},
      {"a painter moved by whole pixels", FontOf("Liberation Mono", 13), 9, {4, 20}, Qt::darkGreen,
       QImage::Format_ARGB32, [](QPainter& P) { P.translate(7, -3); }},
  };
  for (const auto& C : Cases) {
    const TBoth R = DrawBoth(RunOf(C.Font, Text, C.Step), C.At, C.Color, C.Format, C.SetUp);
    EXPECT_TRUE(R.Taken) << C.Name;
    EXPECT_TRUE(R.Qt == R.Ours) << C.Name;
    QImage Ground(R.Ours.size(), R.Ours.format());
    Ground.fill(QColor(200, 200, 200));
    EXPECT_FALSE(R.Ours == Ground) << C.Name << ": nothing drawn";
  }
}

// Glyphs are taken up to the size where taking them gains; larger ones (a
// print file can make a glyph thousands of pixels tall) are Qt's to draw, so
// that no glyph's pixels are taken in a box larger than twice that size.
TEST(MonoGlyphs, TakeGlyphsUpToTheirSizeAndLeaveLargerOnesToQt) {
  QFont Stretched = FontOf("Liberation Mono", 40);
  Stretched.setStretch(800);
  const struct {
    std::string Name;
    QFont Font;
    const char* Text;
    qreal Step;
    bool Taken;
  } Cases[] = {
      {"the largest font taken", FontOf("Liberation Mono", MaxMonoGlyphPixels), "Wg", 80, true},
      {"a font one pixel larger", FontOf("Liberation Mono", MaxMonoGlyphPixels + 1), "Wg", 80, false},
      {"a glyph stretched wider", Stretched, "W", 200, false},
  };
  for (const auto& C : Cases) {
    const TBoth R = DrawBoth(RunOf(C.Font, C.Text, C.Step), {2, 70}, Qt::black, QImage::Format_ARGB32, {});
    EXPECT_EQ(R.Taken, C.Taken) << C.Name;
    EXPECT_TRUE(R.Qt == R.Ours) << C.Name;
  }
}

TEST(MonoGlyphs, LeaveToQtWhatTheyCannotPromise) {
  const QFont Mono = FontOf("Liberation Mono", 13);
  const QGlyphRun Cells = RunOf(Mono, "AB", 9);
  QGlyphRun Underlined = Cells;
  Underlined.setUnderline(true);
  const QImage::Format Argb = QImage::Format_ARGB32;
  struct {
    std::string Name;
    QGlyphRun Run;
    qreal X;
    QColor Color;
    QImage::Format Format;
    std::function<void(QPainter&)> SetUp;
  } Cases[] = {
      {"half a pixel along", Cells, 4.5, Qt::black, Argb, {}},
      {"glyphs at fractions of a pixel", RunOf(Mono, "AB", 8.25), 4, Qt::black, Argb, {}},
      {"a colour seen through", Cells, 4, QColor(0, 0, 0, 128), Argb, {}},
      {"an 8-bit grey image", Cells, 4, Qt::black, QImage::Format_Grayscale8, {}},
      {"underlined", Underlined, 4, Qt::black, Argb, {}},
      {"text antialiasing", Cells, 4, Qt::black, Argb,
       [](QPainter& P) { P.setRenderHint(QPainter::TextAntialiasing, true); }},
      {"a clip", Cells, 4, Qt::black, Argb, [](QPainter& P) { P.setClipRect(0, 0, 10, 30); }},
      {"an exclusive-or pen", Cells, 4, Qt::black, Argb,
       [](QPainter& P) { P.setCompositionMode(QPainter::RasterOp_SourceXorDestination); }},
      {"half opacity", Cells, 4, Qt::black, Argb, [](QPainter& P) { P.setOpacity(0.5); }},
      {"a scaled painter", Cells, 4, Qt::black, Argb, [](QPainter& P) { P.scale(2, 2); }},
      {"half a pixel's move", Cells, 4, Qt::black, Argb, [](QPainter& P) { P.translate(0.5, 0); }},
  };
  for (const auto& C : Cases) {
    const TBoth R = DrawBoth(C.Run, {C.X, 20}, C.Color, C.Format, C.SetUp);
    EXPECT_FALSE(R.Taken) << C.Name;
    EXPECT_TRUE(R.Qt == R.Ours) << C.Name;
  }
}

}  // namespace
}  // namespace vx
