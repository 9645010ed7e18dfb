// Scrolling windows: TControlScrollBar, TScrollingWinControl, TScrollBox.
#include <QScrollBar>

#include <algorithm>

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Finally.h"
#include "ui/ControlWidget.h"
#include "ui/DrawUtils.h"
#include "ui/Forms.h"
#include "ui/FrameWidget.h"
#include "ui/QtBridge.h"

namespace vx {

// --- TControlScrollBar --------------------------------------------------------------------------

VX_CLASS_IMPL(TControlScrollBar) {
  // The setter clamps the step to 1..32767, so 0 becomes 1 and 40000 becomes 32767.
  P.Prop("Increment", &TControlScrollBar::Increment, &TControlScrollBar::SetIncrement).Default(8);
  P.Prop("Margin", &TControlScrollBar::Margin, &TControlScrollBar::SetMargin).Default(0);
  P.Prop("Position", &TControlScrollBar::Position, &TControlScrollBar::SetPosition).Default(0);
  // Range is written only when IsRangeStored says so, meaning a range that CalcAutoRange
  // recomputes after loading is not saved.
  P.Prop("Range", &TControlScrollBar::Range, &TControlScrollBar::SetRange)
      .Default(0)
      .Stored(&TControlScrollBar::IsRangeStored);
  P.Prop("Size", &TControlScrollBar::Size, &TControlScrollBar::SetSize).Default(0);
  P.Prop("Tracking", &TControlScrollBar::Tracking, &TControlScrollBar::SetTracking).Default(false);
  P.Prop("Visible", &TControlScrollBar::Visible, &TControlScrollBar::SetVisible).Default(true);
}

// The bar keeps a plain pointer to its owning control; the owner's destructor clears it, and every
// setter checks it before notifying.
TControlScrollBar::TControlScrollBar(TScrollingWinControl* Control, TScrollBarKind Kind)
    : FControl(Control), FKind(Kind) {}

// The fields are copied directly rather than through the setters, so the owner is notified once.
// ScrollBarChanged runs before SetPosition, so the copied range and visibility decide which bars
// are shown, and SetPosition then clamps against that new state.
void TControlScrollBar::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TControlScrollBar*>(Source)) {
    FIncrement = S->FIncrement;
    FMargin = S->FMargin;
    FSize = S->FSize;
    FTracking = S->FTracking;
    FVisible = S->FVisible;
    FRange = S->FRange;
    if (FControl) FControl->ScrollBarChanged();
    SetPosition(S->FPosition);
    return;
  }
  inherited::Assign(Source);
}

// A range set by code is kept; one that AutoScroll computes is not written.
bool TControlScrollBar::IsRangeStored() const { return !FControl || !FControl->AutoScroll(); }

void TControlScrollBar::SetIncrement(int Value) { FIncrement = std::clamp(Value, 1, 32767); }

// The margin only takes effect through CalcAutoRange, which the realign triggers, so no direct bar
// update is made here.
void TControlScrollBar::SetMargin(int Value) {
  FMargin = std::max(0, Value);
  if (FControl) FControl->Realign();
}

// A negative range becomes 0, and an unchanged range returns without touching the owner.
void TControlScrollBar::SetRange(int Value) {
  Value = std::max(0, Value);
  if (FRange == Value) return;
  FRange = Value;
  if (FControl) FControl->ScrollBarChanged();
}

void TControlScrollBar::SetSize(int Value) {
  FSize = std::max(0, Value);
  if (FControl) FControl->ScrollBarChanged();
}

void TControlScrollBar::SetTracking(bool Value) {
  FTracking = Value;
  if (FControl) FControl->ScrollBarChanged();
}

void TControlScrollBar::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  if (FControl) FControl->ScrollBarChanged();
}

// While the owner is loading, the client size is not yet meaningful, so only negatives are cut to
// 0. Otherwise the highest position is the range minus the client extent, and 0 when the bar is
// hidden. For example, a range of 500 with a client width of 200 allows up to 300, and
// SetPosition(400) yields 300.
void TControlScrollBar::SetPosition(int Value) {
  int Max = 0;
  if (FControl && !FControl->ComponentState().Contains(csLoading)) {
    TRect C = FControl->ClientRect();
    Max = FShown ? std::max(0, FRange - (FKind == sbHorizontal ? C.Width() : C.Height())) : 0;
    Value = std::clamp(Value, 0, Max);
  } else {
    Value = std::max(0, Value);
  }
  if (Value == FPosition) return;
  // Delta is the old position minus the new one: moving from 0 to 50 gives -50, which shifts every
  // child 50 pixels left or up.
  int Delta = FPosition - Value;
  FPosition = Value;
  // During loading the position is only stored; children are not moved, since they have not been
  // placed yet.
  if (!FControl || FControl->ComponentState().Contains(csLoading)) return;
  if (FKind == sbHorizontal) FControl->ScrollBy(Delta, 0);
  else FControl->ScrollBy(0, Delta);
  FControl->ScrollBarChanged();
}

