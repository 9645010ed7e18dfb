// The cell grid TVxGridEdit: the table block of a tax-form page. A fixed
// grid of boxes drawn on a panel: rows and columns that form files describe
// as two collections (Rows, Cols), per-cell settings, cells that show a
// fixed text or a value pulled from the program by the cell's identifier,
// and a selection model with a right-button menu for inserting, adding and
// deleting rows and columns. Nothing is typed into it.
//
// The model: the grid keeps its cells in one matrix (TVxGridCells, row-major,
// cell of column c and row r at c + r x ColCount). A row item holds one cell
// view (TVxGridEditCell) per column and a column item one per row; views are
// stateless: a view at position c of row item r (or position r of column
// item c) reads and writes the matrix cell (c, r). Adding, deleting and
// moving items or views keeps matrix and views in step; the grid's update
// counter keeps its own steps from recursing.
//
// Reading a form file: rows come first, each with its cells; each cell read
// into the first row creates a matrix column (a later row with more cells
// adds columns too); column items only make their own views. Once read,
// the matrix and both lists are brought to the same size (a damaged file
// with ragged rows or missing column items loads with default cells).
//
// Geometry (client pixels), with GLW = GridLineWidth: the inner rectangle is
// the client area inside the outer bevel, the border and the inner bevel;
// column c starts at inner left + c x GLW (with geVertLine) + the sizes of
// the columns before it; rows likewise with geHorzLine. Grid lines lie
// between columns and rows; a cell's full rectangle reaches over the lines
// around it, its inner rectangle is the full one inset by its border width
// on its EdgeBorders. The grid fits its size to its rows and columns, or
// (aligned) its rows and columns to its size.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/VxColors.h"
#include "rtl/Collection.h"
#include "rtl/Variant.h"
#include "ui/ExtCtrls.h"
#include "ui/Menus.h"

namespace vx {

class TVxGridEdit;
class TVxGridEditCellsItem;
class TVxGridEditCells;

VX_ENUM(TEdgeBorder, ebLeft, ebTop, ebRight, ebBottom);
using TEdgeBorders = Set<TEdgeBorder>;

VX_ENUM(TVxGridEditOption, geVertLine, geHorzLine, geRowSizing, geColSizing, geRowMoving, geColMoving,
        geRowSelected, geColSelected);
using TVxGridEditOptions = Set<TVxGridEditOption>;
VX_ENUM(TVxGridCellStyle, csDefault, csText, csEdit, csTextEdit, csRowIdent, csColIdent);
VX_ENUM(TVxGridDrawStateItem, dgdSelected, dgdFocused, dgdFixed);
using TVxGridDrawState = Set<TVxGridDrawStateItem>;

using TVxMovedEvent = Event<void(TObject* Sender, int FromIndex, int ToIndex)>;
using TVxDrawCellEvent = Event<void(TObject* Sender, int ACol, int ARow, TRect Rect, TVxGridDrawState State)>;
using TVxSelectCellEvent = Event<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
// The program's answer to "the value of the field or cell with this identifier".
using TNyGetValueEvent = Event<void(const std::string& Ident, Variant& Value)>;

// --- Cells ------------------------------------------------------------------------------

// The state of one cell, with the defaults of a new cell.
class TVxGridCell {
 public:
  TVxGridCell();
  TVxGridCell(const TVxGridCell&) = delete;
  TVxGridCell& operator=(const TVxGridCell&) = delete;

  std::string Id;
  TColor Color = clNone;
  std::unique_ptr<TFont> Font;
  std::string Hint;
  std::string Name;
  bool ParentColor = true;
  bool ParentFont = true;
  bool ShowHint = false;
  TAlignment AlignMent = taLeftJustify;
  TTextLayout Layout = tlCenter;
  TAlignment EditAlignMent = taRightJustify;
  TTextLayout EditLayout = tlCenter;
  std::string Text;
  TEdgeBorders EdgeBorders{ebLeft, ebTop, ebRight, ebBottom};
  int BorderWidth = -1;  // -1: the grid's GridLineWidth
  TVxGridCellStyle EditStyle = csDefault;
  Variant EditValue;
  TColor EditColor = clWindow;
  bool EditparentColor = true;
  bool Celling = false;
  int CellWidth = -1;
  int CellHeight = -1;
  std::string CellMask;
  TAlignment CellAlignMent = taRightJustify;
  TTextLayout CellLayout = tlBottom;

