// List boxes and combo boxes.
//
// TCustomListBox draws its items itself inside a sunken border, with a
// vertical scroll bar when they do not fit (a horizontal one in column
// mode): standard items as text, owner-drawn ones through DrawItem /
// OnDrawItem (fixed or, measured by OnMeasureItem, variable heights). The
// user's choice of an item (a click, a drag over the items, the arrow,
// page, Home and End keys, a typed first letter) selects it and fires
// OnClick, also when the item was selected already; setting ItemIndex or
// Selected from code fires nothing. A double click fires OnDblClick.
// MultiSelect with ExtendedSelect selects ranges with Shift and single
// items with Ctrl; without ExtendedSelect each click toggles an item.
//
// TCustomComboBox is a Qt combo box: an edit with a list (csDropDown), a
// list only (csDropDownList), or owner-drawn (csOwnerDrawFixed,
// csOwnerDrawVariable), whose closed box and list items are drawn by
// DrawItem. The user's choice of an item fires OnClick and then OnSelect
// (OnChange when OnSelect is not assigned); typing in the edit fires
// OnChange; setting ItemIndex or Text from code fires neither. The list
// drops down below the box with at most DropDownCount rows, after
// OnDropDown; OnCloseUp fires when it closes.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rtl/Strings.h"
#include "ui/Controls.h"
#include "ui/ListSelection.h"
#include "ui/ScrollFrameControl.h"

class QComboBox;

namespace vx {

VX_ENUM(TListBoxStyle, lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable);
VX_ENUM(TOwnerDrawStateItem, odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight,
        odInactive, odNoAccel, odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit);
using TOwnerDrawState = Set<TOwnerDrawStateItem>;

using TDrawItemEvent = Event<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = Event<void(TWinControl* Control, int Index, int& Height)>;

// One item of a list box or combo box: its text, object and the states a
// check list box keeps with it.
struct TListItemData {
  std::string Text;
  TObject* Object = nullptr;
  bool Selected = false;
  TCheckBoxState State = cbUnchecked;
  bool Enabled = true;
  int Height = -1;  // measured height (variable owner-draw); -1: not yet
};

// The items of a list box or combo box as a TStrings; each change is told
// to the control (ItemsChanged) with what happened.
class TListControlStrings : public TStrings {
  VX_CLASS(TListControlStrings, TStrings)

 public:
  enum TChange { chInserted, chDeleted, chChanged, chReset, chBeginUpdate, chEndUpdate };
  // Called after each change: the change, the index concerned (-1 for a reset).
  using TNotify = std::function<void(TChange, int)>;

  TListControlStrings() = default;
  explicit TListControlStrings(TNotify Notify) : FNotify(std::move(Notify)) {}

  int Add(const std::string& S) override;
  int AddObject(const std::string& S, TObject* AObject) override;
  void Clear() override;
  void Delete(int Index) override;
  void Insert(int Index, const std::string& S) override;
  void InsertObject(int Index, const std::string& S, TObject* AObject) override;
  void Exchange(int Index1, int Index2) override;
  void Move(int CurIndex, int NewIndex) override;
  // The strings sorted in the Hungarian order without regard to case; Add
  // then inserts in order (Insert still inserts where it is told).
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);

  TListItemData& Item(int Index);
  const TListItemData& Item(int Index) const;
  // Inside BeginUpdate / EndUpdate.
  bool Updating() const { return UpdateCount() > 0; }

 protected:
  std::string Get(int Index) const override;
  int GetCount() const override { return static_cast<int>(FItems.size()); }
  TObject* GetObject(int Index) const override;
  void Put(int Index, const std::string& S) override;
  void PutObject(int Index, TObject* AObject) override;
  void SetUpdateState(bool Updating) override;

 private:
  void Notify(TChange Change, int Index);
  std::vector<TListItemData> FItems;
  TNotify FNotify;
  bool FSorted = false;
  bool FChangedInUpdate = false;
};

// --- TCustomListBox ---------------------------------------------------------------------------

