// TVxSmartDbf: the record cache, navigation, visibility of records (filter,
// deleted records, index range), searching and the master/detail link.
//
// The cache holds up to Capacity = BufferSize / record length consecutive
// records (in physical or index order) in one read buffer, filled forward
// (slots 0 .. count-1) or backward (the last count slots), with their record
// numbers beside them; sequential reading costs one file read per block.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "data/DataSource.h"
#include "data/FieldTypes.h"
#include "dbf/DbfExprParser.h"
#include "dbf/DbfFieldCodec.h"
#include "dbf/DbfFileError.h"
#include "dbf/DbfIndex.h"
#include "dbf/DbfLocks.h"
#include "dbf/SmartDbf.h"
#include "dbf/SmartDbfScope.h"
#include "rtl/AnsiStrings.h"
#include "rtl/Exceptions.h"
#include "rtl/Finally.h"
#include "rtl/NumConv.h"

namespace vx {

namespace {

constexpr int TrailerSize = 6;

}  // namespace

// --- Reading records ----------------------------------------------------------------

bool TVxSmartDbf::CountRecords(int& Count) { return RecordsInSize(FTableStream->Seek(0, 2), Count); }

bool TVxSmartDbf::RecordsInSize(int64_t Size, int& Count) const {
  if (Size < 0) return false;
  int64_t n = (Size - FHeader.HeaderLength()) / FRecordSize;
  Count = static_cast<int>(std::clamp<int64_t>(n, 0, INT32_MAX));
  return true;
}

int TVxSmartDbf::ReadRecords(int RecNo, char* Buffer, int Count) {
  if (RecNo < 1 || Count <= 0) return 0;
  const int64_t at = FHeader.HeaderLength() + static_cast<int64_t>(RecNo - 1) * FRecordSize;
  const int64_t want = static_cast<int64_t>(Count) * FRecordSize;
  int64_t got = 0;
  while (got < want) {
    int n = FTableStream->ReadAt(at + got, Buffer + got, static_cast<int>(std::min<int64_t>(want - got, INT32_MAX)));
    if (n <= 0) break;
    got += n;
  }
  const int records = static_cast<int>(got / FRecordSize);
  if (FCrypt->Active())
    for (int i = 0; i < records; ++i)
      FCrypt->Decrypt(static_cast<unsigned>(RecNo + i), Buffer + static_cast<size_t>(i) * FRecordSize, FRecordSize);
  return records;
}

bool TVxSmartDbf::ReadThroughIndex() const {
  TIndex* index = ActiveIndex();
  return index != nullptr && index->IsOpen();
}

template <typename Fill>
void TVxSmartDbf::WithIndexLock(TIndex* Index, Fill Body) {
  for (int attempt = 1;; ++attempt) {
    if (attempt > 1) DbfWaitForLock();
    if (!Index->LockIndex()) throw Exception("TDBFDataSet: Can not read from index file (FLock is false).");
    TFinally unlock([Index] { Index->UnlockIndex(); });
    try {
      Body();
      return;
    } catch (const EDbfFileError& e) {
      if (attempt >= FWaitBusyRes || !Index->EmptiedBeneath(e)) throw;
    }
  }
}

void TVxSmartDbf::EmptyCache() {
  FLastPending = false;
  FCacheCount = 0;
  FCacheForward = true;
  FCacheCurrent = -1;
  FCacheBOF = true;
  FCacheEOF = true;
}

void TVxSmartDbf::InternalFirst() {
  FLastPending = false;
  FCacheBOF = true;
  FCacheEOF = false;
  FCacheForward = true;
  FCacheCurrent = -1;
  if (ReadThroughIndex()) {
    TIndex* index = ActiveIndex();
    WithIndexLock(index, [&] {
      FCacheCount = index->ReadFirstInRange(FTableStream.get(), FReadBuffer, FCacheCapacity, FRecordSize, FRecNos,
                                            FHeader.HeaderLength());
    });
  } else {
    FCacheCount = ReadRecords(1, FReadBuffer, FCacheCapacity);
    for (int i = 0; i < FCacheCount; ++i) FRecNos[i] = static_cast<uint32_t>(i + 1);
  }
  if (FCacheCount <= 0) {
    FCacheCount = 0;
    FCacheBOF = FCacheEOF = true;
  }
}

// At the end, with nothing read: the framework puts the cursor there also
// to post an appended record (its buffer is flagged at the end), which
// then settles on the record written. Stepping back reads the last block
// (CachePrior); stepping on stays at the end, as it would after the read.
void TVxSmartDbf::InternalLast() {
  EmptyCache();
  FCacheBOF = false;
  FLastPending = true;
}

void TVxSmartDbf::FillLast() {
  FLastPending = false;
  FCacheBOF = false;
  FCacheEOF = true;
  FCacheForward = false;
  FCacheCurrent = FCacheCapacity;
  if (ReadThroughIndex()) {
    TIndex* index = ActiveIndex();
    WithIndexLock(index, [&] {
      FCacheCount = index->ReadLastInRange(FTableStream.get(), FReadBuffer, FCacheCapacity, FRecordSize, FRecNos,
                                           FHeader.HeaderLength());
    });
    if (FCacheCount <= 0) {
      FCacheCount = 0;
      FCacheBOF = FCacheEOF = true;
    }
    return;
  }
  int count = FKnownRecordCount;
  if (LockHeader()) {
    int n = 0;
    if (CountRecords(n)) count = FKnownRecordCount = n;
    UnlockHeader();
  }
  if (count <= 0) {
    FCacheCount = 0;
    FCacheBOF = FCacheEOF = true;
    return;
  }
  const int first = std::max(1, count - FCacheCapacity + 1);
  const int want = count - first + 1;
  const int slot = FCacheCapacity - want;
  int got = ReadRecords(first, SlotRecord(slot), want);
  if (got < want) {
    // The file is shorter than counted: keep what was read at the end of the cache.
    std::memmove(SlotRecord(FCacheCapacity - got), SlotRecord(slot), static_cast<size_t>(got) * FRecordSize);
  }
  FCacheCount = got;
  for (int i = 0; i < got; ++i) FRecNos[FCacheCapacity - got + i] = static_cast<uint32_t>(first + i);
  if (got == 0) FCacheBOF = FCacheEOF = true;
}

int TVxSmartDbf::ReadIndexBlock(bool Forward) {
  TIndex* index = ActiveIndex();
  int n = 0;
  const int oldCurrent = FCacheCurrent;
  const std::string key = index->GetKey();
  const int recNo = index->GetRecNo();
  WithIndexLock(index, [&] {
    {
      // The index steps from the cached record at the end it reads towards.
      FCacheCurrent = Forward ? LastSlot() : FirstSlot();
      TFlagScope slot(FCacheSlotActive, true);
      index->PlaceAtRecNo(static_cast<int>(FRecNos[FCacheCurrent]));
    }
    n = Forward ? index->ReadNextRecords(FTableStream.get(), FReadBuffer, FCacheCapacity, FRecordSize, FRecNos,
                                         FHeader.HeaderLength())
                : index->ReadPriorRecords(FTableStream.get(), FReadBuffer, FCacheCapacity, FRecordSize, FRecNos,
                                          FHeader.HeaderLength());
    if (n <= 0) {
      FCacheCurrent = oldCurrent;
      index->SetToKey(key, recNo);
    } else if (!Forward) {
      index->SetToCurrentRecord();
    }
  });
  return n;
}

bool TVxSmartDbf::ReadNextBlock() {
  if (FCacheCount <= 0) return false;
  int n = 0;
  if (ReadThroughIndex()) {
    n = ReadIndexBlock(true);
    if (n <= 0) return false;
  } else {
    const int next = static_cast<int>(FRecNos[LastSlot()]) + 1;
    // Read into the second buffer first: a short read must leave the cache as
    // it is. The two buffers are of one size: the block read becomes the
    // cache by trading them.
    const int capacity = std::min(FCacheCapacity, FSecondBufferSize / FRecordSize);
    if (capacity <= 0) return false;
    n = ReadRecords(next, FSecondBuffer, capacity);
    if (n <= 0) return false;
    std::swap(FReadBuffer, FSecondBuffer);
    for (int i = 0; i < n; ++i) FRecNos[i] = static_cast<uint32_t>(next + i);
  }
  FCacheCount = n;
  FCacheForward = true;
  FCacheCurrent = 0;
  return true;
}

bool TVxSmartDbf::ReadPriorBlock() {
  if (FCacheCount <= 0) return false;
  int n = 0;
  if (ReadThroughIndex()) {
    n = ReadIndexBlock(false);
    if (n <= 0) return false;
  } else {
    const int firstCached = static_cast<int>(FRecNos[FirstSlot()]);
    if (firstCached <= 1) return false;
    const int start = std::max(1, firstCached - FCacheCapacity);
    const int want = firstCached - start;
    if (want > FSecondBufferSize / FRecordSize) return false;
    n = ReadRecords(start, FSecondBuffer, want);
    if (n <= 0) return false;
    std::memcpy(SlotRecord(FCacheCapacity - n), FSecondBuffer, static_cast<size_t>(n) * FRecordSize);
    for (int i = 0; i < n; ++i) FRecNos[FCacheCapacity - n + i] = static_cast<uint32_t>(start + i);
  }
  FCacheCount = n;
  FCacheForward = false;
  FCacheCurrent = FCacheCapacity - 1;
  return true;
}

void TVxSmartDbf::CacheNext() {
  FCacheBOF = false;
  ++FCacheCurrent;
  if (FCacheCurrent > LastSlot() || FCacheCount == 0) {
    if (!ReadNextBlock()) {
      FCacheCurrent = FCacheForward ? FCacheCount : FCacheCapacity;
      FCacheEOF = true;
    }
  }
}

void TVxSmartDbf::CachePrior() {
  if (FLastPending) FillLast();
  FCacheEOF = false;
  --FCacheCurrent;
  if (FCacheCurrent < FirstSlot() || FCacheCount == 0) {
    if (!ReadPriorBlock()) {
      FCacheCurrent = FirstSlot() - 1;
      FCacheBOF = true;
    }
  }
}

// The record alone goes into the cache (the cache fills from it on the
// first step away). Through the active index the cursor stands on it: in a
// move that follows a seek at once, on the entry the seek found while the
// record as read has that entry's key; otherwise an index that need not
// hold every record (unique, or with a FOR condition) is searched for it,
// and when it puts the cursor on another record (the record is not held,
// or lies outside the range) that one is taken. The cache is left empty
// (false) when the record cannot be read or the index gives none.
bool TVxSmartDbf::GoToRecord(int RecNo) {
  if (RecNo < 1) RecNo = 1;
  const bool kept = FKeptRecNo == RecNo;
  FKeptRecNo = 0;
  FLastPending = false;
  FCacheForward = true;
  FCacheCurrent = 0;
  FRecNos[0] = static_cast<uint32_t>(RecNo);
  if (kept) {
    std::memcpy(FReadBuffer, FKeptRecord, static_cast<size_t>(FRecordSize));
  } else if (ReadRecords(RecNo, FReadBuffer, 1) != 1) {
    EmptyCache();
    return false;
  }
  FCacheCount = 1;
  FCacheBOF = FCacheEOF = false;
  if (!ReadThroughIndex()) return true;
  TIndex* index = ActiveIndex();
  TFlagScope slot(FCacheSlotActive, true);
  if (FMoveFollowsSeek && index->SetToFoundEntry(RecNo, FReadBuffer)) return true;
  if (!index->IsUnique() && !index->HasForExpression()) {
    index->SetToKey(index->EvaluateKey(), RecNo);
    return true;
  }
  bool ok = false;
  const int wanted = RecNo;
  WithIndexLock(index, [&] {
    RecNo = wanted;
    ok = index->SetToRecNo(RecNo);
    if (ok && index->GetRecNo() != RecNo) {
      RecNo = index->GetRecNo();
      FRecNos[0] = static_cast<uint32_t>(RecNo);
      ok = RecNo > 0 && ReadRecords(RecNo, FReadBuffer, 1) == 1;
    }
  });
  if (!ok) EmptyCache();
  return ok;
}

void TVxSmartDbf::FindInCache(int RecNo) {
  if (FCacheCount <= 0) return;
  for (int slot = FirstSlot(); slot <= LastSlot(); ++slot)
    if (FRecNos[slot] == static_cast<uint32_t>(RecNo)) {
      FCacheCurrent = slot;
      FCacheBOF = FCacheEOF = false;
      return;
    }
}

// --- Fetching records -----------------------------------------------------------------------

void TVxSmartDbf::FillFromSlot(TRecordBuffer Buffer) {
  std::memcpy(Buffer, SlotRecord(FCacheCurrent), FRecordSize);
  ClearCalcFields(Buffer);
  std::memcpy(Buffer + FRecordSize, &FRecNos[FCacheCurrent], 4);
  Buffer[FRecordSize + 4] = 0;
  Buffer[FRecordSize + 5] = static_cast<char>(bfCurrent);
}

TGetResult TVxSmartDbf::ReadCachedRecord(TRecordBuffer Buffer, TGetMode GetMode) {
  TGetResult result = grOK;
  switch (GetMode) {
    case gmCurrent:
      if (FCacheBOF || FCacheEOF || FCacheCurrent < FirstSlot() || FCacheCurrent > LastSlot()) result = grError;
      break;
    case gmNext:
      CacheNext();
      if (FCacheEOF) result = grEOF;
      break;
    case gmPrior:
      CachePrior();
      if (FCacheBOF) result = grBOF;
      break;
  }
  if (result != grOK) {
    std::memcpy(Buffer, FTemplateBuffer, static_cast<size_t>(FRecordSize) + TrailerSize + CalcFieldsSize());
    return result;
  }
  FillFromSlot(Buffer);
  GetCalcFields(Buffer);
  return grOK;
}

TGetResult TVxSmartDbf::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool /*DoCheck*/) {
  if (!Filtered() && !FSetDeleted) return ReadCachedRecord(Buffer, GetMode);
  if (GetMode == gmCurrent && std::exchange(FCurrentTested, false)) return ReadCachedRecord(Buffer, GetMode);
  auto accepts = [this] { return Filtered() ? AcceptFilterBuffer() : !IsDeleted(FFilterBuffer); };
  TGetResult result;
  bool accepted = false;
  if (GetMode == gmCurrent) {
    result = ReadCachedRecord(FFilterBuffer, gmCurrent);
    accepted = result == grOK && accepts();
    if (result == grOK && !accepted) result = grError;
  } else {
    do {
      result = ReadCachedRecord(FFilterBuffer, GetMode);
    } while (result == grOK && !(accepted = accepts()));
  }
  const size_t size = static_cast<size_t>(FRecordSize) + TrailerSize + CalcFieldsSize();
  std::memcpy(Buffer, accepted ? FFilterBuffer : FTemplateBuffer, size);
  return result;
}

