/*
 * Reads XML bytes into a tree of TVxTreeDataNode values, writes the tree back as one UTF-8
 * document, and maps the published properties of any object onto a node and back. Loading runs
 * LoadFromFile or LoadFromStream into LoadXml, then PrepareEncoding (which checks the encoding or
 * converts it to UTF-8), then the pugixml parse, then ReadXmlNode recursing into the root. Saving
 * runs SaveToStream into WriteXmlNode, which checks every name and value before any byte reaches
 * the stream. Every value finds its tree through its collection's owner chain, or through
 * FTreeOutside for the root and for extracted values, and reports each change there. The tree sets
 * Modified and raises events, holding back update, insert and delete events while BeginUpdate is
 * open; loading and the destructor open an update around their bulk changes.
 */
#include "arkiva/VxTreeData.h"

#include <cctype>
#include <pugixml.hpp>

#include "core/StrUtil.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/DateTime.h"
#include "rtl/FileHandles.h"
#include "rtl/FileStream.h"
#include "rtl/Files.h"
#include "rtl/NumConv.h"
#include "rtl/StringStream.h"
#include "rtl/TextConv.h"
#include "rtl/TypInfo.h"

namespace vx {

namespace {

// Deeper documents and object graphs are refused: reading and freeing the
// tree recurse once per level.
constexpr int MaxDepth = 256;

std::string IntegerText(int Value) { return IntToStr(Value); }

// An XML name as the writer accepts it: a letter, "_" or ":" first, then
// also digits, "-" and "."; any letter outside ASCII counts as a letter.
bool IsXmlName(const std::string& Utf8) {
  // An empty name is refused, so a node left unnamed makes saving fail.
  if (Utf8.empty()) return false;
  for (size_t i = 0; i < Utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(Utf8[i]);
    const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
    // A character that cannot start a name passes only after the first position, and then only as
    // a digit, "-" or ".". For example, "a-1" passes, "1a" fails at index 0, and "a b" fails at
    // the space.
    if (!start && (i == 0 || !((c >= '0' && c <= '9') || c == '-' || c == '.'))) return false;
  }
  return true;
}

std::string CheckedXmlName(const std::string& Name) {
  // The check runs on the UTF-8 form, which is what reaches the file, while the message shows the
  // name as the program holds it.
  std::string utf8 = AnsiToUtf8(Name);
  if (!IsXmlName(utf8)) throw EXMLDocError("\"" + Name + "\" is not a valid XML name");
  return utf8;
}

// A document in UTF-8 must be UTF-8 throughout: the parser would take bad
// bytes as they come, and the tree would hold "?" in their place, which a
// later save would write back over the user's file.
void CheckUtf8(const std::string& Bytes) {
  const size_t bad = InvalidUtf8Offset(Bytes);
  if (bad == std::string::npos) return;
  static const char* const Hex = "0123456789ABCDEF";
  // Byte 0xE9 gives Hex[14] and Hex[9], so the message reads "the byte 0xE9 at offset …".
  const unsigned char byte = static_cast<unsigned char>(Bytes[bad]);
  throw EXMLDocError("The XML document is not valid UTF-8: the byte " + std::string("0x") + Hex[byte >> 4] +
                     Hex[byte & 15] + " at offset " + IntToStr(static_cast<int64_t>(bad)) +
                     " is not part of a UTF-8 character");
}

// The encoding that the document's byte-order mark or declaration names.
// Code pages 1250 and ISO-8859-2 are converted to UTF-8 here, since the
// parser reads only Unicode (and Latin-1, which it converts itself).
pugi::xml_encoding PrepareEncoding(std::string& Bytes) {
  // When Bytes is shorter than Prefix, compare sees unequal text, so short input never matches a
  // prefix.
  const auto starts = [&](std::string_view Prefix) { return Bytes.compare(0, Prefix.size(), Prefix) == 0; };
  // With this prefix the bytes are still checked as UTF-8, and the parser is then left to detect
  // the encoding itself.
  if (starts("\xEF\xBB\xBF")) {
    CheckUtf8(Bytes);
    return pugi::encoding_auto;
  }
  // For these prefixes the parser's own detection decides, and no check is made here.
  if (starts("\xFE\xFF") || starts("\xFF\xFE") || starts(std::string_view("\0\0\xFE\xFF", 4)) ||
      starts(std::string_view("<\0", 2)) || starts(std::string_view("\0<", 2)))
    return pugi::encoding_auto;
  std::string encoding;
  if (starts("<?xml")) {
    const size_t end = Bytes.find("?>");
    // Only the text before the first "?>" is searched, so a later "encoding" in the document is
    // never taken. Without "?>" the declaration is empty and the bytes are treated as UTF-8.
    const std::string decl = Bytes.substr(0, end == std::string::npos ? 0 : end);
    if (const size_t at = decl.find("encoding"); at != std::string::npos) {
      const size_t open = decl.find_first_of("\"'", at);
      // The closing quote must be the same kind as the opening one. For example, encoding='Latin2'
      // yields "latin2" after LowerCase. An unclosed quote leaves the encoding empty.
      const size_t close = open == std::string::npos ? open : decl.find(decl[open], open + 1);
      if (close != std::string::npos) encoding = LowerCase(decl.substr(open + 1, close - open - 1));
    }
  }
  // An absent or ASCII encoding is read as UTF-8, since ASCII text is valid UTF-8; the bytes must
  // still pass CheckUtf8.
  if (encoding.empty() || encoding == "utf-8" || encoding == "utf8" || encoding == "us-ascii" || encoding == "ascii") {
    CheckUtf8(Bytes);
    return pugi::encoding_utf8;
  }
  if (encoding == "windows-1250" || encoding == "cp1250" || encoding == "x-cp1250") {
    // After conversion the bytes are UTF-8 while the declaration still names the code page.
    // Passing encoding_utf8 explicitly makes the parser take the bytes as UTF-8 instead of
    // following the declaration.
    Bytes = CodePageToUtf8(Bytes, TCodePage::cp1250);
    return pugi::encoding_utf8;
  }
  if (encoding == "iso-8859-2" || encoding == "iso8859-2" || encoding == "iso_8859-2" || encoding == "latin2" ||
      encoding == "l2") {
    Bytes = CodePageToUtf8(Bytes, TCodePage::iso8859_2);
    return pugi::encoding_utf8;
  }
  // Latin-1 is handed to the parser unconverted, and the parser converts it itself.
  if (encoding == "iso-8859-1" || encoding == "latin1" || encoding == "l1") return pugi::encoding_latin1;
  // A declared UTF-16 or UTF-32 without a recognised prefix is left to the parser's detection from
  // the bytes.
  if (encoding == "utf-16" || encoding == "utf-32") return pugi::encoding_auto;
  // Any other declared encoding is refused before parsing.
  throw EXMLDocError("The XML encoding \"" + Utf8ToAnsi(encoding) + "\" is not supported");
}

// Line and column (from 1) of a byte offset in the parsed text.
void LineAndColumn(const std::string& Text, ptrdiff_t Offset, int& Line, int& Column) {
  Line = 1;
  Column = 1;
  // An offset past the end stops at the end of the text.
  for (ptrdiff_t i = 0; i < Offset && i < static_cast<ptrdiff_t>(Text.size()); ++i) {
    if (Text[static_cast<size_t>(i)] == '\n') {
      ++Line;
      Column = 1;
    } else if ((static_cast<unsigned char>(Text[static_cast<size_t>(i)]) & 0xC0) != 0x80) {
      ++Column;
    }
  }
}

void ReadXmlNode(const pugi::xml_node& Xml, TVxTreeDataNode* Node, int Depth) {
  // The document is depth 0 and its element depth 1, so at most MaxDepth levels of elements are
  // read.
  if (Depth > MaxDepth) throw EXMLDocError("The XML document is nested too deeply");
  // Element names are converted to code page 1250; the document node gets a fixed name.
  Node->SetName(Xml.type() == pugi::node_document ? std::string("#document") : Utf8ToAnsi(Xml.name()));
  const pugi::xml_node first = Xml.first_child();
  // Text is taken only when it is the element's single child. An element holding text beside
  // elements, or text split by a comment, keeps an empty value.
  if (first && !first.next_sibling() && (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata))
    Node->LoadText(first.value());
  for (const pugi::xml_attribute& a : Xml.attributes())
    Node->Attributes()->Add(Utf8ToAnsi(a.name()))->LoadText(a.value());
  for (const pugi::xml_node& child : Xml.children())
    if (child.type() == pugi::node_element) ReadXmlNode(child, Node->AddNode(""), Depth + 1);
}

// A value as XML can carry it: XML 1.0 has no form, not even a character
// reference, for the control characters other than tab, line feed and
// carriage return, and readers refuse a file that holds one. Such a value is
// refused, before the file is touched, rather than changed.
std::string CheckedXmlValue(const TVxTreeValue* Value, const std::string& Owner) {
  // DocumentText comes first, so a value loaded with characters outside code page 1250 writes back
  // its original text until SetValue clears it.
  const std::string text = Value->DocumentText().empty() ? AnsiToUtf8(Value->Value()) : Value->DocumentText();
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    // For example, byte 7 stops the save with "… the control character #7 …", naming the node or
    // attribute through Owner.
    if (u < 0x20 && c != '\t' && c != '\n' && c != '\r')
      throw EXMLDocError("The value of " + Owner + " holds the control character #" + IntToStr(u) +
                         ", which an XML file cannot carry");
  }
  return text;
}

void WriteXmlNode(pugi::xml_node& Parent, TVxTreeDataNode* Node) {
  // An invalid name throws here, before anything is appended; the partly built document is then
  // discarded and the stream is never written.
  pugi::xml_node element = Parent.append_child(CheckedXmlName(Node->Name()).c_str());
  for (int i = 0; i < Node->Attributes()->Count(); ++i) {
    TVxTreeAttribute* a = Node->Attributes()->Items(i);
    element.append_attribute(CheckedXmlName(a->Name()).c_str()) =
        CheckedXmlValue(a, "\"" + Node->Name() + "\" (attribute \"" + a->Name() + "\")").c_str();
  }
  // An empty value writes no text child, so the element closes at once.
  if (!Node->Value().empty()) {
    const std::string value = CheckedXmlValue(Node, "\"" + Node->Name() + "\"");
    element.append_child(pugi::node_pcdata).set_value(value.c_str());
  }
  // Child elements follow the text, in collection order.
  for (int i = 0; i < Node->Nodes()->Count(); ++i) WriteXmlNode(element, Node->Nodes()->Items(i));
}

// Collects the whole serialised document in memory, so the stream receives it in one write, and
// only after every check has passed.
class TStringWriter : public pugi::xml_writer {
 public:
  void write(const void* Data, size_t Size) override { Text.append(static_cast<const char*>(Data), Size); }
  std::string Text;
};

// The text of a published property as the mapping writes it.
std::string PropText(TObject* Obj, const TPropInfo* P, bool Prefer) {
  // When Prefer is false, enumerations and sets are written as ordinal numbers; characters are
  // always written as numbers.
  switch (P->Kind) {
    case tkInteger:
    case tkChar: return IntegerText(static_cast<int>(GetOrdProp(Obj, P)));
    case tkEnumeration: return Prefer ? GetEnumProp(Obj, P) : IntToStr(GetOrdProp(Obj, P));
    case tkFloat: return FloatToStr(GetFloatProp(Obj, P));
    case tkString: return GetStrProp(Obj, P);
    case tkSet: return Prefer ? GetSetProp(Obj, P) : IntToStr(GetOrdProp(Obj, P));
    case tkInt64: return IntegerText(static_cast<int>(GetInt64Prop(Obj, P) & 0xFFFFFFFF));
    // Kinds without a text form give an empty string. MapFrom handles class properties itself and
    // never asks for them here.
    default: return "";
  }
}

// Sets a published property from its text: names and numbers are both
// understood for enumerations and sets, whichever PreferStrings wrote.
void SetPropText(TObject* Obj, const TPropInfo* P, const std::string& Text) {
  switch (P->Kind) {
    case tkInteger:
    case tkChar: SetOrdProp(Obj, P, ValInt(Text)); break;
    case tkEnumeration: {
      // A name the enumeration does not know (a negative ordinal) falls back to the text read as a
      // number, so both "2" and the element's name work.
      const int ordinal = P->EnumType->Value(Trim(Text));
      SetOrdProp(Obj, P, ordinal >= 0 ? ordinal : ValInt(Text));
      break;
    }
    case tkFloat: SetFloatProp(Obj, P, ValFloat(Text)); break;
    case tkString: SetStrProp(Obj, P, Text); break;
    case tkSet: {
      const std::string t = Trim(Text);
      // A text starting with a digit, "-" or "$" is read as the set's bit mask; anything else is
      // read as element names. The uint32_t cast keeps the mask unsigned, so "-1" becomes
      // 4294967295.
      if (!t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-' || t[0] == '$'))
        SetOrdProp(Obj, P, static_cast<int64_t>(static_cast<uint32_t>(ValInt(t))));
      else
        SetSetProp(Obj, P, t);
      break;
    }
    case tkInt64: SetInt64Prop(Obj, P, ValInt(Text)); break;
    default: break;
  }
}

}  // namespace

// --- Values ------------------------------------------------------------------

VX_CLASS_IMPL(TVxTreeValue) {
  // Name, Value and Tag are registered with the class builder, so property lists, and through them
  // the object mapping, see them.
  P.Prop("Name", &TVxTreeValue::Name, &TVxTreeValue::SetName);
  P.Prop("Value", &TVxTreeValue::Value, &TVxTreeValue::SetValue);
  P.Prop("Tag", &TVxTreeValue::Tag, &TVxTreeValue::SetTag).Default(0);
}
VX_CLASS_IMPL(TVxTreeAttribute) {}
VX_CLASS_IMPL(TVxTreeDataNode) {
  // Both setters copy contents into the owned collections and never take the argument over.
  P.Prop("Attributes", &TVxTreeDataNode::Attributes, &TVxTreeDataNode::SetAttributes);
  P.Prop("Nodes", &TVxTreeDataNode::Nodes, &TVxTreeDataNode::SetNodes);
}
VX_CLASS_IMPL(TVxTreeValues) {}
VX_CLASS_IMPL(TVxTreeAttributes) {}
VX_CLASS_IMPL(TVxTreeDataNodes) {}

TVxTreeValue::~TVxTreeValue() {
  TVxTreeData* tree = Tree();
  // With AutoFreeObject unset, or with no tree found, Data is not freed here.
  if (tree && tree->AutoFreeObject()) delete FData;
}

TVxTreeData* TVxTreeValue::Tree() const {
  // A value in a collection asks its collection. The root and extracted values fall back to
  // FTreeOutside.
  if (Collection()) return static_cast<TVxTreeValues*>(Collection())->Tree();
  return FTreeOutside;
}

void TVxTreeValue::SetName(const std::string& Value) {
  // Equal text returns early, so no notice is sent and Modified is not set.
  if (Value == FName) return;
  FName = Value;
  Changed();
}

void TVxTreeValue::SetValue(const std::string& Value) {
  if (Value == FValue) return;
  FValue = Value;
  // Once Value is edited, the file receives the new code page 1250 text converted to UTF-8 instead
  // of the loaded original.
  FDocumentText.clear();
  Changed();
}

void TVxTreeValue::LoadText(const std::string& Utf8) {
  // The text is converted and then checked by a round trip. "abc" survives it and keeps no
  // DocumentText. Greek text does not, so Value shows it written out while DocumentText keeps the
  // exact UTF-8.
  FValue = Utf8ToAnsi(Utf8);
  FDocumentText.clear();
  // The fields are set directly, so unlike SetValue this sends no Changed notice.
  if (AnsiToUtf8(FValue) == Utf8) return;
  FValue = FileNameForDisplay(Utf8);
  FDocumentText = Utf8;
}

void TVxTreeValue::SetTag(int Value) {
  if (Value == FTag) return;
  FTag = Value;
  Changed();
}

int TVxTreeValue::AsInteger() const { return ValInt(FValue); }
void TVxTreeValue::SetAsInteger(int Value) { SetValue(IntegerText(Value)); }
// Either a yes-word or a non-zero number counts as true, so "0", "Nem" and an empty text are
// false.
bool TVxTreeValue::AsBoolean() const { return IsYesText(FValue) || ValInt(FValue) != 0; }
void TVxTreeValue::SetAsBoolean(bool Value) { SetValue(YesNoText(Value)); }
long double TVxTreeValue::AsFloat() const { return ValFloat(FValue); }
void TVxTreeValue::SetAsFloat(long double Value) { SetValue(FloatToStr(Value)); }

TDateTime TVxTreeValue::AsDate() const {
  TDateTime result = 0;
  // A text that is no date leaves the result 0.
  return TryStrToDate(FValue, result) ? result : 0;
}
void TVxTreeValue::SetAsDate(TDateTime Value) { SetValue(DateToStr(Value)); }

TDateTime TVxTreeValue::AsTime() const {
  TDateTime result = 0;
  return TryStrToTime(FValue, result) ? result : 0;
}
void TVxTreeValue::SetAsTime(TDateTime Value) { SetValue(TimeToStr(Value)); }

TDateTime TVxTreeValue::AsDateTime() const {
  TDateTime result = 0;
  return TryStrToDateTime(FValue, result) ? result : 0;
}
void TVxTreeValue::SetAsDateTime(TDateTime Value) { SetValue(DateTimeToStr(Value)); }

void TVxTreeValue::Assign(TPersistent* Source) {
  auto* from = dynamic_cast<TVxTreeValue*>(Source);
  if (!from) {
    TCollectionItem::Assign(Source);
    return;
  }
  // The setters notify only when something differs. DocumentText is copied after SetValue because
  // SetValue clears it; in the reverse order the copy would lose the original text.
  SetName(from->FName);
  SetValue(from->FValue);
  FDocumentText = from->FDocumentText;
  SetTag(from->FTag);
}

// A value with no name falls back to the inherited display name.
std::string TVxTreeValue::GetDisplayName() { return FName.empty() ? TCollectionItem::GetDisplayName() : FName; }

void TVxTreeAttribute::Changed() {
  if (TVxTreeData* t = Tree()) t->DoAttributeUpdate(this);
}
void TVxTreeAttribute::Destroying() {
  if (TVxTreeData* t = Tree()) t->DoAttributeDestroy(this);
}
void TVxTreeAttribute::Created() {
  if (TVxTreeData* t = Tree()) t->DoAttributeCreate(this);
}
void TVxTreeAttribute::Inserted() {
  if (TVxTreeData* t = Tree()) t->DoAttributeInsert(this);
}
// Extracting and deleting both raise the attribute delete event.
void TVxTreeAttribute::Extracting() {
  if (TVxTreeData* t = Tree()) t->DoAttributeDelete(this);
}
void TVxTreeAttribute::Deleting() {
  if (TVxTreeData* t = Tree()) t->DoAttributeDelete(this);
}

// --- Collections ------------------------------------------------------------------

TVxTreeValues::~TVxTreeValues() { Clear(); }

// Node collections are owned by their node, so the tree is usually reached through the owning
// value's Tree().
TVxTreeData* TVxTreeValues::Tree() {
  TPersistent* owner = GetOwner();
  if (auto* tree = dynamic_cast<TVxTreeData*>(owner)) return tree;
  if (auto* value = dynamic_cast<TVxTreeValue*>(owner)) return value->Tree();
  return nullptr;
}

TVxTreeValue* TVxTreeValues::Find(const std::string& Name) const {
  const int i = IndexOf(Name);
  return i < 0 ? nullptr : Items(i);
}

int TVxTreeValues::IndexOf(const std::string& Name) const {
  // Searching from the end makes the last of several equal names win, and the comparison ignores
  // case. For example, with items "A" and "a", a search for "a" returns index 1.
  for (int i = Count() - 1; i >= 0; --i)
    if (AnsiSameText(Items(i)->Name(), Name)) return i;
  return -1;
}

int TVxTreeValues::IndexOfItem(TVxTreeValue* Item) const {
  for (int i = Count() - 1; i >= 0; --i)
    if (Items(i) == Item) return i;
  return -1;
}

TVxTreeValue* TVxTreeValues::Add(const std::string& Name) {
  // The insert notice comes from Add, before the name is set, so an OnNodeInsert handler sees an
  // empty name; the rename then raises an update notice.
  TVxTreeValue* item = Add();
  item->SetName(Name);
  return item;
}

void TVxTreeValues::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  // The inherited handling runs first, and the item's own hook follows.
  inherited::Notify(Item, Action);
  auto* value = static_cast<TVxTreeValue*>(Item);
  switch (Action) {
    case cnAdded: value->Inserted(); break;
    case cnExtracting:
      // The value keeps knowing its tree for the rest of its life (its Data
      // is freed by its destructor, after the collection has let it go).
      value->FTreeOutside = Tree();
      value->Extracting();
      break;
    case cnDeleting: value->Deleting(); break;
  }
}

