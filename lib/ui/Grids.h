// The grids (the class library's Grids unit): TCustomGrid, the scrolling
// grid of cells that a descendant paints (DrawCell); TDrawGrid, which paints
// through OnDrawCell; TStringGrid, which keeps a text per cell; and the
// in-place editor that edits one cell (TInplaceEdit, and TInplaceEditList
// with its pick list and ellipsis button).
//
// The contract that descendants (the data grid, the calendar) build on is
// docs/base-grid.md: every virtual method, when it runs and what the base
// does. In short:
// - Columns 0 .. ColCount-1 and rows 0 .. RowCount-1; the first FixedCols
//   columns and FixedRows rows are fixed (they stay when the grid scrolls
//   and cannot be current). Column c is ColWidths(c) pixels wide (a width
//   below 0 hides it), followed by a grid line of GridLineWidth pixels when
//   a vertical line option is set; rows likewise.
// - The current cell (Col, Row) and the selection (Selection) move by keys,
//   mouse and code; SelectCell may refuse a move, Click follows every move.
//   TopRow and LeftCol are the first non-fixed row and column shown.
// - Paint calls DrawCell for every cell that shows, with gdFixed, gdSelected
//   and gdFocused in its state; with DefaultDrawing the grid fills the cell
//   first and draws the fixed cells' edges and the focus rectangle after.
// - The window has a border (BorderStyle, Ctl3D) and scroll bars
//   (ScrollBars) around its client area: WM_NCCALCSIZE, WM_NCPAINT,
//   WM_HSCROLL and WM_VSCROLL reach the grid's handlers as on Windows.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rtl/Strings.h"
#include "ui/Controls.h"
#include "ui/Mask.h"
#include "ui/PopupWindow.h"

class QScrollBar;

namespace vx {

class TCustomGrid;
class TCustomPopupWindow;
class TInplaceEdit;
class TListBox;
class TTimer;

VX_ENUM(TGridOption, goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected,
        goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect, goAlwaysShowEditor,
        goThumbTracking);
using TGridOptions = Set<TGridOption>;

VX_ENUM(TGridDrawStateItem, gdSelected, gdFocused, gdFixed);
using TGridDrawState = Set<TGridDrawStateItem>;

// What the mouse is doing with the grid.
enum TGridState { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };

// The in-place editor's kind: a plain edit, one with an ellipsis button, or
// one with a drop-down pick list.
VX_ENUM(TEditStyle, esSimple, esEllipsis, esPickList);

// A cell: X the column, Y the row.
struct TGridCoord {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

// A block of cells, the edges included.
struct TGridRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

// A grid operation out of range: "Grid index out of range", "Fixed column
// count must be less than column count" ...
VX_DECLARE_EXCEPTION(EInvalidGridOperation, Exception);

// What WM_NCCALCSIZE's LParam points to: Rect comes in as the whole window
// (0, 0, Width, Height) and goes out as the client area within it; a handler
// may change the style bits first (the grid keeps them).
struct TNCCalcSizeParams {
  TRect Rect;
  unsigned Style = 0;
  unsigned ExStyle = 0;
};

// The codes of WM_HSCROLL and WM_VSCROLL (the low word of WParam; the high
// word carries the position for the thumb codes, GetScrollInfo's TrackPos
// carries it whole) and the window scroll bars' settings.
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_LINEUP = 0, SB_LINELEFT = 0;
constexpr int SB_LINEDOWN = 1, SB_LINERIGHT = 1;
constexpr int SB_PAGEUP = 2, SB_PAGELEFT = 2;
constexpr int SB_PAGEDOWN = 3, SB_PAGERIGHT = 3;
constexpr int SB_THUMBPOSITION = 4;
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_TOP = 6, SB_LEFT = 6;
constexpr int SB_BOTTOM = 7, SB_RIGHT = 7;
constexpr int SB_ENDSCROLL = 8;
constexpr unsigned SIF_RANGE = 0x1;
constexpr unsigned SIF_PAGE = 0x2;
constexpr unsigned SIF_POS = 0x4;
constexpr unsigned SIF_TRACKPOS = 0x10;
constexpr unsigned SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
// The thumb runs from Min to Max - Page + 1 (to Max with Page 0).
struct TScrollInfo {
  unsigned Mask = SIF_ALL;
  int Min = 0;
  int Max = 0;
  unsigned Page = 0;
  int Pos = 0;
  int TrackPos = 0;  // where the user drags the thumb (read only)
};
// A window scroll bar is 16 pixels thick.
constexpr int GridScrollBarSize = 16;

using TSelectCellEvent = Event<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TDrawCellEvent = Event<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;
using TMovedEvent = Event<void(TObject* Sender, int FromIndex, int ToIndex)>;
using TGetEditEvent = Event<void(TObject* Sender, int ACol, int ARow, std::string& Value)>;
using TSetEditEvent = Event<void(TObject* Sender, int ACol, int ARow, const std::string& Value)>;

// --- TCustomGrid ------------------------------------------------------------------------

class TCustomGrid : public TCustomControl {
  VX_CLASS(TCustomGrid, TCustomControl)

