/*
 * Keeps one row per record buffer for a read-only dataset whose rows come from a descendant.
 * InternalOpen lays out the buffer once: for each data field, a presence byte and a value slot,
 * then an aligned trailer holding the row index, bookmark and flag, then the calculated-field
 * area. LoadRecord copies the descendant's current row into a buffer through GetFieldValue and
 * GetBlobValue, and SaveRecord sends the values back through SetFieldValue and SetBlobValue.
 * GetRecord moves with MoveRow and, when the filter is active, tests each candidate row in
 * FFilterBuffer. The indexed descendant keeps the row position in FRowIndex and uses that integer
 * as a 4-byte bookmark.
 */
#include "datasets/SnapDataSet.h"

#include <algorithm>
#include <cstring>

#include "data/DataSetField.h"
#include "data/DataSource.h"
#include "data/DbConsts.h"
#include "data/FieldDefs.h"
#include "data/FieldTypes.h"
#include "data/PresenceSlot.h"
#include "rtl/AppException.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Finally.h"

namespace vx {

VX_CLASS_IMPL(TVxSnapMasterDataLink) {}
VX_CLASS_IMPL(TVxSnapBlobStream) {}
VX_CLASS_IMPL(TVxSnapCustomDataset) {}
VX_CLASS_IMPL(TVxSnapCustomIndexedDataset) {}

namespace {

// Calculated and lookup fields have no data slot; they live in the calculated-field area at
// Field->Offset().
bool IsCalcKind(const TField* F) { return F->FieldKind() == fkCalculated || F->FieldKind() == fkLookup; }

// Any type from ftBlob through ftTypedBinary, in enum order, counts as a blob.
bool IsBlobType(TFieldType T) { return T >= ftBlob && T <= ftTypedBinary; }

// Bytes of a data field's value slot; -1 for a type the buffer cannot hold.
int SlotSize(TFieldType Type, int Size) {
  switch (Type) {
    // One extra byte for the terminating zero that SaveRecord relies on: a field of Size 10 takes
    // 11 bytes.
    case ftString: return Size + 1;
    case ftSmallint: case ftWord: case ftBoolean: return 2;
    case ftInteger: case ftAutoInc: return 4;
    case ftFloat: case ftCurrency: case ftDate: case ftTime: case ftDateTime: case ftLargeint: return 8;
    // A blob slot stores only a stream pointer; -1 marks a type that CheckHeld refuses.
    default: return IsBlobType(Type) ? static_cast<int>(sizeof(TMemoryStream*)) : -1;
  }
}

}  // namespace

// The trailer of a record buffer, after the data area.
struct TVxSnapCustomDataset::TTrailer {
  // Set by FillBookmark from GetRowIndex; InternalSetToRecord moves back to it, and FreeRecordData
  // hands it to ReleaseRow.
  int RowIndex;
  char* Bookmark;  // BookmarkSize bytes, allocated on demand
  // Only bfCurrent and bfInserted make InternalSetToRecord move the rows.
  TBookmarkFlag Flag;
};

// --- TVxSnapMasterDataLink and TVxSnapBlobStream -----------------------------------------

TVxSnapMasterDataLink::TVxSnapMasterDataLink(TVxSnapCustomDataset* ADataSet)
    : TMasterDataLink(ADataSet), FSnapDataSet(ADataSet) {}

// The base handling runs first, so the dataset reattaches and resyncs after the link has taken in
// the master's change.
void TVxSnapMasterDataLink::DoMasterChange() {
  TMasterDataLink::DoMasterChange();
  FSnapDataSet->MasterChanged();
}

void TVxSnapMasterDataLink::DoMasterDisable() {
  TMasterDataLink::DoMasterDisable();
  FSnapDataSet->MasterDisabled();
}

// With Copy, the target's content is duplicated and the position rewound; without it (bmWrite) the
// stream starts empty, so what is written replaces the value.
TVxSnapBlobStream::TVxSnapBlobStream(TMemoryStream* Target, bool Copy) : FTarget(Target) {
  if (Copy && Target) {
    // Calls the base Write directly, bypassing this class's override, so the initial copy does not
    // set FModified and an unchanged stream is not committed.
    TMemoryStream::Write(Target->Memory(), static_cast<int>(Target->Size()));
    SetPosition(0);
  }
}

int TVxSnapBlobStream::Write(const void* Buffer, int Count) {
  FModified = true;
  return TMemoryStream::Write(Buffer, Count);
}

void TVxSnapBlobStream::SetSize(int64_t NewSize) {
  FModified = true;
  TMemoryStream::SetSize(NewSize);
}

// Replaces the whole target content and rewinds it; FModified is cleared first, so a second Commit
// with no new writes does nothing.
void TVxSnapBlobStream::Commit() {
  if (!FModified || !FTarget) return;
  FModified = false;
  FTarget->Clear();
  FTarget->Write(Memory(), static_cast<int>(Size()));
  FTarget->SetPosition(0);
}

// --- Open and close ------------------------------------------------------------------------

TVxSnapCustomDataset::TVxSnapCustomDataset(TComponent* AOwner)
    : TDataSet(AOwner), FMasterLink(std::make_unique<TVxSnapMasterDataLink>(this)) {
  SetObjectView(true);
}

TVxSnapCustomDataset::~TVxSnapCustomDataset() { FMasterLink.reset(); }

void TVxSnapCustomDataset::InternalHandleException() { ApplicationHandleException(this); }

// The master checks run only when the link has a data source with a dataset and field names; a
// closed master or a missing field raises before AttachMasterField.
bool TVxSnapCustomDataset::OpenSource() {
  TDataSource* Source = FMasterLink->DataSource();
  if (Source && Source->DataSet() && !FMasterLink->FieldNames().empty()) {
    TDataSet* Master = Source->DataSet();
    if (!Master->Active()) DatabaseError(SDataSetClosed, Master);
    TField* Field = Master->FindField(FMasterLink->FieldNames());
    if (!Field) DatabaseErrorFmt(SFieldNotFound, {FMasterLink->FieldNames()}, Master);
    AttachMasterField(Field);
  }
  return true;
}

// Any master binding reaching the base raises, so a descendant without master support fails at
// open, or when given a dataset field.
void TVxSnapCustomDataset::AttachMasterField(TField*) {
  DatabaseErrorFmt("%s does not follow a master field", {ClassName()}, this);
}

// Read-only rows: SaveRecord reaching this raises, so posting fails unless a descendant overrides
// it.
void TVxSnapCustomDataset::SetFieldValue(TField* Field, const Variant&) {
  DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()}, this);
}

