/*
 * A list box and a combo box that share one item store, TListControlStrings, which reports each
 * insert, delete, change, reset and update bracket to its owning control through the callback
 * given at construction. The list box draws, scrolls and hit-tests itself from a TGeometry worked
 * out afresh from its size, frame, columns and item heights, and keeps its focus index and
 * selection anchor pointing at the same items as the list changes. The combo box keeps its own
 * index and text and pushes them into a Qt combo widget through SyncWidget, with a model, a
 * delegate and a style that read the control. FSyncing keeps widget callbacks raised during that
 * push from counting as user acts. Owner-drawn items are measured lazily and cached in each item's
 * Height, where -1 means not yet measured.
 */
#include "ui/ListBoxes.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QComboBox>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <algorithm>

#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "ui/CodePageInput.h"
#include "ui/DrawUtils.h"
#include "ui/Forms.h"
#include "ui/ListSelection.h"
#include "ui/QtBridge.h"
#include "ui/ScrollFrame.h"

namespace vx {

namespace {

// Measures "Wg", a text with both tall letters and a descender, on a temporary canvas given the
// font, so the height covers a full line.
int LineHeightOf(TFont* Font) {
  TCanvas C;
  C.SetFont(Font);
  return C.TextHeight("Wg");
}

}  // namespace

// --- TListControlStrings --------------------------------------------------------------------------------

VX_CLASS_IMPL(TListControlStrings) {}

// With no callback set, changes go unreported.
void TListControlStrings::Notify(TChange Change, int Index) {
  if (FNotify) FNotify(Change, Index);
}

// Every index outside 0..Count()-1 is sent to IndexError before the vector is touched. The other
// accessors of this class rely on this check.
TListItemData& TListControlStrings::Item(int Index) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return FItems[Index];
}

const TListItemData& TListControlStrings::Item(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return FItems[Index];
}

std::string TListControlStrings::Get(int Index) const { return Item(Index).Text; }
TObject* TListControlStrings::GetObject(int Index) const { return Item(Index).Object; }

// The cached height goes back to -1, so that a variable-height list measures the new text again.
void TListControlStrings::Put(int Index, const std::string& S) {
  Item(Index).Text = S;
  Item(Index).Height = -1;
  Notify(chChanged, Index);
}

void TListControlStrings::PutObject(int Index, TObject* AObject) {
  Item(Index).Object = AObject;
  Notify(chChanged, Index);
}

int TListControlStrings::Add(const std::string& S) { return AddObject(S, nullptr); }

// Unsorted lists append at Count(). Sorted lists use upper_bound with the case-insensitive
// AnsiCompareText, so "b" added to "a","B","b","c" lands at index 3, after both equals. The answer
// is the index the item really took.
int TListControlStrings::AddObject(const std::string& S, TObject* AObject) {
  int Index = Count();
  if (FSorted) {
    // After its equals, as the system's sorted lists add.
    Index = static_cast<int>(std::upper_bound(FItems.begin(), FItems.end(), S,
                                              [](const std::string& A, const TListItemData& B) {
                                                return AnsiCompareText(A, B.Text) < 0;
                                              }) -
                             FItems.begin());
  }
  InsertObject(Index, S, AObject);
  return Index;
}

void TListControlStrings::Insert(int Index, const std::string& S) { InsertObject(Index, S, nullptr); }

// Index may equal Count(), which appends the item.
void TListControlStrings::InsertObject(int Index, const std::string& S, TObject* AObject) {
  if (Index < 0 || Index > Count()) IndexError(Index);
  TListItemData D;
  D.Text = S;
  D.Object = AObject;
  FItems.insert(FItems.begin() + Index, std::move(D));
  Notify(chInserted, Index);
}

void TListControlStrings::Delete(int Index) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  FItems.erase(FItems.begin() + Index);
  Notify(chDeleted, Index);
}

// An empty list sends no reset notice.
void TListControlStrings::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  Notify(chReset, -1);
}

// Item checks both indexes before anything moves. The whole data moves, including Selected and the
// cached Height.
void TListControlStrings::Exchange(int Index1, int Index2) {
  std::swap(Item(Index1), Item(Index2));
  Notify(chChanged, Index1);
  Notify(chChanged, Index2);
}

// The item is copied first. Item(NewIndex) checks the target against the unchanged list, so a bad
// target fails with nothing altered. Then the delete notice and the insert notice follow. For
// example, A B C D with Move(0, 2) gives B C D after the delete and B C A D after the insert.
void TListControlStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  TListItemData D = Item(CurIndex);
  Item(NewIndex);
  Delete(CurIndex);
  FItems.insert(FItems.begin() + NewIndex, std::move(D));
  Notify(chInserted, NewIndex);
}

// Turning sorting off keeps the current order and sends nothing. Turning it on uses a stable sort,
// so equal texts keep their relative order, and then a reset is sent.
void TListControlStrings::SetSorted(bool Value) {
  if (FSorted == Value) return;
  FSorted = Value;
  if (Value) {
    std::stable_sort(FItems.begin(), FItems.end(), [](const TListItemData& A, const TListItemData& B) {
      return AnsiCompareText(A.Text, B.Text) < 0;
    });
    Notify(chReset, -1);
  }
}

// Turns BeginUpdate and EndUpdate into notices, so the owner can defer its layout.
void TListControlStrings::SetUpdateState(bool Updating) { Notify(Updating ? chBeginUpdate : chEndUpdate, -1); }

// --- TCustomListBox ----------------------------------------------------------------------------------------

struct TCustomListBox::TGeometry {
  // The client size that is left after the frame border and any scroll bar.
  int ClientW = 0, ClientH = 0;
  int IH = 0;         // uniform item height; 0 with variable heights
  int PerColumn = 0;  // items per column in column mode, else 0
  int ColWidth = 0;
  int ColumnsNeeded = 0;
  bool VBar = false, HBar = false;
};

VX_CLASS_IMPL(TCustomListBox) {
  P.Prop("BorderStyle", &TCustomListBox::BorderStyle, &TCustomListBox::SetBorderStyle).Default(bsSingle);
  P.Prop("Columns", &TCustomListBox::Columns, &TCustomListBox::SetColumns).Default(0);
  P.Prop("ExtendedSelect", &TCustomListBox::ExtendedSelect, &TCustomListBox::SetExtendedSelect).Default(true);
  P.Prop("IntegralHeight", &TCustomListBox::IntegralHeight, &TCustomListBox::SetIntegralHeight).Default(false);
  P.Prop("ItemHeight", &TCustomListBox::ItemHeight, &TCustomListBox::SetItemHeight);
  P.Prop("Items", &TCustomListBox::Items, &TCustomListBox::SetItems);
  P.Prop("MultiSelect", &TCustomListBox::MultiSelect, &TCustomListBox::SetMultiSelect).Default(false);
  P.Prop("Sorted", &TCustomListBox::Sorted, &TCustomListBox::SetSorted).Default(false);
  P.Prop("Style", &TCustomListBox::Style, &TCustomListBox::SetStyle).Default(lbStandard);
  P.Prop("TabStop", &TCustomListBox::TabStop, &TCustomListBox::SetTabStop).Default(true);
  P.Prop("OnDrawItem", &TCustomListBox::OnDrawItem);
  P.Prop("OnMeasureItem", &TCustomListBox::OnMeasureItem);
}