  // Its place in the matrix (kept by the matrix).
  int Index = 0;
};

// The grid's cells, row-major: the cell of column c and row r is at
// c + r x ColCount. The matrix keeps its own counts (it may have columns
// and no rows). Positions outside give nullptr.
class TVxGridCells {
 public:
  int ColCount() const { return FColCount; }
  int RowCount() const { return FRowCount; }
  int Count() const { return static_cast<int>(FCells.size()); }
  TVxGridCell* Cell(int ACol, int ARow) const;
  TVxGridCell* operator[](int Index) const { return FCells[static_cast<std::size_t>(Index)].get(); }
  // New cells with the defaults; indexes are clamped to 0 .. count.
  void InsertRow(int ARow);
  void InsertCol(int ACol);
  // Out-of-range indexes do nothing.
  void DeleteRow(int ARow);
  void DeleteCol(int ACol);
  // A whole row or column to another place, the others closing up.
  void MoveRow(int From, int To);
  void MoveCol(int From, int To);
  // One cell to another column of its row, or another row of its column.
  void MoveInRow(int ARow, int From, int To);
  void MoveInCol(int ACol, int From, int To);
  void Clear();

 private:
  void Renumber();
  std::vector<std::unique_ptr<TVxGridCell>> FCells;
  int FColCount = 0;
  int FRowCount = 0;
};

// A view of one cell: a cell of a row item at position c is column c of
// that row; a cell of a column item at position r is row r of that column.
// Every property reads and writes the matrix cell; a view with no cell
// behind it (a damaged file, a view being made) reads the defaults and
// ignores writes.
class TVxGridEditCell : public TCollectionItem {
  VX_CLASS(TVxGridEditCell, TCollectionItem)

 public:
  explicit TVxGridEditCell(TCollection* Collection);
  ~TVxGridEditCell() override;

  TVxGridEdit* Grid() const;
  TVxGridEditCellsItem* Item() const;
  int Col() const;
  int Row() const;
  // The cell shown; nullptr when the matrix has none at the view's place.
  TVxGridCell* State() const;

  TAlignment AlignMent() const;
  void SetAlignMent(TAlignment Value);
  int BorderWidth() const;
  void SetBorderWidth(int Value);
  TColor Color() const;
  void SetColor(TColor Value);
  TEdgeBorders EdgeBorders() const;
  void SetEdgeBorders(TEdgeBorders Value);
  TFont* Font() const;
  void SetFont(TFont* Value);
  std::string Hint() const;
  void SetHint(const std::string& Value);
  std::string Name() const;
  void SetName(const std::string& Value);
  TTextLayout Layout() const;
  void SetLayout(TTextLayout Value);
  bool ParentColor() const;
  void SetParentColor(bool Value);
  bool ParentFont() const;
  void SetParentFont(bool Value);
  bool ShowHint() const;
  void SetShowHint(bool Value);
  // Writing it also grows the row to the tallest text of the row.
  std::string Text() const;
  void SetText(const std::string& Value);
  TAlignment EditAlignMent() const;
  void SetEditAlignMent(TAlignment Value);
  TVxGridCellStyle EditStyle() const;
  void SetEditStyle(TVxGridCellStyle Value);
  // Repaints only when the value differs in type or value.
  Variant EditValue() const;
  void SetEditValue(const Variant& Value);
  // EditValue as text; writing stores the text as a string value.
  std::string EditTest() const;
  void SetEditTest(const std::string& Value);
  TColor EditColor() const;
  void SetEditColor(TColor Value);
  bool EditparentColor() const;
  void SetEditparentColor(bool Value);
  TTextLayout EditLayout() const;
  void SetEditLayout(TTextLayout Value);
  // The full identifier: the grid's block identifier + the own part.
  std::string Ident() const;
  std::string Id() const;
  void SetId(const std::string& Value);
  bool Celling() const;
  void SetCelling(bool Value);
  std::string CellMask() const;
  void SetCellMask(const std::string& Value);
  int CellWidth() const;
  void SetCellWidth(int Value);
  int CellHeight() const;
  void SetCellHeight(int Value);
  TAlignment CellAlignMent() const;
  void SetCellAlignMent(TAlignment Value);
  TTextLayout CellLayout() const;
  void SetCellLayout(TTextLayout Value);

