/*
 * Builds a tabbed settings window for backup sets and binds each input control to a value in a
 * tree of data nodes through the control's hint: the first ';'-separated token names the child
 * node and the second, if any, gives a default. LoadAll walks the pages and fills the controls
 * from the set node the dialog selects. It also points each tree view list at a list node whose
 * entries are named by a "name" attribute. Selecting an entry reloads that list's panel of detail
 * controls from the entry's node. User edits reach DataChange, which writes into the owning
 * element and restarts a 400 ms timer. FlushSave runs on that timer, before loading and on close,
 * and asks the dialog to save only when the output folder check passes.
 */
#include "arkiva/ui/VxSetBackupForm.h"

#include <algorithm>
#include <cmath>

#include "arkiva/SetRules.h"
#include "arkiva/VxTreeData.h"
#include "arkiva/ui/VxServiceDlg.h"
#include "arkiva/ui/VxSetBackupDlg.h"
#include "arkiva/ui/VxTargetFolderEdit.h"
#include "arkiva/ui/VxTreeView.h"
#include "controls/VxToolEdit.h"
#include "controls/VxUtilDate.h"
#include "core/PathUtil.h"
#include "core/StrUtil.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/DateTime.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/FindFiles.h"
#include "rtl/NumConv.h"
#include "ui/CheckLst.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/ImgList.h"
#include "ui/Menus.h"
#include "ui/Messages.h"
#include "ui/Spin.h"
#include "ui/StdCtrls.h"

