// The find window driven as a user drives it over the grid fixture's
// memory dataset (Id, Name "Név <n>", City, Amount, Paid, Done).
#include <gtest/gtest.h>

#include <functional>

#include "GridTestSupport.h"
#include "data/Field.h"
#include "data/FieldDefs.h"
#include "datagrid/VxDBGridEditors.h"
#include "datagrid/VxDbFind.h"
#include "testing/DialogScript.h"
#include "ui/ComCtrls.h"
#include "ui/ExtCtrls.h"
#include "ui/ListBoxes.h"
#include "ui/Snapshot.h"
#include "ui/StdCtrls.h"

namespace vx {
namespace {

using test::TGridFixture;

// Each test gets a 40-record grid fixture and a find dialog bound to that fixture's data source
// and grid. The result message is off, so a search reports only through Execute's return value and
// the grid's position; the Next test switches the message on to check its text.
struct TFindFixture {
  TGridFixture G{40};
  TVxDBFindDialog Find;
  TFindFixture() {
    Find.SetDataSource(&G.Source);
    Find.SetDbGrid(G.Grid);
    Find.SetSayResult(false);
  }
  // Execute, with Act done on the window once it shows; the window is closed after.
  int Run(const std::function<void(TfrmFind*)>& Act) {
    // Execute is modal and returns only when the window closes, so the action is run by a 5 ms
    // timer that ticks inside the modal loop. The guard waits until the window exists and is
    // showing. Done keeps the action to one call even if a tick arrives before the timer is
    // disabled.
    TTimer Timer(nullptr);
    Timer.SetInterval(5);
    bool Done = false;
    Timer.OnTimer = [&](TObject*) {
      if (Done || !Find.Window() || !Find.Window()->Showing()) return;
      Done = true;
      Timer.SetEnabled(false);
      Act(Find.Window());
      // Closing with mrCancel ends the modal loop whether or not Act searched, so Execute returns
      // and the fixture can run again.
      Find.Window()->SetModalResult(mrCancel);
    };
    // The tests show what Execute returns: 0 when a search in this run found a record, 1 when none
    // did or no search was made, and 2 when it is called without a window.
    return Find.Execute();
  }
};

// Field: the field's name, empty for all fields.
void Ask(TfrmFind* W, const std::string& Value, const std::string& FieldName, int Mode, bool NoCase, int Position) {
  W->edValue->SetText(Value);
  // Field stays -1 when no entry has the given name, which includes the empty name, and that
  // selects all fields. If a name repeats, the last matching index wins.
  int Field = -1;
  for (size_t I = 0; I < W->FieldOfEntry.size(); ++I)
    if (W->FieldOfEntry[I] == FieldName) Field = static_cast<int>(I);
  if (Field < 0) {
    W->rbAllFields->SetChecked(true);
  } else {
    W->cbFields->SetItemIndex(Field);
    // The combo's click handler is called after the index is set, as it would follow a user's
    // pick.
    W->cbFieldsClick();
  }
  // The cases below show the modes: 0 matches the start of a value, 1 the whole value, and 2 any
  // part of it. Checking cbCaseSensitive makes the search ignore case and accents. Position 0
  // starts from the first record.
  W->cbMode->SetItemIndex(Mode);
  W->cbCaseSensitive->SetChecked(NoCase);
  W->rgPosition->SetItemIndex(Position);
}

TEST(FindDialog, SearchesByModeFieldCaseAndStart) {
  TFindFixture F;
  // Record 1's name is changed to a mixed-case, accented value. For "Név 1" in mode 0 this means
  // the first name starting with it is "Név 10", so Id 10 is expected rather than 1.
  F.G.Data.Edit();
  F.G.Data.FieldByName("Name")->SetAsString("KISS Ödön");
  F.G.Data.Post();  // record 1
  struct {
    const char* Value;
    const char* Field;  // empty: all fields
    int Mode;
    bool NoCase;
    int Found;  // Id, 0: none
  } Cases[] = {
      {"kiss", "Name", 2, true, 1},         {"kiss", "Name", 2, false, 0},
      {"KISS", "Name", 0, false, 1},        {"Ödön", "Name", 0, false, 0},
      {"kiss odon", "Name", 1, true, 1},    {"kiss ödö", "Name", 1, true, 0},
      {"Név 1", "Name", 0, false, 10},      {"Név 12", "Name", 1, false, 12},
      {"GYOR", "", 2, true, 1},             {"Szeged", "City", 1, false, 2},
      {"Győr", "Name", 2, false, 0},        {"nincs", "", 2, true, 0},
  };
  for (const auto& C : Cases) {
    // Every case starts on record 1. A failed search leaves the grid there, which is why Id is
    // expected to be 1 when nothing is found.
    F.G.Data.First();
    int Id = -1;
    const int Result = F.Run([&](TfrmFind* W) {
      Ask(W, C.Value, C.Field, C.Mode, C.NoCase, 0);
      W->btnOkClick();
      Id = F.G.Id();
    });
    EXPECT_EQ(Result, C.Found ? 0 : 1) << C.Value;
    EXPECT_EQ(Id, C.Found ? C.Found : 1) << C.Value;
  }
}

TEST(FindDialog, NextGoesOnAfterTheMatchAndAFailedSearchKeepsTheGridsRows) {
  TFindFixture F;
  // First and MoveBy(25) put the cursor deep in the data, so the grid's visible rows and active
  // row differ from those at the start. Before keeps the Id shown in each row.
  F.G.Data.First();
  F.G.Data.MoveBy(25);
  std::vector<int> Before, After;
  const int ActiveBefore = F.G.Grid->DataLink()->ActiveRecord();
  int ActiveAfter = -1;
  for (int R = 0; R < F.G.Grid->DataLink()->RecordCount(); ++R) Before.push_back(F.G.IdInRow(R));
  std::vector<int> Ids;
  testing::TScriptedDialogs Script;
  // The scripted dialogs answer the single "not found" message with mrOk, so it does not block the
  // modal loop.
  Script.Answer(mrOk);
  F.Find.SetSayResult(true);
  EXPECT_EQ(F.Run([&](TfrmFind* W) {
              Ask(W, "Név 1", "Name", 0, false, 0);  // from the first record
              W->btnOkClick();
              // From the first record the search finds Id 1 itself. Button1Click continues after
              // that match, and the next name starting with "Név 1" is "Név 10", which gives Ids
              // {1, 10}.
              Ids.push_back(F.G.Id());
              W->Button1Click();
              Ids.push_back(F.G.Id());
              // The cursor goes back to the same record before the failing search from position 1.
              // The rows and the active row can then be compared with Before, which shows that the
              // failed scan did not scroll the grid.
              F.G.Data.First();
              F.G.Data.MoveBy(25);
              Ask(W, "nincs ilyen", "", 2, true, 1);
              W->btnOkClick();
              ActiveAfter = F.G.Grid->DataLink()->ActiveRecord();
              for (int R = 0; R < F.G.Grid->DataLink()->RecordCount(); ++R) After.push_back(F.G.IdInRow(R));
            }),
            1);
  EXPECT_EQ(Ids, (std::vector<int>{1, 10}));
  EXPECT_EQ(After, Before);
  EXPECT_EQ(ActiveAfter, ActiveBefore);
  ASSERT_EQ(Script.Requests().size(), 1u);
  EXPECT_EQ(Script.Requests()[0].Text, "Rekord nem található!");
}

TEST(FindDialog, ResultsOfTheRunOnlyAndWithoutAWindow) {
  TFindFixture F;
  // A whole-value search for "Név 3" in all fields finds a record, so the run returns 0.
  EXPECT_EQ(F.Run([&](TfrmFind* W) {
              Ask(W, "Név 3", "", 1, false, 0);
              W->btnOkClick();
            }),
            0);
  // The earlier success is not carried into a new run: a run without a search returns 1.
  EXPECT_EQ(F.Run([](TfrmFind*) {}), 1);  // no search in this run
  // With the window turned off, Execute returns 2 at once, so Run and its timer are not used.
  F.Find.SetShowDialog(false);
  EXPECT_EQ(F.Find.Execute(), 2);
}

TEST(FindDialog, OneSearchableFieldLeavesNoChoiceAndAnotherDatasetRefillsTheNames) {
  TFindFixture F;
  std::vector<std::string> Fields;
  F.Run([&](TfrmFind* W) { Fields = W->FieldOfEntry; });
  // The fixture's dataset has six fields, so the window offers six entries.
  EXPECT_EQ(Fields.size(), 6u);
  TVxMemoryDataSet One{nullptr};
  One.FieldDefs()->Add("Only", ftString, 10);
  One.Open();
  One.AppendRecord({"a"});
  One.AppendRecord({"béla"});
  One.First();
  TDataSource S{nullptr};
  S.SetDataSet(&One);
  F.Find.SetDataSource(&S);
  // Without a grid, the dialog takes its fields from the new source's dataset alone.
  F.Find.SetDbGrid(nullptr);
  bool Disabled = false, OneChecked = false;
  std::string Found;
  F.Run([&](TfrmFind* W) {
    Fields = W->FieldOfEntry;
    // With a single searchable field there is nothing to choose, so the field controls are
    // disabled and "one field" is checked.
    Disabled = !W->gbFields->Enabled() && !W->cbFields->Enabled() && !W->rbAllFields->Enabled();
    OneChecked = W->rbOneField->Checked();
    W->edValue->SetText("BEL");
    W->cbCaseSensitive->SetChecked(true);
    W->cbMode->SetItemIndex(0);
    W->btnOkClick();
    // A start-of-value search for "BEL", ignoring case, skips "a". "béla" folds to "BELA", which
    // starts with "BEL", so the cursor is left on "béla".
    Found = One.FieldByName("Only")->AsString();
    SaveBitmapAsPng(SnapshotControl(W, true).get(), test::ShotFile("find-dialog.png"));
  });
  EXPECT_EQ(Fields, std::vector<std::string>{"Only"});
  EXPECT_TRUE(Disabled);
  EXPECT_TRUE(OneChecked);
  EXPECT_EQ(Found, "béla");
}

TEST(FindDialog, ALongScanCanBeStoppedAndTheWindowStays) {
  TFindFixture F;
  F.Find.SetDbGrid(nullptr);
  // DisableControls holds back the linked controls' updates while 20000 records are appended, and
  // EnableControls lets them update once afterwards.
  F.G.Data.DisableControls();
  for (int I = 0; I < 20000; ++I) F.G.Data.AppendRecord({100 + I, "x", "y", 1.0, false, 0});
  F.G.Data.EnableControls();
  F.G.Data.First();
  int Seen = 0;
  bool StillOpen = false;
  // The stop timer stays off until just before the search. At 1 ms it fires during the scan, so
  // the scan must be handling messages for Cancel to reach it.
  TTimer Stop(nullptr);
  Stop.SetInterval(1);
  Stop.SetEnabled(false);
  Stop.OnTimer = [&](TObject*) {
    Stop.SetEnabled(false);
    // The progress bar's position is read before Cancel so the test can show the scan had moved on
    // before it was stopped.
    Seen = F.Find.Window()->pbSearch->Position();
    F.Find.Window()->btnCancel->Click();
  };
  EXPECT_EQ(F.Run([&](TfrmFind* W) {
              Ask(W, "nincs", "", 2, true, 0);
              Stop.SetEnabled(true);
              W->btnOkClick();
              // Cancel stopped the scan without closing the window: it is still showing and has no
              // modal result.
              StillOpen = W->Showing() && W->ModalResult() == mrNone;
            }),
            1);
  EXPECT_GT(Seen, 0);
  EXPECT_TRUE(StillOpen);
  // The cursor goes back to record 1, where the scan began.
  EXPECT_EQ(F.G.Id(), 1);  // back where it was
}

TEST(FindDialog, TheFoldTakesCaseAndAccentsOff) {
  // FoldForSearch turns text into accentless upper case, and this includes the double-acute ő and
  // ű.
  EXPECT_EQ(FoldForSearch("árvíztűrő tükörfúrógép ÁRVÍZTŰRŐ"), "ARVIZTURO TUKORFUROGEP ARVIZTURO");
  EXPECT_EQ(FoldForSearch("őÖüŰ"), "OOUU");
}

}  // namespace
}  // namespace vx
