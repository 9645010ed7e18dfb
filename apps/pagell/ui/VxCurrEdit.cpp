/*
 * Keeps a numeric combo edit's value and its window text in step. Text set through ShowText never
 * reads back as a value, because FFormatting makes Change return early. DataChanged picks the text
 * from the focus and popup state: the edit picture while focused, the display format otherwise,
 * and nothing while the calculator is open. UpdateData and the setters go the other way, parsing
 * the text through TextToValText and bounding it with CheckValue. DoEnter and CMExit flip FFocused
 * before redisplaying, so the order of those steps decides which form shows.
 */
#include "pagell/ui/VxCurrEdit.h"

#include <algorithm>
#include <cmath>

#include "core/MessageTable.h"
#include "pagell/ui/VxPickCalc.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Finally.h"
#include "rtl/FormatSettings.h"
#include "rtl/NumConv.h"
#include "ui/Messages.h"

namespace vx {

namespace {

// The button's picture, loaded once for every numeric edit.
TBitmap* CalcGlyph() {
  // Built on first call and shared by every edit, so DefaultButtonGlyph hands it out with MustFree
  // false.
  static const std::unique_ptr<TBitmap> Glyph = [] {
    auto B = std::make_unique<TBitmap>();
    B->LoadFromResourceName("CEDITBMP");
    return B;
  }();
  return Glyph.get();
}

std::string Fixed(long double Value, unsigned Digits) {
  // Digits are capped at 18 to stay within the precision passed alongside.
  return FloatToStrF(Value, ffFixed, 18, static_cast<int>(std::min(Digits, 18u)));
}

}  // namespace

// --- TVxCustomNumEdit ---

VX_CLASS_IMPL(TVxCustomNumEdit) {}

TVxCustomNumEdit::TVxCustomNumEdit(TComponent* AOwner) : TVxCustomComboEdit(AOwner) {
  SetMaxLength(0);
  TVxCustomComboEdit::SetAlignment(taRightJustify);
  SetGlyphKind(gkDefault);
  SetButtonWidth(20);
  ShowText("");
}

TVxCustomNumEdit::~TVxCustomNumEdit() = default;

TBitmap* TVxCustomNumEdit::DefaultButtonGlyph(bool& MustFree) {
  MustFree = false;
  return CalcGlyph();
}

void TVxCustomNumEdit::ShowText(const std::string& Text) {
  FFormatting = true;
  TFinally Done([this] { FFormatting = false; });
  // The TFinally clears FFormatting even if SetText throws, so later edits still reach Change.
  inherited::SetText(Text);
}

std::string TVxCustomNumEdit::TextToValText(const std::string& Text) {
  const TFormatSettings& F = FormatSettings();
  std::string S = Trim(Text);
  // Example with decimal ',' and thousands '.': "1.234,5" loses its '.' and neither replace runs,
  // giving "1234,5". With decimal ',' and thousands ' ', "1.5" becomes "1,5".
  if (F.DecimalSeparator != F.ThousandSeparator) std::erase(S, F.ThousandSeparator);
  if (F.DecimalSeparator != '.' && F.ThousandSeparator != '.') std::replace(S.begin(), S.end(), '.', F.DecimalSeparator);
  if (F.DecimalSeparator != ',' && F.ThousandSeparator != ',') std::replace(S.begin(), S.end(), ',', F.DecimalSeparator);
  // "" and "-" become numbers so that partly typed text still parses in IsValidChar.
  if (S.empty()) return "0";
  if (S == "-") return "-0";
  return S;
}

std::string TVxCustomNumEdit::FormatThousands(const std::string& Text, bool Thousands) {
  std::string S = Text, Sign;
  if (!S.empty() && (S[0] == '+' || S[0] == '-')) {
    Sign = S.substr(0, 1);
    S.erase(0, 1);
  }
  size_t End = S.find(FormatSettings().DecimalSeparator);
  const size_t E = S.find_first_of("eE");
  // The integer part ends at the decimal separator or the exponent, whichever comes first.
  if (E != std::string::npos && (End == std::string::npos || E < End)) End = E;
  if (End == std::string::npos) End = S.size();
  std::string Integer;
  int Count = 0;
  for (size_t I = End; I-- > 0;) {
    Integer.insert(Integer.begin(), S[I]);
    // Example "-1234567.5" with ',' thousands: the digits are walked from the right, a separator
    // goes in after the 3rd and 6th, none goes in at I == 0, and the result is "-1,234,567.5".
    if (++Count % 3 == 0 && Thousands && I > 0) Integer.insert(Integer.begin(), FormatSettings().ThousandSeparator);
  }
  return Sign + Integer + S.substr(End);
}

long double TVxCustomNumEdit::CheckValue(long double NewValue, bool RaiseOnError) {
  long double Result = NewValue;
  // Equal bounds, including the default 0 and 0, leave the value unbounded. Example Min 5, Max 0:
  // 3 becomes 5, and 9 stays 9.
  if (FMaxValue != FMinValue) {
    if (FMaxValue > FMinValue) {
      Result = std::clamp(NewValue, FMinValue, FMaxValue);
    } else if (FMaxValue == 0) {
      Result = std::max(NewValue, FMinValue);
    } else if (FMinValue == 0) {
      Result = std::min(NewValue, FMaxValue);
    }
  }
  if (RaiseOnError && Result != NewValue) {
    std::string Text = GetMessageText(407);
    for (long double Bound : {FMinValue, FMaxValue})
      if (size_t P = Text.find("%d"); P != std::string::npos) Text.replace(P, 2, Fixed(Bound, FDecimalPlaces));
    throw ERangeError(Text);
  }
  return Result;
}

void TVxCustomNumEdit::UpdateData() {
  ValidateEdit();
  long double V = 0;
  // Unparseable text throws, but an out-of-range number is bounded silently.
  if (!TryStrToFloat(TextToValText(GetText()), V)) throw EConvertError("'" + GetText() + "' is not a valid floating point value");
  FValue = CheckValue(V, false);
}

long double TVxCustomNumEdit::Value() {
  // Only a focused edit with no open popup reads its text. Otherwise the value last taken is
  // returned, and unreadable text falls back to MinValue.
  if (!FFocused || IsPopupShown() || ComponentState().Contains(csDesigning)) return FValue;
  try {
    UpdateData();
  } catch (const Exception&) {
    FValue = FMinValue;
  }
  return FValue;
}

void TVxCustomNumEdit::SetValue(long double AValue) {
  FValue = CheckValue(AValue, false);
  DataChanged();
  Invalidate();
}

void TVxCustomNumEdit::SetText(const std::string& Text) {
  // While a form file is read, the text is shown as it stands and FValue is left untouched.
  if (ComponentState().Contains(csReading)) {
    ShowText(Text);
    return;
  }
  long double V = 0;
  if (!TryStrToFloat(TextToValText(Text), V)) V = 0;
  FValue = CheckValue(V, false);
  const std::string Before = GetText();
  DataChanged();
  // A change by code tells OnChange as an edit does.
  if (GetText() != Before && !IsPopupShown()) TVxCustomComboEdit::Change();
}

void TVxCustomNumEdit::SetMinValue(long double Value) {
  if (FMinValue == Value) return;
  FMinValue = Value;
  // Re-bounds the current value under the new limit.
  SetValue(FValue);
}

void TVxCustomNumEdit::SetMaxValue(long double Value) {
  if (FMaxValue == Value) return;
  FMaxValue = Value;
  SetValue(FValue);
}

void TVxCustomNumEdit::SetDecimalPlaces(unsigned Value) {
  if (FDecimalPlaces == Value) return;
  FDecimalPlaces = Value;
  // Redisplays the value with the new digit count.
  DataChanged();
}

void TVxCustomNumEdit::SetDisplayFormat(const std::string& Value) {
  if (FDisplayFormat == Value) return;
  FDisplayFormat = Value;
  DataChanged();
}

void TVxCustomNumEdit::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  TVxCustomComboEdit::SetAlignment(Value);
}

