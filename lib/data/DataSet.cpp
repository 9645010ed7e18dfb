/*
 * Implements the base dataset that descendants extend through hooks such as InternalOpen,
 * GetRecord, InternalFirst/InternalLast and InternalPost. Records are held in a ring, FBuffers,
 * with one spare slot at index FRecordCount; the ring's size follows the largest BufferCount of
 * the attached data links. Navigation, Resync and Append fill the ring through
 * GetNextRecord/GetPriorRecord, which fetch into the spare slot and rotate it into place. Editing
 * moves through Edit/Insert/Append to Post or Cancel, with SetState announcing each change.
 * DataEvent routes each change to data sources and nested datasets, and temporary states silence
 * it. Field binding, calculated and lookup fields, format conversion and linear Locate/Lookup
 * scans build on the same buffers.
 */
#include "data/DataSet.h"

#include <algorithm>
#include <cstring>

#include "data/DataLink.h"
#include "data/DataSetField.h"
#include "data/DataSource.h"
#include "data/DbConsts.h"
#include "data/FieldDefs.h"
#include "data/FieldTypes.h"
#include "data/BlobField.h"
#include "data/Bcd.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/DateTime.h"
#include "rtl/Finally.h"
#include "rtl/Stream.h"
#include "rtl/TextConv.h"