TVxTreeDataNode* TVxTreeDataNodes::Insert(int Index, const std::string& Name) {
  // As with Add, the item is inserted before it receives its name.
  TVxTreeDataNode* node = Insert(Index);
  node->SetName(Name);
  return node;
}

// --- Nodes ------------------------------------------------------------------------

TVxTreeDataNode::TVxTreeDataNode(TCollection* Collection)
    : TVxTreeValue(Collection),
      FAttributes(std::make_unique<TVxTreeAttributes>(this)),
      FNodes(std::make_unique<TVxTreeDataNodes>(this)) {}

TVxTreeDataNode::~TVxTreeDataNode() {
  // The children go while this node is whole: their notices ask it for the tree.
  FNodes.reset();
  // Attributes are freed after the child nodes, while this node is still whole.
  FAttributes.reset();
}

void TVxTreeDataNode::SetAttributes(TVxTreeAttributes* Value) { FAttributes->Assign(Value); }
void TVxTreeDataNode::SetNodes(TVxTreeDataNodes* Value) { FNodes->Assign(Value); }

TVxTreeDataNode* TVxTreeDataNode::AddNode(const std::string& Name) {
  // The cast holds because this collection was created with TVxTreeDataNode as its item class.
  auto* node = static_cast<TVxTreeDataNode*>(FNodes->Add());
  node->SetName(Name);
  return node;
}

