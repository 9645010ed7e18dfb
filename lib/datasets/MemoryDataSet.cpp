/*
 * Keeps an editable table in memory as a vector of raw records, each a TMemRecordHeader (row id,
 * bookmark flag, eleven blob slots) followed by a field area in which every data field has a
 * presence byte and then its value; record buffers also carry a calculated-field area after that.
 * FPosition is the cursor over FRows: GetRecord copies a stored row into a buffer, and
 * InternalPost either copies the buffer back or inserts it as a new row. Blob values live in the
 * header slots as shared blocks, reached through TResultSetBlobStream, which copies a block before
 * changing it. Filtering copies a row into FFilterBuffer and runs OnFilterRecord in the dsFilter
 * state. InternalOpen must lay out the field area before any buffer is allocated, because every
 * buffer size depends on FFieldAreaSize.
 */
#include "datasets/MemoryDataSet.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "data/BlobField.h"
#include "data/DbConsts.h"
#include "data/FieldDefs.h"
#include "data/PresenceSlot.h"
#include "rtl/AnsiStrings.h"
#include "rtl/AppException.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Finally.h"

namespace vx {

VX_CLASS_IMPL(TVxLongStringField) {}
VX_CLASS_IMPL(TResultSetBlobStream) {}
// Publishes FieldDefs and Active through their setters, with Active defaulting to false, and every
// event handler the dataset raises.
VX_CLASS_IMPL(TVxMemoryDataSet) {
  P.Prop("FieldDefs", &TVxMemoryDataSet::FieldDefs, &TVxMemoryDataSet::SetFieldDefs);
  P.Prop("Active", &TVxMemoryDataSet::Active, &TVxMemoryDataSet::SetActive).Default(false);
  P.Prop("OnNewRecord", &TVxMemoryDataSet::OnNewRecord);
  P.Prop("OnCalcFields", &TVxMemoryDataSet::OnCalcFields);
  P.Prop("BeforeOpen", &TVxMemoryDataSet::BeforeOpen);
  P.Prop("AfterOpen", &TVxMemoryDataSet::AfterOpen);
  P.Prop("BeforeClose", &TVxMemoryDataSet::BeforeClose);
  P.Prop("AfterClose", &TVxMemoryDataSet::AfterClose);
  P.Prop("BeforeInsert", &TVxMemoryDataSet::BeforeInsert);
  P.Prop("AfterInsert", &TVxMemoryDataSet::AfterInsert);
  P.Prop("BeforeEdit", &TVxMemoryDataSet::BeforeEdit);
  P.Prop("AfterEdit", &TVxMemoryDataSet::AfterEdit);
  P.Prop("BeforePost", &TVxMemoryDataSet::BeforePost);
  P.Prop("AfterPost", &TVxMemoryDataSet::AfterPost);
  P.Prop("BeforeCancel", &TVxMemoryDataSet::BeforeCancel);
  P.Prop("AfterCancel", &TVxMemoryDataSet::AfterCancel);
  P.Prop("BeforeDelete", &TVxMemoryDataSet::BeforeDelete);
  P.Prop("AfterDelete", &TVxMemoryDataSet::AfterDelete);
  P.Prop("BeforeScroll", &TVxMemoryDataSet::BeforeScroll);
  P.Prop("AfterScroll", &TVxMemoryDataSet::AfterScroll);
  P.Prop("OnDeleteError", &TVxMemoryDataSet::OnDeleteError);
  P.Prop("OnEditError", &TVxMemoryDataSet::OnEditError);
  P.Prop("OnFilterRecord", &TVxMemoryDataSet::OnFilterRecord);
  P.Prop("OnPostError", &TVxMemoryDataSet::OnPostError);
}

namespace {

// Forms name the string field class of these datasets.
const bool LongStringFieldRegistered = (RegisterClass(TVxLongStringField::StaticClass()), true);

constexpr const char* STooManyBlobs = "Too many blobs";
constexpr const char* SNotInsertOrEdit = "Not in Insert or Edit Mode";

// A record: the header (a C++ object, placed at the start), then the field
// area, aligned for any value.
constexpr int HeaderSize = static_cast<int>((sizeof(TMemRecordHeader) + alignof(std::max_align_t) - 1) /
                                            alignof(std::max_align_t) * alignof(std::max_align_t));

// A negative AreaSize is treated as zero. The header is built in place, so the record must be
// freed with DeleteRecord for its blob blocks to be released.
char* NewRecord(int AreaSize) {
  char* R = new char[HeaderSize + std::max(AreaSize, 0)];
  new (R) TMemRecordHeader();
  std::memset(R + HeaderSize, 0, std::max(AreaSize, 0));
  return R;
}

// std::launder is needed because the header object was created by placement new inside a char
// array.
TMemRecordHeader& Header(char* R) { return *std::launder(reinterpret_cast<TMemRecordHeader*>(R)); }

// Destroying the header drops this record's references to its blob blocks; a block that another
// record still shares stays alive.
void DeleteRecord(char* R) {
  Header(R).~TMemRecordHeader();
  delete[] R;
}

char* Area(char* R) { return R + HeaderSize; }

// Calculated and lookup fields live in the calculated-field area, not in the field area.
bool IsCalcKind(const TField* F) { return F->FieldKind() == fkCalculated || F->FieldKind() == fkLookup; }

}  // namespace

// --- TVxLongStringField ---------------------------------------------------------------

TVxLongStringField::TVxLongStringField(TComponent* AOwner) : TStringField(AOwner) { SetTransliterate(false); }

std::string TVxLongStringField::GetAsString() const { return Trim(TStringField::GetAsString()); }

// GetValue returns false for a null field, which gives Null instead of an empty string.
Variant TVxLongStringField::GetAsVariant() const {
  std::string S;
  return GetValue(S) ? Variant(Trim(S)) : Null();
}

// --- TTextRecord ------------------------------------------------------------------------

TTextRecord::TTextRecord(int AreaSize) : FRecord(NewRecord(AreaSize)) {}
TTextRecord::~TTextRecord() { DeleteRecord(FRecord); }

// --- TResultSetBlobStream -------------------------------------------------------------

TResultSetBlobStream::TResultSetBlobStream(TField* Field, TBlobStreamMode Mode)
    : FField(Field), FDataSet(As<TVxMemoryDataSet>(Field->DataSet())) {
  // Without a record of the current state, FOpened stays false, so Read and Write do nothing and
  // Commit returns at once.
  FRecord = FDataSet->GetActiveRecBuf();
  if (!FRecord) return;
  auto* Blob = dynamic_cast<TBlobField*>(Field);
  // A blob that is already being written may be opened for writing outside edit or insert state.
  bool Modified = Blob && Blob->Modified();
  if (Mode != bmRead && !Modified && FDataSet->State() != dsEdit && FDataSet->State() != dsInsert)
    DatabaseError(SNotInsertOrEdit);
  TMemRecordHeader& H = Header(FRecord);
  // An existing slot is one whose FieldNo matches this field.
  for (TMemBlobSlot& S : H.Blobs)
    if (S.FieldNo == Field->FieldNo()) {
      FSlot = &S;
      break;
    }
  // A value never written has no slot and reads empty; only writing takes one.
  if (!FSlot && Mode != bmRead) {
    // Takes the first free slot. With all MemBlobSlotCount slots taken by other fields, the error
    // is raised.
    for (TMemBlobSlot& S : H.Blobs)
      if (S.FieldNo == -1) {
        FSlot = &S;
        S.FieldNo = Field->FieldNo();
        break;
      }
    if (!FSlot) DatabaseError(STooManyBlobs, FDataSet);
  }
  FOpened = true;
  // bmWrite empties the value at once. Because Truncate sets FWritten, Commit then marks the field
  // null if nothing is written afterwards.
  if (Mode == bmWrite) Truncate();
}

void TResultSetBlobStream::Truncate() {
  FPosition = 0;
  // Resetting only drops this record's reference. Other records that share the block keep it.
  FSlot->Data.reset();
  FWritten = true;
}

int64_t TResultSetBlobStream::Size() {
  // A missing slot or a slot with no block counts as empty.
  return FSlot && FSlot->Data ? static_cast<int64_t>(FSlot->Data->size()) : 0;
}

int TResultSetBlobStream::Read(void* Buffer, int Count) {
  // Example: Size 10, position 7, Count 5 gives Left 3, so 3 bytes are copied. A position past the
  // end, which Seek allows, makes Left negative and returns 0.
  int64_t Left = Size() - FPosition;
  if (!FOpened || Count <= 0 || Left <= 0) return 0;
  int N = static_cast<int>(std::min<int64_t>(Count, Left));
  std::memcpy(Buffer, FSlot->Data->data() + FPosition, N);
  FPosition += N;
  return N;
}

int TResultSetBlobStream::Write(const void* Buffer, int Count) {
  if (!FOpened || !FSlot || Count <= 0) return 0;
  // The block may be shown by the stored row or by other buffers: the
  // record gets a copy of its own before the first change.
  std::shared_ptr<std::string>& Data = FSlot->Data;
  // use_count above one means the stored row or another buffer also holds the block. It is copied
  // so that their value stays as it was.
  if (!Data || Data.use_count() > 1) Data = std::make_shared<std::string>(Data ? *Data : std::string());
  size_t End = static_cast<size_t>(FPosition) + static_cast<size_t>(Count);
  // Writing past the end fills the gap with zeros. Example: size 4, position 6, Count 2 gives End
  // 8, with bytes 4 and 5 zeroed.
  if (Data->size() < End) Data->resize(End, '\0');
  std::memcpy(Data->data() + FPosition, Buffer, Count);
  FPosition = static_cast<int64_t>(End);
  FWritten = true;
  return Count;
}

int64_t TResultSetBlobStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning: FPosition = Offset; break;
    case soCurrent: FPosition += Offset; break;
    case soEnd: FPosition = Size() + Offset; break;
  }
  // Only negative positions are clamped; a position beyond Size stays as set.
  FPosition = std::max<int64_t>(FPosition, 0);
  return FPosition;
}

