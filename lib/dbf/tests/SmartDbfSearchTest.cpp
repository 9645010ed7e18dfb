// Searching (Locate, Lookup, FindFirst and its kin), calculated and lookup
// fields, enciphered tables and a detail without master.
#include <gtest/gtest.h>

#include <cstring>

#include "core/CalcFields.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "dbf/DbfCrypt.h"
#include "dbf/DbfNtx.h"
#include "dbf/DbfTableFile.h"
#include "dbf/NtxIndex.h"
#include "rtl/AnsiStrings.h"
#include "dbf/SmartDbf.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/ObjectText.h"
#include "rtl/Reader.h"
#include "rtl/StringStream.h"
#include "rtl/TypInfo.h"
#include "rtl/Writer.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx {
namespace {

//   1  KOVACS  Pecs  12.50   3   T
//   2  Kovacs  Erd    7.00   3   F   (deleted)
//   3  NAGY    Pecs   0.00   5   T
//   4  kovacsne       -2.00   9   F
class SmartDbfSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    name = dir.File("s.dbf");
    testing::MakeDbf(name, {{"NAME", 'C', 10}, {"CITY", 'C', 8}, {"AMOUNT", 'N', 8, 2}, {"QTY", 'N', 5},
                            {"FLAG", 'L', 1}},
                     {{{"KOVACS", "Pecs", "12.50", "3", "T"}},
                      {{"Kovacs", "Erd", "7.00", "3", "F"}, true},
                      {{"NAGY", "Pecs", "0.00", "5", "T"}},
                      {{"kovacsne", "", "-2.00", "9", "F"}}});
    t.SetDBFFileName(name);
  }
  int LocateAt(const std::string& fields, const Variant& values, TLocateOptions options = {}) {
    t.First();
    return t.Locate(fields, values, options) ? t.RecNo() : 0;
  }
  // Opens the table as x and builds an index of it into file (active with
  // Activate).
  void OpenIndexed(TVxDbfNtx& x, const char* key, const char* condition, bool unique, bool activate,
                   const char* file = "s.ntx") {
    x.SetDBFFileName(name);
    x.AccessMode()->SetAccessMode(0x12);
    x.Open();
    AddIndex(x, key, condition, unique, activate, file);
  }
  // Builds another index of x into file.
  void AddIndex(TVxDbfNtx& x, const char* key, const char* condition, bool unique, bool activate,
                const char* file) {
    auto* ntx = static_cast<TVxNtxIndex*>(x.Indexes()->Add());
    ntx->SetNTXFileName(dir.File(file));
    ntx->SetKeyExpresion(key);
    ntx->SetForExpresion(condition);
    ntx->SetUnique(unique);
    ntx->CreateIndex(activate);
  }
  testing::TempDir dir;
  std::string name;
  TVxSmartDbf t{nullptr};
};

struct SearchCase {
  const char* fields;
  Variant values;
  TLocateOptions options;
  int recNo;
};

// Searches of the table above and the record a scan finds for each.
std::vector<SearchCase> SearchCases() {
  const TLocateOptions ci{loCaseInsensitive}, partial{loPartialKey}, both{loCaseInsensitive, loPartialKey};
  return {
      {"NAME", Variant("NAGY"), {}, 3},        // the key stands for the whole, padded value
      {"NAME", Variant("NAGY      "), {}, 3},
      {"NAME", Variant("NAG"), {}, 0},         // exact: no prefix
      {"NAME", Variant("NAG"), partial, 3},
      {"NAME", Variant("kovacs"), {}, 0},
      {"NAME", Variant("kovacs"), ci, 1},
      {"NAME", Variant("kovacs"), partial, 4},
      {"NAME", Variant("KOVACSN"), both, 4},
      {"NAME", Variant(""), partial, 0},       // an empty partial key matches nothing
      {"CITY;QTY", VarArrayOf({Variant("Pecs"), Variant(5)}), {}, 3},
      {"CITY;QTY", VarArrayOf({Variant("Pecs"), Variant(9)}), {}, 0},
      {"QTY", Variant(3), {}, 1},
      {"QTY", Variant("9"), {}, 4},
      {"AMOUNT", Variant(-2.0), {}, 4},
      {"FLAG", Variant(false), {}, 2},
      {"NAME", Null(), {}, 0},
      {"CITY;QTY", VarArrayOf({Variant("Pecs"), Null()}), {}, 0},
  };
}

