/*
 * Implements a keypad calculator and a drop-down host for it. Each TCalcButton holds a key kind
 * from 1 to 22 and, when clicked, looks up its enclosing TVxCalculator and feeds it the kind's key
 * character. TVxCalculator creates its buttons from the KeySpecs table, relays its engine's
 * callbacks to its own events, and turns typed keys into clicks on the matching button.
 * TPopupCalculator puts a TLocCalculator in a popup window, converts Variant values into and out
 * of the engine, and closes on a successful result.
 */
#include "pagell/ui/VxPickCalc.h"

#include <cmath>
#include <cstring>

#include "pagell/ui/VxCurrEdit.h"
#include "rtl/ClassBuilder.h"
#include "rtl/FormatSettings.h"
#include "rtl/NumConv.h"
#include "rtl/Variant.h"
#include "ui/Clipbrd.h"

namespace vx {

namespace {

// Height of every key; widths come from KeySpecs.
constexpr int KeySize = 21;

// The keypad, by kind (1 to 22): caption, left, top; kinds 17 to 19 (square
// root, percent, reciprocal) have no key.
struct TKeySpec {
  const char* Caption;
  // A Width of 0 means no button is created for that kind.
  int Left, Top, Width;
};
// Indexed by kind minus 1. Kind 12 has no caption and is labelled with the locale's decimal
// separator.
const TKeySpec KeySpecs[22] = {
    {"0", 6, 75, 21},   {"1", 6, 52, 21},   {"2", 29, 52, 21},  {"3", 52, 52, 21},  {"4", 6, 29, 21},
    {"5", 29, 29, 21},  {"6", 52, 29, 21},  {"7", 6, 6, 21},    {"8", 29, 6, 21},   {"9", 52, 6, 21},
    {"±", 52, 75, 21},  {nullptr, 29, 75, 21}, {"/", 75, 6, 21}, {"*", 75, 29, 21}, {"-", 75, 52, 21},
    {"+", 75, 75, 21},  {nullptr, 0, 0, 0}, {nullptr, 0, 0, 0}, {nullptr, 0, 0, 0}, {"=", 52, 98, 44},
    {"<-", 29, 98, 21}, {"C", 6, 98, 21},
};
// The key each kind types; kind K is found at position K of this string (and
// backspace, "C" after it).
const char* const KeyChars = "0123456789_./*-+Q%R=";

// Kinds 13 to 16 and 20 are operators and '=', 21 and 22 are backspace and "C", and 17 to 19 have
// a colour but no key.
TColor KeyColor(int Kind) {
  if (Kind >= 13 && Kind <= 16) return clPurple;
  if (Kind == 20) return clPurple;
  if (Kind == 21 || Kind == 22) return clMaroon;
  if (Kind >= 17 && Kind <= 19) return clNavy;
  return clBtnText;
}

}  // namespace

// --- TCalcButton ---

VX_CLASS_IMPL(TCalcButton) {}

// The tag is the kind's zero-based index into KeySpecs and the calculator's button array.
TCalcButton::TCalcButton(TComponent* AOwner, int Kind) : TSpeedButton(AOwner), FKind(Kind) { SetTag(Kind - 1); }

// Example: kind 1 gives '0', kind 16 gives '+', kind 20 gives '='; kind 12 gives the current
// decimal separator instead of '.'.
char TCalcButton::KeyChar() const {
  if (FKind == 21) return TVxCalcEngine::KeyBackspace;
  if (FKind == 22) return 'C';
  if (FKind == 12) return FormatSettings().DecimalSeparator;
  return KeyChars[FKind - 1];
}

void TCalcButton::Click() {
  inherited::Click();
  // Walks up the parent chain to the nearest calculator, so the button works even when nested in
  // another control.
  for (TWinControl* P = Parent(); P; P = P->Parent())
    if (auto* C = dynamic_cast<TVxCalculator*>(P)) {
      C->CalcKey(KeyChar());
      return;
    }
}

// --- TVxCalculator ---

VX_CLASS_IMPL(TVxCalculator) {}

TVxCalculator::TVxCalculator(TComponent* AOwner) : TPanel(AOwner) {
  SetCaption("");
  SetColor(clBtnFace);
  SetBevelOuter(bvNone);
  Font()->SetName("MS Sans Serif");
  Font()->SetSize(8);
  Font()->SetColor(clWindowText);
  Font()->SetStyle({fsBold});
  SetBounds(0, 0, 104, 127);
  // Buttons are created only for kinds with a width; FButtons stays null for kinds 17 to 19.
  for (int K = 1; K <= 22; ++K) {
    const TKeySpec& S = KeySpecs[K - 1];
    if (S.Width == 0) continue;
    auto* B = new TCalcButton(this, K);
    B->SetParent(this);
    B->SetBounds(S.Left, S.Top, S.Width, KeySize);
    B->SetCaption(S.Caption ? S.Caption : std::string(1, FormatSettings().DecimalSeparator));
    B->SetParentFont(false);
    B->Font()->Assign(Font());
    B->Font()->SetColor(KeyColor(K));
    FButtons[K - 1] = B;
  }
  FEngine.OnDisplayChange = [this] { DisplayChanged(); };
  FEngine.OnResult = [this] {
    if (OnResult) OnResult(this);
  };
  FEngine.OnError = [this] {
    if (OnError) OnError(this);
  };
  FEngine.OnValueChange = [this] {
    if (OnValueChange) OnValueChange(this);
  };
  FEngine.OnCalcKey = [this](char& Key) {
    if (OnCalcKey) OnCalcKey(this, Key);
  };
  FEngine.OnBeep = [] { MessageBeep(); };
  FEngine.OnCopy = [](const std::string& Text) { Clipboard()->SetAsText(Text); };
  // Returns false when the clipboard has no text, leaving Text unchanged.
  FEngine.OnPaste = [](std::string& Text) {
    if (!Clipboard()->HasFormat(CF_TEXT)) return false;
    Text = Clipboard()->AsText();
    return true;
  };
}

TVxCalculator::~TVxCalculator() = default;

void TVxCalculator::DisplayChanged() {
  if (OnDisplayChange) OnDisplayChange(this);
}

void TVxCalculator::CalcKey(char Key) { FEngine.CalcKey(Key); }

void TVxCalculator::KeyTyped(char AKey) {
  char Key = AKey;
  const char Dec = FormatSettings().DecimalSeparator;
  // Both ',' and the locale separator map to '.', the decimal key's slot in KeyChars (position
  // 12).
  if (Key == ',' || Key == Dec) Key = '.';
  if (Key == TVxCalcEngine::KeyEnter) Key = '=';
  if (Key == TVxCalcEngine::KeyEscape) Key = 'C';
  // Lower-case letters are upper-cased, so 'c' reaches the "C" key.
  const char Upper = (Key >= 'a' && Key <= 'z') ? static_cast<char>(Key - 32) : Key;
  int Position = 0;
  // The zero check keeps strchr from matching the string's terminator.
  if (const char* P = Upper ? std::strchr(KeyChars, Upper) : nullptr) Position = static_cast<int>(P - KeyChars) + 1;
  if (Upper == TVxCalcEngine::KeyBackspace) Position = 21;
  if (Upper == 'C') Position = 22;
  // Example: Enter becomes '=' at position 20 and clicks the "=" button, while 'q' maps to
  // position 17, which has no button, so the original key goes straight to the engine.
  if (Position > 0 && FButtons[Position - 1]) {
    FButtons[Position - 1]->Click();
    return;
  }
  CalcKey(AKey);
}

// --- TLocCalculator ---

VX_CLASS_IMPL(TLocCalculator) {}

// A TLocCalculator does not take a tab stop.
TLocCalculator::TLocCalculator(TComponent* AOwner) : TVxCalculator(AOwner) { SetTabStop(false); }

// --- TPopupCalculator ---

VX_CLASS_IMPL(TPopupCalculator) {}

TPopupCalculator::TPopupCalculator(TComponent* AOwner) : TVxPopupWindow(AOwner) {
  SetClientSize(104, 127);
  SetColor(clBtnFace);
  FCalculator = new TLocCalculator(this);
  FCalculator->SetParent(this);
  FCalculator->SetAlign(alClient);
  FCalculator->SetBevelOuter(bvRaised);
  FCalculator->SetPrecision(15);
  Font()->Assign(FCalculator->Font());
  FCalculator->OnResult = [this](TObject*) {
    // An error result keeps the popup open.
    if (FCalculator->Status() == csError) return;
    // Writes the display's value back through SetDisplayValue before the popup closes with
    // acceptance.
    FCalculator->SetDisplayValue(FCalculator->DisplayValue());
    CloseUp(true);
  };
  FCalculator->OnDisplayChange = [this](TObject*) { InvalidateEditText(); };
}

Variant TPopupCalculator::GetValue() {
  // An error yields 0, with a beep when the calculator is set to beep.
  if (FCalculator->Status() == csError) {
    if (FCalculator->BeepOnError()) MessageBeep();
    return Variant(0.0);
  }
  FCalculator->SetDisplayValue(FCalculator->DisplayValue());
  return Variant(FCalculator->DisplayValue());
}

void TPopupCalculator::SetValue(const Variant& Value) {
  double Number = 0;
  if (!VarIsNull(Value) && !VarIsEmpty(Value)) {
    if (VarType(Value) == varString) {
      // Strings are first normalised with TextToValText; unparsable text, null, empty and
      // non-numeric variants all give 0.
      if (!TryStrToFloat(TVxCustomNumEdit::TextToValText(Value.AsString()), Number)) Number = 0;
    } else {
      try {
        Number = Value.AsDouble();
      } catch (const Exception&) {
        Number = 0;
      }
    }
  }
  TVxCalcEngine& E = FCalculator->Engine();
  E.SetStatus(csFirst);
  FCalculator->SetDisplayValue(Number);
  // Status is set again after SetDisplayValue, so the engine ends in csFirst with '=' as its
  // operator whatever that call changed.
  E.SetStatus(csFirst);
  E.SetOperator('=');
}

std::string TPopupCalculator::GetPopupText() { return FCalculator->Display(); }

void TPopupCalculator::InvalidateEditText() {
  // Only a TVxCustomNumEdit editor is notified to refresh its text from the popup.
  if (auto* Edit = dynamic_cast<TVxCustomNumEdit*>(Editor())) Edit->PopupTextChanged();
}

}  // namespace vx
