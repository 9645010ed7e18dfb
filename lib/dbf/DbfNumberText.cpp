#include "dbf/DbfNumberText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace vx {

namespace {

// The characters of the numbers 00 to 99, two each.
constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The same as they stand in a negative number's key (DbfComplementDigit).
constexpr auto ComplementPairs = [] {
  std::array<char, 200> Pairs{};
  for (size_t i = 0; i < Pairs.size(); ++i) Pairs[i] = DbfComplementDigit(DigitPairs[i]);
  return Pairs;
}();

// 10^0 to 10^19.
constexpr auto Tens = [] {
  std::array<uint64_t, 20> P{};
  for (size_t i = 0; i < P.size(); ++i) P[i] = i == 0 ? 1 : P[i - 1] * 10;
  return P;
}();

// The count of Units' digits (0 has one).
int DigitCount(uint64_t Units) {
  // Log, from the bits (1233 / 4096 is just below log10(2)), is the count
  // or one less; one more where Units reaches 10^Log.
  const uint64_t Odd = Units | 1;  // the same digits, and never 0
  const int Log = (std::bit_width(Odd) * 1233) >> 12;
  return Log + (Odd >= Tens[Log] ? 1 : 0);
}

// The length of the text of Units followed by Zeros zeros, the point
// before the last Decimals digits, at least one digit before the point.
int UnitsLength(uint64_t Units, int Zeros, int Decimals) {
  return std::max(DigitCount(Units) + std::max(Zeros, 0), Decimals + 1) + (Decimals > 0 ? 1 : 0);
}

// Writes that text from End back and gives its first character: the
// decimals (from the zeros after Units, then from its digits), the point,
// the zeros left, then Units' digits, at least one. The digits are taken
// from Pairs (DigitPairs or ComplementPairs; the point is the same in
// both).
char* WriteUnits(char* End, uint64_t Units, int Zeros, int Decimals, const char* Pairs) {
  const char Zero = Pairs[1];
  char* p = End;
  for (int d = 0; d < Decimals; ++d) {
    if (Zeros > 0) {
      --Zeros;
      *--p = Zero;
    } else {
      *--p = Pairs[2 * (Units % 10) + 1];
      Units /= 10;
    }
  }
  if (Decimals > 0) *--p = '.';
  for (; Zeros > 0; --Zeros) *--p = Zero;
  for (; Units >= 100; Units /= 100) {
    p -= 2;
    std::memcpy(p, Pairs + 2 * (Units % 100), 2);
  }
  if (Units >= 10) {
    p -= 2;
    std::memcpy(p, Pairs + 2 * Units, 2);
  } else {
    *--p = Pairs[2 * Units + 1];
  }
  return p;
}

// A real's text by the digit rule (DbfNumberText.h): Units followed by
// Zeros zeros, the point before the last Decimals digits (WriteUnits).
struct TRealText {
  uint64_t Units = 0;
  int Zeros = 0;
};

// The rule from the digit at Taken on (Next gives it and each one after,
// from the left), Units holding the digits before it: the digits kept up
// to the place Wanted, at most 16 significant from First (the place of the
// first that is not 0; -1 while none is known), then the rounding.
template <typename TNext>
TRealText KeepAndRound(uint64_t Units, int Taken, int Wanted, int First, TNext&& Next) {
  TRealText Text;
  while (First < 0 && Taken < Wanted) {
    Units = Next(Taken++);
    if (Units > 0) First = Taken - 1;
  }
  const int Kept = First < 0 ? Wanted : std::min(Wanted, First + 16);
  for (; Taken < Kept; ++Taken) Units = Units * 10 + static_cast<uint64_t>(Next(Taken));
  const int Following = Next(Taken++);
  if (First < 0) {
    if (Following == 0) return Text;
    First = Kept;
  }
  const int Last = First + 16;  // the place of the 17th
  bool Up = Following >= 5;
  if (Kept < Last) {
    if (Following == 4) {
      // A carry from the 17th digit reaches it through nines only.
      while (Taken < Last && Next(Taken) == 9) ++Taken;
      Up = Taken == Last && Next(Taken) >= 2;
    }
  } else {
    Text.Zeros = Wanted - Kept;
  }
  Text.Units = Units + (Up ? 1 : 0);
  return Text;
}

// The decimals of a fraction, from the left: the fraction times 10, its
// whole part the digit, again and again (each call gives the next one).
struct TDecimals {
  double Fraction;
  int operator()(int) {
    Fraction *= 10;
    const int Digit = static_cast<int>(Fraction);
    Fraction -= Digit;
    return Digit;
  }
};

// A real whose whole part passes 2^48: its digits are taken from the right,
// each quotient by 10 with 0.01 added, its fraction times 10 the digit.
[[gnu::noinline]] TRealText BigRealText(double Magnitude, int Decimals) {
  const double Whole = std::floor(Magnitude);
  char Digits[320];  // a double's whole part has at most 309
  int Count = 0;
  double Rest = Whole;
  do {
    double Part = 0;
    const double Tenth = std::modf(Rest / 10 + 0.01, &Part);
    Digits[Count++] = static_cast<char>(Tenth * 10);
    Rest = Part;
  } while (Rest >= 1);
  std::reverse(Digits, Digits + Count);
  TDecimals Decimal{Magnitude - Whole};
  return KeepAndRound(0, 0, Count + Decimals, 0,
                      [&](int Place) { return Place < Count ? static_cast<int>(Digits[Place]) : Decimal(Place); });
}

// Any other real.
[[gnu::noinline]] TRealText OtherRealText(double Magnitude, int Decimals) {
  if (!(Magnitude < 0x1p48)) return BigRealText(Magnitude, Decimals);
  // Below 2^48 the divisions give the whole part's exact digits: its
  // number.
  const auto Whole = static_cast<uint64_t>(static_cast<int64_t>(Magnitude));
  const int Count = DigitCount(Whole);
  return KeepAndRound(Whole, Count, Count + Decimals, Whole > 0 ? 0 : -1,
                      TDecimals{Magnitude - static_cast<double>(static_cast<int64_t>(Whole))});
}

// For Decimals below 15: the bound below which a number's whole part has
// digits and decimals before its 16th digit (10^(15 - Decimals)), and
// whose whole part's digits the divisions give exactly (2^48).
constexpr auto UsualBound = [] {
  std::array<double, 15> Bound{};
  for (size_t i = 0; i < Bound.size(); ++i) Bound[i] = std::min(0x1p48, static_cast<double>(Tens[15 - i]));
  return Bound;
}();

inline TRealText RealText(double Magnitude, int Decimals) {
  // The usual number, a key's: 1 or more, whose decimals asked for end
  // before its 16th digit. The digit after them rounds, unless it is a 4
  // (which the digits up to the 17th decide).
  if (Decimals < 15 && Magnitude >= 1 && Magnitude < UsualBound[static_cast<size_t>(Decimals)]) {
    const auto Whole = static_cast<int64_t>(Magnitude);  // a signed conversion is one step
    TDecimals Decimal{Magnitude - static_cast<double>(Whole)};
    auto Units = static_cast<uint64_t>(Whole);
    for (int i = 0; i < Decimals; ++i) Units = Units * 10 + static_cast<uint64_t>(Decimal(i));
    const int Following = Decimal(Decimals);
    if (Following != 4) return {Units + (Following >= 5 ? 1 : 0), 0};
  }
  return OtherRealText(Magnitude, Decimals);
}

// The key form (DbfPutNumber) of the text WriteUnits writes: zeros before
// it, every character complemented for a negative number, which needs the
// room of its sign.
void PutUnitsKey(uint64_t Units, int Zeros, int Decimals, bool Negative, char* Out, int Width) {
  if (Width <= 0 || UnitsLength(Units, Zeros, Decimals) + (Negative ? 1 : 0) > Width) {
    std::memset(Out, '*', static_cast<size_t>(std::max(Width, 0)));
    return;
  }
  const char* Pairs = Negative ? ComplementPairs.data() : DigitPairs;
  const char* p = WriteUnits(Out + Width, Units, Zeros, Decimals, Pairs);
  const auto Pad = static_cast<size_t>(p - Out);
  if (Pad > 8) {
    std::memset(Out, Pairs[1], Pad);
  } else {
    for (size_t i = 0; i < Pad; ++i) Out[i] = Pairs[1];  // a few: cheaper than the call
  }
}

}  // namespace

