// The spin edit (the class library's Spin unit): TSpinEdit, an edit of a
// whole number with a pair of up and down buttons (TSpinButton) at its right
// end.
//
// - Value is the text read as a whole number, MinValue when it is none, and
//   always within MinValue .. MaxValue (no limits while the two are equal).
//   Setting Value writes the number kept within the limits; leaving the edit
//   puts a text that is out of range or no number right.
// - The buttons, Up and Down step the value by Increment; a read-only edit
//   beeps instead. A button held down repeats its step after 400 ms, then
//   every 100 ms while the pointer stays on it, and steps once more when it
//   is released on it.
// - Only digits, signs and the decimal separator can be typed (others beep);
//   with EditorEnabled false nothing can be typed, deleted, cut or pasted,
//   while the buttons and keys still step.
//
// Main thread only.
#pragma once

#include "ui/StdCtrls.h"

namespace vx {

class TTimer;

// Two buttons, up over down, that click on release and repeat while held.
// A press moves the focus to FocusControl (when it can take it).
class TSpinButton : public TCustomControl {
  VX_CLASS(TSpinButton, TCustomControl)

 public:
  // The repeat's first pause and the pause between repeats.
  static constexpr unsigned InitRepeatPause = 400;
  static constexpr unsigned RepeatPause = 100;

  explicit TSpinButton(TComponent* AOwner);

  TWinControl* FocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* Value);
  // The half shown pressed: 0 none, 1 up, 2 down.
  int PressedHalf() const { return FInside ? FHeld : 0; }

  TNotifyEvent OnUpClick;
  TNotifyEvent OnDownClick;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void CMCancelMode(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // 1 for the upper half, 2 for the lower one, 0 outside.
  int HalfAt(int X, int Y) const;
  void Step(int Half);
  void RepeatTick();
  void Release();
  TTimer* FRepeat;
  TWinControl* FFocusControl = nullptr;
  int FHeld = 0;
  bool FInside = false;
};

class TSpinEdit : public TCustomEdit {
  VX_CLASS(TSpinEdit, TCustomEdit)

 public:
  static constexpr int ButtonWidth = 15;

  explicit TSpinEdit(TComponent* AOwner);

  int MinValue() const { return FMinValue; }
  void SetMinValue(int Value) { FMinValue = Value; }
  int MaxValue() const { return FMaxValue; }
  void SetMaxValue(int Value) { FMaxValue = Value; }
  int Increment() const { return FIncrement; }
  void SetIncrement(int Value) { FIncrement = Value; }
  bool EditorEnabled() const { return FEditorEnabled; }
  void SetEditorEnabled(bool Value) { FEditorEnabled = Value; }
  int Value() const;
  void SetValue(int Value);
  TSpinButton* Button() const { return FButton; }

 protected:
  // Value + Increment and Value - Increment; a beep when read-only.
  virtual void UpClick(TObject* Sender);
  virtual void DownClick(TObject* Sender);
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void CMExit(TMessage& Message) override;
  void CMEnabledChanged(TMessage& Message) override;
  void WMPaste(TMessage& Message) override;
  void WMCut(TMessage& Message) override;
  void WMSize(TMessage& Message) override;
  void CreateWnd() override;

 private:
  int CheckValue(int Value) const;
  bool IsValidChar(char Key) const;
  void UpdateButtonBounds();
  TSpinButton* FButton;
  int FMinValue = 0;
  int FMaxValue = 0;
  int FIncrement = 1;
  bool FEditorEnabled = true;
};

void RegisterSpinClasses();

}  // namespace vx
