#include "rtl/Filer.h"

#include <cmath>
#include <cstring>

#include "rtl/ClassBuilder.h"

namespace vx {

VX_CLASS_IMPL(TFiler) {}

// The 80-bit format: bytes 0-7 the significand with its explicit integer bit,
// bytes 8-9 the sign (bit 15) and the exponent biased by 16383.

void ExtendedToBytes(long double Value, unsigned char Bytes[10]) {
  uint64_t Mantissa = 0;
  unsigned Exponent = 0;
  bool Negative = std::signbit(Value);
  long double A = std::fabs(Value);
  if (std::isnan(Value)) {
    Exponent = 0x7FFF;
    Mantissa = 0xC000000000000000ull;
  } else if (std::isinf(Value)) {
    Exponent = 0x7FFF;
    Mantissa = 0x8000000000000000ull;
  } else if (A != 0) {
    int E;
    long double M = std::frexp(A, &E);  // A = M * 2^E, M in [0.5, 1)
    int Biased = E - 1 + 16383;
    if (Biased <= 0) {  // a denormal: the exponent field is 0 and the value M * 2^(E + 16382 + 63)... shifted in
      M = std::ldexp(M, Biased - 1);
      Biased = 0;
    }
    Mantissa = static_cast<uint64_t>(std::ldexp(M, 64));
    Exponent = static_cast<unsigned>(Biased);
  }
  for (int I = 0; I < 8; ++I) Bytes[I] = static_cast<unsigned char>(Mantissa >> (8 * I));
  unsigned Top = Exponent | (Negative ? 0x8000u : 0u);
  Bytes[8] = static_cast<unsigned char>(Top);
  Bytes[9] = static_cast<unsigned char>(Top >> 8);
}

long double BytesToExtended(const unsigned char Bytes[10]) {
  uint64_t Mantissa = 0;
  for (int I = 7; I >= 0; --I) Mantissa = (Mantissa << 8) | Bytes[I];
  unsigned Top = Bytes[8] | (static_cast<unsigned>(Bytes[9]) << 8);
  bool Negative = (Top & 0x8000) != 0;
  int Exponent = static_cast<int>(Top & 0x7FFF);
  long double Result;
  if (Exponent == 0x7FFF)
    Result = (Mantissa << 1) == 0 ? HUGE_VALL : NAN;
  else
    Result = std::ldexp(static_cast<long double>(Mantissa), (Exponent == 0 ? 1 : Exponent) - 16383 - 63);
  return Negative ? -Result : Result;
}

}  // namespace vx
