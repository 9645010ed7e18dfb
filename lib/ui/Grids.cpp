/*
 * Implements a scrollable grid of cells on Qt widgets, plus the string-holding grid and the
 * in-place editor that sit on top of it. All geometry is worked out on demand by TAxis from the
 * column widths, row heights, fixed counts and the first scrolled column or row. Painting, hit
 * testing, scrolling and the editor's placement all read that one model. The shared state is
 * FCurrent, FAnchor and FTopLeft. Most setters then run KeepCurrentValid, UpdateScrollBars,
 * UpdateEdit and Invalidate in that order, so indexes are valid before the scroll bars and the
 * editor read them. Qt scroll bars are turned into WM_HSCROLL/WM_VSCROLL messages, and TDrawGrid,
 * TStringGrid, TInplaceEdit and TInplaceEditList extend the base through virtual hooks.
 */
#include "ui/Grids.h"

#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <climits>

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Finally.h"
#include "rtl/Reader.h"
#include "rtl/Writer.h"
#include "ui/ControlWidget.h"
#include "ui/DrawUtils.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/FrameWidget.h"
#include "ui/ListBoxes.h"
#include "ui/QtBridge.h"

namespace vx {

namespace {

// Every index outside its range throws with this message, including negative fixed counts and
// cells outside the stored data.
const char* const SIndexOutOfRange = "Grid index out of range";
// Thrown by SetFixedCols when the fixed columns would leave no scrollable column.
const char* const SFixedColTooBig = "Fixed column count must be less than column count";
const char* const SFixedRowTooBig = "Fixed row count must be less than row count";

// How near (in pixels) to a grid line the mouse sizes its column or row.
constexpr int SizingSlack = 2;

}  // namespace

// --- The window scroll bars ------------------------------------------------------------------

// A window scroll bar: a Qt scroll bar beside the client area whose uses
// become WM_HSCROLL / WM_VSCROLL. Its thumb moves only where SetScrollInfo
// puts it, except while the user drags it.
class TGridScrollBar : public QScrollBar {
 public:
  // Bar picks the orientation, SB_VERT vertical and anything else horizontal. NoFocus keeps a
  // press on the bar from taking the keyboard away from the grid.
  TGridScrollBar(TCustomGrid* Owner, int Bar, QWidget* Parent)
      : QScrollBar(Bar == SB_VERT ? Qt::Vertical : Qt::Horizontal, Parent), FOwner(Owner), FBar(Bar) {
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int Action) { Triggered(Action); });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] { Released(); });
  }
  // After this, presses, releases and wheel turns on the bar do nothing. DestroyWindowHandle calls
  // it because the frame deletes the bar with itself.
  void Detach() { FOwner = nullptr; }
  // Shows the settings (the thumb stays under the mouse while dragged).
  void Apply(const TScrollInfo& Info) {
    // The Windows-style Max counts the page, while Qt's maximum is the last thumb position. For
    // example, Min 1, Max 20 and Page 5 give Last = 16. A page of zero leaves Max as the last
    // position.
    int Last = Info.Page > 0 ? Info.Max - static_cast<int>(Info.Page) + 1 : Info.Max;
    setRange(Info.Min, std::max(Info.Min, Last));
    setPageStep(std::max(1, static_cast<int>(Info.Page)));
    // With nowhere to move (Last not above Min), the bar shows disabled.
    setEnabled(Last > Info.Min);
    // While dragging, the thumb is left under the mouse; Released reapplies the stored settings
    // afterwards.
    if (!isSliderDown()) {
      // Blocking signals keeps the grid's own position update from coming back to it as a user
      // action.
      QSignalBlocker Block(this);
      setValue(Info.Pos);
    }
  }

 protected:
  // A wheel turn over the bar scrolls the grid exactly as it would over the cells. The position is
  // mapped into client coordinates, and nothing happens once the bar is detached or the grid has
  // no client widget.
  void wheelEvent(QWheelEvent* E) override {
    // The wheel belongs to the grid, as anywhere else on it.
    E->accept();
    TCustomGrid* Owner = FOwner;
    if (!Owner || !Owner->ClientWidget()) return;
    QPoint P = Owner->ClientWidget()->mapFromGlobal(E->globalPosition().toPoint());
    TShiftState Shift = ShiftOf(E->modifiers(), E->buttons());
    RunGuarded(Owner, [&] { Owner->DispatchWheel(E->angleDelta().y(), P.x(), P.y(), Shift); });
  }

 private:
  // Maps a Qt slider action to a scroll code. Any other action, such as no action at all, sends
  // nothing.
  void Triggered(int Action) {
    int Code;
    switch (Action) {
      case SliderSingleStepAdd: Code = SB_LINEDOWN; break;
      case SliderSingleStepSub: Code = SB_LINEUP; break;
      case SliderPageStepAdd: Code = SB_PAGEDOWN; break;
      case SliderPageStepSub: Code = SB_PAGEUP; break;
      case SliderToMinimum: Code = SB_TOP; break;
      case SliderToMaximum: Code = SB_BOTTOM; break;
      case SliderMove: Code = SB_THUMBTRACK; break;
      default: return;
    }
    // When actionTriggered fires, Qt has already moved the slider position for the step but the
    // value has not followed yet. The attempted position is read first.
    int Pos = sliderPosition();
    // Only the grid moves the thumb (SetScrollInfo); a drag moves it itself.
    if (Code != SB_THUMBTRACK) setSliderPosition(value());
    Send(Code, Pos);
    // A click on an arrow or the trough is a complete scroll, so it is closed with SB_ENDSCROLL
    // straight away. A drag is closed only in Released.
    if (Code != SB_THUMBTRACK) Send(SB_ENDSCROLL, 0);
  }
  // Ends a drag. The final position goes out as SB_THUMBPOSITION, then the bar takes back the
  // grid's stored settings, because Apply left the value alone during the drag.
  void Released() {
    Send(SB_THUMBPOSITION, sliderPosition());
    Send(SB_ENDSCROLL, 0);
    if (FOwner) Apply(FOwner->FScrollInfo[FBar]);
  }
  // Sends nothing once detached. The owner is copied so the lambda uses the pointer that was
  // checked.
  void Send(int Code, int Pos) {
    TCustomGrid* Owner = FOwner;
    if (Owner) RunGuarded(Owner, [&] { Owner->ScrollBarUsed(FBar, Code, Pos); });
  }

  // Set to null by Detach; every path back into the grid checks it first.
  TCustomGrid* FOwner;
  // SB_HORZ or SB_VERT, which also indexes the grid's FScrollInfo and FScrollBarWidgets.
  int FBar;
};

// --- Geometry --------------------------------------------------------------------------------

// One direction of the grid: columns across or rows down.
struct TCustomGrid::TAxis {
  // The number of columns or rows, the fixed ones included.
  int Count = 0;
  // The leading ones that never scroll; they are always laid out from coordinate 0.
  int Fixed = 0;
  int First = 0;  // the first non-fixed one shown (LeftCol / TopRow)
  // Width of each grid line in this direction; it is 0 when LineWidth finds no line option on.
  int Line = 0;   // the grid line after each one
  // Length of the client area in this direction; layout walks stop there.
  int ClientExtent = 0;
  // Points at the grid's own vector, so an axis is only valid until that vector changes. An empty
  // vector means every one has Default.
  const std::vector<int>* Extents = nullptr;
  int Default = 0;

  // Index must be below Count. ChangeSize keeps a non-empty vector exactly Count long.
  int Extent(int I) const { return Extents->empty() ? Default : (*Extents)[I]; }
  // A negative extent hides the column or row: it takes no room, no line and no hits.
  bool Hidden(int I) const { return Extent(I) < 0; }
  // The room it takes, its line included.
  int Size(int I) const { return Hidden(I) ? 0 : Extent(I) + Line; }
  int FixedBoundary() const {
    int P = 0;
    for (int I = 0; I < Fixed; ++I) P += Size(I);
    return P;
  }
  // Where it starts in the client area; INT_MIN when scrolled out before First.
  int Start(int Index) const {
    // Fixed ones are laid out from 0 whatever the scrolling.
    if (Index < Fixed) {
      int P = 0;
      for (int I = 0; I < Index; ++I) P += Size(I);
      return P;
    }
    // Non-fixed ones before First have no place on screen.
    if (Index < First) return INT_MIN;
    int P = FixedBoundary();
    // The walk stops once it passes the client edge, so a far index yields some value at or past
    // ClientExtent, which callers treat as off screen. For example, with a fixed boundary of 65,
    // sizes of 65 and First 3, Start(5) is 65 + 2 × 65 = 195.
    for (int I = First; I < Index && P < ClientExtent; ++I) P += Size(I);
    return P;
  }
  // The one at a client coordinate (its line included), -1 when none.
  int At(int V) const {
    // Fixed ones are searched first, then the scrolled ones from First. A point on a grid line
    // belongs to the cell before it.
    if (V < 0) return -1;
    int P = 0;
    for (int I = 0; I < Fixed; ++I) {
      if (!Hidden(I) && V < P + Size(I)) return I;
      P += Size(I);
    }
    for (int I = First; I < Count && P < ClientExtent; ++I) {
      // A cell that starts inside the client area but is hit past the client edge counts as no
      // cell. For example, with ClientExtent 100 and a cell covering 65 to 130, V = 110 gives -1.
      if (!Hidden(I) && V < P + Size(I)) return V < ClientExtent ? I : -1;
      P += Size(I);
    }
    return -1;
  }
};

// Builds a fresh snapshot of one direction (Vert for rows). Callers rebuild it after anything
// changes, because it copies counts, the client size and the first index.
TCustomGrid::TAxis TCustomGrid::Axis(bool Vert) const {
  TAxis A;
  TRect C = GetClientRect();
  if (Vert) {
    A.Count = FRowCount;
    A.Fixed = FFixedRows;
    A.First = FTopLeft.Y;
    A.ClientExtent = C.Height();
    A.Extents = &FRowHeights;
    A.Default = FDefaultRowHeight;
  } else {
    A.Count = FColCount;
    A.Fixed = FFixedCols;
    A.First = FTopLeft.X;
    A.ClientExtent = C.Width();
    A.Extents = &FColWidths;
    A.Default = FDefaultColWidth;
  }
  A.Line = LineWidth(Vert);
  return A;
}

// One width serves both fixed and ordinary lines. If either option for a direction is on, every
// line in that direction takes FGridLineWidth of room, and DrawCells fills the undrawn ones in the
// background colour. Vert means the horizontal lines between rows.
int TCustomGrid::LineWidth(bool Vert) const {
  bool Any = Vert ? (FOptions.Contains(goFixedHorzLine) || FOptions.Contains(goHorzLine))
                  : (FOptions.Contains(goFixedVertLine) || FOptions.Contains(goVertLine));
  return Any ? FGridLineWidth : 0;
}

// Returns the last index shown from First. Whole demands that the cell fits completely, otherwise
// a partly shown one counts. Hidden ones before the edge are included, and First - 1 means none.
// For example, with a client of 200, a boundary of 65 and rows of 64 + 1, Whole gives First + 1
// (195 + 64 > 200), otherwise First + 2.
int TCustomGrid::LastVisible(bool Vert, bool Whole) const {
  TAxis A = Axis(Vert);
  int P = A.FixedBoundary(), Last = A.First - 1;
  for (int I = A.First; I < A.Count; ++I) {
    if (A.Hidden(I)) {
      if (P < A.ClientExtent) Last = I;
      continue;
    }
    if (Whole ? P + A.Extent(I) > A.ClientExtent : P >= A.ClientExtent) break;
    Last = I;
    P += A.Size(I);
  }
  return Last;
}

// The largest first index for which the tail still fills the space after the fixed part. The walk
// runs backwards, summing sizes until they pass the room. For example, with 10 rows of 64 + 1, a
// boundary of 65 and a client of 200 (room 135): row 9 takes 64 and row 8 makes 129, while row 7
// would make 194, so the result is 8.
int TCustomGrid::MaxTopLeft(bool Vert) const {
  TAxis A = Axis(Vert);
  int Avail = A.ClientExtent - A.FixedBoundary();
  int Result = A.Count - 1, Total = 0;
  for (int I = A.Count - 1; I >= A.Fixed; --I) {
    // The last one needs no room for its line.
    Total += I == A.Count - 1 ? std::max(0, A.Extent(I)) : A.Size(I);
    if (Total > Avail) break;
    Result = I;
  }
  // Never below Fixed, even when not one non-fixed row fits.
  return std::max(Result, A.Fixed);
}

// Returns the cell's rectangle without its grid lines, in client coordinates. The rectangle is
// empty for an invalid index, a hidden cell, a cell scrolled out before First or one starting at
// or past the client edge. A partly shown cell may reach past the edge.
TRect TCustomGrid::CellRect(int ACol, int ARow) {
  if (ACol < 0 || ARow < 0 || ACol >= FColCount || ARow >= FRowCount) return {};
  TAxis H = Axis(false), V = Axis(true);
  if (H.Hidden(ACol) || V.Hidden(ARow)) return {};
  int X = H.Start(ACol), Y = V.Start(ARow);
  if (X == INT_MIN || Y == INT_MIN || X >= H.ClientExtent || Y >= V.ClientExtent) return {};
  return Rect(X, Y, X + H.Extent(ACol), Y + V.Extent(ARow));
}

// The union of all shown cells in the block, clipped to the client area; empty when none of them
// shows. Each cell costs a CellRect walk.
TRect TCustomGrid::BoxRect(int ALeft, int ATop, int ARight, int ABottom) {
  TRect Result;
  for (int R = ATop; R <= ABottom; ++R)
    for (int C = ALeft; C <= ARight; ++C) {
      TRect Cell = CellRect(C, R);
      if (!IsRectEmpty(Cell)) UnionRect(Result, Result, Cell);
    }
  IntersectRect(Result, Result, GetClientRect());
  return Result;
}

void TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) {
  TGridCoord C = MouseCoord(X, Y);
  ACol = C.X;
  ARow = C.Y;
}

// Either both indexes or neither: a miss in one direction gives (-1, -1).
TGridCoord TCustomGrid::MouseCoord(int X, int Y) {
  TGridCoord C{Axis(false).At(X), Axis(true).At(Y)};
  if (C.X < 0 || C.Y < 0) return {-1, -1};
  return C;
}

