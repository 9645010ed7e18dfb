// A value that cannot be read (an invalid date, a damaged number, a logical
// of another letter) is Null on every road to a table: the DBF engine's
// filter, its index FOR conditions and its conditions, TTable's filter, and
// SQL.
#include <initializer_list>
#include <string>

#include "dbf/DbfExprParser.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxIndex.h"
#include "testing/bde/BdeTestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx::testing {
namespace {

class UnreadableValue : public DosSuiteTest {
 protected:
  // Record 1 reads whole; 2 and 3 hold slots that read as no value; 4 is
  // blank; 5 holds a date that no calendar has.
  UnreadableValue() : File((Dir.Path() / "BER" / "2024" / "NULLAK.DBF").string()) {
    MakeDbf(File, {{"ID", 'N', 3}, {"D1", 'D', 8}, {"N1", 'N', 5}, {"L1", 'L', 1}},
            {{{"1", "20240131", "7", "T"}},
             {{"2", "20241345", "12a", "?"}},
             {{"3", "20240229", "1.5.3", std::string(1, '\0')}},
             {{"4", "", "", ""}},
             {{"5", "20230229", "-5", "F"}}});
  }

  // The record numbers a condition takes in through the engine's own
  // filter, checked to be those of its conditions and of an index FOR
  // condition of the same text.
  std::string ByEngine(const std::string& Condition) {
    TVxDbfNtx T(nullptr);
    T.SetDBFFileName(File);
    T.Open();
    TVxDbfExprParser Parser(&T, poExtSyntax, {}, "", "");
    Parser.SetFilterExpr(Condition, {}, "", poExtSyntax);
    std::string ByCondition;
    for (T.First(); !T.Eof(); T.Next())
      if (Parser.EvaluateCondition()) ByCondition += std::to_string(T.RecNo());
    T.SetFilter(Condition);
    T.SetFiltered(true);
    const std::string Filtered = RecNos(T);
    T.Close();

    TVxDbfNtx Indexed(nullptr);
    Indexed.SetDBFFileName(File);
    Indexed.AccessMode()->SetAccessMode(0x12);
    Indexed.Open();
    auto* Index = static_cast<TVxNtxIndex*>(Indexed.Indexes()->Add());
    Index->SetNTXFileName((Dir.Path() / "nullak.ntx").string());
    Index->SetKeyExpresion("STR(ID, 3)");
    Index->SetForExpresion(Condition);
    Index->CreateIndex(true);
    EXPECT_EQ(RecNos(Indexed), Filtered) << Condition << " as a FOR condition";
    EXPECT_EQ(ByCondition, Filtered) << Condition << " as a condition";
    return Filtered;
  }

  std::string ByTable(const std::string& Filter) {
    TTable T(nullptr);
    T.SetDatabaseName("C:\\BER\\2024");
    T.SetTableName("NULLAK.DBF");
    T.SetReadOnly(true);
    T.SetFilter(Filter);
    T.SetFiltered(true);
    T.Open();
    return RecNos(T);
  }

  std::string BySql(const std::string& Where) {
    TQuery Q(nullptr);
    Q.SetDatabaseName("C:\\BER\\2024");
    Q.SQL()->SetText("SELECT ID FROM NULLAK WHERE " + Where + " ORDER BY ID");
    Q.Open();
    std::string Ids;
    for (; !Q.Eof(); Q.Next()) Ids += Q.Fields()->Fields(0)->AsString();
    return Ids;
  }

  // A condition and the records it takes in.
  struct TCase {
    const char* Condition;
    const char* Records;
  };
  void ExpectThroughTheEngineAndTTable(const TCase& C) {
    EXPECT_EQ(ByEngine(C.Condition), C.Records) << C.Condition << " through the engine";
    EXPECT_EQ(ByTable(C.Condition), C.Records) << C.Condition << " through TTable";
  }

  static std::string RecNos(TDataSet& D) {
    std::string Out;
    for (D.First(); !D.Eof(); D.Next()) Out += std::to_string(D.RecNo());
    return Out;
  }

  std::string File;
};

TEST_F(UnreadableValue, IsNullOnEveryRoad) {
  for (const TCase& C : std::initializer_list<TCase>{
           {"D1 IS NULL", "245"},
           {"D1 IS NOT NULL", "13"},
           {"N1 IS NULL", "234"},
           {"N1 IS NOT NULL", "15"},
           {"L1 IS NULL", "234"},
           {"L1 IS NOT NULL", "15"},
           {"D1 IS NULL AND N1 IS NOT NULL", "5"},
       }) {
    ExpectThroughTheEngineAndTTable(C);
    EXPECT_EQ(BySql(C.Condition), C.Records) << C.Condition << " through SQL";
  }
}

// In the engine's comparisons a Null number still counts as 0 and a Null
// logical as false, as the DOS programs read a blank one; only IS NULL
// tells them apart.
TEST_F(UnreadableValue, ComparisonsReadNullAsTheDosProgramsReadABlank) {
  for (const TCase& C : std::initializer_list<TCase>{
           {"N1 = 0", "234"},
           {"N1 < 0", "5"},
           {"L1 = .F.", "2345"},
           {"NOT L1", "2345"},
           {"N1 = 0 AND N1 IS NOT NULL", ""},
       })
    ExpectThroughTheEngineAndTTable(C);
}

}  // namespace
}  // namespace vx::testing