 public:
  explicit TCustomGrid(TComponent* AOwner);
  ~TCustomGrid() override;

  // --- Cells on the screen ---------------------------------------------------------------
  // The rectangle of a cell in client coordinates (its grid lines left
  // out; a cell cut by the client's edge whole); empty when it does not show.
  TRect CellRect(int ACol, int ARow);
  // The cell under a client point (a grid line counts with the cell before
  // it); -1 for a coordinate outside every cell.
  void MouseToCell(int X, int Y, int& ACol, int& ARow);
  TGridCoord MouseCoord(int X, int Y);
  // Non-fixed columns / rows shown whole from LeftCol / TopRow on.
  int VisibleColCount();
  int VisibleRowCount();
  // The extent of the cells drawn (at most the client area).
  int GridWidth();
  int GridHeight();

  // --- Properties (the descendants publish them) -------------------------------------------
  int Col() const { return FCurrent.X; }
  int Row() const { return FCurrent.Y; }
  // Make the cell current (SelectCell asked, Click after); "Grid index out
  // of range" for a column or row outside the grid or a fixed one.
  void SetCol(int Value);
  void SetRow(int Value);
  int ColCount() const { return FColCount; }
  int RowCount() const { return FRowCount; }
  // At least one; fewer than FixedCols + 1 lowers FixedCols. SizeChanged after.
  void SetColCount(int Value);
  void SetRowCount(int Value);
  // "Grid index out of range" outside the grid.
  int ColWidths(int Index) const;
  void SetColWidths(int Index, int Value);
  int RowHeights(int Index) const;
  void SetRowHeights(int Index, int Value);
  int DefaultColWidth() const { return FDefaultColWidth; }
  // Every column takes it (ColWidthsChanged).
  void SetDefaultColWidth(int Value);
  int DefaultRowHeight() const { return FDefaultRowHeight; }
  // Every row takes it (RowHeightsChanged).
  virtual void SetDefaultRowHeight(int Value);
  bool DefaultDrawing() const { return FDefaultDrawing; }
  void SetDefaultDrawing(bool Value);
  TColor FixedColor() const { return FFixedColor; }
  void SetFixedColor(TColor Value);
  int FixedCols() const { return FFixedCols; }
  // "Fixed column count must be less than column count" from ColCount on.
  void SetFixedCols(int Value);
  int FixedRows() const { return FFixedRows; }
  void SetFixedRows(int Value);
  int GridLineWidth() const { return FGridLineWidth; }
  void SetGridLineWidth(int Value);
  // The first non-fixed column and row shown; kept between the first
  // non-fixed one and the last that still fills the client area.
  int LeftCol() const { return FTopLeft.X; }
  void SetLeftCol(int Value);
  int TopRow() const { return FTopLeft.Y; }
  void SetTopRow(int Value);
  TGridOptions Options() const { return FOptions; }
  void SetOptions(TGridOptions Value);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  virtual void SetScrollBars(TScrollStyle Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value);
  bool ParentCtl3D() const { return FParentCtl3D; }
  void SetParentCtl3D(bool Value);
  // The selected block (always holding the current cell); setting it makes
  // its top-left cell current.
  TGridRect Selection() const;
  void SetSelection(const TGridRect& Value);
  // Whether Tab stops at a column (goTabs).
  bool TabStops(int Index) const;
  void SetTabStops(int Index, bool Value);
  bool EditorMode() const { return FEditorMode; }
  // True shows the editor (when CanEditShow), false hides it unless goAlwaysShowEditor.
  void SetEditorMode(bool Value);
  TInplaceEdit* InplaceEditor() const { return FInplaceEdit; }
  TGridState GridState() const { return FGridState; }
  // The grid or its editor has the focus.
  bool IsActiveControl() const;

