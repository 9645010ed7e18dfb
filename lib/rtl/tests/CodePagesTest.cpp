#include <gtest/gtest.h>

#include <string>

#include "rtl/CodePages.h"
#include "rtl/TextConv.h"

namespace vx {
namespace {

std::string U8(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }

struct HungarianLetter {
  const char8_t* Utf8;
  unsigned char Ansi;  // code page 1250
  unsigned char Oem;   // code page 852
};

const HungarianLetter kLetters[] = {
    {u8"á", 0xE1, 0xA0}, {u8"Á", 0xC1, 0xB5}, {u8"é", 0xE9, 0x82}, {u8"É", 0xC9, 0x90},
    {u8"í", 0xED, 0xA1}, {u8"Í", 0xCD, 0xD6}, {u8"ó", 0xF3, 0xA2}, {u8"Ó", 0xD3, 0xE0},
    {u8"ö", 0xF6, 0x94}, {u8"Ö", 0xD6, 0x99}, {u8"ő", 0xF5, 0x8B}, {u8"Ő", 0xD5, 0x8A},
    {u8"ú", 0xFA, 0xA3}, {u8"Ú", 0xDA, 0xE9}, {u8"ü", 0xFC, 0x81}, {u8"Ü", 0xDC, 0x9A},
    {u8"ű", 0xFB, 0xFB}, {u8"Ű", 0xDB, 0xEB},
};

TEST(CodePages, EveryHungarianLetterThroughBothTablesAndBack) {
  for (const auto& l : kLetters) {
    const std::string utf8 = U8(l.Utf8);
    const std::string ansi(1, static_cast<char>(l.Ansi)), oem(1, static_cast<char>(l.Oem));
    SCOPED_TRACE(utf8);
    EXPECT_EQ(AnsiToUtf8(ansi), utf8);
    EXPECT_EQ(Utf8ToAnsi(utf8), ansi);
    EXPECT_EQ(OemToUtf8(oem), utf8);
    EXPECT_EQ(Utf8ToOem(utf8), oem);
    EXPECT_EQ(CharToOem(ansi), oem);
    EXPECT_EQ(OemToChar(oem), ansi);
    EXPECT_EQ(CodePageToUtf8(ansi, TCodePage::iso8859_2).empty(), false);
    EXPECT_EQ(Utf8ToCodePage(utf8, TCodePage::iso8859_2).size(), 1u);
    EXPECT_EQ(Utf16ToAnsi(AnsiToUtf16(ansi)), ansi);
  }
}

TEST(CodePages, Iso88592DiffersFrom1250WhereItShould) {
  // Š is 0x8A in 1250 and 0xA9 in ISO-8859-2; ő is 0xF5 in both.
  EXPECT_EQ(Utf8ToCodePage(U8(u8"Šő"), TCodePage::iso8859_2), "\xA9\xF5");
  EXPECT_EQ(CodePageToUtf8("\xA9\xF5", TCodePage::iso8859_2), U8(u8"Šő"));
}

TEST(CodePages, EveryByteSurvivesTheRoundTripThroughUnicode) {
  for (TCodePage page : {TCodePage::cp1250, TCodePage::cp852, TCodePage::iso8859_2}) {
    for (int b = 0; b < 256; ++b) {
      unsigned char back = 0;
      ASSERT_TRUE(UnicodeToCodePage(page, CodePageToUnicode(page, static_cast<unsigned char>(b)), back)) << b;
      EXPECT_EQ(back, b);
    }
  }
}

TEST(CodePages, OemToAnsiUsesLookAlikesForBoxDrawing) {
  // │ ─ ┌ ║ ═ ╔ in code page 852.
  EXPECT_EQ(OemToChar("\xB3\xC4\xDA\xBA\xCD\xC9"), "|-+|-+");
  EXPECT_EQ(OemToChar("\xB0\xDB\xFE"), "###");  // shades and blocks
  EXPECT_EQ(OemToChar("\x9E"), "\xD7");           // × is in both
  // 1250 characters that 852 lacks: typographic signs take a plain look-alike,
  // the bytes 1250 leaves undefined become "?".
  EXPECT_EQ(CharToOem("\x84\x93\x96\x89\x99\x81"), "\"\"-%T?");
  // ASCII and control bytes pass unchanged.
  EXPECT_EQ(CharToOem("AZaz09\r\n"), "AZaz09\r\n");
  EXPECT_EQ(OemToChar("AZaz09\r\n"), "AZaz09\r\n");
}

TEST(CodePages, BufferFormsConvertInPlace) {
  char buf[] = "\xA0rv\xA1zt\xFBr\x8B t\x81k\x94rf\xA3r\xA2g\x82p";
  OemToCharBuff(buf, buf, sizeof buf - 1);
  EXPECT_EQ(std::string(buf), "árvíztűrő tükörfúrógép");
  CharToOemBuff(buf, buf, sizeof buf - 1);
  EXPECT_EQ(std::string(buf), "\xA0rv\xA1zt\xFBr\x8B t\x81k\x94rf\xA3r\xA2g\x82p");
}

TEST(CodePages, MissingCharactersAndBadUtf8BecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToAnsi(U8(u8"a€b")), "a\x80" "b");   // the euro sign is in 1250
  EXPECT_EQ(Utf8ToAnsi(std::string("a\xE6\xBC\xA2" "b")), "a?b");
  EXPECT_EQ(Utf8ToAnsi(std::string("a\xF0\x9F\x98\x80" "b")), "a?b");
  EXPECT_EQ(Utf8ToAnsi(std::string("a\xC3") + "b"), "a?b");        // cut sequence
  EXPECT_EQ(Utf8ToAnsi(std::string("\xC0\xAF")), "??");            // overlong "/"
  EXPECT_EQ(Utf8ToAnsi(std::string("\xED\xA0\x80")), "???");       // surrogate
  EXPECT_EQ(Utf8ToOem(U8(u8"€")), "?");                            // 852 lacks the euro sign
}

// What the user types is taken only as a whole: every character in code
// page 1250, or nothing (the "?" form would lose the letters and act as a
// wildcard).
TEST(CodePages, ATextIsTakenExactlyOrNotAtAll) {
  const struct {
    std::u16string Typed;
    bool Taken;
    std::string Ansi;
  } Cases[] = {
      {u"C:\\src\\*.txt", true, "C:\\src\\*.txt"},     // wildcards typed as such
      {u"\u0150r \u20AC\u2013", true, "\xD5r \x80\x96"},  // Őr €–
      {u"", true, ""},
      {u"C:\\src\\\u0395\u03BB", false, "keep"},          // Greek
      {u"a\xD83D\xDE00", false, "keep"},                    // outside the basic plane
      {u"a\xD800", false, "keep"},                          // a lone surrogate
  };
  for (const auto& C : Cases) {
    std::string Ansi = "keep";
    EXPECT_EQ(TryUtf16ToAnsi(C.Typed, Ansi), C.Taken) << C.Ansi;
    EXPECT_EQ(Ansi, C.Ansi);
  }
}

// Names of the disk that code page 1250 cannot hold are shown so that they
// still read as what they are, never as another name's "?" form; a letter
// so written out is recognised as one.
TEST(CodePages, DiskNamesForDisplayAndTheFirstBadUtf8Byte) {
  struct Case {
    std::string Disk, Shown;
    size_t BadAt;
    bool WrittenOut;
  } cases[] = {
      {U8(u8"árvíztűrő.txt"), "árvíztűrő.txt", std::string::npos, false},  // the literal is code page 1250
      {U8(u8"Отчет.txt"), "<U+041E><U+0442><U+0447><U+0435><U+0442>.txt", std::string::npos, true},
      {U8(u8"a😀"), "a<U+1F600>", std::string::npos, true},
      {"caf\xE9.txt", "caf<xE9>.txt", 3, false},              // Latin-1, not UTF-8
      {"a\xC3", "a<xC3>", 1, false},                           // cut sequence
      {"ok\xC0\xAF", "ok<xC0><xAF>", 2, false},               // overlong "/"
      {"\xED\xA0\x80", "<xED><xA0><x80>", 0, false},          // surrogate
      {"??.txt", "??.txt", std::string::npos, false},
      {"<U+41>.txt", "<U+41>.txt", std::string::npos, false},  // too few digits to be written out
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileNameForDisplay(c.Disk), c.Shown) << c.Shown;
    EXPECT_EQ(HoldsWrittenOutCharacter(c.Shown), c.WrittenOut) << c.Shown;
    EXPECT_EQ(InvalidUtf8Offset(c.Disk), c.BadAt) << c.Shown;
  }
}

TEST(CodePages, UnicodeBetweenItsEncodingForms) {
  // Literals of char32_t and char16_t are spelt as code points: the build's
  // execution character set is code page 1250.
  const std::u32string Points{0x151, 0x20AC, 0x1F600};                  // ő € and an emoji
  const std::u16string Units{0x151, 0x20AC, 0xD83D, 0xDE00};
  EXPECT_EQ(Utf8ToUtf32(U8(u8"ő€") + "\xF0\x9F\x98\x80"), Points);
  EXPECT_EQ(Utf8ToUtf32(std::string("a\xC0\xAF\xC3")), (std::u32string{'a', '?', '?', '?'}));  // overlong, then cut
  EXPECT_EQ(Utf16ToUtf32(Units), Points);
  EXPECT_EQ(Utf16ToUtf32(std::u16string{'a', 0xD800, 'b', 0xDC00}), (std::u32string{'a', 0xD800, 'b', 0xDC00}))
      << "lone surrogates stay as their own codes";
  EXPECT_EQ(Utf32ToUtf16(Points), Units);
  EXPECT_EQ(Utf32ToUtf8(Points), U8(u8"ő€") + "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace vx