// --- TScrollingWinControl ------------------------------------------------------------------------

VX_CLASS_IMPL(TScrollingWinControl) {
  P.Prop("AutoScroll", &TScrollingWinControl::AutoScroll, &TScrollingWinControl::SetAutoScroll).Default(true);
  P.Prop("HorzScrollBar", &TScrollingWinControl::HorzScrollBar, &TScrollingWinControl::SetHorzScrollBar);
  P.Prop("VertScrollBar", &TScrollingWinControl::VertScrollBar, &TScrollingWinControl::SetVertScrollBar);
}

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner)
    : TWinControl(AOwner),
      FHorzScrollBar(std::make_unique<TControlScrollBar>(this, sbHorizontal)),
      FVertScrollBar(std::make_unique<TControlScrollBar>(this, sbVertical)) {
  // csAcceptsControls lets other controls be dropped into and parented by the scrolling window.
  FControlStyle.Include(csAcceptsControls);
}

TScrollingWinControl::~TScrollingWinControl() {
  // The bars' owner goes: they tell it nothing more.
  FHorzScrollBar->FControl = nullptr;
  FVertScrollBar->FControl = nullptr;
}

// Switching AutoScroll off resets both ranges to 0; CalcAutoRange returns early while AutoScroll
// is off, so the realign does not recompute them.
void TScrollingWinControl::SetAutoScroll(bool Value) {
  if (FAutoScroll == Value) return;
  FAutoScroll = Value;
  if (!Value) {
    FHorzScrollBar->SetRange(0);
    FVertScrollBar->SetRange(0);
  }
  Realign();
}

// The counter never goes below zero, and only the call that brings it to zero triggers a realign.
void TScrollingWinControl::EnableAutoRange() {
  if (FAutoRangeCount > 0 && --FAutoRangeCount == 0) Realign();
}

// The client area excludes the border on every side and the strip of each shown bar; each
// dimension is floored at 0 for tiny windows.
TRect TScrollingWinControl::GetClientRect() const {
  int B = BorderSize();
  int W = Width() - 2 * B, H = Height() - 2 * B;
  if (FVertScrollBar->FShown) W -= FVertScrollBar->BarSize();
  if (FHorzScrollBar->FShown) H -= FHorzScrollBar->BarSize();
  return Rect(0, 0, std::max(0, W), std::max(0, H));
}

// The origin is shifted by the border to match the inner widget, which UpdateWidgetState places at
// (BorderSize, BorderSize) inside the frame.
TPoint TScrollingWinControl::ClientOrigin() const {
  TPoint P = inherited::ClientOrigin();
  return {P.X + BorderSize(), P.Y + BorderSize()};
}

void TScrollingWinControl::AdjustClientRect(TRect& Rect) {
  // Aligned children lie in the whole range, shifted by the scroll positions.
  Rect = Bounds(-FHorzScrollBar->FPosition, -FVertScrollBar->FPosition,
                std::max(FHorzScrollBar->FRange, ClientWidth()), std::max(FVertScrollBar->FRange, ClientHeight()));
  inherited::AdjustClientRect(Rect);
}

// The range is computed before aligning, so the bars, and with them the client size given to
// aligned children, are current. It is computed again afterwards, because alignment moves and
// resizes the children that the range is measured from.
void TScrollingWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  CalcAutoRange();
  inherited::AlignControls(AControl, Rect);
  CalcAutoRange();
}

