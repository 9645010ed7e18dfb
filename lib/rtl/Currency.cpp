/*
 * Implements the Currency product and quotient and the real-to-Currency conversion. Scaled values
 * are widened to 128 bits so the product cannot overflow, the exact quotient is rounded half to
 * even, and only the rounded result is checked against the 64-bit range.
 */
#include "rtl/Currency.h"

#include <cmath>

#include "rtl/Exceptions.h"
#include "rtl/NumConv.h"

namespace vx {
namespace {

using Int128 = __int128;

// Quotient n / d rounded to the nearest, an exact half to the even neighbour.
Int128 DivRoundEven(Int128 n, Int128 d) {
  // Division truncates toward zero, so q moves one step away from zero past a half: 15/10 is a tie
  // with q 1 odd, giving 2; 25/10 stays 2; -15/10 gives -2.
  Int128 q = n / d, r = n % d;
  if (r == 0) return q;
  Int128 twice = 2 * (r < 0 ? -r : r), ad = d < 0 ? -d : d;
  bool negative = (n < 0) != (d < 0);
  if (twice > ad || (twice == ad && (q % 2) != 0)) q += negative ? -1 : 1;
  return q;
}

Currency Checked(Int128 scaled) {
  // Raises for a result outside the 64-bit range.
  if (scaled < INT64_MIN || scaled > INT64_MAX) throw EInvalidOp("Invalid floating point operation");
  return Currency::FromScaled(static_cast<int64_t>(scaled));
}

}  // namespace

Currency operator*(Currency a, Currency b) {
  return Checked(DivRoundEven(static_cast<Int128>(a.Scaled()) * b.Scaled(), Currency::Scale));
}

Currency operator/(Currency a, Currency b) {
  if (b.Scaled() == 0) throw EZeroDivide("Floating point division by zero");
  // The dividend is scaled first: 1/3 is 10000*10000/30000, which gives 3333, that is 0.3333.
  return Checked(DivRoundEven(static_cast<Int128>(a.Scaled()) * Currency::Scale, b.Scaled()));
}

bool TryFloatToCurr(long double Value, Currency& Result) {
  if (!std::isfinite(Value)) return false;
  long double scaled = Value * Currency::Scale;
  long double whole = std::floor(scaled);
  long double diff = scaled - whole;
  // A fraction of exactly one half rounds up only when whole is odd.
  if (diff > 0.5L || (diff == 0.5L && std::fmod(whole, 2.0L) != 0)) whole += 1;
  // Accepts only values from -2^63 up to but not including 2^63, the int64 range.
  if (!(whole >= -9223372036854775808.0L && whole < 9223372036854775808.0L)) return false;
  Result = Currency::FromScaled(static_cast<int64_t>(whole));
  return true;
}

Currency FloatToCurr(long double Value) {
  Currency result;
  if (!TryFloatToCurr(Value, result))
    throw EConvertError("'" + FloatToStr(Value) + "' is not a valid currency value");
  return result;
}

}  // namespace vx