  // Within its row or column only; another collection raises Exception
  // "Helytelen mozgatás !".
  void SetIndex(int Value) override;
  void SetCollection(TCollection* Value) override;

 private:
  template <class T>
  void SetField(T TVxGridCell::*Field, const T& Value);
  bool IsColorStored() const;
  bool IsFontStored() const;
  bool IsTextStored() const;
  bool IsEditColorStored() const;
};

// The cell views of one row or column item.
class TVxGridEditCells : public TOwnedCollection {
  VX_CLASS(TVxGridEditCells, TOwnedCollection)

 public:
  explicit TVxGridEditCells(TVxGridEditCellsItem* Item);
  TVxGridEditCellsItem* Item() const { return FItem; }
  TVxGridEditCell* Items(int Index) const { return static_cast<TVxGridEditCell*>(TCollection::Items(Index)); }

 protected:
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

 private:
  TVxGridEditCellsItem* FItem;
};

// One row or column.
class TVxGridEditCellsItem : public TCollectionItem {
  VX_CLASS(TVxGridEditCellsItem, TCollectionItem)

 public:
  explicit TVxGridEditCellsItem(TCollection* Collection);
  ~TVxGridEditCellsItem() override;

  TVxGridEdit* Grid() const;
  bool IsRow() const;
  TVxGridEditCells* Cells() const { return FCells.get(); }
  void SetCells(TVxGridEditCells* Value) { FCells->Assign(Value); }
  // The grid's Color while ParentColor.
  TColor Color() const;
  void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value) { FShowHint = Value; }
  // Row height or column width in pixels.
  int Size() const { return FSize; }
  void SetSize(int Value);
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  // The row or column part of the cells' identifiers.
  const std::string& Ident() const { return FIdent; }
  void SetIdent(const std::string& Value);
  // The grid's EditColor while EditParentColor.
  TColor EditColor() const;
  void SetEditColor(TColor Value);
  bool EditParentColor() const { return FEditParentColor; }
  void SetEditParentColor(bool Value);
  TVxGridCellStyle EditStyle() const { return FEditStyle; }
  void SetEditStyle(TVxGridCellStyle Value);

  // Moves the whole row or column of cells with the item.
  void SetIndex(int Value) override;
  void Assign(TPersistent* Source) override;

  // The item's own colours and font, whatever the parent flags.
  TColor OwnColor() const { return FColor; }
  TColor OwnEditColor() const { return FEditColor; }

 private:
  friend class TVxGridEdit;  // fits sizes without notifications
  void Repaint();
  void FontChanged(TObject* Sender);
  bool IsCellsStored() const;
  bool IsColorStored() const;
  bool IsFontStored() const;
  bool IsEditColorStored() const;

  std::unique_ptr<TVxGridEditCells> FCells;
  TColor FColor = clNone;
  bool FParentColor = true;
  bool FShowHint = false;
  int FSize = 20;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true;
  std::string FHint;
  std::string FName;
  std::string FIdent;
  TColor FEditColor = clWindow;
  bool FEditParentColor = true;
  TVxGridCellStyle FEditStyle = csDefault;
};

// The grid's Rows or Cols.
class TVxGridEditCellsList : public TOwnedCollection {
  VX_CLASS(TVxGridEditCellsList, TOwnedCollection)

