/*
 * Implements the spin button and the spin edit that holds one. The button records the half pressed
 * (FHeld) and whether the pointer is still on it (FInside). MouseDown arms the repeat timer, and
 * each tick steps only while the pointer is inside. MouseUp or a cancel disarms the timer,
 * stepping once more when the release lands on the held half. The edit wires the button's events
 * to UpClick and DownClick and keeps every value read or written within the limits through
 * CheckValue. It also filters typed characters and refits the button when its size or window
 * changes.
 */
#include "ui/Spin.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/FormatSettings.h"
#include "rtl/NumConv.h"
#include "ui/DrawUtils.h"
#include "ui/ExtCtrls.h"

namespace vx {

// --- TSpinButton ---------------------------------------------------------------------------------

VX_CLASS_IMPL(TSpinButton) {}

TSpinButton::TSpinButton(TComponent* AOwner) : TCustomControl(AOwner), FRepeat(new TTimer(this)) {
  FControlStyle.Exclude(csClickEvents);
  FControlStyle.Exclude(csDoubleClicks);  // a quick second press is another step
  SetBounds(0, 0, 20, 18);
  FRepeat->SetEnabled(false);
  FRepeat->OnTimer = [this](TObject*) { RepeatTick(); };
}

void TSpinButton::SetFocusControl(TWinControl* Value) {
  if (FFocusControl == Value) return;
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = Value;
  if (Value) Value->FreeNotification(this);
}

void TSpinButton::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

int TSpinButton::HalfAt(int X, int Y) const {
  // The upper half is the rows below Height()/2: at height 18, rows 0 to 8 give 1 and rows 9 to 17
  // give 2. Points outside give 0.
  if (X < 0 || X >= Width() || Y < 0 || Y >= Height()) return 0;
  return Y < Height() / 2 ? 1 : 2;
}

void TSpinButton::Paint() {
  const int Half = Height() / 2;
  const unsigned Inactive = Enabled() ? 0 : DFCS_INACTIVE;
  DrawFrameControl(Canvas(), Rect(0, 0, Width(), Half), DFC_SCROLL,
                   DFCS_SCROLLUP | Inactive | (PressedHalf() == 1 ? DFCS_PUSHED : 0));
  DrawFrameControl(Canvas(), Rect(0, Half, Width(), Height()), DFC_SCROLL,
                   DFCS_SCROLLDOWN | Inactive | (PressedHalf() == 2 ? DFCS_PUSHED : 0));
}

void TSpinButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  // The focus goes to the focus control if it can take it, else to the button.
  if (FFocusControl && FFocusControl->TabStop() && FFocusControl->CanFocus() && !FFocusControl->Focused())
    FFocusControl->SetFocus();
  else if (TabStop() && CanFocus() && !Focused())
    SetFocus();
  FHeld = HalfAt(X, Y);
  FInside = FHeld != 0;
  // A press outside both halves holds nothing and starts no repeats.
  if (FHeld == 0) return;
  FRepeat->SetInterval(InitRepeatPause);
  FRepeat->SetEnabled(true);
  Invalidate();
}

void TSpinButton::MouseMove(TShiftState Shift, int X, int Y) {
  inherited::MouseMove(Shift, X, Y);
  if (FHeld == 0) return;
  bool Inside = HalfAt(X, Y) == FHeld;
  if (Inside == FInside) return;
  FInside = Inside;  // off the half the repeats pause; back on, they go on
  Invalidate();
}

void TSpinButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  // The half is read before Release clears it; the last step happens only when the release is on
  // that half.
  if (Button != mbLeft || FHeld == 0) return;
  int Half = FHeld;
  bool Inside = HalfAt(X, Y) == Half;
  Release();
  if (Inside) Step(Half);
}

void TSpinButton::CMCancelMode(TMessage& Message) {
  inherited::CMCancelMode(Message);
  Release();
}