void TResultSetBlobStream::Commit() {
  // Clearing FWritten makes a second Commit without new writes do nothing.
  if (!FOpened || !FWritten) return;
  FWritten = false;
  if (auto* Blob = dynamic_cast<TBlobField*>(FField)) Blob->SetModified(true);
  // The value is there when it has bytes: an emptied blob is null.
  if (char* P = FDataSet->FieldSlot(FRecord, FField)) MarkSlot(P, Size() > 0);
  // The field pointer travels as the event's Info.
  FDataSet->DataEvent(deFieldChange, reinterpret_cast<intptr_t>(FField));
}

// --- TVxMemoryDataSet: buffers, open and close ------------------------------------------

TVxMemoryDataSet::TVxMemoryDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TVxMemoryDataSet::~TVxMemoryDataSet() {
  // Close runs InternalClose, which frees the stored rows and the filter buffer.
  Destroying();
  Close();
}

// nullptr marks a type this dataset cannot hold; CheckFieldTypes turns it into an error.
TFieldClass TVxMemoryDataSet::GetFieldClass(TFieldType FieldType) const {
  switch (FieldType) {
    case ftString: return TVxLongStringField::StaticClass();
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary: return TBlobField::StaticClass();
    case ftSmallint: case ftInteger: case ftWord: case ftBoolean: case ftFloat: case ftCurrency: case ftBCD:
    case ftDate: case ftTime: case ftDateTime: case ftBytes: case ftVarBytes: case ftAutoInc: case ftBlob:
    case ftMemo: case ftGraphic: case ftLargeint:
      return TDataSet::GetFieldClass(FieldType);
    default: return nullptr;
  }
}