TVxTreeDataNode* TVxTreeDataNode::InsertNode(int Index, const std::string& Name) {
  return FNodes->Insert(Index, Name);
}

TVxTreeDataNode* TVxTreeDataNode::AddNodeCopy(TVxTreeDataNode* Node) {
  auto* node = static_cast<TVxTreeDataNode*>(FNodes->Add());
  // A node source is deep-copied through Assign; any other object is mapped from its properties.
  node->Assign(Node);
  return node;
}

TVxTreeDataNode* TVxTreeDataNode::FindNode(const std::string& Name) const {
  return static_cast<TVxTreeDataNode*>(FNodes->Find(Name));
}

TVxTreeDataNode* TVxTreeDataNode::Node(const std::string& Name) {
  if (TVxTreeDataNode* node = FindNode(Name)) return node;
  TVxTreeData* tree = Tree();
  // A missing node is appended at the end when AutoNode is set; outside a tree the call always
  // raises.
  if (tree && tree->AutoNode()) return AddNode(Name);
  throw Exception("A " + Name + " Node nem létezik !");
}

TVxTreeAttribute* TVxTreeDataNode::Attribute(const std::string& Name) {
  if (auto* a = static_cast<TVxTreeAttribute*>(FAttributes->Find(Name))) return a;
  TVxTreeData* tree = Tree();
  // A missing attribute is appended under AutoAttribute, just as Node does for nodes.
  if (tree && tree->AutoAttribute()) return static_cast<TVxTreeAttribute*>(FAttributes->Add(Name));
  throw Exception("A " + Name + " attributum nem létezik !");
}

