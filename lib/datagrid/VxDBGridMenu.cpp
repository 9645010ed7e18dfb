// The data grid's record-action popup menu: eighteen built-in items (new,
// insert, edit, delete, save, cancel, refresh, row marking, layout), then one
// item per function page and copies of the application's added items.
#include "core/FuncPages.h"
#include "core/MessageTable.h"
#include "data/DataSet.h"
#include "datagrid/VxDBGrid.h"
#include "datagrid/VxDBGridEditors.h"
#include "datagrid/VxDBGridUtils.h"
#include "rtl/Finally.h"
#include "ui/Menus.h"
#include "ui/Messages.h"

namespace vx {

namespace {
// Eighteen entries minus the five placed in the submenu; RebuildPopupMenu removes every top-level
// item from this index on.
constexpr int kBuiltIn = 13;  // top-level items of the built-in part
}

TPopupMenu* TVxDBGrid::RecordMenu() {
  // Built once and kept; in design state nothing is built, and FRecordMenu is returned as it is.
  if (FRecordMenu || ComponentState().Contains(csDesigning)) return FRecordMenu;
  FRecordMenu = new TPopupMenu(this);
  struct TEntry {
    int Code;
    void (TVxDBGrid::*Action)();
  };
  // The order fixes the FMenuItems indexes that UpdateRecordMenu uses; entries without an action
  // get no click handler.
  const TEntry Entries[] = {{225, &TVxDBGrid::AppendAction}, {527, &TVxDBGrid::InsertAction},
                            {227, &TVxDBGrid::EditAction},   {226, &TVxDBGrid::DeleteAction},
                            {566, nullptr},                  {228, &TVxDBGrid::PostAction},
                            {229, &TVxDBGrid::CancelAction}, {230, &TVxDBGrid::RefreshAction},
                            {566, nullptr},                  {577, nullptr},
                            {533, &TVxDBGrid::MarkRow},      {534, &TVxDBGrid::MarkAll},
                            {566, nullptr},                  {535, &TVxDBGrid::UnmarkRow},
                            {536, &TVxDBGrid::UnmarkAll},    {566, nullptr},
                            {578, &TVxDBGrid::SaveLayoutAction}, {579, &TVxDBGrid::LoadLayoutAction}};
  int Image = 0;
  TMenuItem* Sub = nullptr;
  for (int I = 0; I < 18; ++I) {
    auto* Item = new TMenuItem(this);
    Item->SetCaption(GetMessageText(Entries[I].Code));
    // Separator lines get no image, so image indexes count only real items, starting at 0.
    Item->SetImageIndex(Item->IsLine() ? -1 : Image++);
    if (auto Action = Entries[I].Action) Item->OnClick = [this, Action](TObject*) { (this->*Action)(); };
    // Entry 7 (RefreshAction) gets F5.
    if (I == 7) Item->SetShortCut(ShortCut(VK_F5, {}));
    (I >= 10 && I <= 14 ? Sub : FRecordMenu->Items())->Add(Item);
    if (I == 9) Sub = Item;
    FMenuItems[I] = Item;
  }
  return FRecordMenu;
}

void TVxDBGrid::UpdateRecordMenu() {
  if (!RecordMenu()) return;
  TDataSet* D = DataSet();
  const bool Browsing = D && D->State() == dsBrowse;
  const bool Editing = D && (D->State() == dsEdit || D->State() == dsInsert);
  const bool Editable = D && !ReadOnly() && D->CanModify();
  // Append and insert need an editable dataset in browse state and no eoDisableInsert; in dsEdit
  // only save (when editable) and cancel (unless read-only) stay enabled.
  const bool Insertable = Editable && !FExOptions.Contains(eoDisableInsert) && Browsing;
  FRecordMenu->SetImages(FImages);
  FMenuItems[0]->SetEnabled(Insertable);
  FMenuItems[1]->SetEnabled(Insertable);
  FMenuItems[2]->SetEnabled(Editable && Browsing);
  FMenuItems[3]->SetEnabled(Editable && !FExOptions.Contains(eoDisableDelete) && Browsing);
  FMenuItems[5]->SetEnabled(Editable && Editing);
  FMenuItems[6]->SetEnabled(D && !ReadOnly() && Editing);
  FMenuItems[7]->SetEnabled(Browsing);
  FMenuItems[8]->SetEnabled(D && D->Active() && FMultiSelect);
  // Item 9, which holds the marking submenu, is shown only when item 8 is enabled, which needs an
  // active dataset and multi-select.
  FMenuItems[9]->SetVisible(FMenuItems[8]->Enabled());
  for (int I : {15, 16, 17}) FMenuItems[I]->SetVisible(FExOptions.Contains(eoLayout));
}

void TVxDBGrid::PopupRecordMenu(int ScreenX, int ScreenY) {
  UpdateRecordMenu();
  if (FRecordMenu) FRecordMenu->Popup(ScreenX, ScreenY);
}

void TVxDBGrid::RebuildPopupMenu() {
  TPopupMenu* M = RecordMenu();
  if (!M) return;
  TMenuItem* Top = M->Items();
  // Items past the built-in part are removed and freed before rebuilding, so repeated calls do not
  // pile up copies.
  while (Top->Count() > kBuiltIn) {
    TMenuItem* Extra = Top->Items(kBuiltIn);
    Top->Remove(Extra);
    delete Extra;
  }
  if (FFuncBook->Count() > 0) {
    auto* Line = new TMenuItem(this);
    Line->SetCaption("-");
    Top->Add(Line);
    for (int I = 0; I < FFuncBook->Count(); ++I) {
      TVxFuncPage* Page = FFuncBook->Pages(I);
      auto* Item = new TMenuItem(this);
      Item->SetCaption(Page->GetCaption());
      Item->SetTag(I);
      // The page is looked up by index when clicked, not when the menu is built.
      Item->OnClick = [this, I](TObject*) { RunFuncPage(FFuncBook->Pages(I)); };
      Top->Add(Item);
    }
  }
  if (FPopUpMenuAdd && FPopUpMenuAdd->Items()->Count() > 0) {
    auto* Line = new TMenuItem(this);
    Line->SetCaption("-");
    Top->Add(Line);
    for (int I = 0; I < FPopUpMenuAdd->Items()->Count(); ++I) {
      TMenuItem* From = FPopUpMenuAdd->Items()->Items(I);
      // Each copy takes the listed properties and the same OnClick handler; the items in
      // FPopUpMenuAdd stay where they are.
      auto* Item = new TMenuItem(this);
      Item->SetCaption(From->Caption());
      Item->OnClick = From->OnClick;
      Item->SetAutoCheck(From->AutoCheck());
      Item->SetChecked(From->Checked());
      Item->SetEnabled(From->Enabled());
      Item->SetGroupIndex(From->GroupIndex());
      Item->SetHint(From->Hint());
      Item->SetRadioItem(From->RadioItem());
      Item->SetShortCut(From->ShortCut());
      Item->SetVisible(From->Visible());
      Item->SetTag(From->Tag());
      Top->Add(Item);
    }
  }
}

// --- Marking, refreshing and the layout ---------------------------------------------------------

void TVxDBGrid::MarkRow() {
  if (!FMultiSelect || !DataLink()->Active()) return;
  SelectedRows()->SetCurrentRowSelected(true);
  if (OnChangeSelection) OnChangeSelection(this);
}

void TVxDBGrid::UnmarkRow() {
  if (!FMultiSelect || !DataLink()->Active()) return;
  SelectedRows()->SetCurrentRowSelected(false);
  if (OnChangeSelection) OnChangeSelection(this);
}

void TVxDBGrid::MarkAll() {
  TDataSet* D = DataSet();
  // An empty dataset (Bof and Eof together) is left alone.
  if (!FMultiSelect || !DataLink()->Active() || (D->Bof() && D->Eof())) return;
  D->DisableControls();
  // The event and EnableControls run even if walking the records throws.
  TFinally Done([this, D] {
    if (OnChangeSelection) OnChangeSelection(this);
    D->EnableControls();
  });
  const TBookmarkStr Back = D->Bookmark();
  for (D->First(); !D->Eof(); D->Next()) SelectedRows()->SetCurrentRowSelected(true);
  // The grid returns to the starting record when its bookmark is still valid.
  if (D->BookmarkValid(Back)) D->GotoBookmark(Back);
}

void TVxDBGrid::UnmarkAll() {
  if (!FMultiSelect) return;
  // Unlike ClearMarks, this ignores eoKeepSelection.
  SelectedRows()->Clear();
  FKeyAnchorValid = false;
  if (OnChangeSelection) OnChangeSelection(this);
}

void TVxDBGrid::RefreshAction() {
  if (OnRefreshData)
    OnRefreshData(this);
  else
    RefreshData();
}

void TVxDBGrid::RefreshData() {
  TDataSet* D = DataSet();
  if (!D) return;
  // A pending edit or insert is posted before the dataset is closed and reopened; the grid then
  // returns to the saved record, or to the first one when the bookmark is empty or no longer
  // valid.
  if ((D->State() == dsEdit || D->State() == dsInsert) && D->CanModify()) D->Post();
  const TBookmarkStr Back = D->Bookmark();
  D->Close();
  D->Open();
  if (!Back.empty() && D->BookmarkValid(Back))
    D->GotoBookmark(Back);
  else
    D->First();
}

// Both layout actions use the grid's registry key and section.
void TVxDBGrid::SaveLayoutAction() { SaveColumnLayout(this, FRegistryKey, FRegistrySection); }
void TVxDBGrid::LoadLayoutAction() { LoadColumnLayout(this, FRegistryKey, FRegistrySection); }

}  // namespace vx
