// Inside the file sets (DiskFileSets.h): what the three protocols share,
// the writers' turns and the commit (FileSetCommit.cpp), the putting back
// (FileSetPutBack.cpp) and the tidying (FileSetTidying.cpp), and how each
// reaches the others. Not for use outside them.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rtl/DiskFileSets.h"
#include "rtl/FileSetForms.h"
#include "rtl/WriterMarks.h"

namespace vx::filesets {

// --- Steps, waits, and the sets this process is putting in place ---------------------

// Runs the tests' hook (SetFileSetStepHook) before a step that changes the
// disk.
void Step();

// The marks of the sets that this process's objects are committing now:
// any other set of this process is one left by a commit that could not
// put it back, or by an earlier process of the same id.
class TCommitting {
 public:
  explicit TCommitting(std::string Mark);
  ~TCommitting();
  TCommitting(const TCommitting&) = delete;
  TCommitting& operator=(const TCommitting&) = delete;

 private:
  std::string FMark;
};

// What was learnt of writers at one moment, for a caller that asks of many
// marks then (WriterEnded): which run, and this process's id.
struct TWritersSeen {
  std::map<TWriter, bool> Runs;
  pid_t Self = 0;
};

// Whether the writer of a mark of this machine has ended (Writer from the
// mark).
bool WriterEnded(const TWriter& Writer, const std::string& Mark, TWritersSeen* Seen = nullptr);

// Tells the program that a save waits for another program's save or
// put-back of the same names (SetFileSetWaitNotice), and runs the tests'
// hook (SetFileSetWaitHook); the wait is over when the object goes.
class TWaitTold {
 public:
  TWaitTold();
  ~TWaitTold();
  TWaitTold(const TWaitTold&) = delete;
  TWaitTold& operator=(const TWaitTold&) = delete;
};

// How long a save waits for another writer of the same names
// (SetFileSetWaitLimit).
std::chrono::milliseconds WriterWait();

// --- Files and folders ---------------------------------------------------------------

// The longest record or reference read.
constexpr std::size_t RecordLimit = 16 << 20;

bool RemoveName(const std::string& DiskPath);

// The names in a folder; false when it cannot be read. Regular, when
// given, tells for each name whether the folder says it is a regular file
// (a file system that does not say tells none).
bool ListFolder(const std::string& DiskFolder, std::vector<std::string>& Names, std::vector<bool>* Regular = nullptr);

class TFolders;

// Whether a folder of a set is away: nothing, or no folder, stands at its
// name (a stick's folder gone with it), or the folder there lies on another
// mount than the set's (a share not mounted now: the empty folder beneath
// it shows). Folders, when given, keeps where each folder's mount is.
bool FolderAway(const TSetFolder& Folder, TFolders* Folders = nullptr);

// Flushes a folder's names to the disk. A file system that cannot flush a
// folder (EINVAL) keeps its names as it keeps them.
bool SyncFolder(const std::string& DiskFolder);
// SyncFolder of the folder of each path, once; Failed: the first path
// whose folder failed.
bool SyncFolders(const std::vector<std::string>& Paths, std::size_t* Failed = nullptr);
// SyncFolders of the targets of a set's files.
bool SyncTargetFolders(const std::vector<TFileSetEntry>& Files, std::size_t* Failed = nullptr);

// The lock that a writer holds on its set's record while it puts the set
// in place (exclusive), or waits for its turn (shared), from the moment
// the record takes its name until the commit ends, however it ends (the
// kernel lets it go when the writer dies), and that a put-back holds while
// it acts: it tells a writer of the same names that this one is at work
// or waits (TakeRecord). A record written anew is locked before it takes
// its name, so that the name always holds a locked record.
class THeldRecord {
 public:
  THeldRecord() = default;
  ~THeldRecord() { Release(); }
  THeldRecord(const THeldRecord&) = delete;
  THeldRecord& operator=(const THeldRecord&) = delete;

  // Holds the lock of the open record Handle (-1: none), and lets go of
  // the one held before.
  void Take(int Handle);
  void Release();

