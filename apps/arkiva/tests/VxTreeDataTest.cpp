// The settings tree: XML reading and writing, the node operations, the typed
// views, and the mapping of objects with published properties.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "arkiva/VxTreeData.h"
#include "rtl/ClassBuilder.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/StringStream.h"
#include "rtl/TextConv.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Tests the settings tree by building it in code and from XML text, saving it to streams and
// temporary files, and checking node names, values, events and the bytes written. A small
// backup-set object model (collection items with nested collections, a plain sub-object, enums,
// sets, numbers, a read-only property and an event) is mapped into nodes with Assign and back out
// with AssignTo or a collection's Assign. Each test makes its own TVxTreeData with no owner, so no
// state is shared between tests. U8 turns u8 literals into std::string so that UTF-8 bytes can be
// compared directly with the tree's byte strings.
std::string U8(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }

// --- A backup set in miniature: every kind of published property ----------------

VX_ENUM(TTestMode, tmZip, tmCopy);
// The ordinals give the set's bit positions, so tdMon and tdTue are bits 1 and 2.
VX_ENUM(TTestDay, tdSun, tdMon, tdTue, tdWed);
using TTestDays = Set<TTestDay>;

// As a collection item this maps to an "Item" node; its Name property becomes an attribute, not a
// child node.
class TTestTimer : public TCollectionItem {
  VX_CLASS(TTestTimer, TCollectionItem)

 public:
  explicit TTestTimer(TCollection* Collection) : TCollectionItem(Collection) {}
  std::string Name;
  int Hour = 0;
};

// Each property is registered with the same member as getter and setter.
VX_CLASS_IMPL(TTestTimer) {
  P.Prop("Name", &TTestTimer::Name, &TTestTimer::Name);
  P.Prop("Hour", &TTestTimer::Hour, &TTestTimer::Hour);
}

// It is owned by the TTestSet that holds it; the TTestSet constructor passes itself as Owner.
class TTestTimers : public TOwnedCollection {
  VX_CLASS(TTestTimers, TOwnedCollection)

 public:
  explicit TTestTimers(TPersistent* Owner) : TOwnedCollection(Owner, TTestTimer::StaticClass()) {}
  // The cast is valid because the collection is built with TTestTimer::StaticClass, so
  // TCollection::Add creates TTestTimer objects.
  TTestTimer* Add() { return static_cast<TTestTimer*>(TCollection::Add()); }
  TTestTimer* At(int I) const { return static_cast<TTestTimer*>(Items(I)); }
};

VX_CLASS_IMPL(TTestTimers) {}

class TTestOutput : public TPersistent {
  VX_CLASS(TTestOutput, TPersistent)

 public:
  std::string Folder;
};

VX_CLASS_IMPL(TTestOutput) { P.Prop("Folder", &TTestOutput::Folder, &TTestOutput::Folder); }

// Covers every property kind the mapping handles, with one field per kind.
class TTestSet : public TCollectionItem {
  VX_CLASS(TTestSet, TCollectionItem)

 public:
  explicit TTestSet(TCollection* Collection) : TCollectionItem(Collection), Timers(this) {}
  // Both getters hand out mutable pointers to the embedded members from a const method, which the
  // property registrations below use as getters.
  TTestTimers* GetTimers() const { return const_cast<TTestTimers*>(&Timers); }
  TTestOutput* GetOutput() const { return const_cast<TTestOutput*>(&Output); }
  // It has no setter, so it is written out but never read back.
  std::string Action() const { return Name + " / " + std::to_string(Count); }  // computed, read-only

  std::string Name;
  bool Enabled = false;
  TTestMode Mode = tmZip;
  TTestDays Days;
  int Count = 0;
  int64_t Big = 0;
  double Ratio = 0;
  TDateTime Start = 0;
  char Letter = 'a';
  TTestTimers Timers;
  TTestOutput Output;
  TNotifyEvent OnRun;
  // It is not published; only the Enabled and Mode setters append to it, so a test can see which
  // setters ran and in what order.
  std::vector<std::string> SetterLog;
};