void TVxSnapCustomDataset::SetBlobValue(TField* Field, TStream*) {
  DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()}, this);
}

// Only data-kind fields are used, and the first field of a name wins because a name already in
// FieldDefs is skipped; read-only and BCD precision are carried over.
void TVxSnapCustomDataset::CreateFieldDefs() {
  FieldDefs()->Clear();
  for (int i = 0; i < FieldCount(); ++i) {
    TField* F = Fields()->Fields(i);
    if (F->FieldKind() != fkData || FieldDefs()->Find(F->FieldName())) continue;
    TFieldDef* D = FieldDefs()->Add(F->FieldName(), F->DataType(), F->Size(), F->Required());
    if (F->ReadOnly()) D->SetAttributes(D->Attributes() + TFieldAttributes{faReadonly});
    if (auto* B = dynamic_cast<TBCDField*>(F)) D->SetPrecision(B->Precision());
  }
}

void TVxSnapCustomDataset::CheckHeld(const std::string& Name, TFieldType Type) {
  // Only the sign of SlotSize matters here, so a size of 0 is enough.
  if (SlotSize(Type, 0) < 0) DatabaseErrorFmt(SFieldTypeNotHeld, {Name, std::string(FieldTypeName(Type))}, this);
}

void TVxSnapCustomDataset::InternalOpen() {
  // A false return skips the whole layout and leaves FOpened false.
  if (!OpenSource()) return;
  SetBookmarkSize(GetBookmarkSize());
  InternalInitFieldDefs();
  for (int i = 0; i < FieldDefs()->Count(); ++i) CheckHeld(FieldDefs()->Items(i)->Name(), FieldDefs()->Items(i)->DataType());
  // Types are checked on the definitions first and again on the bound fields below, because
  // persistent fields can carry types of their own.
  if (DefaultFields()) CreateFields();
  BindFields(true);
  int MaxFieldNo = 0;
  for (int i = 0; i < FieldCount(); ++i) MaxFieldNo = std::max(MaxFieldNo, Fields()->Fields(i)->FieldNo());
  // Indexed by field number - 1; calculated fields and unused numbers keep -1.
  FOffsets.assign(MaxFieldNo, -1);
  FDataSize = 0;
  for (int i = 0; i < FieldCount(); ++i) {
    TField* F = Fields()->Fields(i);
    if (F->FieldKind() != fkData || F->FieldNo() < 1) continue;
    CheckHeld(F->FieldName(), F->DataType());
    int Size = SlotSize(F->DataType(), F->Size());
    // The stored offset is the value slot, one past the presence byte, so it is at least 1.
    // Example: an Integer field first gives presence 0, offset 1, FDataSize 5; a String of Size 10
    // next gives presence 5, offset 6, FDataSize 17.
    FOffsets[F->FieldNo() - 1] = FDataSize + 1;
    FDataSize += 1 + Size;
  }
  // The trailer is read in place: it starts on its own alignment (new[]
  // gives buffers the platform's largest).
  FTrailerPos = (FDataSize + alignof(TTrailer) - 1) / alignof(TTrailer) * alignof(TTrailer);
  // With FDataSize 17 and an alignment of 8, FTrailerPos is 24; the calculated area follows
  // straight after the trailer.
  FCalcAreaPos = FTrailerPos + static_cast<int>(sizeof(TTrailer));
  // Allocated only now, because AllocRecordBuffer needs GetRecordSize and the offsets.
  FFilterBuffer = AllocRecordBuffer();
  FOpened = true;
}