namespace vx {

// Returns the N-th token (counted from 1) of Hint split at ';', or an empty string. The appended
// semicolons give missing trailing tokens a separator to stop at, e.g. HintToken("PackMode;1", 2)
// is "1" and HintToken("Days", 2) is "". An N of 0 or less returns the first token.
std::string HintToken(const std::string& Hint, int N) {
  std::string S = Hint + ";;;;;;;;;";
  size_t Start = 0;
  for (int I = 1; I < N; ++I) {
    size_t Semi = S.find(';', Start);
    if (Semi == std::string::npos) return {};
    Start = Semi + 1;
  }
  size_t End = S.find(';', Start);
  return S.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
}

// --- Building the window ---------------------------------------------------------------------

VX_CLASS_IMPL(TVxSetBackupForm) {}

namespace {

// Fill TimerMonthsOrDows in ApplyTimerType; an item's index, and so its bit in the stored mask,
// follows the order of these arrays.
const char* const WeekDays[] = {"Hétfő", "Kedd", "Szerda", "Csütörtök", "Péntek", "Szombat", "Vasárnap"};
const char* const Months[] = {"Január",    "Február", "Március",  "Április",  "Május",    "Június",
                              "Július",    "Augusztus", "Szeptember", "Október", "November", "December"};

// Whether a date edit's text is typed in the edit's order of year, month
// and day: each at its places, digits first, the year's places all filled
// ("2027.02.3 " is, "31  .12.20" is not: typed day first, the mask puts the
// day where the year goes and drops what does not fit).
bool TypedInOrder(TVxCustomDateEdit* Edit) {
  const std::string Format = AnsiUpperCase(Edit->DateFormat()), Text = Edit->Text();
  // After a field's leading digits only a space or the edit's blank character may follow.
  const std::string Blanks{' ', Edit->BlanksChar()};
  // A text whose length differs from the format's cannot be read place by place against it.
  if (Text.size() != Format.size()) return false;
  for (char Field : {'Y', 'M', 'D'}) {
    // The field's places run from its first to its last letter in the format, e.g. "YYYY.MM.DD"
    // puts the year at 0 to 3, the month at 5 to 6 and the day at 8 to 9.
    const size_t First = Format.find(Field), Last = Format.find_last_of(Field);
    if (First == std::string::npos) return false;
    const std::string Part = Text.substr(First, Last - First + 1);
    const size_t Digits = Part.find_first_not_of("0123456789");
    // Typed counts the digits at the start of the field: "3 " in the day places gives 1, "03"
    // gives 2.
    const size_t Typed = Digits == std::string::npos ? Part.size() : Digits;
    // A field with no digits, or with a digit after a blank, is not typed in order.
    if (Typed == 0 || Part.find_first_not_of(Blanks, Typed) != std::string::npos) return false;
    // The year must fill all its places, so "27" in a four-place year is refused.
    if (Field == 'Y' && Typed != Part.size()) return false;
  }
  return true;
}

// The date that a date edit's text names as typed, when the edit can keep
// it: the text in the edit's order, read as the year its four digits give,
// and not 1899.12.30, which the edit holds as no date. The edit reads a
// year below 100 into its century window ("0001.01.01" as 2001.01.01), so
// the years it keeps are 100 to 9999.
bool TypedDate(TVxCustomDateEdit* Edit, TDateTime& Date) {
  if (!TypedInOrder(Edit) || !TryTextToDate(Edit->DateFormat(), Edit->Text(), Date) || Date == EmptyDate)
    return false;
  int Typed = 0, Year = 0, Month = 0, Day = 0;
  // Typed receives the year as written in the text. Comparing it with the decoded year refuses a
  // text the conversion moved into another century, e.g. "0001.01.01" gives 1 against 2001.
  PickMaskField(Edit->DateFormat(), Edit->Text(), 'y', 1, Typed, -1, 0);
  DecodeDate(Date, Year, Month, Day);
  return Year == Typed;
}

// Whether a date edit holds a date it keeps written in full, as the edit
// writes it ("2027.02.03").
bool DateInFull(TVxCustomDateEdit* Edit) {
  TDateTime Typed;
  // "2027.02.3 " passes TypedDate but formats as "2027.02.03", so it is not yet in full and
  // DataChange does not write it.
  return TypedDate(Edit, Typed) && FormatDateTime(Edit->DateFormat(), Typed) == Edit->Text();
}

// Creates a control owned and parented by Parent and places it at L, Top with size W by H.
template <class T>
T* Make(TWinControl* Parent, int L, int Top, int W, int H) {
  auto* C = new T(Parent);
  C->SetParent(Parent);
  C->SetBounds(L, Top, W, H);
  return C;
}

// The first sheet added to a page control becomes its active page, so each page control opens on
// its first tab.
TTabSheet* NewPage(TPageControl* Pages, const char* Caption) {
  auto* P = new TTabSheet(Pages);
  P->SetPageControl(Pages);
  P->SetCaption(Caption);
  if (!Pages->ActivePage()) Pages->SetActivePage(P);
  return P;
}

TPageControl* NewPages(TWinControl* Parent) {
  auto* P = new TPageControl(Parent);
  P->SetParent(Parent);
  P->SetAlign(alClient);
  return P;
}

// The window's pictures: 16 x 16, indexed as the entries use them.
void DrawImages(TImageList* List) {
  // Draws 41 pictures, indexes 0 to 40. Only 16, 17, 18, 20, 21, 22, 33 and 40 get a shape; the
  // others stay fuchsia, the mask colour, and so draw as nothing. BuildList gives each list a base
  // index (16 sources, 20 exclusions, 33 timers, 40 actions). SetIcon adds 1 for a folder and 2
  // for a single file, so a source folder shows 17 and a source file shows 18.
  List->SetWidth(16);
  List->SetHeight(16);
  for (int I = 0; I <= 40; ++I) {
    TBitmap B;
    B.SetSize(16, 16);
    TCanvas* C = B.Canvas();
    C->Brush()->SetColor(clFuchsia);
    C->FillRect(Rect(0, 0, 16, 16));
    C->Pen()->SetColor(clBlack);
    auto Folder = [&](TColor Fill) {
      C->Brush()->SetColor(Fill);
      C->Rectangle(1, 4, 15, 14);
      C->Rectangle(1, 2, 7, 5);
    };
    auto Page = [&](TColor Fill) {
      C->Brush()->SetColor(Fill);
      C->Rectangle(3, 1, 13, 15);
      C->MoveTo(5, 5);
      C->LineTo(11, 5);
      C->MoveTo(5, 8);
      C->LineTo(11, 8);
    };
    auto Mask = [&](TColor Fill) {
      Page(Fill);
      C->Brush()->SetColor(clBlack);
      C->FillRect(Rect(6, 10, 10, 12));
    };
    switch (I) {
      case 16: Mask(clWhite); break;
      case 17: Folder(clYellow); break;
      case 18: Page(clWhite); break;
      case 20: Mask(clSilver); break;
      case 21: Folder(clGray); break;
      case 22: Page(clSilver); break;
      case 33:  // a clock
        C->Brush()->SetColor(clWhite);
        C->Ellipse(1, 1, 15, 15);
        C->MoveTo(8, 8);
        C->LineTo(8, 3);
        C->MoveTo(8, 8);
        C->LineTo(12, 8);
        break;
      case 40:  // a gear-like action mark
        C->Brush()->SetColor(clTeal);
        C->Rectangle(3, 3, 13, 13);
        C->Brush()->SetColor(clWhite);
        C->Rectangle(6, 6, 10, 10);
        break;
      default: break;
    }
    // Fuchsia pixels become the transparent part of the masked image.
    List->AddMasked(&B, clFuchsia);
  }
}

}  // namespace

// The save timer starts disabled and is only enabled by ScheduleSave. Its tick calls FlushSave, so
// saves are batched.
TVxSetBackupForm::TVxSetBackupForm(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Vornel backup");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(560, 400);
  FImages = new TImageList(this);
  DrawImages(FImages);
  FSaveTimer = new TTimer(this);
  FSaveTimer->SetEnabled(false);
  FSaveTimer->SetInterval(400);
  FSaveTimer->OnTimer = [this](TObject*) { FlushSave(); };
  BuildPages();
}

TVxSetBackupForm::~TVxSetBackupForm() = default;

// The hint carries the binding, and the change event chosen depends on the control kind: edits and
// pickers use OnChange, check lists use OnClickCheck, and everything else uses OnClick. Callers
// that set OnClick afterwards replace this handler and must call DataChange themselves.
void TVxSetBackupForm::Bind(TControl* C, const std::string& Hint) {
  C->SetHint(Hint);
  if (auto* E = dynamic_cast<TCustomEdit*>(C)) E->OnChange = TNotifyEvent::Method(this, &TVxSetBackupForm::DataChange);
  else if (auto* P = dynamic_cast<TDateTimePicker*>(C))
    P->OnChange = TNotifyEvent::Method(this, &TVxSetBackupForm::DataChange);
  else if (auto* L = dynamic_cast<TCheckListBox*>(C))
    L->OnClickCheck = TNotifyEvent::Method(this, &TVxSetBackupForm::DataChange);
  else C->OnClick = TNotifyEvent::Method(this, &TVxSetBackupForm::DataChange);
}

// Builds the "Mentés" and "Másolat" sheets into P and returns them through Save and Duplicate.
// With Timer set it builds a timer's own output: no "disable" box and no "Temp" folder, the radio
// group kept as TimerPackMode, and FileNameEdit left untouched.
void TVxSetBackupForm::BuildOutputPages(TPageControl* P, TTabSheet*& Save, TTabSheet*& Duplicate, bool Timer) {
  Save = NewPage(P, "Mentés");
  Duplicate = NewPage(P, "Másolat");
  auto Label = [](TWinControl* Parent, const char* Text, int L, int T) {
    auto* Lb = Make<TLabel>(Parent, L, T, 120, 13);
    Lb->SetCaption(Text);
  };
  auto Check = [&](TWinControl* Parent, const char* Text, const char* Hint, int L, int T) {
    auto* C = Make<TCheckBox>(Parent, L, T, 200, 17);
    C->SetCaption(Text);
    Bind(C, Hint);
    return C;
  };
  // "Mentés": the output folder, the archive name and their suffixes.
  Label(Save, "Cél könyvtár", 8, 8);
  auto* Out = Make<TVxTargetFolderEdit>(Save, 8, 24, 300, 21);
  Bind(Out, "OutputFolder");
  Out->SetAcceptDropFiles(true);
  if (!Timer) Check(Save, "Tiltás", "disable", 330, 26);
  Check(Save, "Idővel kiegészítve", "OutputFolderTime", 8, 50);
  Check(Save, "Dátummal kiegészítve", "OutputFolderDate", 8, 68);
  Check(Save, "Hét napjával kiegészítve", "OutputFolderWeekDay", 220, 50);
  Check(Save, "Hónap napjával kiegészítve", "OutputFolderMonthDay", 220, 68);
  Label(Save, "Archívum neve", 8, 94);
  auto* Name = Make<TVxEdit>(Save, 8, 110, 200, 21);
  Bind(Name, "FileName");
  if (!Timer) FileNameEdit = Name;
  Check(Save, Timer ? "Idő jelöléssel kiegészítve" : "Idővel kiegészítve", "FileNameTime", 8, 136);
  Check(Save, Timer ? "Dátum jelöléssel kiegészítve" : "Dátummal kiegészítve", "FileNameDate", 8, 154);
  Check(Save, "Hét napjával kiegészítve", "FileNameWeekDay", 220, 136);
  Check(Save, "Hónap napjával kiegészítve", "FileNameMonthDay", 220, 154);
  auto* Mode = Make<TRadioGroup>(Save, 8, 178, 200, 60);
  Mode->SetCaption(" Tömörítési eljárás ");
  Mode->Items()->Add("Nincs tömörítés");
  Mode->Items()->Add("Zip tömörítés");
  // The default 1 makes a set with no stored value show the second item.
  Bind(Mode, "PackMode;1");
  // Replaces the OnClick that Bind set; PackModeClick updates the page and then calls DataChange.
  Mode->OnClick = TNotifyEvent::Method(this, &TVxSetBackupForm::PackModeClick);
  if (Timer) TimerPackMode = Mode;
  else PackMode = Mode;
  Check(Save, "Napló készítése", "CreateLogFile", 220, 186);
  Check(Save, "Hibalista készítése", "CreateErrorFile", 220, 204);
  if (!Timer) {
    Label(Save, "Munka könyvtár", 8, 244);
    auto* Temp = Make<TVxTargetFolderEdit>(Save, 8, 260, 300, 21);
    Bind(Temp, "Temp");
  }
  // "Másolat": the duplicate's folder and name.
  Label(Duplicate, "Másolat könyvtár", 8, 8);
  Bind(Make<TVxTargetFolderEdit>(Duplicate, 8, 24, 300, 21), "DuplicateFolder");
  Check(Duplicate, "Idővel kiegészítve", "DuplicateFolderTime", 8, 50);
  Check(Duplicate, "Dátummal kiegészítve", "DuplicateFolderDate", 8, 68);
  Check(Duplicate, "Hét napjával kiegészítve", "DuplicateFolderWeekDay", 220, 50);
  Check(Duplicate, "Hónap napjával kiegészítve", "DuplicateFolderMonthDay", 220, 68);
  Label(Duplicate, "Másolat neve", 8, 94);
  Bind(Make<TVxEdit>(Duplicate, 8, 110, 200, 21), "DuplicateFileName");
  Check(Duplicate, Timer ? "Idő jelöléssel kiegészítve" : "Idővel kiegészítve", "DuplicateFileNameTime", 8, 136);
  Check(Duplicate, Timer ? "Dátum jelöléssel kiegészítve" : "Dátummal kiegészítve", "DuplicateFileNameDate", 8, 154);
  Check(Duplicate, "Hét napjával kiegészítve", "DuplicateFileNameWeekDay", 220, 136);
  Check(Duplicate, "Hónap napjával kiegészítve", "DuplicateFileNameMonthDay", 220, 154);
}

void TVxSetBackupForm::BuildPages() {
  Pages = NewPages(this);
  GeneralPage = NewPage(Pages, "Általános");
  FilesPage = NewPage(Pages, "fájlok");
  TimingPage = NewPage(Pages, "Ütemezés");
  EventsPage = NewPage(Pages, "Események");

  GeneralPages = NewPages(GeneralPage);
  BuildOutputPages(GeneralPages, SavePage, DuplicatePage, false);

  // "fájlok": the sources with their three switches, the exclusions with one.
  FilesPages = NewPages(FilesPage);
  TTabSheet* Source = NewPage(FilesPages, "Forrás");
  TTabSheet* Extract = NewPage(FilesPages, "Kihagyás");
  SourcePanel = Make<TPanel>(Source, 0, 0, 100, 64);
  SourcePanel->SetAlign(alBottom);
  SourcePanel->SetCaption("");
  // The three source switches default to 1, so a new source entry shows them checked until
  // written.
  for (auto [Text, Hint, Top] : {std::tuple{"Alkönyvtárakkal együtt", "SubDir;1", 4},
                                 std::tuple{"Rejtett állományokat", "Hidden;1", 22},
                                 std::tuple{"Rendszer állományokat", "System;1", 40}}) {
    auto* C = Make<TCheckBox>(SourcePanel, 8, Top, 220, 17);
    C->SetCaption(Text);
    Bind(C, Hint);
  }
  ExtractPanel = Make<TPanel>(Extract, 0, 0, 100, 28);
  ExtractPanel->SetAlign(alBottom);
  ExtractPanel->SetCaption("");
  auto* Sub = Make<TCheckBox>(ExtractPanel, 8, 5, 220, 17);
  Sub->SetCaption("Alkönyvtárakból is kihagyja");
  // Same hint as the source panel's box, but its owner view is ExtractList, so OwningElement and
  // WriteDefaults keep the two apart.
  Bind(Sub, "SubDir;1");
  // SourcePanel is the details panel: selecting a source entry reloads its switches from that
  // entry's node.
  SourceList = BuildList(Source, "AddFiles;Item", 16, true, false, false, SourcePanel).View;
  ExtractList = BuildList(Extract, "ExtractFiles;Item", 20, true, false, false, ExtractPanel).View;

  // "Ütemezés": the timers, and the chosen timer's parameters and own output.
  TimerPages = NewPages(TimingPage);
  TimerPages->SetAlign(alRight);
  TimerPages->SetWidth(380);
  TimerParamPage = NewPage(TimerPages, "Paraméter");
  TimerOutputPage = NewPage(TimerPages, "Egyedi mentés helye");
  // Hidden until "ExtendedSaving" is checked, by LoadControl or ExtendedClick.
  TimerOutputPage->SetTabVisible(false);
  TimerType = Make<TRadioGroup>(TimerParamPage, 4, 4, 364, 56);
  TimerType->SetCaption("Típusa");
  TimerType->SetColumns(4);
  // ApplyTimerType reads these by index: only index 4 uses the interval and has no time, only
  // index 5 uses the date.
  for (const char* T : {"Naponta", "Hetente", "Havonta", "Évente", "Időzítő", "Egyszeri"}) TimerType->Items()->Add(T);
  Bind(TimerType, "TimerType");
  TimerType->OnClick = TNotifyEvent::Method(this, &TVxSetBackupForm::TimerTipusClick);
  auto* DL = Make<TLabel>(TimerParamPage, 4, 68, 40, 13);
  DL->SetCaption("Dátum:");
  TimerDate = Make<TVxDateEdit>(TimerParamPage, 48, 64, 90, 21);
  // Checked when left by the window itself, which tells in Hungarian.
  TimerDate->SetCheckOnExit(false);
  Bind(TimerDate, "Date");
  // CheckTimerDate may throw here, which reports an unreadable date as the edit is left.
  TimerDate->OnExit = [this](TObject*) { CheckTimerDate(); };
  auto* TL = Make<TLabel>(TimerParamPage, 146, 68, 30, 13);
  TL->SetCaption("Idő:");
  TimerTime = Make<TDateTimePicker>(TimerParamPage, 176, 64, 64, 21);
  TimerTime->SetKind(dtkTime);
  Bind(TimerTime, "Time");
  auto* IL = Make<TLabel>(TimerParamPage, 244, 68, 80, 13);
  IL->SetCaption("Időzítő (perc)");
  TimerInterval = Make<TSpinEdit>(TimerParamPage, 318, 64, 50, 21);
  TimerInterval->SetMinValue(10);
  TimerInterval->SetMaxValue(99999999);
  // Stored in minutes, from 10 upward; 180 when the timer has no value.
  Bind(TimerInterval, "Interval;180");
  auto* DaysPanel = Make<TPanel>(TimerParamPage, 4, 90, 200, 140);
  DaysPanel->SetCaption("");
  TimerDays = Make<TCheckListBox>(DaysPanel, 2, 2, 196, 136);
  TimerDays->SetColumns(5);
  for (int D = 1; D <= 31; ++D) TimerDays->Items()->Add(std::to_string(D));
  Bind(TimerDays, "Days");
  DaysPanel->OnResize = [this, DaysPanel](TObject*) {
    TimerDays->SetBounds(2, 2, DaysPanel->ClientWidth() - 4, DaysPanel->ClientHeight() - 4);
    TimerDays->SetColumns(5);
  };
  TimerMonthsOrDows = Make<TCheckListBox>(TimerParamPage, 208, 90, 160, 140);
  // Not passed to Bind: ApplyTimerType sets its hint to "Dows", "Months" or "", which changes the
  // node it reads and writes with the timer type.
  TimerMonthsOrDows->OnClickCheck = TNotifyEvent::Method(this, &TVxSetBackupForm::DataChange);
  TimerExtended = Make<TCheckBox>(TimerParamPage, 4, 236, 160, 17);
  TimerExtended->SetCaption("Egyedi mentés");
  Bind(TimerExtended, "ExtendedSaving");
  TimerExtended->OnClick = TNotifyEvent::Method(this, &TVxSetBackupForm::ExtendedClick);
  auto* Update = Make<TCheckBox>(TimerParamPage, 170, 236, 200, 17);
  Update->SetCaption("Csak a Változás mentése");
  Bind(Update, "UpdateSaving");
  TimerOutputPages = NewPages(TimerOutputPage);
  // The timer's own output lives on TimerPages, and TimerPages is TimerList's details panel, so
  // every control on it loads from the selected timer.
  BuildOutputPages(TimerOutputPages, TimerSavePage, TimerDuplicatePage, true);
  TimerList = BuildList(TimingPage, "TimerList;Item", 33, false, false, false, TimerPages).View;

  // "Események": the actions before and after the run.
  EventPages = NewPages(EventsPage);
  TTabSheet* Before = NewPage(EventPages, "Mentés előtti feladatok");
  TTabSheet* After = NewPage(EventPages, "Mentés utáni feladatok");
  BeginFuncList = BuildList(Before, "BeginFuncList;Item", 40, false, true, false, nullptr).View;
  // Only the after-run list is given the restart and shutdown actions.
  EndFuncList = BuildList(After, "EndFuncList;Item", 40, false, true, true, nullptr).View;
}

// Builds a tool bar, a tree view with its handlers, a popup menu of add, insert, edit and delete
// items, and the matching buttons, and records them in FLists. Callers read only the View from the
// returned entry.
TVxSetBackupForm::TListInfo& TVxSetBackupForm::BuildList(TWinControl* Parent, const std::string& Hint, int Image,
                                                          bool Files, bool Actions, bool AfterActions,
                                                          TWinControl* Details) {
  auto* Bar = Make<TPanel>(Parent, 0, 0, 100, 28);
  Bar->SetAlign(alTop);
  Bar->SetCaption("");
  auto* View = new TVxTreeView(this);
  View->SetParent(Parent);
  View->SetAlign(alClient);
  View->SetHint(Hint);
  View->SetImages(FImages);
  View->SetShowRoot(false);
  View->SetShowLines(false);
  View->SetHideSelection(false);
  View->SetRightClickSelect(true);
  View->SetDragMode(dmAutomatic);
  View->SetAcceptDropFiles(true);
  View->OnChange = TTVChangedEvent::Method(this, &TVxSetBackupForm::ListChange);
  View->OnEdited = TTVEditedEvent::Method(this, &TVxSetBackupForm::ListEdited);
  View->OnKeyDown = TKeyEvent::Method(this, &TVxSetBackupForm::ListKeyDown);
  View->OnDblClick = TNotifyEvent::Method(this, &TVxSetBackupForm::ListDblClick);
  View->OnDragOver = TDragOverEvent::Method(this, &TVxSetBackupForm::ListDragOver);
  View->OnDragDrop = TDragDropEvent::Method(this, &TVxSetBackupForm::ListDragDrop);
  View->OnBeforeDropFile = TNotifyEvent::Method(this, &TVxSetBackupForm::ListBeforeDropFile);
  View->OnDropFile = TVxDropFileEvent::Method(this, &TVxSetBackupForm::ListDropFile);
  View->OnAfterDropFile = TNotifyEvent::Method(this, &TVxSetBackupForm::ListAfterDropFile);
  FLists.push_back(TListInfo{View, Details, new TPopupMenu(this), Image, {}, {}, nullptr, nullptr, nullptr, {}, {}, {}, nullptr});
  TListInfo& L = FLists.back();
  View->SetPopupMenu(L.Menu);
  L.EditPrompt = "Kijelölt elem szerkesztése";
  // Add items go first and insert items second; this order is the order of the popup menu.
  AddActions(L, false, Files, Actions, AfterActions);
  AddActions(L, true, Files, Actions, AfterActions);
  bool Timers = !Files && !Actions;
  auto* Edit = new TMenuItem(L.Menu);
  Edit->SetCaption(Files ? "Szerkeszt" : Timers ? "Átnevezés" : "Szerkesztés");
  // The prompt is looked up through the view when clicked.
  Edit->OnClick = [this, View](TObject*) { EditListItem(View, InfoOf(View)->EditPrompt); };
  L.Menu->Items()->Add(Edit);
  L.EditItem = Edit;
  auto* Delete = new TMenuItem(L.Menu);
  Delete->SetCaption(Files ? "Töröl" : "Törlés");
  Delete->OnClick = [this, View](TObject*) { DeleteListItem(View); };
  L.Menu->Items()->Add(Delete);
  L.DeleteItem = Delete;
  // The tool bar: the add actions, then edit and delete.
  int X = 2;
  auto Button = [&](TMenuItem* Item, std::vector<TButton*>& Group) {
    auto* B = Make<TButton>(Bar, X, 2, 0, 23);
    B->SetCaption(Item->Caption());
    // Width follows the caption's length with a floor of 48, e.g. "Szerkeszt" has 9 characters and
    // gives 9 * 6 + 12 = 66.
    B->SetWidth(std::max(48, static_cast<int>(Item->Caption().size()) * 6 + 12));
    X += B->Width() + 2;
    // A button clicks its menu item only when that item is enabled, so UpdateActions rules govern
    // both.
    B->OnClick = [Item](TObject*) {
      if (Item->Enabled()) Item->Click();
    };
    Group.push_back(B);
  };
  // Action lists get buttons only for "Futtatás" and "Szünet"; file and timer lists get one for
  // every add item.
  for (TMenuItem* Item : L.AddItems)
    if (!Actions || Item->Caption() == "Futtatás" || Item->Caption() == "Szünet") Button(Item, L.AddButtons);
  Button(Edit, L.EntryButtons);
  Button(Delete, L.EntryButtons);
  return L;
}

// Adds the add (Insert false) or insert (Insert true) items to L's menu. A timer list's add item
// sits at the top of the menu; every other group sits under a "Hozzáadás" or "Beszúrás" submenu.
void TVxSetBackupForm::AddActions(TListInfo& L, bool Insert, bool Files, bool Actions, bool AfterActions) {
  TVxTreeView* View = L.View;
  TMenuItem* Parent = L.Menu->Items();
  bool Timers = !Files && !Actions;
  if (!(Timers && !Insert)) {
    Parent = new TMenuItem(L.Menu);
    Parent->SetCaption(Insert ? "Beszúrás" : "Hozzáadás");
    L.Menu->Items()->Add(Parent);
  }
  std::vector<std::string> Captions;
  if (Files)
    Captions = Insert ? std::vector<std::string>{"File beszúrás", "Könyvtár beszúrás", "Kézi beszúrás"}
                      : std::vector<std::string>{"File Hozzáadás", "Könyvtár hozzáadás", "Kézi"};
  else if (Timers)
    Captions = {Insert ? "Beszúrás" : "Hozzáadás"};
  else {
    Captions = {"Szünet", "Futtatás", "Futtatás és várakozás", "Program bezárása", "Szolgáltatás indítása",
                "Szolgáltatás leállítása", "Szolgáltatás felfüggesztése"};
    if (AfterActions) {
      Captions.push_back("Számítógép újraindítása");
      Captions.push_back("Számítógép leállítása");
    }
  }
  for (const std::string& Caption : Captions) {
    auto* Item = new TMenuItem(L.Menu);
    Item->SetCaption(Caption);
    Item->OnClick = [this, View, Caption, Insert](TObject*) { RunMenuAction(View, Caption, Insert); };
    if (Timers && !Insert) L.Menu->Items()->Add(Item);
    else Parent->Add(Item);
    (Insert ? L.InsertItems : L.AddItems).push_back(Item);
    // The first matching insert item becomes the Insert key's action: folder insert for file
    // lists, "Beszúrás" for timers, "Futtatás" for action lists.
    if (Insert && !L.InsertShortcut &&
        (Caption == "Könyvtár beszúrás" || Caption == "Beszúrás" || Caption == "Futtatás"))
      L.InsertShortcut = Item;
  }
}

// --- Binding ---------------------------------------------------------------------------------

TVxSetBackupForm::TListInfo* TVxSetBackupForm::InfoOf(TVxTreeView* View) {
  for (TListInfo& L : FLists)
    if (L.View == View) return &L;
  return nullptr;
}

TVxTreeDataNode* TVxSetBackupForm::ListNodeOf(TVxTreeView* View) {
  TListInfo* L = InfoOf(View);
  return L ? L->ListNode : nullptr;
}

// Looks at direct children only, not deeper descendants.
TVxTreeView* TVxSetBackupForm::ViewHeldBy(TWinControl* Container) const {
  for (int I = 0; I < Container->ControlCount(); ++I)
    if (auto* V = dynamic_cast<TVxTreeView*>(Container->Controls(I))) return V;
  return nullptr;
}

// Walks up from the control and stops at the first ancestor that directly holds a tree view. A box
// on SourcePanel reaches the Source sheet, which holds SourceList. A control on TimerSavePage
// climbs to TimingPage, which holds TimerList. Controls under SavePage meet no such ancestor and
// get nullptr, meaning set level. A list itself also gives nullptr.
TVxTreeView* TVxSetBackupForm::OwnerView(TControl* Control) const {
  for (TWinControl* P = Control->Parent(); P; P = P->Parent())
    if (TVxTreeView* V = ViewHeldBy(P)) return V == Control ? nullptr : V;
  return nullptr;
}

// A control under a list belongs to that list's selected entry, and the others to the selected
// set. Before the dialog is loaded nothing owns a control.
TVxTreeDataNode* TVxSetBackupForm::OwningElement(TControl* Control) {
  if (!FDialog || !FDialog->Loaded()) return nullptr;
  if (TVxTreeView* V = OwnerView(Control)) {
    TTreeNode* N = V->Selected();
    return N ? static_cast<TVxTreeDataNode*>(N->Data()) : nullptr;
  }
  return FDialog->Select().empty() ? nullptr : FDialog->FindSetNode(FDialog->Select());
}

// Depth-first search by the hint's first token, ignoring case. Tree views are skipped because
// their hints name lists, not values.
TControl* TVxSetBackupForm::BoundControl(TWinControl* Container, const std::string& Element) const {
  for (int I = 0; I < Container->ControlCount(); ++I) {
    TControl* C = Container->Controls(I);
    if (AnsiSameText(HintToken(C->Hint(), 1), Element) && !dynamic_cast<TVxTreeView*>(C)) return C;
    if (auto* W = dynamic_cast<TWinControl*>(C))
      if (TControl* Found = BoundControl(W, Element)) return Found;
  }
  return nullptr;
}

void TVxSetBackupForm::LoadAll() {
  if (!FDialog) return;
  // A pending change is saved before the controls are overwritten by the new set.
  FlushSave();
  TVxTreeData* Tree = FDialog->Tree();
  // EndUpdate runs on both the normal and the exception path, so BeginUpdate stays paired.
  Tree->BeginUpdate();
  try {
    TVxTreeDataNode* Set = FDialog->Select().empty() ? nullptr : FDialog->FindSetNode(FDialog->Select());
    LoadControls(Pages, Set);
    UpdateActions();
  } catch (...) {
    Tree->EndUpdate();
    throw;
  }
  Tree->EndUpdate();
}

// Children are loaded before their container is treated. A sheet holding a list first loads its
// detail controls with the set node, then BindView selects the first entry and the details are
// reloaded from that entry.
void TVxSetBackupForm::LoadControls(TWinControl* Container, TVxTreeDataNode* Node) {
  for (int I = 0; I < Container->ControlCount(); ++I) {
    auto* Child = dynamic_cast<TWinControl*>(Container->Controls(I));
    if (!Child || dynamic_cast<TVxTreeView*>(Child)) continue;
    LoadControls(Child, Node);
    if (TVxTreeView* View = ViewHeldBy(Child)) BindView(View, Node);
    else LoadControl(Child, Node);
  }
  // Pack mode is applied once, at the top level, after PackMode has its value; TimerPackMode is
  // applied only on click.
  if (Container == Pages) ApplyPackMode(PackMode);
}

void TVxSetBackupForm::LoadControl(TControl* Control, TVxTreeDataNode* Node) {
  std::string Name = HintToken(Control->Hint(), 1);
  if (Name.empty()) return;
  // While the flag is false, DataChange ignores the change events raised by the setters below.
  FLoadingFlag = false;
  std::string Value;
  if (Node)
    if (TVxTreeDataNode* Child = Node->FindNode(Name)) Value = Child->Value();
  // A missing value shows the default; it is written only with a change.
  if (Value.empty() && Node) Value = HintToken(Control->Hint(), 2);
  // Spin and date edits are tested before the general edit, so they get numeric values and not
  // plain text.
  if (auto* Spin = dynamic_cast<TSpinEdit*>(Control)) Spin->SetValue(Value.empty() ? 0 : ValInt(Value));
  else if (auto* D = dynamic_cast<TVxCustomDateEdit*>(Control)) D->SetDate(Value.empty() ? 0 : static_cast<TDateTime>(ValFloat(Value)));
  else if (auto* T = dynamic_cast<TDateTimePicker*>(Control)) T->SetTime(Value.empty() ? 0 : static_cast<TDateTime>(ValFloat(Value)));
  else if (auto* E = dynamic_cast<TCustomEdit*>(Control)) E->SetText(Value);
  else if (auto* C = dynamic_cast<TCheckBox*>(Control)) C->SetChecked(ValInt(Value) != 0);
  else if (auto* R = dynamic_cast<TRadioGroup*>(Control)) R->SetItemIndex(Value.empty() ? -1 : ValInt(Value));
  else if (auto* L = dynamic_cast<TCheckListBox*>(Control)) {
    int64_t Bits = static_cast<int64_t>(ValFloat(Value));
    for (int I = 0; I < L->Items()->Count(); ++I) L->SetChecked(I, (Bits >> I) & 1);
  }
  FLoadingFlag = true;
  // Loading the timer type refills and reloads the month or weekday list for the selected timer.
  if (Control == TimerType) ApplyTimerType();
  if (Control == TimerExtended) TimerOutputPage->SetTabVisible(TimerExtended->Checked());
}

// Inverse of LoadControl. Dates drop their time part, times keep only the fraction, a radio group
// with nothing chosen gives "-1", and a check list gives its mask as a decimal number.
std::string TVxSetBackupForm::ReadControl(TControl* Control) const {
  if (auto* Spin = dynamic_cast<TSpinEdit*>(Control)) return std::to_string(Spin->Value());
  if (auto* D = dynamic_cast<TVxCustomDateEdit*>(Control)) return FloatToStr(std::floor(D->Date()));
  if (auto* T = dynamic_cast<TDateTimePicker*>(Control)) return FloatToStr(T->Time());
  if (auto* E = dynamic_cast<TCustomEdit*>(Control)) return E->Text();
  if (auto* C = dynamic_cast<TCheckBox*>(Control)) return C->Checked() ? "1" : "0";
  if (auto* R = dynamic_cast<TRadioGroup*>(Control)) return std::to_string(R->ItemIndex());
  if (auto* L = dynamic_cast<TCheckListBox*>(Control)) {
    int64_t Bits = 0;
    for (int I = 0; I < L->Items()->Count(); ++I)
      if (L->Checked(I)) Bits |= int64_t{1} << I;
    return std::to_string(Bits);
  }
  return {};
}

void TVxSetBackupForm::WriteDefaults(TControl* Changed, TVxTreeDataNode* Element) {
  // The defaults shown for this element's other controls join the first change.
  TVxTreeView* Owner = OwnerView(Changed);
  // Walks every control under Pages with an explicit stack.
  std::vector<TControl*> Stack{Pages};
  while (!Stack.empty()) {
    TControl* C = Stack.back();
    Stack.pop_back();
    if (auto* W = dynamic_cast<TWinControl*>(C))
      for (int I = 0; I < W->ControlCount(); ++I) Stack.push_back(W->Controls(I));
    std::string Name = HintToken(C->Hint(), 1), Default = HintToken(C->Hint(), 2);
    if (C == Changed || Name.empty() || Default.empty() || dynamic_cast<TVxTreeView*>(C)) continue;
    // Only controls at the same level as the changed one, under the same owner view, belong to the
    // same element.
    if (OwnerView(C) != Owner) continue;
    TVxTreeDataNode* Child = Element->FindNode(Name);
    // Writes only where the value is missing or empty. The first change to "Hidden" on a new
    // source entry also writes System = 1 and SubDir = 1 from the source panel, but nothing from
    // the exclusion panel.
    if (!Child || Child->Value().empty()) Element->Node(Name)->SetValue(Default);
  }
}

void TVxSetBackupForm::DataChange(TObject* Sender) {
  auto* Control = dynamic_cast<TControl*>(Sender);
  // Events raised while loading, or before DoShow sets the flag, are not written back.
  if (!Control || !FLoadingFlag) return;
  std::string Name = HintToken(Control->Hint(), 1);
  if (Name.empty()) return;
  // A typed date is written once it stands in full: never the zero date for
  // a text that is none, nor the day that a text half typed reads as
  // ("2027.02.3" on the way to "2027.02.30"). A shorter date is written in
  // full when the edit is left, a text that is none refused then.
  if (auto* D = dynamic_cast<TVxCustomDateEdit*>(Control); D && D->TextStored() && !DateInFull(D)) return;
  TVxTreeDataNode* Element = OwningElement(Control);
  if (!Element) return;
  // Defaults go in first so the element holds every value it was showing.
  WriteDefaults(Control, Element);
  Element->Node(Name)->SetValue(ReadControl(Control));
  ScheduleSave();
}

// Turning the timer off and on restarts its 400 ms, so a burst of changes leads to one save, 400
// ms after the last.
void TVxSetBackupForm::ScheduleSave() {
  FSavePending = true;
  FSaveTimer->SetEnabled(false);
  FSaveTimer->SetEnabled(true);
}

// Collects each source's name and whether it includes subfolders; a missing or empty "SubDir"
// counts as included, matching its default of 1.
bool TVxSetBackupForm::ChecksPass() {
  TVxTreeDataNode* Set = FDialog->Select().empty() ? nullptr : FDialog->FindSetNode(FDialog->Select());
  if (!Set) return true;
  std::vector<TSourceEntry> Sources;
  if (TVxTreeDataNode* List = Set->FindNode("AddFiles"))
    for (int I = 0; I < List->Nodes()->Count(); ++I) {
      TVxTreeDataNode* E = List->Nodes()->Items(I);
      TVxTreeValue* N = E->Attributes()->Find("name");
      TVxTreeDataNode* Sub = E->FindNode("SubDir");
      Sources.push_back({N ? N->Value() : "", !Sub || Sub->Value().empty() || ValInt(Sub->Value()) != 0});
    }
  // A non-empty result stops the save and is named in the warning.
  std::string Source = SourceHoldingOutput(Set->NodeText("OutputFolder", ""), Sources);
  if (Source.empty()) return true;
  MessageDlg(OutputInsideSourceMessage(FDialog->Select(), Source), mtWarning, TMsgDlgButtons{mbOK}, 0);
  return false;
}

void TVxSetBackupForm::FlushSave() {
  FSaveTimer->SetEnabled(false);
  if (!FSavePending || !FDialog) return;
  // Pending is cleared before the check, so a refused save is not tried again until the next
  // change.
  FSavePending = false;
  if (ChecksPass()) FDialog->AutoSaveFile();
}

void TVxSetBackupForm::BindView(TVxTreeView* View, TVxTreeDataNode* Node) {
  TVxTreeDataNode* List = nullptr;
  // With an inactive tree or no node the list gets no node: the view empties and its add actions
  // are disabled.
  if (FDialog->Tree()->Active() && Node) {
    std::string Name = HintToken(View->Hint(), 1);
    List = Node->FindNode(Name);
    if (!List) {
      // Added without a save of its own: it is written with the next change.
      List = Node->AddNode(Name);
    }
  }
  InfoOf(View)->ListNode = List;
  FillView(View);
}

// Each entry shows its "name" attribute, and its Data points at the element node.
void TVxSetBackupForm::FillView(TVxTreeView* View) {
  auto* List = ListNodeOf(View);
  View->Items()->BeginUpdate();
  View->Items()->Clear();
  if (List)
    for (int I = 0; I < List->Nodes()->Count(); ++I) {
      TVxTreeDataNode* E = List->Nodes()->Items(I);
      TVxTreeValue* N = E->Attributes()->Find("name");
      TTreeNode* Node = View->Items()->AddObject(nullptr, N ? N->Value() : "", E);
      SetIcon(View, Node);
    }
  View->Items()->EndUpdate();
  if (View->Items()->Count() > 0) {
    View->SetSelected(View->Items()->GetFirstNode());
  } else {
    // An empty list has no selection to change, so its details and actions are refreshed here.
    RefreshDetails(View);
    UpdateActions();
  }
}

void TVxSetBackupForm::RefreshDetails(TVxTreeView* View) {
  TListInfo* L = InfoOf(View);
  if (!L || !L->Details || !FDialog->Tree()->Active()) return;
  TTreeNode* N = View->Selected();
  // With no selection the detail controls load from no node, so they show empty values without
  // defaults.
  LoadControls(L->Details, N ? static_cast<TVxTreeDataNode*>(N->Data()) : nullptr);
  L->Details->SetEnabled(N != nullptr);
}

void TVxSetBackupForm::ListChange(TObject* Sender, TTreeNode*) {
  auto* View = static_cast<TVxTreeView*>(Sender);
  RefreshDetails(View);
  UpdateActions();
}

bool TVxSetBackupForm::Editable() const {
  return FDialog && !FDialog->ReadOnly() && FDialog->Loaded() && !FDialog->Select().empty();
}

// Add needs an editable set and a bound list, insert also needs a selection, and delete needs an
// editable set and a selection. Edit needs only a selection: a read-only set can open the prompt,
// and ListEdited keeps the old name.
void TVxSetBackupForm::UpdateActions() {
  bool Edit = Editable();
  for (TListInfo& L : FLists) {
    bool Bound = L.ListNode != nullptr;
    bool Selected = L.View->Selected() != nullptr;
    for (TMenuItem* I : L.AddItems) I->SetEnabled(Edit && Bound);
    for (TMenuItem* I : L.InsertItems) I->SetEnabled(Edit && Bound && Selected);
    for (TButton* B : L.AddButtons) B->SetEnabled(Edit && Bound);
    L.EditItem->SetEnabled(Selected);
    L.DeleteItem->SetEnabled(Edit && Selected);
    // The edit button is told apart from the delete button by its caption.
    for (TButton* B : L.EntryButtons) B->SetEnabled(B->Caption() == L.EditItem->Caption() ? Selected : Edit && Selected);
    if (L.Details) L.Details->SetEnabled(Selected);
  }
  SavePage->SetEnabled(Edit);
  DuplicatePage->SetEnabled(Edit);
}

void TVxSetBackupForm::ApplyOptions() {
  if (!FDialog) return;
  TBackupOptions O = FDialog->Options();
  TimingPage->SetTabVisible(O.Contains(bdShowTiming));
  EventsPage->SetTabVisible(O.Contains(bdShowService));
  FilesPage->SetTabVisible(O.Contains(bdShowFiles));
}

// --- List actions ----------------------------------------------------------------------------

bool TVxSetBackupForm::DuplicateText(TVxTreeView* View, const std::string& Text, TTreeNode* Except) const {
  // Compares top-level entries ignoring case; Except is skipped so an entry may keep its own name.
  for (TTreeNode* N = View->Items()->GetFirstNode(); N; N = N->GetNextSibling())
    if (N != Except && AnsiSameText(N->Text(), Text)) return true;
  return false;
}

void TVxSetBackupForm::AddListItem(TVxTreeView* View, const std::string& Text, bool Insert) {
  auto* List = ListNodeOf(View);
  if (!List) return;
  // The hint's second token ("Item") names the element node created for each entry.
  std::string ItemName = HintToken(View->Hint(), 2);
  TTreeNode* Before = Insert ? View->Selected() : nullptr;
  TVxTreeDataNode* Element;
  TTreeNode* Node;
  // Inserting puts the new element before the selected one in both the data list and the view, so
  // their indexes stay matched.
  if (Before) {
    int Index = List->Nodes()->IndexOfItem(static_cast<TVxTreeDataNode*>(Before->Data()));
    Element = List->InsertNode(Index, ItemName);
    Element->Attribute("name")->SetValue(Text);
    Node = View->Items()->InsertObject(Before, Text, Element);
  } else {
    Element = List->AddNode(ItemName);
    Element->Attribute("name")->SetValue(Text);
    Node = View->Items()->AddObject(nullptr, Text, Element);
  }
  SetIcon(View, Node);
  View->SetSelected(Node);
  RefreshDetails(View);
  UpdateActions();
  ScheduleSave();
}

void TVxSetBackupForm::EditListItem(TVxTreeView* View, const std::string& Prompt) {
  TTreeNode* Node = View->Selected();
  if (!Node) return;
  std::string Text = Node->Text();
  if (InputQuery("Backup", Prompt, Text)) {
    // A duplicate name throws before the node changes.
    if (DuplicateText(View, Text, Node)) throw Exception("Létező név!");
    Node->SetText(Text);
  }
  // Runs after a cancel too, so the prompt ends through the same check as an in-place edit.
  std::string S = Node->Text();
  ListEdited(View, Node, S);
}

// S is what the view will show: a duplicate or a non-editable set restores the old name, and a new
// name on an editable set is written and saved.
void TVxSetBackupForm::ListEdited(TObject* Sender, TTreeNode* Node, std::string& S) {
  auto* View = static_cast<TVxTreeView*>(Sender);
  auto* Element = static_cast<TVxTreeDataNode*>(Node->Data());
  std::string Old = Element->Attribute("name")->Value();
  if (DuplicateText(View, S, Node)) S = Old;
  else if (S != Old && Editable()) {
    Element->Attribute("name")->SetValue(S);
    ScheduleSave();
  } else if (!Editable()) {
    S = Old;
  }
  Node->SetText(S);
  // The icon is refreshed since the new text may now name a folder or a single file.
  SetIcon(View, Node);
}

void TVxSetBackupForm::DeleteListItem(TVxTreeView* View) {
  TTreeNode* Node = View->Selected();
  auto* List = ListNodeOf(View);
  if (!Node || !List) return;
  // The element is taken before the view node is deleted, then removed from the data list.
  auto* Element = static_cast<TVxTreeDataNode*>(Node->Data());
  Node->Delete();
  List->DeleteNode(Element);
  RefreshDetails(View);
  UpdateActions();
  ScheduleSave();
}

void TVxSetBackupForm::MoveListItem(TVxTreeView* View, TTreeNode* Node, TTreeNode* Before) {
  auto* List = ListNodeOf(View);
  if (!List || !Node || !Before || Node == Before) return;
  // naInsert puts Node before Before, and the element takes the node's new index so data order
  // follows view order.
  Node->MoveTo(Before, naInsert);
  auto* Element = static_cast<TVxTreeDataNode*>(Node->Data());
  Element->SetIndex(Node->Index());
  // The move is saved with the next change (no save of its own).
}

void TVxSetBackupForm::ListDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState, bool& Accept) {
  auto* View = static_cast<TVxTreeView*>(Sender);
  // Only moves inside the same view, onto an existing entry, on an editable set, are accepted.
  Accept = Source == View && Editable() && View->GetNodeAt(X, Y) != nullptr;
}

