// TVxSmartDbf: record updates. Each change is written at once under the
// record lock (appends also under the header lock), in a file that DOS
// programs may read and write meanwhile, and the keys of every index follow
// it under that index's lock. Afterwards the cursor settles on a record the
// reader may see. Locks taken and the stream position are given back also
// when a step fails.
//
// Between Edit and Post another program may lock, change and unlock the
// record. Post therefore reads the record again under its lock: when it is
// no longer what the edit started from, the post fails and leaves the file
// and the indexes alone (the dataset stays in edit with the user's values);
// otherwise the old keys come from what the file holds.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/MessageTable.h"
#include "dbf/DbfFileError.h"
#include "dbf/DbfIndex.h"
#include "dbf/DbfIndexDefs.h"
#include "dbf/SmartDbf.h"
#include "dbf/SmartDbfScope.h"
#include "rtl/Exceptions.h"
#include "rtl/Finally.h"
#include "rtl/OSErrors.h"

namespace vx {

namespace {

constexpr int TrailerSize = 6;
constexpr int StatusOffset = 4;
constexpr int FlagOffset = 5;
// "A rekordot közben egy másik program módosította!"
constexpr int RecordChangedMessage = 13;

uint32_t BufferRecNo(const char* Buffer, int RecordSize) {
  uint32_t n = 0;
  std::memcpy(&n, Buffer + RecordSize, 4);
  return n;
}

}  // namespace

void TVxSmartDbf::InternalInitRecord(TRecordBuffer Buffer) {
  BlankRecordBuffer(Buffer);
  Buffer[FRecordSize + StatusOffset] = 2;
  Buffer[FRecordSize + FlagOffset] = static_cast<char>(bfInserted);
}

void TVxSmartDbf::InternalEdit() {
  FEditImage.assign(ActiveBuffer(), static_cast<size_t>(FRecordSize));
  if (!FIndexes) return;
  const int RecNo = GetRecNo();
  for (int i = 0; i < FIndexes->Count(); ++i) {
    TIndex* Index = FIndexes->GetItem(i);
    if (!Index->IsOpen()) continue;
    Index->OldKey = Index->EvaluateKey();
    Index->OldRecNo = RecNo;
  }
}

// Before the first write of a change, once every lock it takes is had: a
// file moved over the table's name, or over the name of an index file the
// change writes, would not hold what is written. One look at their folder
// stands for every name in it found where it was since the folder last
// changed (TDbfFolder); a name is looked at itself only when the folder
// changed, its stamp cannot vouch for it (a network file system, a stamp
// not yet settled) or the name is a symbolic link. A table that locks
// nothing also checks its other index files,
// which keep their pages until the table closes.
void TVxSmartDbf::CheckFilesBeforeWrite(const std::vector<TIndex*>& Changed) {
  TDbfNameChecks Checks;
  FTableStream->Follower().BeforeWrite("TVxSmartDbf: ");
  if (SharingLocksNothing()) {
    if (FDBFIndexDefs)
      for (int i = 0; i < FDBFIndexDefs->Count(); ++i)
        if (TVxDbfIndexBag* Bag = FDBFIndexDefs->GetItem(i); Bag->IsOpen())
          Bag->Stream()->Follower().BeforeWrite("TVxSmartDbf: ");
    return;
  }
  for (TIndex* Index : Changed) Index->BeforeWrite();
}

void TVxSmartDbf::WriteRecordImage(int RecNo, const char* Image) {
  const char* Stored = Image;
  if (FCrypt->Active()) {
    std::memcpy(FCipherBuffer, Image, static_cast<size_t>(FRecordSize));
    FCrypt->Encrypt(static_cast<unsigned>(RecNo), FCipherBuffer, FRecordSize);
    Stored = FCipherBuffer;
  }
  const int64_t At = FHeader.HeaderLength() + static_cast<int64_t>(RecNo - 1) * FRecordSize;
  errno = 0;
  if (FTableStream->WriteAt(At, Stored, FRecordSize) != FRecordSize)
    throw Exception("TVxSmartDbf: " + SysErrorMessage(errno ? errno : EIO));
  const int Slot = CacheSlotOf(RecNo);
  if (Slot >= 0) std::memcpy(SlotRecord(Slot), Image, static_cast<size_t>(FRecordSize));
}

int TVxSmartDbf::CacheSlotOf(int RecNo) const {
  if (FCacheCount <= 0) return -1;
  if (FCacheForward) {
    for (int Slot = 0; Slot < FCacheCount; ++Slot)
      if (FRecNos[Slot] == static_cast<uint32_t>(RecNo)) return Slot;
  } else {
    for (int Slot = FCacheCapacity - 1; Slot >= FCacheCapacity - FCacheCount; --Slot)
      if (FRecNos[Slot] == static_cast<uint32_t>(RecNo)) return Slot;
  }
  return -1;
}

namespace {

// The indexes a change touches, each with the record's old and new key and
// whether the record has an entry before and after (an index with a FOR
// condition holds only the records that meet it), locked before anything
// is written so that a lock that cannot be had leaves the record and its
// keys as they were. Every lock is given back at the end.
class TIndexChange {
 public:
  struct TMove {
    TIndex* Index = nullptr;
    std::string Key;
    std::string OldKey;
    bool OldIn = false;
    bool NewIn = true;
  };
  ~TIndexChange() {
    for (TIndex* Index : FLocked) Index->UnlockIndex();
  }
  // Room for Count moves and locks, taken once.
  void Reserve(int Count) {
    FMoves.reserve(static_cast<size_t>(Count));
    FLocked.reserve(static_cast<size_t>(Count));
  }
  void Add(TMove Move) { FMoves.push_back(std::move(Move)); }
  // A move of the record into the index under Key.
  void AddNew(TIndex* Index, std::string Key) {
    TMove& Move = FMoves.emplace_back();
    Move.Index = Index;
    Move.Key = std::move(Key);
  }
  void LockAll(const char* Failure) {
    for (auto& Move : FMoves) {
      if (!Move.Index->LockIndexForChange()) throw Exception(Failure);
      FLocked.push_back(Move.Index);
    }
  }
  // Moves the record's entry in every index inside one update (unless the
  // table keeps its indexes in one update from open to close). An update
  // ends also when a change fails: an index left in it would no longer see
  // what other programs write, and its next update would write its stale
  // pages. An index file emptied beneath its lock by a program that
  // rebuilds it whole from the table (which holds the record already) is
  // left to that program: nothing goes into the half-written file.
  void Apply(bool OwnUpdate, int RecNo) {
    for (auto& Move : FMoves) {
      if (OwnUpdate) Move.Index->BeginUpdate(true);
      bool Dropped = false;
      TryFinally(
          [&] {
            try {
              if (Move.OldIn) Move.Index->DeleteKey(Move.OldKey, RecNo);
              if (Move.NewIn) Move.Index->AddKey(Move.Key, RecNo);
            } catch (const EDbfFileError& E) {
              if (!OwnUpdate || !Move.Index->EmptiedBeneath(E)) throw;
              Move.Index->DropUpdate();
              Dropped = true;
            }
            Move.Index->OldKey = Move.Key;
            Move.Index->OldRecNo = RecNo;
          },
          [&] {
            if (OwnUpdate && !Dropped) Move.Index->EndUpdate();
          });
    }
  }
  const std::vector<TMove>& Moves() const { return FMoves; }
  const std::vector<TIndex*>& Locked() const { return FLocked; }