void TVxSnapCustomDataset::InternalClose() {
  // Freed while the fields and offsets still exist, since FreeRecordData walks them to find the
  // blob streams; FreeRecordBuffer also sets FFilterBuffer to nullptr.
  if (FFilterBuffer) FreeRecordBuffer(FFilterBuffer);
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  CloseSource();
  FOpened = false;
  FOffsets.clear();
  FDataSize = FTrailerPos = FCalcAreaPos = 0;
}

// --- Record buffers --------------------------------------------------------------------------

int TVxSnapCustomDataset::GetRecordSize() { return FCalcAreaPos + CalcFieldsSize(); }

TVxSnapCustomDataset::TTrailer& TVxSnapCustomDataset::Trailer(TRecordBuffer Buffer) const {
  // Valid only because FTrailerPos is rounded up to the trailer's alignment.
  return *reinterpret_cast<TTrailer*>(Buffer + FTrailerPos);
}

int TVxSnapCustomDataset::BufferRowIndex(TRecordBuffer Buffer) const { return Trailer(Buffer).RowIndex; }

int TVxSnapCustomDataset::GetFieldOffset(TField* Field) const {
  int No = Field->FieldNo();
  // -1 for calculated and lookup fields and for a field number outside the table.
  return Field->FieldKind() == fkData && No >= 1 && No <= static_cast<int>(FOffsets.size()) ? FOffsets[No - 1] : -1;
}

// A blob's slot holds its stream's address (copied, the slot being unaligned).
TMemoryStream* TVxSnapCustomDataset::BlobSlot(TRecordBuffer Buffer, TField* Field) const {
  TMemoryStream* S;
  // Callers check GetFieldOffset > 0 first; FOffsets is indexed without a range check here.
  std::memcpy(&S, Buffer + FOffsets[Field->FieldNo() - 1], sizeof S);
  return S;
}

void TVxSnapCustomDataset::SetBlobSlot(TRecordBuffer Buffer, TField* Field, TMemoryStream* Stream) const {
  std::memcpy(Buffer + FOffsets[Field->FieldNo() - 1], &Stream, sizeof Stream);
}

TRecordBuffer TVxSnapCustomDataset::AllocRecordBuffer() {
  int Size = GetRecordSize();
  auto* B = new char[Size];
  // Zero-filling marks every slot null, leaves the trailer's Bookmark at nullptr and gives a zero
  // row index before streams are created.
  std::memset(B, 0, Size);
  AllocBlobStreams(B);
  return B;
}