std::string TVxTreeDataNode::NodeText(const std::string& Name, const std::string& Default) const {
  const TVxTreeDataNode* node = FindNode(Name);
  return node ? node->AsString() : Default;
}

void TVxTreeDataNode::DeleteNode(TVxTreeDataNode* Item) {
  // IndexOfItem compares pointers, so only a direct child is deleted; any other pointer is
  // ignored.
  const int i = FNodes->IndexOfItem(Item);
  if (i >= 0) FNodes->Delete(i);
}

void TVxTreeDataNode::CopyFrom(TVxTreeDataNode* Source) {
  // The guard means the collections are never assigned from themselves.
  if (Source == this) return;
  // Name, value, tag and DocumentText are copied first, then the attributes and nodes, each item
  // deep-copied through its own Assign.
  TVxTreeValue::Assign(Source);
  FAttributes->Assign(Source->FAttributes.get());
  FNodes->Assign(Source->FNodes.get());
}

bool TVxTreeDataNode::PreferStrings() const {
  // The setting is read through the collection's tree, so a node in no collection, the root among
  // them, gets false.
  TVxTreeData* tree = Collection() ? static_cast<TVxTreeValues*>(Collection())->Tree() : nullptr;
  return tree && tree->PreferStrings();
}

void TVxTreeDataNode::Assign(TPersistent* Source) {
  // Order matters: a node source is copied deeply, while null and plain values take only the value
  // part.
  if (auto* node = dynamic_cast<TVxTreeDataNode*>(Source)) {
    CopyFrom(node);
  } else if (!Source || dynamic_cast<TVxTreeValue*>(Source)) {
    TVxTreeValue::Assign(Source);
  } else {
    // For example, a collection item named "Job" still makes this node "Item"; its own Name
    // property becomes an attribute.
    if (dynamic_cast<TCollectionItem*>(Source)) SetName("Item");
    MapFrom(Source, PreferStrings(), 0);
  }
}