// Ranges are measured in unscrolled coordinates: the current position is added back, because
// ScrollBy has already moved the children by it. Left-aligned children, and unaligned ones
// anchored left but not right, extend the range to their right edge, while right-aligned children
// add their widths. For example, with HPos 20, a child at Left 100 and Width 50 reaches 170.
// Controls aligned to the client or to the other axis do not count.
void TScrollingWinControl::CalcAutoRange() {
  if (!FAutoScroll || FAutoRangeCount > 0 || ComponentState().Contains(csLoading)) return;
  int HRange = 0, HMargin = 0, VRange = 0, VMargin = 0;
  int HPos = FHorzScrollBar->FPosition, VPos = FVertScrollBar->FPosition;
  for (int I = 0; I < ControlCount(); ++I) {
    TControl* C = Controls(I);
    if (!C->Visible()) continue;
    TAnchors A = C->Anchors();
    switch (C->Align()) {
      case alLeft: HRange = std::max(HRange, HPos + C->Left() + C->Width()); break;
      case alRight: HMargin += C->Width(); break;
      case alNone:
        if (A.Contains(akLeft) && !A.Contains(akRight)) HRange = std::max(HRange, HPos + C->Left() + C->Width());
        break;
      default: break;
    }
    switch (C->Align()) {
      case alTop: VRange = std::max(VRange, VPos + C->Top() + C->Height()); break;
      case alBottom: VMargin += C->Height(); break;
      case alNone:
        if (A.Contains(akTop) && !A.Contains(akBottom)) VRange = std::max(VRange, VPos + C->Top() + C->Height());
        break;
      default: break;
    }
  }
  // The bar's margin is added only when something contributes to the range, so an empty box keeps
  // range 0. The fields are written directly to avoid one ScrollBarChanged per bar; the single
  // UpdateScrollBars below covers both.
  FHorzScrollBar->FRange = HRange + HMargin + (HRange + HMargin > 0 ? FHorzScrollBar->FMargin : 0);
  FVertScrollBar->FRange = VRange + VMargin + (VRange + VMargin > 0 ? FVertScrollBar->FMargin : 0);
  UpdateScrollBars();
}

void TScrollingWinControl::ScrollBarChanged() {
  if (ComponentState().Contains(csLoading)) return;
  UpdateScrollBars();
}

void TScrollingWinControl::UpdateScrollBars() {
  // FUpdatingBars blocks re-entry from ScrollBy, PlaceBars and the Qt valueChanged handlers.
  // TFinally clears it even if something throws.
  if (FUpdatingBars || ComponentState().Contains(csLoading)) return;
  FUpdatingBars = true;
  TFinally Done([this] { FUpdatingBars = false; });
  TControlScrollBar& H = *FHorzScrollBar;
  TControlScrollBar& V = *FVertScrollBar;
  int B = BorderSize();
  int W = Width() - 2 * B, Ht = Height() - 2 * B;
  // Each bar shows when its range exceeds the room the other bar leaves.
  bool ShowV = V.FVisible && V.FRange > Ht;
  bool ShowH = H.FVisible && H.FRange > W - (ShowV ? V.BarSize() : 0);
  // Showing the horizontal bar takes height away, which can make the vertical bar necessary after
  // all. For example, with Ht 100, a vertical range of 95 and a 16-pixel bar, 95 > 84, so the
  // vertical bar is shown as well.
  if (ShowH && !ShowV) ShowV = V.FVisible && V.FRange > Ht - H.BarSize();
  bool Changed = ShowH != H.FShown || ShowV != V.FShown;
  H.FShown = ShowH;
  V.FShown = ShowV;
  TRect C = GetClientRect();
  // Positions beyond the new end come back: the content moves with them.
  int NewH = ShowH ? std::clamp(H.FPosition, 0, std::max(0, H.FRange - C.Width())) : 0;
  int NewV = ShowV ? std::clamp(V.FPosition, 0, std::max(0, V.FRange - C.Height())) : 0;
  if (NewH != H.FPosition || NewV != V.FPosition) {
    // The deltas follow the same old-minus-new rule as SetPosition, so content scrolled past the
    // new end slides back into view.
    int DX = H.FPosition - NewH, DY = V.FPosition - NewV;
    H.FPosition = NewH;
    V.FPosition = NewV;
    ScrollBy(DX, DY);
  }
  PlaceBars();
  // Only a change in which bars are shown alters the client size, so only then is the inner widget
  // resized and WM_SIZE sent with the new client dimensions.
  if (Changed) {
    UpdateWidgetState();
    Perform(WM_SIZE, SIZE_RESTORED, MakeLParam(C.Width(), C.Height()));
  }
}

// Alignment is disabled while every child is moved, so the individual SetBounds calls do not each
// trigger a realign; TFinally re-enables it on any exit.
void TScrollingWinControl::ScrollBy(int DeltaX, int DeltaY) {
  if (DeltaX == 0 && DeltaY == 0) return;
  DisableAlign();
  TFinally Done([this] { EnableAlign(); });
  for (int I = 0; I < ControlCount(); ++I) {
    TControl* C = Controls(I);
    C->SetBounds(C->Left() + DeltaX, C->Top() + DeltaY, C->Width(), C->Height());
  }
}

