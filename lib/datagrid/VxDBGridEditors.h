// Three helpers of the data grid: its data link TVxGridDataLink, which
// follows the dataset and keeps the function pages fed through a refresh
// timer; its in-place editor TVxDBGridInplaceEdit, which drops down a lookup
// list or a pick list or shows an ellipsis button; and the filter-bar edit
// TFilterComboBox with its floating list TFilterListBox.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "ui/DBCtrls.h"
#include "ui/DBGrids.h"
#include "ui/Grids.h"
#include "ui/Mask.h"

namespace vx {

class TVxDBGrid;
class TVxDBColumn;
class TDataSource;

class TVxGridDataLink : public TGridDataLink {
  VX_CLASS(TVxGridDataLink, TGridDataLink)

 public:
  explicit TVxGridDataLink(TVxDBGrid* Grid = nullptr);
  TVxDBGrid* VxGrid() const { return FVxGrid; }
  // The grid's own part is gone (its destructor ran): the base grid's
  // destructor still closes the link, and its events must not reach it.
  void GridGone() { FVxGrid = nullptr; }
  // The refresh timer fired: the open function pages take the current record's values.
  void RefreshFuncPages();

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(int Distance) override;
  void EditingChanged() override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;

 private:
  void RestartTimer();
  TVxDBGrid* FVxGrid;
};

// The grid's editor: a lookup list of the column's own list source or of a
// lookup field, the column's pick list, or an ellipsis button.
class TVxDBGridInplaceEdit : public TInplaceEditList {
  VX_CLASS(TVxDBGridInplaceEdit, TInplaceEditList)

 public:
  explicit TVxDBGridInplaceEdit(TComponent* AOwner);
  ~TVxDBGridInplaceEdit() override;
  TVxDBGrid* VxGrid() const;
  // Set by the grid's edit-style query when the cell needs the lookup list.
  bool UseLookupList() const { return FUseLookupList; }
  void SetUseLookupList(bool Value) { FUseLookupList = Value; }
  TPopupDataList* LookupList() const { return FLookupList; }
  TDataSource* LookupSource() const { return FLookupSource.get(); }
  void DropDown() override;
  void CloseUp(bool Accept) override;

 protected:
  void UpdateContents() override;
  void DoEditButtonClick() override;
  void WMSetFocus(TMessage& Message) override;

 private:
  TVxDBColumn* SelectedColumn() const;
  bool FUseLookupList = false;
  TPopupDataList* FLookupList = nullptr;
  std::unique_ptr<TDataSource> FLookupSource;
};

class TFilterComboBox;

// The filter edit's floating list: item height 11, never focused.
class TFilterListBox : public TPopupListbox {
  VX_CLASS(TFilterListBox, TPopupListbox)

 public:
  explicit TFilterListBox(TFilterComboBox* Owner);
};

// The one edit that the grid moves over the filter bar of a column's
// title: a borderless masked edit with a drop-down button at its right edge
// (left with right-to-left alignment) and a floating list of values.
class TFilterComboBox : public TCustomMaskEdit {
  VX_CLASS(TFilterComboBox, TCustomMaskEdit)

 public:
  explicit TFilterComboBox(TComponent* AOwner);
  ~TFilterComboBox() override;

  TVxDBGrid* Grid = nullptr;
  TVxDBColumn* Column = nullptr;
  TStrings* Items() const;
  int ItemIndex() const;
  void SetItemIndex(int Value);
  int ItemsWidth = 0;
  int DropDownCount = 20;
  int ButtonWidth = 16;
  bool ListVisible() const { return FListVisible; }
  TNotifyEvent OnListCloseUp;
  TFilterListBox* List() const { return FList; }
  // The button's rectangle (client coordinates).
  TRect ButtonRect();
  bool Pressed() const { return FPressed; }

  virtual void DropDown();
  virtual void CloseUp(bool Accept);

 // The button: a press closes a dropped-down list (not accepted) or drops it down.
  void ButtonDown();
  // The mouse let go after a press on the button (screen point): over a line
  // of the dropped-down list, that line is taken.
  void ButtonUp(const TPoint& ScreenPoint);
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

 protected:
  void KeyPress(char& Key) override;
  void WMKillFocus(TMessage& Message) override;
  void CMCancelMode(TMessage& Message) override;
  void CreateWnd() override;

 private:
  friend class TFilterListBox;
  friend class TFilterButton;
  void UpdateButton();
  TFilterListBox* FList;
  TCustomControl* FButton = nullptr;
  bool FListVisible = false;
  bool FPressed = false;
};

}  // namespace vx