// Counts whole columns from LeftCol, hidden ones between them included; 0 when not even one fits.
int TCustomGrid::VisibleColCount() { return std::max(0, LastVisible(false, true) - FTopLeft.X + 1); }
int TCustomGrid::VisibleRowCount() { return std::max(0, LastVisible(true, true) - FTopLeft.Y + 1); }

// The right edge of the last partly shown column with its line, capped at the client width.
int TCustomGrid::GridWidth() {
  TAxis A = Axis(false);
  int Last = LastVisible(false, false);
  int P = A.FixedBoundary();
  for (int I = A.First; I <= Last; ++I) P += A.Size(I);
  return std::min(P, A.ClientExtent);
}

// As GridWidth, but down the rows.
int TCustomGrid::GridHeight() {
  TAxis A = Axis(true);
  int Last = LastVisible(true, false);
  int P = A.FixedBoundary();
  for (int I = A.First; I <= Last; ++I) P += A.Size(I);
  return std::min(P, A.ClientExtent);
}

// --- Construction ------------------------------------------------------------------------------

VX_CLASS_IMPL(TCustomGrid) {}

// Opaque because DrawCells paints every pixel of the client area. The initial size is the default
// counts times the default sizes.
TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle.Include(csOpaque);
  FControlStyle.Exclude(csClickEvents);
  FControlStyle.Exclude(csSetCaption);
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
  SetBounds(0, 0, FColCount * FDefaultColWidth, FRowCount * FDefaultRowHeight);
}

TCustomGrid::~TCustomGrid() {
  Destroying();
  // The timer goes explicitly, so its OnTimer, which calls TimedScroll on this grid, cannot fire
  // during the rest of teardown.
  FScrollTimer.reset();
}

// --- Properties -------------------------------------------------------------------------------------

void TCustomGrid::SetCol(int Value) {
  // Moves only on a real change, so setting the same column fires nothing.
  if (Value != FCurrent.X) FocusCell(Value, FCurrent.Y, true);
}

void TCustomGrid::SetRow(int Value) {
  if (Value != FCurrent.Y) FocusCell(FCurrent.X, Value, true);
}

void TCustomGrid::SetColCount(int Value) {
  // At least one column. If the new count would swallow the fixed ones, one non-fixed column is
  // kept. For example, with 2 fixed and a new count of 2, one column stays fixed.
  Value = std::max(1, Value);
  if (Value == FColCount) return;
  if (Value <= FFixedCols) FFixedCols = Value - 1;
  ChangeSize(Value, FRowCount);
}

void TCustomGrid::SetRowCount(int Value) {
  Value = std::max(1, Value);
  if (Value == FRowCount) return;
  if (Value <= FFixedRows) FFixedRows = Value - 1;
  ChangeSize(FColCount, Value);
}

// Only per-column or per-row vectors already in use are resized; new entries take the default
// size, or a tab stop. The counts change before KeepCurrentValid, so SizeChanged overrides see
// indexes that are already valid.
void TCustomGrid::ChangeSize(int NewColCount, int NewRowCount) {
  int OldCols = FColCount, OldRows = FRowCount;
  if (!FColWidths.empty()) FColWidths.resize(NewColCount, FDefaultColWidth);
  if (!FRowHeights.empty()) FRowHeights.resize(NewRowCount, FDefaultRowHeight);
  if (!FTabStops.empty()) FTabStops.resize(NewColCount, true);
  FColCount = NewColCount;
  FRowCount = NewRowCount;
  KeepCurrentValid();
  SizeChanged(OldCols, OldRows);
  UpdateScrollBars();
  UpdateEdit(false);
  Invalidate();
}

// Brings the current cell, the anchor and the top-left cell back inside the
// grid's non-fixed part after the counts or the fixed counts changed.
void TCustomGrid::KeepCurrentValid() {
  // The lower bound is capped at Count - 1 because std::clamp needs lo ≤ hi, even when every
  // column is fixed.
  auto Clamp = [this](TGridCoord& C) {
    C.X = std::clamp(C.X, std::min(FFixedCols, FColCount - 1), FColCount - 1);
    C.Y = std::clamp(C.Y, std::min(FFixedRows, FRowCount - 1), FRowCount - 1);
  };
  Clamp(FCurrent);
  Clamp(FAnchor);
  Clamp(FTopLeft);
  // After a shrink, the view is pulled back so no blank space trails the last column or row.
  FTopLeft.X = std::min(FTopLeft.X, MaxTopLeft(false));
  FTopLeft.Y = std::min(FTopLeft.Y, MaxTopLeft(true));
}

int TCustomGrid::ColWidths(int Index) const {
  // Throws outside 0..ColCount-1; a negative result means the column is hidden.
  if (Index < 0 || Index >= FColCount) throw EInvalidGridOperation(SIndexOutOfRange);
  return FColWidths.empty() ? FDefaultColWidth : FColWidths[Index];
}

// The vector is made only on the first custom width, filled with the default, so grids of uniform
// size store nothing. Setting -1 hides a column.
void TCustomGrid::SetColWidths(int Index, int Value) {
  if (Index < 0 || Index >= FColCount) throw EInvalidGridOperation(SIndexOutOfRange);
  // Setting the same width changes nothing, so no repaint happens and ColWidthsChanged does not
  // fire.
  if (ColWidths(Index) == Value) return;
  if (FColWidths.empty()) FColWidths.assign(FColCount, FDefaultColWidth);
  FColWidths[Index] = Value;
  KeepCurrentValid();
  UpdateScrollBars();
  UpdateEdit(false);
  Invalidate();
  ColWidthsChanged();
}

int TCustomGrid::RowHeights(int Index) const {
  if (Index < 0 || Index >= FRowCount) throw EInvalidGridOperation(SIndexOutOfRange);
  return FRowHeights.empty() ? FDefaultRowHeight : FRowHeights[Index];
}

void TCustomGrid::SetRowHeights(int Index, int Value) {
  if (Index < 0 || Index >= FRowCount) throw EInvalidGridOperation(SIndexOutOfRange);
  if (RowHeights(Index) == Value) return;
  if (FRowHeights.empty()) FRowHeights.assign(FRowCount, FDefaultRowHeight);
  FRowHeights[Index] = Value;
  KeepCurrentValid();
  UpdateScrollBars();
  UpdateEdit(false);
  Invalidate();
  RowHeightsChanged();
}

// Drops every custom width as well. Nothing happens only when the value is the same and no custom
// width exists.
void TCustomGrid::SetDefaultColWidth(int Value) {
  if (Value == FDefaultColWidth && FColWidths.empty()) return;
  FDefaultColWidth = Value;
  FColWidths.clear();
  KeepCurrentValid();
  UpdateScrollBars();
  UpdateEdit(false);
  Invalidate();
  ColWidthsChanged();
}

// As SetDefaultColWidth, but for rows.
void TCustomGrid::SetDefaultRowHeight(int Value) {
  if (Value == FDefaultRowHeight && FRowHeights.empty()) return;
  FDefaultRowHeight = Value;
  FRowHeights.clear();
  KeepCurrentValid();
  UpdateScrollBars();
  UpdateEdit(false);
  Invalidate();
  RowHeightsChanged();
}

void TCustomGrid::SetDefaultDrawing(bool Value) {
  if (Value == FDefaultDrawing) return;
  FDefaultDrawing = Value;
  Invalidate();
}

void TCustomGrid::SetFixedColor(TColor Value) {
  if (Value == FFixedColor) return;
  FFixedColor = Value;
  Invalidate();
}

// Throws for a negative count or one that leaves no scrollable column.
void TCustomGrid::SetFixedCols(int Value) {
  if (Value == FFixedCols) return;
  if (Value < 0) throw EInvalidGridOperation(SIndexOutOfRange);
  if (Value >= FColCount) throw EInvalidGridOperation(SFixedColTooBig);
  // The current cell and the view start again after the fixed columns.
  FFixedCols = Value;
  // The current cell, the anchor and the left column restart at the first non-fixed column, so no
  // selection stays inside the new fixed part.
  FTopLeft.X = FCurrent.X = FAnchor.X = Value;
  KeepCurrentValid();
  UpdateScrollBars();
  UpdateEdit(false);
  Invalidate();
}

void TCustomGrid::SetFixedRows(int Value) {
  if (Value == FFixedRows) return;
  if (Value < 0) throw EInvalidGridOperation(SIndexOutOfRange);
  if (Value >= FRowCount) throw EInvalidGridOperation(SFixedRowTooBig);
  FFixedRows = Value;
  FTopLeft.Y = FCurrent.Y = FAnchor.Y = Value;
  KeepCurrentValid();
  UpdateScrollBars();
  UpdateEdit(false);
  Invalidate();
}

void TCustomGrid::SetGridLineWidth(int Value) {
  // Clamped to 0 or more. It is part of every Size, so all positions and the scroll range move
  // with it.
  Value = std::max(0, Value);
  if (Value == FGridLineWidth) return;
  FGridLineWidth = Value;
  KeepCurrentValid();
  UpdateScrollBars();
  UpdateEdit(false);
  Invalidate();
}

void TCustomGrid::SetLeftCol(int Value) { SetTopLeft(Value, FTopLeft.Y); }
void TCustomGrid::SetTopRow(int Value) { SetTopLeft(FTopLeft.X, Value); }

void TCustomGrid::SetTopLeft(int ALeft, int ATop) {
  // The range is Fixed to MaxTopLeft. For example, on the 10-row grid above, SetTopRow(20) lands
  // on 8.
  ALeft = std::clamp(ALeft, FFixedCols, std::max(FFixedCols, MaxTopLeft(false)));
  ATop = std::clamp(ATop, FFixedRows, std::max(FFixedRows, MaxTopLeft(true)));
  if (ALeft == FTopLeft.X && ATop == FTopLeft.Y) return;
  // It repaints first, then the scroll bars and the editor follow the new view. TopLeftChanged
  // fires last, once everything has settled.
  FTopLeft = {ALeft, ATop};
  Invalidate();
  UpdateScrollBars();
  UpdateEdit(false);
  TopLeftChanged();
}

void TCustomGrid::SetOptions(TGridOptions Value) {
  if (Value == FOptions) return;
  // Whether the editor could show under the old options has to be known before they are replaced.
  bool WasEditing = FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect);
  FOptions = Value;
  // Editing turned off or row selection turned on hides the editor. Always-show-editor puts the
  // grid in editor mode at once.
  if (!FOptions.Contains(goEditing) || FOptions.Contains(goRowSelect)) {
    if (WasEditing) HideEditor();
  } else if (FOptions.Contains(goAlwaysShowEditor)) {
    FEditorMode = true;
    UpdateEdit(false);
  }
  // Without range selection, or with rows selected whole, the selection collapses to the current
  // cell.
  if (FOptions.Contains(goRowSelect) || !FOptions.Contains(goRangeSelect)) FAnchor = FCurrent;
  KeepCurrentValid();
  UpdateScrollBars();
  UpdateEdit(false);
  Invalidate();
}

void TCustomGrid::SetScrollBars(TScrollStyle Value) {
  if (Value == FScrollBars) return;
  FScrollBars = Value;
  UpdateScrollBars();
}

void TCustomGrid::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  // Border and 3D style are part of CreateParams, so the window has to be rebuilt.
  RecreateWnd();
}

void TCustomGrid::SetCtl3D(bool Value) {
  // An explicit setting stops following the parent, even when the value stays the same.
  FParentCtl3D = false;
  if (Value == FCtl3D) return;
  FCtl3D = Value;
  RecreateWnd();
}

void TCustomGrid::SetParentCtl3D(bool Value) {
  FParentCtl3D = Value;
}

// Normalised from the current cell and the anchor, whichever is larger. With goRowSelect it spans
// every non-fixed column.
TGridRect TCustomGrid::Selection() const {
  TGridRect R{std::min(FCurrent.X, FAnchor.X), std::min(FCurrent.Y, FAnchor.Y), std::max(FCurrent.X, FAnchor.X),
              std::max(FCurrent.Y, FAnchor.Y)};
  if (FOptions.Contains(goRowSelect)) {
    R.Left = FFixedCols;
    R.Right = FColCount - 1;
  }
  return R;
}

// Left/Top become the current cell and Right/Bottom the anchor, so a caller may pass the corners
// in either order. Both must lie in the non-fixed part. SelectCell is not consulted and Click does
// not fire.
void TCustomGrid::SetSelection(const TGridRect& Value) {
  TGridRect Old = Selection();
  TGridCoord Current{Value.Left, Value.Top};
  TGridCoord Anchor{Value.Right, Value.Bottom};
  for (const TGridCoord& C : {Current, Anchor})
    if (C.X < FFixedCols || C.Y < FFixedRows || C.X >= FColCount || C.Y >= FRowCount)
      throw EInvalidGridOperation(SIndexOutOfRange);
  FCurrent = Current;
  // Without range selection, only the current cell is kept.
  FAnchor = FOptions.Contains(goRangeSelect) ? Anchor : Current;
  ClampInView(FCurrent);
  SelectionMoved(Old);
  UpdateEdit(false);
}

bool TCustomGrid::TabStops(int Index) const {
  if (Index < 0 || Index >= FColCount) throw EInvalidGridOperation(SIndexOutOfRange);
  // Every column stops Tab until the first SetTabStops makes the vector.
  return FTabStops.empty() || FTabStops[Index];
}

void TCustomGrid::SetTabStops(int Index, bool Value) {
  if (Index < 0 || Index >= FColCount) throw EInvalidGridOperation(SIndexOutOfRange);
  if (FTabStops.empty()) FTabStops.assign(FColCount, true);
  FTabStops[Index] = Value;
}

// Hiding is refused while the editor always shows.
void TCustomGrid::SetEditorMode(bool Value) {
  if (Value)
    ShowEditor();
  else if (!FOptions.Contains(goAlwaysShowEditor))
    HideEditor();
}

// --- The current cell and the selection ----------------------------------------------------------

bool TCustomGrid::SelectCell(int, int) { return true; }

