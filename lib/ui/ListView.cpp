// The list view of ComCtrls.h: items and columns, the arrangement of the
// views, painting, the user's mouse and keys, and editing captions in place.

#include <algorithm>

#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Finally.h"
#include "rtl/Format.h"
#include "ui/ComCtrls.h"
#include "ui/DrawUtils.h"
#include "ui/Forms.h"
#include "ui/ImgList.h"
#include "ui/ListSelection.h"
#include "ui/QtBridge.h"
#include "ui/ScrollFrame.h"

namespace vx {

namespace {

// Measures "Wg" on a temporary canvas in the given font. This one line height sizes rows, icon
// labels, the header and the caption editor.
int LineHeightOf(TFont* Font) {
  TCanvas C;
  C.SetFont(Font);
  return C.TextHeight("Wg");
}

// The rectangle the text takes when wrapped into Width (at most Lines lines).
TRect WrappedText(TFont* Font, const std::string& Text, int Width, int Lines) {
  TCanvas C;
  C.SetFont(Font);
  TRect R{0, 0, Width, 0};
  DrawText(&C, Text, R, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
  R.Bottom = std::min(R.Bottom, Lines * C.TextHeight("Wg"));
  return R;
}

// Width of the caption on one line. LayoutOf uses it for the label of the list and report views.
int TextWidthOf(TFont* Font, const std::string& Text) {
  TCanvas C;
  C.SetFont(Font);
  return C.TextWidth(Text);
}

}  // namespace

// --- Columns ------------------------------------------------------------------------------------

VX_CLASS_IMPL(TListColumn) {
  P.Prop("Alignment", &TListColumn::Alignment, &TListColumn::SetAlignment).Default(taLeftJustify);
  P.Prop("Caption", &TListColumn::Caption, &TListColumn::SetCaption);
  P.Prop("Width", &TListColumn::Width, &TListColumn::SetWidth).Default(50);
}

TListColumn::TListColumn(TCollection* Collection) : TCollectionItem(Collection) {}

void TListColumn::SetCaption(const std::string& Value) {
  FCaption = Value;
  Changed(false);
}

void TListColumn::SetWidth(int Value) {
  // Negative widths become 0, so the running column sums in LayoutOf, DrawHeader and WMMouse never
  // step backwards.
  FWidth = std::max(0, Value);
  Changed(false);
}

void TListColumn::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  Changed(false);
}

VX_CLASS_IMPL(TListColumns) {}

TListColumns::TListColumns(TCustomListView* AOwner)
    : TOwnedCollection(AOwner, TListColumn::StaticClass()), FView(AOwner) {}

void TListColumns::Update(TCollectionItem*) {
  // FView can be null. Any column change lays out the whole view again, because report labels and
  // row-select bounds depend on column widths.
  if (FView) FView->LayoutChanged();
}

// --- TListItem ------------------------------------------------------------------------------------

struct TCustomListView::TCellLayout {
  TRect Bounds;  // the whole item (icon cell, or the row)
  TRect Icon;    // empty when none
  TRect Label;   // the caption with its margin
};

VX_CLASS_IMPL(TListItem) {}

TListItem::TListItem(TListItems* AOwner) : FOwner(AOwner), FSubItems(std::make_unique<TStringList>()) {
  // Sub-item changes only repaint. They never change a cell's size, so no new layout is needed.
  // The string list belongs to this item, so the captured pointer cannot outlive it.
  FSubItems->OnChange = [this](TObject*) {
    if (TCustomListView* V = ListView()) V->Invalidate();
  };
}

TListItem::~TListItem() = default;

// Null when the item has no owning list, or when the list has no view. The setters below then only
// store the value and fire nothing.
TCustomListView* TListItem::ListView() const { return FOwner ? FOwner->Owner() : nullptr; }

int TListItem::Index() const { return FOwner ? FOwner->IndexOf(this) : -1; }

void TListItem::SetCaption(const std::string& Value) {
  // An unchanged caption returns here, so OnChange with ctText fires only on a real change.
  if (FCaption == Value) return;
  FCaption = Value;
  TCustomListView* V = ListView();
  if (!V) return;
  // The item moves to its sorted place before the repaint and OnChange, so handlers see its new
  // Index.
  V->PlaceSorted(this);
  V->Invalidate();
  V->Change(this, ctText);
}

void TListItem::SetSubItems(TStrings* Value) { FSubItems->Assign(Value); }

void TListItem::SetImageIndex(int Value) {
  // As with the caption, only a real change repaints and fires OnChange with ctImage.
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  if (TCustomListView* V = ListView()) {
    V->Invalidate();
    V->Change(this, ctImage);
  }
}

void TListItem::SetSelected(bool Value) {
  if (TCustomListView* V = ListView()) {
    // Without MultiSelect, selecting also deselects every other item and makes this one the focus
    // and anchor. Deselecting never touches other items.
    if (Value && !V->FMultiSelect) V->SelectOnly(this);
    else V->SetItemSelected(this, Value);
  } else {
    FSelected = Value;
  }
}

bool TListItem::Focused() const {
  TCustomListView* V = ListView();
  return V && V->FFocused == this;
}

void TListItem::SetFocused(bool Value) {
  if (TCustomListView* V = ListView()) {
    // Clearing the focus takes effect only when this item holds it. Moving the focus repaints but
    // fires no event.
    if (Value) V->SetItemFocused(this);
    else if (V->FFocused == this) V->SetItemFocused(nullptr);
  }
}

// Needs an owning list. TListItems::Delete frees this item, so nothing may use it after the call.
void TListItem::Delete() { FOwner->Delete(Index()); }

bool TListItem::EditCaption() {
  TCustomListView* V = ListView();
  if (!V) return false;
  // The result says whether the editor opened. StartEdit refuses an item of another view, a view
  // with no frame, and any item that CanEdit rejects.
  V->StartEdit(this);
  return V->FEditItem == this;
}

void TListItem::CancelEdit() {
  TCustomListView* V = ListView();
  // Cancelling closes the editor without OnEdited and leaves the caption as it was.
  if (V && V->FEditItem == this) V->EditorDone(true);
}

void TListItem::MakeVisible(bool) {
  // The flag is ignored. The view scrolls by whole rows only, just far enough to show the item's
  // row.
  if (TCustomListView* V = ListView()) V->ScrollIntoView(Index());
}

TRect TListItem::DisplayRect() const {
  TCustomListView* V = ListView();
  // Relative to the current top row, so an item scrolled above the view gets a negative Top. An
  // item with no view gets an empty rectangle.
  return V ? V->LayoutOf(Index()).Bounds : TRect{};
}

// --- TListItems ---------------------------------------------------------------------------------------

VX_CLASS_IMPL(TListItems) {}

TListItems::TListItems(TCustomListView* AOwner) : FOwner(AOwner) {}

TListItems::~TListItems() {
  // Frees the items directly, without ItemRemoving, so OnDeletion does not fire for them.
  for (TListItem* I : FItems) delete I;
}

TListItem* TListItems::Item(int Index) const {
  // The bounds check throws EListError for an index below 0 or at or above Count.
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
  return FItems[Index];
}

int TListItems::IndexOf(const TListItem* Value) const {
  auto It = std::find(FItems.begin(), FItems.end(), Value);
  return It == FItems.end() ? -1 : static_cast<int>(It - FItems.begin());
}

TListItem* TListItems::Add() { return Insert(Count()); }

TListItem* TListItems::Insert(int Index) {
  // Out-of-range indices are clamped. On a list of 3, Insert(-5) inserts at 0 and Insert(100)
  // appends. The new item has an empty caption and is not placed in sort order until its caption
  // is set.
  Index = std::clamp(Index, 0, Count());
  auto* Item = new TListItem(this);
  FItems.insert(FItems.begin() + Index, Item);
  if (FOwner) FOwner->LayoutChanged();
  return Item;
}

void TListItems::Delete(int Index) {
  TListItem* Item = this->Item(Index);
  // ItemRemoving runs while the item is still in the list. The view drops its editor, focus,
  // anchor and press references, and fires OnDeletion, before the item is erased and freed.
  if (FOwner) FOwner->ItemRemoving(Item);
  FItems.erase(FItems.begin() + Index);
  delete Item;
  if (FOwner) FOwner->LayoutChanged();
}

void TListItems::Clear() {
  // The update count holds off layout until the end. TFinally runs EndUpdate even if an OnDeletion
  // handler throws. Deleting from the end keeps each remaining index valid.
  BeginUpdate();
  TFinally Done([this] { EndUpdate(); });
  while (!FItems.empty()) Delete(Count() - 1);
}

void TListItems::BeginUpdate() { ++FUpdateCount; }

void TListItems::EndUpdate() {
  // An EndUpdate with no matching BeginUpdate is ignored. Only the outermost one lays the view
  // out.
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FOwner) FOwner->LayoutChanged();
}

