/*
 * Holds the element tree's methods and its writer. Each element owns its children through
 * unique_ptr and keeps a plain pointer to its parent, which LookupNamespace climbs. SaveToString
 * first picks the encoding from the Encoding field, then writes the declaration and the root
 * element recursively, two spaces per level and CR LF per line. Program text is read byte by byte
 * as code page 1250 and gathered as UTF-32 in TXmlOutput; only Bytes turns it into the declared
 * encoding, after names and values have been checked and characters the encoding lacks have become
 * numeric references.
 */
#include "tabula/XmlTree.h"

#include "rtl/AnsiStrings.h"
#include "rtl/CodePages.h"
#include "rtl/TextConv.h"

namespace vx {

// A linear search with exact, case-sensitive names: a present attribute keeps its position and
// gets the new value, and an absent one is appended.
void TXmlElement::SetAttribute(const std::string& Name, const std::string& Value) {
  for (auto& A : FAttributes) {
    if (A.first == Name) {
      A.second = Value;
      return;
    }
  }
  FAttributes.emplace_back(Name, Value);
}

const std::string* TXmlElement::Attribute(const std::string& Name) const {
  for (const auto& A : FAttributes)
    if (A.first == Name) return &A.second;
  return nullptr;
}

// The child is heap-allocated and owned by FChildren, so the pointer returned stays valid when the
// vector later grows.
TXmlElement* TXmlElement::AddChild(const std::string& Name) {
  FChildren.push_back(std::make_unique<TXmlElement>(Name, this));
  return FChildren.back().get();
}

// The nearest declaration wins. With xmlns:a="u1" on the root and xmlns:a="u2" on a child, looking
// up "a" from a grandchild gives "u2".
const std::string* TXmlElement::LookupNamespace(const std::string& Prefix) const {
  const std::string Name = Prefix.empty() ? std::string("xmlns") : "xmlns:" + Prefix;
  for (const TXmlElement* E = this; E != nullptr; E = E->FParent)
    if (const std::string* Uri = E->Attribute(Name)) return Uri;
  return nullptr;
}

TXmlElement* TXmlDocument::CreateRoot(const std::string& Name) {
  if (FRoot) throw EXmlExport("Az XML dokumentumnak már van gyökéreleme: " + FRoot->Name());
  FRoot = std::make_unique<TXmlElement>(Name, nullptr);
  return FRoot.get();
}

// Every byte must be a start character; a digit, "." or "-" is accepted only after the first byte,
// so "a-1" passes and "1a" and "-a" fail. Above 0x7F, 0xC0..0xFF except 0xD7 and 0xF7 is accepted,
// as are the single bytes listed.
bool IsXmlName(const std::string& Name) {
  if (Name.empty()) return false;
  for (std::size_t i = 0; i < Name.size(); ++i) {
    const auto c = static_cast<unsigned char>(Name[i]);
    const bool Start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
                       (c >= 0xC0 && c != 0xD7 && c != 0xF7) ||
                       c == 0x8A || c == 0x8C || c == 0x8D || c == 0x8E || c == 0x8F || c == 0x9A || c == 0x9C ||
                       c == 0x9D || c == 0x9E || c == 0x9F || c == 0xA3 || c == 0xA5 || c == 0xAA || c == 0xAF ||
                       c == 0xB3 || c == 0xB9 || c == 0xBA || c == 0xBC || c == 0xBE || c == 0xBF;
    const bool Other = (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!(Start || (i > 0 && Other))) return false;
  }
  return true;
}

namespace {

enum class TXmlEncoding { Utf8, Cp1250, Iso8859_2, Utf16 };

// The name is trimmed and upper-cased before comparing, so " utf-16" gives Utf16; an empty name
// means UTF-8.
TXmlEncoding EncodingOf(const std::string& Name) {
  const std::string N = UpperCase(Trim(Name));
  if (N.empty() || N == "UTF-8") return TXmlEncoding::Utf8;
  if (N == "WINDOWS-1250") return TXmlEncoding::Cp1250;
  if (N == "ISO-8859-2") return TXmlEncoding::Iso8859_2;
  if (N == "UTF-16") return TXmlEncoding::Utf16;
  throw EXmlExport("Nem támogatott XML kódolás: " + Name);
}

// Program text written in the document's encoding: escaped as markup needs
// (Quote: in an attribute), with character references for what the
// encoding lacks. The result is UTF-32 for the final encoding step.
class TXmlOutput {
 public:
  explicit TXmlOutput(TXmlEncoding Encoding) : FEncoding(Encoding) {}