// Every cursor move by key, mouse, wheel or timer ends here. It throws outside the non-fixed part,
// and SelectCell can veto only a real move. Show scrolls the cell into view. Afterwards the
// changed block repaints, the editor follows, and Click fires only if the cell changed.
void TCustomGrid::MoveColRow(int ACol, int ARow, bool MoveAnchor, bool Show) {
  if (ACol < FFixedCols || ARow < FFixedRows || ACol >= FColCount || ARow >= FRowCount)
    throw EInvalidGridOperation(SIndexOutOfRange);
  TGridCoord New{ACol, ARow};
  bool Moves = !(New == FCurrent);
  if (Moves && !SelectCell(ACol, ARow)) return;
  TGridRect Old = Selection();
  if (Moves) {
    // The editor's text belongs to the cell it was taken from.
    if (FEditorMode && !FOptions.Contains(goAlwaysShowEditor)) HideEditor();
  }
  FCurrent = New;
  // The anchor also follows when range selection is off or rows are selected whole, so the
  // selection stays one cell or one row.
  if (MoveAnchor || !FOptions.Contains(goRangeSelect) || FOptions.Contains(goRowSelect)) FAnchor = New;
  if (Show) ClampInView(FCurrent);
  SelectionMoved(Old);
  UpdateEdit(false);
  if (Moves) Click();
}

// Scrolls the least needed to show the cell whole; with no window there is no geometry to check. A
// cell before First becomes First. Otherwise First moves on just until the cell ends inside. For
// example, with room 135, sizes 65 and First 3, index 9 gives First 8, because 64 + 65 = 129 fits
// and one more would not.
void TCustomGrid::ClampInView(const TGridCoord& Cell) {
  if (!HandleAllocated()) return;
  TGridCoord TL = FTopLeft;
  for (bool Vert : {false, true}) {
    // A selected row has no column of its own to show.
    if (!Vert && FOptions.Contains(goRowSelect)) continue;
    int Index = Vert ? Cell.Y : Cell.X;
    int& First = Vert ? TL.Y : TL.X;
    TAxis A = Axis(Vert);
    // Fixed ones are always in view.
    if (Index < A.Fixed) continue;
    if (Index < First) {
      First = Index;
      continue;
    }
    // The cell must end inside the client area: the first shown moves on until it does.
    int Room = A.ClientExtent - A.FixedBoundary();
    int Needed = std::max(0, A.Extent(Index));
    int F = Index;
    while (F > First && Needed + A.Size(F - 1) <= Room) Needed += A.Size(--F);
    // SetTopLeft below still clamps the result to MaxTopLeft.
    if (F > First) First = F;
  }
  SetTopLeft(TL.X, TL.Y);
}

// With the same selection only the current cell repaints, since its focus look may have changed.
// Otherwise both the old and the new block repaint, including cells that left the selection.
void TCustomGrid::SelectionMoved(const TGridRect& OldSel) {
  if (!HandleAllocated()) return;
  TGridRect New = Selection();
  if (OldSel == New) {
    InvalidateCell(FCurrent.X, FCurrent.Y);
    return;
  }
  InvalidateBlock(OldSel);
  InvalidateBlock(New);
}

void TCustomGrid::InvalidateBlock(const TGridRect& R) {
  TRect Box = BoxRect(R.Left, R.Top, R.Right, R.Bottom);
  // Grown by the line width so the lines around the block repaint with it.
  InflateRect(Box, FGridLineWidth, FGridLineWidth);
  if (!IsRectEmpty(Box) && ClientWidget()) ClientWidget()->update(ToQRect(Box));
}

void TCustomGrid::InvalidateCell(int ACol, int ARow) { InvalidateBlock({ACol, ARow, ACol, ARow}); }
// Repaints the column's full client height, line included; nothing when it is hidden or scrolled
// out before LeftCol.
void TCustomGrid::InvalidateCol(int ACol) {
  if (ClientWidget()) {
    TAxis H = Axis(false);
    int X = H.Start(ACol);
    if (X != INT_MIN && !H.Hidden(ACol)) ClientWidget()->update(X, 0, H.Size(ACol), GetClientRect().Height());
  }
}
void TCustomGrid::InvalidateRow(int ARow) {
  if (ClientWidget()) {
    TAxis V = Axis(true);
    int Y = V.Start(ARow);
    if (Y != INT_MIN && !V.Hidden(ARow)) ClientWidget()->update(0, Y, GetClientRect().Width(), V.Size(ARow));
  }
}

// The base leaves these notifications empty. TDrawGrid and TStringGrid override some of them to
// raise events or to move their cell data.
void TCustomGrid::TopLeftChanged() {}
void TCustomGrid::SizeChanged(int, int) {}
void TCustomGrid::ColWidthsChanged() {}
void TCustomGrid::RowHeightsChanged() {}
void TCustomGrid::ColumnMoved(int, int) {}
void TCustomGrid::RowMoved(int, int) {}

// Any index may move, fixed ones too; equal indexes change nothing. Per-column vectors move only
// if they are in use.
void TCustomGrid::MoveColumn(int FromIndex, int ToIndex) {
  if (FromIndex < 0 || ToIndex < 0 || FromIndex >= FColCount || ToIndex >= FColCount)
    throw EInvalidGridOperation(SIndexOutOfRange);
  if (FromIndex == ToIndex) return;
  auto Move = [&](auto& V) {
    if (V.empty()) return;
    auto Item = V[FromIndex];
    V.erase(V.begin() + FromIndex);
    V.insert(V.begin() + ToIndex, Item);
  };
  Move(FColWidths);
  Move(FTabStops);
  // Remaps an index to where its column went. For example, moving 2 to 5 puts column 2 at 5 and
  // shifts columns 3 to 5 back to 2 to 4, so a current column of 4 becomes 3.
  auto Follow = [&](int& X) {
    if (X == FromIndex) X = ToIndex;
    else if (FromIndex < X && X <= ToIndex) --X;
    else if (ToIndex <= X && X < FromIndex) ++X;
  };
  Follow(FCurrent.X);
  Follow(FAnchor.X);
  KeepCurrentValid();
  // ColumnMoved runs after the bookkeeping, so TStringGrid moves its cells the same way.
  ColumnMoved(FromIndex, ToIndex);
  UpdateEdit(false);
  Invalidate();
}

void TCustomGrid::MoveRow(int FromIndex, int ToIndex) {
  if (FromIndex < 0 || ToIndex < 0 || FromIndex >= FRowCount || ToIndex >= FRowCount)
    throw EInvalidGridOperation(SIndexOutOfRange);
  if (FromIndex == ToIndex) return;
  // Rows have heights but no tab stops, so only the height vector moves.
  if (!FRowHeights.empty()) {
    int H = FRowHeights[FromIndex];
    FRowHeights.erase(FRowHeights.begin() + FromIndex);
    FRowHeights.insert(FRowHeights.begin() + ToIndex, H);
  }
  auto Follow = [&](int& Y) {
    if (Y == FromIndex) Y = ToIndex;
    else if (FromIndex < Y && Y <= ToIndex) --Y;
    else if (ToIndex <= Y && Y < FromIndex) ++Y;
  };
  Follow(FCurrent.Y);
  Follow(FAnchor.Y);
  KeepCurrentValid();
  RowMoved(FromIndex, ToIndex);
  UpdateEdit(false);
  Invalidate();
}

// The column moves to the end first, so subclass data follows through ColumnMoved, and then the
// count drop trims it in SizeChanged. SetColCount keeps at least one column.
void TCustomGrid::DeleteColumn(int ACol) {
  MoveColumn(ACol, FColCount - 1);
  SetColCount(FColCount - 1);
}

void TCustomGrid::DeleteRow(int ARow) {
  MoveRow(ARow, FRowCount - 1);
  SetRowCount(FRowCount - 1);
}

// The default drag hooks start only on a non-fixed column and accept only destinations inside the
// grid. Overrides may change Origin or Destination through the references, or return false to
// refuse.
bool TCustomGrid::BeginColumnDrag(int& Origin, int&, const TPoint&) { return Origin >= FFixedCols; }
bool TCustomGrid::CheckColumnDrag(int&, int& Destination, const TPoint&) {
  return Destination >= FFixedCols && Destination < FColCount;
}
bool TCustomGrid::EndColumnDrag(int&, int&, const TPoint&) { return true; }
bool TCustomGrid::BeginRowDrag(int& Origin, int&, const TPoint&) { return Origin >= FFixedRows; }
bool TCustomGrid::CheckRowDrag(int&, int& Destination, const TPoint&) {
  return Destination >= FFixedRows && Destination < FRowCount;
}
bool TCustomGrid::EndRowDrag(int&, int&, const TPoint&) { return true; }

// --- Painting -------------------------------------------------------------------------------------

void TCustomGrid::Paint() {
  TCanvas* C = Canvas();
  // Cells first, then the inverted drag line, so the line stays on top.
  DrawCells(C);
  if (FGridState == gsColSizing || FGridState == gsRowSizing || FGridState == gsColMoving ||
      FGridState == gsRowMoving)
    DrawMoveOrSizeLine(C);
}

// Paints each shown cell that meets the clip rectangle, fixed ones included. The steps are the
// background, then DrawCell for the content, then the 3D edge and focus rectangle, then the grid
// lines after the cell. It finishes with the row focus and the blank space past the grid.
void TCustomGrid::DrawCells(TCanvas* C) {
  TRect Client = GetClientRect();
  TRect Clip = C->ClipRect();
  TAxis H = Axis(false), V = Axis(true);
  // The columns and rows that show, with where they start.
  auto Shown = [](const TAxis& A) {
    std::vector<std::pair<int, int>> List;
    int P = 0;
    for (int I = 0; I < A.Fixed; ++I) {
      if (!A.Hidden(I) && P < A.ClientExtent) List.emplace_back(I, P);
      P += A.Size(I);
    }
    for (int I = A.First; I < A.Count && P < A.ClientExtent; ++I) {
      if (!A.Hidden(I)) List.emplace_back(I, P);
      P += A.Size(I);
    }
    return std::make_pair(List, P);
  };
  auto [Cols, GridRight] = Shown(H);
  auto [Rows, GridBottom] = Shown(V);
  bool Focused = IsActiveControl();
  TGridRect Sel = Selection();
  bool RowSelect = FOptions.Contains(goRowSelect);
  bool EditorShown = FInplaceEdit && FEditorMode && FInplaceEdit->Visible();
  // On a silver background the lines turn gray, so they stay visible.
  TColor LineColor = ColorToRGB(Color()) == ColorToRGB(clSilver) ? clGray : clSilver;
  for (auto [Row, Y] : Rows) {
    int RH = V.Extent(Row);
    // Rows wholly outside the clip rectangle, lines included, are skipped.
    if (Y > Clip.Bottom || Y + RH + V.Line < Clip.Top) continue;
    for (auto [Col, X] : Cols) {
      int CW = H.Extent(Col);
      if (X > Clip.Right || X + CW + H.Line < Clip.Left) continue;
      TRect R = Rect(X, Y, X + CW, Y + RH);
      bool Fixed = Col < FFixedCols || Row < FFixedRows;
      TGridDrawState State;
      if (Fixed) {
        State.Include(gdFixed);
      } else {
        // Fixed cells are never marked selected or focused.
        if (Col >= Sel.Left && Col <= Sel.Right && Row >= Sel.Top && Row <= Sel.Bottom) State.Include(gdSelected);
        if (Focused && Col == FCurrent.X && Row == FCurrent.Y) State.Include(gdFocused);
      }
      if (FDefaultDrawing) {
        C->SetFont(Font());
        C->Brush()->SetStyle(bsSolid);
        if (Fixed) {
          C->Brush()->SetColor(FFixedColor);
        } else if (State.Contains(gdSelected) &&
                   (!State.Contains(gdFocused) || FOptions.Contains(goDrawFocusSelected) || RowSelect)) {
          C->Brush()->SetColor(clHighlight);
          C->Font()->SetColor(clHighlightText);
        } else {
          C->Brush()->SetColor(Color());
        }
        C->FillRect(R);
      }
      // Called for every shown cell whether or not default drawing is on; subclasses paint the
      // content here.
      DrawCell(Col, Row, R, State);
      if (FDefaultDrawing) {
        // The raised edge appears only on 3D grids that draw both kinds of fixed line.
        if (Fixed && FCtl3D && FOptions.Contains(goFixedVertLine) && FOptions.Contains(goFixedHorzLine)) {
          TRect E = R;
          DrawEdge(C, E, BDR_RAISEDINNER, BF_RECT);
        }
        // No cell focus rectangle with row selection, which gets one across the row below, nor
        // where an editor covers or will cover the cell.
        if (State.Contains(gdFocused) && !RowSelect && !EditorShown &&
            !(FOptions.Contains(goEditing) && FOptions.Contains(goAlwaysShowEditor))) {
          C->Brush()->SetStyle(bsSolid);
          C->DrawFocusRect(R);
        }
      }
      // The grid lines after the cell: black between fixed cells, silver between the others.
      C->Brush()->SetStyle(bsSolid);
      // A line that is not drawn still fills its room with the cell colour, so nothing stale shows
      // through. The vertical line reaches V.Line further down to cover the crossing corner.
      if (H.Line > 0) {
        bool Drawn = FOptions.Contains(Fixed ? goFixedVertLine : goVertLine);
        C->Brush()->SetColor(Drawn ? (Fixed ? clBlack : LineColor) : (Fixed ? FFixedColor : Color()));
        C->FillRect(Rect(R.Right, R.Top, R.Right + H.Line, R.Bottom + V.Line));
      }
      if (V.Line > 0) {
        bool Drawn = FOptions.Contains(Fixed ? goFixedHorzLine : goHorzLine);
        C->Brush()->SetColor(Drawn ? (Fixed ? clBlack : LineColor) : (Fixed ? FFixedColor : Color()));
        C->FillRect(Rect(R.Left, R.Bottom, R.Right, R.Bottom + V.Line));
      }
    }
  }
  // The focus rectangle of a selected row runs over its non-fixed cells.
  if (FDefaultDrawing && Focused && RowSelect) {
    TRect R = BoxRect(FFixedCols, FCurrent.Y, FColCount - 1, FCurrent.Y);
    if (!IsRectEmpty(R)) C->DrawFocusRect(R);
  }
  // Beyond the last column and row: the grid's colour.
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color());
  // Right of the grid at full height, then below it only up to GridRight, so no area is filled
  // twice.
  if (GridRight < Client.Right) C->FillRect(Rect(GridRight, 0, Client.Right, Client.Bottom));
  if (GridBottom < Client.Bottom) C->FillRect(Rect(0, GridBottom, std::min(GridRight, Client.Right), Client.Bottom));
}

