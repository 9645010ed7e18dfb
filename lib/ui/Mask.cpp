/*
 * Implements masked text entry. TEditMask parses a mask string into one entry per position, each
 * either an input picture or a literal, plus a save-literals flag and a blank character. It
 * converts between edit text (one character per mask position, with blanks and literals in place)
 * and stored text. TCustomMaskEdit keeps edit text in the window and routes Text through Format
 * and TextOf. It replaces the edit's keystroke, paste and clear handling with edits that overwrite
 * positions in place and never shift characters, passing each result to ChangeTextByUser with a
 * new caret. The value saved on enter backs Esc reset, and leaving the edit checks required
 * positions and raises if one is blank.
 */
#include "ui/Mask.h"

#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Finally.h"
#include "ui/Forms.h"

namespace vx {

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// A letter of code page 1250: it has another case, or it is the sharp s.
bool IsLetter(char C) { return AnsiUpperChar(C) != AnsiLowerChar(C) || static_cast<unsigned char>(C) == 0xDF; }

// Mask characters that become input positions; every other unescaped character becomes a literal.
bool IsInputPicture(char C) {
  switch (C) {
    case '0': case '9': case 'L': case 'l': case 'A': case 'a': case 'C': case 'c': case '#': return true;
    default: return false;
  }
}

}  // namespace

// --- TEditMask ------------------------------------------------------------------------------------------

TEditMask::TEditMask(std::string_view EditMask, const TFormatSettings& Settings) {
  // The case in effect is stored in each position that follows, until another '<', '>' or "<>"
  // changes it.
  TCase Case = caseAsTyped;
  size_t I = 0;
  for (; I < EditMask.size(); ++I) {
    char C = EditMask[I];
    if (C == ';') break;
    switch (C) {
      // Makes Format fill the value from the last position back to the first.
      case '!': FReverse = true; continue;
      case '>':
        if (I + 1 < EditMask.size() && EditMask[I + 1] == '<') {
          Case = caseAsTyped;  // "><" is read as "<>" as well
          ++I;
        } else {
          Case = caseUpper;
        }
        continue;
      case '<':
        if (I + 1 < EditMask.size() && EditMask[I + 1] == '>') {
          Case = caseAsTyped;
          ++I;
        } else {
          Case = caseLower;
        }
        continue;
      case '\\':
        // A trailing backslash with nothing after it adds no position.
        if (I + 1 < EditMask.size()) FPositions.push_back({0, EditMask[++I], Case});
        continue;
      case '_': FPositions.push_back({0, ' ', Case}); continue;
      case '/': FPositions.push_back({0, Settings.DateSeparator, Case}); continue;
      case ':': FPositions.push_back({0, Settings.TimeSeparator, Case}); continue;
      default: break;
    }
    if (IsInputPicture(C)) FPositions.push_back({C, 0, Case});
    else FPositions.push_back({0, C, Case});
  }
  // The save-literals field, then the blank character.
  if (I < EditMask.size()) {
    // Skips the ';'. In "99;0;_" the second field '0' clears FSaveLiterals and '_' becomes the
    // blank. An empty second field, as in "99;;*", leaves FSaveLiterals as it was.
    ++I;
    if (I < EditMask.size() && EditMask[I] != ';') FSaveLiterals = EditMask[I++] != '0';
    if (I < EditMask.size() && EditMask[I] == ';' && I + 1 < EditMask.size()) FBlank = EditMask[I + 1];
  }
}

bool TEditMask::IsLiteral(int Pos) const {
  return Pos >= 0 && Pos < Length() && FPositions[Pos].Picture == 0;
}

char TEditMask::LiteralChar(int Pos) const { return IsLiteral(Pos) ? FPositions[Pos].Literal : 0; }

// Upper-case pictures must be filled; '9', 'l', 'a', 'c' and '#' may stay blank.
bool TEditMask::IsRequired(int Pos) const {
  if (Pos < 0 || Pos >= Length()) return false;
  char P = FPositions[Pos].Picture;
  return P == '0' || P == 'L' || P == 'A' || P == 'C';
}