// Every change to the item store is routed to ItemsChanged, which keeps the indexes and the layout
// in step.
TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TScrollFrameControl(AOwner),
      FItems(std::make_unique<TListControlStrings>(
          [this](TListControlStrings::TChange Change, int Index) { ItemsChanged(Change, Index); })) {
  FControlStyle.Exclude(csClickEvents).Exclude(csSetCaption).Include(csOpaque);
  SetBounds(Left(), Top(), 121, 97);
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
}

// Destroying comes before DestroyHandle, so the component is already marked as going away while
// its handle is torn down.
TCustomListBox::~TCustomListBox() {
  Destroying();
  DestroyHandle();
}

TStrings* TCustomListBox::Items() const { return FItems.get(); }
void TCustomListBox::SetItems(TStrings* Value) { FItems->Assign(Value); }
int TCustomListBox::Count() const { return FItems->Count(); }

// --- Geometry ----------------------------------------------------------------------------------------

int TCustomListBox::StandardItemHeight() const { return LineHeightOf(Font()) + 1; }

// The standard style ignores FItemHeight and follows the font: one text line plus a pixel.
int TCustomListBox::ItemHeight() const { return FStyle == lbStandard ? StandardItemHeight() : FItemHeight; }

// Values of zero or below are ignored. Cached heights are dropped because each variable
// measurement starts from FItemHeight. After that, integral height snaps the control again.
void TCustomListBox::SetItemHeight(int Value) {
  if (Value <= 0 || FItemHeight == Value) return;
  FItemHeight = Value;
  for (int i = 0; i < Count(); ++i) FItems->Item(i).Height = -1;
  ApplyIntegralHeight();
  UpdateScrollBars();
  Invalidate();
}

// Heights are measured once and cached. The const_casts let the const geometry code fill the
// cache. MeasureItem receives FItemHeight as its starting value, and a negative answer is stored
// as 0.
int TCustomListBox::HeightOf(int Index) const {
  if (FStyle != lbOwnerDrawVariable) return ItemHeight();
  TListItemData& D = const_cast<TListControlStrings*>(FItems.get())->Item(Index);
  if (D.Height < 0) {
    int H = FItemHeight;
    const_cast<TCustomListBox*>(this)->MeasureItem(Index, H);
    D.Height = std::max(0, H);
  }
  return D.Height;
}

// Column mode applies only when Columns > 0 and heights are uniform, so a variable style always
// lays out in rows. In column mode, a list needing more columns than are shown gets a horizontal
// bar, and rows per column are recomputed for the shorter client. For example, a client 100 high
// with IH 14 and 20 items in 2 columns gives 7 per column and 3 columns needed, so the bar
// appears. In row mode, the height sum stops once it passes the client, and a vertical bar narrows
// the width.
TCustomListBox::TGeometry TCustomListBox::Geometry() const {
  TGeometry G;
  const int B = FrameBorder(), N = Count();
  const int W0 = std::max(0, Width() - 2 * B), H0 = std::max(0, Height() - 2 * B);
  G.ClientW = W0;
  G.ClientH = H0;
  if (FStyle != lbOwnerDrawVariable) G.IH = std::max(1, ItemHeight());
  if (FColumns > 0 && G.IH > 0) {
    auto Fit = [&](int ClientH) {
      G.PerColumn = std::max(1, ClientH / G.IH);
      G.ColumnsNeeded = (N + G.PerColumn - 1) / G.PerColumn;
    };
    Fit(H0);
    if (G.ColumnsNeeded > FColumns) {
      G.HBar = true;
      G.ClientH = std::max(0, H0 - TScrollFrame::BarSize);
      Fit(G.ClientH);
    }
    G.ColWidth = std::max(1, G.ClientW / FColumns);
    return G;
  }
  int Total = 0;
  for (int i = 0; i < N && Total <= H0; ++i) Total += HeightOf(i);
  G.VBar = Total > H0;
  if (G.VBar) G.ClientW = std::max(0, W0 - TScrollFrame::BarSize);
  return G;
}

// The client is the area inside the border and any scroll bar.
TRect TCustomListBox::GetClientRect() const {
  TGeometry G = Geometry();
  return Rect(0, 0, G.ClientW, G.ClientH);
}

// In column mode, the answer is the first item of the last screenful of columns: 4 columns needed,
// 2 shown and 6 per column give 12. With uniform rows, 20 items with 7 rows visible give 13. With
// variable heights, the loop walks back from the end while items still fit. The result is capped
// at N-1, so that a last item taller than the client can still be the top. An empty list gives 0.
int TCustomListBox::MaxTopIndex(const TGeometry& G) const {
  const int N = Count();
  if (G.PerColumn > 0) return std::max(0, G.ColumnsNeeded - FColumns) * G.PerColumn;
  if (G.IH > 0) return std::max(0, N - std::max(1, G.ClientH / G.IH));
  int Sum = 0, T = N;
  while (T > 0 && Sum + HeightOf(T - 1) <= G.ClientH) Sum += HeightOf(--T);
  return std::min(T, std::max(0, N - 1));
}

// Positions are relative to FTopIndex. With variable heights, items above the top get a negative
// Top. An index outside the list still gets a rectangle, one ItemHeight tall.
TRect TCustomListBox::ItemRect(int Index) const {
  TGeometry G = Geometry();
  if (G.PerColumn > 0) {
    int Col = Index / G.PerColumn - FTopIndex / G.PerColumn, Row = Index % G.PerColumn;
    return Rect(Col * G.ColWidth, Row * G.IH, (Col + 1) * G.ColWidth, (Row + 1) * G.IH);
  }
  if (G.IH > 0) {
    int Top = (Index - FTopIndex) * G.IH;
    return Rect(0, Top, G.ClientW, Top + G.IH);
  }
  int Top = 0;
  for (int i = FTopIndex; i < Index; ++i) Top += HeightOf(i);
  for (int i = Index; i < FTopIndex; ++i) Top -= HeightOf(i);
  return Rect(0, Top, G.ClientW, Top + (Index >= 0 && Index < Count() ? HeightOf(Index) : ItemHeight()));
}

// Points outside the client answer -1. In column mode, the strip below the last whole row belongs
// to no item. Past the last item, the answer is -1 when Existing is set and Count() otherwise.
int TCustomListBox::ItemAtPos(const TPoint& Pos, bool Existing) const {
  TGeometry G = Geometry();
  const int N = Count();
  if (Pos.X < 0 || Pos.Y < 0 || Pos.X >= G.ClientW || Pos.Y >= G.ClientH) return -1;
  int Index;
  if (G.PerColumn > 0) {
    Index = FTopIndex + (Pos.X / G.ColWidth) * G.PerColumn + Pos.Y / G.IH;
    if (Pos.Y / G.IH >= G.PerColumn) return -1;
  } else if (G.IH > 0) {
    Index = FTopIndex + Pos.Y / G.IH;
  } else {
    Index = FTopIndex;
    for (int Y = 0; Index < N; ++Index) {
      Y += HeightOf(Index);
      if (Pos.Y < Y) break;
    }
  }
  if (Index < N) return Index;
  return Existing ? -1 : N;
}