void TVxSetBackupForm::ListDragDrop(TObject* Sender, TObject* Source, int X, int Y) {
  auto* View = static_cast<TVxTreeView*>(Sender);
  if (Source != View) return;
  MoveListItem(View, View->Selected(), View->GetNodeAt(X, Y));
}

void TVxSetBackupForm::AddPicked(TVxTreeView* View, const std::vector<std::string>& Names, bool Insert,
                                  bool Folders) {
  // Refusals are gathered one per line and thrown after every accepted name has been added.
  std::string Refused;
  for (const std::string& Name : Names) {
    const std::string Refusal = PickedEntryRefusal(Name);
    // A folder is stored as a pattern inside it, e.g. a picked folder becomes its path joined with
    // "*.*".
    if (Refusal.empty()) AddListItem(View, Folders ? JoinPath(Name, "*.*") : Name, Insert);
    else Refused += (Refused.empty() ? "" : "\n") + Refusal;
  }
  if (!Refused.empty()) throw Exception(Refused);
}

// Drops arrive as one before call, one call per file, then one after call; the list starts empty
// for each drop.
void TVxSetBackupForm::ListBeforeDropFile(TObject*) { FDropped.clear(); }

void TVxSetBackupForm::ListDropFile(TObject* Sender, const std::string& FileName, int) {
  auto* View = static_cast<TVxTreeView*>(Sender);
  // The action lists take drops and do nothing with them.
  if ((View == SourceList || View == ExtractList) && Editable()) FDropped.push_back(FileName);
}

