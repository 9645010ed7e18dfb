// The system controller and its systems: start-up, the current system, the
// change protocol of selections, reloads, login and close, database error
// texts, and the services of the core that the start-up connects.

#include "core/Expression.h"
#include "core/MessageTable.h"
#include "core/Picture.h"
#include "core/SysErrors.h"
#include "testing/core/DictionaryTestSupport.h"

namespace vx::testing {
namespace {

using SystemCtrlTest = DictionaryTest;

// The fixture's controller holds one current system, with a comma as the decimal separator and a
// space as the thousand separator.
TEST_F(SystemCtrlTest, StartsWithOneEmptySystemAndStopsCleanly) {
  EXPECT_EQ(SystemCtrl()->Count(), 1);
  EXPECT_EQ(SystemCtrl()->CurrentIndex(), 0);
  EXPECT_NE(SystemCtrl()->Expression(), nullptr);
  EXPECT_EQ(SystemCtrl()->DecimalSeparator(), ',');
  EXPECT_EQ(SystemCtrl()->ThousandSeparator(), ' ');
  // A second start while one is running throws.
  EXPECT_THROW(StartSystemCtrl(), Exception);
  // Stopping clears both the controller and the link list, and a further stop does nothing.
  StopSystemCtrl();
  EXPECT_EQ(SystemCtrl(), nullptr);
  EXPECT_EQ(SystemLinks(), nullptr);
  StopSystemCtrl();  // nothing to stop
  StartSystemCtrl();
  EXPECT_EQ(SystemCtrl()->Count(), 1);
}

// Adding a system leaves the current one in place.
TEST_F(SystemCtrlTest, TheCurrentSystemFollowsAddingAndDeleting) {
  TSystemCtrl* Ctrl = SystemCtrl();
  TSystemCtrlItem* First = Ctrl->CurrentSystem();
  auto* Second = Ctrl->AddSystem(new TSystemCtrlItem);
  auto* Third = Ctrl->AddSystem(new TSystemCtrlItem);
  EXPECT_EQ(Ctrl->CurrentSystem(), First);
  // Deleting the current system makes the last one left, Third, current.
  Ctrl->Delete(0);
  EXPECT_EQ(Ctrl->CurrentSystem(), Third);  // the last one left
  Ctrl->Delete(0);                           // Second, not current
  EXPECT_EQ(Ctrl->CurrentSystem(), Third);
  (void)Second;
  // Deleting the last system leaves nothing current and the index at -1.
  Ctrl->Delete(0);
  EXPECT_EQ(Ctrl->CurrentSystem(), nullptr);
  EXPECT_EQ(Ctrl->CurrentIndex(), -1);
  // Without a system: nothing to set, nothing current, a clear error for the rest.
  Ctrl->SetSystemFile("C:\\BER.INI");
  EXPECT_EQ(Ctrl->CurrentCompany(), nullptr);
  EXPECT_EQ(Ctrl->CurrentDatabase(), nullptr);
  EXPECT_EQ(Ctrl->GetCompanyIdent(), "");
  EXPECT_FALSE(Ctrl->IsOpen());
  // Calls that need a system raise the same no-current-system text.
  EXPECT_EQ(RaisedMessage([&] { Ctrl->Evaluate(Variant("x")); }), "Nincs aktuális rendszer");
  EXPECT_EQ(RaisedMessage([&] { Ctrl->GetTableFileName("NYVANY"); }), "Nincs aktuális rendszer");
  // A system added to an empty controller becomes current.
  auto* Fresh = Ctrl->AddSystem(new TSystemCtrlItem);
  EXPECT_EQ(Ctrl->CurrentSystem(), Fresh);
}

// All hears every system while Other hears only the second one. Selecting index 0, even though it
// is already current, tells All this full sequence of codes and asks nothing.
TEST_F(SystemCtrlTest, SwitchingTheCurrentSystemTellsTheLinksWithoutAsking) {
  TRecordingLink All;
  TRecordingLink Other(SystemCtrl()->AddSystem(new TSystemCtrlItem));
  SystemCtrl()->SetCurrentIndex(0);
  std::vector<int> Codes = {4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 19, 20, 17, 18,
                            21, 22, 23, 24, 25, 26, 28, 27, 29, 30, 31, 36, 37, 38, 40, 41};
  EXPECT_EQ(All.Told, Codes);
  EXPECT_TRUE(All.Asked.empty());
  EXPECT_TRUE(Other.Told.empty());
  // Selecting no system sends the same number of codes again.
  SystemCtrl()->SetCurrentIndex(-1);
  EXPECT_EQ(All.Told.size(), 2 * Codes.size());
  // An index past the end throws.
  EXPECT_THROW(SystemCtrl()->SetCurrentIndex(5), Exception);
}

// A listener that throws from OnChange or OnQueryChange is skipped, so later links are still told
// and Allow keeps its value; an exception from OnBeginReload escapes ReloadLists.
TEST_F(SystemCtrlTest, LinksSwallowChangeErrorsButNotReloadErrors) {
  TSystemLink Failing;
  Failing.OnChange = [](uint8_t) { throw Exception("listener"); };
  Failing.OnQueryChange = [](uint8_t, bool&) { throw Exception("listener"); };
  Failing.OnBeginReload = [] { throw Exception("reload listener"); };
  SystemLinks()->Add(&Failing);
  TRecordingLink After;
  System().SetCompanyName("Alfa");
  EXPECT_EQ(After.Told, (std::vector<int>{23}));
  bool Allow = true;
  SystemLinks()->QueryChange(&System(), 25, Allow);
  EXPECT_TRUE(Allow);
  EXPECT_EQ(RaisedMessage([&] { System().ReloadLists(); }), "reload listener");
}

// A system that becomes active on login and can refuse or fail on cue.
class TActiveSystem : public TSystemCtrlItem {
 public:
  // Set by the open and close hooks and reported by IsActive.
  bool Active = false;
  bool FailYearChange = false;
  bool IsActive() const override { return Active; }
  // The base is called first, so the links are told the code even when the change then fails here.
  void Changed(uint8_t Code) override {
    TSystemCtrlItem::Changed(Code);
    if (Code == 29 && FailYearChange) throw Exception("year files missing");
    if (Code == 30 && CompanyCode() == 99) throw Exception("company files missing");
  }