  // --- The window --------------------------------------------------------------------------
  // The style bits of the window (WS_VSCROLL and WS_HSCROLL while a scroll
  // bar shows, WS_BORDER or WS_EX_CLIENTEDGE for the border); 0 without a window.
  unsigned WindowStyle() const { return FWindowStyle; }
  unsigned WindowExStyle() const { return FWindowExStyle; }
  // The client area within the window (window coordinates).
  TRect ClientAreaInWindow() const;
  TRect GetClientRect() const override;
  TPoint ClientOrigin() const override;
  // The window scroll bars (SB_HORZ, SB_VERT): what SetScrollInfo sets
  // (Info.Mask says which parts; the position is kept within the range);
  // GetScrollInfo gives them back with the dragged thumb's TrackPos.
  int SetScrollInfo(int Bar, const TScrollInfo& Info);
  void GetScrollInfo(int Bar, TScrollInfo& Info) const;

  // The in-place editor's own calls (not for other code).
  void EditorTextChanged();
  void EditorKeyDown(uint16_t& Key, TShiftState Shift);
  void EditorKeyPress(char& Key);

 protected:
  // --- Painting ----------------------------------------------------------------------------------
  // Paints one cell: ARect its rectangle (client coordinates), AState
  // gdFixed for fixed cells, gdSelected inside the selection, gdFocused for
  // the current cell while the grid has the focus.
  virtual void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) = 0;
  // The cell loop; see docs/base-grid.md.
  void Paint() override;

  // --- The current cell, the selection, scrolling ----------------------------------------------
  // Asked before a cell becomes current; the base answers true.
  virtual bool SelectCell(int ACol, int ARow);
  // Makes (ACol, ARow) current after SelectCell agrees; MoveAnchor also
  // moves the selection's anchor (else the selection stretches with
  // goRangeSelect); Show scrolls the cell into view. Click follows a move.
  void MoveColRow(int ACol, int ARow, bool MoveAnchor, bool Show);
  void FocusCell(int ACol, int ARow, bool MoveAnchor) { MoveColRow(ACol, ARow, MoveAnchor, true); }
  // TopRow or LeftCol changed; the base does nothing more (the scroll bars
  // and the editor have followed already).
  virtual void TopLeftChanged();
  // ColCount or RowCount changed; the base does nothing.
  virtual void SizeChanged(int OldColCount, int OldRowCount);
  using TCustomControl::SizeChanged;
  // Column widths or row heights changed (by code or by the user's drag);
  // the base does nothing more (scroll bars, editor and painting have followed).
  virtual void ColWidthsChanged();
  virtual void RowHeightsChanged();
  // A column or row was moved (MoveColumn, MoveRow, the user's drag);
  // the base does nothing.
  virtual void ColumnMoved(int FromIndex, int ToIndex);
  virtual void RowMoved(int FromIndex, int ToIndex);
  // Moves a column or row with its width or height and tab stop, keeping
  // the current cell on the same data; then ColumnMoved / RowMoved.
  void MoveColumn(int FromIndex, int ToIndex);
  void MoveRow(int FromIndex, int ToIndex);
  // Removes a column or row (ColCount / RowCount one less).
  virtual void DeleteColumn(int ACol);
  virtual void DeleteRow(int ARow);
  // The user's column and row drags (goColMoving, goRowMoving): whether a
  // press may start one (Origin may change), whether Destination is a
  // place it may go, and whether the drop is taken. The base allows every
  // non-fixed column or row.
  virtual bool BeginColumnDrag(int& Origin, int& Destination, const TPoint& MousePt);
  virtual bool CheckColumnDrag(int& Origin, int& Destination, const TPoint& MousePt);
  virtual bool EndColumnDrag(int& Origin, int& Destination, const TPoint& MousePt);
  virtual bool BeginRowDrag(int& Origin, int& Destination, const TPoint& MousePt);
  virtual bool CheckRowDrag(int& Origin, int& Destination, const TPoint& MousePt);
  virtual bool EndRowDrag(int& Origin, int& Destination, const TPoint& MousePt);
  // Whether a client point lies on a column's or row's sizing line
  // (goColSizing in the fixed rows, goRowSizing in the fixed columns).
  bool Sizing(int X, int Y);
  // The client rectangle covering a block of cells (clipped to what shows).
  TRect BoxRect(int ALeft, int ATop, int ARight, int ABottom);
  void InvalidateCell(int ACol, int ARow);
  void InvalidateCol(int ACol);
  void InvalidateRow(int ARow);
  void InvalidateGrid() { Invalidate(); }

