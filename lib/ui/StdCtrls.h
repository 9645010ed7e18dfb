// The standard controls (the class library's StdCtrls unit): labels, edits,
// memos, buttons, check boxes, radio buttons and group boxes.
//
// Edits and memos type through a Qt text widget (their window); the other
// controls paint themselves in the classic look. Text is code page 1250
// throughout; it crosses to Qt only in rtl/TextConv.h.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "rtl/Prompt.h"
#include "rtl/Strings.h"
#include "ui/Controls.h"

namespace vx {

VX_ENUM(TEditCharCase, ecNormal, ecUpperCase, ecLowerCase);
VX_ENUM(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth);

// Edit window styles (TCreateParams::Style of edits and memos).
constexpr unsigned ES_LEFT = 0x0000;
constexpr unsigned ES_CENTER = 0x0001;
constexpr unsigned ES_RIGHT = 0x0002;
constexpr unsigned ES_MULTILINE = 0x0004;
constexpr unsigned ES_UPPERCASE = 0x0008;
constexpr unsigned ES_LOWERCASE = 0x0010;
constexpr unsigned ES_PASSWORD = 0x0020;
constexpr unsigned ES_AUTOVSCROLL = 0x0040;
constexpr unsigned ES_AUTOHSCROLL = 0x0080;
constexpr unsigned ES_NOHIDESEL = 0x0100;
constexpr unsigned ES_READONLY = 0x0800;
constexpr unsigned ES_WANTRETURN = 0x1000;

// True when Caption marks Key as its accelerator ("&x", letters compared
// without regard to case).
bool IsAccel(char Key, const std::string& Caption);

// Text in R (DrawText with Flags); when not Enabled embossed: in the
// highlight colour one pixel right and down, then in the shadow colour.
void DrawControlText(TCanvas* C, const std::string& Text, TRect& R, unsigned Flags, bool Enabled);

// --- Labels ---------------------------------------------------------------------------------

// A text on its parent. With AutoSize it takes the size of its text (with
// WordWrap only the height follows; a right-aligned label keeps its right
// edge). "&" marks the accelerator and is drawn as an underline only while
// ShowAccelChar is on (labels that show data switch it off); the
// accelerator gives the focus to FocusControl.
class TCustomLabel : public TGraphicControl {
  VX_CLASS(TCustomLabel, TGraphicControl)

 public:
  explicit TCustomLabel(TComponent* AOwner);

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  void SetAutoSize(bool Value) override;
  TWinControl* FocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* Value);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout Value);
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  TCanvas* Canvas() const { return TGraphicControl::Canvas(); }

 protected:
  // Sets the size to the text's when AutoSize (not while a form file is read).
  virtual void AdjustBounds();
  // Draws (or with DT_CALCRECT measures) the label's text in Rect: alignment,
  // word wrap and tabs from the properties, "&" by ShowAccelChar, disabled
  // text embossed.
  virtual void DoDrawText(TRect& Rect, unsigned Flags);
  // The text shown; the caption here.
  virtual std::string GetLabelText() const;
  void Paint() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WndProc(TMessage& Message) override;
  void CMTextChanged(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;

 private:
  TAlignment FAlignment = taLeftJustify;
  TWinControl* FFocusControl = nullptr;
  TTextLayout FLayout = tlTop;
  bool FShowAccelChar = true;
  bool FTransparent = false;
  bool FWordWrap = false;
};

class TLabel : public TCustomLabel {
  VX_CLASS(TLabel, TCustomLabel)

 public:
  explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};

// --- Edits ------------------------------------------------------------------------------------

class TEditView;

// A single-line edit. Typing, caret and selection are the Qt widget's; the
// rules are the class library's: MaxLength limits what the user types or
// pastes (0: no limit; text set by code is never cut), CharCase converts
// typed and set text, ReadOnly refuses changes by the user, PasswordChar
// hides the text, Modified is set by the user's changes and cleared when
// code sets Text, OnChange fires once for every real change of the text
// (typed, pasted or set by code; not while a form file is read). Enter
// beeps unless a default button or a handler takes it. Clipboard actions
// come as WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR and WM_UNDO, which
// descendants may handle. The window is a Qt widget inside a border of the
// classic look (sunken with Ctl3D, else a single line); the client area is
// inside the border.
class TCustomEdit : public TWinControl {
  VX_CLASS(TCustomEdit, TWinControl)