void TVxCustomNumEdit::SetZeroEmpty(bool Value) {
  if (FZeroEmpty == Value) return;
  FZeroEmpty = Value;
  DataChanged();
}

void TVxCustomNumEdit::SetBeepOnError(bool Value) {
  if (FBeepOnError == Value) return;
  FBeepOnError = Value;
  // Passes the setting on to the calculator in TVxCustomCalcEdit.
  UpdatePopup();
}

void TVxCustomNumEdit::SetFormatOnEditing(bool Value) {
  if (FFormatOnEditing == Value) return;
  FFormatOnEditing = Value;
  if (!FFocused) return;
  if (Value) {
    // Turning the option on while focused reformats at once. Turning it off re-reads the value,
    // ignoring errors, and shows the plain edit picture.
    ReformatEditText();
  } else {
    try {
      UpdateData();
    } catch (const Exception&) {
    }
    DataChanged();
  }
}

std::string TVxCustomNumEdit::GetDisplayText() {
  if (FDisplayFormat.empty()) return FloatToStr(FValue);
  return FormatFloat(FDisplayFormat, FValue);
}

void TVxCustomNumEdit::DataChanged() {
  if (IsPopupShown()) return;  // the calculator's display shows meanwhile
  if (!FFocused) {
    ShowText(GetDisplayText());
    return;
  }
  std::string Picture = "0";
  // Example DecimalPlaces 2 gives "0.##", and 0 gives "0". ZeroEmpty applies only while focused.
  if (FDecimalPlaces > 0) Picture.append(1, '.').append(FDecimalPlaces, '#');
  ShowText(FValue == 0 && FZeroEmpty ? std::string() : FormatFloat(Picture, FValue));
}

