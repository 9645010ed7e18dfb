/*
 * Implements the tab control, the page control with its sheets, and the progress bar's painting,
 * and registers these units' classes by name. TCustomTabControl keeps no cached geometry: each
 * paint, hit test, DisplayRect and scroll step recomputes a TLayout from the size, font and
 * captions, and FFirstTab is its only scroll state. TPageControl holds the ordered FPages and
 * FActivePage; InsertPage, RemovePage, MovePage and PageTabChanged each end with TabsChanged and
 * then SyncTabIndex, so the base's FTabIndex is the active page's position among the visible tabs.
 * Sheets call into their page control through FPageControl, which the page control's destructor
 * clears.
 */
#include "ui/ComCtrls.h"

#include <algorithm>

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Finally.h"
#include "rtl/Reader.h"
#include "ui/DrawUtils.h"
#include "ui/Forms.h"

namespace vx {

namespace {

// Geometry of the classic tab row (pixels): the selected tab stands out
// by two pixels on its sides and towards the outside; the display area
// lies inside a two-pixel raised frame with a two-pixel margin.
constexpr int TabLift = 2;
constexpr int TabPadding = 6;  // each side of the caption
constexpr int FrameInset = 4;  // frame and margin around the display area
constexpr int ArrowWidth = 16;

// Measures on a fresh canvas: DT_CALCRECT grows the empty R to the text's extent without drawing,
// so the width is the caption's in pixels.
int TextWidthIn(TFont* Font, const std::string& Text) {
  TCanvas C;
  C.SetFont(Font);
  TRect R{0, 0, 0, 0};
  DrawText(&C, Text, R, DT_CALCRECT | DT_SINGLELINE);
  return R.Width();
}

// The sample text has both an ascender and a descender, so the height covers a whole line.
int TextHeightIn(TFont* Font) {
  TCanvas C;
  C.SetFont(Font);
  return C.TextHeight("Wg");
}

}  // namespace

// --- TCustomTabControl -----------------------------------------------------------------------------

VX_CLASS_IMPL(TCustomTabControl) {
  P.Prop("TabPosition", &TCustomTabControl::TabPosition, &TCustomTabControl::SetTabPosition).Default(tpTop);
  P.Prop("TabHeight", &TCustomTabControl::TabHeight, &TCustomTabControl::SetTabHeight).Default(0);
  P.Prop("TabWidth", &TCustomTabControl::TabWidth, &TCustomTabControl::SetTabWidth).Default(0);
  P.Prop("TabStop", &TCustomTabControl::TabStop, &TCustomTabControl::SetTabStop).Default(true);
  P.Prop("OnChange", &TCustomTabControl::OnChange);
  P.Prop("OnChanging", &TCustomTabControl::OnChanging);
}

TCustomTabControl::TCustomTabControl(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle.Include(csAcceptsControls).Include(csOpaque);
  FControlStyle.Exclude(csSetCaption);
  // Keeps the current position and gives only the default size.
  SetBounds(Left(), Top(), 289, 193);
  SetTabStop(true);
}

TCustomTabControl::~TCustomTabControl() = default;

// A set TabHeight wins; else the font's line height plus 6, e.g. a 13-pixel line gives 19-pixel
// tabs.
int TCustomTabControl::RowHeight() const { return FTabHeight > 0 ? FTabHeight : TextHeightIn(Font()) + 6; }

// Rebuilt by every ComputeLayout call; Tabs has one entry per tab, and tabs before FFirstTab or
// past the row's limit keep an empty rectangle.
struct TCustomTabControl::TLayout {
  std::vector<TRect> Tabs;  // per tab; empty when scrolled out of view
  bool Arrows = false;
  TRect Left, Right;        // the arrow buttons when shown
  int RowTop = 0, RowBottom = 0;
  TRect Frame;
};

// Example: Width 200, tab widths 60, 80, 90 (total 230): 2 + 230 exceeds the limit 198, so arrows
// show and the limit becomes 200 - 32 - 2 = 166; the arrows take 168..184 and 184..200, tab 0 gets
// 2..62, tab 1 62..142, and tab 2 (ending at 232) stays empty.
TCustomTabControl::TLayout TCustomTabControl::ComputeLayout() const {
  TLayout L;
  const int W = Width(), H = Height(), TH = RowHeight();
  const int N = GetTabCount();
  // The row starts TabLift in from the outer edge so the selected tab has room to stand out; the
  // frame takes the rest of the height on the inner side.
  if (FTabPosition == tpTop) {
    L.RowTop = TabLift;
    L.RowBottom = TabLift + TH;
    L.Frame = Rect(0, L.RowBottom, W, H);
  } else {
    L.RowTop = H - TabLift - TH;
    L.RowBottom = H - TabLift;
    L.Frame = Rect(0, 0, W, L.RowTop);
  }
  std::vector<int> Widths(N);
  int Total = 0;
  for (int i = 0; i < N; ++i) {
    Widths[i] = FTabWidth > 0 ? FTabWidth : TextWidthIn(Font(), GetTabCaption(i)) + 2 * TabPadding;
    Total += Widths[i];
  }
  // The right edge the tabs may reach; without arrows every tab fits within it, so the loop below
  // never breaks.
  int Limit = W - TabLift;
  if (TabLift + Total > Limit && N > 0) {
    L.Arrows = true;
    Limit = W - 2 * ArrowWidth - TabLift;
    // The arrow buttons start right after the limit and end at the control's right edge, two
    // pixels shorter than the row.
    L.Left = Rect(Limit + TabLift, L.RowTop, Limit + TabLift + ArrowWidth, L.RowBottom - 2);
    L.Right = Rect(L.Left.Right, L.RowTop, L.Left.Right + ArrowWidth, L.RowBottom - 2);
  }
  L.Tabs.assign(N, TRect{});
  int X = TabLift;
  // With arrows the row starts at FFirstTab (a negative value counts as 0); the first tab placed
  // is kept even when wider than the limit, so at least one tab shows.
  for (int i = std::max(0, L.Arrows ? FFirstTab : 0); i < N; ++i) {
    if (X + Widths[i] > Limit && i > (L.Arrows ? FFirstTab : 0)) break;
    L.Tabs[i] = Rect(X, L.RowTop, X + Widths[i], L.RowBottom);
    X += Widths[i];
  }
  return L;
}

// Frame inset by FrameInset on each side; a control too small for that yields an empty, not an
// inverted, rectangle.
TRect TCustomTabControl::DisplayRect() const {
  TLayout L = ComputeLayout();
  TRect R = L.Frame;
  InflateRect(R, -FrameInset, -FrameInset);
  if (R.Right < R.Left) R.Right = R.Left;
  if (R.Bottom < R.Top) R.Bottom = R.Top;
  return R;
}

TRect TCustomTabControl::TabRect(int Index) const {
  TLayout L = ComputeLayout();
  // An index out of range gives an empty rectangle rather than an error.
  return Index >= 0 && Index < static_cast<int>(L.Tabs.size()) ? L.Tabs[Index] : TRect{};
}

int TCustomTabControl::IndexOfTabAt(int X, int Y) const {
  TLayout L = ComputeLayout();
  // Arrows are tested first: a first tab wider than the limit can reach under them, and the arrows
  // win there.
  if (L.Arrows && (PtInRect(L.Left, {X, Y}) || PtInRect(L.Right, {X, Y}))) return -1;
  // The selected tab stands out, so it is hit first.
  if (FTabIndex >= 0 && FTabIndex < static_cast<int>(L.Tabs.size()) && !IsRectEmpty(L.Tabs[FTabIndex])) {
    // The selected tab is hit over its painted size, TabLift wider on each side and taller towards
    // the outside, so a click on its overlap with a neighbour selects it.
    TRect S = L.Tabs[FTabIndex];
    InflateRect(S, TabLift, 0);
    if (FTabPosition == tpTop) S.Top -= TabLift;
    else S.Bottom += TabLift;
    if (PtInRect(S, {X, Y})) return FTabIndex;
  }
  for (int i = 0; i < static_cast<int>(L.Tabs.size()); ++i)
    if (!IsRectEmpty(L.Tabs[i]) && PtInRect(L.Tabs[i], {X, Y})) return i;
  return -1;
}

// The base sets no page; TPageControl overrides this to show a page.
void TCustomTabControl::SetTabIndex(int Value) { SetTabIndexRaw(Value); }

void TCustomTabControl::SetTabIndexRaw(int Value) {
  // Any value out of range means no tab: with 3 tabs, 5 becomes -1.
  if (Value < -1 || Value >= GetTabCount()) Value = -1;
  // While loading only the field is set; Loaded checks the range again, scrolls and repaints.
  if (ComponentState().Contains(csLoading)) {
    FTabIndex = Value;
    return;
  }
  if (FTabIndex == Value) return;
  FTabIndex = Value;
  ScrollIntoView(Value);
  Invalidate();
}

// Precondition: Index is below the tab count, since it indexes L.Tabs. A tab before the first
// shown becomes the first; else FFirstTab grows one step at a time until the tab gets a rectangle,
// the arrows vanish, or it is the first tab. FFirstTab reaching Index ends the loop.
void TCustomTabControl::ScrollIntoView(int Index) {
  if (Index < 0) return;
  if (Index < FFirstTab) FFirstTab = Index;
  for (;;) {
    TLayout L = ComputeLayout();
    if (!L.Arrows || !IsRectEmpty(L.Tabs[Index]) || FFirstTab >= Index) break;
    ++FFirstTab;
  }
}

void TCustomTabControl::SetTabPosition(TTabPosition Value) {
  if (FTabPosition == Value) return;
  FTabPosition = Value;
  TabsChanged();
}

void TCustomTabControl::SetTabHeight(int Value) {
  if (Value < 0) Value = 0;
  if (FTabHeight == Value) return;
  FTabHeight = Value;
  TabsChanged();
}

void TCustomTabControl::SetTabWidth(int Value) {
  if (Value < 0) Value = 0;
  if (FTabWidth == Value) return;
  FTabWidth = Value;
  TabsChanged();
}

void TCustomTabControl::TabsChanged() {
  int N = GetTabCount();
  // The selection and the first tab are brought into range before ComputeLayout, which reads
  // FFirstTab; if everything then fits, the row is unscrolled.
  if (FTabIndex >= N) FTabIndex = -1;
  if (FFirstTab >= N) FFirstTab = std::max(0, N - 1);
  if (ComputeLayout().Arrows == false) FFirstTab = 0;
  Invalidate();
  if (!ComponentState().Contains(csLoading)) Realign();
}

bool TCustomTabControl::CanChange() {
  // Starts true, so without a handler the change is allowed.
  bool Allow = true;
  if (OnChanging) OnChanging(this, Allow);
  return Allow;
}

void TCustomTabControl::Change() {
  if (OnChange) OnChange(this);
}

bool TCustomTabControl::SelectTabByUser(int Index) {
  // Choosing the tab already selected fires neither OnChanging nor OnChange.
  if (Index < 0 || Index >= GetTabCount() || Index == FTabIndex) return false;
  if (!CanChange()) return false;
  SetTabIndexRaw(Index);
  Change();
  return true;
}

// alClient children get the display area whatever rectangle was passed in.
void TCustomTabControl::AdjustClientRect(TRect& Rect) { Rect = DisplayRect(); }

void TCustomTabControl::Loaded() {
  inherited::Loaded();
  // The index was stored unchecked while loading; now it is range-checked and scrolled into view.
  if (FTabIndex >= GetTabCount()) FTabIndex = -1;
  ScrollIntoView(FTabIndex);
  Invalidate();
}

void TCustomTabControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    TLayout L = ComputeLayout();
    if (L.Arrows && PtInRect(L.Left, {X, Y})) {
      // The left arrow stops at the first tab.
      if (FFirstTab > 0) --FFirstTab;
      Invalidate();
    } else if (L.Arrows && PtInRect(L.Right, {X, Y})) {
      // Only while the last tab is not yet in view.
      if (IsRectEmpty(L.Tabs.back())) ++FFirstTab;
      Invalidate();
    } else if (int I = IndexOfTabAt(X, Y); I >= 0) {
      // The focus moves even when OnChanging then refuses the tab.
      if (CanFocus() && !Focused()) SetFocus();
      SelectTabByUser(I);
    }
  }
  // Every button, handled or not, reaches the inherited handler.
  inherited::MouseDown(Button, Shift, X, Y);
}

