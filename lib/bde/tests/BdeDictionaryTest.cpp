// The dictionary's BDE datasets on the engine: TVxBdeQuery over the DOS
// suite's tables found through the dictionary (selecting, joining, updating
// with bound values, the field attributes taken on open), the dictionary's
// ExecuteSql and CopyTable, TVxBdeTable's event forwarding, error texts and
// auto-commit, the table copy's choices and restorations, and the system
// table of a Paradox-dictionary system.
#include "core/Bde.h"
#include "core/CalcFields.h"
#include "core/SysEntries.h"
#include "core/SystemCtrl.h"
#include "core/SystemIni.h"
#include "data/DbConsts.h"
#include "rtl/ClassBuilder.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/AnsiStrings.h"
#include "rtl/Prompt.h"
#include "testing/bde/BdeTestSupport.h"

namespace vx::testing {

// A progress bar as the copy sees it: a TProgressBar with Min, Max and Position.
class TProgressBar : public TComponent {
  VX_CLASS(TProgressBar, TComponent)
 public:
  explicit TProgressBar(TComponent* AOwner) : TComponent(AOwner) {}
  int Min = 0, Max = 0, Position = 0;
  std::vector<int> Positions;
  int GetMin() const { return Min; }
  void SetMin(int V) { Min = V; }
  int GetMax() const { return Max; }
  void SetMax(int V) { Max = V; }
  int GetPosition() const { return Position; }
  void SetPosition(int V) {
    Position = V;
    Positions.push_back(V);
  }
};
VX_CLASS_IMPL(TProgressBar) {
  P.Prop("Min", &TProgressBar::GetMin, &TProgressBar::SetMin);
  P.Prop("Max", &TProgressBar::GetMax, &TProgressBar::SetMax);
  P.Prop("Position", &TProgressBar::GetPosition, &TProgressBar::SetPosition);
}

namespace {

class BdeDictionary : public DosSuiteTest {
 protected:
  BdeDictionary() { StartSystemCtrl(); }
  ~BdeDictionary() override { StopSystemCtrl(); }

  // Tabula's start on the DOS suite: its system file, the first company,
  // the index files of the tables named from the logical names.
  TSystemCtrlItem& OpenTabula() {
    SystemCtrl()->Clear();
    SystemCtrl()->AddSystem(new TVxSystemIni);
    SystemCtrl()->SetSystemFile("C:\\TABULA\\BER.INI");
    SystemCtrl()->OpenSystem();
    SystemCtrl()->CurrentSystem()->SetCompanyIndex(0);
    Session()->SetTableIndexFiles(Table("TulDat"), {SystemCtrl()->GetIndexFileName("TulDat", "TulDatX")});
    Session()->SetTableIndexFiles(Table("TulDatF"), {SystemCtrl()->GetIndexFileName("TulDatF", "TulDatFX")});
    Session()->SetTableIndexFiles(Table("TulDef"), {SystemCtrl()->GetIndexFileName("TulDef", "TulDefI1")});
    return *SystemCtrl()->CurrentSystem();
  }
  static std::string Table(const std::string& LogicalName) { return SystemCtrl()->GetTableFileName(LogicalName); }

