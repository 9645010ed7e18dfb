// The calculator: TVxCalculator, a keypad panel over the calculator's
// arithmetic (pagell/VxCalcEngine.h) with a display text; its keys
// TCalcButton; TLocCalculator, the calculator inside a drop-down, whose keys
// work while the focus stays in the edit; and TPopupCalculator, the drop-down
// window of the calculator edit (pagell/ui/VxCurrEdit.h).
//
// Keys of the keypad (21 x 21 pixels): the digits, "±" (sign), the decimal
// separator, "/", "*", "-", "+", "=", "<-" (backspace) and "C". Square root
// ("Q"), "%" and the reciprocal ("R") are reached from the keyboard.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "pagell/VxCalcEngine.h"
#include "ui/Buttons.h"
#include "ui/ExtCtrls.h"
#include "controls/VxToolEdit.h"

namespace vx {

class TVxCalculator;

// A key of the keypad: its kind K (1 to 22) and Tag K - 1.
class TCalcButton : public TSpeedButton {
  VX_CLASS(TCalcButton, TSpeedButton)

 public:
  TCalcButton(TComponent* AOwner, int Kind);
  int Kind() const { return FKind; }
  // The key it types ("0".."9", "_", the decimal separator, "/", "*", "-",
  // "+", "=", backspace, "C").
  char KeyChar() const;
  void Click() override;

 private:
  int FKind;
};

class TVxCalculator : public TPanel {
  VX_CLASS(TVxCalculator, TPanel)

 public:
  explicit TVxCalculator(TComponent* AOwner);
  ~TVxCalculator() override;

  TVxCalcEngine& Engine() { return FEngine; }
  const std::string& Display() const { return FEngine.Display(); }
  TCalcState Status() const { return FEngine.Status(); }
  int Precision() const { return FEngine.Precision(); }
  void SetPrecision(int Value) { FEngine.SetPrecision(Value); }
  bool BeepOnError() const { return FEngine.BeepOnError(); }
  void SetBeepOnError(bool Value) { FEngine.SetBeepOnError(Value); }
  double DisplayValue() const { return FEngine.DisplayValue(); }
  void SetDisplayValue(double Value) { FEngine.SetDisplayValue(Value); }

  // One key, as the engine takes it (OnCalcKey may change it first).
  void CalcKey(char Key);
  // A key typed into the calculator: the key's button is clicked when it has
  // one, else the key goes to CalcKey.
  void KeyTyped(char Key);
  TCalcButton* Buttons(int Kind) const { return FButtons[Kind - 1]; }

  TNotifyEvent OnDisplayChange;
  TNotifyEvent OnResult;
  TNotifyEvent OnError;
  TNotifyEvent OnValueChange;
  Event<void(TObject* Sender, char& Key)> OnCalcKey;

 protected:
  virtual void DisplayChanged();

 private:
  TVxCalcEngine FEngine;
  TCalcButton* FButtons[22] = {};
};

// The calculator of the drop-down: a control that is disabled and takes no
// focus, whose keys still work (the window stays enabled).
class TLocCalculator : public TVxCalculator {
  VX_CLASS(TLocCalculator, TVxCalculator)

 public:
  explicit TLocCalculator(TComponent* AOwner);
};

class TPopupCalculator : public TVxPopupWindow {
  VX_CLASS(TPopupCalculator, TVxPopupWindow)

 public:
  explicit TPopupCalculator(TComponent* AOwner);
  TLocCalculator* Calculator() const { return FCalculator; }

  // The display's number (shown again in the general format); 0 with a
  // beep in the error state.
  Variant GetValue() override;
  // Null, an empty text or anything that is no number shows 0; a result is
  // shown (the next digit starts a number).
  void SetValue(const Variant& Value) override;
  std::string GetPopupText() override;
  // A key typed into the edit while the drop-down shows.
  void KeyTyped(char Key) { FCalculator->KeyTyped(Key); }
  // The edit shows the display while the drop-down is open.
  void InvalidateEditText();

 private:
  TLocCalculator* FCalculator;
};

}  // namespace vx