// The value is clamped to 0..MaxTopIndex. In column mode it is then snapped down to the first item
// of its column.
void TCustomListBox::SetTopIndex(int Value) {
  TGeometry G = Geometry();
  Value = std::clamp(Value, 0, MaxTopIndex(G));
  if (G.PerColumn > 0) Value -= Value % G.PerColumn;
  if (FTopIndex == Value) return;
  FTopIndex = Value;
  UpdateScrollBars();
  Invalidate();
}

// Scrolls only as far as needed. In column mode it shifts whole columns so the item's column falls
// within the FColumns shown. With variable heights it drops items from the top until everything
// through Index fits, but never past Index itself.
void TCustomListBox::MakeVisible(int Index) {
  if (Index < 0 || Index >= Count()) return;
  TGeometry G = Geometry();
  int Top = FTopIndex;
  if (G.PerColumn > 0) {
    int Col = Index / G.PerColumn, TopCol = Top / G.PerColumn;
    if (Col < TopCol) TopCol = Col;
    else if (Col >= TopCol + FColumns) TopCol = Col - FColumns + 1;
    Top = TopCol * G.PerColumn;
  } else if (Index < Top) {
    Top = Index;
  } else if (G.IH > 0) {
    Top = std::max(Top, Index - std::max(1, G.ClientH / G.IH) + 1);
  } else {
    int Bottom = 0;
    for (int i = Top; i <= Index; ++i) Bottom += HeightOf(i);
    while (Top < Index && Bottom > G.ClientH) Bottom -= HeightOf(Top++);
  }
  if (Top != FTopIndex) SetTopIndex(Top);
}

// Also clamps FTopIndex, which deletions or a resize can leave past the new maximum. Column mode
// drives the horizontal bar in whole columns and switches the vertical bar off. Row mode does the
// opposite. For variable heights, the page is the number of items that fit at the end of the list.
void TCustomListBox::UpdateScrollBars() {
  TGeometry G = Geometry();
  int Max = MaxTopIndex(G);
  if (FTopIndex > Max) FTopIndex = Max;
  if (FTopIndex < 0) FTopIndex = 0;
  FVBar = G.VBar;
  FHBar = G.HBar;
  TScrollFrame* Bars = Frame();
  if (!Bars) return;
  if (G.PerColumn > 0) {
    Bars->SetBar(true, false, 0, 1, 0);
    Bars->SetBar(false, G.HBar, G.ColumnsNeeded - FColumns, FColumns, FTopIndex / G.PerColumn);
  } else {
    int Page = G.IH > 0 ? std::max(1, G.ClientH / G.IH) : std::max(1, Count() - Max);
    Bars->SetBar(false, false, 0, 1, 0);
    Bars->SetBar(true, G.VBar, Max, Page, FTopIndex);
  }
}

// Events from the bar that the current mode does not use are ignored. Setting FTopIndex to -1
// first keeps SetTopIndex from returning early, so the bars and the paint always refresh. A column
// position is multiplied by PerColumn to give an item index.
void TCustomListBox::FrameScrolled(bool Vertical, int Position) {
  TGeometry G = Geometry();
  if (Vertical == (G.PerColumn > 0)) return;
  FTopIndex = -1;
  SetTopIndex(G.PerColumn > 0 ? Position * G.PerColumn : Position);
}

// Skipped while loading, because Loaded calls it again. The current height is passed through
// CanResize, which snaps it, and the bounds change only if the snapped value differs.
void TCustomListBox::ApplyIntegralHeight() {
  if (!FIntegralHeight || ComponentState().Contains(csLoading)) return;
  int W = Width(), H = Height();
  if (CanResize(W, H) && H != Height()) SetBounds(Left(), Top(), Width(), H);
}

// With IntegralHeight set and a fixed style, the height snaps down to the border plus whole rows,
// with at least one row. For example, with a 4-pixel border total, IH 14 and a requested 100:
// (96/14)=6 rows, so the height becomes 88.
bool TCustomListBox::CanResize(int& NewWidth, int& NewHeight) {
  if (!inherited::CanResize(NewWidth, NewHeight)) return false;
  if (FIntegralHeight && FStyle != lbOwnerDrawVariable) {
    int B2 = 2 * FrameBorder(), IH = std::max(1, ItemHeight());
    NewHeight = B2 + std::max(1, (NewHeight - B2) / IH) * IH;
  }
  return true;
}

// --- Properties --------------------------------------------------------------------------------------------

void TCustomListBox::SetStyle(TListBoxStyle Value) {
  // A style change alters which items are measured and how, so every cached height is dropped.
  if (FStyle == Value) return;
  FStyle = Value;
  for (int i = 0; i < Count(); ++i) FItems->Item(i).Height = -1;
  ApplyIntegralHeight();
  UpdateScrollBars();
  Invalidate();
}

// The per-item Selected flags are rebuilt. Turning multi-select on carries the single selection
// over as the focus item's flag, and turning it off clears all the flags.
void TCustomListBox::SetMultiSelect(bool Value) {
  if (FMultiSelect == Value) return;
  FMultiSelect = Value;
  for (int i = 0; i < Count(); ++i) FItems->Item(i).Selected = Value && i == FItemIndex;
  Invalidate();
}

bool TCustomListBox::Sorted() const { return FItems->Sorted(); }
void TCustomListBox::SetSorted(bool Value) { FItems->SetSorted(Value); }

void TCustomListBox::SetIntegralHeight(bool Value) {
  if (FIntegralHeight == Value) return;
  FIntegralHeight = Value;
  ApplyIntegralHeight();
}

// Negative values count as 0. The scroll position restarts at the top, because column and row
// positions differ.
void TCustomListBox::SetColumns(int Value) {
  if (Value < 0) Value = 0;
  if (FColumns == Value) return;
  FColumns = Value;
  FTopIndex = 0;
  UpdateScrollBars();
  Invalidate();
}

int TCustomListBox::ItemIndex() const { return FItemIndex; }

// Out-of-range values become -1. In single-select mode, an unchanged value returns at once. In
// multi-select mode it always goes on, so the anchor and visibility update, but the Selected flags
// stay as they are.
void TCustomListBox::SetItemIndex(int Value) {
  if (Value < -1 || Value >= Count()) Value = -1;
  if (!FMultiSelect) {
    if (FItemIndex == Value) return;
    FItemIndex = Value;
  } else {
    FItemIndex = Value;
  }
  FAnchor = Value;
  MakeVisible(Value);
  Invalidate();
}

// In single-select mode, the selection is simply the focus item.
bool TCustomListBox::Selected(int Index) const {
  const TListItemData& D = FItems->Item(Index);  // raises for a bad index
  return FMultiSelect ? D.Selected : Index == FItemIndex;
}

// In single-select mode, deselecting an item that is not the focus item does nothing.
void TCustomListBox::SetSelected(int Index, bool Value) {
  TListItemData& D = FItems->Item(Index);
  if (FMultiSelect) {
    D.Selected = Value;
  } else if (Value) {
    FItemIndex = Index;
  } else if (FItemIndex == Index) {
    FItemIndex = -1;
  }
  Invalidate();
}

