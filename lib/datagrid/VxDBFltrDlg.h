// The filter window of TVxDBFilterDialog (an easy view of three condition
// lines, an extended view with the condition list, an editing line and the
// free expression; templates) and the template file window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/Forms.h"
#include "ui/ImgList.h"

namespace vx {

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TGroupBox;
class TLabel;
class TListView;
class TMemo;
class TPanel;
class TRadioButton;
class TVxDBFilterDialog;
class TVxDBFilterItem;

class TfrmFilterDialog : public TForm {
  VX_CLASS(TfrmFilterDialog, TForm)

 public:
  TfrmFilterDialog(TComponent* AOwner, TVxDBFilterDialog* Filter);

  // One editing line: line 0 is the extended view's, 1 to 3 the easy view's
  // (line 1 has no joiner).
  struct TLine {
    TComboBox* Field = nullptr;
    TComboBox* Operation = nullptr;
    TComboBox* Value = nullptr;
    TRadioButton* And = nullptr;
    TRadioButton* Or = nullptr;
  };

  TGroupBox* gbSablon;
  TComboBox* cbSablon;
  TButton* btnSablonSave;
  TButton* btnSablonDel;
  TLabel* LblFilter;
  TPanel* ExtendPanel;
  TListView* lbFilter;
  TButton* btnClear;
  TButton* btnFilterAdd;
  TButton* btnFilterEdit;
  TButton* btnFilterDelete;
  TPanel* PaDef;
  TLabel* lbEgyedi;
  TEdit* edEgyedi;
  TLabel* lbError;
  TPanel* EasyPanel;
  TLine Lines[4];
  TButton* btnMode;
  TButton* btnOk;
  TButton* btnCancel;
  TButton* btnFilterLoad;
  TButton* btnFilterSave;

  // The view of the filter's Style; the client height ends 4 below btnMode.
  void SetView(bool Extended);
  bool Extended() const { return FExtended; }
  void FillFieldLists();
  void ShowConditions();
  bool EasyPossible() const;
  bool LineComplete(int Line) const;

  // The buttons' and boxes' actions, as a user's clicks and choices run them.
  void btnFilterAddClick();
  void btnFilterEditClick();
  void btnFilterDeleteClick();
  void btnClearClick();
  void lbFilterClick();
  void EasyChange();
  void LineChange();
  void edEgyediChange();
  void btnModeClick();
  void btnSablonSaveClick();
  void btnSablonDelClick();
  void cbSablonSelect();
  void btnFilterSaveClick();
  void btnFilterLoadClick();

 private:
  void ClearLine(int Line);
  void ShowInLine(int Line, TVxDBFilterItem* Item);
  void ReadLine(int Line, TVxDBFilterItem* Item);
  void SetRow(int Row, TVxDBFilterItem* Item);
  void ShowEasyLines();
  void UpdateButtons();
  void RefreshTemplates();
  void UpdateSablonCaption();
  int Selected() const;

  TVxDBFilterDialog* FFilter;
  std::vector<std::string> FFieldNames;  // the field of each entry of the field lists
  bool FExtended = false;
  int FFilling = 0;  // the window itself sets its boxes: no rebuilding of conditions
};

// The template file window: chooses a template file (*.smf) in the template
// folder; in save mode it updates the file's "Main" section.
class TfrmFilterFileDialog : public TForm {
  VX_CLASS(TfrmFilterFileDialog, TForm)

 public:
  TfrmFilterFileDialog(TComponent* AOwner, bool Save);

  TListView* lvTemplate;
  TGroupBox* gbDescription;
  TLabel* lblDescription;
  TMemo* memoDescription;
  TCheckBox* cbProtect;
  TLabel* lblFileName;
  TEdit* edFileName;
  TButton* btnOk;
  TButton* btnCancel;

  void FormActivate();
  void lvTemplateClick();
  void edFileNameChange();
  // The chosen file's path after a confirmed window; raises for a name that
  // would leave the folder and, in save mode, for a protected file.
  std::string Confirm();

  // Chooses a file: True and FileName when confirmed.
  static bool Execute(std::string& FileName, bool Save);

 private:
  bool FSave;
  std::string FFolder;
  std::unique_ptr<TCustomImageList> FIcons;  // an ordinary file, a protected one
};

// The folder of the template files: the program's folder, or the user's data
// folder (…/Vornel/) when the program's folder cannot be written.
std::string FilterTemplateFolder();

}  // namespace vx
