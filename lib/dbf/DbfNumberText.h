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
// An integer keeps every digit. A real is written by the DOS programs'
// digit rule, the one their STR, STRZERO, number keys and N fields share
// (their ROUND works otherwise), each step in double:
// - the integer part's digits are taken from the right: the part divided
//   by 10, 0.01 added, the fraction of that times 10 is the digit and its
//   whole part the rest, until no rest is left; the decimals from the
//   left: the fraction times 10, its whole part the digit, again and again;
// - at most 16 significant digits are taken, counted from the first that
//   is not 0, and every place after the 16th is 0;
// - where the decimals asked for end before the 16th significant digit, the
//   17th, when it is 2 or more, first carries 1 into the 16th (through
//   nines), then the digit after the decimals rounds: 5 or more up,
//   carrying through nines; where they end at the 16th or past it, the 17th
//   rounds: 5 or more up.
// So 0.435, held as 0.43499999999999994, is 0.44 with 2 decimals, 2.675 is
// 2.68 and 8.995 9.00; 864.5714999999999 (86457.15 / 100) is 864.571 with 3
// decimals; 2^64 is 18446744073709550000.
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
  // Room for a text of Length characters, which becomes the text.
  char* Room(size_t Length);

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

// Whether the text with its sign fits Width characters (a negative key
// has the room of the sign, as STR's text).
inline bool DbfNumberFits(bool Finite, bool Negative, std::string_view Magnitude, int Width) {
  return Finite && Width >= 0 && Magnitude.size() + (Negative ? 1 : 0) <= static_cast<size_t>(Width);
}

// Writes the number into Out's Width characters in Form. A number that does
// not fit is written as the DOS programs' STR writes it: Width asterisks,
// in every form (a key is never longer than its width, and never cut).
// Inline: the index keys of number fields are laid out here.
inline void DbfPutNumber(bool Finite, bool Negative, std::string_view Magnitude, char* Out, int Width,
                         TDbfNumberForm Form) {
  if (!DbfNumberFits(Finite, Negative, Magnitude, Width)) {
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
