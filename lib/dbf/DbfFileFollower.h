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
//                of the file (rtl/FileStamp.h) taken through the open
//                handle, once in a span of the lock. When the copy does
//                not stand, its owner reads it again (CopyRead).
//   Written      the open wrote the file: the file's stamp now is the
//                open's own write, and the copy stands for it when the
//                whole of what the copy keeps was written. The stamp is
//                read after the write: where change times are fine, that
//                reading is what makes any later write, however soon, move
//                the stamp on, and a rebuild that writes an index's header
//                back as it was (its change counter too) shows in nothing
//                but the stamp.
//   WrittenCounted  the open wrote the file whole as the copy keeps it,
//                and what its owner reads at a look tells of any later
//                change (an index header's change counter, moved on by
//                every update and left by no rewrite of the whole file as
//                this update left it): no stamp is read, after the write
//                or at the next looks, until what the owner reads moved.
//                A reading of the change time, after the write or before
//                the next, makes that next write of the open's dearer
//                where change times are fine (the write then takes a time
//                of its own and writes the file's inode); the DOS programs
//                read the counter alone, and so does the open here.
//   BeforeWrite  before the open writes: the name must have been checked in
//                this span after the last lock that waited in this thread
//                (DbfLockWaits), else it is checked now, through the
//                file's folder (TDbfFolder).
//   Unlocked     the locks are given back: nothing found out holds any more.
//
// The decisions:
//
//   BeforeWrite  name checked in this span, no lock waited since   no call to the system
//                otherwise: the folder looked at (one look shared by the checks of one
//                change, TDbfNameChecks), and
//                  the name found in it since it last changed      no further call
//                  otherwise                                       one stat through the name
//   LookAtCopy   copy looked at in this span                       stands, no call
//                copy of the open's own counted write              read again (what tells
//                                                                  the owner), no stamp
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
#include <string>
#include <utility>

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
  // IsFileOnDisk).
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
  // at the next look). The name is not looked at: before a change writes,
  // BeforeWrite checks it.
  bool LookAtCopy();
  const TFileStamp& Looked() const { return FLooked; }
  // Whether the last look read no stamp (the copy is the open's own counted
  // write, and Looked is the copy's stamp): the owner's reading decides.
  bool LookedByCounter() const { return FCounted; }
  // The owner found what it reads moved after a look by the counter: the
  // file's stamp now, taken for the look, which then stands as a look by
  // the stamp.
  const TFileStamp& StampTheLook();
  void CopyRead();
  // The open wrote the file. Whole: the copy is the whole of what it keeps
  // as the file now holds it (a header just written), so that it stands
  // for the stamp taken now.
  void Written(bool Whole);
  // The open wrote the file whole as the copy keeps it, with a counter that
  // tells the owner of any later change (above): no stamp is taken.
  void WrittenCounted();
  // Whether the copy was looked at (or read) in this span; its stamp then
  // is the file's (CopyStamp), unless it was looked at by the counter
  // (LookedByCounter), when the file is as the open's own write left it.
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
  // The copy is the open's own counted write (WrittenCounted): FStamp and
  // FCopyAt are from before it, and the looks read no stamp.
  bool FCounted = false;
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

// The checks of the names of one change's files before its first write,
// once the change holds every lock it takes: while one lives, the first
// look at a folder (TDbfFolder) stands for the names of all the files in
// it that the checks find, unless a lock waits meanwhile. Main thread only.
class TDbfNameChecks {
 public:
  TDbfNameChecks();
  ~TDbfNameChecks();
  TDbfNameChecks(const TDbfNameChecks&) = delete;
  TDbfNameChecks& operator=(const TDbfNameChecks&) = delete;
  // The checks running now in this thread (0 when none).
  static uint64_t Current();

 private:
  uint64_t FOuter;
};

// The folder of an open table's files (and of an index or memo file that
// lies elsewhere), kept open (rtl/FileStamp.h: TFileFolder, whose names are
// found relative to it), shared by the streams of the files in it. Whether
// a name still reaches its file is found through one look at the folder:
// its stamp moves on whenever a name in it is made, removed or replaced,
// so while it is still the one under which the name was found reaching the
// file, the name still does, and is not looked at itself. That takes a
// stamp that no later change can keep: on a local disk, read fine, or past
// FileStampIsSettled's margin (a stamp read sooner after the folder's last
// change is not kept, and the next check looks at the name again). A name
// that is a symbolic link is looked at through the link at every check:
// what it leads to may be replaced in another folder.
class TDbfFolder {
 public:
  explicit TDbfFolder(std::string DiskPath) : FFolder(std::move(DiskPath)) {}
  TDbfFolder(const TDbfFolder&) = delete;
  TDbfFolder& operator=(const TDbfFolder&) = delete;

  const std::string& Path() const { return FFolder.Path(); }
  bool IsOpen() const { return FFolder.IsOpen(); }
  // Whether Name in the folder reaches the file Opened (a stamp of it: the
  // same file, TFileStamp::SameFile). Found is what the caller keeps of the
  // name between checks (empty at first): the folder's stamp when the name
  // was last found reaching the file. One call to the system (none when the
  // checks of a change looked at the folder already) while nothing in the
  // folder changed since the name was last found there; otherwise, on a
  // network file system, for a stamp not yet settled and for a name that
  // is a symbolic link, one more for the name (two for a link).
  bool Reaches(const std::string& Name, const TFileStamp& Opened, TFileStamp& Found) const;

 private:
  TFileFolder FFolder;
  // The kind of the folder's stamps, found at its first look.
  mutable bool FKindKnown = false;
  mutable bool FLocal = false;
  mutable bool FFine = false;
  // The last look: the folder's stamp, whether it is settled (kept as a
  // name's Found), and the checks and lock waits it was taken under.
  mutable TFileStamp FLooked;
  mutable bool FLookedSettled = false;
  mutable uint64_t FLookedChecks = 0;
  mutable uint64_t FLookedWaits = 0;
  // Looks at the folder unless the checks running now did.
  void Look() const;
};

}  // namespace vx