  // --- The in-place editor --------------------------------------------------------------------------
  // Whether the grid uses a key: KeyDown ignores the keys it refuses; the base takes all.
  virtual bool CanGridAcceptKey(uint16_t Key, TShiftState Shift);
  // Whether a typed character may open the editor on the current cell; the base: true.
  virtual bool CanEditAcceptKey(char Key);
  // Asked before the editor changes the cell's text (the first key of a
  // change); the base: true.
  virtual bool CanEditModify();
  // Whether the editor may show now: goEditing without goRowSelect, the
  // editor asked for (EditorMode), a window, and the grid or its editor
  // focused (or goAlwaysShowEditor).
  virtual bool CanEditShow();
  // The text the editor starts with; the base: empty.
  virtual std::string GetEditText(int ACol, int ARow);
  // The editor's text changed (each change, as typed); the base does nothing.
  virtual void SetEditText(int ACol, int ARow, const std::string& Value);
  // The editor's edit mask, its most characters (0: no limit) and its kind.
  virtual std::string GetEditMask(int ACol, int ARow);
  virtual int GetEditLimit();
  virtual TEditStyle GetEditStyle(int ACol, int ARow);
  // Makes the editor (once, on first need); the base makes a TInplaceEditList.
  virtual TInplaceEdit* CreateEditor();
  // Shows the editor on the current cell when CanEditShow (creating it first);
  // HideEditor hides it and gives the focus back to the grid.
  void ShowEditor();
  void HideEditor();
  // Shows the editor with Ch typed over the cell's text.
  void ShowEditorChar(char Ch);
  // The editor takes the current cell's text and place again.
  void InvalidateEditor();

  // --- Window messages (as on Windows) ---------------------------------------------------------
  // WM_NCCALCSIZE (LParam: TNCCalcSizeParams*): the base takes off the
  // border and the scroll bars that the style bits name.
  virtual void WMNCCalcSize(TMessage& Message);
  // WM_NCPAINT (WParam: the HDC, in window coordinates), after each paint of
  // the client area: the base draws the border and the corner between two
  // scroll bars.
  virtual void WMNCPaint(TMessage& Message);
  // WM_HSCROLL, WM_VSCROLL: a scroll bar was used: the base moves LeftCol /
  // TopRow (SB_THUMBTRACK only with goThumbTracking).
  virtual void WMHScroll(TMessage& Message);
  virtual void WMVScroll(TMessage& Message);
  // Whether a scroll bar shows (ScrollBars allowing): the base, while the
  // cells do not fit.
  virtual bool NeedsScrollBar(bool Vert);
  // A bar's range, page and position: the base, from the first non-fixed
  // column (row) to the last LeftCol (TopRow) plus the page less one, the
  // page VisibleColCount (VisibleRowCount), the position LeftCol (TopRow).
  virtual void GetScrollRange(bool Vert, TScrollInfo& Info);
  // Shows the bars that are needed and sets their ranges.
  void UpdateScrollBars();
  void WndProc(TMessage& Message) override;

