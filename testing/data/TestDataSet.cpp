/*
 * Keeps an in-memory TDataSet in which each row is an id plus a full record image, and FCursor is
 * a storage index: -1 stands before the first row and RowCount after the last. GetRecord walks the
 * cursor past rows that Accepts refuses (master match first, then the filter), and Fill copies the
 * accepted row into the framework's buffer, putting the id in the first 4 bytes and the bookmark
 * flag in the fifth. Bookmarks are those 4 id bytes; IndexOfId turns them back into positions.
 * Each field is stored as a presence byte followed by its value at an offset set in InternalOpen,
 * and a blob field holds an index into FBlobs. The filter and master tests read fields from
 * FFilterBuffer under the temporary dsFilter state.
 */
#include "testing/data/TestDataSet.h"

#include <algorithm>
#include <cstring>

#include "data/BlobField.h"
#include "data/DataSource.h"
#include "data/DbConsts.h"
#include "rtl/MemoryStream.h"

namespace vx::testing {

namespace {

// Record buffer: row id (4 bytes), bookmark flag (1), the data fields, the
// calculated-field area.
constexpr int HeaderSize = 5;

}  // namespace

TTestDataSet::TTestDataSet(TComponent* AOwner)
    : TDataSet(AOwner), FMasterLink(std::make_unique<TMasterDataLink>(this)) {
  // A master change or disable both refetch from the first row; AcceptsMaster reads the master's
  // values anew at each fetch.
  FMasterLink->OnMasterChange = [this](TObject*) { MasterChanged(); };
  FMasterLink->OnMasterDisable = [this](TObject*) { MasterChanged(); };
}

TTestDataSet::~TTestDataSet() {
  Close();
  FMasterLink.reset();
}

void TTestDataSet::SetMasterSource(TDataSource* Value) {
  // A master source that is already fed by this dataset would make a loop.
  if (Value && Value->IsLinkedTo(this)) DatabaseError(SCircularDataLink, this);
  FMasterLink->SetDataSource(Value);
}

void TTestDataSet::MasterChanged() {
  if (!Active()) return;
  CheckBrowseMode();
  First();
}

// --- Open and close ---------------------------------------------------------------

void TTestDataSet::InternalOpen() {
  // Example layout: with the 5-byte header, a 4-byte integer field sits at 5 (presence byte plus
  // 4) and the next field at 10; a blob takes 1 + 4 bytes for its index. A def with no field gets
  // only the presence byte. The calculated area follows the data fields.
  if (DefaultFields()) CreateFields();
  BindFields(true);
  FOffsets.assign(FieldDefs()->Count(), 0);
  int Offset = HeaderSize;
  for (int i = 0; i < FieldDefs()->Count(); ++i) {
    FOffsets[i] = Offset;
    TField* F = FieldByNumber(i + 1);
    Offset += 1 + (F ? (F->IsBlob() ? 4 : F->DataSize()) : 0);
  }
  FCalcOffset = Offset;
  FRecordSize = Offset + CalcFieldsSize();
  FFilterBuffer.assign(FRecordSize, '\0');
  // Rows kept from before are resized to the new record size, keeping their existing bytes.
  for (Row& R : FRows) R.Data.resize(FRecordSize, '\0');
  // A bookmark is the 4-byte row id.
  SetBookmarkSize(4);
  FCursor = -1;
  FOpen = true;
}

void TTestDataSet::InternalClose() {
  FOpen = false;
  BindFields(false);
  if (DefaultFields()) DestroyFields();
}

TRecordBuffer TTestDataSet::AllocRecordBuffer() {
  auto* B = new char[FRecordSize];
  // Zeroed presence bytes mean every field starts null.
  std::memset(B, 0, FRecordSize);
  return B;
}

void TTestDataSet::FreeRecordBuffer(TRecordBuffer& Buffer) {
  delete[] Buffer;
  Buffer = nullptr;
}

void TTestDataSet::InternalInitRecord(TRecordBuffer Buffer) { std::memset(Buffer, 0, FRecordSize); }

void TTestDataSet::ClearCalcFields(TRecordBuffer Buffer) {
  // Only the calculated-field area is cleared; the id, flag and data fields stay.
  std::memset(Buffer + FCalcOffset, 0, FRecordSize - FCalcOffset);
}

// --- Rows and visibility ----------------------------------------------------------

int TTestDataSet::IndexOfId(int Id) const {
  for (int i = 0; i < RowCount(); ++i)
    if (FRows[i].Id == Id) return i;
  return -1;
}

bool TTestDataSet::AcceptsMaster(const std::vector<char>& Data) {
  // With no active master link or no master fields, every row passes.
  if (!FMasterLink->Active() || FMasterLink->Fields().empty()) return true;
  std::vector<TField*> Detail;
  GetFieldList(Detail, FDetailFields);
  // Under dsFilter, GetActiveRecBuf returns FFilterBuffer, so the detail fields read this row.
  // Fields are compared as text in pairs, stopping at the shorter list.
  TDataSetState Old = SetTempState(dsFilter);
  std::memcpy(FFilterBuffer.data(), Data.data(), FRecordSize);
  bool Ok = true;
  for (size_t i = 0; i < Detail.size() && i < FMasterLink->Fields().size() && Ok; ++i)
    Ok = Detail[i]->AsString() == FMasterLink->Fields()[i]->AsString();
  RestoreState(Old);
  return Ok;
}

bool TTestDataSet::Accepts(int Index) {
  if (!AcceptsMaster(FRows[Index].Data)) return false;
  if (!Filtered()) return true;
  // The state is restored even when the filter throws. Predicate runs only if OnFilterRecord still
  // accepts.
  TDataSetState Old = SetTempState(dsFilter);
  std::memcpy(FFilterBuffer.data(), FRows[Index].Data.data(), FRecordSize);
  bool Accept = true;
  try {
    if (OnFilterRecord) OnFilterRecord(this, Accept);
    if (Accept && Predicate) Accept = Predicate(this);
  } catch (...) {
    RestoreState(Old);
    throw;
  }
  RestoreState(Old);
  return Accept;
}

void TTestDataSet::Fill(TRecordBuffer Buffer, int Index) {
  std::memcpy(Buffer, FRows[Index].Data.data(), FRecordSize);
  // The id overwrites whatever the stored image holds in its first 4 bytes, and calculated fields
  // are recomputed on every fetch.
  std::memcpy(Buffer, &FRows[Index].Id, 4);
  Buffer[4] = static_cast<char>(bfCurrent);
  GetCalcFields(Buffer);
}

TGetResult TTestDataSet::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
  switch (GetMode) {
    case gmCurrent:
      // A cursor off a row, or on a refused row, gives grError, which raises only with DoCheck.
      if (FCursor >= 0 && FCursor < RowCount() && Accepts(FCursor)) {
        Fill(Buffer, FCursor);
        return grOK;
      }
      if (DoCheck) DatabaseError(SRecordNotFound, this);
      return grError;
    case gmNext:
      // Example: with rows 0 to 3, row 2 refused and the cursor at 1, gmNext moves to 3. At the
      // end the cursor parks at RowCount (gmNext) or -1 (gmPrior).
      while (++FCursor < RowCount())
        if (Accepts(FCursor)) {
          Fill(Buffer, FCursor);
          return grOK;
        }
      FCursor = RowCount();
      return grEOF;
    case gmPrior:
      while (--FCursor >= 0)
        if (Accepts(FCursor)) {
          Fill(Buffer, FCursor);
          return grOK;
        }
      FCursor = -1;
      return grBOF;
  }
  return grError;
}

