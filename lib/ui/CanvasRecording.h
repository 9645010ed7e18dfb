// A record of a canvas's drawing calls, for golden tests: each call with its
// arguments and the font, pen and brush it drew with. Attach it with
// TCanvas::SetRecorder; a recording printer (ui/Printers.h) keeps one per page.
//
// Text() gives the record one line a call, "TextOut(24, 0, "A")", each
// preceded by the lines of the state that changed since the call before:
//   Font "Courier New" -83 [fsBold] clBlack
//   Pen clBlack 1 psSolid pmCopy
//   Brush clWhite bsClear
// Texts are code page 1250, as the program draws them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/Graphics.h"

namespace vx {

struct TCanvasCall {
  std::string Call;   // "TextOut"
  std::string Args;   // "24, 0, \"A\""
  std::string Font;   // the state lines' text, without their first word
  std::string Pen;
  std::string Brush;
  // "TextOut(24, 0, "A")"
  std::string Text() const { return Call + "(" + Args + ")"; }
};

// The state lines' text: name, height, styles, colour (and the squeezed
// width and the turn when set); colour, width, style and mode; colour, style
// (and "pattern" with a pattern bitmap).
std::string DescribeFont(const TFont* Font);
std::string DescribePen(const TPen* Pen);
std::string DescribeBrush(const TBrush* Brush);

class TCanvasRecording : public TCanvasRecorder {
 public:
  void Record(TCanvas* Canvas, std::string_view Call, const std::string& Args) override;

  const std::vector<TCanvasCall>& Calls() const { return FCalls; }
  // The calls of one name, in order.
  std::vector<TCanvasCall> Find(std::string_view Call) const;
  // The record as text (see the header), each line ending in "\n".
  std::string Text() const;
  void Clear() { FCalls.clear(); }

 private:
  std::vector<TCanvasCall> FCalls;
};

}  // namespace vx
