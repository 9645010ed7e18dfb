// The data grid's mouse: the record menu, title buttons, the filter strip,
// presses on fixed columns and the indicator, row marks with Ctrl and Shift,
// check-box marks on the indicator, and hot tracking.
#include "data/DataSet.h"
#include "datagrid/VxDBGrid.h"
#include "datagrid/VxDBGridEditors.h"
#include "rtl/Finally.h"
#include "ui/Controls.h"

namespace vx {

void TVxDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TDataSet* D = DataSet();
  if (!D || D->ControlsDisabled()) return TDBGrid::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft && Shift.Contains(ssDouble)) return DblClick();
  const bool Active = DataLink()->Active();
  const bool Designing = ComponentState().Contains(csDesigning);
  if (FMultiSelect && Active) FAnchorBookmark = D->Bookmark();
  const TGridCoord Cell = MouseCoord(X, Y);
  const int DataCol = RawToDataColumn(Cell.X);
  const bool OnDataColumn = DataCol >= 0 && DataCol < Columns()->Count();
  // The record menu: any press on the top-left cell, a right press on a data column's cell.
  if (!Designing && FExOptions.Contains(eoStandardPopup) && Active &&
      ((Cell.X == 0 && Cell.Y == 0 && IndicatorOffset() > 0) || (Button == mbRight && OnDataColumn && !PopupMenu()))) {
    const TPoint P = ClientToScreen(Point(X, Y));
    PopupRecordMenu(P.X, P.Y);
  }
  if (Cell.Y == 0 && OnDataColumn && Active && !Designing) {
    // The filter strip at the bottom of the title.
    if (ShowFilterBar() && FFilterEditor && Y >= CellRect(Cell.X, 0).Bottom - 21) {
      OpenFilterEditor(Columns()->Items(DataCol), CellRect(Cell.X, 0));
      return;
    }
    if (FExOptions.Contains(eoTitleButtons) && Button == mbLeft) {
      bool Enabled = true;
      CheckTitleButton(DataCol, Enabled);
      if (Enabled) {
        SetMouseCapture(true);
        FPressedCol = Cell.X;
        UpdatePressed(X, Y);
      } else {
        MessageBeep();
      }
      return;
    }
  }
  if (Active && Cell.Y >= TitleOffset() && Cell.X >= 0 && Cell.X < FixedCols() + IndicatorOffset()) {
    if (Options().Contains(dgIndicator)) {
      TDBGrid::MouseDown(Button, Shift, 1, Y);
    } else {
      const int Row = Cell.Y - TitleOffset();
      if (Row != DataLink()->ActiveRecord()) D->MoveBy(Row - DataLink()->ActiveRecord());
    }
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
  } else {
    TDBGrid::MouseDown(Button, Shift, X, Y);
  }
  if (Button == mbLeft && FMultiSelect && Active && Cell.Y >= TitleOffset()) {
    FKeyAnchorValid = false;
    if (Shift.Contains(ssCtrl)) {
      SelectedRows()->SetCurrentRowSelected(!SelectedRows()->CurrentRowSelected());
    } else if (!FExOptions.Contains(eoKeepSelection)) {
      SelectedRows()->Clear();
      SelectedRows()->SetCurrentRowSelected(true);
    }
    if (OnChangeSelection) OnChangeSelection(this);
  }
}

void TVxDBGrid::UpdatePressed(int X, int Y) {
  const TGridCoord Cell = MouseCoord(X, Y);
  const TRect Client = ClientRect();
  const bool Inside = X >= Client.Left && X < Client.Right && Y >= Client.Top && Y < Client.Bottom &&
                      Cell.X == FPressedCol && Cell.Y == 0;
  if (Inside != FPressedInside) {
    FPressedInside = Inside;
    if (RowCount() > 0) InvalidateRow(0);
  }
}

void TVxDBGrid::ReleaseTitleButton() {
  if (FPressedCol < 0) return;
  FPressedInside = false;
  FPressedCol = -1;
  if (RowCount() > 0) InvalidateRow(0);
  SetMouseCapture(false);
}

void TVxDBGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TDataSet* D = DataSet();
  // Shift + click: every row from the anchor to the clicked one is marked.
  if (FMultiSelect && Shift.Contains(ssShift) && !FAnchorBookmark.empty() && D && D->Active()) {
    D->DisableControls();
    TFinally Done([this, D] {
      FAnchorBookmark.clear();
      D->EnableControls();
    });
    const TBookmarkStr Current = D->Bookmark();
    D->GotoBookmark(FAnchorBookmark);
    if (D->CompareBookmarks(Current, FAnchorBookmark) != 0) {
      const bool Forward = D->CompareBookmarks(Current, FAnchorBookmark) > 0;
      for (;;) {
        SelectedRows()->SetCurrentRowSelected(true);
        if (D->CompareBookmarks(D->Bookmark(), Current) == 0) break;
        Forward ? D->Next() : D->Prior();
        if (Forward ? D->Eof() : D->Bof()) break;
      }
    }
    D->GotoBookmark(Current);
  }
  if (FPressedCol >= 0) {
    UpdatePressed(X, Y);
    const bool Inside = FPressedInside;
    const int DataCol = RawToDataColumn(FPressedCol);
    ReleaseTitleButton();
    if (Inside && DataLink()->Active() && DataCol >= 0 && DataCol < Columns()->Count())
      TitleClick(Columns()->Items(DataCol));
    return;
  }
  const TGridCoord Cell = MouseCoord(X, Y);
  if (FExOptions.Contains(eoCheckBoxSelect) && IndicatorOffset() > 0 && Cell.X == 0 && Cell.Y >= TitleOffset()) {
    TDBGrid::MouseUp(Button, Shift, X, Y);
    ToggleRowMark();
    return;
  }
  TDBGrid::MouseUp(Button, Shift, X, Y);
}

void TVxDBGrid::MouseMove(TShiftState Shift, int X, int Y) {
  TDBGrid::MouseMove(Shift, X, Y);
  if (FPressedCol >= 0) UpdatePressed(X, Y);
  TDataSet* D = DataSet();
  if (ComponentState().Contains(csDesigning) || !D || D->ControlsDisabled()) return;
  if (FExOptions.Contains(eoHotTrack) && DataLink()->Active()) {
    // The row follows the mouse, but never away from a record being edited or inserted.
    const TGridCoord Cell = MouseCoord(X, Y);
    const bool Editing = D->State() == dsEdit || D->State() == dsInsert;
    if (!Editing && Cell.X > 0 && Cell.Y >= TitleOffset()) {
      const int Row = Cell.Y - TitleOffset();
      if (Row < DataLink()->RecordCount() && Row != DataLink()->ActiveRecord())
        D->MoveBy(Row - DataLink()->ActiveRecord());
    }
  }
}

}  // namespace vx