void TVxTreeDataNode::AssignTo(TPersistent* Dest) {
  // A node destination is filled deeply from this node; a plain value destination receives the
  // name, value and tag.
  if (auto* node = dynamic_cast<TVxTreeDataNode*>(Dest)) {
    node->CopyFrom(this);
  } else if (auto* value = dynamic_cast<TVxTreeValue*>(Dest)) {
    value->Assign(this);
  } else if (!Dest) {
    TVxTreeValue::AssignTo(Dest);
  } else {
    MapTo(Dest, 0);
  }
}

void TVxTreeDataNode::MapFrom(TObject* Source, bool Prefer, int Depth) {
  // Depth counts nested plain objects, so a cycle of object properties stops at MaxDepth with
  // EXMLDocError.
  if (Depth > MaxDepth) throw EXMLDocError("The object properties of " + Source->ClassName() + " nest too deeply");
  for (const TPropInfo* p : GetPropList(Source)) {
    if (p->Kind == tkClass) {
      TObject* object = GetObjectProp(Source, p);
      if (auto* collection = dynamic_cast<TCollection*>(object)) {
        // For example, a property "Jobs" holding two items gives a child node "Jobs" with two
        // "Item" children.
        TVxTreeDataNode* list = AddNode(p->Name);
        for (int i = 0; i < collection->Count(); ++i) list->AddNode("")->Assign(collection->Items(i));
      } else if (object) {
        // A nested plain object's properties are flattened into this same node, with no node of
        // its own.
        MapFrom(object, Prefer, Depth + 1);
      }
    } else if (SameText(p->Name, "name")) {
      // For example, Name="Daily" and Count=3 give the attribute name="Daily" and a child node
      // "Count" with the value "3".
      FAttributes->Add(p->Name)->SetValue(PropText(Source, p, Prefer));
    } else {
      AddNode(p->Name)->SetValue(PropText(Source, p, Prefer));
    }
  }
}

