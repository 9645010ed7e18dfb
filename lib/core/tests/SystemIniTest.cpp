// The dictionary loader over the small DOS suite installation of
// testing/fixtures/dos (drive C:): companies, years and modules, the files of
// logical names, the reactions to a change of company and year, the table
// dictionary and the fields loaded on demand.

#include <cstdlib>

#include "core/Bde.h"
#include "core/SystemIni.h"
#include "core/VxStringList.h"
#include "data/DataSet.h"
#include "rtl/Files.h"
#include "rtl/StringList.h"
#include "testing/TestSupport.h"
#include "testing/core/DictionaryTestSupport.h"

namespace vx::testing {
namespace {

class SystemIniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VX_DRIVE_C", FixturePath("dos").c_str(), 1);
    StartSystemCtrl();
    // Clear leaves no system registered from an earlier test, so Ini is the only system the
    // controller works with.
    SystemCtrl()->Clear();
    Ini = new TVxSystemIni;
    // TearDown never deletes Ini; it only stops the controller, so Ini stays with the controller
    // after AddSystem.
    SystemCtrl()->AddSystem(Ini);
  }
  void TearDown() override {
    // The controller is stopped first, while the drive mapping still exists, and only then is the
    // variable removed.
    StopSystemCtrl();
    unsetenv("VX_DRIVE_C");
  }
  // Tabula's start: the system file, open, the first company.
  void OpenTabula(const std::string& SystemFile = "C:\\TABULA\\BER.INI") {
    SystemCtrl()->SetSystemFile(SystemFile);
    SystemCtrl()->OpenSystem();
    // Only a system with a company list selects company 0 here; the KIS fixture has no list, and
    // its single company stays as loaded.
    if (SystemCtrl()->HasCompanyList()) Ini->SetCompanyIndex(0);
  }
  // Resolves a logical name to a file path through the controller; an unknown name raises instead
  // of returning an empty path.
  std::string Table(const std::string& Name) { return SystemCtrl()->GetTableFileName(Name); }

  TVxSystemIni* Ini = nullptr;
  // Collects the prompt requests raised during a test, so a test can check there were none or
  // inspect the first one.
  TPromptRecorder Prompts;
};

TEST_F(SystemIniTest, LoadsCompaniesYearsAndModules) {
  OpenTabula();
  EXPECT_TRUE(SystemCtrl()->IsOpen());
  EXPECT_EQ(Ini->GetKind(), 3);
  EXPECT_EQ(Ini->SystemIni(), "C:\\TABULA\\BER.INI");
  EXPECT_EQ(Ini->MainIni(), "C:\\BER\\FOMENU.INI");
  ASSERT_EQ(Ini->Databases()->Count(), 1);
  EXPECT_EQ(Ini->Databases()->Items(0)->Ident(), "BER");
  EXPECT_EQ(Ini->Databases()->Items(0)->Name(), "Bér és nyomtatványok");
  // The first and only database becomes the controller's current database.
  EXPECT_EQ(SystemCtrl()->CurrentDatabase(), Ini->Databases()->Items(0));
  ASSERT_EQ(Ini->Moduls()->Count(), 1);
  EXPECT_EQ(Ini->GetModulIdent(), "BER");
  EXPECT_EQ(Ini->Moduls()->Items(0)->Name(), "Bérszámfejtés");

  // Years: the main file's sections with "Rendszer" lines, coded by their
  // place among all sections; the last one is current.
  ASSERT_EQ(Ini->Years()->Count(), 3);
  // The first of the three years gets code 1, so codes count from 1 by place.
  EXPECT_EQ(Ini->Years()->Items(0)->Ident(), "2022");
  EXPECT_EQ(Ini->Years()->Items(0)->Code(), 1);
  EXPECT_EQ(Ini->Years()->Items(2)->CurrentYear(), "2024");
  // The current year is the last one, 2024, whose place gives code 3.
  EXPECT_EQ(Ini->YearCode(), 3);

  ASSERT_TRUE(SystemCtrl()->HasCompanyList());
  TStringList Names;
  Ini->Companies()->GetNames(&Names);
  // Company names come in file order, each followed by CR LF in Text.
  EXPECT_EQ(Names.Text(), "Alfa Kft.\r\nKék Bt.\r\n");
  TVxSysCompany* Alfa = SystemCtrl()->CurrentCompany();
  ASSERT_NE(Alfa, nullptr);
  // Company codes count from 0, unlike year codes.
  EXPECT_EQ(Alfa->Code(), 0);
  EXPECT_EQ(Alfa->City(), "Győr");
  EXPECT_EQ(Alfa->Address(), "Fő utca 12.");
  EXPECT_EQ(Alfa->PostCode(), "9021");
  EXPECT_EQ(Alfa->Phone(), "96/123-456");
  EXPECT_EQ(Alfa->Fax(), "96/123-457");
  EXPECT_EQ(Alfa->StatNumber(), "12345678");
  EXPECT_EQ(Alfa->TaxNumber(), "12345678-2-08");
  EXPECT_EQ(Ini->CompanyName(), "Alfa Kft.");
  EXPECT_EQ(Ini->CompanyCity(), "Győr");
  // The company file name is converted from the DOS code page once.
  EXPECT_EQ(Ini->Companies()->Items(1)->FileName(), "C:\\BER\\CEGEK\\kék.ini");
  EXPECT_EQ(Ini->Companies()->Items(1)->City(), "Pécs");
  // Opening a complete installation raises no prompt at all.
  EXPECT_TRUE(Prompts.Requests().empty());
}

