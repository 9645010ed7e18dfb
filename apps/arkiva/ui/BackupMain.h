// TBackupForm: Arkiva's main window. It lists the sets of the sets file
// ("<program>.Xml" beside the program) as large icons and offers creating,
// renaming, deleting (after a confirmation), copying, pasting and editing
// sets, and running the selected ones in the run window. At its creation it
// converts an older installation's INI set list once, starts a fresh
// installation with an empty sets file, and obeys "/Group<name>" (select
// that set) and "/start" (run it) on the command line.
//
// TNEvjegyForm: the about box.
#pragma once

#include <string>

#include "ui/Forms.h"

namespace vx {

class TListView;
class TListItem;
class TImageList;
class TMainMenu;
class TMenuItem;
class TPopupMenu;
class TVxSetBackupDlg;
class TVxJpegImage;
class TLabel;
class TBackupRun;

class TBackupForm : public TForm {
  VX_CLASS(TBackupForm, TForm)

 public:
  explicit TBackupForm(TComponent* AOwner);
  ~TBackupForm() override;

  // The sets and INI files beside the program.
  static std::string GetXmlFileName();
  static std::string GetIniFileName();

  TListView* ListView = nullptr;
  TImageList* ImageList1 = nullptr;
  TVxSetBackupDlg* SetBackupDlg = nullptr;
  TMainMenu* MainMenu1 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  // The main menu's items that UpdateMenus switches, and the pop-up menu's.
  TMenuItem *MainProp = nullptr, *MainRename = nullptr, *MainDelete = nullptr, *MainRun = nullptr;
  TMenuItem *PopRename = nullptr, *PopCopy = nullptr, *PopPaste = nullptr, *PopDelete = nullptr,
            *PopSelectAll = nullptr, *PopRun = nullptr, *PopProp = nullptr;

  void FillSetList();
  void UpdateMenus();
  // Selects the set of that name (ignoring case); raises "Nincs <Name> nevű mentés".
  void SelectSetByName(const std::string& Name);
  // Runs the selected sets in the run window; with AutoStart the run starts
  // as soon as the window is ready, without a click. A selected set that the
  // sets file no longer holds (another program removed it) runs nothing:
  // the message names it and the list shows the file's sets again.
  void RunSelectedSets(bool AutoStart = false);
  // Called with the run window before it is shown (for tests).
  std::function<void(TBackupRun*)> OnRunWindow;

  // Handlers.
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void AddMenuClick(TObject* Sender);
  void DelMenuClick(TObject* Sender);
  void RenMenuClick(TObject* Sender);
  void PropMenuClick(TObject* Sender);
  void RunMenuClick(TObject* Sender);
  void CopyMenuClick(TObject* Sender);
  void PasteMenuClick(TObject* Sender);
  void SelectAllMenuClick(TObject* Sender);
  void MainKilepesClick(TObject* Sender);
  void Nvjegy1Click(TObject* Sender);
  void PopupMenu1Popup(TObject* Sender);
  void ListViewDblClick(TObject* Sender);

 private:
  void ListViewEdited(TObject* Sender, TListItem* Item, std::string& S);
  int SelectedCount() const;
  TListItem* FirstSelected() const;
};

class TNEvjegyForm : public TForm {
  VX_CLASS(TNEvjegyForm, TForm)

 public:
  explicit TNEvjegyForm(TComponent* AOwner);
  TVxJpegImage* Picture = nullptr;
  TLabel* VersionLabel = nullptr;
};

void RegisterBackupMainClasses();

// What the program's windows need of the process, installed once at its
// start: error boxes titled by their kind ("Hiba"), as the program's other
// messages are, and the hourglass while the service routines wait on the
// main thread.
void InstallArkivaUi();

}  // namespace vx