// --- Visibility -----------------------------------------------------------------------------

void TVxSmartDbf::CompileFilter() {
  FFilterParser->SetTableName(FDBFFileName);
  FFilterParser->SetFilterExpr(Filter(), FilterOptions(), "", poExtSyntax);
}

bool TVxSmartDbf::FilterAccepts() {
  bool accept = true;
  if (OnFilterRecord) {
    // The handler gets a variable of its own, so that accept, asked for
    // every record a filtered scan passes, can stay in a register.
    bool handlerAccepts = true;
    OnFilterRecord(this, handlerAccepts);
    accept = handlerAccepts;
  }
  // A filter text given while Filtered stayed on is compiled at the next
  // switch on: until then the compiled expression (if any) decides.
  if (!Filter().empty() && FFilterParser->Root() != nullptr) {
    // Evaluated also when the event refused the record, so that an error of
    // the expression shows either way.
    if (accept) accept = FFilterParser->EvaluateCondition();
    else FFilterParser->Evaluate();
  }
  if (FSetDeleted) {
    TRecordBuffer rec = nullptr;
    if (GetActiveRecBuf(rec)) accept = accept && !IsDeleted(rec);
  }
  return accept;
}

bool TVxSmartDbf::AcceptRecord() {
  bool result = true;
  if (Filtered()) {
    result = FilterAccepts();
  } else if (FSetDeleted) {
    TRecordBuffer rec = nullptr;
    result = !GetActiveRecBuf(rec) || !IsDeleted(rec);
  }
  TIndex* index = ActiveIndex();
  if (result && index != nullptr && index->GetRangeActive()) result = index->CurrentInRange();
  return result;
}