 protected:
  void OpenHook() override { Active = true; }
  void CloseHook() override { Active = false; }
};

// Login asks once with 0 and then tells this sequence, ending with 0.
TEST_F(SystemCtrlTest, LoginAndCloseSendTheirCodes) {
  auto* Item = new TActiveSystem;
  SystemCtrl()->AddSystem(Item);
  TRecordingLink Link(Item);
  Item->Login("admin", "");
  EXPECT_EQ(Link.Asked, (std::vector<int>{0}));
  EXPECT_EQ(Link.Told, (std::vector<int>{1, 36, 38, 17, 15, 19, 13, 11, 0}));
  EXPECT_EQ(Item->UserName(), "admin");

  // Choosing another database closes the system first; a refused close stops it.
  Item->Databases()->Add();
  Item->Databases()->Add();
  // The link refuses code 2, so the new database is not chosen: the index stays -1 and the system
  // stays open.
  Link.Refuse = {2};
  Item->SetDatabaseIndex(1);
  EXPECT_EQ(Item->DatabaseIndex(), -1);
  EXPECT_TRUE(Item->IsActive());
  Link.Refuse = {};
  Link.Told.clear();
  // Without the refusal the system closes first, then takes index 1, telling 2 and then 25.
  Item->SetDatabaseIndex(1);
  EXPECT_EQ(Item->DatabaseIndex(), 1);
  EXPECT_FALSE(Item->IsActive());
  EXPECT_EQ(Link.Told, (std::vector<int>{2, 25}));
  EXPECT_EQ(SystemCtrl()->CurrentDatabase(), nullptr);  // Item is not the current system
}

// This loader adds Count years with codes 10, 11 and so on; a reload then makes the last year
// current.
TEST_F(SystemCtrlTest, ReloadsChooseTheirCurrentEntries) {
  struct TYears : TSystemCtrlItem {
    int Count = 0;
    void LoadYears() override {
      for (int i = 0; i < Count; ++i) Years()->Add()->SetCode(10 + i);
    }
  };
  auto* Item = new TYears;
  SystemCtrl()->AddSystem(Item);
  Item->Databases()->Add();
  // A database is selected before the reloads.
  Item->SetDatabaseIndex(0);
  Item->Count = 3;
  Item->ReloadYears();
  // Three years (10, 11, 12) leave the last, code 12 at index 2, current.
  EXPECT_EQ(Item->YearCode(), 12);
  EXPECT_EQ(Item->GetYearIndex(), 2);
  Item->Count = 0;
  Item->ReloadYears();
  // An empty reload leaves code 0 and index -1.
  EXPECT_EQ(Item->YearCode(), 0);
  EXPECT_EQ(Item->GetYearIndex(), -1);

  // Modules and companies: the first entry, none for an empty list.
  Item->Moduls()->Add()->SetCode(4);  // outside a reload: a list holds what it is given
  Item->ReloadModuls();                // the base loads no module
  EXPECT_EQ(Item->GetModulIndex(), -1);
  EXPECT_EQ(Item->GetModulIdent(), "");

  // Databases: none without a system file; the previous one stays current.
  Item->ReloadDatabases();
  EXPECT_EQ(Item->DatabaseIndex(), -1);
}

// Each failed change puts back the previous value: the year through a second 29, the company
// through its earlier code.
TEST_F(SystemCtrlTest, YearAndCompanyChangesRestoreTheOldOneOnFailure) {
  auto* Item = new TActiveSystem;
  SystemCtrl()->AddSystem(Item);
  SystemCtrl()->SetCurrentIndex(1);
  Item->SetYear(5);
  EXPECT_EQ(Item->YearCode(), 5);
  Item->FailYearChange = true;
  TRecordingLink YearLink(Item);
  EXPECT_EQ(RaisedMessage([&] { Item->SetYear(6); }), "year files missing");
  EXPECT_EQ(Item->YearCode(), 5);
  EXPECT_EQ(YearLink.Told, (std::vector<int>{29, 29}));  // the change, then its taking back

  TVxSysCompany* Company = Item->Companies()->Add();
  Company->SetCode(1);
  Company->SetName("Alfa Kft.");
  Company->SetCity("Győr");
  TRecordingLink Link(Item);
  // Choosing company 1 copies its name and city into the system and tells 30, 23 and 24.
  Item->SetCompany(1);
  EXPECT_EQ(Item->CompanyName(), "Alfa Kft.");
  EXPECT_EQ(Item->CompanyCity(), "Győr");
  EXPECT_EQ(Link.Told, (std::vector<int>{30, 23, 24}));
  EXPECT_EQ(SystemCtrl()->CurrentCompany(), Company);
  // Code 99 fails inside Changed(30), and the code returns to 1.
  EXPECT_EQ(RaisedMessage([&] { Item->SetCompany(99); }), "company files missing");
  EXPECT_EQ(Item->CompanyCode(), 1);
  // A link refusing 30 keeps company 1.
  Link.Refuse = {30};
  Item->SetCompany(2);
  EXPECT_EQ(Item->CompanyCode(), 1);
  // With AllowCompanyChange off, the change is dropped without asking the links.
  Item->AllowCompanyChange = false;
  Link.Refuse = {};
  Item->SetCompany(2);
  EXPECT_EQ(Item->CompanyCode(), 1);
}

// Each case runs through ProcessText, which rewrites the message line by line, ending each line
// with CRLF, and records field errors in Errors.
TEST_F(SystemCtrlTest, ProcessTextCutsMarkersAndCollectsFieldErrors) {
  AddCaption("ErrKod", 1, "A kód hibás");
  struct Case {
    const char* Message;
    const char* Result;
    int Entries;
    const char* Table;
    const char* Field;
    const char* Text;
  } Cases[] = {
      {"Hibás érték$Field:NEV$Table:PARTNER", "Hibás érték\r\n", 1, "PARTNER", "NEV", "Hibás érték"},
      {"Hibás érték$Table:PARTNER$Field:NEV", "Hibás érték\r\n", 1, "PARTNER$Field:NEV", "", "Hibás érték"},
      {"a$field:X\r\nb$FIELD:nev$FIELD:NEV", "a\r\nb$FIELD:nev\r\n", 2, "", "NEV", "b$FIELD:nev"},
      {"x$Field:NEV\ny$Field:NEV", "x\r\ny\r\n", 1, "", "NEV", "x\r\ny"},
      {"ErrKod$Field:KOD", "A kód hibás\r\n", 1, "", "KOD", "A kód hibás"},
      {"Összeg: (&1+1&)", "Összeg: 2\r\n", 0, "", "", ""},
      {"Rossz (#NOPARM#) szöveg", "Rossz (#NOPARM#) szöveg\r\n", 0, "", "", ""},
      {"", "", 0, "", "", ""},
  };
  for (const Case& C : Cases) {
    Exception E(C.Message);
    SystemCtrl()->ProcessText(E);
    EXPECT_EQ(E.Message(), C.Result) << C.Message;
    // The entry count equals each case's own count, so every call starts the error list afresh.
    TSysErrors* Errors = SystemCtrl()->Errors();
    ASSERT_EQ(Errors->Count(), C.Entries) << C.Message;
    if (C.Entries == 0) continue;
    TSysErrorItem* Item = Errors->Items(C.Entries - 1);
    EXPECT_EQ(Item->Table, C.Table) << C.Message;
    EXPECT_EQ(Item->Field, C.Field) << C.Message;
    EXPECT_EQ(Item->Text, C.Text) << C.Message;
  }
}

TEST_F(SystemCtrlTest, ConnectsTheCoresServicesToTheDictionary) {
  // Message texts: a caption with the key's ident rewords the row unless empty.
  EXPECT_EQ(GetMessageText(387), "Segítség");
  TVxSysCaption* Help = AddCaption("SysHelpButton", 900, "Súgó");
  EXPECT_EQ(GetMessageText(387), "Súgó");
  Help->SetText("");
  EXPECT_EQ(GetMessageText(387), "Segítség");

  // The formats of pictures and dates.
  TSystemFormats Formats = CurrentSystemFormats();
  EXPECT_EQ(Formats.DateFormat, "yyyy.MM.dd");
  EXPECT_EQ(Formats.TimeFormat, "hh.mm.ss");
  EXPECT_EQ(Formats.DateTimeFormat, "yyyy.MM.dd hh:mm.ss");

  // The expression language's dictionary built-ins.
  AddParm("P", "(#Q#)!");
  AddParm("Q", 7);
  TVxExpression Expression;
  Variant V;
  Expression.EvaluateToVariant("SYSPARMSTRING(\"P\")", V);
  EXPECT_EQ(V, Variant("7!"));
  Expression.EvaluateToVariant("SYSVALUE(\"(#Q#)\")", V);
  EXPECT_EQ(V, Variant(7));
  // No prompt request was recorded during any of this.
  EXPECT_TRUE(Prompts.Requests().empty());
}

}  // namespace
}  // namespace vx::testing
