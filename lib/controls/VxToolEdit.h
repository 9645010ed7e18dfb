// Edit boxes with a button at their right end (the library's tool edits):
// the combo edit base TVxCustomComboEdit with its button TVxEditButton and
// its drop-down TVxPopupWindow, the file-name and folder edits whose button
// opens a file or folder dialog and which take files dropped from the
// desktop, and the date edits, whose button drops down a calendar or opens
// the date dialog.
//
// A combo edit's popup is a window of its own that never takes the focus
// (ui/PopupWindow.h): the edit keeps the focus and the caret while the popup
// shows, forwards the keys the popup needs, and closes it accepting its value
// (the button, Enter, a click on a day of a calendar) or cancelling it (Esc, a
// click into the text or anywhere outside, another window taking the focus,
// cancel mode from another control). Text put in while the popup shows fires
// no OnChange; the value taken when it closes fires OnChange once.
//
// Paths in the file and folder edits keep the program's Windows form (typed,
// dropped or chosen); the run-time layer maps them when they touch the disk.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "rtl/StringList.h"

#include "core/CoreTypes.h"
#include "controls/VxUtilDate.h"
#include "rtl/Exceptions.h"
#include "rtl/Variant.h"
#include "controls/VxControls.h"
#include "ui/Buttons.h"
#include "ui/Dialogs.h"
#include "ui/Mask.h"
#include "ui/Menus.h"
#include "ui/PopupWindow.h"

namespace vx {

// Raised by the tool edits (an invalid file name given to a file-name edit).
VX_DECLARE_EXCEPTION(EComboEditError, Exception);

VX_ENUM(TPopupAlign, epaRight, epaLeft);
VX_ENUM(TGlyphKind, gkCustom, gkDefault, gkDropDown, gkEllipsis);

class TVxCustomComboEdit;

// --- The button inside the edit --------------------------------------------------------------

// A speed button that draws a separating line down its left edge. A press
// that closed the edit's open popup (keeping its value) swallows the click
// that follows it, so the popup does not open again at once.
class TVxEditButton : public TVxSpeedButton {
  VX_CLASS(TVxEditButton, TVxSpeedButton)

 public:
  explicit TVxEditButton(TComponent* AOwner);

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Click() override;

 private:
  TVxCustomComboEdit* Edit() const;
  bool FNoAction = false;
};

// --- The drop-down -----------------------------------------------------------------------------

// Sender is the popup; Accept tells whether its value is to be taken.
using TCloseUpEvent = Event<void(TObject* Sender, bool Accept)>;

// The drop-down of a combo edit: created hidden, owned by the edit, which is
// also its Parent. It shows a value (SetValue) and hands one back
// (GetValue); a descendant implements both. Whatever closes it (a left
// button released on it, or the causes of ui/PopupWindow.h) goes through
// CloseUp, that is OnCloseUp, which the edit sets to its FinishPopup; the
// edit then hides it.
class TVxPopupWindow : public TCustomPopupWindow {
  VX_CLASS(TVxPopupWindow, TCustomPopupWindow)

 public:
  explicit TVxPopupWindow(TComponent* AOwner);

  // The edit the popup belongs to (nullptr when its owner is no control).
  TWinControl* Editor() const { return FEditor; }
  virtual Variant GetValue() = 0;
  virtual void SetValue(const Variant& Value) = 0;
  // A text that stands for the value (empty here).
  virtual std::string GetPopupText();

  TCloseUpEvent OnCloseUp;

 protected:
  friend class TVxCustomComboEdit;
  // Fires OnCloseUp.
  virtual void CloseUp(bool Accept);
  // Esc, a click outside, cancel mode, the focus gone: CloseUp(false), and
  // hidden when nobody took it.
  void ClosePopup(TPopupCloseReason Reason) override;
  // A left button released on the popup itself closes it, accepting when
  // the point lies inside its client area.
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  TWinControl* FEditor = nullptr;
};

// --- The combo edit ---------------------------------------------------------------------------

// A masked edit with a button at its right end (inside a container window)
// and, when a descendant gives it one, a popup. The text never runs under
// the button.
class TVxCustomComboEdit : public TCustomMaskEdit {
  VX_CLASS(TVxCustomComboEdit, TCustomMaskEdit)

 public:
  // The button's default width, and the width of a drop-down arrow button.
  static constexpr int DefaultButtonWidth = 21;
  static constexpr int DropDownButtonWidth = 16;