namespace vx {

namespace {

// The elements of a variant array, or the value itself as a list of one.
int ElementCount(const Variant& V) {
  // Bounds 2..4 give 3 elements.
  return VarIsArray(V) ? VarArrayHighBound(V, 1) - VarArrayLowBound(V, 1) + 1 : 1;
}
Variant Element(const Variant& V, int Index) {
  // A scalar answers only index 0, so a scalar set into three fields gives the first the value and
  // the other two Null.
  if (!VarIsArray(V)) return Index == 0 ? V : Null();
  // An index past the array's end gives Null rather than raising, so short key or value arrays pad
  // with Null.
  return Index < ElementCount(V) ? V[VarArrayLowBound(V, 1) + Index] : Null();
}

}  // namespace

VX_CLASS_IMPL(TDataSet) {}

// The field list and field definitions are owned through unique_ptr and both know this dataset as
// their owner.
TDataSet::TDataSet(TComponent* AOwner)
    : TComponent(AOwner),
      FFields(std::make_unique<TFields>(this)),
      FFieldDefs(std::make_unique<TFieldDefs>(this)) {}

TDataSet::~TDataSet() {
  // A descendant has closed the dataset. Buffers still held here were made
  // by the descendant's allocator, which is gone: they are dropped rather
  // than freed by the wrong one.
  FBuffers.clear();
  // The state is assigned directly, not through SetState, so no deUpdateState is sent while the
  // dataset is destroyed.
  FState = dsInactive;
  // Unhooks this nested dataset from its parent's list and clears the link on both sides of the
  // dataset field.
  if (FDataSetField) {
    auto& Nested = FDataSetField->DataSet() ? FDataSetField->DataSet()->FNestedDataSets : FNestedDataSets;
    Nested.erase(std::remove(Nested.begin(), Nested.end(), this), Nested.end());
    FDataSetField->FNestedDataSet = nullptr;
    FDataSetField = nullptr;
  }
  // Nested datasets lose their field pointer so they no longer reach back into this dataset.
  for (TDataSet* D : FNestedDataSets) D->FDataSetField = nullptr;
  while (!FDataSources.empty()) FDataSources.back()->SetDataSet(nullptr);
  // Fields owned by the dataset go now, while the field list still exists;
  // persistent fields owned elsewhere just lose their dataset.
  while (FFields->Count() > 0) {
    // Fields are taken from the end, so the remaining indices stay valid while the list shrinks.
    TField* F = FFields->Fields(FFields->Count() - 1);
    FFields->Remove(F);
    F->FDataSet = nullptr;
    if (F->Owner() == this) delete F;
  }
}

// --- Opening and closing -------------------------------------------------------

void TDataSet::CheckActive() const {
  // DatabaseError takes a non-const component, hence the cast.
  if (!Active()) DatabaseError(SDataSetClosed, const_cast<TDataSet*>(this));
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError(SDataSetOpen, const_cast<TDataSet*>(this));
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  // Replays the Active value that SetActive stored while the component was being streamed.
  if (FStreamedActive) SetActive(true);
}

void TDataSet::SetActive(bool Value) {
  // While streaming, the value is only remembered; Loaded applies it once all properties are read.
  if (ComponentState().Contains(csReading)) {
    FStreamedActive = Value;
    return;
  }
  if (Active() == Value) return;
  if (Value) {
    DoBeforeOpen();
    try {
      // If opening throws, the cursor is closed and the original exception is rethrown, and a
      // second error raised by the close is swallowed.
      OpenCursor(false);
    } catch (...) {
      try {
        CloseCursor();
      } catch (...) {
        // The open's own error is the one the caller needs.
      }
      throw;
    }
    // The descendant declined to open without an error: the cursor is closed, no state change
    // follows and no after-open event fires.
    if (!FInternalOpenComplete) {
      CloseCursor();
      return;
    }
    // The browse state is set before AfterOpen, so handlers already see an active dataset.
    SetState(dsBrowse);
    DoAfterOpen();
    // AfterScroll fires only when there is a record to stand on.
    if (!IsEmpty()) DoAfterScroll();
  } else {
    // During destruction the before/after close events are skipped; the state still turns inactive
    // before CloseCursor, so controls see the dataset closed before its buffers go.
    bool Destroying = ComponentState().Contains(csDestroying);
    if (!Destroying) DoBeforeClose();
    SetState(dsInactive);
    CloseCursor();
    if (!Destroying) DoAfterClose();
  }
}

// With InfoQuery only the field definitions are read and no cursor is opened.
void TDataSet::OpenCursor(bool InfoQuery) {
  if (InfoQuery)
    InternalInitFieldDefs();
  else
    DoInternalOpen();
}

void TDataSet::DoInternalOpen() {
  // Records whether the dataset had no fields before opening.
  FDefaultFields = FieldCount() == 0;
  FInternalOpenComplete = false;
  InternalOpen();
  // A descendant may give up without an error (the DBF engine does when an
  // index does not open): the dataset then stays closed.
  if (!IsCursorOpen()) return;
  // The flag is set before UpdateBufferCount, which returns at once unless the open is complete.
  FInternalOpenComplete = true;
  ClearBuffers();
  UpdateBufferCount();
  FBOF = true;
}

// The flag is cleared first, so any UpdateBufferCount reached during the close does not rebuild
// the ring.
void TDataSet::CloseCursor() {
  FInternalOpenComplete = false;
  ClearBuffers();
  // Frees every buffer, including the spare, through FreeRecordBuffer before the descendant's
  // InternalClose runs.
  SetBufferCount(0);
  InternalClose();
  FDefaultFields = false;
}

// Field definitions are read once; a dePropertyChange event clears the Updated flag and forces a
// new read.
void TDataSet::InitFieldDefs() {
  if (!FFieldDefs->Updated()) {
    InternalInitFieldDefs();
    FFieldDefs->SetUpdated(true);
  }
}

// --- Buffers -----------------------------------------------------------------------

TRecordBuffer TDataSet::AllocRecordBuffer() {
  // A record size of zero or less still gets one zeroed byte, so the buffer pointer is never null.
  int Size = GetRecordSize();
  auto* B = new char[Size > 0 ? Size : 1];
  std::memset(B, 0, Size > 0 ? Size : 1);
  return B;
}

// The slot is nulled, so freeing it again is a no-op (delete[] on null does nothing).
void TDataSet::FreeRecordBuffer(TRecordBuffer& Buffer) {
  delete[] Buffer;
  Buffer = nullptr;
}

void TDataSet::UpdateBufferCount() {
  // A closed dataset has no ring; this is also what keeps a dataset that is
  // being destroyed (its descendant part gone) from being asked anything
  // while its data sources let go of it.
  if (!FInternalOpenComplete || !IsCursorOpen()) return;
  // At least one buffer even with no links; links asking for 1 and 10 records give a ring of 10.
  int Count = 1;
  for (TDataSource* S : FDataSources)
    for (TDataLink* L : S->DataLinks()) Count = std::max(Count, L->BufferCount());
  SetBufferCount(Count);
}

// FBuffers always holds Value + 1 entries when allocated: Value record slots plus the spare that
// fetches read into.
void TDataSet::SetBufferCount(int Value) {
  constexpr int MaxBufferCount = 1024;
  // Requests are clamped to 0..1024.
  Value = std::clamp(Value, 0, MaxBufferCount);
  if (Value == FBufferCount && !FBuffers.empty()) return;
  // A count of zero frees every buffer, the spare included, and forgets all records.
  if (Value == 0) {
    for (TRecordBuffer& B : FBuffers) FreeRecordBuffer(B);
    FBuffers.clear();
    FBufferCount = 0;
    ClearBuffers();
    return;
  }
  if (Value < FBufferCount) {
    // Keep the active record: drop records after the window first, then
    // records before it.
    if (FRecordCount > Value) {
      // Example: shrinking to 3 with FActiveRecord 5 gives Drop 3; records 3..5 rotate to the
      // front and the active record becomes 2.
      int Drop = std::max(0, FActiveRecord - (Value - 1));
      if (Drop > 0) {
        std::rotate(FBuffers.begin(), FBuffers.begin() + Drop, FBuffers.begin() + FRecordCount);
        FActiveRecord -= Drop;
        // A current record that was dropped becomes -1, so the next SetCurrentRecord repositions
        // the descendant's cursor.
        FCurrentRecord = FCurrentRecord >= Drop ? FCurrentRecord - Drop : -1;
      }
      FRecordCount = Value;
      // Active links keep pointing at the same records by moving their first record by the same
      // drop.
      for (TDataSource* S : FDataSources)
        for (TDataLink* L : S->DataLinks())
          if (L->Active()) L->FFirstRecord -= Drop;
      if (FCurrentRecord >= FRecordCount) FCurrentRecord = -1;
    }
    // Example: shrinking from 10 to 3 frees entries 4..10 and keeps 4, the last of which serves as
    // the spare.
    for (int i = Value + 1; i <= FBufferCount; ++i) FreeRecordBuffer(FBuffers[i]);
    FBuffers.resize(Value + 1);
    FBufferCount = Value;
    // A zero shift lets each link bring its first record into the smaller ring.
    ShiftDataLinks(0);
    return;
  }
  size_t Old = FBuffers.size();
  FBuffers.resize(Value + 1, nullptr);
  for (size_t i = Old; i < FBuffers.size(); ++i) FBuffers[i] = AllocRecordBuffer();
  FBufferCount = Value;
  // Fill the larger ring: records after the window, then before it.
  if (FRecordCount == 0) {
    // Old == 0 means the ring was just created, as on open, so the first records are fetched; an
    // empty ring that already existed stays empty.
    if (Old == 0) GetNextRecords();
  } else {
    // The ring is filled forward first, then backward; FScrollShift counts the records prepended
    // so the links can be moved by that many.
    GetNextRecords();
    FScrollShift = 0;
    GetPriorRecords();
    ShiftDataLinks(FScrollShift);
    FScrollShift = 0;
  }
}

// NormalizedFirst is given each active link's first record shifted by Delta.
void TDataSet::ShiftDataLinks(int Delta) {
  for (TDataSource* S : FDataSources)
    for (TDataLink* L : S->DataLinks())
      if (L->Active()) L->FFirstRecord = L->NormalizedFirst(L->FFirstRecord + Delta);
}

// Only forgets the buffered records; the buffers themselves stay allocated.
void TDataSet::ClearBuffers() {
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
  FBOF = true;
  FEOF = true;
}

// Makes slot 0 the only record, both active and current.
void TDataSet::ActivateBuffers() {
  FRecordCount = 1;
  FActiveRecord = 0;
  FCurrentRecord = 0;
  FBOF = false;
  FEOF = false;
}

// Moves the descendant's cursor onto the record in buffer Index, chosen by its bookmark flag;
// nothing is done if the cursor is already there.
void TDataSet::SetCurrentRecord(int Index) {
  if (FCurrentRecord == Index) return;
  TRecordBuffer Buffer = FBuffers[Index];
  switch (GetBookmarkFlag(Buffer)) {
    case bfCurrent:
    case bfInserted:
      InternalSetToRecord(Buffer);
      break;
    case bfBOF:
      InternalFirst();
      break;
    case bfEOF:
      InternalLast();
      break;
  }
  FCurrentRecord = Index;
}

// Does nothing when no records are buffered.
void TDataSet::UpdateCursorPos() {
  if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

// Reads the record after the last buffered one into the spare slot FBuffers[FRecordCount].
bool TDataSet::GetNextRecord() {
  if (FBufferCount == 0) return false;
  // The descendant's cursor is first placed on the last buffered record, so gmNext reads the
  // record after it.
  if (FRecordCount > 0) SetCurrentRecord(FRecordCount - 1);
  bool Ok = GetRecord(FBuffers[FRecordCount], gmNext, true) == grOK;
  if (Ok) {
    if (FRecordCount == 0) {
      ActivateBuffers();
    } else if (FRecordCount == FBufferCount) {
      // The ring is full: the first record leaves, the spare comes in last.
      std::rotate(FBuffers.begin(), FBuffers.begin() + 1, FBuffers.end());
      if (FActiveRecord > 0) --FActiveRecord;
      // Each record that leaves the front lowers FScrollShift by one.
      --FScrollShift;
    } else {
      ++FRecordCount;
    }
    FCurrentRecord = FRecordCount - 1;
  } else {
    CursorPosChanged();
  }
  return Ok;
}

// Reads the record before the first buffered one into the spare slot, after placing the cursor on
// buffer 0.
bool TDataSet::GetPriorRecord() {
  if (FBufferCount == 0) return false;
  if (FRecordCount > 0) SetCurrentRecord(0);
  bool Ok = GetRecord(FBuffers[FRecordCount], gmPrior, true) == grOK;
  if (Ok) {
    if (FRecordCount == 0) {
      ActivateBuffers();
    } else {
      // The spare becomes the first buffer; with a full ring the last
      // record leaves (it becomes the spare).
      std::rotate(FBuffers.begin(), FBuffers.begin() + FRecordCount, FBuffers.begin() + FRecordCount + 1);
      if (FRecordCount < FBufferCount) ++FRecordCount;
      // The active index follows its record down one slot, clamped to the last slot if that record
      // left the ring.
      FActiveRecord = std::min(FActiveRecord + 1, FRecordCount - 1);
      ++FScrollShift;
    }
    FCurrentRecord = 0;
  } else {
    CursorPosChanged();
  }
  return Ok;
}

// Both fill loops stop when the ring is full or no more records come, and return how many were
// added.
int TDataSet::GetNextRecords() {
  int n = 0;
  while (FRecordCount < FBufferCount && GetNextRecord()) ++n;
  return n;
}

int TDataSet::GetPriorRecords() {
  int n = 0;
  while (FRecordCount < FBufferCount && GetPriorRecord()) ++n;
  return n;
}

// Moves one buffer from CurIndex to NewIndex and shifts the buffers between; e.g. from 3 to 1,
// [A,B,C,D] becomes [A,D,B,C].
void TDataSet::MoveBuffer(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  if (CurIndex > NewIndex)
    std::rotate(FBuffers.begin() + NewIndex, FBuffers.begin() + CurIndex, FBuffers.begin() + CurIndex + 1);
  else
    std::rotate(FBuffers.begin() + CurIndex, FBuffers.begin() + CurIndex + 1, FBuffers.begin() + NewIndex + 1);
}

// --- Navigation ------------------------------------------------------------------------

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  // The finally block runs even if a fetch throws, so BOF, the change event and AfterScroll always
  // follow; BOF is set here because ActivateBuffers cleared it.
  TFinally done([this] {
    FBOF = true;
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
  });
  InternalFirst();
  // Fills the ring forward from the first record.
  GetNextRecord();
  GetNextRecords();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  TFinally done([this] {
    FEOF = true;
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
  });
  InternalLast();
  GetPriorRecord();
  // Each prepended record moves FActiveRecord up by one, so it ends on the last record.
  GetPriorRecords();
}

// Returns the signed number of records actually moved, which is less than Distance in magnitude
// when an end is reached.
int TDataSet::MoveBy(int Distance) {
  CheckBrowseMode();
  int Result = 0;
  DoBeforeScroll();
  // No movement is tried toward an end already reached; BeforeScroll still fires.
  if ((Distance > 0 && !FEOF) || (Distance < 0 && !FBOF)) {
    FBOF = false;
    FEOF = false;
    int OldRecordCount = FRecordCount;
    FScrollShift = 0;
    TryFinally(
        [&] {
          while (Distance > 0) {
            if (FActiveRecord < FRecordCount - 1) {
              ++FActiveRecord;
            } else if (GetNextRecord()) {
              FActiveRecord = FRecordCount - 1;
            } else {
              FEOF = true;
              break;
            }
            --Distance;
            ++Result;
          }
          while (Distance < 0) {
            if (FActiveRecord > 0) {
              --FActiveRecord;
            } else if (GetPriorRecord()) {
              FActiveRecord = 0;
            } else {
              FBOF = true;
              break;
            }
            ++Distance;
            --Result;
          }
        },
        [&] {
          // A change in the record count sends a full dataset change; otherwise a scroll carrying
          // how far the ring shifted.
          if (FRecordCount != OldRecordCount)
            DataEvent(deDataSetChange, 0);
          else
            DataEvent(deDataSetScroll, FScrollShift);
          FScrollShift = 0;
          DoAfterScroll();
        });
  }
  return Result;
}

// Rebuilds the ring around the record the descendant's cursor stands on.
void TDataSet::Resync(TResyncMode Mode) {
  if (FBufferCount == 0) return;
  TRecordBuffer Spare = FBuffers[FRecordCount];
  // rmExact demands that the current record still exists, and raises SRecordNotFound if it does
  // not.
  if (Mode.Contains(rmExact)) {
    CursorPosChanged();
    if (GetRecord(Spare, gmCurrent, true) != grOK) DatabaseError(SRecordNotFound, this);
  } else if (GetRecord(Spare, gmCurrent, false) != grOK && GetRecord(Spare, gmNext, false) != grOK &&
             GetRecord(Spare, gmPrior, false) != grOK) {
    // No current, next or prior record exists, so the dataset is treated as empty.
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  // How many records to place before the current one: centered, 10 buffers give (10 - 1) / 2 = 4;
  // otherwise the old active offset is kept.
  int Count = Mode.Contains(rmCenter) ? (FBufferCount - 1) / 2 : std::min(FActiveRecord, FBufferCount - 1);
  // The fetched record moves from the spare slot to slot 0 and becomes the only record.
  std::swap(FBuffers[0], FBuffers[FRecordCount]);
  ActivateBuffers();
  {
    // After the prior loop, even if it throws, the ring is filled forward and then backward to
    // full.
    TFinally done([this] {
      GetNextRecords();
      GetPriorRecords();
    });
    // The body is empty: each GetPriorRecord prepends one record and moves the active index up.
    for (int i = 0; i < Count && GetPriorRecord(); ++i) {
    }
  }
  FScrollShift = 0;
  DataEvent(deDataSetChange, 0);
}

// BeforeRefresh fires before pending edits are posted; the descendant's cursor is put on the
// active record so the refresh and Resync start from it.
void TDataSet::Refresh() {
  DoBeforeRefresh();
  CheckBrowseMode();
  UpdateCursorPos();
  {
    // Resync runs even if InternalRefresh throws, so the ring is always reread.
    TFinally done([this] { Resync({}); });
    InternalRefresh();
  }
  DoAfterRefresh();
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  switch (FState) {
    case dsEdit:
    case dsInsert:
      UpdateRecord();
      // An edit that changed nothing is cancelled instead of posted.
      if (FModified)
        Post();
      else
        Cancel();
      break;
    // Posting in dsSetKey only returns to browse.
    case dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

// Calls nest; only the first remembers the state and starts the pending event at deDataSetChange.
void TDataSet::DisableControls() {
  if (FDisableCount == 0) {
    FDisableState = FState;
    FEnableEvent = deDataSetChange;
  }
  ++FDisableCount;
}

// Extra calls are ignored; the last matching call sends the events held back while controls were
// disabled.
void TDataSet::EnableControls() {
  if (FDisableCount == 0) return;
  if (--FDisableCount == 0) {
    // A state change made while disabled is announced first.
    if (FDisableState != FState) DataEvent(deUpdateState, 0);
    // The pending event is sent only if the dataset was open when controls were disabled and is
    // open now.
    if (FDisableState != dsInactive && FState != dsInactive) DataEvent(FEnableEvent, 0);
  }
}

// --- States and events --------------------------------------------------------------------

void TDataSet::SetState(TDataSetState Value) {
  if (FState == Value) return;
  FState = Value;
  // Every real state change clears FModified.
  FModified = false;
  DataEvent(deUpdateState, 0);
}

// Sends no event; the depth counter keeps DataEvent silent until RestoreState, which must receive
// the state returned here.
TDataSetState TDataSet::SetTempState(TDataSetState Value) {
  TDataSetState Old = FState;
  FState = Value;
  ++FTempStateDepth;
  return Old;
}

void TDataSet::RestoreState(TDataSetState Value) {
  FState = Value;
  // The depth never drops below zero, even for an unpaired RestoreState.
  if (FTempStateDepth > 0) --FTempStateDepth;
}

void TDataSet::DataEvent(TDataEvent Event, intptr_t Info) {
  // A change to a data or internal calculated field marks the record modified, and calculated
  // fields are recomputed.
  if (Event == deFieldChange) {
    auto* F = reinterpret_cast<TField*>(Info);
    if (F->FieldKind() == fkData || F->FieldKind() == fkInternalCalc) SetModified(true);
    UpdateCalcFields();
  } else if (Event == dePropertyChange) {
    FFieldDefs->SetUpdated(false);
  }
  // Under a temporary state the event stops after this bookkeeping, and a field's Change is not
  // called either.
  if (FTempStateDepth > 0) return;
  // With controls disabled or in block read, events are not sent; only the strongest pending one
  // is remembered for EnableControls.
  if (!ControlsDisabled() && FState != dsBlockRead) {
    for (size_t i = 0; i < FDataSources.size(); ++i) FDataSources[i]->DataEvent(Event, Info);
    // Nested datasets follow any movement of this dataset through deParentScroll.
    if (Event == deDataSetChange || Event == deDataSetScroll || Event == deLayoutChange) {
      for (size_t i = 0; i < FNestedDataSets.size(); ++i)
        if (FNestedDataSets[i]->Active()) FNestedDataSets[i]->DataEvent(deParentScroll, 0);
    }
  } else if ((Event == deUpdateState && FState == dsInactive) || Event == deLayoutChange) {
    // A layout change, or the dataset closing, outranks any later dataset change.
    FEnableEvent = deLayoutChange;
  } else if (FEnableEvent != deLayoutChange) {
    FEnableEvent = deDataSetChange;
  }
  if (Event == deFieldChange) reinterpret_cast<TField*>(Info)->Change();
}

// Field writes made while calculating, filtering or in dsNewValue send no field change, so they
// neither mark the record modified nor recalculate.
void TDataSet::FieldDataChanged(TField* Field) {
  if (State() != dsCalcFields && State() != dsFilter && State() != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(Field));
}

void TDataSet::AddDataSource(TDataSource* DataSource) {
  FDataSources.push_back(DataSource);
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* DataSource) {
  FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), DataSource), FDataSources.end());
  UpdateBufferCount();
}

// Walks the master chain through GetDataSource; true if DataSource is found or the chain returns
// here, false at a chain end or after 256 steps.
bool TDataSet::IsLinkedTo(TDataSource* DataSource) const {
  // A chain longer than any real master/detail tree is a cycle.
  int Steps = 0;
  for (const TDataSet* D = this; D && Steps < 256; ++Steps) {
    TDataSource* S = D->GetDataSource();
    if (!S) return false;
    if (S == DataSource) return true;
    D = S->DataSet();
    if (D == this) return true;
  }
  return false;
}

void TDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
}