TEST_F(SystemIniTest, LogicalNamesGiveFilesThatOpenWhateverTheirCase) {
  OpenTabula();
  // Every path is resolved once, when the array is built after OpenTabula has selected the first
  // company and the current year.
  struct Case {
    std::string Path;
    const char* Expected;
  } Cases[] = {
      {Table("NyVany"), "C:\\BER\\DATA\\nyvany.DBF"},
      {Table("TulDef"), "C:\\BER\\DATA\\tuldef.DBF"},  // the nameless section wins over [TulDef]
      {Table("TulDat"), "C:\\BER\\2024\\TULDAT.DBF"},
      {Table("TulDatF"), "C:\\BER\\2024\\TULDATF.DBF"},
      {Table("tuldatl"), "C:\\BER\\2024\\TULDATL.DBF"},
      {Table("bIdoszak"), "C:\\BER\\DATA\\BIDOSZAK.DBF"},
      {Table("Szemely"), "C:\\BER\\CEGEK\\ALFA\\SZEMELY.DBF"},
      {Table("Arlista"), "C:\\BER\\DATA\\ÁRLISTA.DBF"},  // Hungarian letters in Windows letters
      {SystemCtrl()->GetIndexFileName("TulDef", "TulDefI1"), "C:\\BER\\DATA\\TULDEFI1.NTX"},
      {SystemCtrl()->GetIndexFileName("TulDat", "TulDatX"), "C:\\BER\\2024\\TULDATX.NTX"},
      {SystemCtrl()->GetIndexFileName("TulDatF", "TulDatFX"), "C:\\BER\\2024\\TULDATFX.NTX"},
      {SystemCtrl()->GetIndexFileName("TulDatL", "TulDatL1"), "C:\\BER\\2024\\TULDATL1.NTX"},
      // A "NAME=path" line anywhere in the file, when neither form above has it.
      {SystemCtrl()->GetIndexFileName("Other", "TulDefI1"), "C:\\BER\\DATA\\TULDEFI1.NTX"},
  };
  // Each path has to match the expected text exactly and also exist, so the spelling that
  // resolution gives must find the fixture file on disk.
  for (const Case& C : Cases) {
    EXPECT_EQ(C.Path, C.Expected);
    EXPECT_TRUE(FileExists(C.Path)) << C.Path;
  }
  // Here only the resolved path is checked, not whether the file exists.
  EXPECT_EQ(Table("Masik"), "C:\\BER\\DATA\\MASIK.DBF");
  // An unknown logical name raises, with the name in parentheses in the message.
  EXPECT_EQ(RaisedMessage([&] { Table("Nincs"); }), "Nem azonosítható logikai név (Nincs)");

  // Every file is read once, however often it is named.
  EXPECT_EQ(Ini->LogicalNameInis()->Text(),
            "C:\\BER\\CEGEK\\ALFA.LOG;C:\\BER\\CEGEK\\ALFA\\\r\n"
            "C:\\BER\\LOGIKAI.INI;C:\\BER\\DATA\\\r\n"
            "C:\\BER\\2024\\NYOMT.LOG;C:\\BER\\2024\\\r\n");
  // The field files are listed one per line, in the order they were read.
  EXPECT_EQ(Ini->FieldInis()->Text(), "C:\\BER\\MEZOK.INI\r\nC:\\BER\\2024\\NYMEZOK.INI\r\n");
}

