// TVxSetBackupForm: the editor of one backup set, over its element of the
// settings tree. The window has no save button: every change of a control
// is written into the tree at once.
//
// Binding: each bound control's hint names the element that holds its value
// (token 1 of the hint split at ";") and may give a default (token 2). A
// list (TVxTreeView) names its list element and the element name of one
// entry ("AddFiles;Item"); an entry's text is its attribute "name". A
// control belongs to the selected entry of the list view that its nearest
// ancestor holds directly, else to the set itself.
//
// Writing: loading a set or an entry writes nothing; defaults stand in the
// controls and reach the tree (with the control's other defaults of the same
// element) only when the user changes something there. Changes are saved
// together, one save per burst of changes (when the changes pause, and when
// the window closes), each save replacing the file in one step. A date typed
// into the timer's date edit is written once it stands in full
// ("2027.02.03"); when the edit is left or the window closes, a shorter text
// that reads as a date is written in full, and a text that is none is
// refused, in Hungarian, keeping the user in the edit. A set whose
// output folder lies among its sources is not saved: the user is told, and
// the file keeps its last good state until the folder or the source changes.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "arkiva/ui/VxEdit.h"
#include "ui/ComCtrls.h"
#include "ui/Forms.h"

namespace vx {

class TButton;
class TCheckBox;
class TCheckListBox;
class TMenuItem;
class TPageControl;
class TPanel;
class TPopupMenu;
class TRadioGroup;
class TSpinEdit;
class TTabSheet;
class TTimer;
class TTreeNode;
class TVxSetBackupDlg;
class TVxDateEdit;
class TVxTreeDataNode;
class TVxTreeView;
class TImageList;

// The token N (from 1) of a hint split at ";"; empty when there is none.
std::string HintToken(const std::string& Hint, int N);

class TVxSetBackupForm : public TForm {
  VX_CLASS(TVxSetBackupForm, TForm)

 public:
  explicit TVxSetBackupForm(TComponent* AOwner);
  ~TVxSetBackupForm() override;

  void SetDialog(TVxSetBackupDlg* Dialog) { FDialog = Dialog; }
  TVxSetBackupDlg* Dialog() const { return FDialog; }

  // Shows the set the dialog selects (none when it selects none).
  void LoadAll();
  // Enables the actions by the dialog's state and the lists' selections.
  void UpdateActions();
  // Shows or hides the pages by the dialog's Options.
  void ApplyOptions();
  // Writes the changes not saved yet (the pause timer does it otherwise).
  void FlushSave();

  // --- The pages and controls (for the program's tests) ---------------------------------
  TPageControl* Pages = nullptr;
  TTabSheet *GeneralPage = nullptr, *FilesPage = nullptr, *TimingPage = nullptr, *EventsPage = nullptr;
  TPageControl *GeneralPages = nullptr, *FilesPages = nullptr, *EventPages = nullptr, *TimerPages = nullptr;
  TTabSheet *SavePage = nullptr, *DuplicatePage = nullptr, *TimerParamPage = nullptr, *TimerOutputPage = nullptr;
  TPageControl* TimerOutputPages = nullptr;
  TTabSheet *TimerSavePage = nullptr, *TimerDuplicatePage = nullptr;
  TVxTreeView *SourceList = nullptr, *ExtractList = nullptr, *TimerList = nullptr;
  TVxTreeView *BeginFuncList = nullptr, *EndFuncList = nullptr;
  TPanel *SourcePanel = nullptr, *ExtractPanel = nullptr;
  TRadioGroup* PackMode = nullptr;
  TRadioGroup* TimerType = nullptr;
  TRadioGroup* TimerPackMode = nullptr;
  TVxDateEdit* TimerDate = nullptr;
  TDateTimePicker* TimerTime = nullptr;
  TSpinEdit* TimerInterval = nullptr;
  TCheckListBox* TimerDays = nullptr;
  TCheckListBox* TimerMonthsOrDows = nullptr;
  TCheckBox* TimerExtended = nullptr;
  TVxEdit* FileNameEdit = nullptr;