  explicit TVxCustomComboEdit(TComponent* AOwner);
  ~TVxCustomComboEdit() override;

  // Opens the popup under (or above) the edit, when there is one, the edit
  // is not read-only and the popup is not shown. DisableEdit makes the window
  // read-only while the popup shows.
  virtual void OpenPopup(bool DisableEdit = true);
  // Closes a shown popup; with Accept its value goes into the text when the
  // edit agrees (CanTakePopupValue, not read-only). The popup counts as
  // closed afterwards also when taking the value raised.
  void FinishPopup(bool Accept);
  bool IsPopupShown() const;
  // Selects the whole text when DirectInput.
  void SelectAllIfDirect();
  // What the button does: fires OnButtonClick, then closes a shown popup
  // accepting its value or opens it.
  virtual void EditButtonClick();

  TVxEditButton* Button() const { return FButton; }
  TVxPopupWindow* Popup() const { return FPopup; }

  bool AlwaysEnable() const { return FAlwaysEnable; }
  void SetAlwaysEnable(bool Value) { FAlwaysEnable = Value; }
  std::string ButtonHint() const;
  void SetButtonHint(const std::string& Value);
  int ButtonWidth() const;
  // 0 or 1 hides the button; after construction a width of the client
  // width or more is refused.
  void SetButtonWidth(int Value);
  TShortCut ClickKey() const { return FClickKey; }
  void SetClickKey(TShortCut Value) { FClickKey = Value; }
  bool DirectInput() const { return FDirectInput; }
  // False makes the window read-only (typing, pasting, cutting), while the
  // button and the popup can still change the text.
  void SetDirectInput(bool Value);
  TBitmap* Glyph() const;
  // The button's picture; GlyphKind becomes gkCustom.
  void SetGlyph(TBitmap* Value);
  TGlyphKind GlyphKind() const { return FGlyphKind; }
  void SetGlyphKind(TGlyphKind Value);
  TVxNumGlyphs NumGlyphs() const;
  void SetNumGlyphs(TVxNumGlyphs Value);
  TPopupAlign PopupAlign() const { return FPopupAlign; }
  void SetPopupAlign(TPopupAlign Value) { FPopupAlign = Value; }
  // The combo edit's own read-only switch (the window is read-only when it
  // is on or DirectInput is off).
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);

  TNotifyEvent OnButtonClick;

  // Stored rules of the published properties.
  bool IsButtonWidthStored() const;
  bool IsGlyphStored() const { return FGlyphKind == gkCustom; }

 protected:
  // The picture of gkDefault (nullptr here); MustFree tells the caller to
  // delete it.
  virtual TBitmap* DefaultButtonGlyph(bool& MustFree);
  virtual void ShowPopupWindow(const TPoint& Origin);
  virtual void HidePopupWindow();
  virtual bool CanTakePopupValue(Variant& Value);
  // Puts the value's text into the edit (Modified, one OnChange) when it differs.
  virtual void ApplyValue(const Variant& Value);
  virtual void PutPopupValue(const Variant& Value);
  // The popup's value, an empty string without a popup.
  virtual Variant FetchPopupValue();
  // Called instead of Change while the popup shows.
  virtual void PopupValueChanged() {}
  virtual bool GetReadOnly() const { return FReadOnly; }
  bool EditCanModify() override;
  // The popup-visible flag taken again from the popup.
  void UpdatePopupVisible() { FPopupVisible = IsPopupShown(); }
  // Text alignment of the window (takes effect on the next window).
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  // A descendant stores its popup here (owned by the edit) and hooks it up.
  void SetPopup(TVxPopupWindow* Value);
  void SetDefNumGlyphs(TVxNumGlyphs Value) { FDefNumGlyphs = Value; }