 public:
  explicit TCustomEdit(TComponent* AOwner);
  ~TCustomEdit() override;

  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool Value) { FAutoSelect = Value; }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value);
  bool ParentCtl3D() const { return FParentCtl3D; }
  void SetParentCtl3D(bool Value);
  TEditCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase Value);
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  int MaxLength() const { return FMaxLength; }
  virtual void SetMaxLength(int Value);
  char PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool Modified() const;
  void SetModified(bool Value);
  bool CanUndo() const;

  // The selection, in characters from 0 (a memo counts a line break as two).
  int SelStart() const;
  void SetSelStart(int Value);
  int SelLength() const;
  void SetSelLength(int Value);
  std::string SelText() const;
  // Replaces the selection as typing would (CharCase applies, MaxLength does not).
  void SetSelText(const std::string& Value);
  void SelectAll();
  void Clear();
  void ClearSelection();
  void ClearUndo();
  void Undo();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();

  std::string GetText() const override;
  void SetText(const std::string& Value) override;
  // The client area: the bounds less the border.
  TRect GetClientRect() const override;
  TPoint ClientOrigin() const override;
  // The border's width on each side (2 sunken, 1 single, 0 none).
  int BorderSize() const;

  TNotifyEvent OnChange;

  // Called by the edit's window (not for other code).
  void WidgetTextChanged();
  // A key the window got: the layer's key steps, then what a Windows edit
  // does with what is left (typing, clipboard keys, the Enter beep).
  bool WidgetKey(uint16_t Key, char Char, TShiftState Shift, bool Down);
  void WidgetChars(const std::string& Chars);
  // Input that the user typed, pasted or dropped, refused because code page
  // 1250 lacks a character of it (Text has those written out as "<U+0395>"):
  // with WholeText, Text is what the edit would have held; else what was to
  // go in at the selection. The edit keeps its text; TextRefused tells.
  void WidgetTextRefused(const std::string& Text, bool WholeText);

 protected:
  // Fires OnChange.
  virtual void Change();
  void CreateParams(TCreateParams& Params) override;
  QWidget* NewWidget(QWidget* ParentWidget) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void DestroyWindowHandle() override;
  void UpdateWidgetState() override;
  void WndProc(TMessage& Message) override;
  void WMGetDlgCode(TMessage& Message) override;
  void DoEnter() override;
  void CMFontChanged(TMessage& Message) override;
  void CMColorChanged(TMessage& Message) override;
  void CMEnabledChanged(TMessage& Message) override;
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;
  void Loaded() override;
  // The clipboard and undo messages; each does what a Windows edit does.
  virtual void WMCut(TMessage& Message);
  virtual void WMCopy(TMessage& Message);
  virtual void WMPaste(TMessage& Message);
  virtual void WMClear(TMessage& Message);
  virtual void WMUndo(TMessage& Message);
  // The clipboard's text as a paste takes it (a single-line edit: its first
  // line): false, refused as WidgetTextRefused says, when code page 1250
  // lacks a character of it, and nothing is pasted.
  bool ClipboardText(std::string& Text);
  // Tells the user of refused input (WidgetTextRefused): Shown is the text
  // the edit would have held with it. A beep; an edit may say more.
  virtual void TextRefused(const std::string& Shown);
  // Types Value at the selection as the user would: refused (with a beep)
  // when read-only, converted by CharCase, cut to MaxLength.
  virtual void TypeText(const std::string& Value);
  // Sets the whole text as the user's change (Modified, OnChange) with the
  // caret at CaretPos and SelLen characters selected from there.
  void ChangeTextByUser(const std::string& Value, int CaretPos, int SelLen = 0);
  // The window's own read-only state (the ReadOnly property, or EM_SETREADONLY).
  bool WindowReadOnly() const { return FReadOnly || FWindowReadOnly; }
  // Converts by CharCase.
  std::string ApplyCharCase(const std::string& Value) const;
  // Draws the border of the classic look into the control's bounds.
  virtual void PaintBorder(TCanvas* Canvas);
  // The view over the Qt widget (nullptr without a window).
  TEditView* View() const { return FView; }
  // The multi-line window (a memo) instead of a single-line one.
  virtual bool MultiLine() const { return false; }

 private:
  friend class TCustomMemo;
  void ApplyViewState();
  void SetTextFromCode(std::string Value);
  void ApplyMargins();
  TEditView* FView = nullptr;
  std::string FEditText;
  int FSelStart = 0;
  int FSelLength = 0;
  bool FModified = false;
  bool FUpdating = false;
  bool FAutoSelect = true;
  TBorderStyle FBorderStyle = bsSingle;
  bool FCtl3D = true;
  bool FParentCtl3D = true;
  TEditCharCase FCharCase = ecNormal;
  bool FHideSelection = true;
  int FMaxLength = 0;
  char FPasswordChar = 0;
  bool FReadOnly = false;
  bool FWindowReadOnly = false;
  TAlignment FEditAlignment = taLeftJustify;
  TRect FEditRect{};
  bool FHasEditRect = false;
  int FLeftMargin = 0;
  int FRightMargin = 0;
};