// A buffer holds the header, the field area and the calculated-field area. Stored rows made by
// TTextRecord get only the field area.
TRecordBuffer TVxMemoryDataSet::AllocRecordBuffer() { return NewRecord(FFieldAreaSize + CalcFieldsSize()); }

void TVxMemoryDataSet::FreeRecordBuffer(TRecordBuffer& Buffer) {
  if (Buffer) DeleteRecord(Buffer);
  Buffer = nullptr;
}

void TVxMemoryDataSet::InternalInitRecord(TRecordBuffer Buffer) {
  // Assigning a fresh header releases any blob blocks the buffer held and resets its row id to 0.
  Header(Buffer) = TMemRecordHeader();
  std::memset(Area(Buffer), 0, FFieldAreaSize + CalcFieldsSize());
}

void TVxMemoryDataSet::ClearCalcFields(TRecordBuffer Buffer) {
  // Only the calculated-field area is zeroed; stored field values stay untouched.
  std::memset(Area(Buffer) + FFieldAreaSize, 0, CalcFieldsSize());
}

// Checks both the definitions and the data fields that are bound, because fields may exist without
// a matching definition.
void TVxMemoryDataSet::CheckFieldTypes() {
  auto Check = [this](const std::string& Name, TFieldType Type) {
    if (!GetFieldClass(Type)) DatabaseErrorFmt(SFieldTypeNotHeld, {Name, std::string(FieldTypeName(Type))}, this);
  };
  for (int i = 0; i < FieldDefs()->Count(); ++i) Check(FieldDefs()->Items(i)->Name(), FieldDefs()->Items(i)->DataType());
  for (int i = 0; i < FieldCount(); ++i)
    if (Fields()->Fields(i)->FieldKind() == fkData) Check(Fields()->Fields(i)->FieldName(), Fields()->Fields(i)->DataType());
}