// --- Editing ---------------------------------------------------------------------------

void TDataSet::CheckCanModify() {
  if (!GetCanModify()) DatabaseError(SDataSetReadOnly, this);
}

// Already editing or inserting is a no-op.
void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert) return;
  // Editing an empty dataset becomes an insert.
  if (FRecordCount == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeEdit();
  CheckOperation([this] { InternalEdit(); }, OnEditError);
  // Calculated fields of the active buffer are refreshed before the state turns to edit.
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  DoAfterEdit();
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeInsert();
  DoBeforeScroll();
}

// The state turns to insert before OnNewRecord, so the handler can assign defaults; if it throws,
// the ring is rebuilt in browse and the error rethrown.
void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    UpdateCursorPos();
    SetState(dsBrowse);
    Resync({});
    throw;
  }
  // Values set by OnNewRecord do not count as modification, so CheckBrowseMode cancels such a
  // record unless something else changes it.
  FModified = false;
  DataEvent(deDataSetChange, 0);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  // The bookmark of the active record is taken before the ring changes.
  TBookmark OldCurrent = GetBookmark();
  // The new record goes before the active one: the spare takes the active
  // position and the records from there move down (a full ring loses its last).
  MoveBuffer(FRecordCount, FActiveRecord);
  // Records from the active one down move one slot; e.g. with 3 buffers, active 1 and current 2,
  // the current record is pushed out and becomes -1.
  if (FCurrentRecord >= FActiveRecord) FCurrentRecord = FCurrentRecord + 1 < FBufferCount ? FCurrentRecord + 1 : -1;
  TRecordBuffer Buffer = ActiveBuffer();
  InternalInitRecord(Buffer);
  ClearCalcFields(Buffer);
  SetBookmarkFlag(Buffer, bfInserted);
  // A record inserted into an empty dataset is flagged bfBOF; otherwise it carries the bookmark of
  // the record it was inserted before.
  if (FRecordCount == 0)
    SetBookmarkFlag(Buffer, bfBOF);
  else if (!OldCurrent.empty())
    SetBookmarkData(Buffer, OldCurrent.data());
  // A full ring does not grow; its last record was pushed out into the spare slot.
  if (FRecordCount < FBufferCount) ++FRecordCount;
  if (FRecordCount == 1) {
    FBOF = true;
    FEOF = true;
  }
  InternalInsert();
  EndInsertAppend();
}

