/*
 * Tests the AnsiStrings helpers. The plain forms (UpperCase, LowerCase, CompareStr, CompareText,
 * SameText) change or fold only ASCII letters and compare raw bytes. The Ansi forms also map
 * accented letters and sort them in Hungarian letter order. The Delphi-style substring and editing
 * helpers take 1-based positions and clamp them to the string. The trimming, replacing and quoting
 * helpers are also checked, including how they treat empty, unclosed or missing input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rtl/AnsiStrings.h"

namespace vx {
namespace {

TEST(AnsiStrings, CaseMappingAsciiOnlyAndFull) {
  // Only a to z change: the accented bytes pass through UpperCase untouched, so "á" stays lower
  // case.
  EXPECT_EQ(UpperCase("árvíztűrő abc"), "áRVíZTűRő ABC");
  EXPECT_EQ(AnsiUpperCase("árvíztűrő tükörfúrógép"), "ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP");
  EXPECT_EQ(AnsiLowerCase("ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP"), "árvíztűrő tükörfúrógép");
  EXPECT_EQ(LowerCase("ÁB"), "Áb");
  EXPECT_EQ(AnsiUpperCase("šťžčřľ"), "ŠŤŽČŘĽ");
  // Bytes without a partner stay: ß, µ, digits, signs.
  EXPECT_EQ(AnsiUpperCase("ßµ1§"), "ßµ1§");
}

TEST(AnsiStrings, ByteAndAsciiComparison) {
  // Plain byte order: "A" (0x41) comes before "a" (0x61).
  EXPECT_LT(CompareStr("A", "a"), 0);
  EXPECT_LT(CompareStr("z", "á"), 0);  // byte order puts accented letters last
  EXPECT_EQ(CompareText("abc", "ABC"), 0);
  EXPECT_NE(CompareText("á", "Á"), 0);  // ASCII folding only
  EXPECT_TRUE(SameText("Name", "NAME"));
  EXPECT_FALSE(SameText("Name", "NAMES"));
  EXPECT_LT(CompareText("ab", "abc"), 0);
}

TEST(AnsiStrings, HungarianOrder) {
  // Each word must sort after the one before it. An accented letter is a
  // letter of its own, right after its base letter.
  const std::vector<std::string> ordered = {
      "!", "1", "9", "a", "A", "á", "Á", "áb", "b", "cz", "é", "f", "o", "ó", "ö", "Ö", "ő", "p",
      "u", "ú", "ü", "ű", "v", "z", "ž"};
  // Each neighbouring pair is checked, so the list pins down a full order, including "a" before
  // "A" for the case-sensitive compare.
  for (std::size_t i = 1; i < ordered.size(); ++i)
    EXPECT_LT(AnsiCompareStr(ordered[i - 1], ordered[i]), 0) << ordered[i - 1] << " < " << ordered[i];
  EXPECT_EQ(AnsiCompareText("Árvíztűrő", "árvíztűrő"), 0);
  EXPECT_TRUE(AnsiSameText("TÜKÖR", "tükör"));
  EXPECT_FALSE(AnsiSameText("tükör", "tukor"));
  EXPECT_LT(AnsiCompareText("Ötödik", "Pál"), 0);
  EXPECT_GT(AnsiCompareText("Zsolt", "Ábel"), 0);
}

TEST(AnsiStrings, SubstringsClampAsTheClassLibrary) {
  struct Case { const char* S; int Index, Count; const char* Expected; };
  // Positions are 1-based. Copy("abcdef", 2, 3) starts at "b" and gives "bcd", and index 0 acts as
  // 1. A count past the end stops at the end, while an index past the end or a count of zero or
  // less gives "".
  const Case cases[] = {{"abcdef", 2, 3, "bcd"}, {"abcdef", 0, 2, "ab"}, {"abcdef", 5, 10, "ef"},
                        {"abcdef", 7, 1, ""},    {"abcdef", 1, 0, ""},  {"abcdef", 1, -1, ""}};
  for (const auto& c : cases) EXPECT_EQ(Copy(c.S, c.Index, c.Count), c.Expected) << c.S << " " << c.Index;
  // Pos gives a 1-based place, or 0 when there is no match or the needle is empty.
  EXPECT_EQ(Pos("cd", "abcdcd"), 3);
  // The third argument is where the search starts: from 4 the "cd" at 3 is skipped, so the result
  // is 5.
  EXPECT_EQ(Pos("cd", "abcdcd", 4), 5);
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(Pos("x", "abc"), 0);
  std::string s = "abcdef";
  // Delete removes 2 characters from position 2, so "bc" goes. Insert at 2 goes before the second
  // character, and a position past the end appends.
  Delete(s, 2, 2);
  EXPECT_EQ(s, "adef");
  Insert("XY", s, 2);
  EXPECT_EQ(s, "aXYdef");
  Insert("!", s, 99);
  EXPECT_EQ(s, "aXYdef!");
  EXPECT_EQ(StringOfChar('-', 3), "---");
  EXPECT_EQ(StringOfChar('-', -1), "");
}

TEST(AnsiStrings, TrimReplaceAndQuotes) {
  // Every byte up to space is trimmed, control bytes such as 0x01 too.
  EXPECT_EQ(Trim(" \t\r\nabc \x01"), "abc");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(StringReplace("aXbxc", "x", "-", {rfReplaceAll}), "aXb-c");
  EXPECT_EQ(StringReplace("aXbxc", "x", "-", {rfReplaceAll, rfIgnoreCase}), "a-b-c");
  // With rfIgnoreCase, the accented pattern also matches its other case, "Á".
  EXPECT_EQ(StringReplace("aábÁ", "á", "e", {rfReplaceAll, rfIgnoreCase}), "aebe");
  // Without rfReplaceAll, only the first match is replaced.
  EXPECT_EQ(StringReplace("xxx", "x", "y", {}), "yxx");
  EXPECT_EQ(StringReplace("abc", "", "y", {rfReplaceAll}), "abc");
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
  // Dequoting stops at the closing quote and drops the rest. An unclosed or unquoted text comes
  // back whole.
  EXPECT_EQ(AnsiDequotedStr("'ab' cd", '\''), "ab");
  EXPECT_EQ(AnsiDequotedStr("'abc", '\''), "'abc");
  EXPECT_EQ(AnsiDequotedStr("abc", '\''), "abc");
  EXPECT_EQ(AnsiDequotedStr("''", '\''), "");
}

}  // namespace
}  // namespace vx