  void Change() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoEnter() override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void UpdateWidgetState() override;
  void WndProc(TMessage& Message) override;
  void WMSize(TMessage& Message) override;
  void WMSetFocus(TMessage& Message) override;
  void WMKillFocus(TMessage& Message) override;
  void WMPaste(TMessage& Message) override;
  void WMCut(TMessage& Message) override;
  void CMCancelMode(TMessage& Message) override;
  void CMEnabledChanged(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;

 private:
  friend class TVxEditButton;
  void ButtonClick(TObject* Sender);
  void RecreateGlyph();
  // Places the button's container at the right end and keeps the text clear of it.
  void UpdateButtonBounds();
  void SetEditRect();
  int MinHeight() const;
  void ApplyReadOnly();
  int GlyphButtonWidth() const;

  TVxEditButton* FButton = nullptr;
  TWinControl* FBtnControl = nullptr;
  TVxPopupWindow* FPopup = nullptr;
  TShortCut FClickKey;
  bool FReadOnly = false;
  bool FDirectInput = true;
  bool FAlwaysEnable = false;
  TAlignment FAlignment = taLeftJustify;
  bool FPopupVisible = false;
  bool FFocused = false;
  bool FCreating = true;
  TPopupAlign FPopupAlign = epaRight;
  TGlyphKind FGlyphKind = gkCustom;
  TVxNumGlyphs FDefNumGlyphs = 1;
};

// --- File and folder edits ------------------------------------------------------------------

// Before and after a file or folder dialog: the path may be changed, and
// Action set to False cancels (before) or refuses the choice (after).
using TExecOpenDialogEvent = Event<void(TObject* Sender, std::string& Name, bool& Action)>;

// The common base: dropped files, the dialog events, the shared folder glyph.
// Typed text goes through the DOS code page and back (as the DOS programs
// must be able to open the name).
class TVxCustomFileDirEdit : public TVxCustomComboEdit {
  VX_CLASS(TVxCustomFileDirEdit, TVxCustomComboEdit)

 public:
  explicit TVxCustomFileDirEdit(TComponent* AOwner);

  bool AcceptDropFiles() const { return FAcceptFiles; }
  // Makes the window a drop target for files from the desktop (never while designed).
  void SetAcceptDropFiles(bool Value);
  // The long and the short form of the path (Linux keeps one form).
  std::string LongName() { return GetLongName(); }
  std::string ShortName() { return GetShortName(); }

  TExecOpenDialogEvent OnBeforeDialog;
  TExecOpenDialogEvent OnAfterDialog;
  TNotifyEvent OnBeforeDropFile;
  TNotifyEvent OnAfterDropFile;
  TVxDropFileEvent OnDropFile;

 protected:
  TBitmap* DefaultButtonGlyph(bool& MustFree) override;
  virtual std::string GetLongName() = 0;
  virtual std::string GetShortName() = 0;
  // Takes one dropped path.
  virtual void ReceptFileDir(const std::string& FileName) = 0;
  virtual void ClearFileList() {}
  virtual void DoBeforeDropFile();
  virtual void DoAfterDropFile();
  virtual void DoDropFile(const std::string& FileName, int Index);
  virtual void DoBeforeDialog(std::string& Name, bool& Action);
  virtual void DoAfterDialog(std::string& Name, bool& Action);
  void TypeText(const std::string& Value) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WMDropFiles(TMessage& Message) override;

  // Several paths are collected (folders: MultipleDirs; files: multi-select).
  bool FMultiple = false;

 private:
  void UpdateDropTarget();
  bool FAcceptFiles = false;
};

VX_ENUM(TFileDialogKind, dkOpen, dkSave, dkOpenPicture, dkSavePicture);

// A file-name edit: its button opens an open or save dialog (kept by the
// edit with its settings) and puts the chosen name into the text, in double
// quotes when it holds a blank.
class TVxFilenameEdit : public TVxCustomFileDirEdit {
  VX_CLASS(TVxFilenameEdit, TVxCustomFileDirEdit)

 public:
  explicit TVxFilenameEdit(TComponent* AOwner);
  ~TVxFilenameEdit() override;

  TFileDialogKind DialogKind() const { return FDialogKind; }
  // A dialog of the new kind takes over every setting of the old one.
  void SetDialogKind(TFileDialogKind Value);
  // The text when it names an existing file, else the program part of the
  // text read as a command line (without quotes and parameters).
  std::string FileName() const;
  // An empty value, or one whose file-name part is a valid name, becomes the
  // text (quoted when it holds a blank and is not quoted yet) and clears the
  // file list; otherwise EComboEditError "Helytelen file név (...)".
  void SetFileName(const std::string& Value);
  // The dialog's list of chosen or dropped names.
  TStrings* FileList() const;
  std::string DefaultExt() const;
  void SetDefaultExt(const std::string& Value);
  TFileEditStyle FileEditStyle() const;
  void SetFileEditStyle(TFileEditStyle Value);
  std::string Filter() const;
  void SetFilter(const std::string& Value);
  int FilterIndex() const;
  void SetFilterIndex(int Value);
  std::string InitialDir() const;
  void SetInitialDir(const std::string& Value);
  TStrings* HistoryList() const;
  void SetHistoryList(TStrings* Value);
  TOpenOptions DialogOptions() const;
  // Several names are collected exactly when ofAllowMultiSelect is in it.
  void SetDialogOptions(TOpenOptions Value);
  std::string DialogTitle() const;
  void SetDialogTitle(const std::string& Value);
  bool IsFilterStored() const;
  bool IsDialogTitleStored() const;