char* TDbfNumberText::Room(size_t Length) {
  char* Text = FShort;
  if (Length > sizeof FShort) {
    FLong.resize(Length);
    Text = FLong.data();
  }
  FText = Text;
  FLength = Length;
  return Text;
}

TDbfNumberText::TDbfNumberText(double Value, int Decimals) {
  if (!std::isfinite(Value)) {
    FFinite = false;
    FNaN = std::isnan(Value);
    FNegative = Value < 0;
    return;
  }
  Decimals = std::max(Decimals, 0);
  const TRealText Real = RealText(std::fabs(Value), Decimals);
  const size_t Length = static_cast<size_t>(UnitsLength(Real.Units, Real.Zeros, Decimals));
  WriteUnits(Room(Length) + Length, Real.Units, Real.Zeros, Decimals, DigitPairs);
  // A number written as 0 has no sign.
  FNegative = Value < 0 && Real.Units > 0;
}

TDbfNumberText::TDbfNumberText(int64_t Value, int Decimals) {
  const uint64_t Magnitude = Value < 0 ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
  Decimals = std::max(Decimals, 0);
  const size_t Length = static_cast<size_t>(UnitsLength(Magnitude, Decimals, Decimals));
  WriteUnits(Room(Length) + Length, Magnitude, Decimals, Decimals, DigitPairs);
  FNegative = Value < 0;
}

std::string TDbfNumberText::Text() const {
  if (!FFinite) return FNaN ? "NAN" : FNegative ? "-INF" : "INF";
  std::string S(FNegative ? "-" : "");
  S += Magnitude();
  return S;
}

void DbfPutNumber(const TDbfNumberText& Number, char* Out, int Width, TDbfNumberForm Form) {
  DbfPutNumber(Number.Finite(), Number.Negative(), Number.Magnitude(), Out, Width, Form);
}

std::string DbfNumberString(const TDbfNumberText& Number, int Width, TDbfNumberForm Form) {
  if (Width <= 0) Width = Number.Finite() ? static_cast<int>(Number.Magnitude().size()) + Number.Negative() : 1;
  std::string S(static_cast<size_t>(Width), ' ');
  DbfPutNumber(Number, S.data(), Width, Form);
  return S;
}

void DbfPutNumberKey(double Value, int Decimals, char* Out, int Width) {
  if (!std::isfinite(Value)) {
    std::memset(Out, '*', static_cast<size_t>(std::max(Width, 0)));
    return;
  }
  Decimals = std::max(Decimals, 0);
  const TRealText Real = RealText(std::fabs(Value), Decimals);
  PutUnitsKey(Real.Units, Real.Zeros, Decimals, Value < 0 && Real.Units > 0, Out, Width);
}

void DbfPutNumberKey(int64_t Value, int Decimals, char* Out, int Width) {
  const uint64_t Magnitude = Value < 0 ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
  Decimals = std::max(Decimals, 0);
  PutUnitsKey(Magnitude, Decimals, Decimals, Value < 0, Out, Width);
}

}  // namespace vx