void TVxSnapCustomDataset::FreeRecordBuffer(TRecordBuffer& Buffer) {
  if (!Buffer) return;
  // Streams, the row and the bookmark block go first, while the trailer is still readable; the
  // caller's pointer is then set to nullptr, so a second call does nothing.
  FreeRecordData(Buffer);
  delete[] Buffer;
  Buffer = nullptr;
}

void TVxSnapCustomDataset::AllocBlobStreams(TRecordBuffer Buffer) {
  for (int i = 0; i < FieldCount(); ++i) {
    TField* F = Fields()->Fields(i);
    // The offset test leaves out calculated blobs, which have no slot.
    if (F->IsBlob() && GetFieldOffset(F) > 0) SetBlobSlot(Buffer, F, new TMemoryStream());
  }
}

void TVxSnapCustomDataset::FreeBlobStreams(TRecordBuffer Buffer) {
  for (int i = 0; i < FieldCount(); ++i) {
    TField* F = Fields()->Fields(i);
    if (F->IsBlob() && GetFieldOffset(F) > 0) {
      delete BlobSlot(Buffer, F);
      // The slot is cleared so a later FreeBlobStreams on the same buffer deletes nothing twice.
      SetBlobSlot(Buffer, F, nullptr);
    }
  }
}

void TVxSnapCustomDataset::FreeRecordData(TRecordBuffer Buffer) {
  FreeBlobStreams(Buffer);
  TTrailer& T = Trailer(Buffer);
  ReleaseRow(T.RowIndex);
  delete[] T.Bookmark;
  T.Bookmark = nullptr;
}

void TVxSnapCustomDataset::InternalInitRecord(TRecordBuffer Buffer) {
  // Freeing before the memset is needed: zeroing first would lose the stream pointers and the
  // bookmark block without releasing them.
  FreeRecordData(Buffer);
  std::memset(Buffer, 0, GetRecordSize());
  AllocBlobStreams(Buffer);
}

void TVxSnapCustomDataset::ClearCalcFields(TRecordBuffer Buffer) {
  // Every calculated value reads as null until written, which SetFieldData depends on for nulls.
  std::memset(Buffer + FCalcAreaPos, 0, CalcFieldsSize());
}

void TVxSnapCustomDataset::FillBookmark(TRecordBuffer Buffer, TBookmarkFlag Flag) {
  TTrailer& T = Trailer(Buffer);
  T.Flag = Flag;
  T.RowIndex = GetRowIndex();
  // Flag and row index are stored even without bookmarks; the bookmark block is allocated on first
  // use and reused afterwards.
  if (BookmarkSize() <= 0) return;
  if (!T.Bookmark) T.Bookmark = new char[BookmarkSize()];
  MakeBookmark(T.RowIndex, T.Bookmark);
}

void TVxSnapCustomDataset::GetBookmarkData(TRecordBuffer Buffer, void* Data) {
  // Builds the bookmark from the trailer's row index rather than from the stored block.
  if (BookmarkSize() > 0) MakeBookmark(Trailer(Buffer).RowIndex, Data);
}

void TVxSnapCustomDataset::SetBookmarkData(TRecordBuffer Buffer, const void* Data) {
  if (BookmarkSize() <= 0) return;
  TTrailer& T = Trailer(Buffer);
  if (!T.Bookmark) T.Bookmark = new char[BookmarkSize()];
  std::memcpy(T.Bookmark, Data, BookmarkSize());
}

TBookmarkFlag TVxSnapCustomDataset::GetBookmarkFlag(TRecordBuffer Buffer) { return Trailer(Buffer).Flag; }
void TVxSnapCustomDataset::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Flag) { Trailer(Buffer).Flag = Flag; }

void TVxSnapCustomDataset::InternalSetToRecord(TRecordBuffer Buffer) {
  TTrailer& T = Trailer(Buffer);
  if (T.Flag == bfCurrent || T.Flag == bfInserted) SetRowIndex(T.RowIndex);
}

// --- Loading and saving records ------------------------------------------------------------

