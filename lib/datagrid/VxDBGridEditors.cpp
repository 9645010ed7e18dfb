/*
 * The grid's data link restarts the grid's function-page timer on each dataset event, and when
 * that timer fires RefreshFuncPages stops it and feeds the open pages again. The in-place editor
 * builds its popup lookup list on first need in UpdateContents. DropDown fills that list from the
 * column's list source or from the field's lookup settings, and CloseUp writes the chosen key or
 * pick-list line back into the field. The filter edit owns a floating list and a child button, and
 * button presses, list mouse-ups, focus loss and cancel-mode all lead into DropDown or CloseUp,
 * which keep FListVisible and FPressed in step and report through OnListCloseUp.
 */
#include "datagrid/VxDBGridEditors.h"

#include <algorithm>

#include "data/DataSet.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "datagrid/VxDBGrid.h"
#include "rtl/ClassBuilder.h"
#include "ui/DrawUtils.h"
#include "ui/Forms.h"
#include "ui/ListBoxes.h"

namespace vx {

// --- TVxGridDataLink ----------------------------------------------------------------------------

VX_CLASS_IMPL(TVxGridDataLink) {}

TVxGridDataLink::TVxGridDataLink(TVxDBGrid* Grid) : TGridDataLink(Grid), FVxGrid(Grid) {}

// The timer fires one interval after the last data event.
void TVxGridDataLink::RestartTimer() {
  // A link whose grid is gone (GridGone) or a grid without a timer does nothing. Disabling before
  // enabling is what resets the countdown.
  if (!FVxGrid || !FVxGrid->FFuncTimer) return;
  FVxGrid->FFuncTimer->SetEnabled(false);
  FVxGrid->FFuncTimer->SetEnabled(true);
}

void TVxGridDataLink::ActiveChanged() {
  inherited::ActiveChanged();
  RestartTimer();
}

void TVxGridDataLink::DataSetChanged() {
  inherited::DataSetChanged();
  // Unlike the other events, a data-set change arriving while the grid is being destroyed does not
  // restart the timer.
  if (FVxGrid && !FVxGrid->Destroying()) RestartTimer();
}

void TVxGridDataLink::DataSetScrolled(int Distance) {
  inherited::DataSetScrolled(Distance);
  RestartTimer();
}

void TVxGridDataLink::EditingChanged() {
  inherited::EditingChanged();
  RestartTimer();
}

void TVxGridDataLink::RecordChanged(TField* Field) {
  inherited::RecordChanged(Field);
  RestartTimer();
}

void TVxGridDataLink::UpdateData() {
  inherited::UpdateData();
  RestartTimer();
}

void TVxGridDataLink::RefreshFuncPages() {
  if (!FVxGrid) return;
  // The timer is stopped first, even with no dataset, so it stays quiet until the next data event
  // restarts it.
  if (FVxGrid->FFuncTimer) FVxGrid->FFuncTimer->SetEnabled(false);
  if (!DataSet() || FVxGrid->Destroying()) return;
  TVxFuncBook* Book = FVxGrid->FuncBook();
  for (int I = 0; I < Book->Count(); ++I) {
    TVxFuncPage* Page = Book->Pages(I);
    if (!Page->IsOpen()) continue;
    // Only open pages whose parameters UpdatePageParams reports as changed get them passed and are
    // refreshed.
    if (FVxGrid->UpdatePageParams(Page)) {
      Page->PassParameters();
      Page->Refresh();
    }
  }
}

// --- TVxDBGridInplaceEdit --------------------------------------------------------------------------

VX_CLASS_IMPL(TVxDBGridInplaceEdit) {}

TVxDBGridInplaceEdit::TVxDBGridInplaceEdit(TComponent* AOwner)
    : TInplaceEditList(AOwner), FLookupSource(std::make_unique<TDataSource>(nullptr)) {}

TVxDBGridInplaceEdit::~TVxDBGridInplaceEdit() {
  // The destructor body runs before FLookupSource is destroyed, so the list is detached from it
  // while it still exists.
  if (FLookupList) FLookupList->List()->SetListSource(nullptr);
}

TVxDBGrid* TVxDBGridInplaceEdit::VxGrid() const { return dynamic_cast<TVxDBGrid*>(Grid()); }

TVxDBColumn* TVxDBGridInplaceEdit::SelectedColumn() const {
  TVxDBGrid* G = VxGrid();
  if (!G) return nullptr;
  int I = G->SelectedIndex();
  // A selected index outside the columns, such as -1, gives null, and callers then skip their
  // column work.
  return I >= 0 && I < G->Columns()->Count() ? G->Columns()->Items(I) : nullptr;
}

void TVxDBGridInplaceEdit::UpdateContents() {
  inherited::UpdateContents();
  if (FUseLookupList) {
    if (!FLookupList) {
      // The lookup list is created once, owned by this editor, and reused afterwards. Its
      // mouse-ups go to ListMouseUp.
      FLookupList = new TPopupDataList(this);
      FLookupList->SetVisible(false);
      FLookupList->OnListMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        ListMouseUp(Sender, Button, Shift, X, Y);
      };
    }
    SetActiveList(FLookupList);
  }
  TVxDBColumn* C = SelectedColumn();
  if (!C) return;
  // The text is refreshed from the column only when the lookup list is active and the column has
  // its own list source.
  if (FLookupList && ActiveList() == FLookupList && C->DoGetListSource()) SetText(C->GetDisplayText());
  SetReadOnly(C->DoGetReadOnly());
  SetFont(C->Font());
}

