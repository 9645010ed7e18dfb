#include "pagell/ui/PagellMain.h"

#include <algorithm>
#include <cstdio>

#include "controls/VxStdCtrls.h"
#include "controls/VxToolEdit.h"
#include "pagell/PagellSettings.h"
#include "pagell/ui/VxCombos.h"
#include "pagell/ui/VxCoolTrayIcon.h"
#include "pagell/ui/VxCurrEdit.h"
#include "pagell/ui/VxDosprint.h"
#include "pagell/ui/VxDosprintPreview.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Finally.h"
#include "rtl/NumConv.h"
#include "rtl/Registry.h"
#include "rtl/StringList.h"
#include "rtl/TextConv.h"
#include "rtl/Thread.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/ImgList.h"
#include "ui/Menus.h"
#include "ui/Messages.h"
#include "ui/Printers.h"
#include "ui/Spin.h"
#include "ui/TrayIcon.h"

namespace vx {

namespace {

constexpr const char* kTitle = "Vornel Printer";

// The program's icon: a printer with a sheet, 16 x 16.
void DrawProgramIcon(TImageList* List) {
  List->SetWidth(16);
  List->SetHeight(16);
  TBitmap B;
  B.SetSize(16, 16);
  TCanvas* C = B.Canvas();
  // Fuchsia fills the whole bitmap and is the mask colour passed to AddMasked, so every pixel not
  // painted over below becomes transparent.
  C->Brush()->SetColor(clFuchsia);
  C->FillRect(Rect(0, 0, 16, 16));
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetColor(clWhite);
  // Painted back to front: the sheet at the top, then the navy body (rows 6 to 12) over the
  // sheet's lower edge, then the output sheet (rows 10 to 15) over the body's bottom.
  C->Rectangle(4, 0, 12, 7);
  C->Brush()->SetColor(clNavy);
  C->Rectangle(0, 6, 16, 13);
  C->Brush()->SetColor(clWhite);
  C->Rectangle(3, 10, 13, 16);
  C->Pen()->SetColor(clNavy);
  // Two short navy lines on the output sheet, at y 12 and 14, stand for printed text.
  for (int Y : {12, 14}) {
    C->MoveTo(5, Y);
    C->LineTo(11, Y);
  }
  List->AddMasked(&B, clFuchsia);
}

// Runs Call; an error it raises goes to the application's handler (a message
// box) and the program goes on: damaged settings must not end it at start,
// and each poll says again what is wrong.
template <class F>
void Reported(TObject* Sender, F&& Call) {
  try {
    Call();
  } catch (...) {
    // The exception is swallowed after the handler has shown it, so the caller carries on with
    // whatever state Call left behind.
    Application()->HandleException(Sender);
  }
}

// What keeps the print system from printing, as the user is told.
std::string PrintSystemText(const EPrintSystem& E) {
  // pfRefused breaks out of the switch to the final return. So does any fault value not listed
  // here, and that is the only text that includes the print system's detail.
  switch (E.Fault()) {
    case pfUnreachable: return "a nyomtatási rendszer (CUPS) nem érhető el.";
    case pfNoPrinter: return "nincs egyetlen nyomtató sem.";
    case pfQueueMissing: return "a(z) " + E.PrinterName() + " nyomtató nem létezik.";
    case pfRefused: break;
  }
  return "a(z) " + E.PrinterName() + " nyomtató nem fogadta el a munkát (" + E.Detail() + ").";
}

// The log of jobs printed and failed goes to the error output (the session's
// journal when the program starts with the session).
void WriteLog(const std::string& Line) {
  // The text is converted from the program's ANSI strings to UTF-8 before it reaches the stream.
  std::fprintf(stderr, "Pagell: %s\n", AnsiToUtf8(Line).c_str());
}

}  // namespace

// --- TPagellForm ---

VX_CLASS_IMPL(TPagellForm) {}

TPagellForm::TPagellForm(TComponent* AOwner) : TForm(AOwner) {
  // Settings are migrated before any control reads them. If migration fails, the error is reported
  // and the form is still built.
  Reported(this, [] { MigrateSettings(); });
  // Stays true while the controls are built, so change handlers fired by their initial values
  // write nothing to the slots.
  Loading = true;
  SetCaption(kTitle);
  SetPosition(poScreenCenter);
  SetBorderStyle(bsSingle);
  // With no border icons there is no close box. The main menu's "Bezárás" only hides the window,
  // and "Kilépés" in the icon menu ends the program.
  SetBorderIcons({});
  SetClientSize(470, 400);
  BuildMenus();
  BuildControls();

  // DefaultRefresh is used only for the first tick. After every tick, TimerTimer takes the
  // interval from the poller.
  Timer = new TTimer(this);
  Timer->SetInterval(DefaultRefresh);
  Timer->OnTimer = TNotifyEvent::Method(this, &TPagellForm::TimerTimer);
  // Runs for each file the poller hands over. A new renderer loads the slot's settings from its
  // key every time, so edits made in the settings window apply to the next job. If the slot's
  // printer is the preview choice, the file is shown instead of printed. The returned kind tells
  // the poller which of the two happened.
  Poller.OnPrint = [](int Slot, const TPrintFile& File) {
    try {
      TVxDosPrint Renderer(nullptr);
      Renderer.LoadSettings(SlotKeyName(Slot));
      if (Renderer.DefaultPrinter() == PrinterChoicePreview) {
        Renderer.Preview(File);
        return jkPreviewed;
      }
      Renderer.Print(File, Renderer.Zoom());
      return jkPrinted;
    } catch (const EPrintSystem& E) {
      throw EPrintSystemDown(PrintSystemText(E));
    }
  };
  // The first error creates the error window, and later errors are appended to it.
  Poller.OnError = [this](const std::string& Message) { ShowPollError(Message); };
  // Updates to an error do nothing before the first error has created the window.
  Poller.OnErrorOver = [this](const std::string& Message, const std::string& Over) {
    if (ErrorWindow) ErrorWindow->MarkOver(Message, Over);
  };
  Poller.OnErrorChanged = [this](const std::string& Message, const std::string& Now) {
    if (ErrorWindow) ErrorWindow->Change(Message, Now);
  };
  Poller.OnLog = WriteLog;

  PrinterSetupDialog1 = new TPrinterSetupDialog(this);
  FIcons = new TImageList(this);
  DrawProgramIcon(FIcons);
  Tray = new TVxCoolTrayIcon(this);
  Tray->SetHint(kTitle);
  // Image 0 is the one drawn by DrawProgramIcon. It becomes the tray icon here and the form's icon
  // below.
  FIcons->GetIcon(0, Tray->Icon());
  Tray->SetPopupMenu(PopupMenu1);
  Tray->OnClick = TNotifyEvent::Method(this, &TPagellForm::Belltsmegnits1Click);
  // TrayStartup keeps the main form hidden at start and shows the icon instead.
  Tray->OnStartup = [this](TObject* Sender, bool& Show) { TrayStartup(Sender, Show); };
  FIcons->GetIcon(0, Icon());
  // Built in code: the icon's start-up runs once the form stands.
  Tray->Loaded();
  if (!SystemTrayAvailable()) {
    TrayWindow = NewForm<TPagellTrayWindow>(this, this);
    Reported(TrayWindow, [this] { TrayWindow->Refresh(); });
    TrayWindow->Show();
  }
}

TPagellForm::~TPagellForm() = default;

void TPagellForm::BuildMenus() {
  MainMenu1 = new TMainMenu(this);
  Exit = new TMenuItem(MainMenu1);
  Exit->SetCaption("Bezárás");
  Exit->OnClick = TNotifyEvent::Method(this, &TPagellForm::ExitClick);
  MainMenu1->Items()->Add(Exit);
  SetMenu(MainMenu1);

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->OnPopup = TNotifyEvent::Method(this, &TPagellForm::PopupMenu1Popup);
  // Each popup item is owned by the popup menu and added in call order, which is the order the
  // user sees.
  auto Item = [&](const char* Caption, TNotifyEvent OnClick) {
    auto* I = new TMenuItem(PopupMenu1);
    I->SetCaption(Caption);
    I->OnClick = std::move(OnClick);
    PopupMenu1->Items()->Add(I);
    return I;
  };
  Belltsmegnits1 = Item("Beállítás", TNotifyEvent::Method(this, &TPagellForm::Belltsmegnits1Click));
  // Opens the same preview form as the "File megnyitás :" button.
  Preview1 = Item("Preview", TNotifyEvent::Method(this, &TPagellForm::BitBtn1Click));
  Item("-", nullptr);
  AutMenu = Item("Automatikus indítás", TNotifyEvent::Method(this, &TPagellForm::AutMenuClick));
  Item("-", nullptr);
  Kilps1 = Item("Kilépés", TNotifyEvent::Method(this, &TPagellForm::Kilps1Click));
}

void TPagellForm::BuildControls() {
  PageControl1 = new TPageControl(this);
  PageControl1->SetParent(this);
  PageControl1->SetAlign(alClient);
  TabSheet1 = new TTabSheet(this);
  TabSheet1->SetPageControl(PageControl1);
  TabSheet1->SetCaption("Nyomtató file-ok");
  PageControl1->SetActivePage(TabSheet1);

  ToolPanel = new TPanel(this);
  ToolPanel->SetParent(TabSheet1);
  ToolPanel->SetAlign(alTop);
  ToolPanel->SetHeight(32);
  ToolPanel->SetBevelOuter(bvNone);
  ToolPanel->SetCaption("");
  // Every button is 25 pixels high and owned by the form. Only the parent, the position and the
  // width vary.
  auto Button = [&](TWinControl* Parent, const char* Caption, int X, int Y, int W, TNotifyEvent OnClick) {
    auto* B = new TButton(this);
    B->SetParent(Parent);
    B->SetCaption(Caption);
    B->SetBounds(X, Y, W, 25);
    B->OnClick = std::move(OnClick);
    return B;
  };
  auto Label = [&](TWinControl* Parent, const char* Caption, int X, int Y) {
    auto* L = new TLabel(this);
    L->SetParent(Parent);
    L->SetCaption(Caption);
    L->SetLeft(X);
    L->SetTop(Y);
    return L;
  };
  BitBtn1 = Button(ToolPanel, "File megnyitás :", 4, 4, 110, TNotifyEvent::Method(this, &TPagellForm::BitBtn1Click));
  Label1 = Label(ToolPanel, "Frissítés (ms)", 124, 9);
  VxCalcEdit1 = new TVxCalcEdit(this);
  VxCalcEdit1->SetParent(ToolPanel);
  VxCalcEdit1->SetBounds(206, 5, 86, 21);
  VxCalcEdit1->SetMinValue(2000);
  VxCalcEdit1->SetMaxValue(60000);
  VxCalcEdit1->SetValue(DefaultRefresh);
  VxCalcEdit1->OnExit = TNotifyEvent::Method(this, &TPagellForm::VxCalcEdit1Exit);
  SpeedButton9 =
      Button(ToolPanel, "Új nyomtató file", 300, 4, 120, TNotifyEvent::Method(this, &TPagellForm::SpeedButton9Click));

  Tabs = new TTabControl(this);
  Tabs->SetParent(TabSheet1);
  Tabs->SetAlign(alClient);
  Tabs->SetTabPosition(tpBottom);
  Tabs->OnChange = TNotifyEvent::Method(this, &TPagellForm::TabsChange);

  // A slot's control: its name (after the "ed") is the setting it shows.
  auto Place = [&](auto* Control, const char* Name, int Left, int Top, int W, int H) {
    // Renaming a control renames the value its handler writes. For example, "edLeftMargo" writes
    // "LeftMargo".
    Control->SetName(Name);
    Control->SetParent(Tabs);
    Control->SetBounds(Left, Top, W, H);
    return Control;
  };
  // L is the label column and X the edit column. X2 and X3 are the label and edit columns of the
  // right-hand pair of spin edits.
  constexpr int L = 10, X = 150, X2 = 250, X3 = 380;
  int Y = 10;
  Label(Tabs, "Input file név :", L, Y + 3);
  edInputFile = Place(new TVxFilenameEdit(this), "edInputFile", X, Y, 296, 21);
  edInputFile->SetFilter("Lista file (*.lst)|*.lst|Minden file (*.*)|*.*");
  // The input file goes through InputFileChange, which checks the pattern, instead of the generic
  // WriteSlotString.
  edInputFile->OnChange = TNotifyEvent::Method(this, &TPagellForm::InputFileChange);
  Y += 23;
  lblInputProblem = Label(Tabs, "", X, Y);
  lblInputProblem->Font()->SetColor(clRed);
  Y += 18;
  Label(Tabs, "Alapértelmezett szín :", L, Y + 3);
  edColor = Place(new TVxColorComboBox(this), "edColor", X, Y, 180, 22);
  // The colour is stored as an integer, and LoadSlotControls casts it back to TColor.
  edColor->OnChange = [this](TObject*) { WriteSlotInteger(edColor, edColor->ColorValue()); };
  Y += 28;
  Label(Tabs, "Alapértelmezett font :", L, Y + 3);
  edFontName = Place(new TVxFontComboBox(this), "edFontName", X, Y, 180, 22);
  edFontName->OnChange = [this](TObject*) { WriteSlotString(edFontName, edFontName->FontName()); };
  Y += 28;
  Label(Tabs, "Nyomtató :", L, Y + 3);
  edOutputprinter = Place(new TComboBox(this), "edOutputprinter", X, Y, 296, 22);
  // A drop-down list allows only the listed entries, so the stored printer is always the default
  // choice, the preview choice or a printer name from the list.
  edOutputprinter->SetStyle(csDropDownList);
  edOutputprinter->OnChange = TNotifyEvent::Method(this, &TPagellForm::edOutputPrinterChange);
  Y += 30;
  // The width X - L + 16 = 156 lets the left-justified caption end with the box at about x = 150
  // to 166, lined up with the edit column.
  edDefaultSetup = Place(new TVxCheckBox(this), "edDefaultSetup", L, Y + 2, X - L + 16, 17);
  edDefaultSetup->SetCaption("Alap beállítás");
  edDefaultSetup->SetAlignment(taLeftJustify);
  // btnEgyedi stays enabled only while the default set-up is unchecked.
  edDefaultSetup->OnClick = [this](TObject*) {
    WriteSlotBool(edDefaultSetup, edDefaultSetup->Checked());
    btnEgyedi->SetEnabled(!edDefaultSetup->Checked());
  };
  btnEgyedi = Button(Tabs, "Egyedi beállítás", X + 30, Y, 120, TNotifyEvent::Method(this, &TPagellForm::BtnEgyediClick));
  Y += 34;
  // Each spin edit is limited to its slot range, and all of them share edSpinChange, which tells
  // them apart by Sender.
  auto Spin = [&](const char* Name, const char* Caption, int LabelX, int EditX, int Top, TSlotRange Range) {
    Label(Tabs, Caption, LabelX, Top + 3);
    auto* S = Place(new TSpinEdit(this), Name, EditX, Top, 56, 21);
    S->SetMinValue(Range.Min);
    S->SetMaxValue(Range.Max);
    S->OnChange = TNotifyEvent::Method(this, &TPagellForm::edSpinChange);
    return S;
  };
  edLeftMargo = Spin("edLeftMargo", "Bal margó (mm)", L, X, Y, MargoRange);
  edTopMargo = Spin("edTopMargo", "Felső margó (mm)", X2, X3, Y, MargoRange);
  Y += 28;
  edCharScale = Spin("edCharScale", "Betű magasság (%)", L, X, Y, CharScaleRange);
  edProportional = Place(new TVxCheckBox(this), "edProportional", X2, Y + 2, 150, 17);
  edProportional->SetCaption("Arányos karakter");
  // After writing the value, edCharScale is enabled or disabled to match the new state.
  edProportional->OnClick = [this](TObject*) {
    WriteSlotBool(edProportional, edProportional->Checked());
    ProportionalRule();
  };
  Y += 28;
  edScale = Spin("edScale", "Méretezés (%)", L, X, Y, ScaleRange);
  edCharSpace = Spin("edCharSpace", "Betűk közötti hézag", X2, X3, Y, CharSpaceRange);
  // The larger gap (40 instead of 28) sets the two bottom buttons apart, at y = 267.
  Y += 40;
  btnDefault = Button(Tabs, "Alapértékek", L, Y, 100, TNotifyEvent::Method(this, &TPagellForm::btnDefaultClick));
  btnDelete = Button(Tabs, "Törlés", L + 110, Y, 100, TNotifyEvent::Method(this, &TPagellForm::btnDeleteClick));
}

// --- Start-up and closing ---

void TPagellForm::TrayStartup(TObject*, bool& ShowMainForm) {
  // The program starts hidden behind its icon. Loading stays true because no slot has been loaded
  // into the controls yet.
  ShowMainForm = false;
  Tray->SetIconVisible(true);
  Loading = true;
}

bool TPagellForm::CloseQuery() {
  // The timer is stopped before the close is decided, so no poll starts while the form is closing.
  Timer->SetEnabled(false);
  return inherited::CloseQuery();
}

void TPagellForm::DoClose(TCloseAction& Action) {
  inherited::DoClose(Action);
  // The icon is removed when the form closes, and Loading is set again so nothing is written until
  // the next DoShow.
  Tray->SetIconVisible(false);
  Loading = true;
}

void TPagellForm::Kilps1Click(TObject*) { Close(); }

// Only hides the settings window. Polling and the icon carry on.
void TPagellForm::ExitClick(TObject*) { Tray->HideMainWindow(); }

// --- Polling ---

void TPagellForm::TimerTimer(TObject*) {
  // Stopping the timer during the tick means a slow poll (a print job or a dialog) cannot
  // re-enter. TFinally restarts the timer even if Tick throws, using whatever interval the poller
  // reports at that moment.
  Timer->SetEnabled(false);
  TFinally Again([this] {
    Timer->SetInterval(static_cast<unsigned>(Poller.Interval()));
    Timer->SetEnabled(true);
  });
  Poller.Tick();
}

void TPagellForm::ShowPollError(const std::string& Message) {
  // Created on first use and then reused. Closing the window only hides it.
  if (!ErrorWindow) ErrorWindow = NewForm<TPagellErrorWindow>(this);
  ErrorWindow->Add(Message);
}

// --- The settings window ---

void TPagellForm::Belltsmegnits1Click(TObject*) {
  // DoShow reloads the controls, and its LoadSlotControls also leaves Loading false.
  Tray->ShowMainWindow();
  Loading = false;
}

void TPagellForm::DoShow() {
  // The printer list is read again each time the window is shown, so printers added since the last
  // time show up.
  Printer()->Refresh();
  TStrings* Items = edOutputprinter->Items();
  Items->BeginUpdate();
  Items->Clear();
  // The two fixed choices always take indexes 0 and 1. PrinterChoiceRules treats index 2 and above
  // as real printers.
  Items->Add(PrinterChoiceDefault);
  Items->Add(PrinterChoicePreview);
  Items->AddStrings(Printer()->Printers());
  Items->EndUpdate();
  edOutputprinter->SetItemIndex(0);
  // The selected tab is remembered before LoadSlotTabs resets it to 0. max turns -1 into 0, and
  // min clamps to the new count. For example, remembered tab 3 with 2 slots selects tab 1. With no
  // slots, min(0, -1) gives -1 and no tab is selected.
  const int Remembered = std::max(0, Tabs->TabIndex());
  LoadSlotTabs();
  Tabs->SetTabIndex(std::min(Remembered, Tabs->Tabs()->Count() - 1));
  // LoadSlotTabs filled the controls for tab 0, so they are filled again for the restored tab.
  LoadSlotControls();
  inherited::DoShow();
}

void TPagellForm::CaptionTabs() {
  // Tabs are numbered from 1, so index 0 is captioned "1.nyomtató". After a delete, the captions
  // are renumbered to stay consecutive.
  for (int I = 0; I < Tabs->Tabs()->Count(); ++I) Tabs->Tabs()->SetStrings(I, std::to_string(I + 1) + ".nyomtató");
}

void TPagellForm::LoadSlotTabs() {
  // The refresh edit is changed only when an interval is stored. Otherwise it keeps its current
  // value.
  if (const auto Refresh = ReadRefresh()) VxCalcEdit1->SetValue(*Refresh);
  const int Count = SettingsSlotCount();
  Tabs->Tabs()->BeginUpdate();
  Tabs->Tabs()->Clear();
  // Tabs are added blank and captioned afterwards by CaptionTabs.
  for (int I = 0; I < Count; ++I) Tabs->Tabs()->Add("");
  Tabs->Tabs()->EndUpdate();
  CaptionTabs();
  Tabs->SetTabIndex(0);
  LoadSlotControls();
  // The last remaining slot cannot be deleted.
  btnDelete->SetEnabled(Tabs->Tabs()->Count() > 1);
}

int TPagellForm::CurrentSlot() const { return Tabs->TabIndex(); }

void TPagellForm::LoadSlotControls() {
  // TFinally sets Loading to false on every exit, including the early return and an exception,
  // whatever its value was before.
  Loading = true;
  TFinally Done([this] { Loading = false; });
  const int Slot = CurrentSlot();
  if (Slot < 0) return;
  const TSlotSettings S = ReadSlotSettings(Slot);
  edInputFile->SetText(S.InputFile);
  lblInputProblem->SetCaption("");
  edColor->SetColorValue(static_cast<TColor>(S.Color));
  edFontName->SetFontName(S.FontName);
  const int Printer = edOutputprinter->Items()->IndexOf(S.OutputPrinter);
  // A stored printer that is no longer installed falls back to entry 0, the default choice.
  edOutputprinter->SetItemIndex(Printer >= 0 ? Printer : 0);
  edDefaultSetup->SetChecked(S.DefaultSetup);
  edLeftMargo->SetValue(S.LeftMargo);
  edTopMargo->SetValue(S.TopMargo);
  edCharScale->SetValue(S.CharScale);
  edCharSpace->SetValue(S.CharSpace);
  edScale->SetValue(S.Scale);
  edProportional->SetChecked(S.Proportional);
  // The enable rules are reapplied after the values are set, because the handlers that would apply
  // them may run while Loading is true.
  ProportionalRule();
  PrinterChoiceRules();
}

// A stored set-up belongs to a real printer (an entry after the first two).
void TPagellForm::PrinterChoiceRules() {
  // Once disabled, the box is forced checked, so the preview and default choices never keep an
  // individual set-up.
  edDefaultSetup->SetEnabled(edOutputprinter->ItemIndex() >= 2);
  if (!edDefaultSetup->Enabled()) edDefaultSetup->SetChecked(true);
  btnEgyedi->SetEnabled(!edDefaultSetup->Checked());
}

void TPagellForm::ProportionalRule() {
  edCharScale->SetEnabled(!edProportional->Checked());
  // The clMenu background marks the disabled edit. clWindow restores the normal look.
  edCharScale->SetColor(edCharScale->Enabled() ? clWindow : clMenu);
}

void TPagellForm::TabsChange(TObject*) { LoadSlotControls(); }

bool TPagellForm::WriteSlotString(TControl* Control, const std::string& Value) {
  if (Loading || CurrentSlot() < 0) return false;
  // The value name is the control's name from its third character. For example, "edFontName" gives
  // "FontName".
  return vx::WriteSlotString(CurrentSlot(), Control->Name().substr(2, 100), Value);
}

bool TPagellForm::WriteSlotInteger(TControl* Control, int Value) {
  if (Loading || CurrentSlot() < 0) return false;
  return vx::WriteSlotInteger(CurrentSlot(), Control->Name().substr(2, 100), Value);
}

bool TPagellForm::WriteSlotBool(TControl* Control, bool Value) {
  if (Loading || CurrentSlot() < 0) return false;
  return vx::WriteSlotBool(CurrentSlot(), Control->Name().substr(2, 100), Value);
}

// A pattern is stored without its quotes, and only when it names files in
// one folder; the label says why another is not.
void TPagellForm::InputFileChange(TObject*) {
  // Text typed while loading, or with no slot selected, is neither checked nor stored.
  if (Loading || CurrentSlot() < 0) return;
  const std::string Problem = CheckInputPattern(edInputFile->GetText());
  lblInputProblem->SetCaption(Problem);
  // A pattern with a problem is only reported in the label, and the stored value keeps its
  // previous text.
  if (Problem.empty()) WriteSlotInputFile(CurrentSlot(), edInputFile->GetText());
}

void TPagellForm::edOutputPrinterChange(TObject*) {
  // Only when the printer name was actually written (not loading, and a different value) is the
  // stored printer set-up deleted and the default set-up checked and written.
  if (WriteSlotString(edOutputprinter, edOutputprinter->GetText())) {
    DeleteSlotValue(CurrentSlot(), PagellValues::PrinterSetup);
    edDefaultSetup->SetChecked(true);
    WriteSlotBool(edDefaultSetup, true);
  }
  // Runs even when nothing was written, so the enable state always follows the list's current
  // entry.
  PrinterChoiceRules();
}

void TPagellForm::edSpinChange(TObject* Sender) {
  auto* Spin = dynamic_cast<TSpinEdit*>(Sender);
  int Value = 0;
  // The text is trimmed and parsed. A text that does not parse, such as an empty field while
  // typing, writes nothing.
  if (Spin && TryStrToInt(Trim(Spin->GetText()), Value)) WriteSlotInteger(Spin, Value);
}

void TPagellForm::BtnEgyediClick(TObject*) {
  const int Slot = CurrentSlot();
  if (Slot < 0) return;
  // "--" is passed on when the slot has no printer stored.
  std::string Name = "--";
  {
    // R lives only inside this block, so its lifetime ends before the dialog runs.
    auto R = OpenSlotKey(Slot);
    if (R->ValueExists(PagellValues::OutputPrinter)) Name = R->ReadString(PagellValues::OutputPrinter);
  }
  SelectPrinterByName(Name);
  // The stored set-up is loaded before the dialog so the dialog starts from it. It is saved only
  // when the dialog is confirmed.
  LoadPrinterSetup(SlotKeyName(Slot), PagellValues::PrinterSetup);
  if (PrinterSetupDialog1->Execute()) SavePrinterSetup(SlotKeyName(Slot), PagellValues::PrinterSetup);
}

void TPagellForm::btnDefaultClick(TObject*) {
  // Only slot 0 gets the default input file. Other slots keep theirs.
  if (CurrentSlot() == 0) edInputFile->SetText(DefaultInputFile);
  edColor->SetColorValue(clBlack);
  edFontName->SetFontName("Courier new");
  edOutputprinter->SetItemIndex(0);
  // The change handler is called directly, so the default printer choice goes through the same
  // write and set-up deletion as a user's choice.
  edOutputPrinterChange(edOutputprinter);
  edDefaultSetup->SetChecked(true);
  edLeftMargo->SetValue(0);
  edTopMargo->SetValue(0);
  edCharScale->SetValue(100);
  edCharSpace->SetValue(0);
  edScale->SetValue(100);
  edProportional->SetChecked(false);
}

void TPagellForm::VxCalcEdit1Exit(TObject*) {
  // Written when the field is left, not on every keystroke, and never while loading.
  if (!Loading) WriteRefresh(static_cast<double>(VxCalcEdit1->Value()));
}

void TPagellForm::SpeedButton9Click(TObject*) {
  // AddSlot's index selects the new tab. min keeps it within the tabs actually shown.
  const int Slot = AddSlot();
  Tabs->Tabs()->Add("");
  CaptionTabs();
  Tabs->SetTabIndex(std::min(Slot, Tabs->Tabs()->Count() - 1));
  LoadSlotControls();
  btnDelete->SetEnabled(Tabs->Tabs()->Count() > 1);
}

void TPagellForm::btnDeleteClick(TObject*) {
  // At least one slot always remains.
  if (Tabs->Tabs()->Count() <= 1) return;
  // If the stored slot cannot be deleted, the tabs are left as they were.
  if (!DeleteSlot(CurrentSlot())) return;
  // Later tabs move down one place and CaptionTabs renumbers them. For example, deleting the
  // second of three tabs leaves "1.nyomtató" and "2.nyomtató".
  Tabs->Tabs()->Delete(CurrentSlot());
  CaptionTabs();
  Tabs->SetTabIndex(0);
  LoadSlotControls();
  btnDelete->SetEnabled(Tabs->Tabs()->Count() > 1);
}

// --- The icon's menu ---

void TPagellForm::PopupMenu1Popup(TObject*) { AutMenu->SetChecked(AutoStartExists(AutoStartName)); }

void TPagellForm::AutMenuClick(TObject*) {
  TFinally Follow([this] {
    AutMenu->SetChecked(AutoStartExists(AutoStartName));
    if (TrayWindow) TrayWindow->Refresh();
  });
  // Toggles the automatic start: it is removed if present and added otherwise.
  if (AutoStartExists(AutoStartName))
    AutoStartRemove(AutoStartName);
  else
    AutoStartAdd(AutoStartName);
}

// Each call opens a separate preview window with no owner.
void TPagellForm::BitBtn1Click(TObject*) { NewForm<TVxDosPrintPreviewForm>(nullptr)->Show(); }

// --- TPagellTrayWindow ---

VX_CLASS_IMPL(TPagellTrayWindow) {}

TPagellTrayWindow::TPagellTrayWindow(TComponent* AOwner, TPagellForm* Main) : TForm(AOwner), FMain(Main) {
  SetCaption(kTitle);
  SetBorderStyle(bsSingle);
  // The system menu gives this window a close box. Closing it ends the program (see DoClose).
  SetBorderIcons({biSystemMenu, biMinimize});
  SetClientSize(300, 124);
  SetIcon(Main->Icon());
  Why = new TLabel(this);
  Why->SetParent(this);
  Why->SetAutoSize(false);
  Why->SetWordWrap(true);
  Why->SetBounds(10, 8, 280, 40);
  Why->SetCaption("Az asztalon nincs értesítési terület, ezért a " + std::string(kTitle) + " ebben az ablakban fut.");
  auto Button = [&](const char* Caption, int X, TNotifyEvent OnClick) {
    auto* B = new TButton(this);
    B->SetParent(this);
    B->SetCaption(Caption);
    B->SetBounds(X, 52, 90, 25);
    B->OnClick = std::move(OnClick);
    return B;
  };
  // The buttons call the same main-form handlers as the icon menu's items.
  btnSettings = Button("Beállítás", 10, [this](TObject*) { FMain->Belltsmegnits1Click(this); });
  btnPreview = Button("Preview", 105, [this](TObject*) { FMain->BitBtn1Click(this); });
  btnExit = Button("Kilépés", 200, [this](TObject*) { FMain->Kilps1Click(this); });
  chkAutoStart = new TCheckBox(this);
  chkAutoStart->SetParent(this);
  chkAutoStart->SetCaption("Automatikus indítás");
  chkAutoStart->SetBounds(10, 94, 200, 17);
  chkAutoStart->OnClick = [this](TObject*) {
    // Refresh sets the box in code, which fires OnClick. Without this guard, syncing the box would
    // toggle the automatic start back.
    if (!FRefreshing) FMain->AutMenuClick(this);
  };
}

void TPagellTrayWindow::Refresh() {
  // TFinally clears the flag even if reading the automatic start throws.
  FRefreshing = true;
  TFinally Done([this] { FRefreshing = false; });
  chkAutoStart->SetChecked(AutoStartExists(AutoStartName));
}

// Closing this window ends the program, as "Kilépés" does.
void TPagellTrayWindow::DoClose(TCloseAction& Action) {
  inherited::DoClose(Action);
  // The window is only hidden. Closing the main form is queued and runs after this close has
  // returned. FMain is captured by value, so the queued call does not go through this window.
  Action = caHide;
  TThread::Queue([Main = FMain] { Main->Close(); });
}

// --- TPagellErrorWindow ---

VX_CLASS_IMPL(TPagellErrorWindow) {}

TPagellErrorWindow::TPagellErrorWindow(TComponent* AOwner) : TForm(AOwner) {
  SetCaption(kTitle);
  SetPosition(poScreenCenter);
  SetBorderStyle(bsSingle);
  SetBorderIcons({biSystemMenu});
  SetClientSize(460, 250);
  auto* Why = new TLabel(this);
  Why->SetParent(this);
  Why->SetBounds(10, 8, 440, 16);
  Why->SetCaption("Nyomtatási hibák (a figyelés közben tovább fut):");
  Messages = new TMemo(this);
  Messages->SetParent(this);
  Messages->SetBounds(10, 28, 440, 176);
  Messages->SetReadOnly(true);
  Messages->SetScrollBars(ssVertical);
  btnClose = new TButton(this);
  btnClose->SetParent(this);
  btnClose->SetCaption("Bezárás");
  btnClose->SetBounds(180, 214, 100, 25);
  // Default and Cancel make Return and Esc both press "Bezárás".
  btnClose->SetDefault(true);
  btnClose->SetCancel(true);
  btnClose->OnClick = [this](TObject*) { Close(); };
  // Return closes it, as a message box's OK (the memo would take the key).
  SetActiveControl(btnClose);
}

void TPagellErrorWindow::Add(const std::string& Message) {
  // Every error is appended and the window is shown and brought to the front, even if it is
  // already visible.
  FShown.push_back(Message);
  ShowMessages();
  Show();
  BringToFront();
}

void TPagellErrorWindow::MarkOver(const std::string& Message, const std::string& Over) {
  // Done as a Change whose new text is the old one with Over on its own line. For example, "A"
  // becomes "A\nB".
  Change(Message, Message + "\n" + Over);
}

void TPagellErrorWindow::Change(const std::string& Message, const std::string& Now) {
  // The search runs from the end, so when the same text is shown more than once, the latest entry
  // is changed.
  const auto Shown = std::find(FShown.rbegin(), FShown.rend(), Message);
  if (Shown == FShown.rend()) return;
  *Shown = Now;
  ShowMessages();
}

// A blank line between two errors; the last one in sight.
void TPagellErrorWindow::ShowMessages() {
  std::string Text;
  // Errors are joined with an empty line. For example, "A" and "B" give "A\r\n\r\nB".
  for (const std::string& Message : FShown) Text += (Text.empty() ? "" : "\r\n\r\n") + Message;
  Messages->Lines()->SetText(Text);
  // The caret is placed at the end of the text, which scrolls the memo to the last error.
  Messages->SetSelStart(static_cast<int>(Messages->GetText().size()));
}

// Closing hides the window with the errors it showed; the next error shows
// it again with that one alone.
void TPagellErrorWindow::DoClose(TCloseAction& Action) {
  inherited::DoClose(Action);
  // caHide keeps the window object, so the main form's ErrorWindow pointer stays valid and is
  // reused by the next Add.
  Action = caHide;
  FShown.clear();
  Messages->Lines()->Clear();
}

}  // namespace vx