void TVxSnapCustomDataset::LoadRecord(TRecordBuffer Buffer) {
  // Saved and restored through TFinally, so nested loads and exceptions leave the outer buffer in
  // place; GetActiveRecBuf prefers FLoadBuffer.
  TRecordBuffer OldLoad = FLoadBuffer;
  FLoadBuffer = Buffer;
  TFinally Done([&] { FLoadBuffer = OldLoad; });
  // Fields not loaded yet read as null, not as the buffer's previous row.
  for (int Offset : FOffsets)
    if (Offset > 0) MarkSlot(Buffer + Offset - 1, false);
  for (int i = 0; i < FieldCount(); ++i) {
    TField* F = Fields()->Fields(i);
    int Offset = GetFieldOffset(F);
    if (Offset <= 0) continue;
    char* P = Buffer + Offset;
    if (F->IsBlob()) {
      TMemoryStream* S = BlobSlot(Buffer, F);
      // Cleared first so GetBlobValue's data does not add to the previous row's content.
      S->Clear();
      GetBlobValue(F, S);
      S->SetPosition(0);
      // An empty blob is null.
      MarkSlot(P - 1, S->Size() > 0);
      continue;
    }
    Variant V;
    GetFieldValue(F, V);
    // A null or empty value leaves the presence byte cleared by the loop above.
    if (VarIsNull(V) || VarIsEmpty(V)) continue;
    switch (F->DataType()) {
      case ftString: {
        std::string S = VarToStr(V);
        // Longer text is cut to Size: Size 5 and "abcdefg" store "abcde" followed by a zero.
        size_t Len = std::min<size_t>(S.size(), static_cast<size_t>(F->Size()));
        std::memset(P, 0, F->Size() + 1);
        std::memcpy(P, S.data(), Len);
        break;
      }
      case ftSmallint: {
        auto X = static_cast<int16_t>(V.AsInteger());
        std::memcpy(P, &X, 2);
        break;
      }
      case ftWord: {
        auto X = static_cast<uint16_t>(V.AsInteger());
        std::memcpy(P, &X, 2);
        break;
      }
      case ftBoolean: {
        // Booleans are stored as 16-bit 1 or 0, and SaveRecord reads any nonzero value as true.
        int16_t X = V.AsBoolean() ? 1 : 0;
        std::memcpy(P, &X, 2);
        break;
      }
      case ftInteger:
      case ftAutoInc: {
        int X = V.AsInteger();
        std::memcpy(P, &X, 4);
        break;
      }
      case ftFloat:
      case ftCurrency: {
        double X = V.AsDouble();
        std::memcpy(P, &X, 8);
        break;
      }
      case ftDate:
      case ftTime:
      case ftDateTime: {
        TDateTime X = V.AsDateTime();
        DataConvert(F, &X, P, true);
        break;
      }
      case ftLargeint: {
        // A number past 64 bits is kept as the real it comes as.
        double Real = 0;
        if (VarPastInt64(V, Real)) {
          // The continue skips the MarkSlot below, so the presence byte stays as PutSlotReal wrote
          // it.
          PutSlotReal(P - 1, Real);
          continue;
        }
        int64_t X = V.AsInt64();
        std::memcpy(P, &X, 8);
        break;
      }
      // Unheld types never get here after the open checks; this leaves the field null.
      default: continue;
    }
    MarkSlot(P - 1, true);
  }
}

// The reverse of LoadRecord: each blob stream is rewound and passed whole, and a cleared presence
// byte sends Null.
void TVxSnapCustomDataset::SaveRecord(TRecordBuffer Buffer) {
  for (int i = 0; i < FieldCount(); ++i) {
    TField* F = Fields()->Fields(i);
    int Offset = GetFieldOffset(F);
    if (Offset <= 0) continue;
    const char* P = Buffer + Offset;
    if (F->IsBlob()) {
      TMemoryStream* S = BlobSlot(Buffer, F);
      S->SetPosition(0);
      SetBlobValue(F, S);
      continue;
    }
    // A size of 0 with no destination tests only the presence byte.
    if (!ReadSlot(P - 1, 0, nullptr)) {
      SetFieldValue(F, Null());
      continue;
    }
    Variant V;
    switch (F->DataType()) {
      // Reads up to the zero that the Size + 1 slot guarantees.
      case ftString: V = std::string(P); break;
      case ftSmallint: { int16_t X; std::memcpy(&X, P, 2); V = X; break; }
      case ftWord: { uint16_t X; std::memcpy(&X, P, 2); V = X; break; }
      case ftBoolean: { int16_t X; std::memcpy(&X, P, 2); V = X != 0; break; }
      case ftInteger: case ftAutoInc: { int X; std::memcpy(&X, P, 4); V = X; break; }
      case ftFloat: case ftCurrency: { double X; std::memcpy(&X, P, 8); V = X; break; }
      case ftDate: case ftTime: case ftDateTime: {
        TDateTime X;
        DataConvert(F, P, &X, false);
        V = VarFromDateTime(X);
        break;
      }
      case ftLargeint: {
        // A value kept as a real past 64 bits goes back as a double, otherwise as the stored
        // 64-bit integer.
        if (double Real = 0; ReadSlotReal(P - 1, Real)) {
          V = Real;
        } else {
          int64_t X;
          std::memcpy(&X, P, 8);
          V = X;
        }
        break;
      }
      default: continue;
    }
    SetFieldValue(F, V);
  }
}