VX_CLASS_IMPL(TTestSet) {
  P.Prop("Name", &TTestSet::Name, &TTestSet::Name);
  P.Prop("Enabled", &TTestSet::Enabled, [](TTestSet& S, bool V) {
    S.Enabled = V;
    S.SetterLog.push_back("Enabled");
  });
  P.Prop("Mode", &TTestSet::Mode, [](TTestSet& S, TTestMode V) {
    S.Mode = V;
    S.SetterLog.push_back("Mode");
  });
  P.Prop("Days", &TTestSet::Days, &TTestSet::Days);
  P.Prop("Count", &TTestSet::Count, &TTestSet::Count);
  P.Prop("Big", &TTestSet::Big, &TTestSet::Big);
  P.Prop("Ratio", &TTestSet::Ratio, &TTestSet::Ratio);
  P.Prop("Start", &TTestSet::Start, &TTestSet::Start).AsDateTime();
  P.Prop("Letter", &TTestSet::Letter, &TTestSet::Letter);
  // The setter copies into the owned member with Assign instead of keeping the pointer it is
  // given.
  P.Prop("Timers", &TTestSet::GetTimers, [](TTestSet& S, TTestTimers* V) { S.Timers.Assign(V); });
  P.Prop("Output", &TTestSet::GetOutput, [](TTestSet& S, TTestOutput* V) { S.Output.Assign(V); });
  // With only a getter this property is read-only.
  P.Prop("Action", &TTestSet::Action);
  P.Prop("OnRun", &TTestSet::OnRun);
}

class TTestSets : public TCollection {
  VX_CLASS(TTestSets, TCollection)

 public:
  TTestSets() : TCollection(TTestSet::StaticClass()) {}
  TTestSet* Add() { return static_cast<TTestSet*>(TCollection::Add()); }
  TTestSet* At(int I) const { return static_cast<TTestSet*>(Items(I)); }
};

VX_CLASS_IMPL(TTestSets) {}

// The values cover edge cases: non-ASCII text, a negative int, an int64 above 32 bits, a fraction,
// a date-time, a char and two nested collection items.
void FillSet(TTestSet& S) {
  S.Name = "Napi mentés";
  S.Enabled = true;
  S.Mode = tmCopy;
  S.Days = TTestDays{tdMon, tdTue};
  S.Count = -42;
  // This is 5·2^32 + 7; the mapping keeps only the low 32 bits, so 7 is what gets written and read
  // back.
  S.Big = (int64_t{5} << 32) + 7;
  S.Ratio = 0.25;
  S.Start = 45356.5885416667;  // 2024-03-05 14:07:30
  S.Letter = 'Z';
  S.Output.Folder = "D:\\Mentés";
  S.Timers.Add()->Name = "Reggel";
  S.Timers.At(0)->Hour = 7;
  S.Timers.Add()->Name = "Este";
  S.Timers.At(1)->Hour = 19;
}

// Gives the names of a node's direct children in order, which makes the expected structure easy to
// compare.
std::vector<std::string> ChildNames(TVxTreeDataNode* Node) {
  std::vector<std::string> names;
  for (int i = 0; i < Node->Nodes()->Count(); ++i) names.push_back(Node->Nodes()->Items(i)->Name());
  return names;
}

// --- Object mapping -------------------------------------------------------------

TEST(VxTreeDataMapping, AnObjectBecomesANodeByTheMappingRules) {
  // The same object is mapped once with numeric output and once with PreferStrings, which changes
  // the text of booleans, enums and sets.
  for (bool prefer : {false, true}) {
    SCOPED_TRACE(prefer ? "PreferStrings" : "numbers");
    TVxTreeData tree(nullptr);
    tree.SetPreferStrings(prefer);
    TTestSets sets;
    FillSet(*sets.Add());
    TVxTreeDataNode* saving = tree.Root()->AddNode("Saving");
    // The empty name is replaced by Assign, which names a collection item's node "Item".
    saving->AddNode("")->Assign(sets.At(0));

    TVxTreeDataNode* item = saving->Nodes()->Items(0);
    EXPECT_EQ(item->Name(), "Item") << "a collection item's node";
    EXPECT_EQ(item->Attribute("Name")->Value(), "Napi mentés") << "the name is an attribute";
    // Name is missing here because it became an attribute, and Folder stands where Output would
    // be, because a plain object is flattened into its parent.
    EXPECT_EQ(ChildNames(item), (std::vector<std::string>{"Enabled", "Mode", "Days", "Count", "Big", "Ratio", "Start",
                                                          "Letter", "Timers", "Folder", "Action", "OnRun"}));
    EXPECT_EQ(item->NodeText("Enabled", "?"), prefer ? "True" : "1");
    EXPECT_EQ(item->NodeText("Mode", "?"), prefer ? "tmCopy" : "1");
    // In numeric form the set is its bit mask: tdMon is bit 1 (2) and tdTue is bit 2 (4), giving
    // 6.
    EXPECT_EQ(item->NodeText("Days", "?"), prefer ? "tdMon,tdTue" : "6");
    EXPECT_EQ(item->NodeText("Count", "?"), "-42");
    EXPECT_EQ(item->NodeText("Big", "?"), "7") << "the low 32 bits";
    // Floats are written with a comma as the decimal separator.
    EXPECT_EQ(item->NodeText("Ratio", "?"), "0,25");
    // A char is written as its character code: 'Z' is 90.
    EXPECT_EQ(item->NodeText("Letter", "?"), "90");
    EXPECT_EQ(item->NodeText("Folder", "?"), "D:\\Mentés") << "a plain object maps into the same node";
    EXPECT_EQ(item->NodeText("Action", "?"), "Napi mentés / -42") << "read through its getter";
    EXPECT_EQ(item->NodeText("OnRun", "?"), "");
    TVxTreeDataNode* timers = item->Node("Timers");
    ASSERT_EQ(ChildNames(timers), (std::vector<std::string>{"Item", "Item"}));
    EXPECT_EQ(timers->Nodes()->Items(1)->Attribute("Name")->Value(), "Este");
    EXPECT_EQ(timers->Nodes()->Items(1)->NodeText("Hour", ""), "19");
  }
}

