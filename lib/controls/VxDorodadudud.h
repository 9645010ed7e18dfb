// The tax-form pages. A form file of a tax-form kind holds page controls
// (TNyPageControl) whose pages are sheets (TNyTabSheet); the sheets hold
// page panels (TNyPage), blocks (TNyPanel), table blocks (TNyGridEdit) and
// fields (TNyEdit), with labels and memos. The controls hold no data: each
// field and each value cell of a table has an identifier (the EAZON of
// Tabula's value table) and its value is pulled from the program through
// the page control's OnGetValue; the number of copies of a dynamic sheet
// through OnGetPageCount. The floating navigator (TNyBtnForm) pages through
// the copies of a dynamic sheet.
//
// Identifiers: the sheet identifier is PageIdent + the shown copy
// (ActiveDynPage) padded with "0" to at least four digits; a block's is the
// sheet identifier of the nearest sheet + BlockIdent; a field's is its
// block's identifier + its own part (Id, else the serial number in three
// digits + "A"), or the own part alone outside any block; a table cell's is
// the table's block identifier + the cell's own part (VxGridEdit.h).
//
// Two process-wide switches paint the identifiers over the fields: ShowIdent
// on the screen, PrintIdent while a control paints for print.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/VxForms.h"
#include "controls/VxGridEdit.h"
#include "controls/VxStdCtrls.h"
#include "core/CoreTypes.h"
#include "rtl/Variant.h"
#include "ui/ComCtrls.h"
#include "ui/Forms.h"

namespace vx {

class TNyPageControl;
class TNyTabSheet;
class TNyPage;

using TNyGetPageCountEvent = Event<void(const std::string& PageIdent, Variant& Count)>;

// --- The identifier switches and the page panels ----------------------------------------------

bool IsShowIdent();
bool IsPrintIdent();
// Set a switch without repainting anything.
void SetShowIdentFlag(bool Value);
void SetPrintIdentFlag(bool Value);
// True when identifiers are painted over Control now: PrintIdent while it
// paints for print, ShowIdent on the screen.
bool IdentsShownFor(const TControl* Control);

// Every live page panel, in creation order.
const std::vector<TNyPage*>& NyPageList();
// Clears Strings and adds the caption of the sheet of every printable page
// panel (on a page control, PageControl's when given, on a sheet whose tab
// shows), one line a panel, with the panel as the line's object: a sheet
// with two panels is listed twice, and the object tells them apart.
void ListFormPages(TStrings* Strings, TNyPageControl* PageControl);
// The last page panel whose sheet has that caption (the letters A to Z
// compared without regard to case); nullptr when none.
TNyPage* FindFormPage(const std::string& Caption);
// The page panel ListFormPages gave as a line's object, when it still lives.
TNyPage* FindFormPage(const TObject* Page);
// The nearest sheet and page control among Control's parents (nullptr when none).
TNyTabSheet* GetPageSheet(const TControl* Control);
TNyPageControl* GetPagePageControl(const TControl* Control);
// Pulls the value of every field and table cell inside Root, in the order
// of the control lists, depth first (a table's cells before the fields
// placed on it).
void FillFieldValues(TWinControl* Root, const TNyGetValueEvent& Callback);

// --- TNyTabSheet ---------------------------------------------------------------------------------

class TNyTabSheet : public TTabSheet {
  VX_CLASS(TNyTabSheet, TTabSheet)

 public:
  explicit TNyTabSheet(TComponent* AOwner);
  ~TNyTabSheet() override;

  // The page part of every identifier on the sheet.
  const std::string& PageIdent() const { return FPageIdent; }
  void SetPageIdent(const std::string& Value);
  // The sheet exists in several copies.
  bool DynamicPage() const { return FDynamicPage; }
  void SetDynamicPage(bool Value);
  // The copy shown, from 1 (not checked against the count). Writing it asks
  // every field of the sheet again (their identifiers carry the copy).
  int ActiveDynPage() const { return FActiveDynPage; }
  void SetActiveDynPage(int Value);
  // The number of copies, as OnGetPageCount answered.
  int DynPageCount() const { return FDynPageCount; }
  // The values of the shown item have been pulled.
  bool ValuesLoaded() const { return FValuesLoaded; }
  void SetValuesLoaded(bool Value) { FValuesLoaded = Value; }