// The pen mode is not-of-screen, so the line shows on any colour; TFinally puts copy mode back
// even if drawing throws.
void TCustomGrid::DrawMoveOrSizeLine(TCanvas* C) {
  TRect Client = GetClientRect();
  C->Pen()->SetMode(pmNot);
  C->Pen()->SetWidth(1);
  C->Pen()->SetStyle(psSolid);
  TFinally Done([C] { C->Pen()->SetMode(pmCopy); });
  if (FGridState == gsColSizing) {
    // FDragPos is where MouseMove placed the dragged line.
    C->MoveTo(FDragPos, 0);
    C->LineTo(FDragPos, Client.Bottom);
  } else if (FGridState == gsRowSizing) {
    C->MoveTo(0, FDragPos);
    C->LineTo(Client.Right, FDragPos);
  } else if (FMoveTo >= 0) {
    // Where the moved column or row would go: a bar at that edge.
    bool Vert = FGridState == gsRowMoving;
    TAxis A = Axis(Vert);
    int P = A.Start(FMoveTo);
    if (P == INT_MIN) return;
    // Moving forward marks the far edge of the destination, and moving back its near edge. For
    // example, dragging column 2 to 5 draws the bar after column 5.
    if (FMoveTo > FDragIndex) P += A.Size(FMoveTo);
    // Three lines side by side make the bar 3 pixels wide.
    for (int D = -1; D <= 1; ++D) {
      if (Vert) {
        C->MoveTo(0, P + D);
        C->LineTo(Client.Right, P + D);
      } else {
        C->MoveTo(P + D, 0);
        C->LineTo(P + D, Client.Bottom);
      }
    }
  }
}

// --- The window: border, scroll bars, client area -------------------------------------------

// The grid's window: a frame that draws the border and holds the scroll
// bars, around the client widget that paints the cells and takes the mouse.
QWidget* TCustomGrid::NewWidget(QWidget* ParentWidget) {
  auto* Frame = new TFrameWidget(this, ParentWidget);
  // The frame hands its canvas to WM_NCPAINT in WParam, which is where WMNCPaint reads it.
  Frame->PaintFrame = [this](TCanvas* C) { Perform(WM_NCPAINT, reinterpret_cast<intptr_t>(C)); };
  auto* Inner = new TControlWidget(this, Frame);
  // Focus given to the frame passes to the client widget.
  Frame->setFocusProxy(Inner);
  Inner->setFocusPolicy(Qt::NoFocus);
  SetClientWidget(Inner);
  return Frame;
}

void TCustomGrid::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // A 3D single border uses the client edge and a flat one WS_BORDER. The scroll bar styles give
  // only what ScrollBars allows; UpdateScrollBars later drops the ones not needed.
  if (FBorderStyle == bsSingle) {
    if (FCtl3D) Params.ExStyle |= WS_EX_CLIENTEDGE;
    else Params.Style |= WS_BORDER;
  }
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
}

void TCustomGrid::CreateWindowHandle(const TCreateParams& Params) {
  // The non-client code reads these copies, not the params.
  FWindowStyle = Params.Style;
  FWindowExStyle = Params.ExStyle;
  inherited::CreateWindowHandle(Params);
  // Scroll bars need the window, so they are sized only once it exists.
  UpdateScrollBars();
  if (FOptions.Contains(goEditing) && FOptions.Contains(goAlwaysShowEditor)) FEditorMode = true;
}

// The frame deletes its child scroll bars, so they are detached and forgotten before it goes. The
// cleared style and area send ClientAreaInWindow back to its estimate.
void TCustomGrid::DestroyWindowHandle() {
  for (QScrollBar*& S : FScrollBarWidgets) {
    if (S) static_cast<TGridScrollBar*>(S)->Detach();
    S = nullptr;  // it goes with the frame
  }
  inherited::DestroyWindowHandle();
  FWindowStyle = FWindowExStyle = 0;
  FClientArea = TRect{};
}

void TCustomGrid::UpdateWidgetState() {
  inherited::UpdateWidgetState();
  UpdateNonClient();
}

// With a window, this is the area worked out by UpdateNonClient.
TRect TCustomGrid::ClientAreaInWindow() const {
  if (HandleAllocated()) return FClientArea;
  // Without a window: inside the border the style would give.
  int B = FBorderStyle == bsSingle ? (FCtl3D ? 2 : 1) : 0;
  return Rect(B, B, std::max(B, Width() - B), std::max(B, Height() - B));
}

TRect TCustomGrid::GetClientRect() const {
  TRect A = ClientAreaInWindow();
  return Rect(0, 0, A.Width(), A.Height());
}

// Screen coordinates of the client area: the window's origin moved by the border and frame offset.
TPoint TCustomGrid::ClientOrigin() const {
  TPoint P = TControl::ClientOrigin();
  TRect A = ClientAreaInWindow();
  return {P.X + A.Left, P.Y + A.Top};
}

// Lays out the frame. WM_NCCALCSIZE gives the client rectangle and may change the style, which is
// kept. The inner widget is placed there, and the scroll bars are created the first time they are
// wanted and placed just right of or below the area.
void TCustomGrid::UpdateNonClient() {
  QWidget* Frame = Widget();
  if (!Frame) return;
  TRect Whole = Rect(0, 0, Width(), Height());
  TNCCalcSizeParams P{Whole, FWindowStyle, FWindowExStyle};
  Perform(WM_NCCALCSIZE, 0, reinterpret_cast<intptr_t>(&P));
  FWindowStyle = P.Style;
  FWindowExStyle = P.ExStyle;
  TRect A = P.Rect;
  // Clamped into the window, so a window smaller than its borders gets an empty area, not an
  // inverted one.
  A.Left = std::clamp(A.Left, 0, Whole.Right);
  A.Top = std::clamp(A.Top, 0, Whole.Bottom);
  A.Right = std::clamp(A.Right, A.Left, Whole.Right);
  A.Bottom = std::clamp(A.Bottom, A.Top, Whole.Bottom);
  FClientArea = A;
  if (QWidget* Inner = ClientWidget(); Inner && Inner != Frame) {
    Inner->setGeometry(ToQRect(A));
    Inner->show();
  }
  for (int Bar : {SB_HORZ, SB_VERT}) {
    bool Wanted = FWindowStyle & (Bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL);
    auto* S = static_cast<TGridScrollBar*>(FScrollBarWidgets[Bar]);
    if (!Wanted) {
      if (S) S->hide();
      continue;
    }
    if (!S) {
      S = new TGridScrollBar(this, Bar, Frame);
      FScrollBarWidgets[Bar] = S;
      S->Apply(FScrollInfo[Bar]);
    }
    if (Bar == SB_VERT)
      S->setGeometry(A.Right, A.Top, GridScrollBarSize, A.Height());
    else
      S->setGeometry(A.Left, A.Bottom, A.Width(), GridScrollBarSize);
    S->show();
  }
  Frame->update();
}

void TCustomGrid::WMNCCalcSize(TMessage& Message) {
  auto* P = reinterpret_cast<TNCCalcSizeParams*>(Message.LParam);
  if (!P) return;
  // Shrinks the whole rectangle by the border, 2 for the client edge or 1 for WS_BORDER, then
  // removes each bar's strip on the right and at the bottom.
  int B = (P->ExStyle & WS_EX_CLIENTEDGE) ? 2 : (P->Style & WS_BORDER) ? 1 : 0;
  InflateRect(P->Rect, -B, -B);
  if (P->Style & WS_VSCROLL) P->Rect.Right -= GridScrollBarSize;
  if (P->Style & WS_HSCROLL) P->Rect.Bottom -= GridScrollBarSize;
}

// Draws the border over the whole window, and fills the corner square between two bars with button
// face.
void TCustomGrid::WMNCPaint(TMessage& Message) {
  auto* DC = reinterpret_cast<TCanvas*>(Message.WParam);
  if (!DC) return;
  TRect R = Rect(0, 0, Width(), Height());
  if (FWindowExStyle & WS_EX_CLIENTEDGE) {
    DrawEdge(DC, R, EDGE_SUNKEN, BF_RECT);
  } else if (FWindowStyle & WS_BORDER) {
    DC->Brush()->SetStyle(bsSolid);
    DC->Brush()->SetColor(clWindowFrame);
    DC->FrameRect(R);
  }
  if ((FWindowStyle & WS_HSCROLL) && (FWindowStyle & WS_VSCROLL)) {
    DC->Brush()->SetStyle(bsSolid);
    DC->Brush()->SetColor(clBtnFace);
    DC->FillRect(Bounds(FClientArea.Right, FClientArea.Bottom, GridScrollBarSize, GridScrollBarSize));
  }
}

// Only the fields flagged in Mask change, and Max never falls below Min. Pos is always re-clamped
// to the last thumb position, and the clamped value is returned. For example, Min 1, Max 20, Page
// 5 and Pos 30 give 16.
int TCustomGrid::SetScrollInfo(int Bar, const TScrollInfo& Info) {
  if (Bar != SB_HORZ && Bar != SB_VERT) return 0;
  TScrollInfo& S = FScrollInfo[Bar];
  if (Info.Mask & SIF_RANGE) {
    S.Min = Info.Min;
    S.Max = std::max(Info.Min, Info.Max);
  }
  if (Info.Mask & SIF_PAGE) S.Page = Info.Page;
  if (Info.Mask & SIF_POS) S.Pos = Info.Pos;
  int Last = S.Page > 0 ? S.Max - static_cast<int>(S.Page) + 1 : S.Max;
  S.Pos = std::clamp(S.Pos, S.Min, std::max(S.Min, Last));
  if (auto* W = static_cast<TGridScrollBar*>(FScrollBarWidgets[Bar])) W->Apply(S);
  return S.Pos;
}

void TCustomGrid::GetScrollInfo(int Bar, TScrollInfo& Info) const {
  if (Bar != SB_HORZ && Bar != SB_VERT) return;
  const TScrollInfo& S = FScrollInfo[Bar];
  Info.Min = S.Min;
  Info.Max = S.Max;
  Info.Page = S.Page;
  Info.Pos = S.Pos;
  QScrollBar* W = FScrollBarWidgets[Bar];
  // While the thumb is held, TrackPos is the live drag position; otherwise it equals Pos.
  Info.TrackPos = W && W->isSliderDown() ? W->sliderPosition() : S.Pos;
}

// Shows the scroll bars the grid needs (within ScrollBars) with their
// ranges: a bar whose cells all fit goes; the client area and so the need
// may change with it, so this settles in a few rounds.
void TCustomGrid::UpdateScrollBars() {
  // WM_SIZE below leads through WMSize back here, so the flag stops re-entry; TFinally clears it
  // on every exit.
  if (!HandleAllocated() || FUpdatingScrollBars) return;
  FUpdatingScrollBars = true;
  TFinally Done([this] { FUpdatingScrollBars = false; });
  // A new horizontal bar shortens the client area, which can make a vertical bar necessary and in
  // turn change the width. The loop stops as soon as a round leaves the size unchanged, and after
  // three rounds at most.
  for (int Round = 0; Round < 3; ++Round) {
    KeepCurrentValid();
    bool NeedH = (FScrollBars == ssHorizontal || FScrollBars == ssBoth) && NeedsScrollBar(false);
    bool NeedV = (FScrollBars == ssVertical || FScrollBars == ssBoth) && NeedsScrollBar(true);
    unsigned Style = (FWindowStyle & ~(WS_HSCROLL | WS_VSCROLL)) | (NeedH ? WS_HSCROLL : 0) | (NeedV ? WS_VSCROLL : 0);
    TRect Before = FClientArea;
    FWindowStyle = Style;
    UpdateNonClient();
    bool Resized = Before.Width() != FClientArea.Width() || Before.Height() != FClientArea.Height();
    if (Resized) {
      TRect C = GetClientRect();
      // Subclasses and WMSize hear of the new client size as an ordinary resize.
      Perform(WM_SIZE, SIZE_RESTORED, MakeLParam(C.Width(), C.Height()));
    }
    if (!Resized) break;
  }
  for (bool Vert : {false, true}) {
    TScrollInfo I;
    I.Mask = SIF_RANGE | SIF_PAGE | SIF_POS;
    GetScrollRange(Vert, I);
    SetScrollInfo(Vert ? SB_VERT : SB_HORZ, I);
  }
}

// A bar is needed only when some column or row can scroll, that is when the furthest first index
// lies past the fixed part.
bool TCustomGrid::NeedsScrollBar(bool Vert) { return MaxTopLeft(Vert) > (Vert ? FFixedRows : FFixedCols); }

// The thumb's page is the count of whole shown columns or rows, so the last thumb position, Max -
// Page + 1, equals MaxTopLeft. For example, 1 fixed row, MaxTopLeft 8 and page 2 give Min 1, Max
// 9, and a thumb from 1 to 8.
void TCustomGrid::GetScrollRange(bool Vert, TScrollInfo& Info) {
  int Page = std::max(1, Vert ? VisibleRowCount() : VisibleColCount());
  Info.Min = Vert ? FFixedRows : FFixedCols;
  Info.Max = MaxTopLeft(Vert) + Page - 1;
  Info.Page = Page;
  Info.Pos = Vert ? FTopLeft.Y : FTopLeft.X;
}

void TCustomGrid::ScrollBarUsed(int Bar, int Code, int Pos) {
  // Code and position are packed into WParam and sent through Perform, so an overridden WndProc
  // sees bar use like any other message.
  Perform(Bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MakeWParam(Code, Pos), 0);
}

// Each code moves LeftCol, and SetLeftCol clamps the result. A page is the whole-column count. A
// drag scrolls live only with goThumbTracking, but the release always lands. SB_ENDSCROLL and
// unknown codes do nothing.
void TCustomGrid::WMHScroll(TMessage& Message) {
  int Code = LoWord(Message.WParam);
  TScrollInfo I;
  GetScrollInfo(SB_HORZ, I);
  int Page = std::max(1, VisibleColCount());
  switch (Code) {
    case SB_LINELEFT: SetLeftCol(LeftCol() - 1); break;
    case SB_LINERIGHT: SetLeftCol(LeftCol() + 1); break;
    case SB_PAGELEFT: SetLeftCol(LeftCol() - Page); break;
    case SB_PAGERIGHT: SetLeftCol(LeftCol() + Page); break;
    case SB_THUMBTRACK:
      if (FOptions.Contains(goThumbTracking)) SetLeftCol(I.TrackPos);
      break;
    case SB_THUMBPOSITION: SetLeftCol(I.TrackPos); break;
    case SB_LEFT: SetLeftCol(FFixedCols); break;
    case SB_RIGHT: SetLeftCol(MaxTopLeft(false)); break;
    default: break;
  }
}