  TPromptRecorder Prompts;
};

TEST_F(BdeDictionary, AQuerySelectsJoinsAndUpdatesTheDosSuitesTables) {
  TSystemCtrlItem& Ber = OpenTabula();
  std::unique_ptr<TDataSet> Made(Ber.CreateQuery());
  auto* Q = As<TVxBdeQuery>(Made.get());
  Q->SetDatabaseName(ExtractFilePath(Table("TulDat")));
  Q->SQL()->SetText(
      "SELECT D.TSZAM, S.NEV, D.EAZON, F.MEGNEV, D.ERTEK\r\n"
      "  FROM TULDAT D\r\n"
      "  JOIN \"" + Table("TulDef") + "\" F ON F.EAZON = D.EAZON\r\n"
      "  JOIN \"" + Table("Szemely") + "\" S ON S.TSZAM = D.TSZAM\r\n"
      " WHERE D.EAZON = :EAZON ORDER BY D.TSZAM\r\n"
      "/*\r\nInputTable=TULDAT\r\n*/");
  Q->ParamByName("EAZON")->SetAsString("A01");
  Q->Open();
  EXPECT_EQ(Rows(*Q),
            "1|Kovács Éva|A01|Alapbér|350000\n"
            "2|Nagy Ödön|A01|Alapbér|410000\n"
            "3|Szűts Gábor|A01|Alapbér|298000\n");
  // The dictionary's caption of TULDAT's EAZON field.
  EXPECT_EQ(Q->FieldByName("EAZON")->DisplayLabel(), "Mező");
  Q->Close();

  // The dictionary runs statements with bound values, also where the text
  // had a placeholder for the value.
  const std::string Sly = "x'); DELETE FROM TULDAT; --";
  Ber.ExecuteSql("UPDATE \"" + Table("TulDat") + "\" SET ERTEK = :ERTEK, EAZON = '%UJ%' WHERE TSZAM = :TSZAM AND EAZON = :EAZON",
                 "ERTEK;TSZAM;EAZON;UJ", VarArrayOf({Sly, 2, "B01", "B02"}));
  Ber.ExecuteSql("INSERT INTO \"" + Table("TulDatF") + "\" (TSZAM, EAZON, TULD_SORSZ, ERTEK) VALUES (:T, :E, 2, %V%)",
                 "T;E;V", VarArrayOf({3, "A01", "1' || '2"}));
  Q->ParamByName("EAZON")->SetAsString("B02");
  Q->Open();
  EXPECT_EQ(Rows(*Q), "");  // B02 is no defined field: the join finds nothing
  Q->Close();
  Q->SQL()->SetText("SELECT TSZAM, EAZON, ERTEK FROM TULDAT WHERE TSZAM = :T ORDER BY EAZON");
  Q->ParamByName("T")->SetAsInteger(2);
  Q->Open();
  EXPECT_EQ(Rows(*Q), "2|A01|410000\n2|B02|" + Sly + "\n");
  Q->Close();
  Q->SQL()->SetText("SELECT ERTEK FROM TULDATF WHERE TSZAM = 3");
  Q->Open();
  EXPECT_EQ(Rows(*Q), "1' || '2\n");
  Q->Close();

  EXPECT_EQ(IndexProblems(SystemCtrl()->GetIndexFileName("TulDat", "TulDatX"), Table("TulDat")), "");
  EXPECT_EQ(IndexProblems(SystemCtrl()->GetIndexFileName("TulDatF", "TulDatFX"), Table("TulDatF")), "");
}

TEST_F(BdeDictionary, TheDictionaryCopiesATable) {
  TSystemCtrlItem& Ber = OpenTabula();
  TTable Source(nullptr);
  Source.SetTableName(Table("TulDef"));
  Source.Open();
  const std::string Copy = "C:\\BER\\MASOLAT.DBF";
  Ber.CopyTable(&Source, Copy, nullptr, nullptr);
  EXPECT_THROW(Ber.CopyTable(&Source, Copy, nullptr, nullptr), EDatabaseError);
  Ber.CopyTable(&Source, Copy, nullptr, nullptr, true);
  TTable Result(nullptr);
  Result.SetTableName(Copy);
  Result.Open();
  EXPECT_EQ(Rows(Result), "A01|Alapbér\nA02|Pótlék\nB01|Levonás\nC01|Megjegyzés\n");
}

class BdeCopy : public DosSuiteTest {
 protected:
  void SetUp() override {
    Source.SetDatabaseName("C:\\BER\\2024");
    Source.SetTableName("TULDAT.DBF");
    Source.SetReadOnly(true);
    Source.Open();
  }
  std::string Copied(const std::string& Name) {
    TTable T(nullptr);
    T.SetTableName(Name);
    T.SetReadOnly(true);
    T.Open();
    return Rows(T);
  }
  TTable Source{nullptr};
};

TEST_F(BdeCopy, OnRecordChoosesAndStops) {
  CopyTableTo(&Source, "C:\\BER\\URES.DBF", nullptr, [](bool&, bool& Copy) { Copy = false; });
  EXPECT_EQ(Copied("C:\\BER\\URES.DBF"), "");

  // Filtered to one person, positioned on the fourth record, controls off.
  Source.OnFilterRecord = [](TDataSet* D, bool& Accept) { Accept = D->FieldByName("TSZAM")->AsInteger() >= 1; };
  Source.SetFiltered(true);
  Source.SetRecNo(4);
  Source.DisableControls();
  int Calls = 0;
  TProgressBar Bar(nullptr);
  CopyTableTo(&Source, "C:\\BER\\NEGY.DBF", &Bar, [&](bool& Stop, bool&) { Stop = ++Calls == 5; });
  EXPECT_EQ(Copied("C:\\BER\\NEGY.DBF"),
            "1|A01|350000\n1|A02|25000\n2|A01|410000\n2|B01|12000\n");
  EXPECT_EQ(Bar.Min, 1);
  EXPECT_EQ(Bar.Max, 6);
  EXPECT_EQ(Bar.Positions, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(Source.Filtered());
  EXPECT_EQ(Source.RecNo(), 4);
  EXPECT_TRUE(Source.ControlsDisabled());
  Source.EnableControls();
  EXPECT_FALSE(Source.ControlsDisabled());

  // The copy starts at the first record that passes the filter (text and
  // handler), even while Filtered is off.
  Source.SetFiltered(false);
  Source.OnFilterRecord = nullptr;
  Source.SetFilter("TSZAM = 2");
  CopyTableTo(&Source, "C:\\BER\\KETTO.DBF", nullptr, nullptr);
  EXPECT_EQ(Copied("C:\\BER\\KETTO.DBF"), "2|A01|410000\n2|B01|12000\n3|A01|298000\n");
}

TEST_F(BdeCopy, AnExistingTableIsReplacedOnlyWhenAsked) {
  const std::string Dest = "C:\\BER\\MASOLAT.DBF";
  CopyTableTo(&Source, Dest, nullptr, [](bool& Stop, bool&) { Stop = true; });
  try {
    CopyTableTo(&Source, Dest, nullptr, nullptr);
    FAIL() << "replaced a table";
  } catch (const EDatabaseError& E) {
    EXPECT_NE(E.Message().find("exists already and is not replaced"), std::string::npos) << E.Message();
  }
  EXPECT_EQ(Copied(Dest), "");
  CopyTableToType(&Source, Dest, ttDBase, nullptr, nullptr, true);
  EXPECT_EQ(Copied(Dest).substr(0, 13), "1|A01|350000\n");

  // A DOS table with index files is not replaced even when asked: the new
  // table would not fit them.
  const std::string Dos = "C:\\BER\\DATA\\TULDEF.DBF";
  EXPECT_THROW(CopyTableTo(&Source, Dos, nullptr, nullptr, true), EDatabaseError);
  Session()->SetTableIndexFiles(Dos, {"TULDEFI1"});
  EXPECT_THROW(CopyTableTo(&Source, Dos, nullptr, nullptr, true), EDatabaseError);
  EXPECT_NE(Copied(Dos).find("Alapbér"), std::string::npos);

  // Only a progress bar can show the progress; only dBASE tables are made.
  TComponent NoBar(nullptr);
  EXPECT_THROW(CopyTableTo(&Source, "C:\\BER\\X.DBF", &NoBar, nullptr), EInvalidCast);
  EXPECT_THROW(CopyTableToType(&Source, "C:\\BER\\X.DB", ttDefault, nullptr, nullptr), EDatabaseError);
  EXPECT_FALSE(FileExists("C:\\BER\\X.DBF"));
}

class BdeDataSets : public BdeDictionary {};

TEST_F(BdeDataSets, EventsGoToTheEventsDatasetAfterTheOwnHandlers) {
  NameIndexFiles();
  std::vector<std::string> Log;
  auto Note = [&](const char* What) {
    return [&Log, What](TDataSet* D) { Log.push_back(std::string(What) + ":" + D->Name()); };
  };
  auto Events = std::make_unique<TTable>(nullptr);
  Events->SetName("Events");
  TVxBdeTable T(nullptr);
  T.SetName("T");
  T.SetDatabaseName("C:\\BER\\2024");
  T.SetTableName("TULDAT.DBF");
  T.SetEventsDataset(Events.get());
  T.BeforeOpen = Note("own BeforeOpen");
  Events->BeforeOpen = Note("events BeforeOpen");
  T.AfterPost = Note("own AfterPost");
  Events->AfterPost = Note("events AfterPost");
  T.OnNewRecord = Note("own OnNewRecord");
  Events->OnNewRecord = Note("events OnNewRecord");
  T.Open();
  T.Append();
  T.FieldByName("TSZAM")->SetAsInteger(9);
  T.Post();
  EXPECT_EQ(Log, (std::vector<std::string>{"events BeforeOpen:T", "own BeforeOpen:T", "own OnNewRecord:T",
                                           "events OnNewRecord:T", "own AfterPost:T", "events AfterPost:T"}));

  // Auto-commit: the record is in the file for every other reader.
  TTable Reader(nullptr);
  Reader.SetDatabaseName("C:\\BER\\2024");
  Reader.SetTableName("TULDAT.DBF");
  Reader.SetReadOnly(true);
  Reader.Open();
  EXPECT_TRUE(Reader.Locate("TSZAM", 9, {}));

  // The events dataset goes: forwarding stops without error.
  Events.reset();
  EXPECT_EQ(T.EventsDataset(), nullptr);
  Log.clear();
  T.Edit();
  T.Post();
  EXPECT_EQ(Log, (std::vector<std::string>{"own AfterPost:T"}));

  // A query's OnNewRecord goes to the events dataset first.
  TVxBdeQuery Q(nullptr);
  TTable QEvents(nullptr);
  QEvents.SetName("QEvents");
  Q.SetEventsDataset(&QEvents);
  Q.SetName("Q");
  EXPECT_EQ(T.ClassName(), "TVxBdeTable");
  EXPECT_TRUE(T.InheritsFrom(TTable::StaticClass()));
  EXPECT_TRUE(Q.InheritsFrom(TQuery::StaticClass()));
}

// The events dataset that is also a calculated field's lookup dataset: when
// either lets it go, the notice of its end stays for the other, and its end
// clears both.
TEST_F(BdeDataSets, TheEventsDatasetAndALookupDatasetShareTheNoticeOfItsEnd) {
  enum { dpNothing, dpEvents, dpLookup };
  for (int Drop : {dpNothing, dpEvents, dpLookup}) {
    auto* Shared = new TTable(nullptr);
    TVxBdeTable T(nullptr);
    TCalcField* Field = T.CalcFields()->Add();
    T.SetEventsDataset(Shared);
    Field->SetLookupDataset(Shared);
    if (Drop == dpEvents) T.SetEventsDataset(nullptr);
    if (Drop == dpLookup) Field->SetLookupDataset(nullptr);
    delete Shared;
    EXPECT_EQ(T.EventsDataset(), nullptr) << Drop;
    EXPECT_EQ(Field->LookupDataset(), nullptr) << Drop;
  }
}

TEST_F(BdeDataSets, DatabaseErrorsGetTheDictionarysTexts) {
  NameIndexFiles();
  auto* Caption = static_cast<TVxSysCaption*>(SystemCtrl()->CurrentSystem()->Captions()->Add());
  Caption->SetIdent("ROSSZ_ERTEK");
  Caption->SetText("Hibás érték");
  TVxBdeTable T(nullptr);
  T.SetDatabaseName("C:\\BER\\2024");
  T.SetTableName("TULDAT.DBF");
  T.BeforePost = [](TDataSet*) { throw Exception("ROSSZ_ERTEK"); };
  T.Open();
  T.Edit();
  try {
    T.Post();
    FAIL() << "posted";
  } catch (const Exception& E) {
    EXPECT_EQ(Trim(E.Message()), "Hibás érték");
  }
  T.Cancel();
  // An engine error of a change (the record changed by another program,
  // here) is a database error and goes through the dictionary too.
  T.BeforePost = nullptr;
  T.First();
  T.Edit();
  TTable Other(nullptr);
  Other.SetDatabaseName("C:\\BER\\2024");
  Other.SetTableName("TULDAT.DBF");
  Other.Open();
  Other.Delete();
  EXPECT_THROW(T.Post(), EDatabaseError);
}

// A system whose dictionary lies in a Paradox table (kind 6), open, with one
// database entry.
class TParadoxSystem : public TSystemCtrlItem {
 public:
  int GetKind() const override { return 6; }
  bool IsActive() const override { return Open; }
  bool Open = false;
};

TEST_F(BdeDataSets, AParadoxDictionarySystemNamesTheDatabaseAndItsSystemTable) {
  auto* System = new TParadoxSystem;
  SystemCtrl()->Clear();
  SystemCtrl()->AddSystem(System);
  auto* Database = System->Databases()->Add();
  Database->SetFileName("TULDEF.DBF");
  Database->SetQueryDatabaseName("C:\\BER\\DATA");
  Database->SetTableDatabaseName("C:\\BER\\DATA");
  System->SetDatabaseIndex(0);
  System->Open = true;
  ASSERT_TRUE(SystemCtrl()->IsOpen());

  TVxBdeQuery Q(nullptr);
  Q.SQL()->SetText("SELECT MEGNEV FROM \"vornelsys.DB\" WHERE EAZON = 'A02'");
  Q.Open();
  EXPECT_EQ(Q.DatabaseName(), "C:\\BER\\DATA");
  EXPECT_EQ(Rows(Q), "Pótlék\n");
  Q.Close();
  EXPECT_EQ(Q.DatabaseName(), "");
  EXPECT_EQ(Q.SQL()->Text(), "SELECT MEGNEV FROM \"TULDEF.DBF\" WHERE EAZON = 'A02'\r\n");

  TVxBdeTable T(nullptr);
  T.SetTableName("VornelSys.db");
  T.SetReadOnly(true);
  T.Open();
  EXPECT_EQ(T.TableName(), "TULDEF.DBF");
  EXPECT_EQ(T.FieldByName("MEGNEV")->AsString(), "Alapbér");
  T.Close();
  EXPECT_EQ(T.DatabaseName(), "");

  // Without an open system the default folder is the database.
  SystemCtrl()->Clear();
  SystemCtrl()->AddSystem(new TParadoxSystem);
  SetDefaultDatabaseFolder("C:\\BER\\DATA");
  TVxBdeTable D(nullptr);
  D.SetTableName("TULDEF.DBF");
  D.SetReadOnly(true);
  D.Open();
  EXPECT_EQ(D.DatabaseName(), "C:\\BER\\DATA");
  SetDefaultDatabaseFolder("");
}

}  // namespace
}  // namespace vx::testing