  // PageIdent + the copy in at least four digits.
  std::string GetSheetIdent() const;
  // Pulls the sheet's values once per item: copy 1, every field, the
  // count of copies; nothing without OnGetValue. A count that is no number
  // raises the Variant error and leaves the sheet not loaded.
  void LoadValues();
  // Shows the navigator over a dynamic sheet, with its copy and count.
  void UpdateNavigator();
  // The page control when it is a TNyPageControl.
  TNyPageControl* NyPageControl() const;

  void SetName(const std::string& NewName) override;
  void SetParent(TWinControl* AParent) override;
  void SetFocus() override;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  bool Loading() const;
  std::string FPageIdent;
  bool FDynamicPage = false;
  int FActiveDynPage = 1;
  int FDynPageCount = 1;
  bool FValuesLoaded = false;
};

// --- TNyBtnForm ----------------------------------------------------------------------------------

// A flat button of the navigator: transparent on the navigator until the
// mouse is over it (raised) or presses it (sunken); a glyph strip of
// NumGlyphs images (enabled, disabled) keyed by its bottom-left pixel, or a
// caption; clicked as every control is (released over it).
class TNyNavButton : public TGraphicControl {
  VX_CLASS(TNyNavButton, TGraphicControl)

 public:
  explicit TNyNavButton(TComponent* AOwner);
  ~TNyNavButton() override;
  TBitmap* Glyph() const { return FGlyph.get(); }
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int Value);

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void CMMouseEnter(TMessage& Message) override;
  void CMMouseLeave(TMessage& Message) override;

 private:
  std::unique_ptr<TBitmap> FGlyph;
  int FNumGlyphs = 1;
  bool FHot = false;
  bool FDown = false;
};

// The navigator: a small borderless window inside the active sheet that
// pages through the copies of a dynamic sheet; dragged with the mouse, it
// keeps its place for every page control of this and later runs.
class TNyBtnForm : public TForm {
  VX_CLASS(TNyBtnForm, TForm)

 public:
  explicit TNyBtnForm(TComponent* AOwner);

  TNyNavButton* SpeedButton1;  // last copy
  TNyNavButton* SpeedButton2;  // next copy
  TNyNavButton* SpeedButton3;  // previous copy
  TNyNavButton* SpeedButton4;  // first copy
  TNyNavButton* SpeedButton5;  // "Új", disabled
  TNyNavButton* SpeedButton6;  // "Törlés", disabled
  TLabel* Label1;              // copy / count

  TNyTabSheet* Sheet() const { return FSheet; }
  void SetSheet(TNyTabSheet* Value) { FSheet = Value; }

  void FormCreate(TObject* Sender);
  void FormMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void FormMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void SpeedButton1Click(TObject* Sender);
  void SpeedButton2Click(TObject* Sender);
  void SpeedButton3Click(TObject* Sender);
  void SpeedButton4Click(TObject* Sender);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TNyTabSheet* FSheet = nullptr;
  // Where the mouse took hold (navigator coordinates); -1: no drag.
  int FDragX = -1;
  int FDragY = -1;
  bool FDragged = false;
};

// The navigator's place in its sheet, read from the settings once a process
// ("Software\Vornel\Dorodadudud", "ButtonsLeft" and "ButtonsTop"; missing
// values are written as 0, a value of another type counts as 0), and
// stored there again after each drag.
TPoint NavigatorPosition();
void StoreNavigatorPosition(int Left, int Top);

// --- TNyPageControl ------------------------------------------------------------------------------

class TNyPageControl : public TPageControl {
  VX_CLASS(TNyPageControl, TPageControl)

 public:
  explicit TNyPageControl(TComponent* AOwner);
  ~TNyPageControl() override;

  // The process-wide switches (not stored in form files). Writing ShowIdent
  // repaints the controls of the active sheet when the switch changes.
  bool ShowIdent() const { return IsShowIdent(); }
  void SetShowIdent(bool Value);
  bool PrintIdent() const { return IsPrintIdent(); }
  void SetPrintIdent(bool Value) { SetPrintIdentFlag(Value); }

  TNyGetValueEvent OnGetValue;
  TNyGetPageCountEvent OnGetPageCount;

  TNyBtnForm* Navigator() const { return FNavigator; }
  // The active page as a tax-form sheet (nullptr: none, or a plain sheet).
  TNyTabSheet* ActiveNySheet() const;
  // Forgets every sheet's loaded values and loads again: all sheets, or the
  // active one. Plain sheets are passed over.
  void ReloadValues(bool All);
  // The navigator goes to the active sheet.
  void UpdateNavigator();