// As WMHScroll, for the rows.
void TCustomGrid::WMVScroll(TMessage& Message) {
  int Code = LoWord(Message.WParam);
  TScrollInfo I;
  GetScrollInfo(SB_VERT, I);
  int Page = std::max(1, VisibleRowCount());
  switch (Code) {
    case SB_LINEUP: SetTopRow(TopRow() - 1); break;
    case SB_LINEDOWN: SetTopRow(TopRow() + 1); break;
    case SB_PAGEUP: SetTopRow(TopRow() - Page); break;
    case SB_PAGEDOWN: SetTopRow(TopRow() + Page); break;
    case SB_THUMBTRACK:
      if (FOptions.Contains(goThumbTracking)) SetTopRow(I.TrackPos);
      break;
    case SB_THUMBPOSITION: SetTopRow(I.TrackPos); break;
    case SB_TOP: SetTopRow(FFixedRows); break;
    case SB_BOTTOM: SetTopRow(MaxTopLeft(true)); break;
    default: break;
  }
}

// The non-client and scroll messages are handled here and not passed on.
void TCustomGrid::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCCALCSIZE: WMNCCalcSize(Message); return;
    case WM_NCPAINT: WMNCPaint(Message); return;
    case WM_HSCROLL: WMHScroll(Message); return;
    case WM_VSCROLL: WMVScroll(Message); return;
    default: break;
  }
  inherited::WndProc(Message);
}

// The bookkeeping comes first, so handlers of the resize see a settled grid.
void TCustomGrid::WMSize(TMessage& Message) {
  KeepCurrentValid();
  UpdateScrollBars();
  UpdateEdit(false);
  Invalidate();
  inherited::WMSize(Message);
}


// --- Keys -------------------------------------------------------------------------------------

bool TCustomGrid::CanGridAcceptKey(uint16_t, TShiftState) { return true; }

// The grid always wants the arrow keys. With rows selected it takes neither Tab nor typing, so
// those keep their dialog meaning.
void TCustomGrid::WMGetDlgCode(TMessage& Message) {
  Message.Result = DLGC_WANTARROWS;
  if (FOptions.Contains(goRowSelect)) return;
  if (FOptions.Contains(goTabs)) Message.Result |= DLGC_WANTTAB;
  if (FOptions.Contains(goEditing)) Message.Result |= DLGC_WANTCHARS;
}

// The inherited handler runs first and may consume the key by zeroing it. Pressed keeps the
// original key for the Tab check after Key is cleared. Moves are built on a copy of the current
// cell and of the top-left cell, then applied once at the end.
void TCustomGrid::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  if (Key == 0) return;
  const uint16_t Pressed = Key;
  if (!CanGridAcceptKey(Key, Shift)) {
    Key = 0;
    return;
  }
  bool Ctrl = Shift.Contains(ssCtrl);
  bool RowSelect = FOptions.Contains(goRowSelect);
  TGridCoord New = FCurrent;
  TGridCoord TL = FTopLeft;
  int Page = std::max(1, VisibleRowCount());
  bool Move = true;
  // The next shown (not hidden) column from C in direction D, staying put at the end.
  auto Step = [this](int C, int D, bool Vert) {
    TAxis A = Axis(Vert);
    for (int I = C + D; I >= A.Fixed && I < A.Count; I += D)
      if (!A.Hidden(I)) return I;
    return C;
  };
  switch (Key) {
    case VK_UP: New.Y = Step(New.Y, -1, true); break;
    case VK_DOWN: New.Y = Step(New.Y, 1, true); break;
    case VK_LEFT:
      // With rows selected, Left and Right scroll the columns instead of moving the cell.
      if (RowSelect) TL.X = Step(TL.X, -1, false), Move = false;
      else New.X = Ctrl ? FFixedCols : Step(New.X, -1, false);
      break;
    case VK_RIGHT:
      if (RowSelect) TL.X = Step(TL.X, 1, false), Move = false;
      else New.X = Ctrl ? FColCount - 1 : Step(New.X, 1, false);
      break;
    case VK_PRIOR:
      // Ctrl+PgUp goes to the top row shown. Plain PgUp moves both the cell and the view back one
      // page of whole rows.
      if (Ctrl) {
        New.Y = FTopLeft.Y;
      } else {
        New.Y = std::max(FFixedRows, New.Y - Page);
        TL.Y = std::max(FFixedRows, TL.Y - Page);
      }
      break;
    case VK_NEXT:
      if (Ctrl) {
        New.Y = std::max(FTopLeft.Y, LastVisible(true, true));
      } else {
        New.Y = std::min(FRowCount - 1, New.Y + Page);
        // Left unclamped here; SetTopLeft clamps it to MaxTopLeft.
        TL.Y = TL.Y + Page;
      }
      break;
    case VK_HOME:
      // Home goes to the first non-fixed column; with Ctrl, or with rows selected, it goes to the
      // first row.
      if (Ctrl || RowSelect) New.Y = FFixedRows;
      if (!RowSelect) New.X = FFixedCols;
      break;
    case VK_END:
      if (Ctrl || RowSelect) New.Y = FRowCount - 1;
      if (!RowSelect) New.X = FColCount - 1;
      break;
    case VK_TAB:
      if (!FOptions.Contains(goTabs) || Shift.Contains(ssAlt)) return;
      {
        // The next column that stops Tab, on to the next row after the last.
        bool Back = Shift.Contains(ssShift);
        TGridCoord C = FCurrent;
        // Two rounds of the columns end the search, so a row with no stop cannot loop forever. The
        // search also stops at the first or last row.
        for (int N = 0; N < FColCount * 2; ++N) {
          C.X += Back ? -1 : 1;
          if (C.X >= FColCount) {
            if (C.Y + 1 >= FRowCount) break;
            C.X = FFixedCols;
            ++C.Y;
          } else if (C.X < FFixedCols) {
            if (C.Y - 1 < FFixedRows) break;
            C.X = FColCount - 1;
            --C.Y;
          }
          // Columns that stop Tab and are not hidden qualify.
          if (TabStops(C.X) && ColWidths(C.X) >= 0) {
            New = C;
            break;
          }
        }
      }
      break;
    case VK_F2:
      if (FOptions.Contains(goEditing)) SetEditorMode(!FEditorMode);
      Key = 0;
      return;
    case VK_ESCAPE:
      // Esc only does something while the editor shows; otherwise the key is left alone.
      if (FEditorMode && FInplaceEdit && FInplaceEdit->Visible()) {
        // The cell gets back the text it had when the editor took it.
        FInplaceEdit->SetText(FInplaceEdit->OriginalText());
        FInplaceEdit->SelectAll();
        SetEditorMode(false);
        Key = 0;
      }
      return;
    default: return;
  }
  Key = 0;
  // Results are kept inside the non-fixed part before anything moves.
  New.X = std::clamp(New.X, FFixedCols, FColCount - 1);
  New.Y = std::clamp(New.Y, FFixedRows, FRowCount - 1);
  if (!(TL == FTopLeft)) SetTopLeft(TL.X, TL.Y);
  if (Move) {
    // Shift extends a range selection, except with Tab, where Shift means backwards.
    bool Extend = Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect) && Pressed != VK_TAB;
    MoveColRow(New.X, New.Y, !Extend, true);
  }
}

// Enter toggles the editor unless it always shows. A printable character typed on the grid opens
// the editor and passes the character on. Row selection or no editing leaves keys alone.
void TCustomGrid::KeyPress(char& Key) {
  inherited::KeyPress(Key);
  if (Key == 0 || !FOptions.Contains(goEditing) || FOptions.Contains(goRowSelect)) return;
  if (Key == '\r') {
    // Enter opens and closes the editor.
    if (!FOptions.Contains(goAlwaysShowEditor)) SetEditorMode(!FEditorMode);
    Key = 0;
    return;
  }
  // Control characters and typing already going to a focused editor are left out.
  if (static_cast<unsigned char>(Key) >= 32 && !(FEditorMode && FInplaceEdit && FInplaceEdit->Focused()) &&
      CanEditAcceptKey(Key)) {
    ShowEditorChar(Key);
    Key = 0;
  }
}

// The editor passes keys it does not keep to the grid's own handlers.
void TCustomGrid::EditorKeyDown(uint16_t& Key, TShiftState Shift) { KeyDown(Key, Shift); }
void TCustomGrid::EditorKeyPress(char& Key) { KeyPress(Key); }

// --- Mouse ---------------------------------------------------------------------------------------------

bool TCustomGrid::SizingAt(int X, int Y, bool& Vert, int& Index, int& LineStart) const {
  TAxis H = Axis(false), V = Axis(true);
  auto Near = [](const TAxis& A, int P, int& Found, int& Edge) {
    // The grid line (after a shown column or row) nearest to P within reach.
    auto Check = [&](int I, int Start) {
      int E = Start + A.Extent(I);
      if (P >= E - SizingSlack && P <= E + A.Line + SizingSlack) {
        Found = I;
        Edge = E;
      }
    };
    int Pos = 0;
    Found = -1;
    for (int I = 0; I < A.Fixed; ++I) {
      if (!A.Hidden(I)) Check(I, Pos);
      Pos += A.Size(I);
    }
    for (int I = A.First; I < A.Count && Pos < A.ClientExtent; ++I) {
      if (!A.Hidden(I)) Check(I, Pos);
      Pos += A.Size(I);
    }
    return Found >= 0;
  };
  if (FOptions.Contains(goColSizing) && Y >= 0 && Y < V.FixedBoundary() && Near(H, X, Index, LineStart)) {
    Vert = false;
    return true;
  }
  if (FOptions.Contains(goRowSizing) && X >= 0 && X < H.FixedBoundary() && Near(V, Y, Index, LineStart)) {
    Vert = true;
    return true;
  }
  return false;
}

bool TCustomGrid::Sizing(int X, int Y) {
  bool Vert;
  int Index, Edge;
  return SizingAt(X, Y, Vert, Index, Edge);
}

// The cell for a drag at (X, Y): outside the cells the nearest non-fixed one shown.
TGridCoord TCustomGrid::CellAt(int X, int Y, bool Clamp) const {
  TGridCoord C{Axis(false).At(X), Axis(true).At(Y)};
  if (!Clamp) return C;
  for (bool Vert : {false, true}) {
    int& I = Vert ? C.Y : C.X;
    int P = Vert ? Y : X;
    TAxis A = Axis(Vert);
    if (I < A.Fixed) I = P < A.FixedBoundary() ? std::max(A.Fixed, A.First - 1) : LastVisible(Vert, false);
    I = std::clamp(I, A.Fixed, A.Count - 1);
  }
  return C;
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The inherited handler, and with it OnMouseDown, runs on every return path.
  TFinally Fire([&] { inherited::MouseDown(Button, Shift, X, Y); });
  // Focus is recorded before the press takes it, so a first click focuses the grid and only a
  // later one opens the editor.
  FHadFocus = IsActiveControl();
  if (CanFocus() && !IsActiveControl()) SetFocus();
  if (Button != mbLeft || Shift.Contains(ssDouble)) return;
  FLastMouse = {X, Y};
  bool Vert;
  int Index, Edge;
  if (SizingAt(X, Y, Vert, Index, Edge)) {
    FGridState = Vert ? gsRowSizing : gsColSizing;
    FDragIndex = Index;
    // The offset keeps the line where it was grabbed. For example, an edge at 129 grabbed at 127
    // gives 2, so the mouse at 150 puts the line at 152.
    FDragStart = Edge - (Vert ? Y : X);  // keeps the line where it was taken
    FDragPos = Edge;
    InvalidateGrid();
    return;
  }
  TGridCoord Cell = MouseCoord(X, Y);
  if (Cell.X < 0 || Cell.Y < 0) return;
  TPoint P{X, Y};
  // A press on a fixed-row header over a non-fixed column starts a column move, if the options
  // allow it and BeginColumnDrag agrees.
  if (Cell.Y < FFixedRows && Cell.X >= FFixedCols && FOptions.Contains(goColMoving)) {
    int Origin = Cell.X, Destination = Cell.X;
    if (BeginColumnDrag(Origin, Destination, P)) {
      FGridState = gsColMoving;
      FDragIndex = Origin;
      FMoveTo = Destination;
      InvalidateGrid();
    }
    return;
  }
  if (Cell.X < FFixedCols && Cell.Y >= FFixedRows && FOptions.Contains(goRowMoving)) {
    int Origin = Cell.Y, Destination = Cell.Y;
    if (BeginRowDrag(Origin, Destination, P)) {
      FGridState = gsRowMoving;
      FDragIndex = Origin;
      FMoveTo = Destination;
      InvalidateGrid();
    }
    return;
  }
  // Other presses on fixed cells do nothing.
  if (Cell.X < FFixedCols || Cell.Y < FFixedRows) return;
  if (FOptions.Contains(goEditing) && Cell == FCurrent && FHadFocus && !Shift.Contains(ssShift)) {
    // A press on the current cell of a focused grid opens the editor.
    ShowEditor();
    return;
  }
  // Shift with range selection keeps the anchor; every other press moves it too.
  bool Extend = Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect);
  MoveColRow(Cell.X, Cell.Y, !Extend, true);
  // From now on MouseMove drags the selection.
  FGridState = gsSelecting;
}