  // --- The control's part -----------------------------------------------------------------------------
  void CreateParams(TCreateParams& Params) override;
  void CreateWindowHandle(const TCreateParams& Params) override;
  void DestroyWindowHandle() override;
  QWidget* NewWidget(QWidget* ParentWidget) override;
  void UpdateWidgetState() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  bool DoMouseWheelDown(TShiftState Shift, const TPoint& MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, const TPoint& MousePos) override;
  void DoExit() override;
  void WMGetDlgCode(TMessage& Message) override;
  void WMSetFocus(TMessage& Message) override;
  void WMKillFocus(TMessage& Message) override;
  void WMSize(TMessage& Message) override;
  void CMCancelMode(TMessage& Message) override;
  void WMCancelMode(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;
  void CMColorChanged(TMessage& Message) override;
  void Loaded() override;
  void DefineProperties(TFiler* Filer) override;

 private:
  friend class TGridScrollBar;
  friend class TInplaceEdit;
  friend class TInplaceEditList;
  struct TAxis;
  TAxis Axis(bool Vert) const;
  int LineWidth(bool Vert) const;
  int MaxTopLeft(bool Vert) const;
  int LastVisible(bool Vert, bool Whole) const;
  void ClampInView(const TGridCoord& Cell);
  void SetTopLeft(int ALeft, int ATop);
  void SelectionMoved(const TGridRect& OldSel);
  void InvalidateBlock(const TGridRect& R);
  void UpdateNonClient();
  void ScrollBarUsed(int Bar, int Code, int Pos);
  void DrawCells(TCanvas* Canvas);
  TGridCoord CellAt(int X, int Y, bool Clamp) const;
  void ChangeSize(int NewColCount, int NewRowCount);
  void StartTimedScroll();
  void TimedScroll();
  void CancelMouseMode();
  void DrawMoveOrSizeLine(TCanvas* Canvas);
  bool SizingAt(int X, int Y, bool& Vert, int& Index, int& LineStart) const;
  void UpdateEdit(bool Focus);
  void KeepCurrentValid();
  bool HasCustomColWidths() const;
  bool HasCustomRowHeights() const;

  int FColCount = 5;
  int FRowCount = 5;
  int FFixedCols = 1;
  int FFixedRows = 1;
  int FDefaultColWidth = 64;
  int FDefaultRowHeight = 24;
  std::vector<int> FColWidths;   // empty: all default
  std::vector<int> FRowHeights;  // empty: all default
  std::vector<bool> FTabStops;   // empty: all stop
  int FGridLineWidth = 1;
  TGridOptions FOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
  TColor FFixedColor = clBtnFace;
  TScrollStyle FScrollBars = ssBoth;
  TBorderStyle FBorderStyle = bsSingle;
  bool FCtl3D = true;
  bool FParentCtl3D = true;
  bool FDefaultDrawing = true;
  TGridCoord FCurrent{1, 1};
  TGridCoord FAnchor{1, 1};
  TGridCoord FTopLeft{1, 1};
  TGridState FGridState = gsNormal;
  // A drag: the column or row sized or moved, where the mouse took it, where it is now.
  int FDragIndex = -1;
  int FDragStart = 0;
  int FDragPos = 0;
  int FMoveTo = -1;
  TPoint FLastMouse;
  bool FHadFocus = false;
  TInplaceEdit* FInplaceEdit = nullptr;
  TGridCoord FInplaceCell{-1, -1};  // the cell whose text the editor holds
  bool FEditorMode = false;
  bool FUpdatingEdit = false;
  std::unique_ptr<TTimer> FScrollTimer;
  // The window: its style bits, the client area in it, the scroll bars.
  unsigned FWindowStyle = 0;
  unsigned FWindowExStyle = 0;
  TRect FClientArea;
  TScrollInfo FScrollInfo[2];
  QScrollBar* FScrollBarWidgets[2] = {nullptr, nullptr};
  bool FUpdatingScrollBars = false;
};

// --- TDrawGrid, TStringGrid -----------------------------------------------------------------

// A grid that its owner paints (OnDrawCell) and fills (OnGetEditText ...).
class TDrawGrid : public TCustomGrid {
  VX_CLASS(TDrawGrid, TCustomGrid)