 private:
  int FHandle = -1;
};

// How WriteDurably writes a record: the lock it takes on it (Held: the
// holder; Kind: LOCK_EX or LOCK_SH), and the time it gives it (the time
// its save began: writers of the same names take turns in that order).
struct TDurably {
  uid_t* Owner = nullptr;  // receives the file's owner as the file system tells
  THeldRecord* Held = nullptr;
  int Kind = 0;
  std::optional<struct timespec> Stamp;
  // Receives Stamp as the file system keeps it (to its grain: 2 s on FAT,
  // 1 s on ext2 and ext3), so that the writer knows itself by the time
  // other writers read.
  struct timespec* Stored = nullptr;
};

// Writes a new small file whole: under a temporary name of its own
// (WriterMarks.h), flushed, and then under its name, so that a record or
// reference under its name is always whole as its writer wrote it. Readable
// by every user who may put the set back, whatever the umask. Where the
// file system has no locks, it goes without. False, with the reason in
// errno, when it cannot be written; nothing is left then. The folder is
// flushed by the caller.
bool WriteDurably(const std::string& DiskPath, const std::string& Text, const TDurably& How = {});

bool SameFile(const struct stat& A, const struct stat& B);

// Renames From to To only while nothing stands at To: a file that came
// there meanwhile stays (EEXIST). Where the file system cannot tell the
// rename so, nothing stood at To at a look right before.
bool RenameNoReplace(const std::string& From, const std::string& To);

// Whether a rename failed for want of flags the file system does not take
// (renameat2's RENAME_EXCHANGE or RENAME_NOREPLACE on FAT, FUSE, shares).
bool NoRenameFlags(int Error);

// A line of the program's log (its error output).
void Log(const std::string& Line);

// --- Records and references ----------------------------------------------------------

// A record or reference open to be read and acted on (OpenRecord): its
// handle, what fstat told of it, and its text.
struct TOpenRecord {
  TOpenRecord() = default;
  ~TOpenRecord();
  TOpenRecord(const TOpenRecord&) = delete;
  TOpenRecord& operator=(const TOpenRecord&) = delete;

  int Handle = -1;  // -1: the name holds nothing that is a record
  struct stat St {};
  std::string Text;
};

// Opens what a record's or reference's name holds and reads it: only a
// regular file, never through a symbolic link, and never in a way that
// can wait (a FIFO or a device at the name is not opened at all). Handle
// -1 and true where the name holds nothing, or nothing that is a record:
// that is left as it stands. False, with the reason in errno, when it
// cannot be opened or read now, or this user may not read it (EACCES):
// that is left as it stands too, and told; EFBIG: longer than a record.
// Regular: its folder says it is a regular file, which need not be looked
// at before it is opened (the open tells a file that came there since).
bool OpenRecord(const std::string& DiskPath, TOpenRecord& Open, bool Regular = false);

// What TakeRecord finds of a record's lock.
enum class THold {
  Taken,    // this process holds it now (exclusive), and the record still stands at its name
  Waiting,  // its writer holds it shared: it waits for its turn, nothing of it in place
  AtWork,   // another holds it exclusive: its writer puts it in place, or a process puts it back
  Gone,     // the name holds another record, or none, by now: look at it anew
};
// Tries the lock of an open record without waiting. Where the file system
// has no locks, it goes without (Taken).
THold TakeRecord(const std::string& DiskPath, const TOpenRecord& Open);

// The time a record tells its save began (its modification time, which
// WriteDurably gives it): writers of the same names take turns in that
// order, and where two began at one time, in the order of their marks.
struct TArrival {
  struct timespec Time {};
  std::string Mark;
  bool operator<(const TArrival& Other) const;
};

// --- Looks, and the one check of "still as seen" -------------------------------------

// What a look saw at a name (LookAtName): nothing, or what stood there as
// lstat told it, and the checksum of its bytes where they were read
// (ReadSeen).
struct TSeen {
  std::optional<struct stat> St;          // none: nothing stood there
  std::optional<std::uint64_t> Checksum;  // a regular file's bytes, or the path a link holds
  bool TimesVouch = false;                // any write after the look shows in its times
  explicit operator bool() const { return St.has_value(); }
};

// Looks at what stands at Path. FineTimes: whether the file system of its
// folder stamps changes to a tick (TFolderFacts); then the times of a file
// last changed a tick or more before the look vouch for its bytes. False,
// with the reason in errno, when it cannot be looked at (nothing there is
// no failure).
bool LookAtName(const std::string& Path, bool FineTimes, TSeen& Seen);

// Reads the bytes of what a look saw at Path into Seen.Checksum: a regular
// file's, through a handle that follows no link and never waits, or the
// path a link holds; nothing for other kinds. False, with the reason in
// errno, when they cannot be read; EAGAIN where the name holds another
// file by now, or the file changed while it was read.
bool ReadSeen(const std::string& Path, TSeen& Seen);

enum class TMatch { Yes, No, Unknown };  // Unknown: it could not be read (errno says why)

// What a file is, as `ls -l` shows it.
char KindOf(mode_t Mode);

// Whether what a look saw at Path is File (Writer: the set's writer as the
// file system tells now): its kind, owner and size, and its bytes, read
// into Seen only where the rest is File's.
TMatch Matches(const std::string& Path, TSeen& Seen, const TKeptFileIdentity& File, uid_t Writer);

// The one check of "still as seen", asked right before every step that
// removes, replaces or takes a file for the set's own or its earlier file,
// and after an exchange or a move, of what came out: whether what stands
// at Path now is the very file a look saw (Seen; nothing: nothing stands
// there), unchanged. At its name: the same file (device and inode), kind,
// owner, size and times, and its bytes where its times cannot vouch for
// them. Moved by a rename of the set's since (Moved): its times and inode
// number may change with the move (FAT), so its kind, owner, size and
// bytes. Unknown (errno says why) where that cannot be told: what cannot
// be told for sure is never removed.
TMatch StillAsSeen(const std::string& Path, const TSeen& Seen, bool Moved);

// Each folder's facts (FolderFacts), asked once: kept here, or in Known;
// and where each folder's mount is (MountFolderOf), asked once.
class TFolders {
 public:
  explicit TFolders(std::map<std::string, TFolderFacts>* Known = nullptr) : FFacts(Known ? Known : &FOwn) {}
  TFolders(const TFolders&) = delete;
  TFolders& operator=(const TFolders&) = delete;

