/*
 * Converts text between single-byte code pages, UTF-8, UTF-16 and UTF-32, with code page 1250 as
 * the Ansi page and 852 as the OEM page. Decoding goes through NextUtf8, which rejects malformed,
 * overlong, surrogate and out-of-range sequences one byte at a time. Each rejected byte becomes
 * "?" or, in display names, a written-out byte. Encoding goes through AppendUtf8 and through
 * CodePageToUnicode and UnicodeToCodePage.
 */
#include "rtl/TextConv.h"

#include <cctype>

namespace vx {
namespace {

void AppendUtf8(std::string& out, char32_t cp) {
  // Uses 1 to 4 bytes depending on the code point's size: E9 gives C3 A9.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Lies above every code point, so it cannot clash with a decoded character.
constexpr char32_t kBad = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at s[i]; advances i. Returns kBad for a byte that
// does not start a valid, shortest-form sequence (i then moves by one).
char32_t NextUtf8(std::string_view s, std::size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  // Lead bytes 80..C1 give length 0 (continuation bytes or overlong two-byte leads). F5..FF fall
  // into the 3 branch but are refused by the next test.
  int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (len == 0 || c > 0xF4 || i + len > s.size()) {
    ++i;
    return kBad;
  }
  // Keeps the payload bits of the lead byte: for C3 A9 the lead gives 3, and the loop yields 3 <<
  // 6 | 29 hex = E9.
  char32_t cp = c & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return kBad;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Two-byte overlongs are already excluded by refusing the lead bytes C0 and C1.
  bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kBad;
  }
  i += len;
  return cp;
}

}  // namespace

std::string CodePageToUtf8(std::string_view Text, TCodePage Page) {
  std::string out;
  out.reserve(Text.size() + Text.size() / 4);
  // Each byte maps to one code point, so the output is at least as long as the input.
  for (char c : Text) AppendUtf8(out, CodePageToUnicode(Page, static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToCodePage(std::string_view Utf8, TCodePage Page) {
  std::string out;
  out.reserve(Utf8.size());
  for (std::size_t i = 0; i < Utf8.size();) {
    char32_t cp = NextUtf8(Utf8, i);
    unsigned char b;
    // A malformed byte, or a character the page lacks, gives one "?".
    out += (cp != kBad && UnicodeToCodePage(Page, cp, b)) ? static_cast<char>(b) : '?';
  }
  return out;
}

std::u32string Utf8ToUtf32(std::string_view Utf8) {
  std::u32string out;
  out.reserve(Utf8.size());
  for (std::size_t i = 0; i < Utf8.size();) {
    char32_t cp = NextUtf8(Utf8, i);
    out += cp == kBad ? U'?' : cp;
  }
  return out;
}

std::u32string Utf16ToUtf32(std::u16string_view Utf16) {
  std::u32string out;
  out.reserve(Utf16.size());
  for (std::size_t i = 0; i < Utf16.size(); ++i) {
    char32_t u = Utf16[i];
    // A high surrogate followed by a low one combines into one code point: D83D DE00 gives 1F600.
    // An unpaired surrogate is copied unchanged.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < Utf16.size() && Utf16[i + 1] >= 0xDC00 && Utf16[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (Utf16[++i] - 0xDC00);
    }
    out += u;
  }
  return out;
}

std::u16string Utf32ToUtf16(std::u32string_view Utf32) {
  std::u16string out;
  out.reserve(Utf32.size());
  for (char32_t u : Utf32) {
    // A value above FFFF becomes a surrogate pair: 1F600 gives D83D DE00.
    if (u > 0xFFFF) {
      u -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (u >> 10));
      out += static_cast<char16_t>(0xDC00 + (u & 0x3FF));
    } else {
      out += static_cast<char16_t>(u);
    }
  }
  return out;
}

std::size_t InvalidUtf8Offset(std::string_view Text) {
  for (std::size_t i = 0; i < Text.size();) {
    const std::size_t at = i;
    if (NextUtf8(Text, i) == kBad) return at;
  }
  // npos means the whole text is valid UTF-8.
  return std::string_view::npos;
}

std::string FileNameForDisplay(std::string_view DiskName) {
  static const char* const Hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(DiskName.size());
  for (std::size_t i = 0; i < DiskName.size();) {
    const std::size_t at = i;
    const char32_t cp = NextUtf8(DiskName, i);
    unsigned char b;
    if (cp == kBad) {
      const unsigned char bad = static_cast<unsigned char>(DiskName[at]);
      // An undecodable byte is shown as its hex value, so FF appears as "<xFF>".
      out += std::string("<x") + Hex[bad >> 4] + Hex[bad & 15] + ">";
    } else if (UnicodeToCodePage(TCodePage::cp1250, cp, b)) {
      out += static_cast<char>(b);
    } else {
      std::string digits;
      // Writes at least four hex digits, and more only as needed: 263A gives "<U+263A>" and 1F600
      // gives "<U+1F600>".
      for (char32_t v = cp; v != 0 || digits.size() < 4; v >>= 4) digits.insert(digits.begin(), Hex[v & 15]);
      out += "<U+" + digits + ">";
    }
  }
  return out;
}

bool HoldsWrittenOutCharacter(std::string_view Text) {
  // Recognises the "<U+" form that FileNameForDisplay writes: four to six hex digits followed by
  // ">".
  for (std::size_t at = Text.find("<U+"); at != std::string_view::npos; at = Text.find("<U+", at + 1)) {
    std::size_t end = at + 3;
    while (end < Text.size() && std::isxdigit(static_cast<unsigned char>(Text[end]))) ++end;
    const std::size_t digits = end - at - 3;
    if (digits >= 4 && digits <= 6 && end < Text.size() && Text[end] == '>') return true;
  }
  return false;
}

std::string AnsiToUtf8(std::string_view Ansi) { return CodePageToUtf8(Ansi, TCodePage::cp1250); }
std::string Utf8ToAnsi(std::string_view Utf8) { return Utf8ToCodePage(Utf8, TCodePage::cp1250); }
std::string OemToUtf8(std::string_view Oem) { return CodePageToUtf8(Oem, TCodePage::cp852); }
std::string Utf8ToOem(std::string_view Utf8) { return Utf8ToCodePage(Utf8, TCodePage::cp852); }

std::u16string AnsiToUtf16(std::string_view Ansi) {
  std::u16string out;
  out.reserve(Ansi.size());
  // Every code point of code page 1250 lies in the basic plane: one unit each.
  for (char c : Ansi) out += static_cast<char16_t>(CodePageToUnicode(TCodePage::cp1250, static_cast<unsigned char>(c)));
  return out;
}

namespace {

// Utf16 in code page 1250; a character the code page lacks becomes "?" and
// clears Exact.
std::string Utf16ToAnsi(std::u16string_view Utf16, bool& Exact) {
  std::string out;
  out.reserve(Utf16.size());
  for (std::size_t i = 0; i < Utf16.size(); ++i) {
    char16_t u = Utf16[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < Utf16.size() && Utf16[i + 1] >= 0xDC00 && Utf16[i + 1] <= 0xDFFF) {
      ++i;  // a character outside the basic plane: code page 1250 has none
      out += '?';
      Exact = false;
      continue;
    }
    unsigned char b;
    if (UnicodeToCodePage(TCodePage::cp1250, u, b)) {
      out += static_cast<char>(b);
    } else {
      out += '?';
      Exact = false;
    }
  }
  return out;
}

}  // namespace

std::string Utf16ToAnsi(std::u16string_view Utf16) {
  // The exactness flag is dropped, so characters the page lacks simply appear as "?".
  bool Exact = true;
  return Utf16ToAnsi(Utf16, Exact);
}

bool TryUtf16ToAnsi(std::u16string_view Utf16, std::string& Ansi) {
  bool Exact = true;
  std::string Converted = Utf16ToAnsi(Utf16, Exact);
  // On a lossy conversion, Ansi is left as it was and false is returned.
  if (Exact) Ansi = std::move(Converted);
  return Exact;
}

std::string Utf32ToUtf8(std::u32string_view Utf32) {
  std::string Out;
  for (char32_t C : Utf32) AppendUtf8(Out, C);
  return Out;
}

}  // namespace vx
