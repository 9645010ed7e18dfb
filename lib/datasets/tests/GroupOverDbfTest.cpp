// The grouping dataset over a DBF table opened as Tabula opens its tables
// (read-only, shared, OEM texts, deleted records hidden) and ordered by an
// NTX index: its rows and sums must be those of the same grouping computed
// by a plain scan of the table, read forwards and backwards, and the table
// must stay where it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <random>

#include "core/SystemCtrl.h"
#include "datasets/GroupDataSet.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxIndex.h"
#include "rtl/AnsiStrings.h"
#include "rtl/NumConv.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx {
namespace {

// Joins texts (built with += : GCC 12 warns falsely about literal + string).
template <typename... T>
std::string Cat(const T&... Parts) {
  // Appends each part in order and works with any mix that += accepts. With no parts it returns an
  // empty string.
  std::string S;
  ((S += Parts), ...);
  return S;
}

// Cuts Text to Width characters and fills the rest with spaces, on the left when Right is true:
// ("7", 5, true) gives "    7". Width must not be negative.
std::string Padded(const std::string& Text, int Width, bool Right) {
  std::string S = Text.substr(0, Width);
  std::string Fill(Width - S.size(), ' ');
  return Right ? Cat(Fill, S) : Cat(S, Fill);
}

struct TGroupedTable {
  // Dir is declared first, so it is destroyed last, after T has closed its files.
  testing::TempDir Dir;
  TVxDbfNtx T{nullptr};
  std::vector<testing::TRow> Rows;