TEST_F(SystemIniTest, ChangingCompanyOrYearReloadsTheFiles) {
  OpenTabula();
  // Reading a field size first loads the system fields, so the company change below has loaded
  // fields to discard.
  EXPECT_EQ(SystemCtrl()->GetFieldSize("TSZAM"), 5);
  Ini->SetCompanyIndex(1);
  EXPECT_EQ(Ini->CompanyName(), "Kék Bt.");
  // The company's folder moves the Szemely table from ALFA to KEK.
  EXPECT_EQ(Table("Szemely"), "C:\\BER\\CEGEK\\KEK\\SZEMELY.DBF");
  EXPECT_EQ(Ini->Fields()->Count(), 0);  // the fields load again on demand

  // Index 1 is the year 2023, whose code is 2, one more than its index.
  Ini->SetYearIndex(1);
  EXPECT_EQ(Ini->YearCode(), 2);
  EXPECT_EQ(Table("TulDat"), "C:\\BER\\2023\\TULDAT.DBF");
  // A year change reloads the company list and selects the first company, so the earlier choice of
  // index 1 is lost.
  EXPECT_EQ(Ini->GetCompanyIndex(), 0);  // the companies were reloaded: the first is current
  // The table dictionary is rebuilt for 2023 and again holds two tables.
  EXPECT_EQ(Ini->Tables()->Count(), 2);

  // 2022 cannot be loaded (its files lack TulDatF): the error is reported and
  // 2023 stays, with its files loaded again.
  EXPECT_EQ(RaisedMessage([&] { Ini->SetYearIndex(0); }), "Nem azonosítható logikai név (TulDatF)");
  // The failed change leaves the year code at 2, the value from before the call.
  EXPECT_EQ(Ini->YearCode(), 2);
  // The 2023 logical names resolve again after the failure, so the files of the kept year were
  // reloaded.
  EXPECT_EQ(Table("TulDatF"), "C:\\BER\\2023\\TULDATF.DBF");
  EXPECT_EQ(Ini->Tables()->Count(), 2);
}