// Ch is converted to the position's case only when it fits the picture. 'C' and 'c' accept any
// character from code 32 up.
bool TEditMask::InputChar(int Pos, char& Ch) const {
  if (Pos < 0 || Pos >= Length() || FPositions[Pos].Picture == 0) return false;
  bool Fits;
  switch (FPositions[Pos].Picture) {
    case '0': case '9': Fits = IsDigit(Ch); break;
    case '#': Fits = IsDigit(Ch) || Ch == '+' || Ch == '-'; break;
    case 'L': case 'l': Fits = IsLetter(Ch); break;
    case 'A': case 'a': Fits = IsLetter(Ch) || IsDigit(Ch); break;
    default: Fits = static_cast<unsigned char>(Ch) >= 32; break;
  }
  if (!Fits) return false;
  if (FPositions[Pos].Case == caseUpper) Ch = AnsiUpperChar(Ch);
  else if (FPositions[Pos].Case == caseLower) Ch = AnsiLowerChar(Ch);
  return true;
}

// The result has exactly Length() characters, which is the length every edit text of this mask
// has.
std::string TEditMask::BlankEditText() const {
  std::string R(FPositions.size(), FBlank);
  for (int I = 0; I < Length(); ++I)
    if (IsLiteral(I)) R[I] = FPositions[I].Literal;
  return R;
}

// A value character that does not fit its input position is consumed and that position stays
// blank. With mask "99-99" and blank '_', "1-23" gives "1_-23": the '-' meets input position 1,
// matches the next literal and is left for it. With '!' the same value gives "_1-23".
std::string TEditMask::Format(std::string_view Value) const {
  std::string R = BlankEditText();
  int L = Length(), N = static_cast<int>(Value.size());
  int Step = FReverse ? -1 : 1;
  int I = FReverse ? L - 1 : 0, J = FReverse ? N - 1 : 0;
  auto InMask = [&](int K) { return K >= 0 && K < L; };
  auto InValue = [&](int K) { return K >= 0 && K < N; };
  // The literal that comes next from K on, in the direction of the filling.
  auto NextLiteral = [&](int K) {
    for (; InMask(K); K += Step)
      if (IsLiteral(K)) return FPositions[K].Literal;
    return '\0';
  };
  for (; InMask(I); I += Step) {
    if (IsLiteral(I)) {
      if (InValue(J) && Value[J] == FPositions[I].Literal) J += Step;
      continue;
    }
    if (!InValue(J)) continue;
    char C = Value[J];
    // The value's separator belongs to the mask's next literal: this position stays blank.
    if (C == NextLiteral(I) && C != FBlank && C != ' ') continue;
    J += Step;
    if (C == FBlank || C == ' ') continue;
    if (InputChar(I, C)) R[I] = C;
  }
  return R;
}

// Keeps typed characters only where they sit at input positions and fit them, so literals always
// come from the mask. Text beyond the mask is dropped.
std::string TEditMask::Fit(std::string_view EditText) const {
  std::string R = BlankEditText();
  for (int I = 0; I < Length() && I < static_cast<int>(EditText.size()); ++I) {
    char C = EditText[I];
    if (!IsLiteral(I) && C != FBlank && InputChar(I, C)) R[I] = C;
  }
  return R;
}

// Missing trailing positions count as blank. Blanks come out as spaces, and literals appear only
// when FSaveLiterals is set.
std::string TEditMask::TextOf(std::string_view EditText) const {
  std::string R;
  for (int I = 0; I < Length(); ++I) {
    char C = I < static_cast<int>(EditText.size()) ? EditText[I] : FBlank;
    if (IsLiteral(I)) {
      if (FSaveLiterals) R += FPositions[I].Literal;
    } else {
      R += C == FBlank ? ' ' : C;
    }
  }
  return R;
}

// Returns Length() when no input position is at or after Pos. Callers read that as "past the end".
int TEditMask::NextInput(int Pos) const {
  Pos = std::max(Pos, 0);
  while (Pos < Length() && IsLiteral(Pos)) ++Pos;
  return std::min(Pos, Length());
}

// Searches strictly before Pos and returns -1 when no input position precedes it.
int TEditMask::PrevInput(int Pos) const {
  Pos = std::min(Pos, Length()) - 1;
  while (Pos >= 0 && IsLiteral(Pos)) --Pos;
  return Pos;
}

// A space counts as missing as well, since TextOf turns blanks into spaces.
int TEditMask::FirstMissing(std::string_view EditText) const {
  for (int I = 0; I < Length(); ++I) {
    if (!IsRequired(I)) continue;
    char C = I < static_cast<int>(EditText.size()) ? EditText[I] : FBlank;
    if (C == FBlank || C == ' ') return I;
  }
  return -1;
}

