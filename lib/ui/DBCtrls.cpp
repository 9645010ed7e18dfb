/*
 * Data-aware lookup controls that show records of a list dataset and keep a chosen key value. The
 * base control owns a data link to the list source and turns the key-field and list-field names
 * into field objects whenever the link, its layout or the names change. It then calls virtual
 * hooks that each descendant overrides to repaint, move its scroll bar or refresh its text. The
 * user's choices go through SelectKeyValue, which stores the key and fires OnClick only when the
 * value differs. The combo box creates a popup holding a list box on first drop-down, copies its
 * source, fields and key into it, and reads the list's key back when the popup closes with
 * acceptance.
 */
#include "ui/DBCtrls.h"

#include <QWidget>

#include <algorithm>

#include "data/DataLink.h"
#include "data/DataSet.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Exceptions.h"
#include "ui/DrawUtils.h"
#include "ui/Forms.h"
#include "ui/FrameWidget.h"
#include "ui/ScrollFrame.h"

namespace vx {

namespace {

// Keys of different kinds (a text against a number that is no number) are
// simply different keys.
bool SameKey(const Variant& A, const Variant& B) {
  try {
    return VarSameValue(A, B);
  } catch (const EVariantError&) {
    // Any variant conversion error counts as "not equal", so callers comparing keys never see the
    // exception.
    return false;
  }
}

}  // namespace

// --- The list link --------------------------------------------------------------------------------------

class TLookupListLink : public TDataLink {
 public:
  // Forwards the link's activation, layout and data events to the owning control; each override
  // checks FControl because the control's destructor clears it.
  explicit TLookupListLink(TDBLookupControl* Control) : FControl(Control) {}
  using TDataLink::FirstRecord;

 protected:
  void ActiveChanged() override {
    if (FControl) FControl->UpdateListFields();
  }
  void LayoutChanged() override {
    if (FControl) FControl->UpdateListFields();
  }
  void DataSetChanged() override {
    if (FControl) FControl->ListLinkDataChanged();
  }

 private:
  // Lets TDBLookupControl clear FControl directly during destruction.
  friend class TDBLookupControl;
  TDBLookupControl* FControl;
};

// --- TDBLookupControl ------------------------------------------------------------------------------------

VX_CLASS_IMPL(TDBLookupControl) {}

TDBLookupControl::TDBLookupControl(TComponent* AOwner)
    : TCustomControl(AOwner), FListLink(std::make_unique<TLookupListLink>(this)) {
  // OnClick tells of a key the user chose, not of presses.
  FControlStyle.Exclude(csClickEvents);
  SetTabStop(true);
  SetColor(clWindow);
  SetParentColor(false);
  // A Null key makes LocateKey return false until a key is set.
  FKeyValue = Null();
}

TDBLookupControl::~TDBLookupControl() {
  // The back pointer is cleared before detaching, so no link event raised while detaching reaches
  // the control being destroyed.
  FListLink->FControl = nullptr;
  FListLink->SetDataSource(nullptr);
}

TDataSource* TDBLookupControl::ListSource() const { return FListLink->DataSource(); }

void TDBLookupControl::SetListSource(TDataSource* Value) {
  if (Value == ListSource()) return;
  FListLink->SetDataSource(Value);
  // Registers for the source's free notice, so Notification can drop the source when it is
  // destroyed.
  if (Value) Value->FreeNotification(this);
  UpdateListFields();
}

void TDBLookupControl::SetKeyField(const std::string& Value) {
  if (Value == FKeyFieldName) return;
  FKeyFieldName = Value;
  UpdateListFields();
}

void TDBLookupControl::SetListField(const std::string& Value) {
  if (Value == FListFieldName) return;
  FListFieldName = Value;
  UpdateListFields();
}

void TDBLookupControl::SetKeyValue(const Variant& Value) {
  // Both value and variant type must match to skip. A key of equal value but another type is still
  // stored and reported to KeyValueChanged.
  if (SameKey(Value, FKeyValue) && VarType(Value) == VarType(FKeyValue)) return;
  FKeyValue = Value;
  KeyValueChanged();
}

// An empty ListField falls back to the key field. ListActive is true only when the link is active,
// a key field name is set and both fields exist. The hook runs on every call, including when the
// list becomes inactive.
void TDBLookupControl::UpdateListFields() {
  FKeyFieldObj = FListFieldObj = nullptr;
  FListActive = false;
  if (FListLink->Active() && !FKeyFieldName.empty()) {
    TDataSet* D = FListLink->DataSet();
    FKeyFieldObj = D->FindField(FKeyFieldName);
    FListFieldObj = FListFieldName.empty() ? FKeyFieldObj : D->FindField(FListFieldName);
    FListActive = FKeyFieldObj && FListFieldObj;
  }
  ListLinkActiveChanged();
}

void TDBLookupControl::ListLinkActiveChanged() {}
void TDBLookupControl::ListLinkDataChanged() {}
void TDBLookupControl::KeyValueChanged() {}

// This returns false when the list is inactive or the key is Null or Empty. If the current record
// already holds the key, it returns at once. Otherwise Locate, with no options, moves the list
// dataset's cursor to the matching record.
bool TDBLookupControl::LocateKey() {
  if (!FListActive || VarIsNull(FKeyValue) || VarIsEmpty(FKeyValue)) return false;
  TDataSet* D = FListLink->DataSet();
  if (SameKey(FKeyFieldObj->Value(), FKeyValue)) return true;
  return D->Locate(FKeyFieldName, FKeyValue, {});
}

void TDBLookupControl::SelectKeyValue(const Variant& Value) {
  // Changed must be computed before SetKeyValue, because afterwards the two values are equal. A
  // change of type alone stores the key but fires no Click.
  bool Changed = !SameKey(Value, FKeyValue);
  SetKeyValue(Value);
  if (Changed) Click();
}

void TDBLookupControl::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // FListLink is checked because notifications can arrive while the control is being torn down.
  if (Operation == opRemove && FListLink && AComponent == FListLink->DataSource()) SetListSource(nullptr);
}

