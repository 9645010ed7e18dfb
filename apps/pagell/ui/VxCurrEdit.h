// Numeric edits on the combo edit: TVxCustomNumEdit keeps a floating-point
// Value within bounds, with a number of decimal places and a display format,
// takes only the characters that keep its text a number, and shows the value
// formatted when it does not have the focus; TVxCustomCalcEdit adds the
// drop-down calculator (pagell/ui/VxPickCalc.h); TVxCalcEdit publishes it.
//
// While the edit has the focus its text is the value in the edit picture
// ("0.##" for two decimal places; empty for 0 with ZeroEmpty); without the
// focus the window shows the value in DisplayFormat (",0.##": thousands
// separated), and while the calculator is open it shows the calculator's
// display. Value reads the typed number while the edit has the focus, and
// the value last taken otherwise.
//
// Main thread only.
#pragma once

#include <string>

#include "controls/VxToolEdit.h"

namespace vx {

class TPopupCalculator;

class TVxCustomNumEdit : public TVxCustomComboEdit {
  VX_CLASS(TVxCustomNumEdit, TVxCustomComboEdit)

 public:
  explicit TVxCustomNumEdit(TComponent* AOwner);
  ~TVxCustomNumEdit() override;

  long double Value();
  void SetValue(long double Value);
  long double MinValue() const { return FMinValue; }
  void SetMinValue(long double Value);
  long double MaxValue() const { return FMaxValue; }
  void SetMaxValue(long double Value);
  unsigned DecimalPlaces() const { return FDecimalPlaces; }
  void SetDecimalPlaces(unsigned Value);
  const std::string& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const std::string& Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool ZeroEmpty() const { return FZeroEmpty; }
  void SetZeroEmpty(bool Value);
  bool BeepOnError() const { return FBeepOnError; }
  void SetBeepOnError(bool Value);
  bool CheckOnExit() const { return FCheckOnExit; }
  void SetCheckOnExit(bool Value) { FCheckOnExit = Value; }
  bool FormatOnEditing() const { return FFormatOnEditing; }
  void SetFormatOnEditing(bool Value);
  // Sets the value from a text (a number in any of the forms TextToValText
  // reads; another text gives 0).
  void SetText(const std::string& Value) override;
  void Clear() { SetText(""); }

  // Text in the form the number reader takes: trimmed, without thousands
  // separators, "." and "," as the decimal separator; "" reads "0", "-" "-0".
  static std::string TextToValText(const std::string& Text);
  // Thousands separators into the integer part of a number's text (after
  // every third digit from the right when Thousands), the sign kept in front.
  static std::string FormatThousands(const std::string& S, bool Thousands);
  // The value within the bounds: [Min, Max] when Max > Min; with Max < Min
  // only Min (when Max is 0) or only Max (when Min is 0). With RaiseOnError a
  // value out of bounds raises ERangeError naming both bounds (message 407).
  long double CheckValue(long double NewValue, bool RaiseOnError);
  // The text shown without the focus.
  virtual std::string GetDisplayText();
  // Whether Key keeps the text a number.
  virtual bool IsValidChar(char Key);
  // The calculator's display changed (while it is open).
  void PopupTextChanged();
  // The value from the text (the mask checked first); the edit keeps the
  // value within its bounds without a message.
  void UpdateData();

 protected:
  virtual void DataChanged();
  virtual std::string DefaultDisplayFormat() { return ",0.##"; }
  virtual void UpdatePopup() {}
  // Esc: the last value's text again.
  virtual void Reset();
  TBitmap* DefaultButtonGlyph(bool& MustFree) override;
  void ApplyValue(const Variant& Value) override;
  void HidePopupWindow() override;
  void KeyPress(char& Key) override;
  void Change() override;
  void DoEnter() override;
  void CMExit(TMessage& Message) override;
  void WMPaste(TMessage& Message) override;
  // Sets the window's text without reading it as a value or firing OnChange.
  void ShowText(const std::string& Text);

 private:
  void ReformatEditText();
  long double FValue = 0;
  long double FMinValue = 0, FMaxValue = 0;
  unsigned FDecimalPlaces = 2;
  std::string FDisplayFormat = ",0.##";
  TAlignment FAlignment = taRightJustify;
  bool FZeroEmpty = true;
  bool FBeepOnError = true;
  bool FCheckOnExit = false;
  bool FFormatOnEditing = false;
  bool FFocused = false;
  bool FFormatting = false;
};

class TVxCustomCalcEdit : public TVxCustomNumEdit {
  VX_CLASS(TVxCustomCalcEdit, TVxCustomNumEdit)

 public:
  explicit TVxCustomCalcEdit(TComponent* AOwner);
  TPopupCalculator* Calculator() const;

 protected:
  // Precision 15 and BeepOnError handed to the calculator.
  void UpdatePopup() override;
};

class TVxCalcEdit : public TVxCustomCalcEdit {
  VX_CLASS(TVxCalcEdit, TVxCustomCalcEdit)

 public:
  using TVxCustomCalcEdit::TVxCustomCalcEdit;
};

}  // namespace vx
