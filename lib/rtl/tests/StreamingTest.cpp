/*
 * Checks component streaming end to end. Two small classes publish one property of each kind the
 * format carries. A text description of a component tree is converted to binary, read into a fresh
 * root, checked field by field and written back so the bytes can be compared. Further tests feed
 * unknown names, bad values, inherited entries and damaged streams through the same reader and
 * expect filer errors. Streams hand-built with OneProperty and Raw check that ObjectBinaryToText
 * either reproduces the exact bytes or refuses. Classes are registered before each read because
 * the reader looks them up by the class names stored in the stream.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Collection.h"
#include "rtl/MemoryStream.h"
#include "rtl/ObjectText.h"
#include "rtl/Reader.h"
#include "rtl/StringList.h"
#include "rtl/StringStream.h"
#include "rtl/Writer.h"
#include "testing/TestSupport.h"
#include "testing/rtl/TaxFormStandIns.h"

namespace vx {
namespace {

VX_ENUM(TKind, kOne, kTwo, kThree);
using TKinds = Set<TKind>;

// A collection item with two published properties. The second item in AllTypesText sets neither
// property and still round-trips to the same bytes.
class TEntry : public TCollectionItem {
  VX_CLASS(TEntry, TCollectionItem)

 public:
  explicit TEntry(TCollection* Collection) : TCollectionItem(Collection) {}
  std::string Name;
  int Value = 0;
};

// Each Prop registers a published name together with member pointers used to read and write it.
VX_CLASS_IMPL(TEntry) {
  P.Prop("Name", &TEntry::Name, &TEntry::Name);
  P.Prop("Value", &TEntry::Value, &TEntry::Value).Default(0);
}

// One property of every kind the stream format carries.
class TAllTypes : public TComponent {
  VX_CLASS(TAllTypes, TComponent)

 public:
  explicit TAllTypes(TComponent* Owner) : TComponent(Owner) {}
  ~TAllTypes() override { delete Lines; }
  // Reports owned components only when this object is the Root being walked, handing each one to
  // Proc in ownership order. That order is the one in which Child and Frame1 appear in the text.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
    if (Root == this)
      for (int I = 0; I < ComponentCount(); ++I) Proc(Components(I));
  }
  // Adds Data as a binary property. The read callback sizes Data to the whole stream it is given
  // and fills it, and the write callback emits the bytes. The last argument stores the property
  // only when Data is non-empty, so {00FF10} in the text reads back as three bytes.
  void DefineProperties(TFiler* Filer) override {
    inherited::DefineProperties(Filer);
    Filer->DefineBinaryProperty(
        "Data",
        [this](TStream* S) {
          Data.resize(static_cast<std::size_t>(S->Size()));
          S->ReadBuffer(Data.data(), static_cast<int64_t>(Data.size()));
        },
        [this](TStream* S) { S->WriteBuffer(Data.data(), static_cast<int64_t>(Data.size())); }, !Data.empty());
  }
  void Ping(TObject*) { ++Pings; }
  // Serves as the Stored test for Items, so an empty collection is not written.
  bool HasItems() const { return Items.Count() > 0; }

  int Small = 0, Medium = 0, Large = 0;
  int64_t Big = 0;
  long double Ext = 0;
  double Dbl = 0;
  float Sgl = 0;
  Currency Money;
  double When = 0;
  std::string Short, Long;
  char Letter = ' ';
  TKind Kind = kOne;
  bool Flag = false, On = true;
  TKinds Kinds;
  // Owned by this component and creating TEntry items, so the Items value in a stream is filled
  // into this collection.
  TOwnedCollection Items{this, TEntry::StaticClass()};
  // Allocated here and deleted in the destructor. The Lines setter copies into it with Assign, so
  // the pointer itself is never replaced.
  TStringList* Lines = new TStringList;
  Variant Var;
  TComponent* Buddy = nullptr;
  TNotifyEvent OnPing;
  std::string Data;
  int Pings = 0;
};

VX_CLASS_IMPL(TAllTypes) {
  P.Prop("Small", &TAllTypes::Small, &TAllTypes::Small).Default(0);
  P.Prop("Medium", &TAllTypes::Medium, &TAllTypes::Medium).Default(0);
  P.Prop("Large", &TAllTypes::Large, &TAllTypes::Large).Default(0);
  P.Prop("Big", &TAllTypes::Big, &TAllTypes::Big);
  P.Prop("Ext", &TAllTypes::Ext, &TAllTypes::Ext);
  P.Prop("Dbl", &TAllTypes::Dbl, &TAllTypes::Dbl);
  P.Prop("Sgl", &TAllTypes::Sgl, &TAllTypes::Sgl);
  P.Prop("Money", &TAllTypes::Money, &TAllTypes::Money);
  P.Prop("When", &TAllTypes::When, &TAllTypes::When).AsDateTime();
  P.Prop("Short", &TAllTypes::Short, &TAllTypes::Short);
  P.Prop("Long", &TAllTypes::Long, &TAllTypes::Long);
  P.Prop("Letter", &TAllTypes::Letter, &TAllTypes::Letter).Default(' ');
  P.Prop("Kind", &TAllTypes::Kind, &TAllTypes::Kind).Default(kOne);
  P.Prop("Flag", &TAllTypes::Flag, &TAllTypes::Flag).Default(false);
  P.Prop("On", &TAllTypes::On, &TAllTypes::On).Default(true);
  P.Prop("Kinds", &TAllTypes::Kinds, &TAllTypes::Kinds).Default(TKinds{});
  // Items is published through a getter only, so the reader works on the collection that the
  // getter returns.
  P.Prop("Items", [](TAllTypes& T) { return &T.Items; }).Stored(&TAllTypes::HasItems);
  P.Prop("Lines", &TAllTypes::Lines, [](TAllTypes& T, TStringList* L) { T.Lines->Assign(L); });
  P.Prop("Var", &TAllTypes::Var, &TAllTypes::Var);
  P.Prop("Buddy", &TAllTypes::Buddy, &TAllTypes::Buddy);
  // Ping is published as a method, so the text's "OnPing = Ping" in Child can bind to the root's
  // Ping by name, as the test below checks.
  P.Prop("OnPing", &TAllTypes::OnPing);
  P.Method("Ping", &TAllTypes::Ping);
}

const std::string LongText(300, 'L');

// Text form of a root with every property set, plus an owned Child and an inline Frame1. Tag, Left
// and Top are not declared by TAllTypes. Buddy names Child before Child's object appears, so that
// reference can only be resolved after Child is read.
std::string AllTypesText() {
  return "object Root: TAllTypes\n"
         "  Tag = 7\n"
         "  Small = -5\n"
         "  Medium = 1000\n"
         "  Large = 100000\n"
         "  Big = 1099511627776\n"
         "  Ext = 1.5\n"
         "  Dbl = 0.25\n"
         "  Sgl = 0.5s\n"
         "  Money = 123456c\n"
         "  When = 45000.5d\n"
         "  Short = 'F'#245'lap'#13#10'it''s'\n"
         "  Long = '" + LongText + "'\n"
         "  Letter = 'x'\n"
         "  Kind = kThree\n"
         "  Flag = True\n"
         "  On = False\n"
         "  Kinds = [kOne, kThree]\n"
         "  Items = <\n"
         "    item\n"
         "      Name = 'a'\n"
         "      Value = 1\n"
         "    end\n"
         "    item\n"
         "    end>\n"
         "  Lines.Strings = (\n"
         "    'one'\n"
         "    'two')\n"
         "  Var = (\n"
         "    1\n"
         "    'a'\n"
         "    True)\n"
         "  Buddy = Child\n"
         "  Left = 8\n"
         "  Top = 16\n"
         "  Data = {00FF10}\n"
         "  object Child: TAllTypes\n"
         "    Buddy = Frame1.Inner\n"
         "    OnPing = Ping\n"
         "  end\n"
         "  inline Frame1: TAllTypes\n"
         "    object Inner: TAllTypes\n"
         "      Buddy = Inner\n"
         "    end\n"
         "  end\n"
         "end\n";
}

// Registers both classes so their names resolve, then reads Binary into a new TAllTypes that has
// no owner. When Unknown is given, every property name the reader cannot place is appended to it.
std::unique_ptr<TAllTypes> ReadAll(const std::string& Binary, TReader** Hooked = nullptr,
                                   std::vector<std::string>* Unknown = nullptr) {
  RegisterClasses({TAllTypes::StaticClass(), TEntry::StaticClass()});
  TStringStream In(Binary);
  auto Root = std::make_unique<TAllTypes>(nullptr);
  TReader Reader(&In);
  if (Unknown)
    Reader.OnUnknownProperty = [Unknown](TReader*, TPersistent*, const std::string& Name) { Unknown->push_back(Name); };
  if (Hooked) *Hooked = &Reader;
  Reader.ReadRootComponent(Root.get());
  return Root;
}

TEST(Streaming, EveryValueTypeRoundTripsTextBinaryComponentsBinary) {
  // The text is converted once, and the same bytes serve both as input and as the expected output
  // of writing the components back.
  const std::string Binary = ObjectTextToBinary(AllTypesText());
  auto Root = ReadAll(Binary);
  EXPECT_EQ(Root->Tag(), 7);
  EXPECT_EQ(Root->Small, -5);
  EXPECT_EQ(Root->Medium, 1000);
  EXPECT_EQ(Root->Large, 100000);
  // 1099511627776 in the text is 2 to the 40th.
  EXPECT_EQ(Root->Big, int64_t{1} << 40);
  EXPECT_EQ(Root->Ext, 1.5L);
  EXPECT_EQ(Root->Dbl, 0.25);
  EXPECT_EQ(Root->Sgl, 0.5f);
  EXPECT_EQ(Root->Money.Scaled(), 123456);
  EXPECT_EQ(Root->When, 45000.5);
  // #245 in the text is the single byte \xF5, #13#10 is the CR LF pair, and '' inside quotes is
  // one apostrophe.
  EXPECT_EQ(Root->Short, "F\xF5lap\r\nit's");
  EXPECT_EQ(Root->Long, LongText);
  EXPECT_EQ(Root->Letter, 'x');
  EXPECT_EQ(Root->Kind, kThree);
  EXPECT_TRUE(Root->Flag);
  EXPECT_FALSE(Root->On);
  EXPECT_EQ(Root->Kinds, (TKinds{kOne, kThree}));
  ASSERT_EQ(Root->Items.Count(), 2);
  EXPECT_EQ(static_cast<TEntry*>(Root->Items.Items(0))->Name, "a");
  EXPECT_EQ(static_cast<TEntry*>(Root->Items.Items(0))->Value, 1);
  EXPECT_EQ(Root->Lines->Text(), "one\r\ntwo\r\n");
  ASSERT_TRUE(VarIsArray(Root->Var));
  EXPECT_EQ(Root->Var[1].AsString(), "a");
  EXPECT_TRUE(Root->Var[2].AsBoolean());
  // Left and Top are packed into DesignInfo with Left in the low 16 bits: 8 | (16 << 16) is
  // 1048584.
  EXPECT_EQ(Root->DesignInfo(), 8 | (16 << 16));
  EXPECT_EQ(Root->Data, std::string("\x00\xFF\x10", 3));

  auto* Child = As<TAllTypes>(Root->FindComponent("Child"));
  EXPECT_EQ(Root->Buddy, Child);
  ASSERT_TRUE(Child->OnPing.Assigned());
  Child->OnPing(Child);
  EXPECT_EQ(Root->Pings, 1);  // bound to the root's published method
  auto* Frame = As<TAllTypes>(Root->FindComponent("Frame1"));
  EXPECT_TRUE(Frame->ComponentState().Contains(csInline));
  auto* Inner = As<TAllTypes>(Frame->FindComponent("Inner"));  // an inline component owns what it holds
  EXPECT_EQ(Inner->Buddy, Inner);
  EXPECT_EQ(Child->Buddy, Inner);  // a component of another owner, by its dotted name

  TMemoryStream Out;
  // Writing the tree must give back exactly the bytes it was read from, and a text round trip of
  // those bytes must be stable too.
  Out.WriteComponent(Root.get());
  EXPECT_EQ(std::string(Out.Memory(), Out.Size()), Binary);
  EXPECT_EQ(ObjectTextToBinary(ObjectBinaryToText(Binary)), Binary);
}

TEST(Streaming, WideAndUtf8StringsBecomeCodePageText) {
  // ő and € are in code page 1250; the Chinese character is not.
  auto Root = ReadAll(ObjectTextToBinary("object Root: TAllTypes\n  Short = 'a'#337#8364#19990\nend\n"));
  // Characters the code page has become single bytes, and the one it lacks becomes '?'.
  EXPECT_EQ(Root->Short, "a\xF5\x80?");
  // A stream built by hand: the signature, class name and object name, one property holding a
  // UTF-8 value, then two list ends that close the object.
  TStringStream Bin;
  {
    TWriter W(&Bin);
    W.WriteSignature();
    W.WriteStr("TAllTypes");
    W.WriteStr("Root");
    W.WriteStr("Short");
    W.WriteUTF8String("T\xC3\xBCk\xC3\xB6r \xE2\x82\xAC");
    W.WriteListEnd();
    W.WriteListEnd();
    W.FlushBuffer();
  }
  // The UTF-8 value is converted to the same code page on reading.
  EXPECT_EQ(ReadAll(Bin.DataString())->Short, "Tükör \x80");
}

TEST(Streaming, UnknownPropertiesOfEveryValueTypeAreSkippedAndReported) {
  std::vector<std::string> Unknown;
  // Unknown names carrying every value form are each skipped whole, as are a dotted name on a
  // missing sub-object and one on the existing Lines. The known Small that follows them is still
  // read.
  auto Root = ReadAll(ObjectTextToBinary("object Root: TAllTypes\n"
                                         "  Gone = ( 1 'x' [a] {0102} < item X = 1.5 end > nil 2.5d )\n"
                                         "  Font.Name = 'Arial'\n"
                                         "  Lines.Nope = 3\n"
                                         "  Small = 3\n"
                                         "end\n"),
                      nullptr, &Unknown);
  // Names are reported in stream order, with their dotted form intact.
  EXPECT_EQ(Unknown, (std::vector<std::string>{"Gone", "Font.Name", "Lines.Nope"}));
  EXPECT_EQ(Root->Small, 3);
}

TEST(Streaming, BadValuesRaiseReadErrorsNamingTheProperty) {
  struct Case {
    const char* Text;
    const char* Message;
  };
  // Each case is placed inside a root and read. The filer error must carry exactly the message
  // shown, which names the path to the failing property, down to the item index inside a
  // collection.
  const Case Cases[] = {
      {"Kind = kFour", "Error reading Root.Kind: Invalid property value"},
      {"Kinds = [kOne, kNine]", "Error reading Root.Kinds: Invalid property value"},
      {"Small = 'x'", "Error reading Root.Small: Invalid property value"},
      {"Letter = 'xy'", "Error reading Root.Letter: Invalid property value"},
      {"Small = 3000000000", "Error reading Root.Small: Property Small: value 3000000000 out of range"},
      {"Buddy = Nobody", "Error reading Root.Buddy: unresolved reference to 'Nobody'"},
      {"OnPing = Pong", "Error reading Root.OnPing: Property OnPing: method Pong not found"},
      {"Items = < item Value = 'v' end >", "Error reading Root.Items[0].Value: Invalid property value"},
      {"object A: TAllTypes end object A: TAllTypes end", "A component named A already exists"},
      {"object A: TNoSuchClass end", "Class TNoSuchClass not found"},
      {"object A: TEntry end", "Invalid stream format: TEntry is not a component class"},
  };
  for (const Case& C : Cases) {
    const std::string Binary = ObjectTextToBinary(std::string("object Root: TAllTypes\n") + C.Text + "\nend\n");
    try {
      ReadAll(Binary);
      // Reaching this line means the text was read without error; the case text shows which one.
      ADD_FAILURE() << C.Text;
    } catch (const EFilerError& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
  }
}

TEST(Streaming, InheritedComponentsAreReadIntoTheExistingOnes) {
  RegisterClasses({TAllTypes::StaticClass(), TEntry::StaticClass()});
  // Root already owns Child, so the inherited entry writes its values into the existing object and
  // no second component appears. An inherited name with no existing component raises instead.
  TAllTypes Root(nullptr);
  auto* Child = new TAllTypes(&Root);
  Child->SetName("Child");
  TStringStream In(ObjectTextToBinary("object Root: TAllTypes\n"
                                      "  inherited Child: TAllTypes\n    Small = 4\n  end\n"
                                      "end\n"));
  In.ReadComponent(&Root);
  ASSERT_EQ(Root.ComponentCount(), 1);
  EXPECT_EQ(Child->Small, 4);
  TStringStream Missing(ObjectTextToBinary("object Root: TAllTypes\n  inherited Other: TAllTypes\n  end\nend\n"));
  EXPECT_THROW(Missing.ReadComponent(&Root), EReadError);
}

// Every truncation and many random corruptions of a valid stream end in the
// stream errors, never in another exception or a crash.
void Torture(const std::string& Valid, TComponent* (*MakeRoot)()) {
  // Each attempt reads into a fresh root from MakeRoot, which is destroyed when the attempt ends
  // whether or not it throws.
  auto Read = [&](const std::string& Data) {
    TStringStream In(Data);
    std::unique_ptr<TComponent> Root(MakeRoot());
    TReader Reader(&In);
    Reader.ReadRootComponent(Root.get());
  };
  // Every proper prefix, from empty to one byte short, must raise EReadError; N is printed on
  // failure.
  for (std::size_t N = 0; N < Valid.size(); ++N) EXPECT_THROW(Read(Valid.substr(0, N)), EReadError) << N;
  // A fixed seed makes every run apply the same corruptions, so a failure can be reproduced.
  std::mt19937 Random(20261214);
  for (int Round = 0; Round < 4000; ++Round) {
    std::string Data = Valid;
    // Each of the 4000 rounds applies one to four changes to a fresh copy of the valid stream.
    int Changes = 1 + static_cast<int>(Random() % 4);
    for (int K = 0; K < Changes; ++K) {
      // Positions start at 4, so the first four bytes are never changed. The reset below keeps at
      // least 8 bytes, so Data.size() - 4 is never zero; with 8 bytes, At falls between 4 and 7.
      std::size_t At = 4 + Random() % (Data.size() - 4);
      // Each change overwrites a byte, flips one bit, erases up to eight bytes (fewer near the
      // end), or inserts up to four copies of a byte below 24.
      switch (Random() % 4) {
        case 0: Data[At] = static_cast<char>(Random()); break;
        case 1: Data[At] = static_cast<char>(Data[At] ^ (1 << (Random() % 8))); break;
        case 2: Data.erase(At, 1 + Random() % 8); break;
        default: Data.insert(At, std::string(1 + Random() % 4, static_cast<char>(Random() % 24)));
      }
      if (Data.size() < 8) Data = Valid;
    }
    // Any filer error is accepted, while any other exception type leaves the test and fails it.
    // The same damaged bytes also go through the converter to text.
    try {
      Read(Data);
    } catch (const EFilerError&) {
    }
    try {
      ObjectBinaryToText(Data);
    } catch (const EFilerError&) {
    }
  }
}

TEST(Streaming, DamagedStreamsRaiseReadErrors) {
  // Torture runs first on a form fixture, with the classes it names registered, and then on the
  // AllTypes stream.
  standin::RegisterTaxFormStandIns();
  Torture(vx::testing::ReadFileBytes(vx::testing::FixturePath("forms/tax1.frm")),
          []() -> TComponent* { return new standin::TPanel(nullptr); });
  RegisterClass(TAllTypes::StaticClass());
  Torture(ObjectTextToBinary(AllTypesText()), []() -> TComponent* { return new TAllTypes(nullptr); });

  // Nesting without end is refused before the stack runs out.
  std::string Deep = "TPF0\x09TAllTypes\x04Root\x04Gone" + std::string(100000, '\x01');
  EXPECT_THROW(ReadAll(Deep), EReadError);
  EXPECT_THROW(ObjectBinaryToText(Deep), EReadError);
  // Five thousand 12-byte object headers, none of them closed, nest objects as deep as the
  // property case above nests values.
  std::string DeepObjects = "TPF0";
  for (int I = 0; I < 5000; ++I) DeepObjects += std::string("\x09TAllTypes\x00\x00", 12);
  EXPECT_THROW(ReadAll(DeepObjects), EReadError);
  // A length beyond the end of the stream is refused before anything is allocated.
  EXPECT_THROW(ReadAll(std::string("TPF0\x09TAllTypes\x04Root\x05Short\x0C\xFF\xFF\xFF\x7F", 25)), EReadError);
  // A four-byte stream whose opening differs from the signature is refused.
  EXPECT_THROW(ReadAll("TPF1"), EReadError);
}

TEST(Streaming, TextNotationRoundTripsFlagsOrdersAndLongValues) {
  // The converter must reproduce this text character for character. It holds the [2] flag, Data
  // split into lines of 32 bytes, and a string split with + after 64 characters. It also holds an
  // empty collection, list and set, nil, a dotted reference, the smallest int64 and an unnamed
  // object.
  const std::string Text =
      "inherited Form1: TForm1 [2]\n"
      "  Data = {\n"
      "    000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\n"
      "    20}\n"
      "  Text = \n"
      "    'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' +\n"
      "    'bb'#9'c'\n"
      "  Wide = 'x'#19990\n"
      "  Items = <\n"
      "    item [3]\n"
      "      A = -1.25\n"
      "    end>\n"
      "  Empty = <>\n"
      "  Nothing = ()\n"
      "  Set = []\n"
      "  Ref = nil\n"
      "  DataSource = DataModule1.Source1\n"
      "  Big = -9223372036854775808\n"
      "  object TNoName\n"
      "  end\n"
      "  inline Frame: TFrame\n"
      "  end\n"
      "end\n";
  const std::string Binary = ObjectTextToBinary(Text);
  EXPECT_EQ(ObjectBinaryToText(Binary), Text);
  EXPECT_EQ(Binary.substr(0, 6), "TPF0\xF3\x02");  // inherited and child position 2
}

// A stream of one object A: TA with one property Name whose value Value writes.
std::string OneProperty(const std::string& Name, const std::function<void(TWriter&)>& Value) {
  // The two list ends close the object, and the writer is flushed before the bytes are taken from
  // Bin.
  TStringStream Bin;
  TWriter W(&Bin);
  W.WriteSignature();
  W.WriteStr("TA");
  W.WriteStr("A");
  W.WriteStr(Name);
  Value(W);
  W.WriteListEnd();
  W.WriteListEnd();
  W.FlushBuffer();
  return Bin.DataString();
}

// Writes a value-type tag followed by the raw bytes of Value, all sizeof(T) of them by default.
// This lets a test build encodings the writer would not choose, such as 5 written as a four-byte
// vaInt32.
template <typename T>
std::function<void(TWriter&)> Raw(TValueType Type, T Value, int Size = sizeof(T)) {
  return [=](TWriter& W) {
    W.WriteValue(Type);
    W.Write(&Value, Size);
  };
}

// Binary to text to binary gives the stream's own bytes back, or the binary
// is refused with a read error that says why: the converter never writes
// text that its own parser refuses or reads back as another stream.
TEST(Streaming, BinaryToTextGivesTheSameStreamBackOrRefusesIt) {
  // Real wraps WriteFloat, so each long double below is written the writer's own way.
  auto Real = [](long double X) { return [X](TWriter& W) { W.WriteFloat(X); }; };
  // Each value must come back byte for byte after binary, text and binary again, including
  // extremes, negative zero, denormals and the smallest currency and integer.
  const std::function<void(TWriter&)> Kept[] = {
      Real(1.0L / 3),
      Real(std::numeric_limits<long double>::max()),
      Real(std::numeric_limits<long double>::min()),
      Real(std::numeric_limits<long double>::denorm_min()),  // written as 4e-4951
      Real(std::numeric_limits<long double>::denorm_min() * 12345),
      Real(-0.0L),
      Real(0.1L),
      [](TWriter& W) { W.WriteSingle(std::numeric_limits<float>::denorm_min()); },
      [](TWriter& W) { W.WriteSingle(0.1f); },
      [](TWriter& W) { W.WriteDate(45000.123456789); },
      [](TWriter& W) { W.WriteCurrency(Currency::FromScaled(INT64_MIN)); },
      [](TWriter& W) { W.WriteInteger(INT64_MIN); },
      [](TWriter& W) { W.WriteWideString(u"a\u4E16\u0151\u00F5\n"); },
      [](TWriter& W) { W.WriteWideString(u"\u0151"); },  // from the text #337
      [](TWriter& W) { W.WriteIdent("Form1.Source"); },
      [](TWriter& W) {  // an item's property may bear the words that start an object
        // WriteListBegin opens the single item; the two list ends then close the item and the
        // collection.
        W.WriteValue(vaCollection);
        W.WriteListBegin();
        W.WriteStr("inherited");
        W.WriteInteger(1);
        W.WriteListEnd();
        W.WriteListEnd();
      },
  };
  for (const auto& Value : Kept) {
    const std::string Binary = OneProperty("Prop", Value);
    std::string Text;
    EXPECT_NO_THROW(Text = ObjectBinaryToText(Binary));
    // The text is printed on failure to show what the converter produced.
    EXPECT_EQ(ObjectTextToBinary(Text), Binary) << Text;
  }

  // Each binary is well laid out but holds a name or value that text cannot express, or one that
  // text would read back as different bytes. The read error must contain the given fragment.
  struct Refused {
    const char* What;
    std::string Binary;
    const char* Message;
  } Cases[] = {
      {"a name outside identifiers", OneProperty("X)", Real(1)), "the property name 'X)' has no text form"},
      {"a word that ends the object", OneProperty("end", Real(1)), "the property name 'end' has no text form"},
      {"a dotted name with a gap", OneProperty("Font..Size", Real(1)), "the property name 'Font..Size'"},
      {"an identifier that reads as True", OneProperty("P", [](TWriter& W) {
         // Written as an identifier, true would read back from text as a Boolean.
         W.WriteValue(vaIdent);
         W.WriteStr("true");
       }), "the identifier 'true' has no text form"},
      {"a set element outside identifiers", OneProperty("P", [](TWriter& W) {
         W.WriteValue(vaSet);
         W.WriteStr("a b");
         W.WriteStr("");
       }), "the set element 'a b' has no text form"},
      {"a wider integer than needed", OneProperty("P", Raw<int32_t>(vaInt32, 5)), "the value at byte 11"},
      {"a long string that is short", OneProperty("P", [](TWriter& W) {
         W.WriteValue(vaLString);
         int32_t N = 2;
         W.Write(&N, 4);
         W.Write("ab", 2);
       }), "the value at byte 11"},
      {"a wide string of code page characters", OneProperty("P", [](TWriter& W) { W.WriteWideString(u"ab"); }),
       "the value at byte 11"},
      {"a UTF-8 string", OneProperty("P", [](TWriter& W) { W.WriteUTF8String("ab"); }), "the value at byte 11"},
      {"a double", OneProperty("P", [](TWriter& W) { W.WriteDouble(0.5); }), "the value at byte 11"},
      {"an unnormal extended", OneProperty("P", Raw<std::array<uint8_t, 10>>(vaExtended, {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F})),
       "the value at byte"},
  };
  // Byte 11 is where the value starts in a OneProperty stream: 4 signature bytes, then TA, A and
  // P, each with its length byte, add 3 + 2 + 2.
  for (const Refused& C : Cases) {
    try {
      const std::string Text = ObjectBinaryToText(C.Binary);
      ADD_FAILURE() << C.What << ":\n" << Text;
    } catch (const EReadError& E) {
      EXPECT_NE(E.Message().find(C.Message), std::string::npos) << C.What << ": " << E.Message();
    }
  }
}

TEST(Streaming, TextErrorsNameTheLine) {
  // The texts are, in order: an empty value, a missing colon with an unclosed string, a bad hex
  // digit, a missing end, and an unknown opening word.
  const char* Bad[] = {"object A: TA\n  X = \nend\n", "object A TA\n  X = 'open\nend\n", "object A: TA\n  X = {0G}\nend\n",
                       "object A: TA\n  X = 1\n", "thing A: TA end"};
  for (const char* Text : Bad) EXPECT_THROW(ObjectTextToBinary(Text), EParserError) << Text;
  try {
    ObjectTextToBinary("object A: TA\n  X = 1\n  Y = 'open\nend\n");
  } catch (const EParserError& E) {
    EXPECT_STREQ(E.what(), "Unterminated string on line 3");
  }
}

}  // namespace
}  // namespace vx
