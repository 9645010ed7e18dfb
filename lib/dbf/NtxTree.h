// The B-tree of one open NTX file, over keys in stored form (the bytes the
// file holds: the table's OEM code page when the table is OEM). It keeps the
// header image, the page cache, the index lock and the update protocol
// shared with the DOS programs, and does every walk of the tree: searches,
// cursor steps, ordered reads for the record cache, key-range scans, and
// insertion and deletion with page splits, borrowing and merging.
// TVxNtxIndex (NtxIndex.h) wraps it with key texts, ranges and the table.
//
// Sharing with other programs:
// - The index lock is byte 1,000,000,000 of the index file (DbfLocks.h),
//   counted so that only the outermost Lock/Unlock pair touches the byte;
//   tables opened ShareExclusive or ShareDenyWrite lock no byte here
//   (NoLockBytes): their bag holds it while the file is open (DbfLocks.h).
// - Pages change only in the cache between BeginUpdate and EndUpdate;
//   EndUpdate writes them and then the first 12 header bytes with the change
//   counter moved on. Every search and update first re-reads those 12 bytes
//   and the file's stamp, its size and change time (RefreshHeader), and
//   drops the cached pages when either moved: the counter tells of every
//   update, the stamp also of a file rewritten whole that came back with the
//   same counter and root (a DOS program's REINDEX). On a local disk the
//   header is not read while the stamp stays as it was when the header was
//   last read and that reading came well after the file's last change (a
//   later write would have moved the change time): the file's follower
//   decides (DbfFileFollower.h). After this tree's own update, whose
//   counter no rewrite of the whole file leaves (NtxRewriteCounterMax),
//   the 12 bytes alone are read, as the DOS programs read them, until they
//   move: a reading of the change time would make the next update's write
//   dearer. With NoLockBytes nobody else writes the file, and neither is
//   read again.
// - A DOS program's INDEX ON empties the file before it takes the lock and
//   writes the new index whole: a file shorter than its header is taken as
//   locked by another program (LockFresh), nothing is written into it, and
//   a reading or an update that meets the file emptied beneath its lock
//   (a page beyond its end) is done again once the lock is had anew, or
//   dropped (DropUpdate). An update that reads no page after the file was
//   emptied beneath its lock cannot tell without another call to the
//   system for each update; its pages go into the emptied file, and the
//   rebuild writes its index over them (pages past its end stay unused).
// - A file found changed is followed only while it is the same index: its
//   whole header is read, and one that now describes another index (key or
//   FOR expression, key size, unique or descending flag: a DOS program's
//   INDEX ON under the same name) refuses every read and write with a clear
//   error until the index is opened again; so does a file that is no
//   longer the one on the disk under its name (another file moved over
//   it), which is also checked before the tree writes anything, once the
//   change has every lock it takes (BeforeWrite). A key the header does not
//   describe is never written.
//
// Keys: entries are ordered by key, compared byte by byte as unsigned
// characters over at most a given length (a shorter key ends as if followed
// by NUL). This tree puts equal keys in record order; the DOS programs'
// writer puts an edited or appended key after its equals, so in their
// files equal keys stand in any record order. A record's entry is looked
// for where record order puts it first (one descent), and only when it is
// not there through the whole run of its key, however many pages the run
// spans. A walk (a step or an ordered read) from the first or the last
// entry the latest walk gave (the table reads its next block from one of
// them) goes on from where that entry stands, without a search, while the
// pages down to it still lead to it: at once while the cached pages stand
// as they were (their generation), else once they are read again (a few
// pages), so that another program's write costs a walk through a run out
// of record order no search of the run. Only a walk from elsewhere, or
// from an entry whose pages changed around it, searches as above. A
// descending index negates the key comparison. The Russian collation and
// a comparison handler replace the byte order when set.
//
// Damaged files: every page is checked when read, walks refuse trees deeper
// than 32 levels or visiting more pages than the file holds. Walks through
// entries (cursor steps, ordered reads, range scans, a seek passing refused
// entries) check each key against the one before it; steps, reads and
// scans also refuse a page met again on their way down from the root (a
// step gives one entry: no one walk would exceed the page count). A
// search that misses its key checks the pages on its way down: their keys
// in order, within the separators above them. A walk that goes on from
// entry to entry in one direction (step after step, block after block)
// keeps the records it gave in its run of equal keys: an entry equal in
// key and record to one of them, met again while the pages stand as they
// were when the run began, is in the index twice (the same entry in two
// places, or a page named twice); after a change of the pages it is so
// when the file holds that entry in two places now, else another program
// moved it ahead of the walk. Such a walk cannot give an entry twice or
// cycle through a run, whether it goes on from where it stood or finds its
// place again by a search. All of it ends in the clear Exception of
// NtxRaiseDamaged, never a crash, a hang or a walk that ends early.
// Main thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "dbf/DbfFileFollower.h"
#include "dbf/NtxFormat.h"
#include "dbf/NtxPageCache.h"

