/*
 * Tests the number and text routines under the default settings. It covers the values
 * FormatSettings starts with and how ResetFormatSettings restores them, decimal and hex integer
 * text, and Val with its 1-based error position. It covers StrToInt, StrToFloat and StrToCurr with
 * their Try and Def forms, and the layouts of FloatToStr, FloatToStrF and FormatFloat. It also
 * covers the Currency type, which stores a value times 10000 in an int64, and the rounding
 * helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "rtl/Exceptions.h"
#include "rtl/FormatSettings.h"
#include "rtl/NumConv.h"
#include "rtl/Rounding.h"

namespace vx {
namespace {

const std::string NBSP = "\xA0";  // the Hungarian thousand separator

TEST(FormatSettings, HungarianValuesAndReset) {
  // The name arrays are indexed from zero, so LongMonthNames[2] is the third month.
  const TFormatSettings& fs = FormatSettings();
  EXPECT_EQ(fs.DecimalSeparator, ',');
  EXPECT_EQ(fs.ThousandSeparator, '\xA0');
  EXPECT_EQ(fs.DateSeparator, '.');
  EXPECT_EQ(fs.TimeSeparator, ':');
  EXPECT_EQ(fs.ShortDateFormat, "yyyy.MM.dd.");
  EXPECT_EQ(fs.LongDateFormat, "yyyy. MMMM d.");
  EXPECT_EQ(fs.ShortTimeFormat, "H:mm");
  EXPECT_EQ(fs.LongTimeFormat, "H:mm:ss");
  EXPECT_EQ(fs.TimeAMString, "de.");
  EXPECT_EQ(fs.TimePMString, "du.");
  EXPECT_EQ(fs.CurrencyString, "Ft");
  EXPECT_EQ(fs.CurrencyFormat, 3);
  EXPECT_EQ(fs.NegCurrFormat, 8);
  EXPECT_EQ(fs.CurrencyDecimals, 2);
  EXPECT_EQ(fs.LongMonthNames[2], "március");
  EXPECT_EQ(fs.ShortMonthNames[8], "szept.");
  EXPECT_EQ(fs.LongDayNames[1], "hétfő");
  EXPECT_EQ(fs.ShortDayNames[6], "Szo");
  EXPECT_EQ(fs.TwoDigitYearCenturyWindow, 50);
  EXPECT_EQ(fs.ListSeparator, ';');
  EXPECT_FALSE(fs.FarEast);

  // FormatSettings() returns a changeable reference that the conversions read, so this change
  // alters FloatToStr until ResetFormatSettings restores the defaults. Without the reset, later
  // tests would see the dot.
  FormatSettings().DecimalSeparator = '.';
  EXPECT_EQ(FloatToStr(1.5), "1.5");
  ResetFormatSettings();
  EXPECT_EQ(FloatToStr(1.5), "1,5");
}

TEST(NumConv, IntegerText) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  // IntToHex pads to at least the given number of digits. A negative int shows all 8 digits of its
  // 32 bits, and a negative int64 all 16.
  EXPECT_EQ(IntToHex(-1, 1), "FFFFFFFF");
  EXPECT_EQ(IntToHex(int64_t{-1}, 1), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(0xABCDu, 2), "ABCD");
}

TEST(NumConv, ValReadsAsThePascalRoutine) {
  struct Case { const char* S; int Value; int Code; };
  // Code is the 1-based position of the first character Val could not use, or 0 on success:
  // "12abc" stops at 'a', position 3. An empty string gives 1, and "  " gives 3, one past the
  // blanks. On overflow the digits read so far are kept: "2147483648" stops at its tenth digit
  // with 214748364. "$", "x" and "0x" all start hex, and "$FFFFFFFF" wraps to -1 in 32 bits.
  const Case cases[] = {
      {"123", 123, 0},        {"  -7", -7, 0},         {"+5", 5, 0},         {"$FF", 255, 0},
      {"x1f", 31, 0},         {"0x10", 16, 0},         {"-$10", -16, 0},     {"$FFFFFFFF", -1, 0},
      {"12abc", 12, 3},       {"12 ", 12, 3},          {"", 0, 1},           {"  ", 0, 3},
      {"-", 0, 2},            {"x", 0, 2},             {"2147483647", 2147483647, 0},
      {"-2147483648", -2147483647 - 1, 0},              {"2147483648", 214748364, 10},
      {"$100000000", 0x10000000, 10},                   {"1.5", 1, 2}};
  for (const auto& c : cases) {
    int value = -99, code = -99;
    Val(c.S, value, code);
    EXPECT_EQ(value, c.Value) << '"' << c.S << '"';
    EXPECT_EQ(code, c.Code) << '"' << c.S << '"';
  }
  int64_t v64 = 0;
  int code = 0;
  Val("9223372036854775807", v64, code);
  EXPECT_EQ(v64, INT64_MAX);
  EXPECT_EQ(code, 0);
  Val("-9223372036854775808", v64, code);
  EXPECT_EQ(v64, INT64_MIN);
  Val("$FFFFFFFFFFFFFFFF", v64, code);
  EXPECT_EQ(v64, -1);
  Val("$FFFFFFFF", v64, code);
  EXPECT_EQ(v64, 0xFFFFFFFF);  // only 32-bit targets reinterpret

  long double f = 0;
  // Two blanks and "-1.5e2" are 8 characters, so 'x' at position 9 is the first one rejected, and
  // the value read so far is -150.
  Val("  -1.5e2xyz", f, code);
  EXPECT_EQ(f, -150);
  EXPECT_EQ(code, 9);
  Val("1,5", f, code);  // the comma is not a decimal point for Val
  EXPECT_EQ(f, 1);
  EXPECT_EQ(code, 2);
  // An exponent with no digits fails at 'e', position 2, while the value keeps the 2 read before
  // it.
  Val("2e", f, code);
  EXPECT_EQ(f, 2);
  EXPECT_EQ(code, 2);
  Val(".5", f, code);
  EXPECT_EQ(f, 0.5L);
  EXPECT_EQ(code, 0);
}

TEST(NumConv, StrToIntRaisesTheClassLibraryText) {
  EXPECT_EQ(StrToInt(" 42"), 42);
  EXPECT_EQ(StrToInt("$7FFFFFFF"), 2147483647);
  EXPECT_EQ(StrToInt64("-9000000000"), -9000000000LL);
  EXPECT_EQ(StrToIntDef("abc", 7), 7);
  EXPECT_EQ(StrToInt64Def("", -1), -1);
  // A failed TryStrToInt leaves v unchanged.
  int v = 3;
  EXPECT_FALSE(TryStrToInt("4x", v));
  EXPECT_EQ(v, 3);
  // A trailing blank, a decimal point and one past the int range all fail, and each message quotes
  // the input.
  for (const char* bad : {"", "12 ", "1.0", "2147483648", "abc"}) {
    try {
      StrToInt(bad);
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid integer value");
    }
  }
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
}

TEST(NumConv, StrToFloatUsesTheDecimalSeparator) {
  struct Case { const char* S; long double Value; };
  // Only the comma is a decimal point here, and either side of it may be empty. An exponent far
  // below range gives 0, while one far above range fails.
  const Case good[] = {{"1,5", 1.5L},  {" -2,25 ", -2.25L}, {",5", 0.5L},    {"5,", 5},
                       {"1E3", 1000},  {"1,5e-2", 0.015L},  {"+7", 7},        {"1e-5000", 0},
                       {"0", 0},       {"123456789012345678", 123456789012345678.0L}};
  for (const auto& c : good) EXPECT_EQ(StrToFloat(c.S), c.Value) << c.S;
  for (const char* bad : {"", "1.5", "1 000", "e5", "1e", "1,5x", "--1", "1e99999", "NAN"}) {
    long double v = 0;
    EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
    try {
      StrToFloat(bad);
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid floating point value");
    }
  }
  double d = 0;
  // The double overload rejects a value beyond a double's range even though the long double form
  // accepts it.
  EXPECT_FALSE(TryStrToFloat("1e400", d));  // beyond a Double, within an Extended
  EXPECT_TRUE(TryStrToFloat("1e300", d));
  EXPECT_EQ(StrToFloatDef("x", 2.5), 2.5);
}

TEST(NumConv, FloatToStrGeneralFormat) {
  struct Case { long double Value; const char* Text; };
  // Up to 15 significant digits are shown. The exponent form is used once the integer part needs
  // more than 15 digits (1e15 has 16) or the value is below 0,0001 (1E-5). A float 0.1 widens with
  // its binary error, which shows in the 15 digits.
  const Case cases[] = {
      {0, "0"},
      {-0.0L, "0"},
      {1.5, "1,5"},
      {-1.5, "-1,5"},
      {0.1 + 0.2, "0,3"},
      {1.0 / 3, "0,333333333333333"},
      {2.0 / 3, "0,666666666666667"},
      {100, "100"},
      {123456789012345.0L, "123456789012345"},
      {999999999999999.0L, "999999999999999"},
      {9999999999999999.0L, "1E16"},
      {1e15L, "1E15"},
      {1.5e20L, "1,5E20"},
      {-1.5e20L, "-1,5E20"},
      {0.0001L, "0,0001"},
      {0.00001L, "1E-5"},
      {1.25e-10L, "1,25E-10"},
      {123456789012345678.0L, "1,23456789012346E17"},
      {1.7976931348623157e308, "1,79769313486232E308"},
      {static_cast<float>(0.1), "0,100000001490116"},
      {std::numeric_limits<long double>::infinity(), "INF"},
      {-std::numeric_limits<long double>::infinity(), "-INF"},
      {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.Value), c.Text) << static_cast<double>(c.Value);
}

TEST(NumConv, FloatToStrFFormats) {
  struct Case { long double Value; TFloatFormat Format; int Precision, Digits; std::string Text; };
  // In ffExponent, Precision counts significant digits and Digits is the least number of exponent
  // digits (0 gives "-3", 3 gives "+000"). In ffFixed, Digits counts decimals, but Precision still
  // caps the significant ones: 1/3 with 5 and 8 gives 0,33333 padded to "0,33333000".
  const Case cases[] = {
      {1234.5, ffExponent, 4, 2, "1,235E+03"},
      {-0.00123, ffExponent, 3, 0, "-1,23E-3"},
      {0, ffExponent, 3, 3, "0,00E+000"},
      {1e100L, ffExponent, 15, 3, "1,00000000000000E+100"},
      {1234.5, ffFixed, 15, 2, "1234,50"},
      {0.125, ffFixed, 15, 2, "0,13"},    // a decimal half rounds away from zero
      {-0.125, ffFixed, 15, 2, "-0,13"},
      {-0.001, ffFixed, 15, 2, "0,00"},   // no negative zero
      {2.5, ffFixed, 15, 0, "3"},
      {1.0 / 3, ffFixed, 5, 8, "0,33333000"},
      {1e20L, ffFixed, 15, 2, "1E20"},  // integer part beyond the precision
      {1234567.891, ffNumber, 15, 2, "1" + NBSP + "234" + NBSP + "567,89"},
      {-999.5, ffNumber, 15, 0, "-1" + NBSP + "000"},
      {1234.5, ffCurrency, 15, 2, "1" + NBSP + "234,50 Ft"},
      {-1234.5, ffCurrency, 15, 2, "-1" + NBSP + "234,50 Ft"},
      {1.5e20L, ffGeneral, 15, 2, "1,5E20"},
      {1234.5678, ffGeneral, 6, 0, "1234,57"},
      {1234.5678, ffGeneral, 3, 0, "1,23E3"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToStrF(c.Value, c.Format, c.Precision, c.Digits), c.Text)
        << static_cast<double>(c.Value) << " format " << c.Format;
}

TEST(NumConv, CurrencyLayoutsFollowTheSettings) {
  TFormatSettings fs = HungarianFormatSettings();
  fs.CurrencyString = "$";
  fs.ThousandSeparator = ',';
  fs.DecimalSeparator = '.';
  // Index i is the NegCurrFormat value, so the table fixes the layout of -1 for all 16 codes.
  const char* negatives[] = {"($1.00)", "-$1.00", "$-1.00", "$1.00-",  "(1.00$)", "-1.00$", "1.00-$",  "1.00$-",
                             "-1.00 $", "-$ 1.00", "1.00 $-", "$ 1.00-", "$ -1.00", "1.00- $", "($ 1.00)", "(1.00 $)"};
  for (int i = 0; i < 16; ++i) {
    fs.NegCurrFormat = static_cast<unsigned char>(i);
    EXPECT_EQ(FloatToStrF(-1, ffCurrency, 15, 2, fs), negatives[i]) << i;
  }
  // CurrencyFormat 0 to 3 put the symbol before or after the amount, without or with a space.
  const char* positives[] = {"$1.00", "1.00$", "$ 1.00", "1.00 $"};
  for (int i = 0; i < 4; ++i) {
    fs.CurrencyFormat = static_cast<unsigned char>(i);
    EXPECT_EQ(FloatToStrF(1, ffCurrency, 15, 2, fs), positives[i]) << i;
  }
}

TEST(NumConv, FormatFloatPictures) {
  struct Case { const char* Format; long double Value; std::string Text; };
  // In a picture, '0' forces a digit and '#' shows one only when needed. A ',' before the point
  // turns on grouping, and quoted text is copied. Up to three ';'-separated sections serve
  // positive, negative and zero values, and the choice is made after rounding.
  const Case cases[] = {
      {"0.00", 1234.5, "1234,50"},
      {"#,##0.00", 1234567.891, "1" + NBSP + "234" + NBSP + "567,89"},
      {"#,##0", -1234, "-1" + NBSP + "234"},
      {"#.##", 1, "1"},
      {"#.##", 0.5, ",5"},
      {"0.##", 0.5, "0,5"},
      {"#", 0, ""},
      {"0", 0.5, "1"},     // a decimal half rounds away from zero
      {"0", 2.5, "3"},
      {"0", -0.4, "0"},    // no negative zero
      {"0.00", -0.001, "0,00"},
      {"000", 7, "007"},
      {"#0#", 5, "05"},
      {"0", 12345, "12345"},  // the integer part always shows in full
      {"0.0", 1.05, "1,1"},   // 1.05 is 1.0500000000000000444 in binary
      {"0.00", 1.005, "1,00"},  // ... and 1.005 is 1.00499999999999989
      {"0.00E+00", 1234.5, "1,23E+03"},
      {"0.00E-00", 1234.5, "1,23E03"},
      {"0.00E-00", 0.0012345, "1,23E-03"},
      {"00.0E+0", 1234.5, "12,3E+2"},
      {"0.0e+0", 0, "0,0e+0"},
      {"\"Összeg: \"0.00' Ft'", 12.5, "Összeg: 12,50 Ft"},
      {"0.00;(0.00)", -5, "(5,00)"},
      {"0.00;(0.00)", 5, "5,00"},
      {"0.00;(0.00);nulla", 0, "nulla"},
      {"0.00;(0.00);nulla", -0.001, "nulla"},  // rounds to zero: the zero section
      {"0.00;;nulla", -5, "-5,00"},            // an empty section falls back to the first
      {"0;-0;'x;y'", 0, "x;y"},                // ";" inside quotes does not split
      {"", 1.5, "1,5"},
      {"0", 1e20L, "1E20"},                    // beyond 18 integer digits: the general form
      {"#,##0.00", 1e15L, "1" + NBSP + "000" + NBSP + "000" + NBSP + "000" + NBSP + "000" + NBSP + "000,00"},
      {"0.00", std::numeric_limits<long double>::infinity(), "INF"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(c.Format, c.Value), c.Text) << c.Format << " " << static_cast<double>(c.Value);
}

TEST(NumConv, CurrencyTextAndParsing) {
  // 15000 scaled is 1,5. The int64 extremes give 15 integer and 4 decimal digits.
  EXPECT_EQ(CurrToStr(Currency::FromScaled(15000)), "1,5");
  EXPECT_EQ(CurrToStr(Currency::FromScaled(-1)), "-0,0001");
  EXPECT_EQ(CurrToStr(Currency::FromScaled(INT64_MAX)), "922337203685477,5807");
  EXPECT_EQ(CurrToStr(Currency::FromScaled(INT64_MIN)), "-922337203685477,5808");
  // 12345678 scaled is 1234,5678, which becomes "1 234,57 Ft" with two decimals.
  EXPECT_EQ(CurrToStrF(Currency::FromScaled(12345678), ffCurrency, 2), "1" + NBSP + "234,57 Ft");
  EXPECT_EQ(FormatCurr("#,##0.00", Currency::FromScaled(INT64_MAX)),
            "922" + NBSP + "337" + NBSP + "203" + NBSP + "685" + NBSP + "477,58");
  // 1250 scaled is 0,125, an exact half, which rounds to "0,13".
  EXPECT_EQ(FormatCurr("0.00", Currency::FromScaled(1250)), "0,13");  // exact half: away from zero

  struct Case { const char* S; int64_t Scaled; };
  // Past the fourth decimal, an exact half goes to the even neighbour (0,00005 gives 0, 0,00015
  // gives 2) and anything over a half goes up (0,000051 gives 1). "1e2" is 100, so its scaled
  // value is 1000000.
  const Case cases[] = {{"1,5", 15000},       {"-0,0001", -1},    {"0,00005", 0},  {"0,00015", 2},
                        {"0,000051", 1},      {"1e2", 1000000},   {"  3 ", 30000},
                        {"922337203685477,5807", INT64_MAX},      {"-922337203685477,5808", INT64_MIN}};
  for (const auto& c : cases) EXPECT_EQ(StrToCurr(c.S).Scaled(), c.Scaled) << c.S;
  // One past the largest Currency, an exponent out of range, a dot decimal and an empty string all
  // fail.
  for (const char* bad : {"922337203685477,5808", "1e20", "1.5", ""}) {
    Currency v;
    EXPECT_FALSE(TryStrToCurr(bad, v)) << bad;
  }
  EXPECT_THROW(StrToCurr("x"), EConvertError);
  EXPECT_EQ(StrToCurrDef("x", Currency(3)), Currency(3));
}

TEST(NumConv, CurrencyFromAndToReals) {
  EXPECT_EQ(FloatToCurr(1.5).Scaled(), 15000);
  EXPECT_EQ(FloatToCurr(0.00005L).Scaled(), 0);  // 0.5 of the last place: to the even neighbour
  EXPECT_EQ(FloatToCurr(0.00015L).Scaled(), 2);
  EXPECT_EQ(FloatToCurr(-0.00025L).Scaled(), -2);
  EXPECT_EQ(Currency::FromScaled(-15000).AsExtended(), -1.5L);
  // 1e15 is beyond the roughly 9.22e14 that a Currency can hold.
  EXPECT_THROW(FloatToCurr(1e15L), EConvertError);
  EXPECT_THROW(FloatToCurr(std::nanl("")), EConvertError);
  // 1,5 × 0,0003 is 0,00045, an exact half of the last place, so it goes to the even 0,0004,
  // scaled 4.
  EXPECT_EQ((Currency::FromScaled(15000) * Currency::FromScaled(3)).Scaled(), 4);  // 0.00045 → 0.0004
  // 10 / 3 keeps four decimals: 3,3333, scaled 33333.
  EXPECT_EQ((Currency(10) / Currency(3)).Scaled(), 33333);
  EXPECT_THROW(Currency(1) / Currency(0), EZeroDivide);
  // A product whose scaled value overflows raises EInvalidOp instead of wrapping.
  EXPECT_THROW(Currency::FromScaled(INT64_MAX) * Currency(2), EInvalidOp);
}

TEST(Rounding, RoundTruncFracIntMulDiv) {
  struct Case { long double X; int64_t Round, Trunc; };
  // Round sends halves to the even integer (0.5 to 0, 2.5 to 2, -1.5 to -2), and Trunc drops the
  // fraction toward zero.
  const Case cases[] = {{0.5, 0, 0},   {1.5, 2, 1},   {2.5, 2, 2},  {-0.5, 0, 0},  {-1.5, -2, -1},
                        {-2.5, -2, -2}, {2.6, 3, 2},  {-2.6, -3, -2}, {1e18L, 1000000000000000000LL, 1000000000000000000LL}};
  for (const auto& c : cases) {
    EXPECT_EQ(Round(c.X), c.Round) << static_cast<double>(c.X);
    EXPECT_EQ(Trunc(c.X), c.Trunc) << static_cast<double>(c.X);
  }
  // 1e19 is beyond int64's roughly 9.22e18, so Round raises; NaN and infinity raise as well.
  EXPECT_THROW(Round(1e19L), EInvalidOp);
  EXPECT_THROW(Trunc(std::nanl("")), EInvalidOp);
  EXPECT_THROW(Round(std::numeric_limits<long double>::infinity()), EInvalidOp);
  // Frac and Int keep the sign, so -2.75 splits into -2 and -0.75.
  EXPECT_EQ(Frac(-2.75L), -0.75L);
  EXPECT_EQ(Int(-2.75L), -2.0L);

  EXPECT_EQ(MulDiv(10, 3, 4), 8);    // 7.5 → 8
  EXPECT_EQ(MulDiv(-10, 3, 4), -8);  // -7.5 → -8
  EXPECT_EQ(MulDiv(10, 3, -4), -8);
  EXPECT_EQ(MulDiv(7, 1, 3), 2);     // 2.33 → 2
  // A zero divisor gives -1, and so does a result beyond 32 bits (65536 × 65536 is 2^32). The last
  // case shows that only the result must fit: 2e9 × 2e9 / 2e9 gives 2e9.
  EXPECT_EQ(MulDiv(5, 1, 0), -1);
  EXPECT_EQ(MulDiv(65536, 65536, 1), -1);  // beyond 32 bits
  EXPECT_EQ(MulDiv(2000000000, 2000000000, 2000000000), 2000000000);
}

}  // namespace
}  // namespace vx
