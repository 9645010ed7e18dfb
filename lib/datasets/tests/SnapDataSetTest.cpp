// The snapshot base through a small descendant whose rows are a table of
// variants: moves and record numbers, the filter (refusing, raising, the
// current row), loading values into the buffer, calculated fields, blobs and
// the field types the buffer cannot hold.
#include <gtest/gtest.h>

#include "data/BlobField.h"
#include "data/FieldDefs.h"
#include "data/FieldTypes.h"
#include "datasets/SnapDataSet.h"
#include "rtl/AppException.h"

namespace vx {
namespace {

using TRows = std::vector<std::vector<Variant>>;

// Test dataset whose rows are vectors of variants. Field numbers start at 1, so field k reads
// column k-1 of the current row. A row shorter than the field list makes at() throw.
class TRowsDataSet : public TVxSnapCustomIndexedDataset {
 public:
  explicit TRowsDataSet(TRows Rows) : TVxSnapCustomIndexedDataset(nullptr), FRows(std::move(Rows)) {
    SetName("Rows");
  }
  // Closes in this destructor while FRows still exists; the base destructor runs only after FRows
  // is destroyed.
  ~TRowsDataSet() override {
    Destroying();
    Close();
  }
  int Reads = 0;

 protected:
  int GetRecordCount() override { return static_cast<int>(FRows.size()); }
  // The test's own definitions stand.
  void CreateFieldDefs() override {}
  void GetFieldValue(TField* Field, Variant& Value) override {
    ++Reads;
    Value = FRows.at(GetRowIndex()).at(Field->FieldNo() - 1);
  }
  // The blob is the variant's text written into the stream. An empty string writes zero bytes,
  // which the buffer then shows as a null blob.
  void GetBlobValue(TField* Field, TStream* Stream) override {
    std::string S = VarToStr(FRows.at(GetRowIndex()).at(Field->FieldNo() - 1));
    Stream->WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
  }