  void Markup(const std::string& Ansi) { Append(Ansi, false, false); }
  // A value: Where names its element (or attribute) in the refusals.
  void Text(const std::string& Ansi, bool Quote, const std::string& Where) {
    CheckValue(Ansi, Where);
    Append(Ansi, true, Quote);
  }
  // Unlike a value, a name the encoding cannot hold is refused rather than written as a character
  // reference, because XML allows no reference inside a name.
  void Name(const std::string& Ansi) {
    if (!IsXmlName(Ansi)) throw EXmlExport("Hibás XML név: " + Ansi);
    for (char c : Ansi) {
      const char32_t U = CodePageToUnicode(TCodePage::cp1250, static_cast<unsigned char>(c));
      if (!Representable(U)) throw EXmlExport("Az XML név nem írható a dokumentum kódolásában: " + Ansi);
    }
    Append(Ansi, false, false);
  }

  // For UTF-16 the BOM FF FE comes first and each code unit is written low byte first: U+0151
  // becomes 0x51 0x01.
  std::string Bytes() const {
    switch (FEncoding) {
      case TXmlEncoding::Utf8:
        return Utf32ToUtf8(FText);
      case TXmlEncoding::Utf16: {
        std::string S = "\xFF\xFE";
        for (char16_t W : Utf32ToUtf16(FText)) {
          S += static_cast<char>(W & 0xFF);
          S += static_cast<char>(W >> 8);
        }
        return S;
      }
      default: {
        const TCodePage Page = FEncoding == TXmlEncoding::Cp1250 ? TCodePage::cp1250 : TCodePage::iso8859_2;
        std::string S;
        for (char32_t U : FText) {
          unsigned char B = '?';
          UnicodeToCodePage(Page, U, B);  // every character was checked before
          S += static_cast<char>(B);
        }
        return S;
      }
    }
  }

 private:
  bool Representable(char32_t U) const {
    // The Unicode encodings hold every character; a code page holds only those UnicodeToCodePage
    // can map.
    if (FEncoding == TXmlEncoding::Utf8 || FEncoding == TXmlEncoding::Utf16) return true;
    unsigned char B;
    return UnicodeToCodePage(FEncoding == TXmlEncoding::Cp1250 ? TCodePage::cp1250 : TCodePage::iso8859_2, U, B);
  }

  // A file for the tax authority holds exactly the data: a control
  // character that XML cannot hold, or (in windows-1250) a byte that code
  // page leaves undefined, is refused rather than changed.
  void CheckValue(const std::string& Ansi, const std::string& Where) const {
    for (char c : Ansi) {
      const auto b = static_cast<unsigned char>(c);
      // Tab, LF and CR pass, as do bytes from 0x20 up; the undefined-byte test applies only when
      // the declared encoding is windows-1250.
      if (b < 0x20 && c != '\t' && c != '\n' && c != '\r')
        throw EXmlExport("Az XML érték vezérlőkaraktert tartalmaz (" + ByteText(b) + "): " + Where);
      if (FEncoding == TXmlEncoding::Cp1250 && IsUndefinedInCp1250(b))
        throw EXmlExport("Az XML érték a windows-1250 kódolásban nem létező bájtot tartalmaz (" + ByteText(b) +
                         "): " + Where);
    }
  }
  static bool IsUndefinedInCp1250(unsigned char b) {
    // The code page's undefined bytes read as the C1 controls of their numbers.
    const char32_t U = CodePageToUnicode(TCodePage::cp1250, b);
    return U >= 0x80 && U <= 0x9F;
  }
  static std::string ByteText(unsigned char b) {
    static const char Digits[] = "0123456789ABCDEF";
    // The byte in two upper-case hex digits: 27 gives 1 and 11, so "0x1B".
    return std::string("0x") + Digits[b >> 4] + Digits[b & 15];
  }