int TCustomListBox::SelCount() const {
  if (!FMultiSelect) return FItemIndex >= 0 ? 1 : 0;
  int N = 0;
  for (int i = 0; i < Count(); ++i) N += FItems->Item(i).Selected;
  return N;
}

// On an empty list the range is (0, -1). SetSelectedRange swaps it to (-1, 0) and then clips it to
// nothing.
void TCustomListBox::ClearSelection() {
  if (FMultiSelect) SetSelectedRange(0, Count() - 1, false);
  else FItemIndex = -1;
  Invalidate();
}

void TCustomListBox::SelectAll() {
  if (FMultiSelect) SetSelectedRange(0, Count() - 1, true);
  Invalidate();
}

// The order of From and To does not matter, so (5, 2) covers 2..5. The range is clipped to the
// list, so an anchor of -1 starts at 0.
void TCustomListBox::SetSelectedRange(int From, int To, bool Value) {
  if (From > To) std::swap(From, To);
  for (int i = std::max(0, From); i <= To && i < Count(); ++i) FItems->Item(i).Selected = Value;
}

// The loop runs backwards, so each delete leaves the indexes still to be checked unchanged. The
// update bracket makes ItemsChanged defer the layout and repaint to a single pass at EndUpdate.
void TCustomListBox::DeleteSelected() {
  FItems->BeginUpdate();
  for (int i = Count() - 1; i >= 0; --i)
    if (Selected(i)) FItems->Delete(i);
  FItems->EndUpdate();
}

void TCustomListBox::Clear() { FItems->Clear(); }

// Keeps FItemIndex and FAnchor on the same items. An insert at or before them shifts them up.
// Deleting the focus item moves focus, in multi-select mode, to the item that took its place, or
// to the new last item: focus 4 of 5 with item 4 deleted gives 3. In single-select mode it clears
// the focus. A deleted anchor moves to the item before it.
void TCustomListBox::ItemsChanged(TListControlStrings::TChange Change, int Index) {
  switch (Change) {
    case TListControlStrings::chInserted:
      if (FItemIndex >= Index) ++FItemIndex;
      if (FAnchor >= Index) ++FAnchor;
      break;
    case TListControlStrings::chDeleted:
      if (FItemIndex == Index) FItemIndex = FMultiSelect ? std::min(Index, Count() - 1) : -1;
      else if (FItemIndex > Index) --FItemIndex;
      if (FAnchor >= Index) FAnchor = std::max(-1, FAnchor - 1);
      break;
    case TListControlStrings::chReset:
      if (Count() == 0 || FItemIndex >= Count()) FItemIndex = -1;
      FAnchor = FItemIndex;
      FTopIndex = 0;
      break;
    case TListControlStrings::chChanged: break;
    case TListControlStrings::chBeginUpdate: return;
    case TListControlStrings::chEndUpdate: break;
  }
  // Inside an update bracket, the layout waits until chEndUpdate, which falls through to here.
  if (FItems->Updating()) return;
  ApplyIntegralHeight();
  UpdateScrollBars();
  Invalidate();
}

// --- The window -----------------------------------------------------------------------------------------------

void TCustomListBox::Loaded() {
  // An index read in before the items may be out of range, so it is dropped. Integral height,
  // skipped while loading, is applied now.
  inherited::Loaded();
  if (FItemIndex >= Count()) FItemIndex = -1;
  ApplyIntegralHeight();
  UpdateScrollBars();
}

// --- Painting ------------------------------------------------------------------------------------------------------

void TCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  // The handler is used only for the owner-draw styles. Otherwise the row is filled and its text
  // is written 2 pixels in from the left edge.
  if (FStyle != lbStandard && OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  Canvas()->FillRect(Rect);
  if (Index >= 0 && Index < Count()) Canvas()->TextOut(Rect.Left + 2, Rect.Top, FItems->Strings(Index));
}

void TCustomListBox::MeasureItem(int Index, int& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

// The row colours are set before DrawItem, so both the default drawing and a handler start from
// them. The normal colours are restored before the focus rectangle is drawn over the row.
void TCustomListBox::PaintItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  TCanvas* C = Canvas();
  SetListRowColors(C, Font(), Color(), State.Contains(odSelected));
  if (State.Contains(odDisabled)) C->Font()->SetColor(clGrayText);
  DrawItem(Index, Rect, State);
  if (State.Contains(odFocused)) {
    C->Brush()->SetColor(Color());
    C->Font()->SetColor(Font()->Color());
    C->DrawFocusRect(Rect);
  }
}

// In column mode, painting stops after FColumns+1 columns, so a partly visible extra column is
// drawn too. In row mode it stops at the first row below the client. In either mode it stops at
// the first item whose rectangle starts past the right edge.
void TCustomListBox::Paint() {
  TCanvas* C = Canvas();
  TGeometry G = Geometry();
  TRect Client = Rect(0, 0, G.ClientW, G.ClientH);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color());
  C->FillRect(Client);
  const bool Focus = Focused() && !ControlState().Contains(csPaintCopy);
  const int N = Count();
  const int Last = G.PerColumn > 0 ? std::min(N, FTopIndex + G.PerColumn * (FColumns + 1)) : N;
  for (int i = FTopIndex; i < Last; ++i) {
    TRect R = ItemRect(i);
    if (G.PerColumn == 0 && R.Top >= G.ClientH) break;
    if (R.Left >= G.ClientW) break;
    TOwnerDrawState State;
    if (Selected(i) && Enabled()) State.Include(odSelected);
    if (!Enabled()) State.Include(odDisabled);
    if (Focus && i == FItemIndex) State.Include(odFocused);
    PaintItem(i, R, State);
  }
  // With MultiSelect the focus may sit on no item yet: then the first is marked.
  if (Focus && FItemIndex < 0 && N > 0 && FMultiSelect) C->DrawFocusRect(ItemRect(FTopIndex));
}

// --- Mouse and keys -----------------------------------------------------------------------------------------------

void TCustomListBox::ItemClicked(int, int, int) {}

// Single-select mode always behaves as Only. Only and Toggle move the anchor to Index. Range
// replaces the selection with anchor..Index, while AddRange adds that span to the current
// selection. Both keep the anchor, so repeated shift-clicks extend from the same start. Focus
// moves only the focus and raises no Click.
void TCustomListBox::ChooseItem(int Index, TListChoice Choice) {
  if (Index < 0 || Index >= Count()) return;
  if (!FMultiSelect) Choice = TListChoice::Only;
  switch (Choice) {
    case TListChoice::Only:
      if (FMultiSelect) {
        SetSelectedRange(0, Count() - 1, false);
        FItems->Item(Index).Selected = true;
      }
      FAnchor = Index;
      break;
    case TListChoice::Toggle:
      FItems->Item(Index).Selected = !FItems->Item(Index).Selected;
      FAnchor = Index;
      break;
    case TListChoice::Range:
      SetSelectedRange(0, Count() - 1, false);
      [[fallthrough]];
    case TListChoice::AddRange: SetSelectedRange(FAnchor, Index, true); break;
    case TListChoice::Focus: break;
  }
  FItemIndex = Index;
  MakeVisible(Index);
  Invalidate();
  if (Choice != TListChoice::Focus) Click();
}