void TTestDataSet::InternalSetToRecord(TRecordBuffer Buffer) {
  int Id;
  std::memcpy(&Id, Buffer, 4);
  int i = IndexOfId(Id);
  // An unknown id leaves the cursor where it was.
  if (i >= 0) FCursor = i;
}

void TTestDataSet::InternalGotoBookmark(const void* Bookmark) {
  int Id;
  std::memcpy(&Id, Bookmark, 4);
  int i = IndexOfId(Id);
  if (i < 0) DatabaseError(SBookmarkNotFound, this);
  FCursor = i;
}

void TTestDataSet::GetBookmarkData(TRecordBuffer Buffer, void* Data) { std::memcpy(Data, Buffer, 4); }
void TTestDataSet::SetBookmarkData(TRecordBuffer Buffer, const void* Data) { std::memcpy(Buffer, Data, 4); }
TBookmarkFlag TTestDataSet::GetBookmarkFlag(TRecordBuffer Buffer) { return static_cast<TBookmarkFlag>(Buffer[4]); }
void TTestDataSet::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Flag) { Buffer[4] = static_cast<char>(Flag); }

bool TTestDataSet::BookmarkValid(const TBookmark& Bookmark) {
  // Valid only when the bookmark is 4 bytes and its id still names a row.
  if (Bookmark.size() != 4) return false;
  int Id;
  std::memcpy(&Id, Bookmark.data(), 4);
  return IndexOfId(Id) >= 0;
}

