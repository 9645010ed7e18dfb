// Dialogs: message boxes, input boxes, the open and save dialogs, the folder
// choosers, the print and printer set-up dialogs.
//
// Every dialog is shown through one factory (DialogFactory()): the real one
// shows Qt's dialogs with the class library's Hungarian captions, labels and
// buttons (ui/Consts.h), as a Hungarian installation shows them;
// tests install a TDialogScript (ui/DialogScript.h) that answers each dialog
// from a queue of prepared replies, so that no window ever waits for a user.
// The run-time's prompts (rtl/Prompt.h) and the application's message boxes
// reach the same factory.
//
// Paths cross the factory in the program's Windows form: the real dialogs
// map them to the disk (rtl/PathMapper.h) and back.
//
// Main thread only (the run-time's prompts from other threads are carried
// to the main thread by the application before they get here).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "rtl/Component.h"
#include "rtl/EnumType.h"
#include "rtl/Prompt.h"
#include "rtl/StringList.h"
#include "ui/Printers.h"

namespace vx {

class TOpenDialog;

// --- Message and input boxes ----------------------------------------------------------

// A message box with the class library's caption for its type
// ("Figyelmeztetés", "Hiba", "Információ", "Megerősítés"; the application's
// title for mtCustom),
// its icon and its buttons; the default button is OK, else Yes, else Retry
// when the box has one. Gives the modal result of the button chosen.
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
// The same with a caption of the caller's.
int MessageDlgCaption(const std::string& Caption, const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                      int HelpCtx);
// A box with the text and an OK button, titled with the application's title.
void ShowMessage(const std::string& Msg);
// An input box with Prompt above an edit holding Value and the buttons OK and
// Cancel; true and Value as typed when OK was chosen, Value unchanged otherwise.
bool InputQuery(const std::string& ACaption, const std::string& APrompt, std::string& Value);
// The typed text, or ADefault when the box was cancelled.
std::string InputBox(const std::string& ACaption, const std::string& APrompt, const std::string& ADefault);

// The class library's captions of the message box buttons ("&Igen",
// "&Rendben" ...) and of the box types ("Figyelmeztetés" ..., empty for
// mtCustom).
const char* MsgDlgButtonCaption(TMsgDlgBtn Button);
const char* MsgDlgTypeCaption(TMsgDlgType DlgType);

// --- Folder choosers ------------------------------------------------------------------

VX_ENUM(TSelectDirOpt, sdAllowCreate, sdPerformCreate, sdPrompt);
using TSelectDirOpts = Set<TSelectDirOpt>;

// The class library's folder dialog: Directory preselected; true and the
// chosen folder when confirmed. With sdAllowCreate a folder that does not
// exist may be chosen; sdPrompt then asks "A megadott könyvtár nem létezik.
// Létrehozza?" (Yes and No; No keeps the dialog's answer false) and
// sdPerformCreate creates it (raising EInOutError when it cannot). Like every
// folder dialog it opens in Directory, or in the user's home folder when
// Directory is empty or no folder.
bool SelectDirectory(std::string& Directory, TSelectDirOpts Options, int HelpCtx);
// The shell's folder browser: Caption above the tree, Directory preselected
// when it exists; true and the chosen folder (without a trailing "\") when
// confirmed. Root names the top of the tree; the whole file system is offered.
bool SelectDirectory(const std::string& Caption, const std::string& Root, std::string& Directory);

// --- Common dialogs ---------------------------------------------------------------------

// A dialog as a component: its settings are published (form files set
// them), Execute shows it.
class TCommonDialog : public TComponent {
  VX_CLASS(TCommonDialog, TComponent)

 public:
  explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}
  // Shows the dialog; true when the user confirmed.
  virtual bool Execute() = 0;
  int HelpContext() const { return FHelpContext; }
  void SetHelpContext(int Value) { FHelpContext = Value; }
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value) { FCtl3D = Value; }

  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

 protected:
  // Runs Show (the dialog itself) between OnShow and OnClose.
  bool Run(const std::function<bool()>& Show);

 private:
  int FHelpContext = 0;
  bool FCtl3D = true;
};

VX_ENUM(TOpenOption, ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate,
        ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware,
        ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog,
        ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing);