void TCustomTabControl::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  if (Key == VK_LEFT || Key == VK_RIGHT) {
    // Moves by one without wrapping; with no selection either arrow picks tab 0. Example: tab 2 of
    // 3 with Right gives 3, out of range, so nothing changes, yet the key is still consumed.
    int I = FTabIndex + (Key == VK_RIGHT ? 1 : -1);
    if (FTabIndex < 0) I = 0;
    if (I >= 0 && I < GetTabCount()) SelectTabByUser(I);
    Key = 0;
  }
}

// Asks for the arrow keys, so dialog navigation leaves them to KeyDown.
void TCustomTabControl::WMGetDlgCode(TMessage& Message) { Message.Result = DLGC_WANTARROWS; }

void TCustomTabControl::CMFontChanged(TMessage& Message) {
  inherited::CMFontChanged(Message);
  // A new font changes tab widths and the row height.
  TabsChanged();
}

void TCustomTabControl::CMEnabledChanged(TMessage& Message) {
  inherited::CMEnabledChanged(Message);
  Invalidate();
}

void TCustomTabControl::WMSetFocus(TMessage& Message) {
  inherited::WMSetFocus(Message);
  // The selected tab's focus rectangle follows the focus.
  Invalidate();
}

void TCustomTabControl::WMKillFocus(TMessage& Message) {
  inherited::WMKillFocus(Message);
  Invalidate();
}

