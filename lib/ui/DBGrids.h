// The data grid (the class library's DBGrids unit): TCustomDBGrid/TDBGrid
// show a dataset through a data source, one row per record of a window of
// the dataset's records and one column per TColumn; TColumn and
// TDBGridColumns describe the columns (made from the dataset's fields, or
// kept in the form); TGridDataLink follows the dataset; TBookmarkList holds
// the rows the user marked (dgMultiSelect).
//
// How it sits on the base grid (docs/base-grid.md):
// - Raw columns: the indicator column (dgIndicator, fixed) is raw column 0;
//   the data columns follow (RawToDataColumn, DataToRawColumn). Raw row 0
//   is the title row with dgTitles; the rows after it show the data link's
//   buffer window: row TitleOffset + i is the window's row i, and the
//   current record's row is the grid's current row.
// - The grid never scrolls vertically itself: the dataset moves (keys,
//   mouse, wheel, the vertical scroll bar, whose range is the records) and
//   the window follows; Scroll(Distance) repaints.
// - Editing: the in-place editor edits the selected field's text; the
//   first change puts the dataset into edit state (CanEditModify); the text
//   goes into the field when the link updates its data (leaving the cell,
//   Enter, posting).
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/DataLink.h"
#include "rtl/Collection.h"
#include "ui/Grids.h"

namespace vx {

class TCustomDBGrid;
class TColumn;
class TDataSource;
class TField;

VX_ENUM(TDBGridOption, dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines,
        dgTabs, dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect);
using TDBGridOptions = Set<TDBGridOption>;

// Which of a column's settings were set on the column itself (the others follow its field and grid).
VX_ENUM(TColumnValue, cvColor, cvWidth, cvFont, cvAlignment, cvReadOnly, cvTitleColor, cvTitleCaption,
        cvTitleAlignment, cvTitleFont, cvImeMode, cvImeName);
using TColumnValues = Set<TColumnValue>;

VX_ENUM(TColumnButtonStyle, cbsAuto, cbsEllipsis, cbsNone);
VX_ENUM(TImeMode, imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata, imChinese,
        imSHanguel, imHanguel);

// The columns came from the dataset's fields (csDefault) or were made by
// the program or the form (csCustomized).
enum TDBGridColumnsState { csDefault, csCustomized };

using TDrawDataCellEvent = Event<void(TObject* Sender, const TRect& Rect, TField* Field, TGridDrawState State)>;
using TDrawColumnCellEvent =
    Event<void(TObject* Sender, const TRect& Rect, int DataCol, TColumn* Column, TGridDrawState State)>;
using TDBGridClickEvent = Event<void(TColumn* Column)>;

// --- Columns ----------------------------------------------------------------------------------

// A column's title: its caption (the field's display label unless set),
// alignment, colour (the grid's FixedColor unless set) and font (the grid's
// TitleFont unless set).
class TColumnTitle : public TPersistent {
  VX_CLASS(TColumnTitle, TPersistent)

 public:
  explicit TColumnTitle(TColumn* Column = nullptr);
  ~TColumnTitle() override;
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() override;
  TColumn* Column() const { return FColumn; }

  TAlignment Alignment() const;
  void SetAlignment(TAlignment Value);
  std::string Caption() const;
  void SetCaption(const std::string& Value);
  TColor Color() const;
  void SetColor(TColor Value);
  TFont* Font() const;
  void SetFont(TFont* Value) { Font()->Assign(Value); }
  std::string DefaultCaption() const;
  TColor DefaultColor() const;
  TFont* DefaultFont() const;
  // Forgets what was set on the title.
  void RestoreDefaults();
  bool IsAlignmentStored() const;
  bool IsCaptionStored() const;
  bool IsColorStored() const;
  bool IsFontStored() const;