void TVxDBGridInplaceEdit::DropDown() {
  if (ListVisible()) return;
  TVxDBColumn* C = SelectedColumn();
  TField* F = C ? C->Field() : nullptr;
  // With the column's list source, key and list fields come from the column and the key value is
  // the field's own value. With a lookup field, the key value is read from the dataset's KeyFields
  // field, not from the looked-up text.
  if (C && FLookupList && ActiveList() == FLookupList) {
    TDBLookupListBox* L = FLookupList->List();
    if (TDataSource* LS = C->DoGetListSource()) {
      L->SetColor(C->Color());
      L->SetFont(C->Font());
      L->SetRowCount(C->DropDownRows());
      FLookupSource->SetDataSet(LS->DataSet());
      L->SetKeyField(C->DoGetKeyField());
      L->SetListField(C->DoGetListField());
      L->SetListSource(FLookupSource.get());
      L->SetKeyValue(F ? F->Value() : Null());
      SetText(C->GetDisplayText());
    } else if (F && F->Lookup()) {
      L->SetColor(Color());
      L->SetFont(Font());
      L->SetRowCount(C->DropDownRows());
      FLookupSource->SetDataSet(F->LookupDataSet());
      L->SetKeyField(F->LookupKeyFields());
      L->SetListField(F->LookupResultField());
      L->SetListSource(FLookupSource.get());
      TField* Key = F->DataSet() ? F->DataSet()->FindField(F->KeyFields()) : nullptr;
      L->SetKeyValue(Key ? Key->Value() : Null());
    }
    // The width is the wider of editor and column: for an editor of 80 and a column of 120 it is
    // 120.
    FLookupList->SetBounds(0, 0, std::max(Width(), C->Width()), L->Height() + 2);
  } else if (C && ActiveList() == PickList()) {
    // The pick list only takes the column's row count here.
    SetDropDownRows(C->DropDownRows());
  }
  inherited::DropDown();
}

void TVxDBGridInplaceEdit::CloseUp(bool Accept) {
  if (!ListVisible()) return;
  TVxDBColumn* C = SelectedColumn();
  bool Lookup = FLookupList && ActiveList() == FLookupList;
  bool HasValue = false;
  Variant Value;
  if (Lookup) {
    // The chosen value is read before the base CloseUp hides the list. A null or empty key, or a
    // pick-list index of -1, counts as nothing chosen.
    Value = FLookupList->List()->KeyValue();
    HasValue = !VarIsNull(Value) && !VarIsEmpty(Value);
  } else if (PickList()->ItemIndex() >= 0) {
    Value = Variant(PickList()->Items()->Strings(PickList()->ItemIndex()));
    HasValue = true;
  }
  // Hidden without taking anything; the choice is written below.
  inherited::CloseUp(false);
  // The list and the lookup source are detached after each close, and DropDown attaches them
  // again.
  if (FLookupList) FLookupList->List()->SetListSource(nullptr);
  FLookupSource->SetDataSet(nullptr);
  Invalidate();
  TVxDBGrid* G = VxGrid();
  if (!Accept || !C || !G) return;
  // A column's OnCloseUp replaces the write below, and it runs even when nothing was chosen.
  if (C->OnCloseUp) {
    C->OnCloseUp(C);
    return;
  }
  // Nothing chosen leaves the field as it is.
  if (!HasValue) return;
  TField* F = C->Field();
  if (!F) return;
  if (Lookup) {
    TField* Target = F;
    // For a lookup field without a column list source, the key goes into the dataset's key field.
    // If that field is not found, nothing is written.
    if (!C->DoGetListSource() && F->Lookup())
      Target = F->DataSet() ? F->DataSet()->FindField(F->KeyFields()) : nullptr;
    if (Target && Target->CanModify() && G->DataLink()->Edit()) {
      Target->SetValue(Value);
      G->InvalidateEditor();
    }
  } else if (EditCanModify()) {
    // The line goes in through the field's SetText, and the editor then shows the field's own
    // text.
    F->SetText(Value.AsString());
    SetText(F->Text());
    SelectAll();
  }
}