// --- Fetching records and the filter --------------------------------------------------------

bool TVxSnapCustomDataset::DoFilterRecord() {
  bool Accept = true;
  // With no handler every row is accepted.
  if (OnFilterRecord) OnFilterRecord(this, Accept);
  return Accept;
}

bool TVxSnapCustomDataset::TestRow() {
  // The temporary dsFilter state makes the calculated fields read FFilterBuffer; TFinally restores
  // the state even when the test raises.
  TDataSetState Old = SetTempState(dsFilter);
  TFinally Restore([&] { RestoreState(Old); });
  // FFilterReport.Test runs the check and is given InternalHandleException for an exception the
  // check raises.
  return FFilterReport.Test(
      [&] {
        // The bookmark is filled before loading so the buffer's row index matches the row being
        // tested.
        FillBookmark(FFilterBuffer, bfCurrent);
        LoadRecord(FFilterBuffer);
        GetCalcFields(FFilterBuffer);
        return DoFilterRecord();
      },
      [&] { InternalHandleException(); });
}

TGetResult TVxSnapCustomDataset::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
  // Rows the filter refuses are skipped by moving again. Example: with rows 0..4, a filter
  // accepting only row 3 and row 0 current, gmNext tries 1 and 2, then returns row 3; if none
  // pass, MoveRow ends with grEOF.
  for (;;) {
    TGetResult Result = MoveRow(GetMode);
    if (Result == grError && DoCheck) DatabaseError(SNoRecords);
    if (Result != grOK) return Result;
    // gmCurrent delivers the current row without a filter test.
    if (GetMode == gmCurrent || !GetFilterActive() || TestRow()) {
      FillBookmark(Buffer, bfCurrent);
      LoadRecord(Buffer);
      GetCalcFields(Buffer);
      return grOK;
    }
  }
}

bool TVxSnapCustomDataset::CurrentRowShown() { return MoveRow(gmCurrent) == grOK && (!GetFilterActive() || TestRow()); }

void TVxSnapCustomDataset::ApplyFilterChange(bool HadRow) {
  // HadRow is taken before the change; an empty view, or a current row the filter now refuses,
  // leads to First.
  if (HadRow && CurrentRowShown())
    Resync({});
  else
    First();
}

void TVxSnapCustomDataset::SetFiltered(bool Value) {
  // An unchanged value returns early, so no resync happens.
  if (Value == Filtered()) return;
  ChangeFilter([&] { TDataSet::SetFiltered(Value); });
}

void TVxSnapCustomDataset::DataEvent(TDataEvent Event, intptr_t Info) {
  // Ends the filter report's scan on change and scroll events, before the base passes them on.
  if (Event == deDataSetChange || Event == deDataSetScroll) FFilterReport.EndScan();
  if (Event == deParentScroll && Active() && DataSetField()) {
    // A nested dataset follows its parent's scroll by reattaching its dataset field and rereading
    // its records.
    AttachMasterField(DataSetField());
    Resync({});
  }
  TDataSet::DataEvent(Event, Info);
}

void TVxSnapCustomDataset::SetDataSetField(TDataSetField* Value) {
  // Attaching happens before the base stores the field, so the base class's raising
  // AttachMasterField refuses it first.
  if (Value) AttachMasterField(Value);
  TDataSet::SetDataSetField(Value);
}