// A button press takes focus first and then picks the item under the pointer. Existing is set, so
// a click below the last item picks nothing. Without ExtendedSelect, a click toggles the item. The
// early return keeps the inherited handler from running twice.
void TCustomListBox::WMMouse(TMessage& Message) {
  const int X = LoWord(Message.LParam), Y = HiWord(Message.LParam);
  const TShiftState Shift = KeysToShiftState(static_cast<unsigned>(Message.WParam));
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (CanFocus() && !Focused()) SetFocus();
      int I = ItemAtPos({X, Y}, true);
      if (I >= 0) {
        ItemClicked(I, X, Y);
        ChooseItem(I, FExtendedSelect ? ClickChoice(Shift, FAnchor >= 0) : TListChoice::Toggle);
      }
      FTracking = true;
      inherited::WMMouse(Message);
      if (Message.Msg == WM_LBUTTONDBLCLK) DblClick();
      return;
    }
    case WM_MOUSEMOVE:
      // Drag selection needs an active track with the left button held, and is off in toggle-style
      // multi-select. In row mode, dragging above or below the client scrolls one row per move.
      // The point is clamped into the client so that the edge item is picked. The drag is handled
      // as a shift-click, which extends the selection from the anchor.
      if (FTracking && Shift.Contains(ssLeft) && !(FMultiSelect && !FExtendedSelect)) {
        TGeometry G = Geometry();
        if (Y < 0 && G.PerColumn == 0) SetTopIndex(FTopIndex - 1);
        else if (Y >= G.ClientH && G.PerColumn == 0) SetTopIndex(FTopIndex + 1);
        TPoint P{std::clamp(X, 0, std::max(0, G.ClientW - 1)), std::clamp(Y, 0, std::max(0, G.ClientH - 1))};
        int I = ItemAtPos(P, true);
        if (I >= 0 && I != FItemIndex) ChooseItem(I, ClickChoice(TShiftState{ssShift}, FAnchor >= 0));
      }
      break;
    case WM_LBUTTONUP: FTracking = false; break;
    default: break;
  }
  inherited::WMMouse(Message);
}

// Page keys move Page-1 rows, so from the top row of a 7-row view PgDn lands on the last visible
// row. With no focus item, any movement key goes to item 0. Space toggles the focus item in plain
// multi-select, or with Ctrl in extended mode. A move to the current focus item is skipped unless,
// in multi-select mode, that item is unselected.
void TCustomListBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  const int N = Count();
  if (N == 0) return;
  TGeometry G = Geometry();
  int Page = G.IH > 0 ? std::max(1, G.ClientH / G.IH) : std::max(1, N - MaxTopIndex(G));
  int From = FItemIndex < 0 ? -1 : FItemIndex, To = From;
  switch (Key) {
    case VK_UP: To = From - 1; break;
    case VK_DOWN: To = From + 1; break;
    case VK_LEFT: To = G.PerColumn > 0 ? From - G.PerColumn : From - 1; break;
    case VK_RIGHT: To = G.PerColumn > 0 ? From + G.PerColumn : From + 1; break;
    case VK_PRIOR: To = From - (Page - 1); break;
    case VK_NEXT: To = From + (Page - 1); break;
    case VK_HOME: To = 0; break;
    case VK_END: To = N - 1; break;
    case VK_SPACE:
      if (FMultiSelect && FItemIndex >= 0 && (!FExtendedSelect || Shift.Contains(ssCtrl))) {
        ChooseItem(FItemIndex, TListChoice::Toggle);
        Key = 0;
      }
      return;
    default: return;
  }
  Key = 0;
  if (From < 0) To = 0;
  To = std::clamp(To, 0, N - 1);
  if (To == FItemIndex && (!FMultiSelect || Selected(To))) return;
  ChooseItem(To, FExtendedSelect ? KeyChoice(Shift, FAnchor >= 0) : TListChoice::Only);
}

// Control characters and space are ignored. The search starts after the focus item and wraps,
// checking the focus item last: with 5 items and focus 3, the order is 4, 0, 1, 2, 3. The key is
// consumed even when nothing matches.
void TCustomListBox::KeyPress(char& Key) {
  inherited::KeyPress(Key);
  if (static_cast<unsigned char>(Key) <= ' ' || Count() == 0) return;
  // The next item whose text starts with the typed letter, after the focus item.
  std::string Typed = AnsiUpperCase(std::string(1, Key));
  const int N = Count();
  for (int Step = 1; Step <= N; ++Step) {
    int I = (std::max(FItemIndex, -1) + Step + N) % N;
    const std::string& S = FItems->Item(I).Text;
    if (!S.empty() && AnsiUpperCase(S.substr(0, 1)) == Typed) {
      ChooseItem(I, TListChoice::Only);
      break;
    }
  }
  Key = 0;
}

// Asks the dialog to pass arrow keys and characters to the list instead of using them for
// navigation.
void TCustomListBox::WMGetDlgCode(TMessage& Message) { Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }

// One notch is 120 units and scrolls 3 rows, and scrolling down, with a negative delta, moves
// forward: -240 gives 6 rows. Less than a notch still moves one row, since 60 gives 0 and then -1.
// Column mode moves one column per event, whatever the size of the delta.
bool TCustomListBox::DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) {
  if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  TGeometry G = Geometry();
  int Lines = -WheelDelta / 120 * 3;
  if (Lines == 0) Lines = WheelDelta > 0 ? -1 : 1;
  SetTopIndex(G.PerColumn > 0 ? FTopIndex + (Lines > 0 ? G.PerColumn : -G.PerColumn) : FTopIndex + Lines);
  return true;
}

// The bars are recomputed for the new size before the inherited handler lays out the frame.
void TCustomListBox::WMSize(TMessage& Message) {
  UpdateScrollBars();
  inherited::WMSize(Message);
  Invalidate();
}

// Ends drag tracking, so a later move without a button-up selects nothing.
void TCustomListBox::WMKillFocus(TMessage& Message) {
  FTracking = false;
  inherited::WMKillFocus(Message);
}

// Standard heights follow the font, and variable heights are measured again. Integral height and
// the bars then follow.
void TCustomListBox::CMFontChanged(TMessage& Message) {
  inherited::CMFontChanged(Message);
  for (int i = 0; i < Count(); ++i) FItems->Item(i).Height = -1;
  ApplyIntegralHeight();
  UpdateScrollBars();
}

void TCustomListBox::CMEnabledChanged(TMessage& Message) {
  inherited::CMEnabledChanged(Message);
  Invalidate();
}

// --- Combo box: its Qt widget ---------------------------------------------------------------------------------------

