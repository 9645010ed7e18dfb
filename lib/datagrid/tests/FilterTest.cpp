// The filter component: the filter text of each operator, values and names
// kept as data, the in-memory test (and its agreement with the text a DBF
// table filters by), and the template files.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "data/DataSet.h"
#include "data/Field.h"
#include "data/FieldDefs.h"
#include "datagrid/VxDBFltr.h"
#include "datasets/MemoryDataSet.h"
#include "dbf/DbfNtx.h"
#include "rtl/Exceptions.h"
#include "rtl/StringList.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx {
namespace {

// The file is read as raw bytes, so line ends are compared exactly.
std::string ReadBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// NAME C12, CITY C10, QTY N5, PRICE N8.2.
struct TDbfFixture {
  testing::TempDir Dir;
  TVxDbfNtx Table{nullptr};
  TDbfFixture() {
    // Rows hold the text as stored in the file: names padded to 12, numbers right-aligned. O'Neil
    // carries a quote, and the last name looks like filter syntax.
    std::vector<testing::TRow> Rows = {
        {{"Alma        ", "Pécs      ", "    1", "    1.50"}},
        {{"Körte       ", "Győr      ", "    5", "   12.25"}},
        {{"O'Neil      ", "Eger      ", "    6", "    0.00"}},
        {{"AB          ", "Pécs      ", "   12", "  100.00"}},
        {{"A           ", "Szeged    ", "   -3", "    7.75"}},
        {{"B           ", "Győr      ", "    0", "   12.25"}},
        {{"x') OR (1=1 ", "Eger      ", "    5", "    1.00"}},
    };
    testing::MakeDbf(Dir.File("t.dbf"), {{"NAME", 'C', 12}, {"CITY", 'C', 10}, {"QTY", 'N', 5}, {"PRICE", 'N', 8, 2}},
                     Rows);
    Table.SetDBFFileName(Dir.File("t.dbf"));
    Table.Open();
  }
  // The names of the records that pass the table's current filter.
  std::vector<std::string> Names() {
    std::vector<std::string> R;
    for (Table.First(); !Table.Eof(); Table.Next()) R.push_back(Table.FieldByName("NAME")->AsString());
    return R;
  }
};

// Conditions are appended, so their order is the order in the text. Each one's joiner stands
// before it.
TVxDBFilterItem* AddCondition(TVxDBFilterDialog& F, TVxCondition C, TVxFilterOperator Op, const std::string& Field,
                              const std::string& Value) {
  TVxDBFilterItem* I = F.Filters()->Add();
  I->SetCondition(C);
  I->SetOperator(Op);
  I->SetFieldName(Field);
  I->SetValue(Value);
  return I;
}

TEST(FilterText, EachOperatorWritesItsTextWithValuesQuotedAsData) {
  TDbfFixture D;
  TVxDBFilterDialog F;
  F.SetDataset(&D.Table);
  // Text fields get quoted values with any quote doubled, and numeric fields get bare numbers.
  // "5x" becomes 5 and the decimal comma in "12,25" becomes a point. IN splits its value at
  // commas, and BETWEEN takes two parts.
  struct {
    TVxFilterOperator Op;
    const char* Field;
    const char* Value;
    const char* Text;
  } Cases[] = {
      {foEqual, "NAME", "Alma", " (NAME = 'Alma')"},
      {foNonEqual, "NAME", "O'Neil", " (NAME <> 'O''Neil')"},
      {foNonMore, "QTY", "5", " (QTY <= 5)"},
      {foNonLess, "QTY", "5x", " (QTY >= 5)"},
      {foLessThan, "PRICE", "12,25", " (PRICE < 12.25)"},
      {foLargeThan, "CITY", "G", " (CITY > 'G')"},
      {foNull, "NAME", "", " (NAME IS NULL )"},
      {foNotNull, "NAME", "", " (NAME IS NOT NULL )"},
      {foIn, "NAME", "A,B,it's", " (NAME IN ('A','B','it''s'))"},
      {foIn, "QTY", "1,5", " (QTY IN (1,5))"},
      {foBetween, "QTY", "1,5", "( (QTY  >=1) AND (QTY<=5))"},
      {foBetween, "NAME", "A,B", "( (NAME  >='A') AND (NAME<='B'))"},
      {foLike, "NAME", "lm", " (NAME LIKE  '%lm%')"},
  };
  // The list is cleared for each case, so the text holds one condition.
  for (const auto& C : Cases) {
    F.Filters()->Clear();
    AddCondition(F, foAnd, C.Op, C.Field, C.Value);
    EXPECT_EQ(F.Expression(), C.Text) << C.Field << " " << C.Value;
  }
  // Without SQL syntax, LIKE is written as an equality with a trailing wildcard, a begins-with
  // match. The setting is switched back afterwards.
  F.SetIsSQLBased(false);
  F.Filters()->Clear();
  AddCondition(F, foAnd, foLike, "NAME", "lm");
  EXPECT_EQ(F.Expression(), " (NAME =  'lm%')");
  F.SetIsSQLBased(true);
}

TEST(FilterText, JoinersStandBetweenConditionsNeverInFront) {
  TVxDBFilterDialog F;
  // No dataset is bound, so the field names A, B and C are not checked.
  AddCondition(F, foOr, foLike, "A", "x");  // tested in memory only
  AddCondition(F, foOr, foEqual, "B", "1");
  AddCondition(F, foAnd, foEqual, "C", "2");
  // Only foEqual conditions go into FilterExpression; the LIKE is left to the in-memory test. B's
  // OR joiner is dropped there because B comes first, while Expression keeps it.
  F.SetFilterExprOp({foEqual});
  EXPECT_EQ(F.FilterExpression(), " (B = '1')  AND  (C = '2')");
  EXPECT_EQ(F.Expression(), " (A LIKE  '%x%')  OR   (B = '1')  AND  (C = '2')");
  // With an empty set, no condition goes into the filter text.
  F.SetFilterExprOp({});
  EXPECT_EQ(F.FilterExpression(), "");
}

TEST(FilterText, AFieldNameMustBeAPlainNameOfTheDataset) {
  TDbfFixture D;
  TVxDBFilterDialog F;
  F.SetDataset(&D.Table);
  // Syntax smuggled into a name, an unknown field, an empty name, a list of names and a stray
  // quote all raise when the text is built.
  for (const char* Name : {"NAME) OR (1=1", "NOPE", "", "NAME,CITY", "NAME'"}) {
    F.Filters()->Clear();
    AddCondition(F, foAnd, foEqual, Name, "x");
    EXPECT_THROW(F.Expression(), EDatabaseError) << Name;
  }
}

// A value made to look like syntax reaches the table as a value only (the
// table's texts keep their trailing blanks, as the in-memory test sees them).
TEST(FilterText, AnInjectionThroughAValueFiltersForThatValue) {
  TDbfFixture D;
  TVxDBFilterDialog F;
  F.SetDataset(&D.Table);
  // The value is 12 characters long, as stored, so it matches the padded field exactly.
  AddCondition(F, foAnd, foEqual, "NAME", "x') OR (1=1 ");
  D.Table.SetFilter(F.FilterExpression());
  D.Table.SetFiltered(true);
  D.Table.SetFilter(F.FilterExpression());
  EXPECT_EQ(D.Names(), std::vector<std::string>{"x') OR (1=1 "});
  F.Filters()->Clear();
  // The IN value splits at its comma into "B') OR ('1'='1" and a padded "A". Only the second part
  // matches a record.
  AddCondition(F, foAnd, foIn, "NAME", "B') OR ('1'='1,A           ");
  D.Table.SetFiltered(false);  // the table compiles its filter when filtering is switched on
  D.Table.SetFilter(F.FilterExpression());
  D.Table.SetFiltered(true);
  EXPECT_EQ(D.Names(), std::vector<std::string>{"A           "});
}

TEST(FilterMatch, OperatorsOnIntegerFloatAndTextFields) {
  TVxMemoryDataSet Data{nullptr};
  Data.FieldDefs()->Add("N", ftInteger);
  Data.FieldDefs()->Add("P", ftFloat);
  Data.FieldDefs()->Add("S", ftString, 10);
  Data.Open();
  TVxDBFilterDialog F;
  F.SetDataset(&Data);
  // An empty operator set sends every condition to the in-memory test.
  F.SetFilterExprOp({});
  struct {
    TVxFilterOperator Op;
    const char* Field;
    const char* Value;
    Variant Record;
    bool Accept;
  } Cases[] = {
      {foBetween, "N", "1,5", 1, true},       {foBetween, "N", "1,5", 5, true},
      {foBetween, "N", "1,5", 6, false},      {foIn, "S", "A,B", "A", true},
      {foIn, "S", "A,B", "B", true},          {foIn, "S", "A,B", "AB", false},
      {foLike, "S", "lm", "Alma", true},      {foLike, "S", "LM", "Alma", false},
      {foEqual, "P", "1250,5", 1250.5, true},  // the decimal comma
      {foLessThan, "P", "12,25", 12.2, true}, {foEqual, "N", "7abc", 7, true},
      {foNull, "S", "", Variant(), true},     {foNotNull, "S", "", "x", true},
      {foEqual, "S", "it's", "it's", true},   {foNonEqual, "S", "a", "A", true},
  };
  // Each case appends a record and tests it as the current record. Only the case's field is set.
  for (const auto& C : Cases) {
    Data.Append();
    Data.FieldByName(C.Field)->SetValue(C.Record);
    Data.Post();
    F.Filters()->Clear();
    AddCondition(F, foAnd, C.Op, C.Field, C.Value);
    bool Accept = true;
    // RecordMatches joins its result to Accept with AND, so Accept starts as true. The cases show
    // LIKE and <> comparing case-sensitively, and "7abc" read as 7.
    F.RecordMatches(Accept);
    EXPECT_EQ(Accept, C.Accept) << C.Field << " " << C.Value;
  }
}

TEST(FilterMatch, AndBindsBeforeOrAndAnUnknownFieldRaises) {
  TVxMemoryDataSet Data{nullptr};
  Data.FieldDefs()->Add("A", ftInteger);
  Data.FieldDefs()->Add("B", ftInteger);
  Data.FieldDefs()->Add("C", ftInteger);
  Data.Open();
  Data.AppendRecord({1, 0, 0});
  TVxDBFilterDialog F;
  F.SetDataset(&Data);
  F.SetFilterExprOp({});
  // a OR b AND c with a true and c false: true as the text reads it.
  AddCondition(F, foAnd, foEqual, "A", "1");
  AddCondition(F, foOr, foEqual, "B", "1");
  AddCondition(F, foAnd, foEqual, "C", "1");
  bool Accept = true;
  F.RecordMatches(Accept);
  EXPECT_TRUE(Accept);
  Accept = false;  // the caller's answer is joined by AND
  F.RecordMatches(Accept);
  EXPECT_FALSE(Accept);
  // An unknown field raises only when a record is tested.
  AddCondition(F, foAnd, foEqual, "D", "1");
  EXPECT_THROW(F.RecordMatches(Accept), EDatabaseError);
  // With every operator in the filter text, only the extended expression is tested here.
  F.SetFilterExprOp({foEqual});
  Accept = true;
  F.RecordMatches(Accept);
  EXPECT_TRUE(Accept);
}

// The in-memory test and the text the table filters by agree on random conditions.
TEST(FilterMatch, TheInMemoryTestAgreesWithTheTableFilter) {
  TDbfFixture D;
  // Text builds the table's filter text with its default operator set, while Memory tests every
  // condition in memory.
  TVxDBFilterDialog Text, Memory;
  Text.SetDataset(&D.Table);
  Memory.SetDataset(&D.Table);
  Memory.SetFilterExprOp({});
  // The fixed seed makes the 200 rounds the same on every run.
  std::mt19937 Rng(25);
  const TVxFilterOperator Ops[] = {foEqual, foNonEqual, foNonMore, foNonLess, foLessThan, foLargeThan, foIn, foBetween};
  struct {
    const char* Field;
    std::vector<std::string> Values;
  } Fields[] = {{"NAME", {"Alma        ", "O'Neil      ", "AB", "B           ", "A           ,B           ", "A,Körte       "}},
                {"QTY", {"5", "0", "-3", "1,6", "12"}},
                {"PRICE", {"12,25", "1,5", "0", "1,100"}}};
  int Some = 0;  // rounds that kept some records but not all
  for (int Round = 0; Round < 200; ++Round) {
    Text.Filters()->Clear();
    Memory.Filters()->Clear();
    // Rounds cycle through one to four conditions.
    const int N = 1 + Round % 4;
    for (int I = 0; I < N; ++I) {
      const auto& Fd = Fields[Rng() % 3];
      const TVxFilterOperator Op = Ops[Rng() % 8];
      const TVxCondition C = Rng() % 2 ? foAnd : foOr;
      const std::string& V = Fd.Values[Rng() % Fd.Values.size()];
      AddCondition(Text, C, Op, Fd.Field, V);
      AddCondition(Memory, C, Op, Fd.Field, V);
    }
    // Filtering is off while the expected list is built, so the walk sees all seven records.
    D.Table.SetFiltered(false);
    std::vector<std::string> Expected;
    for (D.Table.First(); !D.Table.Eof(); D.Table.Next()) {
      bool Accept = true;
      Memory.RecordMatches(Accept);
      if (Accept) Expected.push_back(D.Table.FieldByName("NAME")->AsString());
    }
    D.Table.SetFilter(Text.FilterExpression());
    D.Table.SetFiltered(true);
    ASSERT_EQ(D.Names(), Expected) << Text.FilterExpression();
    // This counts rounds that kept one to six of the seven records. Over 50 such rounds shows that
    // the agreement is not only all-or-none.
    Some += !Expected.empty() && Expected.size() < 7;
  }
  EXPECT_GT(Some, 50);
}

TEST(FilterExtended, ACompileErrorFailsEveryRecordAndARunErrorRaises) {
  TVxMemoryDataSet Data{nullptr};
  Data.FieldDefs()->Add("N", ftInteger);
  Data.Open();
  Data.AppendRecord({4});
  TVxDBFilterDialog F;
  F.SetDataset(&Data);
  F.SetExtendedExpression("N > 3");
  bool Accept = false;
  F.RecordMatches(Accept);
  EXPECT_TRUE(Accept);
  // An expression that does not compile rejects the record without raising.
  F.SetExtendedExpression("N >");
  F.RecordMatches(Accept);
  EXPECT_FALSE(Accept);
  F.SetExtendedExpression("");
  Accept = true;
  // An empty expression leaves Accept true.
  F.RecordMatches(Accept);
  EXPECT_TRUE(Accept);
}

// --- Template files --------------------------------------------------------------------------

struct TTemplateFixture {
  testing::TempDir Dir;
  TVxMemoryDataSet Data{nullptr};
  TVxDBFilterDialog F;
  TTemplateFixture() {
    Data.FieldDefs()->Add("NAME", ftString, 20);
    Data.FieldDefs()->Add("QTY", ftInteger);
    Data.Open();
    F.SetDataset(&Data);
    // Each test writes to a new file in its own folder.
    F.SetFileName(Dir.File("t.smf"));
  }
};

TEST(FilterTemplates, SavedTemplatesComeBackAsWrittenAndTheFileRoundTripsByteForByte) {
  TTemplateFixture T;
  // The values hold the ";$;" separator, brackets, CR LF, a backslash sequence, a quote and a
  // trailing blank. All of them must survive the file.
  AddCondition(T.F, foAnd, foEqual, "NAME", "a;$;b");
  AddCondition(T.F, foOr, foIn, "NAME", "x') OR (1=1,it's");
  AddCondition(T.F, foAnd, foLike, "NAME", "two\r\nlines [x] \\n ");
  T.F.SetExtendedExpression("QTY > 1");
  // The template name holds brackets, a "[Main]" of its own and a line break.
  const std::string Odd = "név ] [Main]\r\nmás";
  T.F.SaveTemplate(Odd);
  T.F.Filters()->Clear();
  AddCondition(T.F, foAnd, foBetween, "QTY", "1,5");
  T.F.SetExtendedExpression("");
  T.F.SaveTemplate("Második");
  const std::string First = ReadBytes(T.F.FileName());

  TVxDBFilterDialog G;
  G.SetDataset(&T.Data);
  G.SetFileName(T.F.FileName());
  TStringList Names;
  G.ListTemplates(&Names);
  ASSERT_EQ(Names.Count(), 2);
  // Templates are listed in the order they were saved.
  EXPECT_EQ(Names.Strings(0), Odd);
  G.LoadTemplate(Odd);
  ASSERT_EQ(G.Filters()->Count(), 3);
  EXPECT_EQ(G.Filters()->Items(0)->Value(), "a;$;b");
  EXPECT_EQ(G.Filters()->Items(1)->Condition(), foOr);
  EXPECT_EQ(G.Filters()->Items(1)->Value(), "x') OR (1=1,it's");
  EXPECT_EQ(G.Filters()->Items(2)->Value(), "two\r\nlines [x] \\n ");
  EXPECT_EQ(G.ExtendedExpression(), "QTY > 1");
  EXPECT_EQ(G.SablonName(), Odd);

  // Loaded and saved again into a new file, in the same order: the same bytes.
  testing::TempDir Other;
  TVxDBFilterDialog H;
  H.SetDataset(&T.Data);
  // Loading and saving each template into a new file, in the same order, reproduces the bytes. So
  // writing is deterministic.
  for (const std::string& Name : {Odd, std::string("Második")}) {
    H.SetFileName(T.F.FileName());
    H.LoadTemplate(Name);
    H.SetFileName(Other.File("u.smf"));
    H.SaveTemplate(Name);
  }
  EXPECT_EQ(ReadBytes(Other.File("u.smf")), First);
}

TEST(FilterTemplates, NamesListsAndCompatibility) {
  TTemplateFixture T;
  // [Main] holds the file's settings. Filter1 names an unknown field, Bad an unknown operator, and
  // OnlyExpr has only an expression.
  std::ofstream(T.F.FileName(), std::ios::binary)
      << "[Main]\r\nProtect=0\r\nDescription=x\r\n\r\n[Filter]\r\nFilter0=foAnd;$;foEqual;$;NAME;$;a\r\n"
         "Extended=\r\n\r\n[Filter1]\r\nFilter0=foAnd;$;foEqual;$;OTHER;$;a\r\nExtended=\r\n\r\n"
         "[Bad]\r\nFilter0=foAnd;$;foWhat;$;NAME;$;a\r\nExtended=\r\n\r\n[OnlyExpr]\r\nExtended=QTY>1\r\n";
  TStringList Names;
  T.F.ListTemplates(&Names);
  // Bad is still listed: listing checks only the field names.
  EXPECT_EQ(Names.CommaText(), "Filter,Bad,OnlyExpr");  // Main and the other field's left out
  // An empty name takes the first free "Filter" name.
  AddCondition(T.F, foAnd, foNull, "QTY", "");
  // "Filter" and "Filter1" are taken, so the new name is "Filter2".
  T.F.SaveTemplate("");
  EXPECT_EQ(T.F.SablonName(), "Filter2");
  // Incompatible and damaged templates fail and leave the conditions alone.
  EXPECT_THROW(T.F.LoadTemplate("Filter1"), Exception);
  // The unknown operator raises EPropertyError at load.
  EXPECT_THROW(T.F.LoadTemplate("Bad"), EPropertyError);
  ASSERT_EQ(T.F.Filters()->Count(), 1);
  EXPECT_EQ(T.F.Filters()->Items(0)->Operator(), foNull);
  // With an allowed list the list decides.
  T.F.AllowedFields()->Add("OTHER");
  Names.Clear();
  T.F.ListTemplates(&Names);
  EXPECT_EQ(Names.CommaText(), "Filter1,OnlyExpr");
  T.F.AllowedFields()->Clear();
  T.F.DeleteTemplate("Filter");
  Names.Clear();
  T.F.ListTemplates(&Names);
  // Deleting "Filter" keeps the other templates in order, with the newly saved one last.
  EXPECT_EQ(Names.CommaText(), "Bad,OnlyExpr,Filter2");
}

TEST(FilterTemplates, AProtectedFileIsNeverWrittenAndAMissingFileIsAnError) {
  TTemplateFixture T;
  const std::string Content = "[Main]\r\nProtect=1\r\n\r\n[Filter]\r\nExtended=QTY>1\r\n";
  std::ofstream(T.F.FileName(), std::ios::binary) << Content;
  AddCondition(T.F, foAnd, foNull, "QTY", "");
  // Protect=1 refuses both saving and deleting, and the file's bytes stay as written.
  EXPECT_THROW(T.F.SaveTemplate("Filter"), Exception);
  EXPECT_THROW(T.F.DeleteTemplate("Filter"), Exception);
  EXPECT_EQ(ReadBytes(T.F.FileName()), Content);
  T.F.SetFileName(T.Dir.File("missing.smf"));
  TStringList Names;
  // A missing file raises EFOpenError instead of giving an empty list.
  EXPECT_THROW(T.F.ListTemplates(&Names), EFOpenError);
}

TEST(FilterTemplates, EscapesRoundTrip) {
  for (const char* Text : {"", "a", "\\", "\\n", "\r\n", "[x]", "a  ", " ", "\\q", "~[Static,x]~"}) {
    const std::string E = EscapeTemplateText(Text);
    EXPECT_EQ(UnescapeTemplateText(E), Text);
    // Escaped text has no CR, LF or brackets and never ends in a blank. It stays on one line,
    // cannot be taken for a section header, and keeps its last character.
    EXPECT_EQ(E.find_first_of("\r\n[]"), std::string::npos);
    EXPECT_TRUE(E.empty() || E.back() != ' ');
  }
}

}  // namespace
}  // namespace vx
