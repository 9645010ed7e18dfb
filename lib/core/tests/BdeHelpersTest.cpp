// The BDE helpers that need no database engine: the session's folders, the
// wait cursor, the parameters of an SQL dataset and their placeholders, and
// the dictionary's attributes on a dataset's fields.
#include <sys/stat.h>

#include <optional>

#include "core/Bde.h"
#include "core/FieldDictionary.h"
#include "core/SqlParams.h"
#include "data/FieldTypes.h"
#include "rtl/Exceptions.h"
#include "rtl/TypInfo.h"
#include "testing/TestSupport.h"
#include "testing/core/DictionaryTestSupport.h"

namespace vx::testing {
namespace {

// --- Session ------------------------------------------------------------------------

class BdeSession : public ::testing::Test {
 protected:
  // Points the runtime folder and the program folder at fresh temporary folders for the life of
  // the test. The initializers read RuntimeDir and ProgramDirectory. This works because those
  // members are declared before Runtime and Program, so they are built first.
  BdeSession()
      : Runtime("XDG_RUNTIME_DIR", RuntimeDir.Path().string()),
        Program("VX_PROGRAM_DIR", ProgramDirectory.Path().string()) {}
  ~BdeSession() override { Session()->SetPrivateDir(""); }

  std::string Under(const TempDir& Dir, const std::string& Rest) { return Dir.Path().string() + Rest; }
  // Returns the permission bits of a path, such as 0700, or 0 when stat fails, so 0 also means the
  // path does not exist.
  static unsigned Mode(const std::string& Path) {
    struct stat St{};
    return ::stat(Path.c_str(), &St) == 0 ? (St.st_mode & 0777) : 0;
  }
  void WriteParadoxIni(const std::string& Text) { WriteFileBytes(ProgramDirectory.Path() / "Paradox.ini", Text); }

