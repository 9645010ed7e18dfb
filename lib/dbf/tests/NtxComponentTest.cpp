// The index framework and the NTX index as components: names, bags and
// orders, the order name in the header, the cursor on conditional indexes,
// stepping on an empty index, key-range scans, and the table streamed with
// its definitions.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "data/DataSource.h"
#include "data/Field.h"
#include "dbf/DbfCdx.h"
#include "dbf/DbfIndexDefs.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxBag.h"
#include "dbf/NtxIndex.h"
#include "rtl/Exceptions.h"
#include "rtl/MemoryStream.h"
#include "rtl/ObjectText.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx {
namespace {

using testing::TempDir;

TEST(NtxComponent, NamesOfIndexesAndBags) {
  TVxDbfNtx T(nullptr);
  auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
  I->SetNTXFileName("/data/A.B.NTX");
  EXPECT_EQ(I->Name(), "A");
  EXPECT_EQ(T.Indexes()->Kind(), 1);
  EXPECT_EQ(T.DBFIndexDefs()->Kind(), 1);
  auto* Bag = static_cast<TVxDbfIndexBag*>(T.DBFIndexDefs()->Add());
  EXPECT_EQ(Bag->Name, "TVxDbfIndexBag0");
  Bag->SetIndexFileName("/data/ORDERS.NTX");
  EXPECT_EQ(Bag->Name, "ORDERS");
  Bag->Name = "MINE";
  Bag->SetIndexFileName("/data/OTHER.NTX");
  EXPECT_EQ(Bag->Name, "MINE") << "a renamed bag keeps its name";
  EXPECT_NE(dynamic_cast<TVxNtxOrder*>(Bag->Orders()->Add()), nullptr);
  TVxDbfIndexDefs Cdx(nullptr, TVxDbfIndexBag::StaticClass());
  EXPECT_EQ(Cdx.Kind(), 0);
  Variant V = TIndex::ConstsToVariant({5, "AB", true});
  EXPECT_EQ(VarArrayLowBound(V, 1), 0);
  EXPECT_EQ(VarArrayHighBound(V, 1), 2);
  EXPECT_EQ(V[1].AsString(), "AB");
  // The index name picks the active index; a name no index has changes nothing.
  auto* J = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
  J->SetNTXFileName("/data/second.ntx");
  T.SetIndexName("SECOND");
  EXPECT_EQ(T.IndexName(), "second");
  T.SetIndexName("none");
  EXPECT_EQ(T.IndexName(), "second");
  EXPECT_THROW(Bag->Assign(Bag), Exception) << "bags are not copied";
}

struct TSmallTable {
  TSmallTable(const TempDir& Dir, const std::vector<testing::TRow>& Rows, bool Oem = false) : T(nullptr) {
    std::string File = Dir.File("s.dbf");
    testing::MakeDbf(File, {{"NAME", 'C', 6}, {"OK", 'L', 1}}, Rows);
    T.SetDBFFileName(File);
    T.SetOEM(Oem);
    T.AccessMode()->SetAccessMode(0x12);
    T.Open();
    I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
    I->SetNTXFileName(Dir.File("s.ntx"));
  }
  TVxDbfNtx T;
  TVxNtxIndex* I;
};

TEST(NtxComponent, TheOrderNameInTheHeader) {
  TempDir Dir;
  TSmallTable S(Dir, {{{"A", "T"}}});
  S.I->SetKeyExpresion("NAME");
  S.I->SetOrder("PENDING");
  EXPECT_EQ(S.I->GetOrder(), "PENDING");
  S.I->CreateIndex(false);
  EXPECT_EQ(S.I->GetOrder(), "PENDING");
  S.I->SetOrder("TENLETTERS");
  EXPECT_EQ(S.I->Name(), "TENLETTE");
  EXPECT_EQ(NtxHeaderText(S.I->NtxOrder()->Header, NtxHdrOrderName, 8), "TENLETTE");
  EXPECT_EQ(S.I->NtxOrder()->Header[546], 0);
}

// A conditional index holds (K, 3) and (K, 9): the cursor stays on the
// record's own entry, goes to the next key for a record that has none.
TEST(NtxComponent, TheCursorOnAConditionalIndex) {
  TempDir Dir;
  std::vector<testing::TRow> Rows;
  // The file holds the DOS code page: 0xB5 is the letter the program sees as 0xC1.
  for (int r = 1; r <= 10; ++r) Rows.push_back({{r == 3 || r == 9 ? "\xB5K" : (r < 5 ? "A" : "Z"), r == 3 || r == 9 ? "T" : "F"}});
  Rows[0].Values[1] = "T";
  TSmallTable S(Dir, Rows, true);
  S.I->SetKeyExpresion("NAME");
  S.I->SetForExpresion("OK");
  S.I->CreateIndex(false);
  S.T.SetRecNo(9);
  EXPECT_TRUE(S.I->SetToRecNo(9));
  EXPECT_EQ(S.I->GetRecNo(), 9);
  EXPECT_EQ(S.I->GetKey().substr(0, 2), "\xC1K");
  S.T.SetRecNo(2);  // "A" has an entry (of record 1): the cursor keeps record 2
  EXPECT_TRUE(S.I->SetToRecNo(2));
  EXPECT_EQ(S.I->GetRecNo(), 2);
  S.T.SetRecNo(5);  // "Z" has none: the next key
  EXPECT_TRUE(S.I->SetToRecNo(5));
  EXPECT_EQ(S.I->GetRecNo(), 3);
  int RecNo = -1;
  EXPECT_EQ(S.I->GetRecordByMode(smNext, RecNo), srOK);
  EXPECT_EQ(RecNo, 1);
  std::vector<unsigned> Scanned;
  S.I->OnSubIndex = [&](TObject*, std::string&, unsigned R) { Scanned.push_back(R); };
  EXPECT_TRUE(S.I->ScanKeyRange("\xC1", "\xC1"));
  EXPECT_EQ(Scanned, (std::vector<unsigned>{3, 9}));
  Scanned.clear();
  EXPECT_TRUE(S.I->ScanKeyRange("Z", "A"));
  EXPECT_TRUE(Scanned.empty());
}

TEST(NtxComponent, SteppingOnAnEmptyIndex) {
  TempDir Dir;
  TSmallTable S(Dir, {});
  S.I->SetKeyExpresion("NAME");
  S.I->CreateIndex(false);
  int RecNo = -1;
  EXPECT_EQ(S.I->GetRecordByMode(smNext, RecNo), srEOF);
  EXPECT_EQ(RecNo, S.T.RecordCount());
  RecNo = S.T.RecordCount();
  EXPECT_EQ(S.I->GetRecordByMode(smPrior, RecNo), srBOF);
  EXPECT_EQ(RecNo, -1);
  std::string Key;
  EXPECT_FALSE(S.I->GetLastKey(Key, RecNo));
  EXPECT_FALSE(S.I->SetToRecNo(1) && S.I->Unique());
}

// A table written to a form and read back keeps its field and index
// definitions; an empty one writes none of them.
TEST(NtxComponent, TheTableStreamsItsDefinitions) {
  TVxDbfNtx Empty(nullptr);
  TMemoryStream Plain;
  Plain.WriteComponent(&Empty);
  std::string Text = ObjectBinaryToText(std::string(Plain.Memory(), static_cast<size_t>(Plain.Size())));
  for (const char* Name : {"DBFFieldDefs", "DBFIndexDefs", "IndexData"})
    EXPECT_EQ(Text.find(Name), std::string::npos) << Name;

  TVxDbfNtx T(nullptr);
  TVxDbfFieldDef& D = T.DBFFieldDefs()->Add();
  D.SetName("NAME");
  D.Setfield_type('C');
  D.len = 12;
  auto* Bag = static_cast<TVxNtxBag*>(T.DBFIndexDefs()->Add());
  Bag->SetIndexFileName("people.ntx");
  static_cast<TVxNtxOrder*>(Bag->Orders()->Add())->KeyExpresion = "NAME";
  static_cast<TVxNtxIndex*>(T.Indexes()->Add())->SetNTXFileName("extra.ntx");
  TMemoryStream Form;
  Form.WriteComponent(&T);
  Text = ObjectBinaryToText(std::string(Form.Memory(), static_cast<size_t>(Form.Size())));
  for (const char* Name : {"DBFFieldDefs", "DBFIndexDefs", "IndexData", "people.ntx", "extra.ntx"})
    EXPECT_NE(Text.find(Name), std::string::npos) << Name << "\n" << Text;
  TVxDbfNtx Back(nullptr);
  Form.SetPosition(0);
  Form.ReadComponent(&Back);
  ASSERT_EQ(Back.DBFFieldDefs()->Count(), 1);
  EXPECT_EQ(Back.DBFFieldDefs()->Items(0).Name(), "NAME");
  ASSERT_EQ(Back.DBFIndexDefs()->Count(), 1);
  EXPECT_EQ(Back.DBFIndexDefs()->GetItem(0)->IndexFileName(), "people.ntx");
  ASSERT_EQ(Back.DBFIndexDefs()->GetItem(0)->Orders()->Count(), 1);
  EXPECT_EQ(Back.DBFIndexDefs()->GetItem(0)->Orders()->GetItem(0)->KeyExpresion, "NAME");
  ASSERT_EQ(Back.Indexes()->Count(), 1);
  EXPECT_EQ(static_cast<TVxNtxIndex*>(Back.Indexes()->GetItem(0))->NTXFileName(), "extra.ntx");
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// The Clipper 5.01 Russian collation puts the digits after the letters.
TEST(NtxComponent, RussianOrderWeighsDigitsAfterLetters) {
  TVxNtxTree T;
  EXPECT_LT(T.CompareRaw("1", "A", 1), 0);
  T.RusOrder = true;
  EXPECT_GT(T.CompareRaw("1", "A", 1), 0);
  EXPECT_LT(T.CompareRaw("A", "B", 1), 0);
  EXPECT_EQ(T.CompareRaw("AB", "AB", 2), 0);
  T.CompareKeys = [](const char* A, const char* B, unsigned) { return -std::strcmp(A, B); };
  EXPECT_GT(T.CompareRaw("A", "B", 1), 0) << "a comparison handler decides";
}

// A temporary index deletes its file and leaves its table's list when it closes.
TEST(NtxComponent, ATemporaryIndexGoesWithItsFile) {
  TempDir Dir;
  TSmallTable S(Dir, {{{"B", "T"}}, {{"A", "T"}}});
  S.I->SetKeyExpresion("NAME");
  S.I->Temp = true;
  S.I->CreateIndex(true);
  int Fields = 0;
  EXPECT_EQ(S.I->KeyFieldCount("NAME", Fields), 0) << "lookups pass a temporary index by";
  S.T.First();
  EXPECT_EQ(S.T.RecNo(), 2);
  S.T.Close();
  EXPECT_EQ(S.T.Indexes()->Count(), 0);
  EXPECT_FALSE(std::filesystem::exists(Dir.File("s.ntx")));
}

// A bulk load empties the index and takes every key inside one write.
TEST(NtxComponent, BulkLoading) {
  TempDir Dir;
  std::vector<testing::TRow> Rows;
  for (int i = 0; i < 500; ++i) Rows.push_back({{std::to_string(i * 37 % 500), i % 2 ? "T" : "F"}});
  TSmallTable S(Dir, Rows);
  S.I->SetKeyExpresion("NAME");
  S.I->CreateIndex(false);
  ASSERT_TRUE(S.I->LockIndex());
  S.I->BeginBulkLoad();
  for (S.T.First(); !S.T.Eof(); S.T.Next()) S.I->AddCurrentKey(S.T.RecNo());
  S.I->EndBulkLoad();
  S.I->UnlockIndex();
  TNtxCheckResult R = S.I->Check();
  EXPECT_TRUE(R.Ok()) << R.Text();
  EXPECT_EQ(R.Entries, 500);
}

// A detail table follows its master through the index whose key starts with
// the master fields, matching the whole value of each.
TEST(NtxComponent, MasterAndDetail) {
  TempDir Dir;
  testing::MakeDbf(Dir.File("m.dbf"), {{"CUST", 'C', 6}}, {{{"AB"}}, {{"ABC"}}, {{"X"}}});
  std::vector<testing::TRow> Orders;
  for (const char* C : {"ABC", "AB", "X", "AB", "ABC", "ABC"}) Orders.push_back({{C, "20240101"}});
  testing::MakeDbf(Dir.File("d.dbf"), {{"CUST", 'C', 6}, {"ODATE", 'D', 8}}, Orders);
  TVxDbfNtx Master(nullptr), Detail(nullptr);
  Master.SetDBFFileName(Dir.File("m.dbf"));
  Detail.SetDBFFileName(Dir.File("d.dbf"));
  Detail.AccessMode()->SetAccessMode(0x12);
  Master.Open();
  Detail.Open();
  auto* I = static_cast<TVxNtxIndex*>(Detail.Indexes()->Add());
  I->SetNTXFileName(Dir.File("d.ntx"));
  I->SetKeyExpresion("CUST + DTOS(ODATE)");
  I->CreateIndex(false);
  TDataSource Source(nullptr);
  Source.SetDataSet(&Master);
  Detail.SetMasterFields("CUST");
  Detail.SetDataSource(&Source);
  std::vector<int> Counts;
  for (Master.First(); !Master.Eof(); Master.Next()) {
    int n = 0;
    for (Detail.First(); !Detail.Eof(); Detail.Next()) {
      EXPECT_EQ(Detail.FieldByName("CUST")->AsString(), Master.FieldByName("CUST")->AsString());
      ++n;
    }
    Counts.push_back(n);
  }
  EXPECT_EQ(Counts, (std::vector<int>{2, 3, 1})) << "AB does not take ABC";
}

}  // namespace
}  // namespace vx