void TVxTreeDataNode::MapTo(TObject* Dest, int Depth) {
  if (Depth > MaxDepth) throw EXMLDocError("The object properties of " + Dest->ClassName() + " nest too deeply");
  for (const TPropInfo* p : GetPropList(Dest)) {
    if (p->Kind == tkClass) {
      TObject* object = GetObjectProp(Dest, p);
      if (auto* collection = dynamic_cast<TCollection*>(object)) {
        // Without a node of the collection's name, the collection is left untouched.
        TVxTreeDataNode* list = FindNode(p->Name);
        if (!list) continue;
        // The catch keeps BeginUpdate and EndUpdate paired when an item fails to map.
        collection->BeginUpdate();
        try {
          collection->Clear();
          // Each item's node maps onto a fresh item starting again at depth 0.
          for (int i = 0; i < list->FNodes->Count(); ++i) list->FNodes->Items(i)->MapTo(collection->Add(), 0);
        } catch (...) {
          collection->EndUpdate();
          throw;
        }
        collection->EndUpdate();
      } else if (object) {
        MapTo(object, Depth + 1);
      }
      continue;
    }
    // Read-only properties, and kinds that have no text form, are skipped.
    if (p->ReadOnly || p->Kind == tkMethod || p->Kind == tkVariant || p->Kind == tkUnknown) continue;
    // A child node is tried before an attribute, which finds "name", the one property that MapFrom
    // stored as an attribute.
    const TVxTreeValue* source = FindNode(p->Name);
    if (!source) source = FAttributes->Find(p->Name);
    // A property with no node or attribute of its name keeps its current value.
    if (source) SetPropText(Dest, p, source->Value());
  }
}

void TVxTreeDataNode::Changed() {
  if (TVxTreeData* t = Tree()) t->DoNodeUpdate(this);
}
void TVxTreeDataNode::Destroying() {
  if (TVxTreeData* t = Tree()) t->DoNodeDestroy(this);
}
void TVxTreeDataNode::Created() {
  if (TVxTreeData* t = Tree()) t->DoNodeCreate(this);
}
void TVxTreeDataNode::Inserted() {
  if (TVxTreeData* t = Tree()) t->DoNodeInsert(this);
}
void TVxTreeDataNode::Extracting() {
  if (TVxTreeData* t = Tree()) t->DoNodeDelete(this);
}
void TVxTreeDataNode::Deleting() {
  if (TVxTreeData* t = Tree()) t->DoNodeDelete(this);
}

// --- The tree ------------------------------------------------------------------