  void SetName(const std::string& NewName) override;
  void SetParent(TWinControl* AParent) override;
  void SetFocus() override;

 protected:
  void Loaded() override;
  // The user switched pages: the navigator follows, the sheet loads.
  void Change() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  TNyBtnForm* FNavigator;
};

// --- Fields and blocks ---------------------------------------------------------------------------

// A field: its value as a label, or one box per character (EditCell). Its
// height is always the font's "My" height + 8; with EditCell its width is
// the boxes'. Values are shown as they are ("&" is drawn).
class TNyEdit : public TVxLabel {
  VX_CLASS(TNyEdit, TVxLabel)

 public:
  explicit TNyEdit(TComponent* AOwner);

  // The serial number within the block.
  int Sorszam() const { return FSorszam; }
  void SetSorszam(int Value);
  // The full identifier (writing is ignored).
  std::string Ident() const;
  void SetIdent(const std::string&) {}
  // An own identifier part in place of the serial number.
  const std::string& Id() const { return FId; }
  void SetId(const std::string& Value);
  bool EditCell() const { return FEditCell; }
  void SetEditCell(bool Value);
  // The boxes: "!" a value position, any other character a fixed one.
  const std::string& Mask() const { return FMask; }
  void SetMask(const std::string& Value);
  // The number of boxes without a mask; taken only while there is no mask,
  // and the size follows at the next change.
  int TxtLength() const { return FTxtLength; }
  void SetTxtLength(int Value);
  // The own part: Id, else the serial number in at least three digits + "A".
  std::string OwnIdent() const;
  // Asks Callback for the value and shows it as text.
  void LoadValue(const TNyGetValueEvent& Callback);

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

 protected:
  void Paint() override;
  void CMFontChanged(TMessage& Message) override;
  void CMTextChanged(TMessage& Message) override;

 private:
  void ApplyBounds();
  void PaintBoxes();
  int FSorszam = 0;
  std::string FId;
  bool FEditCell = false;
  std::string FMask;
  int FTxtLength = 0;
};

// A block: a rounded panel whose BlockIdent starts its fields' identifiers.
class TNyPanel : public TVxPanel {
  VX_CLASS(TNyPanel, TVxPanel)

 public:
  explicit TNyPanel(TComponent* AOwner);
  const std::string& BlockIdent() const { return FBlockIdent; }
  void SetBlockIdent(const std::string& Value);
  // The sheet identifier + BlockIdent.
  std::string BlockIdentifier() const;

 protected:
  void Paint() override;

 private:
  std::string FBlockIdent;
};

// A table block: the cell grid with the blocks' look.
class TNyGridEdit : public TVxGridEdit {
  VX_CLASS(TNyGridEdit, TVxGridEdit)

 public:
  explicit TNyGridEdit(TComponent* AOwner);
  std::string BlockIdentifier() const override;

 protected:
  bool PaintsIdents() const override;
};

class TNyLabel : public TVxLabel {
  VX_CLASS(TNyLabel, TVxLabel)

 public:
  explicit TNyLabel(TComponent* AOwner) : TVxLabel(AOwner) {}
};

class TNyMemo : public TVxMemo {
  VX_CLASS(TNyMemo, TVxMemo)

 public:
  explicit TNyMemo(TComponent* AOwner) : TVxMemo(AOwner) {}
};

VX_ENUM(TNyOrientation, nyPortrait, nyLandscape);

// A printable page panel: A4 at the screen's resolution, 760 x 1074 upright
// or 1074 x 760 across, whatever size is asked.
class TNyPage : public TVxPanel {
  VX_CLASS(TNyPage, TVxPanel)

 public:
  explicit TNyPage(TComponent* AOwner);
  ~TNyPage() override;
  TNyOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TNyOrientation Value);
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

 private:
  TNyOrientation FOrientation = nyPortrait;
};

class TNyScrollBox : public TVxScrollbox {
  VX_CLASS(TNyScrollBox, TVxScrollbox)

 public:
  explicit TNyScrollBox(TComponent* AOwner);

 protected:
  // Starts at the top.
  void Loaded() override;
};

// Registers the classes a tax-form file may hold: TVxLabel, TVxPanel,
// TNyPageControl, TVxScrollbox, TNyGridEdit, TTabSheet, TNyTabSheet,
// TNyLabel, TNyEdit, TNyPanel, TNyPage, TNyMemo, TNyScrollBox.
void RegisterTaxFormClasses();

}  // namespace vx