bool TVxSmartDbf::CurrentShown() {
  if (FCacheBOF || FCacheEOF || FCacheCount <= 0) return false;
  if (!TestHidesRecords()) return true;
  return ReadCachedRecord(FFilterBuffer, gmCurrent) == grOK && AcceptFilterBuffer();
}

// AcceptRecord and FilterAccepts are taken into it (flatten): a filtered
// scan tests every record it passes.
[[gnu::flatten]] bool TVxSmartDbf::AcceptFilterBuffer() {
  TDataSetState old = SetTempState(dsFilter);
  bool accepted = false;
  TryFinally([&] { accepted = AcceptRecord(); }, [&] { RestoreState(old); });
  return accepted;
}

bool TVxSmartDbf::AcceptRecordNo(int RecNo) { return AcceptRecordImage(RecNo, nullptr); }

bool TVxSmartDbf::AcceptRecordImage(int RecNo, char* Image) {
  if (!Filtered() && !Filter().empty()) CompileFilter();
  BlankRecordBuffer(FTemplateBuffer);
  if (ReadRecords(RecNo, FTemplateBuffer, 1) != 1) {
    BlankRecordBuffer(FTemplateBuffer);
    return false;
  }
  const uint32_t n = static_cast<uint32_t>(RecNo);
  std::memcpy(FTemplateBuffer + FRecordSize, &n, 4);
  FTemplateBuffer[FRecordSize + 5] = static_cast<char>(bfCurrent);
  bool result;
  {
    TFlagScope active(FTemplateActive, true);
    TFlagScope fast(FFastPostRecord, true);
    result = AcceptRecord();
  }
  if (result && Image) std::memcpy(Image, FTemplateBuffer, static_cast<size_t>(FRecordSize));
  BlankRecordBuffer(FTemplateBuffer);
  return result;
}