// The ring is rebuilt: the new record sits in slot 0 flagged bfEOF, and the dataset's last records
// are prepended before it.
void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer Buffer = FBuffers[0];
  InternalInitRecord(Buffer);
  ClearCalcFields(Buffer);
  SetBookmarkFlag(Buffer, bfEOF);
  FRecordCount = 1;
  FBOF = false;
  // SetCurrentRecord(0) on the bfEOF buffer calls InternalLast, so the records fetched are the
  // final ones of the dataset.
  GetPriorRecords();
  FActiveRecord = FRecordCount - 1;
  InternalInsert();
  EndInsertAppend();
}

// UpdateRecord raises SNotEditing unless the dataset is in an editing state.
void TDataSet::Post() {
  UpdateRecord();
  if (FState == dsEdit || FState == dsInsert) {
    DataEvent(deCheckBrowseMode, 0);
    DoBeforePost();
    CheckOperation([this] { InternalPost(); }, OnPostError);
    // Modified blobs are closed before the state returns to browse.
    FreeFieldBuffers();
    SetState(dsBrowse);
    // The ring is reread, so the posted record appears where the descendant now places it.
    Resync({});
    DoAfterPost();
  } else if (FState == dsSetKey) {
    SetState(dsBrowse);
  }
}

void TDataSet::Cancel() {
  if (FState == dsEdit || FState == dsInsert) {
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeCancel();
    // The cursor goes where the record stands, or for a new record where it
    // would have gone (before the record it was inserted at, or at an end).
    UpdateCursorPos();
    if (FState == dsInsert) {
      // The unposted buffer leaves the ring.
      MoveBuffer(FActiveRecord, FRecordCount - 1);
      --FRecordCount;
      CursorPosChanged();
    } else {
      InternalCancel();
    }
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync({});
    DoAfterCancel();
  } else if (FState == dsSetKey) {
    SetState(dsBrowse);
  }
}

