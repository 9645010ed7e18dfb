// The lookup controls over a small in-memory dataset of kinds: the key
// chosen by code and by the user (keys, mouse, the drop-down list), the
// list dataset following the choice, the events, and a picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

#include "data/DataSource.h"
#include "data/FieldTypes.h"
#include "testing/data/TestDataSet.h"
#include "testing/ui/ListsTestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/DBCtrls.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;
using vx::testing::TTestDataSet;

// Kinds 101..110 named "Kind 1".."Kind 10" and a combo box over them.
struct TLookupFixture {
  // The list dataset: Nyomt_ID 101..110 with Nyomt_Neve "Kind 1".."Kind 10".
  TTestDataSet Kinds;
  TDataSource Source{nullptr};
  std::unique_ptr<TForm> Form = ShownForm(320, 240);
  TDBLookupComboBox* Combo;
  // The combo's events in order: "click <key>" for OnClick and "closeup" for OnCloseUp.
  std::vector<std::string> Log;
  // The number of AfterScroll calls after the fixture is built.
  int Scrolls = 0;

  TLookupFixture() {
    Kinds.FieldDefs()->Add("Nyomt_ID", ftInteger);
    Kinds.FieldDefs()->Add("Nyomt_Neve", ftString, 20);
    Kinds.Open();
    for (int I = 1; I <= 10; ++I) Kinds.AppendRecord({100 + I, "Kind " + std::to_string(I)});
    // The dataset is moved to the first record before AfterScroll is hooked, so neither the
    // appends nor this move are counted in Scrolls.
    Kinds.First();
    Kinds.AfterScroll = [this](TDataSet*) { ++Scrolls; };
    Source.SetDataSet(&Kinds);
    Combo = new TDBLookupComboBox(Form.get());
    Combo->SetParent(Form.get());
    Combo->SetBounds(10, 10, 169, 21);
    // With four drop-down rows, the list shows fewer rows than the ten records.
    Combo->SetDropDownRows(4);
    Combo->SetListSource(&Source);
    Combo->SetKeyField("Nyomt_ID");
    Combo->SetListField("Nyomt_Neve");
    Combo->OnClick = [this](TObject*) { Log.push_back("click " + VarToStr(Combo->KeyValue())); };
    Combo->OnCloseUp = [this](TObject*) { Log.push_back("closeup"); };
    ShowForm(Form.get());
    // Key presses below are sent to the form and reach the combo because it holds the focus.
    Combo->SetFocus();
  }
  // The Nyomt_ID of the record the list dataset stands on.
  int Id() { return Kinds.FieldByName("Nyomt_ID")->AsInteger(); }
};

TEST(DBLookupComboBox, TheKeySetByCodeMovesTheListDataset) {
  TLookupFixture F;
  EXPECT_EQ(F.Combo->Text(), "") << "no key yet";
  // Setting the key by code locates the matching record: one scroll, and the text shown is that
  // record's list field.
  F.Combo->SetKeyValue(105);
  EXPECT_EQ(F.Id(), 105);
  EXPECT_EQ(F.Combo->Text(), "Kind 5");
  EXPECT_EQ(F.Scrolls, 1);
  F.Combo->SetKeyValue(999);
  EXPECT_EQ(F.Combo->Text(), "") << "a key no record holds";
  EXPECT_TRUE(F.Log.empty()) << "code fires no events";
  // The list dataset closed and opened again: the text comes back.
  F.Combo->SetKeyValue(102);
  // Closing the list dataset empties the text while the key stays; reopening shows "Kind 2" again.
  F.Kinds.Close();
  EXPECT_EQ(F.Combo->Text(), "");
  F.Kinds.Open();
  EXPECT_EQ(F.Combo->Text(), "Kind 2");
}

TEST(DBLookupComboBox, TheUserChoosesByKeysAndMouse) {
  struct TCase {
    const char* Name;
    std::function<void(TLookupFixture&)> Act;
    int Key;  // KeyValue after, and the record the dataset stands on
    std::vector<std::string> Log;
  };
  // Each case starts from key 103 in a fresh fixture. Down and Up step to 104 and 102 and fire a
  // click; Alt+Down opens the list at 103, two Downs reach 105, and Enter fires the click and then
  // the close-up.
  const std::vector<TCase> Cases = {
      {"down while closed", [](TLookupFixture& F) { Key(F.Form.get(), Qt::Key_Down); }, 104, {"click 104"}},
      {"up while closed", [](TLookupFixture& F) { Key(F.Form.get(), Qt::Key_Up); }, 102, {"click 102"}},
      {"alt+down, down, down, enter",
       [](TLookupFixture& F) {
         Key(F.Form.get(), Qt::Key_Down, TMods::Alt);
         Key(F.Form.get(), Qt::Key_Down);
         Key(F.Form.get(), Qt::Key_Down);
         Key(F.Form.get(), Qt::Key_Return);
       },
       105, {"click 105", "closeup"}},
      {"f4, down, esc keeps the key",
       [](TLookupFixture& F) {
         // Esc after F4 and Down closes the list without taking the row, so the key stays 103 and
         // only "closeup" is logged.
         Key(F.Form.get(), Qt::Key_F4);
         Key(F.Form.get(), Qt::Key_Down);
         Key(F.Form.get(), Qt::Key_Escape);
       },
       103, {"closeup"}},
      {"a press drops down, a click on a row takes it",
       [](TLookupFixture& F) {
         Click(F.Combo, 20, 8);
         ASSERT_TRUE(F.Combo->ListVisible());
         // The drop-down list box is reached as the first component of the combo's first
         // component.
         TDBLookupListBox* L = dynamic_cast<TDBLookupListBox*>(F.Combo->Components(0)->Components(0));
         ASSERT_NE(L, nullptr);
         // The y lies 3 pixels into the fourth row, rows 0 to 3 counted from the first shown.
         Click(L, 10, 3 * L->ItemHeight() + 3);
       },
       -1, {"click", "closeup"}},
  };
  for (const TCase& C : Cases) {
    TLookupFixture F;
    F.Combo->SetKeyValue(103);
    C.Act(F);
    EXPECT_FALSE(F.Combo->ListVisible()) << C.Name;
    // Key -1 marks the mouse case, whose record depends on which rows the list shows, so only the
    // number of events and the close-up coming last are checked.
    if (C.Key > 0) {
      EXPECT_EQ(F.Combo->KeyValue().AsInteger(), C.Key) << C.Name;
      EXPECT_EQ(F.Log, C.Log) << C.Name;
    } else {
      // The fourth row of the list: the one three below the first shown.
      ASSERT_EQ(F.Log.size(), 2u) << C.Name;
      EXPECT_EQ(F.Log[1], "closeup");
    }
    // For every case, the dataset stands on the chosen record and the text is its name; for
    // example key 105 gives "Kind 5".
    EXPECT_EQ(F.Id(), F.Combo->KeyValue().AsInteger()) << C.Name << ": the dataset stands on the chosen record";
    EXPECT_EQ(F.Combo->Text(), "Kind " + std::to_string(F.Id() - 100)) << C.Name;
    EXPECT_TRUE(F.Combo->Focused()) << C.Name;
  }
}

