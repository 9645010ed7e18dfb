#include "dbf/DbfExprParser.h"

#include <gtest/gtest.h>

#include <functional>

#include "data/Field.h"
#include "dbf/SmartDbf.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx {
namespace {

// Three records:
//   1  KOVACS  Pecs  12.50   3  2004-03-15  T
//   2  kovacs  Erd  -12.50  -7  (empty)     F
//   3  NAGY          0.00   0  1999-12-31  (empty)
class DbfExpr : public ::testing::Test {
 protected:
  void SetUp() override {
    name = dir.File("expr.dbf");
    testing::MakeDbf(name,
                     {{"NAME", 'C', 10}, {"CITY", 'C', 8}, {"AMOUNT", 'N', 8, 2}, {"QTY", 'N', 5}, {"BORN", 'D', 8},
                      {"FLAG", 'L', 1}, {"NOTE", 'M', 10}},
                     {{{"KOVACS", "Pecs", "12.50", "3", "20040315", "T"}},
                      {{"kovacs", "Erd", "-12.50", "-7", "", "F"}},
                      {{"NAGY", "", "0.00", "0", "19991231", " "}}});
    table.SetDBFFileName(name);
    table.Open();
  }

  // The records (1..3) for which the filter holds.
  std::string Accepted(const std::string& text, TFilterOptions options = {}, uint8_t parser = poExtSyntax) {
    return AcceptedBy(table, text, options, parser);
  }

  // The records of On for which the filter holds; its value as a Variant
  // agrees, and so does an index's FOR condition of the same text.
  static std::string AcceptedBy(TVxSmartDbf& On, const std::string& text, TFilterOptions options = {},
                                uint8_t parser = poExtSyntax) {
    TVxDbfExprParser p(&On, poExtSyntax, {}, "", "");
    p.SetFilterExpr(text, options, "", parser);
    TVxDbfExprParser For(&On, poExtSyntax, {}, "", "");
    For.SetKeyMode(true);
    For.SetKeyExpr(text, options, "", parser);
    std::string out;
    for (On.First(); !On.Eof(); On.Next()) {
      const bool holds = p.EvaluateCondition();
      EXPECT_EQ(p.Evaluate().AsBoolean(), holds) << text << " on record " << On.RecNo();
      const Variant forValue = For.Evaluate();
      EXPECT_EQ(!VarIsNull(forValue) && forValue.AsBoolean(), holds) << text << " as FOR on record " << On.RecNo();
      if (holds) out += std::to_string(On.RecNo());
    }
    return out;
  }

  std::string FilterError(const std::string& text, uint8_t parser = poExtSyntax) {
    TVxDbfExprParser p(&table, poExtSyntax, {}, "", "");
    try {
      p.SetFilterExpr(text, {}, "", parser);
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(p.Root(), nullptr) << text << ": no expression after an error";
      return e.Message();
    }
    return "";
  }

  // The value of an expression on record RecNo.
  Variant ValueOn(const std::string& text, int recNo = 1) {
    table.SetRecNo(recNo);
    TVxDbfExprParser p(&table, poExtSyntax, {}, "", "");
    p.SetKeyExpr(text, {}, "", poExtSyntax);
    return p.Evaluate();
  }

  // The key strings of the three records.
  std::vector<std::string> Keys(const std::string& text) {
    TVxDbfExprParser p(&table, poExtSyntax, {}, "", "");
    p.SetKeyMode(true);
    p.SetKeyExpr(text, {}, "", poExtSyntax);
    std::vector<std::string> out;
    for (table.First(); !table.Eof(); table.Next()) out.push_back(p.KeyString());
    return out;
  }