class TEdit : public TCustomEdit {
  VX_CLASS(TEdit, TCustomEdit)

 public:
  explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

// A multi-line edit. Lines reads and writes the text line by line; Text
// joins the lines with CR LF. WantReturns keeps Enter (a new line) from the
// form's default button, WantTabs keeps Tab from the focus movement.
class TCustomMemo : public TCustomEdit {
  VX_CLASS(TCustomMemo, TCustomEdit)

 public:
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TStrings* Lines() const { return FLines.get(); }
  void SetLines(TStrings* Value);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value) { FWantTabs = Value; }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  // The caret: X the character in the line, Y the line (both from 0).
  TPoint CaretPos() const;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void WMGetDlgCode(TMessage& Message) override;
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;
  bool MultiLine() const override { return true; }

 private:
  std::unique_ptr<TStrings> FLines;
  TAlignment FAlignment = taLeftJustify;
  TScrollStyle FScrollBars = ssNone;
  bool FWantReturns = true;
  bool FWantTabs = false;
  bool FWordWrap = true;
};

class TMemo : public TCustomMemo {
  VX_CLASS(TMemo, TCustomMemo)

 public:
  explicit TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {}
};

// --- Buttons -------------------------------------------------------------------------------------

// The base of push buttons, check boxes and radio buttons: windowed, a tab
// stop, painted by the control in the classic look; takes the focus when
// clicked; its caption's accelerator clicks it.
class TButtonControl : public TWinControl {
  VX_CLASS(TButtonControl, TWinControl)

 public:
  explicit TButtonControl(TComponent* AOwner);
  ~TButtonControl() override;
  TCanvas* Canvas() const;

 protected:
  virtual bool GetChecked() const { return false; }
  virtual void SetChecked(bool) {}
  // While set, state changes made by code fire no OnClick.
  bool ClicksDisabled() const { return FClicksDisabled; }
  void SetClicksDisabled(bool Value) { FClicksDisabled = Value; }
  // Draws the control on Canvas() (client coordinates).
  virtual void Paint() {}
  void PaintWindow(HDC DC) override;
  void WndProc(TMessage& Message) override;
  void CMTextChanged(TMessage& Message) override;
  void CMEnabledChanged(TMessage& Message) override;
  void DoEnter() override;
  void DoExit() override;
  // The caption with its accelerator, in Rect (focus rectangle around it when focused).
  void DrawCaption(TRect Rect, unsigned Flags, bool FocusRect);