 private:
  friend class TColumn;
  void FontChanged();
  TColumn* FColumn;
  TAlignment FAlignment = taLeftJustify;
  std::string FCaption;
  TColor FColor = clBtnFace;
  std::unique_ptr<TFont> FFont;
  bool FRefreshingFont = false;
};

// One column of the data grid. Each setting follows the field (Alignment,
// ReadOnly, the width from its DisplayWidth) or the grid (Color, Font)
// until it is set on the column (AssignedValues). A column that does not
// show (made invisible, or its field is) reads its Width as -1.
class TColumn : public TCollectionItem {
  VX_CLASS(TColumn, TCollectionItem)

 public:
  explicit TColumn(TCollection* Collection);
  ~TColumn() override;
  void Assign(TPersistent* Source) override;
  // Forgets every setting made on the column (the title's too).
  virtual void RestoreDefaults();

  TCustomDBGrid* Grid() const;
  // The dataset's field named FieldName (nullptr without one).
  TField* Field() const;
  void SetField(TField* Value);
  TColumnValues AssignedValues() const { return FAssignedValues; }
  // Shown: visible, and its field (when it has one) visible too.
  bool Showing() const;

  TAlignment Alignment() const;
  void SetAlignment(TAlignment Value);
  TColumnButtonStyle ButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TColumnButtonStyle Value);
  TColor Color() const;
  void SetColor(TColor Value);
  int DropDownRows() const { return FDropDownRows; }
  void SetDropDownRows(int Value) { FDropDownRows = Value; }
  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(const std::string& Value);
  TFont* Font() const;
  void SetFont(TFont* Value) { Font()->Assign(Value); }
  TImeMode ImeMode() const { return FImeMode; }
  void SetImeMode(TImeMode Value) { FImeMode = Value; FAssignedValues.Include(cvImeMode); }
  const std::string& ImeName() const { return FImeName; }
  void SetImeName(const std::string& Value) { FImeName = Value; FAssignedValues.Include(cvImeName); }
  TStrings* PickList() const;
  void SetPickList(TStrings* Value);
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  TColumnTitle* Title() const { return FTitle.get(); }
  void SetTitle(TColumnTitle* Value) { FTitle->Assign(Value); }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  int Width() const;
  void SetWidth(int Value);

  TAlignment DefaultAlignment() const;
  TColor DefaultColor() const;
  TFont* DefaultFont() const;
  bool DefaultReadOnly() const;
  int DefaultWidth() const;
  bool IsAlignmentStored() const { return FAssignedValues.Contains(cvAlignment); }
  bool IsColorStored() const { return FAssignedValues.Contains(cvColor); }
  bool IsFontStored() const { return FAssignedValues.Contains(cvFont); }
  bool IsReadOnlyStored() const { return FAssignedValues.Contains(cvReadOnly); }
  bool IsWidthStored() const { return FAssignedValues.Contains(cvWidth); }

 protected:
  std::string GetDisplayName() override;

 private:
  friend class TDBGridColumns;
  friend class TCustomDBGrid;
  friend class TColumnTitle;
  void FontChanged();
  std::string FFieldName;
  mutable TField* FField = nullptr;
  mutable bool FFieldResolved = false;
  TColumnValues FAssignedValues;
  TAlignment FAlignment = taLeftJustify;
  TColumnButtonStyle FButtonStyle = cbsAuto;
  TColor FColor = clWindow;
  int FDropDownRows = 7;
  std::unique_ptr<TFont> FFont;
  TImeMode FImeMode = imDontCare;
  std::string FImeName;
  mutable std::unique_ptr<TStrings> FPickList;
  bool FReadOnly = false;
  std::unique_ptr<TColumnTitle> FTitle;
  bool FVisible = true;
  int FWidth = 64;
  bool FStored = true;  // made by the program or the form, not from the fields
  bool FRefreshingFont = false;
};

// The grid's columns. Adding a column by code or form makes them
// customized (the columns made from the fields go first).
class TDBGridColumns : public TCollection {
  VX_CLASS(TDBGridColumns, TCollection)

