// The grid's mouse (row marks with Ctrl and Shift, the indicator's check
// marks, hot tracking, check-box clicks) and its record menu.
#include <gtest/gtest.h>

#include <QtCore/Qt>
#include <QtWidgets/QWidget>

#include "GridTestSupport.h"
#include "data/Field.h"
#include "rtl/Exceptions.h"
#include "testing/DialogScript.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/Messages.h"

namespace vx {
namespace {

using test::TGridFixture;
using test::TMods;

// The centre of a data row's cell (raw column Col).
TPoint CellPoint(TGridFixture& F, int Col, int DataRow) {
  // CellRect counts grid rows, and row 0 is the title row, so data row N is grid row N + 1. The
  // centre is the integer midpoint of the rectangle, so the click lands well inside the cell.
  TRect R = F.Grid->CellRect(Col, DataRow + 1);
  return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
}

// This is a single click (count 1) with the given modifier keys, at the cell's centre.
void ClickRow(TGridFixture& F, int Col, int DataRow, TMods Mods = TMods::None) {
  TPoint P = CellPoint(F, Col, DataRow);
  test::Click(F.Grid, P.X, P.Y, 1, Mods);
}

// The Ids of the marked rows are read by visiting each bookmark in SelectedRows. The current
// record is restored afterwards, so checks of F.Id() that follow are not disturbed. The Ids are
// sorted so the result does not depend on the order of the bookmarks.
std::vector<int> MarkedIds(TGridFixture& F) {
  std::vector<int> R;
  const TBookmarkStr Back = F.Data.Bookmark();
  for (int I = 0; I < F.Grid->SelectedRows()->Count(); ++I) {
    F.Data.GotoBookmark(F.Grid->SelectedRows()->Items(I));
    R.push_back(F.Id());
  }
  F.Data.GotoBookmark(Back);
  std::sort(R.begin(), R.end());
  return R;
}

// Each case clicks in a new fixture, where data row N shows Id N + 1. The Ctrl case, traced: plain
// on row 1 gives {2}; Ctrl on 3 gives {2, 4}; Ctrl on 5 gives {2, 4, 6}; Ctrl on 3 again takes 4
// away, leaving {2, 6}.
TEST(GridMouse, MarksWithCtrlShiftAndPlainClicks) {
  struct {
    const char* Name;
    bool Keep;
    std::vector<std::pair<int, TMods>> Clicks;  // data rows
    std::vector<int> Marked;
  } Cases[] = {
      {"plain clicks move the mark", false, {{1, TMods::None}, {3, TMods::None}}, {4}},
      {"Ctrl adds and takes away", false, {{1, TMods::None}, {3, TMods::Ctrl}, {5, TMods::Ctrl}, {3, TMods::Ctrl}}, {2, 6}},
      {"Shift marks the range", false, {{1, TMods::None}, {4, TMods::Shift}}, {2, 3, 4, 5}},
      {"Shift marks backwards too", false, {{5, TMods::None}, {2, TMods::Shift}}, {3, 4, 5, 6}},
      {"eoKeepSelection: plain clicks mark nothing", true, {{1, TMods::Ctrl}, {3, TMods::None}}, {2}},
  };
  for (const auto& C : Cases) {
    TGridFixture F;
    // Every case turns on dgMultiSelect, so Ctrl and Shift can build marks at all.
    F.Grid->SetOptions(F.Grid->Options() + TDBGridOptions{dgMultiSelect});
    TExOptions Ex = F.Grid->ExOptions();
    // eoKeepSelection is set both ways explicitly, so the fixture's default does not decide any
    // case.
    C.Keep ? Ex.Include(eoKeepSelection) : Ex.Exclude(eoKeepSelection);
    F.Grid->SetExOptions(Ex);
    // Raw column 2 is a data cell; column 0 is the indicator, which the next test clicks instead.
    for (const auto& [Row, Mods] : C.Clicks) ClickRow(F, 2, Row, Mods);
    EXPECT_EQ(MarkedIds(F), C.Marked) << C.Name;
  }
}

// Only eoCheckBoxSelect is on, without dgMultiSelect, so indicator clicks keep at most one mark.
TEST(GridMouse, IndicatorCheckMarksWithoutMultiSelect) {
  TGridFixture F;
  F.Grid->SetExOptions(F.Grid->ExOptions() + TExOptions{eoCheckBoxSelect});
  ClickRow(F, 0, 2);
  EXPECT_EQ(MarkedIds(F), std::vector<int>{3});
  ClickRow(F, 0, 4);  // the only mark moves
  EXPECT_EQ(MarkedIds(F), std::vector<int>{5});
  ClickRow(F, 0, 4);  // a marked row is unmarked
  EXPECT_TRUE(MarkedIds(F).empty());
}

// Hovering row 3 moves to Id 4. After that record is put in edit, hovering row 6 must neither post
// nor cancel it, nor move to another record.
TEST(GridMouse, HotTrackingNeverLeavesARecordBeingEdited) {
  TGridFixture F;
  F.Grid->SetExOptions(F.Grid->ExOptions() + TExOptions{eoHotTrack});
  TPoint P = CellPoint(F, 2, 3);
  test::MouseMoveTo(F.Grid, P.X, P.Y);
  EXPECT_EQ(F.Id(), 4);
  F.Data.Edit();
  F.Data.FieldByName("Name")->SetAsString("Más");
  P = CellPoint(F, 2, 6);
  test::MouseMoveTo(F.Grid, P.X, P.Y);
  EXPECT_EQ(F.Data.State(), dsEdit);
  EXPECT_EQ(F.Id(), 4);
}

// Raw column 5 holds the Paid check box. Post ends the first edit, so the second click starts from
// browse. The second write's OnValidate throws; the grid must report the error once and leave Paid
// at !Was rather than null.
TEST(GridMouse, ACheckBoxClickTogglesAndAFailedWriteKeepsTheValue) {
  TGridFixture F;
  F.Grid->SetExOptions(F.Grid->ExOptions() + TExOptions{eoBooleanAsCheckBox});
  const bool Was = F.Data.FieldByName("Paid")->AsBoolean();
  ClickRow(F, 5, 0);
  EXPECT_EQ(F.Data.FieldByName("Paid")->AsBoolean(), !Was);
  F.Data.Post();
  F.Data.FieldByName("Paid")->OnValidate = [](TField*) { throw Exception("nem írható"); };
  int Reported = 0;
  Application()->OnException = [&](TObject*, const Exception&) { ++Reported; };
  ClickRow(F, 5, 0);
  // The handler captures the local Reported by reference, so it is cleared before anything else
  // can run it.
  Application()->OnException = nullptr;
  EXPECT_EQ(F.Data.FieldByName("Paid")->AsBoolean(), !Was);  // not Null, not changed
  EXPECT_FALSE(F.Data.FieldByName("Paid")->IsNull());
  EXPECT_EQ(Reported, 1);
}

// WheelStep returns true when it moves a record and false at the first one. The scroll hint reads
// as record number over count, here 5 of the fixture's 12.
TEST(GridMouse, WheelScrollHintAndCellHints) {
  TGridFixture F;
  TPoint P = CellPoint(F, 2, 0);
  EXPECT_TRUE(F.Grid->WheelStep(1, {}, P));
  EXPECT_EQ(F.Id(), 2);
  EXPECT_TRUE(F.Grid->WheelStep(-1, {}, P));
  EXPECT_EQ(F.Id(), 1);
  EXPECT_FALSE(F.Grid->WheelStep(-1, {}, P));  // nothing before the first
  F.Data.Locate("Id", 5, {});
  EXPECT_EQ(F.Grid->ScrollHintText(), " # 5 / 12");
  // A title that fits its column shows no hint; a clipped one does.
  F.Grid->SetExOptions(F.Grid->ExOptions() + TExOptions{eoCellHint});
  // Column item 1 is drawn in raw column 2, behind the indicator.
  TVxDBColumn* Name = F.Grid->Columns()->Items(1);
  auto TitleHint = [&] {
    THintInfo Info;
    Info.HintControl = F.Grid;
    TRect R = F.Grid->CellRect(2, 0);
    Info.CursorPos = {R.Left + 3, R.Top + 3};
    // The hint is shown when CM_HINTSHOW returns 0. The cursor sits 3 pixels inside the title
    // cell.
    return F.Grid->Perform(CM_HINTSHOW, 0, reinterpret_cast<intptr_t>(&Info)) == 0;
  };
  Name->Title()->SetCaption("N");
  EXPECT_FALSE(TitleHint());
  Name->Title()->SetCaption("Egy nagyon hosszú oszlopcím");
  // At a width of 60, the long caption no longer fits and is clipped.
  Name->SetWidth(60);
  EXPECT_TRUE(TitleHint());
}

// With eoTitleButtons, a press records the pressed raw column, and a release over it clears that
// to -1 and sorts. Dragging 40 pixels below the title makes TitlePressedInside false, so the
// release leaves the sort as it was.
TEST(GridMouse, TitleButtonsGoDownAndSortWhenLetGoOverThem) {
  TGridFixture F;
  F.Grid->SetExOptions(F.Grid->ExOptions() + TExOptions{eoTitleButtons});
  F.Grid->SetAutoSorted(true);
  TRect R = F.Grid->CellRect(2, 0);
  test::MouseDown(F.Grid, R.Left + 5, R.Top + 3);
  EXPECT_EQ(F.Grid->PressedTitleColumn(), 2);
  EXPECT_TRUE(F.Grid->TitlePressedInside());
  test::MouseUp(F.Grid, R.Left + 5, R.Top + 3);
  EXPECT_EQ(F.Grid->PressedTitleColumn(), -1);
  EXPECT_EQ(F.Grid->SortFields(), "Name Asc");
  // Let go elsewhere: no sort.
  test::MouseDown(F.Grid, R.Left + 5, R.Top + 3);
  test::MouseMoveTo(F.Grid, R.Left + 5, R.Bottom + 40);
  EXPECT_FALSE(F.Grid->TitlePressedInside());
  test::MouseUp(F.Grid, R.Left + 5, R.Bottom + 40);
  EXPECT_EQ(F.Grid->SortFields(), "Name Asc");
  // A button the program refuses does not go down.
  F.Grid->OnCheckButton = [](TObject*, int, TField*, bool& Enabled) { Enabled = false; };
  test::MouseDown(F.Grid, R.Left + 5, R.Top + 3);
  EXPECT_EQ(F.Grid->PressedTitleColumn(), -1);
  // The release keeps the button from staying down in the process-wide mouse state.
  test::MouseUp(F.Grid, R.Left + 5, R.Top + 3);
}

TEST(GridMouse, ARightDragOnATitleMovesTheColumnWhenTitlesAreButtons) {
  // The left press sorts, so the right one takes over moving columns; without
  // column sizing it moves nothing.
  for (bool Resize : {true, false}) {
    TGridFixture F;
    // Without eoStandardPopup, the right press cannot open the record menu and is free to start a
    // column move.
    F.Grid->SetExOptions(F.Grid->ExOptions() + TExOptions{eoTitleButtons} - TExOptions{eoStandardPopup});
    F.Grid->SetAutoSorted(true);
    F.Grid->Columns()->SetState(csCustomized);  // columns of the grid's own, not of the field order
    if (!Resize) F.Grid->SetOptions(F.Grid->Options() - TDBGridOptions{dgColumnResize});
    TRect From = F.Grid->CellRect(2, 0), To = F.Grid->CellRect(3, 0);
    test::MouseDown(F.Grid, From.Left + 5, From.Top + 3, Qt::RightButton);
    // A right press never goes down as a title button, and it never sorts; the empty SortFields
    // below shows that.
    EXPECT_EQ(F.Grid->PressedTitleColumn(), -1);
    EXPECT_EQ(F.Grid->MouseCapture(), Resize);
    EXPECT_EQ(F.Grid->GridState(), Resize ? gsColMoving : gsNormal);
    // Releasing near the right edge of raw column 3 puts Name after City, swapping column items 1
    // and 2.
    test::MouseMoveTo(F.Grid, To.Right - 3, To.Top + 3);
    test::MouseUp(F.Grid, To.Right - 3, To.Top + 3, Qt::RightButton);
    EXPECT_FALSE(F.Grid->MouseCapture());
    EXPECT_EQ(F.Grid->Columns()->Items(1)->FieldName(), Resize ? "City" : "Name");
    EXPECT_EQ(F.Grid->Columns()->Items(2)->FieldName(), Resize ? "Name" : "City");
    EXPECT_EQ(F.Grid->SortFields(), "");
    // A left press on a title still goes down as a button.
    test::MouseDown(F.Grid, From.Left + 5, From.Top + 3);
    EXPECT_EQ(F.Grid->PressedTitleColumn(), 2);
    test::MouseUp(F.Grid, From.Left + 5, From.Top + 3);
  }
  // A right press that opens the record menu moves nothing: the menu takes the release.
  TGridFixture F;
  F.Grid->SetExOptions(F.Grid->ExOptions() + TExOptions{eoTitleButtons, eoStandardPopup});
  TRect Title = F.Grid->CellRect(2, 0);
  bool Shown = false;
  // The popup is closed as soon as it appears, so the test goes on without anyone choosing an
  // item.
  test::WhenPopupShows([&](QWidget* Popup) {
    Shown = true;
    Popup->close();
  });
  test::MouseDown(F.Grid, Title.Left + 5, Title.Top + 3, Qt::RightButton);
  EXPECT_TRUE(Shown);
  EXPECT_EQ(F.Grid->GridState(), gsNormal);
  EXPECT_FALSE(F.Grid->MouseCapture());
  // The button comes up again (the mouse's state is the process's, so the
  // next test would start with it held) and the release moves nothing either.
  test::MouseUp(F.Grid, Title.Left + 5, Title.Top + 3, Qt::RightButton);
  // City stays in item 2, where it started, because the menu took the release.
  EXPECT_EQ(F.Grid->Columns()->Items(2)->FieldName(), "City");
  EXPECT_FALSE(F.Grid->MouseCapture());
}

TEST(GridMenu, ItemsAndTheirStates) {
  TGridFixture F;
  TPopupMenu* M = F.Grid->RecordMenu();
  ASSERT_TRUE(M);
  // There are 13 top-level items. Item 9 is a submenu of 5, so RecordMenuItem numbers 18 items in
  // order: 0 to 9, then the submenu's 10 to 14, then 15 to 17. The submenu's item 3 is therefore
  // flat item 13.
  EXPECT_EQ(M->Items()->Count(), 13);
  EXPECT_EQ(M->Items()->Items(9)->Count(), 5);
  // The captions of the eighteen items, the submenu's five in their place.
  const std::vector<std::string> Captions = {
      "Új Rekord", "Rekord beszúrás", "Rekord Javítás", "Rekord Törlés", "-",
      "Változások mentése", "Változások elhagyása", "Adatok frissítése", "-", "Rekordok kijelölése",
      "Rekord kijelölés", "Összes kijelölése", "-", "jelölés törlése", "Összes jelölés törlése",
      "-", "Az oszlop helyzetének mentése", "Az oszlop helyzetének visszaállítása"};
  std::vector<std::string> Shown;
  for (int I = 0; I < 18; ++I) Shown.push_back(F.Grid->RecordMenuItem(I)->Caption());
  EXPECT_EQ(Shown, Captions);
  EXPECT_EQ(M->Items()->Items(9)->Items(3)->Caption(), "jelölés törlése");
  EXPECT_EQ(M->Items()->Items(6)->ImageIndex(), 5);
  struct {
    const char* Name;
    std::function<void(TGridFixture&)> Setup;
    std::vector<int> Enabled;  // of the items 0, 1, 2, 3, 5, 6, 7
  } Cases[] = {
      {"browsing", [](TGridFixture&) {}, {1, 1, 1, 1, 0, 0, 1}},
      {"editing", [](TGridFixture& G) { G.Data.Edit(); }, {0, 0, 0, 0, 1, 1, 0}},
      {"read-only grid", [](TGridFixture& G) { G.Grid->SetReadOnly(true); }, {0, 0, 0, 0, 0, 0, 1}},
      {"no inserting, no deleting",
       [](TGridFixture& G) { G.Grid->SetExOptions(G.Grid->ExOptions() + TExOptions{eoDisableInsert, eoDisableDelete}); },
       {0, 0, 1, 0, 0, 0, 1}},
  };
  for (const auto& C : Cases) {
    TGridFixture G;
    C.Setup(G);
    // Item states are recomputed only by UpdateRecordMenu, so it runs after each setup.
    G.Grid->UpdateRecordMenu();
    std::vector<int> Got;
    for (int I : {0, 1, 2, 3, 5, 6, 7}) Got.push_back(G.Grid->RecordMenuItem(I)->Enabled());
    EXPECT_EQ(Got, C.Enabled) << C.Name;
    // The marking submenu stays hidden in all four cases, none of which turns on dgMultiSelect.
    EXPECT_FALSE(G.Grid->RecordMenuItem(9)->Visible()) << C.Name;
    // An edit left open by the "editing" case is cancelled before the fixture is destroyed.
    if (G.Data.State() != dsBrowse) G.Data.Cancel();
  }
}

TEST(GridMenu, AddedItemsAreCopiedOnceAndMarkedRecordsDeletedAfterThePluralQuestion) {
  TGridFixture F;
  TPopupMenu Add(nullptr);
  auto* Item = new TMenuItem(&Add);
  Item->SetCaption("Saját");
  int Clicked = 0;
  Item->OnClick = [&](TObject*) { ++Clicked; };
  Add.Items()->Add(Item);
  F.Grid->SetPopUpMenuAdd(&Add);
  F.Grid->RebuildPopupMenu();
  // The rebuild is done twice to show the added item is copied once: the top level grows from 13
  // to 15, not 17. Clicking the copy runs the original's OnClick.
  F.Grid->RebuildPopupMenu();
  TMenuItem* Top = F.Grid->RecordMenu()->Items();
  ASSERT_EQ(Top->Count(), 15);
  EXPECT_EQ(Top->Items(14)->Caption(), "Saját");
  Top->Items(14)->Click();
  EXPECT_EQ(Clicked, 1);
  // Add is a local declared after F, so it is destroyed first; the grid is unhooked from it before
  // that happens.
  F.Grid->SetPopUpMenuAdd(nullptr);

  F.Grid->SetOptions(F.Grid->Options() + TDBGridOptions{dgMultiSelect});
  for (int Id : {2, 5, 7}) {
    F.Data.Locate("Id", Id, {});
    F.Grid->MarkRow();
  }
  // The scripted dialog answers the confirmation with mrYes. Flat item 3 then deletes all three
  // marked records, 12 − 3 = 9, after exactly one question in the plural wording.
  testing::TScriptedDialogs Script;
  Script.Answer(mrYes);
  F.Grid->RecordMenuItem(3)->Click();
  EXPECT_EQ(F.Data.RecordCount(), 9);
  ASSERT_EQ(Script.Requests().size(), 1u);
  EXPECT_EQ(Script.Requests()[0].Text, "Valóban törölni akarod a kijelölt rekordokat?");
  F.Grid->MarkAll();
  EXPECT_EQ(F.Grid->SelectedRows()->Count(), 9);
  F.Grid->UnmarkAll();
  EXPECT_EQ(F.Grid->SelectedRows()->Count(), 0);
}

}  // namespace
}  // namespace vx