using TOpenOptions = Set<TOpenOption>;
VX_ENUM(TFileEditStyle, fsEdit, fsComboBox);

// The open dialog. Filter is "description|mask|description|mask ..." (masks
// separated by ";"), FilterIndex the filter shown (from 1). After Execute,
// FileName is the chosen file and Files every chosen file (several with
// ofAllowMultiSelect), each a full path in the program's form; a name given
// without an extension gets "." and DefaultExt (a leading "*." or "." of
// DefaultExt is not doubled). InitialDir is where the dialog starts when
// FileName names no folder. A save dialog with ofOverwritePrompt asks before
// an existing file is chosen ("... már létezik. Lecseréli?", No the default);
// No shows the dialog again.
class TOpenDialog : public TCommonDialog {
  VX_CLASS(TOpenDialog, TCommonDialog)

 public:
  explicit TOpenDialog(TComponent* AOwner);
  ~TOpenDialog() override;
  bool Execute() override;

  const std::string& DefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const std::string& Value) { FDefaultExt = Value; }
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Value) { FFileName = Value; }
  TStrings* Files() const { return FFiles.get(); }
  const std::string& Filter() const { return FFilter; }
  void SetFilter(const std::string& Value) { FFilter = Value; }
  int FilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(int Value) { FFilterIndex = Value; }
  const std::string& InitialDir() const { return FInitialDir; }
  void SetInitialDir(const std::string& Value) { FInitialDir = Value; }
  TOpenOptions Options() const { return FOptions; }
  void SetOptions(TOpenOptions Value) { FOptions = Value; }
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }
  TStrings* HistoryList() const { return FHistoryList.get(); }
  void SetHistoryList(TStrings* Value) { FHistoryList->Assign(Value); }
  TFileEditStyle FileEditStyle() const { return FFileEditStyle; }
  void SetFileEditStyle(TFileEditStyle Value) { FFileEditStyle = Value; }
  // Whether the dialog saves (TSaveDialog) rather than opens.
  virtual bool IsSaveDialog() const { return false; }

 private:
  std::string FDefaultExt;
  std::string FFileName;
  std::unique_ptr<TStringList> FFiles;
  std::string FFilter;
  int FFilterIndex = 1;
  std::string FInitialDir;
  TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
  std::string FTitle;
  std::unique_ptr<TStringList> FHistoryList;
  TFileEditStyle FFileEditStyle = fsEdit;
};

// The save dialog: as the open dialog, asking for one name to write.
class TSaveDialog : public TOpenDialog {
  VX_CLASS(TSaveDialog, TOpenDialog)

 public:
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}
  bool IsSaveDialog() const override { return true; }
};

// The open and save dialogs for pictures: their Filter starts as every
// registered picture kind (GraphicFilter). No preview pane is shown.
class TOpenPictureDialog : public TOpenDialog {
  VX_CLASS(TOpenPictureDialog, TOpenDialog)

 public:
  explicit TOpenPictureDialog(TComponent* AOwner);
};

class TSavePictureDialog : public TOpenPictureDialog {
  VX_CLASS(TSavePictureDialog, TOpenPictureDialog)

 public:
  explicit TSavePictureDialog(TComponent* AOwner) : TOpenPictureDialog(AOwner) {}
  bool IsSaveDialog() const override { return true; }
};

// --- Print dialogs ---------------------------------------------------------------------------

VX_ENUM(TPrintRange, prAllPages, prSelection, prPageNums);
VX_ENUM(TPrintDialogOption, poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile);
using TPrintDialogOptions = Set<TPrintDialogOption>;

// The print dialog: the printer object's printer and its settings, the
// number of copies and collation, and which pages (all; From to To within
// MinPage..MaxPage with poPageNums; the selection with poSelection). When
// confirmed, the printer object has the printer and settings chosen
// (Copies included) and the properties hold the answer.
class TPrintDialog : public TCommonDialog {
  VX_CLASS(TPrintDialog, TCommonDialog)

 public:
  explicit TPrintDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
  bool Execute() override;