void TDataSet::Delete() {
  CheckActive();
  // Deleting an unposted insert, or while in set-key state, is a cancel.
  if (FState == dsInsert || FState == dsSetKey) {
    Cancel();
    return;
  }
  // Raises SDataSetEmpty when no record is buffered.
  if (FRecordCount == 0) DatabaseError(SDataSetEmpty, this);
  CheckCanModify();
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeDelete();
  DoBeforeScroll();
  CheckOperation([this] { InternalDelete(); }, OnDeleteError);
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync({});
  DoAfterDelete();
  DoAfterScroll();
}

// The base post only checks required fields.
void TDataSet::InternalPost() { CheckRequiredFields(); }

void TDataSet::FreeFieldBuffers() {
  // Every post and cancel passes here: IsBlob tells the blob fields
  // without a cast of each field.
  for (int i = 0; i < FFields->Count(); ++i) {
    TField* F = FFields->Fields(i);
    if (!F->IsBlob()) continue;
    auto* B = static_cast<TBlobField*>(F);
    // Only blobs marked modified are closed, and their flag is then cleared.
    if (B->Modified()) {
      CloseBlob(B);
      B->SetModified(false);
    }
  }
}

void TDataSet::SetFieldDefs(TFieldDefs* Value) { FFieldDefs->Assign(Value); }

void TDataSet::CheckRequiredFields() {
  for (int i = 0; i < FFields->Count(); ++i) {
    TField* F = FFields->Fields(i);
    // Read-only and non-data fields are exempt; the first null required field gets focus and
    // raises the error.
    if (F->Required() && !F->ReadOnly() && F->FieldKind() == fkData && F->IsNull()) {
      F->FocusControl();
      DatabaseErrorFmt(SFieldRequired, {F->DisplayName()});
    }
  }
}

void TDataSet::UpdateRecord() {
  // Calculated-fields and filter states are refused along with every state IsWriteState rejects.
  if (!IsWriteState(FState) || FState == dsCalcFields || FState == dsFilter) DatabaseError(SNotEditing, this);
  DataEvent(deUpdateRecord, 0);
}

// Values apply by position; values beyond the field count are ignored, and an Empty variant leaves
// its field unchanged.
void TDataSet::SetFields(const std::vector<Variant>& Values) {
  for (size_t i = 0; i < Values.size() && static_cast<int>(i) < FieldCount(); ++i)
    if (!VarIsEmpty(Values[i])) FFields->Fields(static_cast<int>(i))->SetAsVariant(Values[i]);
}

void TDataSet::InsertRecord(const std::vector<Variant>& Values) {
  Insert();
  SetFields(Values);
  Post();
}

void TDataSet::AppendRecord(const std::vector<Variant>& Values) {
  Append();
  SetFields(Values);
  Post();
}

// --- Bookmarks ---------------------------------------------------------------------------------