 public:
  TDBGridColumns(TCustomDBGrid* Grid, TClass ColumnClass);
  ~TDBGridColumns() override;
  TColumn* Add();
  TColumn* Items(int Index) const;
  TColumn* operator[](int Index) const { return Items(Index); }
  TCustomDBGrid* Grid() const { return FGrid; }
  TDBGridColumnsState State() const;
  // csDefault drops the columns and makes them again from the fields.
  void SetState(TDBGridColumnsState Value);
  // Customized columns, one per field of the dataset, in field order.
  void RebuildColumns();
  // Every column forgets what was set on it.
  void RestoreDefaults();
  TPersistent* GetOwner() override;

 protected:
  void Update(TCollectionItem* Item) override;
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

 private:
  friend class TCustomDBGrid;
  // A column made from a field (not stored).
  TColumn* AddDefault();
  TCustomDBGrid* FGrid;
  bool FAddingDefault = false;
};

// --- The data link -------------------------------------------------------------------------

// The grid's link to its data source: its buffer window is the grid's data
// rows; each notification goes to the grid (LinkActive, DataChanged,
// Scroll, EditingChanged, RecordChanged, UpdateData). Fields maps the
// grid's data columns to the dataset's fields.
class TGridDataLink : public TDataLink {
  VX_CLASS(TGridDataLink, TDataLink)

 public:
  explicit TGridDataLink(TCustomDBGrid* Grid = nullptr);
  ~TGridDataLink() override;
  TCustomDBGrid* Grid() const { return FGrid; }
  // The fields of the data columns (nullptr for a column without one).
  int FieldCount() const { return static_cast<int>(FFields.size()); }
  TField* Fields(int Index) const;
  // The first column that shows a field, -1 when none does.
  int GetMappedIndex(TField* Field) const;
  void ClearMapping() { FFields.clear(); }
  bool AddMapping(const std::string& FieldName);
  bool DefaultFields() const;
  // The editor's text waits to be written into the field (UpdateData).
  void Modified() { FModified = true; }
  bool IsModified() const { return FModified; }
  // Drops a waiting change and shows the record again.
  void Reset();

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(int Distance) override;
  void FocusControl(TField* Field, bool& Handled) override;
  void EditingChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;

 private:
  TCustomDBGrid* FGrid;
  std::vector<TField*> FFields;
  bool FModified = false;
  bool FInUpdateData = false;
};

// --- Marked rows -------------------------------------------------------------------------------

// The bookmarks of the rows the user marked, kept in the dataset's order.
class TBookmarkList {
 public:
  explicit TBookmarkList(TCustomDBGrid* Grid) : FGrid(Grid) {}
  TBookmarkList(const TBookmarkList&) = delete;
  TBookmarkList& operator=(const TBookmarkList&) = delete;

  int Count() const { return static_cast<int>(FList.size()); }
  const TBookmarkStr& Items(int Index) const;
  const TBookmarkStr& operator[](int Index) const { return Items(Index); }
  // Whether the current record is marked; setting marks or unmarks it.
  bool CurrentRowSelected() const;
  void SetCurrentRowSelected(bool Value);
  void Clear();
  // Deletes every marked record from the dataset (and the marks).
  void Delete();
  // Where Item is, or would go (false).
  bool Find(const TBookmarkStr& Item, int& Index) const;
  int IndexOf(const TBookmarkStr& Item) const;
  // Drops the marks whose records are gone; true when any went.
  bool Refresh();

 private:
  friend class TCustomDBGrid;
  TDataSet* DataSet() const;
  void LinkActive(bool Value);
  int Compare(const TBookmarkStr& A, const TBookmarkStr& B) const;
  TCustomDBGrid* FGrid;
  std::vector<TBookmarkStr> FList;
};

// --- The grid --------------------------------------------------------------------------------

class TCustomDBGrid : public TCustomGrid {
  VX_CLASS(TCustomDBGrid, TCustomGrid)

 public:
  explicit TCustomDBGrid(TComponent* AOwner);
  ~TCustomDBGrid() override;