namespace {

// The combo's items as Qt's model (the texts; owner-drawn items are drawn by the control).
class TComboModel : public QAbstractListModel {
 public:
  // Reads the control's item store directly. The store stays owned by the control, and Detach
  // drops the pointer.
  explicit TComboModel(TListControlStrings* Items, QObject* Parent) : QAbstractListModel(Parent), FItems(Items) {}
  // The items are going away with their control: the list, which Qt may
  // still ask until the widget is deleted, is empty from now on.
  void Detach() {
    beginResetModel();
    FItems = nullptr;
    endResetModel();
  }
  // A flat list: any valid parent has no rows, and a detached model has none at all.
  int rowCount(const QModelIndex& Parent) const override { return Parent.isValid() || !FItems ? 0 : FItems->Count(); }
  QVariant data(const QModelIndex& Index, int Role) const override {
    if (!FItems || !Index.isValid() || Index.row() >= FItems->Count()) return {};
    if (Role == Qt::DisplayRole || Role == Qt::EditRole) return ToQString(FItems->Strings(Index.row()));
    return {};
  }
  // The store has already changed when this runs. That is why begin and end are called back to
  // back, and why a delete becomes a full reset. Update-bracket notices are ignored.
  void Changed(TListControlStrings::TChange Change, int Index) {
    switch (Change) {
      case TListControlStrings::chInserted:
        beginInsertRows({}, Index, Index);
        endInsertRows();
        break;
      case TListControlStrings::chDeleted:
        // The item is gone already: the view is told after the fact.
        beginResetModel();
        endResetModel();
        break;
      case TListControlStrings::chChanged: emit dataChanged(index(Index), index(Index)); break;
      case TListControlStrings::chReset:
        beginResetModel();
        endResetModel();
        break;
      default: break;
    }
  }

 private:
  TListControlStrings* FItems;
};

// Owner-drawn rows go to the control's WidgetDrawItem. A selected row in the popup counts as both
// selected and focused. Without a control, or without owner drawing, Qt's default drawing is used.
class TComboDelegate : public QStyledItemDelegate {
 public:
  TComboDelegate(TCustomComboBox* Control, QObject* Parent) : QStyledItemDelegate(Parent), FControl(Control) {}
  void Detach() { FControl = nullptr; }
  void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    if (!FControl || !FControl->OwnerDrawn()) {
      QStyledItemDelegate::paint(P, Option, Index);
      return;
    }
    TOwnerDrawState State;
    if (Option.state & QStyle::State_Selected) State.Include(odSelected).Include(odFocused);
    if (!(Option.state & QStyle::State_Enabled)) State.Include(odDisabled);
    TCustomComboBox* C = FControl;
    RunGuarded(C, [&] { C->WidgetDrawItem(*P, Index.row(), FromQRect(Option.rect), State); });
  }
  // Only the height is replaced, by the control's measurement. The width stays as Qt's default
  // hint.
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QSize S = QStyledItemDelegate::sizeHint(Option, Index);
    if (FControl && FControl->OwnerDrawn()) {
      int H = S.height();
      TCustomComboBox* C = FControl;
      RunGuarded(C, [&] { H = C->WidgetMeasureItem(Index.row()); });
      S.setHeight(H);
    }
    return S;
  }

 private:
  TCustomComboBox* FControl;
};

// The fixed look's style, except that a list drops down below its box
// (not over it) and keeps to its number of rows, as the system's lists do.
class TComboStyle : public QProxyStyle {
 public:
  TComboStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}
  int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                QStyleHintReturn* Return) const override {
    if (Hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(Hint, Option, Widget, Return);
  }
};

QStyle* ComboStyle() {
  // A single instance is created on the first call and shared by every combo widget.
  static TComboStyle* Style = new TComboStyle;  // lives as long as the program
  return Style;
}

class TComboWidget : public TWidgetBridge<QComboBox> {
 public:
  // NoInsert keeps Enter from adding typed text to the model, whose items belong to the control.
  // The line edit takes no focus of its own, so focus stays on the combo. Auto-completion is
  // removed. Qt emits textEdited and activated only for user acts, so changes made by code do not
  // reach WidgetEdited or WidgetChose.
  TComboWidget(TCustomComboBox* Control, TListControlStrings* Items, QWidget* Parent, bool Editable)
      : TWidgetBridge<QComboBox>(Control, Parent, false), FCombo(Control) {
    setStyle(ComboStyle());
    setEditable(Editable);
    setInsertPolicy(QComboBox::NoInsert);
    FModel = new TComboModel(Items, this);
    setModel(FModel);
    FDelegate = new TComboDelegate(Control, this);
    setItemDelegate(FDelegate);
    if (Editable) {
      lineEdit()->setFocusPolicy(Qt::NoFocus);
      KeepToCodePage(lineEdit());
      setCompleter(nullptr);
      QObject::connect(lineEdit(), &QLineEdit::textEdited, [this](const QString& T) {
        if (FCombo) RunGuarded(FCombo, [&] { FCombo->WidgetEdited(FromQString(T)); });
      });
    }
    QObject::connect(this, qOverload<int>(&QComboBox::activated), [this](int Index) {
      if (FCombo) RunGuarded(FCombo, [&] { FCombo->WidgetChose(Index); });
    });
  }
  // The control pointers here, in the delegate and in the model are cleared before the base
  // detach. Any later paint, popup or signal then finds no control to call.
  void Detach() override {
    FCombo = nullptr;
    FDelegate->Detach();
    FModel->Detach();
    TWidgetBridge<QComboBox>::Detach();
  }
  TComboModel* Model() const { return FModel; }
  bool Dropped() const { return FDropped; }

  // The control hears DropDown before the popup appears. FDropped lets hidePopup report CloseUp
  // only for a popup that was really shown, and only once.
  void showPopup() override {
    if (FCombo) RunGuarded(FCombo, [&] { FCombo->WidgetDroppedDown(); });
    FDropped = true;
    QComboBox::showPopup();
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    if (!FDropped) return;
    FDropped = false;
    if (FCombo) RunGuarded(FCombo, [&] { FCombo->WidgetClosedUp(); });
  }

 protected:
  // Text and icon are cleared and the box is marked editable, so the style draws only the frame,
  // the field and the button. The control then draws the current item in the field's rectangle. It
  // looks selected while the box has focus and no popup is open.
  void paintEvent(QPaintEvent* E) override {
    if (!FCombo || isEditable()) {
      QComboBox::paintEvent(E);
      return;
    }
    // A list without an edit looks like one with an edit, as the system's
    // do: the frame, field and button by the style, the item by the control.
    QStylePainter P(this);
    QStyleOptionComboBox Opt;
    initStyleOption(&Opt);
    Opt.currentText.clear();
    Opt.currentIcon = QIcon();
    Opt.editable = true;
    P.drawComplexControl(QStyle::CC_ComboBox, Opt);
    QRect Field = style()->subControlRect(QStyle::CC_ComboBox, &Opt, QStyle::SC_ComboBoxEditField, this);
    TOwnerDrawState State{odComboBoxEdit};
    if (hasFocus() && !FDropped) State.Include(odSelected).Include(odFocused);
    if (!isEnabled()) State.Include(odDisabled);
    TCustomComboBox* C = FCombo;
    RunGuarded(C, [&] { C->WidgetDrawItem(P, C->ItemIndex(), FromQRect(Field), State); });
  }

 private:
  TCustomComboBox* FCombo;
  TComboModel* FModel;
  TComboDelegate* FDelegate;
  bool FDropped = false;
};

}  // namespace

// --- TCustomComboBox --------------------------------------------------------------------------------------------------