// --- Record numbers and moves -------------------------------------------------------------

int TVxSmartDbf::GetRecNo() {
  // The record under test while filtering, searching or settling the cursor
  // is the active one then.
  TRecordBuffer rec = nullptr;
  if (!GetActiveRecBuf(rec)) return -1;
  uint32_t n = 0;
  if (FCacheSlotActive) {
    n = FRecNos[FCacheCurrent];
  } else {
    std::memcpy(&n, rec + FRecordSize, 4);
  }
  return static_cast<int>(n);
}

void TVxSmartDbf::SetRecNo(int Value) { MoveToShownRecord(Value); }

bool TVxSmartDbf::MoveToShownRecord(int RecNo) {
  CheckBrowseMode();
  // When nothing hides a record that the file holds, the test need not read
  // it: the move reads it. (A filter text set while Filtered is off is
  // compiled by the test.)
  const bool shown = !TestHidesRecords() && Filter().empty() && RecNo >= 1 && RecNo <= FKnownRecordCount;
  if (!shown && !AcceptRecordNo(RecNo)) return false;
  return MoveToRecord(RecNo);
}

namespace {

// How often a record is read again while code of the program that its
// reading runs lets another program write it: a handler that writes the
// record at every call is not waited out.
constexpr int ReadRounds = 8;

}  // namespace

