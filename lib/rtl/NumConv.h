// Numbers to text and back, as the class library's run-time converts them:
// integers (decimal and hexadecimal), reals and Currency values, with the
// separators and currency layout of the program's format settings (never the
// process locale). `Val` is the exception: like the Pascal routine it always
// reads "." as the decimal point.
//
// Reals are formatted from their value rounded to 18 significant digits and
// then, at the position the format asks for, an exact decimal half is rounded
// away from zero (FormatFloat("0", 2.5) is "3", while Round(2.5) is 2). A result
// that rounds to zero never shows a minus sign ("0", "0,00", not "-0").
// NaN and the infinities are written "NAN", "INF" and "-INF".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/Currency.h"
#include "rtl/FormatSettings.h"

namespace vx {

// --- Integers ---------------------------------------------------------------

std::string IntToStr(int64_t Value);
// Upper-case hexadecimal, at least Digits long (zeros in front). A negative
// Integer shows its 32-bit pattern (IntToHex(-1, 1) is "FFFFFFFF"), a negative
// Int64 its 64-bit pattern.
std::string IntToHex(int Value, int Digits);
std::string IntToHex(unsigned Value, int Digits);
std::string IntToHex(int64_t Value, int Digits);

// The value of a hexadecimal digit (0-9, A-F, a-f); -1 for any other character.
int HexDigitValue(char C);

// The Pascal `Val`: leading blanks (spaces) are skipped, then an optional sign,
// then decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X".
// Reading stops at the first character that does not fit. Code is 0 when the
// whole text was read; otherwise the 1-based position of the first unfit
// character (the length plus 1 when the text ended before any digit; 1 for an
// empty text), and Value holds what was read before it. Decimal values must
// fit the signed range of the target; hexadecimal ones may use the whole
// unsigned range and keep their bit pattern ("$FFFFFFFF" is -1 as an Integer).
// A digit that would leave the range stops the reading there.
void Val(std::string_view S, int& Value, int& Code);
void Val(std::string_view S, int64_t& Value, int& Code);
// Reals: blanks, sign, digits, an optional fraction after ".", an optional
// exponent after "E" or "e" (with its own sign and at least one digit).
// Value is what was read before the first unfit character.
void Val(std::string_view S, long double& Value, int& Code);
void Val(std::string_view S, double& Value, int& Code);

// Whole-text conversions by the rules of Val. StrToInt and StrToInt64 raise
// EConvertError "'<S>' is not a valid integer value".
int StrToInt(std::string_view S);
int StrToIntDef(std::string_view S, int Default);
bool TryStrToInt(std::string_view S, int& Value);
int64_t StrToInt64(std::string_view S);
int64_t StrToInt64Def(std::string_view S, int64_t Default);
bool TryStrToInt64(std::string_view S, int64_t& Value);

// --- Reals ------------------------------------------------------------------

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Text to real: blanks may stand before and after; an optional sign, digits
// with the settings' decimal separator (no thousand separators), an optional
// exponent after "E" or "e". StrToFloat raises EConvertError "'<S>' is not a
// valid floating point value", also for a value beyond the real range.
long double StrToFloat(std::string_view S, const TFormatSettings& Settings = FormatSettings());
long double StrToFloatDef(std::string_view S, long double Default,
                          const TFormatSettings& Settings = FormatSettings());
bool TryStrToFloat(std::string_view S, long double& Value, const TFormatSettings& Settings = FormatSettings());
bool TryStrToFloat(std::string_view S, double& Value, const TFormatSettings& Settings = FormatSettings());

// FloatToStrF(Value, ffGeneral, 15, 0): at most 15 significant digits, no
// trailing zeros, fixed notation while the integer part has at most 15 digits
// and the value is at least 0.0001, else "1,5E20" / "1E-5" (the exponent
// without "+" and without leading zeros).
std::string FloatToStr(long double Value, const TFormatSettings& Settings = FormatSettings());

// The class library's FloatToStrF. Precision is the number of significant
// digits (1..18); Digits is, by Format:
//   ffGeneral  the minimum exponent digits (0..4) of the scientific form;
//   ffExponent "-d,ddddE+dddd": Precision digits in all, the exponent always
//              signed, at least Digits (0..4) digits long;
//   ffFixed    "-ddd,dd" with Digits decimals (0..18); a value whose integer
//              part has more than Precision digits is written as ffGeneral;
//   ffNumber   as ffFixed with thousand separators;
//   ffCurrency as ffNumber, placed with CurrencyString by CurrencyFormat and
//              NegCurrFormat.
std::string FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits,
                        const TFormatSettings& Settings = FormatSettings());

// The class library's format pictures. Up to three sections separated by ";":
// positive, negative, zero (an empty or missing section falls back to the
// first; the negative section shows no sign of its own). In a section:
//   0        a digit, or "0" when the value has none there;
//   #        a digit, or nothing;
//   .        the place of the decimal separator (the first one counts);
//   ,        anywhere among the digits: thousand separators in the integer part;
//   E+ E-    scientific notation (e+ e- too), followed by up to four "0" for
//            the minimum exponent digits; "+" always signs the exponent, "-"
//            only a negative one;
//   'x' "x"  literal text; any other character is copied as it stands.
// The integer part always shows all its digits. An empty Format gives
// FloatToStr. The section is chosen by the value as the first section rounds
// it: zero uses the zero section, negative the negative one.
std::string FormatFloat(std::string_view Format, long double Value,
                        const TFormatSettings& Settings = FormatSettings());

// --- Currency ---------------------------------------------------------------

// CurrToStrF(Value, ffGeneral, 0): all significant decimals, no exponent ("1,5").
std::string CurrToStr(Currency Value, const TFormatSettings& Settings = FormatSettings());
// FloatToStrF's formats over the exact Currency digits (precision 19).
std::string CurrToStrF(Currency Value, TFloatFormat Format, int Digits,
                       const TFormatSettings& Settings = FormatSettings());
// FormatFloat's pictures over the exact Currency digits.
std::string FormatCurr(std::string_view Format, Currency Value, const TFormatSettings& Settings = FormatSettings());
// Text to Currency by the rules of StrToFloat, rounded to four decimals (an
// exact half to the even neighbour); raises EConvertError "'<S>' is not a
// valid floating point value", also outside the Currency range.
Currency StrToCurr(std::string_view S, const TFormatSettings& Settings = FormatSettings());
Currency StrToCurrDef(std::string_view S, Currency Default, const TFormatSettings& Settings = FormatSettings());
bool TryStrToCurr(std::string_view S, Currency& Value, const TFormatSettings& Settings = FormatSettings());

}  // namespace vx