  const TFolderFacts& Of(const std::string& Folder);
  bool FineTimesAt(const std::string& Path);
  const std::string& MountOf(const std::string& Folder);

 private:
  std::map<std::string, TFolderFacts> FOwn;
  std::map<std::string, TFolderFacts>* FFacts;
  std::map<std::string, std::string> FMounts;
};

// --- Sets left half done ------------------------------------------------------------------

// Whether this process has told that a set was left for that reason: a
// record held is waited for once.
bool Told(const std::string& Record, TSetLeft::TWhy Why);

// Leaves a set half done as it stands: the log says so, and the user is
// told (SetFileSetLeftHandler), once in this process for each record and
// reason. Folder: the set's folder where it is not the record's (a
// reference that cannot be read; empty: not known). Keeps errno.
void Leave(const std::string& Record, TSetLeft::TWhy Why, int Error, std::vector<TSetLeftFile> Files,
           const std::optional<std::string>& Folder = std::nullopt);

// Each file that a set names, once, with where its earlier file stands
// now: at the kept name of the first entry of its name, where anything
// stands there. Keeps errno.
std::vector<TSetLeftFile> FilesLeft(const std::vector<TNamedFile>& Named);
std::vector<TSetLeftFile> FilesLeft(const TSetRecord& Record);

// --- Tidying (FileSetTidying.cpp) ------------------------------------------------------

// What RestoreDeadWritersFileSets does in a folder whose names a save has
// read (Names: they stand as they are afterwards): with Records, the sets
// whose records are there too; without, a save has met those itself
// (Changed: and changed the folder since it read its names), and those
// whose records it met through references (Met: their paths).
bool TidyFolder(const std::string& DiskFolder, std::vector<std::string>& Names, bool Records, bool Changed,
                const std::set<std::string>* Met = nullptr);

// Removes the temporaries of DiskPath, among Names (the names in its
// folder), that writers which ended midway left: those of a writer that no
// longer runs on this machine (WriterRuns). Those of a writer that runs
// stay, as it may be writing them now, and so do those of another
// machine's writers (a folder on a shared drive).
void RemoveDeadTemporaries(const std::string& DiskPath, const std::vector<std::string>& Names);

// --- Putting a set back (FileSetPutBack.cpp) ------------------------------------------

enum class TPutBack {
  Done,    // all back (where names were taken, as far as they go: told)
  Waits,   // a folder of it is away, or its names kept changing while it was looked at: later
  Failed,  // a name of it cannot be acted on or read now (errno)
  Left,    // an earlier file of it cannot come back: left whole, as it stands
};

// Puts back, once every file of it has been looked at, the set of Record
// (at RecordPath; its writer has ended), whose lock this process holds;
// its names that a later save took stay as they stand (Record.Taken). The
// record, and then the references, go once it is all back, and once no
// earlier file of a taken name stands beside it any more. A set whose
// writer was waiting for its turn has nothing in place: its record goes.
// What cannot go back is left and told (Leave), and so are files kept
// beside their names, as Tell says. errno says why it failed or waits.
enum class TTell {
  Nothing,
  AllButFailure,  // its writer's own commit: why it failed goes back to its caller
  All,
};
// Folders, when given, keeps each folder's facts for a caller that puts
// back several sets.
TPutBack PutBackRecord(const std::string& RecordPath, const TSetRecord& Record, uid_t Owner, TTell Tell,
                       TFolders* Folders = nullptr);

// Puts back the set whose record is at RecordPath, its writer (Mark) having
// ended, as the tidying and the program's start do: the record open and
// locked, waiting a few seconds, once in a process, for another process
// that holds it (PutBackRecord). A record that does not read as its
// writer's is left as it stands, and with it its writer's kept files
// (RestoreDeadWritersFileSets): what it would put back cannot be known,
// and the earlier files are not lost. A record that cannot be read, one
// whose lock another holds longer than a put-back takes (one stopped, or
// anyone who may read the record), and a set that cannot be put back now,
// are left as they stand and told (Leave). False, with the reason in
// errno, when the set is left so. FolderNames: the names in the record's
// folder, where the caller has them (to find notes of names taken).
bool RestoreRecord(const std::string& RecordPath, const std::string& Mark,
                   const std::vector<std::string>* FolderNames = nullptr);

// Reads the reference at Path of the set Mark, whose writer has ended, and
// puts back the set whose record it names (RestoreRecord). Reference
// receives the record and the set's folders (Record empty: none to
// follow). A reference that cannot be read as one (another version's form,
// damaged, or one this user may not read) is told, unless the record it
// names, as far as that can be read, can be followed: that is put back as
// it reads (or told), and the reference goes once it has. False, with the
// reason in errno, when the reference cannot be read or the set is left.
// A record among Met (met on this look already) is not put back again.
bool RestoreReferencedSet(const std::string& Path, const std::string& Mark, TSetReference& Reference,
                          const std::set<std::string>* Met = nullptr);

// The earlier files of the taken names of a set that stand beside them,
// to tell.
std::vector<TSetLeftFile> TakenBeside(const TSetRecord& Record);

// Puts back a set that could not go in place whole, its record held by its
// writer: 0 once it is all back, else why it waits or failed (ENOENT while
// a folder of it is away).
int PutBackUnfinished(const TSetRecord& Record, const std::string& RecordPath, uid_t Owner);

// Ends the claim of the set of Record (at RecordPath, open as Open, whose
// lock this process holds) on those of Names that it names: its record is
// written anew in the taken form, with its writer (where the record's
// owner is not this process) and the time its save began, and locked by
// Held. Telling where their earlier files stand beside them is the
// caller's. False, with the reason in errno, when it cannot be written: a
// note then tells it (WriteTakenNote).
bool TakeNames(const std::string& RecordPath, const TOpenRecord& Open, TSetRecord& Record,
               const std::vector<std::string>& Names, THeldRecord& Held);

// The note beside a record (RecordPath) that a later save leaves where it
// cannot read or write the record: the names it took (Names), which the
// set never goes back on (TakeNotedNames). The note's name tells the
// names, so that saves of the same names again leave no more notes.
std::string TakenNote(const std::string& RecordPath, const std::vector<std::string>& Names);
// Leaves such a note: false, with the reason in errno, when it cannot.
bool WriteTakenNote(const std::string& RecordPath, const std::vector<std::string>& Names);
// The mark of the notes beside a record: its name and this.
constexpr std::string_view TakenNoteMark = "~taken-";

// Takes the taken names that notes beside the record tell into Record, and
// into the record itself where it can be written anew (the notes then
// go); Held then holds the record written anew. FolderNames: the names in
// the record's folder, where the caller has them.
void TakeNotedNames(const std::string& RecordPath, const TOpenRecord& Open, TSetRecord& Record, THeldRecord& Held,
                    const std::vector<std::string>* FolderNames);

}  // namespace vx::filesets
