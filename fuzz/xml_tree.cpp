// The XML export's document, built from the input's lines ("<name" opens a
// child, "/" closes it, "@name=value" sets an attribute, "#text" adds text;
// "\n" and "\r" in a value are line breaks), saved in every encoding the
// writer offers. What the writer accepts must be a document that an XML
// reader takes in its declared encoding, with the names (XML names by the
// XML 1.0 productions), the attributes and the leaf elements' text that were
// put in.
#include <string>

#include "FuzzSupport.h"
#include "FuzzXml.h"
#include "rtl/TextConv.h"
#include "tabula/XmlTree.h"

using namespace vx;

namespace {

std::string Unescape(std::string_view S) {
  std::string Out;
  for (size_t I = 0; I < S.size(); ++I) {
    if (S[I] == '\\' && I + 1 < S.size() && (S[I + 1] == 'n' || S[I + 1] == 'r')) {
      Out += S[++I] == 'n' ? '\n' : '\r';
    } else {
      Out += S[I];
    }
  }
  return Out;
}

void Build(TXmlDocument& Doc, std::string_view Input) {
  TXmlElement* At = nullptr;
  size_t Pos = 0;
  while (Pos <= Input.size()) {
    size_t End = Input.find('\n', Pos);
    if (End == std::string_view::npos) End = Input.size();
    const std::string_view Line = Input.substr(Pos, End - Pos);
    Pos = End + 1;
    if (Line.empty()) continue;
    const std::string Rest = Unescape(Line.substr(1));
    switch (Line[0]) {
      case '<':
        At = At ? At->AddChild(Rest) : Doc.Root() ? nullptr : Doc.CreateRoot(Rest);
        break;
      case '/':
        At = At ? At->Parent() : nullptr;
        break;
      case '@':
        if (At) {
          const size_t Eq = Rest.find('=');
          At->SetAttribute(Rest.substr(0, Eq), Eq == std::string::npos ? std::string() : Rest.substr(Eq + 1));
        }
        break;
      case '#':
        if (At) At->SetText(At->Text() + Rest);
        break;
    }
    if (!At && Doc.Root()) return;
  }
}

// What a reader makes of text: line ends as LF, the controls that XML cannot
// hold as "?" (the writer's rule), in UTF-8; in attributes every blank a space.
std::string AsRead(const std::string& Ansi, bool Attribute) {
  std::string T;
  for (size_t I = 0; I < Ansi.size(); ++I) {
    const auto C = static_cast<unsigned char>(Ansi[I]);
    if (C == '\r' && I + 1 < Ansi.size() && Ansi[I + 1] == '\n') continue;
    if (C == '\r' || C == '\n' || C == '\t')
      T += Attribute ? ' ' : C == '\r' ? '\n' : static_cast<char>(C);
    else if (C < 0x20)
      T += '?';
    else
      T += static_cast<char>(C);
  }
  return AnsiToUtf8(T);
}

void Compare(const TXmlElement& E, const pugi::xml_node& N, const std::string& Encoding) {
  if (AnsiToUtf8(E.Name()) != N.name()) fuzz::XmlFinding("an element's name reads back otherwise", Encoding);
  if (!fuzz::IsXmlNameUtf8(N.name())) fuzz::XmlFinding("an element's name is no XML name", Encoding);
  for (const auto& [Name, Value] : E.Attributes()) {
    const pugi::xml_attribute A = N.attribute(AnsiToUtf8(Name).c_str());
    if (!A) fuzz::XmlFinding("an attribute is missing", Encoding);
    if (!fuzz::IsXmlNameUtf8(A.name())) fuzz::XmlFinding("an attribute's name is no XML name", Encoding);
    if (AsRead(Value, true) != A.value()) fuzz::XmlFinding("an attribute's value reads back otherwise", Encoding);
  }
  if (E.Children().empty() && AsRead(E.Text(), false) != N.child_value())
    fuzz::XmlFinding("an element's text reads back otherwise", Encoding);
  pugi::xml_node Child = N.first_child();
  for (const auto& C : E.Children()) {
    while (Child && Child.type() != pugi::node_element) Child = Child.next_sibling();
    if (!Child) fuzz::XmlFinding("an element is missing", Encoding);
    Compare(*C, Child, Encoding);
    Child = Child.next_sibling();
  }
}

void Check(const std::string& Bytes, const TXmlElement* Root, const std::string& Encoding) {
  if (!Root) return;  // a declaration alone: no document for a reader
  pugi::xml_document Doc;
  fuzz::ReadWrittenXml(Bytes, Encoding, Doc);
  Compare(*Root, Doc.document_element(), Encoding);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  for (const char* Encoding : {"", "windows-1250", "ISO-8859-2", "UTF-16"}) {
    TXmlDocument Doc;
    Doc.Encoding = Encoding;
    fuzz::Expect([&] {
      Build(Doc, fuzz::AsText(Data, Size));
      Check(Doc.SaveToString(), Doc.Root(), Encoding);
    });
  }
  return 0;
}