  testing::TempDir dir;
  std::string name;
  TVxSmartDbf table{nullptr};
};

TEST_F(DbfExpr, FiltersAcceptTheRightRecords) {
  const TFilterOptions ci{foCaseInsensitive};
  const TFilterOptions exact{foNoPartialCompare};
  const TFilterOptions both{foCaseInsensitive, foNoPartialCompare};
  struct Case {
    const char* text;
    TFilterOptions options;
    const char* records;
  } cases[] = {
      {"NAME = 'KOV*'", {}, "1"},
      {"NAME = 'KOV*'", ci, "12"},
      {"NAME = 'KOV*'", exact, ""},
      {"TRIM(NAME) = 'KOVACSNE*'", {}, ""},  // a text shorter than the pattern does not begin with it
      {"TRIM(NAME) = 'kovacsne*'", ci, ""},
      {"'KOVACSNE*' = TRIM(NAME)", {}, ""},
      {"TRIM(NAME) = 'KOVACS*'", {}, "1"},
      {"'KOVACSNE*' = 'KOV*'", {}, "123"},   // two patterns: one begins the other
      {"NAME = 'KOVACS'", {}, ""},  // the field keeps the blanks that pad it
      {"NAME = 'KOVACS    '", {}, "1"},
      {"NAME = 'kovacs    '", ci, "12"},
      {"NAME = 'kovacs    '", both, "2"},
      {"NAME = \"NAGY      \"", {}, "3"},
      {"NAME <> 'It''s'", {}, "123"},
      {"AMOUNT > 0", {}, "1"},
      {"AMOUNT >= 0", {}, "13"},
      {"AMOUNT<0", {}, "2"},
      {"QTY = -7", {}, "2"},
      {"QTY - 7 = -4", {}, "1"},
      {"QTY -7 = -4", {}, "1"},
      {"QTY IN (3, 0)", {}, "13"},
      {"NAME IN ('N*')", {}, "3"},
      {"NAME LIKE 'K%'", {}, "1"},
      {"NAME LIKE 'k%'", ci, "12"},
      {"NAME LIKE '%S'", {}, ""},
      {"NAME LIKE '%S%'", {}, "1"},
      {"NAME LIKE 'K_VACS%'", {}, "1"},
      {"BORN IS NULL", {}, "2"},
      {"BORN IS NOT NULL", {}, "13"},
      {"NOTE IS NULL", {}, "123"},
      {"FLAG = .T.", {}, "1"},
      {"FLAG = .F. OR FLAG IS NULL", {}, "23"},
      {"NOT FLAG = .T.", {}, "23"},
      {"!(AMOUNT > 0)", {}, "23"},
      {"AMOUNT > 0 .AND. QTY > 0", {}, "1"},
      {"AMOUNT > 0 .OR. QTY < 0", {}, "12"},
      {"BORN > '2000.01.01.'", {}, "1"},
      {"UPPER(NAME) = 'KOVACS    '", {}, "12"},
      {"SUBSTR(NAME, 2, 3) = 'OVA'", {}, "1"},
      {"TRIM(NAME) + '!' = 'NAGY!'", {}, "3"},
      {"AMOUNT * 2 > 20", {}, "1"},
      {"AMOUNT + 1 = 1", {}, "3"},
      {"IIF(QTY > 0, 'A', 'B') = 'B'", {}, "23"},
      {"LEFT(CITY, 1) = 'P'", {}, "1"},
      {"RIGHT('ABC', 5) = 'ABC'", {}, "123"},
      {"STRZERO(QTY, 3) = '0-7'", {}, "2"},
      {"DTOS(BORN) = '20040315'", {}, "1"},
      {"DTOS(BORN) = '        '", {}, "2"},
      {"3-2 = 1", {}, "123"},  // a sign after a number's first character is an operator
      {"/* a comment */ QTY > 0", {}, "1"},
      {"[QTY] > 0", {}, "1"},
      {"GETDATE('2004.03.15.') = BORN", {}, "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Accepted(c.text, c.options), c.records) << c.text;
}

// A sign belongs to a number literal only as its first character or right
// after the E of an exponent; anywhere else it is an operator, so that a
// literal followed by arithmetic is arithmetic. (QTY: 3, -7, 0; AMOUNT:
// 12.50, -12.50, 0.00.)
TEST_F(DbfExpr, ASignAfterANumbersFirstCharacterIsAnOperator) {
  struct Case {
    const char* text;
    const char* records;
  } cases[] = {
      {"1+QTY > 0", "13"},
      {"10-QTY > 0", "123"},
      {"-1+QTY > 0", "1"},
      {"AMOUNT*2+AMOUNT > 0", "1"},
      {"QTY*2+1 > 0", "13"},
      {"QTY*2-1 > 0", "1"},
      {"QTY/2+1 > 0", "13"},
      {"QTY > 1-2", "13"},
      {"(1+2)*QTY > 0", "1"},
      {"QTY+1-1 = QTY", "123"},
      {"STR(999999-QTY, 6) = '999996'", "1"},
      {"0.5+0.25 = 0.75 .AND. QTY = 3", "1"},
      // The sign of an exponent, and a first minus, stay the number's.
      {"QTY * 1E+1 = 30", "1"},
      {"QTY > 2.5E-3", "1"},
      {"1E+5-QTY > 99999", "23"},
      {"2.5e-3+QTY > 3", "1"},
      {"QTY = -7", "2"},
      {"-7 = QTY", "2"},
  };
  for (const Case& c : cases) EXPECT_EQ(Accepted(c.text), c.records) << c.text;
  EXPECT_EQ(VarToStr(ValueOn("STR(999999-QTY, 6)", 2)), "******") << "1000006 is too wide";
}

// A numeric literal is read once, when the filter is parsed; compared with a
// number (on either side, by every operator, with exponents and in a
// case-blind filter) it gives what the variant comparison of its text
// gives. Beside a text it stays a text, and a literal that reads as no
// number raises the conversion error when it meets a number.
TEST_F(DbfExpr, NumericLiteralsCompareAsTheirTextWould) {
  const TFilterOptions ci{foCaseInsensitive};
  struct Case {
    const char* text;
    TFilterOptions options;
    const char* records;
  } cases[] = {
      {"AMOUNT = 12.5", {}, "1"},
      {"12.5 = AMOUNT", {}, "1"},
      {"AMOUNT <> 0", {}, "12"},
      {"-12.5 < AMOUNT", {}, "13"},
      {"AMOUNT <= -12.50", {}, "2"},
      {"-12.49 > AMOUNT", {}, "2"},
      {"0 >= QTY", {}, "23"},
      {"QTY > 2.5", {}, "1"},
      {"QTY = 3.0", {}, "1"},
      {"AMOUNT > 1E1", {}, "1"},
      {"AMOUNT > 1e1", ci, "1"},
      {"AMOUNT * 2 = 25", {}, "1"},
      {"QTY IN (3, -7)", {}, "12"},
      {"NAME > 5", {}, "123"},
      {"CITY = 1", {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Accepted(c.text, c.options), c.records) << c.text;
  EXPECT_THROW(Accepted("QTY = 1-"), Exception);
}

// Integer and real fields of every width are read straight from the record
// beside a literal; a blank one counts as 0.
TEST_F(DbfExpr, NumbersOfEveryFieldClassBesideALiteral) {
  const std::string other = dir.File("numbers.dbf");
  testing::MakeDbf(other, {{"SMALL", 'N', 3}, {"BIG", 'N', 15}, {"REAL", 'N', 10, 3}},
                   {{{"-5", "123456789012345", "-0.125"}}, {{"", "", ""}}, {{"7", "-2", "1000.5"}}});
  TVxSmartDbf numbers(nullptr);
  numbers.SetDBFFileName(other);
  numbers.Open();
  ASSERT_EQ(numbers.FieldByName("BIG")->DataType(), ftLargeint);
  struct Case {
    const char* text;
    const char* records;
  } cases[] = {
      {"SMALL < 0", "1"},       {"SMALL >= -5", "123"},        {"BIG > 123456789012344", "1"},
      {"BIG = -2", "3"},        {"REAL = -0.125", "1"},        {"REAL > 1000.4999", "3"},
      {"SMALL <> 0", "13"},     {"SMALL > 0 .OR. BIG < 0", "3"}, {"NOT REAL < 0", "23"},
  };
  for (const Case& c : cases) EXPECT_EQ(AcceptedBy(numbers, c.text), c.records) << c.text;
}

// Numbers in a condition are read as the DOS programs read them: a number
// of a field and the same number written as a literal are equal, whatever
// its decimals and sign; a sum, difference or product of such numbers is the
// decimal number it makes; a blank N counts as 0 and a blank L as false,
// while the field's own value stays Null. The filter, its value as a
// Variant and a FOR condition of the same text agree on every record.
TEST_F(DbfExpr, NumbersAndBlanksAsTheDosProgramsReadThem) {
  const std::string other = dir.File("amounts.dbf");
  testing::MakeDbf(other,
                   {{"AMT", 'N', 12, 2}, {"NEG", 'N', 8, 3}, {"QTY", 'N', 5}, {"BIG", 'N', 12}, {"ONE", 'N', 1},
                    {"OK", 'L', 1}},
                   {{{"0.10", "1.100", "3", "4294967297", "9", "T"}},
                    {{"0.30", "-0.100", "-2", "-4294967297", "0", "F"}},
                    {{"0.40", "0.200", "0", "4294967296", "1", "T"}},
                    {{"", "", "", "", "", " "}},
                    {{"0.01", "0.010", "1", "2147483648", "5", "F"}},
                    {{"-0.10", "0.700", "-1", "1", "0", "T"}},
                    {{"999999999.10", "0.000", "2", "-1", "2", "F"}}});
  TVxSmartDbf amounts(nullptr);
  amounts.SetDBFFileName(other);
  amounts.Open();
  ASSERT_EQ(amounts.FieldByName("BIG")->DataType(), ftLargeint);
  struct Case {
    const char* text;
    const char* records;
  } cases[] = {
      // Decimals, on either side, negatives.
      {"AMT = 0.1", "1"},
      {"AMT = 0.10", "1"},
      {"0.3 = AMT", "2"},
      {"AMT <> 0.3", "134567"},
      {"AMT >= 0.3", "237"},
      {"AMT < 0.3", "1456"},
      {"AMT <= 0.01", "456"},
      {"AMT >= -0.1", "1234567"},
      {"AMT > -0.1", "123457"},
      {"AMT IN (0.1, 0.4)", "13"},
      {"NEG = 1.1", "1"},
      {"NEG = -0.1", "2"},
      {"NEG <= 0.01", "2457"},
      // Sums, differences and products of decimal numbers.
      {"AMT + NEG = 0.6", "36"},
      {"0.6 = AMT + NEG", "36"},
      {"AMT + NEG = 0.2", "2"},
      {"AMT + NEG >= 0.6", "1367"},
      {"AMT - 999999999 = 0.1", "7"},
      {"AMT * 3 = 0.3", "1"},
      {"AMT * NEG = -0.03", "2"},
      {"AMT / 2 = 0.05", "1"},
      // A number that becomes text is computed in doubles, as the DOS
      // programs compute it: 0.4 + 0.2 is 0.6000000000000001 there.
      {"STR(AMT + NEG, 20, 17) = ' 0.60000000000000010'", "3"},
      {"STR(AMT + NEG, 20, 17) = ' 0.60000000000000000'", "6"},
      // An integer past 2^53 beside a real is a double, in conditions too.
      {"9007199254740993 - (9007199254740993 + 0.5) = 0", "1234567"},
      // IIF of numbers is a number.
      {"IIF(OK, 1, 2) + 1 = 2", "136"},
      {"QTY * IIF(OK, 1, 2) = 3", "1"},
      {"IIF(OK, QTY, AMT) + 1 = 4", "1"},
      // Blank numbers count as 0; the field itself stays blank.
      {"QTY < 0", "26"},
      {"QTY = 0", "34"},
      {"QTY <= 0", "2346"},
      {"QTY + 1 = 1", "34"},
      {"AMT = 0", "4"},
      {"AMT IS NULL", "4"},
      {"QTY IS NOT NULL", "123567"},
      // N(12): past 32 bits, compared exactly.
      {"BIG > 4294967296", "1"},
      {"BIG = 4294967296", "3"},
      {"BIG = -4294967297", "2"},
      {"BIG < 0", "27"},
      {"BIG = 0", "4"},
      {"BIG = 2147483648", "5"},
      {"BIG > 2147483647.5", "135"},
      {"BIG - 4294967296 = 1", "1"},
      // N(1).
      {"ONE = 0", "246"},
      {"ONE > 4", "15"},
      {"ONE = 9", "1"},
      // L: a blank one is false.
      {"OK", "136"},
      {"NOT OK", "2457"},
      {"OK = .T.", "136"},
      {"OK = .F.", "2457"},
      {"OK = .F. .AND. QTY = 0", "4"},
      {"OK .AND. QTY > 0", "1"},
      {"IIF(OK, 'Y', 'N') = 'N'", "2457"},
      {"OK IS NULL", "4"},
  };
  for (const Case& c : cases) EXPECT_EQ(AcceptedBy(amounts, c.text), c.records) << c.text;

  // The table's own filter.
  amounts.SetFilter("AMT >= 0.3 .OR. OK");
  amounts.SetFiltered(true);
  std::string shown;
  for (amounts.First(); !amounts.Eof(); amounts.Next()) shown += std::to_string(amounts.RecNo());
  EXPECT_EQ(shown, "12367");
}

// Numbers written as literals are numbers wherever they stand; a blank
// date is the empty date; integers past 64 bits, in fields and in
// products, are reals; a logical field reads T, t, Y, y and F, f, N, n.
TEST_F(DbfExpr, LiteralsDatesAndLogicalsAsTheDosProgramsReadThem) {
  const std::string other = dir.File("dos.dbf");
  testing::MakeDbf(other,
                   {{"QTY", 'N', 5}, {"AMT", 'N', 8, 2}, {"BORN", 'D', 8}, {"OK", 'L', 1}, {"QA", 'N', 12},
                    {"QB", 'N', 12}, {"HUGE", 'N', 20}},
                   {{{"3", "0.30", "20040315", "t", "5000000000", "4000000000", "99999999999999999999"}},
                    {{"12", "0.20", "", "Y", "3", "4", "9999999999999999999"}},
                    {{"2", "0.10", "20031231", "n", "-5000000000", "4000000000", "9223372036854775807"}},
                    {{"", "", "", " ", "", "", ""}},
                    {{"1", "0.40", "20040101", "y", "1", "1", "-1"}},
                    {{"4", "0.00", "20040229", "N", "0", "0", "1"}},
                    {{"-3", "-0.30", "19991231", "?", "", "", ""}}});
  TVxSmartDbf dos(nullptr);
  dos.SetDBFFileName(other);
  dos.Open();
  struct Case {
    const char* text;
    const char* records;
  } cases[] = {
      // Literals in arithmetic, on both sides of a comparison, in lists.
      {"QTY = 1 + 2", "1"},
      {"QTY > 1 + 1", "126"},
      {"QTY * 2 + 1 = 7", "1"},
      {"QTY IN (1 + 1, 4)", "36"},
      {"AMT = 0.1 + 0.2", "1"},
      {"AMT > 0.1 + 0.1", "15"},
      {"AMT = 0 - 0.3", "7"},
      {"AMT - 0.1 = 0.2", "1"},
      {"3 = 3.0 .AND. QTY = 3", "1"},
      {"(2.0 > 2)", ""},
      {"2.0 >= 2 .AND. QTY < 0", "7"},
      {"BORN + 1 = GETDATE('2004.03.16.')", "1"},
      {"BORN - 1 = GETDATE('2003.12.30.')", "3"},
      // The empty date.
      {"YEAR(BORN) = 2004", "156"},
      {"YEAR(BORN) = 0", "24"},
      {"MONTH(BORN) + DAY(BORN) = 0", "24"},
      {"DAY(BORN) = 29 .OR. MONTH(BORN) = 1", "56"},
      {"BORN < GETDATE('1900.01.01.')", "24"},
      {"BORN IS NULL", "24"},
      // Past 64 bits.
      {"QA * QB > 1E19", "1"},
      {"QA * QB < -1E19", "3"},
      {"QA * QB = 12", "2"},
      {"QA * QB = 0", "467"},
      {"QA * QB / 2 = 1E19", "1"},
      {"HUGE > 9223372036854775807", "12"},
      {"HUGE = 9223372036854775807", "3"},
      {"HUGE = 99999999999999999999", "1"},
      {"HUGE = 0", "47"},
      {"HUGE < 0", "5"},
      // Logicals.
      {"OK", "125"},
      {"OK = .T.", "125"},
      {"NOT OK", "3467"},
      {"OK = .F.", "3467"},
      {"OK IS NULL", "47"},  // "?" reads as no value: null, as a blank slot
  };
  for (const Case& c : cases) EXPECT_EQ(AcceptedBy(dos, c.text), c.records) << c.text;
}

// A number literal is one number on both sides of a comparison: beside a
// text it is its text as written (points and all), beside a logical the
// truth of its number, beside a number the number an N field of its text
// holds, compared as that field would be.
TEST_F(DbfExpr, ANumberLiteralIsTheSameOnEitherSide) {
  const std::string other = dir.File("literals.dbf");
  testing::MakeDbf(other, {{"N1", 'N', 19}, {"VER", 'C', 5}},
                   {{{"9223372036854775807", "1.5.3"}}, {{"1", "1.5"}}});
  TVxSmartDbf literals(nullptr);
  literals.SetDBFFileName(other);
  literals.Open();
  ASSERT_EQ(literals.FieldByName("N1")->DataType(), ftLargeint);
  struct Case {
    const char* text;
    const char* records;
  } cases[] = {
      // Beside a text literal: texts, whichever side the number stands on.
      {"2 > '10'", "12"},
      {"'10' < 2", "12"},
      {"1E5 >= '-'", "12"},
      {"'-' <= 1E5", "12"},
      {"1E5 IN ('-', '1E5')", "12"},
      {"'1.5' = 1.5", "12"},
      {"1.5 = '1.5'", "12"},
      // Beside a text field: the points as written.
      {"VER = 1.5.3", "1"},
      {"1.5.3 = VER", "1"},
      {"TRIM(VER) = 1.5", "2"},
      // Beside a logical.
      {"2 = .T.", "12"},
      {".T. = 2", "12"},
      {"0 = .F. .AND. .F. = 0", "12"},
      // Beside a number: the literal's number is the field's, on either
      // side. N1 + 1 passes 64 bits: a real, 2^63, which is the double
      // nearest the whole number 2^63 - 1 as well.
      {"N1 = 9223372036854775807", "1"},
      {"N1 > 9223372036854775806", "1"},
      {"N1 + 1 > N1", "2"},
      {"N1 + 1 > 9223372036854775807", ""},
      {"9223372036854775807 < N1 + 1", ""},
      {"N1 + 1 = 9223372036854775807", "1"},
      {"9223372036854775807 = N1 + 1", "1"},
      {"N1 + 1 IN (9223372036854775807)", "1"},
      {"N1 * 1.0 > 9223372036854775806", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(AcceptedBy(literals, c.text), c.records) << c.text;
  const Variant text = ValueOn("1.5.3");
  EXPECT_TRUE(VarIsStr(text) && text.AsString() == "1.5.3") << "a literal that reads as no number is its text";
}

// A whole number and a real compare, add and subtract in doubles, as the
// DOS programs compute them: the whole number becomes the double nearest
// it (itself within 2^53, where a double holds every whole number; past
// it, 9007199254740995 is 9007199254740996 and 2^63 - 1 is 2^63). Two
// whole numbers compare and add exactly within 64 bits, and a sum of
// decimals is the decimal number it makes, as before.
TEST_F(DbfExpr, AWholeNumberPast2To53BesideARealIsADouble) {
  const std::string other = dir.File("past53.dbf");
  testing::MakeDbf(other, {{"N19", 'N', 19}, {"N20", 'N', 20}, {"R", 'N', 20, 1}, {"AMT", 'N', 8, 2}},
                   {{{"9007199254740995", "9223372036854775809", "9007199254740995.0", "0.30"}},
                    {{"9007199254740993", "9223372036854775807", "9007199254740992.0", "0.20"}},
                    {{"3", "-9223372036854775809", "2.5", "-0.10"}}});
  TVxSmartDbf past(nullptr);
  past.SetDBFFileName(other);
  past.Open();
  ASSERT_EQ(past.FieldByName("N19")->DataType(), ftLargeint);
  ASSERT_EQ(past.FieldByName("N20")->DataType(), ftLargeint);
  struct Case {
    const char* text;
    const char* records;
  } cases[] = {
      // A whole number beside a real literal, past 2^53 (9007199254740995
      // is the double 9007199254740996, 9007199254740993 the double
      // 9007199254740992).
      {"N19 = 9007199254740995.0", "1"},
      {"N19 <> 9007199254740995.0", "23"},
      {"N19 >= 9007199254740995.0", "1"},
      {"9007199254740996.0 <= N19", "1"},
      {"N19 < 9007199254740994.5", "23"},
      {"N19 IN (9007199254740995.0, 1)", "1"},
      // A real past 64 bits (N20 of record 1 and 3) beside a whole literal.
      {"N20 > 9223372036854775807", ""},
      {"N20 = 9223372036854775807", "12"},
      {"N20 >= 9223372036854775807", "12"},
      {"N20 <> 9223372036854775807", "3"},
      {"-9223372036854775808 = N20", "3"},
      // A whole number field beside a real field.
      {"N19 = R", "12"},
      {"R < N19", "3"},
      // Sums and differences of a whole number and a real are doubles,
      // and so is their comparison with a whole number.
      {"N19 + 0.5 = 9007199254740995", "1"},
      {"N19 - 0.5 > N19", ""},
      {"AMT + N19 - N19 = AMT", "3"},
      // Two whole numbers: exact within 64 bits.
      {"N19 = 9007199254740992", ""},
      {"N19 > 9007199254740992", "12"},
      {"N19 + 1 = 9007199254740996", "1"},
      {"N19 - 9007199254740992 = 1", "2"},
      // Sums of decimals: exact.
      {"AMT - 0.1 = 0.2", "1"},
      {"AMT + 0.1 = 0.3", "2"},
  };
  for (const Case& c : cases) EXPECT_EQ(AcceptedBy(past, c.text), c.records) << c.text;
}

// In arithmetic a blank date is day 0 of the DOS programs' calendar: the
// day number of a date is its distance from a blank one, and a blank date
// plus days is a day that has no year (DTOS 00000000), minus days a day
// before day 1 (DTOS blank, as the DOS programs write it). Day 0 itself
// is the blank date again. A blank date's own comparisons, YEAR,
// MONTH, DAY and DTOS stay as they are.
TEST_F(DbfExpr, ABlankDateIsDayZeroInArithmetic) {
  const std::string other = dir.File("dates.dbf");
  testing::MakeDbf(other, {{"D", 'D', 8}, {"D2", 'D', 8}},
                   {{{"", ""}}, {{"", "20040315"}}, {{"20040315", ""}}, {{"20040315", "20040316"}}});
  TVxSmartDbf dates(nullptr);
  dates.SetDBFFileName(other);
  dates.Open();
  struct Case {
    const char* text;
    const char* records;
  } cases[] = {
      {"D + 1 > D", "1234"},
      {"D - 1 < D", "1234"},
      {"D + 1 > D2", "13"},
      {"D2 - D > 0", "24"},
      {"D2 - D = 2453080", "2"},  // the DOS programs' day number of 2004-03-15
      {"D2 - D < 0", "3"},
      {"D2 - D = 0", "1"},
      {"D + 1 = D2", "4"},
      {"D + 1 - 1 = D", "1234"},
      {"D + 2453080 = GETDATE('2004.03.15.')", "12"},
      {"D2 IN (D + 1, D - 1)", "4"},
      {"D + 1 - 1 IS NULL", "12"},
      // The blank date itself.
      {"D < D2", "24"},
      {"D = D2", "1"},
      {"D IS NULL", "12"},
      {"YEAR(D) = 0 .AND. MONTH(D) = 0 .AND. DAY(D) = 0", "12"},
      {"DTOS(D) = '        '", "12"},
      // Days without a year.
      {"YEAR(D + 1) = 0 .AND. DAY(D - 1) = 0", "12"},
      {"DTOS(D + 1) = '00000000' .AND. DTOS(D - 1) = '        '", "12"},
      {"DTOS(D - 1) = DTOS(D - 400) .AND. DTTOS(D - 1) = SPACE(14)", "12"},
      {"D - 1 IS NULL", ""},  // a day, not the blank date
      {"DTOS(D + 1 - 1) = '        '", "12"},
      {"DTOS(D + 2453081) = '20040316'", "12"},
      {"DTOS(D + 3000000) = '35010815'", "12"},
      {"DTOS(D + 3000000) = '02171204'", "34"},  // 10217-12-04: the last four digits of the year
  };
  for (const Case& c : cases) EXPECT_EQ(AcceptedBy(dates, c.text), c.records) << c.text;
}

TEST_F(DbfExpr, ErrorsOfTheText) {
  struct Case {
    const char* text;
    const char* error;
    uint8_t parser = poExtSyntax;
  } cases[] = {
      {"NAME = 'X", "Unterminated string constant"},
      {"[NAME = 'X'", "Unterminated field name"},
      {"NAME # 'X'", "Invalid filter expression character: '#'"},
      {"/* open", "Invalid filter expression character: ''"},
      {"/* a * b */ QTY > 0", "Invalid filter expression character: ' '"},
      {"NAME IS 'X'", "Invalid use of keyword"},
      {"QTY IN 3", "'(' expected but '3' found"},
      {"QTY IN ()", "IN predicate list may not be empty"},
      {"QTY IN (1 2)", "Expression expected but ')' found"},  // a digit after a literal is a minus
      {"QTY IN (1 'A')", "')' or ',' expected but 'A' found"},
      {"QTY IN (1, 2", "')' or ',' expected but nothing found"},
      {"QTY IN (1,", "')' expected but nothing found"},
      {"(QTY = 1", "')' expected but nothing found"},
      {"QTY = ", "Expression expected but nothing found"},
      {"QTY + 1 = 2", "Arithmetic in filter expressions not supported", 0},
      {"NOTE = 'A'", "Type mismatch in expression"},
      {"UPPER() = 'A'", "Type mismatch in expression"},
      {"NAME + 1 = 'A'", "Type mismatch in expression"},
      {"SUM(AMOUNT) > 0", "Aggregate expressions not allowed in filters"},
      {"SUM(AMOUNT) > QTY", "Operation cannot mix aggregate value with record-varying value"},
      {"FLAG = .T. .XOR. FLAG = .F.", "Filter expression incorrectly terminated"},
      {".T.", "Incorrectly formed filter expression"},
      {"QTY", "Incorrectly formed filter expression"},
      {"NAMEX = 'A'", "Field 'NAMEX' not found"},
      {"QTY.AND.FLAG", "Field 'QTY.AND.FLAG' not found"},
      {"NOT NOT FLAG", "Field 'NOT' not found"},
      {"UPPER(NAME", "')' or ',' expected but nothing found"},
      {"DATE = 1", "Field 'DATE' not found"},
  };
  for (const Case& c : cases) {
    std::string msg = FilterError(c.text, c.parser);
    EXPECT_EQ(msg.rfind(c.error, 0), 0u) << c.text << " gave: " << msg;
    EXPECT_NE(msg.find(std::string("in expression \"") + c.text + "\""), std::string::npos) << msg;
  }
  // Texts nested beyond reason end in an error, not in a stack overflow;
  // long chains of reasonable depth still parse.
  auto chain = [](int terms) {
    std::string text = "QTY = 1";
    for (int i = 1; i < terms; ++i) text += " OR QTY = 1";
    return text;
  };
  auto wrapped = [](int levels, const std::string& open, const std::string& close) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += open;
    text += "NAME";
    for (int i = 0; i < levels; ++i) text += close;
    return text + " = 'A'";
  };
  for (const std::string& deep : {wrapped(100000, "(", ")"), wrapped(100000, "UPPER(", ")"), chain(100000)})
    EXPECT_EQ(FilterError(deep).rfind("Expression is nested too deeply", 0), 0u) << deep.substr(0, 40);
  EXPECT_EQ(FilterError(chain(1000)), "");
  EXPECT_EQ(FilterError(wrapped(200, "(", ")")), "");
  EXPECT_EQ(FilterError("SUM(AMOUNT)", poExtSyntax | poAggregate), "");
  EXPECT_EQ(FilterError("QTY > 0", poExtSyntax | poAggregate).rfind("Expression is not an aggregate expression", 0), 0u);
  {
    TVxDbfExprParser p(&table, poExtSyntax, {}, "", "");
    try {
      p.SetFilterExpr("QTY", {}, "NAME", poExtSyntax | poDefaultExpr);
      ADD_FAILURE();
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message().rfind("Type mismatch in expression", 0), 0u) << e.Message();
    }
  }
  EXPECT_EQ(FilterError(""), "");
  EXPECT_EQ(FilterError("   "), "");
  EXPECT_EQ(FilterError("NOTE LIKE 'A%'"), "");
  EXPECT_EQ(FilterError("NOTE IS NOT NULL"), "");

  // The table's own filter names the table too.
  table.SetFilter("QTY = ");
  try {
    table.SetFiltered(true);
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find("of table \"" + name + "\""), std::string::npos) << e.Message();
  }
  EXPECT_FALSE(table.Filtered());
}

TEST_F(DbfExpr, ValuesOfFunctionsAndLiterals) {
  struct Case {
    const char* text;
    Variant value;
  } cases[] = {
      {"STRZERO(7)", Variant("0000000007")},
      {"STRZERO(7, 3)", Variant("007")},
      {"STRZERO(-5)", Variant("00000000-5")},
      {"STR(3.14159, 6, 2)", Variant("  3.14")},
      {"STR(AMOUNT)", Variant("   12.50")},  // the field's width and decimals
      {"RIGHT('ABC', 5)", Variant("ABC")},
      {"LEFT('ABC', 0)", Variant("")},
      {"SUBSTRING('ABCDEF', 2, 3)", Variant("BCD")},
      {"SPACE(3)", Variant("   ")},
      {"ALLTRIM('  a  ')", Variant("a")},
      {"LTRIM('  a ')", Variant("a ")},
      {"TRIM(' a  ')", Variant(" a")},
      {"LOWER('ÁRVÍZ')", Variant("árvíz")},
      {"MONTH(BORN)", Variant(3)},
      {"DAY(BORN)", Variant(15)},
      {"YEAR(BORN) + 1", Variant(2005)},
      {"DATE(BORN)", Variant(38061)},
      {"IF(QTY > 1, 'big', 'small')", Variant("big")},
      {"1.5", Variant(1.5)},  // a number literal is a number
      {"3", Variant(3)},
      {"1 + 2", Variant(3)},
      {"0.1 + 0.2", Variant(0.1 + 0.2)},  // as the DOS programs compute it (a condition compares 0.3)
      {"2147483648", Variant(2147483648LL)},
      {"99999999999999999999", Variant(1e20)},  // past 64 bits: a real
      {"'It''s'", Variant("It's")},
      {"NAME + CITY", Variant("KOVACS    Pecs    ")},
  };
  for (const Case& c : cases) {
    Variant v = ValueOn(c.text);
    EXPECT_EQ(VarType(v), VarType(c.value)) << c.text;
    EXPECT_EQ(VarToStr(v), VarToStr(c.value)) << c.text;
  }
  EXPECT_TRUE(VarIsEmpty(ValueOn("STRZERO(1, 2, 3)")));
  EXPECT_EQ(VarToStr(ValueOn("'" + std::string(300, 'x') + "'")).size(), 256u);

  TFixedClock clock(EncodeDate(2020, 2, 3));
  SetClock(&clock);
  Variant now = ValueOn("GETDATE()");
  EXPECT_EQ(VarType(now), varDate);
  EXPECT_EQ(now.AsDateTime(), EncodeDate(2020, 2, 3)) << "without an argument: the current date and time";

  EXPECT_THROW(ValueOn("LEFT('ABC')"), EListError);
  for (const char* part : {"YEAR(BORN)", "MONTH(BORN)", "DAY(BORN)"})
    EXPECT_EQ(ValueOn(part, 2), Variant(0)) << part << " of the empty date";
}

// A function that builds a text from a width takes at most 65,535: a short
// filter or key text cannot ask for gigabytes. The error names the function
// and the expression.
TEST_F(DbfExpr, WidthsAreBounded) {
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {"SPACE(2000000000)", ": a width of 2000000000 is over 65535"},
      {"STR(1,2000000000)", ": a width of 2000000000 is over 65535"},
      {"STR(1,70000,2)", ": a width of 70000 is over 65535"},
      {"STR(1,0,2000000000)", "STR: 2000000000 decimals are over 65535"},
      {"STRZERO(1,9999999999)", ": a width of 9999999999 is over 65535"},
      {"SPACE(65536)", ": a width of 65536 is over 65535"},
      {"NAME = SPACE(99999)", ": a width of 99999 is over 65535"},
  };
  for (const Case& c : cases) {
    try {
      ValueOn(c.text);
      ADD_FAILURE() << c.text;
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find(std::string("in expression \"") + c.text + "\""), std::string::npos) << e.Message();
    }
  }
  EXPECT_EQ(VarToStr(ValueOn("SPACE(65535)")).size(), 65535u);
  EXPECT_EQ(VarToStr(ValueOn("STRZERO(7, 65535)")).size(), 65535u);
  EXPECT_EQ(VarToStr(ValueOn("SPACE(-5)")), "");
}

TEST_F(DbfExpr, KeyStrings) {
  struct Case {
    const char* text;
    std::vector<std::string> keys;
  } cases[] = {
      {"NAME", {"KOVACS    ", "kovacs    ", "NAGY      "}},
      {"AMOUNT", {"00012.50", ",,,+*.',", "00000.00"}},
      {"QTY", {"00003", ",,,,%", "00000"}},
      {"BORN", {"20040315", "        ", "19991231"}},
      {"FLAG", {"T", "F", "F"}},
      {"DTOS(BORN) + NAME", {"20040315KOVACS    ", "        kovacs    ", "19991231NAGY      "}},
      {"UPPER(NAME)", {"KOVACS    ", "KOVACS    ", "NAGY      "}},
      // A computed number: 10 before the point, then the point and its
      // decimals (a product's the sum of its factors').
      {"AMOUNT * AMOUNT", {"0000000156.2500", "0000000156.2500", "0000000000.0000"}},
      {"AMOUNT * 2", {"0000000025.00", ",,,,,,,,*'.,,", "0000000000.00"}},
      {"AMOUNT + AMOUNT", {"0000000025.00", ",,,,,,,,*'.,,", "0000000000.00"}},
      {"CITY + STR(AMOUNT, 12, 2)", {"Pecs           12.50", "Erd           -12.50", "                0.00"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Keys(c.text), c.keys) << c.text;

  TVxDbfExprParser p(&table, poExtSyntax, {}, "", "");
  p.SetKeyMode(true);
  p.SetKeyExpr("AMOUNT * AMOUNT", {}, "", poExtSyntax);
  table.First();
  p.KeyString();
  EXPECT_EQ(p.Root()->Width, 15);
  EXPECT_EQ(p.KeyDecimals(), 4);
}

TEST_F(DbfExpr, KeysFromGivenValues) {
  TVxDbfExprParser p(&table, poExtSyntax, {}, "", "");
  p.SetKeyMode(true);
  std::string key;
  p.SetKeyExpr("NAME", {}, "", poExtSyntax);
  p.KeyStringFromValues("NAME", Variant("KOV"), key, ' ');
  EXPECT_EQ(key, "KOV       ");
  p.SetKeyExpr("name", {}, "", poExtSyntax);
  p.KeyStringFromValues("NAME", Variant("X"), key, ' ');
  EXPECT_EQ(key, "X         ") << "a key written in lower case finds its value";
  p.SetKeyExpr("DTOS(BORN) + NAME", {}, "", poExtSyntax);
  p.KeyStringFromValues("NAME", Variant("NAGY"), key, ' ');
  EXPECT_EQ(key, "        NAGY      ") << "fields not given take their defaults";
  p.SetKeyExpr("AMOUNT", {}, "", poExtSyntax);
  p.KeyStringFromValues("AMOUNT", Variant(12.5), key, ' ');
  EXPECT_EQ(key, "00012.50");
  p.SetKeyExpr("QTY", {}, "", poExtSyntax);
  p.KeyStringFromValues("QTY", VarArrayOf({Variant(-7)}), key, ' ');
  EXPECT_EQ(key, ",,,,%");
  EXPECT_THROW(p.KeyStringFromValues("NOFIELD", Variant(1), key, ' '), EDatabaseError);
  table.First();
  EXPECT_EQ(p.KeyString(), "00003") << "back on the record afterwards";
}

TEST_F(DbfExpr, CoveredFieldsAndKeyFieldNames) {
  TVxDbfExprParser p(&table, poExtSyntax, {}, "", "");
  p.SetKeyExpr("CITY + STR(AMOUNT, 12, 2)", {}, "", poExtSyntax);
  struct Case {
    const char* names;
    int covered;
  } cases[] = {{"CITY;AMOUNT", 2}, {"city ; amount", 2}, {"CITY", 1}, {"AMOUNT", 0}, {"CIT", 0}, {"CITYX;AMOUNT", 0}};
  for (const Case& c : cases) {
    int count = -1;
    EXPECT_EQ(p.CoveredFieldCount(c.names, count), c.covered) << c.names;
    EXPECT_EQ(count, 2) << c.names;
  }
  p.SetKeyExpr("UPPER(NAME) + DTOS(BORN)", {}, "", poExtSyntax);
  EXPECT_EQ(p.KeyFieldNames(), "NAME;BORN;");
  p.SetKeyExpr("", {}, "", poExtSyntax);
  EXPECT_EQ(p.KeyFieldNames(), "");
  EXPECT_EQ(p.Root(), nullptr);
}

TEST(DbfExprLike, MatchesEachSegmentAtItsFirstFit) {
  struct Case {
    const char* value;
    const char* pattern;
    bool ci;
    bool match;
  } cases[] = {
      {"ABC", "A%", false, true},       {"ABC", "ABC%X", false, false}, {"ABC", "%C", false, true},
      {"ABC", "A_C", false, true},      {"ABCD", "A_C", false, false},  {"XABCABC", "%ABC", false, false},
      {"", "%", false, true},           {"", "", false, false},         {"", "%%", false, false},
      {"abc", "A%", false, false},      {"abc", "A%", true, true},      {"árvíz", "ÁR%", true, true},
      {"ABC", "%", false, true},        {"ABC", "%B%", false, true},    {"ABC", "A%C%", false, true},
      {"AB", "A%B%C", false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DbfVarLike(Variant(c.value), Variant(c.pattern), c.ci, '%', '_'), c.match)
        << c.value << " LIKE " << c.pattern;
  EXPECT_FALSE(DbfVarLike(Null(), Variant("%"), false, '%', '_'));
  EXPECT_FALSE(DbfVarLike(Variant("A"), Null(), false, '%', '_'));
}

TEST(DbfExprKeys, DateAndComplementPieces) {
  TDateTime d = EncodeDate(2004, 3, 15) + EncodeTime(7, 8, 9, 0);
  EXPECT_EQ(DbfDateKey(d), "20040315");
  EXPECT_EQ(DbfDateTimeKey(d), "20040315070809");
  EXPECT_EQ(DbfTimeKey(d), "070809");
  EXPECT_EQ(DbfComplementDigits("0123456789."), ",+*)('&%$#.");
}

}  // namespace
}  // namespace vx