// --- TCustomListView: geometry -------------------------------------------------------------------------------

VX_CLASS_IMPL(TCustomListView) {
  P.Prop("BorderStyle", &TCustomListView::BorderStyle, &TCustomListView::SetBorderStyle).Default(bsSingle);
  P.Prop("ColumnClick", &TCustomListView::ColumnClick, &TCustomListView::SetColumnClick).Default(true);
  P.Prop("Columns", &TCustomListView::Columns, &TCustomListView::SetColumns);
  P.Prop("HideSelection", &TCustomListView::HideSelection, &TCustomListView::SetHideSelection).Default(true);
  P.Prop("LargeImages", &TCustomListView::LargeImages, &TCustomListView::SetLargeImages);
  P.Prop("MultiSelect", &TCustomListView::MultiSelect, &TCustomListView::SetMultiSelect).Default(false);
  P.Prop("ReadOnly", &TCustomListView::ReadOnly, &TCustomListView::SetReadOnly).Default(false);
  P.Prop("RowSelect", &TCustomListView::RowSelect, &TCustomListView::SetRowSelect).Default(false);
  P.Prop("ShowColumnHeaders", &TCustomListView::ShowColumnHeaders, &TCustomListView::SetShowColumnHeaders)
      .Default(true);
  P.Prop("SmallImages", &TCustomListView::SmallImages, &TCustomListView::SetSmallImages);
  P.Prop("SortType", &TCustomListView::SortType, &TCustomListView::SetSortType).Default(stNone);
  P.Prop("TabStop", &TCustomListView::TabStop, &TCustomListView::SetTabStop).Default(true);
  P.Prop("ViewStyle", &TCustomListView::ViewStyle, &TCustomListView::SetViewStyle).Default(vsIcon);
  P.Prop("OnChange", &TCustomListView::OnChange);
  P.Prop("OnColumnClick", &TCustomListView::OnColumnClick);
  P.Prop("OnDeletion", &TCustomListView::OnDeletion);
  P.Prop("OnEdited", &TCustomListView::OnEdited);
  P.Prop("OnEditing", &TCustomListView::OnEditing);
  P.Prop("OnSelectItem", &TCustomListView::OnSelectItem);
}