  TempDir RuntimeDir, ProgramDirectory;
  ScopedEnv Runtime, Program;
};

TEST_F(BdeSession, ThePrivateFolderIsTheUsersAndOneProgramsAtATime) {
  SetupBdeSession("Tabula");
  // The folder sits under the runtime folder as Vornel/<program>, and set-up makes both levels
  // private to the user.
  const std::string First = Under(RuntimeDir, "/Vornel/Tabula");
  EXPECT_EQ(Session()->PrivateDir(), First);
  EXPECT_EQ(Mode(First), 0700u);
  EXPECT_EQ(Mode(Under(RuntimeDir, "/Vornel")), 0700u);
  EXPECT_EQ(Session()->NetFileDir(), "");

  // Another program holds the folder: the next suffix is taken.
  Session()->SetPrivateDir("");
  // A second session claims the first folder, so the next set-up of the same program has to move
  // on to First + "1".
  TSession Other(nullptr);
  Other.SetPrivateDir(First);
  SetupBdeSession("Tabula");
  EXPECT_EQ(Session()->PrivateDir(), First + "1");
  EXPECT_EQ(Mode(First + "1"), 0700u);
}

TEST_F(BdeSession, WithoutARuntimeFolderTheCacheFolderServes) {
  TempDir Cache;
  ScopedEnv NoRuntime("XDG_RUNTIME_DIR", std::nullopt);
  ScopedEnv CacheHome("XDG_CACHE_HOME", Cache.Path().string());
  SetupBdeSession("Arkiva");
  EXPECT_EQ(Session()->PrivateDir(), Under(Cache, "/Vornel/Arkiva"));
}

TEST_F(BdeSession, ParadoxIniBesideTheProgramNamesTheFolders) {
  TempDir Data;
  // The first PrivateDir line comes before any section header, so it belongs to the nameless
  // section. The lines end in CR LF.
  WriteParadoxIni("PrivateDir=" + Under(Data, "/nameless") + "\r\n[Tabula]\r\nPrivateDir=" + Under(Data, "/priv") +
                  "\r\nNetFileDir=" + Under(Data, "/net/x") + "\r\n");
  SetupBdeSession("Tabula");
  EXPECT_EQ(Session()->PrivateDir(), Under(Data, "/priv"));
  EXPECT_EQ(Mode(Under(Data, "/priv")), 0700u);
  EXPECT_EQ(Session()->NetFileDir(), Under(Data, "/net/x"));
  EXPECT_NE(Mode(Under(Data, "/net/x")), 0u);
  // A program the file has no section for reads its nameless section.
  SetupBdeSession("Pagell");
  EXPECT_EQ(Session()->PrivateDir(), Under(Data, "/nameless"));
}

// VX_DOS_UPPER names the DOS suite's fold of UPPER() to the session; a
// value that names neither fold stops the set-up.
TEST_F(BdeSession, TheEnvironmentNamesTheDosSuitesUpperFold) {
  const struct {
    std::optional<std::string> Value;
    bool Ascii;
  } Cases[] = {{std::nullopt, false}, {"ascii", true}, {" ASCII ", true}, {"Locale", false}, {"", false}};
  for (const auto& C : Cases) {
    ScopedEnv Fold("VX_DOS_UPPER", C.Value);
    // Each round first sets the opposite fold, so the expectation only holds if set-up wrote the
    // fold itself. The cases show that the value is trimmed and matched in any case, and that an
    // unset or empty value gives the same result as "Locale".
    Session()->SetDosUpperAscii(!C.Ascii);
    SetupBdeSession("Tabula");
    EXPECT_EQ(Session()->DosUpperAscii(), C.Ascii) << C.Value.value_or("(unset)");
    Session()->SetPrivateDir("");
  }
  // A value that names neither fold, here a number, must make set-up throw an error that names the
  // variable.
  ScopedEnv Fold("VX_DOS_UPPER", "852");
  try {
    SetupBdeSession("Tabula");
    FAIL() << "set up with an unknown fold";
  } catch (const Exception& E) {
    EXPECT_NE(E.Message().find("VX_DOS_UPPER"), std::string::npos) << E.Message();
  }
  Session()->SetDosUpperAscii(false);
}

TEST_F(BdeSession, TheTriesAreBounded) {
  // A file where the folders should be: no try can succeed.
  WriteFileBytes(RuntimeDir.Path() / "Vornel", "");
  // A plain file has taken the name of the Vornel folder, so neither that folder nor any folder
  // below it can be made.
  try {
    SetupBdeSession("Tabula");
    FAIL() << "a private folder was set up";
  } catch (const Exception& E) {
    EXPECT_NE(E.Message().find("No private folder for Tabula"), std::string::npos) << E.Message();
    // The message names the program and the bound of 99 tries.
    EXPECT_NE(E.Message().find("up to 99"), std::string::npos) << E.Message();
  }
}

// --- Wait cursor ------------------------------------------------------------------------

TEST(SqlWait, NestedWaitsKeepTheWaitCursorAndRestoreTheFirstSaved) {
  int Screen = 1;
  std::vector<int> Set;
  // The hooks stand in for the screen's cursor. The getter reads Screen and the setter records
  // each change, so the test sees both the current cursor and every set.
  SetScreenCursorHooks({[&] { return Screen; }, [&](int C) {
                          Set.push_back(C);
                          Screen = C;
                        }});
  BeginSqlWait();
  // A nested begin saves nothing and sets no cursor; only the outermost begin and end save and
  // restore it.
  BeginSqlWait();
  EXPECT_EQ(Screen, SqlWaitCursor);
  EndSqlWait();
  EXPECT_EQ(Screen, SqlWaitCursor);
  EndSqlWait();
  EXPECT_EQ(Screen, 1);
  EndSqlWait();  // no wait open: nothing
  // Exactly two sets happened: the wait cursor once at the start, and the saved 1 once when the
  // last wait ended.
  EXPECT_EQ(Set, (std::vector<int>{SqlWaitCursor, 1}));
  EXPECT_EQ(SqlWaitCount(), 0);
  SetScreenCursorHooks({});
  BeginSqlWait();
  EXPECT_EQ(SqlWaitCount(), 1);
  EndSqlWait();
}

// --- Parameters -------------------------------------------------------------------------

TEST(SqlParams, PlaceholdersBecomeBoundParameters) {
  struct Case {
    const char* Sql;
    const char* Bound;
  } Cases[] = {
      {"SELECT * FROM T WHERE A = %NEV%", "SELECT * FROM T WHERE A = :NEV"},
      {"SELECT * FROM T WHERE A = '%nev%'", "SELECT * FROM T WHERE A = :NEV"},
      {"SELECT * FROM T WHERE A LIKE '%%NEV%%'", "SELECT * FROM T WHERE A LIKE '%' || :NEV || '%'"},
      {"SELECT 'it''s %NEV%' FROM T", "SELECT 'it''s ' || :NEV || '' FROM T"},
      {"SELECT '%NEV%''' FROM T", "SELECT '' || :NEV || '''' FROM T"},
      {"SELECT A -- %NEV%\nFROM T /* %NEV% */", "SELECT A -- %NEV%\nFROM T /* %NEV% */"},
      {"SELECT %NEVE% FROM T", "SELECT %NEVE% FROM T"},
  };
  // A bare placeholder becomes :NEV. A quoted string that holds only the placeholder becomes the
  // parameter alone. A placeholder inside a longer literal splits it into joined pieces and keeps
  // the doubled quotes. Comments and the longer name %NEVE% stay as they are.
  for (const Case& C : Cases) EXPECT_EQ(BindSqlPlaceholder(C.Sql, "NEV"), C.Bound) << C.Sql;
  EXPECT_THROW(BindSqlPlaceholder("SELECT \"%NEV%\" FROM T", "NEV"), Exception);
  EXPECT_THROW(BindSqlPlaceholder("SELECT %A B% FROM T", "A B"), Exception);
}

TEST(SqlParams, FillSqlParamsBindsByNameAndPosition) {
  TQuery Q(nullptr);
  Q.SQL()->SetText("UPDATE T SET A = :A, B = :B WHERE N = %nev% OR M = '%NEV%'");
  // A;;B with three values: A from element 0, B from element 2. The
  // placeholder stands only in another case for NEV, whose value is set.
  FillSqlParams(&Q, "A;;B;nev", VarArrayOf({1, "kihagyva", "O'Brien", "x"}), false);
  // Names pair with array elements by position. The empty name between A and B skips element 1, so
  // "kihagyva" goes to no parameter.
  EXPECT_EQ(Q.ParamByName("A")->Value(), Variant(1));
  EXPECT_EQ(Q.ParamByName("B")->Value(), Variant("O'Brien"));
  // Both spellings of the placeholder become :nev, spelled as the name list gives it, and the text
  // now ends in CR LF.
  EXPECT_EQ(Q.SQL()->Text(), "UPDATE T SET A = :A, B = :B WHERE N = :nev OR M = :nev\r\n");
  ASSERT_NE(Q.Params()->FindParam("NEV"), nullptr);
  EXPECT_EQ(Q.ParamByName("nev")->Value(), Variant("x"));

  // The placeholder in exact case; the value is bound, the text only names it.
  TQuery R(nullptr);
  R.SQL()->SetText("SELECT * FROM T WHERE N = '%Nev%'");
  FillSqlParams(&R, "Nev", Variant("'; DROP TABLE T; --"), false);
  EXPECT_EQ(R.SQL()->Text(), "SELECT * FROM T WHERE N = :Nev\r\n");
  EXPECT_EQ(R.ParamByName("Nev")->Value(), Variant("'; DROP TABLE T; --"));

  // Missing parameters are made only when asked for.
  R.SetParamCheck(false);
  R.SQL()->SetText("SELECT 1");
  // With ParamCheck off and the list cleared, "SELECT 1" leaves the query with no parameters, so X
  // exists only if FillSqlParams creates it.
  R.Params()->Clear();
  FillSqlParams(&R, "X", Variant(5), false);
  EXPECT_EQ(R.Params()->Count(), 0);
  FillSqlParams(&R, "X", Variant(5), true);
  EXPECT_EQ(R.ParamByName("X")->Value(), Variant(5));

  EXPECT_EQ(JoinFolderFile("", "A.SQL"), "A.SQL");
  // A backslash is put between folder and file only when the folder does not already end in one;
  // an empty folder gives the file name alone.
  EXPECT_EQ(JoinFolderFile("C:\\A\\", "B.SQL"), "C:\\A\\B.SQL");
  EXPECT_EQ(JoinFolderFile("C:\\A", "B.SQL"), "C:\\A\\B.SQL");
  // The item named X is found by "x", so the property match ignores case.
  EXPECT_EQ(IndexOfItemByProp(R.Params(), "Name", "x"), 0);
  EXPECT_EQ(RaisedMessage([&] { ItemByProp(R.Params(), "Name", "Y"); }), "Collection item not found (Name) Y");
}

// --- Field attributes ------------------------------------------------------------------

TEST(FieldDictionary, SetFieldPropTextConvertsByThePropertysKind) {
  TIntegerField I(nullptr);
  TFloatField F(nullptr);
  // Integer text is read from its leading digits, so "12abc" gives 12 and "x" gives 0. Float text
  // takes a comma as the decimal mark, so "3,5" gives 3.5. A string property keeps the text as
  // given, a boolean reads "0" as false, and an unknown property is passed over without an error.
  SetFieldPropText(&I, "MinValue", "12abc");
  SetFieldPropText(&I, "MaxValue", "x");
  SetFieldPropText(&F, "MaxValue", "3,5");
  SetFieldPropText(&F, "DisplayFormat", "# ##0,00");
  SetFieldPropText(&F, "Visible", "0");
  SetFieldPropText(&F, "NoSuchProperty", "1");
  EXPECT_EQ(I.MinValue(), 12);
  EXPECT_EQ(I.MaxValue(), 0);
  EXPECT_EQ(F.MaxValue(), 3.5);
  EXPECT_EQ(F.DisplayFormat(), "# ##0,00");
  EXPECT_FALSE(F.Visible());
}

class FieldDictionaryTest : public DictionaryTest {};

TEST_F(FieldDictionaryTest, TheTablesAttributesWinOverTheFieldList) {
  TVxSysDataTable* Table = AddTable("TULDAT");
  TVxSysField* Ertek = AddField(Table->Fields(), "ERTEK", "ERTEK");
  Ertek->SetDisplayCaption("Érték");
  Ertek->SetMinValue("10");
  Ertek->SetMaxValue("99,5");
  Ertek->SetDisplayMask("#0,0");
  Ertek->SetDisplayWidth(12);
  Ertek->SetReadOnly(true);
  // The system's field list also has an ERTEK field with a different caption, so the caption
  // expected for ERTEK shows that the table's own entry wins.
  AddField(System().Fields(), "TSZAM", "TSZAM")->SetDisplayCaption("Törzsszám");
  AddField(System().Fields(), "ERTEK", "ERTEK")->SetDisplayCaption("Rendszer érték");

  TTable T(nullptr);
  T.SetTableName("TULDAT");
  auto* Value = new TFloatField(&T);
  Value->SetFieldName("ERTEK");
  Value->SetDataSet(&T);
  auto* Number = new TIntegerField(&T);
  Number->SetFieldName("TSZAM");
  Number->SetDisplayWidth(7);
  Number->SetDataSet(&T);
  auto* Other = new TStringField(&T);
  Other->SetFieldName("MAS");
  Other->SetDisplayLabel("Más");
  Other->SetDataSet(&T);
  // TSZAM is known only from the system list, and MAS is in neither list, so the three fields
  // cover the table's own entry, the fallback to the system list, and no entry at all.
  ApplyFieldDictionary(&T);

  EXPECT_EQ(Value->DisplayLabel(), "Érték");
  EXPECT_TRUE(Value->ReadOnly());
  EXPECT_EQ(Value->MinValue(), 10);
  EXPECT_EQ(Value->MaxValue(), 99.5);
  // The single display mask fills the display format, the edit format and the edit mask alike.
  EXPECT_EQ(Value->DisplayFormat(), "#0,0");
  EXPECT_EQ(Value->EditFormat(), "#0,0");
  EXPECT_EQ(Value->EditMask(), "#0,0");
  EXPECT_EQ(Value->DisplayWidth(), 12);
  // From the system's field list; a display width of 0 leaves the field's.
  EXPECT_EQ(Number->DisplayLabel(), "Törzsszám");
  EXPECT_EQ(Number->DisplayWidth(), 7);
  // Unknown to the dictionary: unchanged.
  EXPECT_EQ(Other->DisplayLabel(), "Más");

  // A query names its table on the SQL text's "InputTable" line.
  TQuery Q(nullptr);
  Q.SQL()->SetText("SELECT ERTEK FROM TULDAT\r\nInputTable=TULDAT");
  auto* QValue = new TFloatField(&Q);
  QValue->SetFieldName("ERTEK");
  QValue->SetDataSet(&Q);
  ApplyFieldDictionary(&Q);
  EXPECT_EQ(QValue->DisplayLabel(), "Érték");
}

}  // namespace
}  // namespace vx::testing
