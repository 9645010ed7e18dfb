// Lookup controls over a dataset (the part of the class library's DBCtrls
// unit that the programs use): TDBLookupListBox lists the records of a list
// source by their list field; TDBLookupComboBox shows the list field of the
// record whose key field holds KeyValue and drops down such a list to choose
// another; TPopupDataList is that list in a drop-down window (the data
// grid's in-place editor drops one down too).
//
// The controls browse the list source's dataset itself: choosing a record,
// and setting KeyValue, move the dataset to it (its AfterScroll runs). They
// are not bound to a data source of their own: KeyValue is theirs.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "data/DbTypes.h"
#include "rtl/Variant.h"
#include "ui/Controls.h"
#include "ui/PopupWindow.h"

namespace vx {

class TDataSource;
class TField;
class TLookupListLink;
class TPopupDataList;

// What the lookup controls share: the list source, its key and list
// fields, and the chosen key.
class TDBLookupControl : public TCustomControl {
  VX_CLASS(TDBLookupControl, TCustomControl)

 public:
  explicit TDBLookupControl(TComponent* AOwner);
  ~TDBLookupControl() override;

  TDataSource* ListSource() const;
  void SetListSource(TDataSource* Value);
  const std::string& KeyField() const { return FKeyFieldName; }
  void SetKeyField(const std::string& Value);
  // The field shown; the key field when empty.
  const std::string& ListField() const { return FListFieldName; }
  void SetListField(const std::string& Value);
  // The chosen key (Null: none). Setting it moves the list dataset to the
  // record that holds it, when there is one.
  const Variant& KeyValue() const { return FKeyValue; }
  void SetKeyValue(const Variant& Value);
  // The list source's dataset is open and has both fields.
  bool ListActive() const { return FListActive; }
  TField* KeyFieldObj() const { return FKeyFieldObj; }
  TField* ListFieldObj() const { return FListFieldObj; }

 protected:
  // The list's dataset opened, closed or changed its fields.
  virtual void ListLinkActiveChanged();
  // The list's records changed or moved.
  virtual void ListLinkDataChanged();
  // KeyValue changed (by code or by the user).
  virtual void KeyValueChanged();
  // Moves the list dataset to the record of KeyValue; false when there is none.
  bool LocateKey();
  // The user chose Value: KeyValue follows and OnClick fires when it changed.
  void SelectKeyValue(const Variant& Value);
  TLookupListLink* ListLink() const { return FListLink.get(); }
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TLookupListLink;
  void UpdateListFields();
  std::unique_ptr<TLookupListLink> FListLink;
  std::string FKeyFieldName, FListFieldName;
  Variant FKeyValue;
  TField* FKeyFieldObj = nullptr;
  TField* FListFieldObj = nullptr;
  bool FListActive = false;
};

// A list of RowCount records of the list source (a window of the dataset's
// records, which scroll), each shown by its list field; the row of KeyValue
// is highlighted. Pressing a row chooses it (and moves the dataset there);
// the arrows, PgUp, PgDn, Home, End, the wheel and the scroll bar move.
class TDBLookupListBox : public TDBLookupControl {
  VX_CLASS(TDBLookupListBox, TDBLookupControl)

 public:
  explicit TDBLookupListBox(TComponent* AOwner);
  // Rows shown; the height follows (rows of ItemHeight and the border).
  int RowCount() const { return FRowCount; }
  void SetRowCount(int Value);
  // A row's height: the font's text height and two pixels.
  int ItemHeight();
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TRect GetClientRect() const override;
  TPoint ClientOrigin() const override;

 protected:
  QWidget* NewWidget(QWidget* ParentWidget) override;
  void CreateWnd() override;
  void Paint() override;
  void ListLinkActiveChanged() override;
  void ListLinkDataChanged() override;
  void KeyValueChanged() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) override;
  void WMGetDlgCode(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;

 private:
  int BorderWidth() const;
  void UpdateHeight();
  void UpdateBufferCount();
  void UpdateScrollBar();
  // Chooses the window's row (moves the dataset to it).
  void SelectRow(int Row);
  void Scrolled(int Position);
  int FRowCount = 7;
  TBorderStyle FBorderStyle = bsSingle;
  class TScrollFrame* FFrame = nullptr;
  bool FTracking = false;
};

// A lookup list in a drop-down window that never takes the focus. A
// release of the mouse over the list reaches OnListMouseUp (in the list's
// client coordinates).
class TPopupDataList : public TCustomPopupWindow {
  VX_CLASS(TPopupDataList, TCustomPopupWindow)

 public:
  explicit TPopupDataList(TComponent* AOwner);
  TDBLookupListBox* List() const { return FList; }
  TMouseEvent OnListMouseUp;

 private:
  TDBLookupListBox* FList;
};

// A box that shows the list field of the chosen record, with a drop-down
// button. A press on it, Alt+Down or F4 drop down DropDownRows records
// (fewer when there are fewer); a click on one, or Enter, takes it; Esc, or
// a press elsewhere, keeps the key (and puts the dataset back on its
// record). Up and Down choose the record before or after while it is
// closed. OnCloseUp fires each time the list closes; OnClick when the user
// changed the key.
class TDBLookupComboBox : public TDBLookupControl {
  VX_CLASS(TDBLookupComboBox, TDBLookupControl)

 public:
  explicit TDBLookupComboBox(TComponent* AOwner);
  ~TDBLookupComboBox() override;
  int DropDownRows() const { return FDropDownRows; }
  void SetDropDownRows(int Value) { FDropDownRows = Value; }
  // The list's width; the box's own when 0.
  int DropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(int Value) { FDropDownWidth = Value; }
  bool ListVisible() const { return FListVisible; }
  // The list field's text of the chosen record.
  const std::string& Text() const { return FText; }
  virtual void DropDown();
  virtual void CloseUp(bool Accept);
  TRect GetClientRect() const override;
  TPoint ClientOrigin() const override;

  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;

 protected:
  QWidget* NewWidget(QWidget* ParentWidget) override;
  void CreateWnd() override;
  void Paint() override;
  void ListLinkActiveChanged() override;
  void ListLinkDataChanged() override;
  void KeyValueChanged() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void WMGetDlgCode(TMessage& Message) override;
  void DoEnter() override;
  void DoExit() override;

 private:
  void UpdateText();
  TRect ButtonRect() const;
  void ListMouseUp(TMouseButton Button, int X, int Y);
  std::string FText;
  int FDropDownRows = 7;
  int FDropDownWidth = 0;
  TPopupDataList* FDataList = nullptr;
  bool FListVisible = false;
};

// Registers TDBLookupListBox and TDBLookupComboBox by name.
void RegisterDBCtrlsClasses();

}  // namespace vx