VX_CLASS_IMPL(TListView) {}

TCustomListView::TCustomListView(TComponent* AOwner)
    : TScrollFrameControl(AOwner),
      FItems(std::make_unique<TListItems>(this)),
      FColumns(std::make_unique<TListColumns>(this)),
      FImageLink(std::make_unique<TChangeLink>()),
      FSmallLink(std::make_unique<TChangeLink>()) {
  FControlStyle.Exclude(csSetCaption).Include(csOpaque);
  // Both image links lead to a new layout, because cell and row sizes depend on the shown list's
  // image size.
  FImageLink->OnChange = [this](TObject* Sender) { ImagesChanged(Sender); };
  FSmallLink->OnChange = [this](TObject* Sender) { ImagesChanged(Sender); };
  SetBounds(Left(), Top(), 250, 150);
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
}

TCustomListView::~TCustomListView() {
  // The steps below run after Destroying. The editor is detached rather than finished, so OnEdited
  // never fires during destruction.
  Destroying();
  if (FEditor) {
    FEditor->Detach();
    FEditor = nullptr;
  }
  FItems->FOwner = nullptr;  // no events while the items go
  // The columns go before the window, so no column change can reach a half-destroyed view.
  FColumns.reset();
  DestroyHandle();
}

// The icon view shows LargeImages; the other views show SmallImages. Either can be null, and every
// user checks for that.
TCustomImageList* TCustomListView::ShownImages() const { return FViewStyle == vsIcon ? FLargeImages : FSmallImages; }

int TCustomListView::LineHeight() const { return LineHeightOf(Font()); }

int TCustomListView::HeaderHeight() const {
  // Only the report view with ShowColumnHeaders has a header. A 13-pixel line gives a 17-pixel
  // header row.
  return FViewStyle == vsReport && FShowColumnHeaders ? LineHeight() + 4 : 0;
}

// The size of an icon cell, or of a row (its width 0: the client width).
TSize TCustomListView::CellSize() const {
  // Example with a 13-pixel line and no images: an icon cell is 32+43 = 75 wide and 32+6+26+4 = 68
  // high. A row of the other views is 14 high, or the image height + 1 when that is larger.
  TCustomImageList* I = ShownImages();
  if (FViewStyle == vsIcon) {
    const int IW = I ? I->Width() : 32, IH = I ? I->Height() : 32;
    return {std::max(IW, 32) + 43, IH + 6 + 2 * LineHeight() + 4};
  }
  return {0, std::max(LineHeight() + 1, I ? I->Height() + 1 : 0)};
}

int TCustomListView::PerRow() const {
  const int CW = CellSize().cx;
  // A 300-pixel-wide client holds 300/75 = 4 icon cells per row. Rows, whose width is 0, give 1,
  // and so does a client narrower than a cell.
  return CW > 0 ? std::max(1, ClientWidth() / CW) : 1;
}

// Rounds up: 10 items at 4 per row make 3 rows.
int TCustomListView::RowCount() const { return (FItems->Count() + PerRow() - 1) / PerRow(); }

int TCustomListView::RowsPerPage() const {
  // Only whole rows below the header count, and at least 1, so scrolling limits and paging never
  // divide by or step by 0.
  return std::max(1, (ClientHeight() - HeaderHeight()) / std::max(1, CellSize().cy));
}

TCustomListView::TCellLayout TCustomListView::LayoutOf(int Index) const {
  TCellLayout L;
  // An index out of range gives an all-empty layout, which hit tests never match.
  if (Index < 0 || Index >= FItems->Count()) return L;
  const TListItem* Item = FItems->FItems[Index];
  TSize Cell = CellSize();
  if (Cell.cx == 0) Cell.cx = ClientWidth();
  TCustomImageList* I = ShownImages();
  const int Per = PerRow();
  // Index 6 with 4 per row sits in column 2 of row 1. With 75×68 cells, no header and FTopRow 0,
  // its cell starts at (150, 68). Rows above FTopRow get a negative Y.
  const int X = (Index % Per) * Cell.cx, Y = HeaderHeight() + (Index / Per - FTopRow) * Cell.cy;
  L.Bounds = Bounds(X, Y, Cell.cx, Cell.cy);
  if (FViewStyle == vsIcon) {
    const int IW = I ? I->Width() : 32, IH = I ? I->Height() : 32;
    if (I) L.Icon = Bounds(X + (Cell.cx - IW) / 2, Y + 2, IW, IH);
    // The icon-view caption wraps into at most two lines across the cell width minus 6. Both the
    // label and the icon are centred horizontally in the cell.
    TRect T = WrappedText(Font(), Item->FCaption, Cell.cx - 6, 2);
    const int W = T.Width() + 4;
    L.Label = Bounds(X + (Cell.cx - W) / 2, Y + IH + 6, W, T.Height() + 2);
    return L;
  }
  int TextX = X + 2;
  if (I) {
    // The small icon is centred vertically at the row's left, and the text starts 2 pixels after
    // it.
    L.Icon = Bounds(X + 2, Y + (Cell.cy - I->Height()) / 2, I->Width(), I->Height());
    TextX = L.Icon.Right + 2;
  }
  int Right = TextX + TextWidthOf(Font(), Item->FCaption) + 4;
  if (FViewStyle == vsReport) {
    const int First = FColumns->Count() > 0 ? FColumns->Items(0)->Width() : 0;
    // A report label never runs past the first column. With no columns, First is 0 and the label
    // shrinks to zero width at TextX.
    Right = std::min(Right, X + First);
    if (FRowSelect) {
      int All = 0;
      for (int C = 0; C < FColumns->Count(); ++C) All += FColumns->Items(C)->Width();
      // With RowSelect the row's bounds span every column, so the hit test and the highlight cover
      // the sub-items too.
      L.Bounds.Right = X + All;
    }
  }
  L.Label = Rect(TextX, Y, std::max(TextX, Right), Y + Cell.cy);
  return L;
}

