// The class library's binary-coded decimal record (TBcd, 34 bytes), the
// native form of BCD fields: the number of digits, a byte whose bit 7 is the
// sign and bits 0-5 the number of decimals (bit 6 is free; the DBF engine
// keeps its presence bit there), and the digits packed two to a byte, the
// most significant first in the high nibble of byte 0.
#pragma once

#include <cstdint>

#include "rtl/Currency.h"

namespace vx {

struct TBcd {
  uint8_t Precision;
  uint8_t SignSpecialPlaces;
  uint8_t Fraction[32];
};
static_assert(sizeof(TBcd) == 34, "TBcd is the 34-byte record of the class library");

// Value with Precision digits (1 .. 64), Decimals of them after the point
// (0 .. 63; fewer than four rounds, an exact half to even). Raises
// EConvertError "BCD overflow" when the integer part needs more digits.
TBcd CurrToBCD(Currency Value, int Precision = 32, int Decimals = 4);
// The value rounded to four decimals (an exact half to even). Raises
// EConvertError "BCD overflow" outside the Currency range and for a record
// whose precision or scale is out of range.
Currency BCDToCurr(const TBcd& Value);

}  // namespace vx