void TVxCustomNumEdit::PopupTextChanged() {
  if (IsPopupShown()) ShowText(Popup()->GetPopupText());
}

void TVxCustomNumEdit::HidePopupWindow() {
  inherited::HidePopupWindow();
  UpdatePopupVisible();
  // DataChanged did nothing while the popup was open, so the value is shown now.
  DataChanged();
}

void TVxCustomNumEdit::ApplyValue(const Variant& Value) {
  const long double Before = FValue;
  FValue = CheckValue(Value.AsDouble(), false);
  DataChanged();
  // Modified and OnChange follow only a real change of value.
  if (FValue != Before) {
    SetModified(true);
    TVxCustomComboEdit::Change();
  }
}

void TVxCustomNumEdit::Reset() {
  DataChanged();
  SelectAllIfDirect();
}

bool TVxCustomNumEdit::IsValidChar(char Key) {
  const TFormatSettings& F = FormatSettings();
  std::string S = GetText();
  // The text is tested as it would read after Key replaces the selection, which is clamped into
  // the text first.
  const int Start = std::clamp(SelStart(), 0, static_cast<int>(S.size()));
  const int Length = std::clamp(SelLength(), 0, static_cast<int>(S.size()) - Start);
  S.replace(static_cast<size_t>(Start), static_cast<size_t>(Length), 1, Key);
  S = TextToValText(S);
  if (size_t Dec = S.find(F.DecimalSeparator); Dec != std::string::npos) {
    size_t End = S.find_first_of("eE", Dec);
    if (End == std::string::npos) End = S.size();
    // Example DecimalPlaces 2: "1.23" plus '4' has 3 digits before any exponent and is refused.
    if (End - Dec - 1 > FDecimalPlaces) return false;
  }
  for (char C : S)
    if (!(C == '+' || C == '-' || (C >= '0' && C <= '9') || C == 'E' || C == 'e' || C == F.DecimalSeparator))
      return false;
  long double V = 0;
  if (!TryStrToFloat(S.substr(0, 63), V)) return false;
  // A minus sign is refused when the bounds are both non-negative with Max above 0.
  if (FMinValue >= 0 && FMaxValue > 0 && V < 0) return false;
  return true;
}