bool TDataSet::BookmarkAvailable() {
  return (FState == dsBrowse || FState == dsEdit || FState == dsInsert) && !IsEmpty() &&
         GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() {
  // An empty bookmark comes back when none is available or the bookmark size is not set.
  if (!BookmarkAvailable() || FBookmarkSize <= 0) return {};
  TBookmark B(FBookmarkSize, '\0');
  GetBookmarkData(ActiveBuffer(), B.data());
  return B;
}

void TDataSet::GotoBookmark(const TBookmark& Bookmark) {
  // An empty bookmark is ignored; otherwise the ring is rebuilt centered on the exact record.
  if (Bookmark.empty()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(Bookmark.data());
  Resync({rmExact, rmCenter});
  DoAfterScroll();
}

// The base dataset treats every bookmark as invalid and every pair as equal.
bool TDataSet::BookmarkValid(const TBookmark&) { return false; }

int TDataSet::CompareBookmarks(const TBookmark&, const TBookmark&) { return 0; }

// --- Fields ------------------------------------------------------------------------------------

TFieldClass TDataSet::GetFieldClass(TFieldType FieldType) const {
  // Several blob subtypes share TBlobField; unmapped types give null.
  switch (FieldType) {
    case ftString:
    case ftFixedChar: return TStringField::StaticClass();
    case ftWideString: return TWideStringField::StaticClass();
    case ftSmallint: return TSmallintField::StaticClass();
    case ftInteger: return TIntegerField::StaticClass();
    case ftWord: return TWordField::StaticClass();
    case ftAutoInc: return TAutoIncField::StaticClass();
    case ftLargeint: return TLargeintField::StaticClass();
    case ftBoolean: return TBooleanField::StaticClass();
    case ftFloat: return TFloatField::StaticClass();
    case ftCurrency: return TCurrencyField::StaticClass();
    case ftBCD: return TBCDField::StaticClass();
    case ftDate: return TDateField::StaticClass();
    case ftTime: return TTimeField::StaticClass();
    case ftDateTime: return TDateTimeField::StaticClass();
    case ftBytes: return TBytesField::StaticClass();
    case ftVarBytes: return TVarBytesField::StaticClass();
    case ftBlob:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary: return TBlobField::StaticClass();
    case ftMemo: return TMemoField::StaticClass();
    case ftGraphic: return TGraphicField::StaticClass();
    case ftDataSet: return TDataSetField::StaticClass();
    default: return nullptr;
  }
}

// Definitions of unknown type and hidden columns get no field.
void TDataSet::CreateFields() {
  for (int i = 0; i < FFieldDefs->Count(); ++i) {
    TFieldDef* D = FFieldDefs->Items(i);
    if (D->DataType() != ftUnknown && !D->Attributes().Contains(faHiddenCol)) D->CreateField(this);
  }
}

// Unlike the destructor, deletes every field whatever its owner.
void TDataSet::DestroyFields() {
  while (FFields->Count() > 0) {
    TField* F = FFields->Fields(FFields->Count() - 1);
    FFields->Remove(F);
    F->FDataSet = nullptr;
    delete F;
  }
}

namespace {

// Pairs match in either order, e.g. an ftAutoInc definition binds an ftInteger field.
bool TypesCompatible(TFieldType FieldType, TFieldType DefType) {
  if (FieldType == DefType) return true;
  auto Pair = [&](TFieldType A, TFieldType B) {
    return (FieldType == A && DefType == B) || (FieldType == B && DefType == A);
  };
  return Pair(ftString, ftFixedChar) || Pair(ftInteger, ftAutoInc) || Pair(ftBlob, ftFmtMemo) ||
         Pair(ftBlob, ftTypedBinary) || Pair(ftBlob, ftParadoxOle) || Pair(ftBlob, ftDBaseOle);
}

}  // namespace

void TDataSet::BindFields(bool Binding) {
  // Offsets in the calculated area are rebuilt on each bind.
  FCalcFieldsSize = 0;
  for (int i = 0; i < FFields->Count(); ++i) {
    TField* F = FFields->Fields(i);
    if (!Binding) {
      F->Bind(false);
      continue;
    }
    if (F->FieldKind() == fkCalculated || F->FieldKind() == fkLookup) {
      if (F->DataType() == ftDataSet || F->IsBlob()) DatabaseErrorFmt(SInvalidCalcType, {F->DisplayName()});
      F->FFieldNo = 0;
      F->FOffset = FCalcFieldsSize;
      // Each calculated or lookup field takes DataSize + 1 bytes; sizes 4 and 8 give offsets 0 and
      // 5 and a total of 14.
      FCalcFieldsSize += F->DataSize() + 1;
    } else {
      // Data fields are matched to definitions by full name and take their field number.
      TFieldDef* D = FFieldDefs->Find(F->FullName());
      if (!D) DatabaseErrorFmt(SFieldNotFound, {F->DisplayName()}, this);
      if (!TypesCompatible(F->DataType(), D->DataType()))
        DatabaseErrorFmt(SFieldTypeMismatch,
                         {F->DisplayName(), std::string(FieldTypeName(F->DataType())),
                          std::string(FieldTypeName(D->DataType()))},
                         this);
      F->FFieldNo = D->FieldNo();
    }
    // A lookup needs a dataset other than this one and all three names; the name lists are
    // resolved now so bad names raise at bind time, and the lookup dataset is opened.
    if (F->FieldKind() == fkLookup) {
      TDataSet* L = F->LookupDataSet();
      if (!L || F->KeyFields().empty() || F->LookupKeyFields().empty() || F->LookupResultField().empty())
        DatabaseErrorFmt(SLookupInfoError, {F->DisplayName()}, this);
      if (L == this) DatabaseError(SCircularDataLink, this);
      std::vector<TField*> Check;
      GetFieldList(Check, F->KeyFields());
      L->Open();
      L->GetFieldList(Check, F->LookupKeyFields());
      L->FieldByName(F->LookupResultField());
    }
    F->Bind(true);
  }
  // Cached lookup lists are refreshed only after every field is bound.
  if (Binding)
    for (int i = 0; i < FFields->Count(); ++i)
      if (FFields->Fields(i)->Lookup() && FFields->Fields(i)->LookupCache()) FFields->Fields(i)->RefreshLookupList();
}

// Splits on ';' and trims each name; "A; ;B" yields A and B, and each name goes through
// FieldByName.
void TDataSet::GetFieldList(std::vector<TField*>& List, const std::string& FieldNames) const {
  size_t Pos = 0;
  // The bound is <=, so the text after the last ';' is also read.
  while (Pos <= FieldNames.size()) {
    size_t End = FieldNames.find(';', Pos);
    if (End == std::string::npos) End = FieldNames.size();
    std::string Name = Trim(std::string_view(FieldNames).substr(Pos, End - Pos));
    if (!Name.empty()) List.push_back(FieldByName(Name));
    Pos = End + 1;
  }
}

void TDataSet::GetFieldNames(std::vector<std::string>& List) const {
  for (int i = 0; i < FFields->Count(); ++i) List.push_back(FFields->Fields(i)->FieldName());
}

Variant TDataSet::FieldValues(const std::string& FieldNames) const {
  std::vector<TField*> List;
  GetFieldList(List, FieldNames);
  // One field gives its plain value; any other count, zero included, gives a variant array.
  if (List.size() == 1) return List[0]->Value();
  std::vector<Variant> Values;
  for (TField* F : List) Values.push_back(F->Value());
  return VarArrayOf(std::move(Values));
}

void TDataSet::SetFieldValues(const std::string& FieldNames, const Variant& Value) {
  std::vector<TField*> List;
  GetFieldList(List, FieldNames);
  // A single field with an array value takes the array's first element through the loop below.
  if (List.size() == 1 && !VarIsArray(Value)) {
    List[0]->SetValue(Value);
    return;
  }
  // Missing elements arrive as Null, so a short array clears the remaining fields.
  for (size_t i = 0; i < List.size(); ++i) List[i]->SetValue(Element(Value, static_cast<int>(i)));
}

// --- Calculated fields -----------------------------------------------------------------------

void TDataSet::GetCalcFields(TRecordBuffer Buffer) {
  // Every calculated or lookup field takes room in the area once bound.
  if (FCalcFieldsSize > 0) CalculateFields(Buffer);
}

// Calculates into Buffer under a temporary state, so field writes send no events; the previous
// calc buffer and state come back even on error.
void TDataSet::CalculateFields(TRecordBuffer Buffer) {
  TRecordBuffer OldCalc = FCalcBuffer;
  FCalcBuffer = Buffer;
  TDataSetState Old = SetTempState(dsCalcFields);
  TFinally done([&] {
    RestoreState(Old);
    FCalcBuffer = OldCalc;
  });
  ClearCalcFields(Buffer);
  // Lookup values are set before OnCalcFields, so the handler can read them.
  for (int i = 0; i < FFields->Count(); ++i)
    if (FFields->Fields(i)->FieldKind() == fkLookup) CalcLookupValue(FFields->Fields(i));
  DoOnCalcFields();
}

void TDataSet::CalcLookupValue(TField* Field) {
  Variant Value;
  if (Field->LookupCache()) {
    Value = Field->LookupList()->ValueOfKey(FieldValues(Field->KeyFields()));
  } else if (Field->LookupDataSet() && Field->LookupDataSet()->Active()) {
    Value = Field->LookupDataSet()->Lookup(Field->LookupKeyFields(), FieldValues(Field->KeyFields()),
                                           Field->LookupResultField());
  }
  // With no cache and no active lookup dataset the field gets an unassigned Variant.
  Field->SetAsVariant(Value);
}

// Recalculates the active record only outside set-key state, with auto-calculation on, records
// present and calculated fields bound.
void TDataSet::UpdateCalcFields() {
  if (FState != dsSetKey && FAutoCalcFields && !IsEmpty() && FCalcFieldsSize > 0)
    CalculateFields(ActiveBuffer());
}

// --- Field data ----------------------------------------------------------------------------------

bool TDataSet::GetFieldData(TField*, void*) { return false; }
bool TDataSet::GetFieldReal(TField*, double&) { return false; }
bool TDataSet::GetFieldDigits(TField*, std::string&) { return false; }
bool TDataSet::SetFieldReal(TField*, double) { return false; }
bool TDataSet::SetFieldDigits(TField*, const std::string&) { return false; }

bool TDataSet::ReadFieldData(TField* Field, void* Buffer) {
  // The direct reader is used only when the field still belongs to this dataset.
  if (Field->FDirectRead && Field->FDataSet == this) return Field->FDirectRead(Field, Buffer);
  return GetFieldData(Field, Buffer);
}

bool TDataSet::GetConvertedFieldData(TField* Field, void* Buffer) {
  // The native form of most fields fits a small buffer on the stack.
  const size_t Size = static_cast<size_t>(std::max(Field->DataSize(), 8));
  alignas(8) char Small[64];
  if (Size <= sizeof Small) {
    std::memset(Small, 0, Size);
    const bool Present = ReadFieldData(Field, Small);
    if (Present) DataConvert(Field, Small, Buffer, false);
    return Present;
  }
  std::vector<char> Large(Size);
  const bool Present = ReadFieldData(Field, Large.data());
  if (Present) DataConvert(Field, Large.data(), Buffer, false);
  return Present;
}

void TDataSet::SetFieldData(TField*, const void*) {}

void TDataSet::SetFieldData(TField* Field, const void* Buffer, bool NativeFormat) {
  // A null buffer skips conversion and goes straight to the native setter.
  if (NativeFormat || !Buffer) {
    SetFieldData(Field, Buffer);
    return;
  }
  std::vector<char> Temp(std::max(Field->DataSize(), 8));
  DataConvert(Field, Buffer, Temp.data(), true);
  SetFieldData(Field, Temp.data());
}

// ToNative turns a TDateTime, Currency or u16string into the stored record form; the other
// direction reverses it.
void TDataSet::DataConvert(TField* Field, const void* Source, void* Dest, bool ToNative) {
  switch (Field->DataType()) {
    case ftDate:
    case ftTime:
    case ftDateTime: {
      if (ToNative) {
        TDateTime D;
        std::memcpy(&D, Source, sizeof D);
        TTimeStamp T = DateTimeToTimeStamp(D);
        TDateTimeRec R{};
        if (Field->DataType() == ftDate)
          R.Date = T.Date;
        else if (Field->DataType() == ftTime)
          R.Time = T.Time;
        else
          R.DateTime = TimeStampToMSecs(T);
        // Dates and times are stored in 4 bytes, date-times in 8.
        std::memcpy(Dest, &R, Field->DataType() == ftDateTime ? 8 : 4);
      } else {
        TDateTimeRec R{};
        std::memcpy(&R, Source, Field->DataType() == ftDateTime ? 8 : 4);
        // A positive day count becomes a TDateTime directly; zero or less goes through the time
        // stamp conversion below.
        if (Field->DataType() == ftDate && R.Date > 0) {
          // What the time stamp gives for a valid day at midnight.
          TDateTime D = R.Date - DateDelta;
          std::memcpy(Dest, &D, sizeof D);
          break;
        }
        TTimeStamp T;
        if (Field->DataType() == ftDate) {
          T.Date = R.Date;
          T.Time = 0;
        } else if (Field->DataType() == ftTime) {
          T.Date = DateDelta;
          T.Time = R.Time;
        } else {
          T = MSecsToTimeStamp(R.DateTime);
        }
        TDateTime D = TimeStampToDateTime(T);
        std::memcpy(Dest, &D, sizeof D);
      }
      break;
    }
    case ftBCD: {
      if (ToNative) {
        Currency C;
        std::memcpy(&C, Source, sizeof C);
        TBcd B = CurrToBCD(C, 32, Field->Size());
        std::memcpy(Dest, &B, sizeof B);
      } else {
        TBcd B;
        std::memcpy(&B, Source, sizeof B);
        Currency C = BCDToCurr(B);
        std::memcpy(Dest, &C, sizeof C);
      }
      break;
    }
    case ftWideString: {
      if (ToNative) {
        // Native layout: a 4-byte byte count, the UTF-16 units, then two zero bytes; "abc" in a
        // field of size 2 stores Bytes = 4.
        const auto* W = static_cast<const std::u16string*>(Source);
        size_t Chars = std::min<size_t>(W->size(), static_cast<size_t>(Field->Size()));
        uint32_t Bytes = static_cast<uint32_t>(Chars * 2);
        auto* D = static_cast<char*>(Dest);
        std::memcpy(D, &Bytes, 4);
        std::memcpy(D + 4, W->data(), Bytes);
        std::memset(D + 4 + Bytes, 0, 2);
      } else {
        const auto* S = static_cast<const char*>(Source);
        uint32_t Bytes;
        std::memcpy(&Bytes, S, 4);
        // The stored count is clamped to Size * 2 and made even, e.g. 7 becomes 6.
        Bytes = std::min<uint32_t>(Bytes, static_cast<uint32_t>(Field->Size()) * 2) & ~1u;
        std::u16string W(Bytes / 2, u'\0');
        std::memcpy(W.data(), S + 4, Bytes);
        *static_cast<std::u16string*>(Dest) = std::move(W);
      }
      break;
    }
    default:
      // Other types are copied raw for DataSize bytes.
      std::memcpy(Dest, Source, Field->DataSize());
      break;
  }
}

// The base translation copies text unchanged and returns its length; a null source gives 0.
int TDataSet::Translate(const char* Src, char* Dest, bool) {
  if (!Src) return 0;
  size_t Len = std::strlen(Src);
  // memmove permits overlapping buffers; equal pointers skip the copy.
  if (Dest != Src) std::memmove(Dest, Src, Len + 1);
  return static_cast<int>(Len);
}

// Reads the field as it appears under the given state, and that state is always restored.
Variant TDataSet::GetStateFieldValue(TDataSetState State, TField* Field) {
  TDataSetState Old = SetTempState(State);
  TFinally done([&] { RestoreState(Old); });
  return Field->AsVariant();
}

// --- Searching ---------------------------------------------------------------------------

bool TDataSet::FindRecord(bool, bool) { return false; }

bool TDataSet::RecordMatches(const std::vector<TField*>& Fields, const Variant& KeyValues,
                             TLocateOptions Options) const {
  for (size_t i = 0; i < Fields.size(); ++i) {
    Variant Key = Element(KeyValues, static_cast<int>(i));
    TField* F = Fields[i];
    // A Null or Empty key matches only a null field; keys missing from a short array are Null.
    if (VarIsNull(Key) || VarIsEmpty(Key)) {
      if (!F->IsNull()) return false;
      continue;
    }
    if (F->IsNull()) return false;
    TFieldType T = F->DataType();
    if (T == ftString || T == ftFixedChar || T == ftWideString || T == ftMemo) {
      std::string Value = F->AsString(), KeyText = VarToStr(Key);
      // A partial key compares only a prefix: "Smithers" against "Smi" compares "Smi"; an empty
      // partial key matches nothing.
      if (Options.Contains(loPartialKey)) {
        if (KeyText.empty()) return false;
        Value = Value.substr(0, std::min(Value.size(), KeyText.size()));
      }
      bool Same = Options.Contains(loCaseInsensitive) ? AnsiSameText(Value, KeyText) : Value == KeyText;
      if (!Same) return false;
    } else {
      // Other types compare as variants, and a failed conversion counts as no match.
      try {
        if (!(F->Value() == Key)) return false;
      } catch (const EVariantError&) {
        return false;
      }
    }
  }
  return true;
}

bool TDataSet::ScanFor(const std::vector<TField*>& Fields, const Variant& KeyValues, TLocateOptions Options,
                       const std::string* ResultFields, Variant* Result) {
  // The records pass through the spare buffer, read in the calculated-fields
  // state (whose buffer every engine lets fields read), so that neither the
  // buffer ring nor the controls see the scan.
  UpdateCursorPos();
  CursorPosChanged();
  TRecordBuffer Buffer = TempBuffer();
  TRecordBuffer OldCalc = FCalcBuffer;
  TDataSetState Old = SetTempState(dsCalcFields);
  FCalcBuffer = Buffer;
  TFinally done([&] {
    FCalcBuffer = OldCalc;
    RestoreState(Old);
  });
  // A linear scan from the first record.
  InternalFirst();
  while (GetRecord(Buffer, gmNext, false) == grOK)
    if (RecordMatches(Fields, KeyValues, Options)) {
      // Result fields are read from the matched record in the scan buffer; the descendant's cursor
      // stays on that record.
      if (Result) *Result = FieldValues(*ResultFields);
      return true;
    }
  return false;
}

bool TDataSet::Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  CheckBrowseMode();
  std::vector<TField*> Fields;
  GetFieldList(Fields, KeyFields);
  DoBeforeScroll();
  // A failed search leaves the ring as it was and sends no AfterScroll, though BeforeScroll has
  // fired.
  if (!ScanFor(Fields, KeyValues, Options, nullptr, nullptr)) return false;
  Resync({rmExact, rmCenter});
  DoAfterScroll();
  return true;
}

Variant TDataSet::Lookup(const std::string& KeyFields, const Variant& KeyValues, const std::string& ResultFields) {
  // No move: a record being edited stays in edit (a lookup field of a detail
  // may ask its master while the master is edited).
  CheckActive();
  std::vector<TField*> Fields;
  GetFieldList(Fields, KeyFields);
  // With no options the match is exact and case-sensitive; no match gives Null.
  Variant Result = Null();
  ScanFor(Fields, KeyValues, {}, &ResultFields, &Result);
  return Result;
}

// --- Blobs and nested datasets ------------------------------------------------------------

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* Field, TBlobStreamMode) {
  // The base dataset has no blobs, so it always raises.
  DatabaseErrorFmt(SNotABlob, {Field->DisplayName()}, this);
}