  void EditButtonClick() override;

 protected:
  std::string GetLongName() override;
  std::string GetShortName() override;
  void ReceptFileDir(const std::string& FileName) override;
  void ClearFileList() override;

 private:
  std::unique_ptr<TOpenDialog> FDialog;
  TFileDialogKind FDialogKind = dkOpen;
};

VX_ENUM(TDirDialogKind, dkVCL, dkWin32);

// A folder edit: its button opens a folder dialog and puts the chosen
// folder into the text; with MultipleDirs chosen and dropped folders are
// appended, separated by ";". Double quotes typed around a path are removed
// when the edit is left (a quoted folder would match nothing later).
class TVxFolderEdit : public TVxCustomFileDirEdit {
  VX_CLASS(TVxFolderEdit, TVxCustomFileDirEdit)

 public:
  explicit TVxFolderEdit(TComponent* AOwner);

  TDirDialogKind DialogKind() const { return FDialogKind; }
  void SetDialogKind(TDirDialogKind Value) { FDialogKind = Value; }
  const std::string& DialogText() const { return FDialogText; }
  void SetDialogText(const std::string& Value) { FDialogText = Value; }
  TSelectDirOpts DialogOptions() const { return FOptions; }
  void SetDialogOptions(TSelectDirOpts Value) { FOptions = Value; }
  // Where the dialog starts for an empty text; follows each choice.
  const std::string& InitialDir() const { return FInitialDir; }
  void SetInitialDir(const std::string& Value) { FInitialDir = Value; }
  bool MultipleDirs() const { return FMultiple; }
  void SetMultipleDirs(bool Value) { FMultiple = Value; }

  void EditButtonClick() override;

 protected:
  std::string GetLongName() override;
  std::string GetShortName() override;
  void ReceptFileDir(const std::string& FileName) override;
  void CMExit(TMessage& Message) override;

 private:
  TDirDialogKind FDialogKind = dkVCL;
  std::string FDialogText;
  TSelectDirOpts FOptions;
  std::string FInitialDir;
};

// --- Date edits ------------------------------------------------------------------------------

VX_ENUM(TCalendarStyle, csPopup, csDialog);
VX_ENUM(TYearDigits, dyDefault, dyFour, dyTwo);
// A date chosen in the popup or the dialog: the handler may change it, or
// set Action to False to refuse it.
using TExecDateDialog = Event<void(TObject* Sender, TDateTime& ADate, bool& Action)>;

// A combo edit for one date: the text under the edit mask of the locale's
// order ("!9999/99/99;1; " with the Hungarian settings: 2024.01.31), a button
// that drops down a calendar (csPopup) or opens the date dialog (csDialog),
// numeric plus and minus that step the date, "T" for today, and with
// CheckOnExit a check of the typed date when the edit is left. The check
// never keeps the user in a dialog that is being cancelled: leaving for a
// control whose ModalResult is mrCancel, or while the form closes with
// mrCancel, is not checked.
class TVxCustomDateEdit : public TVxCustomComboEdit {
  VX_CLASS(TVxCustomDateEdit, TVxCustomComboEdit)

 public:
  explicit TVxCustomDateEdit(TComponent* AOwner);
  ~TVxCustomDateEdit() override;

