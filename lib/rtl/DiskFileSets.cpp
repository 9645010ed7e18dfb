#include "rtl/DiskFileSets.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "rtl/Checksum64.h"
#include "rtl/DiskFiles.h"
#include "rtl/FileSetForms.h"
#include "rtl/FileHandles.h"
#include "rtl/OSErrors.h"
#include "rtl/SingleInstance.h"
#include "rtl/WriterMarks.h"

namespace vx {

namespace {

// --- Steps, and the sets this process is putting in place ------------------------

std::function<void()>& StepHook() {
  static std::function<void()> Hook;
  return Hook;
}

void Step() {
  if (const auto& Hook = StepHook()) Hook();
}

std::mutex& CommittingLock() {
  static std::mutex Lock;
  return Lock;
}

std::set<std::string>& Committing() {
  static std::set<std::string> Marks;
  return Marks;
}

// The marks of the sets that this process's objects are committing now:
// any other set of this process is one left by a commit that could not
// put it back, or by an earlier process of the same id.
class TCommitting {
 public:
  explicit TCommitting(std::string Mark) : FMark(std::move(Mark)) {
    std::lock_guard Guard(CommittingLock());
    Committing().insert(FMark);
  }
  ~TCommitting() {
    std::lock_guard Guard(CommittingLock());
    Committing().erase(FMark);
  }
  TCommitting(const TCommitting&) = delete;
  TCommitting& operator=(const TCommitting&) = delete;