// Null, foreign or self controls are ignored. On each axis, a control past the near edge is
// scrolled back by the overshoot. A control past the far edge is scrolled forward by the overflow,
// but never by more than its near edge, so a control wider than the client shows its start. For
// example, with Lo 150, Hi 400 and Size 200, the overflow is 200 and min(200, 150) is 150, so the
// control lands at 0.
void TScrollingWinControl::ScrollInView(TControl* AControl) {
  if (!AControl || !ContainsControl(AControl) || AControl == this) return;
  // The control's rectangle in this window's client coordinates.
  TPoint O = AControl->Parent()->ClientOrigin(), Mine = ClientOrigin();
  TRect R = Bounds(O.X - Mine.X + AControl->Left(), O.Y - Mine.Y + AControl->Top(), AControl->Width(),
                   AControl->Height());
  TRect C = ClientRect();
  auto Fit = [](TControlScrollBar& Bar, int Lo, int Hi, int Size) {
    if (!Bar.IsScrollBarVisible()) return;
    if (Lo < 0) Bar.SetPosition(Bar.Position() + Lo);
    else if (Hi > Size) Bar.SetPosition(Bar.Position() + std::min(Hi - Size, Lo));
  };
  Fit(*FHorzScrollBar, R.Left, R.Right, C.Width());
  Fit(*FVertScrollBar, R.Top, R.Bottom, C.Height());
}

// The vertical bar is preferred and the horizontal one is used only when the vertical one is
// hidden. A notch is 120 units, so WheelDelta 120 with Increment 8 lowers the position by 24, and
// a negative delta scrolls down.
bool TScrollingWinControl::DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) {
  if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  TControlScrollBar& Bar = FVertScrollBar->IsScrollBarVisible() ? *FVertScrollBar : *FHorzScrollBar;
  if (!Bar.IsScrollBarVisible()) return false;
  // Three increments a notch.
  Bar.SetPosition(Bar.Position() - WheelDelta * 3 * Bar.Increment() / 120);
  return true;
}

void TScrollingWinControl::WndProc(TMessage& Message) {
  inherited::WndProc(Message);
  // The focused control arrives in LParam; bringing it into view happens only in AutoScroll mode,
  // after the inherited handling.
  if (Message.Msg == CM_FOCUSCHANGED && FAutoScroll) {
    auto* Focused = reinterpret_cast<TControl*>(Message.LParam);
    if (Focused && Focused != this && ContainsControl(Focused)) ScrollInView(Focused);
  }
}

// The bars are settled first, so the inherited size handling sees the client rectangle for the new
// size.
void TScrollingWinControl::SizeChanged() {
  UpdateScrollBars();
  inherited::SizeChanged();
}

void TScrollingWinControl::Loaded() {
  inherited::Loaded();
  // CalcAutoRange returns early when AutoScroll is off, so UpdateScrollBars runs explicitly to
  // show the bars for stored ranges and to clamp loaded positions.
  CalcAutoRange();
  UpdateScrollBars();
}

// --- The window: a frame with the border and the bars around the client widget ---

QWidget* TScrollingWinControl::NewWidget(QWidget* ParentWidget) {
  // A top-level window gets no frame and no bar widgets; with FHorzBar left null, PlaceBars does
  // nothing.
  if (!ParentWidget) return inherited::NewWidget(nullptr);
  auto* Frame = new TFrameWidget(this, ParentWidget);
  Frame->PaintFrame = [this](TCanvas* C) { PaintBorder(C); };
  auto* Inner = new TControlWidget(this, Frame);
  // Focus given to the frame passes to the inner client widget that handles input.
  Frame->setFocusProxy(Inner);
  SetClientWidget(Inner);
  auto Bar = [this, Frame](Qt::Orientation O, TControlScrollBar* Owner) {
    auto* B = new QScrollBar(O, Frame);
    B->hide();
    B->setFocusPolicy(Qt::NoFocus);
    QObject::connect(B, &QScrollBar::valueChanged, B, [this, Owner](int Value) {
      // Values that PlaceBars pushes while FUpdatingBars is set are ignored, so only user
      // scrolling calls SetPosition.
      if (!FUpdatingBars) RunGuarded(this, [Owner, Value] { Owner->SetPosition(Value); });
    });
    return B;
  };
  FHorzBar = Bar(Qt::Horizontal, FHorzScrollBar.get());
  FVertBar = Bar(Qt::Vertical, FVertScrollBar.get());
  return Frame;
}

