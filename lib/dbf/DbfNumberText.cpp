#include "dbf/DbfNumberText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vx {

namespace {

// 10^k as a double: exact up to 10^22.
double PowerOfTen(int k) {
  static constexpr double Exact[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  return k < 23 ? Exact[k] : std::pow(10.0, k);
}

// X times 10^K for a K outside 0 to 22 (ScaleByTen): a division by 10^-K
// while that is exact; beyond, in steps that do not overflow or underflow
// on the way while the result does not (10^K alone overflows from K = 309
// on).
[[gnu::noinline]] double ScaleFar(double X, int K) {
  if (K < 0 && K >= -22) return X / PowerOfTen(-K);
  while (K != 0 && X != 0 && std::isfinite(X)) {
    const int Step = std::clamp(K, -300, 300);
    X = Step > 0 ? X * std::pow(10.0, Step) : X / std::pow(10.0, -Step);
    K -= Step;
  }
  return X;
}

// X times 10^K: one rounding while |K| is at most 22 (the run-time's own
// step).
inline double ScaleByTen(double X, int K) { return K >= 0 && K <= 22 ? X * PowerOfTen(K) : ScaleFar(X, K); }

// The most units of the last decimal a real is written with in full.
constexpr double MostUnits = 1e16;

// The number's own digits, its shortest decimal text, in units of
// 10^-Decimals, rounded half away from zero. Magnitude * 10^Decimals is
// below MostUnits.
uint64_t OwnUnits(double Magnitude, int Decimals) {
  char Text[40];
  const char* End = std::to_chars(Text, Text + sizeof Text, Magnitude, std::chars_format::scientific).ptr;
  // d[.ddd]e[+-]xx
  char Digits[20];
  int Count = 0;
  const char* p = Text;
  for (; p < End && *p != 'e'; ++p)
    if (*p != '.' && Count < static_cast<int>(sizeof Digits)) Digits[Count++] = *p;
  int Exponent = 0;
  if (p < End) {
    ++p;
    if (p < End && *p == '+') ++p;
    std::from_chars(p, End, Exponent);
  }
  const int Whole = Exponent + 1 + Decimals;  // the digits in whole units
  uint64_t Units = 0;
  for (int i = 0; i < Whole; ++i) Units = Units * 10 + static_cast<uint64_t>(i < Count ? Digits[i] - '0' : 0);
  if (Whole >= 0 && Whole < Count && Digits[Whole] >= '5') ++Units;
  return Units;
}

// The magnitude in units of its last decimal, rounded as the run-time
// rounds it, each step in double (no fused multiply-add: the project
// builds for plain x86-64); false when that is MostUnits or more (Scaled:
// the magnitude in those units), which is written with its first 16
// significant digits.
inline bool RoundedUnits(double Magnitude, int Decimals, double Scaled, uint64_t& Units) {
  if (!(Scaled < MostUnits)) return false;
  const double Steps = (ScaleByTen(Magnitude, Decimals + 1) + 5) / 10 * 1.0000000000000002;
  Units = static_cast<uint64_t>(Steps);
  // Their roundings and the step up move the result by a few of its last
  // bits: within that reach of a whole unit they may have moved a digit
  // the number holds, and its own digits decide.
  const double Fraction = Steps - std::trunc(Steps);
  const double Reach = Steps * 0x1p-49;
  if (Fraction < Reach || 1 - Fraction < Reach) Units = OwnUnits(Magnitude, Decimals);
  return true;
}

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

// The length of the text of Units followed by Zeros zeros, the point before
// the last Decimals digits, at least one digit before the point.
int UnitsLength(uint64_t Units, int Zeros, int Decimals) {
  // 10^0 to 10^19.
  static constexpr auto Powers = [] {
    std::array<uint64_t, 20> P{};
    for (size_t i = 0; i < P.size(); ++i) P[i] = i == 0 ? 1 : P[i - 1] * 10;
    return P;
  }();
  // The digits of Units (0 has one): Log, from its bits (1233 / 4096 is just
  // below log10(2)), is their count or one less; one more where Units
  // reaches 10^Log.
  const uint64_t Odd = Units | 1;  // the same digits, and never 0
  const int Log = (std::bit_width(Odd) * 1233) >> 12;
  const int Digits = Log + (Odd >= Powers[Log] ? 1 : 0);
  return std::max(Digits + std::max(Zeros, 0), Decimals + 1) + (Decimals > 0 ? 1 : 0);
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

// The key form (DbfPutNumber) of that text, Negative: of a number written
// with a sign.
void PutUnitsKey(uint64_t Units, int Zeros, int Decimals, bool Negative, char* Out, int Width) {
  if (Width <= 0 || UnitsLength(Units, Zeros, Decimals) > Width) {
    std::memset(Out, '*', static_cast<size_t>(std::max(Width, 0)));
    return;
  }
  const char* Pairs = Negative ? ComplementPairs.data() : DigitPairs;
  char* p = WriteUnits(Out + Width, Units, Zeros, Decimals, Pairs);
  std::memset(Out, Pairs[1], static_cast<size_t>(p - Out));
}

}  // namespace

TDbfNumberText::TDbfNumberText(double Value, int Decimals) {
  if (!std::isfinite(Value)) {
    FFinite = false;
    FNaN = std::isnan(Value);
    FNegative = Value < 0;
    return;
  }
  Decimals = std::max(Decimals, 0);
  const double Magnitude = std::fabs(Value);
  const double Scaled = ScaleByTen(Magnitude, Decimals);
  uint64_t Units = 0;
  if (!RoundedUnits(Magnitude, Decimals, Scaled, Units)) {
    Sixteen(Magnitude, Scaled, Decimals);
    FNegative = Value < 0;
    return;
  }
  Place(Units, 0, Decimals);
  // A number written as 0 has no sign.
  FNegative = Value < 0 && Units > 0;
}

TDbfNumberText::TDbfNumberText(int64_t Value, int Decimals) {
  const uint64_t Magnitude = Value < 0 ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
  Decimals = std::max(Decimals, 0);
  Place(Magnitude, Decimals, Decimals);
  FNegative = Value < 0;
}

std::string TDbfNumberText::Text() const {
  if (!FFinite) return FNaN ? "NAN" : FNegative ? "-INF" : "INF";
  std::string S(FNegative ? "-" : "");
  S += Magnitude();
  return S;
}

void TDbfNumberText::Place(uint64_t Units, int Zeros, int Decimals) {
  // At the end of room that holds the longest text of these.
  const size_t Room = static_cast<size_t>(std::max(Zeros, 0) + Decimals) + 22;
  char* End = FShort + sizeof FShort;
  if (Room > sizeof FShort) {
    FLong.resize(Room);
    End = FLong.data() + Room;
  }
  FText = WriteUnits(End, Units, Zeros, Decimals, DigitPairs);
  FLength = static_cast<size_t>(End - FText);
}

// The first 16 significant digits, as the run-time takes them from its
// double of the number in units (the number times 10^Decimals divided by
// the power of ten that leaves 16 digits before the point, each step
// rounded to double, then rounded half up), and zeros after.
void TDbfNumberText::Sixteen(double Magnitude, double Scaled, int Decimals) {
  const bool Finite = std::isfinite(Scaled);
  // Scaled overflows for a huge Decimals: Magnitude is scaled at once then.
  auto LeadingOf = [&](int Zeros) {
    return Finite ? ScaleByTen(Scaled, -Zeros) : ScaleByTen(Magnitude, Decimals - Zeros);
  };
  int Zeros = static_cast<int>(std::floor(Finite ? std::log10(Scaled) : std::log10(Magnitude) + Decimals)) - 15;
  double Leading = LeadingOf(Zeros);
  // The logarithm may miss by one next to a power of ten.
  for (int i = 0; i < 2 && !(Leading < MostUnits); ++i) Leading = LeadingOf(++Zeros);
  for (int i = 0; i < 2 && Leading < MostUnits / 10; ++i) Leading = LeadingOf(--Zeros);
  uint64_t Units = static_cast<uint64_t>(Leading + 0.5);
  if (Units >= static_cast<uint64_t>(MostUnits)) {
    Units /= 10;
    ++Zeros;
  }
  Place(Units, Zeros, Decimals);
}

void DbfPutNumber(const TDbfNumberText& Number, char* Out, int Width, TDbfNumberForm Form) {
  DbfPutNumber(Number.Finite(), Number.Negative(), Number.Magnitude(), Out, Width, Form);
}

std::string DbfNumberString(const TDbfNumberText& Number, int Width, TDbfNumberForm Form) {
  if (Width <= 0) {
    const bool Sign = Number.Negative() && Form != TDbfNumberForm::Key;
    Width = Number.Finite() ? static_cast<int>(Number.Magnitude().size()) + Sign : 1;
  }
  std::string S(static_cast<size_t>(Width), ' ');
  DbfPutNumber(Number, S.data(), Width, Form);
  return S;
}

void DbfPutNumberKey(double Value, int Decimals, char* Out, int Width) {
  Decimals = std::max(Decimals, 0);
  const double Magnitude = std::fabs(Value);
  uint64_t Units = 0;
  if (std::isfinite(Value) && RoundedUnits(Magnitude, Decimals, ScaleByTen(Magnitude, Decimals), Units))
    PutUnitsKey(Units, 0, Decimals, Value < 0 && Units > 0, Out, Width);
  else
    DbfPutNumber(TDbfNumberText(Value, Decimals), Out, Width, TDbfNumberForm::Key);
}

void DbfPutNumberKey(int64_t Value, int Decimals, char* Out, int Width) {
  const uint64_t Magnitude = Value < 0 ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
  Decimals = std::max(Decimals, 0);
  PutUnitsKey(Magnitude, Decimals, Decimals, Value < 0, Out, Width);
}

}  // namespace vx