void TVxMemoryDataSet::InternalOpen() {
  // A bookmark is the 4-byte int row id.
  FPosition = -1;
  SetBookmarkSize(4);
  // Runs again after binding, so that fields created from the definitions or added by hand are
  // checked too.
  CheckFieldTypes();
  if (DefaultFields()) CreateFields();
  BindFields(true);
  CheckFieldTypes();
  int MaxFieldNo = 0;
  for (int i = 0; i < FieldCount(); ++i) MaxFieldNo = std::max(MaxFieldNo, Fields()->Fields(i)->FieldNo());
  // Indexed by FieldNo - 1. Slots left at -1, for calculated fields and fields numbered below 1,
  // have no place in the field area.
  FPositions.assign(MaxFieldNo, -1);
  FFieldAreaSize = 0;
  for (int i = 0; i < FieldCount(); ++i) {
    TField* F = Fields()->Fields(i);
    if (F->FieldKind() != fkData || F->FieldNo() < 1) continue;
    FPositions[F->FieldNo() - 1] = FFieldAreaSize;
    // One presence byte precedes each value. Example: data fields with DataSize 4 and 8 get
    // positions 0 and 5 and an area of 14 bytes.
    FFieldAreaSize += F->DataSize() + 1;
  }
  // Allocated only now, since its size depends on FFieldAreaSize.
  FFilterBuffer = AllocRecordBuffer();
  FOpen = true;
}

void TVxMemoryDataSet::InternalClose() {
  FOpen = false;
  // Frees every stored row. Blob blocks still shared by record buffers survive until those buffers
  // are freed.
  FRows.clear();
  if (FFilterBuffer) FreeRecordBuffer(FFilterBuffer);
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  // Row ids, and so bookmarks, start again at 1 after a close.
  FNextRowId = 1;
  FPosition = -1;
  FPositions.clear();
  FFieldAreaSize = 0;
}

void TVxMemoryDataSet::InternalHandleException() { ApplicationHandleException(this); }

// --- Records ---------------------------------------------------------------------------------

void TVxMemoryDataSet::CopyRecord(char* Source, char* Dest) const {
  // Copying the header shares the blob blocks instead of duplicating them. The calculated-field
  // area is not copied.
  Header(Dest) = Header(Source);
  std::memcpy(Area(Dest), Area(Source), FFieldAreaSize);
}

bool TVxMemoryDataSet::Accepts(int Index) {
  // Without Filtered or without a handler, every row is shown.
  if (!Filtered() || !OnFilterRecord) return true;
  // The row is copied into FFilterBuffer, which GetActiveRecBuf serves in dsFilter state, so the
  // handler reads its fields.
  CopyRecord(FRows[Index]->Record(), FFilterBuffer);
  TDataSetState Old = SetTempState(dsFilter);
  // Restores the previous state even when the handler throws.
  TFinally Restore([&] { RestoreState(Old); });
  return FFilterReport.Test(
      [&] {
        // Calculated fields are filled first so that the handler can read them.
        GetCalcFields(FFilterBuffer);
        bool Accept = true;
        OnFilterRecord(this, Accept);
        return Accept;
      },
      [&] { InternalHandleException(); });
}