  void Append(const std::string& Ansi, bool Escape, bool Quote) {
    for (char c : Ansi) {
      const auto b = static_cast<unsigned char>(c);
      // Escaping comes first, and the references it writes are plain ASCII, so they skip the
      // representability test below.
      if (Escape) {
        if (c == '&') { Literal("&amp;"); continue; }
        if (c == '<') { Literal("&lt;"); continue; }
        if (c == '>') { Literal("&gt;"); continue; }
        if (Quote && c == '"') { Literal("&quot;"); continue; }
      }
      const char32_t U = CodePageToUnicode(TCodePage::cp1250, b);
      // A character the code page lacks becomes a decimal reference: U+20AC in ISO-8859-2 is
      // written as "&#8364;".
      if (Representable(U))
        FText += U;
      else
        Literal("&#" + std::to_string(static_cast<unsigned long>(U)) + ";");
    }
  }
  void Literal(const std::string& Ascii) {
    // Only for ASCII text: each char is widened on its own, without a code page.
    for (char c : Ascii) FText += static_cast<char32_t>(c);
  }
  TXmlEncoding FEncoding;
  std::u32string FText;
};

// Depth 2 gives four spaces. An element with neither text nor children is closed with "/>"; one
// with only text stays on one line; with children, its text comes right after ">", each child on
// its own lines, and then the indented closing tag.
void WriteElement(TXmlOutput& Out, const TXmlElement& E, int Depth) {
  const std::string Indent(2 * Depth, ' ');
  Out.Markup(Indent + "<");
  // The name is checked again when the closing tag is written.
  Out.Name(E.Name());
  for (const auto& [Name, Value] : E.Attributes()) {
    Out.Markup(" ");
    Out.Name(Name);
    Out.Markup("=\"");
    Out.Text(Value, true, E.Name() + " elem " + Name + " attribútuma");
    Out.Markup("\"");
  }
  const auto& Children = E.Children();
  if (Children.empty() && E.Text().empty()) {
    Out.Markup("/>\r\n");
    return;
  }
  Out.Markup(">");
  Out.Text(E.Text(), false, E.Name() + " elem");
  if (!Children.empty()) {
    Out.Markup("\r\n");
    for (const auto& Child : Children) WriteElement(Out, *Child, Depth + 1);
    Out.Markup(Indent);
  }
  Out.Markup("</");
  Out.Name(E.Name());
  Out.Markup(">\r\n");
}

}  // namespace

std::string TXmlDocument::SaveToString() const {
  // The encoding is resolved first, so an unsupported encoding name is refused before anything is
  // written.
  TXmlOutput Out(EncodingOf(Encoding));
  Out.Markup("<?xml version=\"");
  // An empty Version is written as "1.0"; the encoding attribute is written trimmed and only when
  // it is not blank.
  Out.Text(Version.empty() ? std::string("1.0") : Version, true, "XML deklaráció (version)");
  Out.Markup("\"");
  if (!Trim(Encoding).empty()) {
    Out.Markup(" encoding=\"");
    Out.Text(Trim(Encoding), true, "XML deklaráció (encoding)");
    Out.Markup("\"");
  }
  Out.Markup("?>\r\n");
  // Without a root the result is the declaration alone.
  if (FRoot) WriteElement(Out, *FRoot, 0);
  return Out.Bytes();
}

}  // namespace vx
