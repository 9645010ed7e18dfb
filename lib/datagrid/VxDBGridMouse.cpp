// The data grid's mouse: the record menu, title buttons, the filter strip,
// presses on fixed columns and the indicator, row marks with Ctrl and Shift,
// check-box marks on the indicator, and hot tracking.
#include "data/DataSet.h"
#include "datagrid/VxDBGrid.h"
#include "datagrid/VxDBGridEditors.h"
#include "rtl/Finally.h"
#include "controls/VxDbCtrls.h"
#include "core/MessageTable.h"
#include "data/Field.h"
#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/Grids.h"
#include "ui/TrayIcon.h"

#include <algorithm>

namespace vx {

// Handles a press in a fixed order. The base grid takes it alone when there is no dataset or its
// controls are disabled, and a left double press goes to DblClick. Otherwise the Shift anchor is
// recorded, then the record menu, then the title row (filter strip, title button, column drag),
// then fixed columns, then row marks. The anchor set here is used and cleared by MouseUp.
void TVxDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TDataSet* D = DataSet();
  if (!D || D->ControlsDisabled()) return TDBGrid::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft && Shift.Contains(ssDouble)) return DblClick();
  const bool Active = DataLink()->Active();
  const bool Designing = ComponentState().Contains(csDesigning);
  // The anchor is the record that was current before this press moved the cursor, so MouseUp can
  // mark from there to the clicked row.
  if (FMultiSelect && Active) FAnchorBookmark = D->Bookmark();
  const TGridCoord Cell = MouseCoord(X, Y);
  const int DataCol = RawToDataColumn(Cell.X);
  // OnDataColumn is false for any grid column that does not map into the Columns range.
  const bool OnDataColumn = DataCol >= 0 && DataCol < Columns()->Count();
  // The record menu: any press on the top-left cell, a right press on a data column's cell.
  const bool Menu = !Designing && FExOptions.Contains(eoStandardPopup) && Active &&
                    ((Cell.X == 0 && Cell.Y == 0 && IndicatorOffset() > 0) ||
                     (Button == mbRight && OnDataColumn && !PopupMenu()));
  if (Menu) {
    const TPoint P = ClientToScreen(Point(X, Y));
    PopupRecordMenu(P.X, P.Y);
  }
  if (Cell.Y == 0 && OnDataColumn && Active && !Designing) {
    // The filter strip at the bottom of the title.
    if (ShowFilterBar() && FFilterEditor && Y >= CellRect(Cell.X, 0).Bottom - 21) {
      OpenFilterEditor(Columns()->Items(DataCol), CellRect(Cell.X, 0));
      return;
    }
    // Button is switched to mbLeft so the base grid, called further down, starts a column move.
    // FColMoveCapture tells MouseUp to release the capture and turn the right release into a left
    // one.
    if (FExOptions.Contains(eoTitleButtons) && Button == mbRight && Options().Contains(dgColumnResize) && !Menu) {
      // With title buttons the left press sorts: the right one drags the column
      // (unless it opened the record menu, which took the release).
      Button = mbLeft;
      FColMoveCapture = true;
      SetMouseCapture(true);
    } else if (FExOptions.Contains(eoTitleButtons) && Button == mbLeft) {
      bool Enabled = true;
      // CheckTitleButton may clear Enabled. A disabled button only beeps, and the press ends
      // without reaching the base grid.
      CheckTitleButton(DataCol, Enabled);
      if (Enabled) {
        // The capture keeps moves reaching MouseMove after the pointer leaves the cell, so the
        // button can rise again. FPressedCol holds the raw grid column.
        SetMouseCapture(true);
        FPressedCol = Cell.X;
        UpdatePressed(X, Y);
      } else {
        MessageBeep();
      }
      return;
    }
  }
  // A press on a data row in the indicator or a fixed column. With an indicator, the base grid
  // gets the press at X = 1, so every fixed column acts like the indicator. Without one, the
  // dataset moves by the row difference. Example: TitleOffset 1, Cell.Y 4, active record 1 gives
  // Row 3 and MoveBy(2).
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
  // This runs after the base call has moved to the clicked row. Ctrl toggles that row's mark. A
  // plain press, unless eoKeepSelection is set, leaves that row as the only mark. Each left press
  // on a data row also drops the key anchor.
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

