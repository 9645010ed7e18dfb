// The small value types of drawing that non-visual components store for
// those who draw them (the grouping dataset's head and footer lines keep a
// colour and a font): colours as the class library stores them (TColor:
// 0x00BBGGRR for a fixed colour, or clSystemColor plus the system's colour
// index, resolved when drawn), and a font's pitch, styles and character
// set. The visual layer adds the rest of the palette and the font itself.
#pragma once

#include <cstdint>

#include "rtl/EnumType.h"
#include "rtl/Set.h"

namespace vx {

using TColor = int32_t;

inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnFace = clSystemColor | 15;

VX_ENUM(TFontPitch, fpDefault, fpVariable, fpFixed);
VX_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut);
using TFontStyles = Set<TFontStyle>;
using TFontCharset = uint8_t;

// The character set that takes the system's default.
inline constexpr TFontCharset DEFAULT_CHARSET = 1;

}  // namespace vx