 public:
  explicit TDrawGrid(TComponent* AOwner) : TCustomGrid(AOwner) {}

  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TMovedEvent OnColumnMoved;
  TMovedEvent OnRowMoved;
  TGetEditEvent OnGetEditMask;
  TGetEditEvent OnGetEditText;
  TSetEditEvent OnSetEditText;
  TNotifyEvent OnTopLeftChanged;

  // The cell's rectangle and the cell under a point (public here).
  using TCustomGrid::CellRect;
  using TCustomGrid::MouseToCell;

 protected:
  // Fires OnDrawCell.
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  // Fires OnSelectCell (CanSelect starts true).
  bool SelectCell(int ACol, int ARow) override;
  void ColumnMoved(int FromIndex, int ToIndex) override;
  void RowMoved(int FromIndex, int ToIndex) override;
  std::string GetEditMask(int ACol, int ARow) override;
  std::string GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const std::string& Value) override;
  void TopLeftChanged() override;
};

// A grid with a text and an object per cell, edited in place. Cols(c) and
// Rows(r) are the column's and row's texts as string lists (writing through).
class TStringGrid : public TDrawGrid {
  VX_CLASS(TStringGrid, TDrawGrid)

 public:
  explicit TStringGrid(TComponent* AOwner);
  ~TStringGrid() override;

  std::string Cells(int ACol, int ARow) const;
  void SetCells(int ACol, int ARow, const std::string& Value);
  TObject* Objects(int ACol, int ARow) const;
  void SetObjects(int ACol, int ARow, TObject* Value);
  TStrings* Cols(int Index);
  void SetCols(int Index, TStrings* Value);
  TStrings* Rows(int Index);
  void SetRows(int Index, TStrings* Value);

 protected:
  // The cell's text at 2, 2 (with DefaultDrawing), then OnDrawCell.
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  std::string GetEditText(int ACol, int ARow) override;
  // Stores the text in the cell, then OnSetEditText.
  void SetEditText(int ACol, int ARow, const std::string& Value) override;
  // The texts move with their column or row.
  void ColumnMoved(int FromIndex, int ToIndex) override;
  void RowMoved(int FromIndex, int ToIndex) override;
  void SizeChanged(int OldColCount, int OldRowCount) override;
  using TDrawGrid::SizeChanged;

 private:
  class TStringGridStrings;
  struct TCellData {
    std::string Text;
    TObject* Object = nullptr;
  };
  TCellData* Data(int ACol, int ARow);
  const TCellData* Data(int ACol, int ARow) const;
  TStrings* Lines(int Index, bool IsRow);
  // Rows of cells; a row's vector grows when a cell of it is written.
  std::vector<std::vector<TCellData>> FData;
  std::vector<std::unique_ptr<TStringGridStrings>> FColLines;
  std::vector<std::unique_ptr<TStringGridStrings>> FRowLines;
  bool FFromEditor = false;
};

// --- The in-place editor ----------------------------------------------------------------------

// The editor the grid moves over the cell being edited: a masked edit
// without a border, in the grid's font and colour. Keys that move between
// cells (Up, Down, PgUp, PgDn, Tab with goTabs, Left and Right at the text's
// ends, Esc, Enter) go to the grid; every change of the text reaches the
// grid's SetEditText.
class TInplaceEdit : public TCustomMaskEdit {
  VX_CLASS(TInplaceEdit, TCustomMaskEdit)

 public:
  explicit TInplaceEdit(TComponent* AOwner);
  TCustomGrid* Grid() const { return FGrid; }
  // Shows the editor at Loc (client coordinates of the grid) and focuses it
  // when the grid has the focus.
  void Move(const TRect& Loc);
  // Places the editor at Loc without showing it.
  void UpdateLoc(const TRect& Loc);
  bool PosEqual(const TRect& Rect) const;
  void Hide();
  void Deselect();
  // Takes the grid's current cell: its text, mask, limit and kind.
  virtual void UpdateContents();
  // The text the cell had when the editor took it.
  const std::string& OriginalText() const { return FOriginalText; }
  // The grid's CanEditModify too.
  bool EditCanModify() override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