  // The control bound to an element name on the set level (nullptr when none).
  TControl* BoundControl(TWinControl* Container, const std::string& Element) const;
  // The element a control's value belongs to (the set, a list entry, or none).
  TVxTreeDataNode* OwningElement(TControl* Control);
  // The list actions, as the tool bars and menus run them.
  void AddListItem(TVxTreeView* View, const std::string& Text, bool Insert = false);
  void EditListItem(TVxTreeView* View, const std::string& Prompt);
  void DeleteListItem(TVxTreeView* View);
  // Moves an entry in front of another of the same list (as a drag does).
  void MoveListItem(TVxTreeView* View, TTreeNode* Node, TTreeNode* Before);
  // Runs the action menu item of a list by its caption (as a click would).
  void RunAction(TVxTreeView* View, const std::string& Caption, bool Insert = false);
  // The menu item of a list's pop-up menu by its caption (in the "Beszúrás"
  // group when Insert), for tests.
  TMenuItem* ActionItem(TVxTreeView* View, const std::string& Caption, bool Insert = false) const;
  bool Loading() const { return !FLoadingFlag; }
  // Refused while the timer's date edit holds a text that is no date.
  bool CloseQuery() override;

 protected:
  void DoShow() override;
  void DoClose(TCloseAction& Action) override;

 private:
  struct TListInfo {
    TVxTreeView* View;
    TWinControl* Details;  // the panel or page control of the entry's values; nullptr
    TPopupMenu* Menu;
    int Image;
    std::vector<TMenuItem*> AddItems, InsertItems;
    TMenuItem *EditItem, *DeleteItem, *InsertShortcut;
    std::vector<TButton*> AddButtons, EntryButtons;
    std::string EditPrompt;
    TVxTreeDataNode* ListNode;  // the list element the view shows; nullptr when unbound
  };
  void BuildPages();
  void BuildOutputPages(TPageControl* Pages, TTabSheet*& Save, TTabSheet*& Duplicate, bool Timer);
  TListInfo& BuildList(TWinControl* Parent, const std::string& Hint, int Image, bool Files, bool Actions,
                       bool AfterActions, TWinControl* Details);
  void AddActions(TListInfo& L, bool Insert, bool Files, bool Actions, bool AfterActions);
  TListInfo* InfoOf(TVxTreeView* View);
  TVxTreeDataNode* ListNodeOf(TVxTreeView* View);
  TVxTreeView* ViewHeldBy(TWinControl* Container) const;
  TVxTreeView* OwnerView(TControl* Control) const;

  void LoadControls(TWinControl* Container, TVxTreeDataNode* Node);
  void LoadControl(TControl* Control, TVxTreeDataNode* Node);
  std::string ReadControl(TControl* Control) const;
  void BindView(TVxTreeView* View, TVxTreeDataNode* Node);
  void FillView(TVxTreeView* View);
  void RefreshDetails(TVxTreeView* View);
  void DataChange(TObject* Sender);
  void WriteDefaults(TControl* Changed, TVxTreeDataNode* Element);
  void ListChange(TObject* Sender, TTreeNode* Node);
  void ListEdited(TObject* Sender, TTreeNode* Node, std::string& S);
  void ListKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void ListDblClick(TObject* Sender);
  void ListDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
  void ListDragDrop(TObject* Sender, TObject* Source, int X, int Y);
  void ListBeforeDropFile(TObject* Sender);
  void ListDropFile(TObject* Sender, const std::string& FileName, int Index);
  void ListAfterDropFile(TObject* Sender);
  // Adds an entry for each picked file (Folders: folder, with "*.*") that an
  // entry can keep, then refuses the others in one message.
  void AddPicked(TVxTreeView* View, const std::vector<std::string>& Names, bool Insert, bool Folders);
  void SetIcon(TVxTreeView* View, TTreeNode* Node);
  void TimerTipusClick(TObject* Sender);
  void PackModeClick(TObject* Sender);
  void ExtendedClick(TObject* Sender);
  // The timer's typed date as the edit is left: raises EConvertError for a
  // text that is no date; writes a shorter one in full.
  void CheckTimerDate();
  void ApplyPackMode(TRadioGroup* Group);
  void ApplyTimerType();
  void ScheduleSave();
  bool ChecksPass();
  void RunMenuAction(TVxTreeView* View, const std::string& Caption, bool Insert);
  bool Editable() const;
  void Bind(TControl* C, const std::string& Hint);
  bool DuplicateText(TVxTreeView* View, const std::string& Text, TTreeNode* Except) const;

  TVxSetBackupDlg* FDialog = nullptr;
  bool FLoadingFlag = false;
  bool FSavePending = false;
  TTimer* FSaveTimer = nullptr;
  TImageList* FImages = nullptr;
  std::deque<TListInfo> FLists;  // stable: actions keep pointers
  std::map<TCheckListBox*, std::string> FListHints;
  std::vector<std::string> FDropped;  // the files of the drop going on
};

void RegisterSetBackupFormClasses();

}  // namespace vx