 private:
  TRows FRows;
};

// Column S holds ten characters. Row 2 has a Null S and an empty memo. Row 3's S text is longer
// than ten characters, so it gets cut.
std::unique_ptr<TRowsDataSet> ThreeRows() {
  auto D = std::make_unique<TRowsDataSet>(TRows{
      {1, "first", "memo one"}, {2, Null(), ""}, {3, "a text longer than ten", "memo three"}});
  D->FieldDefs()->Add("N", ftInteger);
  D->FieldDefs()->Add("S", ftString, 10);
  D->FieldDefs()->Add("M", ftMemo);
  D->Open();
  return D;
}

int N(TDataSet& D) { return D.FieldByName("N")->AsInteger(); }

TEST(SnapDataSet, MovesAtTheEndsAndRecordNumbersClamp) {
  auto D = ThreeRows();
  EXPECT_EQ(D->RecordCount(), 3);
  EXPECT_EQ(D->RecNo(), 1);
  D->Last();
  D->Next();
  EXPECT_TRUE(D->Eof());
  // Next on the last row sets Eof and stays on that row; Prior on the first row sets Bof in the
  // same way.
  EXPECT_EQ(N(*D), 3) << "Next from the last row stays";
  D->First();
  D->Prior();
  EXPECT_TRUE(D->Bof());
  EXPECT_EQ(N(*D), 1);
  struct {
    int Set, Expect;
  } Cases[] = {{10, 3}, {2, 2}, {0, 1}, {-5, 1}, {3, 3}};
  for (auto C : Cases) {
    D->SetRecNo(C.Set);
    EXPECT_EQ(D->RecNo(), C.Expect) << C.Set;
    EXPECT_EQ(N(*D), C.Expect) << C.Set;
  }
  TBookmark Second = (D->SetRecNo(2), D->GetBookmark());
  D->Last();
  D->GotoBookmark(Second);
  EXPECT_EQ(N(*D), 2);
  // Comparing one row's bookmarks in both directions must not add up to a positive value.
  EXPECT_LT(D->CompareBookmarks(Second, D->GetBookmark()) + D->CompareBookmarks(D->GetBookmark(), Second), 1);
  D->Last();
  EXPECT_GT(D->CompareBookmarks(D->GetBookmark(), Second), 0);
  EXPECT_FALSE(D->IsSequenced());
  EXPECT_FALSE(D->CanModify());
  // The snapshot cannot be modified, so Edit raises instead of entering edit state.
  EXPECT_THROW(D->Edit(), EDatabaseError);
}

TEST(SnapDataSet, AnEmptySetHasNoRecords) {
  TRowsDataSet D(TRows{});
  D.FieldDefs()->Add("N", ftInteger);
  D.Open();
  EXPECT_TRUE(D.Bof() && D.Eof() && D.IsEmpty());
  D.Last();
  D.SetRecNo(1);
  EXPECT_TRUE(D.IsEmpty());
  // With no rows, RecNo is -1, and First, Last and SetRecNo leave the set empty.
  EXPECT_EQ(D.RecNo(), -1);
  EXPECT_EQ(D.RecordCount(), 0);
}

TEST(SnapDataSet, ValuesAreLoadedByTypeStringsCutAndNullsNull) {
  auto D = ThreeRows();
  TField* S = D->FieldByName("S");
  TField* M = D->FieldByName("M");
  EXPECT_EQ(S->AsString(), "first");
  EXPECT_EQ(M->AsString(), "memo one");
  D->Next();
  EXPECT_TRUE(S->IsNull());
  EXPECT_TRUE(VarIsNull(S->Value()));
  EXPECT_TRUE(M->IsNull()) << "an empty blob is null";
  D->Next();
  // The string field has size 10, so "a text longer than ten" is loaded as its first ten
  // characters.
  EXPECT_EQ(S->AsString(), "a text lon");
  EXPECT_THROW(S->SetAsString("x"), EDatabaseError);
  // A blob stream reads the buffer's copy of the value.
  std::unique_ptr<TStream> Blob = D->CreateBlobStream(M, bmRead);
  // "memo three" is 10 bytes.
  EXPECT_EQ(Blob->Size(), 10);
}

TEST(SnapDataSet, AFilterThatRefusesEverythingEndsAtEofButTheCurrentRowIsStillRead) {
  auto D = ThreeRows();
  D->SetRecNo(2);
  D->OnFilterRecord = [](TDataSet*, bool& Accept) { Accept = false; };
  D->SetFiltered(true);
  EXPECT_TRUE(D->IsEmpty());
  EXPECT_TRUE(D->Eof());
  D->First();
  EXPECT_TRUE(D->Eof() && D->IsEmpty());
  D->SetRecNo(2);
  EXPECT_EQ(N(*D), 2) << "a row reached by number is shown whatever the filter says";
  // RecordCount counts every row and ignores the filter.
  EXPECT_EQ(D->RecordCount(), 3);

  // This filter refuses only N = 2. Switching it on keeps an accepted current row, and Prior from
  // row 3 skips row 2 and lands on row 1.
  D->OnFilterRecord = [](TDataSet* S, bool& Accept) { Accept = S->FieldByName("N")->AsInteger() != 2; };
  D->SetFiltered(false);
  D->SetRecNo(3);
  D->SetFiltered(true);
  EXPECT_EQ(N(*D), 3) << "the current row passes and stays";
  D->Prior();
  EXPECT_EQ(N(*D), 1);
  D->SetFiltered(false);
  D->SetRecNo(2);
  D->SetFiltered(true);
  EXPECT_EQ(N(*D), 1) << "a refused current row gives way to the first";
}

TEST(SnapDataSet, AFilterThatRaisesRefusesItsRowsWithOneReportPerScan) {
  auto D = ThreeRows();
  std::vector<std::string> Reports;
  // Exceptions raised in the filter go to this handler with the dataset as Sender. Each raising
  // row counts as refused.
  auto Old = SetExceptionHandler([&](TObject* Sender, const std::exception& E) {
    EXPECT_EQ(Sender, D.get());
    Reports.push_back(E.what());
  });
  D->OnFilterRecord = [](TDataSet* S, bool&) {
    if (S->FieldByName("N")->AsInteger() != 3) throw EConvertError("cannot filter");
  };
  D->SetFiltered(true);
  EXPECT_EQ(N(*D), 3);
  D->First();
  EXPECT_EQ(N(*D), 3);
  // Rows 1 and 2 raise and are refused, so row 3 is the first accepted row and Bof holds there.
  EXPECT_TRUE(D->Bof());
  SetExceptionHandler(Old);
  // Two rows raise in each scan, yet each scan reports only once.
  EXPECT_EQ(Reports, std::vector<std::string>(2, "cannot filter")) << "one for the switch, one for First";
}

TEST(SnapDataSet, CalculatedFieldsAreComputedForRecordsAndForTheFilter) {
  TRowsDataSet D(TRows{{1}, {2}, {3}});
  D.FieldDefs()->Add("N", ftInteger);
  D.FieldDefs()->Items(0)->CreateField(&D);
  // The calculated field is made before Open. The filter reads SQ, so the calculated fields must
  // be computed before each row is filtered. The row with SQ = 4 (N = 2) is dropped, which leaves
  // 1 and 9.
  auto* Sq = new TIntegerField(&D);
  Sq->SetFieldName("SQ");
  Sq->SetFieldKind(fkCalculated);
  Sq->SetDataSet(&D);
  D.OnCalcFields = [](TDataSet* S) {
    int V = S->FieldByName("N")->AsInteger();
    S->FieldByName("SQ")->SetAsInteger(V * V);
  };
  D.OnFilterRecord = [](TDataSet* S, bool& Accept) { Accept = S->FieldByName("SQ")->AsInteger() != 4; };
  D.SetFiltered(true);
  D.Open();
  std::vector<int> Seen;
  for (D.First(); !D.Eof(); D.Next()) Seen.push_back(D.FieldByName("SQ")->AsInteger());
  EXPECT_EQ(Seen, (std::vector<int>{1, 9}));
}

// A large integer past 64 bits comes from a row as its real: the record
// keeps it, and the field shows it (as the real, and as the real's
// digits), in a calculated field that copies it too; AsLargeInt refuses
// it. The filter reads it as well.
TEST(SnapDataSet, ALargeIntegerPastSixtyFourBitsIsKeptAsItsReal) {
  // 1E19 and -12345678901234567890.0 both lie past the range of int64. As doubles, the second
  // reads as -12345678901234567168. The filter drops 7, and the Null row shows as "-".
  TRowsDataSet D(TRows{{1E19}, {int64_t{7}}, {Null()}, {-12345678901234567890.0}});
  D.FieldDefs()->Add("N", ftLargeint);
  D.FieldDefs()->Items(0)->CreateField(&D);
  auto* Copy = new TLargeintField(&D);
  Copy->SetFieldName("COPY");
  Copy->SetFieldKind(fkCalculated);
  Copy->SetDataSet(&D);
  D.OnCalcFields = [](TDataSet* S) { S->FieldByName("COPY")->SetValue(S->FieldByName("N")->Value()); };
  D.OnFilterRecord = [](TDataSet* S, bool& Accept) { Accept = S->FieldByName("N")->AsFloat() != 7; };
  D.SetFiltered(true);
  D.Open();
  std::vector<std::string> Seen;
  for (D.First(); !D.Eof(); D.Next())
    for (const char* Name : {"N", "COPY"}) {
      TField* F = D.FieldByName(Name);
      Seen.push_back(F->IsNull() ? "-" : F->AsString());
      // For every row, AsFloat equals the Value's double, or 0 when the value is Null.
      EXPECT_EQ(F->AsFloat(), VarIsNull(F->Value()) ? 0.0 : F->Value().AsDouble()) << Name << " of " << D.RecNo();
    }
  EXPECT_EQ(Seen, (std::vector<std::string>{"10000000000000000000", "10000000000000000000", "-", "-",
                                            "-12345678901234567168", "-12345678901234567168"}));
  D.First();
  EXPECT_EQ(D.FieldByName("N")->AsFloat(), 1E19);
  // AsLargeInt cannot hold 1E19 and raises. AsInteger on the calculated copy raises too.
  EXPECT_THROW(static_cast<TLargeintField*>(D.FieldByName("N"))->AsLargeInt(), EDatabaseError);
  EXPECT_THROW(D.FieldByName("COPY")->AsInteger(), EDatabaseError);
}

TEST(SnapDataSet, FieldTypesTheBufferCannotHoldAreRefusedAtOpen) {
  for (TFieldType Type : {ftBCD, ftTimeStamp, ftBytes, ftWideString, ftDataSet}) {
    TRowsDataSet D(TRows{{1}});
    // Each refused type raises at Open with a message naming the dataset, the field and the type.
    // The dataset then stays closed.
    D.FieldDefs()->Add("X", Type, Type == ftBCD ? 2 : 8);
    try {
      D.Open();
      FAIL() << FieldTypeName(Type);
    } catch (const EDatabaseError& E) {
      EXPECT_EQ(std::string(E.what()),
                std::string("Rows: Field 'X' of type ") + FieldTypeName(Type) + " cannot be held by this dataset");
    }
    EXPECT_FALSE(D.Active());
  }
  // Types the buffer does hold: 2^40 in a large integer, an autoinc, a logical, and a date-time
  // with a fractional day (45000.25).
  TRowsDataSet D(TRows{{int64_t{1} << 40, 7, true, 45000.25}});
  D.FieldDefs()->Add("L", ftLargeint);
  D.FieldDefs()->Add("A", ftAutoInc);
  D.FieldDefs()->Add("B", ftBoolean);
  D.FieldDefs()->Add("T", ftDateTime);
  D.Open();
  EXPECT_EQ(D.FieldByName("L")->Value().AsInt64(), int64_t{1} << 40);
  EXPECT_EQ(D.FieldByName("A")->AsInteger(), 7);
  EXPECT_TRUE(D.FieldByName("B")->AsBoolean());
  EXPECT_DOUBLE_EQ(D.FieldByName("T")->AsDateTime(), 45000.25);
}

}  // namespace
}  // namespace vx
