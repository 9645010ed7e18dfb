// The memory dataset: rows, ids and bookmarks, positions, the string field,
// searching, blobs, the calculated-field and filter states, the field types
// it refuses, and the framework's model test of the buffer window over it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "data/BlobField.h"
#include "data/DataSource.h"
#include "data/FieldDefs.h"
#include "datasets/MemoryDataSet.h"
#include "rtl/AppException.h"
#include "rtl/Prompt.h"
#include "testing/data/DataSetModel.h"
#include "testing/data/TestDataSet.h"

namespace vx {
namespace {

using testing::TRecordingLink;

// A dataset of the shape of Tabula's parameter record plus a number.
struct TMemFixture {
  // Open at construction, so every test starts with an empty open dataset.
  TVxMemoryDataSet D{nullptr};
  TMemFixture() {
    D.SetName("Memory");
    D.FieldDefs()->Add("ID", ftInteger);
    D.FieldDefs()->Add("zIdoszak", ftString, 20);
    D.FieldDefs()->Add("Muvisz", ftDateTime);
    D.FieldDefs()->Add("Muviszban", ftBoolean);
    D.Open();
  }
  // Sets only ID and zIdoszak; the other fields stay Null.
  void Add(int Id, const std::string& Text = {}) { D.AppendRecord({Id, Text}); }
  std::vector<int> Ids() {
    std::vector<int> R;
    for (D.First(); !D.Eof(); D.Next()) R.push_back(D.FieldByName("ID")->AsInteger());
    return R;
  }
  // Reads the first four bytes of a bookmark as an int, which the tests compare with row ids.
  static int RowId(const TBookmark& B) {
    int Id = 0;
    std::memcpy(&Id, B.data(), 4);
    return Id;
  }
};

TEST(MemoryDataSet, AFreshDataSetIsEmptyEverywhere) {
  TMemFixture F;
  EXPECT_EQ(F.D.RecordCount(), 0);
  EXPECT_EQ(F.D.RecNo(), 0);
  // Each move on an empty dataset leaves Bof and Eof both true and RecNo at 0.
  for (auto Move : {&TDataSet::First, &TDataSet::Next, &TDataSet::Last, &TDataSet::Prior}) {
    (F.D.*Move)();
    EXPECT_TRUE(F.D.Eof() && F.D.Bof() && F.D.IsEmpty());
    EXPECT_EQ(F.D.RecNo(), 0);
  }
  EXPECT_TRUE(F.D.FieldByName("ID")->IsNull());
  EXPECT_THROW(F.D.Delete(), EDatabaseError);
}

TEST(MemoryDataSet, RowIdsAreBookmarksThatSurviveDeletesAndRestartAfterClose) {
  TMemFixture F;
  F.Add(10);
  F.Add(20);
  F.Add(30);
  F.D.First();
  TBookmark First = F.D.GetBookmark();
  F.D.Next();
  // Deleting row 2 makes row 3 current, so this bookmark holds id 3.
  F.D.Delete();
  TBookmark Third = F.D.GetBookmark();
  EXPECT_EQ(TMemFixture::RowId(First), 1);
  EXPECT_EQ(TMemFixture::RowId(Third), 3);
  F.Add(40);
  // The new row gets id 4: the deleted id 2 is not reused.
  EXPECT_EQ(TMemFixture::RowId(F.D.GetBookmark()), 4);
  F.D.GotoBookmark(First);
  EXPECT_EQ(F.D.FieldByName("ID")->AsInteger(), 10);
  F.D.GotoBookmark(Third);
  EXPECT_EQ(F.D.FieldByName("ID")->AsInteger(), 30);
  EXPECT_EQ(F.Ids(), (std::vector<int>{10, 30, 40}));
  // Bookmarks order by creation: row 4 was made after row 3.
  F.D.Last();
  EXPECT_GT(F.D.CompareBookmarks(F.D.GetBookmark(), Third), 0);
  EXPECT_LT(F.D.CompareBookmarks(First, Third), 0);
  EXPECT_EQ(F.D.CompareBookmarks(Third, Third), 0);

  TBookmark Gone = First;
  F.D.GotoBookmark(First);
  F.D.Delete();
  try {
    F.D.GotoBookmark(Gone);
    FAIL() << "a deleted row's bookmark";
  } catch (const EDatabaseError& E) {
    EXPECT_STREQ(E.what(), "Bookmark not found");
  }
  // Close and Open empty the dataset and restart the ids, so the next row gets id 1.
  F.D.Close();
  F.D.Open();
  EXPECT_EQ(F.D.RecordCount(), 0);
  F.Add(50);
  EXPECT_EQ(TMemFixture::RowId(F.D.GetBookmark()), 1);
}

TEST(MemoryDataSet, InsertGoesBeforeTheCurrentRowAndAppendAtTheEnd) {
  TMemFixture F;
  F.Add(1);
  F.Add(2);
  F.Add(3);
  F.D.First();
  F.D.Next();
  // Inserts before row 2, so 9 lands at position 2 and stays current.
  F.D.InsertRecord({9});
  EXPECT_EQ(F.D.RecNo(), 2);
  EXPECT_EQ(F.Ids(), (std::vector<int>{1, 9, 2, 3}));
  F.D.First();
  F.D.Append();
  F.D.FieldByName("ID")->SetAsInteger(7);
  F.D.Post();
  EXPECT_EQ(F.D.RecNo(), 5);
  EXPECT_EQ(F.Ids(), (std::vector<int>{1, 9, 2, 3, 7}));
  F.D.First();
  F.D.Edit();
  F.D.FieldByName("ID")->SetAsInteger(100);
  EXPECT_EQ(F.D.FieldByName("ID")->OldValue(), Variant(1)) << "the old value is the stored row";
  F.D.Cancel();
  EXPECT_EQ(F.D.FieldByName("ID")->AsInteger(), 1);
}

TEST(MemoryDataSet, RecordNumbersOutsideTheRowsAreIgnored) {
  TMemFixture F;
  for (int i = 1; i <= 3; ++i) F.Add(i);
  struct {
    int Set, Expect;
  } Cases[] = {{2, 2}, {3, 3}, {0, 3}, {4, 3}, {-1, 3}, {1, 1}};
  for (auto C : Cases) {
    F.D.SetRecNo(C.Set);
    EXPECT_EQ(F.D.RecNo(), C.Expect) << C.Set;
    EXPECT_EQ(F.D.FieldByName("ID")->AsInteger(), C.Expect) << C.Set;
  }
}

TEST(MemoryDataSet, TheLongStringFieldTrimsWhatItReadsAndKeepsSizeCharacters) {
  TMemFixture F;
  TField* S = F.D.FieldByName("zIdoszak");
  EXPECT_EQ(S->ClassName(), "TVxLongStringField");
  struct {
    const char* Written;
    const char* Read;
  } Cases[] = {{"  abc  ", "abc"}, {"\t\r\nx y\x01", "x y"}, {"123456789012345678901234", "12345678901234567890"}};
  for (auto C : Cases) {
    F.D.Append();
    S->SetAsString(C.Written);
    F.D.Post();
    EXPECT_EQ(S->AsString(), C.Read) << C.Written;
    EXPECT_EQ(S->Value(), Variant(C.Read)) << C.Written;
  }
  // Without a text the field is Null, although AsString reads "".
  F.D.AppendRecord({1});
  EXPECT_TRUE(VarIsNull(S->Value()));
  EXPECT_EQ(S->AsString(), "");
  // The other fields of the parameter record keep their values.
  F.D.Edit();
  F.D.FieldByName("Muvisz")->SetAsDateTime(45000.5);
  F.D.FieldByName("Muviszban")->SetAsBoolean(true);
  F.D.Post();
  EXPECT_DOUBLE_EQ(F.D.FieldByName("Muvisz")->AsDateTime(), 45000.5);
  EXPECT_TRUE(F.D.FieldByName("Muviszban")->AsBoolean());
}

TEST(MemoryDataSet, LocateHonoursItsOptionsAndLookupGivesNullWhenNothingMatches) {
  TMemFixture F;
  F.Add(1, "Alma");
  F.Add(2, "körte");
  F.Add(3, "Almafa");
  struct {
    Variant Key;
    TLocateOptions Options;
    int Found;  // 0: none
  } Cases[] = {
      {"Almafa", {}, 3},        {"alma", {}, 0},
      {"alma", {loCaseInsensitive}, 1}, {"Almaf", {loPartialKey}, 3},
      {"KÖR", {loCaseInsensitive, loPartialKey}, 2}, {"x", {loPartialKey}, 0},
  };
  // Each search starts at row 2. A failed Locate leaves the position there.
  for (const auto& C : Cases) {
    F.D.SetRecNo(2);
    EXPECT_EQ(F.D.Locate("zIdoszak", C.Key, C.Options), C.Found != 0) << C.Key.AsString();
    EXPECT_EQ(F.D.FieldByName("ID")->AsInteger(), C.Found ? C.Found : 2) << C.Key.AsString();
  }
  EXPECT_TRUE(F.D.Locate("ID", 3, {}));
  // A key that does not match the field's type finds nothing instead of raising.
  EXPECT_FALSE(F.D.Locate("ID", "not a number", {})) << "a value of another type is unequal";
  // Locate on more than one field and Lookup with more than one result field both raise.
  EXPECT_THROW(F.D.Locate("ID;zIdoszak", VarArrayOf({1, "Alma"}), {}), EDatabaseError);

  F.D.SetRecNo(1);
  EXPECT_EQ(F.D.Lookup("ID", 2, "zIdoszak"), Variant("körte"));
  EXPECT_TRUE(VarIsNull(F.D.Lookup("ID", 9, "zIdoszak")));
  EXPECT_EQ(F.D.FieldByName("ID")->AsInteger(), 1) << "Lookup does not move";
  EXPECT_THROW(F.D.Lookup("ID", 1, "ID;zIdoszak"), EDatabaseError);
}

// Prefix and number ("M" 3 gives "M3").
std::string Numbered(const char* Prefix, int i) {
  std::string S = Prefix;
  S += std::to_string(i);
  return S;
}

struct TBlobFixture {
  TVxMemoryDataSet D{nullptr};
  // An ID field plus Memos memo fields named M1 to Mn.
  explicit TBlobFixture(int Memos) {
    D.SetName("Blobs");
    D.FieldDefs()->Add("ID", ftInteger);
    for (int i = 1; i <= Memos; ++i) D.FieldDefs()->Add(Numbered("M", i), ftMemo);
    D.Open();
  }
  TField* M(int i) { return D.FieldByName(Numbered("M", i)); }
};

TEST(MemoryDataSet, AWrittenMemoIsStoredAndAnEditNeverTouchesTheRowUntilPosted) {
  TBlobFixture F(2);
  F.D.Append();
  F.M(1)->SetAsString("first text");
  F.D.Post();
  EXPECT_EQ(F.M(1)->AsString(), "first text");
  EXPECT_FALSE(F.M(1)->IsNull());
  EXPECT_TRUE(F.M(2)->IsNull());
  EXPECT_EQ(F.M(2)->AsString(), "") << "reading a memo never written takes nothing";

  F.D.Edit();
  F.M(1)->SetAsString("changed");
  EXPECT_EQ(F.M(1)->OldValue(), Variant("first text"));
  F.D.Cancel();
  EXPECT_EQ(F.M(1)->AsString(), "first text");

  F.D.Edit();
  {
    // The stream is destroyed at the end of this block, before the Post, after CommitBlobStream
    // has stored the appended text.
    std::unique_ptr<TStream> S = F.D.CreateBlobStream(F.M(1), bmReadWrite);
    S->Seek(0, soEnd);
    S->WriteBuffer(" and more", 9);
    CommitBlobStream(S.get());
  }
  F.D.Post();
  EXPECT_EQ(F.M(1)->AsString(), "first text and more");
  F.D.Edit();
  F.M(1)->Clear();
  F.D.Post();
  EXPECT_TRUE(F.M(1)->IsNull());
  EXPECT_EQ(F.M(1)->AsString(), "");

  try {
    F.M(2)->SetAsString("in browse");
    FAIL() << "a write in browse state";
  } catch (const EDatabaseError& E) {
    EXPECT_STREQ(E.what(), "Not in Insert or Edit Mode");
  }
}

TEST(MemoryDataSet, ARecordHoldsElevenBlobValues) {
  TBlobFixture F(12);
  F.D.Append();
  for (int i = 1; i <= 11; ++i) F.M(i)->SetAsString(Numbered("v", i));
  try {
    F.M(12)->SetAsString("v12");
    FAIL() << "the twelfth blob";
  } catch (const EDatabaseError& E) {
    // The message carries the dataset's name "Blobs". The Post below still keeps the first eleven
    // values.
    EXPECT_STREQ(E.what(), "Blobs: Too many blobs");
  }
  F.D.Post();
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(F.M(i)->AsString(), Numbered("v", i));
  EXPECT_EQ(F.M(12)->AsString(), "") << "reading the twelfth is no error";
}

// A grid keeps rows in its buffers; deleting a row through another path
// (here: the current row while the grid shows it) leaves the grid's copy
// readable until the grid fetches again.
TEST(MemoryDataSet, ABufferStillShowsTheBlobOfARowThatWasDeleted) {
  TBlobFixture F(1);
  TDataSource Source(nullptr);
  Source.SetDataSet(&F.D);
  TRecordingLink Grid;
  Grid.SetBufferCount(5);
  Grid.SetDataSource(&Source);
  for (int i = 1; i <= 4; ++i) {
    F.D.Append();
    F.D.FieldByName("ID")->SetAsInteger(i);
    // Row i holds 1000 copies of the letter 'a' + i, so rows 1 to 4 hold b to e.
    F.M(1)->SetAsString(std::string(1000, static_cast<char>('a' + i)));
    F.D.Post();
  }
  F.D.First();
  F.D.Delete();
  ASSERT_EQ(Grid.RecordCount(), 3);
  for (int Row = 0; Row < 3; ++Row) {
    Grid.SetActiveRecord(Row);
    // After row 1 (the b's) is deleted, grid rows 0 to 2 show c, d and e.
    EXPECT_EQ(F.M(1)->AsString(), std::string(1000, static_cast<char>('c' + Row)));
  }
}

TEST(MemoryDataSet, CalculatedAndLookupFieldsAndTheFilterReadFieldValues) {
  TVxMemoryDataSet Names(nullptr);
  Names.FieldDefs()->Add("CODE", ftInteger);
  Names.FieldDefs()->Add("NAME", ftString, 10);
  Names.Open();
  Names.AppendRecord({1, "egy"});
  Names.AppendRecord({2, "kettő"});

  TVxMemoryDataSet D(nullptr);
  D.FieldDefs()->Add("ID", ftInteger);
  D.FieldDefs()->Add("CODE", ftInteger);
  // The two data fields are created from their defs first, so the dataset holds them together with
  // the calculated and lookup fields added below.
  for (int i = 0; i < 2; ++i) D.FieldDefs()->Items(i)->CreateField(&D);
  auto* Twice = new TIntegerField(&D);
  Twice->SetFieldName("TWICE");
  Twice->SetFieldKind(fkCalculated);
  Twice->SetDataSet(&D);
  auto* Name = new TStringField(&D);
  Name->SetFieldName("NAME");
  Name->SetSize(10);
  Name->SetFieldKind(fkLookup);
  Name->SetLookupDataSet(&Names);
  Name->SetKeyFields("CODE");
  Name->SetLookupKeyFields("CODE");
  Name->SetLookupResultField("NAME");
  Name->SetDataSet(&D);
  D.OnCalcFields = [](TDataSet* S) { S->FieldByName("TWICE")->SetAsInteger(2 * S->FieldByName("ID")->AsInteger()); };
  D.OnFilterRecord = [](TDataSet* S, bool& Accept) { Accept = S->FieldByName("TWICE")->AsInteger() != 4; };
  D.Open();
  // The third row gets code 9, which is not in Names, so its lookup NAME reads "".
  for (int i = 1; i <= 3; ++i) D.AppendRecord({i, i == 3 ? 9 : i});
  std::vector<std::string> Seen;
  for (D.First(); !D.Eof(); D.Next())
    Seen.push_back(D.FieldByName("TWICE")->AsString() + " " + D.FieldByName("NAME")->AsString());
  EXPECT_EQ(Seen, (std::vector<std::string>{"2 egy", "4 kettő", "6 "}));

  // The filter is set but has no effect until SetFiltered(true). It then drops ID 2, whose TWICE
  // is 4.
  D.SetRecNo(3);
  D.SetFiltered(true);
  EXPECT_EQ(D.FieldByName("ID")->AsInteger(), 3) << "the current row passes and stays";
  Seen.clear();
  for (D.First(); !D.Eof(); D.Next()) Seen.push_back(D.FieldByName("ID")->AsString());
  EXPECT_EQ(Seen, (std::vector<std::string>{"1", "3"}));
  D.SetFiltered(false);
  D.SetRecNo(2);
  D.SetFiltered(true);
  EXPECT_EQ(D.FieldByName("ID")->AsInteger(), 1) << "a refused current row gives way to the first";
  EXPECT_TRUE(D.Locate("ID", 3, {}));
  // Locate sees only the rows the filter lets through.
  EXPECT_FALSE(D.Locate("ID", 2, {})) << "Locate sees the shown rows";
}

// A large integer past 64 bits written to a row (as a real, or as digits,
// taken as their real) is stored as its real: the row shows it after the
// post, a cancelled edit or a refusal of the field's validation leaves it,
// and Locate finds it by its real.
TEST(MemoryDataSet, ALargeIntegerPastSixtyFourBitsIsStoredAsItsReal) {
  TVxMemoryDataSet D(nullptr);
  D.FieldDefs()->Add("N", ftLargeint);
  D.Open();
  TField* N = D.FieldByName("N");
  D.AppendRecord({1E19});
  D.Append();
  // The digits are taken as a real, which reads back as -12345678901234567168.
  N->SetAsString("-12345678901234567890");
  D.Post();
  D.AppendRecord({int64_t{7}});
  std::vector<std::string> Seen;
  for (D.First(); !D.Eof(); D.Next()) Seen.push_back(N->AsString());
  EXPECT_EQ(Seen, (std::vector<std::string>{"10000000000000000000", "-12345678901234567168", "7"}));

  D.First();
  D.Edit();
  N->SetAsFloat(2E19);
  EXPECT_EQ(N->AsFloat(), 2E19);
  D.Cancel();
  EXPECT_EQ(N->AsString(), "10000000000000000000");
  // A refused validation leaves the stored value, 1E19.
  N->OnValidate = [](TField*) { throw EDatabaseError("refused"); };
  D.Edit();
  EXPECT_THROW(N->SetAsFloat(3E19), EDatabaseError);
  EXPECT_EQ(N->AsFloat(), 1E19);
  D.Cancel();
  EXPECT_TRUE(D.Locate("N", -12345678901234567890.0, {}));
  EXPECT_EQ(D.RecNo(), 2);
}

TEST(MemoryDataSet, AFilterThatRaisesIsReportedOncePerScanAndRefusesTheRows) {
  TMemFixture F;
  for (int i = 1; i <= 5; ++i) F.Add(i);
  std::vector<std::string> Reports;
  // The filter's exceptions go to this handler, and the old handler is put back before the checks.
  auto Old = SetExceptionHandler([&](TObject*, const std::exception& E) { Reports.push_back(E.what()); });
  int Calls = 0;
  F.D.OnFilterRecord = [&](TDataSet* S, bool&) {
    ++Calls;
    // Every row except ID 4 raises and is refused, so only 4 is shown.
    if (S->FieldByName("ID")->AsInteger() != 4) throw EConvertError("bad filter");
  };
  F.D.SetFiltered(true);
  EXPECT_EQ(F.Ids(), (std::vector<int>{4}));
  F.D.Last();
  SetExceptionHandler(Old);
  // Each operation evaluates several rows, so there are many more calls than reports.
  EXPECT_GT(Calls, 10);
  EXPECT_EQ(Reports, std::vector<std::string>(4, "bad filter"))
      << "one report for each operation: the switch, First, the Next that ends the walk, Last";
}

TEST(MemoryDataSet, FieldTypesItCannotHoldAreRefusedAtOpen) {
  for (TFieldType Type : {ftWideString, ftFixedChar, ftCursor, ftGuid}) {
    TVxMemoryDataSet D(nullptr);
    D.SetName("Memory");
    D.FieldDefs()->Add("OK", ftInteger);
    D.FieldDefs()->Add("BAD", Type, 10);
    try {
      D.Open();
      FAIL() << FieldTypeName(Type);
    } catch (const EDatabaseError& E) {
      EXPECT_EQ(std::string(E.what()), std::string("Memory: Field 'BAD' of type ") + FieldTypeName(Type) +
                                           " cannot be held by this dataset");
    }
    // A failed open leaves the dataset closed with no fields.
    EXPECT_FALSE(D.Active());
    EXPECT_EQ(D.FieldCount(), 0);
  }
  TVxMemoryDataSet D(nullptr);
  D.FieldDefs()->Add("BIG", ftLargeint);
  D.Open();
  // ftLargeint is accepted, and 2^40 comes back unchanged.
  D.AppendRecord({Variant(int64_t{1} << 40)});
  EXPECT_EQ(D.FieldByName("BIG")->Value().AsInt64(), int64_t{1} << 40);
}

class MemoryDataSetModel : public ::testing::TestWithParam<int> {};

TEST_P(MemoryDataSetModel, AgreesWithAPlainListOfRows) {
  TVxMemoryDataSet D(nullptr);
  D.SetName("Model");
  D.FieldDefs()->Add("ID", ftInteger);
  D.FieldDefs()->Add("V", ftInteger);
  // The filter is installed before the open.
  D.OnFilterRecord = [](TDataSet* S, bool& Accept) { Accept = S->FieldByName("V")->AsInteger() % 3 != 0; };
  D.Open();
  testing::TModelSubject S;
  S.DataSet = &D;
  S.PhysicalNumbers = true;
  S.FilterKeepsRow = true;
  std::mt19937 Rng(7u + GetParam());
  // The model's rows mirror the appended records one for one.
  for (int Id = 1; Id <= 12; ++Id) {
    int V = std::uniform_int_distribution<int>(0, 99)(Rng);
    D.AppendRecord({Id, V});
    S.Rows.push_back({Id, V});
  }
  S.CurrentId = [&] { return D.FieldByName("ID")->AsInteger(); };
  testing::RunDataSetModel(S, GetParam(), Rng());
}

INSTANTIATE_TEST_SUITE_P(Buffers, MemoryDataSetModel, ::testing::Values(1, 3, 20));

}  // namespace
}  // namespace vx