 private:
  std::string FMark;
};

// Whether the writer of a mark of this machine has ended (Writer from the
// mark).
bool WriterEnded(const TWriter& Writer, const std::string& Mark) {
  if (!WriterRuns(Writer)) return true;
  if (Writer.Pid != ::getpid()) return false;
  std::lock_guard Guard(CommittingLock());
  return !Committing().contains(Mark);
}

// --- Files and folders ---------------------------------------------------------------

std::string AbsoluteDiskPath(const std::string& DiskPath) {
  if (DiskPath.starts_with('/')) return DiskPath;
  char Here[4096];
  return ::getcwd(Here, sizeof Here) ? JoinDiskPath(Here, DiskPath) : DiskPath;
}

bool RemoveName(const std::string& DiskPath) { return ::unlink(DiskPath.c_str()) == 0 || errno == ENOENT; }

// Whether a folder of a set is away: nothing, or no folder, stands at its
// name (a stick's folder gone with it), or the folder there lies on another
// mount than the set's (a share not mounted now: the empty folder beneath
// it shows).
bool FolderAway(const TSetFolder& Folder) {
  struct stat St;
  if (::stat(Folder.Path.c_str(), &St) != 0) return errno == ENOENT || errno == ENOTDIR;
  return !S_ISDIR(St.st_mode) || MountFolderOf(Folder.Path) != Folder.Mount;
}

// Flushes a folder's names to the disk. A file system that cannot flush a
// folder (EINVAL) keeps its names as it keeps them.
bool SyncFolder(const std::string& DiskFolder) {
  const int Handle = ::open(DiskFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Handle < 0) return false;
  const bool Synced = ::fsync(Handle) == 0 || errno == EINVAL || errno == ENOTSUP;
  const int Error = errno;
  ::close(Handle);
  errno = Error;
  return Synced;
}

bool SyncFolders(const std::vector<std::string>& Paths, std::size_t* Failed = nullptr) {
  std::vector<std::string> Done;
  for (std::size_t i = 0; i < Paths.size(); ++i) {
    const std::string Folder = FolderOfDiskPath(Paths[i]);
    if (std::find(Done.begin(), Done.end(), Folder) != Done.end()) continue;
    if (!SyncFolder(Folder)) {
      if (Failed) *Failed = i;
      return false;
    }
    Done.push_back(Folder);
  }
  return true;
}

// SyncFolders of the targets of a set's files.
bool SyncTargetFolders(const std::vector<TFileSetEntry>& Files, std::size_t* Failed = nullptr) {
  std::vector<std::string> Targets;
  for (const TFileSetEntry& F : Files) Targets.push_back(F.Target);
  return SyncFolders(Targets, Failed);
}

// Writes a new small file whole: under a temporary name of its own
// (WriterMarks.h), flushed, and then under its name, so that a record or
// reference under its name is always whole as its writer wrote it. Readable
// by every user who may put the set back, whatever the umask. Owner: the
// file's owner as the file system tells. False, with the reason in errno,
// when it cannot be written; nothing is left then. The folder is flushed by
// the caller.
bool WriteDurably(const std::string& DiskPath, const std::string& Text, uid_t* Owner = nullptr) {
  const std::string Temporary = DiskPath + std::string(TemporaryMark) + NewWriterMark();
  const int Handle = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (Handle < 0) return false;
  ::fchmod(Handle, 0644);
  // Records are small (RecordLimit): their size fits FileWrite's count.
  int Error = FileWrite(Handle, Text.data(), static_cast<int>(Text.size())) < 0 ? errno : 0;
  if (!Error && ::fsync(Handle) != 0) Error = errno;
  struct stat St;
  if (!Error && Owner) {
    if (::fstat(Handle, &St) == 0) *Owner = St.st_uid;
    else Error = errno;
  }
  if (::close(Handle) != 0 && !Error) Error = errno;
  if (!Error && ::rename(Temporary.c_str(), DiskPath.c_str()) != 0) Error = errno;
  if (!Error) return true;
  ::unlink(Temporary.c_str());
  errno = Error;
  return false;
}

// Reads a whole small file from an open handle; false beyond Limit bytes.
bool ReadHandle(int Handle, std::string& Text, std::size_t Limit) {
  Text.clear();
  char Buffer[8192];
  for (;;) {
    const ssize_t Got = ::read(Handle, Buffer, sizeof Buffer);
    if (Got == 0) return true;
    if (Got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    Text.append(Buffer, static_cast<std::size_t>(Got));
    if (Text.size() > Limit) {
      errno = EFBIG;
      return false;
    }
  }
}

bool SameFile(const struct stat& A, const struct stat& B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

// Opens what a dead writer's record or reference name holds, to read it:
// only a regular file that this user can read, never through a symbolic
// link, and never in a way that can wait (a FIFO or a device at the name is
// not opened at all). Handle -1 and true where the name holds nothing, or
// nothing that is a record: that is left as it stands. False, with the
// reason in errno, when it cannot be opened now.
bool OpenMarkedFile(const std::string& DiskPath, int& Handle) {
  Handle = -1;
  struct stat Named, Opened;
  if (::lstat(DiskPath.c_str(), &Named) != 0) return errno == ENOENT || errno == ENOTDIR;
  if (!S_ISREG(Named.st_mode)) return true;
  const int Opening = ::open(DiskPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Opening < 0)
    return errno == ENOENT || errno == ENOTDIR || errno == ELOOP || errno == EACCES || errno == EPERM;
  // Replaced since by something else, it is looked at again by the next tidying.
  if (::fstat(Opening, &Opened) == 0 && S_ISREG(Opened.st_mode) && SameFile(Named, Opened)) Handle = Opening;
  else ::close(Opening);
  return true;
}

// What a file is, as `ls -l` shows it.
char KindOf(mode_t Mode) {
  switch (Mode & S_IFMT) {
    case S_IFREG: return '-';
    case S_IFLNK: return 'l';
    case S_IFIFO: return 'p';
    case S_IFSOCK: return 's';
    case S_IFCHR: return 'c';
    case S_IFBLK: return 'b';
    case S_IFDIR: return 'd';
  }
  return '?';
}

// The checksum of what stands at a name, as lstat saw it (Seen): a regular
// file's bytes, read through a handle that follows no link and never
// waits, or the path a symbolic link holds. False, with the reason in
// errno, when it cannot be read, or holds something else by now (EAGAIN).
bool ChecksumAt(const std::string& DiskPath, const struct stat& Seen, std::uint64_t& Checksum) {
  if (S_ISLNK(Seen.st_mode)) {
    std::string Link(static_cast<std::size_t>(Seen.st_size) + 1, '\0');
    const ssize_t Got = ::readlink(DiskPath.c_str(), Link.data(), Link.size());
    if (Got < 0) return false;
    if (Got != Seen.st_size) {
      errno = EAGAIN;
      return false;
    }
    Checksum = Checksum64(std::string_view(Link.data(), static_cast<std::size_t>(Got)));
    return true;
  }
  const int Handle = ::open(DiskPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Handle < 0) return false;
  struct stat Opened;
  int Error = 0;
  if (::fstat(Handle, &Opened) != 0) Error = errno;
  else if (!S_ISREG(Opened.st_mode) || !SameFile(Opened, Seen)) Error = EAGAIN;
  TChecksum64 Sum;
  char Buffer[65536];
  while (!Error) {
    const ssize_t Got = ::read(Handle, Buffer, sizeof Buffer);
    if (Got == 0) break;
    if (Got > 0) Sum.Add(std::string_view(Buffer, static_cast<std::size_t>(Got)));
    else if (errno != EINTR) Error = errno;
  }
  ::close(Handle);
  errno = Error;
  if (Error) return false;
  Checksum = Sum.Value();
  return true;
}

// What stands at a name, as a set keeps it (TKeptFileIdentity); Writer:
// the set's writer as the file system tells. None where nothing, or a
// folder, stands there (a file cannot take a folder's name). Seen receives
// what the look saw (none: nothing stood there).
std::optional<TKeptFileIdentity> Standing(const std::string& DiskPath, uid_t Writer,
                                          std::optional<struct stat>& Seen) {
  struct stat St;
  Seen.reset();
  if (::lstat(DiskPath.c_str(), &St) != 0) return std::nullopt;
  Seen = St;
  if (S_ISDIR(St.st_mode)) return std::nullopt;
  TKeptFileIdentity Standing{KindOf(St.st_mode), St.st_uid == Writer ? std::nullopt : std::optional(St.st_uid),
                             static_cast<unsigned long long>(St.st_size), {}};
  std::uint64_t Checksum;
  if ((S_ISREG(St.st_mode) || S_ISLNK(St.st_mode)) && ChecksumAt(DiskPath, St, Checksum)) Standing.Checksum = Checksum;
  return Standing;
}

enum class TMatch { Yes, No, Unknown };  // Unknown: it could not be read (errno says why)

// Whether what stands at a name, as lstat saw it (Seen), is File (Writer:
// the set's writer as the file system tells now): read only where its
// kind, owner and size are File's.
TMatch Holds(const std::string& DiskPath, const struct stat& Seen, const TKeptFileIdentity& File, uid_t Writer) {
  if (KindOf(Seen.st_mode) != File.Kind || Seen.st_uid != File.Owner.value_or(Writer) ||
      static_cast<unsigned long long>(Seen.st_size) != File.Size)
    return TMatch::No;
  if (!File.Checksum) return TMatch::Yes;
  std::uint64_t Checksum;
  if (!ChecksumAt(DiskPath, Seen, Checksum)) return TMatch::Unknown;
  return Checksum == *File.Checksum ? TMatch::Yes : TMatch::No;
}

// Whether what stands at a name is still what a look saw (Seen; none:
// nothing stood there): the same file, not written since. Looked at right
// before the step that acts on it, so that a file written at the name
// meanwhile is never taken for it.
bool Unchanged(const std::string& DiskPath, const std::optional<struct stat>& Seen) {
  struct stat St;
  if (::lstat(DiskPath.c_str(), &St) != 0) return !Seen && (errno == ENOENT || errno == ENOTDIR);
  auto Same = [](const struct timespec& A, const struct timespec& B) {
    return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec;
  };
  return Seen && SameFile(St, *Seen) && St.st_mode == Seen->st_mode && St.st_uid == Seen->st_uid &&
         St.st_size == Seen->st_size && Same(St.st_mtim, Seen->st_mtim) && Same(St.st_ctim, Seen->st_ctim);
}

// Renames From to To only while nothing stands at To: a file that came
// there meanwhile stays (EEXIST). Where the file system cannot tell the
// rename so, nothing stood at To at a look right before.
bool RenameNoReplace(const std::string& From, const std::string& To) {
  if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  struct stat St;
  if (::lstat(To.c_str(), &St) == 0) {
    errno = EEXIST;
    return false;
  }
  return errno == ENOENT && ::rename(From.c_str(), To.c_str()) == 0;
}

// A line of the program's log (its error output).
void Log(const std::string& Line) { std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, Line.c_str()); }

// --- Sets left half done ------------------------------------------------------------------

std::mutex& LeftLock() {
  static std::mutex Lock;
  return Lock;
}

std::function<void(const TSetLeft&)>& LeftHandler() {
  static std::function<void(const TSetLeft&)> Handler;
  return Handler;
}

// What this process has told: a set's record with why it was left (the
// system's reason where it failed, else the reason's negative).
std::set<std::pair<std::string, int>>& ToldSets() {
  static std::set<std::pair<std::string, int>> Sets;
  return Sets;
}

std::pair<std::string, int> Telling(const std::string& Record, TSetLeft::TWhy Why, int Error) {
  return {Record, Why == TSetLeft::Failed ? Error : -static_cast<int>(Why) - 1};
}

// Whether this process has told that a set was left for that reason: a
// record held is waited for once.
bool Told(const std::string& Record, TSetLeft::TWhy Why) {
  std::lock_guard Guard(LeftLock());
  return ToldSets().contains(Telling(Record, Why, 0));
}

std::string LeftReason(const TSetLeft& Left) {
  switch (Left.Why) {
    case TSetLeft::OtherForm: return "its record is in another version's form";
    case TSetLeft::Damaged: return "its record is damaged";
    case TSetLeft::Held: return "another process holds its record";
    case TSetLeft::Failed: break;
  }
  return SysErrorMessage(Left.Error);
}

// Leaves a set half done as it stands: the log says so, and the user is
// told (SetFileSetLeftHandler), once in this process for each record and
// reason. Keeps errno.
void Leave(const std::string& Record, TSetLeft::TWhy Why, int Error, std::vector<std::string> Files) {
  const int Kept = errno;
  TSetLeft Left{Record, std::move(Files), Why, Error};
  std::function<void(const TSetLeft&)> Handler;
  {
    std::lock_guard Guard(LeftLock());
    if (!ToldSets().insert(Telling(Record, Why, Error)).second) {
      errno = Kept;
      return;
    }
    Handler = LeftHandler();
  }
  std::string Names;
  for (const std::string& File : Left.Files) Names += (Names.empty() ? "" : ", ") + File;
  Log("A set of files cut short is left half done (" + LeftReason(Left) + "): " + Record +
      (Names.empty() ? std::string() : "; its files: " + Names));
  if (Handler) Handler(Left);
  errno = Kept;
}

// --- Putting a set back ------------------------------------------------------------------

enum class TPutBack { Done, Waits, Failed };

// Puts the earlier file, kept at F.Kept, back over the set's own file at
// F.Target, as a look saw it there (Seen): the names are exchanged where
// the file system can, and the set's file goes from the kept name. A file
// written at the name since the look stays, and the kept file goes, as for
// any file written at a name of the set since. Where names cannot be
// exchanged, the look at the name comes again right before the rename.
bool ReplaceSetsOwn(const TFileSetEntry& F, const struct stat& Seen, const struct stat& Kept) {
  if (::renameat2(AT_FDCWD, F.Kept.c_str(), AT_FDCWD, F.Target.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    if (Unchanged(F.Target, Seen)) return ::rename(F.Kept.c_str(), F.Target.c_str()) == 0;
    return RemoveName(F.Kept);
  }
  struct stat Now;
  if (::lstat(F.Kept.c_str(), &Now) != 0) return errno == ENOENT;
  if (SameFile(Now, Seen)) return RemoveName(F.Kept);
  // A file written at the name between the look and the exchange: it
  // takes its name back, and the earlier file goes.
  if (::renameat2(AT_FDCWD, F.Kept.c_str(), AT_FDCWD, F.Target.c_str(), RENAME_EXCHANGE) != 0) return false;
  if (::lstat(F.Kept.c_str(), &Now) == 0 && SameFile(Now, Kept)) return RemoveName(F.Kept);
  Log(F.Kept + " holds a file written at " + F.Target + " while a set of files cut short was put back: it stays");
  return true;
}

// Puts back one file of a set (Owner: the set's writer). A kept name that
// is but a second name of what stands at the file's name (the earlier
// file, linked, not yet followed by the new file, and perhaps written in
// place since) goes. The earlier file, kept, comes back into an empty name
// or over the set's own file; where the name holds anything else, it needs
// its kept name no more: a file put at the name since, by anyone, stays.
// Whatever else stands at the kept name (not the earlier file, by its
// kind, owner and bytes) is left as it stands, and so is the file's name,
// as the log says. A file that stood nowhere before the set goes while the
// name holds the set's own file. Then the temporary goes. What needs
// reading is read first; each step then looks at its name right before it
// acts (Unchanged, RenameNoReplace, ReplaceSetsOwn), so that a file
// written at the name meanwhile is never replaced or removed. Looks at
// what stands there now, so that it can be done again after a kill. Fails,
// with the reason in errno, where what stands at a name cannot be read to
// be told (a file that this user may not read): the set is left for one
// who can.
TPutBack PutBackFile(const TFileSetEntry& F, uid_t Owner) {
  auto CannotTell = [](const std::string& Path) {
    const int Error = errno;
    Log("Cannot read " + Path + " to tell whether a set of files cut short put it there: " +
        SysErrorMessage(Error));
    errno = Error;
    return TPutBack::Failed;
  };
  struct stat Target, Kept;
  const bool Stands = ::lstat(F.Target.c_str(), &Target) == 0;
  if (!Stands && errno != ENOENT && errno != ENOTDIR) return TPutBack::Failed;
  const TMatch SetsOwn =
      Stands ? Holds(F.Target, Target, {'-', {}, F.New.Size, F.New.Checksum}, Owner) : TMatch::No;
  if (SetsOwn == TMatch::Unknown) return CannotTell(F.Target);
  TMatch KeptHere = TMatch::No;
  if (::lstat(F.Kept.c_str(), &Kept) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return TPutBack::Failed;
  } else if (Stands && SameFile(Target, Kept)) {
    Step();
    if (!RemoveName(F.Kept)) return TPutBack::Failed;
  } else {
    KeptHere = F.Earlier ? Holds(F.Kept, Kept, *F.Earlier, Owner) : TMatch::No;
    if (KeptHere == TMatch::Unknown) return CannotTell(F.Kept);
    if (KeptHere == TMatch::No)
      Log(F.Kept + " is not the file that a set of files cut short kept there: it stays as it stands" +
          (F.Earlier ? ", and " + F.Target + " keeps what it holds" : std::string()));
  }
  if (KeptHere == TMatch::Yes) {
    Step();
    if (!Stands) {
      if (!RenameNoReplace(F.Kept, F.Target) && (errno != EEXIST || !RemoveName(F.Kept))) return TPutBack::Failed;
    } else if (SetsOwn == TMatch::Yes) {
      if (!ReplaceSetsOwn(F, Target, Kept)) return TPutBack::Failed;
    } else if (!RemoveName(F.Kept)) {
      return TPutBack::Failed;
    }
  } else if (!F.Earlier && SetsOwn == TMatch::Yes) {
    Step();
    if (Unchanged(F.Target, Target) && !RemoveName(F.Target)) return TPutBack::Failed;
  }
  struct stat Temporary;
  if (::lstat(F.Temporary.c_str(), &Temporary) == 0 && S_ISREG(Temporary.st_mode)) {
    Step();
    if (!RemoveName(F.Temporary)) return TPutBack::Failed;
  }
  return TPutBack::Done;
}

// Puts back what the set's writer did, the last file first; the record at
// RecordPath, and then the references, go once it is all back. Owner: the
// writer as the file system tells (the record's owner). While a folder of
// the set is away (ENOENT), the set waits, recorded, to be put back whole
// (Waits and Failed: with the reason in errno).
TPutBack PutBack(const TSetRecord& Record, const std::string& RecordPath, uid_t Owner) {
  for (const TSetFolder& Folder : Record.Folders)
    if (FolderAway(Folder)) {
      errno = ENOENT;
      return TPutBack::Waits;
    }
  for (std::size_t i = Record.Files.size(); i-- > 0;)
    if (const TPutBack Put = PutBackFile(Record.Files[i], Owner); Put != TPutBack::Done) return Put;
  if (!SyncTargetFolders(Record.Files)) return TPutBack::Failed;
  Step();
  if (!RemoveName(RecordPath) || !SyncFolder(FolderOfDiskPath(RecordPath))) return TPutBack::Failed;
  // A reference left now names no record: whoever finds it removes it.
  for (const std::string& Reference : Record.References) {
    Step();
    RemoveName(Reference);
  }
  return TPutBack::Done;
}

// The files of a record, for telling the user of it.
std::vector<std::string> FilesOf(const TSetRecord& Record) {
  std::vector<std::string> Files;
  for (const TFileSetEntry& F : Record.Files)
    if (std::find(Files.begin(), Files.end(), F.Target) == Files.end()) Files.push_back(F.Target);
  return Files;
}

// How long a save waits for another process putting a set back in its
// folder: putting back takes a moment, even on a slow share.
constexpr std::chrono::seconds PutBackLockWait(5);

constexpr std::size_t RecordLimit = 16 << 20;

// Puts back the set whose record is at RecordPath, its writer (Mark) having
// ended. One process at a time does (a lock on the record); the next finds
// it gone. A record that does not read as its writer's is left as it
// stands, and with it its writer's kept files (RestoreDeadWritersFileSets):
// what it would put back cannot be known, and the earlier files are not
// lost. A record that cannot be read, one whose lock another holds longer
// than a put-back takes (one stopped, or anyone who may read the record),
// and a set that cannot be put back now, are left as they stand and told
// (Leave). False, with the reason in errno, when the set is left so.
bool RestoreRecord(const std::string& RecordPath, const std::string& Mark) {
  int Handle = -1;
  if (!OpenMarkedFile(RecordPath, Handle)) {
    Leave(RecordPath, TSetLeft::Failed, errno, {});
    return false;
  }
  if (Handle < 0) return true;
  struct stat Opened, Named;
  std::string Text;
  TSetRecord Record;
  std::optional<TSetLeft::TWhy> Left;
  int Error = 0;
  if (!ReadHandle(Handle, Text, RecordLimit)) {
    Left = errno == EFBIG ? TSetLeft::Damaged : TSetLeft::Failed;
    Error = errno;
  } else if (!ParseRecord(Text, Mark, Record)) {
    Left = WhyUnread(Text) == TUnreadRecord::OtherForm ? TSetLeft::OtherForm : TSetLeft::Damaged;
  } else if (LockWithin(Handle, Told(RecordPath, TSetLeft::Held) ? std::chrono::seconds(0) : PutBackLockWait) ==
             EWOULDBLOCK) {
    // Where the file system has no locks, it goes without.
    Left = TSetLeft::Held;
    Error = ERROR_PUT_BACK_HELD;
  } else if (::fstat(Handle, &Opened) != 0) {
    Left = TSetLeft::Failed;
    Error = errno;
  } else if (Opened.st_nlink == 0 || ::lstat(RecordPath.c_str(), &Named) != 0 || !SameFile(Opened, Named)) {
    // Put back meanwhile by another process.
  } else if (PutBack(Record, RecordPath, Opened.st_uid) == TPutBack::Failed) {
    Left = TSetLeft::Failed;
    Error = errno;
  }
  ::close(Handle);
  if (!Left) return true;
  Leave(RecordPath, *Left, Error, Record.Files.empty() ? FilesNamed(Text) : FilesOf(Record));
  errno = Error ? Error : EBADMSG;
  return false;
}

// Reads the reference at Path of the set Mark, whose writer has ended, and
// puts back the set whose record it names (RestoreRecord). Reference
// receives the record and the set's folders (Record empty: none to follow,
// and the reference is left as it stands). False, with the reason in
// errno, when the reference cannot be read or the set is left.
bool RestoreReferencedSet(const std::string& Path, const std::string& Mark, TSetReference& Reference) {
  Reference = {};
  int Handle = -1;
  if (!OpenMarkedFile(Path, Handle)) return false;
  if (Handle < 0) return true;
  std::string Text;
  const bool Read = ReadHandle(Handle, Text, RecordLimit) || errno == EFBIG;
  const int Error = errno;
  ::close(Handle);
  errno = Error;
  if (!Read) return false;
  if (!ParseReference(Text, Mark, Reference)) Reference = {};
  return Reference.Record.empty() || RestoreRecord(Reference.Record, Mark);
}

// Whether the set that a reference names is over: its record gone from its
// folder, which is there. False where the reference names no record.
bool SetOver(const TSetReference& Reference) {
  struct stat St;
  return !Reference.Record.empty() && ::lstat(Reference.Record.c_str(), &St) != 0 && errno == ENOENT &&
         !FolderAway(Reference.Folders.front());
}

// The names in a folder that are Prefix and a mark of a writer that has
// ended, with the mark.
std::vector<std::pair<std::string, std::string>> DeadWritersNames(const std::string& DiskFolder,
                                                                   const std::vector<std::string>& Names,
                                                                   std::string_view Prefix) {
  std::vector<std::pair<std::string, std::string>> Found;
  for (const std::string& Name : Names) {
    const TWriter Writer = WriterOfName(Name, Prefix);
    const std::string Mark = Name.substr(std::min(Name.size(), Prefix.size()));
    if (Writer && WriterEnded(Writer, Mark)) Found.emplace_back(JoinDiskPath(DiskFolder, Name), Mark);
  }
  return Found;
}

// Removes what writers which have ended left among a folder's names that
// serves no one once they have: the temporaries of records and references
// (WriteDurably), and the temporaries of files whose names are long
// (TemporaryPath), whichever file they were for. True when there were any.
bool RemoveDeadTemporariesInFolder(const std::string& DiskFolder, const std::vector<std::string>& Names) {
  bool Found = false;
  for (const std::string& Name : Names) {
    TWriter Writer = WriterOfName(Name, TemporaryMark);
    if (!Writer && (Name.starts_with(SetRecordMark) || Name.starts_with(SetReferenceMark)))
      if (const std::size_t At = Name.find(TemporaryMark, TemporaryMark.size()); At != std::string::npos)
        Writer = WriterOfName(std::string_view(Name).substr(At), TemporaryMark);
    const std::string Path = JoinDiskPath(DiskFolder, Name);
    struct stat St;
    if (!Writer || WriterRuns(Writer) || ::lstat(Path.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) continue;
    RemoveName(Path);
    Found = true;
  }
  return Found;
}

bool ListFolder(const std::string& DiskFolder, std::vector<std::string>& Names) {
  DIR* Folder = ::opendir(DiskFolder.c_str());
  if (!Folder) return false;
  while (const dirent* Entry = ::readdir(Folder)) Names.emplace_back(Entry->d_name);
  ::closedir(Folder);
  return true;
}

// Whether a kept file (Kept) whose set is over goes: while a file stands
// at its name (Target: none where the folder holds no name that it tells),
// never before, and only while the kept name holds a regular file that is
// what the name tells it keeps (its owner, the writer's being as the disk
// shows the file at Target, the set's new file unless someone wrote there
// since; its size and its bytes), or is but a second name of the file at
// Target (PutBackFile). Anything else there stays: a putting back left it
// as not the set's, or someone put it there since; and so does what cannot
// be read to be told. A name of a version before kept names told what they
// keep goes as such versions remove it: as a regular file. No putting back
// of this version leaves anything at such a name, as it acts on none of
// those versions' records.
bool KeptFileOver(const std::string& Kept, const std::optional<std::string>& Target, const TKeptName& Name) {
  struct stat K, T;
  if (!Target || ::lstat(Target->c_str(), &T) != 0 || ::lstat(Kept.c_str(), &K) != 0 || !S_ISREG(K.st_mode))
    return false;
  if (!Name.Tells || SameFile(K, T)) return true;
  return Name.Regular && Holds(Kept, K, *Name.Regular, T.st_uid) == TMatch::Yes;
}

// The file that a kept name keeps, among a folder's names: none where no
// name there is the one it tells.
std::optional<std::string> KeptFor(const std::string& DiskFolder, const std::vector<std::string>& Names,
                                   const TKeptName& Kept) {
  if (!Kept.TargetHash) return JoinDiskPath(DiskFolder, Kept.Target);
  for (const std::string& Name : Names)
    if (Kept.Keeps(Name)) return JoinDiskPath(DiskFolder, Name);
  return std::nullopt;
}
// --- Putting a set in place ---------------------------------------------------------------

// Where a set's record and its references go: the record beside the first
// file, a reference beside the first file of each other folder, and one in
// the user's list where that can be made; and what the set's look at each
// file's name saw there (Seen; none: nothing stood there, or the name is
// taken by an earlier file of the set).
struct TPlaces {
  std::string Record;
  std::vector<std::pair<std::string, std::size_t>> Beside;  // a reference, and the first file of its folder
  std::string List, Listed;                                 // the user's list, and the reference there
  std::vector<std::string> References;                      // Beside's, then Listed
  std::vector<TSetFolder> Folders;                          // the set's, the record's first
  uid_t Owner = ::geteuid();                                // the record's, as the file system tells
  std::vector<std::optional<struct stat>> Seen;
  std::vector<bool> Looked;                                 // whether the set has looked at the name
};

// Whether a name fits the name limit of the folder of Path.
bool Fits(const std::string& Path, std::size_t Limit) { return NameOfDiskPath(Path).size() <= Limit; }

// Tells what stands at a file's name (the writer: as the file system of
// the name tells), and gives it the name under which that is kept (free
// now; only this process makes names of its marks). A name that an
// earlier file of the set takes keeps that file, as its temporary is now,
// until the set looks at it there (Looked).
void LookAt(std::vector<TFileSetEntry>& Files, std::size_t i, TPlaces& Places) {
  TFileSetEntry& F = Files[i];
  struct stat St;
  if (Places.Looked[i]) {
    F.Earlier = Standing(F.Target, ::lstat(F.Temporary.c_str(), &St) == 0 ? St.st_uid : ::geteuid(), Places.Seen[i]);
  } else {
    std::size_t Before = i;
    while (Files[Before - 1].Target != F.Target) --Before;
    const TFileSetEntry& Taken = Files[Before - 1];
    F.Earlier = TKeptFileIdentity{'-', {}, Taken.New.Size, Taken.New.Checksum};
  }
  const std::size_t Limit = DerivedNameLimit(FolderOfDiskPath(F.Target));
  do F.Kept = KeptPath(F.Target, NewWriterMark(), F.Earlier, Limit);
  while (::lstat(F.Kept.c_str(), &St) == 0);
}

// Looks at what stood at each file's name before, and finds the places of
// the set Mark's record. False, with ENAMETOOLONG and Failed the file, when
// a name the set needs does not fit its folder: nothing is written then.
bool PlanSet(std::vector<TFileSetEntry>& Files, const std::string& Mark, TPlaces& Places, std::size_t& Failed) {
  Places.Seen.assign(Files.size(), std::nullopt);
  Places.Looked.assign(Files.size(), true);
  for (std::size_t i = 0; i < Files.size(); ++i) {
    for (std::size_t Before = 0; Before < i; ++Before)
      if (Files[Before].Target == Files[i].Target) Places.Looked[i] = false;
    LookAt(Files, i, Places);
  }
  Places.Record = JoinDiskPath(FolderOfDiskPath(Files[0].Target), std::string(SetRecordMark) + Mark);
  for (std::size_t i = 0; i < Files.size(); ++i) {
    const std::string Folder = FolderOfDiskPath(Files[i].Target);
    auto Known = [&](const TSetFolder& F) { return F.Path == Folder; };
    if (std::any_of(Places.Folders.begin(), Places.Folders.end(), Known)) continue;
    Places.Folders.push_back({Folder, MountFolderOf(Folder)});
    if (i == 0) continue;
    Places.Beside.emplace_back(JoinDiskPath(Folder, std::string(SetReferenceMark) + Mark), i);
    Places.References.push_back(Places.Beside.back().first);
  }
  // A record or reference is written under a temporary of its own name.
  const std::size_t Longest = SetReferenceMark.size() + Mark.size() + TemporaryMark.size() + Mark.size();
  for (std::size_t i = 0; i < Files.size(); ++i) {
    const std::size_t Limit = DerivedNameLimit(FolderOfDiskPath(Files[i].Target));
    if (!Fits(Files[i].Kept, Limit) || Longest > Limit) {
      Failed = i;
      errno = ENAMETOOLONG;
      return false;
    }
  }
  Places.List = FileSetListFolder();
  if (MakePrivateDiskFolder(Places.List) && Longest <= DerivedNameLimit(Places.List)) {
    Places.Listed = JoinDiskPath(Places.List, std::string(SetReferenceMark) + Mark);
    Places.References.push_back(Places.Listed);
  }
  return true;
}

std::string RecordOf(const std::vector<TFileSetEntry>& Files, const TPlaces& Places) {
  return RecordText(TSetRecord{Files, Places.Folders, Places.References});
}

// Puts the record and its references on the disk, flushed with their
// folders; a reference that cannot go into the user's list is left out.
// False, with the reason in errno and Failed the first file of the folder
// where it failed, when one cannot be.
bool WriteRecord(const std::vector<TFileSetEntry>& Files, TPlaces& Places, std::size_t& Failed) {
  Failed = 0;
  Step();
  if (!WriteDurably(Places.Record, RecordOf(Files, Places), &Places.Owner)) return false;
  const std::string Pointer = ReferenceText(TSetReference{Places.Record, Places.Folders});
  for (const auto& [Reference, First] : Places.Beside) {
    Step();
    Failed = First;
    if (!WriteDurably(Reference, Pointer)) return false;
  }
  if (!Places.Listed.empty()) {
    Step();
    if (!WriteDurably(Places.Listed, Pointer) || !SyncFolder(Places.List)) RemoveName(Places.Listed);
  }
  std::vector<std::string> Written{Places.Record};
  for (const auto& [Reference, First] : Places.Beside) Written.push_back(Reference);
  std::size_t Unsynced = 0;
  if (SyncFolders(Written, &Unsynced)) return true;
  Failed = Unsynced == 0 ? 0 : Places.Beside[Unsynced - 1].second;
  return false;
}

// Gives the earlier file at a file's name its kept name: a second name
// where hard links can be had; elsewhere, and for another user's file, it
// moves aside. Where a folder stands, nothing is kept (the file cannot
// take the name anyway). Right before, the name is looked at again: where
// another program has written there since the set looked (Seen), the set
// looks again and its record is written anew, so that what is kept is
// always what the record tells, and a kill leaves nothing hidden.
bool KeepEarlier(std::vector<TFileSetEntry>& Files, std::size_t i, TPlaces& Places) {
  TFileSetEntry& F = Files[i];
  for (int Looks = 0;; ++Looks) {
    if (!Unchanged(F.Target, Places.Seen[i])) {
      if (Looks == 3) {
        errno = EAGAIN;
        return false;
      }
      LookAt(Files, i, Places);
      if (!WriteDurably(Places.Record, RecordOf(Files, Places)) || !SyncFolder(FolderOfDiskPath(Places.Record)))
        return false;
      continue;
    }
    if (::link(F.Target.c_str(), F.Kept.c_str()) == 0 || errno == ENOENT) return true;
    if (errno == EEXIST) return false;
    struct stat St;
    if (::lstat(F.Target.c_str(), &St) != 0) return errno == ENOENT;
    if (S_ISDIR(St.st_mode)) return true;
    if (!Unchanged(F.Target, Places.Seen[i])) continue;
    return ::rename(F.Target.c_str(), F.Kept.c_str()) == 0;
  }
}

// Puts each file in place, in order: its earlier file gets its kept name
// first. False, with the reason in errno and Failed the file, when one
// cannot take its name or its folder cannot be flushed.
bool PutInPlace(std::vector<TFileSetEntry>& Files, TPlaces& Places, std::size_t& Failed) {
  for (std::size_t i = 0; i < Files.size(); ++i) {
    Failed = i;
    Step();
    if (!KeepEarlier(Files, i, Places)) return false;
    Step();
    if (::rename(Files[i].Temporary.c_str(), Files[i].Target.c_str()) != 0) return false;
    // A later file of the same name keeps this one: as it stands now.
    for (std::size_t Later = i + 1; Later < Files.size(); ++Later) {
      if (Files[Later].Target != Files[i].Target) continue;
      struct stat St;
      if (::lstat(Files[i].Target.c_str(), &St) == 0) Places.Seen[Later] = St;
      Places.Looked[Later] = true;
      break;
    }
  }
  return SyncTargetFolders(Files, &Failed);
}

// The set is the new one once its record is gone. Then the kept files go,
// and the references, the one in the user's list last: while anything of
// the set is left, the program's start finds it there.
bool Finish(const std::vector<TFileSetEntry>& Files, const TPlaces& Places, std::size_t& Failed) {
  Failed = 0;
  Step();
  if (!RemoveName(Places.Record) || !SyncFolder(FolderOfDiskPath(Places.Record))) return false;
  for (const TFileSetEntry& F : Files) {
    struct stat St;
    if (::lstat(F.Kept.c_str(), &St) != 0) continue;
    Step();
    RemoveName(F.Kept);
  }
  for (const std::string& Reference : Places.References) {
    Step();
    RemoveName(Reference);
  }
  return true;
}

// Puts back a set that could not go in place whole: 0 once it is all back,
// else why it waits or failed (ENOENT while a folder of it is away).
int PutBackUnfinished(const TSetRecord& Record, const std::string& RecordPath, uid_t Owner) {
  return PutBack(Record, RecordPath, Owner) == TPutBack::Done ? 0 : errno;
}

}  // namespace

// --- TAtomicDiskFileSet ------------------------------------------------------------------

TAtomicDiskFileSet::~TAtomicDiskFileSet() { Clear(); }

void TAtomicDiskFileSet::Clear() {
  const int Error = errno;
  for (const TFileSetEntry& F : FFiles) ::unlink(F.Temporary.c_str());
  FFiles.clear();
  errno = Error;
}

bool TAtomicDiskFileSet::Add(const std::string& DiskPath, std::string_view Data) {
  TAtomicDiskFile File(AbsoluteDiskPath(DiskPath), FSharedMode);
  if (!File.Create() || !File.Write(Data)) return false;
  TFileSetEntry F;
  F.Target = File.DiskPath();
  F.Temporary = File.TakeTemporary();
  F.New = {Data.size(), Checksum64(Data)};
  FFiles.push_back(std::move(F));
  return true;
}

bool TAtomicDiskFileSet::Commit() {
  FFailedFile = 0;
  FPutBackError = 0;
  if (FFiles.empty()) return true;
  const std::string Mark = NewWriterMark();
  const TCommitting Registered(Mark);
  TPlaces Places;
  std::size_t Failed = 0;
  if (!PlanSet(FFiles, Mark, Places, Failed)) {
    const int Error = errno;
    FFailedFile = Failed;
    Clear();
    errno = Error;
    return false;
  }
  if (WriteRecord(FFiles, Places, Failed) && PutInPlace(FFiles, Places, Failed) && Finish(FFiles, Places, Failed)) {
    FFiles.clear();
    return true;
  }
  const int Error = errno;
  FFailedFile = Failed;
  FPutBackError = PutBackUnfinished(TSetRecord{FFiles, Places.Folders, Places.References}, Places.Record, Places.Owner);
  Clear();
  errno = Error;
  return false;
}

// --- Tidying -------------------------------------------------------------------------------

bool RestoreDeadWritersFileSets(const std::string& DiskFolder, std::vector<std::string>* NamesAfter) {
  std::vector<std::string> Names;
  if (!ListFolder(DiskFolder, Names)) return true;  // nothing can be tidied here; a save meets the reason itself
  bool Restored = true;
  int Error = 0;
  auto Failed = [&] {
    Restored = false;
    Error = errno;
  };
  const auto Records = DeadWritersNames(DiskFolder, Names, SetRecordMark),
             References = DeadWritersNames(DiskFolder, Names, SetReferenceMark);
  for (const auto& [Record, Mark] : Records)
    if (!RestoreRecord(Record, Mark)) Failed();
  for (const auto& [Path, Mark] : References) {
    TSetReference Reference;
    if (!RestoreReferencedSet(Path, Mark, Reference)) {
      Failed();
      continue;
    }
    // The record gone, its set is over; while its folder cannot be seen (a
    // disk not mounted now) the reference keeps the kept files here.
    if (SetOver(Reference)) RemoveName(Path);
  }
  const bool Temporaries = RemoveDeadTemporariesInFolder(DiskFolder, Names);
  // Kept files of ended writers without a record or reference here: their
  // sets are over, and they go when their name holds a file (KeptFileOver).
  std::vector<std::string> Now;
  if (Records.empty() && References.empty() && !Temporaries) Now = std::move(Names);
  else ListFolder(DiskFolder, Now);
  std::set<TWriter> Open;
  for (const std::string& Name : Now)
    for (const std::string_view Prefix : {SetRecordMark, SetReferenceMark})
      if (TWriter Writer = WriterOfName(Name, Prefix)) Open.insert(std::move(Writer));
  for (const std::string& Name : Now) {
    if (Name.find(KeptMark) == std::string::npos) continue;
    const TKeptName Kept = ReadKeptName(Name);
    if (!Kept.Writer || Open.contains(Kept.Writer) || WriterRuns(Kept.Writer)) continue;
    const std::string Path = JoinDiskPath(DiskFolder, Name);
    if (KeptFileOver(Path, KeptFor(DiskFolder, Now, Kept), Kept)) RemoveName(Path);
  }
  if (NamesAfter) *NamesAfter = std::move(Now);
  errno = Error;
  return Restored;
}

bool RestoreFileSetsOfDeadWriters() {
  const std::string List = FileSetListFolder();
  std::vector<std::string> Names;
  if (!ListFolder(List, Names)) return true;  // no list: no set was listed
  RemoveDeadTemporariesInFolder(List, Names);
  bool Restored = true;
  int Error = 0;
  auto Failed = [&] {
    Restored = false;
    Error = errno;
  };
  for (const auto& [Path, Mark] : DeadWritersNames(List, Names, SetReferenceMark)) {
    // A record that cannot be reached now (its disk not mounted) waits with
    // its reference here.
    TSetReference Reference;
    if (!RestoreReferencedSet(Path, Mark, Reference)) {
      Failed();
      continue;
    }
    if (!SetOver(Reference)) continue;
    // What the set's writer left beside its files goes with the next save
    // in their folders; a past period's folder may see none for long, so
    // the start tidies them now. A folder away keeps the reference.
    bool Tidied = true;
    for (const TSetFolder& Folder : Reference.Folders) {
      if (FolderAway(Folder)) {
        Tidied = false;
      } else if (!RestoreDeadWritersFileSets(Folder.Path)) {
        Tidied = false;
        Failed();
      }
    }
    if (Tidied) RemoveName(Path);
  }
  errno = Error;
  return Restored;
}

std::string FileSetListFolder() { return JoinDiskPath(UserStateFolder(), "Vornel/file-sets"); }

std::function<void()> SetFileSetStepHook(std::function<void()> Hook) {
  return std::exchange(StepHook(), std::move(Hook));
}

std::function<void(const TSetLeft&)> SetFileSetLeftHandler(std::function<void(const TSetLeft&)> Handler) {
  std::lock_guard Guard(LeftLock());
  return std::exchange(LeftHandler(), std::move(Handler));
}

}  // namespace vx