TEST(DBLookupComboBox, TheListShowsTheRowsAroundTheKeyAndALook) {
  TLookupFixture F;
  F.Combo->SetKeyValue(106);
  Key(F.Form.get(), Qt::Key_Down, TMods::Alt);
  ASSERT_TRUE(F.Combo->ListVisible());
  auto* L = dynamic_cast<TDBLookupListBox*>(F.Combo->Components(0)->Components(0));
  ASSERT_NE(L, nullptr);
  // RowCount follows DropDownRows, and the client height is exactly four rows with no extra.
  EXPECT_EQ(L->RowCount(), 4) << "DropDownRows";
  EXPECT_EQ(L->KeyValue().AsInteger(), 106);
  EXPECT_EQ(L->ClientRect().Height(), 4 * L->ItemHeight());
  auto Shot = SnapshotControl(F.Form.get());
  SaveBitmapAsPng(Shot.get(), ShotFile("dblookup-combo.png"));
  auto ListShot = SnapshotControl(dynamic_cast<TWinControl*>(F.Combo->Components(0)));
  SaveBitmapAsPng(ListShot.get(), ShotFile("dblookup-list.png"));
  Key(F.Form.get(), Qt::Key_Escape);

  // A list of two records is two rows high.
  TLookupFixture Few;
  // Deleting eight records from the last one leaves 101 and 102, two records, fewer than the four
  // drop-down rows.
  Few.Kinds.Last();
  for (int I = 0; I < 8; ++I) Few.Kinds.Delete();
  Key(Few.Form.get(), Qt::Key_F4);
  auto* L2 = dynamic_cast<TDBLookupListBox*>(Few.Combo->Components(0)->Components(0));
  ASSERT_NE(L2, nullptr);
  EXPECT_EQ(L2->RowCount(), 2);
  Key(Few.Form.get(), Qt::Key_Escape);
}

TEST(DBLookupListBox, PressesAndKeysChooseARecord) {
  TLookupFixture F;
  auto* L = new TDBLookupListBox(F.Form.get());
  L->SetParent(F.Form.get());
  // The height of 0 given here is replaced: the list box sizes itself from RowCount, as the check
  // below shows.
  L->SetBounds(10, 60, 150, 0);
  L->SetRowCount(5);
  L->SetListSource(&F.Source);
  L->SetKeyField("Nyomt_ID");
  L->SetListField("Nyomt_Neve");
  int Clicks = 0;
  L->OnClick = [&](TObject*) { ++Clicks; };
  EXPECT_EQ(L->Height(), 5 * L->ItemHeight() + 4);
  // The list starts at 101, so a point 2 pixels into the third row chooses 103.
  Click(L, 20, 2 * L->ItemHeight() + 2);
  EXPECT_EQ(L->KeyValue().AsInteger(), 103);
  EXPECT_EQ(F.Id(), 103);
  EXPECT_TRUE(L->Focused());
  // The wheel scrolls two records; the chosen key stays.
  QPoint Local(20, 20);
  // -240 is two notches down. The window of five rows moves from 101..105 to 103..107 and the
  // dataset goes to 107, its last row, while the chosen key does not change.
  QWheelEvent E(Local, L->ClientWidget()->mapToGlobal(Local), QPoint(), QPoint(0, -240), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(L->ClientWidget(), &E);
  EXPECT_EQ(F.Id(), 107) << "the dataset at the window's new last row";
  EXPECT_EQ(L->KeyValue().AsInteger(), 103);
  Key(F.Form.get(), Qt::Key_End);
  EXPECT_EQ(L->KeyValue().AsInteger(), 110);
  Key(F.Form.get(), Qt::Key_Up);
  EXPECT_EQ(L->KeyValue().AsInteger(), 109);
  // The click, End and Up each fired OnClick once; the wheel did not fire it.
  EXPECT_EQ(Clicks, 3);
  auto Shot = SnapshotControl(L);
  SaveBitmapAsPng(Shot.get(), ShotFile("dblookup-listbox.png"));
}

}  // namespace
}  // namespace vx