void TVxDBGridInplaceEdit::DoEditButtonClick() {
  if (TVxDBGrid* G = VxGrid()) G->EditButtonClick();
}

void TVxDBGridInplaceEdit::WMSetFocus(TMessage& Message) {
  inherited::WMSetFocus(Message);
  TVxDBGrid* G = VxGrid();
  if (!G) return;
  TColor Color = G->EditorColor();
  // The colour starts as the grid's EditorColor. The handler gets the column, the font and that
  // colour before the colour is applied.
  if (G->OnGetEditorParams) G->OnGetEditorParams(G, SelectedColumn(), Font(), Color);
  SetColor(Color);
}

// --- The filter-bar edit ---------------------------------------------------------------------------------

VX_CLASS_IMPL(TFilterListBox) {}

TFilterListBox::TFilterListBox(TFilterComboBox* Owner) : TPopupListbox(Owner) {
  ListBox()->SetItemHeight(11);
  // Integral height keeps the list showing whole lines only.
  ListBox()->SetIntegralHeight(true);
  SetVisible(false);
}

namespace {

// The drop-down button of the filter edit, at its right edge.
class TFilterButton : public TCustomControl {
  VX_CLASS(TFilterButton, TCustomControl)

 public:
  explicit TFilterButton(TFilterComboBox* Edit) : TCustomControl(Edit), FEdit(Edit) { SetTabStop(false); }

 protected:
  void Paint() override {
    DrawFrameControl(Canvas(), ClientRect(),
                     DFC_SCROLL, DFCS_SCROLLCOMBOBOX | DFCS_FLAT | (FEdit->Pressed() ? DFCS_PUSHED : 0));
  }
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    // Only the left button toggles the list.
    if (Button == mbLeft) FEdit->ButtonDown();
    inherited::MouseDown(Button, Shift, X, Y);
  }
  // A press on the button let go over a line of the dropped-down list takes that line.
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    inherited::MouseUp(Button, Shift, X, Y);
    // The point is passed in screen coordinates because the list is a separate popup window.
    FEdit->ButtonUp(ClientToScreen(Point(X, Y)));
  }
  // A double click does nothing of its own.
  void DblClick() override {}

 private:
  TFilterComboBox* FEdit;
};

VX_CLASS_IMPL(TFilterButton) {}

}  // namespace

VX_CLASS_IMPL(TFilterComboBox) {}

TFilterComboBox::TFilterComboBox(TComponent* AOwner) : TCustomMaskEdit(AOwner), FList(new TFilterListBox(this)) {
  SetBorderStyle(bsNone);
  SetCtl3D(false);
  SetTabStop(false);
  FList->OnListMouseUp = [this](TObject*, TMouseButton, TShiftState, int X, int Y) {
    // Any button let go over the list closes it; inside it takes the line.
    CloseUp(PtInRect(FList->ClientRect(), Point(X, Y)));
  };
  FList->OnPopupClose = [this](TObject*, TPopupCloseReason) {
    // The flag check keeps this from acting once the list is already marked closed.
    if (FListVisible) {
      FListVisible = false;
      FPressed = false;
      if (OnListCloseUp) OnListCloseUp(this);
    }
  };
  FButton = new TFilterButton(this);
  FButton->SetParent(this);
}

TFilterComboBox::~TFilterComboBox() = default;

TStrings* TFilterComboBox::Items() const { return FList->Items(); }
int TFilterComboBox::ItemIndex() const { return FList->ItemIndex(); }
void TFilterComboBox::SetItemIndex(int Value) { FList->SetItemIndex(Value); }

TRect TFilterComboBox::ButtonRect() {
  TRect C = ClientRect();
  // For a client width of 100, the button covers 84 to 100.
  return TRect{C.Right - ButtonWidth, 0, C.Right, C.Bottom};
}

