// The short way to an index's keys (NtxKeyPlan.h) against the expression
// evaluator, on records whose fields hold every form the short way has to
// tell apart: texts with accented letters and NULs, numbers written as the
// field writes them and otherwise, dates that are and are not dates.
#include <gtest/gtest.h>

#include "NtxTestSupport.h"
#include "dbf/DbfExprParser.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxIndex.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx {
namespace {

TEST(NtxKeyPlan, KeysAreTheEvaluatorsByteForByte) {
  testing::TempDir Dir;
  const std::string Table = Dir.File("k.dbf");
  // NAME, CITY, QTY N(5), AMOUNT N(9,2), BORN D, ACTIVE L: slot texts as stored.
  const std::vector<testing::TRow> Rows = {
      {{"Kov\xA0" "cs", "P\x82" "cs", "12", "1234.50", "20040315", "T"}},
      {{"\xA0rv\xA1zt\xFBr\x8Bk", "", "-7", "-0.50", "        ", "F"}},
      {{std::string("ab\0cd", 5), "x", "0", "0.00", "20041345", " "}},
      {{"sz\x81" "cs", "gy\x8Ar", "-0", "-0.00", "19991231", "t"}},
      {{"nagy \x94" "d\x94n", "\x90rd", "12   ", "1.5", "2000022a", "y"}},
      {{"t\xA2th", "eger", "+5", "+12.00", "00000101", "N"}},
      {{"z", "q", "007", ".50", "20000229", "?"}},
      {{"", "", "", "", ""}},
      {{"\x8A\xEB", "ab", "99999", "999999.99", "99991231"}},
      {{"x", "y", "abc", "1e5", "20000230"}},
      {{"a\x01" "b", "\xFF", "  1 2", "12.345", "2000 101"}},
  };
  testing::MakeDbf(Table, {{"NAME", 'C', 10}, {"CITY", 'C', 8}, {"QTY", 'N', 5}, {"AMOUNT", 'N', 9, 2}, {"BORN", 'D', 8}, {"ACTIVE", 'L', 1}},
                   Rows);
  const char* Keys[] = {"NAME",       "UPPER(NAME)",           "CITY+NAME",
                        "DTOS(BORN)+NAME", "STR(QTY,5)",      "STR(QTY)",
                        "STR(AMOUNT,9,2)+'-'+CITY", "STR(AMOUNT,4)", "STR(QTY,2)+NAME", "UPPER(CITY)+STR(QTY,7)+UPPER(NAME)",
                        "QTY", "AMOUNT", "BORN", "ACTIVE", "1.5", "12", "STR(999999-QTY,6)", "YEAR(BORN)",
                        "DTOS(BORN)+STR(DAY(BORN))", "QTY*2-1", "STR(AMOUNT,9)", "STR(AMOUNT)"};
  for (bool Oem : {false, true})
    for (TDbfUpperFold Fold : {ufAuto, ufLocale, ufAscii})
      for (const char* Key : Keys) {
        SCOPED_TRACE(std::string(Key) + (Oem ? " OEM" : "") + " fold " + std::to_string(static_cast<int>(Fold)));
        // A new index folds by the locale unless the table says otherwise.
        testing::TKeyedTable K(Table, Dir.File("k.ntx"), Key, Oem, Fold);
        TVxDbfNtx& T = K.T;
        TVxNtxIndex* I = K.Index;
        TVxDbfExprParser& Evaluator = K.Evaluator;
        for (T.First(); !T.Eof(); T.Next()) {
          const std::string Expected = Evaluator.KeyString();
          EXPECT_EQ(I->EvaluateKey(), Expected) << T.RecNo();
          EXPECT_EQ(I->SeekKey(Expected, false, false, T.RecNo()), T.RecNo()) << "the stored key";
        }
        TNtxCheckResult R = I->Check();
        EXPECT_TRUE(R.Ok()) << R.Text();
        I->Close();
      }
}

}  // namespace
}  // namespace vx
