// The class library's Currency: a 64-bit integer holding the value times
// 10,000, so four decimals are exact and sums do not drift.
#pragma once

#include <compare>
#include <cstdint>

namespace vx {

class Currency {
 public:
  static constexpr int64_t Scale = 10000;

  constexpr Currency() = default;
  // A whole number of units (Currency(5) is 5.0000).
  constexpr explicit Currency(int Units) : FScaled(static_cast<int64_t>(Units) * Scale) {}
  // The value whose scaled integer is `scaled` (1.5 is FromScaled(15000)).
  static constexpr Currency FromScaled(int64_t scaled) {
    Currency c;
    c.FScaled = scaled;
    return c;
  }
  constexpr int64_t Scaled() const { return FScaled; }
  // The value as a real: exact to the four decimals a Currency holds.
  constexpr long double AsExtended() const { return static_cast<long double>(FScaled) / Scale; }

  friend constexpr bool operator==(Currency a, Currency b) = default;
  friend constexpr auto operator<=>(Currency a, Currency b) = default;
  // Sums and differences wrap past the range as the underlying integer would
  // not: callers that can leave the range check it (the Variant arithmetic does).
  friend constexpr Currency operator+(Currency a, Currency b) {
    return FromScaled(static_cast<int64_t>(static_cast<uint64_t>(a.FScaled) + static_cast<uint64_t>(b.FScaled)));
  }
  friend constexpr Currency operator-(Currency a, Currency b) {
    return FromScaled(static_cast<int64_t>(static_cast<uint64_t>(a.FScaled) - static_cast<uint64_t>(b.FScaled)));
  }
  constexpr Currency operator-() const { return FromScaled(static_cast<int64_t>(0 - static_cast<uint64_t>(FScaled))); }
  // Product and quotient are computed exactly and rounded to four decimals,
  // an exact half to the even neighbour. Raise EInvalidOp when the result
  // leaves the Currency range; the quotient raises EZeroDivide for b = 0.
  friend Currency operator*(Currency a, Currency b);
  friend Currency operator/(Currency a, Currency b);

 private:
  int64_t FScaled = 0;
};

// Real → Currency, rounded to four decimals with an exact half to the even
// neighbour (as the class library's conversion does). FloatToCurr raises
// EConvertError "'%s' is not a valid currency value" for NaN, infinities and
// values outside ±922337203685477.5807; TryFloatToCurr answers false instead.
Currency FloatToCurr(long double Value);
bool TryFloatToCurr(long double Value, Currency& Result);

}  // namespace vx