// FPosition ranges from -1 (before the first row) to RowCount (after the last). A row rejected by
// the filter gives gmCurrent grError, which raises only when DoCheck is set.
TGetResult TVxMemoryDataSet::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
  TGetResult Result = grError;
  switch (GetMode) {
    case gmCurrent:
      if (FPosition >= 0 && FPosition < RowCount() && Accepts(FPosition)) Result = grOK;
      break;
    case gmNext:
      Result = grEOF;
      for (int P = FPosition + 1; P < RowCount(); ++P)
        if (Accepts(P)) {
          FPosition = P;
          Result = grOK;
          break;
        }
      // With no accepted row ahead, the cursor parks after the last row.
      if (Result == grEOF) FPosition = RowCount();
      break;
    case gmPrior:
      Result = grBOF;
      // min keeps the scan in range from the EOF position. Example: 3 rows with FPosition 3 tests
      // rows 2, 1 and 0.
      for (int P = std::min(FPosition, RowCount()) - 1; P >= 0; --P)
        if (Accepts(P)) {
          FPosition = P;
          Result = grOK;
          break;
        }
      if (Result == grBOF) FPosition = -1;
      break;
  }
  if (Result == grError && DoCheck) DatabaseError(SNoRecords);
  if (Result == grOK) {
    CopyRecord(FRows[FPosition]->Record(), Buffer);
    Header(Buffer).Flag = bfCurrent;
    GetCalcFields(Buffer);
  }
  return Result;
}

// Example: with ids 1 to 5 in append order, Id 3 is found at index 2 directly. After an insert
// before other rows or a delete, the loop below finds it, or returns -1.
int TVxMemoryDataSet::IndexOfRowId(int Id) const {
  // Rows that were only appended stand at their id's place.
  if (Id >= 1 && Id <= RowCount() && Header(FRows[Id - 1]->Record()).RowId == Id) return Id - 1;
  for (int i = 0; i < RowCount(); ++i)
    if (Header(FRows[i]->Record()).RowId == Id) return i;
  return -1;
}

void TVxMemoryDataSet::InternalGotoBookmark(const void* Bookmark) {
  int Id;
  std::memcpy(&Id, Bookmark, 4);
  int i = IndexOfRowId(Id);
  // A row deleted since the bookmark was taken is no longer found.
  if (i < 0) DatabaseError(SBookmarkNotFound);
  FPosition = i;
}

// Moves the cursor to the stored row that the buffer shows, by its row id.
void TVxMemoryDataSet::InternalSetToRecord(TRecordBuffer Buffer) { InternalGotoBookmark(&Header(Buffer).RowId); }

void TVxMemoryDataSet::GetBookmarkData(TRecordBuffer Buffer, void* Data) { std::memcpy(Data, &Header(Buffer).RowId, 4); }
void TVxMemoryDataSet::SetBookmarkData(TRecordBuffer Buffer, const void* Data) {
  std::memcpy(&Header(Buffer).RowId, Data, 4);
}
TBookmarkFlag TVxMemoryDataSet::GetBookmarkFlag(TRecordBuffer Buffer) { return Header(Buffer).Flag; }
void TVxMemoryDataSet::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Flag) { Header(Buffer).Flag = Flag; }

bool TVxMemoryDataSet::BookmarkValid(const TBookmark& Bookmark) {
  if (!Active() || Bookmark.size() < 4) return false;
  int Id;
  std::memcpy(&Id, Bookmark.data(), 4);
  return IndexOfRowId(Id) >= 0;
}