TRect TCustomListView::GetClientRect() const {
  const int B = FrameBorder();
  // The cells per row are counted from the full inner width W, not from PerRow, so whether the bar
  // shows does not depend on the width the bar itself takes. Example: 20 rows of 14 pixels need
  // 280; a 150-high box shows the bar and loses BarSize of width.
  const int W = std::max(0, Width() - 2 * B), H = std::max(0, Height() - 2 * B);
  // The scroll bar shows when the rows (counted at the full width) do not fit.
  const TSize Cell = CellSize();
  const int Per = Cell.cx > 0 ? std::max(1, W / Cell.cx) : 1;
  const int Rows = (FItems->Count() + Per - 1) / Per;
  const bool Bar = Rows * std::max(1, Cell.cy) > H - HeaderHeight();
  return Rect(0, 0, Bar ? std::max(0, W - TScrollFrame::BarSize) : W, H);
}

void TCustomListView::LayoutChanged() {
  // Skipped inside BeginUpdate/EndUpdate and while destroying. FTopRow is clamped after a count or
  // size change: 30 rows with 10 per page allow a top row of at most 20.
  if (FItems->FUpdateCount > 0 || ComponentState().Contains(csDestroying)) return;
  FTopRow = std::clamp(FTopRow, 0, std::max(0, RowCount() - RowsPerPage()));
  UpdateScrollBars();
  Invalidate();
}

void TCustomListView::UpdateScrollBars() {
  TScrollFrame* Bars = Frame();
  if (!Bars) return;
  const int N = RowCount(), Page = RowsPerPage();
  Bars->SetBar(false, false, 0, 1, 0);
  // Only the vertical bar scrolls, by rows. Its maximum N - Page matches the clamp in ScrollTo and
  // LayoutChanged, and it shows only when the rows overflow one page.
  Bars->SetBar(true, N > Page, std::max(0, N - Page), Page, FTopRow);
}

void TCustomListView::ScrollTo(int TopRow) {
  TopRow = std::clamp(TopRow, 0, std::max(0, RowCount() - RowsPerPage()));
  if (TopRow == FTopRow) return;
  // An open editor is committed before the scroll, because its rectangle was placed for the old
  // top row.
  if (FEditor) EditorDone(false);
  FTopRow = TopRow;
  UpdateScrollBars();
  Invalidate();
}

void TCustomListView::ScrollIntoView(int Index) {
  if (Index < 0 || Index >= FItems->Count()) return;
  // Scrolls as little as needed. A row above the view becomes the top row; a row below becomes the
  // last one, so with 1 per row, 10 per page and top 0, index 15 gives ScrollTo(6).
  const int Row = Index / PerRow();
  if (Row < FTopRow) ScrollTo(Row);
  else if (Row >= FTopRow + RowsPerPage()) ScrollTo(Row - RowsPerPage() + 1);
}

TListItem* TCustomListView::TopItem() const {
  const int I = FTopRow * PerRow();
  // The first item of the top row; null when the list is empty.
  return I < FItems->Count() ? FItems->FItems[I] : nullptr;
}

// --- Properties -----------------------------------------------------------------------------------------

void TCustomListView::SetColumns(TListColumns* Value) { FColumns->Assign(Value); }

void TCustomListView::SetViewStyle(TViewStyle Value) {
  if (FViewStyle == Value) return;
  FViewStyle = Value;
  // Back to the top, because the number of items per row differs between views.
  FTopRow = 0;
  LayoutChanged();
}

void TCustomListView::SetLargeImages(TCustomImageList* Value) {
  if (LinkImageList(this, FLargeImages, Value, FImageLink.get(), FSmallImages)) LayoutChanged();
}

void TCustomListView::SetSmallImages(TCustomImageList* Value) {
  if (LinkImageList(this, FSmallImages, Value, FSmallLink.get(), FLargeImages)) LayoutChanged();
}

void TCustomListView::ImagesChanged(TObject*) { LayoutChanged(); }

void TCustomListView::Notification(TComponent* AComponent, TOperation Operation) {
  // A removed image list is forgotten so nothing draws with it afterwards, and the cell sizes are
  // laid out again unless this view is being destroyed.
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FLargeImages) FLargeImages = nullptr;
  if (AComponent == FSmallImages) FSmallImages = nullptr;
  if (!ComponentState().Contains(csDestroying)) LayoutChanged();
}

void TCustomListView::SetMultiSelect(bool Value) {
  if (FMultiSelect == Value) return;
  FMultiSelect = Value;
  // Turning MultiSelect off keeps only the lowest-index selected item, which also becomes the
  // focus and anchor. OnSelectItem fires for each item deselected.
  if (!Value) SelectOnly(Selected());
}

void TCustomListView::SetRowSelect(bool Value) {
  FRowSelect = Value;
  Invalidate();
}

void TCustomListView::SetHideSelection(bool Value) {
  FHideSelection = Value;
  Invalidate();
}

void TCustomListView::SetShowColumnHeaders(bool Value) {
  FShowColumnHeaders = Value;
  LayoutChanged();
}

void TCustomListView::SetSortType(TSortType Value) {
  FSortType = Value;
  // stText and stBoth sort at once; stNone and stData leave the order as it is.
  if (Value == stText || Value == stBoth) AlphaSort();
}