namespace vx {

class EDbfFileError;

class TProxyStream;
class TVxDbfCrypt;

// One entry: a stored key (key-size bytes) and its record number.
struct TNtxEntry {
  std::string Key;
  uint32_t RecNo = 0;
};

// Outcome of a cursor step, in the order of the index framework's results.
enum class TNtxStep { Ok, Bof, Eof, Error };

class TVxNtxTree {
 public:
  TVxNtxTree() = default;
  TVxNtxTree(const TVxNtxTree&) = delete;
  TVxNtxTree& operator=(const TVxNtxTree&) = delete;

  // Binds the tree to an open stream and the 1024-byte header image read
  // from it (owned by the caller, kept up to date here). Raises when the
  // header's geometry is unusable. FileName names the file in messages.
  void Attach(TProxyStream* Stream, unsigned char* Header, const std::string& FileName);
  // Forgets the stream; cached pages are dropped unwritten.
  void Detach();
  bool Attached() const { return FStream != nullptr; }

  // Settings, taken from the table at open.
  TVxDbfCrypt* Crypt = nullptr;    // pages enciphered when it is active
  bool NoLockBytes = false;        // ShareExclusive or ShareDenyWrite
  int WaitBusyRes = 3000;          // lock attempts, 1 ms apart
  bool RusOrder = false;           // the Clipper 5.01 Russian collation
  // Replaces the key comparison when set: < 0, 0, > 0 as A sorts before,
  // equal to, after B over at most Len bytes.
  std::function<int(const char* A, const char* B, unsigned Len)> CompareKeys;

  const TNtxLayout& Layout() const { return FLayout; }
  int KeySize() const { return FLayout.KeySize; }
  unsigned char* Header() const { return FHeader; }
  bool Desc() const { return FHeader[NtxHdrDesc] != 0; }
  bool Unique() const { return FHeader[NtxHdrUnique] != 0; }
  uint32_t Root() const { return NtxGetU32(FHeader + NtxHdrRoot); }
  uint16_t Counter() const { return NtxGetU16(FHeader + NtxHdrCounter); }
  TVxNtxBuffers& Pages() { return FPages; }