 private:
  std::unique_ptr<TControlCanvas> FCanvas;
  bool FClicksDisabled = false;
};

// A push button. Default answers Enter while no other button has the
// focus, Cancel answers Esc, a focused button answers Enter and Space; a
// click sets the parent form's ModalResult to the button's.
class TButton : public TButtonControl {
  VX_CLASS(TButton, TButtonControl)

 public:
  explicit TButton(TComponent* AOwner);

  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  TModalResult ModalResult() const { return FModalResult; }
  virtual void SetModalResult(TModalResult Value) { FModalResult = Value; }
  void Click() override;

 protected:
  void Paint() override;
  // The caption (and, in descendants, a glyph) inside the face; R is the
  // rectangle inside the bevels, already shifted while the button is down.
  virtual void PaintContent(TRect R);
  // The button shows as the one Enter presses (default look).
  bool IsActive() const { return FActive; }
  bool IsDown() const { return FDown; }
  void WndProc(TMessage& Message) override;
  void WMGetDlgCode(TMessage& Message) override;
  void CMDialogKey(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoExit() override;

 private:
  void SetDown(bool Value);
  bool FCancel = false;
  bool FDefault = false;
  bool FActive = false;
  bool FDown = false;
  bool FMousePressed = false;
  bool FSpacePressed = false;
  TModalResult FModalResult = mrNone;
};

// A check box: a click (mouse, Space, accelerator) steps the state
// (unchecked, checked, and grayed when AllowGrayed); changing the state,
// also from code, fires OnClick. Alignment taRightJustify puts the caption
// right of the box, taLeftJustify left of it.
class TCustomCheckBox : public TButtonControl {
  VX_CLASS(TCustomCheckBox, TButtonControl)

 public:
  explicit TCustomCheckBox(TComponent* AOwner);

  // taRightJustify (default) or taLeftJustify.
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  bool Checked() const { return GetChecked(); }
  void SetChecked(bool Value) override { SetState(Value ? cbChecked : cbUnchecked); }
  TCheckBoxState State() const { return FState; }
  void SetState(TCheckBoxState Value);

 protected:
  bool GetChecked() const override { return FState == cbChecked; }
  // The next state of a click.
  virtual void Toggle();
  void Paint() override;
  void WMGetDlgCode(TMessage& Message) override;
  void WndProc(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  TAlignment FAlignment = taRightJustify;
  bool FAllowGrayed = false;
  TCheckBoxState FState = cbUnchecked;
  bool FPressed = false;
};

class TCheckBox : public TCustomCheckBox {
  VX_CLASS(TCheckBox, TCustomCheckBox)

 public:
  explicit TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}
};

// A radio button: checking it unchecks the radio buttons beside it (same
// parent); a click checks it; the arrows move to the next one of the group
// and check it. Checking fires OnClick.
class TRadioButton : public TButtonControl {
  VX_CLASS(TRadioButton, TButtonControl)

 public:
  explicit TRadioButton(TComponent* AOwner);

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value) override;

 protected:
  bool GetChecked() const override { return FChecked; }
  void Paint() override;
  void WMGetDlgCode(TMessage& Message) override;
  void WndProc(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  TAlignment FAlignment = taRightJustify;
  bool FChecked = false;
};

// --- Group box ---------------------------------------------------------------------------------

// A frame with a caption in its top edge that holds controls.
class TCustomGroupBox : public TCustomControl {
  VX_CLASS(TCustomGroupBox, TCustomControl)

 public:
  explicit TCustomGroupBox(TComponent* AOwner);
  void AdjustClientRect(TRect& Rect) override;

 protected:
  void Paint() override;
  void CMTextChanged(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;
  void CMDialogChar(TMessage& Message) override;
};

class TGroupBox : public TCustomGroupBox {
  VX_CLASS(TGroupBox, TCustomGroupBox)

 public:
  explicit TGroupBox(TComponent* AOwner) : TCustomGroupBox(AOwner) {}
};

// Registers the classes of this unit by name.
void RegisterStdCtrlsClasses();

}  // namespace vx