void TSpinButton::Release() {
  FRepeat->SetEnabled(false);
  if (FHeld == 0) return;
  FHeld = 0;
  FInside = false;
  Invalidate();
}

void TSpinButton::RepeatTick() {
  // After the first 400 ms tick the rest come every 100 ms. With the pointer off the half they
  // keep ticking but do not step.
  FRepeat->SetInterval(RepeatPause);
  if (FHeld != 0 && FInside) Step(FHeld);
}

void TSpinButton::Step(int Half) {
  // Half 1 fires OnUpClick, any other half fires OnDownClick; an unset event does nothing.
  TNotifyEvent& Event = Half == 1 ? OnUpClick : OnDownClick;
  if (Event) Event(this);
}

// --- TSpinEdit -----------------------------------------------------------------------------------

VX_CLASS_IMPL(TSpinEdit) {
  P.Prop("AutoSelect", &TSpinEdit::AutoSelect, &TSpinEdit::SetAutoSelect).Default(true);
  P.Prop("Color", &TSpinEdit::Color, &TSpinEdit::SetColor).Default(clWindow);
  P.Prop("Ctl3D", &TSpinEdit::Ctl3D, &TSpinEdit::SetCtl3D).Default(true);
  P.Prop("EditorEnabled", &TSpinEdit::EditorEnabled, &TSpinEdit::SetEditorEnabled).Default(true);
  P.Prop("Increment", &TSpinEdit::Increment, &TSpinEdit::SetIncrement).Default(1);
  P.Prop("MaxLength", &TSpinEdit::MaxLength, &TSpinEdit::SetMaxLength).Default(0);
  P.Prop("MaxValue", &TSpinEdit::MaxValue, &TSpinEdit::SetMaxValue).Default(0);
  P.Prop("MinValue", &TSpinEdit::MinValue, &TSpinEdit::SetMinValue).Default(0);
  P.Prop("ParentColor", &TSpinEdit::ParentColor, &TSpinEdit::SetParentColor).Default(false);
  P.Prop("ParentCtl3D", &TSpinEdit::ParentCtl3D, &TSpinEdit::SetParentCtl3D).Default(true);
  P.Prop("ReadOnly", &TSpinEdit::ReadOnly, &TSpinEdit::SetReadOnly).Default(false);
  P.Prop("TabStop", &TSpinEdit::TabStop, &TSpinEdit::SetTabStop).Default(true);
  P.Prop("Value", &TSpinEdit::Value, &TSpinEdit::SetValue);
  P.Prop("OnChange", &TSpinEdit::OnChange);
}

TSpinEdit::TSpinEdit(TComponent* AOwner) : TCustomEdit(AOwner), FButton(new TSpinButton(this)) {
  FButton->SetBounds(0, 0, ButtonWidth, 17);
  FButton->SetParent(this);
  FButton->SetFocusControl(this);
  FButton->OnUpClick = [this](TObject* Sender) { UpClick(Sender); };
  FButton->OnDownClick = [this](TObject* Sender) { DownClick(Sender); };
  SetText("0");
  UpdateButtonBounds();
}

int TSpinEdit::CheckValue(int Value) const {
  // Equal limits mean none, so with both at 0 any value passes. With limits 1 and 10, a value of 0
  // gives 1 and 12 gives 10.
  if (FMaxValue == FMinValue) return Value;
  if (Value < FMinValue) return FMinValue;
  if (Value > FMaxValue) return FMaxValue;
  return Value;
}

int TSpinEdit::Value() const {
  int V = 0;
  // A text that is not a whole number reads as MinValue.
  if (!TryStrToInt(Text(), V)) V = FMinValue;
  return CheckValue(V);
}

void TSpinEdit::SetValue(int Value) { SetText(std::to_string(CheckValue(Value))); }

void TSpinEdit::UpClick(TObject*) {
  // The sum is taken in 64 bits and clamped to the int range before CheckValue, so stepping past
  // INT_MAX stops there instead of wrapping.
  if (ReadOnly()) MessageBeep();
  else SetValue(static_cast<int>(std::clamp<int64_t>(int64_t{Value()} + FIncrement, INT_MIN, INT_MAX)));
}