int TTestDataSet::CompareBookmarks(const TBookmark& B1, const TBookmark& B2) {
  // An empty bookmark sorts before a non-empty one. Others are ordered by storage position, not by
  // id; an id no longer present gets position -1 and sorts first.
  if (B1.empty() || B2.empty()) return B1.empty() && B2.empty() ? 0 : (B1.empty() ? -1 : 1);
  int I1, I2;
  std::memcpy(&I1, B1.data(), 4);
  std::memcpy(&I2, B2.data(), 4);
  int P1 = IndexOfId(I1), P2 = IndexOfId(I2);
  return P1 < P2 ? -1 : P1 > P2 ? 1 : 0;
}

// --- Editing ---------------------------------------------------------------------------

void TTestDataSet::InternalPost() {
  TDataSet::InternalPost();
  TRecordBuffer B = ActiveBuffer();
  if (State() == dsEdit) {
    // Everything after the 4 id bytes is copied back, so the row keeps its id.
    std::memcpy(FRows[FCursor].Data.data() + 4, B + 4, FRecordSize - 4);
    return;
  }
  Row R{FNextId++, std::vector<char>(B, B + FRecordSize)};
  int At;
  TBookmarkFlag Flag = GetBookmarkFlag(B);
  // bfEOF (an append) goes to the end and bfBOF to the start; otherwise the row goes at the
  // cursor, clamped to 0..RowCount, which puts it before the current row. The cursor ends on the
  // new row.
  if (Flag == bfEOF)
    At = RowCount();
  else if (Flag == bfBOF)
    At = 0;
  else
    At = std::clamp(FCursor, 0, RowCount());
  FRows.insert(FRows.begin() + At, std::move(R));
  FCursor = At;
}

void TTestDataSet::InternalDelete() {
  // The cursor keeps its index, which now names the following row.
  FRows.erase(FRows.begin() + FCursor);
}

// --- Records, numbers, filter, search -----------------------------------------------------

int TTestDataSet::GetRecordCount() {
  // Runs the filter over every row on each call.
  int n = 0;
  for (int i = 0; i < RowCount(); ++i)
    if (Accepts(i)) ++n;
  return n;
}

int TTestDataSet::GetRecNo() {
  // -1 for an empty dataset or when the active buffer is not a current row, e.g. during an insert;
  // otherwise the 1-based position among accepted rows.
  if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return -1;
  int Id;
  std::memcpy(&Id, ActiveBuffer(), 4);
  int n = 0;
  for (int i = 0; i < RowCount(); ++i)
    if (Accepts(i)) {
      ++n;
      if (FRows[i].Id == Id) return n;
    }
  return -1;
}

void TTestDataSet::SetRecNo(int Value) {
  CheckBrowseMode();
  int n = 0;
  // A Value past the number of accepted rows changes nothing.
  for (int i = 0; i < RowCount(); ++i)
    if (Accepts(i) && ++n == Value) {
      DoBeforeScroll();
      FCursor = i;
      Resync({rmCenter});
      DoAfterScroll();
      return;
    }
}

void TTestDataSet::SetFiltered(bool Value) {
  if (Value == Filtered()) return;
  // Switching the filter moves to the first row; setting it to its current value does nothing.
  if (Active()) CheckBrowseMode();
  TDataSet::SetFiltered(Value);
  if (Active()) First();
}