TEST_F(SmartDbfSearch, LocateByScan) {
  t.Open();
  for (const SearchCase& c : SearchCases()) EXPECT_EQ(LocateAt(c.fields, c.values, c.options), c.recNo) << c.fields;
  t.SetRecNo(3);
  EXPECT_FALSE(t.Locate("NAME", Variant("NOBODY"), {}));
  EXPECT_EQ(t.RecNo(), 3) << "the position stays when nothing matches";
  EXPECT_THROW(t.Locate("NOFIELD", Variant(1), {}), EDatabaseError);

  t.SetSetDeleted(true);
  EXPECT_EQ(LocateAt("FLAG", Variant(false)), 4) << "a deleted record is not found";
  t.SetFilter("QTY > 4");
  t.SetFiltered(true);
  EXPECT_EQ(LocateAt("CITY", Variant("Pecs")), 3) << "nor a filtered-out one";
}

// Locate and Lookup find through an index what the scan finds: an index
// that cannot answer for the scan is passed over (a FOR condition leaves
// records out, a unique index keeps one record of a key, which may be
// hidden; a key that folds its text differently from the search).
TEST_F(SmartDbfSearch, IndexesFindWhatTheScanFinds) {
  const char* const names[] = {"", "KOVACS", "Kovacs", "NAGY", "kovacsne"};
  struct Index {
    const char* key;
    const char* condition;
    bool unique;
  } indexes[] = {
      {"NAME", "", false},          {"UPPER(NAME)", "", false}, {"NAME", "FLAG", false},
      {"FLAG", "", true},           {"CITY", "", true},         {"CITY + STR(QTY, 5)", "", false},
      {"LOWER(NAME)", "", false},
  };
  for (const Index& index : indexes) {
    SCOPED_TRACE(std::string(index.key) + " FOR " + index.condition + (index.unique ? " unique" : ""));
    TVxDbfNtx x(nullptr);
    OpenIndexed(x, index.key, index.condition, index.unique, false);
    auto found = [&](const SearchCase& c) {
      x.First();
      const int recNo = x.Locate(c.fields, c.values, c.options) ? x.RecNo() : 0;
      x.SetLookupOptions(c.options);
      const Variant name = x.Lookup(c.fields, c.values, "NAME");
      EXPECT_EQ(VarIsEmpty(name) ? std::string() : TrimRight(name.AsString()), names[recNo]) << "Lookup";
      return recNo;
    };
    for (const SearchCase& c : SearchCases()) EXPECT_EQ(found(c), c.recNo) << c.fields << " " << VarToStr(c.values);
    x.SetSetDeleted(true);
    EXPECT_EQ(found({"FLAG", Variant(false), {}, 4}), 4) << "a deleted record is not found";
    x.SetFilter("QTY > 4");
    x.SetFiltered(true);
    EXPECT_EQ(found({"CITY", Variant("Pecs"), {}, 3}), 3) << "nor a filtered-out one";
  }
  // The active conditional index shows only the records it holds: a search
  // through it finds no other.
  TVxDbfNtx x(nullptr);
  OpenIndexed(x, "NAME", "FLAG", false, true, "for.ntx");
  EXPECT_TRUE(x.Locate("NAME", Variant("NAGY"), {}));
  EXPECT_EQ(x.RecNo(), 3);
  EXPECT_FALSE(x.Locate("NAME", Variant("kovacs"), {loPartialKey})) << "record 4 is not shown";
}

