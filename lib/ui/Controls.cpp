/*
 * Implements the control hierarchy. TControl keeps bounds, alignment, anchors, appearance and the
 * mouse; TWinControl adds children, a Qt widget (the handle), aligning, tab order, focus and keys;
 * TGraphicControl and TCustomControl paint through a TControlCanvas. Qt events arrive through the
 * Dispatch methods, become window-style messages sent with Perform, and WndProc routes each to its
 * handler, which finally calls the On events. The one process-wide state is the capture control:
 * SetCaptureControl, the popup watcher, destruction and removal keep it current. A control's
 * widget exists only while its parent has one: CreateHandle builds the parent first and then its
 * children, DestroyHandle removes children before the parent, and released widgets go to
 * DeleteWidgetLater.
 */
#include "ui/Controls.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Finally.h"
#include "rtl/Reader.h"
#include "ui/ControlWidget.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/QtBridge.h"

namespace vx {

namespace {

// While set, this control gets every mouse message, whichever widget Qt delivers it to (see
// DispatchMouse).
TControl* GCaptureControl = nullptr;

// Names of the cursor numbers, returned by IntegerIdentsOf for the Cursor property.
const TIntegerIdents CursorIdents{
    {crDefault, "crDefault"},   {crNone, "crNone"},         {crArrow, "crArrow"},       {crCross, "crCross"},
    {crIBeam, "crIBeam"},       {crSizeNESW, "crSizeNESW"}, {crSizeNS, "crSizeNS"},     {crSizeNWSE, "crSizeNWSE"},
    {crSizeWE, "crSizeWE"},     {crUpArrow, "crUpArrow"},   {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"},     {crHSplit, "crHSplit"},     {crVSplit, "crVSplit"},     {crMultiDrag, "crMultiDrag"},
    {crSQLWait, "crSQLWait"},   {crNo, "crNo"},             {crAppStart, "crAppStart"}, {crHelp, "crHelp"},
    {crHandPoint, "crHandPoint"}, {crSizeAll, "crSizeAll"},
};

// The anchors an alignment gives.
TAnchors AnchorAlign(TAlign A) {
  // Used by SetAlign and by IsAnchorsStored, so Anchors is streamed only when it differs from what
  // the alignment implies; alNone and any other value give left and top.
  switch (A) {
    case alTop: return {akLeft, akTop, akRight};
    case alBottom: return {akLeft, akRight, akBottom};
    case alLeft: return {akLeft, akTop, akBottom};
    case alRight: return {akRight, akTop, akBottom};
    case alClient: return {akLeft, akTop, akRight, akBottom};
    default: return {akLeft, akTop};
  }
}

bool IsMouseDown(unsigned Msg) {
  // Double clicks count as presses: they start capture and clicks like a first press.
  return Msg == WM_LBUTTONDOWN || Msg == WM_RBUTTONDOWN || Msg == WM_MBUTTONDOWN || Msg == WM_LBUTTONDBLCLK ||
         Msg == WM_RBUTTONDBLCLK || Msg == WM_MBUTTONDBLCLK;
}

// Assumes the mouse messages from WM_MOUSEMOVE to WM_MBUTTONDBLCLK form one contiguous numeric
// range.
bool IsMouseMessage(unsigned Msg) { return Msg >= WM_MOUSEMOVE && Msg <= WM_MBUTTONDBLCLK; }

unsigned ShiftToKeys(TShiftState Shift) {
  // Alt and ssDouble have no key flag and are lost here; KeysToShiftState reads Alt back from the
  // live keyboard.
  unsigned K = 0;
  if (Shift.Contains(ssLeft)) K |= MK_LBUTTON;
  if (Shift.Contains(ssRight)) K |= MK_RBUTTON;
  if (Shift.Contains(ssMiddle)) K |= MK_MBUTTON;
  if (Shift.Contains(ssShift)) K |= MK_SHIFT;
  if (Shift.Contains(ssCtrl)) K |= MK_CONTROL;
  return K;
}

}  // namespace

const TIntegerIdents& IntegerIdentsOf(TCursor) { return CursorIdents; }

TShiftState KeysToShiftState(unsigned Keys) {
  TShiftState S;
  if (Keys & MK_SHIFT) S.Include(ssShift);
  if (Keys & MK_CONTROL) S.Include(ssCtrl);
  if (Keys & MK_LBUTTON) S.Include(ssLeft);
  if (Keys & MK_RBUTTON) S.Include(ssRight);
  if (Keys & MK_MBUTTON) S.Include(ssMiddle);
  // Alt comes from the keyboard as it is when the message is handled, not from the message.
  if (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) S.Include(ssAlt);
  return S;
}

TShiftState KeyboardStateToShiftState() {
  return ShiftOf(QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons());
}

void MessageBeep(unsigned) {
  // The beep kind is ignored; a QApplication is made first if there is none.
  EnsureQtApplication();
  QApplication::beep();
}

std::string GetShortHint(const std::string& Hint) {
  // Example: "Save|Saves the file" gives "Save"; without a '|' the whole hint is both the short
  // and the long one.
  auto P = Hint.find('|');
  return P == std::string::npos ? Hint : Hint.substr(0, P);
}

std::string GetLongHint(const std::string& Hint) {
  auto P = Hint.find('|');
  // Only the first '|' splits: "a|b|c" gives the long hint "b|c".
  return P == std::string::npos ? Hint : Hint.substr(P + 1);
}

TControl* GetCaptureControl() { return GCaptureControl; }

namespace {

// A window of Qt's own that takes the mouse as it shows (a combo box's list,
// a menu, a calendar) gets the release of the press that opened it, and
// every click until it closes: the control that took the capture with that
// press never sees its button come up. So the capture ends when such a
// window shows, as a window that takes the mouse ends another's capture;
// left behind, it would take the next click of the program, wherever it is
// aimed.
class TPopupCaptureRelease : public QObject {
 protected:
  bool eventFilter(QObject* Object, QEvent* E) override {
    if (E->type() == QEvent::Show && GCaptureControl && Object->isWidgetType() &&
        static_cast<QWidget*>(Object)->windowType() == Qt::Popup)
      SetCaptureControl(nullptr);
    // Every event goes on unchanged; the filter only watches popup windows being shown.
    return false;
  }
};

}  // namespace

void ReleaseCaptureForPopups() {
  // The filter object is made on the first call and never freed; qApp must already exist.
  static TPopupCaptureRelease* Watch = new TPopupCaptureRelease;  // lives as long as the program
  qApp->installEventFilter(Watch);
}

void SetCaptureControl(TControl* Control) {
  // Setting the same control again sends nothing.
  if (GCaptureControl == Control) return;
  TControl* Old = GCaptureControl;
  GCaptureControl = Control;
  // The old control hears WM_CANCELMODE only after the global has changed, so its WMCancelMode
  // finds nothing left to clear.
  if (Old) Old->Perform(WM_CANCELMODE);
}

TCustomForm* GetParentForm(const TControl* Control) {
  const TControl* C = Control;
  while (C && C->Parent()) C = C->Parent();
  return dynamic_cast<TCustomForm*>(const_cast<TControl*>(C));
}

void EnableWindow(TWinControl* Control, bool Enable) {
  if (QWidget* W = Control->Widget()) W->setEnabled(Enable);
}

TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled) {
  // Pos is in screen coordinates. The walk goes from the deepest widget under the point through
  // its parent widgets, and the first one belonging to a control decides; a disabled control is
  // passed over (unless AllowDisabled) and the search goes on to its ancestors.
  for (QWidget* W = QApplication::widgetAt(Pos.X, Pos.Y); W; W = W->parentWidget()) {
    if (TControl* C = ControlOfWidget(W)) {
      if (!AllowDisabled && !C->Enabled()) continue;
      return C;
    }
  }
  return nullptr;
}

// --- Drops and regions -------------------------------------------------------------------

unsigned DragQueryFile(HDROP Drop, unsigned Index, std::string* FileName) {
  if (!Drop) return 0;
  // The all-ones index asks for the count. Example with two files: that index gives 2, index 1
  // gives the second name's length, and index 2 gives 0.
  if (Index == 0xFFFFFFFFu) return static_cast<unsigned>(Drop->FileNames.size());
  if (Index >= Drop->FileNames.size()) return 0;
  if (FileName) *FileName = Drop->FileNames[Index];
  return static_cast<unsigned>(Drop->FileNames[Index].size());
}

bool DragQueryPoint(HDROP Drop, TPoint& Point) {
  if (!Drop) return false;
  Point = Drop->Point;
  return true;
}

void DragAcceptFiles(TWinControl* Control, bool Accept) {
  if (Control) Control->SetAcceptsDropFiles(Accept);
}

void SetWindowRgn(TWinControl* Control, const TRegion* Region, bool Redraw) {
  if (!Control) return;
  // SetWindowRegion copies the region, so the caller keeps its own.
  Control->SetWindowRegion(Region);
  if (Redraw) Control->Invalidate();
}

// --- TSizeConstraints ------------------------------------------------------------------------

VX_CLASS_IMPL(TSizeConstraints) {
  // 0, the default, means no limit on that side.
  P.Prop("MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight).Default(0);
  P.Prop("MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth).Default(0);
  P.Prop("MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight).Default(0);
  P.Prop("MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth).Default(0);
}

void TSizeConstraints::Assign(TPersistent* Source) {
  // Copies all four fields directly, without the setters' min/max adjustment, then calls Changed
  // once.
  if (auto* S = dynamic_cast<TSizeConstraints*>(Source)) {
    FMaxHeight = S->FMaxHeight;
    FMaxWidth = S->FMaxWidth;
    FMinHeight = S->FMinHeight;
    FMinWidth = S->FMinWidth;
    Changed();
    return;
  }
  inherited::Assign(Source);
}

// A maximum below the minimum lifts the minimum down to it, and the other way round.
void TSizeConstraints::SetMaxHeight(int Value) {
  // Negatives count as 0, no limit; a 0 maximum therefore never lowers the minimum. Example:
  // minimum 100, new maximum 80 makes the minimum 80.
  if (Value < 0) Value = 0;
  if (Value == FMaxHeight) return;
  FMaxHeight = Value;
  if (Value > 0 && Value < FMinHeight) FMinHeight = Value;
  Changed();
}
void TSizeConstraints::SetMaxWidth(int Value) {
  if (Value < 0) Value = 0;
  if (Value == FMaxWidth) return;
  FMaxWidth = Value;
  if (Value > 0 && Value < FMinWidth) FMinWidth = Value;
  Changed();
}
void TSizeConstraints::SetMinHeight(int Value) {
  if (Value < 0) Value = 0;
  if (Value == FMinHeight) return;
  FMinHeight = Value;
  // Example: maximum 50, new minimum 70 raises the maximum to 70.
  if (FMaxHeight > 0 && Value > FMaxHeight) FMaxHeight = Value;
  Changed();
}
void TSizeConstraints::SetMinWidth(int Value) {
  if (Value < 0) Value = 0;
  if (Value == FMinWidth) return;
  FMinWidth = Value;
  if (FMaxWidth > 0 && Value > FMaxWidth) FMaxWidth = Value;
  Changed();
}

void TSizeConstraints::Changed() {
  // While the control is loading, its bounds are not passed again through SetBounds; OnChange
  // fires either way.
  if (FControl && !FControl->ComponentState().Contains(csLoading))
    FControl->SetBounds(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
  if (OnChange) OnChange(this);
}

// --- TControl ---------------------------------------------------------------------------------

VX_CLASS_IMPL(TControl) {
  P.Prop("Left", &TControl::Left, &TControl::SetLeft);
  P.Prop("Top", &TControl::Top, &TControl::SetTop);
  P.Prop("Width", &TControl::Width, &TControl::SetWidth);
  P.Prop("Height", &TControl::Height, &TControl::SetHeight);
  P.Prop("Align", &TControl::Align, &TControl::SetAlign).Default(alNone);
  // Stored only when the anchors differ from those of the current alignment.
  P.Prop("Anchors", &TControl::Anchors, &TControl::SetAnchors)
      .Default(TAnchors{akLeft, akTop})
      .Stored(&TControl::IsAnchorsStored);
  P.Prop("Constraints", &TControl::Constraints, &TControl::SetConstraints);
  // Color, Font and ShowHint are streamed only when they are not taken from the parent.
  P.Prop("Color", &TControl::Color, &TControl::SetColor).Stored(&TControl::IsColorStored);
  P.Prop("Cursor", &TControl::Cursor, &TControl::SetCursor).Default(crDefault);
  P.Prop("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
  P.Prop("Font", &TControl::Font, &TControl::SetFont).Stored(&TControl::IsFontStored);
  P.Prop("Hint", &TControl::Hint, &TControl::SetHint);
  P.Prop("ParentColor", &TControl::ParentColor, &TControl::SetParentColor).Default(true);
  P.Prop("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true);
  P.Prop("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint).Default(true);
  P.Prop("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu);
  P.Prop("ShowHint", &TControl::ShowHint, &TControl::SetShowHint).Stored(&TControl::IsShowHintStored);
  P.Prop("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
  P.Prop("OnClick", &TControl::OnClick);
  P.Prop("OnContextPopup", &TControl::OnContextPopup);
  P.Prop("OnDblClick", &TControl::OnDblClick);
  P.Prop("OnMouseDown", &TControl::OnMouseDown);
  P.Prop("OnMouseMove", &TControl::OnMouseMove);
  P.Prop("OnMouseUp", &TControl::OnMouseUp);
  P.Prop("OnMouseWheel", &TControl::OnMouseWheel);
  P.Prop("OnResize", &TControl::OnResize);
}

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), FConstraints(std::make_unique<TSizeConstraints>(this)), FFont(std::make_unique<TFont>()) {
  // Any change to the font goes through FontChanged, which drops ParentFont unless the parent's
  // font is being copied in.
  FFont->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
}

TControl::~TControl() {
  // Capture is cleared and listeners are told before the control leaves its parent; DestroyWidget
  // then returns at once if the removal already took the widget.
  Destroying();
  if (GCaptureControl == this) GCaptureControl = nullptr;
  NotifyControlDestroyed(this);
  if (FParent) FParent->RemoveControl(this);
  DestroyWidget();
}

bool TControl::IsAnchorsStored() const { return FAnchors != AnchorAlign(FAlign); }
bool TControl::IsColorStored() const { return !FParentColor; }
bool TControl::IsFontStored() const { return !FParentFont; }
bool TControl::IsShowHintStored() const { return !FParentShowHint; }

void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  // Walks up from the new parent; meeting this control there means the move would make a cycle.
  // Example: panel P holds button B, so setting P's parent to B throws.
  for (TControl* P = AParent; P; P = P->FParent)
    if (P == this) throw EInvalidOperation("A control cannot be a child of its own child");
  // Leaves the old parent before joining the new one, so the control is never in two child lists.
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* Value) {
  if (auto* W = dynamic_cast<TWinControl*>(Value)) SetParent(W);
}

void TControl::ReadState(TReader* Reader) {
  // While csReadingState is set, the ParentX setters and InsertControl do not pull the parent's
  // values mid-read; the three messages below do it once afterwards.
  FControlState.Include(csReadingState);
  if (auto* W = dynamic_cast<TWinControl*>(Reader->Parent())) SetParent(W);
  {
    // TFinally clears the flag even when reading throws.
    TFinally Done([this] { FControlState.Exclude(csReadingState); });
    inherited::ReadState(Reader);
  }
  if (FParent) {
    Perform(CM_PARENTCOLORCHANGED);
    Perform(CM_PARENTFONTCHANGED);
    Perform(CM_PARENTSHOWHINTCHANGED);
  }
}

void TControl::SetName(const std::string& NewName) {
  // A caption that still equals the name follows a rename (a new label's
  // caption is its name), except while forms are read.
  auto* OwnerControl = dynamic_cast<TControl*>(Owner());
  // Must be worked out before the rename, since it compares the old name with the current text.
  bool ChangeText = FControlStyle.Contains(csSetCaption) && !ComponentState().Contains(csLoading) &&
                    Name() == GetText() &&
                    (OwnerControl == nullptr || !OwnerControl->ComponentState().Contains(csLoading));
  inherited::SetName(NewName);
  if (ChangeText) SetText(NewName);
}

void TControl::Loaded() {
  inherited::Loaded();
  if (FParent) {
    // Only the properties still taken from the parent are pulled, now that the loaded values are
    // final.
    if (FParentColor) Perform(CM_PARENTCOLORCHANGED);
    if (FParentFont) Perform(CM_PARENTFONTCHANGED);
    if (FParentShowHint) Perform(CM_PARENTSHOWHINTCHANGED);
  }
  // The anchor origin is recorded from the loaded bounds before the parent is asked to align.
  UpdateAnchorRules();
  RequestAlign();
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // Pairs with FreeNotification in SetPopupMenu: a menu being freed is forgotten here.
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

// --- Bounds ------------------------------------------------------------------------------------

void TControl::DoConstraints(int& AWidth, int& AHeight) {
  int MinW = FConstraints->MinWidth(), MinH = FConstraints->MinHeight();
  int MaxW = FConstraints->MaxWidth(), MaxH = FConstraints->MaxHeight();
  // ConstrainedResize may change the limits by reference before they are applied; zero still means
  // no limit.
  ConstrainedResize(MinW, MinH, MaxW, MaxH);
  if (MaxW > 0 && AWidth > MaxW) AWidth = MaxW;
  // The maximum is applied before the minimum, so the minimum wins if they cross. Example: max 50,
  // min 70, width 100 becomes 50 and then 70.
  if (MinW > 0 && AWidth < MinW) AWidth = MinW;
  if (MaxH > 0 && AHeight > MaxH) AHeight = MaxH;
  if (MinH > 0 && AHeight < MinH) AHeight = MinH;
}

bool TControl::CanResize(int&, int&) { return true; }
void TControl::ConstrainedResize(int&, int&, int&, int&) {}
bool TControl::CanAutoSize(int&, int&) { return false; }

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (AWidth < 0) AWidth = 0;
  if (AHeight < 0) AHeight = 0;
  // CanResize and the constraints run only when the size changes, so a pure move keeps whatever
  // size the control has.
  if (AWidth != FWidth || AHeight != FHeight) {
    if (!CanResize(AWidth, AHeight)) {
      AWidth = FWidth;
      AHeight = FHeight;
    }
    DoConstraints(AWidth, AHeight);
  }
  // Nothing changed: no anchor update, realign or resize events.
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  bool Sized = AWidth != FWidth || AHeight != FHeight;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  // Moves made by aligning or anchoring set FAnchorMove, so the recorded anchor origin stays the
  // one later parent sizes are measured from.
  if (!FAnchorMove) UpdateAnchorRules();
  ApplyWidgetGeometry();
  RequestAlign();
  if (Sized) SizeChanged();
}

void TControl::SizeChanged() {
  if (!ComponentState().Contains(csLoading)) Resize();
}

void TControl::ApplyWidgetGeometry() {
  if (FWidget) UpdateWidgetState();
}

// The whole control at origin 0,0; a subclass's client rect may be smaller, and SetClientSize
// keeps the frame difference.
TRect TControl::GetClientRect() const { return Rect(0, 0, FWidth, FHeight); }

void TControl::SetClientWidth(int Value) { SetClientSize(Value, ClientHeight()); }
void TControl::SetClientHeight(int Value) { SetClientSize(ClientWidth(), Value); }

void TControl::SetClientSize(int AWidth, int AHeight) {
  TRect C = GetClientRect();
  // Example: width 120 with client width 100; asking for 200 sets width 220.
  SetBounds(FLeft, FTop, FWidth - C.Width() + AWidth, FHeight - C.Height() + AHeight);
}

TPoint TControl::ClientOrigin() const {
  // The topmost control's Left and Top count as its screen position. Example: form at (100,50),
  // panel at (10,20) in it: the panel's origin is (110,70).
  if (!FParent) return {FLeft, FTop};
  TPoint P = FParent->ClientOrigin();
  return {P.X + FLeft, P.Y + FTop};
}

TPoint TControl::ClientToScreen(const TPoint& P) const {
  TPoint O = ClientOrigin();
  return {P.X + O.X, P.Y + O.Y};
}

TPoint TControl::ScreenToClient(const TPoint& P) const {
  TPoint O = ClientOrigin();
  return {P.X - O.X, P.Y - O.Y};
}

void TControl::SetAlign(TAlign Value) {
  if (FAlign == Value) return;
  TAlign Old = FAlign;
  FAlign = Value;
  // The anchors are reset to those the alignment implies.
  FAnchors = AnchorAlign(Value);
  // A control taken out of its alignment keeps the size alignment gave it.
  if (Old != alNone && Value == alNone) UpdateAnchorRules();
  RequestAlign();
}

void TControl::SetAnchors(TAnchors Value) {
  if (FAnchors == Value) return;
  FAnchors = Value;
  UpdateAnchorRules();
}

// Records the bounds and the parent's client size that AnchorsChanged later measures against;
// without a parent the size is zero, meaning not yet recorded.
void TControl::UpdateAnchorRules() {
  FAnchorOrigin = BoundsRect();
  if (FParent) {
    TRect C = FParent->GetClientRect();
    FAnchorParentSize = {C.Width(), C.Height()};
  } else {
    FAnchorParentSize = {};
  }
}

void TControl::AnchorsChanged(int ParentWidth, int ParentHeight) {
  // Left and top anchors keep the control where it is; nothing to do.
  if (FAnchors == TAnchors{akLeft, akTop}) return;
  // A zero recorded size means no snapshot yet: take one now and do not move.
  if (FAnchorParentSize == TSize{} ) {
    UpdateAnchorRules();
    return;
  }
  int DX = ParentWidth - FAnchorParentSize.cx, DY = ParentHeight - FAnchorParentSize.cy;
  int L = FAnchorOrigin.Left, T = FAnchorOrigin.Top, W = FAnchorOrigin.Width(), H = FAnchorOrigin.Height();
  // Example: origin Left 10, Width 50 in a parent 200 wide that grows to 260, so DX is 60.
  // Left+right makes Width 110; right only makes Left 70; neither makes Left 40, half the change.
  if (FAnchors.Contains(akRight)) {
    if (FAnchors.Contains(akLeft)) W += DX;
    else L += DX;
  } else if (!FAnchors.Contains(akLeft)) {
    L += DX / 2;
  }
  if (FAnchors.Contains(akBottom)) {
    if (FAnchors.Contains(akTop)) H += DY;
    else T += DY;
  } else if (!FAnchors.Contains(akTop)) {
    T += DY / 2;
  }
  // Keeps SetBounds from overwriting the anchor origin with the computed bounds.
  FAnchorMove = true;
  TFinally Done([this] { FAnchorMove = false; });
  SetBounds(L, T, W, H);
}

void TControl::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  if (Value) AdjustSize();
}

void TControl::AdjustSize() {
  // CanAutoSize may set W and H; the base one returns false and nothing changes.
  if (!FAutoSize || ComponentState().Contains(csLoading)) return;
  int W = FWidth, H = FHeight;
  if (CanAutoSize(W, H)) SetBounds(FLeft, FTop, W, H);
}

void TControl::RequestAlign() {
  // The parent does all aligning; a control without a parent never aligns.
  if (FParent) FParent->AlignControl(this);
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

// --- Appearance ----------------------------------------------------------------------------------

void TControl::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Perform(CM_VISIBLECHANGED, Value ? 1 : 0);
  // Hidden controls give up their space when aligning, so the parent realigns.
  RequestAlign();
}

bool TControl::Showing() const {
  // Visible only if every parent is; the topmost control's widget must also be shown.
  if (!FVisible) return false;
  if (FParent) return FParent->Showing();
  return FWidget && FWidget->isVisible();
}

void TControl::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Perform(CM_ENABLEDCHANGED);
}

void TControl::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  // Setting a color explicitly stops taking it from the parent.
  FParentColor = false;
  Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool Value) {
  if (FParentColor == Value) return;
  FParentColor = Value;
  // Only switching it on pulls the parent's value now; switching it off keeps the current value.
  if (Value && FParent && !FControlState.Contains(csReadingState)) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::FontChanged(TObject*) {
  // FSettingParentFont is set while the parent's font is copied in, so that copy keeps ParentFont
  // true.
  if (!FSettingParentFont) FParentFont = false;
  Perform(CM_FONTCHANGED);
}

void TControl::SetParentFont(bool Value) {
  if (FParentFont == Value) return;
  FParentFont = Value;
  if (Value && FParent && !FControlState.Contains(csReadingState)) Perform(CM_PARENTFONTCHANGED);
}

void TControl::SetText(const std::string& Value) {
  // Compares with GetText, so a subclass's own text is what counts.
  if (GetText() == Value) return;
  FText = Value;
  Perform(CM_TEXTCHANGED);
}

void TControl::SetShowHint(bool Value) {
  // ShowHint is no longer taken from the parent even when the value is unchanged.
  FParentShowHint = false;
  if (FShowHint == Value) return;
  FShowHint = Value;
  Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool Value) {
  if (FParentShowHint == Value) return;
  FParentShowHint = Value;
  if (Value && FParent && !FControlState.Contains(csReadingState)) Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetCursor(TCursor Value) {
  if (FCursor == Value) return;
  FCursor = Value;
  Perform(CM_CURSORCHANGED);
}

void TControl::SetPopupMenu(TPopupMenu* Value) {
  FPopupMenu = Value;
  // FreeNotification makes Notification clear the pointer when the menu is freed.
  if (Value) Value->FreeNotification(this);
}

// --- Painting ---------------------------------------------------------------------------------------

void TControl::Invalidate() {
  // update schedules a repaint for later; Update and Repaint paint at once, and only when the
  // widget is shown.
  if (FWidget) FWidget->update();
}

void TControl::Update() {
  if (FWidget && FWidget->isVisible()) FWidget->repaint();
}

void TControl::Repaint() {
  if (FWidget && FWidget->isVisible()) FWidget->repaint();
}

void TControl::BringToFront() {
  if (FParent) {
    // Moves the control to the end of its list, which RestackWidgets raises last and ControlAtPos
    // checks first. Example: [A,B,C] with A brought to front gives [B,C,A]. Windowed and
    // window-less controls have separate lists.
    auto Move = [this](auto& List) {
      auto It = std::find(List.begin(), List.end(), this);
      if (It != List.end()) std::rotate(It, It + 1, List.end());
    };
    if (auto* W = dynamic_cast<TWinControl*>(this)) Move(FParent->FWinControls), (void)W;
    else Move(FParent->FControls);
    FParent->RestackWidgets();
    // List order decides ties when aligning, so the parent realigns.
    FParent->Realign();
  }
}

void TControl::SendToBack() {
  if (FParent) {
    auto Move = [this](auto& List) {
      auto It = std::find(List.begin(), List.end(), this);
      // Rotates the control to the front of its list. Example: [A,B,C] with C sent back gives
      // [C,A,B].
      if (It != List.end()) std::rotate(List.begin(), It, It + 1);
    };
    if (dynamic_cast<TWinControl*>(this)) Move(FParent->FWinControls);
    else Move(FParent->FControls);
    FParent->RestackWidgets();
    FParent->Realign();
  }
}

void TControl::PaintWidget(QPainter& Painter, const TRect& Dirty) {
  TCanvas C;
  C.SetPainter(&Painter);
  // The canvas is clipped to the dirty area and the borrowed painter is taken back before the
  // temporary canvas goes away.
  C.IntersectClipRect(Dirty);
  PaintControl(&C);
  C.SetPainter(nullptr);
}

void TControl::PaintControl(TCanvas*) {}

// --- The widget ----------------------------------------------------------------------------------------

QWidget* TControl::NewWidget(QWidget* ParentWidget) { return new TControlWidget(this, ParentWidget); }

void TControl::CreateWidget() {
  // Needs a parent that already has a widget; the new widget goes into the parent's client widget.
  if (FWidget || !FParent || !FParent->FWidget) return;
  QWidget* W = NewWidget(FParent->ClientWidget());
  SetWidget(W);
  // Registered so ControlOfWidget and FindDragTarget can find this control from the widget.
  RegisterWidgetControl(W, this);
  UpdateWidgetState();
}

void TControl::DestroyWidget() {
  if (!FWidget) return;
  QWidget* W = FWidget;
  // An inner client widget goes with W, later: neither forwards events any more.
  if (auto* B = dynamic_cast<IControlBridge*>(FClientWidget)) B->Detach();
  FWidget = nullptr;
  FClientWidget = nullptr;
  RegisterWidgetControl(W, nullptr);
  if (auto* B = dynamic_cast<IControlBridge*>(W)) B->Detach();
  W->hide();
  // Taken out of its parent so Qt does not delete it with its old parent; deletion waits for
  // DeleteDoomedWidgets.
  W->setParent(nullptr);
  DeleteWidgetLater(W);
}

void TControl::UpdateWidgetState() {
  if (!FWidget) return;
  FWidget->setGeometry(FLeft, FTop, FWidth, FHeight);
  FWidget->setEnabled(FEnabled);
  if (FCursor == crDefault) FWidget->unsetCursor();
  else FWidget->setCursor(CursorOf(FCursor));
  // A top-level window is only hidden here, never shown.
  if (!FWidget->isWindow()) FWidget->setVisible(FVisible);
  else if (!FVisible) FWidget->hide();
}

void TControl::WidgetResized(int, int) {
  // Only a windowed control takes the window system's geometry, through SetBounds; window-less
  // controls ignore it.
  if (auto* W = dynamic_cast<TWinControl*>(this)) {
    QRect G = FWidget->geometry();
    W->WindowBoundsChanged(G.x(), G.y(), G.width(), G.height());
  }
}

// --- Messages ------------------------------------------------------------------------------------------

intptr_t TControl::Perform(unsigned Msg, intptr_t WParam, intptr_t LParam) {
  // Synchronous: the handler runs now, and the result starts at 0.
  TMessage M{Msg, WParam, LParam, 0};
  WndProc(M);
  return M.Result;
}

void TControl::WndProc(TMessage& Message) {
  // Every mouse message is first shown to ApplicationMouseMessage, before this control handles it.
  if (IsMouseMessage(Message.Msg)) ApplicationMouseMessage(this, Message);
  switch (Message.Msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK: WMMouse(Message); break;
    case WM_CONTEXTMENU: WMContextMenu(Message); break;
    case WM_CANCELMODE: WMCancelMode(Message); break;
    case CM_MOUSEENTER: CMMouseEnter(Message); break;
    case CM_MOUSELEAVE: CMMouseLeave(Message); break;
    case CM_ENABLEDCHANGED: CMEnabledChanged(Message); break;
    case CM_VISIBLECHANGED: CMVisibleChanged(Message); break;
    case CM_FONTCHANGED: CMFontChanged(Message); break;
    case CM_COLORCHANGED: CMColorChanged(Message); break;
    case CM_TEXTCHANGED: CMTextChanged(Message); break;
    case CM_PARENTFONTCHANGED: CMParentFontChanged(Message); break;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(Message); break;
    case CM_PARENTSHOWHINTCHANGED: CMParentShowHintChanged(Message); break;
    case CM_CURSORCHANGED: CMCursorChanged(Message); break;
    case CM_HINTSHOW: CMHintShow(Message); break;
    case CM_CANCELMODE: CMCancelMode(Message); break;
    case CM_HITTEST: CMHitTest(Message); break;
    case WM_PAINT:
      // A window-less control paints into the DC it is given (a windowed
      // one handles the message itself).
      if (auto* DC = reinterpret_cast<TCanvas*>(Message.WParam)) PaintControl(DC);
      break;
    default: DefaultHandler(Message); break;
  }
}

void TControl::CMMouseEnter(TMessage& Message) {
  // Passed up the parent chain; LParam keeps the control the mouse entered, filled in by the first
  // sender.
  if (FParent) FParent->Perform(CM_MOUSEENTER, 0, Message.LParam ? Message.LParam : reinterpret_cast<intptr_t>(this));
}

void TControl::CMMouseLeave(TMessage& Message) {
  if (FParent) FParent->Perform(CM_MOUSELEAVE, 0, Message.LParam ? Message.LParam : reinterpret_cast<intptr_t>(this));
}

void TControl::CMEnabledChanged(TMessage&) {
  if (FWidget) FWidget->setEnabled(FEnabled);
  Invalidate();
}

void TControl::CMVisibleChanged(TMessage&) {
  if (FWidget) FWidget->setVisible(FVisible);
}

void TControl::CMFontChanged(TMessage&) { Invalidate(); }
void TControl::CMColorChanged(TMessage&) { Invalidate(); }
void TControl::CMTextChanged(TMessage&) { Invalidate(); }

void TControl::CMParentFontChanged(TMessage& Message) {
  if (!FParentFont) return;
  // A non-zero WParam means LParam carries the font to use; otherwise the parent's font.
  TFont* Source = Message.WParam ? reinterpret_cast<TFont*>(Message.LParam) : (FParent ? FParent->Font() : nullptr);
  if (!Source) return;
  FSettingParentFont = true;
  TFinally Done([this] { FSettingParentFont = false; });
  FFont->Assign(Source);
}

void TControl::CMParentColorChanged(TMessage& Message) {
  if (!FParentColor) return;
  TColor C = Message.WParam ? static_cast<TColor>(Message.LParam) : (FParent ? FParent->Color() : FColor);
  // SetColor clears ParentColor, so it is set back afterwards.
  SetColor(C);
  FParentColor = true;
}

void TControl::CMParentShowHintChanged(TMessage&) {
  if (!FParentShowHint || !FParent) return;
  if (FShowHint != FParent->ShowHint()) {
    FShowHint = FParent->ShowHint();
    Perform(CM_SHOWHINTCHANGED);
  }
}

void TControl::CMCursorChanged(TMessage&) {
  if (!FWidget) return;
  if (FCursor == crDefault) FWidget->unsetCursor();
  else FWidget->setCursor(CursorOf(FCursor));
}

void TControl::CMHintShow(TMessage&) {}
void TControl::CMCancelMode(TMessage&) {
  // CM_CANCELMODE goes through SetCaptureControl, which also sends WM_CANCELMODE to this control;
  // WM_CANCELMODE only clears the global, because SetCaptureControl has already changed it.
  if (GCaptureControl == this) SetCaptureControl(nullptr);
}
void TControl::WMCancelMode(TMessage&) {
  if (GCaptureControl == this) GCaptureControl = nullptr;
}
// Every point inside the bounds hits; subclasses may answer 0 for points they let through.
void TControl::CMHitTest(TMessage& Message) { Message.Result = 1; }

bool TControl::MouseCapture() const { return GCaptureControl == this; }

void TControl::SetMouseCapture(bool Value) {
  if (Value) SetCaptureControl(this);
  else if (GCaptureControl == this) SetCaptureControl(nullptr);
}

void TControl::DispatchMouse(unsigned Msg, int X, int Y, TShiftState Shift) {
  TControl* Target = this;
  // The captured control gets the mouse through the widgets' global mapping. Example: a press at
  // (5,5) in a control whose origin is 20 pixels right of the capture control's reaches it as
  // (25,5). Both controls need widgets.
  if (GCaptureControl && GCaptureControl != this && GCaptureControl->FWidget && FWidget) {
    // The captured control gets the mouse, in its own client coordinates.
    QPoint G = ClientWidget()->mapToGlobal(QPoint(X, Y));
    QPoint L = GCaptureControl->ClientWidget()->mapFromGlobal(G);
    Target = GCaptureControl;
    X = L.x();
    Y = L.y();
  }
  Target->Perform(Msg, ShiftToKeys(Shift), MakeLParam(X, Y));
}

void TControl::DispatchMouseEnterLeave(bool Enter) { Perform(Enter ? CM_MOUSEENTER : CM_MOUSELEAVE); }

void TControl::DispatchWheel(int Delta, int X, int Y, TShiftState Shift) {
  TPoint Screen = ClientToScreen({X, Y});
  // The screen point is computed once; the control and then each parent in turn is offered the
  // wheel until one handles it.
  for (TControl* C = this; C; C = C->FParent)
    if (C->DoMouseWheel(Shift, Delta, Screen)) return;
}

bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) {
  bool Handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, Handled);
  if (Handled) return true;
  // Fine-grained wheels send parts of a notch: they count once they add up to one.
  FWheelAccumulator += WheelDelta;
  // Example: with WHEEL_DELTA 120, deltas of 40, 40, 40 reach 120 on the third and give one
  // DoMouseWheelUp, leaving 0. Negative sums scroll down; several notches at once report only the
  // last handler's answer.
  while (std::abs(FWheelAccumulator) >= WHEEL_DELTA) {
    bool Down = FWheelAccumulator < 0;
    FWheelAccumulator += Down ? WHEEL_DELTA : -WHEEL_DELTA;
    Handled = Down ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
  }
  return Handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, const TPoint& MousePos) {
  bool Handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, Handled);
  return Handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, const TPoint& MousePos) {
  bool Handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, Handled);
  return Handled;
}

void TControl::WMMouse(TMessage& Message) {
  TShiftState Shift = KeysToShiftState(static_cast<unsigned>(Message.WParam));
  int X = LoWord(Message.LParam), Y = HiWord(Message.LParam);
  unsigned Msg = Message.Msg;
  bool Std = !FControlStyle.Contains(csNoStdEvents);
  auto ButtonOf = [](unsigned M) {
    switch (M) {
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
      case WM_RBUTTONDBLCLK: return mbRight;
      case WM_MBUTTONDOWN:
      case WM_MBUTTONUP:
      case WM_MBUTTONDBLCLK: return mbMiddle;
      default: return mbLeft;
    }
  };
  if (IsMouseDown(Msg)) {
    bool Double = Msg == WM_LBUTTONDBLCLK || Msg == WM_RBUTTONDBLCLK || Msg == WM_MBUTTONDBLCLK;
    // Without csDoubleClicks a double click is handled as a second plain press.
    if (Double && !FControlStyle.Contains(csDoubleClicks)) Double = false;  // a second press
    // The form first cancels modes held by other controls.
    if (auto* Form = GetParentForm(this)) Form->SendCancelMode(this);
    TMouseButton Button = ButtonOf(Msg);
    if (Button == mbLeft) {
      if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
      // csClicked marks the press; a left release inside the client rect then makes a Click.
      // Example: press at (5,5), drag out, release at (-3,5): no Click.
      if (FControlStyle.Contains(csClickEvents) && !Double) FControlState.Include(csClicked);
      if (Double && FControlStyle.Contains(csClickEvents)) DblClick();
    }
    if (Double) Shift.Include(ssDouble);
    if (Std) MouseDown(Button, Shift, X, Y);
  } else if (Msg == WM_MOUSEMOVE) {
    if (Std) MouseMove(Shift, X, Y);
  } else {
    TMouseButton Button = ButtonOf(Msg);
    if (Button == mbLeft) {
      if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
      if (FControlState.Contains(csClicked)) {
        FControlState.Exclude(csClicked);
        if (PtInRect(GetClientRect(), {X, Y})) Click();
      }
    }
    if (Std) MouseUp(Button, Shift, X, Y);
    // A right-button release also asks for a context menu, at the screen point of the release.
    if (Button == mbRight) {
      TPoint S = ClientToScreen({X, Y});
      Perform(WM_CONTEXTMENU, 0, MakeLParam(S.X, S.Y));
    }
  }
}

void TControl::WMContextMenu(TMessage& Message) {
  // Pos is in screen coordinates; OnContextPopup gets it in client coordinates.
  TPoint Pos{LoWord(Message.LParam), HiWord(Message.LParam)};
  bool Handled = false;
  DoContextPopup(ScreenToClient(Pos), Handled);
  if (Handled) {
    Message.Result = 1;
    return;
  }
  // Order: OnContextPopup, then the control's own pop-up menu if it opens by itself, then the
  // parent.
  if (FPopupMenu && FPopupMenu->AutoPopup()) {
    FPopupMenu->SetPopupComponent(this);
    FPopupMenu->Popup(Pos.X, Pos.Y);
    Message.Result = 1;
    return;
  }
  if (FParent) Message.Result = FParent->Perform(WM_CONTEXTMENU, Message.WParam, Message.LParam);
}

void TControl::DoContextPopup(const TPoint& MousePos, bool& Handled) {
  if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TControl::Click() {
  if (OnClick) OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

// --- TWinControl -----------------------------------------------------------------------------------------

VX_CLASS_IMPL(TWinControl) {
  P.Prop("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Default(-1);
  P.Prop("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(false);
  P.Prop("OnEnter", &TWinControl::OnEnter);
  P.Prop("OnExit", &TWinControl::OnExit);
  P.Prop("OnKeyDown", &TWinControl::OnKeyDown);
  P.Prop("OnKeyPress", &TWinControl::OnKeyPress);
  P.Prop("OnKeyUp", &TWinControl::OnKeyUp);
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner), FBrush(std::make_unique<TBrush>()) {
  // The background brush starts with the control's initial color; CMColorChanged keeps them equal.
  FBrush->SetColor(Color());
}

TWinControl::~TWinControl() {
  Destroying();
  if (Parent()) Parent()->RemoveControl(this);
  // Children go with their parent, whoever owns them.
  while (!FWinControls.empty() || !FControls.empty()) {
    // Windowed children go first, each from the back. Each is removed before deletion, so its
    // destructor finds no parent to leave.
    TControl* C = !FWinControls.empty() ? static_cast<TControl*>(FWinControls.back()) : FControls.back();
    RemoveControl(C);
    delete C;
  }
  DestroyHandle();
}

TControl* TWinControl::Controls(int Index) const {
  int N = static_cast<int>(FControls.size());
  if (Index < 0 || Index >= ControlCount()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  // Window-less controls come first, then windowed ones. Example: 2 of the first kind and 3 of the
  // second: index 3 is FWinControls[1].
  return Index < N ? FControls[Index] : FWinControls[Index - N];
}

bool TWinControl::ContainsControl(TControl* Control) const {
  for (TControl* C = Control; C; C = C->Parent())
    if (C == this) return true;
  return false;
}

TControl* TWinControl::ControlAtPos(const TPoint& P, bool AllowDisabled) const {
  auto Hit = [&](TControl* C) {
    // P is in this control's client coordinates; the hit test gets it relative to the child.
    return C->Visible() && (AllowDisabled || C->Enabled()) && PtInRect(C->BoundsRect(), P) &&
           C->Perform(CM_HITTEST, 0, MakeLParam(P.X - C->Left(), P.Y - C->Top())) != 0;
  };
  // Windowed children are checked before window-less ones, each list from its last, topmost entry.
  for (auto It = FWinControls.rbegin(); It != FWinControls.rend(); ++It)
    if (Hit(*It)) return *It;
  for (auto It = FControls.rbegin(); It != FControls.rend(); ++It)
    if (Hit(*It)) return *It;
  return nullptr;
}

TControl* TWinControl::FindChildControl(const std::string& AName) const {
  for (int i = 0; i < ControlCount(); ++i)
    if (SameText(Controls(i)->Name(), AName)) return Controls(i);
  return nullptr;
}

void TWinControl::Insert(TControl* AControl) {
  if (auto* W = dynamic_cast<TWinControl*>(AControl)) {
    FWinControls.push_back(W);
    // Only windowed controls enter the tab list, at its end.
    FTabList.push_back(W);
  } else {
    FControls.push_back(AControl);
  }
  AControl->FParent = this;
}

void TWinControl::Remove(TControl* AControl) {
  if (auto* W = dynamic_cast<TWinControl*>(AControl)) {
    std::erase(FWinControls, W);
    std::erase(FTabList, W);
  } else {
    std::erase(FControls, AControl);
  }
  AControl->FParent = nullptr;
}

void TWinControl::InsertControl(TControl* AControl) {
  Insert(AControl);
  // The parent's color, font and hint flag are pulled unless the child is being read.
  if (!AControl->FControlState.Contains(csReadingState)) {
    AControl->Perform(CM_PARENTCOLORCHANGED);
    AControl->Perform(CM_PARENTFONTCHANGED);
    AControl->Perform(CM_PARENTSHOWHINTCHANGED);
  }
  // Runs after the insert, so the anchor snapshot holds the new parent's client size.
  AControl->UpdateAnchorRules();
  // A widget is made only when the parent already has one; otherwise CreateHandle makes it later.
  if (HandleAllocated()) {
    AControl->CreateWidget();
    RestackWidgets();
  }
  AlignControl(AControl);
  // WParam is the control, and LParam is 1 for inserting, 0 for removing.
  Perform(CM_CONTROLCHANGE, reinterpret_cast<intptr_t>(AControl), 1);
}

void TWinControl::RemoveControl(TControl* AControl) {
  // A control that is not this one's child is ignored.
  if (AControl->FParent != this) return;
  Perform(CM_CONTROLCHANGE, reinterpret_cast<intptr_t>(AControl), 0);
  if (auto* W = dynamic_cast<TWinControl*>(AControl))
    if (TCustomForm* Form = GetParentForm(this)) Form->DefocusControl(W, true);
  // Capture is dropped when the removed control or anything inside it held it.
  if (GCaptureControl && (GCaptureControl == AControl ||
                          (dynamic_cast<TWinControl*>(AControl) &&
                           static_cast<TWinControl*>(AControl)->ContainsControl(GCaptureControl))))
    GCaptureControl = nullptr;
  AControl->DestroyWidget();
  Remove(AControl);
  // No realign while this control itself is being destroyed.
  if (!ComponentState().Contains(csDestroying)) Realign();
}

void TWinControl::Broadcast(TMessage& Message) {
  for (int i = 0; i < ControlCount(); ++i) {
    Controls(i)->WndProc(Message);
    // Stops at the first control that sets a result; NotifyControls always reaches every child.
    if (Message.Result != 0) return;
  }
}

void TWinControl::NotifyControls(unsigned Msg) {
  TMessage M{Msg, 0, 0, 0};
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->WndProc(M);
}

void TWinControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (int i = 0; i < ControlCount(); ++i)
    if (Controls(i)->Owner() == Root) Proc(Controls(i));
}

void TWinControl::SetChildOrder(TComponent* Child, int Order) {
  auto Move = [Order](auto& List, auto* Item) {
    auto It = std::find(List.begin(), List.end(), Item);
    if (It == List.end()) return;
    List.erase(It);
    // The position is clamped. Example: [A,B,C] with C moved to 0 gives [C,A,B]; order 9 puts it
    // last.
    int N = std::clamp(Order, 0, static_cast<int>(List.size()));
    List.insert(List.begin() + N, Item);
  };
  if (auto* W = dynamic_cast<TWinControl*>(Child)) Move(FWinControls, W);
  else if (auto* C = dynamic_cast<TControl*>(Child)) Move(FControls, C);
  RestackWidgets();
}

// --- Aligning --------------------------------------------------------------------------------------------

void TWinControl::DisableAlign() { ++FAlignLevel; }

void TWinControl::EnableAlign() {
  // Calls nest; only the outermost EnableAlign realigns, and only if aligning was asked for
  // meanwhile.
  if (--FAlignLevel == 0 && FControlState.Contains(csAlignmentNeeded) && !ComponentState().Contains(csLoading))
    Realign();
}

void TWinControl::Realign() { AlignControl(nullptr); }

void TWinControl::AlignControl(TControl* AControl) {
  if (ComponentState().Contains(csDestroying)) return;
  // While aligning is off or the control is loading, the request is only recorded.
  if (FAlignLevel != 0 || ComponentState().Contains(csLoading)) {
    FControlState.Include(csAlignmentNeeded);
    return;
  }
  {
    // Aligning is off while children move, so their RequestAlign calls only set the flag instead
    // of recursing; the flag is cleared afterwards.
    DisableAlign();
    TFinally Done([this] {
      FControlState.Exclude(csAlignmentNeeded);
      --FAlignLevel;
    });
    TRect R = GetClientRect();
    AlignControls(AControl, R);
  }
  AdjustSize();
}

void TWinControl::AdjustClientRect(TRect&) {}

void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  if (ControlCount() == 0) return;
  AdjustClientRect(Rect);
  auto Placed = [](TControl* C) { return C->Visible() || C->ComponentState().Contains(csDesigning); };
  auto InsertBefore = [](TControl* C1, TControl* C2, TAlign A) {
    switch (A) {
      case alTop: return C1->Top() < C2->Top();
      case alBottom: return C1->Top() + C1->Height() >= C2->Top() + C2->Height();
      case alLeft: return C1->Left() < C2->Left();
      case alRight: return C1->Left() + C1->Width() >= C2->Left() + C2->Width();
      default: return false;
    }
  };
  // Each alignment in turn cuts its slice from what is left. Example: client 300x200, a top
  // control 30 high and a left one 50 wide: top gets (0,0,300,30), left gets (0,30,50,170), and a
  // client control gets (50,30,250,170).
  for (TAlign A : {alTop, alBottom, alLeft, alRight, alClient}) {
    std::vector<TControl*> List;
    // The control being aligned goes first among those of its alignment; the others are placed by
    // InsertBefore from their current positions.
    if (AControl && AControl->Align() == A && Placed(AControl) && AControl->Parent() == this) List.push_back(AControl);
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* C = Controls(i);
      if (C == AControl || C->Align() != A || !Placed(C)) continue;
      size_t J = 0;
      while (J < List.size() && !InsertBefore(C, List[J], A)) ++J;
      List.insert(List.begin() + static_cast<long>(J), C);
    }
    for (TControl* C : List) {
      int NL = Rect.Left, NT = Rect.Top, NW = Rect.Width(), NH = Rect.Height();
      if (A == alLeft || A == alRight) NW = C->Width();
      if (A == alTop || A == alBottom) NH = C->Height();
      switch (A) {
        case alTop: Rect.Top += NH; break;
        case alBottom:
          Rect.Bottom -= NH;
          NT = Rect.Bottom;
          break;
        case alLeft: Rect.Left += NW; break;
        case alRight:
          Rect.Right -= NW;
          NL = Rect.Right;
          break;
        default: break;
      }
      {
        C->FAnchorMove = true;
        TFinally Done([C] { C->FAnchorMove = false; });
        C->SetBounds(NL, NT, NW, NH);
      }
      // A control that its constraints kept smaller or larger gives back the difference.
      if (C->Width() != NW || C->Height() != NH) {
        switch (A) {
          case alTop: Rect.Top -= NH - C->Height(); break;
          case alBottom: Rect.Bottom += NH - C->Height(); break;
          case alLeft: Rect.Left -= NW - C->Width(); break;
          case alRight: Rect.Right += NW - C->Width(); break;
          default: break;
        }
      }
    }
  }
  // Anchored children follow the client size.
  TRect Client = GetClientRect();
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* C = Controls(i);
    // Anchored children are handled after every alignment; AControl is skipped, as the caller is
    // positioning it.
    if (C->Align() == alNone && C != AControl) C->AnchorsChanged(Client.Width(), Client.Height());
  }
}

// The size that just holds the visible children not aligned to the client, plus the frame (width
// minus client width).
bool TWinControl::CanAutoSize(int& NewWidth, int& NewHeight) {
  if (ControlCount() == 0) return false;
  int Right = 0, Bottom = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* C = Controls(i);
    if (!C->Visible() || C->Align() == alClient) continue;
    Right = std::max(Right, C->Left() + C->Width());
    Bottom = std::max(Bottom, C->Top() + C->Height());
  }
  TRect CR = GetClientRect();
  NewWidth = Right + (Width() - CR.Width());
  NewHeight = Bottom + (Height() - CR.Height());
  return true;
}

void TWinControl::SizeChanged() {
  TRect C = GetClientRect();
  // WM_SIZE reaches WMSize, which realigns the children and then fires OnResize.
  Perform(WM_SIZE, SIZE_RESTORED, MakeLParam(C.Width(), C.Height()));
}

void TWinControl::WindowBoundsChanged(int X, int Y, int W, int H) { SetBounds(X, Y, W, H); }

void TWinControl::WMSize(TMessage&) {
  Realign();
  if (!ComponentState().Contains(csLoading)) Resize();
}

void TWinControl::ReadState(TReader* Reader) {
  DisableAlign();
  // Aligning stays off during reading; EnableAlign runs even if reading throws.
  TFinally Done([this] { EnableAlign(); });
  inherited::ReadState(Reader);
}

void TWinControl::Loaded() {
  inherited::Loaded();
  Realign();
}

// --- The handle ----------------------------------------------------------------------------------------------

QWidget* TWinControl::Handle() {
  // Handle creates the widget on demand.
  HandleNeeded();
  return Widget();
}

void TWinControl::HandleNeeded() {
  if (HandleAllocated()) return;
  // Parents come first, and a parent's CreateHandle may already have made this one.
  if (Parent()) Parent()->HandleNeeded();
  if (!HandleAllocated()) CreateHandle();
}

void TWinControl::CreateHandle() {
  if (HandleAllocated()) return;
  if (Parent() && !Parent()->HandleAllocated()) {
    Parent()->HandleNeeded();  // makes this one too
    return;
  }
  {
    // csCreating is set only while this control's own window is being made.
    FControlState.Include(csCreating);
    TFinally Done([this] { FControlState.Exclude(csCreating); });
    CreateWnd();
  }
  // Children come after this widget, which they need as their parent.
  for (TControl* C : FControls) C->CreateWidget();
  for (TWinControl* W : FWinControls) W->CreateHandle();
  RestackWidgets();
}

void TWinControl::CreateWidget() { CreateHandle(); }
void TWinControl::DestroyWidget() { DestroyHandle(); }

void TWinControl::CreateParams(TCreateParams& Params) {
  Params = TCreateParams{};
  Params.Caption = GetText();
  // Child windows clip their siblings; a control without a parent becomes a popup window.
  Params.Style = Parent() ? (WS_CHILD | WS_CLIPSIBLINGS) : WS_POPUP;
  if (!Parent() && TabStop()) Params.Style |= WS_TABSTOP;
  Params.X = Left();
  Params.Y = Top();
  Params.Width = Width();
  Params.Height = Height();
  Params.WndParent = Parent();
  Params.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
  TCreateParams Params;
  CreateParams(Params);
  CreateWindowHandle(Params);
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
  EnsureQtApplication();
  // Only a WS_CHILD control with a parent widget goes inside the parent's client widget; anything
  // else is a top-level widget.
  QWidget* W = NewWidget(Params.WndParent && Params.WndParent->Widget() && (Params.Style & WS_CHILD)
                             ? Params.WndParent->ClientWidget()
                             : nullptr);
  if (!(Params.Style & WS_CHILD)) {
    // A window of its own: its frame from the style bits.
    Qt::WindowFlags F = (Params.ExStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : Qt::Window;
    if (!(Params.Style & WS_CAPTION)) {
      F |= Qt::FramelessWindowHint;
    } else {
      F |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
      if (Params.Style & WS_SYSMENU) F |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      if (Params.Style & WS_MINIMIZEBOX) F |= Qt::WindowMinimizeButtonHint;
      // A maximize button needs a sizable frame as well.
      if ((Params.Style & WS_MAXIMIZEBOX) && (Params.Style & WS_THICKFRAME)) F |= Qt::WindowMaximizeButtonHint;
    }
    // A tool window without a caption (a hint, a drop-down) leaves the focus where it is.
    if ((Params.ExStyle & WS_EX_TOOLWINDOW) && !(Params.Style & WS_CAPTION)) F |= Qt::WindowDoesNotAcceptFocus;
    if (Params.ExStyle & WS_EX_TOPMOST) F |= Qt::WindowStaysOnTopHint;
    // With a parent, the window gets the parent's top-level window as its Qt parent together with
    // the flags.
    if (Params.WndParent && Params.WndParent->Widget()) W->setParent(Params.WndParent->Widget()->window(), F);
    else W->setWindowFlags(F);
    W->setWindowTitle(ToQString(Params.Caption));
  }
  SetWidget(W);
  RegisterWidgetControl(W, this);
  UpdateWidgetState();
  // A region or drop acceptance set before the widget existed is applied now.
  if (FWindowRegion) W->setMask(FWindowRegion->QtRegion());
  if (FAcceptDropFiles) W->setAcceptDrops(true);
}

void TWinControl::UpdateWidgetState() {
  inherited::UpdateWidgetState();
  if (QWidget* W = Widget()) {
    W->setFont(Font()->QtFont());
    if (W->isWindow()) W->setWindowTitle(ToQString(GetText()));
  }
}


void TWinControl::DestroyHandle() {
  if (!HandleAllocated()) return;
  // Children are destroyed before this control's own widget.
  FControlState.Include(csDestroyingHandle);
  for (TWinControl* W : FWinControls) W->DestroyHandle();
  for (TControl* C : FControls) C->DestroyWidget();
  DestroyWnd();
  FControlState.Exclude(csDestroyingHandle);
}

void TWinControl::DestroyWnd() { DestroyWindowHandle(); }

void TWinControl::DestroyWindowHandle() { TControl::DestroyWidget(); }

void TWinControl::RecreateWnd() {
  if (!HandleAllocated()) return;
  // A top-level window that was shown is shown again; child widgets get their visibility back from
  // UpdateWidgetState.
  bool WasShown = Widget()->isWindow() && Widget()->isVisible();
  DestroyHandle();
  CreateHandle();
  if (WasShown && Widget()) Widget()->show();
}

void TWinControl::CMRecreateWnd(TMessage&) { RecreateWnd(); }

void TWinControl::RestackWidgets() {
  // Window-less controls lie under the windowed ones, each in list order.
  for (TControl* C : FControls)
    if (C->Widget()) C->Widget()->raise();
  for (TWinControl* W : FWinControls)
    if (W->Widget() && !W->Widget()->isWindow()) W->Widget()->raise();
}

void TWinControl::SetWindowRegion(const TRegion* Region) {
  FWindowRegion = Region ? std::make_unique<TRegion>(*Region) : nullptr;
  if (QWidget* W = Widget()) {
    if (FWindowRegion) W->setMask(FWindowRegion->QtRegion());
    else W->clearMask();
  }
}

void TWinControl::SetAcceptsDropFiles(bool Value) {
  FAcceptDropFiles = Value;
  if (QWidget* W = Widget()) W->setAcceptDrops(Value);
}

void TWinControl::DispatchDrop(const TDropFiles& Drop) {
  // Drop's address is valid only while the message is handled.
  Perform(WM_DROPFILES, reinterpret_cast<intptr_t>(&Drop));
}

void TWinControl::WMDropFiles(TMessage&) {}

// --- Painting --------------------------------------------------------------------------------------------------

void TWinControl::PaintControl(TCanvas* ACanvas) {
  // csOpaque controls skip the background fill.
  if (!FControlStyle.Contains(csOpaque)) Perform(WM_ERASEBKGND, reinterpret_cast<intptr_t>(ACanvas));
  Perform(WM_PAINT, reinterpret_cast<intptr_t>(ACanvas));
}

void TWinControl::WMEraseBkgnd(TMessage& Message) {
  auto* DC = reinterpret_cast<TCanvas*>(Message.WParam);
  if (!DC) return;
  DC->Brush()->Assign(FBrush.get());
  // Fills the client rect with the control's brush; a result of 1 marks the background as erased.
  DC->FillRect(GetClientRect());
  Message.Result = 1;
}

void TWinControl::WMPaint(TMessage& Message) {
  if (auto* DC = reinterpret_cast<TCanvas*>(Message.WParam)) PaintWindow(DC);
}

void TWinControl::PaintWindow(HDC) {}

// Sets or clears csPaintCopy on this control and everything below it.
void TWinControl::SetPaintCopy(bool On) {
  if (On) FControlState.Include(csPaintCopy);
  else FControlState.Exclude(csPaintCopy);
  for (TControl* C : FControls) {
    TControlState S = C->ControlState();
    if (On) S.Include(csPaintCopy);
    else S.Exclude(csPaintCopy);
    C->SetControlState(S);
  }
  for (TWinControl* W : FWinControls) W->SetPaintCopy(On);
}

void TWinControl::PaintTo(TCanvas* Canvas, int X, int Y) {
  if (!Canvas) return;
  HandleNeeded();
  QPainter* P = Canvas->Painter();
  if (!P || !Widget()) return;
  // RecordCall notes the call on the canvas before painting.
  Canvas->RecordCall("PaintTo", ClassName() + " \"" + Name() + "\", " + std::to_string(X) + ", " + std::to_string(Y));
  SetPaintCopy(true);
  TFinally Done([this] { SetPaintCopy(false); });
  // The widget and its children are drawn into the canvas's painter at X,Y, with paint-copy on
  // until the end, even on throw.
  Widget()->render(P, QPoint(X, Y), QRegion(), QWidget::DrawChildren);
}

// --- Messages ----------------------------------------------------------------------------------------------------

void TWinControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SIZE: WMSize(Message); break;
    case WM_SETFOCUS: WMSetFocus(Message); break;
    case WM_KILLFOCUS: WMKillFocus(Message); break;
    case WM_ERASEBKGND: WMEraseBkgnd(Message); break;
    case WM_PAINT: WMPaint(Message); break;
    case WM_GETDLGCODE: WMGetDlgCode(Message); break;
    case WM_DROPFILES: WMDropFiles(Message); break;
    case CM_ENTER: CMEnter(Message); break;
    case CM_EXIT: CMExit(Message); break;
    case CM_DIALOGKEY: CMDialogKey(Message); break;
    case CM_DIALOGCHAR: CMDialogChar(Message); break;
    case CM_RECREATEWND: CMRecreateWnd(Message); break;
    // A hint change is passed on to the children that take ShowHint from their parent.
    case CM_SHOWHINTCHANGED: NotifyControls(CM_PARENTSHOWHINTCHANGED); break;
    case CM_FOCUSCHANGED: Broadcast(Message); break;
    default: inherited::WndProc(Message); break;
  }
}

void TWinControl::WMSetFocus(TMessage&) {}
void TWinControl::WMKillFocus(TMessage&) {}
// The base control wants no special keys, so DispatchKey hands Tab, arrows, Enter and Escape to
// the form.
void TWinControl::WMGetDlgCode(TMessage& Message) { Message.Result = 0; }
void TWinControl::CMEnter(TMessage&) { DoEnter(); }
void TWinControl::CMExit(TMessage&) { DoExit(); }
void TWinControl::CMDialogKey(TMessage& Message) { Broadcast(Message); }
void TWinControl::CMDialogChar(TMessage& Message) { Broadcast(Message); }

void TWinControl::CMColorChanged(TMessage& Message) {
  FBrush->SetColor(Color());
  NotifyControls(CM_PARENTCOLORCHANGED);
  inherited::CMColorChanged(Message);
}

void TWinControl::CMFontChanged(TMessage& Message) {
  if (QWidget* W = Widget()) W->setFont(Font()->QtFont());
  NotifyControls(CM_PARENTFONTCHANGED);
  inherited::CMFontChanged(Message);
}

void TWinControl::CMEnabledChanged(TMessage& Message) {
  if (!Enabled())
    if (TCustomForm* Form = GetParentForm(this)) Form->DefocusControl(this, false);
  inherited::CMEnabledChanged(Message);
}

void TWinControl::CMVisibleChanged(TMessage& Message) {
  // Hiding the form itself keeps its focused control.
  if (!Visible())
    if (TCustomForm* Form = GetParentForm(this); Form && Form != this) Form->DefocusControl(this, false);
  inherited::CMVisibleChanged(Message);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

// --- Focus ------------------------------------------------------------------------------------------------------------

int TWinControl::TabOrder() const {
  // -1 when there is no parent or the control is not in its tab list.
  if (!Parent()) return -1;
  const auto& L = Parent()->FTabList;
  auto It = std::find(L.begin(), L.end(), this);
  return It == L.end() ? -1 : static_cast<int>(It - L.begin());
}

void TWinControl::SetTabOrder(int Value) {
  if (!Parent()) return;
  auto& L = Parent()->FTabList;
  auto It = std::find(L.begin(), L.end(), this);
  if (It == L.end()) return;
  L.erase(It);
  // Clamped. Example: tab list [A,B,C] with A set to 5 gives [B,C,A].
  int N = std::clamp(Value, 0, static_cast<int>(L.size()));
  L.insert(L.begin() + N, this);
}

void TWinControl::SetTabStop(bool Value) {
  if (FTabStop == Value) return;
  FTabStop = Value;
  Perform(CM_TABSTOPCHANGED);
}

bool TWinControl::CanFocus() const {
  TCustomForm* Form = GetParentForm(this);
  if (!Form) return false;
  // Every control from this one up to the form, not including it, must be visible and enabled;
  // without a form nothing can focus.
  for (const TControl* C = this; C != Form; C = C->Parent()) {
    if (!C || !C->Visible() || !C->Enabled()) return false;
  }
  return true;
}

bool TWinControl::Focused() const {
  TCustomForm* Form = GetParentForm(this);
  return Form && Form->Active() && Form->FocusedControl() == this;
}

void TWinControl::SetFocus() {
  if (TCustomForm* Form = GetParentForm(this)) {
    Form->FocusControl(this);
    return;
  }
  // Throws when the control is not on a form.
  throw EInvalidOperation("Control '" + Name() + "' has no parent window");
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) const {
  // Depth-first: each windowed child is followed by its own tab list.
  for (TWinControl* W : FTabList) {
    List.push_back(W);
    W->GetTabOrderList(List);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) const {
  std::vector<TWinControl*> List;
  GetTabOrderList(List);
  if (List.empty()) return nullptr;
  int N = static_cast<int>(List.size());
  auto It = std::find(List.begin(), List.end(), CurControl);
  // Circular search. A CurControl that is not in the list starts at the end (forward) or the start
  // (back), so the first step lands on the first or the last entry. Example: 4 entries, forward:
  // Start 3, first candidate 0.
  int Start = It == List.end() ? (GoForward ? N - 1 : 0) : static_cast<int>(It - List.begin());
  int I = Start;
  do {
    if (GoForward) {
      if (++I == N) I = 0;
    } else {
      if (I == 0) I = N;
      --I;
    }
    TWinControl* C = List[I];
    if (C != CurControl && C->CanFocus() && (!CheckTabStop || C->TabStop()) && (!CheckParent || C->Parent() == this))
      return C;
  } while (I != Start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  // Checking tab stops searches the whole tree; without it only direct children count.
  if (TWinControl* Next = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop)) Next->SetFocus();
}

void TWinControl::SelectFirst() {
  TCustomForm* Form = GetParentForm(this);
  if (TWinControl* C = FindNextControl(nullptr, true, true, false)) {
    // Through the form when there is one, else focused directly.
    if (Form) Form->SetActiveControl(C);
    else C->SetFocus();
  }
}

// --- Keys --------------------------------------------------------------------------------------------------------------

bool TWinControl::DispatchKey(bool Down, uint16_t Key, char& Char, TShiftState Shift) {
  TCustomForm* Form = GetParentForm(this);
  if (!Down) {
    uint16_t K = Key;
    // A released key only goes through DoKeyUp; menus and dialog keys act on the press.
    return DoKeyUp(K, Shift);
  }
  // Menu short-cuts come first: the pop-up menus of the control and its
  // parents, then the form's menu.
  for (TControl* C = this; C; C = C->Parent())
    if (C->PopupMenu() && C->PopupMenu()->IsShortCut(Key, Shift)) return true;
  if (Form && Form->IsShortCut(Key, Shift)) return true;
  // Keys the control does not keep for itself belong to the dialog.
  unsigned Mask = 0;
  switch (Key) {
    case VK_TAB: Mask = DLGC_WANTTAB; break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: Mask = DLGC_WANTARROWS; break;
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL: Mask = DLGC_WANTALLKEYS; break;
    default: break;
  }
  // Example: Tab in a control whose dialog code lacks DLGC_WANTTAB, and which gives 0 for
  // CM_WANTSPECIALKEY, goes to the form as CM_DIALOGKEY; a non-zero answer uses the key up.
  if (Mask != 0 && Perform(CM_WANTSPECIALKEY, Key) == 0 &&
      (static_cast<unsigned>(Perform(WM_GETDLGCODE)) & (Mask | DLGC_WANTALLKEYS)) == 0 && Form &&
      Form->Perform(CM_DIALOGKEY, Key, static_cast<intptr_t>(Shift.Bits())) != 0)
    return true;
  uint16_t K = Key;
  if (K != 0 && DoKeyDown(K, Shift)) {
    // A key used up by KeyDown types no character.
    Char = 0;
    return true;
  }
  if (Char == 0) return false;
  // Accelerators: with Alt always, else when the control does not take characters.
  bool Alt = Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl);
  if (Form && (Alt || (static_cast<unsigned>(Perform(WM_GETDLGCODE)) & DLGC_WANTCHARS) == 0) &&
      Form->Perform(CM_DIALOGCHAR, static_cast<unsigned char>(Char), static_cast<intptr_t>(Shift.Bits())) != 0) {
    Char = 0;
    return true;
  }
  // An Alt character that no accelerator took is not typed.
  if (Alt) return false;
  return DoKeyPress(Char);
}

bool TWinControl::DoKeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomForm* Form = GetParentForm(this);
  // With KeyPreview the form sees the key first. A handler clears Key to use it up, and Key == 0
  // is the result.
  if (Form && Form != this && Form->KeyPreview() && Form->DoKeyDown(Key, Shift)) return true;
  if (!FControlStyle.Contains(csNoStdEvents)) KeyDown(Key, Shift);
  return Key == 0;
}

bool TWinControl::DoKeyUp(uint16_t& Key, TShiftState Shift) {
  TCustomForm* Form = GetParentForm(this);
  if (Form && Form != this && Form->KeyPreview() && Form->DoKeyUp(Key, Shift)) return true;
  if (!FControlStyle.Contains(csNoStdEvents)) KeyUp(Key, Shift);
  return Key == 0;
}

bool TWinControl::DoKeyPress(char& Key) {
  TCustomForm* Form = GetParentForm(this);
  if (Form && Form != this && Form->KeyPreview() && Form->DoKeyPress(Key)) return true;
  if (!FControlStyle.Contains(csNoStdEvents)) KeyPress(Key);
  return Key == 0;
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::DispatchFocus(bool In) {
  // Focus-out is ignored; the form learns of the change from the control that gains focus.
  if (!In) return;  // the control that gets the focus reports it
  if (TCustomForm* Form = GetParentForm(this); Form && Form != this) Form->SetFocusedControl(this);
}

// --- TControlCanvas, TGraphicControl, TCustomControl ------------------------------------------------------------------

VX_CLASS_IMPL(TControlCanvas) {}

void TControlCanvas::PaintOn(HDC DC, const std::function<void()>& Paint) {
  // The canvas is locked and borrows the painter; both are given back even if Paint throws.
  Lock();
  SetPainter(DC->Painter());
  TFinally Done([this] {
    SetPainter(nullptr);
    Unlock();
  });
  Paint();
}

TSize TControlCanvas::DeviceSize() const {
  // Without a control the size is empty.
  if (!FControl) return {};
  return {FControl->Width(), FControl->Height()};
}

VX_CLASS_IMPL(TGraphicControl) {}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), FCanvas(std::make_unique<TControlCanvas>()) {
  FCanvas->SetControl(this);
}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::PaintControl(TCanvas* ACanvas) {
  // The canvas passed in lends its painter to this control's own canvas for Paint.
  FCanvas->PaintOn(ACanvas, [this] { Paint(); });
}

VX_CLASS_IMPL(TCustomControl) {}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>()) {
  FCanvas->SetControl(this);
}

TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintWindow(HDC DC) {
  // The window's paint goes through the same borrowed-painter path.
  FCanvas->PaintOn(DC, [this] { Paint(); });
}

void RegisterControlClasses() {
  RegisterClasses({TControl::StaticClass(), TWinControl::StaticClass(), TGraphicControl::StaticClass(),
                   TCustomControl::StaticClass(), TSizeConstraints::StaticClass()});
}

}  // namespace vx