class TCustomListBox : public TScrollFrameControl {
  VX_CLASS(TCustomListBox, TScrollFrameControl)

 public:
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;

  TStrings* Items() const;
  void SetItems(TStrings* Value);
  int Count() const;
  // The selected item (-1: none); with MultiSelect the item with the focus
  // rectangle. An index out of range selects none.
  int ItemIndex() const;
  void SetItemIndex(int Value);
  bool Selected(int Index) const;
  void SetSelected(int Index, bool Value);
  int SelCount() const;
  void ClearSelection();
  void SelectAll();
  void DeleteSelected();
  void Clear();

  TListBoxStyle Style() const { return FStyle; }
  void SetStyle(TListBoxStyle Value);
  // The height of every item: from the font for lbStandard, else as set.
  int ItemHeight() const;
  void SetItemHeight(int Value);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value);
  bool ExtendedSelect() const { return FExtendedSelect; }
  void SetExtendedSelect(bool Value) { FExtendedSelect = Value; }
  bool Sorted() const;
  void SetSorted(bool Value);
  // The height is kept to whole items (not with variable heights).
  bool IntegralHeight() const { return FIntegralHeight; }
  void SetIntegralHeight(bool Value);
  // Items flow top to bottom in this many columns across the box, with a
  // horizontal scroll bar for more (0: one column, vertical scrolling).
  int Columns() const { return FColumns; }
  void SetColumns(int Value);
  // The first item in view.
  int TopIndex() const { return FTopIndex; }
  void SetTopIndex(int Value);

  // The item at a client point; -1 when none (with Existing false, a
  // point below the items gives Count).
  int ItemAtPos(const TPoint& Pos, bool Existing) const;
  // The rectangle of an item in client coordinates (outside the client
  // area when it is scrolled out of view).
  TRect ItemRect(int Index) const;

  TRect GetClientRect() const override;

  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

 protected:
  // Draws one item on Canvas (font, brush and the highlight already set):
  // OnDrawItem for owner-drawn styles when assigned, else the text.
  virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
  // The height of one item of a variable style: OnMeasureItem.
  virtual void MeasureItem(int Index, int& Height);
  // Paints one item with its selection and focus; a check list box adds its box.
  virtual void PaintItem(int Index, const TRect& Rect, TOwnerDrawState State);
  // The user's click on an item (before it is selected); a check list box toggles its box.
  virtual void ItemClicked(int Index, int X, int Y);
  virtual void ItemsChanged(TListControlStrings::TChange Change, int Index);
  // Keeps the focus item in view and repaints.
  void MakeVisible(int Index);
  // The item height of lbStandard: the font's line height + 1.
  virtual int StandardItemHeight() const;
  TListControlStrings* ItemList() const { return FItems.get(); }

  void FrameScrolled(bool Vertical, int Position) override;
  void UpdateScrollBars() override;
  void Paint() override;
  void WMMouse(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void WMGetDlgCode(TMessage& Message) override;
  void WMSize(TMessage& Message) override;
  void WMKillFocus(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;
  void CMEnabledChanged(TMessage& Message) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) override;
  bool CanResize(int& NewWidth, int& NewHeight) override;
  void Loaded() override;

 private:
  struct TGeometry;
  TGeometry Geometry() const;
  int HeightOf(int Index) const;
  int MaxTopIndex(const TGeometry& G) const;
  // The user's choice: moves the focus item, selects as Choice says (the item
  // alone without MultiSelect), fires OnClick unless only the focus moved.
  void ChooseItem(int Index, TListChoice Choice);
  void SetSelectedRange(int From, int To, bool Value);
  void ApplyIntegralHeight();

  std::unique_ptr<TListControlStrings> FItems;
  TListBoxStyle FStyle = lbStandard;
  int FItemHeight = 16;
  int FItemIndex = -1;
  int FAnchor = -1;
  int FTopIndex = 0;
  int FColumns = 0;
  bool FMultiSelect = false;
  bool FExtendedSelect = true;
  bool FIntegralHeight = false;
  bool FTracking = false;
  bool FVBar = false, FHBar = false;
};

