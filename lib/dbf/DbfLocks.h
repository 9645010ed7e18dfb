// The lock protocol the engine shares with the DOS programs: one byte of the
// table or index file stands for each resource, locked with length 1.
//
//   record n (from 1)   table file   byte 1,000,000,000 + n
//   table header        table file   byte 1,000,000,000 (counting, appending)
//   whole index         index file   byte 1,000,000,000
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
#include <string>

namespace vx {

constexpr int64_t DbfLockBase = 1000000000;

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

// Tries Lock (a callable answering true when it locked) up to Attempts
// times (at least once), waiting 1 ms after each failure; true as soon as
// one try succeeds.
template <typename TTryLock>
bool DbfLockWithRetry(const TTryLock& Lock, int Attempts) {
  for (int attempt = 1;; ++attempt) {
    if (Lock()) return true;
    if (attempt >= Attempts) return false;
    DbfWaitSeconds(false, 0.001);
  }
}

// The full path of a new, empty, uniquely named file ("ZTF" prefix, ".TMP")
// in the temporary folder; empty when none can be made.
std::string DbfTempFileName();

}  // namespace vx