// The record is read as the file holds it after the code of the program
// that ran before (the handler above, the tests of the seek that found it).
// Most moves take it as read: nothing can hide it and no code of the
// program sees it.
bool TVxSmartDbf::MoveToRecord(int RecNo, TFunctionRef<int()> Reseek) {
  CursorPosChanged();
  DoBeforeScroll();
  if (GoToRecord(RecNo) && RecordsTakenAsRead()) Resync({rmExact, rmCenter});
  else if (!SettleOnShownRecord(RecNo, Reseek)) return false;
  DoAfterScroll();
  return true;
}

// When the test of the record runs code of the program too, the record is
// read again until the file holds what the test saw; a record gone from
// view is passed to the one Reseek names. Each is done ReadRounds times at
// the most.
bool TVxSmartDbf::SettleOnShownRecord(int RecNo, TFunctionRef<int()> Reseek) {
  for (int round = 1;; ++round) {
    if (CurrentShown()) {
      if (round == ReadRounds || !HandlersSeeRecords() || CurrentAsInFile()) {
        TFlagScope tested(FCurrentTested, Filtered() || FSetDeleted);
        Resync({rmExact, rmCenter});
        return true;
      }
    } else {
      // A seek that names the record just passed again finds one that
      // cannot be read (its index is damaged) or that comes and goes: none.
      const int again = Reseek && round < ReadRounds ? Reseek() : 0;
      RecNo = again == RecNo ? 0 : again;
      if (RecNo <= 0) {
        // The table stays on the record it shows (a record gone meanwhile
        // too: the next step goes on from its place).
        CursorPosChanged();
        if (IsEmpty()) EmptyCache();
        else UpdateCursorPos();
        return false;
      }
    }
    GoToRecord(RecNo);
  }
}

bool TVxSmartDbf::CurrentAsInFile() {
  return RecordAsInFile(static_cast<int>(FRecNos[FCacheCurrent]), SlotRecord(FCacheCurrent));
}

bool TVxSmartDbf::RecordAsInFile(int RecNo, const char* Record) {
  return FSecondBufferSize >= FRecordSize && ReadRecords(RecNo, FSecondBuffer, 1) == 1 &&
         std::memcmp(FSecondBuffer, Record, static_cast<size_t>(FRecordSize)) == 0;
}

// As MoveToRecord reads its record: the key handler is code of the program,
// which may let another program write the record, so the record is read
// again until the file holds what the key was made of.
bool TVxSmartDbf::KeyAsInFile(TIndex& Index, int RecNo, std::string& Key, bool* Settled) {
  TRecordBuffer Record = AllocRecordBuffer();
  TFinally Free([&] { FreeRecordBuffer(Record); });
  const uint32_t Number = static_cast<uint32_t>(RecNo);
  std::memcpy(Record + FRecordSize, &Number, 4);
  for (int round = 1;; ++round) {
    if (RecNo < 1 || ReadRecords(RecNo, Record, 1) != 1) return false;
    {
      TScratchScope OnRecord(FScratchActive, FScratchRecord, Record);
      Key = Index.EvaluateKey();
    }
    const bool asInFile = !Index.OnEvaluteKey || RecordAsInFile(RecNo, Record);
    if (asInFile || round == ReadRounds) {
      if (Settled) *Settled = asInFile;
      return true;
    }
  }
}

bool TVxSmartDbf::MoveToFoundRecord(int RecNo, TFunctionRef<int()> Reseek) {
  TFlagScope found(FMoveFollowsSeek, true);
  return MoveToRecord(RecNo, Reseek);
}

int TVxSmartDbf::GetRecordCount() {
  if (!FTableStream->IsOpen()) return FKnownRecordCount;
  if (LockHeader()) {
    int n = 0;
    if (CountRecords(n)) FKnownRecordCount = n;
    UnlockHeader();
  }
  return FKnownRecordCount;
}

// --- Filter and deleted records -------------------------------------------------------------

void TVxSmartDbf::SetFiltered(bool Value) {
  if (!Active()) {
    TDataSet::SetFiltered(Value);
    return;
  }
  CheckBrowseMode();
  if (Value && !Filter().empty()) {
    FFilterParser->SetTableName(FDBFFileName);
    FFilterParser->SetFilterExpr(Filter(), FilterOptions(), "", poExtSyntax);
  }
  if (Value != Filtered()) {
    TDataSet::SetFiltered(Value);
    Refresh();
  }
}