  // --- Sharing ---------------------------------------------------------------
  // Takes the index lock (nested locks are counted); false when the byte
  // stays locked by another program after WaitBusyRes attempts. The
  // outermost lock and its release are the moments Locked and Unlocked of
  // the file's follower (DbfFileFollower.h), with NoLockBytes too.
  bool Lock() {
    if (FLockCount > 0) {
      ++FLockCount;
      return true;
    }
    if (NoLockBytes) {
      FLockCount = 1;
      FFollower->Locked();
      return true;
    }
    return LockOutermost(false, false);
  }
  // Releases one level; the outermost release unlocks the byte.
  bool Unlock() {
    if (FLockCount > 1) {
      --FLockCount;
      return true;
    }
    if (FLockCount == 1 && NoLockBytes) {
      FLockCount = 0;
      FFollower->Unlocked();
      return true;
    }
    return UnlockOutermost();
  }
  int LockCount() const { return FLockCount; }
  // Re-reads header bytes 0-11 unless the file's stamp shows that the
  // header read before still stands (DbfFileFollower.h: not during an
  // update or a bulk load, nor with NoLockBytes, nor again under one
  // lock), and drops the cache when they or the stamp changed since this
  // tree last read or wrote the file: another program updated or rewrote
  // it. Raises when the file now holds another index or was replaced
  // (above), or is shorter than its header.
  void RefreshHeader();
  // Lock, then RefreshHeader (the lock given back when that raises). A
  // header found changed by a reading checks the file's name at once;
  // before a change (ForChange) that is left to BeforeWrite. An outermost
  // lock that finds the file shorter than its header gives the lock back
  // and takes it again, as if another program held it, for as many
  // attempts as a lock: a DOS program that rebuilds the index empties the
  // file first and takes the lock only then. Raises when the header never
  // reads whole.
  bool LockFresh(bool ForChange) {
    if (FLockCount == 0 && Refreshes()) return LockOutermost(true, ForChange);
    return Lock() && (!Refreshes() || FreshOrLetGo(ForChange, false));
  }
  // Before the tree writes the file (the follower's BeforeWrite): raises
  // when its name no longer reaches it; no call to the system when that
  // was found out under this lock after the last lock that waited.
  void BeforeWrite();
  // Whether Error, raised by a reading of the tree under the outermost
  // lock, met the file emptied beneath the lock by a program rebuilding it
  // (it is shorter than its header now): the reading can be done again
  // once the lock is had anew. Never with NoLockBytes.
  bool EmptiedBeneath(const EDbfFileError& Error) const;
  // Ends an update without writing anything (the file was emptied beneath
  // it, EmptiedBeneath): the cached pages are dropped.
  void DropUpdate();
  // Moves on each time RefreshHeader drops the cache: what was read from
  // the index before it moved may be stale.
  uint32_t Changes() const { return FChanges; }
  // Starts an update under the lock (nothing when one is running or the
  // lock cannot be had); with UnlockAfter the lock is released again.
  void BeginUpdate(bool UnlockAfter);
  // Writes the changed pages and, unless bulk loading, moves the change
  // counter on and writes header bytes 0-11. Nothing outside an update.
  void EndUpdate();
  bool InUpdate = false;
  bool BulkLoading = false;
  // File offset of the next new page (the file size at the start of an update).
  uint32_t NextPageOffset() const { return FNextPageOffset; }
  void SetNextPageOffset(uint32_t Value);
  // Writes the whole header page at offset 0.
  void WriteHeader();

  // --- Comparison ------------------------------------------------------------
  // The raw comparison of at most Len bytes (no descending order).
  int CompareRaw(std::string_view A, std::string_view B, int Len) const;
  // CompareRaw, negated for a descending index. Keys of Len bytes or more
  // in byte order (the common case in every search) compare at once.
  int Compare(std::string_view A, std::string_view B, int Len) const {
    const size_t L = static_cast<size_t>(Len);
    int c = !CompareKeys && !RusOrder && Len >= 0 && A.size() >= L && B.size() >= L ? std::memcmp(A.data(), B.data(), L)
                                                                                    : CompareRaw(A, B, Len);
    return Desc() ? -c : c;
  }
  // Key cut or padded with blanks to the key size.
  std::string FitKey(std::string_view Key) const;

  // --- Searches (stored keys) ------------------------------------------------
  // Under the lock: the first entry whose key equals Key over the key size
  // (true); otherwise, with Soft, the first entry after Key or the last
  // entry of the index (false). Found() is false only for an empty index or
  // when the lock failed.
  bool LocateKey(std::string_view Key, bool Soft);
  // As LocateKey for the last entry whose key starts with Key; with Soft
  // and none, the first entry after Key.
  bool LocateLast(std::string_view Key, bool Soft);
  bool Found() const { return FFound; }
  const TNtxEntry& FoundEntry() const { return FFoundEntry; }
  // Under the lock: the record number of the first entry that Accept takes,
  // among the entries whose first min(|Key|, key size) bytes equal Key, or
  // any later one with Soft; 0 when none. With RecNo above 0 the search
  // starts from record RecNo's entry among them, wherever it stands in
  // their run, or, when the record has none, from where record order would
  // put it. A short Key needs Partial or Soft.
  uint32_t SeekKey(std::string_view Key, bool Partial, bool Soft, uint32_t RecNo,
                   const std::function<bool(uint32_t RecNo)>& Accept);
  // The key (key size bytes, in the page cache) of the entry the latest
  // SeekKey found, when that was record RecNo's and the cached pages have
  // not changed since the walk began (their generation); nullptr
  // otherwise. The pages are this tree's copy: another program's change
  // of the file is seen only by the next locked reading.
  const char* SoughtKey(uint32_t RecNo) const;