void TCustomGrid::MouseMove(TShiftState Shift, int X, int Y) {
  TFinally Fire([&] { inherited::MouseMove(Shift, X, Y); });
  FLastMouse = {X, Y};
  TRect Client = GetClientRect();
  switch (FGridState) {
    // Outside the client area the timer scrolls. Inside, the nearest valid cell becomes current,
    // and with range selection the anchor stays where the drag began.
    case gsSelecting: {
      if (!PtInRect(Client, {X, Y})) {
        StartTimedScroll();
        return;
      }
      TGridCoord Cell = CellAt(X, Y, true);
      if (!(Cell == FCurrent)) MoveColRow(Cell.X, Cell.Y, !FOptions.Contains(goRangeSelect), true);
      return;
    }
    case gsColSizing:
    case gsRowSizing: {
      bool Vert = FGridState == gsRowSizing;
      TAxis A = Axis(Vert);
      int Start = A.Start(FDragIndex);
      // The line stays right of (below) the column's (row's) start.
      FDragPos = std::max(Start == INT_MIN ? 0 : Start, (Vert ? Y : X) + FDragStart);
      InvalidateGrid();
      return;
    }
    case gsColMoving:
    case gsRowMoving: {
      bool Vert = FGridState == gsRowMoving;
      TGridCoord Cell = CellAt(X, Y, true);
      int Origin = FDragIndex, Destination = Vert ? Cell.Y : Cell.X;
      // The destination is taken only if CheckColumnDrag or CheckRowDrag accepts it, and the hook
      // may adjust it.
      if (Vert ? CheckRowDrag(Origin, Destination, {X, Y}) : CheckColumnDrag(Origin, Destination, {X, Y})) {
        if (Destination != FMoveTo) {
          FMoveTo = Destination;
          InvalidateGrid();
        }
      }
      if (!PtInRect(Client, {X, Y})) StartTimedScroll();
      return;
    }
    default: break;
  }
  // The cursor tells where a drag would size a column or row.
  if (QWidget* W = ClientWidget()) {
    bool Vert;
    int Index, Edge;
    if (SizingAt(X, Y, Vert, Index, Edge))
      W->setCursor(CursorOf(Vert ? crVSplit : crHSplit));
    else
      W->unsetCursor();
  }
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TFinally Fire([&] { inherited::MouseUp(Button, Shift, X, Y); });
  if (Button != mbLeft) return;
  TGridState State = FGridState;
  // The state is reset first, so the repaints below no longer draw the drag line. Only a left
  // button release ends a drag.
  FGridState = gsNormal;
  if (FScrollTimer) FScrollTimer->SetEnabled(false);
  switch (State) {
    case gsColSizing:
    case gsRowSizing: {
      bool Vert = State == gsRowSizing;
      // The start is read again, since the grid may have scrolled during the drag. A column
      // scrolled out keeps its size.
      int Start = Axis(Vert).Start(FDragIndex);
      InvalidateGrid();
      if (Start != INT_MIN) {
        int Size = std::max(0, FDragPos - Start);
        if (Vert) SetRowHeights(FDragIndex, Size);
        else SetColWidths(FDragIndex, Size);
      }
      break;
    }
    case gsColMoving:
    case gsRowMoving: {
      bool Vert = State == gsRowMoving;
      int Origin = FDragIndex, Destination = FMoveTo;
      // Cleared before the hooks run, so the bar disappears even if they throw.
      FMoveTo = -1;
      InvalidateGrid();
      if (Destination < 0) break;
      if (Vert ? EndRowDrag(Origin, Destination, {X, Y}) : EndColumnDrag(Origin, Destination, {X, Y})) {
        // An accepted move to the same place changes nothing.
        if (Origin != Destination) {
          if (Vert) MoveRow(Origin, Destination);
          else MoveColumn(Origin, Destination);
        }
      }
      break;
    }
    default: break;
  }
}

void TCustomGrid::DblClick() {
  inherited::DblClick();
  // The position comes from the last press or move, since the double click itself brings none.
  TGridCoord Cell = MouseCoord(FLastMouse.X, FLastMouse.Y);
  if (FOptions.Contains(goEditing) && Cell == FCurrent) ShowEditor();
}

bool TCustomGrid::DoMouseWheelDown(TShiftState Shift, const TPoint& MousePos) {
  // If the inherited handling does not take the turn, the current cell moves one row, keeping
  // within the grid. The turn is always reported as handled.
  if (inherited::DoMouseWheelDown(Shift, MousePos)) return true;
  if (FCurrent.Y < FRowCount - 1) MoveColRow(FCurrent.X, FCurrent.Y + 1, true, true);
  return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState Shift, const TPoint& MousePos) {
  if (inherited::DoMouseWheelUp(Shift, MousePos)) return true;
  if (FCurrent.Y > FFixedRows) MoveColRow(FCurrent.X, FCurrent.Y - 1, true, true);
  return true;
}

void TCustomGrid::StartTimedScroll() {
  // Made on the first drag that needs it and owned by the grid; it ticks every 60 ms.
  if (!FScrollTimer) {
    FScrollTimer = std::make_unique<TTimer>(nullptr);
    FScrollTimer->SetInterval(60);
    FScrollTimer->OnTimer = [this](TObject*) { TimedScroll(); };
  }
  FScrollTimer->SetEnabled(true);
}

// While a drag holds the mouse beyond the client area, the grid scrolls
// towards it one column or row a tick, and the selection follows.
void TCustomGrid::TimedScroll() {
  TRect Client = GetClientRect();
  // Stops when the drag is over or the mouse is back inside.
  if (FGridState == gsNormal || PtInRect(Client, FLastMouse)) {
    FScrollTimer->SetEnabled(false);
    return;
  }
  TGridCoord TL = FTopLeft;
  // One column or row per tick in each direction the mouse is beyond.
  if (FLastMouse.X < 0) --TL.X;
  else if (FLastMouse.X >= Client.Right) ++TL.X;
  if (FLastMouse.Y < 0) --TL.Y;
  else if (FLastMouse.Y >= Client.Bottom) ++TL.Y;
  SetTopLeft(TL.X, TL.Y);
  if (FGridState == gsSelecting) {
    // While selecting, the cell under the edge nearest the mouse becomes current. Beyond the right
    // or bottom edge it is at least the last partly shown one, so the selection reaches the newly
    // scrolled-in cells.
    TGridCoord Cell = CellAt(std::clamp(FLastMouse.X, 0, Client.Right - 1), std::clamp(FLastMouse.Y, 0, Client.Bottom - 1),
                             true);
    if (FLastMouse.X >= Client.Right) Cell.X = std::max(Cell.X, LastVisible(false, false));
    if (FLastMouse.Y >= Client.Bottom) Cell.Y = std::max(Cell.Y, LastVisible(true, false));
    Cell.X = std::clamp(Cell.X, FFixedCols, FColCount - 1);
    Cell.Y = std::clamp(Cell.Y, FFixedRows, FRowCount - 1);
    if (!(Cell == FCurrent)) MoveColRow(Cell.X, Cell.Y, !FOptions.Contains(goRangeSelect), true);
  }
}

// Drops a drag without applying the size or the move.
void TCustomGrid::CancelMouseMode() {
  if (FGridState != gsNormal) {
    FGridState = gsNormal;
    FMoveTo = -1;
    InvalidateGrid();
  }
  if (FScrollTimer) FScrollTimer->SetEnabled(false);
}

void TCustomGrid::CMCancelMode(TMessage& Message) {
  inherited::CMCancelMode(Message);
  CancelMouseMode();
}

void TCustomGrid::WMCancelMode(TMessage& Message) {
  inherited::WMCancelMode(Message);
  // The capture went to another control; a release of the grid's own ends the drag in MouseUp.
  if (GetCaptureControl()) CancelMouseMode();
}

// --- Focus ------------------------------------------------------------------------------------------------

bool TCustomGrid::IsActiveControl() const {
  // The editor's focus counts as the grid's, so the focused cell keeps its look while the user
  // types.
  return Focused() || (FInplaceEdit && FInplaceEdit->Focused());
}

// The current cell repaints with its focus look. With rows selected, the whole row repaints for
// its focus rectangle.
void TCustomGrid::WMSetFocus(TMessage& Message) {
  inherited::WMSetFocus(Message);
  if (FOptions.Contains(goEditing) && FOptions.Contains(goAlwaysShowEditor)) ShowEditor();
  SelectionMoved(Selection());
  if (FOptions.Contains(goRowSelect)) InvalidateRow(FCurrent.Y);
}

void TCustomGrid::WMKillFocus(TMessage& Message) {
  inherited::WMKillFocus(Message);
  SelectionMoved(Selection());
  if (FOptions.Contains(goRowSelect)) InvalidateRow(FCurrent.Y);
}

void TCustomGrid::DoExit() {
  inherited::DoExit();
  // Leaving the grid ends editing unless the editor always shows.
  if (!FOptions.Contains(goAlwaysShowEditor)) HideEditor();
}

void TCustomGrid::CMFontChanged(TMessage& Message) {
  inherited::CMFontChanged(Message);
  // The editor always uses the grid's font.
  if (FInplaceEdit) FInplaceEdit->SetFont(Font());
  Invalidate();
}

void TCustomGrid::CMColorChanged(TMessage& Message) {
  inherited::CMColorChanged(Message);
  Invalidate();
}

void TCustomGrid::Loaded() {
  inherited::Loaded();
  // Properties loaded from a form arrive in any order, so indexes and scroll bars are settled once
  // afterwards.
  KeepCurrentValid();
  UpdateScrollBars();
}

// --- The in-place editor -------------------------------------------------------------------------------

bool TCustomGrid::CanEditAcceptKey(char) { return true; }
bool TCustomGrid::CanEditModify() { return true; }

// The editor may show only with editing on, rows not selected, editor mode on and a window. It
// also needs the grid or editor focused, unless it always shows.
bool TCustomGrid::CanEditShow() {
  return FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect) && FEditorMode && HandleAllocated() &&
         (FOptions.Contains(goAlwaysShowEditor) || IsActiveControl());
}

// The base has no cell text: an empty text, an empty mask, a limit of 0 and a plain editor.
// Subclasses supply real values.
std::string TCustomGrid::GetEditText(int, int) { return {}; }
void TCustomGrid::SetEditText(int, int, const std::string&) {}
std::string TCustomGrid::GetEditMask(int, int) { return {}; }
int TCustomGrid::GetEditLimit() { return 0; }
TEditStyle TCustomGrid::GetEditStyle(int, int) { return esSimple; }

// The base editor offers pick lists and ellipsis buttons; subclasses may return another.
TInplaceEdit* TCustomGrid::CreateEditor() { return new TInplaceEditList(this); }

void TCustomGrid::ShowEditor() {
  FEditorMode = true;
  UpdateEdit(true);
}

void TCustomGrid::HideEditor() {
  // Mode is cleared before the editor hides, since Hide may hand the focus back to the grid.
  FEditorMode = false;
  if (FInplaceEdit && FInplaceEdit->Visible()) FInplaceEdit->Hide();
}

void TCustomGrid::ShowEditorChar(char Ch) {
  ShowEditor();
  // If the editor did not show (editing refused, or the cell scrolled out), the character is
  // dropped; KeyPress clears the key either way.
  if (!FInplaceEdit || !FInplaceEdit->Visible()) return;
  // Typed as the user types into the editor, over its selected text.
  FInplaceEdit->WidgetKey(0, Ch, {}, true);
}

void TCustomGrid::InvalidateEditor() {
  // Forgetting the cell makes the next UpdateEdit reload the editor's contents from the grid.
  FInplaceCell = {-1, -1};
  UpdateEdit(false);
}

// Puts the editor on the current cell (taking its text when it comes from
// another cell) or hides it when it may not show there.
void TCustomGrid::UpdateEdit(bool Focus) {
  // Hiding, moving and focusing the editor can raise focus messages that come back here, so the
  // flag stops re-entry.
  if (FUpdatingEdit) return;
  FUpdatingEdit = true;
  TFinally Done([this] { FUpdatingEdit = false; });
  if (!FEditorMode || !CanEditShow()) {
    if (FInplaceEdit && FInplaceEdit->Visible()) FInplaceEdit->Hide();
    return;
  }
  if (!FInplaceEdit) {
    FInplaceEdit = CreateEditor();
    // FGrid is set in case a subclass made the editor with another owner.
    FInplaceEdit->FGrid = this;
    FInplaceEdit->SetParent(this);
  }
  // Contents reload only for a new cell or a hidden editor, so moving the editor during a scroll
  // keeps what was typed.
  if (!(FInplaceCell == FCurrent) || !FInplaceEdit->Visible()) {
    FInplaceCell = FCurrent;
    FInplaceEdit->UpdateContents();
  }
  TRect R = CellRect(FCurrent.X, FCurrent.Y);
  // A cell scrolled out hides the editor but keeps editor mode, so it comes back with the cell.
  if (IsRectEmpty(R)) {
    FInplaceEdit->Hide();
    return;
  }
  // The editor takes the focus when asked, or when the grid itself holds it.
  bool Take = Focus || Focused();
  FInplaceEdit->Move(R);
  if (Take && FInplaceEdit->CanFocus()) FInplaceEdit->SetFocus();
}

void TCustomGrid::EditorTextChanged() {
  // Each change is written to the cell, except while UpdateContents sets the text or when the
  // editor has no cell.
  if (FInplaceEdit && !FInplaceEdit->FSettingText && FInplaceCell.X >= 0)
    SetEditText(FInplaceCell.X, FInplaceCell.Y, FInplaceEdit->Text());
}

// --- Form files --------------------------------------------------------------------------------------

bool TCustomGrid::HasCustomColWidths() const {
  // Widths are stored only if the vector exists and some width differs from the default.
  return std::any_of(FColWidths.begin(), FColWidths.end(), [this](int W) { return W != FDefaultColWidth; });
}

bool TCustomGrid::HasCustomRowHeights() const {
  return std::any_of(FRowHeights.begin(), FRowHeights.end(), [this](int H) { return H != FDefaultRowHeight; });
}

void TCustomGrid::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  // Sizes that differ from the default travel as a list of every column's (row's).
  auto List = [](bool Cols, TCustomGrid* G) {
    return std::make_pair(
        [G, Cols](TReader* Reader) {
          Reader->ReadListBegin();
          for (int I = 0; !Reader->EndOfList(); ++I) {
            int V = Reader->ReadInteger();
            if (I < (Cols ? G->FColCount : G->FRowCount)) Cols ? G->SetColWidths(I, V) : G->SetRowHeights(I, V);
          }
          Reader->ReadListEnd();
        },
        [G, Cols](TWriter* Writer) {
          Writer->WriteListBegin();
          for (int I = 0; I < (Cols ? G->FColCount : G->FRowCount); ++I)
            Writer->WriteInteger(Cols ? G->ColWidths(I) : G->RowHeights(I));
          Writer->WriteListEnd();
        });
  };
  auto [ReadCols, WriteCols] = List(true, this);
  auto [ReadRows, WriteRows] = List(false, this);
  Filer->DefineProperty("ColWidths", ReadCols, WriteCols, HasCustomColWidths());
  Filer->DefineProperty("RowHeights", ReadRows, WriteRows, HasCustomRowHeights());
}

