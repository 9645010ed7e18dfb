// TQuery over SQLite on the DOS suite's tables: selecting and joining across
// folders with bound parameters, the fields of the result, changes through
// INSERT, UPDATE and DELETE with the index files kept sound, parameter
// values that look like SQL stored as data, and the statements refused.
#include "data/DataSource.h"
#include "data/DbConsts.h"
#include "rtl/DateTime.h"
#include "testing/bde/BdeTestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx::testing {
namespace {

class BdeQuery : public DosSuiteTest {
 protected:
  // A query on the 2024 folder with the given text.
  std::unique_ptr<TQuery> Query(const std::string& Sql) {
    auto Q = std::make_unique<TQuery>(nullptr);
    Q->SetName("Q");
    Q->SetDatabaseName("C:\\BER\\2024");
    Q->SQL()->SetText(Sql);
    return Q;
  }
  int Exec(const std::string& Sql, const std::vector<std::pair<std::string, Variant>>& Params = {}) {
    auto Q = Query(Sql);
    for (const auto& [Name, Value] : Params) Q->ParamByName(Name)->SetValue(Value);
    Q->ExecSQL();
    return Q->RowsAffected();
  }
  std::string Select(const std::string& Sql, const std::vector<std::pair<std::string, Variant>>& Params = {}) {
    auto Q = Query(Sql);
    for (const auto& [Name, Value] : Params) Q->ParamByName(Name)->SetValue(Value);
    Q->Open();
    return Rows(*Q);
  }
  std::string Refusal(const std::string& Sql, bool Open = false) {
    try {
      auto Q = Query(Sql);
      Open ? Q->Open() : Q->ExecSQL();
    } catch (const EDatabaseError& E) {
      return E.Message();
    }
    return "(accepted)";
  }
  void ExpectIndexesSound() {
    EXPECT_EQ(IndexProblems("C:\\BER\\2024\\TULDATX.NTX", "C:\\BER\\2024\\TULDAT.DBF"), "");
    EXPECT_EQ(IndexProblems("C:\\BER\\2024\\TULDATFX.NTX", "C:\\BER\\2024\\TULDATF.DBF"), "");
    EXPECT_EQ(IndexProblems("C:\\BER\\DATA\\TULDEFI1.NTX", "C:\\BER\\DATA\\TULDEF.DBF"), "");
  }
};

TEST_F(BdeQuery, JoinsTablesOfSeveralFoldersWithBoundParameters) {
  auto Q = Query(
      "SELECT D.TSZAM, S.NEV, S.SZULDAT, S.AKTIV, D.EAZON, F.MEGNEV, D.ERTEK\n"
      "  FROM TULDAT D\n"
      "  JOIN \"C:\\BER\\DATA\\TULDEF.DBF\" F ON F.EAZON = D.EAZON\n"
      "  JOIN \"C:\\BER\\CEGEK\\ALFA\\SZEMELY\" S ON S.TSZAM = D.TSZAM\n"
      " WHERE D.TSZAM >= :TOL AND S.NEV LIKE :NEV\n"
      " ORDER BY D.TSZAM, D.EAZON");
  ASSERT_EQ(Q->Params()->Count(), 2);
  Q->ParamByName("TOL")->SetAsInteger(2);
  Q->ParamByName("NEV")->SetAsString("%ö%");
  Q->Open();
  EXPECT_EQ(Rows(*Q),
            "2|Nagy Ödön|1975.11.02.|True|A01|Alapbér|410000\n"
            "2|Nagy Ödön|1975.11.02.|True|B01|Levonás|12000\n");
  EXPECT_EQ(Q->FieldByName("TSZAM")->DataType(), ftInteger);
  EXPECT_EQ(Q->FieldByName("NEV")->DataType(), ftString);
  EXPECT_EQ(Q->FieldByName("NEV")->Size(), 30);
  EXPECT_EQ(Q->FieldByName("SZULDAT")->DataType(), ftDate);
  EXPECT_EQ(Q->FieldByName("AKTIV")->DataType(), ftBoolean);
  EXPECT_FALSE(Q->CanModify());

  // Aggregates and expressions take their type from their values; the
  // deleted record of TULDAT is not counted.
  EXPECT_EQ(Select("SELECT COUNT(*) AS DB, SUM(CAST(ERTEK AS INTEGER)) AS OSSZ, MAX(EAZON) AS M FROM TULDAT"),
            "5|1095000|B01\n");
  // UPPER and LOWER know the Hungarian letters.
  EXPECT_EQ(Select("SELECT UPPER(NEV), LOWER(NEV) FROM \"C:\\BER\\CEGEK\\ALFA\\SZEMELY\" WHERE TSZAM = 3"),
            "SZŰTS GÁBOR|szűts gábor\n");
  // Equal column names get a number.
  EXPECT_EQ(Select("SELECT D.TSZAM, F.TSZAM FROM TULDAT D JOIN TULDATF F ON F.TSZAM = D.TSZAM "
                   "WHERE D.EAZON = 'A01' ORDER BY 1"),
            "1|1\n2|2\n");
  auto Twice = Query("SELECT D.TSZAM, F.TSZAM FROM TULDAT D JOIN TULDATF F ON F.TSZAM = D.TSZAM");
  Twice->Open();
  EXPECT_NE(Twice->FindField("TSZAM_1"), nullptr);
}

TEST_F(BdeQuery, ParametersWithoutValueFollowTheDataSourcesRecord) {
  TTable Master(nullptr);
  Master.SetTableName("C:\\BER\\CEGEK\\ALFA\\SZEMELY.DBF");
  Master.SetReadOnly(true);
  TDataSource Source(nullptr);
  Source.SetDataSet(&Master);
  auto Detail = Query("SELECT EAZON FROM TULDAT WHERE TSZAM = :TSZAM ORDER BY EAZON");
  Detail->SetDataSource(&Source);
  Master.Open();
  Detail->Open();
  EXPECT_EQ(Rows(*Detail), "A01\nA02\n");
  Master.Next();
  Detail->First();
  EXPECT_EQ(Rows(*Detail), "A01\nB01\n");
  // A value of its own wins.
  Detail->ParamByName("TSZAM")->SetAsInteger(3);
  Master.Next();
  Detail->First();
  EXPECT_EQ(Rows(*Detail), "A01\n");
}

TEST_F(BdeQuery, ChangesTheTablesUnderTheirIndexes) {
  NameIndexFiles();
  EXPECT_EQ(Exec("UPDATE TULDAT SET EAZON = :UJ, ERTEK = :ERTEK WHERE TSZAM = :TSZAM AND EAZON = :REGI",
                 {{"UJ", "A03"}, {"ERTEK", "26000"}, {"TSZAM", 1}, {"REGI", "A02"}}),
            1);
  EXPECT_EQ(Exec("INSERT INTO TULDAT (TSZAM, EAZON, ERTEK) VALUES (:TSZAM, :EAZON, :ERTEK)",
                 {{"TSZAM", 4}, {"EAZON", "A01"}, {"ERTEK", "Új sor"}}),
            1);
  EXPECT_EQ(Exec("DELETE FROM TULDAT WHERE TSZAM = :TSZAM", {{"TSZAM", 3}}), 1);
  EXPECT_EQ(Exec("UPDATE TULDATF SET TSZAM = TSZAM + 10"), 2);
  EXPECT_EQ(Exec("INSERT INTO \"C:\\BER\\DATA\\TULDEF.DBF\" SELECT 'A00', 'Nulladik' UNION ALL SELECT 'Z9', NULL"),
            2);
  EXPECT_EQ(Select("SELECT TSZAM, EAZON, ERTEK FROM TULDAT ORDER BY TSZAM, EAZON"),
            "1|A01|350000\n"
            "1|A03|26000\n"
            "2|A01|410000\n"
            "2|B01|12000\n"
            "4|A01|Új sor\n");
  EXPECT_EQ(Select("SELECT TSZAM FROM TULDATF"), "11\n12\n");
  ExpectIndexesSound();

  // A value that the field cannot take ends the statement with a clear error.
  EXPECT_EQ(Refusal("UPDATE \"C:\\BER\\CEGEK\\ALFA\\SZEMELY.DBF\" SET SZULDAT = '2024.01.05.'"),
            "'2024.01.05.' is not a date (YYYY-MM-DD) for field SZULDAT");
  EXPECT_EQ(Exec("UPDATE \"C:\\BER\\CEGEK\\ALFA\\SZEMELY.DBF\" SET SZULDAT = :NAP, AKTIV = 0 WHERE TSZAM = 1",
                 {{"NAP", VarFromDateTime(EncodeDate(1981, 6, 1))}}),
            1);
  EXPECT_EQ(Select("SELECT NEV, SZULDAT, AKTIV FROM \"C:\\BER\\CEGEK\\ALFA\\SZEMELY\" WHERE TSZAM = 1"),
            "Kovács Éva|1981.06.01.|False\n");
}

TEST_F(BdeQuery, ParameterValuesAreDataNeverSql) {
  NameIndexFiles();
  const std::vector<std::string> Values = {
      "O'Brien",
      "x'; DELETE FROM TULDAT; --",
      "' OR '1'='1",
      "\"); DROP TABLE TULDAT; /*",
      ":TSZAM",
  };
  for (const std::string& V : Values) {
    EXPECT_EQ(Exec("UPDATE TULDAT SET ERTEK = :ERTEK WHERE TSZAM = :TSZAM AND EAZON = 'A01'",
                   {{"ERTEK", V}, {"TSZAM", 1}}),
              1)
        << V;
    EXPECT_EQ(Select("SELECT ERTEK FROM TULDAT WHERE TSZAM = 1 AND EAZON = 'A01'"), V + "\n");
    EXPECT_EQ(Select("SELECT COUNT(*) FROM TULDAT WHERE ERTEK = :V", {{"V", V}}), "1\n") << V;
  }
  EXPECT_EQ(Select("SELECT COUNT(*) FROM TULDAT"), "5\n");
  ExpectIndexesSound();
}

// A value the engine cannot read (a damaged N slot, an invalid date, an L
// slot of another letter) is NULL to SQL, never an error of the whole
// statement nor another value; an integer whose digits pass 64 bits is the
// real it is.
TEST_F(BdeQuery, AValueThatCannotBeReadIsNull) {
  MakeDbf((Dir.Path() / "BER" / "2024" / "ERTEKEK.DBF").string(),
          {{"ID", 'N', 3}, {"N20", 'N', 20}, {"AR", 'N', 8, 2}, {"NAP", 'D', 8}, {"JO", 'L', 1}},
          {{{"1", "99999999999999999999", "1.50", "20240131", "T"}},
           {{"2", "12a", "x.yz", "20241345", "?"}},
           {{"3", "", "", "", ""}},
           {{"4", "-5", "-0.25", "20000229", "F"}}});
  EXPECT_EQ(Select("SELECT ID, N20 FROM ERTEKEK WHERE ID = 1"), "1|1E20\n");
  EXPECT_EQ(Select("SELECT ID, N20, AR, NAP, JO FROM ERTEKEK ORDER BY ID"),
            "1|1E20|1,5|2024.01.31.|True\n"
            "2||||\n"
            "3||||\n"
            "4|-5|-0,25|2000.02.29.|False\n");
  EXPECT_EQ(Select("SELECT COUNT(N20), COUNT(AR), COUNT(NAP), COUNT(JO) FROM ERTEKEK"), "2|2|2|2\n");
  EXPECT_EQ(Select("SELECT ID FROM ERTEKEK WHERE N20 > 0"), "1\n");
  EXPECT_EQ(Select("SELECT ID FROM ERTEKEK WHERE NAP IS NULL ORDER BY ID"), "2\n3\n");
}

// An integer field reads a real only for a whole number past 64 bits: a
// point or an exponent in its slot is no value the engine reads, so NULL,
// and the column keeps its other integers digit for digit.
TEST_F(BdeQuery, AnIntegerSlotTheEngineCannotReadIsNullAndTheOthersKeepTheirDigits) {
  MakeDbf((Dir.Path() / "BER" / "2024" / "SZAMOK.DBF").string(), {{"ID", 'N', 3}, {"N1", 'N', 18}, {"N20", 'N', 20}},
          {{{"1", "1.5", "99999999999999999999"}},
           {{"2", "1e5", "1e20"}},
           {{"3", "99999999999999999", "-5"}},
           {{"4", "", ""}},
           {{"5", "-7", "1.0"}}});
  auto Q = Query("SELECT ID, N1 FROM SZAMOK ORDER BY ID");
  Q->Open();
  EXPECT_EQ(Q->FieldByName("N1")->DataType(), ftLargeint);
  EXPECT_EQ(Rows(*Q), "1|\n2|\n3|99999999999999999\n4|\n5|-7\n");
  EXPECT_EQ(Select("SELECT ID FROM SZAMOK WHERE N1 IS NULL ORDER BY ID"), "1\n2\n4\n");
  EXPECT_EQ(Select("SELECT ID, N20 FROM SZAMOK ORDER BY ID"), "1|1E20\n2|\n3|-5\n4|\n5|\n");
  EXPECT_EQ(Select("SELECT ID FROM SZAMOK WHERE N20 IS NULL ORDER BY ID"), "2\n4\n5\n");
}

TEST_F(BdeQuery, RefusesWhatWouldNotReachTheTables) {
  struct Case {
    const char* Sql;
    const char* Message;
  } Cases[] = {
      {"CREATE TABLE UJ (A INTEGER)", "The statement is not accepted: only SELECT, INSERT, UPDATE and DELETE run on the dBASE tables"},
      {"DROP TABLE TULDAT", "The statement is not accepted: only SELECT, INSERT, UPDATE and DELETE run on the dBASE tables"},
      {"ATTACH '/tmp/x.db' AS X", "The statement is not accepted: only SELECT, INSERT, UPDATE and DELETE run on the dBASE tables"},
      {"PRAGMA table_info(TULDAT)", "The statement is not accepted: only SELECT, INSERT, UPDATE and DELETE run on the dBASE tables"},
      {"BEGIN", "The statement is not accepted: only SELECT, INSERT, UPDATE and DELETE run on the dBASE tables"},
      {"DELETE FROM TULDAT; DELETE FROM TULDATF", "The SQL text holds more than one statement"},
      {"DELETE FROM TULDAT WHERE 0; -- no more", "(accepted)"},
      {"SELECT * FROM NINCS", "no such table: NINCS"},
      {"SELECT * FROM TULDAT WHERE TSZAM = ?", "Q: Parameters are named in the SQL text (:Name); \"?\" is not accepted"},
      {"SELECT * FROM TULDAT WHERE TSZAM = :T", "Q: No value for parameter 'T'"},
      {"SELEKT 1", "near \"SELEKT\": syntax error"},
      {"   ", "Q: No SQL statement available"},
  };
  for (const Case& C : Cases) EXPECT_EQ(Refusal(C.Sql), C.Message) << C.Sql;

  // A change to a table whose index files are not named is refused before
  // any record changes.
  const std::string Unnamed = Refusal("UPDATE TULDAT SET EAZON = 'X'");
  EXPECT_NE(Unnamed.find("its index files are not named"), std::string::npos) << Unnamed;
  EXPECT_EQ(Select("SELECT COUNT(*) FROM TULDAT WHERE EAZON = 'X'"), "0\n");
  // Opening a statement that gives no rows does not run it.
  EXPECT_EQ(Refusal("DELETE FROM \"C:\\BER\\CEGEK\\ALFA\\SZEMELY\"", true),
            "Q: The statement gives no rows: run it with ExecSQL");
  EXPECT_EQ(Select("SELECT COUNT(*) FROM \"C:\\BER\\CEGEK\\ALFA\\SZEMELY\""), "3\n");
}

}  // namespace
}  // namespace vx::testing