bool TTestDataSet::FindRecord(bool Restart, bool GoForward) {
  CheckBrowseMode();
  DoBeforeScroll();
  SetFound(false);
  // Syncs FCursor to the active record first, so the step starts from the row shown.
  UpdateCursorPos();
  CursorPosChanged();
  bool WasFiltered = Filtered();
  // The filter is forced on for one fetch (from the end or start when Restart) and then restored.
  // On a miss the cursor goes back to where it was.
  TDataSet::SetFiltered(true);
  int Saved = FCursor;
  if (Restart) FCursor = GoForward ? -1 : RowCount();
  TGetResult R = GetRecord(TempBuffer(), GoForward ? gmNext : gmPrior, false);
  TDataSet::SetFiltered(WasFiltered);
  if (R == grOK) {
    SetFound(true);
    Resync({rmExact, rmCenter});
    DoAfterScroll();
  } else {
    FCursor = Saved;
  }
  return Found();
}

// --- Field data --------------------------------------------------------------------------------

TRecordBuffer TTestDataSet::GetActiveRecBuf() {
  switch (State()) {
    // An empty browse gives no buffer, so field reads report no data.
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert: return ActiveBuffer();
    case dsCalcFields: return CalcBuffer();
    case dsFilter: return FFilterBuffer.data();
    default: return nullptr;
  }
}

bool TTestDataSet::GetFieldData(TField* Field, void* Buffer) {
  TRecordBuffer Rec = GetActiveRecBuf();
  if (!Rec) return false;
  char* P;
  int Size;
  // Calculated and lookup fields live at FCalcOffset plus the field's own offset; data fields live
  // at FOffsets. A zero presence byte means null, and a null Buffer only tests for presence.
  if (Field->FieldKind() == fkCalculated || Field->FieldKind() == fkLookup) {
    P = Rec + FCalcOffset + Field->Offset();
    Size = Field->DataSize();
  } else {
    if (Field->FieldNo() < 1) return false;
    P = Rec + FOffsets[Field->FieldNo() - 1];
    Size = Field->IsBlob() ? 4 : Field->DataSize();
  }
  if (!P[0]) return false;
  if (Buffer) std::memcpy(Buffer, P + 1, Size);
  return true;
}

void TTestDataSet::SetFieldData(TField* Field, const void* Buffer) {
  TRecordBuffer Rec = GetActiveRecBuf();
  if (!Rec) return;
  bool Calc = Field->FieldKind() == fkCalculated || Field->FieldKind() == fkLookup;
  // Read-only fields can still be written while setting keys or filtering.
  if (!Calc && Field->ReadOnly() && State() != dsSetKey && State() != dsFilter)
    DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()}, this);
  Field->Validate(Buffer);
  char* P = Calc ? Rec + FCalcOffset + Field->Offset() : Rec + FOffsets[Field->FieldNo() - 1];
  int Size = !Calc && Field->IsBlob() ? 4 : Field->DataSize();
  // A null Buffer clears both the presence byte and the value.
  P[0] = Buffer ? 1 : 0;
  if (Buffer)
    std::memcpy(P + 1, Buffer, Size);
  else
    std::memset(P + 1, 0, Size);
  // No field-change event is sent while computing fields, filtering or setting new values.
  if (State() != dsCalcFields && State() != dsFilter && State() != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(Field));
}

std::unique_ptr<TStream> TTestDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  TRecordBuffer Rec = GetActiveRecBuf();
  // The stream starts with the current value, and its commit goes to StoreBlob.
  return std::make_unique<TBlobMemoryStream>(Rec ? BlobValue(Rec, Field) : std::string(), Mode,
                                             [this, Field](std::string V) { StoreBlob(Field, V); });
}

std::string TTestDataSet::BlobValue(TRecordBuffer Buffer, TField* Field) const {
  const char* P = Buffer + FOffsets[Field->FieldNo() - 1];
  if (!P[0]) return {};
  int Index;
  std::memcpy(&Index, P + 1, 4);
  // at() throws when the stored index is not in FBlobs.
  return FBlobs.at(Index);
}

void TTestDataSet::StoreBlob(TField* Field, const std::string& Value) {
  // An empty value stores null; any other value appends a new entry, and earlier entries are kept.
  if (Value.empty()) {
    SetFieldData(Field, nullptr);
    return;
  }
  FBlobs.push_back(Value);
  int Index = static_cast<int>(FBlobs.size()) - 1;
  SetFieldData(Field, &Index);
}

}  // namespace vx::testing