  // 120 records with random departments, cities and amounts. The second member of each row is the
  // deleted flag, set for about 1 in 7 records.
  TGroupedTable() {
    std::string Table = Dir.File("sales.dbf");
    // Departments and cities (one of them with the DOS code page's "ő")
    // in random order, a few records deleted.
    const char* Depts[] = {"EAST", "WEST", "NORD"};
    const char* Cities[] = {"Pécs", "Gy\x8Br", "Eger"};
    std::mt19937 Rng(2024u);
    for (int Id = 1; Id <= 120; ++Id) {
      char Amount[16];
      // Whole cents from -5000 to 90000 divided by 100 give -50.00 to 900.00, written with two
      // decimals.
      std::snprintf(Amount, sizeof Amount, "%.2f", std::uniform_int_distribution<int>(-5000, 90000)(Rng) / 100.0);
      Rows.push_back({{Depts[Rng() % 3], Cities[Rng() % 3], Padded(std::to_string(Id), 5, true), Padded(Amount, 10, true)},
                      Rng() % 7 == 0});
    }
    testing::MakeDbf(Table, {{"DEPT", 'C', 4}, {"CITY", 'C', 6}, {"ID", 'N', 5}, {"AMT", 'N', 10, 2}}, Rows);
    {
      // The writer lives in its own scope, so it has closed the table and the new index before T
      // opens them.
      TVxDbfNtx Writer(nullptr);
      Writer.SetDBFFileName(Table);
      Writer.AccessMode()->SetAccessMode(0x12);
      Writer.Open();
      auto* I = static_cast<TVxNtxIndex*>(Writer.Indexes()->Add());
      I->SetNTXFileName(Dir.File("sales.ntx"));
      I->SetKeyExpresion("DEPT + CITY");
      I->CreateIndex(false);
    }
    T.SetName("Sales");
    T.SetDBFFileName(Table);
    T.SetOEM(true);
    T.SetSetDeleted(true);
    T.AccessMode()->SetAccessMode(0x40);
    // The index is added by file name only and made active after Open, so T is read in DEPT + CITY
    // order.
    auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
    I->SetNTXFileName(Dir.File("sales.ntx"));
    T.Open();
    I->SetActive(true);
  }
};

// Trimming removes the table's padding, and a Null becomes "-".
std::string Text(TField* F) { return VarIsNull(F->Value()) ? "-" : Trim(VarToStr(F->Value())); }

// The grouping computed by hand: levels city (inner) and department
// (outer), a sum of AMT into TOTAL, the last ID into LASTID, a count.
std::vector<std::string> PlainScan(TDataSet& T) {
  struct TLevel {
    std::string Key;
    double Total = 0;
    int Count = 0;
    int LastId = 0;
  };
  std::vector<std::string> R;
  TLevel City, Dept;
  bool First = true;
  std::string PrevDept, PrevCity;
  // Writes the city footer and resets its counters. When Both is true it also writes and resets
  // the department footer. Both are written as "F<level> key total count lastid".
  auto Footers = [&](bool Both) {
    char Line[128];
    std::snprintf(Line, sizeof Line, "F1 %s %s %d %d", City.Key.c_str(), FloatToStr(City.Total).c_str(), City.Count, City.LastId);
    R.push_back(Line);
    City = TLevel();
    if (!Both) return;
    std::snprintf(Line, sizeof Line, "F2 %s %s %d %d", Dept.Key.c_str(), FloatToStr(Dept.Total).c_str(), Dept.Count, Dept.LastId);
    R.push_back(Line);
    Dept = TLevel();
  };
  for (T.First(); !T.Eof(); T.Next()) {
    std::string D = Text(T.FieldByName("DEPT")), C = Text(T.FieldByName("CITY"));
    // A new department always starts a new city, even when the city text repeats.
    bool NewDept = First || D != PrevDept, NewCity = NewDept || C != PrevCity;
    // Footers for the groups that ended are written before the new heads.
    if (!First && NewCity) Footers(NewDept);
    if (NewDept) R.push_back(Cat("H2 ", D));
    if (NewCity) R.push_back(Cat("H1 ", C));
    First = false;
    PrevDept = D;
    PrevCity = C;
    City.Key = C;
    Dept.Key = D;
    double Amount = T.FieldByName("AMT")->AsFloat();
    int Id = T.FieldByName("ID")->AsInteger();
    for (TLevel* L : {&City, &Dept}) {
      L->Total += Amount;
      L->Count += 1;
      L->LastId = Id;
    }
    // A data line holds the id, the amount and the city's running total, the same shape that
    // Describe builds from the grouping dataset.
    R.push_back(Cat("D ", std::to_string(Id), " ", Text(T.FieldByName("AMT")), " ", FloatToStr(City.Total)));
  }
  if (!First) Footers(true);
  return R;
}

// Builds each row in PlainScan's format from G's fields, so the two lists can be compared
// directly.
std::string Describe(TVxGroupDataset& G) {
  std::string State = G.FieldByName("RecordState")->AsString();
  if (State == "Data")
    return Cat("D ", Text(G.FieldByName("ID")), " ", Text(G.FieldByName("AMT")), " ", Text(G.FieldByName("TOTAL")));
  std::string S = Cat(State.substr(0, 1), Text(G.FieldByName("GroupLevel")), " ", G.FieldByName("GroupText")->AsString());
  if (State == "Footer")
    S += Cat(" ", Text(G.FieldByName("TOTAL")), " ", Text(G.FieldByName("CNT")), " ", Text(G.FieldByName("LASTID")));
  return S;
}

TEST(GroupOverDbf, ShowsTheRowsAndSumsOfAPlainScanInIndexOrderWithoutDeletedRecords) {
  StartSystemCtrl();
  {
    TGroupedTable Sales;
    std::vector<std::string> Expected = PlainScan(Sales.T);
    int Live = 0, Scanned = 0;
    for (const auto& Row : Sales.Rows) Live += Row.Deleted ? 0 : 1;
    for (const auto& Line : Expected) Scanned += Line[0] == 'D' ? 1 : 0;
    // PlainScan must see each record that is not deleted exactly once.
    ASSERT_EQ(Scanned, Live) << "the scan sees every live record once";
    // With this seed at least one record is deleted, so the hiding of deleted records is really
    // tested.
    ASSERT_LT(Live, 120);
    std::vector<int> Ids;
    for (Sales.T.First(); !Sales.T.Eof(); Sales.T.Next()) Ids.push_back(Sales.T.FieldByName("ID")->AsInteger());
    ASSERT_FALSE(std::is_sorted(Ids.begin(), Ids.end())) << "the index orders the table, not the record numbers";

    TVxGroupDataset G(nullptr);
    G.SetName("Grouped");
    // CITY is added first and becomes level 1, matching PlainScan's F1 and H1 lines.
    for (const char* By : {"CITY", "DEPT"}) {
      TVxGroupField* L = G.GroupFields()->Add();
      L->SetGroupField(By);
      L->Head()->Expression()->Add(Cat("ALLTRIM(", By, ")"));
      L->Footer()->Expression()->Add(Cat("ALLTRIM(", By, ")"));
    }
    auto AddSum = [&](const char* Field, const char* Expr, const char* Result, TGrSumAction Action, TFieldType Type) {
      TVxSumField* S = G.SumFields()->Add();
      S->SetSumField(Field);
      S->SetExpression(Expr);
      S->SetAction(Action);
      S->CalcField()->SetFieldName(Result);
      S->CalcField()->SetDataType(Type);
    };
    AddSum("AMT", "", "TOTAL", saSum, ftFloat);
    // Summing the expression 1 gives a count, and saCalculate on the expression ID keeps the last
    // id.
    AddSum("", "1", "CNT", saSum, ftInteger);
    AddSum("", "ID", "LASTID", saCalculate, ftInteger);
    // The table is moved to a known record, so the check after both walks can show the table was
    // left there.
    Sales.T.SetRecNo(17);
    int Before = Sales.T.FieldByName("ID")->AsInteger();
    G.SetDataset(&Sales.T);
    ASSERT_TRUE(G.Active());

    std::vector<std::string> Forward, Backward;
    for (G.First(); !G.Eof(); G.Next()) Forward.push_back(Describe(G));
    // Walking from Last to Bof while inserting at the front rebuilds forward order. The lists are
    // equal only if reading backwards gives the same rows and sums.
    for (G.Last(); !G.Bof(); G.Prior()) Backward.insert(Backward.begin(), Describe(G));
    EXPECT_EQ(Forward, Expected);
    EXPECT_EQ(Backward, Expected);
    EXPECT_EQ(G.RecordCount(), static_cast<int>(Expected.size()));
    EXPECT_EQ(Sales.T.FieldByName("ID")->AsInteger(), Before) << "the table stays where it was";
    G.SetDataset(nullptr);
  }
  StopSystemCtrl();
}

// A table's integers past 64 bits reach the grouping dataset as their
// reals: its data rows, running sums and footer sums show them (as the
// reals' digits), where they read as 0 or raised before.
TEST(GroupOverDbf, ShowsIntegersPastSixtyFourBitsAndTheirSums) {
  StartSystemCtrl();
  {
    testing::TempDir Dir;
    const std::string Table = Dir.File("big.dbf");
    // Group A holds 10^19 and 2^64, and group B holds 7 and an empty value, which reads Null.
    testing::MakeDbf(Table, {{"DEPT", 'C', 1}, {"N20", 'N', 20}},
                     {{{"A", "10000000000000000000"}}, {{"A", "18446744073709551616"}}, {{"B", "7"}}, {{"B", ""}}});
    TVxDbfNtx T(nullptr);
    T.SetName("Big");
    T.SetDBFFileName(Table);
    T.AccessMode()->SetAccessMode(0x40);
    T.Open();
    TVxGroupDataset G(nullptr);
    G.SetName("Grouped");
    TVxGroupField* L = G.GroupFields()->Add();
    L->SetGroupField("DEPT");
    L->Head()->Expression()->Add("DEPT");
    L->Footer()->Expression()->Add("DEPT");
    TVxSumField* S = G.SumFields()->Add();
    S->SetSumField("N20");
    S->SetAction(saSum);
    S->CalcField()->SetFieldName("TOTAL");
    S->CalcField()->SetDataType(ftLargeint);
    G.SetDataset(&T);
    ASSERT_TRUE(G.Active());
    auto Digits = [&](const char* Name) {
      TField* F = G.FieldByName(Name);
      return F->IsNull() ? std::string("-") : F->AsString();
    };
    std::vector<std::string> Shown;
    for (G.First(); !G.Eof(); G.Next()) {
      const std::string State = G.FieldByName("RecordState")->AsString();
      Shown.push_back(State == "Data" ? Cat("D ", Digits("N20"), " ", Digits("TOTAL"))
                                      : Cat(State.substr(0, 1), " ", Digits("TOTAL")));
    }
    // Traced: 10^19 + 18446744073709551616 gives the running and footer sum 28446744073709551616.
    // In group B the empty value reads "-" and leaves the sum at 7. Head rows read Null.
    EXPECT_EQ(Shown, (std::vector<std::string>{"H -", "D 10000000000000000000 10000000000000000000",
                                               "D 18446744073709551616 28446744073709551616",
                                               "F 28446744073709551616", "H -", "D 7 7", "D - 7", "F 7"}));
    G.SetDataset(nullptr);
  }
  StopSystemCtrl();
}

}  // namespace
}  // namespace vx
