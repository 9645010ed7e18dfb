// Numbers written as text, the one way the DOS programs write them: STR,
// STRZERO, the keys of numbers and N fields all take their text from here.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vx {

// A number's text: fixed point with "." and Decimals digits after it (none
// for 0 or fewer), at every magnitude, never an exponent; a minus sign
// before a negative number unless it is written as 0.
//
// An integer keeps every digit. A real is rounded as the DOS programs'
// run-time rounds, each step in double: its magnitude times
// 10^(Decimals + 1), plus 5, divided by 10, multiplied by
// 1.0000000000000002 (one step up, so that a decimal text stored a hair
// below its value rounds as written), the fraction cut. So the decimal
// value rounds half away from zero: 2.675 with 2 decimals is 2.68, 1.005 is
// 1.01, 0.125 is 0.13. Where those steps could move a digit the number
// holds (their result lies within their own rounding of a whole unit, as
// at 13 to 16 digits, where a step is worth a unit's thousandth or more),
// the number's own digits decide: its shortest decimal text, rounded half
// away from zero (922756616155.64992 with 1 decimal is .6, not .7). A real
// of more than 16 digits in units of its last decimal is written as the
// DOS programs write it: its first 16 significant digits and zeros after
// (2^64 is 18446744073709550000, 4503599627370495.5 with 1 decimal
// 4503599627370495.0).
class TDbfNumberText {
 public:
  TDbfNumberText(double Value, int Decimals);
  // A whole number's exact digits, with Decimals zeros after the point.
  explicit TDbfNumberText(int64_t Value, int Decimals = 0);
  TDbfNumberText(const TDbfNumberText&) = delete;
  TDbfNumberText& operator=(const TDbfNumberText&) = delete;

  // False for infinities and NaN: they have no digits, and no width holds
  // them.
  bool Finite() const { return FFinite; }
  bool Negative() const { return FNegative; }
  // The digits and the point, without the sign.
  std::string_view Magnitude() const { return {FText, FLength}; }
  // The text with its sign (NAN, INF or -INF for a number without digits).
  std::string Text() const;

 private:
  // Writes Units followed by Zeros zeros, the point before the last
  // Decimals digits, at least one digit before the point.
  void Place(uint64_t Units, int Zeros, int Decimals);
  // A real of more than 16 digits in units of its last decimal (Scaled:
  // its magnitude in those units, as far as a double holds it).
  void Sixteen(double Magnitude, double Scaled, int Decimals);

  const char* FText = FShort;
  size_t FLength = 0;
  bool FFinite = true;
  bool FNaN = false;
  bool FNegative = false;
  char FShort[48];
  std::string FLong;  // a text longer than FShort holds
};

// How a number's text stands in a field of Width characters.
enum class TDbfNumberForm : uint8_t {
  Str,      // STR: right-aligned after blanks
  StrZero,  // STRZERO: STR's text with its blanks written as zeros (-5 in 5 is "000-5")
  Key,      // a number key: the magnitude after zeros; a negative number's
            // with every character c written as 92 - c (DbfComplementDigits),
            // so that keys sort as their numbers
};

// The character 92 - c that stands for c in a negative number's key: the
// digits 0 to 9 become "," "+" "*" ")" "(" "'" "&" "%" "$" "#", the point
// stays.
constexpr char DbfComplementDigit(char C) { return static_cast<char>(92 - static_cast<unsigned char>(C)); }

// Whether the text fits Width characters in that form (a key leaves out
// the sign).
inline bool DbfNumberFits(bool Finite, bool Negative, std::string_view Magnitude, int Width, TDbfNumberForm Form) {
  const size_t Length = Magnitude.size() + (Negative && Form != TDbfNumberForm::Key ? 1 : 0);
  return Finite && Width >= 0 && Length <= static_cast<size_t>(Width);
}

// Writes the number into Out's Width characters in Form. A number that does
// not fit is written as the DOS programs' STR writes it: Width asterisks,
// in every form (a key is never longer than its width, and never cut).
// Inline: the index keys of number fields are laid out here.
inline void DbfPutNumber(bool Finite, bool Negative, std::string_view Magnitude, char* Out, int Width,
                         TDbfNumberForm Form) {
  if (!DbfNumberFits(Finite, Negative, Magnitude, Width, Form)) {
    std::memset(Out, '*', static_cast<size_t>(Width > 0 ? Width : 0));
    return;
  }
  size_t Pad = static_cast<size_t>(Width) - Magnitude.size();
  std::memcpy(Out + Pad, Magnitude.data(), Magnitude.size());
  if (Form == TDbfNumberForm::Key) {
    std::memset(Out, '0', Pad);
    if (Negative)
      for (int i = 0; i < Width; ++i) Out[i] = DbfComplementDigit(Out[i]);
    return;
  }
  if (Negative) Out[--Pad] = '-';
  std::memset(Out, Form == TDbfNumberForm::Str ? ' ' : '0', Pad);
}
void DbfPutNumber(const TDbfNumberText& Number, char* Out, int Width, TDbfNumberForm Form);

// The number in Width characters in Form; Width 0 or less gives the text as
// long as it is (a number without digits: one asterisk).
std::string DbfNumberString(const TDbfNumberText& Number, int Width, TDbfNumberForm Form);

// Writes the key of Value with Decimals decimals into Out's Width
// characters: what DbfPutNumber writes for TDbfNumberText(Value, Decimals)
// in the key form, without the text between (a key made per search).
void DbfPutNumberKey(double Value, int Decimals, char* Out, int Width);
void DbfPutNumberKey(int64_t Value, int Decimals, char* Out, int Width);

}  // namespace vx
