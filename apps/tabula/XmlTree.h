// The XML document of the XML export: elements with text and attributes,
// built in program text (code page 1250) and saved with its declaration in
// the declared encoding, its nodes indented.
//
// Encodings: UTF-8 (also when none is declared), windows-1250, ISO-8859-2
// and UTF-16 (little-endian, with its byte order mark), names without regard
// to case. A character the declared encoding lacks is written as a character
// reference. The file holds exactly the data: a value with a control
// character that XML cannot hold, or (in windows-1250) a byte that code page
// leaves undefined (0x81, 0x83, 0x88, 0x90, 0x98), is refused with EXmlExport
// naming its element; so are any other declared encoding and a name that is
// not an XML name.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rtl/Exceptions.h"

namespace vx {

VX_DECLARE_EXCEPTION(EXmlExport, Exception);

class TXmlElement {
 public:
  TXmlElement(std::string Name, TXmlElement* Parent) : FName(std::move(Name)), FParent(Parent) {}

  const std::string& Name() const { return FName; }
  TXmlElement* Parent() const { return FParent; }
  const std::string& Text() const { return FText; }
  void SetText(const std::string& Value) { FText = Value; }
  // Sets (or replaces) an attribute, keeping the order of first setting.
  void SetAttribute(const std::string& Name, const std::string& Value);
  const std::vector<std::pair<std::string, std::string>>& Attributes() const { return FAttributes; }
  // The attribute's value, or nullptr.
  const std::string* Attribute(const std::string& Name) const;
  // Appends a child element (the name is checked by the document's writer).
  TXmlElement* AddChild(const std::string& Name);
  const std::vector<std::unique_ptr<TXmlElement>>& Children() const { return FChildren; }
  // The namespace URI bound to Prefix ("" for the default namespace) on this
  // element or an ancestor; nullptr when none is.
  const std::string* LookupNamespace(const std::string& Prefix) const;

 private:
  std::string FName;
  TXmlElement* FParent;
  std::string FText;
  std::vector<std::pair<std::string, std::string>> FAttributes;
  std::vector<std::unique_ptr<TXmlElement>> FChildren;
};

class TXmlDocument {
 public:
  std::string Version = "1.0";
  std::string Encoding;  // empty: none declared (UTF-8)

  TXmlElement* Root() const { return FRoot.get(); }
  // The root element; raises EXmlExport when the document has one already.
  TXmlElement* CreateRoot(const std::string& Name);
  // The document's bytes in its encoding, lines ended by CR LF.
  std::string SaveToString() const;

 private:
  std::unique_ptr<TXmlElement> FRoot;
};

// Whether Name is an XML name (letters, digits, ".", "-", "_", ":", not
// starting with a digit, ".", "-"; the letters of code page 1250 outside
// ASCII allowed, but not its signs such as the multiplication and division
// signs).
bool IsXmlName(const std::string& Name);

}  // namespace vx