// --- TDBLookupListBox ------------------------------------------------------------------------------------

VX_CLASS_IMPL(TDBLookupListBox) {
  P.Prop("BorderStyle", &TDBLookupListBox::BorderStyle, &TDBLookupListBox::SetBorderStyle).Default(bsSingle);
  P.Prop("KeyField", &TDBLookupListBox::KeyField, &TDBLookupListBox::SetKeyField);
  P.Prop("ListField", &TDBLookupListBox::ListField, &TDBLookupListBox::SetListField);
  P.Prop("ListSource", &TDBLookupListBox::ListSource, &TDBLookupListBox::SetListSource);
  P.Prop("RowCount", &TDBLookupListBox::RowCount, &TDBLookupListBox::SetRowCount).Default(7);
  P.Prop("OnClick", &TDBLookupListBox::OnClick);
}

// The height is set once here from the current row count and font, so the box matches its row
// count from the start.
TDBLookupListBox::TDBLookupListBox(TComponent* AOwner) : TDBLookupControl(AOwner) {
  SetWidth(121);
  UpdateHeight();
}

int TDBLookupListBox::BorderWidth() const {
  // A single border is 2 pixels per side; any other style has none.
  if (FBorderStyle != bsSingle) return 0;
  return 2;
}

int TDBLookupListBox::ItemHeight() {
  Canvas()->SetFont(Font());
  // The canvas font must be set first, so the height follows the control's current font. "Wg"
  // covers ascent and descent, plus 2 pixels of padding.
  return Canvas()->TextHeight("Wg") + 2;
}

void TDBLookupListBox::SetRowCount(int Value) {
  // The row count is clamped to 1..100; for example, 0 becomes 1 and 250 becomes 100.
  Value = std::max(1, std::min(Value, 100));
  if (Value == FRowCount) return;
  FRowCount = Value;
  UpdateHeight();
}

void TDBLookupListBox::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  UpdateHeight();
  // The window is recreated because NewWidget passes the border width to the scroll frame only at
  // creation.
  RecreateWnd();
}

void TDBLookupListBox::UpdateHeight() {
  // For example, 7 rows with an item height of 15 and a single border give 7*15 + 2*2 = 109
  // pixels.
  SetHeight(FRowCount * ItemHeight() + 2 * BorderWidth());
  // The link buffers exactly one record per visible row.
  UpdateBufferCount();
}

void TDBLookupListBox::CMFontChanged(TMessage& Message) {
  inherited::CMFontChanged(Message);
  UpdateHeight();
}