  // --- The data -------------------------------------------------------------------------------
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* Value);
  // The link (made on first use through CreateDataLink).
  TGridDataLink* DataLink() const;
  TDBGridColumns* Columns() const;
  void SetColumns(TDBGridColumns* Value) { Columns()->Assign(Value); }
  // Form files keep customized columns only.
  bool IsColumnsStored() const { return Columns()->State() == csCustomized; }
  int FieldCount() const;
  TField* Fields(int Index) const;
  // The field of the selected column (nullptr without one); setting it
  // selects the first column that shows it.
  TField* SelectedField() const;
  void SetSelectedField(TField* Value);
  // The selected data column (Col less the indicator).
  int SelectedIndex() const;
  void SetSelectedIndex(int Value);
  TBookmarkList* SelectedRows() const { return FBookmarks.get(); }

  // --- Settings ------------------------------------------------------------------------------------
  virtual TDBGridOptions Options() const { return FOptions; }
  virtual void SetOptions(TDBGridOptions Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  TFont* TitleFont() const { return FTitleFont.get(); }
  void SetTitleFont(TFont* Value) { FTitleFont->Assign(Value); }
  // 1 with dgIndicator, else 0.
  int IndicatorOffset() const { return FIndicatorOffset; }
  // 1 with dgTitles, else 0.
  int TitleOffset() const { return FTitleOffset; }
  int RawToDataColumn(int ACol) const { return ACol - FIndicatorOffset; }
  int DataToRawColumn(int ACol) const { return ACol + FIndicatorOffset; }
  bool ValidFieldIndex(int FieldIndex) const;

  // --- Layout ---------------------------------------------------------------------------------------
  // Column and layout changes between BeginLayout and EndLayout lay the grid out once, at the end.
  void BeginLayout();
  void EndLayout();
  // Painting and scrolling wait between BeginUpdate and EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  int LayoutLock() const { return FLayoutLock; }
  int UpdateLock() const { return FUpdateLock; }
  // The title cell's rectangle of a column (client coordinates); MasterCol: the column itself.
  TRect CalcTitleRect(TColumn* Column, int ARow, TColumn*& MasterCol);
  // The cell's text drawn as the grid draws it (for OnDrawColumnCell handlers).
  void DefaultDrawColumnCell(const TRect& Rect, int DataCol, TColumn* Column, TGridDrawState State);
  void DefaultDrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State);

  TNotifyEvent OnColEnter;
  TNotifyEvent OnColExit;
  TMovedEvent OnColumnMoved;
  TDrawDataCellEvent OnDrawDataCell;
  TDrawColumnCellEvent OnDrawColumnCell;
  TNotifyEvent OnEditButtonClick;
  TDBGridClickEvent OnCellClick;
  TDBGridClickEvent OnTitleClick;

 protected:
  // --- Made on first need (virtual, so not from the constructor) -------------------------------
  virtual TDBGridColumns* CreateColumns();
  virtual TGridDataLink* CreateDataLink();

  // --- The data link's notices ----------------------------------------------------------------------
  // The link went active or inactive: marks dropped, the columns laid out
  // again, the scroll bar and the editor follow.
  virtual void LinkActive(bool Value);
  // The records changed: the rows, the scroll bar, the current row and the editor follow.
  virtual void DataChanged();
  // The window moved by Distance rows (0: the current record moved in it).
  virtual void Scroll(int Distance);
  virtual void EditingChanged();
  virtual void RecordChanged(TField* Field);
  // Writes the editor's text into the selected field.
  virtual void UpdateData();
  // The dataset's fields changed (deLayoutChange).
  virtual void DataLayoutChanged();

  // --- Layout -------------------------------------------------------------------------------------------
  // The data rows follow the rows that fit the client area (after a row's
  // height changed): the link's buffer window and the row count.
  void UpdateRowCount();
  // The grid's current row follows the current record.
  void UpdateActive();
  // The columns, the field map, the column and row counts and sizes are
  // made again (deferred while a layout is open).
  virtual void LayoutChanged();
  // The columns' widths and tab stops into the base grid; the indicator's width.
  virtual void SetColumnAttributes();
  void ColumnMoved(int FromIndex, int ToIndex) override;
  void ColWidthsChanged() override;
  void TopLeftChanged() override;
  bool BeginColumnDrag(int& Origin, int& Destination, const TPoint& MousePt) override;
  bool CheckColumnDrag(int& Origin, int& Destination, const TPoint& MousePt) override;

  // --- Painting ----------------------------------------------------------------------------------
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  // Whether a data cell shows as selected: the current cell while the grid
  // is focused or dgAlwaysShowSelection, or a marked row.
  virtual bool HighlightCell(int DataCol, int DataRow, const std::string& Value, TGridDrawState AState);
  // Fire OnDrawColumnCell / OnDrawDataCell.
  virtual void DrawColumnCell(const TRect& Rect, int DataCol, TColumn* Column, TGridDrawState State);
  virtual void DrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State);
  // The indicator's picture in a row: the current record's state, a mark.
  virtual void DrawIndicator(const TRect& Rect, int DataRow);

  // --- Interaction ---------------------------------------------------------------------------------
  // Fire OnCellClick / OnTitleClick / OnColEnter / OnColExit / OnEditButtonClick.
  virtual void CellClick(TColumn* Column);
  virtual void TitleClick(TColumn* Column);
  virtual void ColEnter();
  virtual void ColExit();
  virtual void EditButtonClick();
  // Takes the focus on a click when it can; true when the grid (or its editor) has it.
  bool AcquireFocus();
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheelDown(TShiftState Shift, const TPoint& MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, const TPoint& MousePos) override;
  bool SelectCell(int ACol, int ARow) override;
  void Click() override;
  void DoExit() override;
  void WMVScroll(TMessage& Message) override;
  bool NeedsScrollBar(bool Vert) override;
  void GetScrollRange(bool Vert, TScrollInfo& Info) override;

  // --- The editor -------------------------------------------------------------------------------------
  bool CanEditAcceptKey(char Key) override;
  bool CanEditModify() override;
  bool CanEditShow() override;
  std::string GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const std::string& Value) override;
  std::string GetEditMask(int ACol, int ARow) override;
  int GetEditLimit() override;
  TEditStyle GetEditStyle(int ACol, int ARow) override;
  // A TInplaceEditList whose pick list comes from the column and whose
  // button clicks reach EditButtonClick.
  TInplaceEdit* CreateEditor() override;

  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  void CMFontChanged(TMessage& Message) override;
  void WMSize(TMessage& Message) override;
  void CreateWnd() override;

 private:
  friend class TColumn;
  friend class TColumnTitle;
  friend class TDBGridColumns;
  friend class TGridDataLink;
  friend class TBookmarkList;
  void InternalLayout();
  void UpdateBaseOptions();
  void TitleFontChanged();
  void MoveToRow(int DataRow);
  void MarkRange(const TBookmarkStr& From, const TBookmarkStr& To);
  bool DeleteCurrentRecords();
  int DataRowsThatFit();

  mutable std::unique_ptr<TGridDataLink> FDataLink;
  mutable std::unique_ptr<TDBGridColumns> FColumns;
  std::unique_ptr<TBookmarkList> FBookmarks;
  std::unique_ptr<TFont> FTitleFont;
  TDBGridOptions FOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines,
                          dgRowLines, dgTabs, dgConfirmDelete, dgCancelOnExit};
  bool FReadOnly = false;
  bool FTitleFontAssigned = false;
  bool FSettingTitleFont = false;
  int FIndicatorOffset = 1;
  int FTitleOffset = 1;
  int FLayoutLock = 0;
  int FUpdateLock = 0;
  bool FLayoutPending = false;
  bool FInLayout = false;
  bool FUpdatingActive = false;
  std::string FEditText;
  int FLastCol = -1;
  TGridCoord FPressCell{-1, -1};
  int FPressColumnsCount = 0;
  TBookmarkStr FRangeAnchor;  // where a Shift range of marks started
};

// The data grid with its properties published.
class TDBGrid : public TCustomDBGrid {
  VX_CLASS(TDBGrid, TCustomDBGrid)

 public:
  explicit TDBGrid(TComponent* AOwner) : TCustomDBGrid(AOwner) {}
};

// Registers TDBGrid, TColumn and TDBGridColumns by name.
void RegisterDBGridClasses();

}  // namespace vx