 private:
  std::vector<TMove> FMoves;
  std::vector<TIndex*> FLocked;
};

// Whether the index holds an entry for the active record: every record,
// unless its FOR condition says otherwise.
bool ForHolds(TIndex* Index) { return !Index->HasForExpression() || Index->EvaluateFor(); }

}  // namespace

void TVxSmartDbf::InternalPost() {
  TDataSet::InternalPost();
  CheckActive();
  TRecordBuffer Buffer = ActiveBuffer();
  if (State() == dsInsert) {
    InternalAddRecord(Buffer, true);
    return;
  }
  const int RecNo = static_cast<int>(BufferRecNo(Buffer, FRecordSize));
  const int64_t Position = FTableStream->Seek(0, 1);
  if (!LockRecord(RecNo)) throw Exception("TVxSmartDbf.InternalPost: Can not lock DBF record.");
  TFinally Release([&] {
    UnlockRecord(RecNo);
    FTableStream->Seek(Position, 0);
  });
  TDbfFollowedSpan Span(FTableStream->Follower());
  if (!ReadLookupRecord(RecNo) || FEditImage.size() != static_cast<size_t>(FRecordSize) ||
      std::memcmp(FLookupBuffer, FEditImage.data(), FEditImage.size()) != 0)
    throw Exception(GetMessageText(RecordChangedMessage));
  TIndexChange Change;
  if (FIndexes)
    for (int i = 0; i < FIndexes->Count(); ++i) {
      TIndex* Index = FIndexes->GetItem(i);
      if (!Index->IsOpen()) continue;
      TIndexChange::TMove Move{Index, Index->EvaluateKey(), {}};
      Move.NewIn = ForHolds(Index);
      {
        TScratchScope OnFile(FScratchActive, FScratchRecord, FLookupBuffer);
        Move.OldKey = Index->EvaluateKey();
        Move.OldIn = ForHolds(Index);
      }
      if (Move.OldIn != Move.NewIn || (Move.NewIn && Move.Key != Move.OldKey)) Change.Add(std::move(Move));
    }
  Change.LockAll("TDBFDataSet.InternalPost: Can not Delete/add key to index file (FLock is false).");
  CheckFilesBeforeWrite(Change.Locked());
  WriteRecordImage(RecNo, Buffer);
  FEditImage.clear();
  Change.Apply(!SharingLocksNothing(), RecNo);
  SettleAfterChange(Change, RecNo, Buffer);
}

void TVxSmartDbf::InternalAddRecord(TRecordBuffer Buffer, bool /*Append*/) {
  if (!LockHeader()) throw Exception("TVxSmartDbf.InternalAddRecord: Can not lock DBF header.");
  TFinally ReleaseHeader([&] { UnlockHeader(); });
  TDbfFollowedSpan Span(FTableStream->Follower());
  // The file's size; its name is checked with the other files' before
  // anything is written (CheckFilesBeforeWrite).
  int Count = 0;
  errno = 0;
  if (!RecordsInSize(FTableStream->Size(), Count))
    throw Exception("TVxSmartDbf: " + SysErrorMessage(errno ? errno : EIO));
  const int RecNo = Count + 1;
  if (!LockRecord(RecNo)) throw Exception("TVxSmartDbf.InternalAddRecord: Can not lock DBF record.");
  TFinally ReleaseRecord([&] { UnlockRecord(RecNo); });
  const uint32_t Number = static_cast<uint32_t>(RecNo);
  std::memcpy(Buffer + FRecordSize, &Number, 4);
  TIndexChange Change;
  if (FIndexes) {
    Change.Reserve(FIndexes->Count());
    for (int i = 0; i < FIndexes->Count(); ++i) {
      TIndex* Index = FIndexes->GetItem(i);
      if (Index->IsOpen()) Change.AddNew(Index, Index->EvaluateKey());
    }
  }
  Change.LockAll("TVxSmartDbf.InternalAddRecord: Can not add key to index file (FLock is false).");
  CheckFilesBeforeWrite(Change.Locked());
  // Over the end mark, when there is one.
  WriteRecordImage(RecNo, Buffer);
  FHeader.SetRecordCount(Number);
  errno = 0;
  if (FTableStream->WriteAt(0, FHeader.Bytes, DbfHeaderSize) != DbfHeaderSize)
    throw Exception("TVxSmartDbf: " + SysErrorMessage(errno ? errno : EIO));
  FKnownRecordCount = RecNo;
  Change.Apply(!SharingLocksNothing(), RecNo);
  SettleAfterChange(Change, RecNo, Buffer);
}

// After a change of RecNo the cursor settles on it, unless the active index
// keeps one entry per key or has a FOR condition: then on the record its
// entry of the new key leads to, or on the first record when it has none.
// The record is Image, which the file holds since it was written under the
// record's lock: it is not read again, unless the tests of records on the
// way can run code of the program (which may have it written).
template <typename TChange>
void TVxSmartDbf::SettleAfterChange(const TChange& Change, int RecNo, const char* Image) {
  if (FFastPostRecord) return;
  if (!HandlersSeeRecords()) KeepRecord(RecNo, Image);
  TFinally Forget([this] { FKeptRecNo = 0; });
  int Settle = RecNo;
  bool ActiveMoved = false, Sought = false;
  for (const auto& Move : Change.Moves()) {
    TIndex* Index = Move.Index;
    if (Index == ActiveIndex()) ActiveMoved = true;
    if (Index != ActiveIndex() || !(Index->IsUnique() || Index->HasForExpression())) continue;
    const int Found = Index->SeekKey(Move.Key, false, false, 0);
    if (Found == 0) {
      InternalFirst();
      return;
    }
    Settle = Found;
    Sought = true;
  }
  // The cached neighbours are the record's old ones: the search starts from its new place.
  if (ActiveMoved && ReadThroughIndex()) {
    TFlagScope Found(FMoveFollowsSeek, Sought);
    GoToRecord(Settle);
  }
  SyncToAcceptedRecord(Settle);
}

void TVxSmartDbf::InternalDelete() { SetRecordDeleted(true); }

// The mark goes into the record as the file holds it under the lock, so
// that a change another program made meanwhile is kept; the active buffer
// takes that record.
void TVxSmartDbf::SetRecordDeleted(bool Deleted) {
  CheckActive();
  TRecordBuffer Buffer = ActiveBuffer();
  const int RecNo = static_cast<int>(BufferRecNo(Buffer, FRecordSize));
  const int64_t Position = FTableStream->Seek(0, 1);
  if (!LockRecord(RecNo)) throw Exception("TVxSmartDbf.InternalPost: Can not lock DBF record.");
  TFinally Release([&] {
    UnlockRecord(RecNo);
    FTableStream->Seek(Position, 0);
  });
  TDbfFollowedSpan Span(FTableStream->Follower());
  if (ReadLookupRecord(RecNo)) std::memcpy(Buffer, FLookupBuffer, static_cast<size_t>(FRecordSize));
  Buffer[0] = static_cast<char>(Deleted ? DbfDeletedMark : DbfLiveMark);
  CheckFilesBeforeWrite({});
  WriteRecordImage(RecNo, Buffer);
  if (!FFastPostRecord) {
    SyncToAcceptedRecord(RecNo);
    SetModified(true);
    DataEvent(deRecordChange, 0);
  }
}

void TVxSmartDbf::SyncToAcceptedRecord(int RecNo) {
  FindInCache(RecNo);
  // The cache holds the record alone, placed just now.
  bool Placed = false;
  if (FCacheCount <= 0 || FCacheCurrent < FirstSlot() || FCacheCurrent > LastSlot() ||
      FRecNos[FCacheCurrent] != static_cast<uint32_t>(RecNo)) {
    GoToRecord(RecNo);
    Placed = true;
  }
  int Accepted = 0;
  {
    FCacheSlotActive = true;
    TFinally SlotActive([this] { FCacheSlotActive = false; });
    // From the record forward, then, at the end, backward from it.
    auto Scan = [this](const bool& End, void (TVxSmartDbf::*Step)()) {
      for (; !End && FCacheCount > 0; (this->*Step)())
        if (AcceptRecord()) return static_cast<int>(FRecNos[FCacheCurrent]);
      return 0;
    };
    Accepted = Scan(FCacheEOF, &TVxSmartDbf::CacheNext);
    if (Accepted == 0) {
      GoToRecord(RecNo);
      Accepted = Scan(FCacheBOF, &TVxSmartDbf::CachePrior);
    }
  }
  if (Accepted == 0) {
    EmptyCache();
    return;
  }
  // The record itself, accepted at once, stands as RecNo was written or read
  // just now: where it was placed above, it stays.
  if (Accepted == RecNo && Placed && FCacheCount == 1 && FRecNos[FCacheCurrent] == static_cast<uint32_t>(RecNo))
    return;
  if (Accepted == RecNo && !HandlersSeeRecords()) KeepRecord(RecNo, SlotRecord(FCacheCurrent));
  GoToRecord(Accepted);
}

}  // namespace vx