// An active index that leaves records out (a FOR condition, a unique key)
// shows only the records it holds: a search finds no other, also when
// another index of the table, opened before it, covers the searched fields,
// and Locate answers True only standing on the record found.
TEST_F(SmartDbfSearch, AnActiveIndexShowsOnlyTheRecordsItHolds) {
  struct Case {
    const char* key;
    const char* condition;
    bool unique;
    const char* fields;
    Variant values;
    int recNo;
    const char* other;  // a plain index that covers the fields
  } cases[] = {
      // NAME FOR FLAG holds records 1 and 3.
      {"NAME", "FLAG", false, "QTY", Variant(9), 0, "QTY"},
      {"NAME", "FLAG", false, "CITY", Variant("Erd"), 0, "CITY"},
      {"NAME", "FLAG", false, "CITY", Variant("Pecs"), 1, "CITY"},
      {"NAME", "FLAG", false, "QTY", Variant(5), 3, "QTY"},
      {"NAME", "FLAG", false, "NAME", Variant("kovacsne"), 0, "NAME"},
      // Unique CITY holds records 1, 2 and 4: record 3 repeats "Pecs".
      {"CITY", "", true, "NAME", Variant("NAGY"), 0, "NAME"},
      {"CITY", "", true, "QTY", Variant(5), 0, "QTY"},
      {"CITY", "", true, "QTY", Variant(3), 1, "QTY"},
      {"CITY", "", true, "QTY", Variant(9), 4, "QTY"},
      {"CITY", "", true, "CITY", Variant("Pecs"), 1, "CITY + STR(AMOUNT, 8, 2)"},  // record 3 comes first there
  };
  const char* const names[] = {"", "KOVACS", "Kovacs", "NAGY", "kovacsne"};
  for (const Case& c : cases)
    for (bool other : {false, true}) {
      SCOPED_TRACE(std::string(c.key) + (c.unique ? " unique, " : " FOR " + std::string(c.condition) + ", ") +
                   c.fields + " = " + VarToStr(c.values) + (other ? ", " + std::string(c.other) + " open" : ""));
      TVxDbfNtx x(nullptr);
      if (other) {
        OpenIndexed(x, c.other, "", false, false, "other.ntx");
        AddIndex(x, c.key, c.condition, c.unique, true, "s.ntx");
      } else {
        OpenIndexed(x, c.key, c.condition, c.unique, true);
      }
      x.Last();
      const int before = x.RecNo();
      const bool found = x.Locate(c.fields, c.values, {});
      EXPECT_EQ(found, c.recNo != 0);
      EXPECT_EQ(x.RecNo(), found ? c.recNo : before);
      const Variant looked = x.Lookup(c.fields, c.values, "NAME");
      EXPECT_EQ(VarIsEmpty(looked) ? std::string() : TrimRight(looked.AsString()), names[c.recNo]) << "Lookup";
    }
}

// A large integer field that is blank counts as 0; one whose text passes
// 64 bits equals no key. Neither stops the scan.
TEST_F(SmartDbfSearch, LocateOverBlankAndHugeLargeIntegers) {
  testing::MakeDbf(name, {{"BIG", 'N', 20}}, {{{""}}, {{"99999999999999999999"}}, {{"7"}}});
  t.Open();
  ASSERT_EQ(t.FieldByName("BIG")->DataType(), ftLargeint);
  EXPECT_EQ(LocateAt("BIG", Variant(7)), 3);
  EXPECT_EQ(LocateAt("BIG", Variant(0)), 1);
  EXPECT_EQ(LocateAt("BIG", Variant(5)), 0);
}

TEST_F(SmartDbfSearch, LookupDoesNotMove) {
  t.Open();
  t.SetRecNo(4);
  Variant v = t.Lookup("NAME", Variant("NAGY"), "QTY");
  EXPECT_EQ(v.AsInteger(), 5);
  EXPECT_EQ(t.RecNo(), 4);
  Variant both = t.Lookup("QTY", Variant(3), "NAME;CITY");
  ASSERT_TRUE(VarIsArray(both));
  EXPECT_EQ(both[0].AsString(), "KOVACS    ");
  EXPECT_EQ(both[1].AsString(), "Pecs    ");
  Variant none = t.Lookup("NAME", Variant("NOBODY"), "QTY");
  EXPECT_TRUE(VarIsEmpty(none)) << "unassigned, not Null";
  EXPECT_FALSE(VarIsNull(none));
  t.SetLookupOptions({loCaseInsensitive});
  EXPECT_EQ(t.Lookup("NAME", Variant("nagy"), "QTY").AsInteger(), 5);
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "kovacsne  ") << "the active record is back";
}