class TListBox : public TCustomListBox {
  VX_CLASS(TListBox, TCustomListBox)

 public:
  using TCustomListBox::TCustomListBox;
};

// --- TCustomComboBox -----------------------------------------------------------------------------

VX_ENUM(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable);

// The combo box styles of a window (CreateParams): the list kind and owner drawing.
constexpr unsigned CBS_SIMPLE = 0x0001;
constexpr unsigned CBS_DROPDOWN = 0x0002;
constexpr unsigned CBS_DROPDOWNLIST = 0x0003;
constexpr unsigned CBS_OWNERDRAWFIXED = 0x0010;
constexpr unsigned CBS_OWNERDRAWVARIABLE = 0x0020;

class TCustomComboBox : public TWinControl {
  VX_CLASS(TCustomComboBox, TWinControl)

 public:
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;

  TStrings* Items() const;
  void SetItems(TStrings* Value);
  // The chosen item (-1: none). Setting it shows that item's text; fires nothing.
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int Value);
  // The text in the box: the edit's text, or the chosen item's.
  std::string GetText() const override;
  // Sets the edit's text (a drop-down list chooses the item of that text, or none); fires nothing.
  void SetText(const std::string& Value) override;
  TComboBoxStyle Style() const { return FStyle; }
  virtual void SetStyle(TComboBoxStyle Value);
  int DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int Value);
  // The height of the list's items (owner-drawn styles; others from the font).
  int ItemHeight() const;
  void SetItemHeight(int Value);
  bool Sorted() const;
  void SetSorted(bool Value);
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value);
  bool DroppedDown() const;
  void SetDroppedDown(bool Value);
  void Clear();
  void SelectAll();
  // The canvas that DrawItem and OnDrawItem draw on.
  TCanvas* Canvas() const { return FCanvas.get(); }

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

  // --- Called by the combo's widget (not for other code) ----------------------------------
  void WidgetChose(int Index);
  void WidgetEdited(const std::string& Text);
  void WidgetDroppedDown();
  void WidgetClosedUp();
  void WidgetDrawItem(QPainter& Painter, int Index, const TRect& Rect, TOwnerDrawState State);
  int WidgetMeasureItem(int Index);
  bool OwnerDrawn() const;

 protected:
  virtual void Change();
  virtual void Select();
  virtual void DropDown();
  virtual void CloseUp();
  virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
  virtual void MeasureItem(int Index, int& Height);
  virtual void ItemsChanged(TListControlStrings::TChange Change, int Index);
  TListControlStrings* ItemList() const { return FItems.get(); }
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  QWidget* NewWidget(QWidget* ParentWidget) override;
  void WMGetDlgCode(TMessage& Message) override;
  void WMMouse(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;
  void CMColorChanged(TMessage& Message) override;
  void Loaded() override;

 private:
  QComboBox* Combo() const;
  // The window has (or will have) an edit: the drop-down and simple kinds.
  bool Editable() const;
  // The CBS_ bits of the window made, or of the window CreateParams describes.
  unsigned WindowStyleBits() const;
  void SyncWidget();
  unsigned FWindowStyle = CBS_DROPDOWN;  // the CBS_ bits of the window made
  std::unique_ptr<TListControlStrings> FItems;
  std::unique_ptr<TCanvas> FCanvas;
  TComboBoxStyle FStyle = csDropDown;
  int FItemIndex = -1;
  std::string FText;
  int FDropDownCount = 8;
  int FItemHeight = 16;
  int FMaxLength = 0;
  bool FSyncing = false;
  mutable bool FAskingParams = false;
};

class TComboBox : public TCustomComboBox {
  VX_CLASS(TComboBox, TCustomComboBox)

 public:
  using TCustomComboBox::TCustomComboBox;
};

// Registers the classes of this unit by name, for form files.
void RegisterListBoxesClasses();

}  // namespace vx
