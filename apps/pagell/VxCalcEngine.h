// TVxCalcEngine: the arithmetic of the calculator that the calculator edit
// drops down (and of the calculator panel): a display text, the pending
// operation with its operand, and the keys typed. The panel, its buttons and
// the drop-down window sit on top and pass their keys to CalcKey; what the
// engine cannot do itself (the clipboard, a beep) goes through its events.
//
// Keys: the digits, the decimal separator ("," and "." too), "+", "-", "*",
// "/", "=" and Enter (13) compute; "%" takes a percentage of the operand;
// "Q" the square root, "R" the reciprocal, "_" changes the sign; Backspace
// (8) removes the last character; "C" and Esc (27) clear; Ctrl+C (3) and
// Ctrl+V (22) copy and paste the display. Letters count in either case. A
// number takes at most Precision digits (a leading "-" not counted). Division
// by 0, the root of a negative number, the reciprocal of 0 and a result
// beyond the range of numbers are errors: the display shows "Számolási hiba"
// (message 410) and every key but "C" and Esc is ignored until one clears it.
//
// Main thread only.
#pragma once

#include <string>

#include "rtl/Event.h"

namespace vx {

// The engine's state: a result is shown (the next digit starts a number), a
// number is being typed, or an error is shown.
enum TCalcState { csFirst = 0, csValid = 1, csError = 2 };

class TVxCalcEngine {
 public:
  // Keys with a code of their own.
  static constexpr char KeyCopy = 3;
  static constexpr char KeyBackspace = 8;
  static constexpr char KeyEnter = 13;
  static constexpr char KeyPaste = 22;
  static constexpr char KeyEscape = 27;

  // The display changed (a linked display control takes the text).
  Event<void()> OnDisplayChange;
  // "=", Enter or "%" ended a computation.
  Event<void()> OnResult;
  // A key before it is handled, upper-cased; the handler may change it (0: ignore).
  Event<void(char& Key)> OnCalcKey;
  // An error went to the display.
  Event<void()> OnError;
  // SetDisplayValue changed the display.
  Event<void()> OnValueChange;
  // A key was refused or an error shown, while BeepOnError is set.
  Event<void()> OnBeep;
  // Ctrl+C: the display's text for the clipboard.
  Event<void(const std::string& Text)> OnCopy;
  // Ctrl+V: the clipboard's text; false when it holds none.
  Event<bool(std::string& Text)> OnPaste;

  // Handles one key.
  void CalcKey(char Key);

  const std::string& Display() const { return FDisplay; }
  TCalcState Status() const { return FStatus; }
  void SetStatus(TCalcState Value) { FStatus = Value; }
  double Operand() const { return FOperand; }
  char Operator() const { return FOperator; }
  void SetOperator(char Value) { FOperator = Value; }
  // Significant digits of a number (at least 2 count); 15 in the drop-down.
  int Precision() const { return FPrecision; }
  void SetPrecision(int Value) { FPrecision = Value; }
  bool BeepOnError() const { return FBeepOnError; }
  void SetBeepOnError(bool Value) { FBeepOnError = Value; }

  // The number shown: 0 in the error state.
  double DisplayValue() const;
  // Shows Text (OnDisplayChange when it differs).
  void SetDisplay(const std::string& Text);
  // Shows a number in the general format with Precision significant digits
  // (OnValueChange when the display changes); a value beyond the range of
  // numbers is an error.
  void SetDisplayValue(double Value);
  // Shows the error.
  void Error();

 private:
  void StartEntry();
  void Beep();
  void Compute(char Key);

  std::string FDisplay = "0";
  TCalcState FStatus = csFirst;
  double FOperand = 0;
  char FOperator = '=';
  int FPrecision = 15;
  bool FBeepOnError = true;
};

}  // namespace vx