TEST_F(SmartDbfSearch, FindFirstAndFindNextApplyTheFilter) {
  t.Open();
  t.SetFilter("CITY = 'Pecs*'");
  EXPECT_TRUE(t.FindFirst()) << "also while Filtered is off";
  EXPECT_EQ(t.RecNo(), 1);
  EXPECT_TRUE(t.FindNext());
  EXPECT_EQ(t.RecNo(), 3);
  EXPECT_FALSE(t.FindNext());
  EXPECT_EQ(t.RecNo(), 3) << "the cursor stays";
  EXPECT_TRUE(t.FindLast());
  EXPECT_EQ(t.RecNo(), 3);
  EXPECT_TRUE(t.FindPrior());
  EXPECT_EQ(t.RecNo(), 1);
  t.OnFilterRecord = [this](TDataSet*, bool& Accept) { Accept = t.FieldByName("QTY")->AsInteger() > 3; };
  EXPECT_TRUE(t.FindFirst());
  EXPECT_EQ(t.RecNo(), 3) << "event and expression both decide";
}

TEST_F(SmartDbfSearch, EventFilterThatRejectsEverythingStillEvaluatesTheExpression) {
  t.Open();
  int evaluated = 0;
  t.OnFilterRecord = [&](TDataSet*, bool& Accept) {
    ++evaluated;
    Accept = false;
  };
  t.SetFilter("QTY > 0");
  t.SetFiltered(true);
  t.First();
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_GE(evaluated, 4);
  EXPECT_EQ(t.RecordCount(), 4) << "filtered-out records are counted";
}

TEST_F(SmartDbfSearch, CalculatedFieldsAndTheLookupBuffer) {
  TCalcField* twice = t.CalcFields()->Add();
  twice->SetFieldName("TWICE");
  twice->SetDataType(ftFloat);
  TCalcField* label = t.CalcFields()->Add();
  label->SetFieldName("LABEL");
  label->SetSize(20);
  t.OnCalcFields = [this](TDataSet*) {
    t.FieldByName("TWICE")->SetAsFloat(t.FieldByName("AMOUNT")->AsFloat() * 2);
    t.FieldByName("LABEL")->SetAsString("rec " + t.FieldByName("QTY")->AsString());
  };
  t.Open();
  EXPECT_DOUBLE_EQ(t.FieldByName("TWICE")->AsFloat(), 25.0);
  t.Last();
  EXPECT_EQ(t.FieldByName("LABEL")->AsString(), "rec 9");
  // Lookup computes the calculated fields of the record it finds in a
  // buffer of its own, which has room for them.
  Variant v = t.Lookup("NAME", Variant("NAGY"), "TWICE;LABEL");
  EXPECT_DOUBLE_EQ(v[0].AsDouble(), 0.0);
  EXPECT_EQ(v[1].AsString(), "rec 5");
  EXPECT_EQ(t.FieldByName("LABEL")->AsString(), "rec 9");
}

// A calculated field holds every value of its type, also one whose bytes
// are all spaces (8224 is 0x2020), and is Null where the calculation sets
// none.
TEST_F(SmartDbfSearch, CalculatedFieldsHoldEveryValueOfTheirType) {
  const struct {
    const char* name;
    TFieldType type;
    const char* value;  // nullptr: not set
  } cases[] = {{"SMALL", ftSmallint, "8224"},
               {"WHOLE", ftInteger, "538976288"},
               {"LARGE", ftLargeint, "2314885530818453536"},
               {"UNSET", ftInteger, nullptr}};
  for (const auto& c : cases) {
    TCalcField* f = t.CalcFields()->Add();
    f->SetFieldName(c.name);
    f->SetDataType(c.type);
  }
  t.OnCalcFields = [&](TDataSet*) {
    for (const auto& c : cases)
      if (c.value) t.FieldByName(c.name)->SetAsString(c.value);
  };
  t.Open();
  for (const auto& c : cases) {
    TField* f = t.FieldByName(c.name);
    EXPECT_EQ(f->IsNull() ? "Null" : f->AsString(), c.value ? c.value : "Null") << c.name;
  }
}