bool TEditMask::NothingTyped(std::string_view EditText) const {
  for (int I = 0; I < Length(); ++I) {
    if (IsLiteral(I)) continue;
    char C = I < static_cast<int>(EditText.size()) ? EditText[I] : FBlank;
    if (C != FBlank && C != ' ') return false;
  }
  return true;
}

// A mask with no positions leaves the value unchanged.
std::string FormatMaskText(std::string_view EditMask, std::string_view Value) {
  TEditMask M(EditMask);
  return M.Empty() ? std::string(Value) : M.Format(Value);
}

// --- TCustomMaskEdit --------------------------------------------------------------------------------------

VX_CLASS_IMPL(TCustomMaskEdit) {}

VX_CLASS_IMPL(TMaskEdit) {
  // Publishes the edit's properties under these names, with the default value for each.
  P.Prop("AutoSelect", &TMaskEdit::AutoSelect, &TMaskEdit::SetAutoSelect).Default(true);
  P.Prop("AutoSize", &TMaskEdit::AutoSize, &TMaskEdit::SetAutoSize).Default(true);
  P.Prop("BorderStyle", &TMaskEdit::BorderStyle, &TMaskEdit::SetBorderStyle).Default(bsSingle);
  P.Prop("CharCase", &TMaskEdit::CharCase, &TMaskEdit::SetCharCase).Default(ecNormal);
  P.Prop("Color", &TMaskEdit::Color, &TMaskEdit::SetColor).Default(clWindow);
  P.Prop("Ctl3D", &TMaskEdit::Ctl3D, &TMaskEdit::SetCtl3D).Default(true);
  P.Prop("EditMask", &TMaskEdit::EditMask, &TMaskEdit::SetEditMask);
  P.Prop("MaxLength", &TMaskEdit::MaxLength, &TMaskEdit::SetMaxLength).Default(0);
  P.Prop("ParentColor", &TMaskEdit::ParentColor, &TMaskEdit::SetParentColor).Default(false);
  P.Prop("ParentCtl3D", &TMaskEdit::ParentCtl3D, &TMaskEdit::SetParentCtl3D).Default(true);
  P.Prop("PasswordChar", &TMaskEdit::PasswordChar, &TMaskEdit::SetPasswordChar).Default('\0');
  P.Prop("ReadOnly", &TMaskEdit::ReadOnly, &TMaskEdit::SetReadOnly).Default(false);
  P.Prop("TabStop", &TMaskEdit::TabStop, &TMaskEdit::SetTabStop).Default(true);
  P.Prop("Text", &TMaskEdit::Text, &TMaskEdit::SetText);
  P.Prop("OnChange", &TMaskEdit::OnChange);
}

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

TCustomMaskEdit::~TCustomMaskEdit() = default;

// The old text is read before FMask is replaced, so it is decoded by the old mask and then
// formatted by the new one.
void TCustomMaskEdit::SetEditMask(const std::string& Value) {
  if (Value == FEditMask) return;
  std::string Old = GetText();
  FEditMask = Value;
  FMask = TEditMask(Value);
  inherited::SetText(IsMasked() ? FMask.Format(Old) : Old);
}

// The raw window text, holding blanks and literals, as opposed to GetText's stored form.
std::string TCustomMaskEdit::EditText() const { return inherited::GetText(); }

// Fit keeps characters by position, whereas SetText reads the value as data to lay out through the
// mask.
void TCustomMaskEdit::SetEditText(const std::string& Value) {
  inherited::SetText(IsMasked() ? FMask.Fit(Value) : Value);
}

std::string TCustomMaskEdit::GetText() const {
  return IsMasked() ? FMask.TextOf(inherited::GetText()) : inherited::GetText();
}

void TCustomMaskEdit::SetText(const std::string& Value) {
  inherited::SetText(IsMasked() ? FMask.Format(Value) : Value);
}

bool TCustomMaskEdit::EditCanModify() { return true; }

// Always throws, so callers never continue past it.
void TCustomMaskEdit::ValidateError() {
  MessageBeep();
  throw EDBEditError("Invalid input value.  Use escape key to abandon changes");
}