// Saves with one PreferStrings setting and loads with the opposite one, so each direction has to
// read both the numeric and the named forms.
TEST(VxTreeDataMapping, EveryValueKindSurvivesTheFileAndComesBack) {
  TempDir dir;
  for (bool prefer : {false, true}) {
    SCOPED_TRACE(prefer ? "PreferStrings" : "numbers");
    TTestSets sets;
    FillSet(*sets.Add());
    {
      TVxTreeData tree(nullptr);
      tree.SetPreferStrings(prefer);
      // The inner scope destroys this tree after saving, so nothing but the file carries the data
      // to the reading tree.
      tree.Root()->AddNode("Saving")->AddNode("")->Assign(sets.At(0));
      tree.SaveToFile(dir.File("sets.xml"));
    }
    TVxTreeData tree(nullptr);
    tree.SetPreferStrings(!prefer);  // reading understands either form
    tree.LoadFromFile(dir.File("sets.xml"));
    TTestSets back;
    // Assigning a node collection to a TTestSets creates one TTestSet for each child node.
    back.Assign(tree.Root()->Node("Saving")->Nodes());
    ASSERT_EQ(back.Count(), 1);
    const TTestSet& s = *back.At(0);
    EXPECT_EQ(s.Name, "Napi mentés");
    EXPECT_TRUE(s.Enabled);
    EXPECT_EQ(s.Mode, tmCopy);
    EXPECT_EQ(s.Days, (TTestDays{tdMon, tdTue}));
    EXPECT_EQ(s.Count, -42);
    EXPECT_EQ(s.Big, 7);
    EXPECT_EQ(s.Ratio, 0.25);
    EXPECT_NEAR(s.Start, 45356.5885416667, 1e-9);
    EXPECT_EQ(s.Letter, 'Z');
    EXPECT_EQ(s.Output.Folder, "D:\\Mentés");
    ASSERT_EQ(s.Timers.Count(), 2);
    EXPECT_EQ(s.Timers.At(1)->Name, "Este");
    EXPECT_EQ(s.Timers.At(1)->Hour, 19);
    EXPECT_EQ(s.SetterLog, (std::vector<std::string>{"Enabled", "Mode"})) << "setters run in declaration order";
  }
}

// The XML uses different letter case, a duplicated element, a collection child with an unexpected
// tag and a missing Ratio, all in one document.
TEST(VxTreeDataMapping, NamesMatchWithoutCaseTheLastElementWinsAndMissingOnesStay) {
  TVxTreeData tree(nullptr);
  TStringStream xml(
      "<Saving><Item name=\"Heti\"><ENABLED>1</ENABLED><count>3</count><Count>5</Count>"
      "<timers><x name=\"T1\"><hour>6</hour></x></timers><Days>tdSun,tdWed</Days></Item></Saving>");
  tree.LoadFromStream(&xml);
  TTestSets sets;
  TTestSet* s = sets.Add();
  s->Ratio = 1.5;
  // The node is looked up as "saving" while the XML has "Saving", so node lookup ignores case.
  tree.Root()->Node("saving")->Nodes()->Items(0)->AssignTo(s);
  EXPECT_EQ(s->Name, "Heti");
  EXPECT_TRUE(s->Enabled);
  // Both count and Count match the property; the later element, 5, overrides the earlier 3.
  EXPECT_EQ(s->Count, 5);
  EXPECT_EQ(s->Days, (TTestDays{tdSun, tdWed}));
  EXPECT_EQ(s->Ratio, 1.5) << "no element: left as it was";
  ASSERT_EQ(s->Timers.Count(), 1) << "each child becomes an item, whatever its name";
  EXPECT_EQ(s->Timers.At(0)->Name, "T1");
  EXPECT_EQ(s->Timers.At(0)->Hour, 6);

  // An unknown set member name makes AssignTo throw EPropertyError rather than skip the member.
  TStringStream bad("<Saving><Item><Days>tdSun,tdFri</Days></Item></Saving>");
  tree.LoadFromStream(&bad);
  EXPECT_THROW(tree.Root()->Node("Saving")->Nodes()->Items(0)->AssignTo(s), EPropertyError);
}

