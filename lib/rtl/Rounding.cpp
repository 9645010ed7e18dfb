#include "rtl/Rounding.h"

#include <cmath>
#include <cstdlib>

#include "rtl/Exceptions.h"

namespace vx {
namespace {

constexpr long double kTwo63 = 9223372036854775808.0L;

[[noreturn]] void InvalidOp() { throw EInvalidOp("Invalid floating point operation"); }

// X must already be whole; checks that it fits an Int64.
int64_t ToInt64(long double X) {
  if (!(X >= -kTwo63 && X < kTwo63)) InvalidOp();
  return static_cast<int64_t>(X);
}

}  // namespace

int64_t Round(long double X) {
  if (!std::isfinite(X)) InvalidOp();
  long double whole = std::floor(X);
  long double diff = X - whole;  // exact for long double
  if (diff > 0.5L || (diff == 0.5L && std::fmod(whole, 2.0L) != 0)) whole += 1;
  return ToInt64(whole);
}

int64_t Trunc(long double X) {
  if (!std::isfinite(X)) InvalidOp();
  return ToInt64(std::trunc(X));
}

long double Int(long double X) { return std::trunc(X); }

long double Frac(long double X) { return X - std::trunc(X); }

int MulDiv(int Number, int Numerator, int Denominator) {
  if (Denominator == 0) return -1;
  int64_t product = static_cast<int64_t>(Number) * Numerator;
  int64_t quotient = product / Denominator;
  int64_t remainder = product % Denominator;
  // Halves round away from zero: |2r| >= |d| moves one step in the result's direction.
  if (2 * std::llabs(remainder) >= std::llabs(static_cast<int64_t>(Denominator)))
    quotient += ((product < 0) != (Denominator < 0)) ? -1 : 1;
  if (quotient < INT32_MIN || quotient > INT32_MAX) return -1;
  return static_cast<int>(quotient);
}

}  // namespace vx