// An unmodified edit is never checked, so a blank required position set from code passes until the
// user changes something.
void TCustomMaskEdit::ValidateEdit() {
  if (!IsMasked() || !Modified()) return;
  int Missing = FMask.FirstMissing(EditText());
  if (Missing < 0) return;
  // While the edit is being left the form keeps the focus here when this raises.
  if (!FExiting && CanFocus() && !Focused()) SetFocus();
  // Puts the caret on the first blank required position before the error is raised.
  SetSelStart(Missing);
  ValidateError();
}

// Restores the edit text saved by DoEnter and clears the modified flag.
void TCustomMaskEdit::Reset() {
  if (!Modified()) return;
  SetEditText(FOldValue);
  SetModified(false);
}

void TCustomMaskEdit::DoEnter() {
  FOldValue = EditText();
  inherited::DoEnter();
}

// TFinally clears FExiting even when ValidateEdit throws. In that case inherited CMExit is not
// reached.
void TCustomMaskEdit::CMExit(TMessage& Message) {
  if (IsMasked()) {
    FExiting = true;
    TFinally Done([this] { FExiting = false; });
    ValidateEdit();
  }
  inherited::CMExit(Message);
}

void TCustomMaskEdit::WndProc(TMessage& Message) {
  // Esc abandons the changes instead of pressing the form's cancel button.
  if (Message.Msg == CM_WANTSPECIALKEY && Message.WParam == VK_ESCAPE && IsMasked() && Modified()) {
    // An unmodified edit lets Esc through to the form as usual.
    Message.Result = 1;
    return;
  }
  inherited::WndProc(Message);
}

bool TCustomMaskEdit::CanType() {
  if (EditCanModify() && !WindowReadOnly()) return true;
  MessageBeep();
  return false;
}

// Input positions in the range get the blank and literals stay. The range is cut at the mask's
// length.
void TCustomMaskEdit::BlankSelection(std::string& Text, int Start, int Length) const {
  for (int I = Start; I < Start + Length && I < FMask.Length(); ++I)
    if (!FMask.IsLiteral(I)) Text[I] = FMask.BlankChar();
}

// Runs the inherited handler first, so a key it cleared is not handled here. Setting Key to 0
// stops the window from also acting on it.
void TCustomMaskEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  if (!IsMasked() || Key == 0 || Shift.Contains(ssAlt)) return;
  switch (Key) {
    case VK_ESCAPE:
      if (Modified()) {
        Reset();
        SelectAll();
        Key = 0;
      }
      break;
    case VK_DELETE:
      if (Shift.Empty()) {
        DeleteKey(false);
        Key = 0;
      }
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
      // With Shift the window extends the selection itself.
      if (!Shift.Contains(ssShift)) {
        ArrowKey(Key);
        Key = 0;
      }
      break;
    default: break;
  }
}

void TCustomMaskEdit::KeyPress(char& Key) {
  inherited::KeyPress(Key);
  if (!IsMasked() || Key == 0) return;
  // 8 is backspace. Control characters below 32 other than backspace go on to the window
  // unchanged.
  if (Key == 8) {
    DeleteKey(true);
    Key = 0;
  } else if (static_cast<unsigned char>(Key) >= 32) {
    CharKey(Key);
    Key = 0;
  }
}

// The selection is blanked first, so a typed character replaces it. The character lands on the
// first input position at or after the selection start.
void TCustomMaskEdit::CharKey(char Key) {
  if (!CanType()) return;
  std::string T = EditText();
  int Start = SelStart(), Len = SelLength();
  BlankSelection(T, Start, Len);
  int Pos = FMask.NextInput(Start);
  char C = Key;
  if (Pos < FMask.Length() && FMask.InputChar(Pos, C)) {
    T[Pos] = C;
    // The caret skips any literals after the new character.
    ChangeTextByUser(T, FMask.NextInput(Pos + 1));
    return;
  }
  // Typing passed over the literal before the caret: the same separator
  // typed now is that literal ("2024" then "." stays before the month).
  if (Len == 0 && Start > 0 && Start <= FMask.Length() && FMask.IsLiteral(Start - 1) &&
      FMask.LiteralChar(Start - 1) == Key)
    return;
  // A typed separator moves past the next literal when it is that literal.
  int Lit = NextLiteral(Start);
  // With mask "99.99.9999", "5" then "." leaves position 1 blank and puts the caret on 3, the
  // month.
  if (Lit >= 0 && FMask.LiteralChar(Lit) == Key) {
    ChangeTextByUser(T, FMask.NextInput(Lit + 1));
    return;
  }
  // A key that fits nowhere still clears the selection, and then beeps.
  if (Len > 0) ChangeTextByUser(T, Start);
  MessageBeep();
}

void TCustomMaskEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  // Where a click lands in an edit of blanks means nothing: typing starts at
  // the first input position, not amid the blanks.
  if (IsMasked() && Button == mbLeft && Focused() && FMask.NothingTyped(EditText())) SetSelStart(FMask.NextInput(0));
}

// Returns the index of the first literal at or after Pos, or -1 when none follows.
int TCustomMaskEdit::NextLiteral(int Pos) const {
  for (; Pos < FMask.Length(); ++Pos)
    if (FMask.IsLiteral(Pos)) return Pos;
  return -1;
}

// Only one position is blanked and the others keep their places. Backspace blanks the input
// position before the caret, Delete the one at or after it, and the caret lands on it.
void TCustomMaskEdit::DeleteKey(bool Back) {
  if (!CanType()) return;
  std::string T = EditText();
  int Start = SelStart(), Len = SelLength();
  if (Len > 0) {
    BlankSelection(T, Start, Len);
    ChangeTextByUser(T, Start);
    return;
  }
  int Pos = Back ? FMask.PrevInput(Start) : FMask.NextInput(Start);
  if (Pos < 0 || Pos >= FMask.Length()) return;
  T[Pos] = FMask.BlankChar();
  ChangeTextByUser(T, Pos);
}

void TCustomMaskEdit::ArrowKey(uint16_t Key) {
  // Right starts from the selection's end and Left from its start, so with a selection the caret
  // just collapses to that edge.
  int Caret = SelStart() + (Key == VK_RIGHT ? SelLength() : 0);
  int L = FMask.Length();
  int Pos = Caret;
  switch (Key) {
    case VK_LEFT:
      if (SelLength() > 0) break;  // the caret goes to the selection's start
      Pos = FMask.PrevInput(Caret);
      // At the first input position Left stays there instead of going to -1.
      if (Pos < 0) Pos = FMask.NextInput(0);
      break;
    case VK_RIGHT:
      if (SelLength() > 0) break;
      // With mask "99-99", Right from 1 skips the literal at 2 and lands on 3.
      Pos = Caret < L ? FMask.NextInput(Caret + 1) : L;
      break;
    case VK_HOME: Pos = FMask.NextInput(0); break;
    // VK_END goes past the last position.
    default: Pos = L; break;
  }
  SetSelStart(Pos);
}

void TCustomMaskEdit::WMPaste(TMessage& Message) {
  if (!IsMasked()) return inherited::WMPaste(Message);
  if (!CanType()) return;
  std::string Value;
  if (!ClipboardText(Value)) return;
  // The clipboard's first line is typed through the mask from the caret: a
  // separator moves past the next literal when it is that literal, other
  // characters that do not fit are dropped (with one beep).
  std::string T = EditText();
  int Start = SelStart();
  BlankSelection(T, Start, SelLength());
  int Pos = Start;
  bool Dropped = false;
  for (char C : Value) {
    if (C == '\r' || C == '\n') break;
    // With mask "99-99" and the caret at 0, pasting "1-23" gives "1_-23", as Format would: the '-'
    // jumps past literal 2.
    int P = FMask.NextInput(Pos);
    // Pasting stops when the mask has no input position left.
    if (P >= FMask.Length()) break;
    int Lit = NextLiteral(Pos);
    if (FMask.InputChar(P, C)) {
      T[P] = C;
      Pos = P + 1;
    } else if (Lit >= 0 && FMask.LiteralChar(Lit) == C) {
      Pos = Lit + 1;
    } else {
      Dropped = true;
    }
  }
  if (Dropped) MessageBeep();
  ChangeTextByUser(T, FMask.NextInput(Pos));
}

void TCustomMaskEdit::WMClear(TMessage& Message) {
  if (!IsMasked()) return inherited::WMClear(Message);
  // Without a selection nothing is cleared, unlike Delete, which blanks one position.
  if (SelLength() == 0 || !CanType()) return;
  std::string T = EditText();
  int Start = SelStart();
  BlankSelection(T, Start, SelLength());
  ChangeTextByUser(T, Start);
}

// Adds both classes to the class registry so they can be found by name.
void RegisterMaskClasses() {
  RegisterClasses({TCustomMaskEdit::StaticClass(), TMaskEdit::StaticClass()});
}

}  // namespace vx