void TVxSetBackupForm::ListAfterDropFile(TObject* Sender) {
  std::vector<std::string> Dropped;
  // Swapping empties FDropped even if AddPicked throws.
  Dropped.swap(FDropped);
  AddPicked(static_cast<TVxTreeView*>(Sender), Dropped, false, false);
}

void TVxSetBackupForm::ListKeyDown(TObject* Sender, uint16_t& Key, TShiftState) {
  auto* View = static_cast<TVxTreeView*>(Sender);
  TListInfo* L = InfoOf(View);
  if (!L || View->IsEditing() || !View->Selected()) return;
  // Enter edits, Insert runs the list's insert shortcut, and Delete deletes; other keys pass to
  // the view.
  TMenuItem* Item = Key == VK_RETURN ? L->EditItem : Key == VK_INSERT ? L->InsertShortcut : Key == VK_DELETE ? L->DeleteItem : nullptr;
  if (!Item) return;
  // The key is consumed even when the item is disabled, so the view never handles it itself.
  Key = 0;
  if (Item->Enabled()) Item->Click();
}

void TVxSetBackupForm::ListDblClick(TObject* Sender) {
  auto* View = static_cast<TVxTreeView*>(Sender);
  TListInfo* L = InfoOf(View);
  if (L && !View->IsEditing() && View->Selected() && L->EditItem->Enabled()) L->EditItem->Click();
}