// --- TDrawGrid ----------------------------------------------------------------------------------

namespace {

// The published properties that TDrawGrid and TStringGrid share.
template <class G>
void DescribeGrid(TClassBuilder<G>& P) {
  P.Prop("BorderStyle", &G::BorderStyle, &G::SetBorderStyle).Default(bsSingle);
  P.Prop("Color", &G::Color, &G::SetColor).Default(clWindow);
  P.Prop("ColCount", &G::ColCount, &G::SetColCount).Default(5);
  P.Prop("Ctl3D", &G::Ctl3D, &G::SetCtl3D).Default(true);
  P.Prop("DefaultColWidth", &G::DefaultColWidth, &G::SetDefaultColWidth).Default(64);
  P.Prop("DefaultRowHeight", &G::DefaultRowHeight, &G::SetDefaultRowHeight).Default(24);
  P.Prop("DefaultDrawing", &G::DefaultDrawing, &G::SetDefaultDrawing).Default(true);
  P.Prop("FixedColor", &G::FixedColor, &G::SetFixedColor).Default(clBtnFace);
  P.Prop("FixedCols", &G::FixedCols, &G::SetFixedCols).Default(1);
  P.Prop("RowCount", &G::RowCount, &G::SetRowCount).Default(5);
  P.Prop("FixedRows", &G::FixedRows, &G::SetFixedRows).Default(1);
  P.Prop("GridLineWidth", &G::GridLineWidth, &G::SetGridLineWidth).Default(1);
  P.Prop("Options", &G::Options, &G::SetOptions)
      .Default(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect});
  P.Prop("ParentColor", &G::ParentColor, &G::SetParentColor).Default(false);
  P.Prop("ParentCtl3D", &G::ParentCtl3D, &G::SetParentCtl3D).Default(true);
  P.Prop("ScrollBars", &G::ScrollBars, &G::SetScrollBars).Default(ssBoth);
  P.Prop("TabStop", &G::TabStop, &G::SetTabStop).Default(true);
  P.Prop("OnColumnMoved", &G::OnColumnMoved);
  P.Prop("OnDrawCell", &G::OnDrawCell);
  P.Prop("OnGetEditMask", &G::OnGetEditMask);
  P.Prop("OnGetEditText", &G::OnGetEditText);
  P.Prop("OnMouseWheelDown", &G::OnMouseWheelDown);
  P.Prop("OnMouseWheelUp", &G::OnMouseWheelUp);
  P.Prop("OnRowMoved", &G::OnRowMoved);
  P.Prop("OnSelectCell", &G::OnSelectCell);
  P.Prop("OnSetEditText", &G::OnSetEditText);
  P.Prop("OnTopLeftChanged", &G::OnTopLeftChanged);
}

}  // namespace

// Both grid classes publish the same properties.
VX_CLASS_IMPL(TDrawGrid) { DescribeGrid(P); }

// Without OnDrawCell, only the default background, lines and focus show.
void TDrawGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

bool TDrawGrid::SelectCell(int ACol, int ARow) {
  // OnSelectCell may veto the move by clearing CanSelect.
  bool CanSelect = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, CanSelect);
  return CanSelect;
}

void TDrawGrid::ColumnMoved(int FromIndex, int ToIndex) {
  if (OnColumnMoved) OnColumnMoved(this, FromIndex, ToIndex);
}

void TDrawGrid::RowMoved(int FromIndex, int ToIndex) {
  if (OnRowMoved) OnRowMoved(this, FromIndex, ToIndex);
}

std::string TDrawGrid::GetEditMask(int ACol, int ARow) {
  std::string Mask;
  if (OnGetEditMask) OnGetEditMask(this, ACol, ARow, Mask);
  return Mask;
}

std::string TDrawGrid::GetEditText(int ACol, int ARow) {
  std::string Text;
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, Text);
  return Text;
}

void TDrawGrid::SetEditText(int ACol, int ARow, const std::string& Value) {
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}

void TDrawGrid::TopLeftChanged() {
  inherited::TopLeftChanged();
  // The event fires after the base notification.
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

// --- TStringGrid -----------------------------------------------------------------------------------

// A column's or row's texts as a string list that writes through to the cells.
class TStringGrid::TStringGridStrings : public TStrings {
 public:
  // A row's list is indexed by column and a column's list by row; its length is always the grid's
  // count.
  TStringGridStrings(TStringGrid* Grid, int Index, bool IsRow) : FGrid(Grid), FIndex(Index), FIsRow(IsRow) {}
  // Fills the first empty cell; -1 when none is empty.
  int Add(const std::string& S) override {
    for (int I = 0; I < GetCount(); ++I)
      if (Get(I).empty()) {
        Put(I, S);
        return I;
      }
    return -1;
  }
  // Blanks the text and the object of every cell; the count stays.
  void Clear() override {
    for (int I = 0; I < GetCount(); ++I) {
      Put(I, "");
      PutObject(I, nullptr);
    }
  }
  void Delete(int) override { NoShapeChange(); }
  void Insert(int, const std::string&) override { NoShapeChange(); }

 protected:
  std::string Get(int Index) const override { return FGrid->Cells(Col(Index), Row(Index)); }
  int GetCount() const override { return FIsRow ? FGrid->ColCount() : FGrid->RowCount(); }
  TObject* GetObject(int Index) const override { return FGrid->Objects(Col(Index), Row(Index)); }
  void Put(int Index, const std::string& S) override { FGrid->SetCells(Col(Index), Row(Index), S); }
  void PutObject(int Index, TObject* AObject) override { FGrid->SetObjects(Col(Index), Row(Index), AObject); }

 private:
  [[noreturn]] static void NoShapeChange() {
    throw EInvalidGridOperation("Cannot insert or delete lines of a grid's column or row");
  }
  int Col(int Index) const { return FIsRow ? Index : FIndex; }
  int Row(int Index) const { return FIsRow ? FIndex : Index; }
  TStringGrid* FGrid;
  int FIndex;
  bool FIsRow;
};

VX_CLASS_IMPL(TStringGrid) { DescribeGrid(P); }

TStringGrid::TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner) {}
TStringGrid::~TStringGrid() = default;

// Throws outside the grid. A cell never written has no storage and returns null, which readers
// treat as empty text and a null object.
const TStringGrid::TCellData* TStringGrid::Data(int ACol, int ARow) const {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) throw EInvalidGridOperation(SIndexOutOfRange);
  if (ARow >= static_cast<int>(FData.size()) || ACol >= static_cast<int>(FData[ARow].size())) return nullptr;
  return &FData[ARow][ACol];
}

// Grows only the rows and columns up to the cell, so rows of different lengths can exist.
TStringGrid::TCellData* TStringGrid::Data(int ACol, int ARow) {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) throw EInvalidGridOperation(SIndexOutOfRange);
  if (ARow >= static_cast<int>(FData.size())) FData.resize(ARow + 1);
  if (ACol >= static_cast<int>(FData[ARow].size())) FData[ARow].resize(ACol + 1);
  return &FData[ARow][ACol];
}

std::string TStringGrid::Cells(int ACol, int ARow) const {
  const TCellData* D = Data(ACol, ARow);
  return D ? D->Text : std::string();
}

void TStringGrid::SetCells(int ACol, int ARow, const std::string& Value) {
  TCellData* D = Data(ACol, ARow);
  if (D->Text == Value) return;
  D->Text = Value;
  InvalidateCell(ACol, ARow);
  // An editor showing the cell takes the new text, unless the text came from it.
  if (EditorMode() && InplaceEditor() && !FFromEditor && Col() == ACol && Row() == ARow) InvalidateEditor();
}

TObject* TStringGrid::Objects(int ACol, int ARow) const {
  const TCellData* D = Data(ACol, ARow);
  return D ? D->Object : nullptr;
}

void TStringGrid::SetObjects(int ACol, int ARow, TObject* Value) { Data(ACol, ARow)->Object = Value; }

// One list view per column or row, made on first use and kept until SizeChanged cuts it off.
TStrings* TStringGrid::Lines(int Index, bool IsRow) {
  if (Index < 0 || Index >= (IsRow ? RowCount() : ColCount())) throw EInvalidGridOperation(SIndexOutOfRange);
  auto& List = IsRow ? FRowLines : FColLines;
  if (Index >= static_cast<int>(List.size())) List.resize(Index + 1);
  if (!List[Index]) List[Index] = std::make_unique<TStringGridStrings>(this, Index, IsRow);
  return List[Index].get();
}

TStrings* TStringGrid::Cols(int Index) { return Lines(Index, false); }
TStrings* TStringGrid::Rows(int Index) { return Lines(Index, true); }
void TStringGrid::SetCols(int Index, TStrings* Value) { Cols(Index)->Assign(Value); }
void TStringGrid::SetRows(int Index, TStrings* Value) { Rows(Index)->Assign(Value); }

void TStringGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  // The text sits 2 pixels in from the cell's corner; OnDrawCell still runs afterwards.
  if (DefaultDrawing()) Canvas()->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, Cells(ACol, ARow));
  inherited::DrawCell(ACol, ARow, ARect, AState);
}

std::string TStringGrid::GetEditText(int ACol, int ARow) {
  // The stored text is offered first, and OnGetEditText may replace it.
  std::string Text = Cells(ACol, ARow);
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, Text);
  return Text;
}

void TStringGrid::SetEditText(int ACol, int ARow, const std::string& Value) {
  // Marks the write as coming from the editor, so SetCells does not reload it; TFinally clears the
  // mark.
  FFromEditor = true;
  TFinally Done([this] { FFromEditor = false; });
  SetCells(ACol, ARow, Value);
  inherited::SetEditText(ACol, ARow, Value);
}

void TStringGrid::ColumnMoved(int FromIndex, int ToIndex) {
  for (auto& Row : FData) {
    // Short rows are padded with empty cells so both indexes exist before the move.
    int Needed = std::max(FromIndex, ToIndex) + 1;
    if (static_cast<int>(Row.size()) < Needed) Row.resize(Needed);
    TCellData Cell = std::move(Row[FromIndex]);
    Row.erase(Row.begin() + FromIndex);
    Row.insert(Row.begin() + ToIndex, std::move(Cell));
  }
  inherited::ColumnMoved(FromIndex, ToIndex);
}

void TStringGrid::RowMoved(int FromIndex, int ToIndex) {
  // The row list is padded so both rows exist, then the whole row moves.
  int Needed = std::max(FromIndex, ToIndex) + 1;
  if (static_cast<int>(FData.size()) < Needed) FData.resize(Needed);
  std::vector<TCellData> Row = std::move(FData[FromIndex]);
  FData.erase(FData.begin() + FromIndex);
  FData.insert(FData.begin() + ToIndex, std::move(Row));
  inherited::RowMoved(FromIndex, ToIndex);
}

void TStringGrid::SizeChanged(int OldColCount, int OldRowCount) {
  // Cells beyond the new counts go.
  if (static_cast<int>(FData.size()) > RowCount()) FData.resize(RowCount());
  for (auto& Row : FData)
    if (static_cast<int>(Row.size()) > ColCount()) Row.resize(ColCount());
  if (static_cast<int>(FColLines.size()) > ColCount()) FColLines.resize(ColCount());
  if (static_cast<int>(FRowLines.size()) > RowCount()) FRowLines.resize(RowCount());
  inherited::SizeChanged(OldColCount, OldRowCount);
}

// --- TInplaceEdit ------------------------------------------------------------------------------------

VX_CLASS_IMPL(TInplaceEdit) {}

TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
  // The grid is found from the owner; the grid also sets it directly in UpdateEdit.
  FGrid = dynamic_cast<TCustomGrid*>(AOwner);
  SetParentCtl3D(false);
  // A flat, borderless, hidden editor that Tab never reaches; only the grid shows it.
  SetCtl3D(false);
  SetBorderStyle(bsNone);
  SetTabStop(false);
  SetAutoSize(false);
  SetVisible(false);
}

void TInplaceEdit::Move(const TRect& Loc) {
  // Moves only if the bounds differ, then shows.
  UpdateLoc(Loc);
  SetVisible(true);
}

void TInplaceEdit::UpdateLoc(const TRect& Loc) {
  if (!PosEqual(Loc)) SetBounds(Loc.Left, Loc.Top, Loc.Width(), Loc.Height());
}

bool TInplaceEdit::PosEqual(const TRect& R) const { return BoundsRect() == R; }

void TInplaceEdit::Hide() {
  if (!Visible()) return;
  // The focus goes back to the grid, not to the next control.
  if (Focused() && FGrid && FGrid->CanFocus()) FGrid->SetFocus();
  SetVisible(false);
}

void TInplaceEdit::Deselect() {
  // The caret goes to the end with nothing selected.
  SetSelStart(static_cast<int>(Text().size()));
  SetSelLength(0);
}

void TInplaceEdit::UpdateContents() {
  if (!FGrid) return;
  int C = FGrid->Col(), R = FGrid->Row();
  // The flag stops Change from writing this text back to the cell; TFinally clears it.
  FSettingText = true;
  TFinally Done([this] { FSettingText = false; });
  SetEditMask(FGrid->GetEditMask(C, R));
  SetMaxLength(FGrid->GetEditLimit());
  SetText(FGrid->GetEditText(C, R));
  // Kept for Esc, which puts it back.
  FOriginalText = Text();
  SetModified(false);
  // Everything selected, so the first key typed replaces the text.
  SelectAll();
}

void TInplaceEdit::BoundsChanged() {}

void TInplaceEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Every move or resize reaches the BoundsChanged hook, where the list editor places its button.
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
  BoundsChanged();
}

// Both the edit itself and the grid must allow changes.
bool TInplaceEdit::EditCanModify() { return inherited::EditCanModify() && (!FGrid || FGrid->CanEditModify()); }

void TInplaceEdit::Change() {
  inherited::Change();
  if (FGrid) FGrid->EditorTextChanged();
}