void TCustomListView::AlphaSort() {
  // A stable, case-insensitive sort by caption, so equal captions keep their order. Only a repaint
  // follows, because the count and the row sizes do not change.
  std::stable_sort(FItems->FItems.begin(), FItems->FItems.end(), [](const TListItem* A, const TListItem* B) {
    return AnsiCompareText(A->FCaption, B->FCaption) < 0;
  });
  Invalidate();
}

void TCustomListView::PlaceSorted(TListItem* Item) {
  if (FSortType != stText && FSortType != stBoth) return;
  auto& V = FItems->FItems;
  // Removing the item and re-inserting it at upper_bound puts it after any equal captions. This
  // relies on the other items already being in sorted order.
  std::erase(V, Item);
  auto At = std::upper_bound(V.begin(), V.end(), Item, [](const TListItem* A, const TListItem* B) {
    return AnsiCompareText(A->FCaption, B->FCaption) < 0;
  });
  V.insert(At, Item);
}

// --- Selection ----------------------------------------------------------------------------------------

void TCustomListView::Change(TListItem* Item, TItemChange Change) {
  if (OnChange) OnChange(this, Item, Change);
}

void TCustomListView::DoSelectItem(TListItem* Item, bool Selected) {
  if (OnSelectItem) OnSelectItem(this, Item, Selected);
}

void TCustomListView::SetItemSelected(TListItem* Item, bool Value) {
  // A null item or an unchanged state returns at once, so events fire only for real changes: first
  // the repaint, then OnChange with ctState, then OnSelectItem.
  if (!Item || Item->FSelected == Value) return;
  Item->FSelected = Value;
  Invalidate();
  Change(Item, ctState);
  DoSelectItem(Item, Value);
}

void TCustomListView::SelectOnly(TListItem* Item) {
  // Loops over a copy because the event handlers may delete items. The IndexOf check skips items
  // an earlier handler already removed.
  for (TListItem* Other : std::vector<TListItem*>(FItems->FItems))
    if (Other != Item && FItems->IndexOf(Other) >= 0) SetItemSelected(Other, false);
  // A null item only clears the selection; the focus and anchor stay where they were.
  if (Item) {
    FFocused = FAnchor = Item;
    SetItemSelected(Item, true);
  }
}

TListItem* TCustomListView::Selected() const {
  // The lowest-index selected item, or null when none is selected.
  for (TListItem* I : FItems->FItems)
    if (I->FSelected) return I;
  return nullptr;
}

void TCustomListView::SetSelected(TListItem* Value) {
  // An item of another view is ignored. Null clears the selection without scrolling.
  if (Value && Value->ListView() != this) return;
  SelectOnly(Value);
  if (Value) ScrollIntoView(Value->Index());
}

void TCustomListView::SetItemFocused(TListItem* Value) {
  // Moves the focus rectangle only: the selection, the anchor and the events are left alone.
  FFocused = Value;
  Invalidate();
}

int TCustomListView::SelCount() const {
  int N = 0;
  // Each bool adds 0 or 1.
  for (const TListItem* I : FItems->FItems) N += I->FSelected;
  return N;
}

void TCustomListView::SelectAll() {
  // Does nothing without MultiSelect. The focus and anchor do not move.
  if (!FMultiSelect) return;
  for (TListItem* I : std::vector<TListItem*>(FItems->FItems)) SetItemSelected(I, true);
}

void TCustomListView::ClearSelection() { SelectOnly(nullptr); }

TListItem* TCustomListView::GetNextItem(TListItem* StartItem, TSearchDirection, TItemStates States) const {
  // The direction is ignored; the search always runs forward from the item after StartItem. An
  // item not in the list gives IndexOf -1, so the search starts at 0. Empty States returns the
  // next item.
  const int From = StartItem ? FItems->IndexOf(StartItem) + 1 : 0;
  for (int I = From; I < FItems->Count(); ++I) {
    TListItem* Item = FItems->FItems[I];
    if (States.Contains(isSelected) && !Item->FSelected) continue;
    if (States.Contains(isFocused) && Item != FFocused) continue;
    return Item;
  }
  return nullptr;
}

void TCustomListView::ItemRemoving(TListItem* Item) {
  // An edit of the item is cancelled first, so OnEdited never sees an item being deleted. The
  // stale pointers are cleared before OnDeletion runs.
  if (FEditItem == Item) EditorDone(true);
  if (FFocused == Item) FFocused = nullptr;
  if (FAnchor == Item) FAnchor = nullptr;
  if (FPressItem == Item) FPressItem = nullptr;
  Delete(Item);
}

void TCustomListView::Delete(TListItem* Item) {
  if (OnDeletion) OnDeletion(this, Item);
}

TListItem* TCustomListView::GetItemAt(int X, int Y) const {
  // The header band never hits an item; WMMouse handles clicks there itself.
  if (Y < HeaderHeight()) return nullptr;
  const TPoint P{X, Y};
  const int Per = PerRow();
  const TSize Cell = CellSize();
  // Rows are counted from the top row. With a 17-pixel header and 14-pixel rows, Y = 40 falls in
  // row FTopRow + 23/14 = FTopRow + 1.
  const int Row = FTopRow + (Y - HeaderHeight()) / std::max(1, Cell.cy);
  const int Col = Cell.cx > 0 ? X / Cell.cx : 0;
  // Points past the last whole cell of an icon row, in the unused strip at the right, hit nothing.
  if (Col >= Per) return nullptr;
  const int Index = Row * Per + Col;
  if (Index < 0 || Index >= FItems->Count()) return nullptr;
  const TCellLayout L = LayoutOf(Index);
  // Only the label or the icon counts as a hit, except in the report view with RowSelect, where
  // the whole row counts.
  const bool Hit = (FViewStyle == vsReport && FRowSelect) ? PtInRect(L.Bounds, P)
                                                         : PtInRect(L.Label, P) || PtInRect(L.Icon, P);
  return Hit ? FItems->FItems[Index] : nullptr;
}

