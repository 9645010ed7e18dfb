// The grid's data link and its refresh timer, the in-place editor's kinds
// and lists, and the filter-bar edit with its floating list.
#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "data/Field.h"
#include "data/FieldDefs.h"
#include "datagrid/VxDBGridEditors.h"
#include "rtl/StringList.h"
#include "ui/ExtCtrls.h"
#include "ui/ListBoxes.h"

namespace vx {
namespace {

using namespace vx::test;

// Each data event restarts the function-refresh timer rather than queueing another tick. Five
// quick moves should therefore give a single tick, one interval after the last move.
TEST(GridDataLink, ABurstOfScrollsRestartsTheTimerEachTime) {
  TGridFixture F(30);
  TVxDBGrid* G = F.Grid;
  // The 60 ms interval is checked again at the end, so the ticks must not change it.
  G->SetFuncRefresh(60);
  // Opening the link was a data event too: its tick comes first.
  EXPECT_TRUE(WaitUntil([G] { return !G->FuncTimer()->Enabled(); }, 3000));
  // Each Next is a data event. The timer must be running right after every one of them, which
  // shows that each move restarts it.
  for (int I = 0; I < 5; ++I) {
    F.Data.Next();
    EXPECT_TRUE(G->FuncTimer()->Enabled());
  }
  // One tick, one interval after the last move; the tick stops the timer.
  EXPECT_TRUE(WaitUntil([G] { return !G->FuncTimer()->Enabled(); }, 3000));
  EXPECT_EQ(G->FuncTimer()->Interval(), 60u);
}

// With the dataset closed, UpdatePageParams reports false and leaves a parameter with a constant
// source empty instead of taking "x" as its value.
TEST(GridDataLink, PagesKeepTheirParametersWithoutData) {
  TGridFixture F;
  TVxFuncPage* Page = static_cast<TVxFuncPage*>(F.Grid->FuncBook()->Add());
  auto* P = static_cast<TVxFuncParam*>(Page->Params()->Add());
  P->SetSourceMode(vmConstans);
  P->SetSource("x");
  // Closing the dataset first leaves the page with no data to read.
  F.Data.Close();
  EXPECT_FALSE(F.Grid->UpdatePageParams(Page));
  EXPECT_TRUE(VarIsEmpty(P->Value()));
}

// Columns: City with a pick list, Name with a lookup list of its own, Id with the ellipsis.
struct TEditorFixture : TGridFixture {
  // Names is the list dataset. Its Key values are what the grid's Name field receives, and its
  // Text values are what the column shows.
  TVxMemoryDataSet Names{nullptr};
  TDataSource NameSource{nullptr};
  TVxDBColumn *Pick, *Look, *Dots;
  // The order of the Add calls fixes the indexes that Editor takes: 0 City, 1 Name, 2 Id.
  // GetEditStyle numbers the same columns one higher, 1 to 3, as the expectations below show.
  TEditorFixture() {
    Names.FieldDefs()->Add("Key", ftString, 12);
    Names.FieldDefs()->Add("Text", ftString, 20);
    Names.Open();
    Names.AppendRecord({"Név 1", "Első"});
    Names.AppendRecord({"Név 2", "Második"});
    NameSource.SetDataSet(&Names);
    Pick = Grid->Columns()->Add();
    Pick->SetFieldName("City");
    Pick->PickList()->Add("Pécs");
    Pick->PickList()->Add("Eger");
    Look = Grid->Columns()->Add();
    Look->SetFieldName("Name");
    Look->SetListSource(&NameSource);
    Look->SetKeyField("Key");
    Look->SetListField("Text");
    Dots = Grid->Columns()->Add();
    Dots->SetFieldName("Id");
    Dots->SetButtonStyle(cbsEllipsis);
    Grid->SetFocus();
  }
  // Editor selects a column, then shows the editor. The same editor object serves every column, so
  // a pointer taken once also reflects later column kinds.
  TVxDBGridInplaceEdit* Editor(int Column) {
    Grid->SetSelectedIndex(Column);
    Grid->ShowEditor();
    // dynamic_cast yields null if the grid made some other kind of editor, which is why each test
    // asserts the pointer first.
    return dynamic_cast<TVxDBGridInplaceEdit*>(Grid->InplaceEditor());
  }
};

TEST(GridEditor, KindsOfTheCells) {
  TEditorFixture F;
  TVxDBGridInplaceEdit* E = F.Editor(0);
  ASSERT_NE(E, nullptr);
  // Asking for a column's style also sets the editor's lookup flag. After the City query it is
  // false, and after the Name query it is true.
  EXPECT_EQ(F.Grid->GetEditStyle(1, 1), esPickList);
  EXPECT_FALSE(E->UseLookupList());
  EXPECT_EQ(F.Grid->GetEditStyle(2, 1), esPickList);
  EXPECT_TRUE(E->UseLookupList());
  EXPECT_EQ(F.Grid->GetEditStyle(3, 1), esEllipsis);
  // A read-only column loses its pick list and gets a plain edit.
  F.Pick->SetReadOnly(true);
  EXPECT_EQ(F.Grid->GetEditStyle(1, 1), esSimple);
  // Once the list dataset is closed, the lookup column falls back to a plain edit and the editor's
  // lookup flag is cleared.
  F.Names.Close();
  EXPECT_EQ(F.Grid->GetEditStyle(2, 1), esSimple);
  EXPECT_FALSE(E->UseLookupList());
}

TEST(GridEditor, APickListChoiceIsWrittenUnlessTheColumnTakesIt) {
  TEditorFixture F;
  TVxDBGridInplaceEdit* E = F.Editor(0);
  ASSERT_NE(E, nullptr);
  std::string Before = F.Data.FieldByName("City")->AsString();
  // Nothing chosen: the field stays.
  E->DropDown();
  ASSERT_TRUE(E->ListVisible());
  // An item index of -1 means no line is chosen, so closing up with acceptance must leave City as
  // it was.
  E->PickList()->SetItemIndex(-1);
  E->CloseUp(true);
  EXPECT_FALSE(E->ListVisible());
  EXPECT_EQ(F.Data.FieldByName("City")->AsString(), Before);
  // The column's OnCloseUp takes the choice instead.
  int Closed = 0;
  // While an OnCloseUp handler is set, it is called and the choice is not written. Clearing the
  // handler below brings back writing.
  F.Pick->OnCloseUp = [&Closed](TObject*) { ++Closed; };
  E->DropDown();
  E->PickList()->SetItemIndex(1);
  E->CloseUp(true);
  EXPECT_EQ(Closed, 1);
  EXPECT_EQ(F.Data.FieldByName("City")->AsString(), Before);
  F.Pick->OnCloseUp = nullptr;
  E->DropDown();
  E->PickList()->SetItemIndex(1);
  E->CloseUp(true);
  EXPECT_EQ(F.Data.FieldByName("City")->AsString(), "Eger");
}

TEST(GridEditor, ALookupChoiceWritesTheKey) {
  TEditorFixture F;
  TVxDBGridInplaceEdit* E = F.Editor(1);
  ASSERT_NE(E, nullptr);
  ASSERT_TRUE(E->UseLookupList());
  E->DropDown();
  ASSERT_TRUE(E->ListVisible());
  ASSERT_NE(E->LookupList(), nullptr);
  // The chosen key goes into the field. The column then shows the Text of the matching Names
  // record, "Második".
  E->LookupList()->List()->SetKeyValue(Variant("Név 2"));
  E->CloseUp(true);
  EXPECT_EQ(F.Data.FieldByName("Name")->AsString(), "Név 2");
  EXPECT_EQ(F.Look->GetDisplayText(), "Második");
  // After close-up the editor's lookup source no longer points at Names.
  EXPECT_EQ(E->LookupSource()->DataSet(), nullptr);
}

TEST(GridEditor, ANumericFieldWithAnEditFormatFiltersTheKeys) {
  TGridFixture F;
  auto* Amount = static_cast<TNumericField*>(F.Data.FieldByName("Amount"));
  // Only the Amount column gets an edit format. Keys are filtered there, while the Name column
  // below lets every key through.
  Amount->SetEditFormat("###0.00");
  F.Grid->Columns()->Add()->SetFieldName("Name");
  F.Grid->Columns()->Add()->SetFieldName("Amount");
  F.Grid->SetFocus();
  // A text field's keys pass as typed.
  F.Grid->SetSelectedIndex(0);
  F.Grid->ShowEditor();
  TInplaceEdit* E = F.Grid->InplaceEditor();
  ASSERT_NE(E, nullptr);
  ASSERT_TRUE(E->OnKeyPress);
  char Key = 'x';
  // OnKeyPress takes the key by reference. An unchanged key means it is accepted, and 0 means it
  // is refused.
  E->OnKeyPress(E, Key);
  EXPECT_EQ(Key, 'x');
  F.Grid->SetSelectedIndex(1);
  ASSERT_EQ(F.Grid->SelectedIndex(), 1);
  F.Grid->ShowEditor();
  E->SetText("1234");
  E->SetSelStart(4);
  // The format "###0.00" allows four integer digits. So when '5' is typed after "1234", the editor
  // first adds the decimal separator, giving "1234,", and lets the '5' through to follow it.
  Key = '5';
  E->OnKeyPress(E, Key);
  EXPECT_EQ(E->Text(), "1234,");  // on behind the separator
  EXPECT_EQ(Key, '5');
  // A letter fits no digit place of the format, so the key is cleared to 0.
  Key = 'x';
  E->OnKeyPress(E, Key);
  EXPECT_EQ(Key, 0);
}

TEST(GridEditor, EditMasks) {
  TGridFixture F;
  F.Data.FieldByName("City")->SetEditMask(">LL;0;_");
  F.Grid->Columns()->Add()->SetFieldName("City");
  F.Grid->Columns()->Add();
  EXPECT_EQ(F.Grid->GetEditMaskOf(1, 1), ">LL;0;_");
  // A column without a field has no mask of its own. The OnMask handler then supplies one, picking
  // the column by its number.
  EXPECT_EQ(F.Grid->GetEditMaskOf(2, 1), "");  // no field
  F.Grid->OnMask = [](TObject*, int ACol, int, std::string& Mask) {
    if (ACol == 2) Mask = "999";
  };
  EXPECT_EQ(F.Grid->GetEditMaskOf(2, 1), "999");
}

// The fixture makes the grid's filter combo visible on the grid, tied to a City column. It counts
// OnListCloseUp calls, which fire whether or not a line is taken.
struct TFilterFixture : TGridFixture {
  TFilterComboBox* Edit;
  int CloseUps = 0;
  TFilterFixture() {
    Edit = Grid->FilterEditor();
    Edit->SetParent(Grid);
    Edit->SetBounds(10, 10, 100, 18);
    Edit->SetVisible(true);
    Edit->OnListCloseUp = [this](TObject*) { ++CloseUps; };
    TVxDBColumn* C = Grid->Columns()->Add();
    C->SetFieldName("City");
    Edit->Column = C;
  }
};

TEST(GridFilterEdit, ListHeightFollowsTheLines) {
  TFilterFixture F;
  int Item = F.Edit->List()->ItemHeight();
  for (int I = 0; I < 25; ++I) F.Edit->Items()->Add(std::to_string(I * 7));
  F.Edit->DropDown();
  // 25 lines are capped at 20 visible lines, plus 4 pixels. For example, an item height of 16
  // gives 20 × 16 + 4 = 324.
  EXPECT_EQ(F.Edit->List()->Height(), Item * 20 + 4);
  F.Edit->CloseUp(false);
  F.Edit->Items()->Clear();
  for (int I = 0; I < 3; ++I) F.Edit->Items()->Add(std::to_string(I * 7));
  F.Edit->DropDown();
  // With fewer lines than the cap, the list fits them all: 3 lines at height 16 give 3 × 16 + 4 =
  // 52.
  EXPECT_EQ(F.Edit->List()->Height(), Item * 3 + 4);
}

TEST(GridFilterEdit, ChoosingTheSameLineChangesNothing) {
  TFilterFixture F;
  F.Edit->Items()->Add("Pécs");
  F.Edit->Items()->Add("Eger");
  F.Edit->SetText("Eger");
  F.Edit->DropDown();
  F.Edit->SetItemIndex(1);
  int Applied = F.Grid->FilterApplied;
  F.Edit->CloseUp(true);
  EXPECT_EQ(F.CloseUps, 1);
  EXPECT_EQ(F.Grid->FilterApplied, Applied);
  EXPECT_EQ(F.Edit->Column->FilterValue(), "");
  // Another line goes to the grid.
  F.Edit->DropDown();
  F.Edit->SetItemIndex(0);
  F.Edit->CloseUp(true);
  EXPECT_EQ(F.CloseUps, 2);
  EXPECT_EQ(F.Edit->Text(), "Pécs");
  EXPECT_EQ(F.Edit->Column->FilterValue(), "Pécs");
}

TEST(GridFilterEdit, TheButtonClosesADroppedListWithoutTakingTheLine) {
  TFilterFixture F;
  F.Edit->Items()->Add("Pécs");
  F.Edit->ButtonDown();
  ASSERT_TRUE(F.Edit->ListVisible());
  F.Edit->SetItemIndex(0);
  F.Edit->ButtonDown();
  EXPECT_FALSE(F.Edit->ListVisible());
  EXPECT_EQ(F.Edit->Text(), "");
  EXPECT_EQ(F.CloseUps, 1);
}

TEST(GridFilterEdit, APressOnTheButtonLetGoOnALineTakesIt) {
  TFilterFixture F;
  for (const char* V : {"Pécs", "Eger", "Győr"}) F.Edit->Items()->Add(V);
  F.Edit->ButtonDown();
  ASSERT_TRUE(F.Edit->ListVisible());
  TListBox* L = F.Edit->List()->ListBox();
  TRect Second = L->ItemRect(1);
  // ButtonUp takes a screen point. Here it is 3 pixels into the second line, halfway down it, so
  // letting go there takes "Eger".
  F.Edit->ButtonUp(L->ClientToScreen(Point(Second.Left + 3, (Second.Top + Second.Bottom) / 2)));
  EXPECT_FALSE(F.Edit->ListVisible());
  EXPECT_EQ(F.Edit->Text(), "Eger");
  // Let go on the button itself: the list stays down.
  F.Edit->ButtonDown();
  // Letting go 3 pixels inside the right edge of the edit, on its button, keeps the list down.
  // CloseUp(false) then puts it away without taking a line.
  F.Edit->ButtonUp(F.Edit->ClientToScreen(Point(F.Edit->Width() - 3, 3)));
  EXPECT_TRUE(F.Edit->ListVisible());
  F.Edit->CloseUp(false);
}

}  // namespace
}  // namespace vx