VX_CLASS_IMPL(TVxTreeData) {
  P.Prop("PreferStrings", &TVxTreeData::PreferStrings, &TVxTreeData::SetPreferStrings).Default(false);
  // The setter ignores its argument, so streaming can never set Modified.
  P.Prop("Modified", &TVxTreeData::Modified, [](TVxTreeData&, bool) {}).Default(false);
  P.Prop("Active", &TVxTreeData::Active, &TVxTreeData::SetActive).Default(false);
  P.Prop("AutoAttribute", &TVxTreeData::AutoAttribute, &TVxTreeData::SetAutoAttribute).Default(false);
  P.Prop("AutoFreeObject", &TVxTreeData::AutoFreeObject, &TVxTreeData::SetAutoFreeObject).Default(false);
  P.Prop("AutoNode", &TVxTreeData::AutoNode, &TVxTreeData::SetAutoNode).Default(false);
  P.Prop("FileName", &TVxTreeData::FileName, &TVxTreeData::SetFileName);
  P.Prop("OnAttributeCreate", &TVxTreeData::OnAttributeCreate);
  P.Prop("OnAttributeUpdate", &TVxTreeData::OnAttributeUpdate);
  P.Prop("OnAttributeDestroy", &TVxTreeData::OnAttributeDestroy);
  P.Prop("OnAttributeInsert", &TVxTreeData::OnAttributeInsert);
  P.Prop("OnAttributeDelete", &TVxTreeData::OnAttributeDelete);
  P.Prop("OnNodeCreate", &TVxTreeData::OnNodeCreate);
  P.Prop("OnNodeUpdate", &TVxTreeData::OnNodeUpdate);
  P.Prop("OnNodeDestroy", &TVxTreeData::OnNodeDestroy);
  P.Prop("OnNodeInsert", &TVxTreeData::OnNodeInsert);
  P.Prop("OnNodeDelete", &TVxTreeData::OnNodeDelete);
  P.Prop("OnAfterEmpty", &TVxTreeData::OnAfterEmpty);
  P.Prop("OnAfterLoad", &TVxTreeData::OnAfterLoad);
  P.Prop("OnAfterOpen", &TVxTreeData::OnAfterOpen);
  P.Prop("OnAfterClose", &TVxTreeData::OnAfterClose);
  P.Prop("OnAfterSave", &TVxTreeData::OnAfterSave);
}

TVxTreeData::TVxTreeData(TComponent* AOwner) : TComponent(AOwner), FRoot(std::make_unique<TVxTreeDataNode>(nullptr)) {
  // The root has no collection, so FTreeOutside is its only route to this tree.
  FRoot->FTreeOutside = this;
}

TVxTreeData::~TVxTreeData() {
  // The open update stops the delete events of the freed nodes; create and destroy events do not
  // check Idle.
  BeginUpdate();
  FRoot.reset();
}

void TVxTreeData::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  if (Value)
    DoAfterOpen();
  else
    DoAfterClose();
}

void TVxTreeData::LoadFromFile(const std::string& Path) {
  std::string bytes;
  {
    // The file is closed when this block ends, before parsing; others may still read it meanwhile.
    TFileStream file(Path, fmOpenRead | fmShareDenyWrite);
    bytes.resize(static_cast<size_t>(file.Size()));
    file.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  }
  LoadXml(std::move(bytes), Path);
}

void TVxTreeData::LoadFromStream(TStream* Stream) {
  // Reads from the current position to the end; the max keeps the size at 0 when the position lies
  // past the end.
  std::string bytes(static_cast<size_t>(std::max<int64_t>(0, Stream->Size() - Stream->Position())), '\0');
  Stream->ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  LoadXml(std::move(bytes), "");
}

void TVxTreeData::LoadXml(std::string Bytes, const std::string& Source) {
  BeginUpdate();
  // The clearing happens inside the update, so no delete events are raised. The Modified it sets
  // is cleared again by finish.
  FRoot->FNodes->Clear();
  FRoot->FAttributes->Clear();
  // Success and failure share finish, which closes the update before OnAfterLoad, so the handler
  // sees an idle tree with Modified false.
  auto finish = [this] {
    EndUpdate();
    FModified = false;
    DoAfterLoad();
  };
  const std::string where = Source.empty() ? std::string() : Source + ": ";
  try {
    // This may rewrite Bytes as UTF-8, so error offsets refer to the converted text.
    const pugi::xml_encoding encoding = PrepareEncoding(Bytes);
    pugi::xml_document doc;
    // Without end-of-line normalisation a value keeps its CR LF line breaks;
    // whitespace alone is a value only as the whole content of an element.
    const unsigned options = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single;
    // load_buffer parses a copy, so Bytes still holds the text that result.offset points into.
    const pugi::xml_parse_result result = doc.load_buffer(Bytes.data(), Bytes.size(), options, encoding);
    if (!result) {
      int line = 0, column = 0;
      LineAndColumn(Bytes, result.offset, line, column);
      throw EXMLDocError(std::string("The XML document is malformed: ") + result.description() + " (line " +
                         IntToStr(line) + ", column " + IntToStr(column) + ")");
    }
    int elements = 0;
    // Comments and processing instructions at the top level are not counted.
    for (const pugi::xml_node& child : doc.children()) elements += child.type() == pugi::node_element;
    // A second top-level element is refused, since SaveToStream can write only one.
    if (elements > 1) throw EXMLDocError("The XML document has more than one top-level element");
    ReadXmlNode(doc, FRoot.get(), 0);
  } catch (...) {
    // A partly read tree is dropped, so a failed load leaves the root empty.
    FRoot->FNodes->Clear();
    FRoot->FAttributes->Clear();
    finish();
    try {
      // The rethrow filters by type: only EXMLDocError gets the file prefix, such as "backup.xml:
      // The XML document is malformed: …"; other exceptions pass through unchanged.
      throw;
    } catch (EXMLDocError& E) {
      // Every fault of the document names the file it is in.
      E.SetMessage(where + E.Message());
      throw;
    }
  }
  finish();
}