// --- Editing in place ------------------------------------------------------------------------------------

bool TCustomListView::CanEdit(TListItem* Item) {
  // ReadOnly refuses without asking OnEditing. Otherwise the handler may set Allow to false.
  bool Allow = !FReadOnly;
  if (Allow && OnEditing) OnEditing(this, Item, Allow);
  return Allow;
}

void TCustomListView::Edit(TListItem* Item, std::string& S) {
  // OnEdited may change S; the caption is then set to S as it is on return.
  if (OnEdited) OnEdited(this, Item, S);
}

void TCustomListView::StartEdit(TListItem* Item) {
  // Editing the item already being edited does nothing. Any other open edit is committed before
  // this one starts.
  if (!Item || Item->ListView() != this || FEditItem == Item) return;
  if (FEditor) EditorDone(false);
  if (!Frame() || !CanEdit(Item)) return;
  // Scrolls before the layout is taken, so the editor is placed over where the item is now
  // visible.
  ScrollIntoView(Item->Index());
  const TCellLayout L = LayoutOf(Item->Index());
  FEditItem = Item;
  const int H = LineHeight() + 4;
  const bool Icons = FViewStyle == vsIcon;
  // In the icon view the editor spans the cell minus 1 pixel per side at the label's top. In the
  // other views it starts at the label, is centred vertically, and is the label width + 16 but at
  // least 60: a 30-pixel label gives 60, a 100-pixel one 116.
  const TRect R = Icons ? Bounds(L.Bounds.Left + 1, L.Label.Top, L.Bounds.Width() - 2, H)
                        : Bounds(L.Label.Left, L.Label.Top + (L.Label.Height() - H) / 2,
                                 std::max(L.Label.Width() + 16, 60), H);
  FEditor = TLabelEditor::Open(this, Frame()->Client(), R, Item->FCaption, [this](bool Cancel) { EditorDone(Cancel); });
  if (Icons) FEditor->setAlignment(Qt::AlignHCenter);
}

void TCustomListView::EditorDone(bool Cancel) {
  if (!FEditor) return;
  TLabelEditor* E = FEditor;
  TListItem* Item = FEditItem;
  // The editor fields are cleared before Close and the events, so any nested EditorDone or
  // StartEdit sees no open edit.
  FEditor = nullptr;
  FEditItem = nullptr;
  std::string S = E->Close(Frame());
  Invalidate();
  if (Cancel || !Item) return;
  Edit(Item, S);  // an error here leaves the caption as it was
  // SetCaption may re-sort the item and fires ctText only if the text differs.
  Item->SetCaption(S);
}

// --- The window ---------------------------------------------------------------------------------------------

void TCustomListView::FrameScrolled(bool Vertical, int Position) {
  // The horizontal bar is never shown, so only vertical positions (rows) arrive here.
  if (Vertical) ScrollTo(Position);
}

void TCustomListView::DestroyWnd() {
  // The editor lives on the frame's client, so it is committed before the window goes.
  if (FEditor) EditorDone(false);
  inherited::DestroyWnd();
}

void TCustomListView::WMSize(TMessage& Message) {
  // Laid out before the inherited handling, because the cells per row and the scroll bar depend on
  // the new size.
  LayoutChanged();
  inherited::WMSize(Message);
}

void TCustomListView::CMFontChanged(TMessage& Message) {
  // The line height sets the cell, row and header sizes, so a new font needs a new layout.
  inherited::CMFontChanged(Message);
  LayoutChanged();
}

// --- Painting ------------------------------------------------------------------------------------------------

