// The sequences the engines and the controls rely on: which events fire, in
// what order, around opening, editing, posting, cancelling and deleting; the
// error events; controls switched off and on; the data source's state; the
// field data link; locating and looking up; the BDE classes without a driver.
#include <gtest/gtest.h>

#include "data/DBTables.h"
#include "data/DataSource.h"
#include "data/DbConsts.h"
#include "testing/TestSupport.h"
#include "testing/data/TestDataSet.h"

namespace vx::testing {
namespace {

class Events : public ::testing::Test {
 protected:
  void SetUp() override {
    D.SetName("People");
    D.FieldDefs()->Add("Name", ftString, 10);
    D.FieldDefs()->Add("Age", ftInteger);
    // Log makes a handler that appends the given name to Trace.
    auto Log = [this](const char* What) { return [this, What](TDataSet*) { Trace.push_back(What); }; };
    D.BeforeOpen = Log("BeforeOpen");
    D.AfterOpen = Log("AfterOpen");
    D.BeforeClose = Log("BeforeClose");
    D.AfterClose = Log("AfterClose");
    D.BeforeInsert = Log("BeforeInsert");
    D.AfterInsert = Log("AfterInsert");
    D.BeforeEdit = Log("BeforeEdit");
    D.AfterEdit = Log("AfterEdit");
    D.BeforePost = Log("BeforePost");
    D.AfterPost = Log("AfterPost");
    D.BeforeCancel = Log("BeforeCancel");
    D.AfterCancel = Log("AfterCancel");
    D.BeforeDelete = Log("BeforeDelete");
    D.AfterDelete = Log("AfterDelete");
    D.BeforeScroll = Log("BeforeScroll");
    D.AfterScroll = Log("AfterScroll");
    D.OnNewRecord = Log("OnNewRecord");
    Source.SetDataSet(&D);
    // The numbers are the states as the traces below show them: 0 closed, 1 browse, 2 edit, 3
    // insert.
    Source.OnStateChange = [this](TObject*) { Trace.push_back("State " + std::to_string(Source.State())); };
  }
  void Fill() {
    D.Open();
    for (const char* N : {"Anna", "Bela", "Cili"}) D.AppendRecord({N, 30});
    D.First();
    Trace.clear();
  }
  using Strings = std::vector<std::string>;
  // Before the dataset: its close on destruction still logs.
  Strings Trace;
  TTestDataSet D;
  TDataSource Source{nullptr};
};

TEST_F(Events, OpenEditPostCancelDeleteInOrder) {
  D.Open();
  EXPECT_EQ(Trace, (Strings{"BeforeOpen", "State 1", "AfterOpen"}));  // empty: no AfterScroll
  Trace.clear();
  D.Append();
  D.FieldByName("Name")->SetAsString("Anna");
  D.Post();
  // Append scrolls away before the state changes, OnNewRecord runs in insert state before
  // AfterInsert, and Post returns to browse between BeforePost and AfterPost.
  EXPECT_EQ(Trace, (Strings{"BeforeInsert", "BeforeScroll", "State 3", "OnNewRecord", "AfterInsert",
                            "AfterScroll", "BeforePost", "State 1", "AfterPost"}));
  Trace.clear();
  D.Edit();
  D.FieldByName("Age")->SetAsInteger(31);
  D.Cancel();
  EXPECT_EQ(Trace, (Strings{"BeforeEdit", "State 2", "AfterEdit", "BeforeCancel", "State 1", "AfterCancel"}));
  // Cancel threw away the 31, leaving Age as posted, null.
  EXPECT_TRUE(D.FieldByName("Age")->IsNull());
  Trace.clear();
  D.Delete();
  // Deleting changes no state, so no state line appears; the scroll events surround AfterDelete.
  EXPECT_EQ(Trace, (Strings{"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
  EXPECT_TRUE(D.IsEmpty());
  Trace.clear();
  D.Close();
  EXPECT_EQ(Trace, (Strings{"BeforeClose", "State 0", "AfterClose"}));
}

TEST_F(Events, MovingAwayPostsAModifiedRecordAndCancelsAnUntouchedOne) {
  Fill();
  D.Edit();
  D.FieldByName("Age")->SetAsInteger(40);
  D.Next();
  D.Prior();
  // Next posted the edited record, since Age 40 is still there after coming back.
  EXPECT_EQ(D.FieldByName("Age")->AsInteger(), 40);
  D.Insert();
  D.Next();  // nothing typed: the new record goes away
  EXPECT_EQ(D.RecordCount(), 3);
  EXPECT_EQ(D.State(), dsBrowse);
}

TEST_F(Events, ErrorEventsDecideBetweenFailAbortAndRetry) {
  Fill();
  // The error event watches the post itself (InternalPost); a required
  // field left empty makes it fail.
  TField* Age = D.FieldByName("Age");
  Age->SetRequired(true);
  D.Edit();
  Age->Clear();
  TDataAction Answer = daFail;
  int Calls = 0;
  D.OnPostError = [&](TDataSet*, EDatabaseError& E, TDataAction& Action) {
    ++Calls;
    EXPECT_EQ(E.Message(), "Field 'Age' must have a value");
    if (Answer == daRetry) Age->SetAsInteger(1);  // mended: the retry succeeds
    Action = Answer;
  };
  // daFail raises the post's own EDatabaseError, daAbort turns it into EAbort, and daRetry posts
  // again after the handler filled Age; the successful retry calls no handler, so three calls in
  // all.
  EXPECT_THROW(D.Post(), EDatabaseError);
  Answer = daAbort;
  EXPECT_THROW(D.Post(), EAbort);
  Answer = daRetry;
  D.Post();
  EXPECT_EQ(Calls, 3);
  EXPECT_EQ(D.State(), dsBrowse);
  EXPECT_EQ(Age->AsInteger(), 1);
}

TEST_F(Events, DisabledControlsHearOneChangeAtTheEnd) {
  Fill();
  TRecordingLink Link;
  Link.SetDataSource(&Source);
  // DisableControls nests: this second disable needs a second enable before the links hear
  // anything.
  D.DisableControls();
  EXPECT_TRUE(D.ControlsDisabled());
  D.Next();
  D.Edit();
  D.FieldByName("Age")->SetAsInteger(5);
  D.Post();
  D.Last();
  EXPECT_TRUE(Link.Notes.empty());
  D.DisableControls();
  D.EnableControls();
  EXPECT_TRUE(Link.Notes.empty());
  D.EnableControls();
  EXPECT_FALSE(D.ControlsDisabled());
  ASSERT_EQ(Link.Notes.size(), 1u);
  // Every move and edit made while disabled reaches the link as this one deDataSetChange.
  EXPECT_EQ(Link.Notes[0].Kind, deDataSetChange);
}

TEST_F(Events, DataSourceFollowsStateAndLinksFollowTheSource) {
  TRecordingLink Link;
  Link.SetDataSource(&Source);
  EXPECT_FALSE(Link.Active());
  Fill();
  EXPECT_TRUE(Link.Active());
  // Opening counts as one active change; Edit and Cancel as two editing changes.
  EXPECT_EQ(Link.ActiveChanges, 1);
  Link.EditingChanges = 0;
  D.Edit();
  EXPECT_TRUE(Link.Editing());
  D.Cancel();
  EXPECT_FALSE(Link.Editing());
  EXPECT_EQ(Link.EditingChanges, 2);
  // A disabled source reports dsInactive and its links go inactive while the dataset stays open.
  Source.SetEnabled(false);
  EXPECT_FALSE(Link.Active());
  EXPECT_EQ(Source.State(), dsInactive);
  Source.SetEnabled(true);
  EXPECT_TRUE(Link.Active());
  TDataSource Other(nullptr);
  D.SetMasterSource(&Other);
  // D already follows Other as its master.
  EXPECT_THROW(Other.SetDataSet(&D), EDatabaseError);  // D would follow itself
}

TEST_F(Events, ADataSourceThatGoesReleasesEvenAFixedLink) {
  Fill();
  TRecordingLink Link;
  {
    TDataSource Going(nullptr);
    Going.SetDataSet(&D);
    Link.SetDataSource(&Going);
    // A fixed link refuses the caller's change below but stays on the source.
    Link.SetDataSourceFixed(true);
    EXPECT_THROW(Link.SetDataSource(nullptr), EDatabaseError);
    EXPECT_TRUE(Link.Active());
  }  // the source's destructor must not raise (that would end the program)
  // The source's destruction cleared the link although it was fixed.
  EXPECT_EQ(Link.DataSource(), nullptr);
  EXPECT_FALSE(Link.Active());
}

TEST_F(Events, ADatasetThatGoesLeavesItsSourceAndLinksInactive) {
  TDataSource Staying(nullptr);
  TRecordingLink Link;
  Link.SetDataSource(&Staying);
  {
    TTestDataSet Going;
    Going.FieldDefs()->Add("Name", ftString, 10);
    Going.Open();
    Staying.SetDataSet(&Going);
    EXPECT_TRUE(Link.Active());
  }
  // The dataset's destruction emptied the source and deactivated its links.
  EXPECT_EQ(Staying.DataSet(), nullptr);
  EXPECT_EQ(Staying.State(), dsInactive);
  EXPECT_FALSE(Link.Active());
}

TEST_F(Events, FieldDataLinkShowsAndWritesOneField) {
  Fill();
  TFieldDataLink Link;
  std::string Shown;
  Link.OnDataChange = [&](TObject*) { Shown = Link.Field() ? Link.Field()->AsString() : "-"; };
  Link.OnUpdateData = [&](TObject*) { Link.Field()->SetAsString("Zoe"); };
  // The field name is matched regardless of case.
  Link.SetFieldName("name");
  Link.SetDataSource(&Source);
  EXPECT_EQ(Shown, "Anna");
  D.Next();
  EXPECT_EQ(Shown, "Bela");
  EXPECT_TRUE(Link.CanModify());
  EXPECT_TRUE(Link.Edit());
  Link.SetModified();
  // Post calls OnUpdateData because the link was marked modified, writing "Zoe".
  D.Post();  // asks the link for its value first
  EXPECT_EQ(D.FieldByName("Name")->AsString(), "Zoe");
  Link.SetReadOnly(true);
  EXPECT_FALSE(Link.CanModify());
  D.Close();
  // With the dataset closed the link has no field, so the handler shows "-".
  EXPECT_EQ(Shown, "-");
}

TEST_F(Events, LocateAndLookupScanTheRecords) {
  Fill();
  D.Last();
  // Over Anna, Bela and Cili, all aged 30.
  EXPECT_TRUE(D.Locate("name", "bela", {loCaseInsensitive}));
  EXPECT_EQ(D.RecNo(), 2);
  EXPECT_TRUE(D.Locate("Name", "Ci", {loPartialKey}));
  EXPECT_EQ(D.RecNo(), 3);
  // An empty partial key matches no record.
  EXPECT_FALSE(D.Locate("Name", "", {loPartialKey}));
  EXPECT_FALSE(D.Locate("Name;Age", VarArrayOf({"Anna", 31}), {}));
  // A failed Locate leaves the record where it was.
  EXPECT_EQ(D.RecNo(), 3);
  EXPECT_TRUE(D.Locate("Name;Age", VarArrayOf({"Anna", 30}), {}));
  EXPECT_EQ(D.RecNo(), 1);
  D.Last();
  EXPECT_EQ(VarToStr(D.Lookup("Name", "Bela", "Age")), "30");
  EXPECT_TRUE(VarIsNull(D.Lookup("Name", "Nobody", "Age")));
  // Lookup reads the result field without moving the current record.
  EXPECT_EQ(D.RecNo(), 3);
  EXPECT_THROW(D.Locate("Nope", 1, {}), EDatabaseError);
}

TEST(DBTables, WithoutADriverTheDatasetsConfigureButRefuseToOpen) {
  ASSERT_EQ(BdeDriver(), nullptr);
  TComponent Owner(nullptr);
  auto* Table = new TTable(&Owner);
  Table->SetName("VornelSys");
  Table->SetTableName("VornelSys.dbf");
  Table->SetDatabaseName("C:\\Data");
  // The database name and table name are joined with a backslash.
  EXPECT_EQ(Table->TableFileName(), "C:\\Data\\VornelSys.dbf");
  auto* Query = new TQuery(&Owner);
  Query->SetName("Q");
  Query->SQL()->Add("select * from VornelSys where A = :A and B = ':C' or C = :a");
  // ":A" and ":a" name one parameter and ':C' lies inside a quoted text, so one parameter is left,
  // named as it first appears.
  ASSERT_EQ(Query->Params()->Count(), 1);
  EXPECT_EQ(Query->Params()->Items(0)->Name(), "A");
  try {
    Table->Open();
    FAIL() << "a BDE table opened";
  } catch (const EDatabaseError& E) {
    // The dataset's name comes first in the message.
    EXPECT_EQ(E.Message(), "VornelSys: The database engine (BDE driver) is not installed in this program");
  }
  EXPECT_FALSE(Table->Active());
  EXPECT_THROW(Query->Open(), EDatabaseError);
  EXPECT_EQ(Query->State(), dsInactive);
  EXPECT_EQ(Table->ClassName(), "TTable");
}

TEST(DBTables, OnlyDBaseTablesAreAccepted) {
  struct Case {
    const char* Name;
    TTableType Type;
    const char* Refusal;  // empty: accepted
  } Cases[] = {
      {"TULDAT.DBF", ttDefault, ""},
      {"tuldat.dbf", ttDefault, ""},
      {"TULDAT", ttDBase, ""},
      {"VornelSys.db", ttDefault, "Table 'VornelSys.db' is of Paradox type: only dBASE tables (.DBF) are supported"},
      {"VornelSys", ttDefault, "Table 'VornelSys' is of Paradox type: only dBASE tables (.DBF) are supported"},
      {"X.DBF", ttParadox, "Table 'X.DBF' is of Paradox type: only dBASE tables (.DBF) are supported"},
      {"LIST.TXT", ttDefault, "Table 'LIST.TXT' is of ASCII type: only dBASE tables (.DBF) are supported"},
      {"X.DBF", ttFoxPro, "Table 'X.DBF' is of FoxPro type: only dBASE tables (.DBF) are supported"},
  };
  // With ttDefault the extension decides: .DBF in any case is dBASE, .db or no extension Paradox,
  // .TXT ASCII; an explicit ttDBase, ttParadox or ttFoxPro decides over the extension.
  for (const Case& C : Cases) {
    TTable Table(nullptr);
    Table.SetTableName(C.Name);
    Table.SetTableType(C.Type);
    std::string Got;
    try {
      Table.CheckedTableType();
    } catch (const EDatabaseError& E) {
      Got = E.Message();
    }
    EXPECT_EQ(Got, C.Refusal) << C.Name;
    // The type is checked before the driver is asked for.
    if (*C.Refusal) {
      EXPECT_THROW(Table.Open(), EDatabaseError) << C.Name;
    }
  }
}

TEST(DBTables, ASessionClaimsItsPrivateFolder) {
  testing::TempDir Dir;
  const std::string Folder = Dir.Path().string();
  TSession First(nullptr), Second(nullptr);
  First.SetPrivateDir(Folder);
  EXPECT_EQ(First.PrivateDir(), Folder);
  // A folder is claimed by one session at a time; the refused session keeps an empty private
  // folder.
  EXPECT_THROW(Second.SetPrivateDir(Folder), EDatabaseError);
  EXPECT_EQ(Second.PrivateDir(), "");
  // A folder that does not exist is refused.
  EXPECT_THROW(Second.SetPrivateDir(Folder + "/missing"), EDatabaseError);
  First.SetPrivateDir("");
  // Once First gives the folder up, Second may claim it.
  Second.SetPrivateDir(Folder);
  EXPECT_EQ(Second.PrivateDir(), Folder);
}

}  // namespace
}  // namespace vx::testing