  // --- Cursor steps (under the lock; Error when it cannot be had) ---------------
  TNtxStep First(TNtxEntry& Cursor);
  TNtxStep Last(TNtxEntry& Cursor);
  // The entry after / before Cursor's; Eof / Bof when there is none or
  // when Cursor's entry is not in the index (CursorMissed then). With
  // FromPlace, a Cursor whose entry is not in the index stands where
  // record order would put it among the keys: the entry after / before
  // that place.
  TNtxStep Next(TNtxEntry& Cursor, bool FromPlace = false);
  TNtxStep Prior(TNtxEntry& Cursor, bool FromPlace = false);
  // Whether the latest step or ordered read from a cursor gave nothing
  // because the cursor's entry is not in the index (another program may
  // have changed the record's key).
  bool CursorMissed() const { return FMissed; }
  // The last entry; false for an empty index or no lock.
  bool GetLastEntry(TNtxEntry& Entry);

  // --- Ordered reads (no lock; the caller holds it) -----------------------------
  // Takes each entry read, the key in the page cache: a sink does not
  // change the index (the read goes on through the pages it stands on).
  using TEntrySink = std::function<void(const char* Key, uint32_t RecNo)>;
  // The first / last MaxCount entries, in index order / backwards.
  int ReadFirst(int MaxCount, const TEntrySink& Sink);
  int ReadLast(int MaxCount, const TEntrySink& Sink);
  // Up to MaxCount entries after Cursor's entry, stopping before the first
  // whose first |HiKey| bytes sort after HiKey (no bound when HiKey is
  // empty); 0 when Cursor's entry is not in the index (CursorMissed;
  // FromPlace as Next's).
  int ReadNext(const TNtxEntry& Cursor, int MaxCount, std::string_view HiKey, const TEntrySink& Sink,
               bool FromPlace = false);
  // Up to MaxCount entries before Cursor's entry, nearest first, stopping at
  // the first that sorts before LoKey over the key size (UseLoKey).
  int ReadPrior(const TNtxEntry& Cursor, int MaxCount, bool UseLoKey, std::string_view LoKey,
                const TEntrySink& Sink, bool FromPlace = false);
  // Under the lock: every entry from the first not before Lo (on its length,
  // at most the key size) to the last not after Hi, in index order. False
  // when the lock cannot be had.
  bool ScanKeyRange(std::string_view Lo, std::string_view Hi, const TEntrySink& Sink);
  // Under the lock: the first entry in index order that Match takes, into
  // Entry; false when none does or the lock cannot be had (Busy, when
  // given, tells which).
  bool FindEntry(const std::function<bool(const char* Key, uint32_t RecNo)>& Match, TNtxEntry& Entry,
                 bool* Busy = nullptr);

  // --- Changes (inside an update) ---------------------------------------------
  // Inserts the entry (Key fitted to the key size), splitting pages as needed.
  void Insert(std::string_view Key, uint32_t RecNo);
  // Removes the entry (Key, RecNo); false when it is not there. Apollo:
  // the Apollo/Halcyon style without rebalancing.
  bool Delete(std::string_view Key, uint32_t RecNo, bool Apollo);
  // Empties the file to a header and one empty root page (written at once);
  // the counter becomes 1 (2 when it was 1).
  void Zap();
  uint32_t AllocatePage();
  void FreePage(uint32_t Offset);