TEST_F(SystemIniTest, TablesComeFromTheOmnixDictionary) {
  OpenTabula();
  TVxSysTables* Tables = Ini->Tables();
  ASSERT_EQ(Tables->Count(), 2);
  // Tables are looked up by their upper-case name.
  TVxSysDataTable* Szemely = Tables->FindTable("SZEMELY");
  ASSERT_NE(Szemely, nullptr);
  EXPECT_EQ(Szemely->Code(), 1);
  EXPECT_EQ(Szemely->Attach(), "C:\\BER\\CEGEK\\ALFA\\SZEMELY.DBF");
  EXPECT_EQ(Szemely->Filter(), "TSZAM>0");
  EXPECT_EQ(Szemely->Name(), "Szemelyek");
  EXPECT_FALSE(Szemely->Reporting());
  // Index key expressions are kept one per line, as written.
  EXPECT_EQ(Szemely->IndexKeys()->Text(), "TSZAM\r\nUPPER(NEV)\r\n");

  // Its two field files, not the table's own file.
  ASSERT_EQ(Szemely->Fields()->Count(), 2);
  // Looking up the table's own name gives no field.
  EXPECT_EQ(Szemely->FindField("SZEMELY"), nullptr);
  TVxSysField* Tszam = Szemely->FindField("TSZAM");
  ASSERT_NE(Tszam, nullptr);
  EXPECT_EQ(Tszam->Name(), "Tszam");
  EXPECT_EQ(Tszam->DisplayCaption(), "(&\"Törzsszám\"&)");
  // DisplayCaption keeps the raw (& &) expression, and the Eval form gives its evaluated text.
  EXPECT_EQ(Tszam->EvalDisplayCaption(), "Törzsszám");
  EXPECT_EQ(Tszam->DisplayMask(), "99999");  // a table's field: not wrapped
  EXPECT_EQ(Tszam->EvalSize(), 5);
  // Size and display width both evaluate to 5, matching the five-digit mask.
  EXPECT_EQ(Tszam->EvalDisplayWidth(), 5);
  EXPECT_EQ(Tszam->EvalReportCaption(), "Tsz.");
  EXPECT_EQ(Tszam->DataType(), "ftFloat");
  EXPECT_EQ(Tszam->HiddenExpr(), "(&!(&.T.&)&)");
  // The hidden expression negates .T., so the field evaluates as not hidden and visible.
  EXPECT_FALSE(Tszam->EvalHidden());
  EXPECT_TRUE(Tszam->EvalVisible());
  TVxSysField* Nev = Szemely->FindField("NEV");
  EXPECT_EQ(Nev->DisplayCaption(), "Dolgozo");  // "Name" as read when "Neve" is empty
  EXPECT_EQ(Nev->ReportCaption(), "Dolgozo");
  EXPECT_TRUE(Nev->EvalHidden());  // Visible=.F.
  // The enable expressions are kept wrapped, like the other expressions read from the dictionary.
  EXPECT_EQ(Nev->EnableSummaExpr(), "(&.F.&)");
  EXPECT_EQ(Nev->EnableFilterExpr(), "(&.T.&)");
  // The controller's lookup by table and field gives the evaluated caption, not the raw
  // expression.
  EXPECT_EQ(SystemCtrl()->GetTableFieldDisplayCaption("SZEMELY", "TSZAM"), "Törzsszám");

  TVxSysDataTable* TulDat = Tables->FindTable("TULDAT");
  ASSERT_EQ(TulDat->Unions()->Count(), 2);
  EXPECT_EQ(TulDat->Unions()->Items(0)->ChangeFields()->Text(), "EAZON\r\n");
  TVxSysTableUnion* Elozo = TulDat->Unions()->Items(1);
  EXPECT_EQ(Elozo->Name(), "Tuldat");
  // The second union is attached to the current year's TULDATF file.
  EXPECT_EQ(Elozo->Attach(), "C:\\BER\\2024\\TULDATF.DBF");
  EXPECT_EQ(Elozo->ChangeFields()->Text(), "TULD_SORSZ\r\n");
  TVxSysField* Eazon = TulDat->FindField("EAZON");
  EXPECT_EQ(Eazon->JoinKeyField(), "EAZON");
  EXPECT_EQ(Eazon->FilterStringsType(), "Lista");
  // A "Lista" filter keeps its strings one per line.
  EXPECT_EQ(Eazon->FilterStrings()->Text(), "A\r\nB\r\n");
  EXPECT_TRUE(Eazon->EnableGroup());
}

TEST_F(SystemIniTest, SystemFieldsLoadOnDemandFromTheFirstFileThatHasThem) {
  OpenTabula();
  TVxSysFields* Fields = Ini->Fields();
  // Opening the system loads no system field.
  EXPECT_EQ(Fields->Count(), 0);
  // The first lookup loads only TSZAM, so the count becomes 1.
  EXPECT_EQ(SystemCtrl()->GetFieldDisplayCaption("TSZAM"), "Törzsszám");
  ASSERT_EQ(Fields->Count(), 1);
  TVxSysField* Tszam = Fields->Items(0);
  EXPECT_EQ(Tszam->Code(), 1);
  EXPECT_EQ(Tszam->Name(), "Tszam");  // MEZOK.INI, not the later NYMEZOK.INI
  EXPECT_EQ(Tszam->DisplayMask(), "(&\"99999\"&)");  // a system field: wrapped
  // Evaluating removes the wrapping that a system field's mask carries.
  EXPECT_EQ(Tszam->EvalDisplayMask(), "99999");
  EXPECT_EQ(Tszam->EvalDefaultValue(), "0");
  EXPECT_EQ(Tszam->EvalReportCaption(), "Törzsszám");  // no "Lst Nev": the display caption

  EXPECT_TRUE(SystemCtrl()->GetFieldHidden("NEV"));  // Flag=.F.
  EXPECT_EQ(SystemCtrl()->GetFieldReportCaption("NEV"), "Dolgozó neve");
  EXPECT_EQ(SystemCtrl()->GetFieldDisplayCaption("KOD"), "Kod");
  EXPECT_EQ(SystemCtrl()->GetFieldReportCaption("KOD"), "Kod lista");
  // KOD exists but has no size: the lookup gives 0 and raises nothing, unlike a missing field.
  EXPECT_EQ(SystemCtrl()->GetFieldSize("KOD"), 0);
  EXPECT_EQ(SystemCtrl()->GetFieldDisplayCaption("EAZON"), "Mezőazonosító");
  // The ($NAME.LEN$) form evaluates to the size of the named system field.
  EXPECT_EQ(SystemCtrl()->Evaluate(Variant("($TSZAM.LEN$)")), Variant(5));

  // A missing field raises, with its upper-case name in the message; FieldExists then answers
  // false without raising.
  EXPECT_EQ(RaisedMessage([&] { SystemCtrl()->GetFieldSize("NINCS"); }), "Nincs meg a NINCS mező az installban");
  EXPECT_FALSE(SystemCtrl()->FieldExists("NINCS"));
  // Four fields were loaded by the lookups above, TSZAM, NEV, KOD and EAZON; the failed lookup
  // adds none.
  EXPECT_EQ(Fields->Count(), 4);
}