// The button counts as pressed only while the pointer is inside the client area and over the
// pressed column's title cell. The title row is repainted only when that state flips, not on every
// move.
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
  // This is a no-op when no button is pressed. The state is cleared before the repaint so the
  // button draws raised.
  if (FPressedCol < 0) return;
  FPressedInside = false;
  FPressedCol = -1;
  if (RowCount() > 0) InvalidateRow(0);
  SetMouseCapture(false);
}

// The order is the Shift range, then the title button release (which ends the call), then the end
// of a column drag, then the indicator check box, and otherwise the base grid.
void TVxDBGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TDataSet* D = DataSet();
  // Shift + click: every row from the anchor to the clicked one is marked.
  if (FMultiSelect && Shift.Contains(ssShift) && !FAnchorBookmark.empty() && D && D->Active()) {
    // Controls are disabled while the cursor walks the rows. The TFinally clears the anchor and
    // enables controls again on every exit, so each anchor serves one range.
    D->DisableControls();
    TFinally Done([this, D] {
      FAnchorBookmark.clear();
      D->EnableControls();
    });
    const TBookmarkStr Current = D->Bookmark();
    D->GotoBookmark(FAnchorBookmark);
    // The walk starts at the anchor and steps toward the clicked record, marking every row, both
    // ends included. It stops at the clicked record or at the dataset's end. Example: anchor on
    // the 3rd record and click on the 6th marks rows 3 to 6. Equal bookmarks mark nothing here.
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
    // The pressed state is refreshed at the release point first. The click fires only if the
    // release is over the same title cell, after the capture is released. The base MouseUp is
    // skipped.
    UpdatePressed(X, Y);
    const bool Inside = FPressedInside;
    const int DataCol = RawToDataColumn(FPressedCol);
    ReleaseTitleButton();
    if (Inside && DataLink()->Active() && DataCol >= 0 && DataCol < Columns()->Count())
      TitleClick(Columns()->Items(DataCol));
    return;
  }
  if (FColMoveCapture) {
    FColMoveCapture = false;
    SetMouseCapture(false);
    // This undoes the swap made in MouseDown so the base grid ends the drag as a left release.
    if (Button == mbRight) Button = mbLeft;
  }
  const TGridCoord Cell = MouseCoord(X, Y);
  // A release on the indicator cell of a data row with eoCheckBoxSelect flips that row's mark
  // after the base grid has handled it.
  if (FExOptions.Contains(eoCheckBoxSelect) && IndicatorOffset() > 0 && Cell.X == 0 && Cell.Y >= TitleOffset()) {
    TDBGrid::MouseUp(Button, Shift, X, Y);
    ToggleRowMark();
    return;
  }
  TDBGrid::MouseUp(Button, Shift, X, Y);
}

void TVxDBGrid::MouseMove(TShiftState Shift, int X, int Y) {
  TDBGrid::MouseMove(Shift, X, Y);
  // Pressed-button tracking runs even while designing. Hot tracking below does not.
  if (FPressedCol >= 0) UpdatePressed(X, Y);
  TDataSet* D = DataSet();
  if (ComponentState().Contains(csDesigning) || !D || D->ControlsDisabled()) return;
  if (FExOptions.Contains(eoHotTrack) && DataLink()->Active()) {
    // The row follows the mouse, but never away from a record being edited or inserted.
    const TGridCoord Cell = MouseCoord(X, Y);
    const bool Editing = D->State() == dsEdit || D->State() == dsInsert;
    // Column 0 is excluded, and Row < RecordCount keeps empty rows past the last record from
    // moving the cursor. Example: TitleOffset 1, pointer at Cell.Y 3, active record 0 gives
    // MoveBy(2).
    if (!Editing && Cell.X > 0 && Cell.Y >= TitleOffset()) {
      const int Row = Cell.Y - TitleOffset();
      if (Row < DataLink()->RecordCount() && Row != DataLink()->ActiveRecord())
        D->MoveBy(Row - DataLink()->ActiveRecord());
    }
  }
}

}  // namespace vx