void TVxSnapCustomDataset::MasterChanged() {
  // Only the first link field is attached.
  if (!FMasterLink->Fields().empty()) AttachMasterField(FMasterLink->Fields()[0]);
  if (Active()) Resync({});
}

void TVxSnapCustomDataset::MasterDisabled() {
  if (Active()) Resync({});
}

// --- Field data and blobs ------------------------------------------------------------------------

TRecordBuffer TVxSnapCustomDataset::GetActiveRecBuf() {
  // A buffer being loaded takes precedence over the state, so fields read the row as it is filled.
  if (FLoadBuffer) return FLoadBuffer;
  switch (State()) {
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert: return ActiveBuffer();
    case dsCalcFields: return CalcBuffer();
    case dsFilter: return FFilterBuffer;
    default: return nullptr;
  }
}

char* TVxSnapCustomDataset::FieldSlot(TField* Field) {
  TRecordBuffer Rec = FOpened ? GetActiveRecBuf() : nullptr;
  if (!Rec) return nullptr;
  // Calculated fields are found by Field->Offset() in the calculated area; data fields by their
  // presence byte, one before the value offset.
  if (IsCalcKind(Field)) return Rec + FCalcAreaPos + Field->Offset();
  int Offset = GetFieldOffset(Field);
  return Offset > 0 ? Rec + Offset - 1 : nullptr;
}

bool TVxSnapCustomDataset::GetFieldData(TField* Field, void* Buffer) {
  const char* Slot = FieldSlot(Field);
  // A blob's slot holds a stream pointer, so the read passes size 0 and only reports presence.
  return Slot && ReadSlot(Slot, Field->IsBlob() ? 0 : Field->DataSize(), Buffer);
}

bool TVxSnapCustomDataset::GetFieldReal(TField* Field, double& Value) {
  const char* Slot = FieldSlot(Field);
  return Slot && ReadSlotReal(Slot, Value);
}

void TVxSnapCustomDataset::CheckDataWritable(TField* Field) {
  // Raises in browse state, for fields without a data slot and for blobs, which are written
  // through their stream.
  if ((State() != dsEdit && State() != dsInsert) || GetFieldOffset(Field) <= 0 || Field->IsBlob())
    DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()}, this);
}

bool TVxSnapCustomDataset::SetFieldReal(TField* Field, double Value) {
  // Returns false for any other type without touching the buffer.
  if (Field->DataType() != ftLargeint) return false;
  const bool Calculated = IsCalcKind(Field);
  if (!Calculated) CheckDataWritable(Field);
  // With no record buffer nothing is written, but true is still returned.
  if (char* Slot = FieldSlot(Field)) WriteSlotReal(Field, Slot, Value, !Calculated);
  return true;
}

void TVxSnapCustomDataset::SetFieldData(TField* Field, const void* Buffer) {
  TRecordBuffer Rec = FOpened ? GetActiveRecBuf() : nullptr;
  if (!Rec) return;
  if (IsCalcKind(Field)) {
    // A calculated value is written once into an area cleared before the
    // calculation: nothing to do for a null.
    if (Buffer) WriteSlot(FieldSlot(Field), Field->DataSize(), Buffer);
  } else {
    CheckDataWritable(Field);
    // Validate runs after the state check and before the write, so a value it rejects leaves the
    // slot unchanged.
    Field->Validate(Buffer);
    WriteSlot(FieldSlot(Field), Field->DataSize(), Buffer);
  }
  FieldDataChanged(Field);
}

std::unique_ptr<TStream> TVxSnapCustomDataset::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  if (!Field->IsBlob()) DatabaseErrorFmt(SNotABlob, {Field->DisplayName()}, this);
  TRecordBuffer Rec = FOpened ? GetActiveRecBuf() : nullptr;
  // Target stays nullptr without a buffer or a data slot, so the stream starts empty and Commit
  // writes nowhere.
  TMemoryStream* Target = Rec && GetFieldOffset(Field) > 0 ? BlobSlot(Rec, Field) : nullptr;
  return std::make_unique<TVxSnapBlobStream>(Target, Mode != bmWrite);
}

// --- Writing (for a descendant that can be modified) -------------------------------------------