void TVxSetBackupForm::SetIcon(TVxTreeView* View, TTreeNode* Node) {
  TListInfo* L = InfoOf(View);
  // The list's base picture; a view outside FLists gets -1.
  int Image = L ? L->Image : -1;
  if (View == SourceList || View == ExtractList) {
    const std::string& Text = Node->Text();
    try {
      // Existing folders and "*.*" entries show the folder picture, e.g. 16 + 1 = 17 on the source
      // list.
      if (DirectoryExists(Text) || ExtractFileName(Text) == "*.*") {
        Image += 1;
      } else {
        TSearchRec F;
        int Found = 0;
        // The search stops at the second match, so only a name matching exactly one file gets +2;
        // a pattern matching three files keeps the base picture.
        if (FindFirst(Text, faAnyFile & ~faDirectory, F) == 0) {
          do ++Found;
          while (Found < 2 && FindNext(F) == 0);
          FindClose(F);
        }
        if (Found == 1) Image += 2;
      }
    } catch (const std::exception&) {
      // A text that cannot be tested keeps the first picture.
    }
  }
  Node->SetImageIndex(Image);
  Node->SetSelectedIndex(Image);
}

// Finds a list's menu item by caption in the add or insert group, then checks edit and delete.
TMenuItem* TVxSetBackupForm::ActionItem(TVxTreeView* View, const std::string& Caption, bool Insert) const {
  for (const TListInfo& L : FLists) {
    if (L.View != View) continue;
    for (TMenuItem* I : Insert ? L.InsertItems : L.AddItems)
      if (I->Caption() == Caption) return I;
    if (L.EditItem->Caption() == Caption) return L.EditItem;
    if (L.DeleteItem->Caption() == Caption) return L.DeleteItem;
  }
  return nullptr;
}