 public:
  TVxGridEditCellsList(TVxGridEdit* Grid, bool IsRows);
  TVxGridEdit* Grid() const { return FGrid; }
  bool IsRows() const { return FIsRows; }
  TVxGridEditCellsItem* Items(int Index) const {
    return static_cast<TVxGridEditCellsItem*>(TCollection::Items(Index));
  }

 protected:
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

 private:
  TVxGridEdit* FGrid;
  bool FIsRows;
};

// --- Selections -------------------------------------------------------------------------

// A committed selection: Kind 1 whole columns, 2 whole rows, 3 a block of
// cells; Rect in cell coordinates, inclusive (Left/Right columns,
// Top/Bottom rows).
struct TVxGridSelItem {
  int Kind = 3;
  TRect Rect;
};
constexpr int gsColumns = 1;
constexpr int gsRows = 2;
constexpr int gsCells = 3;

// What the designer's select hook receives on a mouse release: the
// selected column items, row items or cell views.
class TVxGridSelection : public TObject {
  VX_CLASS(TVxGridSelection, TObject)

 public:
  std::vector<TPersistent*> Items;
};

// --- The grid ---------------------------------------------------------------------------

class TVxGridEdit : public TCustomPanel {
  VX_CLASS(TVxGridEdit, TCustomPanel)

 public:
  explicit TVxGridEdit(TComponent* AOwner);
  ~TVxGridEdit() override;

