// The font families a program can choose, with what the system's font
// enumeration tells of each: its kind (raster, device, TrueType), character
// set and pitch. The families are the screen's (Screen()->Fonts(): the
// substitution table's names) or the printer's (Printer()->Fonts(), the same
// families: the printers print every font as outlines into PDF).
//
// Kinds: "MS Sans Serif" and "MS Serif" are the classic system's bitmap
// fonts and count as raster fonts, although their substitutes draw them as
// outlines; every other family is a TrueType family. "Marlett", "Symbol" and
// "Wingdings" are of the symbol character set, the rest ANSI. The pitch is
// the substitute font's.
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "ui/Graphics.h"

namespace vx {

// Font kinds, as a bit set.
constexpr unsigned RASTER_FONTTYPE = 0x0001;
constexpr unsigned DEVICE_FONTTYPE = 0x0002;
constexpr unsigned TRUETYPE_FONTTYPE = 0x0004;

struct TFontFamily {
  std::string Name;
  unsigned FontType = 0;
  TFontCharset Charset = ANSI_CHARSET;
  TFontPitch Pitch = fpVariable;
};

// The families of the screen, or of the printer object's printer.
std::vector<TFontFamily> EnumFontFamilies(bool Printer);

}  // namespace vx
