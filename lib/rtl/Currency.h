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
  // The value whose scaled integer is `scaled` (1.5 is FromScaled(15000)).
  static constexpr Currency FromScaled(int64_t scaled) {
    Currency c;
    c.FScaled = scaled;
    return c;
  }
  constexpr int64_t Scaled() const { return FScaled; }

  friend constexpr bool operator==(Currency a, Currency b) = default;
  friend constexpr auto operator<=>(Currency a, Currency b) = default;
  friend constexpr Currency operator+(Currency a, Currency b) { return FromScaled(a.FScaled + b.FScaled); }
  friend constexpr Currency operator-(Currency a, Currency b) { return FromScaled(a.FScaled - b.FScaled); }
  constexpr Currency operator-() const { return FromScaled(-FScaled); }

 private:
  int64_t FScaled = 0;
};

}  // namespace vx