TRect TDBLookupListBox::GetClientRect() const {
  int B = BorderWidth();
  // The vertical scroll bar's width is taken from the client area only while the bar is shown.
  int W = Width() - 2 * B - (FFrame && FFrame->BarShown(true) ? TScrollFrame::BarSize : 0);
  return Rect(0, 0, std::max(0, W), std::max(0, Height() - 2 * B));
}

TPoint TDBLookupListBox::ClientOrigin() const {
  TPoint P = inherited::ClientOrigin();
  return {P.X + BorderWidth(), P.Y + BorderWidth()};
}

QWidget* TDBLookupListBox::NewWidget(QWidget* ParentWidget) {
  auto* F = new TScrollFrame(this, ParentWidget, BorderWidth());
  // The scroll frame reports bar positions to Scrolled; the orientation flag is ignored.
  F->OnScroll = [this](bool, int Position) { Scrolled(Position); };
  FFrame = F;
  return F;
}

void TDBLookupListBox::CreateWnd() {
  // FFrame is cleared so a frame from an earlier window is not used; NewWidget sets it again
  // during creation.
  FFrame = nullptr;
  inherited::CreateWnd();
  if (FFrame) SetClientWidget(FFrame->Client());
  UpdateScrollBar();
}

void TDBLookupListBox::UpdateBufferCount() {
  ListLink()->SetBufferCount(FRowCount);
}

// A new activation may change the fields, so the buffer size, bar and painting are all refreshed.
void TDBLookupListBox::ListLinkActiveChanged() {
  UpdateBufferCount();
  UpdateScrollBar();
  Invalidate();
}

void TDBLookupListBox::ListLinkDataChanged() {
  UpdateScrollBar();
  Invalidate();
}

void TDBLookupListBox::KeyValueChanged() {
  // Moves the list's cursor to the new key, so the chosen row comes into the buffered window when
  // it can be found.
  LocateKey();
  Invalidate();
}

// The bar stands at the first row's record number (records of a dataset
// without numbers: at the start, the middle or the end).
void TDBLookupListBox::UpdateScrollBar() {
  if (!FFrame) return;
  if (!ListActive()) {
    FFrame->SetBar(true, false, 0, 1, 0);
    return;
  }
  TDataSet* D = ListLink()->DataSet();
  if (D->IsSequenced()) {
    int Count = D->RecordCount();
    // First is the 1-based record number of the top row. For example, RecNo 10 with ActiveRecord 3
    // gives First 7 and bar position 6. With 50 records and 7 rows, the range is 0..43. A RecNo
    // below 1 is treated as 1.
    int First = std::max(1, D->RecNo()) - ListLink()->ActiveRecord();
    FFrame->SetBar(true, Count > FRowCount, std::max(0, Count - FRowCount), FRowCount, std::max(0, First - 1));
  } else {
    // Without record numbers, the bar has only three stops: 0 at the top, 2 in the middle and 4 at
    // the bottom.
    bool Top = ListLink()->Bof() && ListLink()->ActiveRecord() == 0, Bottom = ListLink()->Eof();
    FFrame->SetBar(true, true, 4, 1, Top ? 0 : Bottom ? 4 : 2);
  }
}

void TDBLookupListBox::Scrolled(int Position) {
  if (!ListActive()) return;
  TDataSet* D = ListLink()->DataSet();
  if (D->IsSequenced()) {
    // Here First is the 0-based index of the top row.
    int First = std::max(1, D->RecNo()) - ListLink()->ActiveRecord() - 1;
    // Scrolling down moves the cursor to the new window's last row; scrolling up moves it to the
    // new top row, so the buffer starts at Position. Example: 7 rows, top 0, active 2, Position 5
    // gives MoveBy(5+6-2 = 9), showing records 5..11. The chosen key is not changed.
    ListLink()->MoveBy(Position - First > 0 ? Position - First + FRowCount - 1 - ListLink()->ActiveRecord()
                                            : Position - First - ListLink()->ActiveRecord());
  } else if (Position == 0) {
    D->First();
  } else if (Position == 4) {
    D->Last();
  }
  UpdateScrollBar();
}