  bool Collate() const { return FCollate; }
  void SetCollate(bool Value) { FCollate = Value; }
  // 0 offers the printer's number of copies.
  int Copies() const { return FCopies; }
  void SetCopies(int Value) { FCopies = Value; }
  int FromPage() const { return FFromPage; }
  void SetFromPage(int Value) { FFromPage = Value; }
  int ToPage() const { return FToPage; }
  void SetToPage(int Value) { FToPage = Value; }
  int MinPage() const { return FMinPage; }
  void SetMinPage(int Value) { FMinPage = Value; }
  int MaxPage() const { return FMaxPage; }
  void SetMaxPage(int Value) { FMaxPage = Value; }
  TPrintDialogOptions Options() const { return FOptions; }
  void SetOptions(TPrintDialogOptions Value) { FOptions = Value; }
  TPrintRange PrintRange() const { return FPrintRange; }
  void SetPrintRange(TPrintRange Value) { FPrintRange = Value; }

 private:
  bool FCollate = false;
  int FCopies = 0;
  int FFromPage = 0, FToPage = 0, FMinPage = 0, FMaxPage = 0;
  TPrintDialogOptions FOptions;
  TPrintRange FPrintRange = prAllPages;
};

// The printer set-up dialog: the printer object's printer and its settings
// (paper, orientation, copies, collation, two-sided printing), which it has
// when the dialog is confirmed.
class TPrinterSetupDialog : public TCommonDialog {
  VX_CLASS(TPrinterSetupDialog, TCommonDialog)

 public:
  explicit TPrinterSetupDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
  bool Execute() override;
};

// --- The factory ----------------------------------------------------------------------------

// A folder chooser's question: the caption (empty for the plain folder
// dialog) and the folder preselected, which becomes the answer.
struct TFolderRequest {
  std::string Caption;
  std::string Directory;
  bool MayCreate = false;       // a folder that does not exist may be chosen
  bool CenterOnScreen = false;  // else it stands over the active window
  // Called once the dialog shows, and with each folder the user selects
  // (the chosen one last, before the dialog answers).
  std::function<void()> Shown;
  std::function<void(const std::string& Folder)> SelectionChanged;
};

// A print or printer set-up dialog's question, which becomes the answer:
// the printers offered, the settings of the one chosen (Settings.Printer is
// its name), and for the print dialog the pages.
struct TPrintRequest {
  bool Setup = false;  // the printer set-up dialog (no pages)
  std::vector<std::string> Printers;
  TPrinterSettings Settings;
  // The papers a printer takes, for the dialog to offer when one is chosen.
  std::function<std::vector<std::string>(const std::string& Printer)> Papers;
  TPrintDialogOptions Options;
  TPrintRange PrintRange = prAllPages;
  int MinPage = 0, MaxPage = 0, FromPage = 0, ToPage = 0;
};

// What shows the dialogs. Each method shows one dialog modally and answers
// as the user did. Paths in and out are program paths (Windows form).
class IDialogFactory {
 public:
  virtual ~IDialogFactory() = default;
  // A message box; the modal result of the button chosen (the box's
  // DefaultAnswer when it was closed without one).
  virtual TModalResult MessageBox(const TPromptRequest& Request) = 0;
  // An input box; true and Value changed when confirmed.
  virtual bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) = 0;
  // The open or save dialog of the component (a TSaveDialog saves): true and
  // the names chosen (several with ofAllowMultiSelect) as the user gave them,
  // and the filter chosen (1-based), when confirmed. The component applies
  // its default extension afterwards.
  virtual bool FileDialog(const TOpenDialog& Dialog, TStrings* Files, int& FilterIndex) = 0;
  // A folder chooser; true and Request.Directory the folder when confirmed.
  virtual bool FolderDialog(TFolderRequest& Request) = 0;
  // A print or printer set-up dialog; true and Request the answer when confirmed.
  virtual bool PrintDialog(TPrintRequest& Request) = 0;
};

// Registers the dialog components by name, for form files.
void RegisterDialogClasses();

// The installed factory (Qt's dialogs unless another is installed).
IDialogFactory* DialogFactory();
// Installs a factory (nullptr: Qt's dialogs) and gives back the one it
// replaces. The caller keeps ownership and keeps it alive while installed.
IDialogFactory* SetDialogFactory(IDialogFactory* Factory);

}  // namespace vx