void TScrollingWinControl::DestroyWindowHandle() {
  // The bar pointers are cleared before the widgets go, so a later PlaceBars finds them null and
  // returns.
  FHorzBar = nullptr;
  FVertBar = nullptr;
  inherited::DestroyWindowHandle();
}

void TScrollingWinControl::UpdateWidgetState() {
  inherited::UpdateWidgetState();
  QWidget* Inner = ClientWidget();
  if (Inner && Inner != Widget()) {
    TRect C = GetClientRect();
    Inner->setGeometry(BorderSize(), BorderSize(), C.Width(), C.Height());
    Inner->setVisible(true);
  }
  PlaceBars();
}

void TScrollingWinControl::PlaceBars() {
  if (!FHorzBar || !FVertBar) return;
  // The previous flag is restored rather than cleared, so a call made from within UpdateScrollBars
  // leaves that guard raised.
  bool Blocked = FUpdatingBars;
  FUpdatingBars = true;
  TFinally Done([this, Blocked] { FUpdatingBars = Blocked; });
  TRect C = GetClientRect();
  int B = BorderSize();
  auto Place = [&](QScrollBar* Q, TControlScrollBar& Bar, int Client) {
    Q->setVisible(Bar.IsScrollBarVisible());
    // The Qt maximum is the range minus the client extent, with the page as the client extent: a
    // range of 500 in a 200-pixel client gives 0..300 with a page step of 200.
    Q->setRange(0, std::max(0, Bar.Range() - Client));
    Q->setPageStep(std::max(1, Client));
    Q->setSingleStep(Bar.Increment());
    Q->setTracking(Bar.Tracking());
    Q->setValue(Bar.Position());
  };
  // The horizontal bar sits under the client and the vertical bar to its right, each with the
  // thickness its BarSize gives.
  FHorzBar->setGeometry(B, B + C.Height(), C.Width(), FHorzScrollBar->BarSize());
  FVertBar->setGeometry(B + C.Width(), B, FVertScrollBar->BarSize(), C.Height());
  Place(FHorzBar, *FHorzScrollBar, C.Width());
  Place(FVertBar, *FVertScrollBar, C.Height());
  if (QWidget* W = Widget()) W->update();
}

void TScrollingWinControl::PaintBorder(TCanvas* Canvas) {
  // The corner square where the two bars meet is filled only when both bars are shown.
  if (!FHorzScrollBar->IsScrollBarVisible() || !FVertScrollBar->IsScrollBarVisible()) return;
  TRect C = GetClientRect();
  int B = BorderSize();
  Canvas->Brush()->SetColor(clBtnFace);
  Canvas->FillRect(Bounds(B + C.Width(), B + C.Height(), FVertScrollBar->BarSize(), FHorzScrollBar->BarSize()));
}

// --- TScrollBox ------------------------------------------------------------------------------------

VX_CLASS_IMPL(TScrollBox) {
  P.Prop("BorderStyle", &TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle).Default(bsSingle);
  P.Prop("Ctl3D", &TScrollBox::Ctl3D, &TScrollBox::SetCtl3D).Default(true);
  P.Prop("TabStop", &TScrollBox::TabStop, &TScrollBox::SetTabStop).Default(false);
}

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

// No border is 0 pixels, a 3D border is 2 and a flat one is 1; GetClientRect, ClientOrigin and the
// bar placement all use this width.
int TScrollBox::BorderSize() const {
  if (FBorderStyle == bsNone) return 0;
  return FCtl3D ? 2 : 1;
}

void TScrollBox::SetBorderStyle(TBorderStyle Value) {
  // Any style other than bsSingle is treated as bsNone.
  if (Value != bsSingle) Value = bsNone;
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  UpdateWidgetState();
  Realign();
}

void TScrollBox::SetCtl3D(bool Value) {
  if (FCtl3D == Value) return;
  FCtl3D = Value;
  UpdateWidgetState();
  Realign();
}

// The corner square is painted first, then the sunken 3D edge or the single window-frame line
// around the whole control.
void TScrollBox::PaintBorder(TCanvas* Canvas) {
  inherited::PaintBorder(Canvas);
  if (FBorderStyle == bsNone) return;
  TRect R = Rect(0, 0, Width(), Height());
  if (FCtl3D) {
    DrawEdge(Canvas, R, EDGE_SUNKEN, BF_RECT);
    return;
  }
  Canvas->Brush()->SetColor(clWindowFrame);
  Canvas->FrameRect(R);
}

void RegisterScrollingClasses() {
  RegisterClasses({TControlScrollBar::StaticClass(), TScrollingWinControl::StaticClass(), TScrollBox::StaticClass()});
}

}  // namespace vx