void TVxCustomNumEdit::KeyPress(char& Key) {
  const TFormatSettings& F = FormatSettings();
  // While the calculator is open, its keys, upper-cased, go to it and are swallowed. The thousands
  // separator always reaches the edit.
  if (IsPopupShown() && Key != F.ThousandSeparator) {
    const char Upper = (Key >= 'a' && Key <= 'z') ? static_cast<char>(Key - 32) : Key;
    static const std::string CalcKeys = std::string("\b\r%*+,-./0123456789=CQR_");
    if (CalcKeys.find(Upper) != std::string::npos || Upper == F.DecimalSeparator) {
      if (auto* C = dynamic_cast<TPopupCalculator*>(Popup())) C->KeyTyped(Upper);
      Key = 0;
      return;
    }
  }
  // Either '.' or ',' types the decimal separator unless it is the thousands separator.
  if ((Key == ',' || Key == '.') && Key != F.ThousandSeparator) Key = F.DecimalSeparator;
  inherited::KeyPress(Key);
  const unsigned char K = static_cast<unsigned char>(Key);
  // Control characters pass untested. Esc brings back the last value's text.
  if (K >= 32 && !IsValidChar(Key)) {
    if (FBeepOnError) MessageBeep();
    Key = 0;
  } else if (Key == '\x1b') {
    Reset();
    Key = 0;
  }
}

void TVxCustomNumEdit::ReformatEditText() {
  std::string S = GetText();
  const int Length = static_cast<int>(S.size()), Start = SelStart();
  if (!S.empty() && S != "-") S = TextToValText(S);
  S = FormatThousands(S, FDisplayFormat.find(',') != std::string::npos);
  ShowText(S);
  // The caret keeps its distance from the end. Example: "1234" with caret 4 becomes "1,234" with
  // caret 5.
  if (FFocused) SetSelStart(std::max(0, static_cast<int>(S.size()) + Start - Length));
}

void TVxCustomNumEdit::Change() {
  // Prevents recursion from the ShowText inside ReformatEditText, and keeps programmatic text from
  // firing OnChange.
  if (FFormatting) return;
  if (FFormatOnEditing && FFocused) ReformatEditText();
  inherited::Change();
}

void TVxCustomNumEdit::DoEnter() {
  // Set first so DataChanged shows the edit picture rather than the display format.
  FFocused = true;
  DataChanged();
  if (FFormatOnEditing) ReformatEditText();
  inherited::DoEnter();
}

void TVxCustomNumEdit::CMExit(TMessage& Message) {
  try {
    if (FCheckOnExit && !ComponentState().Contains(csDesigning)) {
      long double V = 0;
      // With CheckOnExit, a readable value outside the bounds raises instead of being bounded.
      if (TryStrToFloat(TextToValText(GetText()), V)) CheckValue(V, true);
    }
    UpdateData();
  } catch (...) {
    SelectAllIfDirect();
    if (CanFocus()) SetFocus();
    // Focus stays, FFocused stays true, and the error reaches the caller.
    throw;
  }
  FFocused = false;
  DataChanged();
  SetSelStart(0);
  inherited::CMExit(Message);
}

void TVxCustomNumEdit::WMPaste(TMessage& Message) {
  const std::string Before = GetText();
  inherited::WMPaste(Message);
  try {
    UpdateData();
  } catch (const Exception&) {
    // A paste that does not read as a value puts the earlier text back.
    ShowText(Before);
    SelectAllIfDirect();
    if (CanFocus()) SetFocus();
    if (FBeepOnError) MessageBeep();
  }
}

// --- TVxCustomCalcEdit ---

VX_CLASS_IMPL(TVxCustomCalcEdit) {}

TVxCustomCalcEdit::TVxCustomCalcEdit(TComponent* AOwner) : TVxCustomNumEdit(AOwner) {
  // The edit owns a calculator from construction, which Calculator's static_cast relies on.
  SetPopup(new TPopupCalculator(this));
  UpdatePopup();
}

TPopupCalculator* TVxCustomCalcEdit::Calculator() const { return static_cast<TPopupCalculator*>(Popup()); }

void TVxCustomCalcEdit::UpdatePopup() {
  Calculator()->Calculator()->SetPrecision(15);
  Calculator()->Calculator()->SetBeepOnError(BeepOnError());
}

VX_CLASS_IMPL(TVxCalcEdit) {}

}  // namespace vx