TEST_F(SystemIniTest, ASystemWithoutMainFile) {
  OpenTabula("C:\\KIS\\KIS.INI");
  EXPECT_EQ(Ini->MainIni(), "");
  // Without a main file there is a single year, and it is current at index 0.
  ASSERT_EQ(Ini->Years()->Count(), 1);
  EXPECT_EQ(Ini->Years()->Items(0)->Ident(), "2024");
  EXPECT_EQ(Ini->GetYearIndex(), 0);
  // No company list, so OpenTabula did not call SetCompanyIndex, and the single company still
  // comes from the system file.
  EXPECT_FALSE(Ini->CompaniesListed());
  EXPECT_FALSE(SystemCtrl()->HasCompanyList());
  ASSERT_EQ(Ini->Companies()->Count(), 1);
  EXPECT_EQ(Ini->Companies()->Items(0)->Name(), "Egyedül Kft.");
  EXPECT_EQ(Ini->Companies()->Items(0)->City(), "Eger");
  // The Omnix folder beside the system file.
  ASSERT_EQ(Ini->Tables()->Count(), 1);
  EXPECT_EQ(Ini->Tables()->Items(0)->Attach(), "C:\\KIS\\TABLA.DBF");
}

TEST_F(SystemIniTest, AMissingSystemFileIsReportedAndReadsEmpty) {
  OpenTabula("C:\\NINCS\\BER.INI");
  std::vector<TPromptRequest> Requests = Prompts.Requests();
  // The missing file raises an error prompt, yet the open goes on with an empty state.
  ASSERT_FALSE(Requests.empty());
  EXPECT_EQ(Requests[0].Text, "A C:\\NINCS\\BER.INI ini file nem létezik !");
  EXPECT_EQ(Requests[0].DlgType, mtError);
  ASSERT_EQ(Ini->Databases()->Count(), 1);
  // A single database with an empty ident remains, there are no tables, and every logical name
  // fails.
  EXPECT_EQ(Ini->Databases()->Items(0)->Ident(), "");
  EXPECT_EQ(Ini->Tables()->Count(), 0);
  EXPECT_EQ(RaisedMessage([&] { Table("TulDat"); }), "Nem azonosítható logikai név (TulDat)");
}

TEST_F(SystemIniTest, HandsOutTheBdeDatasets) {
  OpenTabula();
  std::unique_ptr<TDataSet> Query(Ini->CreateQuery());
  EXPECT_EQ(Query->ClassName(), "TVxBdeQuery");
  TClass Class = nullptr;
  // Class names are matched regardless of case.
  Ini->GetDataSetClass("tvxsystable", Class);
  EXPECT_EQ(Class, TVxBdeTable::StaticClass());
  Ini->GetDataSetClass("TVxSysQuery", Class);
  EXPECT_EQ(Class, TVxBdeQuery::StaticClass());
  // Class is reset first, so a class left over from the previous call cannot pass the check for an
  // unknown name.
  Class = nullptr;
  Ini->GetDataSetClass("TOther", Class);
  EXPECT_EQ(Class, nullptr);
  std::unique_ptr<TDataSet> Table(Ini->CreateTable());
  // CreateTable gives a plain TTable, while CreateQuery gives the Bde query class.
  EXPECT_EQ(Table->ClassName(), "TTable");
  // Only a table can be copied.
  EXPECT_THROW(Ini->CopyTable(Query.get(), "C:\\X.DBF", nullptr, nullptr), EInvalidCast);
  // Both shared datasets are available once the system is open.
  EXPECT_NE(Ini->GetTable(), nullptr);
  EXPECT_NE(Ini->GetQuery(), nullptr);
}

}  // namespace
}  // namespace vx::testing