 protected:
  // The place and size changed (the list editor keeps room for its button).
  virtual void BoundsChanged();
  void Change() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void DblClick() override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) override;
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
  void WMGetDlgCode(TMessage& Message) override;

 private:
  friend class TCustomGrid;
  TCustomGrid* FGrid = nullptr;
  std::string FOriginalText;
  bool FSettingText = false;
};

// The pick list of TInplaceEditList: a drop-down window that never takes the
// focus, filled by a list box with a thin border.
class TPopupListbox : public TCustomPopupWindow {
  VX_CLASS(TPopupListbox, TCustomPopupWindow)

 public:
  explicit TPopupListbox(TComponent* AOwner);
  TListBox* ListBox() const { return FListBox; }
  TStrings* Items() const;
  int ItemIndex() const;
  void SetItemIndex(int Value);
  int ItemHeight() const;
  // Fired when a mouse button is released over the list (client coordinates of the list).
  TMouseEvent OnListMouseUp;

 private:
  TListBox* FListBox;
};

using TOnGetPickListItems = Event<void(int ACol, int ARow, TStrings* Items)>;

// The editor with a button at its right edge, from the grid's GetEditStyle:
// a drop-down arrow that opens the pick list (esPickList), or an ellipsis
// button whose click goes to OnEditButtonClick (esEllipsis). Alt+Down and F4
// open and close the list; while it shows, Up, Down, PgUp and PgDn choose a
// line, Enter takes it and Esc or leaving the editor drops it. A descendant
// may drop down another list (ActiveList), e.g. of records.
class TInplaceEditList : public TInplaceEdit {
  VX_CLASS(TInplaceEditList, TInplaceEdit)

 public:
  explicit TInplaceEditList(TComponent* AOwner);
  ~TInplaceEditList() override;
  TEditStyle EditStyle() const { return FEditStyle; }
  void SetEditStyle(TEditStyle Value);
  // The button's width (16, a scroll bar's).
  int ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(int Value);
  // Most lines the pick list shows without scrolling.
  int DropDownRows() const { return FDropDownRows; }
  void SetDropDownRows(int Value) { FDropDownRows = Value; }
  // The pick list (made on first need); the active list unless a descendant chose another.
  TPopupListbox* PickList();
  TCustomPopupWindow* ActiveList() const { return FActiveList; }
  void SetActiveList(TCustomPopupWindow* Value) { FActiveList = Value; }
  bool ListVisible() const { return FListVisible; }
  // Shows the active list below the editor (above it when the screen ends);
  // the pick list gets its lines first (DoGetPickListItems) and selects the
  // line equal to the text.
  virtual void DropDown();
  // Hides the list; with Accept the pick list's selected line becomes the
  // text (and so the cell's, through SetEditText) when the editor may modify.
  virtual void CloseUp(bool Accept);

  TNotifyEvent OnEditButtonClick;
  // Fills the pick list's lines for the cell before it drops down.
  TOnGetPickListItems OnGetPickListItems;

 protected:
  virtual void DoEditButtonClick();
  virtual void DoGetPickListItems();
  // A mouse button let go over the dropped-down list: closes it, taking the
  // line when the point lies inside the list.
  void ListMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void UpdateContents() override;
  void BoundsChanged() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void DoExit() override;

 private:
  friend class TInplaceEditButton;
  void UpdateButton();
  void ButtonPressed();
  TEditStyle FEditStyle = esSimple;
  int FButtonWidth = 16;
  int FDropDownRows = 7;
  TPopupListbox* FPickList = nullptr;
  TCustomPopupWindow* FActiveList = nullptr;
  bool FListVisible = false;
  TCustomControl* FButton = nullptr;
};

// Registers TDrawGrid and TStringGrid by name.
void RegisterGridClasses();

}  // namespace vx