void TVxSnapCustomDataset::InternalEdit() {
  // Moves the rows to the row the active record holds.
  if (TRecordBuffer Rec = GetActiveRecBuf()) InternalSetToRecord(Rec);
}

void TVxSnapCustomDataset::InternalInsert() {
  UpdateCursorPos();
  // The record is filled from the descendant's current row after InsertRow, flagged bfInserted so
  // GetRecNo reports -1 for it.
  InsertRow();
  FillBookmark(ActiveBuffer(), bfInserted);
  LoadRecord(ActiveBuffer());
  GetCalcFields(ActiveBuffer());
}

void TVxSnapCustomDataset::InternalPost() {
  TDataSet::InternalPost();
  if (!FOpened) return;
  // Values are saved into the row before PostRow; a closed dataset skips both.
  if (TRecordBuffer Rec = GetActiveRecBuf()) SaveRecord(Rec);
  PostRow();
}

void TVxSnapCustomDataset::InternalAddRecord(TRecordBuffer Buffer, bool Append) {
  // Appending first moves past the last row, then Buffer's values go to the current row.
  if (Append) InternalLast();
  SaveRecord(Buffer);
}

// --- TVxSnapCustomIndexedDataset ---------------------------------------------------------------

bool TVxSnapCustomIndexedDataset::OpenSource() {
  bool Result = TVxSnapCustomDataset::OpenSource();
  // Reset after the base checks, so the first gmNext lands on row 0.
  FRowIndex = -1;
  return Result;
}

// The bookmark is the row index itself, 4 bytes.
void TVxSnapCustomIndexedDataset::GotoBookmarkData(const void* Bookmark) { std::memcpy(&FRowIndex, Bookmark, 4); }

void TVxSnapCustomIndexedDataset::MakeBookmark(int RowIndex, void* Dest) { std::memcpy(Dest, &RowIndex, 4); }

// Example with Count 3: after MoveFirst (-1), gmNext gives 0; at 2, gmNext gives grEOF and stays;
// gmPrior from 0 sets -1 and gives grBOF. An empty dataset returns grEOF for every mode.
TGetResult TVxSnapCustomIndexedDataset::MoveRow(TGetMode Mode) {
  int Count = RecordCount();
  if (Count <= 0) return grEOF;
  switch (Mode) {
    // Row -1 or a stale index returns grError, which GetRecord turns into SNoRecords when DoCheck
    // is set.
    case gmCurrent: return FRowIndex >= 0 && FRowIndex < Count ? grOK : grError;
    case gmNext:
      if (FRowIndex >= Count - 1) return grEOF;
      ++FRowIndex;
      return grOK;
    case gmPrior:
      if (FRowIndex < 1) {
        FRowIndex = -1;
        return grBOF;
      }
      --FRowIndex;
      return grOK;
  }
  return grError;
}

int TVxSnapCustomIndexedDataset::GetRecNo() {
  // -1 also for a buffer not flagged bfCurrent, such as an inserted record.
  if (!Active() || IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return -1;
  return BufferRowIndex(ActiveBuffer()) + 1;
}

void TVxSnapCustomIndexedDataset::SetRecNo(int Value) {
  CheckBrowseMode();
  int Count = RecordCount();
  if (Count <= 0) return;
  // Clamped first: with Count 5, 0 becomes 1 and 99 becomes 5; a result equal to the current
  // number returns without scrolling.
  Value = std::clamp(Value, 1, Count);
  if (Value == RecNo()) return;
  DoBeforeScroll();
  FRowIndex = Value - 1;
  Resync({rmCenter});
  DoAfterScroll();
}

int TVxSnapCustomIndexedDataset::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
  // A bookmark shorter than 4 bytes orders before a valid one, and two short ones compare equal:
  // sizes 0 and 4 give -1.
  if (Bookmark1.size() < 4 || Bookmark2.size() < 4) return Bookmark1.size() < 4 ? (Bookmark2.size() < 4 ? 0 : -1) : 1;
  int A, B;
  std::memcpy(&A, Bookmark1.data(), 4);
  std::memcpy(&B, Bookmark2.data(), 4);
  // Compares the row indices, so bookmarks order like row numbers.
  return A < B ? -1 : (A > B ? 1 : 0);
}

}  // namespace vx