void TDBLookupListBox::SelectRow(int Row) {
  // Rows are bounded by the link's buffered count, which can be smaller than FRowCount near the
  // end of the data.
  if (!ListActive() || Row < 0 || Row >= ListLink()->RecordCount()) return;
  ListLink()->MoveBy(Row - ListLink()->ActiveRecord());
  SelectKeyValue(KeyFieldObj()->Value());
}

void TDBLookupListBox::Paint() {
  TCanvas* C = Canvas();
  TRect R = ClientRect();
  C->SetFont(Font());
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color());
  C->FillRect(R);
  if (!ListActive()) return;
  int H = ItemHeight();
  // Each buffered row is made active in turn so the fields read its values. The saved active
  // record is restored afterwards, so painting leaves the cursor row unchanged.
  int Old = ListLink()->ActiveRecord();
  for (int Row = 0; Row < ListLink()->RecordCount(); ++Row) {
    ListLink()->SetActiveRecord(Row);
    TRect Line = Rect(R.Left, Row * H, R.Right, (Row + 1) * H);
    // Rows are highlighted by key match, not by cursor position, so every row whose key equals the
    // chosen key is drawn as chosen.
    bool Chosen = SameKey(KeyFieldObj()->Value(), KeyValue());
    SetListRowColors(C, Font(), Color(), Chosen);
    C->FillRect(Line);
    C->Brush()->SetStyle(bsClear);
    TRect T = Line;
    InflateRect(T, -2, 0);
    DrawText(C, ListFieldObj()->DisplayText(), T, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    C->Brush()->SetStyle(bsSolid);
    if (Chosen && Focused()) C->DrawFocusRect(Line);
  }
  ListLink()->SetActiveRecord(Old);
}

void TDBLookupListBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  if (!ListActive() || Key == 0) return;
  TDataSet* D = ListLink()->DataSet();
  bool Moved = true;
  switch (Key) {
    case VK_UP: ListLink()->MoveBy(-1); break;
    case VK_DOWN: ListLink()->MoveBy(1); break;
    // Paging moves by one less than the row count, so one row stays in view; for example, 7 rows
    // give a move of 6.
    case VK_PRIOR: ListLink()->MoveBy(-(FRowCount - 1)); break;
    case VK_NEXT: ListLink()->MoveBy(FRowCount - 1); break;
    case VK_HOME: D->First(); break;
    case VK_END: D->Last(); break;
    default: Moved = false; break;
  }
  if (!Moved) return;
  // A handled key is consumed, and the record under the cursor becomes the chosen key.
  Key = 0;
  SelectKeyValue(KeyFieldObj()->Value());
}

void TDBLookupListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    // The guard against a zero item height prevents division by zero.
    SelectRow(Y / std::max(1, ItemHeight()));
    // Tracking lets a drag with the left button held keep choosing rows in MouseMove.
    FTracking = true;
  }
  inherited::MouseDown(Button, Shift, X, Y);
}

void TDBLookupListBox::MouseMove(TShiftState Shift, int X, int Y) {
  if (FTracking && Shift.Contains(ssLeft) && ListActive()) {
    int Row = Y / std::max(1, ItemHeight());
    // Dragging above the box moves to the record before the top row; dragging below moves to the
    // record after the last row. For example, 7 rows with active 3 gives MoveBy(4). Either way the
    // window scrolls by one and that record is chosen.
    if (Row < 0) ListLink()->MoveBy(-1 - ListLink()->ActiveRecord());
    else if (Row >= FRowCount) ListLink()->MoveBy(FRowCount - ListLink()->ActiveRecord());
    if (Row < 0 || Row >= FRowCount) SelectKeyValue(KeyFieldObj()->Value());
    else SelectRow(Row);
  }
  // Tracking ends as soon as the left button is no longer held.
  if (!Shift.Contains(ssLeft)) FTracking = false;
  inherited::MouseMove(Shift, X, Y);
}

bool TDBLookupListBox::DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) {
  if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (!ListActive()) return false;
  // The window scrolls a record a notch (the dataset moves to its edge, as
  // with the scroll bar); the chosen key stays.
  int Steps = WheelDelta / 120;
  // WheelDelta is divided by 120 per notch, so a smaller delta moves nothing but still counts as
  // handled. For example, +240 moves to the record two above the top row.
  if (Steps > 0) ListLink()->MoveBy(-ListLink()->ActiveRecord() - Steps);
  else if (Steps < 0) ListLink()->MoveBy(FRowCount - 1 - ListLink()->ActiveRecord() - Steps);
  UpdateScrollBar();
  return true;
}

