#include "dbf/DbfNumberText.h"

#include <algorithm>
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

// The most units the run-time's steps give with the number's own digits.
constexpr double MostStepUnits = 1e15;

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
  // The run-time's steps, each rounded to double (no fused multiply-add:
  // the project builds for plain x86-64).
  const double Units = std::trunc((Magnitude * PowerOfTen(Decimals + 1) + 5) / 10 * 1.0000000000000002);
  if (Units < MostStepUnits) {
    Place(static_cast<uint64_t>(Units), Decimals);
    FNegative = Value < 0 && Units > 0;
  } else {
    Exact(Magnitude, Decimals);
    FNegative = Value < 0;
  }
}

TDbfNumberText::TDbfNumberText(int64_t Value) {
  const uint64_t Magnitude = Value < 0 ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
  Place(Magnitude, 0);
  FNegative = Value < 0;
}

std::string TDbfNumberText::Text() const {
  if (!FFinite) return FNaN ? "NAN" : FNegative ? "-INF" : "INF";
  std::string S(FNegative ? "-" : "");
  S += Magnitude();
  return S;
}

// Units of 10^-Decimals: the digits, at least one before the point.
void TDbfNumberText::Place(uint64_t Units, int Decimals) {
  char Digits[20];
  int Count = 0;
  do {
    Digits[Count++] = static_cast<char>('0' + Units % 10);
    Units /= 10;
  } while (Units != 0);
  const int Total = std::max(Count, Decimals + 1);
  FLength = static_cast<size_t>(Total + (Decimals > 0 ? 1 : 0));
  char* Out = FShort;
  if (FLength > sizeof FShort) {
    FLong.resize(FLength);
    Out = FLong.data();
    FText = Out;
  }
  char* p = Out + FLength;
  for (int i = 0; i < Total; ++i) {
    if (i == Decimals && Decimals > 0) *--p = '.';
    *--p = i < Count ? Digits[i] : '0';
  }
}

// The double's exact decimal digits, rounded half away from zero at
// Decimals.
void TDbfNumberText::Exact(double Magnitude, int Decimals) {
  int Exponent = 0;
  std::frexp(Magnitude, &Exponent);
  // As many decimals as the double has binary ones write it exactly.
  const int Exactly = std::clamp(53 - Exponent, 0, 1074);
  const int Written = std::max(Exactly, Decimals);
  FLong.resize(static_cast<size_t>(Written) + 320);  // 309 digits before the point at most
  const auto Result =
      std::to_chars(FLong.data(), FLong.data() + FLong.size(), Magnitude, std::chars_format::fixed, Written);
  FLong.resize(static_cast<size_t>(Result.ptr - FLong.data()));
  if (Written > Decimals) {
    const size_t Point = FLong.find('.');
    const size_t Cut = Point + 1 + static_cast<size_t>(Decimals);
    const bool Up = FLong[Cut] >= '5';
    FLong.resize(Decimals > 0 ? Cut : Point);
    if (Up) {
      size_t i = FLong.size();
      for (; i > 0; --i) {
        char& C = FLong[i - 1];
        if (C == '.') continue;
        if (C != '9') {
          ++C;
          break;
        }
        C = '0';
      }
      if (i == 0) FLong.insert(FLong.begin(), '1');
    }
  }
  FText = FLong.data();
  FLength = FLong.size();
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

}  // namespace vx
