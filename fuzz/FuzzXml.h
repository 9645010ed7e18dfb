// What a reader needs of an XML file that a writer produced: no byte that
// its declared encoding leaves undefined (windows-1250 has five) and a
// well-formed document in that encoding. Anything else is a finding.
#pragma once

#include <pugixml.hpp>
#include <string>

#include "FuzzSupport.h"
#include "rtl/CodePages.h"
#include "rtl/TextConv.h"

namespace vx::fuzz {

[[noreturn]] inline void XmlFinding(const std::string& What, const std::string& Encoding) {
  Finding(What + " (" + Encoding + ")");
}

// Whether a name (UTF-8) is an XML name by the XML 1.0 productions.
inline bool IsXmlNameUtf8(const std::string& Name) {
  const std::u32string U = Utf8ToUtf32(Name);
  auto Start = [](char32_t C) {
    return C == ':' || C == '_' || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= 0xC0 && C <= 0xD6) ||
           (C >= 0xD8 && C <= 0xF6) || (C >= 0xF8 && C <= 0x2FF) || (C >= 0x370 && C <= 0x37D) ||
           (C >= 0x37F && C <= 0x1FFF) || (C >= 0x200C && C <= 0x200D) || (C >= 0x2070 && C <= 0x218F) ||
           (C >= 0x2C00 && C <= 0x2FEF) || (C >= 0x3001 && C <= 0xD7FF) || (C >= 0xF900 && C <= 0xFDCF) ||
           (C >= 0xFDF0 && C <= 0xFFFD) || (C >= 0x10000 && C <= 0xEFFFF);
  };
  auto Other = [](char32_t C) {
    return C == '-' || C == '.' || (C >= '0' && C <= '9') || C == 0xB7 || (C >= 0x300 && C <= 0x36F) ||
           (C >= 0x203F && C <= 0x2040);
  };
  if (U.empty() || !Start(U[0])) return false;
  for (char32_t C : U)
    if (!Start(C) && !Other(C)) return false;
  return true;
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
    // windows-1250 leaves five bytes undefined (mapped to the C1 controls of
    // their numbers); in ISO-8859-2 those are the C1 controls, which XML holds.
    for (unsigned char B : Bytes) {
      const char32_t U = CodePageToUnicode(Page, B);
      if (Page == TCodePage::cp1250 && U >= 0x80 && U < 0xA0)
        XmlFinding("a byte the encoding leaves undefined", Encoding);
    }
    Utf8 = CodePageToUtf8(Bytes, Page);
  } else if (E == "UTF-16") {
    As = pugi::encoding_utf16_le;
  }
  const pugi::xml_parse_result R = Doc.load_buffer(Utf8.data(), Utf8.size(), pugi::parse_default, As);
  if (!R) XmlFinding(R.description(), Encoding);
}

}  // namespace vx::fuzz