int TVxMemoryDataSet::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
  // A bookmark shorter than 4 bytes sorts before any full one; two short ones are equal.
  if (Bookmark1.size() < 4 || Bookmark2.size() < 4) return Bookmark1.size() < 4 ? (Bookmark2.size() < 4 ? 0 : -1) : 1;
  int A, B;
  std::memcpy(&A, Bookmark1.data(), 4);
  std::memcpy(&B, Bookmark2.data(), 4);
  // Ids grow as rows are created, so this orders rows by creation, not by their place.
  return A == B ? 0 : (B < A ? 1 : -1);
}

int TVxMemoryDataSet::GetRecNo() {
  // UpdateCursorPos brings FPosition back to the active record before it is read.
  UpdateCursorPos();
  if (RowCount() == 0) return 0;
  // The clamp reports BOF and EOF positions as the first and last row. Rows hidden by the filter
  // are still counted.
  return std::clamp(FPosition, 0, RowCount() - 1) + 1;
}

void TVxMemoryDataSet::SetRecNo(int Value) {
  if (Value < 1 || Value > RowCount()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  FPosition = Value - 1;
  // rmCenter asks Resync to keep the chosen row in the middle of the buffers.
  Resync({rmCenter});
  DoAfterScroll();
}

void TVxMemoryDataSet::SetFiltered(bool Value) {
  if (Value == Filtered()) return;
  if (!Active()) {
    TDataSet::SetFiltered(Value);
    return;
  }
  CheckBrowseMode();
  UpdateCursorPos();
  // Taken before the filter changes, while the old view still applies.
  bool HadRow = !IsEmpty();
  TDataSet::SetFiltered(Value);
  // With the filter turned off, Accepts is always true, so the current row stays.
  if (HadRow && FPosition >= 0 && FPosition < RowCount() && Accepts(FPosition))
    Resync({});
  else
    First();
}

void TVxMemoryDataSet::DataEvent(TDataEvent Event, intptr_t Info) {
  // Any change or scroll of the whole dataset ends the report's scan.
  if (Event == deDataSetChange || Event == deDataSetScroll) FFilterReport.EndScan();
  TDataSet::DataEvent(Event, Info);
}

// --- Editing -------------------------------------------------------------------------------------

void TVxMemoryDataSet::InternalPost() {
  TDataSet::InternalPost();
  // In edit state the buffer is written over its stored row. The header copy would take the
  // buffer's row id, so the stored id is put back, and the row now shares the buffer's blob
  // blocks.
  if (State() == dsEdit) {
    if (FPosition < 0 || FPosition >= RowCount()) DatabaseError(SRecordNotFound, this);
    char* Row = FRows[FPosition]->Record();
    int Id = Header(Row).RowId;
    CopyRecord(ActiveBuffer(), Row);
    Header(Row).RowId = Id;
    Header(Row).Flag = bfCurrent;
  } else {
    // A buffer flagged bfEOF was appended, so the new row goes to the end.
    InternalAddRecord(ActiveBuffer(), GetBookmarkFlag(ActiveBuffer()) == bfEOF);
  }
}

void TVxMemoryDataSet::InternalAddRecord(TRecordBuffer Buffer, bool Append) {
  char* Rec = GetActiveRecBuf();
  if (!Rec) return;
  // Buffer must be the record that the current state edits.
  if (Rec != Buffer) throw Exception("InternalAddRecord: b <> buffer");
  if (Append) FPosition = RowCount();
  // Before the current row; before the first one at the start.
  int At = std::clamp(FPosition, 0, RowCount());
  auto Row = std::make_unique<TTextRecord>(FFieldAreaSize);
  CopyRecord(Buffer, Row->Record());
  // Ids are never reused while the dataset stays open.
  Header(Row->Record()).RowId = FNextRowId++;
  Header(Row->Record()).Flag = bfCurrent;
  FRows.insert(FRows.begin() + At, std::move(Row));
  FPosition = At;
}

void TVxMemoryDataSet::InternalDelete() {
  if (!GetActiveRecBuf() || FPosition < 0 || FPosition >= RowCount()) return;
  // Freeing the row leaves its blob blocks to the buffers that still share them.
  FRows.erase(FRows.begin() + FPosition);
}

// --- Field data ----------------------------------------------------------------------------------

char* TVxMemoryDataSet::GetActiveRecBuf() {
  switch (State()) {
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
    case dsNewValue:
    case dsCurValue: return ActiveBuffer();
    case dsOldValue: {
      // The old values come from the stored row. A cursor at -1 is read as the first row.
      int P = FPosition == -1 ? 0 : FPosition;
      return P >= 0 && P < RowCount() ? FRows[P]->Record() : nullptr;
    }
    case dsCalcFields: return CalcBuffer();
    case dsFilter: return FFilterBuffer;
    default: return nullptr;
  }
}

char* TVxMemoryDataSet::FieldSlot(char* Record, TField* Field) const {
  // Stored rows lack a calculated-field area, so calculated fields have no old value.
  if (IsCalcKind(Field)) return State() != dsOldValue ? Area(Record) + FFieldAreaSize + Field->Offset() : nullptr;
  int No = Field->FieldNo();
  // A field numbered outside FPositions, or without a place in the field area, has no slot.
  if (No < 1 || No > static_cast<int>(FPositions.size()) || FPositions[No - 1] < 0) return nullptr;
  return Area(Record) + FPositions[No - 1];
}

char* TVxMemoryDataSet::FieldSlot(TField* Field) {
  char* Rec = GetActiveRecBuf();
  return Rec ? FieldSlot(Rec, Field) : nullptr;
}

// False when the state has no record or the field has no slot; otherwise ReadSlot decides.
bool TVxMemoryDataSet::GetFieldData(TField* Field, void* Buffer) {
  char* P = FieldSlot(Field);
  return P && ReadSlot(P, Field->DataSize(), Buffer);
}

bool TVxMemoryDataSet::GetFieldReal(TField* Field, double& Value) {
  char* P = FieldSlot(Field);
  return P && ReadSlotReal(P, Value);
}

bool TVxMemoryDataSet::SetFieldReal(TField* Field, double Value) {
  // Only large integers keep a real. Returning true tells the caller the value was handled, even
  // when no slot exists.
  if (Field->DataType() != ftLargeint) return false;
  if (char* P = FieldSlot(Field)) WriteSlotReal(Field, P, Value, State() == dsEdit || State() == dsInsert);
  return true;
}

void TVxMemoryDataSet::SetFieldData(TField* Field, const void* Buffer) {
  char* Rec = GetActiveRecBuf();
  char* P = Rec ? FieldSlot(Rec, Field) : nullptr;
  if (!P) return;
  // Validation runs only in edit and insert states; writes in the calculated-field or filter state
  // skip it.
  if (State() == dsEdit || State() == dsInsert) Field->Validate(Buffer);
  WriteSlot(P, Field->DataSize(), Buffer);
  // A blob set to null drops its value too.
  if (!Buffer && Field->IsBlob())
    for (TMemBlobSlot& S : Header(Rec).Blobs)
      if (S.FieldNo == Field->FieldNo()) S.Data.reset();
  FieldDataChanged(Field);
}

std::unique_ptr<TStream> TVxMemoryDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  if (!Field->IsBlob()) DatabaseErrorFmt(SNotABlob, {Field->DisplayName()}, this);
  return std::make_unique<TResultSetBlobStream>(Field, Mode);
}

void TVxMemoryDataSet::CloseBlob(TField* Field) {
  // Resets the slot completely, which frees it for any blob field.
  TRecordBuffer B = ActiveBuffer();
  if (!B) return;
  for (TMemBlobSlot& S : Header(B).Blobs)
    if (S.FieldNo == Field->FieldNo()) S = TMemBlobSlot();
}

// --- Searching ---------------------------------------------------------------------------------

bool TVxMemoryDataSet::Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  // Resolving the name first makes an unknown name, or a list of names, raise the field-not-found
  // error before the search starts.
  FieldByName(KeyFields);
  return TDataSet::Locate(KeyFields, KeyValues, Options);
}

Variant TVxMemoryDataSet::Lookup(const std::string& KeyFields, const Variant& KeyValues,
                                 const std::string& ResultFields) {
  FieldByName(KeyFields);
  FieldByName(ResultFields);
  return TDataSet::Lookup(KeyFields, KeyValues, ResultFields);
}

}  // namespace vx