void TVxSmartDbf::SetSetDeleted(bool Value) {
  if (!Active()) {
    FSetDeleted = Value;
    return;
  }
  CheckBrowseMode();
  FSetDeleted = Value;
  Refresh();
}

// --- Searching --------------------------------------------------------------------------------

bool TVxSmartDbf::FindRecord(bool Restart, bool GoForward) {
  if (!Filter().empty()) CompileFilter();
  CheckBrowseMode();
  DoBeforeScroll();
  bool found = false;
  UpdateCursorPos();
  CursorPosChanged();
  // FindFirst and its kin apply the filter also while Filtered is off, as
  // the class library's datasets do.
  auto test = [this] {
    TDataSetState old = SetTempState(dsFilter);
    TFinally restore([this, old] { RestoreState(old); });
    bool ok = FilterAccepts();
    TIndex* index = ActiveIndex();
    if (ok && index != nullptr && index->GetRangeActive()) ok = index->CurrentInRange();
    return ok;
  };
  if (GoForward) {
    if (Restart) InternalFirst();
    while (ReadCachedRecord(FFilterBuffer, gmNext) == grOK)
      if (test()) {
        found = true;
        break;
      }
  } else {
    if (Restart) InternalLast();
    while (ReadCachedRecord(FFilterBuffer, gmPrior) == grOK)
      if (test()) {
        found = true;
        break;
      }
  }
  if (found) {
    Resync({rmExact, rmCenter});
    DoAfterScroll();
  } else {
    CursorPosChanged();
    UpdateCursorPos();
  }
  SetFound(found);
  return found;
}