void TFilterComboBox::UpdateButton() {
  TRect B = ButtonRect();
  FButton->SetBounds(B.Left, B.Top, B.Width(), B.Height());
  if (HandleAllocated()) {
    // The text area stops short of the button: for a width of 100 it is 0 to 82, and never less
    // than 0. Without a handle this step is skipped, and CreateWnd runs it later.
    TRect R = Rect(0, 0, std::max(0, Width() - 2 - ButtonWidth), Height());
    Perform(EM_SETRECTNP, 0, reinterpret_cast<intptr_t>(&R));
  }
}

void TFilterComboBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
  UpdateButton();
}

void TFilterComboBox::CreateWnd() {
  inherited::CreateWnd();
  UpdateButton();
}

void TFilterComboBox::ButtonDown() {
  if (FListVisible) {
    CloseUp(false);
    return;
  }
  FPressed = true;
  FButton->Invalidate();
  DropDown();
}

void TFilterComboBox::ButtonUp(const TPoint& ScreenPoint) {
  FPressed = false;
  FButton->Invalidate();
  // The pressed look is cleared in every case. A line is taken only when the point falls on an
  // item inside the list box.
  if (!FListVisible) return;
  TListBox* L = FList->ListBox();
  TPoint P = L->ScreenToClient(ScreenPoint);
  if (!PtInRect(L->ClientRect(), P)) return;
  int I = L->ItemAtPos(P, true);
  if (I < 0) return;
  SetItemIndex(I);
  CloseUp(true);
}

void TFilterComboBox::DropDown() {
  if (FListVisible) return;
  FList->SetColor(Color());
  FList->SetFont(Font());
  FList->ListBox()->SetFont(Font());
  int Item = FList->ItemHeight();
  int Lines = Items()->Count();
  // With an item height of 11 and DropDownCount 20, 30 lines give 11*20+4=224 and 5 lines give 59.
  // A DropDownCount of 0 shows every line.
  int H = DropDownCount > 0 && Lines >= DropDownCount ? Item * DropDownCount + 4 : Item * Lines + 4;
  TCanvas* C = FList->ListBox()->Canvas();
  C->SetFont(FList->ListBox()->Font());
  // The width is the width of "0" times ItemsWidth plus 4, widened to the column's width when that
  // is larger.
  int W = C->TextWidth("0") * ItemsWidth + 4;
  if (Column) W = std::max(W, Column->Width());
  FList->SetBounds(0, 0, W, H);
  // The line equal to the current text is preselected, or none (-1).
  SetItemIndex(Items()->IndexOf(Text()));
  TPoint P = ClientToScreen(Point(0, Height()));
  // The list opens below the edit and moves above it when it would pass the screen's bottom.
  if (P.Y + H > Screen()->Height()) P.Y -= Height() + H;
  FList->ShowPopup(P.X, P.Y);
  FListVisible = true;
  FButton->Invalidate();
  if (CanFocus()) SetFocus();
}

void TFilterComboBox::CloseUp(bool Accept) {
  if (!FListVisible) return;
  // Any mouse capture is ended before the list hides.
  if (TControl* C = GetCaptureControl()) C->Perform(CM_CANCELMODE, 0, 0);
  int I = ItemIndex();
  // The line is read before the list is hidden.
  std::string Line = I >= 0 ? Items()->Strings(I) : std::string();
  FList->HidePopup();
  FListVisible = false;
  FPressed = false;
  FButton->Invalidate();
  // Only an accepted, real line that differs from the text changes the text and is passed to the
  // grid's filter cell. OnListCloseUp fires in every case.
  if (Accept && I >= 0 && Line != Text()) {
    SetText(Line);
    SetModified(true);
    if (Grid) Grid->SetFilterEditText(Grid->Col(), Grid->Row(), Line);
  }
  if (OnListCloseUp) OnListCloseUp(this);
}

void TFilterComboBox::KeyPress(char& Key) {
  // Enter only selects the text and is swallowed before the base class sees it.
  if (Key == '\r') {
    SelectAll();
    Key = 0;
    return;
  }
  inherited::KeyPress(Key);
}

void TFilterComboBox::WMKillFocus(TMessage& Message) {
  inherited::WMKillFocus(Message);
  CloseUp(false);
}

void TFilterComboBox::CMCancelMode(TMessage& Message) {
  inherited::CMCancelMode(Message);
  auto* From = reinterpret_cast<TControl*>(Message.LParam);
  // Cancel-mode sent by this edit, its list or its button leaves the list open, so their own
  // clicks do not close it.
  if (From != this && From != FList && From != FButton) CloseUp(false);
}

}  // namespace vx
