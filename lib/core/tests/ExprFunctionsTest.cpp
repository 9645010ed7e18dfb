/*
 * Tests the built-in functions through the ExprTest fixture: string, number and date functions,
 * IF/IIF, TRANSFORM, EVAL, and the lookups that go to the expression dictionary. A fake dictionary
 * is installed with SetExprDictionary in SetUp. It answers each lookup with text or a number built
 * from the call's arguments, so each expected result shows which dictionary method ran and with
 * which attribute. The fake dictionary's flags and directory are changed partway through a test to
 * reach the branches for no database, no company and no dictionary.
 */
#include <string>

#include "ExprTestSupport.h"
#include "core/ExprDictionary.h"
#include "core/Picture.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/Variant.h"
#include "testing/TestSupport.h"

namespace vx::testing {
namespace {

// A dictionary that answers from its own fields and writes each call's
// arguments into its answers, so a test sees which lookup ran with what.
class TFakeDictionary : public IExprDictionary {
 public:
  // "int" and "null" get a number and a Null variant; any other value is echoed back in angle
  // brackets.
  Variant Evaluate(const Variant& Value) override {
    if (Value.AsString() == "int") return 7;
    if (Value.AsString() == "null") return Null();
    return "<" + Value.AsString() + ">";
  }
  std::string GetCaption(const std::string& Ident) override { return "caption " + Ident; }
  std::string GetShortCaption(const std::string& Ident) override { return "short " + Ident; }
  std::string GetCaptionByCode(int Code) override { return "caption #" + std::to_string(Code); }
  std::string GetShortCaptionByCode(int Code) override { return "short #" + std::to_string(Code); }
  bool FieldExists(const std::string& Field) override { return Field == "NEV"; }
  bool TableFieldExists(const std::string& Table, const std::string& Field) override {
    return Table == "PARTNER" && Field == "NEV";
  }
  // The attribute number comes first in the text: "0:NEV" is attribute 0 for field NEV.
  std::string GetFieldText(TExprFieldAttribute A, const std::string& Field) override {
    return std::to_string(A) + ":" + Field;
  }
  // A width of 111 therefore means attribute 11 was asked for; table lookups add 200 instead.
  int GetFieldInteger(TExprFieldAttribute A, const std::string&) override { return 100 + A; }
  // Only MEHIDDEN asks for efaHidden, so it is the only field flag that gives .T.
  bool GetFieldFlag(TExprFieldAttribute A, const std::string&) override { return A == efaHidden; }
  std::string GetTableFieldText(TExprFieldAttribute A, const std::string& Table, const std::string& Field) override {
    return std::to_string(A) + ":" + Table + "." + Field;
  }
  int GetTableFieldInteger(TExprFieldAttribute A, const std::string&, const std::string&) override { return 200 + A; }
  // Only MEVISIBLE with a table asks for efaVisible, so it is the only table flag that gives .T.
  bool GetTableFieldFlag(TExprFieldAttribute A, const std::string&, const std::string&) override {
    return A == efaVisible;
  }
  bool GetParamBool(const std::string& Ident) override { return Ident == "ON"; }
  long double GetParamFloat(const std::string&) override { return 2.5; }
  std::string GetParamText(const std::string& Ident) override {
    // This throw lets a test check that dictionary errors pass out of the run.
    if (Ident == "MISSING") throw Exception("Nem létező paraméter: MISSING");
    return "param " + Ident;
  }
  bool HasCurrentDatabase() override { return HasDatabase; }
  std::string CurrentDatabaseDirectory() override { return Directory; }
  std::string GetCompanyIdent() override { return "CEG1"; }
  // Code is set to 12 even when the call returns false, so a -1 result shows the return value was
  // honored.
  bool CurrentCompanyCode(int& Code) override {
    Code = 12;
    return HasCompany;
  }

