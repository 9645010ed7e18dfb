// Whether what an open table knows of one of its files still holds: that
// the file its handle holds is still the one under its name (nothing moved
// over the name, the name not removed), and that its copy of the file (an
// index's header and pages) is still what the file holds. Each open file
// has one, in its stream (TProxyStream::Follower): the table file, the memo
// file and each index file pass its moments as the open takes the lock
// protocol's locks (DbfLocks.h), reads, writes and lets the locks go.
//
//   Locked       the open's locks of the file for one change or one reading
//                are taken (the outermost). Programs that follow the lock
//                protocol leave the file alone until Unlocked; what they
//                cannot be kept from (a file moved over the name) may
//                happen at any time, most likely while a lock waits.
//   LookAtCopy   under the lock, before the open goes on from its copy:
//                whether the copy still stands for the file, from one stamp
//                of the file (rtl/FileStamp.h), taken once in a span of the
//                lock; before a change the stamp is taken through the name,
//                which checks the name in the same call. When the copy does
//                not stand, its owner reads it again (CopyRead).
//   Written      the open wrote the file: the file's stamp now is the
//                open's own write, and the copy stands for it when the
//                whole of what the copy keeps was written.
//   BeforeWrite  before the open writes: the name must have been checked in
//                this span after the last lock that waited in this thread
//                (DbfLockWaits), else it is checked now.
//   Unlocked     the locks are given back: nothing found out holds any more.
//
// The decisions:
//
//   BeforeWrite  name checked in this span, no lock waited since   no call to the system
//                otherwise                                         one stat through the name
//   LookAtCopy   copy looked at in this span                       stands, no call (before a
//                                                                  change the name is checked)
//                the stamp the copy was read or written whole
//                under, on a local disk, and fine change times     stands
//                                    ... coarse, read past margin  stands
//                otherwise                                         read again
//
// A name that no longer reaches the file raises EDbfFileError (dffReplaced,
// TProxyStream::CheckFileOnDisk). Main thread only: the waits counted are
// the calling thread's.
#pragma once

#include <cstdint>

#include "dbf/DbfLocks.h"
#include "rtl/FileStamp.h"

namespace vx {

class TProxyStream;

class TDbfFileFollower {
 public:
  explicit TDbfFileFollower(const TProxyStream& Stream) : FStream(Stream) {}
  TDbfFileFollower(const TDbfFileFollower&) = delete;
  TDbfFileFollower& operator=(const TDbfFileFollower&) = delete;

  // The file was opened or closed: nothing is known of it, no span runs.
  void Reset();

  // --- Spans of the lock -------------------------------------------------------
  void Locked() {
    FSpan = true;
    FNameChecked = false;
    FCopyLooked = false;
  }
  void Unlocked() {
    FSpan = false;
    FNameChecked = false;
    FCopyLooked = false;
  }
  bool InSpan() const { return FSpan; }

  // --- The file under its name ------------------------------------------------
  // Before the open writes the file: raises (the message starting with Who)
  // when its name no longer reaches it, looking through the name unless
  // that was done in this span after the last wait for a lock.
  void BeforeWrite(const char* Who);
  // The stream found the file under its name just now (its
  // CheckFileOnDisk, CheckedStamp).
  void NameChecked() {
    FNameChecked = FSpan;
    FCheckedWaits = DbfLockWaits();
  }

  // --- The open's copy of the file --------------------------------------------
  // Starts following a copy of the file (its stamps local, and fine: the
  // stream's StampsAreLocal, StampsAreFine), from the file's stamp now:
  // the copy is read again at the first look.
  void FollowCopy(bool Local, bool Fine);
  // Under the lock: whether the copy still stands for the file. When not,
  // Looked() is the stamp the file has now, and the owner reads its copy
  // again and calls CopyRead (or raises, leaving the copy to be read again
  // at the next look). ForChange: a change follows, and the name is
  // checked too (raising as BeforeWrite).
  bool LookAtCopy(bool ForChange, const char* Who);
  const TFileStamp& Looked() const { return FLooked; }
  void CopyRead();
  // The open wrote the file. Whole: the copy is the whole of what it keeps
  // as the file now holds it (a header just written), so that it stands
  // for the stamp taken now.
  void Written(bool Whole);
  // Whether the copy was looked at (or read) in this span; its stamp then
  // is the file's (CopyStamp).
  bool CopyLookedAt() const { return FCopyLooked; }
  const TFileStamp& CopyStamp() const { return FStamp; }

 private:
  const TProxyStream& FStream;
  bool FSpan = false;
  // The name was checked in this span, at the wait count FCheckedWaits.
  bool FNameChecked = false;
  uint64_t FCheckedWaits = 0;
  // The copy: the stamps' kind, the file's stamp when the copy was last
  // read or written, and the time (system clock, ns, taken before the
  // stamp) it was read or written whole under it (0: not since).
  bool FLocal = false;
  bool FFine = false;
  TFileStamp FStamp;
  int64_t FCopyAt = 0;
  bool FCopyLooked = false;
  TFileStamp FLooked;
  int64_t FLookedAt = 0;
};

// The moments Locked and Unlocked of a follower for the length of a
// scope: a change of the table, which takes and gives back its locks itself.
class TDbfFollowedSpan {
 public:
  explicit TDbfFollowedSpan(TDbfFileFollower& Follower) : FFollower(Follower) { FFollower.Locked(); }
  ~TDbfFollowedSpan() { FFollower.Unlocked(); }
  TDbfFollowedSpan(const TDbfFollowedSpan&) = delete;
  TDbfFollowedSpan& operator=(const TDbfFollowedSpan&) = delete;

 private:
  TDbfFileFollower& FFollower;
};

}  // namespace vx
