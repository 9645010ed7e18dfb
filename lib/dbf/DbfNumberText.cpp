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

// The count of Units' digits (0 has one).
int DigitCount(uint64_t Units) {
  // 10^0 to 10^19.
  static constexpr auto Powers = [] {
    std::array<uint64_t, 20> P{};
    for (size_t i = 0; i < P.size(); ++i) P[i] = i == 0 ? 1 : P[i - 1] * 10;
    return P;
  }();
  // Log, from the bits (1233 / 4096 is just below log10(2)), is the count
  // or one less; one more where Units reaches 10^Log.
  const uint64_t Odd = Units | 1;  // the same digits, and never 0
  const int Log = (std::bit_width(Odd) * 1233) >> 12;
  return Log + (Odd >= Powers[Log] ? 1 : 0);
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

// A real's digits by the digit rule (DbfNumberText.h), without the zeros
// it writes after them: Digits[0 .. Kept) are the first digits of the
// text, Whole of them before the point (at least one); the text has the
// Decimals asked for after the point, zeros past the digits kept.
class TRealDigits {
 public:
  TRealDigits(double Magnitude, int Decimals);

  int Whole() const { return FWhole; }
  int Kept() const { return FKept; }
  const char* Digits() const { return FDigits; }  // the values 0 to 9
  bool Zero() const { return FZero; }
  // The length of the text.
  size_t Length(int Decimals) const { return static_cast<size_t>(FWhole + (Decimals > 0 ? Decimals + 1 : 0)); }
  // Writes the text (Length characters) in Pairs' characters of the digits
  // (DigitPairs or ComplementPairs).
  void Write(char* Out, int Decimals, const char* Pairs) const;

 private:
  // The decimal at Index (past the whole part) is taken.
  int Decimal(int Index);
  void RoundUp();

  // A double's whole part has at most 309 digits; the decimals the rule
  // takes end at the 17th significant digit, which for the smallest
  // double is the 341st decimal, or where all so far are 0.
  static constexpr int Room = 720;
  char FStore[Room + 1];
  char* FDigits = FStore + 1;  // a carry past the first digit goes before it
  int FTaken = 0;              // digits taken
  int FWhole = 0;
  int FKept = 0;
  double FFraction = 0;
  bool FZero = true;
};

TRealDigits::TRealDigits(double Magnitude, int Decimals) {
  const double Whole = std::floor(Magnitude);
  FFraction = Magnitude - Whole;
  if (Whole < 0x1p48) {
    // Below 2^48 the divisions give the whole part's exact digits.
    const auto Units = static_cast<uint64_t>(Whole);
    FWhole = DigitCount(Units);
    uint64_t Rest = Units;
    for (int i = FWhole; i-- > 0; Rest /= 10) FDigits[i] = static_cast<char>(Rest % 10);
  } else {
    char Reversed[320];
    double Rest = Whole;
    do {
      double Part = 0;
      const double Fraction = std::modf(Rest / 10 + 0.01, &Part);
      Reversed[FWhole++] = static_cast<char>(Fraction * 10);
      Rest = Part;
    } while (Rest >= 1);
    std::reverse_copy(Reversed, Reversed + FWhole, FDigits);
  }
  FTaken = FWhole;
  // The first significant digit; none in the places asked for: 0.
  const int Wanted = FWhole + std::max(Decimals, 0);
  int First = Whole >= 1 ? 0 : -1;
  for (int i = FWhole; First < 0 && i <= Wanted; ++i) {
    if (Decimal(i) != 0) First = i;
    if (First < 0 && (FFraction == 0 || i + 17 >= Room)) return;
  }
  if (First < 0) return;
  const int Last = First + 16;  // the place of the 17th
  bool Up = false;
  if (Wanted < Last) {
    FKept = Wanted;
    const int Next = Decimal(Wanted);
    Up = Next >= 5;
    if (Next == 4) {
      // A carry from the 17th digit reaches it through nines only.
      int i = Wanted + 1;
      while (i < Last && Decimal(i) == 9) ++i;
      Up = i == Last && Decimal(Last) >= 2;
    }
  } else {
    FKept = Last;
    Up = Decimal(Last) >= 5;
  }
  if (Up) RoundUp();
  FZero = !Up && First >= FKept;
}

int TRealDigits::Decimal(int Index) {
  if (Index < FWhole) return FDigits[Index];
  while (FTaken <= Index) {
    FFraction *= 10;
    const int Digit = static_cast<int>(FFraction);
    FFraction -= Digit;
    FDigits[FTaken++] = static_cast<char>(Digit);
  }
  return FDigits[Index];
}

void TRealDigits::RoundUp() {
  int i = FKept - 1;
  for (; i >= 0 && FDigits[i] == 9; --i) FDigits[i] = 0;
  if (i >= 0) {
    ++FDigits[i];
    return;
  }
  // 9.99 is 10.0: one more digit before the point.
  *--FDigits = 1;
  ++FWhole;
  ++FKept;
}

void TRealDigits::Write(char* Out, int Decimals, const char* Pairs) const {
  const char Zero = Pairs[1];
  char* p = Out;
  for (int i = 0; i < FWhole; ++i) *p++ = i < FKept ? Pairs[2 * FDigits[i] + 1] : Zero;
  if (Decimals <= 0) return;
  *p++ = '.';
  for (int i = FWhole; i < FWhole + Decimals; ++i) *p++ = i < FKept ? Pairs[2 * FDigits[i] + 1] : Zero;
}

// The key form (DbfPutNumber) of a text of Length characters that Write
// writes in Pairs: zeros before it, every character complemented for a
// negative number, which needs the room of its sign.
template <typename TWrite>
void PutKey(size_t Length, bool Negative, char* Out, int Width, TWrite&& Write) {
  if (Width <= 0 || Length + (Negative ? 1 : 0) > static_cast<size_t>(Width)) {
    std::memset(Out, '*', static_cast<size_t>(std::max(Width, 0)));
    return;
  }
  const char* Pairs = Negative ? ComplementPairs.data() : DigitPairs;
  const size_t Pad = static_cast<size_t>(Width) - Length;
  std::memset(Out, Pairs[1], Pad);
  Write(Out + Pad, Pairs);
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
  const TRealDigits Digits(std::fabs(Value), Decimals);
  Digits.Write(Room(Digits.Length(Decimals)), Decimals, DigitPairs);
  // A number written as 0 has no sign.
  FNegative = Value < 0 && !Digits.Zero();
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
  const TRealDigits Digits(std::fabs(Value), Decimals);
  PutKey(Digits.Length(Decimals), Value < 0 && !Digits.Zero(), Out, Width,
         [&](char* At, const char* Pairs) { Digits.Write(At, Decimals, Pairs); });
}

void DbfPutNumberKey(int64_t Value, int Decimals, char* Out, int Width) {
  const uint64_t Magnitude = Value < 0 ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
  Decimals = std::max(Decimals, 0);
  const size_t Length = static_cast<size_t>(UnitsLength(Magnitude, Decimals, Decimals));
  PutKey(Length, Value < 0, Out, Width, [&](char* At, const char* Pairs) {
    WriteUnits(At + Length, Magnitude, Decimals, Decimals, Pairs);
  });
}

}  // namespace vx
