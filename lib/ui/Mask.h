// Edit masks and the masked edit (the class library's Mask unit).
//
// An edit mask has up to three fields separated by ";": the picture, the
// save-literals flag and the blank character ("!9999/99/99;1; ").
//
// Picture characters (each input character takes one position of the edit
// text; the others shape it):
//   0  a digit, required          9  a digit, optional
//   L  a letter, required         l  a letter, optional
//   A  a letter or digit, required a  a letter or digit, optional
//   C  any character, required    c  any character, optional
//   #  a digit, "+" or "-", optional
//   >  the following letters upper case   <  lower case   <>  as typed
//   !  values are fitted from the right: optional characters left out show
//      as leading blanks (without it as trailing blanks)
//   \  the next character is a literal
//   _  a literal blank
//   /  the locale's date separator, :  its time separator (literals)
// anything else is a literal character, shown in the edit text and skipped
// by the cursor. The second field "0" leaves the literals out of Text (any
// other character, or no field, keeps them); the third field is the
// character shown for positions not filled (default "_").
//
// TEditMask is the pure engine (no window): the edit text of a value, the
// text of an edit text, which characters a position takes, where the cursor
// may stand, and which required positions are missing. TCustomMaskEdit is
// the edit that types through it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rtl/Exceptions.h"
#include "rtl/FormatSettings.h"
#include "ui/StdCtrls.h"

namespace vx {

// A masked edit's text does not satisfy its mask (ValidateEdit).
VX_DECLARE_EXCEPTION(EDBEditError, Exception);

class TEditMask {
 public:
  // Parses EditMask; "/" and ":" take the separators of Settings.
  explicit TEditMask(std::string_view EditMask = {}, const TFormatSettings& Settings = FormatSettings());

  // No picture: the text is free.
  bool Empty() const { return FPositions.empty(); }
  // Positions of the edit text.
  int Length() const { return static_cast<int>(FPositions.size()); }
  bool SaveLiterals() const { return FSaveLiterals; }
  char BlankChar() const { return FBlank; }
  // "!": values are fitted from the right.
  bool Reverse() const { return FReverse; }

  bool IsLiteral(int Pos) const;
  // The literal at Pos (0 for an input position).
  char LiteralChar(int Pos) const;
  // An input position that must be filled.
  bool IsRequired(int Pos) const;
  // Whether Ch fits the input position Pos; Ch takes the position's case.
  bool InputChar(int Pos, char& Ch) const;

  // The edit text of an empty edit: literals, blanks elsewhere.
  std::string BlankEditText() const;
  // The edit text that shows Value (a text with or without the literals):
  // characters fill the input positions in order (from the end with "!"); a
  // literal of the value stands at the mask's literal and leaves the input
  // positions before it blank; a blank or a character that does not fit
  // leaves its position blank.
  std::string Format(std::string_view Value) const;
  // An edit text of any length made to fit the mask position by position:
  // literals restored, unfitting characters blank.
  std::string Fit(std::string_view EditText) const;
  // The text of an edit text: blanks as spaces, literals only when saved.
  std::string TextOf(std::string_view EditText) const;

  // The first input position at or after Pos (Length() when none).
  int NextInput(int Pos) const;
  // The last input position before Pos (-1 when none).
  int PrevInput(int Pos) const;
  // The first required position left blank in EditText, -1 when none.
  int FirstMissing(std::string_view EditText) const;
  // Whether no input position of EditText holds a character.
  bool NothingTyped(std::string_view EditText) const;

 private:
  enum TCase : char { caseAsTyped, caseUpper, caseLower };
  struct TPosition {
    char Picture;  // the picture character of an input position, 0 for a literal
    char Literal;
    TCase Case;
  };
  std::vector<TPosition> FPositions;
  bool FSaveLiterals = true;
  bool FReverse = false;
  char FBlank = '_';
};

// The edit text of Value under EditMask (TEditMask(EditMask).Format(Value)),
// Value itself without a mask.
std::string FormatMaskText(std::string_view EditMask, std::string_view Value);

// --- The masked edit ----------------------------------------------------------------------------

// An edit that types through an edit mask. Without a mask it is a plain
// edit. With one: the edit text always holds every position (blanks where
// nothing is typed), typing overwrites the position at the cursor and moves
// over literals (a separator typed just after its literal was passed over
// is that literal and changes nothing), a click into an edit that holds
// nothing puts the cursor on its first input position, a character that
// does not fit beeps, Backspace and Delete
// blank positions, Esc abandons the changes made since the edit was entered
// (Reset), and leaving the edit validates it (ValidateEdit raises
// EDBEditError and keeps the focus when a required position is missing).
class TCustomMaskEdit : public TCustomEdit {
  VX_CLASS(TCustomMaskEdit, TCustomEdit)

 public:
  explicit TCustomMaskEdit(TComponent* AOwner);
  ~TCustomMaskEdit() override;

  const std::string& EditMask() const { return FEditMask; }
  // A new mask re-fits the current text.
  void SetEditMask(const std::string& Value);
  bool IsMasked() const { return !FMask.Empty(); }
  const TEditMask& Mask() const { return FMask; }
  // The text as shown: every position, blanks as the blank character.
  std::string EditText() const;
  void SetEditText(const std::string& Value);
  // With a mask, Text is the edit text with blanks as spaces and the
  // literals only when the mask saves them; writing it fits the value into
  // the mask (FormatMaskText).
  std::string GetText() const override;
  void SetText(const std::string& Value) override;
  // When a required position of a modified masked text is blank: the edit
  // takes the focus, the cursor goes to that position and ValidateError raises.
  virtual void ValidateEdit();
  // Gives back the edit text the edit had when it was entered (clears Modified).
  virtual void Reset();

 protected:
  // Whether the user may change the text now (the base: always); masked
  // typing asks it (and ReadOnly) before each change.
  virtual bool EditCanModify();
  // Raises EDBEditError "Invalid input value.  Use escape key to abandon changes".
  virtual void ValidateError();
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void WndProc(TMessage& Message) override;
  void DoEnter() override;
  void CMExit(TMessage& Message) override;
  void WMPaste(TMessage& Message) override;
  void WMClear(TMessage& Message) override;

 private:
  bool CanType();
  void BlankSelection(std::string& Text, int Start, int Length) const;
  void CharKey(char Key);
  void DeleteKey(bool Back);
  void ArrowKey(uint16_t Key);
  // The first literal position at or after Pos, -1 when none.
  int NextLiteral(int Pos) const;
  std::string FEditMask;
  TEditMask FMask;
  std::string FOldValue;
  bool FExiting = false;
};

class TMaskEdit : public TCustomMaskEdit {
  VX_CLASS(TMaskEdit, TCustomMaskEdit)

 public:
  explicit TMaskEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {}
};

// Registers TMaskEdit by name.
void RegisterMaskClasses();

}  // namespace vx
