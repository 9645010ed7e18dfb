/*
 * Converts between Currency, a 64-bit integer scaled by 10^4, and the packed TBcd record, using an
 * unsigned 128-bit magnitude and a separate sign. CurrToBCD rescales the magnitude to Decimals,
 * writes its digits as text, pads them to Precision and packs them into nibbles. BCDToCurr unpacks
 * the nibbles into a magnitude and rescales it to four decimals. Both round with DivRound when
 * decimals are dropped and raise through Overflow.
 */
#include "data/Bcd.h"

#include <cstring>
#include <string>

#include "data/DbConsts.h"

namespace vx {

namespace {

[[noreturn]] void Overflow() { throw EConvertError(SBcdOverflow); }

// Divides V by 10^Digits, an exact half to the even neighbour.
unsigned __int128 DivRound(unsigned __int128 V, int Digits) {
  unsigned __int128 P = 1;
  for (int i = 0; i < Digits; ++i) P *= 10;
  unsigned __int128 Q = V / P, R = V % P;
  // Example with Digits 1: 125 gives Q 12 and R 5, an exact half with an even Q, so 12 stays; 135
  // gives 14.
  if (R * 2 > P || (R * 2 == P && (Q & 1))) ++Q;
  return Q;
}

}  // namespace

TBcd CurrToBCD(Currency Value, int Precision, int Decimals) {
  if (Precision < 1 || Precision > 64 || Decimals < 0 || Decimals > 63 || Decimals > Precision) Overflow();
  int64_t Scaled = Value.Scaled();
  bool Negative = Scaled < 0;
  // Negating Scaled + 1 and then adding one gets the magnitude of INT64_MIN without signed
  // overflow.
  unsigned __int128 Mag = Negative ? static_cast<unsigned __int128>(-(Scaled + 1)) + 1 : Scaled;
  std::string Digits;
  if (Decimals < 4) {
    Mag = DivRound(Mag, 4 - Decimals);
  }
  while (Mag > 0) {
    Digits.insert(Digits.begin(), static_cast<char>('0' + static_cast<int>(Mag % 10)));
    Mag /= 10;
  }
  // Currency holds only four decimals, so any further places are zeros.
  if (Decimals > 4) Digits.append(Decimals - 4, '0');
  if (static_cast<int>(Digits.size()) > Precision) Overflow();
  Digits.insert(0, Precision - Digits.size(), '0');
  TBcd B;
  std::memset(&B, 0, sizeof B);
  B.Precision = static_cast<uint8_t>(Precision);
  bool AllZero = Digits.find_first_not_of('0') == std::string::npos;
  // A value that rounds to zero carries no sign. For example, -0.0040 with 2 decimals rounds to 0
  // and gets no 0x80 bit.
  B.SignSpecialPlaces = static_cast<uint8_t>((Negative && !AllZero ? 0x80 : 0) | Decimals);
  for (int i = 0; i < Precision; ++i) {
    uint8_t D = static_cast<uint8_t>(Digits[i] - '0');
    // Even positions take the high nibble, so the digits "12" make Fraction[0] 0x12.
    B.Fraction[i / 2] |= (i % 2 == 0) ? static_cast<uint8_t>(D << 4) : D;
  }
  return B;
}

Currency BCDToCurr(const TBcd& Value) {
  int Precision = Value.Precision, Places = Value.SignSpecialPlaces & 0x3F;
  if (Precision > 64) Overflow();
  unsigned __int128 Mag = 0;
  // Below 2^100, Mag * 10 cannot overflow 128 bits, and anything this large is already far past
  // the Currency range.
  const unsigned __int128 Limit = static_cast<unsigned __int128>(1) << 100;
  for (int i = 0; i < Precision; ++i) {
    uint8_t Byte = Value.Fraction[i / 2];
    int D = (i % 2 == 0) ? Byte >> 4 : Byte & 0x0F;
    if (D > 9) Overflow();
    if (Mag >= Limit) Overflow();
    Mag = Mag * 10 + D;
  }
  if (Places <= 4) {
    for (int i = Places; i < 4; ++i) {
      if (Mag >= Limit) Overflow();
      Mag *= 10;
    }
  } else {
    Mag = DivRound(Mag, Places - 4);
  }
  bool Negative = Value.SignSpecialPlaces & 0x80;
  // The negative side allows one more, the magnitude of INT64_MIN.
  unsigned __int128 Max = static_cast<unsigned __int128>(INT64_MAX) + (Negative ? 1 : 0);
  if (Mag > Max) Overflow();
  // Negating through uint64_t turns the magnitude 2^63 into INT64_MIN without signed overflow.
  int64_t Scaled = Negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(Mag)) : static_cast<int64_t>(Mag);
  return Currency::FromScaled(Scaled);
}

}  // namespace vx