void TCustomListView::DrawHeader(TCanvas* C) {
  const int H = HeaderHeight();
  int X = 0;
  C->SetFont(Font());
  // Columns run from X = 0 in order. Paint draws the header after the items, so it covers any row
  // that reaches into the header band.
  for (int I = 0; I < FColumns->Count(); ++I) {
    TListColumn* Col = FColumns->Items(I);
    TRect R = Rect(X, 0, X + Col->Width(), H);
    DrawEdge(C, R, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    C->Brush()->SetStyle(bsClear);
    // taLeftJustify maps to 0, the left alignment of DrawText.
    const unsigned Align = Col->Alignment() == taRightJustify ? DT_RIGHT : Col->Alignment() == taCenter ? DT_CENTER : 0;
    // The caption is inset 4 pixels inside the raised edge and cut with an ellipsis when too wide.
    TRect T = Rect(R.Left + 4, R.Top, R.Right - 4, R.Bottom);
    DrawText(C, Col->Caption(), T, Align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    C->Brush()->SetStyle(bsSolid);
    X += Col->Width();
  }
  // The rest of the header row is an empty header.
  if (X < ClientWidth()) {
    TRect R = Rect(X, 0, ClientWidth(), H);
    DrawEdge(C, R, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  }
}

void TCustomListView::DrawItem(TCanvas* C, int Index) {
  TListItem* Item = FItems->FItems[Index];
  const TCellLayout L = LayoutOf(Index);
  // A copy being painted (csPaintCopy) is drawn as unfocused.
  const bool Focus = Focused() && !ControlState().Contains(csPaintCopy);
  // A selection shows when the view has focus, or always when HideSelection is off. Unfocused, it
  // is drawn in clBtnFace rather than the highlight colour.
  const bool Shown = Item->FSelected && (Focus || !FHideSelection);
  TCustomImageList* Images = ShownImages();
  if (Images && !IsRectEmpty(L.Icon))
    Images->Draw(C, L.Icon.Left, L.Icon.Top, Item->FImageIndex, Shown && Focus ? dsSelected : dsNormal, Enabled());
  C->SetFont(Font());
  C->Brush()->SetStyle(bsSolid);
  auto Colours = [&](bool Hot) {
    if (Hot) {
      C->Brush()->SetColor(Focus ? clHighlight : clBtnFace);
      C->Font()->SetColor(Focus ? clHighlightText : clWindowText);
    } else {
      C->Brush()->SetColor(Color());
      C->Font()->SetColor(Enabled() ? Font()->Color() : clGrayText);
    }
  };
  if (FViewStyle == vsIcon) {
    Colours(Shown);
    C->FillRect(L.Label);
    TRect T = Rect(L.Label.Left + 2, L.Label.Top + 1, L.Label.Right - 2, L.Label.Bottom);
    C->Brush()->SetStyle(bsClear);
    DrawText(C, Item->FCaption, T, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
    C->Brush()->SetStyle(bsSolid);
  } else {
    const bool WholeRow = FViewStyle == vsReport && FRowSelect;
    Colours(Shown);
    // The whole-row highlight starts at the label, so the icon stays unhighlighted.
    TRect Hot = WholeRow ? Rect(L.Label.Left, L.Bounds.Top, L.Bounds.Right, L.Bounds.Bottom) : L.Label;
    C->FillRect(Hot);
    const int TY = L.Bounds.Top + (L.Bounds.Height() - LineHeight()) / 2;
    TRect T = Rect(L.Label.Left + 2, L.Bounds.Top, L.Label.Right, L.Bounds.Bottom);
    C->Brush()->SetStyle(bsClear);
    DrawText(C, Item->FCaption, T, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (FViewStyle == vsReport) {
      // Without RowSelect the sub-items use the normal colours, even on a selected row.
      if (!WholeRow) Colours(false);
      int X = FColumns->Count() > 0 ? FColumns->Items(0)->Width() : 0;
      for (int Col = 1; Col < FColumns->Count(); ++Col) {
        TListColumn* Column = FColumns->Items(Col);
        // Column Col shows sub-item Col - 1; column 0 shows the caption. Missing sub-items draw as
        // blank.
        const std::string Text = Col - 1 < Item->FSubItems->Count() ? Item->FSubItems->Strings(Col - 1) : "";
        // Each sub-item is inset 6 pixels within its column and centred on the caption's line.
        TRect S = Rect(X + 6, TY, X + Column->Width() - 6, TY + LineHeight());
        const unsigned Align =
            Column->Alignment() == taRightJustify ? DT_RIGHT : Column->Alignment() == taCenter ? DT_CENTER : 0;
        DrawText(C, Text, S, Align | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        X += Column->Width();
      }
    }
    C->Brush()->SetStyle(bsSolid);
    if (Focus && Item == FFocused) {
      C->Brush()->SetColor(Color());
      C->Font()->SetColor(Font()->Color());
      C->DrawFocusRect(Hot);
    }
    return;
  }
  if (Focus && Item == FFocused) {
    C->Brush()->SetColor(Color());
    C->Font()->SetColor(Font()->Color());
    C->DrawFocusRect(L.Label);
  }
}

void TCustomListView::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color());
  C->FillRect(ClientRect());
  const int Per = PerRow();
  // One row past the page is drawn so that a partly visible last row is filled in. With top row 2,
  // 10 rows per page and 4 per row, items 8 to 51 are drawn, fewer if the list is shorter.
  const int First = FTopRow * Per, Last = std::min(FItems->Count(), (FTopRow + RowsPerPage() + 1) * Per);
  for (int I = First; I < Last; ++I) DrawItem(C, I);
  if (HeaderHeight() > 0) DrawHeader(C);
}

// --- Mouse and keys ------------------------------------------------------------------------------------------

void TCustomListView::ColClick(TListColumn* Column) {
  if (OnColumnClick) OnColumnClick(this, Column);
}

void TCustomListView::ChooseItem(TListItem* Item, TListChoice Choice) {
  if (!Item) return;
  // Without MultiSelect every choice acts as Only, whatever Shift and Ctrl say.
  switch (FMultiSelect ? Choice : TListChoice::Only) {
    case TListChoice::Only: SelectOnly(Item); break;
    case TListChoice::Toggle:
      SetItemSelected(Item, !Item->FSelected);
      FFocused = FAnchor = Item;
      break;
    case TListChoice::Range:
    case TListChoice::AddRange: {
      // Range and AddRange need FAnchor. The callers pass HasAnchor as FAnchor != nullptr, and the
      // choice functions return these two only when HasAnchor is true.
      int A = FAnchor->Index(), B = Item->Index();
      if (A > B) std::swap(A, B);
      // Loops over a copy because the selection handlers may delete items. Each position is looked
      // up live. The anchor stays where it was.
      for (TListItem* I : std::vector<TListItem*>(FItems->FItems)) {
        const int Pos = FItems->IndexOf(I);
        if (Pos >= A && Pos <= B) SetItemSelected(I, true);
        else if (Choice == TListChoice::Range) SetItemSelected(I, false);
      }
      FFocused = Item;
      break;
    }
    case TListChoice::Focus: FFocused = Item; break;
  }
  // A null item returns at the top, so Space with no focus item does nothing.
  ScrollIntoView(Item->Index());
  Invalidate();
}

void TCustomListView::WMMouse(TMessage& Message) {
  const int X = LoWord(Message.LParam), Y = HiWord(Message.LParam);
  const TShiftState Shift = KeysToShiftState(static_cast<unsigned>(Message.WParam));
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A new press cancels any pending slow-click edit and commits an open editor.
      CancelSlowClick();
      if (FEditor) EditorDone(false);
      const bool WasFocused = Focused();
      if (CanFocus() && !Focused()) SetFocus();
      FPressItem = nullptr;
      if (Y < HeaderHeight()) {
        int Left = 0;
        for (int I = 0; I < FColumns->Count(); ++I) {
          const int W = FColumns->Items(I)->Width();
          if (X >= Left && X < Left + W) {
            // A double click on a header, or a click when ColumnClick is off, fires nothing.
            if (FColumnClick && Message.Msg == WM_LBUTTONDOWN) ColClick(FColumns->Items(I));
            break;
          }
          Left += W;
        }
        break;
      }
      TListItem* Item = GetItemAt(X, Y);
      if (!Item) {
        // A plain click on empty space clears the selection; with Shift or Ctrl held, it is kept.
        if (!Shift.Contains(ssCtrl) && !Shift.Contains(ssShift)) ClearSelection();
      } else if (Message.Msg == WM_LBUTTONDOWN) {
        // A later slow click edits only when the view already had focus and this item was the only
        // selection, pressed with no modifier.
        FPressWasSelected = WasFocused && Item->FSelected && SelCount() == 1 && !Shift.Contains(ssShift) &&
                            !Shift.Contains(ssCtrl);
        FPressItem = Item;
        ChooseItem(Item, ClickChoice(Shift, FAnchor != nullptr));
      }
      break;
    }
    case WM_RBUTTONDOWN:
      // A right click on an unselected item selects it alone. On an item that is already selected,
      // it keeps the whole multi-selection.
      if (TListItem* Item = GetItemAt(X, Y); Item && !Item->FSelected) SelectOnly(Item);
      break;
    case WM_LBUTTONUP:
      // The release must land on the pressed item, so a press dragged off it never starts an edit.
      if (FPressItem && FPressWasSelected && GetItemAt(X, Y) == FPressItem) {
        // A second, slow click on the selected item edits its caption, unless a double click follows.
        TListItem* Item = FPressItem;
        StartSlowClick([this, Item] {
          // Runs after the slow-click delay, so it checks that the item still exists and is still
          // selected.
          if (FItems->IndexOf(Item) >= 0 && Item->FSelected) StartEdit(Item);
        });
      }
      FPressItem = nullptr;
      break;
    default: break;
  }
  // Every mouse message, including the header and empty-space cases, still goes to the inherited
  // handler.
  inherited::WMMouse(Message);
}

void TCustomListView::KeyDown(uint16_t& Key, TShiftState Shift) {
  // Key is read after the inherited handler, so a key that handler set to 0 falls to default and
  // does nothing here.
  inherited::KeyDown(Key, Shift);
  const int N = FItems->Count();
  if (N == 0) return;
  const int Per = PerRow(), Page = RowsPerPage() * Per;
  const int From = FFocused ? FFocused->Index() : -1;
  int To;
  switch (Key) {
    case VK_UP: To = From - Per; break;
    // With no focus item, From is -1: Down goes to item 0, and Up and the other moves are clamped
    // to 0 below.
    case VK_DOWN: To = From < 0 ? 0 : From + Per; break;
    // Left and Right move only in the icon view; in the rows views they keep the focus item.
    case VK_LEFT: To = FViewStyle == vsIcon ? From - 1 : From; break;
    case VK_RIGHT: To = FViewStyle == vsIcon ? From + 1 : From; break;
    case VK_HOME: To = 0; break;
    case VK_END: To = N - 1; break;
    // Pages move by a page less one row, at least one row. With 4 per row and 5 rows per page,
    // Page is 20 and the move is 16 items.
    case VK_PRIOR: To = From - std::max(Per, Page - Per); break;
    case VK_NEXT: To = From + std::max(Per, Page - Per); break;
    case VK_SPACE:
      ChooseItem(FFocused, Shift.Contains(ssCtrl) ? TListChoice::Toggle : TListChoice::Only);
      Key = 0;
      return;
    case VK_F2:
      if (FFocused) StartEdit(FFocused);
      Key = 0;
      return;
    default: return;
  }
  Key = 0;
  // The target is clamped into the list, so Home, End and the page keys never run off either end.
  To = std::clamp(To, 0, N - 1);
  ChooseItem(FItems->FItems[To], KeyChoice(Shift, FAnchor != nullptr));
}

// Asks to receive the arrow keys, so dialog navigation does not take them from the view.
void TCustomListView::WMGetDlgCode(TMessage& Message) { Message.Result = DLGC_WANTARROWS; }

bool TCustomListView::DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) {
  if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // One wheel notch is 120. The sign is flipped so that scrolling the wheel up moves toward the
  // top. A partial notch still scrolls one unit, and a delta of 240 gives -2 units.
  int Rows = -WheelDelta / 120;
  if (Rows == 0) Rows = WheelDelta > 0 ? -1 : 1;
  // The icon view scrolls one row per unit and the other views three, so a 240 wheel delta moves
  // list rows up by 6.
  ScrollTo(FTopRow + Rows * (FViewStyle == vsIcon ? 1 : 3));
  return true;
}

}  // namespace vx
