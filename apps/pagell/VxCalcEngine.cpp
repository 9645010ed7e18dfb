/*
 * Applies the calculator's keys to a display text and a pending operation. CalcKey upper-cases a
 * key, offers it to OnCalcKey, then either edits the display itself or passes operator keys to
 * Compute. Compute applies the stored operator to the stored operand and the shown number, then
 * keeps the new key and the shown value for the next step. FStatus links the steps: in csFirst the
 * next digit or separator replaces the display through StartEntry, in csValid an operator
 * computes, and in csError every key but C and Esc becomes 0.
 */
#include "pagell/VxCalcEngine.h"

#include <algorithm>
#include <cmath>

#include "core/MessageTable.h"
#include "rtl/AnsiStrings.h"
#include "rtl/FormatSettings.h"
#include "rtl/NumConv.h"

namespace vx {

void TVxCalcEngine::Beep() {
  if (FBeepOnError && OnBeep) OnBeep();
}

void TVxCalcEngine::SetDisplay(const std::string& Text) {
  if (Text == FDisplay) return;
  FDisplay = Text;
  if (OnDisplayChange) OnDisplayChange();
}

void TVxCalcEngine::SetDisplayValue(double Value) {
  if (!std::isfinite(Value)) {
    Error();
    return;
  }
  // Negative zero compares equal to 0, so this assignment turns -0 into +0 before formatting.
  if (Value == 0) Value = 0;  // no "-0"
  const std::string Text = FloatToStrF(Value, ffGeneral, std::max(2, FPrecision), 0);
  if (Text == FDisplay) return;
  SetDisplay(Text);
  if (OnValueChange) OnValueChange();
}

double TVxCalcEngine::DisplayValue() const {
  if (FStatus == csError) return 0;
  return static_cast<double>(StrToFloat(TrimRight(FDisplay)));
}

void TVxCalcEngine::Error() {
  FStatus = csError;
  SetDisplay(GetMessageText(410));
  Beep();
  if (OnError) OnError();
}

void TVxCalcEngine::StartEntry() {
  // Only the first key of a new number resets the display; the keys after it keep what was typed.
  if (FStatus != csFirst) return;
  FStatus = csValid;
  SetDisplay("0");
}

void TVxCalcEngine::Compute(char Key) {
  // Without a freshly typed number nothing is computed, so a second operator in a row only
  // replaces the pending one.
  if (FStatus == csValid) {
    FStatus = csFirst;
    double X = DisplayValue();
    // With * or / the percentage is X/100, so 200 * 15 % gives 30; with + or - it is that share of
    // the operand, so 200 + 15 % gives 200 + 30 = 230.
    if (Key == '%') {
      if (FOperator == '*' || FOperator == '/') {
        X /= 100;
      } else if (FOperator == '+' || FOperator == '-') {
        X = FOperand * X / 100;
      }
    }
    switch (FOperator) {
      case '*': SetDisplayValue(FOperand * X); break;
      case '+': SetDisplayValue(FOperand + X); break;
      case '-': SetDisplayValue(FOperand - X); break;
      case '/':
        if (X == 0) {
          Error();
        } else {
          SetDisplayValue(FOperand / X);
        }
        break;
      default: break;
    }
  }
  // The shown result becomes the next operand, so 2 + 3 * shows 5 and then multiplies 5 by the
  // next number.
  FOperator = Key;
  FOperand = DisplayValue();
  if (Key == KeyEnter || Key == '%' || Key == '=') {
    if (OnResult) OnResult();
  }
}

void TVxCalcEngine::CalcKey(char Key) {
  if (Key >= 'a' && Key <= 'z') Key = static_cast<char>(Key - 'a' + 'A');
  if (FStatus == csError && Key != 'C' && Key != KeyEscape) Key = 0;
  if (OnCalcKey) OnCalcKey(Key);
  const char Decimal = FormatSettings().DecimalSeparator;
  // Comma, period and the system separator all add the system separator, at most once per number.
  if (Key == ',' || Key == '.' || Key == Decimal) {
    StartEntry();
    if (FDisplay.find(Decimal) == std::string::npos) SetDisplay(FDisplay + Decimal);
    return;
  }
  switch (Key) {
    case 0:
      return;
    case KeyCopy:
      if (OnCopy) OnCopy(FDisplay);
      return;
    case KeyPaste: {
      std::string Text;
      if (!OnPaste || !OnPaste(Text)) return;
      double Value = 0;
      if (TryStrToFloat(Trim(Text), Value)) {
        SetDisplayValue(Value);
      } else {
        SetDisplay("0");
      }
      return;
    }
    case KeyBackspace:
      StartEntry();
      // Removing the only digit, also one after a minus sign, leaves "0" rather than "" or "-".
      if (FDisplay.size() == 1 || (FDisplay.size() == 2 && FDisplay[0] == '-')) {
        SetDisplay("0");
      } else {
        SetDisplay(FDisplay.substr(0, FDisplay.size() - 1));
      }
      return;
    case KeyEnter:
    case '%':
    case '*':
    case '+':
    case '-':
    case '/':
    case '=':
      Compute(Key);
      return;
    case KeyEscape:
    case 'C':
      FStatus = csFirst;
      SetDisplayValue(0);
      FOperator = '=';
      return;
    case 'Q':
    case 'R':
      if (FStatus == csError) return;
      FStatus = csFirst;
      if (const double X = DisplayValue(); Key == 'Q' ? X < 0 : X == 0) {
        Error();
      } else {
        SetDisplayValue(Key == 'Q' ? std::sqrt(X) : 1 / X);
      }
      return;
    case '_':
      SetDisplayValue(-DisplayValue());
      return;
    default:
      break;
  }
  if (Key >= '0' && Key <= '9') {
    StartEntry();
    // A lone 0 gives way to the first digit: 0 then 5 shows "5".
    std::string Display = FDisplay == "0" ? std::string() : FDisplay;
    if (Display.find('E') != std::string::npos) return;
    const size_t Minus = Display.find('-');
    // The minus sign and anything before it are added to the limit, so with Precision 15 the
    // display "-" allows 16 characters in all.
    const size_t Limit = static_cast<size_t>(std::max(2, FPrecision)) + (Minus == std::string::npos ? 0 : Minus + 1);
    if (Display.size() < Limit) {
      SetDisplay(Display + Key);
    } else {
      Beep();
    }
  }
}

}  // namespace vx
