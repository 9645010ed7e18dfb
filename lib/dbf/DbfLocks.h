// The lock protocol the engine shares with the DOS programs: one byte of the
// table, index or memo file stands for each resource, locked with length 1.
// A change to the protocol is a change to this header.
//
//   record n (from 1)   table file   DbfRecordLock(n)   1,000,000,000 + n
//   table header        table file   DbfHeaderLock      1,000,000,000 (counting, appending)
//   whole index         index file   DbfIndexLock       1,000,000,000
//   memo appends        memo file    DbfMemoLock        1,000,000,000 (our own processes:
//                                                       the DOS programs append at the
//                                                       next free block, DbtFile.h)
//   memo writes         memo file    DbfDosMemoLock     0 (the DOS programs' own, around
//                                                       every memo write; a shared open
//                                                       takes it after DbfMemoLock)
//
// Locks are the run-time's byte-range locks (open-file-description locks on
// Linux, see rtl/FileLocks.h): a handle open for writing takes a write lock,
// a read-only handle only a read lock, and two read locks do not collide.
// A lock is tried up to WaitBusyRes times, one millisecond apart.
//
// Share modes bind only our own processes on Linux, so a table opened
// ShareExclusive or ShareDenyWrite keeps DOS programs out with locks of its
// own: it holds the table's header lock and the lock of each of its indexes
// for as long as the file is open, as shared locks (DbfHoldBytes). A DOS
// program that opens the table shared for writing then fails its header
// lock before an append and its index lock (a write lock) whatever it takes
// it for, as it would beside an exclusive open under DOS; one that opens
// the files read-only takes read locks and still gets them, and so do our
// own processes, which the share modes allow only reading beside such an
// open. The open itself takes no other byte lock (its records, its
// updates): its own writes never meet the locks it holds. What the
// protocol does not cover stays open to DOS programs: a record rewritten in
// place under its record lock with no index key changed, or a file written
// by a program that takes no lock at all.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vx {

class TProxyStream;

// The bytes of the protocol (above), each locked with length DbfLockLength.
constexpr int64_t DbfLockBase = 1000000000;
constexpr int64_t DbfLockLength = 1;
constexpr int64_t DbfHeaderLock = DbfLockBase;
constexpr int64_t DbfRecordLock(int64_t RecNo) { return DbfLockBase + RecNo; }
constexpr int64_t DbfIndexLock = DbfLockBase;
constexpr int64_t DbfMemoLock = DbfLockBase;
constexpr int64_t DbfDosMemoLock = 0;

// Whether an open in the access mode Mode (its share bits) takes no lock
// bytes for its reads and writes: ShareExclusive or ShareDenyWrite (and
// deny-read), which nobody else may write beside; it holds the header and
// index locks instead.
constexpr bool DbfSharingLocksNothing(unsigned Mode) { return (Mode & 0x30) != 0; }

// LockFile on the handle's range; false at once when any part of it is locked
// through another open of the file.
bool DbfLockBytes(int Handle, int64_t Offset, int64_t Length);
// LockFileShared on the handle's range: the locks an exclusive or deny-write
// open holds (above). Released by DbfUnlockBytes or with the handle.
bool DbfHoldBytes(int Handle, int64_t Offset, int64_t Length);
// UnlockFile on the same range; true when it was released.
bool DbfUnlockBytes(int Handle, int64_t Offset, int64_t Length);

// Waits until Seconds have passed. The engine's lock loops pass 1 ms and no
// message processing; the engine has no message loop of its own, so
// ProcessMessages is accepted and ignored.
void DbfWaitSeconds(bool ProcessMessages, double Seconds);

// One wait of a lock loop: counted (DbfLockWaits), shown to the hook
// (DbfSetLockWaitHook), then 1 ms of DbfWaitSeconds.
void DbfWaitForLock();
// How many times this thread has waited for a lock. A wait lets time pass
// in which other programs may do what the lock protocol does not keep them
// from, such as moving another file over a name: what a change found out
// about its files before the wait is found out again after it
// (TDbfFileFollower).
uint64_t DbfLockWaits();
// Called by every wait of a lock loop, in the waiting thread, before it
// waits (empty: nothing): a test acts there while the engine waits for
// a lock it holds. Set it while no lock loop runs in another thread.
void DbfSetLockWaitHook(std::function<void()> Hook);

// Tries Lock (a callable answering true when it locked) up to Attempts
// times (at least once), waiting (DbfWaitForLock) after each failure; true
// as soon as one try succeeds.
template <typename TTryLock>
bool DbfLockWithRetry(const TTryLock& Lock, int Attempts) {
  for (int attempt = 1;; ++attempt) {
    if (Lock()) return true;
    if (attempt >= Attempts) return false;
    DbfWaitForLock();
  }
}

// Takes the lock byte at Offset of Stream, tried up to Attempts times:
// locked (TProxyStream::Lock), or, with Hold, held for as long as the file
// stays open, as an exclusive or deny-write open holds its locks
// (TProxyStream::Hold). False when it stays locked through another open.
bool DbfTakeLock(TProxyStream& Stream, int64_t Offset, bool Hold, int Attempts);
// The index lock of an index file for one operation, or, when its table
// locks nothing (TVxSmartDbf::SharingLocksNothing), held from its open or
// build until the file closes; DbfUnlockIndex gives back the one that is
// not held.
inline bool DbfLockIndex(TProxyStream& Stream, bool TableLocksNothing, int Attempts) {
  return DbfTakeLock(Stream, DbfIndexLock, TableLocksNothing, Attempts);
}
bool DbfUnlockIndex(TProxyStream& Stream);

// The full path of a new, empty, uniquely named file ("ZTF" prefix, ".TMP")
// in the temporary folder; empty when none can be made.
std::string DbfTempFileName();

}  // namespace vx