// Vertical moves, paging, Esc and F2 always go to the grid. Left and Right go to the grid only at
// the ends of the text with nothing selected, and Tab only with goTabs. Delete is swallowed when
// the text may not change.
void TInplaceEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  auto ToGrid = [&] {
    if (FGrid) FGrid->EditorKeyDown(Key, Shift);
    Key = 0;
  };
  int Len = static_cast<int>(Text().size());
  bool NoSelection = SelLength() == 0;
  switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE: ToGrid(); return;
    case VK_LEFT:
      if (NoSelection && SelStart() == 0) return ToGrid();
      break;
    case VK_RIGHT:
      if (NoSelection && SelStart() == Len) return ToGrid();
      break;
    case VK_TAB:
      if (FGrid && FGrid->Options().Contains(goTabs)) return ToGrid();
      break;
    case VK_F2:
      // F2 goes between editing the text and moving in the grid: back to the grid here.
      return ToGrid();
    case VK_DELETE:
      if (!EditCanModify()) {
        Key = 0;
        return;
      }
      break;
    default: break;
  }
  inherited::KeyDown(Key, Shift);
}

void TInplaceEdit::KeyPress(char& Key) {
  // 27 is Esc. Enter and Esc always leave for the grid, and Tab with goTabs.
  if (Key == '\r' || Key == 27 || (Key == '\t' && FGrid && FGrid->Options().Contains(goTabs))) {
    // Enter, Esc and Tab belong to the grid.
    if (FGrid) FGrid->EditorKeyPress(Key);
    Key = 0;
    return;
  }
  unsigned char C = static_cast<unsigned char>(Key);
  // Printable characters count as typing, as do backspace (8) and two other control codes that
  // change text.
  bool Typing = C >= 32 || Key == 8 || Key == 22 || Key == 24;
  // The grid may refuse a printable character; refused or read-only typing is dropped.
  if (Typing && C >= 32 && FGrid && !FGrid->CanEditAcceptKey(Key)) Key = 0;
  if (Key != 0 && Typing && !EditCanModify()) Key = 0;
  if (Key != 0) inherited::KeyPress(Key);
}

void TInplaceEdit::DblClick() {
  // A double click in the editor acts like one on the grid.
  if (FGrid) FGrid->DblClick();
}

bool TInplaceEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) {
  // Wheel turns over the editor reach the grid.
  return FGrid ? FGrid->DoMouseWheel(Shift, WheelDelta, MousePos) : false;
}

void TInplaceEdit::CreateParams(TCreateParams& Params) { inherited::CreateParams(Params); }

void TInplaceEdit::WndProc(TMessage& Message) { inherited::WndProc(Message); }

void TInplaceEdit::WMGetDlgCode(TMessage& Message) {
  // Every key stays in the cell: Enter and Esc end the editing, not the dialog.
  Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
  if (FGrid && FGrid->Options().Contains(goTabs)) Message.Result |= DLGC_WANTTAB;
}

// --- TPopupListbox ---------------------------------------------------------------------------------------

// The list box of a drop-down list: presses choose a line but never take
// the focus from the control that dropped it down.
class TDropDownListBox : public TListBox {
  VX_CLASS(TDropDownListBox, TListBox)

 public:
  using TListBox::TListBox;
  bool CanFocus() const override { return false; }
};

VX_CLASS_IMPL(TDropDownListBox) {}

VX_CLASS_IMPL(TPopupListbox) {}

TPopupListbox::TPopupListbox(TComponent* AOwner) : TCustomPopupWindow(AOwner) {
  // Hidden until dropped down, with the list filling it. A mouse release on the list is passed on
  // through OnListMouseUp.
  SetVisible(false);
  FListBox = new TDropDownListBox(this);
  FListBox->SetParent(this);
  FListBox->SetAlign(alClient);
  FListBox->SetBorderStyle(bsNone);
  FListBox->SetTabStop(false);
  FListBox->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnListMouseUp) OnListMouseUp(this, Button, Shift, X, Y);
  };
}

TStrings* TPopupListbox::Items() const { return FListBox->Items(); }
int TPopupListbox::ItemIndex() const { return FListBox->ItemIndex(); }
void TPopupListbox::SetItemIndex(int Value) { FListBox->SetItemIndex(Value); }
int TPopupListbox::ItemHeight() const { return FListBox->ItemHeight(); }

// --- TInplaceEditList ------------------------------------------------------------------------------------

// The button at the editor's right edge: the combo arrow or the ellipsis,
// pushed while the mouse holds it. It never takes the focus.
class TInplaceEditButton : public TCustomControl {
  VX_CLASS(TInplaceEditButton, TCustomControl)

 public:
  explicit TInplaceEditButton(TInplaceEditList* Editor) : TCustomControl(Editor), FEditor(Editor) {
    SetTabStop(false);
    SetVisible(false);
  }

 protected:
  // The focus policy is set once the widget exists, so a press never takes the focus from the
  // editor.
  void CreateWnd() override {
    inherited::CreateWnd();
    if (Widget()) Widget()->setFocusPolicy(Qt::NoFocus);
  }
  // A pick list shows the combo arrow, flat when pressed. Otherwise it shows a button face with
  // three 2 × 2 dots 3 apart, which makes 8 pixels wide, centred, and moved 1 pixel while pressed.
  void Paint() override {
    TRect R = ClientRect();
    if (FEditor->EditStyle() == esPickList) {
      DrawFrameControl(Canvas(), R, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (FPressed ? DFCS_FLAT | DFCS_PUSHED : 0));
      return;
    }
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->Brush()->SetColor(clBtnFace);
    Canvas()->FillRect(R);
    TRect E = R;
    DrawEdge(Canvas(), E, FPressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // Three dots in the middle.
    int X = R.Left + (R.Width() - 8) / 2 + (FPressed ? 1 : 0), Y = R.Top + R.Height() / 2 - 1 + (FPressed ? 1 : 0);
    Canvas()->Brush()->SetColor(clBtnText);
    for (int I = 0; I < 3; ++I) Canvas()->FillRect(Bounds(X + I * 3, Y, 2, 2));
  }
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    if (Button == mbLeft) {
      // A pick list drops down on the press itself. The ellipsis only captures the mouse and acts
      // on release.
      if (FEditor->EditStyle() == esPickList) {
        FEditor->ButtonPressed();
      } else {
        FPressed = true;
        SetMouseCapture(true);
        Invalidate();
      }
    }
    inherited::MouseDown(Button, Shift, X, Y);
  }
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    bool WasPressed = FPressed;
    FPressed = false;
    if (WasPressed) Invalidate();
    SetMouseCapture(false);
    inherited::MouseUp(Button, Shift, X, Y);
    // The click counts only when the release is inside the button.
    if (Button == mbLeft && WasPressed && PtInRect(ClientRect(), Point(X, Y))) FEditor->DoEditButtonClick();
  }

 private:
  TInplaceEditList* FEditor;
  bool FPressed = false;
};

VX_CLASS_IMPL(TInplaceEditButton) {}

VX_CLASS_IMPL(TInplaceEditList) {}

TInplaceEditList::TInplaceEditList(TComponent* AOwner) : TInplaceEdit(AOwner) {}

TInplaceEditList::~TInplaceEditList() = default;

TPopupListbox* TInplaceEditList::PickList() {
  // The pick list is made on first use and owned by the editor.
  if (!FPickList) {
    FPickList = new TPopupListbox(this);
    FPickList->SetParent(this);
    FPickList->OnListMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
      ListMouseUp(Sender, Button, Shift, X, Y);
    };
  }
  return FPickList;
}

void TInplaceEditList::SetEditStyle(TEditStyle Value) {
  if (Value == FEditStyle) return;
  // An open list closes first, without taking its value.
  if (FListVisible) CloseUp(false);
  FEditStyle = Value;
  UpdateButton();
}

void TInplaceEditList::SetButtonWidth(int Value) {
  if (Value == FButtonWidth) return;
  FButtonWidth = Value;
  UpdateButton();
}

// The button sits at the right edge, the full height; the text keeps clear of it.
void TInplaceEditList::UpdateButton() {
  bool Shows = FEditStyle != esSimple;
  if (Shows && !FButton) {
    FButton = new TInplaceEditButton(this);
    FButton->SetParent(this);
  }
  TRect C = ClientRect();
  if (FButton) {
    FButton->SetBounds(C.Right - FButtonWidth, 0, FButtonWidth, C.Height());
    FButton->SetVisible(Shows);
    FButton->Invalidate();
  }
  if (HandleAllocated()) {
    // The text area stops where the button starts. For example, a width of 100 with a button of 17
    // leaves 0 to 83.
    TRect R = Rect(0, 0, Shows ? std::max(0, C.Right - FButtonWidth) : C.Right, C.Bottom);
    Perform(EM_SETRECTNP, 0, reinterpret_cast<intptr_t>(&R));
  }
}

void TInplaceEditList::BoundsChanged() {
  inherited::BoundsChanged();
  UpdateButton();
}

void TInplaceEditList::UpdateContents() {
  // A new cell closes any open list. It takes its style from the grid, and only a pick-list style
  // has a list to drop.
  if (FListVisible) CloseUp(false);
  FActiveList = nullptr;
  if (Grid()) SetEditStyle(Grid()->GetEditStyle(Grid()->Col(), Grid()->Row()));
  if (FEditStyle == esPickList) FActiveList = PickList();
  inherited::UpdateContents();
  UpdateButton();
}

void TInplaceEditList::DoEditButtonClick() {
  if (OnEditButtonClick) OnEditButtonClick(this);
}

void TInplaceEditList::DoGetPickListItems() {
  if (OnGetPickListItems && Grid()) OnGetPickListItems(Grid()->Col(), Grid()->Row(), PickList()->Items());
}

void TInplaceEditList::ButtonPressed() {
  // The editor takes the focus first, then the list toggles.
  if (!Focused() && CanFocus()) SetFocus();
  if (FListVisible) CloseUp(false);
  else DropDown();
}

void TInplaceEditList::DropDown() {
  // Nothing drops without an active list or while it already shows.
  if (FListVisible || !FActiveList) return;
  if (FActiveList == FPickList) {
    DoGetPickListItems();
    int Lines = FPickList->Items()->Count();
    // Between 1 row and FDropDownRows. The extra 2 pixels are for the border. For example, 8 rows
    // of 16 give a height of 130.
    int Rows = std::max(1, std::min(FDropDownRows, Lines));
    FPickList->SetBounds(0, 0, Width(), Rows * FPickList->ItemHeight() + 2);
    // The line matching the current text is chosen; with no match, IndexOf gives -1.
    FPickList->SetItemIndex(FPickList->Items()->IndexOf(Text()));
  }
  TPoint P = ClientToScreen(Point(0, Height()));
  // Below the editor, unless that would pass the bottom of the screen; then above it.
  if (P.Y + FActiveList->Height() > Screen()->Height()) P.Y -= Height() + FActiveList->Height();
  FActiveList->OnPopupClose = [this](TObject*, TPopupCloseReason) {
    // The window closed itself (Esc, a press outside, the focus gone): nothing is taken.
    FListVisible = false;
    Invalidate();
  };
  FActiveList->ShowPopup(P.X, P.Y);
  FListVisible = true;
  Invalidate();
}

void TInplaceEditList::CloseUp(bool Accept) {
  if (!FListVisible) return;
  // A capture the list still holds is cancelled first.
  if (TControl* C = GetCaptureControl()) C->Perform(CM_CANCELMODE, 0, 0);
  bool HasValue = false;
  std::string Value;
  // The chosen line is read before the list hides.
  if (FActiveList && FActiveList == FPickList && FPickList->ItemIndex() >= 0) {
    HasValue = true;
    Value = FPickList->Items()->Strings(FPickList->ItemIndex());
  }
  if (FActiveList) FActiveList->HidePopup();
  FListVisible = false;
  Invalidate();
  // The text changes only when accepted, with a line chosen and the text editable.
  if (Accept && HasValue && EditCanModify()) {
    SetText(Value);
    SelectAll();
  }
}

void TInplaceEditList::ListMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != mbLeft || !FActiveList) return;
  // A release inside the list takes the line; a release outside only closes the list.
  CloseUp(PtInRect(FActiveList->ClientRect(), Point(X, Y)));
}

void TInplaceEditList::KeyDown(uint16_t& Key, TShiftState Shift) {
  // Ctrl+Enter acts as the ellipsis button.
  if (FEditStyle == esEllipsis && Key == VK_RETURN && Shift.Contains(ssCtrl)) {
    DoEditButtonClick();
    Key = 0;
    return;
  }
  // Alt+Down or F4 toggles the list. Closing this way takes the chosen line.
  bool Toggle = (Key == VK_DOWN && Shift.Contains(ssAlt)) || (Key == VK_F4 && !Shift.Contains(ssAlt));
  if (Toggle && FActiveList) {
    if (FListVisible) CloseUp(true);
    else DropDown();
    Key = 0;
    return;
  }
  if (FListVisible && FActiveList == FPickList && !Shift.Contains(ssAlt)) {
    // While the pick list shows, the moves choose a line in it.
    int Count = FPickList->Items()->Count(), I = FPickList->ItemIndex(), Page = std::max(1, FDropDownRows - 1);
    int To = I;
    switch (Key) {
      case VK_UP: To = I - 1; break;
      case VK_DOWN: To = I + 1; break;
      case VK_PRIOR: To = I - Page; break;
      case VK_NEXT: To = I + Page; break;
      // Any other key falls through to the ordinary editor handling.
      default: To = INT_MIN; break;
    }
    if (To != INT_MIN) {
      if (Count > 0) FPickList->SetItemIndex(std::clamp(To, 0, Count - 1));
      Key = 0;
      return;
    }
  }
  inherited::KeyDown(Key, Shift);
}

void TInplaceEditList::KeyPress(char& Key) {
  // While the list shows, Enter takes the line and Esc only closes it.
  if (FListVisible && (Key == '\r' || Key == 27)) {
    CloseUp(Key == '\r');
    Key = 0;
    return;
  }
  inherited::KeyPress(Key);
}

void TInplaceEditList::DoExit() {
  // Leaving the editor closes the list without taking its value.
  if (FListVisible) CloseUp(false);
  inherited::DoExit();
}

// Registers both grid classes so forms can create them by name.
void RegisterGridClasses() { RegisterClasses({TDrawGrid::StaticClass(), TStringGrid::StaticClass()}); }

}  // namespace vx
