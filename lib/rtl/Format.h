// The class library's Format: text with directives filled from a list of
// arguments, written at the call site as a braced list:
//   Format("%s: %d db", {Name, Count})
// Numbers use the separators of the program's format settings.
#pragma once

#include <string>
#include <vector>

#include "rtl/FormatSettings.h"
#include "rtl/Variant.h"

namespace vx {

// Each directive is "%" [index ":"] ["-"] [width] ["." precision] type, where
// index, width and precision are decimal numbers or "*" (taken from the next
// argument, which must be an integer); "%%" is a "%". The index (from 0) picks
// the argument for this directive, and the directives after it go on from
// there. The text of a directive is padded with blanks to width, on the left,
// or on the right after "-" (or for a negative width from "*"); "." without
// a number is precision 0. Types (letters in either case):
//   d      an integer argument in decimal; precision: at least that many
//          digits (zeros after the sign)
//   u      the same, read as unsigned (a negative Integer as its 32-bit
//          pattern, a negative Int64 as its 64-bit pattern)
//   x      the same in upper-case hexadecimal
//   e      a real or Currency argument as FloatToStrF ffExponent with
//          precision digits (15 when not given) and at least 3 exponent digits
//   f      ffFixed with precision decimals (2 when not given)
//   g      ffGeneral with precision digits (15), exponent as FloatToStr writes it
//   n      ffNumber with precision decimals (2)
//   m      ffCurrency with precision decimals (CurrencyDecimals)
//   p      an integer argument as an address: 8 upper-case hexadecimal digits
//          (16 when it needs more)
//   s      a string argument; precision: at most that many characters
// Integer arguments are the Variant integer types; real ones Single, Double
// and Date (f, n and m read them with 18 significant digits, as the class
// library reads an Extended); Booleans, Empty, Null and arrays fit no type.
// A directive whose argument does not fit it, an unknown type letter or an
// unfinished directive raises EConvertError "Format '<Fmt>' invalid or
// incompatible with argument"; a directive beyond the last argument raises
// EConvertError "No argument for format '<Fmt>'" (Fmt cut to 31 characters).
std::string Format(const std::string& Fmt, const std::vector<Variant>& Args,
                   const TFormatSettings& Settings = FormatSettings());

}  // namespace vx
