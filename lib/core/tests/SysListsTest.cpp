// The dictionary's lists and entries: searching, loading on demand, not-found
// texts, change notification and the caption texts with their re-entry guard.

#include "core/FormOpener.h"
#include "core/SysErrors.h"
#include "core/VxStringList.h"
#include "rtl/ClassRegistry.h"
#include "rtl/StringList.h"
#include "testing/core/DictionaryTestSupport.h"

namespace vx::testing {
namespace {

using SysListsTest = DictionaryTest;

// Lookups search from the last entry back and fold only ASCII letters: "Abc" matches "ABC" and
// "abc" and finds index 1, while "áb" does not match "ÁB". On an empty list FindByCode answers -1,
// and CodeOf(-1) answers 0.
TEST_F(SysListsTest, SearchesFromTheLastEntryAndFoldsOnlyAsciiLetters) {
  TVxSysModulList* Moduls = System().Moduls();
  EXPECT_EQ(Moduls->FindByCode(0), -1);
  EXPECT_EQ(Moduls->CodeOf(-1), 0);
  TVxSysModul* First = Moduls->Add();
  First->SetIdent("ABC");
  TVxSysModul* Second = Moduls->Add();
  Second->SetIdent("abc");
  TVxSysModul* Accented = Moduls->Add();
  Accented->SetIdent("ÁB");
  Accented->SetCode(7);
  EXPECT_EQ(Moduls->FindByIdent("Abc"), 1);
  EXPECT_EQ(Moduls->FindByIdent("áb"), -1);
  EXPECT_EQ(Moduls->FindByIdent("ÁB"), 2);
  EXPECT_EQ(Moduls->FindByCode(0), 1);  // two entries with code 0: the later one
  EXPECT_EQ(Moduls->FindByCode(7), 2);
  EXPECT_EQ(Moduls->CodeOf(2), 7);
}

// GetNames replaces whatever the target held ("old line" is gone) and writes one line per entry;
// an entry without a name gives " ", so line numbers stay aligned with entries.
TEST_F(SysListsTest, GetNamesKeepsOneLinePerEntry) {
  TVxSysCompanyList* Companies = System().Companies();
  Companies->Add()->SetName("Alfa Kft.");
  Companies->Add();
  TStringList Names;
  Names.Add("old line");
  Companies->GetNames(&Names);
  ASSERT_EQ(Names.Count(), 2);
  EXPECT_EQ(Names.Strings(0), "Alfa Kft.");
  EXPECT_EQ(Names.Strings(1), " ");
}

// Each list raises its own not-found text, with the missing ident or code in it.
TEST_F(SysListsTest, MissingEntriesRaiseTheirListsTexts) {
  struct Case {
    const char* What;
    std::function<void()> Call;
    const char* Message;
  } Cases[] = {
      {"year by code", [&] { System().Years()->ItemByCode(7); }, "A 7 év nincs az installációban"},
      {"parameter", [&] { System().Parms()->ParmByIdent("X"); }, "Nem létező paraméter (X)"},
      {"caption", [&] { System().Captions()->CaptionByIdent("CIM"); }, "A CIM felirat nem található"},
      {"form", [&] { System().Forms()->FormByIdent("F1"); }, "A F1 form nincs az installációban"},
      {"field", [&] { System().Fields()->FieldByIdent("NEV"); }, "Nincs meg a NEV mező az installban"},
      {"table", [&] { System().Tables()->ItemByIdent("PARTNER"); }, "A PARTNER table nincs az installációban"},
      {"company", [&] { System().Companies()->ItemByCode(3); }, "Nincs ilyen cég (3)"},
      {"module", [&] { System().Moduls()->ItemByIdent("BER"); }, "Nem létező modul (BER)"},
      {"database", [&] { System().Databases()->ItemByIdent("D"); }, "A D database nincs az installációban"},
  };
  for (const Case& C : Cases) EXPECT_EQ(RaisedMessage(C.Call), C.Message) << C.What;
  // The finders answer nothing instead.
  EXPECT_EQ(System().Parms()->FindByIdentOrLoad("X"), nullptr);
  EXPECT_EQ(System().Tables()->FindTable("PARTNER"), nullptr);
  // FindField answers nullptr when the table is missing, without raising.
  EXPECT_EQ(System().Tables()->FindField("PARTNER", "NEV"), nullptr);
}

// A system that loads parameters on demand and counts the entry hooks.
class TLoadingSystem : public TSystemCtrlItem {
 public:
  // Counts every call of the loader, failed ones included.
  int ParmLoads = 0;
  int FieldHooks = 0;
  int CompanyHooks = 0;
  bool FailLoad = false;
  // Only the ident "LOADED" is created; nullptr tells the list that no such entry exists.
  TSysCustomItem* LoadParmByIdent(TSysCustomList* List, const std::string& Ident) override {
    ++ParmLoads;
    if (FailLoad) throw Exception("load failed");
    if (Ident != "LOADED") return nullptr;
    auto* Parm = static_cast<TVxSysParm*>(List->Add());
    Parm->SetIdent(Ident);  // while loading: no notification
    Parm->SetValue(42);
    return Parm;
  }
  void FieldChanged(TSysCustomItem*) override { ++FieldHooks; }
  void CompanyChanged(TSysCustomItem*) override { ++CompanyHooks; }
  // Used by Companies()->Reload, which fills the list with this single entry.
  void LoadCompanies() override { Companies()->Add()->SetName("Loaded"); }
};

// The new system becomes index 1 and is made current; its parameter list calls the loader only for
// idents it does not already hold.
TEST_F(SysListsTest, LoadsMissingEntriesOnDemandWithoutNotifying) {
  auto* Loading = new TLoadingSystem;
  SystemCtrl()->AddSystem(Loading);
  SystemCtrl()->SetCurrentIndex(1);
  TRecordingLink Link;
  EXPECT_EQ(Loading->GetParamFloat("LOADED"), 42.0L);
  EXPECT_EQ(Loading->ParmLoads, 1);
  EXPECT_EQ(Loading->GetParamFloat("LOADED"), 42.0L);
  EXPECT_EQ(Loading->ParmLoads, 1);  // found now
  // An unknown ident calls the loader again (count 2) and, when it returns nullptr, raises the
  // usual not-found text.
  EXPECT_EQ(RaisedMessage([&] { Loading->Parms()->ParmByIdent("OTHER"); }), "Nem létező paraméter (OTHER)");
  EXPECT_EQ(Loading->ParmLoads, 2);
  Loading->FailLoad = true;
  // The loader's own exception passes through unchanged, and the list's loading state is reset
  // afterwards.
  EXPECT_EQ(RaisedMessage([&] { Loading->Parms()->ParmByIdent("OTHER"); }), "load failed");
  EXPECT_FALSE(Loading->Parms()->IsLoading());
  // Entries created while loading told the links nothing.
  EXPECT_TRUE(Link.Told.empty());
}

// Setting the same name twice notifies once, so the name and the city give two hooks and two
// codes.
TEST_F(SysListsTest, EntriesNotifyOnlyRealChangesOutsideLoading) {
  auto* Loading = new TLoadingSystem;
  SystemCtrl()->AddSystem(Loading);
  TRecordingLink Link(Loading);
  TVxSysCompany* Company = Loading->Companies()->Add();
  Company->SetName("A");
  Company->SetName("A");
  Company->SetCity("Pécs");
  EXPECT_EQ(Loading->CompanyHooks, 2);
  EXPECT_EQ(Link.Told, (std::vector<int>{10, 10}));

  // A reload fills the list without a word; the database condition holds here.
  Loading->Databases()->Add();
  // A database is selected before the reload; the existing note calls this the database condition.
  Loading->SetDatabaseIndex(0);
  Link.Told.clear();
  // The reload drops the hand-added company and keeps only what LoadCompanies adds, without hooks
  // or codes.
  Loading->Companies()->Reload();
  ASSERT_EQ(Loading->Companies()->Count(), 1);
  EXPECT_EQ(Loading->Companies()->Items(0)->Name(), "Loaded");
  EXPECT_EQ(Loading->CompanyHooks, 2);
  EXPECT_TRUE(Link.Told.empty());

  // Fields of the system notify with 16; fields of a table entry never.
  Loading->Fields()->Add()->SetName("NEV");
  EXPECT_EQ(Loading->FieldHooks, 1);
  EXPECT_EQ(Link.Told, (std::vector<int>{16}));
  TVxSysDataTable* Table = Loading->Tables()->Add();
  Link.Told.clear();
  Table->Fields()->Add()->SetName("NEV");
  // Enabled is a plain member, so assigning it notifies nothing.
  Table->Enabled = false;
  EXPECT_EQ(Loading->FieldHooks, 1);
  EXPECT_TRUE(Link.Told.empty());
  Table->SetFilter("NEV='A'");
  EXPECT_EQ(Link.Told, (std::vector<int>{20}));
}

// A table's ident, name and attach are read from the same values as its first union, index 0. A
// new table is enabled and not reporting.
TEST_F(SysListsTest, TableIdentAndNameReachUnionZero) {
  TVxSysDataTable* Table = AddTable("PARTNER");
  Table->SetName("Partnerek");
  Table->SetAttach("C:\\BER\\PARTNER.DBF");
  TVxSysTableUnion* Union0 = Table->Unions()->Items(0);
  EXPECT_EQ(Union0->Ident(), "PARTNER");
  EXPECT_EQ(Union0->Name(), "Partnerek");
  EXPECT_EQ(Union0->Attach(), "C:\\BER\\PARTNER.DBF");
  EXPECT_TRUE(Table->Enabled);
  EXPECT_FALSE(Table->Reporting());
  AddField(Table->Fields(), "NEV", "Név");
  AddField(Table->Fields(), "nev", "Második");
  // IndexOfField ignores case and, searching from the end, finds the later "nev" at index 1.
  EXPECT_EQ(Table->IndexOfField("Nev"), 1);
  EXPECT_EQ(System().Tables()->FindField("partner", "NEV")->Name(), "Második");
}

TEST_F(SysListsTest, DatabasePathsAndParameterValues) {
  TVxSysDatabase* Database = System().Databases()->Add();
  Database->SetFileName("BER.INI");
  // FullPath adds a backslash only when the directory lacks one, and returns the bare file name
  // when the directory is empty.
  for (const char* Directory : {"C:\\DATA", "C:\\DATA\\"}) {
    Database->SetDirectory(Directory);
    EXPECT_EQ(Database->FullPath(), "C:\\DATA\\BER.INI");
  }
  Database->SetDirectory("");
  EXPECT_EQ(Database->FullPath(), "BER.INI");
  EXPECT_EQ(RaisedMessage([&] { Database->Rename(); }), "Rename utasítás nincs programozva !");
  EXPECT_EQ(RaisedMessage([&] { Database->Clone(); }), "Clone utasítás nincs programozva !");

  // A text that is not a number reads as 0 through AsFloat.
  EXPECT_EQ(AddParm("TEXT", "abc")->AsFloat(), 0.0L);
  EXPECT_EQ(AddParm("NUM", 2.5)->AsFloat(), 2.5L);
  EXPECT_TRUE(AddParm("FLAG", true)->AsBoolean());
  // The text form of 2.5 uses the controller's decimal comma.
  EXPECT_EQ(System().GetParamText("NUM"), "2,5");
}

// Kind is chosen from the Type value in Values regardless of case; an empty or unknown type gives
// 8, and Sql and SQLFILE share 0.
TEST_F(SysListsTest, FormKindsAndCaptions) {
  struct Case {
    const char* Type;
    int Kind;
  } Cases[] = {{"FORM", 7},   {"formfile", 4}, {"Sql", 0},         {"SQLFILE", 0},       {"REPORT", 2},
               {"GENREPORTFILE", 1}, {"BLANK", 3}, {"COMMANDFILE", 5}, {"SQLSCRIPT", 6}, {"", 8}, {"other", 8}};
  auto* Form = static_cast<TVxSysForm*>(System().Forms()->Add());
  for (const Case& C : Cases) {
    // Values are cleared each round so only the current Type line is present.
    Form->Values()->Clear();
    if (*C.Type) Form->Values()->Add(std::string("Type=") + C.Type);
    EXPECT_EQ(Form->Kind(), C.Kind) << C.Type;
  }
  // The last round left Type=other, and only a FORM opens.
  EXPECT_EQ(Form->Open(nullptr), nullptr);  // not a FORM: nothing opens

  Form->SetCaptionCode(5);
  // Unlike a field, a form with a missing caption answers empty instead of raising; its own
  // caption overrides the caption code.
  EXPECT_EQ(Form->GetCaption(), "");  // no caption 5
  AddCaption("CIM5", 5, "Ötödik");
  EXPECT_EQ(Form->GetCaption(), "Ötödik");
  Form->SetCaption("Saját");
  EXPECT_EQ(Form->GetCaption(), "Saját");
}

// Opening a FORM looks up the CLASS value among registered classes, then needs an installed form
// opener.
TEST_F(SysListsTest, OpeningAFormAsksTheLinksAndTheInstalledOpener) {
  auto* Form = static_cast<TVxSysForm*>(System().Forms()->Add());
  Form->Values()->Add("Type=FORM");
  Form->Values()->Add("CLASS=TNoSuchForm");
  EXPECT_EQ(RaisedMessage([&] { Form->Open(nullptr); }), "Class TNoSuchForm not found");
  RegisterClass(TComponent::StaticClass());
  Form->Values()->SetValues("CLASS", "TComponent");
  EXPECT_EQ(RaisedMessage([&] { Form->Open(nullptr); }),
            "OpenFormClass: no user interface is installed to open windows");

  struct TOpener : IFormOpener {
    TComponent Window{nullptr};
    TClass Class = nullptr;
    bool NewInstance = true;
    bool Shown = false;
    TComponent* OpenFormClass(TClass FormClass, TComponent*, bool New) override {
      Class = FormClass;
      NewInstance = New;
      return &Window;
    }
    void ShowForm(TComponent* F) override { Shown = F == &Window; }
    bool IsForm(TComponent*) override { return true; }
    void FreeWindow(TComponent*) override {}
    TFormCloseHandler ReplaceCloseHandler(TComponent*, TFormCloseHandler) override { return {}; }
    void ClearFormEvents(TComponent*) override {}
  } Opener;
  IFormOpener* Old = SetFormOpener(&Opener);
  // The opener receives the registered class with New false, and the window it returns is shown
  // and returned by Open.
  EXPECT_EQ(Form->Open(nullptr), &Opener.Window);
  EXPECT_EQ(Opener.Class, TComponent::StaticClass());
  EXPECT_FALSE(Opener.NewInstance);
  EXPECT_TRUE(Opener.Shown);

  TSystemLink Refusing;
  // A link that clears Allow in OnOpenForm stops the opening: Open returns nullptr and nothing is
  // shown.
  Refusing.OnOpenForm = [](TVxSysForm*, bool& Allow) { Allow = false; };
  SystemLinks()->Add(&Refusing);
  Opener.Shown = false;
  EXPECT_EQ(Form->Open(nullptr), nullptr);
  EXPECT_FALSE(Opener.Shown);
  // The previous opener is put back so it is in place again for what runs next.
  SetFormOpener(Old);
}

TEST_F(SysListsTest, CaptionTextsCutSelfReferenceShort) {
  AddCaption("SELF", 5, "[(%SELF%)]", "short (%SELF%)");
  AddCaption("BYCODE", 6, "<(&SYSCAPTION(6)&)>");
  AddCaption("PLAIN", 7, "Szöveg", "");
  TVxSysCaptions* Captions = System().Captions();
  // The self-reference (%SELF%) is cut short and left as written.
  EXPECT_EQ(Captions->CaptionText("SELF"), "[(%SELF%)]");
  // Each lookup has its own mark: the short text asks the (long) caption once.
  EXPECT_EQ(Captions->ShortCaptionText("SELF"), "short [(%SELF%)]");
  // SYSCAPTION(6) inside caption 6 is cut short to its macro form "(%6%)".
  EXPECT_EQ(Captions->CaptionTextByCode(6), "<(%6%)>");
  EXPECT_EQ(Captions->ShortCaptionTextByCode(7), "Szöveg");  // no short text: the text
  // A blank ident or code 0 answers empty instead of raising.
  EXPECT_EQ(Captions->CaptionText("   "), "");
  EXPECT_EQ(Captions->CaptionTextByCode(0), "");
  // A failed evaluation leaves the caption usable.
  AddCaption("BAD", 8, "(#NOPARM#)");
  EXPECT_EQ(RaisedMessage([&] { Captions->CaptionText("BAD"); }), "Nem létező paraméter (NOPARM)");
  AddParm("NOPARM", "most van");
  // The same caption now resolves (#NOPARM#) to the new parameter's value.
  EXPECT_EQ(Captions->CaptionText("BAD"), "most van");
}

// IndexOfField ignores case and returns the later of two matches; FindByField answers nullptr for
// a field without an entry.
TEST_F(SysListsTest, ErrorListFindsTheLastEntryOfAField) {
  TSysErrors Errors;
  Errors.Add()->Field = "NEV";
  Errors.Add()->Field = "nev";
  EXPECT_EQ(Errors.IndexOfField("Nev"), 1);
  EXPECT_EQ(Errors.FindByField("CIM"), nullptr);
}

}  // namespace
}  // namespace vx::testing