namespace vx {

// --- Double click, wheel, hints --------------------------------------------------------------------

void TVxDBGrid::DblClick() {
  // The blob editor is used only when no OnDblClick handler is set and eoBLOBEditor is on. It
  // edits the field of the selected column.
  if (OnDblClick || !FExOptions.Contains(eoBLOBEditor)) return TDBGrid::DblClick();
  const int I = SelectedIndex();
  if (I < 0 || I >= Columns()->Count()) return;
  TVxDBColumn* Column = Columns()->Items(I);
  TField* Field = Column->Field();
  bool Accept = true;
  if (OnBlobEditor) OnBlobEditor(this, Column, Field, Accept);
  // OnBlobEditor can veto by clearing Accept. Only blob fields or fields of size 257 or more that
  // are writable are edited. Example: a string field of size 100 returns here.
  if (!Accept || !Field || (!Field->IsBlob() && Field->Size() < 257) || Field->ReadOnly() || !Field->CanModify())
    return;
  // The dialog is made on first use with the grid passed to it, then reused for later double
  // clicks.
  if (!FBlobEditor) FBlobEditor = new TVxBlobEditorDlg(this);
  FBlobEditor->SetField(Field);
  FBlobEditor->SetAutoSave(false);
  FBlobEditor->SetReadonly(ReadOnly());
  // The value is written back only when the dialog returns true and the field, the grid and the
  // column are all still writable at that moment.
  if (FBlobEditor->Execute() && !Field->ReadOnly() && !ReadOnly() && !Column->DoGetReadOnly())
    FBlobEditor->SaveToField();
}

bool TVxDBGrid::WheelStep(int Delta, TShiftState Shift, const TPoint& MousePos) {
  // Delta is +1 for a wheel-down turn and -1 for a wheel-up turn. While the filter list is open,
  // the wheel only moves its item index, clamped to 0 through Last. An empty list gives Last -1
  // and index 0.
  if (FFilterEditor && FFilterEditor->ListVisible()) {
    const int Last = FFilterEditor->Items()->Count() - 1;
    FFilterEditor->SetItemIndex(std::clamp(FFilterEditor->ItemIndex() + Delta, 0, std::max(0, Last)));
    return true;
  }
  bool Handled = false;
  // The user event chosen matches the wheel direction. A handler that sets Handled stops the grid
  // from scrolling.
  TMouseWheelUpDownEvent& Event = Delta > 0 ? OnMouseWheelDown : OnMouseWheelUp;
  if (Event) Event(this, Shift, MousePos, Handled);
  if (Handled) return true;
  if (CanFocus() && !Focused()) SetFocus();
  TDataSet* D = DataSet();
  // The result is true only when the record actually moved. At either end MoveBy returns 0, so the
  // wheel is left unhandled.
  return DataLink()->Active() && D && D->MoveBy(Delta) != 0;
}

bool TVxDBGrid::DoMouseWheelDown(TShiftState Shift, const TPoint& MousePos) { return WheelStep(1, Shift, MousePos); }
bool TVxDBGrid::DoMouseWheelUp(TShiftState Shift, const TPoint& MousePos) { return WheelStep(-1, Shift, MousePos); }

std::string TVxDBGrid::ScrollHintText() {
  TDataSet* D = DataSet();
  // Text is empty when there is no dataset or no record number, and WMVScroll then shows no hint.
  // Otherwise it is message 564, the record number, message 565, then the record count.
  if (!D || D->RecNo() <= 0) return {};
  return GetMessageText(564) + std::to_string(D->RecNo()) + GetMessageText(565) + std::to_string(GetRecordCountEx());
}

void TVxDBGrid::WMVScroll(TMessage& Message) {
  // The grid follows the thumb while it moves.
  if ((Message.WParam & 0xFFFF) == SB_THUMBTRACK) Message.WParam = (Message.WParam & ~0xFFFFu) | SB_THUMBPOSITION;
  TDBGrid::WMVScroll(Message);
  // After the base scroll, a record-number hint follows the thumb, only with eoShowRecNo and
  // outside design time.
  if (ComponentState().Contains(csDesigning) || !FExOptions.Contains(eoShowRecNo)) return;
  const std::string Text = ScrollHintText();
  if (Text.empty()) return;
  if (!FScrollHint) {
    FScrollHint = new THintWindow(this);
    FScrollHint->SetColor(clInfoBk);
  }
  // The hint is hidden on every scroll message and shown again only while the left button is down,
  // so releasing the thumb hides it.
  FScrollHint->SetVisible(false);
  if (!KeyboardStateToShiftState().Contains(ssLeft)) return;
  TRect R = FScrollHint->CalcHintRect(100, Text);
  // At the mouse, moved by half a cursor (16 x 16) right and down.
  const TPoint P = GetCursorPos();
  OffsetRect(R, P.X + 8, P.Y + 8);
  FScrollHint->ActivateHint(R, Text);
}

void TVxDBGrid::CMHintShow(TMessage& Message) {
  // Without eoCellHint or a hint field, the base grid handles the hint.
  if (!DataLink()->Active() || (!FExOptions.Contains(eoCellHint) && FHintField.empty()))
    return TDBGrid::CMHintShow(Message);
  auto* Info = reinterpret_cast<THintInfo*>(Message.LParam);
  Message.Result = 1;  // no hint unless one is found below
  try {
    const TGridCoord Cell = MouseCoord(Info->CursorPos.X, Info->CursorPos.Y);
    const TRect R = CellRect(Cell.X, Cell.Y);
    Info->CursorRect = R;
    const int DataCol = RawToDataColumn(Cell.X);
    if (DataCol < 0 || DataCol >= Columns()->Count()) return;
    const TPoint At = ClientToScreen(Point(R.Left, R.Top));
    Info->HintPos = At;
    // CursorRect is the cell widened by one pixel on each side.
    Info->CursorRect = TRect{R.Left - 1, R.Top - 1, R.Right + 1, R.Bottom + 1};
    TVxDBColumn* Column = Columns()->Items(DataCol);
    Canvas()->SetFont(Font());
    if (Cell.Y >= TitleOffset()) {
      const int Old = DataLink()->ActiveRecord();
      // For a data row the link's active record is set to the hovered row so the field reads that
      // row. The TFinally puts the old record back on every exit, including a throw.
      DataLink()->SetActiveRecord(Cell.Y - TitleOffset());
      TFinally Back([this, Old] { DataLink()->SetActiveRecord(Old); });
      // A named FHintField shows that field's value for every column. Otherwise the column's own
      // field is used. A missing field gives empty text.
      TField* F = FHintField.empty() ? Column->Field() : DataSet()->FindField(FHintField);
      std::string Text = F ? (F->IsBlob() ? F->AsString() : F->DisplayText()) : std::string();
      if (OnCellHint) OnCellHint(this, Column, Text, *Info);
      Info->HintStr = Text;
      const int TextWidth = Canvas()->TextWidth(Text), CellWidth = R.Right - R.Left;
      // Fits means the column lies within the cell and the text is narrower than the column, and
      // then no hint is shown. Example: cell and column 80, text 120 shows the hint, text 50 does
      // not. With a column of 100 in a cell of 60 and text 50, the hint shows only for non-left
      // alignment.
      const bool Fits = Column->Width() <= CellWidth && TextWidth < Column->Width();
      if (!Fits && (TextWidth >= CellWidth || Column->DoGetAlignment() != taLeftJustify)) Message.Result = 0;
    } else if (Cell.Y == 0) {
      Info->HintStr = Column->Title()->Caption();
      // A title hint is shown only when the caption is at least as wide as the column.
      if (Canvas()->TextWidth(Info->HintStr) >= Column->Width()) Message.Result = 0;
    }
  } catch (const std::exception&) {
    Message.Result = 1;  // a hint that cannot be made is not shown
  }
}

}  // namespace vx
