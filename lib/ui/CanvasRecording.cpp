/*
 * Builds the golden-test record of a canvas's drawing calls. Record stores each call beside a text
 * snapshot of the canvas's font, pen and brush. Text replays the stored calls and writes a state
 * line only when that state's text differs from the previous call's. The three Describe functions
 * produce the state text, spelling enum values by their registered names through NameOf.
 */
#include "ui/CanvasRecording.h"

namespace vx {

namespace {

template <class E>
const std::string& NameOf(E Value) {
  return EnumTypeOf(Value).ValueName(static_cast<int>(Value));
}

}  // namespace

std::string DescribeFont(const TFont* Font) {
  std::string S = "\"" + Font->Name() + "\" " + std::to_string(Font->Height()) + " [";
  bool First = true;
  // Styles are listed in this fixed order, whatever order they were set in; a font with no style
  // gives "[]".
  for (TFontStyle Style : {fsBold, fsItalic, fsUnderline, fsStrikeOut}) {
    if (!Font->Style().Contains(Style)) continue;
    if (!First) S += ",";
    S += NameOf(Style);
    First = false;
  }
  S += "] " + ColorToString(Font->Color());
  // A zero width or escapement is left out, so the common case stays short.
  if (Font->Width() != 0) S += " width " + std::to_string(Font->Width());
  if (Font->Escapement() != 0) S += " turned " + std::to_string(Font->Escapement());
  return S;
}

std::string DescribePen(const TPen* Pen) {
  return ColorToString(Pen->Color()) + " " + std::to_string(Pen->Width()) + " " + NameOf(Pen->Style()) + " " +
         NameOf(Pen->Mode());
}

std::string DescribeBrush(const TBrush* Brush) {
  std::string S = ColorToString(Brush->Color()) + " " + NameOf(Brush->Style());
  if (Brush->Bitmap()) S += " pattern";
  return S;
}

void TCanvasRecording::Record(TCanvas* Canvas, std::string_view Call, const std::string& Args) {
  FCalls.push_back({std::string(Call), Args, DescribeFont(Canvas->Font()), DescribePen(Canvas->Pen()),
                    DescribeBrush(Canvas->Brush())});
}

// Answers copies, so later Record or Clear calls do not change the result.
std::vector<TCanvasCall> TCanvasRecording::Find(std::string_view Call) const {
  std::vector<TCanvasCall> Found;
  for (const TCanvasCall& C : FCalls)
    if (C.Call == Call) Found.push_back(C);
  return Found;
}

std::string TCanvasRecording::Text() const {
  std::string S;
  const TCanvasCall* Last = nullptr;
  for (const TCanvasCall& C : FCalls) {
    // States are compared as text, so the first call prints all three lines and a change that
    // describes the same prints none.
    if (!Last || Last->Font != C.Font) S += "Font " + C.Font + "\n";
    if (!Last || Last->Pen != C.Pen) S += "Pen " + C.Pen + "\n";
    if (!Last || Last->Brush != C.Brush) S += "Brush " + C.Brush + "\n";
    S += C.Text() + "\n";
    Last = &C;
  }
  return S;
}

}  // namespace vx