  // Shown for unfilled positions; a control character becomes a blank.
  char BlanksChar() const { return FBlanksChar; }
  void SetBlanksChar(char Value);
  // Hints of the previous year, previous month, next month and next year
  // buttons; kept to four lines.
  TStrings* CalendarHints() const;
  void SetCalendarHints(TStrings* Value);
  bool CheckOnExit() const { return FCheckOnExit; }
  void SetCheckOnExit(bool Value) { FCheckOnExit = Value; }
  // An empty or invalid date means today instead of no date (EmptyDate).
  bool DefaultToday() const { return FDefaultToday; }
  void SetDefaultToday(bool Value) { FDefaultToday = Value; }
  const std::string& DialogTitle() const { return FDialogTitle; }
  void SetDialogTitle(const std::string& Value) { FDialogTitle = Value; }
  bool IsDialogTitleStored() const;
  // The date of the text (EmptyDate, or today with DefaultToday, when it
  // holds none). Setting it formats the text; Modified tells whether the
  // date changed.
  TDateTime Date() const;
  void SetDate(TDateTime Value);
  TColor PopupColor() const;
  void SetPopupColor(TColor Value);
  TCalendarStyle CalendarStyle() const { return Popup() ? csPopup : csDialog; }
  void SetCalendarStyle(TCalendarStyle Value);
  TDayOfWeekName StartOfWeek() const { return FStartOfWeek; }
  void SetStartOfWeek(TDayOfWeekName Value);
  TDaysOfWeek Weekends() const { return FWeekends; }
  void SetWeekends(TDaysOfWeek Value);
  TColor WeekendColor() const { return FWeekendColor; }
  void SetWeekendColor(TColor Value);
  TYearDigits YearDigits() const { return FYearDigits; }
  void SetYearDigits(TYearDigits Value);
  // The display format of the dates ("YYYY/MM/DD" with four digits).
  const std::string& DateFormat() const { return FDateFormat; }
  // The text holds more than blanks and date separators.
  bool TextStored() const;
  // What the user typed into the edit, while the text is what the typing
  // made of it: the characters of one run of typing, which starts in an
  // edit that holds nothing or whose whole text is selected and goes on
  // from where each character left the cursor; else the text. The mask
  // places characters by position and drops what does not fit ("31.12.2027"
  // typed shows "31  .12.20"), so a message about a typed date quotes this.
  std::string TypedText() const;
  // Reads the typed date (raising EConvertError for an invalid one, with
  // the focus kept in the edit) and formats it again.
  void CheckValidDate();
  // Sets Date and selects the whole text when DirectInput.
  virtual void PutDate(TDateTime Value);
  // Recomputes the format and the mask (keeping the date) and hands the
  // calendar settings to the popup.
  virtual void UpdateMask();
  void EditButtonClick() override;

  TExecDateDialog OnAcceptDate;

 protected:
  TBitmap* DefaultButtonGlyph(bool& MustFree) override;
  bool CanTakePopupValue(Variant& Value) override;
  void ApplyValue(const Variant& Value) override;
  void PutPopupValue(const Variant& Value) override;
  void Change() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void CreateWnd() override;
  void CMExit(TMessage& Message) override;
  // The focus goes to a control whose ModalResult is mrCancel, or the form
  // closes with mrCancel.
  bool LeavingForCancel() const;
  // The check of CheckOnExit, run while the edit is left (not while
  // designed, not when leaving for Cancel).
  void ExitCheck();
  // Whether a key goes to the shown popup calendar (which it then gets).
  bool ForwardKeyDown(uint16_t& Key, TShiftState Shift);
  bool ForwardKeyPress(char& Key);
  // A popup value as a date: EmptyDate for Null or Unassigned, a text read
  // in the date format (when it fails, today with DefaultToday, else EmptyDate).
  TDateTime DateOf(const Variant& Value) const;

 private:
  void UpdatePopup();
  void HintsChanged();
  bool FourDigits() const;

  char FBlanksChar = ' ';
  std::unique_ptr<TStringList> FCalendarHints;
  bool FCheckOnExit = false;
  bool FDefaultToday = false;
  std::string FDialogTitle;
  TColor FPopupColor = clBtnFace;
  TDayOfWeekName FStartOfWeek = Mon;
  TDaysOfWeek FWeekends{Sun};
  TColor FWeekendColor = clRed;
  TYearDigits FYearDigits = dyDefault;
  std::string FDateFormat;
  bool FFormatting = false;
  bool FExiting = false;
  // The run of typing (TypedText): its characters, and the edit text and
  // cursor that its last character left.
  std::string FTyped;
  std::string FTypedLeft;
  int FTypedAt = -1;
};

class TVxDateEdit : public TVxCustomDateEdit {
  VX_CLASS(TVxDateEdit, TVxCustomDateEdit)

 public:
  explicit TVxDateEdit(TComponent* AOwner);
};

// Registers the tool edits by name, for form files.
void RegisterVxToolEditClasses();

}  // namespace vx