void TVxTreeData::SaveToFile(const std::string& Path) {
  TStringStream text;
  // Serialising first means that name and value errors are raised before the file is examined or
  // touched.
  SaveToStream(&text);
  // A read-only file is not replaced, as Windows would not write it.
  const int attrs = FileGetAttr(Path);
  // The value -1 means no such file, and writing then goes ahead.
  if (attrs != -1 && (attrs & faReadOnly))
    throw EFCreateError("Cannot create file \"" + Path + "\". The file is read-only.");
  WriteFileAtomically(Path, text.DataString());
  // Modified is cleared only here; SaveToStream alone leaves it set.
  FModified = false;
}

void TVxTreeData::SaveToStream(TStream* Stream) {
  // These two checks keep the output a single well-formed document.
  if (FRoot->FAttributes->Count() > 0) throw EXMLDocError("The XML document node takes no attributes");
  if (FRoot->FNodes->Count() > 1) throw EXMLDocError("The XML document has more than one top-level element");
  pugi::xml_document doc;
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  for (int i = 0; i < FRoot->FNodes->Count(); ++i) WriteXmlNode(doc, FRoot->FNodes->Items(i));
  TStringWriter writer;
  // Indentation is two spaces per level, and the output is UTF-8 to match the declaration.
  doc.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
  Stream->WriteBuffer(writer.Text.data(), static_cast<int64_t>(writer.Text.size()));
  DoAfterSave();
}

void TVxTreeData::Empty() {
  // The root's name is cleared as well, so the name that loading gave it is gone.
  BeginUpdate();
  FRoot->FNodes->Clear();
  FRoot->FAttributes->Clear();
  FRoot->SetName("");
  FRoot->SetValue("");
  EndUpdate();
  DoAfterEmpty();
}

void TVxTreeData::Assign(TPersistent* Source) {
  auto* from = dynamic_cast<TVxTreeData*>(Source);
  if (!from) {
    TComponent::Assign(Source);
    return;
  }
  // The root is copied deeply, and its notices mark this tree Modified.
  FRoot->CopyFrom(from->FRoot.get());
  FAutoAttribute = from->FAutoAttribute;
  FAutoFreeObject = from->FAutoFreeObject;
  FAutoNode = from->FAutoNode;
  FFileName = from->FFileName;
  // SetActive raises OnAfterOpen or OnAfterClose only when the value differs.
  SetActive(from->FActive);
  FPreferStrings = from->FPreferStrings;
}

void TVxTreeData::DoAttributeUpdate(TVxTreeAttribute* Attribute) {
  // Modified is set even while an update holds the event back.
  FModified = true;
  if (Idle() && OnAttributeUpdate) OnAttributeUpdate(this, Attribute);
}
void TVxTreeData::DoAttributeCreate(TVxTreeAttribute* Attribute) {
  FModified = true;
  // Create and destroy events are raised whether or not an update is open.
  if (OnAttributeCreate) OnAttributeCreate(this, Attribute);
}
void TVxTreeData::DoAttributeDestroy(TVxTreeAttribute* Attribute) {
  FModified = true;
  if (OnAttributeDestroy) OnAttributeDestroy(this, Attribute);
}
void TVxTreeData::DoAttributeDelete(TVxTreeAttribute* Attribute) {
  FModified = true;
  if (Idle() && OnAttributeDelete) OnAttributeDelete(this, Attribute);
}
void TVxTreeData::DoAttributeInsert(TVxTreeAttribute* Attribute) {
  FModified = true;
  if (Idle() && OnAttributeInsert) OnAttributeInsert(this, Attribute);
}
void TVxTreeData::DoNodeUpdate(TVxTreeDataNode* Node) {
  FModified = true;
  if (Idle() && OnNodeUpdate) OnNodeUpdate(this, Node);
}
void TVxTreeData::DoNodeCreate(TVxTreeDataNode* Node) {
  FModified = true;
  if (OnNodeCreate) OnNodeCreate(this, Node);
}
void TVxTreeData::DoNodeDestroy(TVxTreeDataNode* Node) {
  FModified = true;
  if (OnNodeDestroy) OnNodeDestroy(this, Node);
}
void TVxTreeData::DoNodeInsert(TVxTreeDataNode* Node) {
  FModified = true;
  if (Idle() && OnNodeInsert) OnNodeInsert(this, Node);
}
void TVxTreeData::DoNodeDelete(TVxTreeDataNode* Node) {
  FModified = true;
  if (Idle() && OnNodeDelete) OnNodeDelete(this, Node);
}
void TVxTreeData::DoAfterClose() {
  // The After events leave Modified alone; loading and saving manage it themselves.
  if (OnAfterClose) OnAfterClose(this);
}
void TVxTreeData::DoAfterEmpty() {
  if (OnAfterEmpty) OnAfterEmpty(this);
}
void TVxTreeData::DoAfterOpen() {
  if (OnAfterOpen) OnAfterOpen(this);
}
void TVxTreeData::DoAfterSave() {
  if (OnAfterSave) OnAfterSave(this);
}
void TVxTreeData::DoAfterLoad() {
  if (OnAfterLoad) OnAfterLoad(this);
}

}  // namespace vx