TEST_F(SmartDbfSearch, LookupFieldsReadTheirDataset) {
  std::string cities = dir.File("cities.dbf");
  testing::MakeDbf(cities, {{"CODE", 'C', 8}, {"TITLE", 'C', 20}},
                   {{{"Pecs", "Pécs városa"}}, {{"Erd", "Érd városa"}}});
  TVxSmartDbf lookup(nullptr);
  lookup.SetDBFFileName(cities);
  lookup.Open();
  TCalcField* title = t.CalcFields()->Add();
  title->SetFieldName("TITLE");
  title->SetFieldKind(fkLookup);
  title->SetSize(20);
  title->SetLookupDataset(&lookup);
  title->SetKeyFields("CITY");
  title->SetLookupKeyFields("CODE");
  title->SetLookupResultField("TITLE");
  t.Open();
  EXPECT_EQ(TrimRight(t.FieldByName("TITLE")->AsString()), "Pécs városa");
  t.SetRecNo(4);
  EXPECT_TRUE(t.FieldByName("TITLE")->IsNull()) << "no city: nothing found";
  t.Close();
  lookup.Close();
}

TEST_F(SmartDbfSearch, DetailWithoutMasterShowsEverything) {
  t.SetMasterFields("CITY");
  t.Open();
  int n = 0;
  for (t.First(); !t.Eof(); t.Next()) ++n;
  EXPECT_EQ(n, 4);
  EXPECT_TRUE(VarIsNull(t.GetMasterValues()));
}

TEST_F(SmartDbfSearch, DetailFollowsItsMasterByDistance) {
  // Without an index the master's scrolling moves the detail by the same distance.
  std::string masterName = dir.File("m.dbf");
  testing::MakeDbf(masterName, {{"CITY", 'C', 8}}, {{{"Pecs"}}, {{"Erd"}}, {{"Pecs"}}});
  TVxSmartDbf master(nullptr);
  master.SetDBFFileName(masterName);
  master.Open();
  TDataSource source(nullptr);
  source.SetDataSet(&master);
  t.SetDataSource(&source);
  t.Open();
  EXPECT_EQ(t.DataSource(), &source);
  master.Next();
  EXPECT_EQ(t.RecNo(), 2);
  master.Last();
  EXPECT_EQ(t.RecNo(), 4);
  t.SetDataSource(nullptr);
}

TEST(SmartDbfCipher, EncipheredRecordsReadPlain) {
  testing::TempDir dir;
  for (TCryptMethod method : {cmXOR, cmGost}) {
    std::string name = dir.File("c.dbf");
    testing::MakeDbf(name, {{"NAME", 'C', 10}, {"QTY", 'N', 5}},
                     {{{"ALMA", "1"}}, {{"KORTE", "22"}}, {{"SZILVA", "333"}}});
    // Encipher the records in the file, each with its record number.
    std::string file = testing::ReadFileBytes(name);
    TDbfHeader h;
    std::memcpy(h.Bytes, file.data(), 32);
    TVxDbfCrypt crypt;
    crypt.SetCryptMethod(method);
    crypt.SetPassword("titok");
    crypt.SetActive(true);
    for (uint32_t r = 1; r <= 3; ++r)
      crypt.Encrypt(r, file.data() + h.HeaderLength() + (r - 1) * h.RecordLength(), h.RecordLength());
    testing::WriteFileBytes(name, file);

    TVxSmartDbf t(nullptr);
    t.SetDBFFileName(name);
    t.SetBufferSize(40);  // two records a block
    t.Crypt()->SetCryptMethod(method);
    t.Crypt()->SetPassword("titok");
    t.Crypt()->SetActive(true);
    t.Open();
    std::string seen;
    for (t.First(); !t.Eof(); t.Next()) seen += TrimRight(t.FieldByName("NAME")->AsString()) + ";";
    EXPECT_EQ(seen, "ALMA;KORTE;SZILVA;") << method;
    EXPECT_TRUE(t.Locate("QTY", Variant(333), {}));
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_EQ(t.Lookup("NAME", Variant("KORTE"), "QTY").AsInteger(), 22);
    t.Close();

    t.Crypt()->SetPassword("wrong");
    t.Open();  // the key is made again at every open
    EXPECT_NE(TrimRight(t.FieldByName("NAME")->AsString()), "ALMA");
  }
}

