// The data grid's keyboard (it replaces the base grid's key handling), the
// record actions the keys and the popup menu share, the row marks and the
// cell click that toggles check boxes.
#include "core/MessageTable.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "datagrid/VxDBGrid.h"
#include "datagrid/VxDBGridEditors.h"
#include "datagrid/VxDBGridUtils.h"
#include "rtl/Exceptions.h"
#include "rtl/Finally.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/Messages.h"

namespace vx {

// --- Record actions ----------------------------------------------------------------------------

void TVxDBGrid::AppendAction() {
  // Each record action calls its assigned handler instead of the dataset method, so a handler
  // takes over the whole step; with neither a handler nor a dataset the action does nothing.
  if (OnAppendRecord)
    OnAppendRecord(this);
  else if (TDataSet* D = DataSet())
    D->Append();
}

void TVxDBGrid::InsertAction() {
  if (OnInsertRecord)
    OnInsertRecord(this);
  else if (TDataSet* D = DataSet())
    D->Insert();
}

void TVxDBGrid::EditAction() {
  if (OnEditRecord)
    OnEditRecord(this);
  else if (TDataSet* D = DataSet())
    D->Edit();
}

// Without a handler, deleting goes through DeleteRecords, which asks for confirmation and handles
// marked rows, not through a plain dataset Delete.
void TVxDBGrid::DeleteAction() {
  if (OnDeleteRecord)
    OnDeleteRecord(this);
  else
    DeleteRecords();
}

void TVxDBGrid::PostAction() {
  if (OnPostData)
    OnPostData(this);
  else if (TDataSet* D = DataSet())
    D->Post();
}

void TVxDBGrid::CancelAction() {
  if (OnCancelData)
    OnCancelData(this);
  else if (TDataSet* D = DataSet())
    D->Cancel();
}

void TVxDBGrid::DeleteRecords() {
  TDataSet* D = DataSet();
  if (!D) return;
  // The mark count picks both the confirmation text (0 or 1 mark gives one message, 2 or more the
  // other) and what is deleted: with no marks the current record, otherwise every marked row, even
  // if just one row is marked.
  const int Marks = SelectedRows()->Count();
  if (Options().Contains(dgConfirmDelete) &&
      MessageDlg(GetMessageText(Marks < 2 ? 537 : 538), mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes)
    return;
  if (Marks == 0)
    D->Delete();
  else
    SelectedRows()->Delete();
}

// Appending at the end needs a dataset, the dgEditing option, a grid that is not read-only, a
// dataset that can modify and no eoDisableInsert.
bool TVxDBGrid::CanAppendHere() {
  TDataSet* D = DataSet();
  return D && Options().Contains(dgEditing) && !ReadOnly() && D->CanModify() &&
         !FExOptions.Contains(eoDisableInsert);
}

// --- Row marks ---------------------------------------------------------------------------------

void TVxDBGrid::ClearMarks() {
  // With eoKeepSelection the marks survive, but the Shift anchor is still dropped, so the next
  // Shift move starts a new range at the row it is on.
  if (!FMultiSelect) return;
  if (!FExOptions.Contains(eoKeepSelection)) SelectedRows()->Clear();
  FKeyAnchorValid = false;
}

// Without multi-select (check-box selection only), the marks are cleared before toggling, so at
// most one row is marked: with row A marked, toggling row B leaves only B marked.
void TVxDBGrid::ToggleRowMark() {
  if (!DataLink()->Active() || !(FMultiSelect || FExOptions.Contains(eoCheckBoxSelect))) return;
  const bool Was = SelectedRows()->CurrentRowSelected();
  if (!FMultiSelect) SelectedRows()->Clear();
  SelectedRows()->SetCurrentRowSelected(!Was);
  if (OnChangeSelection) OnChangeSelection(this);
}

// --- Cell moves ----------------------------------------------------------------------------------

bool TVxDBGrid::ColumnReadOnly(int Index) { return Columns()->Items(Index)->DoGetReadOnly(); }

void TVxDBGrid::FirstColumn() {
  if (Columns()->Count() == 0) return;
  // Starts at the first non-fixed data column; the skip stops at the last column even if that one
  // is read-only, so a column is always selected.
  int C = FixedCols();
  if (FSkipReadonlyCell)
    while (C < Columns()->Count() - 1 && ColumnReadOnly(C)) ++C;
  SetSelectedIndex(C);
}

void TVxDBGrid::LastColumn() {
  if (Columns()->Count() == 0) return;
  int C = Columns()->Count() - 1;
  if (FSkipReadonlyCell)
    while (C > FixedCols() && ColumnReadOnly(C)) --C;
  SetSelectedIndex(C);
}

// N is added to the selected column; N = 0 only re-checks the current column, which the row moves
// use to step off a read-only column. Past the last column it goes to the next record's first
// column: with 5 columns, column 4 selected and N = 1, C is 5, so the record changes.
void TVxDBGrid::NextCell(int N) {
  TDataSet* D = DataSet();
  int C = SelectedIndex() + N;
  if (FSkipReadonlyCell)
    while (C < Columns()->Count() && ColumnReadOnly(C)) ++C;
  if (C < Columns()->Count()) {
    SetSelectedIndex(C);
    return;
  }
  if (!D) return;
  // Next on the last record sets Eof, and only then does the append branch run, so appending
  // happens when moving past the end.
  if (!D->Eof()) D->Next();
  if (!D->Eof()) {
    FirstColumn();
  } else if (CanAppendHere()) {
    // Appending needs editing and inserting allowed, through the grid's append action.
    AppendAction();
    FirstColumn();
  }
}

// Before the first non-fixed column it goes to the prior record's last column; on the first record
// nothing more happens.
void TVxDBGrid::PriorCell(int N) {
  TDataSet* D = DataSet();
  int C = SelectedIndex() - N;
  if (FSkipReadonlyCell)
    while (C >= FixedCols() && ColumnReadOnly(C)) --C;
  if (C >= FixedCols()) {
    SetSelectedIndex(C);
    return;
  }
  if (!D) return;
  if (!D->Bof()) D->Prior();
  if (!D->Bof()) LastColumn();
}

void TVxDBGrid::MoveRow(bool Select, int Delta, TShiftState Shift) {
  TDataSet* D = DataSet();
  if (!D) return;
  BeginUpdate();
  // EndUpdate runs through TFinally, so the update count is released even when a dataset call
  // throws.
  TFinally End([this] { EndUpdate(); });
  bool AddAfter = false;
  if (FMultiSelect && DataLink()->Active()) {
    if (Select && Shift.Contains(ssShift)) {
      if (FKeyAnchorValid) {
        // With an anchor, a comparison result equal to -Delta (for example -1 when moving down
        // with Delta 1) unmarks the row being left, so the range shrinks; any other result marks
        // the row reached after the move.
        AddAfter = D->CompareBookmarks(D->Bookmark(), FKeyAnchor) != -Delta;
        if (!AddAfter) SelectedRows()->SetCurrentRowSelected(false);
      } else {
        // On the first Shift move the starting row becomes the anchor and is marked along with the
        // row reached.
        FKeyAnchor = D->Bookmark();
        SelectedRows()->SetCurrentRowSelected(true);
        FKeyAnchorValid = true;
        AddAfter = true;
      }
    } else {
      ClearMarks();
    }
  }
  if (D->State() == dsInsert)
    D->CheckBrowseMode();  // ends the insertion without moving
  else
    D->MoveBy(Delta);
  // This runs after the move, so it marks the row the cursor arrived on.
  if (AddAfter) SelectedRows()->SetCurrentRowSelected(true);
}

void TVxDBGrid::NextRow(bool Select, TShiftState Shift, uint16_t& Key) {
  MoveRow(Select, 1, Shift);
  TDataSet* D = DataSet();
  // Only reaching Eof on a modifiable, editable grid leads to the append decision; every other
  // case ends after the move.
  if (!D || !D->Eof() || !D->CanModify() || ReadOnly() || !Options().Contains(dgEditing)) return;
  if (FExOptions.Contains(eoDisableInsert)) {
    // With inserting disabled, Key is set to 0 once the active record is at or after the last
    // counted row, telling the caller the key was taken; otherwise the grid appends a record
    // through AppendAction.
    if (DataLink()->ActiveRecord() >= GetRecordCountEx() - 1) Key = 0;
  } else {
    AppendAction();
  }
}

// Tab moves one column at a time and ignores FSkipReadonlyCell; past either end it clears the
// marks and wraps to column 0 of the next row or the last column of the prior row.
void TVxDBGrid::TabColumn(bool Forward, TShiftState Shift) {
  if (!DataLink()->Active() || Columns()->Count() == 0) return;
  BeginUpdate();
  TFinally End([this] { EndUpdate(); });
  // NextRow's signal of a taken key is not needed here, so it writes into a throwaway.
  uint16_t Ignored = 0;
  if (Forward) {
    if (SelectedIndex() < Columns()->Count() - 1) return SetSelectedIndex(SelectedIndex() + 1);
    ClearMarks();
    NextRow(false, Shift, Ignored);
    SetSelectedIndex(0);
  } else {
    if (SelectedIndex() > 0) return SetSelectedIndex(SelectedIndex() - 1);
    ClearMarks();
    MoveRow(false, -1, Shift);
    SetSelectedIndex(Columns()->Count() - 1);
  }
}

// --- Keys ----------------------------------------------------------------------------------------

void TVxDBGrid::KeyDown(uint16_t& Key, TShiftState Shift) {
  // -1 means selection changes are not tracked; otherwise the count before the key is compared at
  // the end, so OnChangeSelection fires at most once per key: with 3 marks before Ctrl+Down and 0
  // after, it fires once.
  const int MarksBefore = FMultiSelect && OnChangeSelection ? SelectedRows()->Count() : -1;
  // The application's handler runs first and can change Key or set it to 0, which makes every
  // branch below skip it.
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
  TDataSet* D = DataSet();
  const bool Active = DataLink()->Active() && D;
  const bool RowSelect = Options().Contains(dgRowSelect);
  if (Active) {
    switch (Key) {
      case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_UP: case VK_DOWN: Invalidate(); break;
      default: break;
    }
  }
  if (Active && Shift.Contains(ssCtrl)) {
    switch (Key) {
      // Ctrl with a vertical navigation key only clears the marks; Key is left as it is.
      case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_UP: case VK_DOWN: ClearMarks(); break;
      case VK_LEFT:
        if (!RowSelect) {
          SetSelectedIndex(FixedCols());
          Key = 0;
        }
        break;
      case VK_RIGHT:
        if (!RowSelect) {
          SetSelectedIndex(Columns()->Count() - 1);
          Key = 0;
        }
        break;
      case VK_DELETE:
        // Ctrl+Delete is taken even when deleting is not allowed, so it never reaches anything
        // else.
        Key = 0;
        if (!FExOptions.Contains(eoDisableDelete) && !ReadOnly() && D->CanModify()) DeleteAction();
        break;
      default: break;
    }
  } else if (Active) {
    const bool Select = Shift.Contains(ssShift);
    switch (Key) {
      case VK_RETURN:
        if (FExOptions.Contains(eoENTERlikeTAB)) {
          // Enter moves like NextCell, so on the last column it goes to the next record or appends
          // one; focus comes back to the grid from the in-place editor.
          NextCell(1);
          if (CanFocus()) SetFocus();
          Key = 0;
        }
        break;
      case VK_ESCAPE:
        if (DataLink()->Editing()) CancelAction();
        break;
      case VK_SPACE: {
        // Space on a check-box column toggles it as a mouse click would.
        const int I = SelectedIndex();
        if (I >= 0 && I < Columns()->Count() && IsCheckBoxColumn(Columns()->Items(I))) CellClick(Columns()->Items(I));
        break;
      }
      case VK_PRIOR:
        D->MoveBy(-VisibleRowCount());
        // After moving by one page of rows, NextCell(0) steps off a read-only column on the new
        // row.
        NextCell(0);
        Key = 0;
        break;
      case VK_NEXT:
        D->MoveBy(VisibleRowCount());
        NextCell(0);
        Key = 0;
        break;
      case VK_END:
        if (!RowSelect) {
          LastColumn();
          Key = 0;
        }
        break;
      case VK_HOME:
        if (!RowSelect) {
          FirstColumn();
          Key = 0;
        }
        break;
      case VK_LEFT:
        if (!RowSelect) {
          PriorCell(1);
          Key = 0;
        }
        break;
      case VK_UP:
        MoveRow(Select, -1, Shift);
        NextCell(0);
        Key = 0;
        break;
      case VK_RIGHT:
        if (!RowSelect) {
          NextCell(1);
          Key = 0;
        }
        break;
      case VK_DOWN: {
        // NextRow gets a copy, so its own zeroing does not affect this branch, which sets Key to 0
        // in any case.
        uint16_t K = Key;
        NextRow(Select, Shift, K);
        // With inserting disabled, a record left in insert state at the end is cancelled instead
        // of staying as a blank new row.
        if (FExOptions.Contains(eoDisableInsert) && D->Eof() && D->State() == dsInsert) D->Cancel();
        NextCell(0);
        Key = 0;
        break;
      }
      case VK_INSERT:
        // With inserting disabled Insert is taken here; otherwise Key stays VK_INSERT and the
        // check below runs InsertAction only when editing is allowed.
        if (FExOptions.Contains(eoDisableInsert)) Key = 0;
        break;
      default: break;
    }
    const bool SingleColumn = Columns()->Count() == 1;
    // This sees Key after the switch, so keys set to 0 above never match: Left with dgRowSelect is
    // not taken above and clears the marks here, while Home without dgRowSelect already moved to
    // the first column and became 0.
    if (((Key == VK_LEFT || Key == VK_RIGHT) && RowSelect) ||
        ((Key == VK_END || Key == VK_HOME) && (SingleColumn || RowSelect)) || Key == VK_ESCAPE || Key == VK_PRIOR ||
        Key == VK_NEXT ||
        (Key == VK_INSERT && D->CanModify() && !ReadOnly() && Options().Contains(dgEditing))) {
      ClearMarks();
      if (Key == VK_INSERT) {
        InsertAction();
        Key = 0;
      }
    } else if (Key == VK_TAB && !Shift.Contains(ssAlt) && Options().Contains(dgTabs)) {
      // Tab moves between the cells with dgTabs, with or without multi-select.
      TabColumn(!Shift.Contains(ssShift), Shift);
      Key = 0;
    }
  }
  // Fires only when tracking began above and the number of marks changed.
  if (MarksBefore >= 0 && MarksBefore != SelectedRows()->Count() && OnChangeSelection) OnChangeSelection(this);
}

void TVxDBGrid::KeyPress(char& Key) {
  // Enter typed in the in-place editor acts as Enter on the grid.
  if (Key == '\r' && InplaceEditor() && InplaceEditor()->Focused()) {
    uint16_t K = VK_RETURN;
    KeyDown(K, TShiftState{});
    // Setting Key to 0 keeps the editor from also receiving the carriage return.
    Key = 0;
  }
}

// --- Cell clicks -----------------------------------------------------------------------------------

bool TVxDBGrid::CanEditModify() {
  // Besides checking, this puts the dataset into editing through EditAction and marks the link as
  // modified, so callers get true only when an edit actually started.
  const int I = SelectedIndex();
  if (ReadOnly() || !DataLink()->Active() || DataLink()->ReadOnly() || I < 0 || I >= Columns()->Count()) return false;
  TVxDBColumn* C = Columns()->Items(I);
  TField* F = C->Field();
  if (C->DoGetReadOnly() || !F || !F->CanModify()) return false;
  switch (F->DataType()) {
    // Binary, blob, object and dataset field types count as editable only when the field has an
    // OnSetText handler.
    case ftBytes: case ftVarBytes: case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle:
    case ftDBaseOle: case ftTypedBinary: case ftCursor: case ftADT: case ftArray: case ftReference: case ftDataSet:
      if (!F->OnSetText) return false;
      break;
    default: break;
  }
  EditAction();
  if (!DataLink()->Editing()) return false;
  DataLink()->Modified();
  return true;
}

void TVxDBGrid::CellClick(TColumn* Column) {
  // The base grid's click runs first.
  TCustomDBGrid::CellClick(Column);
  auto* C = dynamic_cast<TVxDBColumn*>(Column);
  if (!C || !C->Field() || !DataLink()->Active()) return;
  const TVxInplaceEditorType Kind = C->DoGetInplaceType();
  // Text and image editor columns stop here once editing has started; a check-box column goes on
  // to be toggled.
  if ((Kind == ieText || Kind == ieImage) && CanEditModify()) return;
  if (!IsCheckBoxColumn(C) || C->DoGetReadOnly() || !CanEditModify()) return;
  TField* F = C->Field();
  // A value that cannot be written stays as it was, and the user sees why.
  try {
    // Boolean fields are negated; other fields get the unchecked value when IsValueInList finds
    // their text in the checked value, and the checked value otherwise.
    if (F->DataType() == ftBoolean)
      F->SetAsBoolean(!F->AsBoolean());
    else
      F->SetAsString(IsValueInList(C->DoGetValueChecked(), F->Text()) ? C->DoGetValueUnChecked()
                                                                      : C->DoGetValueChecked());
  } catch (const Exception&) {
    // The application reports the exception, and the cell is repainted in both cases.
    Application()->HandleException(this);
  }
  InvalidateCell(Col(), Row());
}

}  // namespace vx