  bool HasDatabase = true;
  bool HasCompany = true;
  std::string Directory;
};

class ExprFunctionsTest : public ExprTest {
 protected:
  void SetUp() override {
    ExprTest::SetUp();
    // Dictionary lives as long as the fixture, so the pointer stays valid for every run in a test.
    SetExprDictionary(&Dictionary);
  }
  TFakeDictionary Dictionary;
};

// Each name in the list must compile to a built-in call, and the count of 74 shows that no name
// was dropped from the list.
TEST_F(ExprFunctionsTest, NamesAreCaseInsensitiveAndEveryNameIsKnown) {
  EXPECT_EQ(Run("iif(1>0,'a','b')").Text, "a");
  EXPECT_EQ(Run("IiF(1<0,'a','b')").Text, "b");
  const char* const Names[] = {
      "DATE", "SUBSTR", "EVAL", "MAX", "MIN", "VAL", "IF", "IIF", "ASC", "STR", "STRZERO", "LEN", "TRANSFORM",
      "POS", "STRTRANS", "DTOC", "CTOD", "TRIM", "ALLTRIM", "LTRIM", "RTRIM", "ROUND", "SYSVALUE", "SYSCAPTION",
      "SYSSHORTCAPTION", "MEEXIST", "MEDISPLAYCAPTION", "MENAME", "MENEV", "MEDISPLAYWIDTH", "MEDISPLAYMASK",
      "MEPICT", "MEREPORTCAPTION", "MELIST", "MEREPORTWIDTH", "MEREPORTMASK", "MEDATATYPE", "MEDEFAULTVALUE",
      "MEMINVALUE", "MEINIC", "MELOW", "MEMAXVALUE", "MEHIGHT", "MESIZE", "MELEN", "MEPRECISION", "MEREADONLY",
      "MEHIDDEN", "MEVISIBLE", "MEDISABLED", "MEDISABLE", "MEENABLED", "MEENABLE", "MEFLAG", "MEJOINED",
      "MEJOINTABLE", "MEJOINNAMEFIELD", "MEJOINKODFIELD", "SYSPARMBOOLEAN", "SYSPARMSTRING", "SYSPARMNUMERIC",
      "EMPTY", "INTTOCODE", "YEAR", "MONTH", "DAY", "PADR", "PADL", "RIGHT", "LEFT", "ISACTIVE", "INSTALLED",
      "CURRENTCOMPANY", "CURRENTCOMPANYID",
  };
  EXPECT_EQ(std::size(Names), 74u);
  for (const char* Name : Names) {
    E.SetExpression(std::string(Name) + "()");
    ASSERT_EQ(E.CheckSyntax(), 0);
    EXPECT_EQ(E.Code().Data()[0], 4) << Name;  // a built-in call
  }
}

// SUBSTR without a length, or with NIL, gives an empty string. A start of 0 acts as 1, and a
// length past the end stops at the end. PADR cuts a longer string down to its last characters
// ('abcdef' to 3 gives "def"), and a width of 100000 is refused. A mismatched argument type gives
// error 11, with the function's name as the detail; the case of the detail varies from function to
// function.
TEST_F(ExprFunctionsTest, StringFunctions) {
  ExpectResults({
      {"SUBSTR('abcdef',2,3)", VxVtString, "bcd"},
      {"SUBSTR('abcdef',2)", VxVtString, ""},
      {"SUBSTR('abcdef',0,2)", VxVtString, "ab"},
      {"SUBSTR('abcdef',5,10)", VxVtString, "ef"},
      {"SUBSTR('abcdef',2,NIL)", VxVtString, ""},
      {"SUBSTR(5,1,1)", VxVtNil, "SUBSTR", 11},
      {"SUBSTR('a','1',1)", VxVtNil, "SUBSTR", 11},
      {"ASC('A')", VxVtNumerikus, "65"},
      {"ASC('ő')", VxVtNumerikus, "245"},
      {"ASC('')", VxVtNumerikus, "0"},
      {"ASC(65)", VxVtNil, "ASC", 11},
      {"LEN('árvíz')", VxVtNumerikus, "5"},
      {"LEN('')", VxVtNumerikus, "0"},
      {"LEN(5)", VxVtNil, "LEN", 11},
      {"POS('c','abcd')", VxVtNumerikus, "3"},
      {"POS('C','abcd')", VxVtNumerikus, "0"},
      {"POS('','abcd')", VxVtNumerikus, "0"},
      {"POS(1,'abcd')", VxVtNil, "POS", 11},
      {"STRTRANS('a-b-c','-','+')", VxVtString, "a+b+c"},
      {"STRTRANS('a-b','-')", VxVtNil, "StrTrans", 11},
      {"TRIM('  a  ')", VxVtString, "  a"},
      {"RTRIM('  a  ')", VxVtString, "  a"},
      {"LTRIM('  a  ')", VxVtString, "a  "},
      {"ALLTRIM('  a  ')", VxVtString, "a"},
      {"TRIM(1)", VxVtNil, "Rtrim", 11},
      {"RTRIM('a','b')", VxVtNil, "Rtrim", 11},
      {"LTRIM(1)", VxVtNil, "Ltrim", 11},
      {"ALLTRIM()", VxVtNil, "Alltrim", 11},
      {"PADR('ab',4)+'|'", VxVtString, "ab  |"},
      {"PADL('ab',4)", VxVtString, "  ab"},
      {"PADR('abcdef',3)", VxVtString, "def"},
      {"PADR('ab','4')", VxVtNil, "Padr", 11},
      {"PADL('ab')", VxVtNil, "Padl", 11},
      {"PADR('ab',100000)", VxVtNil, "Padr", 11},
      {"LEFT('abcdef',2)", VxVtString, "ab"},
      {"RIGHT('abcdef',2)", VxVtString, "ef"},
      {"LEFT('abc',2.0)", VxVtNil, "Left", 11},
      {"RIGHT(1,2)", VxVtNil, "Right", 11},
      {"EMPTY('   ')", VxVtLog, ".T."},
      {"EMPTY('')", VxVtLog, ".T."},
      {"EMPTY(' a ')", VxVtLog, ".F."},
      {"EMPTY(0)", VxVtNil, "Empty", 11},
      {"INTTOCODE(9)", VxVtString, "9"},
      {"INTTOCODE(10)", VxVtString, "K"},
      {"INTTOCODE(-3)", VxVtString, "-3"},
      {"INTTOCODE(1.0)", VxVtNil, "IntToCode", 11},
  });
}

// ROUND rounds halves to the even number: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. MAX and MIN
// take exactly two numbers and give an extended value when either of them is a real. VAL reads as
// far as it can and gives 0 when nothing is a number. A string where STR expects a width is
// ignored.
TEST_F(ExprFunctionsTest, NumberFunctions) {
  ExpectResults({
      {"MAX(1,2.5)", VxVtExtended, "2,5"},
      {"MAX(1,2)", VxVtNumerikus, "2"},
      {"MIN(1,2.5)", VxVtExtended, "1"},
      {"MIN(-1,2)", VxVtNumerikus, "-1"},
      {"MAX('a','b')", VxVtNil, "Max", 11},
      {"MIN(1)", VxVtNil, "Min", 11},
      {"MAX(1,2,3)", VxVtNil, "Max", 11},
      {"VAL('1,5')", VxVtExtended, "1,5"},
      {"VAL('12abc')", VxVtExtended, "12"},
      {"VAL('x')", VxVtExtended, "0"},
      {"VAL(1)", VxVtNil, "Val", 11},
      {"ROUND(2.5)", VxVtNumerikus, "2"},
      {"ROUND(3.5)", VxVtNumerikus, "4"},
      {"ROUND(-2.5)", VxVtNumerikus, "-2"},
      {"ROUND(7)", VxVtNumerikus, "7"},
      {"ROUND('x')", VxVtNil, "Round", 11},
      {"ROUND(1.5, 1)", VxVtNil, "Round", 11},
      {"STR(5)", VxVtString, "5"},
      {"STR(-2.5)", VxVtString, "-2,5"},
      {"STR(5,3)", VxVtString, "  5"},
      {"STRZERO(5,3)", VxVtString, "005"},
      {"STRZERO(-5,3)", VxVtString, "0-5"},
      {"STR(1,2,3)", VxVtString, " 1,000"},
      {"STR(1,2,3.0)", VxVtString, " 1"},
      {"STR(1.25,4,1)", VxVtString, "   1,2"},
      {"STR(5,'3')", VxVtString, "5"},
      {"STR('5')", VxVtNil, "STR", 11},
      {"STRZERO('5')", VxVtNil, "STR", 11},
  });
}

TEST_F(ExprFunctionsTest, DateFunctions) {
  // Adding half a day checks that DTOC and the date parts ignore the time of day.
  const TDateTime Day = EncodeDate(2024, 2, 29) + 0.5;
  Var("d")->SetDate(Day);
  // The texts are built at run time so that the expected values follow the current date.
  const std::string Today = FormatDatePicture("yyyy.mm.dd", Now());
  Var("today")->SetString(Today);
  Var("yesterday")->SetString(FormatDatePicture("yyyy.mm.dd", Now() - 1));
  Var("tomorrow")->SetString(FormatDatePicture("yyyy.mm.dd", Now() + 1));
  ExpectResults({
      {"DTOC(d)", VxVtString, "2024.02.29"},
      {"DTOC(CTOD('2024.02.30'))", VxVtString, "1899.12.30"},
      {"DTOC(CTOD('2024-02-29'))", VxVtString, "2024.02.29"},
      {"DTOC('2024.02.29')", VxVtNil, "Dtoc", 11},
      {"CTOD(d)", VxVtNil, "CtoD", 11},
      {"YEAR(d)", VxVtNumerikus, "2024"},
      {"MONTH(d)", VxVtNumerikus, "2"},
      {"DAY(d)", VxVtNumerikus, "29"},
      {"DAY('x')", VxVtNil, "DAY", 11},
      {"YEAR()", VxVtNil, "YEAR", 11},
      {"MONTH(1)", VxVtNil, "MONTH", 11},
      {"DTOC(DATE()) = today", VxVtLog, ".T."},
      {"ISACTIVE(tomorrow, '')", VxVtLog, ".F."},
      {"ISACTIVE(today, '')", VxVtLog, ".T."},
      {"ISACTIVE(yesterday, ' x')", VxVtLog, ".T."},
      {"ISACTIVE(yesterday, today)", VxVtLog, ".T."},
      {"ISACTIVE(yesterday, tomorrow)", VxVtLog, ".T."},
      {"ISACTIVE(yesterday, yesterday)", VxVtLog, ".F."},
      {"ISACTIVE(1, '')", VxVtNil, "FuncActiveDate", 11},
  });
  E.SetExpression("DATE()");
  ASSERT_EQ(E.CheckSyntax(), 0);
  tVxValue* V = E.Execute();
  EXPECT_EQ(V->ValueType(), VxVtDate);
  // DATE() must be within 1/24 of a day, one hour, of Now().
  EXPECT_NEAR(V->AsDate(), Now(), 1.0 / 24);
  V->Release();
}

// IIF returns NIL when the chosen value is an array or a block, or when the false branch is
// missing. A non-logical condition is error 11. TRANSFORM formats numbers, strings and dates with
// a picture, gives an empty string for a logical value, and passes NIL through.
TEST_F(ExprFunctionsTest, IfTransformAndEval) {
  Var("a")->SetArray();
  ExpectResults({
      {"IF(.T., 1, 2)", VxVtNumerikus, "1"},
      {"IIF(.F., 1, 'b')", VxVtString, "b"},
      {"IIF(.T., a, 1)", VxVtNil, "NIL"},
      {"IIF(.T., {|| 1}, 1)", VxVtNil, "NIL"},
      {"IIF(.F., 1)", VxVtNil, "NIL"},
      {"IIF(1, 1, 2)", VxVtNil, "IIF", 11},
      {"TRANSFORM(1234.5, '99999.99')", VxVtString, " 1234,50"},
      {"TRANSFORM(5, '@F* 999')", VxVtString, "**5"},
      {"TRANSFORM('abc', '@R !!-!!')", VxVtString, "ab-c"},
      {"TRANSFORM(CTOD('2008.03.05'), 'yyyy.mm.dd')", VxVtString, "2008.03.05"},
      {"TRANSFORM(.T., 'X')", VxVtString, ""},
      {"TRANSFORM(NIL, 'X')", VxVtNil, "NIL"},
      {"TRANSFORM(1)", VxVtNil, "TransForm", 11},
      {"TRANSFORM(1, 2)", VxVtNil, "TransForm", 11},
      {"EVAL({|x| x * 2}, 21)", VxVtNumerikus, "42"},
  });
}

// Each ME function is matched with the attribute its answer carries. Names that mean the same
// thing, such as MEPICT and MEDISPLAYMASK, give the same attribute. Bad arguments to SYSVALUE and
// the caption functions give error 17, while the other functions give 11.
TEST_F(ExprFunctionsTest, DictionaryFunctions) {
  ExpectResults({
      {"SYSVALUE('x')", VxVtString, "<x>"},
      {"SYSVALUE('int')", VxVtNumerikus, "7"},
      {"SYSVALUE('null')", VxVtString, ""},
      {"SYSVALUE(1)", VxVtNil, "SysValue", 17},
      {"SYSCAPTION('CIM')", VxVtString, "caption CIM"},
      {"SYSCAPTION(3)", VxVtString, "caption #3"},
      {"SYSCAPTION()", VxVtNil, "SysCaption", 17},
      {"SYSSHORTCAPTION('CIM')", VxVtString, "short CIM"},
      {"SYSSHORTCAPTION(3)", VxVtString, "short #3"},
      {"SYSSHORTCAPTION(.T.)", VxVtNil, "SysShortCaption", 17},
      {"MEEXIST('NEV')", VxVtLog, ".T."},
      {"MEEXIST('PARTNER','NEV')", VxVtLog, ".T."},
      {"MEEXIST('X','NEV')", VxVtLog, ".F."},
      {"MEEXIST(1)", VxVtNil, "MeExist", 11},
      {"MEDISPLAYCAPTION('NEV')", VxVtString, "0:NEV"},
      {"MENAME('PARTNER','NEV')", VxVtString, "0:PARTNER.NEV"},
      {"MENEV('NEV')", VxVtString, "0:NEV"},
      {"MEDISPLAYWIDTH('NEV')", VxVtNumerikus, "111"},
      {"MEDISPLAYWIDTH('P','NEV')", VxVtNumerikus, "211"},
      {"MEDISPLAYMASK('NEV')", VxVtString, "1:NEV"},
      {"MEPICT('NEV')", VxVtString, "1:NEV"},
      {"MEREPORTCAPTION('NEV')", VxVtString, "2:NEV"},
      {"MELIST('NEV')", VxVtString, "2:NEV"},
      {"MEREPORTWIDTH('NEV')", VxVtNumerikus, "112"},
      {"MEREPORTMASK('NEV')", VxVtString, "3:NEV"},
      {"MEDATATYPE('NEV')", VxVtString, "4:NEV"},
      {"MEDEFAULTVALUE('NEV')", VxVtString, "5:NEV"},
      {"MEMINVALUE('NEV')", VxVtString, "6:NEV"},
      {"MEINIC('NEV')", VxVtString, "6:NEV"},
      {"MELOW('NEV')", VxVtString, "6:NEV"},
      {"MEMAXVALUE('NEV')", VxVtString, "7:NEV"},
      {"MEHIGHT('NEV')", VxVtString, "7:NEV"},
      {"MESIZE('NEV')", VxVtNumerikus, "113"},
      {"MELEN('NEV')", VxVtNumerikus, "113"},
      {"MEPRECISION('NEV')", VxVtNumerikus, "114"},
      {"MEREADONLY('NEV')", VxVtLog, ".F."},
      {"MEHIDDEN('NEV')", VxVtLog, ".T."},
      {"MEVISIBLE('NEV')", VxVtLog, ".F."},
      {"MEVISIBLE('P','NEV')", VxVtLog, ".T."},
      {"MEDISABLED('NEV')", VxVtLog, ".F."},
      {"MEDISABLE('NEV')", VxVtLog, ".F."},
      {"MEENABLED('NEV')", VxVtLog, ".F."},
      {"MEENABLE('NEV')", VxVtLog, ".F."},
      {"MEFLAG('NEV')", VxVtLog, ".F."},
      {"MEJOINED('NEV')", VxVtLog, ".F."},
      {"MEJOINTABLE('NEV')", VxVtString, "8:NEV"},
      {"MEJOINNAMEFIELD('NEV')", VxVtString, "9:NEV"},
      {"MEJOINKODFIELD('NEV')", VxVtString, "10:NEV"},
      {"MEJOINKODFIELD('A','B','C')", VxVtNil, "MeJoinKodField", 11},
      {"MEHIGHT(1)", VxVtNil, "MeHight", 11},
      {"MENEV()", VxVtNil, "MeName", 11},
      {"SYSPARMBOOLEAN('ON')", VxVtLog, ".T."},
      {"SYSPARMBOOLEAN(1)", VxVtNil, "SYSPARMBOOLEAN", 11},
      {"SYSPARMSTRING('P')", VxVtString, "param P"},
      {"SYSPARMSTRING()", VxVtNil, "SysParmString", 11},
      {"SYSPARMNUMERIC('P')", VxVtExtended, "2,5"},
      {"SYSPARMNUMERIC(1)", VxVtNil, "SysParmInteger", 11},
      {"CURRENTCOMPANY()", VxVtString, "CEG1"},
      {"CURRENTCOMPANY(1)", VxVtNil, "CurrentCompany", 11},
      {"CURRENTCOMPANYID()", VxVtNumerikus, "12"},
      {"CURRENTCOMPANYID(1)", VxVtNil, "CurrentCompanyID", 11},
  });

  // The dictionary's own errors pass through the run.
  E.SetExpression("1 + SYSPARMSTRING('MISSING')");
  // The Exception thrown by the dictionary must leave the shared stack empty.
  ASSERT_EQ(E.CheckSyntax(), 0);
  std::string Text;
  EXPECT_THROW(E.ExecuteToString(Text), Exception);
  EXPECT_TRUE(ExprState().ExprStack.empty());

  Dictionary.HasCompany = false;
  // Without a company code, or without a database, the id is -1. Without a database the company
  // ident is an empty string.
  EXPECT_EQ(Run("CURRENTCOMPANYID()").Text, "-1");
  Dictionary.HasDatabase = false;
  EXPECT_EQ(Run("CURRENTCOMPANYID()").Text, "-1");
  EXPECT_EQ(Run("CURRENTCOMPANY()").Text, "");

  // Without a dictionary the lookups raise a clear error.
  SetExprDictionary(nullptr);
  E.SetExpression("SYSCAPTION('CIM')");
  ASSERT_EQ(E.CheckSyntax(), 0);
  EXPECT_THROW(E.ExecuteToString(Text), Exception);
}

// INSTALLED looks for a file in the dictionary's database directory, named by a fixed prefix, the
// argument and ".db". Only 'KONYV' has such a file.
TEST_F(ExprFunctionsTest, Installed) {
  TempDir Dir;
  WriteFileBytes(Dir.Path() / "VornelSysKONYV.db", "");
  // Trailing blanks after the directory must still find the file.
  Dictionary.Directory = Dir.Path().string() + "   ";
  ExpectResults({
      {"INSTALLED('KONYV')", VxVtLog, ".T."},
      {"INSTALLED('BER')", VxVtLog, ".F."},
      {"INSTALLED(1)", VxVtNil, "Installed", 11},
  });
  // A trailing separator must work as well.
  Dictionary.Directory = Dir.Path().string() + "/";
  EXPECT_EQ(Run("INSTALLED('KONYV')").Text, ".T.");
  // Without a current database the argument is not looked at.
  Dictionary.HasDatabase = false;
  // The result is .F. without the error 11 that a number argument otherwise gives.
  EXPECT_EQ(Run("INSTALLED(1)").Text, ".F.");
}

}  // namespace
}  // namespace vx::testing