 private:
  // Deeper trees are taken as damaged: a tree of 1024-byte pages with at
  // least two children per page stays far below this depth.
  static constexpr int MaxDepth = 32;
  struct TWalk;
  struct TUp;
  // The outermost Lock (with Fresh, LockFresh's) and Unlock, which take
  // and release the byte.
  bool LockOutermost(bool Fresh, bool ForChange);
  bool UnlockOutermost();
  TDbfFileFollower& Follower() const { return *FFollower; }
  bool Refreshes() const { return !InUpdate && !BulkLoading && !NoLockBytes; }
  // The follower's look at the header's copy, and RereadHeader when it does
  // not stand; false for a file shorter than its header.
  bool HeaderFresh(bool ForChange);
  // HeaderFresh under a lock just taken, which is given back when that
  // raises or the file is shorter than its header: false then, or, for a
  // lock that is not the outermost (Outermost false), the error of a
  // header that cannot be read.
  bool FreshOrLetGo(bool ForChange, bool Outermost);
  // The file is shorter than its header now (one call to the system).
  bool Emptied() const;
  // RefreshHeader's reading and comparing, once the look found that the
  // copy does not stand; ForChange: LockFresh's before a change. False,
  // with nothing read, for a file shorter than its header.
  bool RereadHeader(bool ForChange);
  // What a header says the index is: the parts that make its keys and
  // their order.
  struct TDefinition {
    std::string KeyExpr, ForExpr;
    int KeySize = 0;
    bool Unique = false, Desc = false;
    bool operator==(const TDefinition&) const = default;
  };
  static TDefinition DefinitionOf(const unsigned char* Header);
  // Raises the error (EDbfFileError, dffRebuilt) of a file that now holds
  // another index than Now.
  [[noreturn]] void Refuse(const TDefinition& Now) const;
  // Raises when the file is no longer the one on the disk under its name.
  void CheckFileOnDisk() const;
  // Body's result under the lock (the header re-read first); Failed when
  // the lock cannot be had. A Body that meets the file emptied beneath the
  // lock (EmptiedBeneath) runs again under the lock had anew, unless it
  // has Delivered something already.
  template <typename F>
  auto Locked(F Body, decltype(Body()) Failed, const bool& Delivered = NothingDelivered) -> decltype(Body());
  static constexpr bool NothingDelivered = false;
  TNtxPage Page(uint32_t Offset);
  int FirstNotBefore(const TNtxPage& P, std::string_view Key, int Len) const;
  void CheckRootAndFreeList();
  void SetFound(const TNtxPage& P, int Slot);
  void Take(const TNtxPage& P, int Slot, TNtxEntry& Entry) const;
  bool LocateWalk(uint32_t Offset, std::string_view Key, bool Soft, TWalk& W);
  void LocateLastWalk(uint32_t Offset, std::string_view Key, bool Soft, TWalk& W);
  bool SeekWalk(uint32_t Offset, std::string_view Key, int L, bool Soft, const std::function<bool(uint32_t)>& Accept,
                uint32_t& Result, TWalk& W);
  // SeekKey from record RecNo's entry (L: the length of Key compared) once
  // the walk in record order has not met it: through the run of its key,
  // then where record order would put it (TSeekFrom).
  uint32_t SeekOffRecordOrder(std::string_view Key, int L, bool Soft, uint32_t RecNo,
                              const std::function<bool(uint32_t)>& Accept);
  // One step under the lock: the first or last entry (no FromCursor), or
  // the entry after or before Cursor's (Backward; FromPlace as Next's),
  // into Cursor; Eof or Bof when there is none.
  TNtxStep Step(TNtxEntry& Cursor, bool FromCursor, bool Backward, bool FromPlace);
  // Every walk from entry to entry (steps and ordered reads, W set up for
  // one: its sink, count, bounds, direction and FromPlace): from the first
  // or last entry of the index (Cursor nullptr), else from the entry after
  // or before Cursor's; the count given (Read). 0 when Cursor's entry is
  // not in the index (FMissed), unless W.FromPlace.
  int Walk(const TNtxEntry* Cursor, TWalk& W);
  // Leaves W at Cursor's entry (W.Depth, and W.Path and W.Slot down to
  // it) by a search, by key and record number first, then by key alone.
  // False when the index does not hold it.
  bool FindCursor(const TNtxEntry& Cursor, TWalk& W);
  // Leaves W where the latest walk gave the entry (Key, key size bytes;
  // RecNo), when it gave it first (1) or last (2) and the pages down to it
  // lead to it still (read again when the pages' generation moved since:
  // a page above that names the page below at another slot now, an entry
  // moved within its page, are followed); 0 when not.
  int GivenPlace(uint32_t RecNo, const char* Key, TWalk& W);
  // Leaves W at the entry after where record order would put Cursor's
  // entry among the keys (which the index does not hold); false when that
  // is after every entry.
  bool PlaceOf(const TNtxEntry& Cursor, TWalk& W);
  int FindWalk(uint32_t Offset, const TNtxEntry& Cursor, TWalk& W);
  // From the entry W stands at, the entries after it (ForwardFrom; with
  // Including, that entry first) or before it (BackwardFrom), each through
  // Emit, until it stops the walk: the rest of the entry's page and its
  // subtrees, then of each page above beyond the child the walk comes up
  // from. True when Emit stopped it.
  bool ForwardFrom(TWalk& W, bool Including);
  bool BackwardFrom(TWalk& W);
  // Every entry of the subtree at Offset, in order or backwards.
  bool ForwardWalk(uint32_t Offset, TWalk& W);
  bool BackwardWalk(uint32_t Offset, TWalk& W);
  // The items From, From + 1, ... of a page, each followed by its subtree
  // on the right (ForwardItems), or From, From - 1, ... each followed by
  // its subtree on the left (BackwardItems).
  bool ForwardItems(uint32_t Offset, int From, TWalk& W);
  bool BackwardItems(uint32_t Offset, int From, TWalk& W);
  bool ScanWalk(uint32_t Offset, std::string_view Lo, int LL, std::string_view Hi, int LH, TWalk& W);
  bool Emit(const TNtxPage& P, int Slot, TWalk& W);
  bool InsertWalk(uint32_t Offset, const unsigned char* Item, TUp& Up, int Depth);
  bool InsertHere(uint32_t Offset, int Pos, const unsigned char* Item, uint32_t Right, TUp& Up);
  int InsertPosition(const TNtxPage& P, const unsigned char* Item) const;
  bool DeleteWalk(uint32_t Offset, uint32_t Parent, int Pos, const unsigned char* Search, int Depth);
  void Rebalance(uint32_t Offset, uint32_t Parent, int Pos);
  bool ApolloWalk(uint32_t Offset, uint32_t Parent, int Pos, const unsigned char* Search, int Depth);
  void TakeLastFromRightmostLeaf(uint32_t Offset, uint32_t Parent, int Pos, unsigned char* Into, int Depth);
  void SetRoot(uint32_t Offset);
  int EntryCompare(std::string_view Key, uint32_t RecNo, const TNtxPage& P, int Slot) const;
  [[noreturn]] void Damaged(const std::string& What) const;
  // Raises "keys out of order" when the key at Before sorts after the one
  // at After (key size bytes each).
  void CheckOrder(const char* Before, const char* After) const;
  [[noreturn, gnu::cold]] void OutOfOrder() const;
  // The walk passes the key at Key next: it must not sort before (walking
  // backwards: after) the key passed before it. Whether it equals that key.
  bool Pass(TWalk& W, const char* Key) const;
  // A walk from entry to entry gives the entry of RecNo in slot Slot of
  // the page W stands in, its key Key (SameRun: equal to the key given
  // before): it joins the run, and the walk notes where it stands.
  void Note(TWalk& W, const char* Key, uint32_t RecNo, bool SameRun, int Slot);
  // The count a walk gives; the places of its first and last entry and the
  // key of its run become the latest walk's.
  int Read(TWalk& W);
  // Before walk W from entry to entry: it goes on in the run of the walk
  // before, from Cursor given as that walk's first or last entry (Place 1
  // or 2, as GivenPlace answers; in the same direction), or starts one
  // from Cursor's key (Key, at the key size; Cursor's record in it unless
  // the index does not hold it) or, without Cursor, from its first entry.
  void JoinRun(TWalk& W, const TNtxEntry* Cursor, const std::string& Key, int Place);
  // A run of one entry (or of none yet, the cursor's key's) is joined by
  // another: its records are stamped from now on.
  [[gnu::noinline]] void StampRun();
  // Takes RecNo as given in the run; whether it was so already.
  // GiveFarInRun: past the stamps (which grow, up to RunStampsLimit).
  bool GiveInRun(uint32_t RecNo);
  [[gnu::noinline]] bool GiveFarInRun(uint32_t RecNo);
  // The walk meets the entry (Key, RecNo), given before in its run: raises,
  // unless the pages changed since the run began and the file holds the
  // entry once (another program moved it ahead of the walk: it is given
  // again).
  [[gnu::noinline]] void MetAgain(const char* Key, uint32_t RecNo);
  // How often the index holds the entry (Key, RecNo).
  int Occurrences(const char* Key, uint32_t RecNo);
  // A search for Key (compared over Len bytes) that missed: raises when a
  // page on its way down holds keys out of order or outside the separators
  // above it (a key may have been passed by).
  void CheckPath(std::string_view Key, int Len);