VX_CLASS_IMPL(TCustomComboBox) {
  P.Prop("DropDownCount", &TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount).Default(8);
  P.Prop("ItemHeight", &TCustomComboBox::ItemHeight, &TCustomComboBox::SetItemHeight);
  P.Prop("ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex).Default(-1);
  P.Prop("Items", &TCustomComboBox::Items, &TCustomComboBox::SetItems);
  P.Prop("MaxLength", &TCustomComboBox::MaxLength, &TCustomComboBox::SetMaxLength).Default(0);
  P.Prop("Sorted", &TCustomComboBox::Sorted, &TCustomComboBox::SetSorted).Default(false);
  P.Prop("Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle).Default(csDropDown);
  P.Prop("TabStop", &TCustomComboBox::TabStop, &TCustomComboBox::SetTabStop).Default(true);
  P.Prop("Text", &TCustomComboBox::Text, &TCustomComboBox::SetText);
  P.Prop("OnChange", &TCustomComboBox::OnChange);
  P.Prop("OnCloseUp", &TCustomComboBox::OnCloseUp);
  P.Prop("OnDrawItem", &TCustomComboBox::OnDrawItem);
  P.Prop("OnDropDown", &TCustomComboBox::OnDropDown);
  P.Prop("OnMeasureItem", &TCustomComboBox::OnMeasureItem);
  P.Prop("OnSelect", &TCustomComboBox::OnSelect);
}

// FCanvas draws items onto Qt painters and is bound to one only during WidgetDrawItem.
TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner),
      FItems(std::make_unique<TListControlStrings>(
          [this](TListControlStrings::TChange Change, int Index) { ItemsChanged(Change, Index); })),
      FCanvas(std::make_unique<TCanvas>()) {
  FControlStyle.Exclude(csSetCaption).Exclude(csClickEvents);
  SetBounds(Left(), Top(), 145, 21);
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
}

TCustomComboBox::~TCustomComboBox() {
  Destroying();
  DestroyHandle();
}

// Null when no widget exists or the widget is not a QComboBox.
QComboBox* TCustomComboBox::Combo() const { return dynamic_cast<QComboBox*>(Widget()); }

TStrings* TCustomComboBox::Items() const { return FItems.get(); }
void TCustomComboBox::SetItems(TStrings* Value) { FItems->Assign(Value); }
bool TCustomComboBox::Sorted() const { return FItems->Sorted(); }
void TCustomComboBox::SetSorted(bool Value) { FItems->SetSorted(Value); }

// Once a handle exists, the answer is the bits CreateWnd stored. Before that, CreateParams is run,
// and FAskingParams answers any nested call from the table, indexed by FStyle in the same order as
// the switch in CreateParams. The flag is reset on both exits. Only the low byte of the style is
// kept, as in CreateWnd.
unsigned TCustomComboBox::WindowStyleBits() const {
  if (HandleAllocated()) return FWindowStyle;
  // CreateParams reads the caption (GetText), which asks for these bits.
  static const unsigned Kinds[] = {CBS_DROPDOWN, CBS_SIMPLE, CBS_DROPDOWNLIST, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                                   CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE};
  if (FAskingParams) return Kinds[FStyle];
  FAskingParams = true;
  TCreateParams Params;
  try {
    const_cast<TCustomComboBox*>(this)->CreateParams(Params);
  } catch (...) {
    FAskingParams = false;
    throw;
  }
  FAskingParams = false;
  return Params.Style & 0xFF;
}

bool TCustomComboBox::OwnerDrawn() const { return (WindowStyleBits() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }

// Every owner-draw style is also a drop-down list, so it cannot be edited.
void TCustomComboBox::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  switch (FStyle) {
    case csDropDown: Params.Style |= CBS_DROPDOWN; break;
    case csSimple: Params.Style |= CBS_SIMPLE; break;
    case csDropDownList: Params.Style |= CBS_DROPDOWNLIST; break;
    case csOwnerDrawFixed: Params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED; break;
    case csOwnerDrawVariable: Params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE; break;
  }
}

// FWindowStyle is set before the inherited creation, since NewWidget reads it to decide
// editability. SyncWidget then loads the control's state into the new widget.
void TCustomComboBox::CreateWnd() {
  TCreateParams Params;
  CreateParams(Params);
  FWindowStyle = Params.Style & 0xFF;
  inherited::CreateWnd();
  SyncWidget();
}

// Only the drop-down and simple kinds get an edit field.
QWidget* TCustomComboBox::NewWidget(QWidget* ParentWidget) {
  unsigned Kind = FWindowStyle & 0x3;
  auto* W = new TComboWidget(this, FItems.get(), ParentWidget, Kind == CBS_DROPDOWN || Kind == CBS_SIMPLE);
  return W;
}

bool TCustomComboBox::Editable() const {
  unsigned Kind = WindowStyleBits() & 0x3;
  return Kind == CBS_DROPDOWN || Kind == CBS_SIMPLE;
}

// While FSyncing is set, WidgetChose and WidgetEdited ignore any widget callbacks. A MaxLength of
// 0 is passed as 32767, the usual line-edit limit. The palette copies the control's colour and its
// font colour.
void TCustomComboBox::SyncWidget() {
  QComboBox* C = Combo();
  if (!C) return;
  FSyncing = true;
  C->setMaxVisibleItems(std::max(1, FDropDownCount));
  C->setCurrentIndex(FItemIndex);
  if (C->isEditable()) {
    C->lineEdit()->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
    C->setEditText(ToQString(FText));
  }
  QPalette Pal = C->palette();
  Pal.setColor(QPalette::Base, ToQColor(Color()));
  Pal.setColor(QPalette::Text, ToQColor(Font()->Color()));
  C->setPalette(Pal);
  C->update();
  FSyncing = false;
}

// An editable box answers the typed text. A list answers the focus item's text, or an empty
// string.
std::string TCustomComboBox::GetText() const {
  if (Editable()) return FText;
  return FItemIndex >= 0 && FItemIndex < FItems->Count() ? FItems->Strings(FItemIndex) : std::string();
}

// In an editable box, the index is kept only when the found item's text equals Value exactly, and
// otherwise the typed text stands with no index. In a list, the text becomes the found item's
// text, or empty when nothing is found.
void TCustomComboBox::SetText(const std::string& Value) {
  if (Editable()) {
    if (FText == Value) return;
    FText = Value;
    int I = FItems->IndexOf(Value);
    FItemIndex = I >= 0 && FItems->Strings(I) == Value ? I : -1;
  } else {
    int I = FItems->IndexOf(Value);
    FItemIndex = I;
    FText = I >= 0 ? FItems->Strings(I) : std::string();
  }
  SyncWidget();
  Perform(CM_TEXTCHANGED);
}

void TCustomComboBox::SetItemIndex(int Value) {
  // While loading, the value is stored unchecked, since the items may not be read in yet. Loaded
  // checks it later.
  if (ComponentState().Contains(csLoading)) {
    FItemIndex = Value;
    return;
  }
  if (Value < -1 || Value >= FItems->Count()) Value = -1;
  FItemIndex = Value;
  if (Value >= 0) FText = FItems->Strings(Value);
  else if (!Editable()) FText.clear();
  SyncWidget();
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
  // Editability and owner drawing are fixed when the widget is made, so the widget has to be made
  // again.
  if (FStyle == Value) return;
  FStyle = Value;
  RecreateWnd();
}

void TCustomComboBox::SetDropDownCount(int Value) {
  // SyncWidget shows at least one row, even for values below 1.
  FDropDownCount = Value;
  SyncWidget();
}

int TCustomComboBox::ItemHeight() const {
  if (!OwnerDrawn()) return LineHeightOf(Font()) + 1;
  return FItemHeight;
}

// Values of zero or below are ignored. Cached heights are dropped, and the widget is made again so
// Qt asks for the sizes afresh.
void TCustomComboBox::SetItemHeight(int Value) {
  if (Value <= 0 || FItemHeight == Value) return;
  FItemHeight = Value;
  for (int i = 0; i < FItems->Count(); ++i) FItems->Item(i).Height = -1;
  RecreateWnd();
}

void TCustomComboBox::SetMaxLength(int Value) {
  FMaxLength = std::max(0, Value);
  SyncWidget();
}

bool TCustomComboBox::DroppedDown() const {
  auto* W = dynamic_cast<TComboWidget*>(Widget());
  return W && W->Dropped();
}

// Does nothing when no combo widget exists.
void TCustomComboBox::SetDroppedDown(bool Value) {
  if (Value == DroppedDown()) return;
  QComboBox* C = dynamic_cast<QComboBox*>(Handle());
  if (!C) return;
  if (Value) C->showPopup();
  else C->hidePopup();
}

// Unlike the list box's Clear, this also empties the text and the index.
void TCustomComboBox::Clear() {
  FItems->Clear();
  FText.clear();
  FItemIndex = -1;
  SyncWidget();
}

void TCustomComboBox::SelectAll() {
  if (QComboBox* C = Combo(); C && C->isEditable()) C->lineEdit()->selectAll();
}

// Uses the same index bookkeeping as the list box, except that deleting the chosen item always
// clears the index. A list's text follows its item. The model is told with FSyncing set, and
// SyncWidget then reasserts the index and text.
void TCustomComboBox::ItemsChanged(TListControlStrings::TChange Change, int Index) {
  switch (Change) {
    case TListControlStrings::chInserted:
      if (FItemIndex >= Index) ++FItemIndex;
      break;
    case TListControlStrings::chDeleted:
      if (FItemIndex == Index) FItemIndex = -1;
      else if (FItemIndex > Index) --FItemIndex;
      break;
    case TListControlStrings::chReset:
      if (FItemIndex >= FItems->Count()) FItemIndex = -1;
      break;
    default: break;
  }
  if (!Editable()) FText = FItemIndex >= 0 ? FItems->Strings(FItemIndex) : std::string();
  if (auto* W = dynamic_cast<TComboWidget*>(Widget())) {
    FSyncing = true;
    W->Model()->Changed(Change, Index);
    FSyncing = false;
    SyncWidget();
  }
}

// An index read in beyond the loaded items is dropped, and a valid one sets the text.
void TCustomComboBox::Loaded() {
  inherited::Loaded();
  if (FItemIndex >= FItems->Count()) FItemIndex = -1;
  if (FItemIndex >= 0) FText = FItems->Strings(FItemIndex);
  SyncWidget();
}

void TCustomComboBox::WMGetDlgCode(TMessage& Message) { Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }

void TCustomComboBox::WMMouse(TMessage& Message) {
  if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && CanFocus() && !Focused()) SetFocus();
  inherited::WMMouse(Message);
}