namespace {

// Whether a value of the key is empty or Null, or, with Partial, an empty
// text (whose prefix search would match everything): the key then matches
// no record.
bool KeyIsEmpty(const Variant& V, bool Partial = false) {
  auto empty = [Partial](const Variant& E) {
    return VarIsEmpty(E) || VarIsNull(E) || (Partial && VarIsStr(E) && E.AsString().empty());
  };
  if (!VarIsArray(V)) return empty(V);
  for (int i = VarArrayLowBound(V, 1); i <= VarArrayHighBound(V, 1); ++i)
    if (empty(V[i])) return true;
  return false;
}

template <typename T>
int Sign(T a, T b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

// A key for a large integer field that is a whole number past 64 bits (a
// real, or a text of one): Real its value.
bool KeyPastInt64(const Variant& Key, double& Real) {
  if (VarPastInt64(Key, Real)) return true;
  int64_t whole = 0;
  return VarIsStr(Key) && !TryStrToInt64(Key.AsString(), whole) && DbfReadNumber(Key.AsString(), Real) &&
         std::trunc(Real) == Real && std::fabs(Real) >= 0x1p63;
}

bool IsWholeKey(const Variant& Key) { return VarIsOrdinal(Key) && Key.Type() != varBoolean; }

// Whether a key for a number field whose values run from Low to High (by
// default: any finite number) is a number no such field holds: past them
// (a real as the field's conversion rounds it to a whole number), an
// infinity or NaN. It matches no record, as an index finds such a number's
// key (asterisks) nowhere; its conversion would raise, or compare NaN as
// equal.
bool KeyOutside(const Variant& Key, long double Low = -std::numeric_limits<long double>::max(),
                long double High = std::numeric_limits<long double>::max()) {
  long double X = 0;
  double Read = 0;
  if (IsWholeKey(Key)) {
    X = static_cast<long double>(Key.AsInt64());
  } else if (Key.Type() == varDouble || Key.Type() == varSingle || Key.Type() == varCurrency) {
    X = Key.AsDouble();
  } else if (VarIsStr(Key) && DbfReadNumber(Key.StringView(), Read)) {
    X = Read;
  } else {
    return false;
  }
  return !std::isfinite(X) || X < Low - 0.5L || X >= High + 0.5L;
}

// The key value of field I of Count among a search's KeyValues (the value
// itself for one field, else the item I of an array), Null or Empty where
// none is given: a number, date or logical as the field holds it; one that
// is none is refused, as an index refuses to seek it.
Variant FieldKey(const TField* Field, const Variant& KeyValues, size_t I, size_t Count) {
  Variant Key;
  if (Count == 1) {
    Key = VarIsArray(KeyValues) ? KeyValues[VarArrayLowBound(KeyValues, 1)] : KeyValues;
  } else if (VarIsArray(KeyValues)) {
    const int At = VarArrayLowBound(KeyValues, 1) + static_cast<int>(I);
    Key = At <= VarArrayHighBound(KeyValues, 1) ? KeyValues[At] : Null();
  } else {
    Key = Null();
  }
  if (VarIsNull(Key) || VarIsEmpty(Key)) return Key;
  Variant Held;
  if (!DbfSoughtValue(Key, Field->DataType(), Held)) DbfRefuseSought(Key, Field, "");
  return Held;
}

}  // namespace

int TVxSmartDbf::LocateRecord(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options,
                              int StartRecNo, bool ForceScan, TIndex** Searched) {
  if (Searched) *Searched = nullptr;
  if (!ForceScan && FIndexes != nullptr) {
    // Only an index that finds what the scan would find answers in its
    // place (TIndex::AnswersSearch); otherwise the table is scanned. While
    // the active order leaves records out, that is the active index alone:
    // another one finds records the order does not show.
    const bool caseless = Options.Contains(loCaseInsensitive);
    const bool hiding = OrderLeavesRecordsOut();
    int covered = 0;
    TIndex* best = FIndexes->Covering(KeyFields, covered, [&](TIndex* I) {
      return (!hiding || I == ActiveIndex()) && I->AnswersSearch(KeyFields, caseless);
    });
    if (best != nullptr && covered == static_cast<int>(DbfSplitFieldNames(KeyFields).size())) {
      const bool partial = Options.Contains(loPartialKey);
      if (KeyIsEmpty(KeyValues, partial)) return 0;
      if (Searched) *Searched = best;
      return best->FindKeyVariant(KeyFields, KeyValues, partial);
    }
  }
  std::vector<TField*> fields;
  GetFieldList(fields, KeyFields);
  if (KeyIsEmpty(KeyValues)) return 0;
  const int perBlock = FSecondBufferSize / FRecordSize;
  if (perBlock <= 0) throw Exception("TVxSmartDbf.LocateRecord: Record size too large");
  TScratchScope scratch(FScratchActive, FScratchRecord, FLookupBuffer);
  BlankRecordBuffer(FLookupBuffer);
  std::vector<std::optional<Variant>> keys(fields.size());
  for (int recNo = std::max(StartRecNo, 1);;) {
    int n = ReadRecords(recNo, FSecondBuffer, perBlock);
    if (n <= 0) return 0;
    for (int i = 0; i < n; ++i, ++recNo) {
      std::memcpy(FLookupBuffer, FSecondBuffer + static_cast<size_t>(i) * FRecordSize, FRecordSize);
      const uint32_t number = static_cast<uint32_t>(recNo);
      std::memcpy(FLookupBuffer + FRecordSize, &number, 4);
      if (AcceptRecord() && RecordMatchesKey(fields, KeyValues, Options, keys) == 0 && OrderShows(recNo))
        return recNo;
    }
  }
}

bool TVxSmartDbf::OrderLeavesRecordsOut() const {
  if (!ReadThroughIndex()) return false;
  TIndex* index = ActiveIndex();
  return index->IsUnique() || index->HasForExpression();
}

bool TVxSmartDbf::OrderShows(int RecNo) { return !OrderLeavesRecordsOut() || ActiveIndex()->HoldsRecord(RecNo); }

int TVxSmartDbf::RecordMatchesKey(const std::vector<TField*>& Fields, const Variant& KeyValues,
                                  TLocateOptions Options, std::vector<std::optional<Variant>>& Keys) {
  const bool caseless = Options.Contains(loCaseInsensitive);
  const bool partial = Options.Contains(loPartialKey);
  for (size_t i = 0; i < Fields.size(); ++i) {
    TField* field = Fields[i];
    if (!Keys[i]) Keys[i] = FieldKey(field, KeyValues, i, Fields.size());
    const Variant& key = *Keys[i];
    const bool keyNull = VarIsNull(key) || VarIsEmpty(key);
    int c = 1;
    switch (field->DataType()) {
      case ftMemo:
        if (Fields.size() != 1) return 1;
        [[fallthrough]];
      case ftString:
      case ftFixedChar:
      case ftWideString: {
        std::string text = field->AsString();
        std::string k = keyNull ? std::string() : key.AsString();
        if (partial) {
          if (caseless) {
            text = AnsiUpperCase(text);
            k = AnsiUpperCase(k);
          }
          c = !k.empty() && text.compare(0, k.size(), k) == 0 ? 0 : 1;
        } else {
          // A key stands for the field's whole value: the blanks that pad
          // the field to its width do not count.
          std::string a = TrimRight(text), b = TrimRight(k);
          c = caseless ? AnsiCompareText(a, b) : CompareStr(a, b);
        }
        break;
      }
      case ftSmallint:
      case ftInteger:
      case ftWord:
      case ftAutoInc:
        if (!keyNull && KeyOutside(key, INT32_MIN, INT32_MAX)) break;
        c = Sign<int64_t>(field->AsInteger(), keyNull ? 0 : key.AsInteger());
        break;
      case ftBoolean: c = field->AsBoolean() == (keyNull ? false : key.AsBoolean()) ? 0 : 1; break;
      case ftFloat:
      case ftCurrency:
      case ftBCD:
        if (!keyNull && KeyOutside(key)) break;
        c = Sign<double>(field->AsFloat(), keyNull ? 0.0 : key.AsDouble());
        break;
      case ftDate:
      case ftTime:
      case ftDateTime: c = Sign<double>(field->AsDateTime(), keyNull ? 0.0 : key.AsDateTime()); break;
      case ftLargeint: {
        // Such a key equals a field whose number past 64 bits reads as the
        // same real, as the engine's conditions compare them.
        double keyReal = 0;
        if (!keyNull && KeyPastInt64(key, keyReal)) {
          int64_t native = 0;
          const auto* large = static_cast<TLargeintField*>(field);
          c = !large->GetValue(native) && !field->IsNull() && field->AsFloat() == keyReal ? 0 : 1;
          break;
        }
        // Any other real is one no 64-bit value equals.
        if (!keyNull && (KeyOutside(key) || !IsWholeKey(key))) break;
        const int64_t k = keyNull ? 0 : key.AsInt64();
        // A Null field (blank or unreadable) counts as 0; one whose number
        // passes 64 bits equals no 64-bit key.
        int64_t value = 0;
        c = static_cast<TLargeintField*>(field)->GetValue(value) ? Sign<int64_t>(value, k)
            : field->IsNull()                                     ? Sign<int64_t>(0, k)
                                                                  : 1;
        break;
      }
      default: return 1;
    }
    if (c != 0) return c;
  }
  return 0;
}

bool TVxSmartDbf::Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  CheckBrowseMode();
  TIndex* searched = nullptr;
  int recNo = LocateRecord(KeyFields, KeyValues, Options, 1, false, &searched);
  if (recNo <= 0) return false;
  // A record gone from view before the move: the one the same search finds now.
  auto again = [&] { return recNo = LocateRecord(KeyFields, KeyValues, Options, 1, false, &searched); };
  const bool moved = searched != nullptr && searched == ActiveIndex() ? MoveToFoundRecord(recNo, again)
                                                                       : MoveToRecord(recNo, again);
  // Another program may have changed the index meanwhile: True stands for
  // the record found only.
  return moved && RecNo() == recNo;
}

