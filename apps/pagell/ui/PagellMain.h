// TPagellForm: Pagell's main form. It stays hidden behind its icon in the
// desktop's notification area, polls the printer slots on its timer (a print
// file found is rendered with the slot's settings to its printer or to the
// preview window, and deleted once printed: PrintFilePoller.h), and is the
// settings window ("Vornel Printer") in which the slots are edited. Every
// setting lives in the current user's registry (PagellSettings.h); a value is
// written only when the user changes it.
//
// Where the desktop has no notification area the program shows a small
// window of its own instead (TPagellTrayWindow), which offers the icon
// menu's commands and says once, in its text, why it is there. The errors
// of the print slots show in a window that does not stop polling
// (TPagellErrorWindow).
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "pagell/PrintFilePoller.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace vx {

class TPageControl;
class TTabSheet;
class TTabControl;
class TPanel;
class TButton;
class TLabel;
class TComboBox;
class TTimer;
class TMainMenu;
class TPopupMenu;
class TMenuItem;
class TPrinterSetupDialog;
class TVxFilenameEdit;
class TVxColorComboBox;
class TVxFontComboBox;
class TVxCheckBox;
class TVxCoolTrayIcon;
class TImageList;
class TSpinEdit;
class TVxCalcEdit;

class TPagellTrayWindow;
class TPagellErrorWindow;

class TPagellForm : public TForm {
  VX_CLASS(TPagellForm, TForm)

 public:
  explicit TPagellForm(TComponent* AOwner);
  ~TPagellForm() override;

  // --- Controls ---
  TPageControl* PageControl1 = nullptr;
  TTabSheet* TabSheet1 = nullptr;
  TPanel* ToolPanel = nullptr;
  TButton* BitBtn1 = nullptr;      // "File megnyitás :"
  TLabel* Label1 = nullptr;        // "Frissítés (ms)"
  TVxCalcEdit* VxCalcEdit1 = nullptr;  // the polling interval
  TButton* SpeedButton9 = nullptr;  // "Új nyomtató file"
  TTabControl* Tabs = nullptr;
  TVxFilenameEdit* edInputFile = nullptr;
  TLabel* lblInputProblem = nullptr;  // why a typed pattern is not stored
  TVxColorComboBox* edColor = nullptr;
  TVxFontComboBox* edFontName = nullptr;
  TComboBox* edOutputprinter = nullptr;
  TVxCheckBox* edDefaultSetup = nullptr;
  TButton* btnEgyedi = nullptr;
  TSpinEdit *edLeftMargo = nullptr, *edTopMargo = nullptr, *edCharScale = nullptr, *edScale = nullptr,
            *edCharSpace = nullptr;
  TVxCheckBox* edProportional = nullptr;
  TButton* btnDefault = nullptr;
  TButton* btnDelete = nullptr;
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem* Exit = nullptr;  // "Bezárás"
  TTimer* Timer = nullptr;
  TVxCoolTrayIcon* Tray = nullptr;
  TPrinterSetupDialog* PrinterSetupDialog1 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem *Belltsmegnits1 = nullptr, *Preview1 = nullptr, *AutMenu = nullptr, *Kilps1 = nullptr;
  // The window shown instead of the icon where the desktop has no
  // notification area (nullptr otherwise).
  TPagellTrayWindow* TrayWindow = nullptr;
  // The print slots' errors (made at the first one).
  TPagellErrorWindow* ErrorWindow = nullptr;

  TPrintFilePoller Poller;
  bool Loading = true;

  // --- Handlers (named as in the form file) ---
  void TimerTimer(TObject* Sender);
  void Belltsmegnits1Click(TObject* Sender);
  void BitBtn1Click(TObject* Sender);
  void SpeedButton9Click(TObject* Sender);
  void btnDeleteClick(TObject* Sender);
  void btnDefaultClick(TObject* Sender);
  void BtnEgyediClick(TObject* Sender);
  void TabsChange(TObject* Sender);
  void edOutputPrinterChange(TObject* Sender);
  void edSpinChange(TObject* Sender);
  void VxCalcEdit1Exit(TObject* Sender);
  void ExitClick(TObject* Sender);
  void PopupMenu1Popup(TObject* Sender);
  void AutMenuClick(TObject* Sender);
  void Kilps1Click(TObject* Sender);
  void TrayStartup(TObject* Sender, bool& ShowMainForm);

  void LoadSlotTabs();
  void LoadSlotControls();
  // The selected tab's slot (-1: none).
  int CurrentSlot() const;
  // The selected slot's value named after Control (its name without the
  // first two characters), written when it differs; false while Loading,
  // without a selected tab, or when it was the same.
  bool WriteSlotString(TControl* Control, const std::string& Value);
  bool WriteSlotInteger(TControl* Control, int Value);
  bool WriteSlotBool(TControl* Control, bool Value);
  // Shows a job's or the settings' error in the error window; polling goes
  // on meanwhile.
  void ShowPollError(const std::string& Message);

 protected:
  void DoShow() override;
  void DoClose(TCloseAction& Action) override;
  bool CloseQuery() override;

 private:
  void BuildControls();
  void BuildMenus();
  void CaptionTabs();
  void PrinterChoiceRules();
  void ProportionalRule();
  void InputFileChange(TObject* Sender);
  TImageList* FIcons = nullptr;
};

// The small window in the notification area's place: the icon menu's
// commands as buttons and a check box, and why it is shown.
class TPagellTrayWindow : public TForm {
  VX_CLASS(TPagellTrayWindow, TForm)

 public:
  TPagellTrayWindow(TComponent* AOwner, TPagellForm* Main);
  TLabel* Why = nullptr;
  TButton *btnSettings = nullptr, *btnPreview = nullptr, *btnExit = nullptr;
  TCheckBox* chkAutoStart = nullptr;
  // The check box follows the automatic start.
  void Refresh();

 protected:
  void DoClose(TCloseAction& Action) override;

 private:
  TPagellForm* FMain;
  bool FRefreshing = false;
};

// The print slots' errors, each added as it comes to one window that does
// not stop the next job: polling goes on while it shows, whether or not
// anyone answers it. An error that lasts shows its latest text, and one
// that is over (the print system back) says so where it stands. "Bezárás"
// (also Return or Esc) hides it and empties it.
class TPagellErrorWindow : public TForm {
  VX_CLASS(TPagellErrorWindow, TForm)

 public:
  explicit TPagellErrorWindow(TComponent* AOwner);
  TMemo* Messages = nullptr;
  TButton* btnClose = nullptr;
  // Adds the error below those shown and shows the window.
  void Add(const std::string& Message);
  // The error Message, where the window shows it, gets the line Over below
  // it; nothing else changes (an error no longer shown stays away).
  void MarkOver(const std::string& Message, const std::string& Over);
  // The error Message, where the window shows it, reads Now instead; an
  // error no longer shown stays away.
  void Change(const std::string& Message, const std::string& Now);

 protected:
  void DoClose(TCloseAction& Action) override;

 private:
  void ShowMessages();
  std::vector<std::string> FShown;
};

}  // namespace vx