// --- XML ---------------------------------------------------------------------------

TEST(VxTreeDataXml, TheDocumentElementIsTheRootsOnlyChildAndIsWrittenBack) {
  TVxTreeData tree(nullptr);
  TStringStream xml(
      U8(u8"<?xml version=\"1.0\"?>\r\n<!-- beállítások -->\r\n<Saving Version=\"2\">\r\n"
         u8"  <Item Name=\"A\"><Mixed>text<Child/>more</Mixed><Empty/><Text>érték</Text></Item>\r\n"
         u8"  <?pi skipped?>\r\n</Saving>\r\n"));
  tree.LoadFromStream(&xml);
  TVxTreeDataNode* root = tree.Root();
  // The root is a synthetic "#document" node, and the document element is its single child.
  EXPECT_EQ(root->Name(), "#document");
  ASSERT_EQ(ChildNames(root), std::vector<std::string>{"Saving"});
  TVxTreeDataNode* item = root->Node("Saving")->Node("Item");
  EXPECT_EQ(root->Node("Saving")->Attribute("Version")->AsInteger(), 2);
  EXPECT_EQ(item->Node("Mixed")->Value(), "") << "mixed content keeps only its elements";
  EXPECT_EQ(ChildNames(item->Node("Mixed")), std::vector<std::string>{"Child"});
  EXPECT_EQ(item->Node("Empty")->Value(), "");
  EXPECT_EQ(item->Node("Text")->Value(), "érték");

  TStringStream out;
  tree.SaveToStream(&out);
  // Saving always writes a UTF-8 declaration; 38 is its exact length.
  EXPECT_EQ(out.DataString().substr(0, 38), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  EXPECT_NE(out.DataString().find(U8(u8"<Text>érték</Text>")), std::string::npos) << out.DataString();
  TVxTreeData again(nullptr);
  // The stream has to be rewound, because saving left its position at the end.
  out.SetPosition(0);
  again.LoadFromStream(&out);
  EXPECT_EQ(ChildNames(again.Root()->Node("Saving")), std::vector<std::string>{"Item"});
  EXPECT_EQ(again.Root()->Node("Saving")->Node("Item")->Attribute("Name")->Value(), "A");
}

TEST(VxTreeDataXml, ValuesComeBackExactly) {
  TempDir dir;
  const std::vector<std::string> values = {
      "", " ", "  leading and trailing  ", "line 1\r\nline 2\nline 3", "tab\there", "<&>\"'",
      "árvíztűrő tükörfúrógép ŐŰ", "]]>"};
  TVxTreeData tree(nullptr);
  TVxTreeDataNode* top = tree.Root()->AddNode("Values");
  for (size_t i = 0; i < values.size(); ++i) {
    // Names are "V0", "V1" and so on; a bare digit cannot start an XML element name.
    TVxTreeDataNode* n = top->AddNode(std::to_string(i).insert(0, 1, 'V'));
    n->SetValue(values[i]);
    // The same text is also stored as an attribute, because attribute values are escaped
    // differently from element text.
    n->Attributes()->Add("a")->SetValue(values[i]);
  }
  tree.SaveToFile(dir.File("v.xml"));
  TVxTreeData back(nullptr);
  back.LoadFromFile(dir.File("v.xml"));
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    TVxTreeDataNode* n = back.Root()->Node("Values")->Node(std::to_string(i).insert(0, 1, 'V'));
    // Leading and trailing spaces, CR LF line breaks, tabs, markup characters and "]]>" must all
    // come back byte for byte.
    EXPECT_EQ(n->Value(), values[i]);
    EXPECT_EQ(n->Attribute("a")->Value(), values[i]);
  }
}

