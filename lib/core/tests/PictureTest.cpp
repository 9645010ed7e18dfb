/*
 * Checks the picture masks that format numbers, strings and dates. ParseMask reads the leading @
 * function codes into a tMaskDescript and returns the 1-based position where the template starts.
 * TransformNumber, TransformInt, TransformString and FormatDatePicture each apply a whole picture
 * to a value. System formats (@S, @A, @T and the empty date picture) come from the provider
 * installed with SetSystemFormatsProvider. The last test swaps that provider and restores the
 * earlier one afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/Picture.h"
#include "rtl/DateTime.h"

namespace vx {
namespace {

TEST(Picture, ParseMaskReadsEveryFunctionCode) {
  tMaskDescript m;
  // In "@R;@E. 999", @R and @E (with argument '.') are separated by ';'. The template's first '9'
  // is the 8th character, hence the result 8.
  EXPECT_EQ(ParseMask(m, "@R;@E. 999"), 8);
  EXPECT_TRUE(m.Insert);
  EXPECT_EQ(m.ThousandsSep, '.');
  // Arguments are taken whatever they are, a blank and ";" included.
  EXPECT_EQ(ParseMask(m, "@F @+;@-x@D;IQMNUCJLZ 9"), 23);
  EXPECT_EQ(m.FillChar, ' ');
  EXPECT_EQ(m.PlusSign, ';');
  EXPECT_EQ(m.MinusSign, 'x');
  EXPECT_EQ(m.DecimalSep, ';');
  EXPECT_TRUE(m.ShowPlus && m.BlankZero && m.NoLeadingZero && m.Upper && m.PadToTemplate && m.Justify && m.Lower);
  EXPECT_FALSE(m.Signed);
  // m is reused across calls, and SystemFormat follows the latest parse: 1 to 3 for @S, @A and @T,
  // and 0 for @Z. With no template, the position is one past the two-character picture.
  for (auto [pic, fmt] : {std::pair{"@S", 1}, {"@A", 2}, {"@T", 3}, {"@Z", 0}}) {
    ParseMask(m, pic);
    EXPECT_EQ(m.SystemFormat, fmt) << pic;
    EXPECT_EQ(m.TemplatePos, 3) << pic;  // functions only: past the end
  }
  // A plain template returns 1 and leaves the defaults, ',' for decimals and ' ' for fill, even on
  // the m that earlier parses changed.
  EXPECT_EQ(ParseMask(m, "99.9"), 1);
  EXPECT_EQ(m.DecimalSep, ',');
  EXPECT_EQ(m.FillChar, ' ');
}

TEST(Picture, TransformNumber) {
  struct Case {
    long double Value;
    const char* Picture;
    const char* Expected;
  };
  // Halves round to even (2.5 gives 2, 3.5 gives 4). A value that does not fit, with its minus
  // sign counted as a position, fills the digit positions with '*' and keeps the points: -123 in
  // "999" gives "***", -0.5 in "9.99" gives "*.**". An empty picture prints two decimals.
  const Case cases[] = {
      {1234.5L, "99999.99", " 1234,50"},
      {1234.5L, "@E. 999999", "  1.234"},  // 1234.5 rounds to the even 1234; the separator lengthens it
      {2.5L, "9", "2"},
      {3.5L, "9", "4"},
      {0.999L, "9.99", "1,00"},
      {0.05L, "999.99", "  0,05"},
      {-12, "999", "-12"},
      {-123, "999", "***"},
      {-123, "@N 999", "123"},
      {-1.5L, "99.99", "-1,50"},
      {-12, "N999", "- 12"},
      {12, "N999", "  12"},
      {5, "@I 999", " +5"},
      {5, "@I@+* 999", " *5"},
      {0.5L, "9.99", "0,50"},
      {0.5L, "@F* 9.99", "0,50"},
      {0.5L, "@M@F* 9.99", "*,50"},
      {-0.5L, "99.99", "-0,50"},
      {-0.5L, "9.99", "*.**"},
      {0, "@Q 9.99", "    "},
      {5, "@F* 999", "**5"},
      {5, "0009", "0005"},
      {1234, "9.99", "*.**"},
      {123456, "999,999.99", "***.***"},  // "," is a decimal point; the second "." ends the template
      {1234567, "@E. 9999999", "1.234.567"},
      {123.45L, "", "123,45"},
      {123.45L, "@N", "123,45"},
      {-7, "@-( 999", " (7"},
      {1005, "9999", "1005"},
      {12, "$999", "$ 12"},  // literals stay in place
      {3.14159L, "9.99,", "3,14"},  // one trailing point is dropped
      {7, "@D. 9.9", "7.0"},
      {0, "@E, 999999", "      0"},
      {1, "@S 9999.9", "    1,0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TransformNumber(c.Picture, c.Value), c.Expected) << c.Picture << " " << static_cast<double>(c.Value);
}

TEST(Picture, NumbersByDigitCountsAndIntegers) {
  // The second argument counts integer positions and the third counts decimals. So 3 and 2 give "
  // 3,14", six characters, and -420 needs a fourth position for its sign, so it turns into stars.
  EXPECT_EQ(FormatIntDigits(42, 5, 0), "   42");
  EXPECT_EQ(FormatIntDigits(-42, 3, 0), "-42");
  EXPECT_EQ(FormatIntDigits(-420, 3, 0), "***");
  EXPECT_EQ(FormatFloatDigits(3.14159L, 3, 2), "  3,14");
  EXPECT_EQ(TransformInt(1234567, "999 999 999 999"), "      1 234 567");
  // With an empty picture an integer also gets two decimals, and the lowest int is printed whole.
  EXPECT_EQ(TransformInt(-2147483647 - 1, ""), "-2147483648,00");
}

TEST(Picture, TransformString) {
  struct Case {
    const char* Value;
    const char* Picture;
    const char* Expected;
  };
  // Without @R, a template literal takes the place of the value's character at that position; with
  // @R it is inserted. 'A' keeps letters and upper-cases them but blanks accented ones (" RV Z").
  // '9' blanks non-digits, and @F's argument fills those blanks instead.
  const Case cases[] = {
      {"abc", "!!-!!", "ab-"},  // the literal replaces the value's "c"
      {"abc", "@R !!-!!", "ab-c"},
      {"1234", "@R 99-99", "12-34"},
      {"12ab", "9999", "12  "},
      {"12ab", "@F* 9999", "12**"},
      {"ab", "@C xxxx", "ab  "},
      {"ab", "xxxx", "ab"},
      {"ab  ", "@J xxxx", "  ab"},
      {"abc", "x\\-xx", "a-bc"},
      {"abc", "x=-x", "a-c"},
      {"árvíz", "@U", "ÁRVÍZ"},
      {"árvíz", "AAAAA", " RV Z"},
      {"ÁrVÍz", "@L", "árvíz"},
      {"x", "", "x"},
      {"a1-.b", "#####", " 1-. "},
      {"a1", "00", "01"},
      {"Ab1", "aaa", "ab1"},
      {"Ab1", "BBB", "AB "},
      {"Ab1", "bbb", "ab "},
      {"a b", "@F_ xxx", "a_b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TransformString(c.Value, c.Picture), c.Expected) << c.Value << " / " << c.Picture;
}

TEST(Picture, DatesByPictureTokens) {
  // Tokens are matched without regard to case: "dd" is the day, "mm" the month, "pp" the minutes,
  // and "MMMM" and "dddd" give Hungarian month and day names.
  const TDateTime when = EncodeDate(2008, 3, 5) + EncodeTime(14, 7, 9, 0);  // a Wednesday
  struct Case {
    const char* Picture;
    const char* Expected;
  };
  const Case cases[] = {
      {"yyyy.mm.dd", "2008.03.05"},
      {"yyyy:mm:dd hh:pp", "2008:03:05 14:07"},
      {"d.m.yy", "5.3.08"},
      {"Date: dd", "5ate: 05"},  // the "D" of "Date" is the day token
      {"yyyy.mm.dd hh:pp:ss", "2008.03.05 14:07:09"},
      {"MMMM MMM", "március márc."},
      {"dddd ddd", "szerda Sze"},
      {"h:p:s", "14:7:9"},
      {"@R yy", "08"},
      {"@A", "2008.03.05"},
      {"@A hh", "2008.03.05"},  // the rest of the picture is not used
      // The system's time formats show minutes after the hour.
      {"@T", "14.07.09"},
      {"@S", "2008.03.05 14:07.09"},
      {"", "2008.03.05 14:07.09"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDatePicture(c.Picture, when), c.Expected) << c.Picture;
  // Zero is 1899.12.30 at midnight. A value too large or NaN prints zeros for the date parts and
  // leaves name tokens empty.
  EXPECT_EQ(FormatDatePicture("yyyy.mm.dd hh", 0), "1899.12.30 00");
  EXPECT_EQ(FormatDatePicture("yyyy.mm.dd dddd", 1e300), "0000.00.00 ");
  EXPECT_EQ(FormatDatePicture("yyyy.mm.dd", std::nan("")), "0000.00.00");
}

TEST(Picture, SystemFormatsComeFromTheProvider) {
  // In TSystemFormats the first character is the decimal point and the second the thousands
  // separator, as "1,234.5" shows. Then come the date, time and date-time formats used by @A, @T
  // and the empty picture.
  const TSystemFormatsProvider previous = SetSystemFormatsProvider([] {
    return TSystemFormats{'.', ',', "dd/MM/yyyy", "H:m", "yyyy hh:mm"};
  });
  const TDateTime when = EncodeDate(2008, 3, 5) + EncodeTime(9, 4, 0, 0);
  EXPECT_EQ(FormatDatePicture("@A", when), "05/03/2008");
  EXPECT_EQ(FormatDatePicture("@T", when), "9:4");
  EXPECT_EQ(FormatDatePicture("", when), "2008 09:04");
  EXPECT_EQ(TransformNumber("@S 9999.9", 1234.5L), "1,234.5");
  // Restoring the earlier provider keeps these formats from reaching later tests.
  SetSystemFormatsProvider(previous);
}

}  // namespace
}  // namespace vx
