/*
 * Tests Format, which fills a format string from a list of Variant arguments. Each table case
 * gives the format, the arguments and the text expected under the default settings: comma
 * decimals, a 0xA0 thousand separator and "Ft". A TFormatSettings passed in supplies other
 * separators. Every bad directive, mismatched argument or missing argument must raise
 * EConvertError, with a message that quotes the format.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"

namespace vx {
namespace {

// The thousand separator of the default settings, a single byte.
const std::string NBSP = "\xA0";

TEST(Format, Directives) {
  struct Case { std::string Fmt; std::vector<Variant> Args; std::string Text; };
  // "%u" and "%x" read a negative value at its own width: 32 bits for an int, 64 for an int64_t.
  // In "%.4d" the precision pads with zeros after the sign. For "%1:s %s %0:s" with a, b, c: index
  // 1 gives b, the next plain %s takes index 2 and gives c, then index 0 gives a. A "*" width of
  // -4 left-aligns, like "%-4d".
  const Case cases[] = {
      {"Table %s create successfully!", {"people.dbf"}, "Table people.dbf create successfully!"},
      {"%s: %d db", {"Sor", 12}, "Sor: 12 db"},
      {"100%%", {}, "100%"},
      {"%d", {-42}, "-42"},
      {"%d", {int64_t{-9000000000}}, "-9000000000"},
      {"%d", {uint8_t{200}}, "200"},
      {"%d", {std::size_t{7}}, "7"},
      {"%5d|%-5d|", {42, 42}, "   42|42   |"},
      {"%.4d", {-42}, "-0042"},
      {"%6.4d", {42}, "  0042"},
      {"%u", {-1}, "4294967295"},
      {"%u", {int64_t{-1}}, "18446744073709551615"},
      {"%x", {255}, "FF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%.4X", {255}, "00FF"},
      {"%x", {int64_t{-1}}, "FFFFFFFFFFFFFFFF"},
      {"%p", {0x1234}, "00001234"},
      {"%s", {"abc"}, "abc"},
      {"%.2s", {"abc"}, "ab"},
      {"%5.1s|", {"abc"}, "    a|"},
      {"%-4s|", {"é"}, "é   |"},  // widths count bytes of code page 1250
      {"%f", {1234.5}, "1234,50"},
      {"%.0f", {2.5}, "3"},
      {"%.3f", {-0.0004}, "0,000"},  // no negative zero
      {"%.1f", {1e20}, "1E20"},  // more integer digits than the 18 of an Extended: general form
      {"%.20f", {0.1}, "0,100000000000000006"},  // 18 significant digits and at most 18 decimals
      {"%f", {Currency::FromScaled(12345)}, "1,23"},  // Currency: its exact digits, a half rounded away
      {"%f", {VarFromDateTime(1.5)}, "1,50"},
      {"%e", {1234.5}, "1,23450000000000E+003"},
      {"%.3e", {-0.000123}, "-1,23E-004"},
      {"%g", {1.5}, "1,5"},
      {"%g", {1e20}, "1E20"},
      {"%.3g", {1234.5}, "1,23E3"},
      {"%n", {1234567.891}, "1" + NBSP + "234" + NBSP + "567,89"},
      {"%.0n", {-1234.5}, "-1" + NBSP + "235"},
      {"%m", {1234.5}, "1" + NBSP + "234,50 Ft"},
      {"%m", {-5}, "ERROR"},  // an Integer is no real
      {"%.0m", {Currency(-5)}, "-5 Ft"},
      {"%1:s %0:s", {"a", "b"}, "b a"},
      {"%1:s %s %0:s", {"a", "b", "c"}, "b c a"},  // after an index the count goes on from there
      {"%*d|", {4, 7}, "   7|"},
      {"%-*d|", {4, 7}, "7   |"},
      {"%*d|", {-4, 7}, "7   |"},
      {"%.*f", {1, 2.25}, "2,3"},
      {"%*.*f|", {7, 3, 3.14159}, "  3,142|"},
      {"%.f", {2.7}, "3"},
      {"%D %S %F", {1, "x", 1.0}, "1 x 1,00"},
  };
  // A case whose text is "ERROR" expects EConvertError. Any other exception escapes and fails the
  // test.
  for (const auto& c : cases) {
    std::string text;
    try {
      text = Format(c.Fmt, c.Args);
    } catch (const EConvertError&) {
      text = "ERROR";
    }
    EXPECT_EQ(text, c.Text) << c.Fmt;
  }
}

TEST(Format, SeparatorsFromTheSettings) {
  TFormatSettings us = HungarianFormatSettings();
  // Starts from the Hungarian set and changes only the separators and currency. CurrencyFormat 0
  // puts "$" right before the amount, as "$2.00" shows.
  us.DecimalSeparator = '.';
  us.ThousandSeparator = ',';
  us.CurrencyString.assign(1, '$');
  us.CurrencyFormat = 0;
  EXPECT_EQ(Format("%n %m %f", {1234.5, 2.0, 0.5}, us), "1,234.50 $2.00 0.50");
}

TEST(Format, ErrorsNeverMisbehave) {
  // Each template has its "%s" replaced by the case's whole format string.
  const std::string invalid = "Format '%s' invalid or incompatible with argument";
  const std::string missing = "No argument for format '%s'";
  struct Case { std::string Fmt; std::vector<Variant> Args; std::string Message; };
  const Case cases[] = {
      {"%d", {"12"}, invalid},        {"%d", {1.5}, invalid},     {"%d", {true}, invalid},
      {"%d", {Null()}, invalid},      {"%d", {Variant()}, invalid}, {"%d", {VarArrayOf({1})}, invalid},
      {"%s", {5}, invalid},           {"%s", {Null()}, invalid},  {"%f", {5}, invalid},
      {"%f", {"1,5"}, invalid},       {"%x", {1.0}, invalid},     {"%k", {1}, invalid},
      {"abc %", {1}, invalid},        {"%5", {1}, invalid},       {"%-", {1}, invalid},
      {"%*d", {"4", 1}, invalid},     {"%99999999999d", {1}, invalid},
      {"%d", {}, missing},            {"%s %s", {"a"}, missing},  {"%2:s", {"a", "b"}, missing},
      {"%*d", {4}, missing},          {"%*:d", {-1, 1}, missing},
  };
  for (const auto& c : cases) {
    try {
      Format(c.Fmt, c.Args);
      ADD_FAILURE() << c.Fmt;
    } catch (const EConvertError& e) {
      std::string expected = c.Message;
      // Replaces the first "%s" of the template. These formats are short enough to be quoted
      // whole.
      expected.replace(expected.find("%s"), 2, c.Fmt);
      EXPECT_EQ(e.Message(), expected) << c.Fmt;
    }
  }
  // The message quotes at most 31 characters of the format.
  try {
    // This format is 43 characters long; the message keeps only its first 31.
    Format("0123456789012345678901234567890123456789 %d", {});
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "No argument for format '0123456789012345678901234567890'");
  }
}

}  // namespace
}  // namespace vx
