// Colours as the class library stores them (TColor): 0x00BBGGRR for a fixed
// colour, or a system colour (clSystemColor plus the system's colour index)
// that the drawing layer resolves. Non-visual components that keep a colour
// for those who draw them (the grouping dataset's head and footer lines)
// store it in this form; the visual layer adds the rest of the palette.
#pragma once

#include <cstdint>

namespace vx {

using TColor = int32_t;

inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnFace = clSystemColor | 15;

}  // namespace vx
