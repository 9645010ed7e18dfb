// TVxDBFindDialog: searches a dataset for a record whose field text matches a
// value (in one field or in all, from the first record or from the current
// one, by the beginning, the whole or any part of the text, with or without
// regard to case) in a window that stays open for the next match.
//
// Every search compares the field's DisplayText; without regard to case both
// texts are folded first (FoldForSearch). A scan reports its progress in the
// window and can be stopped with the close button.
#pragma once

#include <memory>
#include <string>

#include "data/DbTypes.h"
#include "rtl/Component.h"
#include "rtl/EnumType.h"
#include "rtl/Event.h"
#include "ui/Forms.h"

namespace vx {

class TButton;
class TCheckBox;
class TComboBox;
class TCustomDBGrid;
class TDataSource;
class TDataSet;
class TEdit;
class TGroupBox;
class TLabel;
class TProgressBar;
class TRadioButton;
class TRadioGroup;
class TStrings;
class TfrmFind;

VX_ENUM(TVxFindMode, fmBeginPart, fmRegularExpression, fmAnyPart);
VX_ENUM(TVxFindScore, fsFromFirst, fsFromCurrent);

// The code page 1250 text in capitals with the accents taken off (ő and ö,
// ű and ü, á, é, í ... fold to their base letter): the comparison of
// searches that do not regard case.
std::string FoldForSearch(const std::string& Text);

class TVxDBFindDialog : public TComponent {
  VX_CLASS(TVxDBFindDialog, TComponent)

 public:
  explicit TVxDBFindDialog(TComponent* AOwner = nullptr);
  ~TVxDBFindDialog() override;

  // --- Published properties
  bool AutoClose() const { return FAutoClose; }
  void SetAutoClose(bool Value) { FAutoClose = Value; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  bool ShowDialog() const { return FShowDialog; }
  void SetShowDialog(bool Value) { FShowDialog = Value; }
  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* Value);
  TStrings* FieldNames() const { return FFieldNames.get(); }
  TStrings* CaptionsFields() const { return FCaptionsFields.get(); }
  TCustomDBGrid* DbGrid() const { return FDbGrid; }
  void SetDbGrid(TCustomDBGrid* Value);
  TLocateOptions FindOption() const { return FFindOption; }
  void SetFindOption(TLocateOptions Value) { FFindOption = Value; }
  const std::string& FindByField() const { return FFindByField; }
  void SetFindByField(const std::string& Value) { FFindByField = Value; }
  TVxFindMode FindMode() const { return FFindMode; }
  void SetFindMode(TVxFindMode Value) { FFindMode = Value; }
  TVxFindScore FindScore() const { return FFindScore; }
  void SetFindScore(TVxFindScore Value) { FFindScore = Value; }
  const std::string& FindValue() const { return FFindValue; }
  void SetFindValue(const std::string& Value) { FFindValue = Value; }
  bool SayResult() const { return FSayResult; }
  void SetSayResult(bool Value) { FSayResult = Value; }
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }

  TNotifyEvent OnExecuteStart;
  TNotifyEvent OnExecuteFinish;
  TNotifyEvent OnShow;

  // Shows the window: 0 when its last search found a record, 1 when none ran
  // or the last one found nothing (or was stopped), 2 without ShowDialog.
  int Execute();
  // The window while Execute shows it.
  TfrmFind* Window() const { return FWindow; }
  TDataSet* DataSet() const;
  // Whether Value matches Text as the current settings compare.
  bool Matches(const std::string& Text) const;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TfrmFind;
  void FillFieldNames();
  // One search from the window's settings; First: from the start.
  void Search(bool First);

  bool FAutoClose = true;
  std::string FCaption;
  bool FShowDialog = true;
  TDataSource* FDataSource = nullptr;
  std::unique_ptr<TStrings> FFieldNames;
  std::unique_ptr<TStrings> FCaptionsFields;
  TCustomDBGrid* FDbGrid = nullptr;
  TLocateOptions FFindOption;
  std::string FFindByField;
  TVxFindMode FFindMode = fmAnyPart;
  TVxFindScore FFindScore = fsFromFirst;
  std::string FFindValue;
  bool FSayResult = true;
  TPosition FPosition = poScreenCenter;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  int FResult = 1;
  // The dataset FieldNames was filled from (empty when the caller filled it).
  TDataSet* FFilledFrom = nullptr;
  TfrmFind* FWindow = nullptr;
  bool FSearching = false;
  bool FStop = false;
};

class TfrmFind : public TForm {
  VX_CLASS(TfrmFind, TForm)

 public:
  TfrmFind(TComponent* AOwner, TVxDBFindDialog* Find);

  TLabel* lblValue;
  TEdit* edValue;
  TGroupBox* gbFields;
  TRadioButton* rbAllFields;
  TRadioButton* rbOneField;
  TComboBox* cbFields;
  TGroupBox* gbOptions;
  TCheckBox* cbCaseSensitive;
  TComboBox* cbMode;
  TRadioGroup* rgPosition;
  TProgressBar* pbSearch;
  TButton* btnOk;
  TButton* Button1;
  TButton* btnCancel;

  void btnOkClick();
  void Button1Click();
  void cbFieldsClick();
  // The field name of each entry of cbFields.
  std::vector<std::string> FieldOfEntry;

 private:
  TVxDBFindDialog* FFind;
};

}  // namespace vx