// A form whose table names the cipher's events on the table itself: each
// record is XOR-ed with 0x55 on disk.
class TCipherForm : public TComponent {
  VX_CLASS(TCipherForm, TComponent)

 public:
  explicit TCipherForm(TComponent* AOwner) : TComponent(AOwner) {}
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
    if (Root == this)
      for (int i = 0; i < ComponentCount(); ++i) Proc(Components(i));
  }
  void Flip(TObject*, unsigned, void* buff, int size) {
    for (int i = 0; i < size; ++i) static_cast<char*>(buff)[i] ^= 0x55;
  }
  void CryptOn(TObject*) { calls += "on;"; }
  void CryptOff(TObject*) { calls += "off;"; }
  std::string calls;
};

}  // namespace

VX_CLASS_IMPL(TCipherForm) {
  P.Method("Flip", &TCipherForm::Flip);
  P.Method("CryptOn", &TCipherForm::CryptOn);
  P.Method("CryptOff", &TCipherForm::CryptOff);
}

namespace {

TEST(SmartDbfCipher, TheTableKeepsTheCipherEventsItsFormNames) {
  testing::TempDir dir;
  const std::string name = dir.File("c.dbf");
  testing::MakeDbf(name, {{"NAME", 'C', 10}}, {{{"ALMA"}}, {{"KORTE"}}});
  std::string file = testing::ReadFileBytes(name);
  TDbfHeader h;
  std::memcpy(h.Bytes, file.data(), 32);
  for (size_t i = h.HeaderLength(); i < h.HeaderLength() + 2u * h.RecordLength(); ++i) file[i] ^= 0x55;
  testing::WriteFileBytes(name, file);

  RegisterClasses({TCipherForm::StaticClass(), TVxDbfNtx::StaticClass()});
  auto read = [](const std::string& binary, TCipherForm& form) {
    TStringStream in(binary);
    TReader reader(&in);
    reader.ReadRootComponent(&form);
  };
  TCipherForm form(nullptr);
  read(ObjectTextToBinary("object CipherForm: TCipherForm\n"
                          "  object Table: TVxDbfNtx\n"
                          "    OnEncrypt = Flip\n"
                          "    OnDecrypt = Flip\n"
                          "    OnCryptActivate = CryptOn\n"
                          "    OnCryptDeActivate = CryptOff\n"
                          "  end\n"
                          "end\n"),
       form);
  auto* table = static_cast<TVxDbfNtx*>(form.FindComponent("Table"));
  ASSERT_NE(table, nullptr);
  table->SetDBFFileName(name);
  table->Crypt()->SetActive(true);
  table->Open();
  std::string seen;
  for (table->First(); !table->Eof(); table->Next()) seen += TrimRight(table->FieldByName("NAME")->AsString()) + ";";
  EXPECT_EQ(seen, "ALMA;KORTE;") << "deciphered by the form's handler";
  table->Close();
  table->Crypt()->SetActive(false);
  EXPECT_EQ(form.calls, "on;off;on;off;") << "the open makes the key again";

  // Written again, the form keeps them (once, in Crypt).
  TStringStream out("");
  out.WriteComponent(&form);
  const std::string text = ObjectBinaryToText(out.DataString());
  EXPECT_NE(text.find("Crypt.OnEncrypt = Flip"), std::string::npos) << text;
  EXPECT_EQ(text.find("    OnEncrypt = Flip"), std::string::npos) << text;
  TCipherForm again(nullptr);
  read(out.DataString(), again);
  auto* back = static_cast<TVxDbfNtx*>(again.FindComponent("Table"));
  for (const char* event : {"OnEncrypt", "OnDecrypt", "OnCryptActivate", "OnCryptDeActivate"})
    EXPECT_FALSE(GetMethodProp(back, GetPropInfo(back, event)).empty()) << event;
}

}  // namespace
}  // namespace vx