// Asks the dialog to pass arrow keys and characters to the control instead of using them for
// navigation.
void TDBLookupListBox::WMGetDlgCode(TMessage& Message) { Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }

// --- TPopupDataList ---------------------------------------------------------------------------------------

namespace {

// The list of a drop-down: presses choose a record but leave the focus where it is.
class TDropDownDataList : public TDBLookupListBox {
  VX_CLASS(TDropDownDataList, TDBLookupListBox)

 public:
  using TDBLookupListBox::TDBLookupListBox;
  // With CanFocus false, the list box's MouseDown never takes the focus from the combo box.
  bool CanFocus() const override { return false; }
};

}  // namespace

VX_CLASS_IMPL(TDropDownDataList) {}

VX_CLASS_IMPL(TPopupDataList) {}

// The popup starts hidden. Its list fills it with no border and no tab stop, and the list's
// mouse-up is passed on through OnListMouseUp with the popup as sender.
TPopupDataList::TPopupDataList(TComponent* AOwner) : TCustomPopupWindow(AOwner) {
  SetVisible(false);
  FList = new TDropDownDataList(this);
  FList->SetParent(this);
  FList->SetBorderStyle(bsNone);
  FList->SetAlign(alClient);
  FList->SetTabStop(false);
  FList->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnListMouseUp) OnListMouseUp(this, Button, Shift, X, Y);
  };
}

// --- TDBLookupComboBox ------------------------------------------------------------------------------------

VX_CLASS_IMPL(TDBLookupComboBox) {
  P.Prop("DropDownRows", &TDBLookupComboBox::DropDownRows, &TDBLookupComboBox::SetDropDownRows).Default(7);
  // A DropDownWidth of 0 means the popup takes the combo box's own width.
  P.Prop("DropDownWidth", &TDBLookupComboBox::DropDownWidth, &TDBLookupComboBox::SetDropDownWidth).Default(0);
  P.Prop("KeyField", &TDBLookupComboBox::KeyField, &TDBLookupComboBox::SetKeyField);
  P.Prop("ListField", &TDBLookupComboBox::ListField, &TDBLookupComboBox::SetListField);
  P.Prop("ListSource", &TDBLookupComboBox::ListSource, &TDBLookupComboBox::SetListSource);
  P.Prop("OnClick", &TDBLookupComboBox::OnClick);
  P.Prop("OnCloseUp", &TDBLookupComboBox::OnCloseUp);
  P.Prop("OnDropDown", &TDBLookupComboBox::OnDropDown);
}

TDBLookupComboBox::TDBLookupComboBox(TComponent* AOwner) : TDBLookupControl(AOwner) {
  SetBounds(Left(), Top(), 145, 21);
}

TDBLookupComboBox::~TDBLookupComboBox() = default;

// The classic sunken edge around the client area.
TRect TDBLookupComboBox::GetClientRect() const { return Rect(0, 0, std::max(0, Width() - 4), std::max(0, Height() - 4)); }

TPoint TDBLookupComboBox::ClientOrigin() const {
  TPoint P = inherited::ClientOrigin();
  // The 2-pixel offset matches the 4 pixels taken from width and height in GetClientRect, one edge
  // on each side.
  return {P.X + 2, P.Y + 2};
}

QWidget* TDBLookupComboBox::NewWidget(QWidget* ParentWidget) {
  // The outer frame paints the sunken edge. The inner widget is the client and receives focus
  // through the focus proxy.
  auto* Frame = new TFrameWidget(this, ParentWidget);
  Frame->PaintFrame = [this](TCanvas* C) {
    TRect R = Rect(0, 0, Width(), Height());
    DrawEdge(C, R, EDGE_SUNKEN, BF_RECT);
  };
  auto* Inner = new TControlWidget(this, Frame);
  Frame->setFocusProxy(Inner);
  SetClientWidget(Inner);
  return Frame;
}

void TDBLookupComboBox::CreateWnd() {
  inherited::CreateWnd();
  // The inner widget is placed inside the 2-pixel edge, but only when it is separate from the
  // outer widget.
  if (QWidget* Inner = ClientWidget(); Inner && Inner != Widget()) {
    TRect C = GetClientRect();
    Inner->setGeometry(2, 2, C.Width(), C.Height());
  }
}

