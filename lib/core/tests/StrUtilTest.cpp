/*
 * Checks the string helpers of core/StrUtil.h: padding and cutting, positional searches, tokens
 * and words, yes/no and number texts, Hungarian character conversion, raw buffer searches, and
 * splitting a command line into program and parameters. Positions are 1-based, and 0 means not
 * found, except for the buffer searches, which give 0-based offsets. Most tests run a table of
 * cases and label each failure with the case's name or input.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/StrUtil.h"
#include "rtl/DateTime.h"

namespace vx {
namespace {

TEST(StrUtil, PaddingAndCutting) {
  // PadL keeps the first N characters and PadR the last N. Fill is added only in whole copies, so
  // "a" to 4 with "xy" has room for one copy and gives "xya". PadC splits the gap with the larger
  // half at the end: "ab" to 5 gives "*ab**". When cutting, it removes more from the end. With
  // "xyz" and a two-place left gap it puts "yz" on the left.
  struct Case {
    const char* Name;
    std::string Got, Expected;
  };
  // RightStr gives "" when N exceeds the length, while LeftStr and RightChars return the whole
  // string. MidStr clamps From into 1..length (9 on "abc" reads "c") but gives "" when From plus
  // the count runs past the end. ReplaceRange stops at the end of the string. ZeroPadInt pads the
  // whole text, sign included, giving "0-5". Both trims strip only spaces.
  const Case cases[] = {
      {"PadL cuts to the first N", PadLStr("abcdef", 3, " "), "abc"},
      {"PadR cuts to the last N", PadRStr("abcdef", 3, " "), "def"},
      {"PadL whole copies only", PadLStr("a", 4, "xy"), "xya"},
      {"PadR whole copies", PadRStr("a", 5, "xy"), "axyxy"},
      {"PadL exact with one char", PadLStr("7", 3, "0"), "007"},
      {"PadL empty fill", PadLStr("a", 4, ""), "a"},
      {"PadL N 0", PadLStr("abc", 0, " "), ""},
      {"PadR N negative", PadRStr("abc", -2, " "), ""},
      {"PadC grows end first", PadCStr("ab", 5, "*"), "*ab**"},
      {"PadC cuts end first", PadCStr("abcdef", 3, " "), "bcd"},
      {"PadC long fill cut by PadR", PadCStr("ab", 7, "xyz"), "yzabxyz"},
      {"PadC empty fill", PadCStr("ab", 5, ""), "ab"},
      {"PadC N 0", PadCStr("ab", 0, "*"), ""},
      {"RightStr past length is empty", RightStr("abc", 5), ""},
      {"RightStr", RightStr("abc", 2), "bc"},
      {"RightStr 0", RightStr("abc", 0), ""},
      {"LeftStr past length", LeftStr("abc", 5), "abc"},
      {"RightChars past length", RightChars("abc", 5), "abc"},
      {"RightChars 0", RightChars("abc", 0), ""},
      {"MidStr runs past the end", MidStr("abc", 2, 5), ""},
      {"MidStr", MidStr("abc", 2, 2), "bc"},
      {"MidStr From below 1 clamps", MidStr("abc", -3, 2), "ab"},
      {"MidStr From past end clamps to last", MidStr("abc", 9, 1), "c"},
      {"MidStr negative count", MidStr("abc", 1, -1), ""},
      {"MidStr empty S", MidStr("", 1, 0), ""},
      {"ReplaceRange middle", ReplaceRange("abcdef", "XY", 2, 3), "aXYef"},
      {"ReplaceRange to the end", ReplaceRange("abcdef", "X", 4, 3), "abcX"},
      {"ReplaceRange past the end", ReplaceRange("abc", "X", 3, 9), "abX"},
      {"ReplaceRange at start", ReplaceRange("abc", "X", 1, 1), "Xbc"},
      {"ZeroPadInt", ZeroPadInt(7, 3), "007"},
      {"ZeroPadInt never cuts", ZeroPadInt(1234, 2), "1234"},
      {"ZeroPadInt zeros before the sign", ZeroPadInt(-5, 3), "0-5"},
      {"RepeatChar", RepeatChar('-', 3), "---"},
      {"RepeatChar negative", RepeatChar('-', -1), ""},
      {"RTrimStr spaces only", RTrimStr("  a \t "), "  a \t"},
      {"AllTrimStr keeps tabs", AllTrimStr("\t a \t"), "\t a \t"},
      {"AllTrimStr", AllTrimStr("  a b  "), "a b"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Got, c.Expected) << c.Name;
}

TEST(StrUtil, SearchingCountingAndReplacing) {
  struct Case {
    const char* Name;
    int Got, Expected;
  };
  // An EndPos of 0 means the whole string. An occurrence must end within EndPos, and a StartPos
  // below 1 counts as 1. Matches never overlap, so the second "aa" in "aaaa" is at 3. PosForward
  // folds only ASCII case. PosBackward counts from the end and ignores matches before StartPos, so
  // the second "b" from the end, at 2, is lost with StartPos 3.
  const Case cases[] = {
      {"PosNth 2nd", PosNth("a;b;c", ";", 2, 1, 0), 4},
      {"PosNth limited by EndPos", PosNth("a;b;c", ";", 2, 1, 3), 0},
      {"PosNth occurrence must fit the limit", PosNth("abcd", "cd", 1, 1, 3), 0},
      {"PosNth from StartPos", PosNth("a;b;c", ";", 1, 3, 0), 4},
      {"PosNth StartPos below 1", PosNth("a;b", ";", 1, -5, 0), 2},
      {"PosNth EndPos past length", PosNth("a;b", ";", 1, 1, 99), 2},
      {"PosNth N 0", PosNth("a;b", ";", 0, 1, 0), 0},
      {"PosNth empty Sub", PosNth("abc", "", 1, 1, 0), 0},
      {"PosNth case-sensitive", PosNth("abcABC", "B", 1, 1, 0), 5},
      {"PosNth no overlap", PosNth("aaaa", "aa", 2, 1, 0), 3},
      {"PosForward folds case", PosForward("abcABC", "B", 1, 1, 0), 2},
      {"PosForward keeps accents", PosForward("árvíz", "Á", 1, 1, 0), 0},
      {"PosBackward 1st from end", PosBackward("abcabc", "B", 1, 1, 0), 5},
      {"PosBackward 2nd from end", PosBackward("abcabc", "B", 2, 1, 0), 2},
      {"PosBackward no overlap", PosBackward("aaaa", "aa", 2, 1, 0), 1},
      {"PosBackward StartPos bound", PosBackward("abcabc", "b", 2, 3, 0), 0},
      {"PosBackward EndPos bound", PosBackward("abcabc", "bc", 1, 1, 5), 2},
      {"CountSubStr without overlap", CountSubStr("aaaa", "aa"), 2},
      {"CountSubStr case-sensitive", CountSubStr("aAa", "a"), 2},
      {"CountSubStr empty", CountSubStr("abc", ""), 0},
      {"CountChar", CountChar(';', "a;b;"), 2},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Got, c.Expected) << c.Name;

  // ReplaceAllText ignores ASCII case and ReplaceAllStr does not. Both scan left to right without
  // overlap, so "aaa" becomes "ba". An empty pattern changes nothing.
  EXPECT_EQ(ReplaceAllText("Abcabc", "B", "x"), "Axcaxc");
  EXPECT_EQ(ReplaceAllStr("Abcabc", "B", "x"), "Abcabc");
  EXPECT_EQ(ReplaceAllStr("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAllStr("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceAllText("~[A]~ és ~[a]~", "~[a]~", "1"), "1 és 1");
  EXPECT_EQ(ReplaceAllText("ÁB", "áb", "-"), "ÁB");  // accented letters compare as they stand
}

TEST(StrUtil, Tokens) {
  struct Case {
    const char* S;
    const char* Sep;
    int N;
    const char* Expected;
  };
  // N counts tokens from 1. A zero N, a token past the last separator and an empty token all give
  // "". A separator may be several characters long.
  const Case cases[] = {
      {"a;b;c", ";", 2, "b"},  {"a;b;c", ";", 3, "c"},  {"a;b;c", ";", 4, ""},
      {"a;b;", ";", 3, ""},    {"abc", ";", 1, "abc"},  {"abc", ";", 2, ""},
      {"x=1=2", "=", 2, "1"},  {"Caption;prog.exe", ";", 3, ""},
      {"a;b", ";", 0, ""},     {"", ";", 1, ""},        {";b", ";", 1, ""},
      {"a::b::c", "::", 3, "c"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExtractToken(c.S, c.Sep, c.N), c.Expected) << c.S << " #" << c.N;

  // pos moves past the word and one delimiter; at the end it stays at length plus one and the call
  // returns "".
  int pos = 1;
  EXPECT_EQ(ExtractNextWord("ab,cd", pos, CharSet{','}), "ab");
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(ExtractNextWord("ab,cd", pos, CharSet{','}), "cd");
  EXPECT_EQ(pos, 6);
  EXPECT_EQ(ExtractNextWord("ab,cd", pos, CharSet{','}), "");
  EXPECT_EQ(pos, 6);
  pos = 1;
  EXPECT_EQ(ExtractNextWord(",,x", pos, CharSet{','}), "");  // only one delimiter is skipped
  EXPECT_EQ(pos, 2);
}

TEST(StrUtil, BlanksSetsChoicesAndYesNo) {
  // Tabs count as blanks, and the empty string is blank.
  EXPECT_TRUE(IsBlank("\t \t "));
  EXPECT_TRUE(IsBlank(""));
  EXPECT_FALSE(IsBlank(" x"));
  EXPECT_TRUE(AllCharsInSet("", CharSet{'a'}));
  EXPECT_TRUE(AllCharsInSet("0110", CharSet{'0', '1'}));
  EXPECT_FALSE(AllCharsInSet("012", CharSet{'0', '1'}));
  EXPECT_EQ(ClampInt(5, 1, 3), 3);
  EXPECT_EQ(ClampInt(-1, 1, 3), 1);
  EXPECT_EQ(ClampInt(2, 1, 0), 0);  // Lo wins only when V is below it
  EXPECT_EQ(IntMax(-2, 3), 3);
  EXPECT_EQ(IntMin(-2, 3), -2);
  EXPECT_EQ(IfThenStr(false, "a", "b"), "b");
  EXPECT_EQ(IifInt(true, 1, 2), 1);

  // Only the whole text counts: a padded, zero-prefixed, one-letter or empty text is no.
  for (const char* yes : {"IGEN", "igen", "True", "yes", "1"}) EXPECT_TRUE(IsYesText(yes)) << yes;
  for (const char* no : {" 1", "01", "Y", "", "Igen "}) EXPECT_FALSE(IsYesText(no)) << no;
  EXPECT_EQ(YesNoText(true), "Igen");
  EXPECT_EQ(YesNoText(false), "Nem");
}

TEST(StrUtil, NumberTexts) {
  struct IntCase {
    const char* S;
    int Expected;
  };
  // ValInt skips leading blanks, reads "$" and "0x" as hexadecimal, and stops at the first other
  // character, so "+3 4" gives 3. Results wrap to 32 bits: 4294967297 is 2^32 + 1 and gives 1, and
  // -2147483649 gives 2147483647.
  const IntCase ints[] = {{"12abc", 12}, {"  -7", -7}, {"x", 0}, {"", 0}, {"$ff", 255}, {"0x10", 16},
                          {"+3 4", 3}, {"4294967297", 1}, {"-2147483649", 2147483647}};
  for (const auto& c : ints) EXPECT_EQ(ValInt(c.S), c.Expected) << c.S;
  struct FloatCase {
    const char* S;
    long double Expected;
  };
  // Comma and point both work as the decimal point. Reading stops at a foreign character, so
  // "-2,5e2x" gives -250, and a text with no number gives 0.
  const FloatCase floats[] = {{"1,5", 1.5L}, {"1.5", 1.5L}, {"-2,5e2x", -250.0L}, {"abc", 0.0L}, {" 3,", 3.0L}, {"", 0}};
  for (const auto& c : floats) EXPECT_EQ(ValFloat(c.S), c.Expected) << c.S;

  // Text after the date is ignored. An impossible date (February 30, month 13, day 0), non-digits
  // or a lone year give 0.
  EXPECT_EQ(DateFromYmdText("2008.12.31"), EncodeDate(2008, 12, 31));
  EXPECT_EQ(DateFromYmdText("2008-02-29 ignored"), EncodeDate(2008, 2, 29));
  for (const char* bad : {"2008.02.30", "2008.13.01", "2008.01.00", "abcd.ef.gh", "2008", ""})
    EXPECT_EQ(DateFromYmdText(bad), 0) << bad;
}

TEST(StrUtil, HungarianLettersAndTranslation) {
  // A character in the from-list that has no counterpart in the to-list is deleted.
  EXPECT_EQ(TranslateChars("abc", "b", ""), "ac");
  EXPECT_EQ(TranslateChars("abcb", "bb", "xy"), "axcx");  // the first occurrence decides
  // Every letter of the DOS table, then 0xC4 (a box-drawing line) that must pass.
  const std::string dos = "\xA0\xB5\x82\x90\xA1\xD6\xA2\xE0\x8B\x8A\xA3\xE9\xFB\xEB\x94\x99\x81\x9A\x93\x8F\x95\xC4";
  EXPECT_EQ(OemToAnsiHun(dos), "áÁéÉíÍóÓőŐúÚűŰöÖüÜŐÁÓ\xC4");
  EXPECT_EQ(OemToAnsiStr("\x93\x8A"), "ŐŐ");
  EXPECT_EQ(OemToAnsiHun("ABC 123"), "ABC 123");

  // Only ASCII letters and the Hungarian accented pairs change case; digits and other bytes pass
  // unchanged.
  EXPECT_EQ(HunUpperChar('a'), 'A');
  EXPECT_EQ(HunUpperChar('\xFB'), '\xDB');  // ű
  EXPECT_EQ(HunUpperChar('\xE4'), '\xE4');  // ä is not a Hungarian pair
  EXPECT_EQ(HunLowerChar('\xD5'), '\xF5');  // Ő
  EXPECT_EQ(HunLowerChar('1'), '1');
}

TEST(StrUtil, Buffers) {
  // off receives a 0-based offset: the first match forward, the last one backward. A match must
  // lie wholly within the given length. The failed forward search shows off being set to 0, and an
  // empty pattern never matches.
  const char buf[] = "ab\r\ncd\r\nef";
  int off = -1;
  EXPECT_TRUE(FindInBuffer(buf, "\r\n", 10, off));
  EXPECT_EQ(off, 2);
  EXPECT_TRUE(FindInBufferBack(buf, "\r\n", 10, off));
  EXPECT_EQ(off, 6);
  EXPECT_FALSE(FindInBuffer(buf, "\r\n", 3, off));  // the pair does not fit in 3 bytes
  EXPECT_EQ(off, 0);
  EXPECT_FALSE(FindInBufferBack(buf, "\r\n", 1, off));
  EXPECT_FALSE(FindInBuffer(buf, "", 10, off));
  // BufToStr copies exactly the count of bytes given, even where the buffer holds more.
  EXPECT_EQ(BufToStr(buf, 2), "ab");
  EXPECT_EQ(BufToStr(buf, 0), "");
}

TEST(StrUtil, ParseCommandLine) {
  struct Case {
    const char* Line;
    const char* Prog;
    const char* Params;
  };
  // Prog is the first item without its quotes. The parameters are joined with single blanks, and
  // one holding a blank, such as "xa by" or an unclosed run, comes back inside one pair of quotes.
  const Case cases[] = {
      {"\"C:\\Program Files\\x.exe\" -a \"b c\"", "C:\\Program Files\\x.exe", "-a \"b c\""},
      {"", "", ""},
      {"   \t ", "", ""},
      {"prog a\"\"b", "prog", "ab"},                       // an empty quoted run vanishes
      {"prog \"\" x", "prog", "x"},                        // so does a pair before a parameter
      {"\"\"prog  one\ttwo ", "prog", "one two"},          // controls separate, single blanks join
      {"p x\"a b\"y \"unclosed run", "p", "\"xa by\" \"unclosed run\""},
      {"árvíz tűrő", "árvíz", "tűrő"},                      // letters above 127 are no blanks
  };
  for (const Case& c : cases) {
    // Both outputs start non-empty, so the cases with empty results show that the call overwrites
    // them.
    std::string Prog = "x", Params = "y";
    ParseCommandLine(c.Line, Prog, Params);
    EXPECT_EQ(Prog, c.Prog) << c.Line;
    EXPECT_EQ(Params, c.Params) << c.Line;
  }
  // A NUL byte ends the line.
  std::string Prog, Params;
  ParseCommandLine(std::string_view("a b\0c", 5), Prog, Params);
  EXPECT_EQ(Params, "b");
}

}  // namespace
}  // namespace vx