void CommitBlobStream(TStream* Stream) {
  // Only streams implementing TBlobStreamCommit are committed.
  if (auto* C = dynamic_cast<TBlobStreamCommit*>(Stream)) C->Commit();
}

TDataSet* TDataSet::CreateNestedDataSet(TDataSetField* Field) {
  // With no factory set, no nested dataset is made.
  if (!NestedDataSetClass) return nullptr;
  TDataSet* D = NestedDataSetClass(this);
  D->SetDataSetField(Field);
  D->SetObjectView(true);
  return D;
}

void TDataSet::SetDataSetField(TDataSetField* Value) {
  if (Value == FDataSetField) return;
  // The link can change only while closed; the dataset leaves the old parent's list and joins the
  // new one's.
  CheckInactive();
  if (FDataSetField) {
    if (TDataSet* Parent = FDataSetField->DataSet()) {
      auto& N = Parent->FNestedDataSets;
      N.erase(std::remove(N.begin(), N.end(), this), N.end());
    }
    FDataSetField->FNestedDataSet = nullptr;
  }
  FDataSetField = Value;
  if (FDataSetField) {
    FDataSetField->FNestedDataSet = this;
    if (TDataSet* Parent = FDataSetField->DataSet()) Parent->FNestedDataSets.push_back(this);
  }
}

}  // namespace vx