void TVxSetBackupForm::RunAction(TVxTreeView* View, const std::string& Caption, bool Insert) {
  TMenuItem* Item = ActionItem(View, Caption, Insert);
  if (Item && Item->Enabled()) Item->Click();
}

// Asks for the new entry by the menu item's caption and adds it, inserting before the selection
// when Insert is set. Action entries are stored as "KIND;arguments" names, e.g. a pause of 30
// becomes "PAUSE;30".
void TVxSetBackupForm::RunMenuAction(TVxTreeView* View, const std::string& Caption, bool Insert) {
  // Clears Value, returns false on cancel and throws on a name already in the list.
  auto Typed = [&](const std::string& Prompt, std::string& Value) {
    Value.clear();
    if (!InputQuery("Backup", Prompt, Value)) return false;
    if (DuplicateText(View, Value, nullptr)) throw Exception("Létező név!");
    return true;
  };
  auto Add = [&](const std::string& Text) { AddListItem(View, Text, Insert); };
  std::string Value;
  if (Caption == "File Hozzáadás" || Caption == "File beszúrás") {
    TOpenDialog Dlg(nullptr);
    Dlg.SetOptions(Dlg.Options() + TOpenOptions{ofAllowMultiSelect});
    if (Dlg.Execute()) {
      std::vector<std::string> Files;
      for (int I = 0; I < Dlg.Files()->Count(); ++I) Files.push_back(Dlg.Files()->Strings(I));
      AddPicked(View, Files, Insert, false);
    }
  } else if (Caption == "Könyvtár hozzáadás" || Caption == "Könyvtár beszúrás") {
    std::string Folder;
    if (SelectDirectory("", "", Folder)) AddPicked(View, {Folder}, Insert, true);
  } else if (Caption == "Kézi" || Caption == "Kézi beszúrás") {
    if (Typed("Üsse be a file specifikációt (pl: *.dbf)", Value)) Add(Value);
  } else if (Caption == "Hozzáadás" || Caption == "Beszúrás") {
    if (Typed("Időzítő neve", Value)) Add(Value);
  } else if (Caption == "Szünet") {
    if (Typed("Várakozási idő bevitele (Másodperc)", Value)) Add("PAUSE;" + Value);
  } else if (Caption == "Futtatás" || Caption == "Futtatás és várakozás") {
    TOpenDialog Dlg(nullptr);
    Dlg.SetFilter("Futtatható programok|*.exe;*.com;*.bat|Minden program|*.*");
    if (!Dlg.Execute()) return;
    std::string Params;
    if (!InputQuery("Backup", "Program futtatásának paraméterei", Params)) return;
    // Stored as "EXECUTE;" or "EXECUTEWAIT;", then the file, then ";" and the parameters.
    Add((Caption == "Futtatás" ? "EXECUTE;" : "EXECUTEWAIT;") + Dlg.FileName() + ";" + Params);
  } else if (Caption == "Program bezárása") {
    if (Typed("Felirat vagy osztály név", Value)) Add("CLOSE;" + Value);
  } else if (Caption.rfind("Szolgáltatás", 0) == 0) {
    TVxServiceDlg Dlg(nullptr);
    Dlg.SetAction(saSelect);
    if (!Dlg.Execute() || Dlg.SelectedService().empty()) return;
    // The start parameters are not asked: no action uses them.
    const char* Kind = Caption == "Szolgáltatás indítása"   ? "START_SERVICE;"
                       : Caption == "Szolgáltatás leállítása" ? "STOP_SERVICE;"
                                                              : "PAUSE_SERVICE;";
    Add(Kind + Dlg.SelectedService() + ";");
  } else if (Caption == "Számítógép újraindítása") {
    Add("RESTART");
  } else if (Caption == "Számítógép leállítása") {
    Add("SHUTDOWN");
  }
}