void TCustomComboBox::CMFontChanged(TMessage& Message) {
  inherited::CMFontChanged(Message);
  for (int i = 0; i < FItems->Count(); ++i) FItems->Item(i).Height = -1;
  SyncWidget();
}

void TCustomComboBox::CMColorChanged(TMessage& Message) {
  inherited::CMColorChanged(Message);
  SyncWidget();
}

// Reached only for a user choice of a valid row. Click comes first, then Select, which falls back
// to OnChange.
void TCustomComboBox::WidgetChose(int Index) {
  if (FSyncing || Index < 0 || Index >= FItems->Count()) return;
  FItemIndex = Index;
  FText = FItems->Strings(Index);
  Click();
  Select();
}

// Typing detaches the text from any item and raises OnChange.
void TCustomComboBox::WidgetEdited(const std::string& Text) {
  if (FSyncing) return;
  FText = Text;
  FItemIndex = -1;
  Change();
}

void TCustomComboBox::WidgetDroppedDown() { DropDown(); }
void TCustomComboBox::WidgetClosedUp() { CloseUp(); }

// Default colours are set before DrawItem, so a handler starts from them. The painter is unbound
// on both the normal and the exceptional exit, so FCanvas never keeps a painter past the paint. A
// focus rectangle is drawn only in the edit field.
void TCustomComboBox::WidgetDrawItem(QPainter& Painter, int Index, const TRect& Rect, TOwnerDrawState State) {
  FCanvas->SetPainter(&Painter);
  FCanvas->SetFont(Font());
  FCanvas->Brush()->SetStyle(bsSolid);
  FCanvas->Brush()->SetColor(Color());
  if (State.Contains(odSelected)) {
    FCanvas->Brush()->SetColor(clHighlight);
    FCanvas->Font()->SetColor(clHighlightText);
  }
  if (State.Contains(odDisabled)) FCanvas->Font()->SetColor(clGrayText);
  try {
    if (Index >= 0 && Index < FItems->Count()) DrawItem(Index, Rect, State);
    else FCanvas->FillRect(Rect);
    if (State.Contains(odFocused) && State.Contains(odComboBoxEdit)) FCanvas->DrawFocusRect(Rect);
  } catch (...) {
    FCanvas->SetPainter(nullptr);
    throw;
  }
  FCanvas->SetPainter(nullptr);
}

// Out-of-range rows and the fixed style answer FItemHeight. The variable style measures once,
// starting from FItemHeight, and caches the result with negative values stored as 0.
int TCustomComboBox::WidgetMeasureItem(int Index) {
  if (Index < 0 || Index >= FItems->Count()) return FItemHeight;
  TListItemData& D = FItems->Item(Index);
  if ((FWindowStyle & CBS_OWNERDRAWVARIABLE) == 0) return FItemHeight;
  if (D.Height < 0) {
    int H = FItemHeight;
    MeasureItem(Index, H);
    D.Height = std::max(0, H);
  }
  return D.Height;
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

// OnSelect takes priority, and without it a choice raises OnChange.
void TCustomComboBox::Select() {
  if (OnSelect) OnSelect(this);
  else Change();
}

void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

// The default drawing centres the text vertically: a 20-pixel row with 14-pixel text starts the
// text 3 pixels down.
void TCustomComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  if (OnDrawItem && OwnerDrawn()) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  FCanvas->FillRect(Rect);
  FCanvas->TextOut(Rect.Left + 2, Rect.Top + (Rect.Height() - FCanvas->TextHeight("Wg")) / 2, FItems->Strings(Index));
}

void TCustomComboBox::MeasureItem(int Index, int& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

VX_CLASS_IMPL(TListBox) {}
VX_CLASS_IMPL(TComboBox) {}

void RegisterListBoxesClasses() { RegisterClasses({TListBox::StaticClass(), TComboBox::StaticClass()}); }

}  // namespace vx
