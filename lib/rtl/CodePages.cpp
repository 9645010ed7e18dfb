/*
 * Maps single bytes between three code pages and Unicode through forward tables from an included
 * file. Reverse tables are built once, on the first call of ReverseOf, and each is a flat array
 * indexed by code point. ANSI/OEM conversion is a plain per-byte lookup in two 256-entry tables,
 * and the string and buffer forms loop over that.
 */
#include "rtl/CodePages.h"

#include <array>

namespace vx {
namespace {

#include "rtl/CodePageTables.inc"

const char32_t* TableOf(TCodePage Page) {
  switch (Page) {
    case TCodePage::cp1250: return kCp1250ToUnicode;
    case TCodePage::cp852: return kCp852ToUnicode;
    case TCodePage::iso8859_2: return kIso88592ToUnicode;
  }
  // This is reached only for a value outside the three enumerators, which falls back to the 1250
  // table.
  return kCp1250ToUnicode;
}

// Reverse lookup: the code points of the three pages lie below U+2600, so a
// flat table per page answers in one step.
constexpr char32_t kReverseLimit = 0x2600;

struct ReverseTable {
  // The int16_t type holds every byte value 0..255 plus the -1 marker. Each table has 0x2600
  // entries.
  std::array<int16_t, kReverseLimit> Byte;  // -1 where the page lacks the code point
  explicit ReverseTable(const char32_t* forward) {
    Byte.fill(-1);
    // The walk runs from byte 255 down to 0, so when two bytes decode to the same code point, the
    // lower byte is written last and becomes the reverse answer.
    for (int b = 255; b >= 0; --b)
      if (forward[b] < kReverseLimit) Byte[forward[b]] = static_cast<int16_t>(b);
  }
};

const ReverseTable& ReverseOf(TCodePage Page) {
  // These function-local statics are built on the first call. The language initializes them once,
  // even when the first calls arrive from several threads.
  static const ReverseTable r1250(kCp1250ToUnicode), r852(kCp852ToUnicode), riso(kIso88592ToUnicode);
  switch (Page) {
    case TCodePage::cp852: return r852;
    case TCodePage::iso8859_2: return riso;
    default: return r1250;
  }
}

}  // namespace

char32_t CodePageToUnicode(TCodePage Page, unsigned char Byte) { return TableOf(Page)[Byte]; }

bool UnicodeToCodePage(TCodePage Page, char32_t CodePoint, unsigned char& Byte) {
  // The limit check comes before indexing, because the array has exactly kReverseLimit entries.
  if (CodePoint >= kReverseLimit) return false;
  int16_t b = ReverseOf(Page).Byte[CodePoint];
  if (b < 0) return false;
  Byte = static_cast<unsigned char>(b);
  return true;
}

// The cast to unsigned char turns bytes 0x80..0xFF into indices 128..255 rather than negative
// ones.
char CharToOemChar(char Ansi) { return static_cast<char>(kAnsiToOem[static_cast<unsigned char>(Ansi)]); }
char OemToCharChar(char Oem) { return static_cast<char>(kOemToAnsi[static_cast<unsigned char>(Oem)]); }

void CharToOemBuff(const char* Source, char* Dest, std::size_t Count) {
  // Each byte is read before the same position is written, so Dest may equal Source.
  for (std::size_t i = 0; i < Count; ++i) Dest[i] = CharToOemChar(Source[i]);
}

void OemToCharBuff(const char* Source, char* Dest, std::size_t Count) {
  for (std::size_t i = 0; i < Count; ++i) Dest[i] = OemToCharChar(Source[i]);
}

std::string CharToOem(std::string_view Ansi) {
  // The output has the input's length. Empty input gives an empty string.
  std::string out(Ansi.size(), '\0');
  CharToOemBuff(Ansi.data(), out.data(), Ansi.size());
  return out;
}

std::string OemToChar(std::string_view Oem) {
  std::string out(Oem.size(), '\0');
  OemToCharBuff(Oem.data(), out.data(), Oem.size());
  return out;
}

}  // namespace vx