TRect TDBLookupComboBox::ButtonRect() const {
  TRect C = ClientRect();
  // The button is the rightmost 16 pixels of the client area, clamped so it never starts left of
  // 0.
  return Rect(std::max(0, C.Right - 16), 0, C.Right, C.Bottom);
}

void TDBLookupComboBox::Paint() {
  TCanvas* C = Canvas();
  TRect R = ClientRect(), B = ButtonRect();
  TRect T = Rect(R.Left, R.Top, B.Left, R.Bottom);
  C->SetFont(Font());
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color());
  C->FillRect(T);
  // The text is highlighted only while focused with the list closed.
  bool Selected = Focused() && !FListVisible;
  TRect Box = T;
  InflateRect(Box, -1, -1);
  if (Selected) {
    C->Brush()->SetColor(clHighlight);
    C->Font()->SetColor(clHighlightText);
    C->FillRect(Box);
  }
  C->Brush()->SetStyle(bsClear);
  TRect Text = Box;
  Text.Left += 1;
  DrawText(C, FText, Text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  C->Brush()->SetStyle(bsSolid);
  if (Selected) C->DrawFocusRect(Box);
  DrawFrameControl(C, B, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (FListVisible ? DFCS_FLAT | DFCS_PUSHED : 0));
}

void TDBLookupComboBox::UpdateText() {
  std::string T;
  // The text is empty when the key cannot be located. Locating may move the list dataset's cursor.
  if (ListActive() && LocateKey()) T = ListFieldObj()->DisplayText();
  if (T != FText) {
    FText = T;
    Invalidate();
  }
}

void TDBLookupComboBox::ListLinkActiveChanged() { UpdateText(); }

void TDBLookupComboBox::ListLinkDataChanged() {
  // The list's dataset moved or changed: the text follows the chosen key's record.
  if (!ListActive() || FListVisible) return;
  // The text changes only when the current record holds the chosen key; otherwise the old text
  // stays.
  std::string T = SameKey(KeyFieldObj()->Value(), KeyValue()) ? ListFieldObj()->DisplayText() : FText;
  if (T != FText) {
    FText = T;
    Invalidate();
  }
}

void TDBLookupComboBox::KeyValueChanged() {
  // The text is cleared first so a key that cannot be located shows nothing. The final Invalidate
  // repaints even when the text does not change.
  FText.clear();
  UpdateText();
  Invalidate();
}

void TDBLookupComboBox::DropDown() {
  // Does nothing when the popup is already open or the list is inactive.
  if (FListVisible || !ListActive()) return;
  if (OnDropDown) OnDropDown(this);
  // The popup is created on the first drop-down and reused afterwards.
  if (!FDataList) {
    FDataList = new TPopupDataList(this);
    FDataList->SetParent(this);
    FDataList->OnListMouseUp = [this](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
      ListMouseUp(Button, X, Y);
    };
    FDataList->OnPopupClose = [this](TObject*, TPopupCloseReason) {
      // Closed by itself (Esc, a press elsewhere, the focus gone): the key stays.
      FListVisible = false;
      LocateKey();
      Invalidate();
      if (OnCloseUp) OnCloseUp(this);
    };
  }
  TDBLookupListBox* L = FDataList->List();
  L->SetColor(Color());
  L->SetFont(Font());
  // For a numbered dataset, the row count is min(DropDownRows, RecordCount) and at least 1. For
  // example, 7 rows with 3 records give 3, and 0 records give 1.
  int Records = ListLink()->DataSet()->IsSequenced() ? ListLink()->DataSet()->RecordCount() : FDropDownRows;
  L->SetRowCount(std::max(1, std::min(FDropDownRows, Records)));
  L->SetListSource(ListSource());
  L->SetKeyField(KeyField());
  L->SetListField(ListField());
  // The key is set after the source and fields, so the list's KeyValueChanged can locate it.
  L->SetKeyValue(KeyValue());
  FDataList->SetBounds(0, 0, FDropDownWidth > 0 ? FDropDownWidth : Width(), L->RowCount() * L->ItemHeight() + 2);
  // The popup goes under the combo box, aligned with its outer edge. If it would run past the
  // bottom of the screen, it moves up to sit above the combo box.
  TPoint P = ClientToScreen(Point(-2, Height() - 2));
  if (P.Y + FDataList->Height() > Screen()->Height()) P.Y -= Height() + FDataList->Height();
  FDataList->ShowPopup(P.X, P.Y);
  FListVisible = true;
  Invalidate();
}

