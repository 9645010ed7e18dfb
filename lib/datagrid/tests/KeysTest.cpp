// The grid's keyboard over the fixture's twelve people (columns Id, Name,
// City, Amount, Paid, Done), real key presses offscreen.
#include <gtest/gtest.h>

#include <QtCore/Qt>
#include <algorithm>
#include <functional>

#include "GridTestSupport.h"
#include "data/Field.h"
#include "testing/DialogScript.h"

namespace vx {
namespace {

using test::TGridFixture;
using test::TMods;

// One key press. The case starts on the record with StartId and column StartCol, with Setup
// changing the grid first. Afterwards it expects record Id and column Col, with Records records in
// the dataset.
struct TKeyCase {
  const char* Name;
  int StartId;
  int StartCol;
  int QtKey;
  TMods Mods;
  std::function<void(TGridFixture&)> Setup;
  int Id;  // 0: a new record is being inserted
  int Col;
  int Records;
};

TEST(GridKeys, MovesEditsAndAppends) {
  const auto None = [](TGridFixture&) {};
  const auto NoEditing = [](TGridFixture& F) { F.Grid->SetOptions(F.Grid->Options() - TDBGridOptions{dgEditing}); };
  const auto NoInsert = [](TGridFixture& F) { F.Grid->SetExOptions(F.Grid->ExOptions() + TExOptions{eoDisableInsert}); };
  const auto ReadOnlyGrid = [](TGridFixture& F) { F.Grid->SetReadOnly(true); };
  // Makes Name and City read-only and lets the grid skip read-only cells, so Right from Id (column
  // 0) lands on Amount (column 3).
  const auto SkipNameCity = [](TGridFixture& F) {
    F.Grid->SetSkipReadonlyCell(true);
    F.Grid->Columns()->Items(1)->SetReadOnly(true);
    F.Grid->Columns()->Items(2)->SetReadOnly(true);
  };
  const TKeyCase Cases[] = {
      {"Down", 1, 2, Qt::Key_Down, TMods::None, None, 2, 2, 12},
      {"Up", 2, 2, Qt::Key_Up, TMods::None, None, 1, 2, 12},
      {"Right", 3, 0, Qt::Key_Right, TMods::None, None, 3, 1, 12},
      {"Left from the second", 3, 1, Qt::Key_Left, TMods::None, None, 3, 0, 12},
      {"Left from the first goes to the prior record's last", 3, 0, Qt::Key_Left, TMods::None, None, 2, 5, 12},
      {"Home", 3, 4, Qt::Key_Home, TMods::None, None, 3, 0, 12},
      {"End", 3, 1, Qt::Key_End, TMods::None, None, 3, 5, 12},
      {"Ctrl+Left", 3, 4, Qt::Key_Left, TMods::Ctrl, None, 3, 0, 12},
      {"Ctrl+Right", 3, 1, Qt::Key_Right, TMods::Ctrl, None, 3, 5, 12},
      {"Enter on the last column", 3, 5, Qt::Key_Return, TMods::None, None, 4, 0, 12},
      {"Enter at the end appends", 12, 5, Qt::Key_Return, TMods::None, None, 0, 0, 12},
      {"Enter at the end without editing", 12, 5, Qt::Key_Return, TMods::None, NoEditing, 12, 5, 12},
      {"Enter at the end read-only", 12, 5, Qt::Key_Return, TMods::None, ReadOnlyGrid, 12, 5, 12},
      {"Enter at the end without inserting", 12, 5, Qt::Key_Return, TMods::None, NoInsert, 12, 5, 12},
      {"Down at the end appends", 12, 1, Qt::Key_Down, TMods::None, None, 0, 1, 12},
      {"Down at the end without inserting", 12, 1, Qt::Key_Down, TMods::None, NoInsert, 12, 1, 12},
      {"Ctrl+Delete on a read-only grid", 4, 1, Qt::Key_Delete, TMods::Ctrl, ReadOnlyGrid, 4, 1, 12},
      {"Right over read-only columns", 3, 0, Qt::Key_Right, TMods::None, SkipNameCity, 3, 3, 12},
      {"Tab", 3, 2, Qt::Key_Tab, TMods::None, None, 3, 3, 12},
      {"Tab on the last column", 3, 5, Qt::Key_Tab, TMods::None, None, 4, 0, 12},
      {"Shift+Tab on the first column", 3, 0, Qt::Key_Backtab, TMods::Shift, None, 2, 5, 12},
      {"Page Down", 1, 1, Qt::Key_PageDown, TMods::None, None, -1, 1, 12},
  };
  // Each case gets a fresh fixture, so an option, an append or a moved record from one case never
  // carries into the next.
  for (const TKeyCase& C : Cases) {
    TGridFixture F;
    C.Setup(F);
    // The record and column are chosen before focus and the key press, so the key acts on that
    // cell.
    F.Data.Locate("Id", C.StartId, {});
    F.Grid->SetSelectedIndex(C.StartCol);
    F.Grid->SetFocus();
    test::Key(F.Form.get(), C.QtKey, C.Mods);
    // Id 0 expects an insert in progress. A negative Id expects Page Down to move by the grid's
    // visible rows, capped at record 12. For example, with 5 visible rows, starting from record 1
    // gives record 6.
    if (C.Id == 0)
      EXPECT_EQ(F.Data.State(), dsInsert) << C.Name;
    else if (C.Id > 0)
      EXPECT_EQ(F.Id(), C.Id) << C.Name;
    else
      EXPECT_EQ(F.Id(), std::min(12, 1 + F.Grid->VisibleRowCount())) << C.Name;
    EXPECT_EQ(F.Grid->SelectedIndex(), C.Col) << C.Name;
    // A begun insert is cancelled before counting, so the record count stays at twelve, as every
    // case expects.
    if (F.Data.State() == dsInsert) F.Data.Cancel();
    EXPECT_EQ(F.Data.RecordCount(), C.Records) << C.Name;
  }
}

TEST(GridKeys, DeleteEscapeAndSpace) {
  {
    TGridFixture F;
    // The scripted dialogs answer the delete confirmation with Yes and record the request, so its
    // text can be checked.
    testing::TScriptedDialogs Script;
    Script.Answer(mrYes);
    F.Data.Locate("Id", 4, {});
    F.Grid->SetFocus();
    test::Key(F.Form.get(), Qt::Key_Delete, TMods::Ctrl);
    EXPECT_EQ(F.Data.RecordCount(), 11);
    ASSERT_EQ(Script.Requests().size(), 1u);
    EXPECT_EQ(Script.Requests()[0].Text, "Törlöd a rekordot?");
  }
  {
    TGridFixture F;
    // Editing begins outside the grid, and Escape in the grid must cancel it, bringing back "Név
    // 1".
    F.Data.Edit();
    F.Data.FieldByName("Name")->SetAsString("Más");
    F.Grid->SetFocus();
    test::Key(F.Form.get(), Qt::Key_Escape);
    EXPECT_EQ(F.Data.State(), dsBrowse);
    EXPECT_EQ(F.Data.FieldByName("Name")->AsString(), "Név 1");
  }
  {
    TGridFixture F;
    // With Booleans shown as check boxes, Space on the Paid column must flip the field of record
    // 1.
    F.Grid->SetExOptions(F.Grid->ExOptions() + TExOptions{eoBooleanAsCheckBox});
    F.Grid->SetSelectedIndex(4);  // Paid
    F.Grid->SetFocus();
    const bool Was = F.Data.FieldByName("Paid")->AsBoolean();
    test::Key(F.Form.get(), Qt::Key_Space);
    EXPECT_EQ(F.Data.FieldByName("Paid")->AsBoolean(), !Was);
  }
}

}  // namespace
}  // namespace vx
