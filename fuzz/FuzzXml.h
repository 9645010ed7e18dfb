// What a reader needs of an XML file that a writer produced: no byte that
// its declared encoding leaves undefined (windows-1250 has five) and a
// well-formed document in that encoding. Anything else is a finding.
#pragma once

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "rtl/CodePages.h"
#include "rtl/TextConv.h"

namespace vx::fuzz {

[[noreturn]] inline void XmlFinding(const char* What, const std::string& Encoding) {
  std::fprintf(stderr, "fuzz: %s (%s)\n", What, Encoding.c_str());
  std::abort();
}

// Parses Bytes written in Encoding ("" or "UTF-8", "windows-1250",
// "ISO-8859-2", "UTF-16": the names compared without case) into Doc.
inline void ReadWrittenXml(const std::string& Bytes, const std::string& Encoding, pugi::xml_document& Doc) {
  std::string Utf8 = Bytes;
  pugi::xml_encoding As = pugi::encoding_utf8;
  const std::string E = [&] {
    std::string U;
    for (char C : Encoding) U += static_cast<char>(C >= 'a' && C <= 'z' ? C - 32 : C);
    return U;
  }();
  if (E == "WINDOWS-1250" || E == "ISO-8859-2") {
    const TCodePage Page = E == "WINDOWS-1250" ? TCodePage::cp1250 : TCodePage::iso8859_2;
    for (unsigned char B : Bytes) {
      const char32_t U = CodePageToUnicode(Page, B);
      if (U >= 0x80 && U < 0xA0) XmlFinding("a byte the encoding leaves undefined", Encoding);
    }
    Utf8 = CodePageToUtf8(Bytes, Page);
  } else if (E == "UTF-16") {
    As = pugi::encoding_utf16_le;
  }
  const pugi::xml_parse_result R = Doc.load_buffer(Utf8.data(), Utf8.size(), pugi::parse_default, As);
  if (!R) XmlFinding(R.description(), Encoding);
}

}  // namespace vx::fuzz
