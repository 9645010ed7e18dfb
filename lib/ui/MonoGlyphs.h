// Private to lib/ui: text without antialiasing drawn straight into a 32-bit
// page image. Qt blits such glyphs with masked streaming stores, which cost
// more than the rest of a text-heavy page together (a 300 dpi listing page
// spent over half its drawing time there); here each glyph's pixels are
// taken once from Qt's own drawing of it and then written with plain stores,
// so the pixels are those Qt would have drawn. That gains only on glyphs of
// text sizes: a large glyph costs more to take than Qt's drawing of its
// outline, and its pixels would fill memory, so such glyphs are left to Qt.
#pragma once

#include <QColor>
#include <QGlyphRun>
#include <QPainter>
#include <QPointF>

namespace vx {

// The largest glyph taken, in pixels: the font's pixel size and the glyph's
// extent either way (a font squeezed to a wide cell is stretched). The
// glyph's pixels are taken in a box of at most twice that either way.
inline constexpr int MaxMonoGlyphPixels = 128;

// Draws Run with its baseline origin at Origin (the painter's coordinates) in
// the opaque Color, as QPainter::drawGlyphRun would with that pen, and
// answers true. Answers false without drawing anything where that cannot be
// promised: a painter that is not Qt's raster engine on a 32-bit QImage, or
// that antialiases, clips, blends other than SourceOver or at an opacity, or
// maps other than by whole pixels; a run with underline, overline or strike
// out, or at a fraction of a pixel, or in a font larger than
// MaxMonoGlyphPixels; a glyph larger than that or whose drawing is not
// all-or-none coverage. The caller then draws the run through the painter. Uses a cache
// of the glyphs' pixels per thread.
bool DrawMonoGlyphRun(QPainter* P, const QPointF& Origin, const QGlyphRun& Run, const QColor& Color);

}  // namespace vx