void TSpinEdit::DownClick(TObject*) {
  if (ReadOnly()) MessageBeep();
  else SetValue(static_cast<int>(std::clamp<int64_t>(int64_t{Value()} - FIncrement, INT_MIN, INT_MAX)));
}

void TSpinEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  // Up and Down step the value and are used up (Key 0) before the inherited handling sees them.
  // With the editor disabled, Delete is swallowed too.
  if (Key == VK_UP) {
    UpClick(this);
    Key = 0;
  } else if (Key == VK_DOWN) {
    DownClick(this);
    Key = 0;
  } else if (Key == VK_DELETE && !FEditorEnabled) {
    Key = 0;
  }
  inherited::KeyDown(Key, Shift);
}

bool TSpinEdit::IsValidChar(char Key) const {
  const auto Code = static_cast<unsigned char>(Key);
  // Digits, signs, the decimal separator and control characters other than Enter pass. With the
  // editor disabled, printable characters and Backspace are refused as well.
  bool Valid = Key == FormatSettings().DecimalSeparator || Key == '+' || Key == '-' || (Key >= '0' && Key <= '9') ||
               (Code < 32 && Key != '\r');
  if (!FEditorEnabled && Valid && (Code >= 32 || Key == '\b')) Valid = false;
  return Valid;
}

void TSpinEdit::KeyPress(char& Key) {
  if (!IsValidChar(Key)) {
    Key = 0;
    MessageBeep();
  }
  // A refused character is zeroed, so the inherited handling never sees it.
  if (Key != 0) inherited::KeyPress(Key);
}

void TSpinEdit::CMExit(TMessage& Message) {
  inherited::CMExit(Message);
  int Typed = 0;
  // Only an unreadable or out-of-range text is rewritten. With limits 1 to 10, a typed 15 becomes
  // 10 and letters become 1.
  if (!TryStrToInt(Text(), Typed) || CheckValue(Typed) != Typed) SetValue(Value());
}

void TSpinEdit::CMEnabledChanged(TMessage& Message) {
  inherited::CMEnabledChanged(Message);
  FButton->SetEnabled(Enabled());
}

void TSpinEdit::WMPaste(TMessage& Message) {
  if (FEditorEnabled && !ReadOnly()) inherited::WMPaste(Message);
}

void TSpinEdit::WMCut(TMessage& Message) {
  if (FEditorEnabled && !ReadOnly()) inherited::WMCut(Message);
}

void TSpinEdit::WMSize(TMessage& Message) {
  inherited::WMSize(Message);
  UpdateButtonBounds();
}

void TSpinEdit::CreateWnd() {
  inherited::CreateWnd();
  UpdateButtonBounds();
}

// The buttons at the right end inside the border; the text stays clear of them.
void TSpinEdit::UpdateButtonBounds() {
  const int W = FButton->Width();
  // With a 3D single border the button sits 5 pixels in from the right and is 5 pixels shorter
  // than the edit. Otherwise it sits at the right edge, 1 pixel down and 3 pixels shorter. A 121
  // by 21 edit gets x 101 and height 16 in the first case.
  if (Ctl3D() && BorderStyle() == bsSingle) FButton->SetBounds(Width() - W - 5, 0, W, Height() - 5);
  else FButton->SetBounds(Width() - W, 1, W, Height() - 3);
  // The edit rectangle stops the button's width plus 2 short of the client's right, so typed text
  // never runs under the buttons. TCustomEdit turns the rectangle into margins.
  TRect R = Rect(0, 0, ClientWidth() - W - 2, ClientHeight() + 1);
  Perform(EM_SETRECTNP, 0, reinterpret_cast<intptr_t>(&R));
}

void RegisterSpinClasses() { RegisterClasses({TSpinButton::StaticClass(), TSpinEdit::StaticClass()}); }

}  // namespace vx
