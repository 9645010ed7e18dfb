// Rounding and scaling of numbers as the class library's run-time does them:
// `Round` to the even neighbour on a tie, `Trunc` towards zero, the whole and
// fractional parts of a real, and the Windows `MulDiv`.
#pragma once

#include <cstdint>

namespace vx {

// The nearest integer; an exact half goes to the even neighbour (2.5 → 2,
// 3.5 → 4, -2.5 → -2). Raises EInvalidOp for NaN, infinities and values
// outside the Int64 range.
int64_t Round(long double X);

// The integer part, cut towards zero (-2.7 → -2). Raises EInvalidOp as Round.
int64_t Trunc(long double X);

// The integer part as a real, cut towards zero (Int(-2.7) = -2.0).
long double Int(long double X);

// The fractional part, keeping the sign of X (Frac(-2.75) = -0.75).
long double Frac(long double X);

// Number * Numerator / Denominator computed in 64 bits; the result is rounded
// to the nearest integer, an exact half away from zero. -1 when Denominator is
// 0 or the result does not fit in 32 bits (the Windows contract).
int MulDiv(int Number, int Numerator, int Denominator);

}  // namespace vx