  TProxyStream* FStream = nullptr;
  TDbfFileFollower* FFollower = nullptr;  // FStream's
  unsigned char* FHeader = nullptr;
  std::string FFileName;
  TNtxLayout FLayout;
  TVxNtxBuffers FPages;
  int FLockCount = 0;
  // The index the file's header described when this tree last read or
  // wrote it whole.
  TDefinition FDefinition;
  uint32_t FChanges = 0;
  uint32_t FNextPageOffset = 0;
  bool FFound = false;
  TNtxEntry FFoundEntry;
  // SeekKey's entry (RecNo 0: none) and the pages' generation its walk
  // began under: while that stands, the page that holds its key stays in
  // the cache as it was, and the key is left there.
  const char* FSoughtKey = nullptr;
  uint32_t FSoughtRecNo = 0;
  uint64_t FSoughtGeneration = 0;
  // Entries are searched by key and record number (see EntryCompare).
  bool FByRecNo = false;
  // Where the first and the last entry the latest walk from entry to
  // entry gave stand (a step's one entry in both), under the pages'
  // generation FPlacesGeneration (Depth 0: none). A walk takes the place
  // of its first entry as it gives it (FNewFirst) and of its last as it
  // ends, and they become the latest only then.
  struct TPlace {
    uint32_t RecNo = 0;
    int Depth = 0;
    uint32_t Page[MaxDepth + 1];
    // The child taken above the entry's page, and at Depth its item.
    uint8_t Slot[MaxDepth + 1];
  };
  TPlace FPlaces[2];
  TPlace FNewFirst;
  uint64_t FPlacesGeneration = 0;
  // W's path down to the entry of RecNo at Depth, in slot Slot, into At.
  [[gnu::noinline]] static void TakePlace(const TWalk& W, int Depth, int Slot, uint32_t RecNo, TPlace& At);
  // CursorMissed's answer.
  bool FMissed = false;
  // The run of equal keys of the walk going on (see Damaged files): its
  // direction; its key (FRunKeyed: known, the key of the last entry given
  // or of the cursor the run began at); its entries so far (FRunEntries:
  // 0, 1 or 2 for more; with 1, FRunFirst's), once there are more than one
  // its number FRun: the records given in it are those whose stamp in
  // FRunStamps (by record number) is that number, so that a run begins at
  // no cost, and from RunStampsLimit on those of FRunFar; and the pages'
  // generation it began under (of the walk, FWalkGeneration, when it began
  // in the walk). FReadCount: the entries the latest walk gave.
  static constexpr uint32_t RunStampsLimit = 1u << 24;
  bool FRunBackward = false;
  bool FRunKeyed = false;
  std::string FRunKey;
  uint16_t FRun = 1;
  std::vector<uint16_t> FRunStamps;
  uint16_t* FRunStampData = nullptr;  // FRunStamps', held apart for GiveInRun
  size_t FRunStampCount = 0;
  std::unordered_set<uint32_t> FRunFar;
  uint64_t FRunGeneration = 0;
  uint64_t FWalkGeneration = 0;
  int FRunEntries = 0;
  uint32_t FRunFirst = 0;
  int FReadCount = 0;
};

}  // namespace vx