// Text that code page 1250 cannot hold (a source folder named in Greek)
// shows its characters written out, never "?" (which a path would take for a
// wildcard), and the file keeps the document's own text through a load and
// save of the tree, also in a copy of the node; a value that is changed
// writes its new text.
TEST(VxTreeDataXml, TextOutsideTheCodePageIsShownWrittenOutAndWrittenBackExactly) {
  TempDir dir;
  // In variables: the test macros quote their arguments in code page 1250.
  const std::string word = U8(u8"Ελλάδα"), greek = "C:\\src\\" + word;
  WriteFileBytes(dir.File("s.xml"), U8(u8"<?xml version=\"1.0\" encoding=\"UTF-8\"?><Saving>"
                                       "<Item Name=\"Ελλάδα\"><AddFiles><Item Name=\"C:\\src\\Ελλάδα\"/></AddFiles>"
                                       "<Temp>C:\\tmp\\Ελλάδα</Temp><FileName>Ελλάδα</FileName></Item></Saving>"));
  TVxTreeData tree(nullptr);
  tree.LoadFromFile(dir.File("s.xml"));
  TVxTreeDataNode* set = tree.Root()->Node("Saving")->Node("Item");
  TVxTreeAttribute* source = set->Node("AddFiles")->Node("Item")->Attribute("Name");
  // Value gives code page 1250 text, so each character outside it appears as a <U+hex> sequence.
  EXPECT_EQ(source->Value(), "C:\\src\\<U+0395><U+03BB><U+03BB><U+03AC><U+03B4><U+03B1>");
  // DocumentText keeps the UTF-8 text the document held.
  EXPECT_EQ(source->DocumentText(), greek);
  EXPECT_EQ(set->Node("Temp")->Value(), "C:\\tmp\\<U+0395><U+03BB><U+03BB><U+03AC><U+03B4><U+03B1>");
  EXPECT_EQ(set->Attribute("Name")->DocumentText(), word);
  set->AddNode("Copy")->Assign(set->Node("AddFiles"));
  set->Node("FileName")->SetValue("Napi");
  // Setting a value discards the stored document text, so the new value is what gets written.
  EXPECT_EQ(set->Node("FileName")->DocumentText(), "");
  tree.SaveToFile(dir.File("s.xml"));

  const std::string saved = ReadFileBytes(dir.File("s.xml"));
  EXPECT_NE(saved.find("<Item Name=\"" + word + "\">"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<Temp>C:\\tmp\\" + word + "</Temp>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<FileName>Napi</FileName>"), std::string::npos) << saved;
  // The search starts after the first "?>", which skips the question marks of the declaration
  // itself.
  EXPECT_EQ(saved.find('?', saved.find("?>") + 2), std::string::npos) << "no question mark past the declaration";
  size_t sources = 0;
  // Counts how many times the source entry occurs, moving one byte past each hit.
  for (size_t at = saved.find("<Item Name=\"" + greek + "\""); at != std::string::npos;
       at = saved.find("<Item Name=\"" + greek + "\"", at + 1))
    ++sources;
  EXPECT_EQ(sources, 2u) << "the entry and its copy";
}

TEST(VxTreeDataXml, DeclaredEightBitEncodingsAndUnicodeFilesAreRead) {
  struct Case {
    const char* Name;
    std::string Bytes;
  };
  // "Šőr" in each encoding: Š differs between 1250 (8A) and ISO-8859-2 (A9).
  const std::string body = "<a>\x8A\xF5r</a>";
  std::u16string utf16 = u"\uFEFF<a>\u0160\u0151r</a>";
  const std::vector<Case> cases = {
      {"UTF-8 without declaration", U8(u8"<a>Šőr</a>")},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + U8(u8"<?xml version=\"1.0\" encoding=\"utf-8\"?><a>Šőr</a>")},
      {"windows-1250", "<?xml version=\"1.0\" encoding=\"windows-1250\"?>" + body},
      {"ISO-8859-2", "<?xml version='1.0' encoding='ISO-8859-2'?><a>\xA9\xF5r</a>"},
      {"UTF-16", std::string(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2)},
  };
  // Every encoding has to decode to the same code page 1250 bytes that Value returns.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TVxTreeData tree(nullptr);
    TStringStream in(c.Bytes);
    tree.LoadFromStream(&in);
    EXPECT_EQ(tree.Root()->Node("a")->Value(), "\x8A\xF5r");
  }
  TVxTreeData tree(nullptr);
  TStringStream other("<?xml version=\"1.0\" encoding=\"koi8-r\"?><a/>");
  // An encoding that is declared but not supported is an error, not a guess.
  EXPECT_THROW(tree.LoadFromStream(&other), EXMLDocError);
}