void TDBLookupComboBox::CloseUp(bool Accept) {
  if (!FListVisible) return;
  if (TControl* C = GetCaptureControl()) C->Perform(CM_CANCELMODE, 0, 0);
  // The list's key is read before the popup is hidden and detached.
  Variant Value = FDataList->List()->KeyValue();
  FDataList->HidePopup();
  // Detaching the source stops the hidden list from following the dataset.
  FDataList->List()->SetListSource(nullptr);
  FListVisible = false;
  if (Accept) SelectKeyValue(Value);
  // The dataset stands on the chosen record again (the list may have moved it).
  LocateKey();
  Invalidate();
  if (OnCloseUp) OnCloseUp(this);
}

void TDBLookupComboBox::ListMouseUp(TMouseButton Button, int X, int Y) {
  if (Button != mbLeft || !FDataList) return;
  // A release inside the list's client area accepts; any other release cancels.
  CloseUp(PtInRect(FDataList->List()->ClientRect(), Point(X, Y)));
}

void TDBLookupComboBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  if (Key == 0 || !ListActive()) return;
  // Alt+Down, Alt+Up and F4 each toggle the popup, and closing this way accepts.
  if ((Key == VK_DOWN && Shift.Contains(ssAlt)) || (Key == VK_UP && Shift.Contains(ssAlt)) || Key == VK_F4) {
    if (FListVisible) CloseUp(true);
    else DropDown();
    Key = 0;
    return;
  }
  TDataSet* D = ListLink()->DataSet();
  if (FListVisible) {
    // The moves choose in the list (which shows the same dataset).
    TDBLookupListBox* L = FDataList->List();
    int Page = std::max(1, L->RowCount() - 1);
    switch (Key) {
      case VK_UP: D->MoveBy(-1); break;
      case VK_DOWN: D->MoveBy(1); break;
      case VK_PRIOR: D->MoveBy(-Page); break;
      case VK_NEXT: D->MoveBy(Page); break;
      case VK_HOME: D->First(); break;
      case VK_END: D->Last(); break;
      default: return;
    }
    // Only the popup list's key follows the cursor; the combo box's own key changes on an
    // accepting CloseUp.
    L->SetKeyValue(KeyFieldObj()->Value());
    Key = 0;
    return;
  }
  // With the list closed, only Up and Down act, and they change the key at once, which can fire
  // OnClick.
  int Distance = Key == VK_UP ? -1 : Key == VK_DOWN ? 1 : 0;
  if (Distance == 0) return;
  Key = 0;
  // With no key chosen yet, a move takes the first record.
  if (!LocateKey()) D->First();
  else D->MoveBy(Distance);
  SelectKeyValue(KeyFieldObj()->Value());
}

void TDBLookupComboBox::KeyPress(char& Key) {
  inherited::KeyPress(Key);
  // Enter (\r) accepts and Esc (27) cancels.
  if (FListVisible && (Key == '\r' || Key == 27)) {
    CloseUp(Key == '\r');
    Key = 0;
  }
}

void TDBLookupComboBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    // A press while the list is open closes it without accepting.
    if (FListVisible) CloseUp(false);
    else DropDown();
  }
  inherited::MouseDown(Button, Shift, X, Y);
}

void TDBLookupComboBox::WMGetDlgCode(TMessage& Message) {
  // While the list is open, all keys are wanted so Enter and Esc reach KeyPress.
  Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (FListVisible ? DLGC_WANTALLKEYS : 0);
}

void TDBLookupComboBox::DoEnter() {
  Invalidate();
  inherited::DoEnter();
}

void TDBLookupComboBox::DoExit() {
  // Losing focus closes an open list without accepting.
  CloseUp(false);
  Invalidate();
  inherited::DoExit();
}

void RegisterDBCtrlsClasses() {
  // Registers the two public lookup controls; the popup and its inner list are not registered
  // here.
  RegisterClasses({TDBLookupListBox::StaticClass(), TDBLookupComboBox::StaticClass()});
}

}  // namespace vx