  // --- Properties ---
  TColor BevelHighColor() const { return FBevelHighColor; }
  void SetBevelHighColor(TColor Value);
  TColor BevelLowColor() const { return FBevelLowColor; }
  void SetBevelLowColor(TColor Value);
  TColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor Value);
  // The block part of the cells' identifiers.
  const std::string& BlockIdent() const { return FBlockIdent; }
  void SetBlockIdent(const std::string& Value);
  // Offer the built-in row and column menu on the right button.
  bool DefaultPopup() const { return FDefaultPopup; }
  void SetDefaultPopup(bool Value) { FDefaultPopup = Value; }
  // The number of row (column) items; writing deletes from the end or adds at the end.
  int RowCount() const { return FRows->Count(); }
  void SetRowCount(int Value);
  int ColCount() const { return FCols->Count(); }
  void SetColCount(int Value);
  TVxGridEditCellsList* Rows() const { return FRows.get(); }
  void SetRows(TVxGridEditCellsList* Value) { FRows->Assign(Value); }
  TVxGridEditCellsList* Cols() const { return FCols.get(); }
  void SetCols(TVxGridEditCellsList* Value) { FCols->Assign(Value); }
  TColor FixedColor() const { return FFixedColor; }
  void SetFixedColor(TColor Value);
  int FixedCols() const { return FFixedCols; }
  void SetFixedCols(int Value);
  int FixedRows() const { return FFixedRows; }
  void SetFixedRows(int Value);
  int GridLineWidth() const { return FGridLineWidth; }
  void SetGridLineWidth(int Value);
  TColor GridLineColor() const { return FGridLineColor; }
  void SetGridLineColor(TColor Value);
  TVxGridEditOptions Options() const { return FOptions; }
  void SetOptions(TVxGridEditOptions Value);
  // Background of the value boxes.
  TColor EditColor() const { return FEditColor; }
  void SetEditColor(TColor Value);
  bool Round() const { return FRound; }
  void SetRound(bool Value);
  int RoundWidth() const { return FRoundWidth; }
  void SetRoundWidth(int Value);
  int RoundHeight() const { return FRoundHeight; }
  void SetRoundHeight(int Value);

  TVxMovedEvent OnColumnMoved;
  TVxMovedEvent OnRowMoved;
  TVxDrawCellEvent OnDrawCell;
  TVxSelectCellEvent OnSelectCell;  // kept for form files; never fired

  // --- Rows, columns and cells ---
  TVxGridEditCellsItem* AddColumn();
  TVxGridEditCellsItem* InsertColumn(int Index);
  virtual void DeleteColumn(int Index);
  TVxGridEditCellsItem* AddRow();
  TVxGridEditCellsItem* InsertRow(int Index);
  virtual void DeleteRow(int Index);
  // The view of cell (ACol, ARow) in its column item; raises EListError
  // for a position outside the grid.
  TVxGridEditCell* Cell(int ACol, int ARow) const;
  TVxGridCells* Matrix() const { return FMatrix.get(); }
  // Fire OnColumnMoved / OnRowMoved.
  virtual void ColumnMoved(int FromIndex, int ToIndex);
  virtual void RowMoved(int FromIndex, int ToIndex);

  // --- Effective values of a cell (own, else row, else column, else grid) ---
  TVxGridCellStyle CellStyle(int ACol, int ARow) const;
  TColor CellColor(int ACol, int ARow) const;
  TColor CellEditColor(int ACol, int ARow) const;
  TFont* CellFont(int ACol, int ARow) const;
  std::string CellText(int ACol, int ARow) const;

  // --- Identifiers and values ---
  // The block identifier the cells' identifiers start with: BlockIdent here,
  // after the sheet identifier on a tax-form sheet.
  virtual std::string BlockIdentifier() const { return FBlockIdent; }
  // The cell's own part: its Id, else ZeroPadInt(ValInt(row Ident), 4) +
  // the column's Ident in capitals + "A".
  std::string CellOwnIdent(int ACol, int ARow) const;
  std::string CellIdent(int ACol, int ARow) const { return BlockIdentifier() + CellOwnIdent(ACol, ARow); }
  // Asks Callback for every cell of style csEdit or csTextEdit, row by row,
  // and stores each answer as the cell's EditValue.
  void LoadValues(const TNyGetValueEvent& Callback);
  // The text a value shows: a small or ordinary integer in groups of three
  // digits, a string or a Boolean as text, anything else empty.
  static std::string EditValueText(const Variant& Value);

  // --- Selection ---
  const std::vector<TVxGridSelItem>& Selects() const { return FSelects; }
  // The pending (not yet committed) selection; all -1 when none.
  const TRect& PendingSelection() const { return FPending; }
  virtual void SetSelection(const TRect& Rect);
  void SelectCell(int ACol, int ARow);
  void SelectBlock(int Col1, int Row1, int Col2, int Row2);
  void SelectColumns(int FromCol, int ToCol);
  void SelectRows(int FromRow, int ToRow);
  // Adds the pending selection to the list with its kind and resets it.
  void CommitSelection(int Kind);
  void ClearSelections();
  bool IsCellSelected(int ACol, int ARow) const;

  // --- The built-in menu's commands (on the single committed selection) ---
  void DeleteSelectedColumn();
  void InsertColumnAtSelection();
  void AppendColumn();
  void DeleteSelectedRow();
  void InsertRowAtSelection();
  void AppendRow();
  TPopupMenu* BuiltInMenu() const { return FBuiltInMenu; }

  // --- Geometry (client pixels) ---
  TRect InnerRect() const;
  // Column c across the inner rectangle's height; a zero width outside.
  TRect ColumnRect(int ACol) const;
  TRect RowRect(int ARow) const;
  TRect CellFullRect(int ACol, int ARow) const;
  TRect CellInnerRect(int ACol, int ARow) const;
  // The cell under a client point; false (and -1, -1) over a grid line or outside.
  bool CellAt(int X, int Y, int& ACol, int& ARow) const;

  // --- Overridden operations ---
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void SetName(const std::string& NewName) override;
  void SetParent(TWinControl* AParent) override;
  void SetFocus() override;

  // Called by the model (not for other code).
  bool Reading() const;
  bool InUpdate() const { return FUpdating > 0; }
  void CellChanged(TVxGridCell* Cell);
  void CellTextChanged(TVxGridCell* Cell);
  void ItemAdded(TVxGridEditCellsItem* Item);
  void ItemRemoved(TVxGridEditCellsItem* Item);
  void ItemMoved(TVxGridEditCellsItem* Item, int From, int To);
  void ItemSized(TVxGridEditCellsItem* Item);
  void ViewAdded(TVxGridEditCell* View);
  void ViewRemoved(TVxGridEditCell* View);
  void ViewMoved(TVxGridEditCell* View, int From, int To);
  void RepaintCells(const TRect& CellRange);
  // Fits the grid to its rows and columns again and repaints it.
  void Refit();

 protected:
  // Paints cell (ACol, ARow) into Rect (its inner rectangle); fires OnDrawCell first.
  virtual void DrawCell(int ACol, int ARow, const TRect& Rect, TVxGridDrawState State);
  virtual void ColWidthsChanged() {}
  virtual void RowHeightsChanged() {}
  // True when cell identifiers are painted over the cells now (tax-form
  // sheets with the identifier switches on).
  virtual bool PaintsIdents() const { return false; }
  void Paint() override;
  void Loaded() override;
  void WndProc(TMessage& Message) override;
  void CreateWnd() override;
  void Resize() override;
  void WMEraseBkgnd(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoContextPopup(const TPoint& MousePos, bool& Handled) override;

 private:
  friend class TVxGridEditCell;
  struct TUpdate;
  void FitSizes(int& AWidth, int& AHeight);
  int FrameWidth() const;
  int LineW(TVxGridEditOption Option) const;
  TRegion InnerRegion() const;
  void PaintFrame(TRect& R);
  void PaintCell(int ACol, int ARow, const TRegion& Clip);
  void PaintIdent(const std::string& Ident, int X, int Y);
  void DrawBoxes(int ACol, int ARow, TRect R, bool Selected);
  void DrawValueText(int ACol, int ARow, TRect R, bool Selected, TVxGridCellStyle Style);
  void MakeMatch();
  void ApplyWindowRegion();
  int RowBorderAt(int X, int Y) const;
  int ColBorderAt(int X, int Y) const;
  int ColSelectAt(int X, int Y) const;
  int RowSelectAt(int X, int Y) const;
  void CellForDrag(int X, int Y, int& ACol, int& ARow) const;
  void SetGridCursor(TCursor Value);
  int SingleCommitted() const;
  void GrowRowToText(int ARow);

  TColor FBevelHighColor = clBtnHighlight;
  TColor FBevelLowColor = clBtnShadow;
  TColor FBorderColor = clBtnFace;
  std::string FBlockIdent;
  bool FDefaultPopup = false;
  std::unique_ptr<TVxGridEditCellsList> FRows;
  std::unique_ptr<TVxGridEditCellsList> FCols;
  std::unique_ptr<TVxGridCells> FMatrix;
  TColor FFixedColor = clBtnFace;
  int FFixedCols = 1;
  int FFixedRows = 1;
  int FGridLineWidth = 1;
  TColor FGridLineColor = clBtnShadow;
  TVxGridEditOptions FOptions{geVertLine, geHorzLine};
  TColor FEditColor = clWindow;
  bool FRound = false;
  int FRoundWidth = 15;
  int FRoundHeight = 15;
  int FUpdating = 0;
  bool FDestroying = false;

  std::vector<TVxGridSelItem> FSelects;
  TRect FPending{-1, -1, -1, -1};
  TPoint FAnchor{-1, -1};
  // Sizing: mode -1 none, 1 column, 2 row; the item, its starting size and the starting mouse position.
  int FSizingMode = -1;
  int FSizingIndex = -1;
  int FSizingStart = 0;
  TPoint FSizingMouse;
  bool FMouseDown = false;
  TCursor FUserCursor = crDefault;
  TCursor FGridCursor = crDefault;
  bool FBuiltInPending = false;
  TPopupMenu* FBuiltInMenu = nullptr;
};

// Cursor numbers of the grid's own cursors (the program's "ROWSELECT" and
// "COLSELECT" pictures).
constexpr TCursor crRowSelect = MakeCursor(1);
constexpr TCursor crColSelect = MakeCursor(2);

void RegisterGridEditClasses();

}  // namespace vx