TEST(VxTreeDataXml, AMalformedFileGivesAClearErrorAndChangesNothing) {
  TempDir dir;
  const std::string path = dir.File("Arkiva.Xml");
  const std::string broken = "<Saving>\n  <Item>\n</Saving>\n";
  WriteFileBytes(path, broken);
  TVxTreeData tree(nullptr);
  tree.Root()->AddNode("Old");
  int loaded = 0;
  // This counts how often OnAfterLoad runs, including when the load fails.
  tree.OnAfterLoad = [&](TObject*) { ++loaded; };
  try {
    tree.LoadFromFile(path);
    FAIL() << "no error";
  } catch (const EXMLDocError& e) {
    EXPECT_NE(e.Message().find(path), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("line 3"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(tree.Root()->Nodes()->Count(), 0) << "the tree is left cleared";
  // OnAfterLoad is raised once even though the load threw.
  EXPECT_EQ(loaded, 1);
  EXPECT_FALSE(tree.Modified());
  EXPECT_EQ(ReadFileBytes(path), broken);

  // In order: two document elements, no element after the declaration, empty input, and 300 bare
  // '<' characters.
  for (const std::string& bad : {std::string("<a/><b/>"), std::string("<?xml version=\"1.0\"?>"), std::string(""),
                                 std::string(300, '<')}) {
    TStringStream in(bad);
    EXPECT_THROW(tree.LoadFromStream(&in), EXMLDocError) << bad.substr(0, 20);
  }
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<a>";
  for (int i = 0; i < 300; ++i) deep += "</a>";
  TStringStream nested(deep);
  // 300 nested elements go beyond the parser's depth limit.
  EXPECT_THROW(tree.LoadFromStream(&nested), EXMLDocError);

  // A tree that XML cannot hold is refused before the file is touched.
  WriteFileBytes(path, "<Saving/>");
  // A name with spaces is not a valid XML name, so the save is refused.
  tree.Root()->AddNode("Saving")->AddNode("no spaces allowed");
  EXPECT_THROW(tree.SaveToFile(path), EXMLDocError);
  tree.Root()->Nodes()->Clear();
  tree.Root()->AddNode("One");
  tree.Root()->AddNode("Two");
  // Two top-level nodes would give two document elements, so this save is refused as well.
  EXPECT_THROW(tree.SaveToFile(path), EXMLDocError);
  EXPECT_EQ(ReadFileBytes(path), "<Saving/>");
}

// A settings file is never read wrong nor written so that XML readers refuse
// it: bytes that are not the UTF-8 the file declares, an encoding we cannot
// read and too deep a nesting are errors naming the file; a value with a
// control character is refused before the file is touched; a read-only file
// is not replaced.
TEST(VxTreeDataXml, WhatXmlCannotCarryIsRefusedAndTheFileKept) {
  TempDir dir;
  const std::string path = dir.File("Arkiva.Xml");
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<a>";
  for (int i = 0; i < 300; ++i) deep += "</a>";
  struct Case {
    std::string Bytes, Says;
  } loads[] = {
      {"<Saving><Item Name=\"caf\xE9\"/></Saving>", "not valid UTF-8: the byte 0xE9 at offset 23 "},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>" + U8(u8"ő") + "\xC3</a>", "the byte 0xC3 at offset 43 "},
      {"\xEF\xBB\xBF<a>\xFF</a>", "the byte 0xFF at offset 6 "},
      {"<?xml version=\"1.0\" encoding=\"koi8-r\"?><a/>", "The XML encoding \"koi8-r\" is not supported"},
      {deep, "The XML document is nested too deeply"},
  };
  for (const Case& c : loads) {
    SCOPED_TRACE(c.Says);
    WriteFileBytes(path, c.Bytes);
    TVxTreeData tree(nullptr);
    try {
      tree.LoadFromFile(path);
      ADD_FAILURE() << "no error";
    } catch (const EXMLDocError& e) {
      // Every load error starts with the file path and a colon.
      EXPECT_EQ(e.Message().substr(0, path.size() + 2), path + ": ");
      EXPECT_NE(e.Message().find(c.Says), std::string::npos) << e.Message();
    }
    EXPECT_EQ(ReadFileBytes(path), c.Bytes);
  }

  const std::string before = "<Saving/>";
  WriteFileBytes(path, before);
  for (const bool attribute : {false, true}) {
    TVxTreeData tree(nullptr);
    TVxTreeDataNode* node = tree.Root()->AddNode("Saving")->AddNode("Item");
    if (attribute)
      node->Attributes()->Add("Name")->SetValue("Napi\x1F");
    else
      node->SetValue("line\x01");
    try {
      tree.SaveToFile(path);
      ADD_FAILURE() << "no error";
    } catch (const EXMLDocError& e) {
      // Control characters are reported by decimal code: 0x1F is #31.
      EXPECT_NE(e.Message().find(attribute ? "\"Item\" (attribute \"Name\") holds the control character #31"
                                           : "\"Item\" holds the control character #1"),
                std::string::npos)
          << e.Message();
    }
    EXPECT_EQ(ReadFileBytes(path), before);
  }

  ::chmod(path.c_str(), 0444);
  TVxTreeData tree(nullptr);
  tree.Root()->AddNode("Saving")->AddNode("Item");
  EXPECT_THROW(tree.SaveToFile(path), EFCreateError);
  EXPECT_EQ(ReadFileBytes(path), before);
}

// --- Nodes, events and the typed views ----------------------------------------------

TEST(VxTreeDataNodes, LookupsAndTheirErrors) {
  TVxTreeData tree(nullptr);
  TVxTreeDataNode* top = tree.Root()->AddNode("Top");
  top->AddNode("Dup")->SetValue("first");
  top->AddNode("dup")->SetValue("second");
  top->InsertNode(0, "Head");
  EXPECT_EQ(ChildNames(top), (std::vector<std::string>{"Head", "Dup", "dup"}));
  // FindNode ignores case and returns the last of several matches.
  EXPECT_EQ(top->FindNode("DUP")->Value(), "second") << "the last of equal names";
  // IndexOf also ignores case and gives the last match, index 2.
  EXPECT_EQ(top->Nodes()->IndexOf("dUp"), 2);
  EXPECT_EQ(top->NodeText("Missing", "default"), "default");
  try {
    // Without AutoNode, a missing node throws an Exception with this fixed message.
    top->Node("Missing");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "A Missing Node nem létezik !");
  }
  try {
    top->Attribute("Missing");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "A Missing attributum nem létezik !");
  }
  // With AutoNode and AutoAttribute on, Node and Attribute create what is missing instead of
  // throwing.
  tree.SetAutoNode(true);
  tree.SetAutoAttribute(true);
  EXPECT_EQ(top->Node("Missing")->Name(), "Missing");
  EXPECT_EQ(top->Attribute("Missing")->Name(), "Missing");

  // AddNodeCopy makes a deep copy, so deleting Head from top below does not affect the copy.
  TVxTreeDataNode* copy = tree.Root()->AddNodeCopy(top);
  top->DeleteNode(top->FindNode("Head"));
  top->DeleteNode(copy);  // not a child of top: nothing
  EXPECT_EQ(ChildNames(copy), (std::vector<std::string>{"Head", "Dup", "dup", "Missing"}));
  EXPECT_EQ(ChildNames(top), (std::vector<std::string>{"Dup", "dup", "Missing"}));

  TVxTreeData other(nullptr);
  // Assign copies the tree's settings as well as its nodes.
  other.Assign(&tree);
  EXPECT_TRUE(other.AutoNode());
  EXPECT_EQ(ChildNames(other.Root()->Nodes()->Items(0)), ChildNames(top));
}

// Records the order of the tree's events to show which calls raise them and which stay silent.
TEST(VxTreeDataNodes, ChangesSetModifiedAndRaiseEventsWhileIdle) {
  TempDir dir;
  TVxTreeData tree(nullptr);
  std::vector<std::string> log;
  tree.OnNodeInsert = [&](TVxTreeData*, TVxTreeDataNode*) { log.push_back("insert"); };
  tree.OnNodeUpdate = [&](TVxTreeData*, TVxTreeDataNode* N) { log.push_back("update " + N->Name()); };
  tree.OnNodeDelete = [&](TVxTreeData*, TVxTreeDataNode*) { log.push_back("delete"); };
  tree.OnAttributeUpdate = [&](TVxTreeData*, TVxTreeAttribute* A) {
    log.push_back("attr " + A->Name() + "=" + A->Value());
  };
  tree.OnAfterOpen = [&](TObject*) { log.push_back("open"); };
  tree.OnAfterEmpty = [&](TObject*) { log.push_back("empty"); };
  EXPECT_FALSE(tree.Modified());
  TVxTreeDataNode* n = tree.Root()->AddNode("N");
  n->SetName("N");  // the same name is no change
  n->Attributes()->Add("A")->SetValue("x");
  // Between BeginUpdate and EndUpdate the value change raises no event, and Idle is true again
  // afterwards.
  tree.BeginUpdate();
  n->SetValue("quiet");
  tree.EndUpdate();
  EXPECT_TRUE(tree.Idle());
  tree.Root()->DeleteNode(n);
  tree.SetActive(true);
  // Activating an active tree again raises no second "open".
  tree.SetActive(true);
  tree.Empty();
  // A delete is told twice, as the collection takes the node out and as it deletes it.
  EXPECT_EQ(log, (std::vector<std::string>{"insert", "update N", "attr A=", "attr A=x", "delete", "delete", "open",
                                           "empty"}));
  EXPECT_TRUE(tree.Modified());
  TStringStream out;
  tree.Root()->AddNode("S");
  tree.SaveToStream(&out);
  // Only SaveToFile clears Modified.
  EXPECT_TRUE(tree.Modified()) << "SaveToStream alone leaves it";
  tree.SaveToFile(dir.File("t.xml"));
  EXPECT_FALSE(tree.Modified());

  class TData : public TObject {
   public:
    explicit TData(int& Freed) : FFreed(Freed) {}
    ~TData() override { ++FFreed; }
    int& FFreed;
  };
  int freed = 0;
  // With AutoFreeObject on, a node's data object is deleted along with the node, whether by
  // DeleteNode or by Empty.
  tree.SetAutoFreeObject(true);
  tree.Root()->AddNode("D")->SetData(new TData(freed));
  tree.Root()->AddNode("E")->SetData(new TData(freed));
  tree.Root()->DeleteNode(tree.Root()->FindNode("D"));
  EXPECT_EQ(freed, 1);
  tree.Empty();
  EXPECT_EQ(freed, 2);
}

TEST(VxTreeDataValues, TypedViewsReadAndWriteTheirTexts) {
  TVxTreeData tree(nullptr);
  TVxTreeValue* v = tree.Root()->AddNode("V");
  struct IntCase {
    const char* Text;
    int Value;
  } ints[] = {{"12", 12}, {"12abc", 12}, {"", 0}, {"$FF", 255}, {"-7", -7}, {"4294967297", 1}, {"abc", 0}};
  for (const IntCase& c : ints) {
    v->SetValue(c.Text);
    EXPECT_EQ(v->AsInteger(), c.Value) << c.Text;
  }
  struct BoolCase {
    const char* Text;
    bool Value;
  } bools[] = {{"igen", true}, {"IGEN", true}, {"True", true}, {"yes", true}, {"2", true},
               {"Nem", false}, {"0", false},   {"", false},     {"no", false}};
  for (const BoolCase& c : bools) {
    v->SetValue(c.Text);
    EXPECT_EQ(v->AsBoolean(), c.Value) << c.Text;
  }
  v->SetAsBoolean(true);
  // Writing a boolean gives "Igen" or "Nem", which the reader above accepts.
  EXPECT_EQ(v->Value(), "Igen");
  v->SetAsBoolean(false);
  EXPECT_EQ(v->Value(), "Nem");
  v->SetAsInteger(-12);
  EXPECT_EQ(v->Value(), "-12");
  v->SetAsFloat(1234.5);
  EXPECT_EQ(v->Value(), "1234,5");
  EXPECT_EQ(v->AsFloat(), 1234.5);
  // Reading accepts a dot as well as the comma that writing uses.
  v->SetValue("2.75");
  EXPECT_EQ(v->AsFloat(), 2.75);

  const TDateTime when = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 30, 0);
  v->SetAsDate(when);
  EXPECT_EQ(v->Value(), "2024.03.05.");
  // AsDate drops the time part of the stored date-time.
  EXPECT_EQ(v->AsDate(), EncodeDate(2024, 3, 5));
  v->SetAsTime(when);
  EXPECT_EQ(v->Value(), "14:07:30");
  EXPECT_NEAR(v->AsTime(), EncodeTime(14, 7, 30, 0), 1e-9);
  v->SetAsDateTime(when);
  EXPECT_EQ(v->Value(), "2024.03.05. 14:07:30");
  EXPECT_NEAR(v->AsDateTime(), when, 1e-9);
  v->SetValue("no date");
  // Text that does not parse gives 0 from each of the three date-time readers.
  EXPECT_EQ(v->AsDate(), 0);
  EXPECT_EQ(v->AsTime(), 0);
  EXPECT_EQ(v->AsDateTime(), 0);
}

}  // namespace
}  // namespace vx