void TCustomTabControl::WMSize(TMessage& Message) {
  // A narrower control can push the selected tab out of view, so it is scrolled back before the
  // repaint.
  ScrollIntoView(FTabIndex);
  inherited::WMSize(Message);
  Invalidate();
}

void TCustomTabControl::DrawTab(TCanvas* C, const TRect& R, int Index, bool Selected) {
  const bool Top = FTabPosition == tpTop;
  // R's right and bottom are exclusive; L, Rt, T and B are the inclusive edge pixels.
  const int L = R.Left, Rt = R.Right - 1, T = R.Top, B = R.Bottom - 1;
  C->Brush()->SetColor(Color());
  C->FillRect(R);
  auto Line = [C](int X1, int Y1, int X2, int Y2, TColor Col) {
    C->Pen()->SetColor(Col);
    C->MoveTo(X1, Y1);
    C->LineTo(X2, Y2);
  };
  // The outer end (top for tabs on top) has chamfered corners; the inner
  // end is open towards the frame.
  if (Top) {
    // Highlight on the left and outer edge, a one-pixel chamfer at each outer corner, then dark
    // shadow and shadow on the right give the raised look.
    Line(L, B, L, T + 2, clBtnHighlight);
    C->SetPixels(L + 1, T + 1, clBtnHighlight);
    Line(L + 2, T, Rt - 1, T, clBtnHighlight);
    C->SetPixels(Rt - 1, T + 1, cl3DDkShadow);
    Line(Rt, T + 2, Rt, B + 1, cl3DDkShadow);
    Line(Rt - 1, T + 2, Rt - 1, B + 1, clBtnShadow);
  } else {
    // Tabs at the bottom put the outer edge in the shadow colours, lit from the top left.
    Line(L, T, L, B - 1, clBtnHighlight);
    C->SetPixels(L + 1, B - 1, cl3DDkShadow);
    Line(L + 2, B, Rt - 1, B, cl3DDkShadow);
    Line(L + 2, B - 1, Rt - 1, B - 1, clBtnShadow);
    C->SetPixels(Rt - 1, B - 1, cl3DDkShadow);
    Line(Rt, T, Rt, B - 1, cl3DDkShadow);
    Line(Rt - 1, T, Rt - 1, B - 1, clBtnShadow);
  }
  TRect TextR = R;
  // Paint grew the selected tab one pixel over the frame line on the inner side; TabLift - 1 takes
  // that pixel back off, so the caption centres in the part outside the frame.
  if (Selected) {
    if (Top) TextR.Bottom -= TabLift - 1;
    else TextR.Top += TabLift - 1;
  }
  C->SetFont(Font());
  C->Brush()->SetStyle(bsClear);
  if (!Enabled()) C->Font()->SetColor(clGrayText);
  DrawText(C, GetTabCaption(Index), TextR, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  C->Brush()->SetStyle(bsSolid);
  // No focus rectangle when painting a copy of the control.
  if (Selected && Focused() && !ControlState().Contains(csPaintCopy)) {
    TRect F = TextR;
    InflateRect(F, -3, -3);
    C->DrawFocusRect(F);
  }
}

// Order matters: background, frame, unselected tabs, and the selected tab last, so its enlarged
// rectangle covers its neighbours' edges and the frame line.
void TCustomTabControl::Paint() {
  TCanvas* C = Canvas();
  TLayout L = ComputeLayout();
  C->Brush()->SetColor(Color());
  C->FillRect(ClientRect());
  TRect F = L.Frame;
  DrawEdge(C, F, EDGE_RAISED, BF_RECT);
  for (int i = 0; i < static_cast<int>(L.Tabs.size()); ++i)
    if (i != FTabIndex && !IsRectEmpty(L.Tabs[i])) DrawTab(C, L.Tabs[i], i, false);
  if (FTabIndex >= 0 && FTabIndex < static_cast<int>(L.Tabs.size()) && !IsRectEmpty(L.Tabs[FTabIndex])) {
    // The selected tab is larger and joins the frame (covering its line).
    TRect S = L.Tabs[FTabIndex];
    InflateRect(S, TabLift, 0);
    if (FTabPosition == tpTop) {
      S.Top -= TabLift;
      S.Bottom += 1;
    } else {
      S.Top -= 1;
      S.Bottom += TabLift;
    }
    S.Left = std::max(S.Left, 0);
    DrawTab(C, S, FTabIndex, true);
  }
  if (L.Arrows) {
    C->Brush()->SetColor(Color());
    // Clears the strip from just left of the arrows to the right edge, including the TabLift
    // margin, so no tab drawn past the limit shows behind the arrows.
    TRect Gap = Rect(L.Left.Left - TabLift, L.RowTop - TabLift, Width(), L.RowBottom);
    if (FTabPosition == tpBottom) Gap = Rect(L.Left.Left - TabLift, L.RowTop, Width(), L.RowBottom + TabLift);
    C->FillRect(Gap);
    // The last tab's index; Arrows implies at least one tab. The right arrow greys out once that
    // tab has a rectangle.
    int LastShown = static_cast<int>(L.Tabs.size()) - 1;
    DrawFrameControl(C, L.Left, DFC_SCROLL,
                     DFCS_SCROLLLEFT | (FFirstTab == 0 || !Enabled() ? DFCS_INACTIVE : 0));
    DrawFrameControl(C, L.Right, DFC_SCROLL,
                     DFCS_SCROLLRIGHT | (!IsRectEmpty(L.Tabs[LastShown]) || !Enabled() ? DFCS_INACTIVE : 0));
  }
}

// --- TTabControl -----------------------------------------------------------------------------------

VX_CLASS_IMPL(TTabControl) {
  P.Prop("Tabs", &TTabControl::Tabs, &TTabControl::SetTabs);
  P.Prop("TabIndex", &TTabControl::TabIndex, &TTabControl::SetTabIndex).Default(-1);
}

TTabControl::TTabControl(TComponent* AOwner) : TCustomTabControl(AOwner), FTabs(std::make_unique<TStringList>()) {
  // Every change to the list (adding, deleting, editing) relays out the tabs.
  FTabs->OnChange = [this](TObject*) { TabsChanged(); };
}

TTabControl::~TTabControl() = default;

TStrings* TTabControl::Tabs() const { return FTabs.get(); }
// Copies the strings; the control keeps owning its own list.
void TTabControl::SetTabs(TStrings* Value) { FTabs->Assign(Value); }
int TTabControl::GetTabCount() const { return FTabs->Count(); }
std::string TTabControl::GetTabCaption(int Index) const { return FTabs->Strings(Index); }

// --- TPageControl ----------------------------------------------------------------------------------

VX_CLASS_IMPL(TPageControl) {
  P.Prop("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage);
}

TPageControl::TPageControl(TComponent* AOwner) : TCustomTabControl(AOwner) {}

TPageControl::~TPageControl() {
  Destroying();
  // The sheets go with their parent; they must not call back into a half-gone page control.
  for (TTabSheet* P : FPages) P->FPageControl = nullptr;
  // With the links cleared, a sheet destroyed afterwards does not call RemovePage on this control.
  FPages.clear();
  FActivePage = nullptr;
}

TTabSheet* TPageControl::Pages(int Index) const {
  if (Index < 0 || Index >= PageCount()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FPages[Index];
}

// Built fresh on each call; visible tab i is entry i, so tab count and caption each walk all
// pages.
std::vector<TTabSheet*> TPageControl::VisibleTabPages() const {
  std::vector<TTabSheet*> L;
  for (TTabSheet* P : FPages)
    if (P->FTabVisible) L.push_back(P);
  return L;
}

int TPageControl::GetTabCount() const { return static_cast<int>(VisibleTabPages().size()); }
// An index out of range throws std::out_of_range from at.
std::string TPageControl::GetTabCaption(int Index) const { return VisibleTabPages().at(Index)->Caption(); }

// Counts all pages, hidden tabs included, unlike TabIndex.
int TPageControl::ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int Value) {
  // An index out of range shows no page.
  SetActivePage(Value >= 0 && Value < PageCount() ? FPages[Value] : nullptr);
}

void TPageControl::SetActivePage(TTabSheet* Page) {
  if (Page && Page->FPageControl != this)
    throw EInvalidOperation("Tab sheet '" + Page->Name() + "' is not a page of '" + Name() + "'");
  ChangeActivePage(Page);
}

void TPageControl::ChangeActivePage(TTabSheet* Page) {
  // The same page only resyncs the tab index, since its position among the visible tabs may have
  // changed.
  if (Page == FActivePage) {
    SyncTabIndex();
    return;
  }
  TTabSheet* Old = FActivePage;
  // The focus leaves the old page for the page control when it was inside it.
  if (Old) {
    TCustomForm* Form = GetParentForm(this);
    // The focus moves to the page control before the old page hides, so it is not left on a hidden
    // control.
    if (Form && Form->ActiveControl() && Old->ContainsControl(Form->ActiveControl()) && CanFocus()) SetFocus();
  }
  FActivePage = Page;
  // The new page is shown before the old one hides.
  if (Page) {
    Page->BringToFront();
    Page->SetVisible(true);
  }
  if (Old) Old->SetVisible(false);
  SyncTabIndex();
}

void TPageControl::SyncTabIndex() {
  // A sheet with a hidden tab has TabIndex -1, so an active page with a hidden tab leaves no tab
  // selected.
  int I = FActivePage ? FActivePage->TabIndex() : -1;
  SetTabIndexRaw(I);
}

void TPageControl::SetTabIndex(int Value) {
  std::vector<TTabSheet*> L = VisibleTabPages();
  // Maps a visible-tab index to its page; out of range shows no page.
  SetActivePage(Value >= 0 && Value < static_cast<int>(L.size()) ? L[Value] : nullptr);
}

void TPageControl::Change() {
  std::vector<TTabSheet*> L = VisibleTabPages();
  // SelectTabByUser has already set TabIndex; the page follows here, so OnChange fires with the
  // new page showing.
  if (TabIndex() >= 0 && TabIndex() < static_cast<int>(L.size())) ChangeActivePage(L[TabIndex()]);
  inherited::Change();
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const {
  const int N = PageCount();
  if (N == 0) return nullptr;
  auto It = std::find(FPages.begin(), FPages.end(), CurPage);
  // A CurPage not among the pages starts at the far end, so forward yields page 0 and backward the
  // last page.
  int Start = It == FPages.end() ? (GoForward ? N - 1 : 0) : static_cast<int>(It - FPages.begin());
  int I = Start;
  for (int Step = 0; Step < N; ++Step) {
    // Example: 3 pages, CurPage is page 1, forward: tries 2, 0, then 1 itself; CurPage can be the
    // result when it is the only page with a visible tab.
    I = GoForward ? (I + 1) % N : (I + N - 1) % N;
    if (!CheckTabVisible || FPages[I]->FTabVisible) return FPages[I];
  }
  return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward) {
  TTabSheet* Page = FindNextPage(FActivePage, GoForward, true);
  // Goes through SelectTabByUser, so OnChanging can refuse and OnChange fires.
  if (Page && Page != FActivePage) SelectTabByUser(Page->TabIndex());
}

void TPageControl::CMDialogKey(TMessage& Message) {
  // The shift state arrives packed in LParam.
  TShiftState Shift = TShiftState::FromBits(static_cast<unsigned long long>(Message.LParam));
  if (Message.WParam == VK_TAB && Shift.Contains(ssCtrl)) {
    TCustomForm* Form = GetParentForm(this);
    TWinControl* Focus = Form ? Form->ActiveControl() : nullptr;
    // Ctrl+Tab switches pages only while the focus is inside this control; Shift goes backwards,
    // and Result 1 marks the key handled.
    if (Focus && ContainsControl(Focus)) {
      SelectNextPage(!Shift.Contains(ssShift));
      Message.Result = 1;
      return;
    }
  }
  inherited::CMDialogKey(Message);
}

void TPageControl::AlignControls(TControl* AControl, TRect& Rect) {
  inherited::AlignControls(AControl, Rect);
  // Pages that are not showing keep the size of the display area too, so
  // that they paint for print as they would show.
  TRect D = DisplayRect();
  // Hidden pages get the display area's bounds directly.
  for (TTabSheet* P : FPages)
    if (!P->Visible()) P->SetBounds(D.Left, D.Top, D.Width(), D.Height());
}

void TPageControl::InsertPage(TTabSheet* Page) {
  // A page already present is ignored; a new one goes at the end and does not become active.
  if (std::find(FPages.begin(), FPages.end(), Page) != FPages.end()) return;
  FPages.push_back(Page);
  Page->FPageControl = this;
  TabsChanged();
  SyncTabIndex();
}

void TPageControl::RemovePage(TTabSheet* Page) {
  auto It = std::find(FPages.begin(), FPages.end(), Page);
  if (It == FPages.end()) return;
  TTabSheet* Next = nullptr;
  // The next page is found before erasing, since FindNextPage needs the page's position; during
  // destruction none is chosen.
  if (Page == FActivePage && !ComponentState().Contains(csDestroying)) {
    Next = FindNextPage(Page, true, true);
    // The only visible page would find itself: then no page becomes active.
    if (Next == Page) Next = nullptr;
  }
  FPages.erase(It);
  Page->FPageControl = nullptr;
  if (Page == FActivePage) {
    // Cleared first, so ChangeActivePage has no old page to hide or take the focus from.
    FActivePage = nullptr;
    ChangeActivePage(Next);
  }
  TabsChanged();
  SyncTabIndex();
}

void TPageControl::MovePage(TTabSheet* Page, int NewIndex) {
  auto It = std::find(FPages.begin(), FPages.end(), Page);
  if (It == FPages.end()) return;
  FPages.erase(It);
  // Clamped after erasing, so the count excludes the page: 3 pages, NewIndex 10 clamps to 2, the
  // end.
  NewIndex = std::clamp(NewIndex, 0, PageCount());
  FPages.insert(FPages.begin() + NewIndex, Page);
  TabsChanged();
  SyncTabIndex();
}

void TPageControl::PageTabChanged(TTabSheet* Page) {
  // Hiding the active page's tab moves to the next page with a visible tab, except while loading.
  if (Page == FActivePage && !Page->FTabVisible && !ComponentState().Contains(csLoading)) {
    TTabSheet* Next = FindNextPage(Page, true, true);
    ChangeActivePage(Next == Page ? nullptr : Next);
  }
  TabsChanged();
  SyncTabIndex();
}

// --- TTabSheet ---------------------------------------------------------------------------------------

VX_CLASS_IMPL(TTabSheet) {
  P.Prop("Caption", &TTabSheet::Caption, &TTabSheet::SetCaption);
  P.Prop("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex).Stored(false);
  P.Prop("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible).Default(true);
  P.Prop("ImageIndex", &TTabSheet::ImageIndex, &TTabSheet::SetImageIndex).Default(-1);
  P.Prop("OnShow", &TTabSheet::OnShow);
  P.Prop("OnHide", &TTabSheet::OnHide);
}

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle.Include(csAcceptsControls);
  // Hidden until it becomes the active page; alClient makes it fill the display area.
  SetVisible(false);
  SetAlign(alClient);
}

TTabSheet::~TTabSheet() {
  Destroying();
  // Its page control then chooses another active page unless it is itself being destroyed.
  if (FPageControl) FPageControl->RemovePage(this);
}

void TTabSheet::SetParent(TWinControl* AParent) {
  if (AParent == Parent()) return;
  // Leaves the old page control before the parent changes.
  if (FPageControl && FPageControl != AParent) FPageControl->RemovePage(this);
  inherited::SetParent(AParent);
  // While its form file is read, the sheet joins its page control at the end of ReadState.
  if (auto* PC = dynamic_cast<TPageControl*>(AParent); PC && !FControlState.Contains(csReadingState))
    PC->InsertPage(this);
}

void TTabSheet::SetPageControl(TPageControl* APageControl) { SetParent(APageControl); }

void TTabSheet::ReadState(TReader* Reader) {
  inherited::ReadState(Reader);
  if (auto* PC = dynamic_cast<TPageControl*>(Parent())) PC->InsertPage(this);
}

// A set FPageControl means the sheet is in FPages (InsertPage sets it, RemovePage clears it), so
// the search finds it.
int TTabSheet::PageIndex() const {
  if (!FPageControl) return -1;
  const auto& L = FPageControl->FPages;
  return static_cast<int>(std::find(L.begin(), L.end(), this) - L.begin());
}

void TTabSheet::SetPageIndex(int Value) {
  // Without a page control this does nothing; PageIndex is not stored, so a form file's page order
  // is the order the sheets are read.
  if (FPageControl) FPageControl->MovePage(this, Value);
}

// Counts the visible tabs before this sheet.
int TTabSheet::TabIndex() const {
  if (!FPageControl || !FTabVisible) return -1;
  int I = 0;
  for (TTabSheet* P : FPageControl->FPages) {
    if (P == this) return I;
    if (P->FTabVisible) ++I;
  }
  return -1;
}

void TTabSheet::SetTabVisible(bool Value) {
  if (FTabVisible == Value) return;
  FTabVisible = Value;
  if (FPageControl) FPageControl->PageTabChanged(this);
}

void TTabSheet::CMTextChanged(TMessage& Message) {
  inherited::CMTextChanged(Message);
  // A new caption changes the tab's width.
  if (FPageControl) FPageControl->TabsChanged();
}

void TTabSheet::CMVisibleChanged(TMessage& Message) {
  inherited::CMVisibleChanged(Message);
  // No OnShow or OnHide while loading or destroying.
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  if (Visible()) DoShow();
  else DoHide();
}

void TTabSheet::DoShow() {
  if (OnShow) OnShow(this);
}

void TTabSheet::DoHide() {
  if (OnHide) OnHide(this);
}

// --- TProgressBar ----------------------------------------------------------------------------------

VX_CLASS_IMPL(TProgressBar) {
  P.Prop("Min", &TProgressBar::Min, &TProgressBar::SetMin).Default(0);
  P.Prop("Max", &TProgressBar::Max, &TProgressBar::SetMax).Default(100);
  P.Prop("Position", &TProgressBar::Position, &TProgressBar::SetPosition).Default(0);
  P.Prop("Step", &TProgressBar::Step, &TProgressBar::SetStep).Default(10);
  P.Prop("Smooth", &TProgressBar::Smooth, &TProgressBar::SetSmooth).Default(false);
}

TProgressBar::TProgressBar(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle.Exclude(csSetCaption).Include(csOpaque);
  SetBounds(Left(), Top(), 150, 16);
}

TProgressBar::~TProgressBar() = default;

// Min wins over Max: Min 10, Max 5, Position 7 gives min(7, 5) = 5, then max(10, 5) = 10.
void TProgressBar::Clamp() { FPosition = std::max(FMin, std::min(FPosition, FMax)); }

void TProgressBar::SetMin(int Value) {
  if (FMin == Value) return;
  FMin = Value;
  Clamp();
  Invalidate();
}

void TProgressBar::SetMax(int Value) {
  if (FMax == Value) return;
  FMax = Value;
  Clamp();
  Invalidate();
}

void TProgressBar::SetPosition(int Value) {
  const int Old = FPosition;
  FPosition = Value;
  Clamp();
  // Repaints only when the clamped value differs from the old one.
  if (FPosition != Old) Invalidate();
}

void TProgressBar::SetSmooth(bool Value) {
  if (FSmooth == Value) return;
  FSmooth = Value;
  Invalidate();
}

void TProgressBar::Paint() {
  TCanvas* C = Canvas();
  TRect R = ClientRect();
  // BF_ADJUST shrinks R to inside the edge; the fill below is inset one pixel further.
  DrawEdge(C, R, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(R);
  // Nothing to fill when the range is empty or inverted, or Position sits at Min.
  if (FMax <= FMin || FPosition <= FMin) return;
  R = TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
  const int64_t Full = R.Width();
  // 64-bit arithmetic keeps width times range from overflowing. Example: width 100, Min 0, Max
  // 100, Position 37 gives 37 pixels.
  const int Filled = static_cast<int>(Full * (FPosition - FMin) / (static_cast<int64_t>(FMax) - FMin));
  C->Brush()->SetColor(clHighlight);
  if (FSmooth) {
    C->FillRect(TRect{R.Left, R.Top, R.Left + Filled, R.Bottom});
    return;
  }
  // Blocks two thirds as wide as they are high, two pixels apart; the last
  // one is drawn whole once it is begun, as the classic bar does.
  const int Block = std::max(2, R.Height() * 2 / 3);
  for (int X = R.Left; X < R.Left + Filled; X += Block + 2)
    C->FillRect(TRect{X, R.Top, std::min(X + Block, static_cast<int>(R.Right)), R.Bottom});
}

void RegisterComCtrlsClasses() {
  RegisterClasses({TTabControl::StaticClass(), TPageControl::StaticClass(), TTabSheet::StaticClass(),
                   TProgressBar::StaticClass(), TTreeView::StaticClass(), TListView::StaticClass(),
                   TStatusBar::StaticClass(), TToolBar::StaticClass(), TToolButton::StaticClass(),
                   TDateTimePicker::StaticClass()});
}

}  // namespace vx