bool TVxSmartDbf::ReadLookupRecord(int RecNo) {
  BlankRecordBuffer(FLookupBuffer);
  if (ReadRecords(RecNo, FLookupBuffer, 1) != 1) return false;
  const uint32_t n = static_cast<uint32_t>(RecNo);
  std::memcpy(FLookupBuffer + FRecordSize, &n, 4);
  return true;
}

Variant TVxSmartDbf::Lookup(const std::string& KeyFields, const Variant& KeyValues, const std::string& ResultFields) {
  int recNo = LocateRecord(KeyFields, KeyValues, FLookupOptions, 1, false);
  if (recNo <= 0 || !ReadLookupRecord(recNo)) return Unassigned();
  TScratchScope scratch(FScratchActive, FScratchRecord, FLookupBuffer);
  GetCalcFields(FLookupBuffer);
  return FieldValues(ResultFields);
}

// --- Master and detail ------------------------------------------------------------------------

TDataSource* TVxSmartDbf::DataSource() const { return FMasterLink->DataSource(); }

void TVxSmartDbf::SetDataSource(TDataSource* Value) {
  FMasterLink->SetDataSource(Value);
  ApplyMasterRange();
}

Variant TVxSmartDbf::GetMasterValues() const {
  if (FMasterFieldList.empty()) return Null();
  std::vector<Variant> values;
  for (TField* f : FMasterFieldList) values.push_back(f->Value());
  return VarArrayOf(std::move(values));
}

void TVxSmartDbf::ApplyMasterRange() {
  if (DataSource() != nullptr && !FMasterFields.empty()) StartMasterRange();
}

void TVxSmartDbf::StartMasterRange() {
  if (FMasterRange) CancelRange();
  FMasterRange = true;
  FMasterFieldList.clear();
  TDataSet* master = FMasterLink->DataSet();
  if (master != nullptr && master->Active()) {
    master->GetFieldList(FMasterFieldList, FMasterFields);
    SetRange(FMasterFields, GetMasterValues());
  }
}

void TVxSmartDbf::FollowMasterRange() {
  TDataSet* master = FMasterLink->DataSet();
  if (FMasterFieldList.empty() && master != nullptr) master->GetFieldList(FMasterFieldList, FMasterFields);
  SetRange(FMasterFields, GetMasterValues());
}

void TVxSmartDbf::SetMasterFields(const std::string& Value) {
  if (Value.empty()) {
    FMasterFields.clear();
    if (FMasterRange) CancelRange();
    FMasterRange = false;
    return;
  }
  if (Value == FMasterFields) return;
  FMasterFields = Value;
  StartMasterRange();
}

}  // namespace vx