// --- Timer type, pack mode, own output ---------------------------------------------------------

void TVxSetBackupForm::ApplyTimerType() {
  // An index of -1 (no type) disables the date, the interval and both lists, and leaves the time
  // enabled.
  int T = TimerType->ItemIndex();
  TimerDate->SetEnabled(T == 5);
  TimerTime->SetEnabled(T != 4);
  TimerDays->SetEnabled(T == 2 || T == 3);
  TimerMonthsOrDows->SetEnabled(T == 1 || T == 3);
  TimerInterval->SetEnabled(T == 4);
  // The second list shows weekdays (Dows) or months (Months), or nothing.
  TimerMonthsOrDows->Items()->Clear();
  if (T == 1) {
    for (const char* D : WeekDays) TimerMonthsOrDows->Items()->Add(D);
    TimerMonthsOrDows->SetHint("Dows");
  } else if (T == 3) {
    for (const char* M : Months) TimerMonthsOrDows->Items()->Add(M);
    TimerMonthsOrDows->SetHint("Months");
  } else {
    TimerMonthsOrDows->SetHint("");
  }
  TTreeNode* Sel = TimerList ? TimerList->Selected() : nullptr;
  LoadControl(TimerMonthsOrDows, Sel ? static_cast<TVxTreeDataNode*>(Sel->Data()) : nullptr);
}

void TVxSetBackupForm::TimerTipusClick(TObject* Sender) {
  // The type is written first, so the refilled list then loads from the updated element.
  DataChange(Sender);
  ApplyTimerType();
}

void TVxSetBackupForm::ApplyPackMode(TRadioGroup* Group) {
  // Index 0 is the uncompressed mode; any other index, including -1, counts as zip.
  bool Zip = Group->ItemIndex() != 0;
  TTabSheet* Save = Group == PackMode ? SavePage : TimerSavePage;
  TTabSheet* Duplicate = Group == PackMode ? DuplicatePage : TimerDuplicatePage;
  // The name fields and "Temp" are disabled without zip; on a timer's output page there is no
  // "Temp", and BoundControl gives nothing for it.
  for (const char* Name : {"FileName", "FileNameTime", "FileNameDate", "Temp"})
    if (TControl* C = BoundControl(Save, Name)) C->SetEnabled(Zip);
  Duplicate->SetTabVisible(Zip);
}

void TVxSetBackupForm::PackModeClick(TObject* Sender) {
  ApplyPackMode(static_cast<TRadioGroup*>(Sender));
  DataChange(Sender);
}

void TVxSetBackupForm::ExtendedClick(TObject* Sender) {
  DataChange(Sender);
  TimerOutputPage->SetTabVisible(TimerExtended->Checked());
}

void TVxSetBackupForm::DoShow() {
  // From here on DataChange writes user changes.
  FLoadingFlag = true;
  TForm::DoShow();
}

void TVxSetBackupForm::CheckTimerDate() {
  // Nothing to check when the date is disabled, holds no text, or is already in full.
  if (!TimerDate->Enabled() || !TimerDate->TextStored() || DateInFull(TimerDate)) return;
  TDateTime Typed;
  // Named as the user typed it: the edit may show it cut and out of place.
  if (!TypedDate(TimerDate, Typed))
    throw EConvertError("A(z) \"" + Trim(TimerDate->TypedText()) + "\" nem érvényes dátum.");
  TimerDate->SetDate(Typed);  // in full, and so written
}

bool TVxSetBackupForm::CloseQuery() {
  if (!TForm::CloseQuery()) return false;
  // A date typed that is no date keeps the window open: the user is told and
  // put back into the edit (the set holds the last date that was one).
  try {
    CheckTimerDate();
  } catch (const Exception&) {
    Pages->SetActivePage(TimingPage);
    TimerPages->SetActivePage(TimerParamPage);
    if (TimerDate->CanFocus()) TimerDate->SetFocus();
    // Shows the thrown error to the user after focus has moved back to the date.
    Application()->HandleException(this);
    return false;
  }
  return true;
}

void TVxSetBackupForm::DoClose(TCloseAction& Action) {
  // Saves any change still waiting on the timer before the window closes.
  FlushSave();
  TForm::DoClose(Action);
}

// Adds the form's class to the class registry.
void RegisterSetBackupFormClasses() { RegisterClasses({TVxSetBackupForm::StaticClass()}); }

}  // namespace vx
