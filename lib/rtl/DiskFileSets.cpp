#include "rtl/DiskFileSets.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

// The lock that a writer holds on its set's record while it puts the set
// in place, from the moment the record takes its name until the commit
// ends, however it ends (the kernel lets it go when the writer dies): it
// tells a writer of the same names that this one is at work (AwaitWriters).
// A record written anew is locked before it takes its name, so that the
// name always holds a locked record.
class THeldRecord {
 public:
  THeldRecord() = default;
  ~THeldRecord() { Release(); }
  THeldRecord(const THeldRecord&) = delete;
  THeldRecord& operator=(const THeldRecord&) = delete;

  // Holds the lock of the open record Handle (-1: none), and lets go of
  // the one held before.
  void Take(int Handle) {
    Release();
    FHandle = Handle;
  }
  void Release() {
    if (FHandle >= 0) ::close(FHandle);
    FHandle = -1;
  }

 private:
  int FHandle = -1;
};

// Writes a new small file whole: under a temporary name of its own
// (WriterMarks.h), flushed, and then under its name, so that a record or
// reference under its name is always whole as its writer wrote it. Readable
// by every user who may put the set back, whatever the umask. Owner: the
// file's owner as the file system tells. Held, when given, takes the file
// locked (THeldRecord); where the file system has no locks, it goes
// without. False, with the reason in errno, when it cannot be written;
// nothing is left then. The folder is flushed by the caller.
bool WriteDurably(const std::string& DiskPath, const std::string& Text, uid_t* Owner = nullptr,
                  THeldRecord* Held = nullptr) {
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
  const bool Locked = !Error && Held && ::flock(Handle, LOCK_EX | LOCK_NB) == 0;
  if (!Error && ::rename(Temporary.c_str(), DiskPath.c_str()) != 0) Error = errno;
  if (Locked && !Error) Held->Take(Handle);
  else if (::close(Handle) != 0 && !Error) Error = errno;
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
// only a regular file, never through a symbolic link, and never in a way
// that can wait (a FIFO or a device at the name is not opened at all).
// Handle -1 and true where the name holds nothing, or nothing that is a
// record: that is left as it stands. False, with the reason in errno, when
// it cannot be opened now, or this user may not read it (EACCES): that is
// left as it stands too, and told.
bool OpenMarkedFile(const std::string& DiskPath, int& Handle) {
  Handle = -1;
  struct stat Named, Opened;
  if (::lstat(DiskPath.c_str(), &Named) != 0) return errno == ENOENT || errno == ENOTDIR;
  if (!S_ISREG(Named.st_mode)) return true;
  const int Opening = ::open(DiskPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Opening < 0) return errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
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
    case TSetLeft::EarlierLost: return "the earlier file of one of its names is gone or changed";
    case TSetLeft::KeptBeside: return "it is put back, but a file saved meanwhile stands beside its name";
    case TSetLeft::Failed: break;
  }
  return SysErrorMessage(Left.Error);
}

// Leaves a set half done as it stands: the log says so, and the user is
// told (SetFileSetLeftHandler), once in this process for each record and
// reason. Keeps errno.
void Leave(const std::string& Record, TSetLeft::TWhy Why, int Error, std::vector<TSetLeftFile> Files) {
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
  for (const TSetLeftFile& File : Left.Files)
    Names += (Names.empty() ? "" : ", ") + File.File + (File.Kept.empty() ? "" : " (beside it: " + File.Kept + ")");
  Log((Why == TSetLeft::KeptBeside ? "A set of files cut short " : "A set of files cut short is left half done ") +
      std::string("(") + LeftReason(Left) + "): " + Record + (Names.empty() ? std::string() : "; its files: " + Names));
  if (Handler) Handler(Left);
  errno = Kept;
}

// Each file that a set names, once, with where its earlier file stands
// now: at the kept name of the first entry of its name, where anything
// stands there.
std::vector<TSetLeftFile> FilesLeft(const std::vector<TNamedFile>& Named) {
  std::vector<TSetLeftFile> Files;
  for (const TNamedFile& F : Named) {
    auto Known = [&](const TSetLeftFile& Left) { return Left.File == F.File; };
    if (std::any_of(Files.begin(), Files.end(), Known)) continue;
    struct stat St;
    Files.push_back({F.File, !F.Kept.empty() && ::lstat(F.Kept.c_str(), &St) == 0 ? F.Kept : std::string()});
  }
  return Files;
}

std::vector<TSetLeftFile> FilesLeft(const TSetRecord& Record) {
  std::vector<TNamedFile> Named;
  for (const TFileSetEntry& F : Record.Files) Named.push_back({F.Target, F.Kept});
  return FilesLeft(Named);
}

// --- Putting a set back ------------------------------------------------------------------
//
// A set whose writer ended midway is put back file by file, the last first,
// by what its names hold (TLook) and these rules:
//  P1. A set goes back whole or not at all: every file of it is looked at
//      before anything is done (CanPutBack), and where one cannot go back
//      (its earlier file gone or changed, or a name that cannot be read to
//      be told), the set is left as it stands, and told.
//  P2. A name is acted on only while it holds what the look saw there:
//      looked at again right before the step, or exchanged with the kept
//      name and what came out looked at after. A file written at a name
//      since the set's writer put its file there stays, and the kept
//      earlier file of that name goes.
//  P3. A file is the set's own only while it is unchanged as the look saw
//      it: the same file, size and times where it stayed at its name, and
//      its bytes the set's wherever it is (a save in place keeps the inode
//      number, a freed inode number is handed out again, and a rename on a
//      FAT stick moves the times). What an exchange or a move takes out of
//      a name that is not the set's own goes back to its name; where it
//      cannot, it stays beside at the kept name, and the user is told.
//
//   at the name     at the kept name       step (TPutBackStep)
//   the set's own   the earlier file       Exchange: the earlier back, the set's own goes
//   the set's own   nothing, and nothing   Clear: the set's own moves to the kept name, goes
//                   stood there before
//   nothing         the earlier file       Return: the earlier back
//   the earlier     a second name of it    DropSecondName
//   anything else   the earlier file, or   DropKept: a later save stays; an exchange or a
//                   the set's own          move cut short
//   the earlier,    anything else          ReturnSave: what an exchange or a move cut
//   or nothing                             short took out of the name goes back
//   anything else   anything else          KeepBeside: it stays there, told
//   the set's own   anything but the       cannot go back (P1)
//                   earlier file (or, where
//                   nothing stood before,
//                   anything)
//   anything else   nothing                nothing to do (a name the user emptied stays so)
//
// A name that holds the earlier file where the set's own has the same bytes
// (the same data saved again) counts as holding the earlier file.

enum class TPutBack { Done, Waits, Failed, Left };  // Left: an earlier file cannot come back (P1)

// What stands at a file's name or its kept name (SecondName: at the kept
// name, a second name of the file at the name).
enum class TStands { Nothing, SecondName, Earlier, SetsOwn, Other };
enum class TPutBackStep { None, Exchange, Clear, Return, DropSecondName, DropKept, ReturnSave, KeepBeside, Cannot };

TPutBackStep StepFor(TStands Name, TStands Kept, bool StoodBefore) {
  if (Kept == TStands::SecondName) return TPutBackStep::DropSecondName;
  switch (Name) {
    case TStands::SetsOwn:
      if (StoodBefore) return Kept == TStands::Earlier ? TPutBackStep::Exchange : TPutBackStep::Cannot;
      return Kept == TStands::Nothing ? TPutBackStep::Clear : TPutBackStep::Cannot;
    case TStands::Nothing:
      switch (Kept) {
        case TStands::Earlier: return TPutBackStep::Return;
        case TStands::SetsOwn: return TPutBackStep::DropKept;
        case TStands::Other: return TPutBackStep::ReturnSave;
        default: return TPutBackStep::None;
      }
    case TStands::Earlier:
    case TStands::Other:
      switch (Kept) {
        case TStands::Earlier:
        case TStands::SetsOwn: return TPutBackStep::DropKept;
        case TStands::Other: return Name == TStands::Earlier ? TPutBackStep::ReturnSave : TPutBackStep::KeepBeside;
        default: return TPutBackStep::None;
      }
    case TStands::SecondName: break;  // stands at a kept name only
  }
  return TPutBackStep::Cannot;
}

// The set's own file of F, as a set keeps what stood at a name.
TKeptFileIdentity SetsOwnFile(const TFileSetEntry& F) { return {'-', {}, F.New.Size, F.New.Checksum}; }

// What a look saw at a file's name and at its kept name.
struct TLook {
  std::optional<struct stat> Name, Kept;  // none: nothing stands there
  TStands AtName = TStands::Nothing, AtKept = TStands::Nothing;
};

// Reads a match that needs telling: false, with the reason in errno and
// logged, where what stands at Path cannot be read to be told.
bool ReadToTell(TMatch Match, const std::string& Path, bool& Yes) {
  if (Match == TMatch::Unknown) {
    const int Error = errno;
    Log("Cannot read " + Path + " to tell whether a set of files cut short put it there: " +
        SysErrorMessage(Error));
    errno = Error;
    return false;
  }
  Yes = Match == TMatch::Yes;
  return true;
}

// Looks at what stands at Path, a name of F (Owner: the set's writer): the
// earlier file first (a file saved again with the same bytes counts as
// such), then the set's own; SecondOf: what a look at F's name saw, where
// Path is the kept name. False, with the reason in errno, when it cannot
// be looked at or read to be told.
bool LookAt(const std::string& Path, const TFileSetEntry& F, uid_t Owner, const std::optional<struct stat>& SecondOf,
            std::optional<struct stat>& Seen, TStands& Stands) {
  struct stat St;
  Seen.reset();
  Stands = TStands::Nothing;
  if (::lstat(Path.c_str(), &St) != 0) return errno == ENOENT || errno == ENOTDIR;
  Seen = St;
  if (SecondOf && SameFile(*SecondOf, St)) {
    Stands = TStands::SecondName;
    return true;
  }
  bool Yes = false;
  if (F.Earlier && !ReadToTell(Holds(Path, St, *F.Earlier, Owner), Path, Yes)) return false;
  if (Yes) {
    Stands = TStands::Earlier;
    return true;
  }
  if (!ReadToTell(Holds(Path, St, SetsOwnFile(F), Owner), Path, Yes)) return false;
  Stands = Yes ? TStands::SetsOwn : TStands::Other;
  return true;
}

// Looks at F's name (unless Known: CanPutBack tells what it holds) and its
// kept name.
bool LookAtNames(const TFileSetEntry& F, uid_t Owner, bool Known, TLook& Look) {
  return (Known || LookAt(F.Target, F, Owner, std::nullopt, Look.Name, Look.AtName)) &&
         LookAt(F.Kept, F, Owner, Look.Name, Look.Kept, Look.AtKept);
}

// What a name holds once the later files of the set have gone back, as far
// as the look at every file before anything is done can tell it: the
// earlier file of a later file of the same name, nothing, or a save.
struct TNameAfter {
  std::optional<TKeptFileIdentity> File;  // none: nothing
  bool Save = false;                      // a save that went back to its name
  TStands For(const TFileSetEntry& F) const {
    if (Save) return TStands::Other;
    if (!File) return TStands::Nothing;
    if (F.Earlier && *File == *F.Earlier) return TStands::Earlier;
    return *File == SetsOwnFile(F) ? TStands::SetsOwn : TStands::Other;
  }
};

// Looks at every file of the set before anything is put back (P1): false
// where one cannot go back, with Why: EarlierLost, or Failed where a name
// cannot be read to be told (the reason in errno).
bool CanPutBack(const TSetRecord& Record, uid_t Owner, TSetLeft::TWhy& Why) {
  std::map<std::string, TNameAfter> After;
  for (std::size_t i = Record.Files.size(); i-- > 0;) {
    const TFileSetEntry& F = Record.Files[i];
    const auto Known = After.find(F.Target);
    TLook Look;
    if (!LookAtNames(F, Owner, Known != After.end(), Look)) {
      Why = TSetLeft::Failed;
      return false;
    }
    if (Known != After.end()) Look.AtName = Known->second.For(F);
    switch (StepFor(Look.AtName, Look.AtKept, F.Earlier.has_value())) {
      case TPutBackStep::Cannot: Why = TSetLeft::EarlierLost; return false;
      case TPutBackStep::Exchange:
      case TPutBackStep::Return: After[F.Target] = {F.Earlier, false}; break;
      case TPutBackStep::Clear: After[F.Target] = {}; break;
      case TPutBackStep::ReturnSave: After[F.Target] = {std::nullopt, true}; break;
      default:
        // The name keeps what it holds: a later file of the same name
        // looks at it there.
        break;
    }
  }
  return true;
}

// Takes what an exchange or a move took out of F's name, now at its kept
// name, back to the name (P3): by an exchange where the name holds the
// earlier file again (Earlier: the look at it, which then goes), else only
// into an empty name. Where it cannot go back, it stays beside at the kept
// name, for the user to be told (Beside).
bool ReturnSave(const TFileSetEntry& F, const std::optional<struct stat>& Earlier,
                std::vector<TSetLeftFile>& Beside) {
  auto KeptBeside = [&] {
    Log(F.Kept + " holds a file saved at " + F.Target + " while a set of files cut short was put back: it stays");
    Beside.push_back({F.Target, F.Kept});
    return true;
  };
  if (!Earlier) {
    if (RenameNoReplace(F.Kept, F.Target)) return true;
    return errno == EEXIST ? KeptBeside() : false;
  }
  if (::renameat2(AT_FDCWD, F.Kept.c_str(), AT_FDCWD, F.Target.c_str(), RENAME_EXCHANGE) == 0) {
    struct stat Now;
    if (::lstat(F.Kept.c_str(), &Now) == 0 && SameFile(Now, *Earlier)) return RemoveName(F.Kept);
    return KeptBeside();  // another save came between: the one taken out stays beside
  }
  if (errno == ENOENT) return ReturnSave(F, std::nullopt, Beside);
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // Where names cannot be exchanged, the earlier file is replaced only while
  // it stands as the look saw it; a save at the name since stays.
  if (!Unchanged(F.Target, Earlier)) return KeptBeside();
  return ::rename(F.Kept.c_str(), F.Target.c_str()) == 0;
}

// Whether what an exchange or a move took out of F's name, now at its kept
// name, is the set's own file (P3): its bytes the set's. What cannot be
// read is none of the set's (its writer could read it).
bool TakenOutIsSetsOwn(const TFileSetEntry& F, uid_t Owner) {
  struct stat St;
  return ::lstat(F.Kept.c_str(), &St) == 0 && Holds(F.Kept, St, SetsOwnFile(F), Owner) == TMatch::Yes;
}

// Exchange: the earlier file, at F's kept name, comes back over the set's
// own file at its name; the names are exchanged where the file system can,
// and what came out goes when it is the set's own, else back to its name
// (P3). Where names cannot be exchanged, the name is looked at again right
// before the rename: unchanged, and its bytes the set's.
bool ExchangeSetsOwn(const TFileSetEntry& F, const TLook& Look, uid_t Owner, std::vector<TSetLeftFile>& Beside) {
  if (::renameat2(AT_FDCWD, F.Kept.c_str(), AT_FDCWD, F.Target.c_str(), RENAME_EXCHANGE) == 0) {
    if (TakenOutIsSetsOwn(F, Owner)) return RemoveName(F.Kept);
    return ReturnSave(F, Look.Kept, Beside);
  }
  if (errno == ENOENT) {
    // The name went meanwhile (a save by delete and create): the earlier
    // file comes back into it, unless a file came there since.
    if (RenameNoReplace(F.Kept, F.Target)) return true;
    return errno == EEXIST && RemoveName(F.Kept);
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  struct stat St;
  if (Unchanged(F.Target, Look.Name) && ::lstat(F.Target.c_str(), &St) == 0 &&
      Holds(F.Target, St, SetsOwnFile(F), Owner) == TMatch::Yes && Unchanged(F.Target, Look.Name))
    return ::rename(F.Kept.c_str(), F.Target.c_str()) == 0;
  return RemoveName(F.Kept);  // a save since stays; the earlier file goes
}

// Clear: the set's own file at F's name, where nothing stood before the
// set, moves to the kept name and goes there when it is the set's own,
// else it goes back to its name (P3).
bool ClearSetsOwn(const TFileSetEntry& F, uid_t Owner, std::vector<TSetLeftFile>& Beside) {
  if (!RenameNoReplace(F.Target, F.Kept)) return errno == ENOENT;
  if (TakenOutIsSetsOwn(F, Owner)) return RemoveName(F.Kept);
  return ReturnSave(F, std::nullopt, Beside);
}

// Puts back one file of a set (Owner: the set's writer) by what its names
// hold now (StepFor), and then its temporary goes. It looks at what stands
// there now, so that it can be done again after a kill. Left where the
// file cannot go back now (its names changed since CanPutBack); Failed,
// with the reason in errno, where a name cannot be acted on or read to be
// told. A file kept beside (P3) is added to Beside.
TPutBack PutBackFile(const TFileSetEntry& F, uid_t Owner, std::vector<TSetLeftFile>& Beside) {
  TLook Look;
  if (!LookAtNames(F, Owner, false, Look)) return TPutBack::Failed;
  const TPutBackStep What = StepFor(Look.AtName, Look.AtKept, F.Earlier.has_value());
  if (What == TPutBackStep::Cannot) return TPutBack::Left;
  if (What != TPutBackStep::None) Step();
  bool Done = true;
  switch (What) {
    case TPutBackStep::Exchange: Done = ExchangeSetsOwn(F, Look, Owner, Beside); break;
    case TPutBackStep::Clear: Done = ClearSetsOwn(F, Owner, Beside); break;
    case TPutBackStep::Return:
      // A file that came into the name meanwhile stays; the earlier goes.
      Done = RenameNoReplace(F.Kept, F.Target) || (errno == EEXIST && RemoveName(F.Kept));
      break;
    case TPutBackStep::DropSecondName:
    case TPutBackStep::DropKept: Done = RemoveName(F.Kept); break;
    case TPutBackStep::ReturnSave:
      Done = ReturnSave(F, Look.AtName == TStands::Earlier ? Look.Name : std::nullopt, Beside);
      break;
    case TPutBackStep::KeepBeside:
      Log(F.Kept + " is not the file that a set of files cut short kept there: it stays as it stands, and " +
          F.Target + " keeps what it holds");
      Beside.push_back({F.Target, F.Kept});
      break;
    default: break;
  }
  if (!Done) return TPutBack::Failed;
  struct stat Temporary;
  if (::lstat(F.Temporary.c_str(), &Temporary) == 0 && S_ISREG(Temporary.st_mode)) {
    Step();
    if (!RemoveName(F.Temporary)) return TPutBack::Failed;
  }
  return TPutBack::Done;
}

// Puts back what the set's writer did, the last file first, once every
// file of it has been looked at (P1); the record at RecordPath, and then
// the references, go once it is all back. Owner: the writer as the file
// system tells (the record's owner). While a folder of the set is away
// (ENOENT), the set waits, recorded, to be put back whole (Waits). Failed:
// with the reason in errno; Left: Why says why it cannot go back. Files
// kept beside their names (P3) are added to Beside.
TPutBack PutBack(const TSetRecord& Record, const std::string& RecordPath, uid_t Owner, TSetLeft::TWhy& Why,
                 std::vector<TSetLeftFile>& Beside) {
  for (const TSetFolder& Folder : Record.Folders)
    if (FolderAway(Folder)) {
      errno = ENOENT;
      return TPutBack::Waits;
    }
  if (!CanPutBack(Record, Owner, Why)) return Why == TSetLeft::Failed ? TPutBack::Failed : TPutBack::Left;
  for (std::size_t i = Record.Files.size(); i-- > 0;) {
    const TPutBack Put = PutBackFile(Record.Files[i], Owner, Beside);
    if (Put == TPutBack::Done) continue;
    Why = Put == TPutBack::Left ? TSetLeft::EarlierLost : TSetLeft::Failed;
    return Put;
  }
  if (!SyncTargetFolders(Record.Files)) {
    Why = TSetLeft::Failed;
    return TPutBack::Failed;
  }
  Step();
  if (!RemoveName(RecordPath) || !SyncFolder(FolderOfDiskPath(RecordPath))) {
    Why = TSetLeft::Failed;
    return TPutBack::Failed;
  }
  // A reference left now names no record: whoever finds it removes it.
  for (const std::string& Reference : Record.References) {
    Step();
    RemoveName(Reference);
  }
  return TPutBack::Done;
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
  TSetLeft::TWhy Why = TSetLeft::Failed;
  std::vector<TSetLeftFile> Beside;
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
    Error = EWOULDBLOCK;
  } else if (::fstat(Handle, &Opened) != 0) {
    Left = TSetLeft::Failed;
    Error = errno;
  } else if (Opened.st_nlink == 0 || ::lstat(RecordPath.c_str(), &Named) != 0 || !SameFile(Opened, Named)) {
    // Put back meanwhile by another process.
  } else if (const TPutBack Put = PutBack(Record, RecordPath, Opened.st_uid, Why, Beside);
             Put == TPutBack::Failed || Put == TPutBack::Left) {
    Left = Why;
    Error = Put == TPutBack::Failed ? errno : 0;
  }
  ::close(Handle);
  if (!Beside.empty()) Leave(RecordPath, TSetLeft::KeptBeside, 0, Beside);
  if (!Left) return true;
  Leave(RecordPath, *Left, Error, Record.Files.empty() ? FilesLeft(FilesNamed(Text)) : FilesLeft(Record));
  errno = Error ? Error : EBADMSG;
  return false;
}

// Reads the reference at Path of the set Mark, whose writer has ended, and
// puts back the set whose record it names (RestoreRecord). Reference
// receives the record and the set's folders (Record empty: none to
// follow). A reference that cannot be read as one (another version's form,
// damaged, or one this user may not read) is told, unless the record it
// names, as far as that can be read, can be followed: that is put back as
// it reads (or told), and the reference goes once it has. False, with the
// reason in errno, when the reference cannot be read or the set is left.
bool RestoreReferencedSet(const std::string& Path, const std::string& Mark, TSetReference& Reference) {
  Reference = {};
  int Handle = -1;
  if (!OpenMarkedFile(Path, Handle)) {
    Leave(Path, TSetLeft::Failed, errno, {});
    return false;
  }
  if (Handle < 0) return true;
  std::string Text;
  const bool Read = ReadHandle(Handle, Text, RecordLimit);
  const int Error = errno;
  ::close(Handle);
  if (!Read && Error != EFBIG) {
    Leave(Path, TSetLeft::Failed, Error, {});
    errno = Error;
    return false;
  }
  if (Read && ParseReference(Text, Mark, Reference)) return RestoreRecord(Reference.Record, Mark);
  Reference = {};
  const std::string Record = Read ? RecordNamed(Text, Mark) : std::string();
  struct stat St;
  if (Record.empty() || ::lstat(Record.c_str(), &St) != 0) {
    Leave(Path, WhyUnread(Text) == TUnreadRecord::OtherForm ? TSetLeft::OtherForm : TSetLeft::Damaged, 0, {});
    errno = EBADMSG;
    return false;
  }
  if (!RestoreRecord(Record, Mark)) return false;
  if (::lstat(Record.c_str(), &St) != 0 && errno == ENOENT) RemoveName(Path);
  return true;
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
// --- Writers of the same names ------------------------------------------------------------
//
// Of two saves of the same names, the one that finished last stands whole.
// A writer holds the lock of its set's record (THeldRecord) from the moment
// the record stands until its commit ends. Once its own record stands (a
// single file: right before it takes its name), a save looks for the sets
// of other writers of this machine, in its folders, that name any of its
// files (SetsNaming), and before it puts anything in place:
//  1. puts back the set of a writer that has ended (RestoreRecord), so that
//     a dead writer's set is never put back over a later save;
//  2. waits while such a set's record is locked (a set going in place, or
//     being put back), at most WriterWait, and looks again; of two sets
//     that would wait for each other, the one whose mark sorts later takes
//     its record away while it waits (Withdraw) and writes it anew, its
//     names looked at anew, once the other is done: one always goes on;
//  3. passes by a set whose writer runs but holds no lock: one its writer
//     could not put back (it does so at its next save), or one of a version
//     that takes no lock.
// So of two sets of the same names, the one whose record stood first goes
// in place whole, or is put back, before the other looks at the names.

// How long a save waits for another writer of the same names: putting a
// set in place takes a moment, even on a slow share.
std::chrono::milliseconds& WriterWait() {
  static std::chrono::milliseconds Wait = std::chrono::seconds(30);
  return Wait;
}

std::function<void()>& WaitHook() {
  static std::function<void()> Hook;
  return Hook;
}

std::mutex& WaitNoticeLock() {
  static std::mutex Lock;
  return Lock;
}

std::function<void(bool)>& WaitNotice() {
  static std::function<void(bool)> Notice;
  return Notice;
}

// Tells the program's notice that a save waits for another writer, and that
// the wait is over when it goes.
class TWaitTold {
 public:
  TWaitTold() { Tell(true); }
  ~TWaitTold() { Tell(false); }
  TWaitTold(const TWaitTold&) = delete;
  TWaitTold& operator=(const TWaitTold&) = delete;

 private:
  static void Tell(bool Waiting) {
    std::function<void(bool)> Notice;
    {
      std::lock_guard Guard(WaitNoticeLock());
      Notice = WaitNotice();
    }
    if (Notice) Notice(Waiting);
  }
};

// Reads what a record's or reference's name holds (OpenMarkedFile): false
// where it holds nothing that can be read as one.
bool ReadMarkedFile(const std::string& Path, std::string& Text) {
  int Handle = -1;
  if (!OpenMarkedFile(Path, Handle) || Handle < 0) return false;
  const bool Read = ReadHandle(Handle, Text, RecordLimit);
  ::close(Handle);
  return Read;
}

// Another writer's set: its record, and its writer's mark.
struct TOtherSet {
  std::string Record, Mark;
};

// The sets of other writers of this machine than Own (a mark; empty: none)
// that a record or reference in one of Folders tells of, and that name any
// of Targets.
std::vector<TOtherSet> SetsNaming(const std::vector<std::string>& Targets, const std::vector<std::string>& Folders,
                                  const std::string& Own) {
  std::vector<TOtherSet> Found;
  for (const std::string& Folder : Folders) {
    std::vector<std::string> Names;
    if (!ListFolder(Folder, Names)) continue;
    for (const std::string& Name : Names) {
      for (const std::string_view Prefix : {SetRecordMark, SetReferenceMark}) {
        if (!WriterOfName(Name, Prefix)) continue;
        const std::string Mark = Name.substr(Prefix.size());
        if (Mark == Own) continue;
        std::string Record = JoinDiskPath(Folder, Name), Text;
        if (Prefix == SetReferenceMark) {
          TSetReference Reference;
          if (!ReadMarkedFile(Record, Text) || !ParseReference(Text, Mark, Reference)) continue;
          Record = Reference.Record;
        }
        auto Known = [&](const TOtherSet& Set) { return Set.Record == Record; };
        TSetRecord Set;
        if (std::any_of(Found.begin(), Found.end(), Known) || !ReadMarkedFile(Record, Text) ||
            !ParseRecord(Text, Mark, Set))
          continue;
        auto Named = [&](const TFileSetEntry& F) {
          return std::find(Targets.begin(), Targets.end(), F.Target) != Targets.end();
        };
        if (std::any_of(Set.Files.begin(), Set.Files.end(), Named)) Found.push_back({Record, Mark});
      }
    }
  }
  return Found;
}

// Waits, at most until Deadline, while the writer of the record at Path
// holds its lock: true once it lets go (or the record is gone, or its file
// system has no locks), false (EWOULDBLOCK) when it holds it still.
bool AwaitRecord(const std::string& Path, std::chrono::steady_clock::time_point Deadline) {
  const int Handle = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Handle < 0) return true;
  const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
  const int Locked = LockWithin(Handle, std::max(Left, std::chrono::milliseconds::zero()), LOCK_SH);
  ::close(Handle);
  errno = Locked;
  return Locked != EWOULDBLOCK;
}

bool RecordHeld(const std::string& Path) { return !AwaitRecord(Path, std::chrono::steady_clock::now()); }

enum class TAwait { Go, Withdraw, Busy };

// The wait of a save of Targets, in Folders, for the other writers of the
// same names (above); Own: the save's mark (empty: a single file, which has
// no record to take away). Withdraw: this set's record is to go while it
// waits for Other. Busy: another writer held them past Deadline.
TAwait AwaitWriters(const std::vector<std::string>& Targets, const std::vector<std::string>& Folders,
                    const std::string& Own, std::chrono::steady_clock::time_point Deadline, TOtherSet& Other) {
  for (bool Again = true; Again;) {
    Again = false;
    for (const TOtherSet& Set : SetsNaming(Targets, Folders, Own)) {
      if (WriterEnded(WriterOfMark(Set.Mark), Set.Mark)) {
        // One that cannot be put back is left and told, and stops no save.
        RestoreRecord(Set.Record, Set.Mark);
        continue;
      }
      if (!RecordHeld(Set.Record)) continue;
      if (!Own.empty() && Set.Mark < Own) {
        Other = Set;
        return TAwait::Withdraw;
      }
      if (const auto& Hook = WaitHook()) Hook();
      const TWaitTold Told;
      if (!AwaitRecord(Set.Record, Deadline)) return TAwait::Busy;
      Again = true;
    }
  }
  return TAwait::Go;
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
  THeldRecord Held;                                         // the record's lock, once it stands
  std::map<std::string, long>* NameMax = nullptr;           // each folder's longest name, asked once

  // The longest name derived from a file's name in Folder may have.
  std::size_t Limit(const std::string& Folder) {
    const auto Known = NameMax->find(Folder);
    return DerivedNameLimit(Known != NameMax->end() ? Known->second
                                                     : NameMax->emplace(Folder, FolderNameMax(Folder)).first->second);
  }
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
  const std::size_t Limit = Places.Limit(FolderOfDiskPath(F.Target));
  do F.Kept = KeptPath(F.Target, NewWriterMark(), F.Earlier, Limit);
  while (::lstat(F.Kept.c_str(), &St) == 0);
}

// Looks at what stood at each file's name before, and finds the places of
// the set Mark's record. False, with ENAMETOOLONG and Failed the file, when
// a name the set needs does not fit its folder: nothing is written then.
bool PlanSet(std::vector<TFileSetEntry>& Files, const std::string& Mark, TPlaces& Places, std::size_t& Failed) {
  Places.Beside.clear();
  Places.Listed.clear();
  Places.References.clear();
  Places.Folders.clear();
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
    const std::size_t Limit = Places.Limit(FolderOfDiskPath(Files[i].Target));
    if (!Fits(Files[i].Kept, Limit) || Longest > Limit) {
      Failed = i;
      errno = ENAMETOOLONG;
      return false;
    }
  }
  Places.List = FileSetListFolder();
  if (MakePrivateDiskFolder(Places.List) && Longest <= Places.Limit(Places.List)) {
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
  if (!WriteDurably(Places.Record, RecordOf(Files, Places), &Places.Owner, &Places.Held)) return false;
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

// Takes the set's record and references away while it waits for another
// writer of the same names (AwaitWriters), before anything of it is in
// place: a kill meanwhile leaves a record that nothing needs putting back.
void Withdraw(TPlaces& Places) {
  for (const std::string& Reference : Places.References) {
    Step();
    RemoveName(Reference);
  }
  Step();
  RemoveName(Places.Record);
  Places.Held.Release();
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
        errno = ERROR_FILE_KEEPS_CHANGING;
        return false;
      }
      LookAt(Files, i, Places);
      Step();
      if (!WriteDurably(Places.Record, RecordOf(Files, Places), nullptr, &Places.Held) ||
          !SyncFolder(FolderOfDiskPath(Places.Record)))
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
  TSetLeft::TWhy Why = TSetLeft::Failed;
  std::vector<TSetLeftFile> Beside;
  const TPutBack Put = PutBack(Record, RecordPath, Owner, Why, Beside);
  const int Error = Put == TPutBack::Left ? ENOENT : errno;
  if (!Beside.empty()) Leave(RecordPath, TSetLeft::KeptBeside, 0, Beside);
  if (Put == TPutBack::Left) Leave(RecordPath, TSetLeft::EarlierLost, 0, FilesLeft(Record));
  return Put == TPutBack::Done ? 0 : Error;
}

}  // namespace

// --- TAtomicDiskFileSet ------------------------------------------------------------------

TAtomicDiskFileSet::~TAtomicDiskFileSet() { Clear(); }

void TAtomicDiskFileSet::Clear() {
  const int Error = errno;
  for (const TFileSetEntry& F : FFiles) ::unlink(F.Temporary.c_str());
  FFiles.clear();
  FNameMax.clear();
  errno = Error;
}

bool TAtomicDiskFileSet::Add(const std::string& DiskPath, std::string_view Data) {
  const std::string Path = AbsoluteDiskPath(DiskPath), Folder = FolderOfDiskPath(Path);
  const auto Known = FNameMax.find(Folder);
  TAtomicDiskFile File(Path, FSharedMode, Known != FNameMax.end() ? std::optional(Known->second) : std::nullopt);
  const bool Created = File.Create();
  if (File.NameMax()) FNameMax.emplace(Folder, *File.NameMax());
  if (!Created || !File.Write(Data)) return false;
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
  const auto Deadline = std::chrono::steady_clock::now() + WriterWait();
  TPlaces Places;
  Places.NameMax = &FNameMax;
  std::size_t Failed = 0;
  bool Written = false;
  for (;;) {
    if (!PlanSet(FFiles, Mark, Places, Failed)) {
      const int Error = errno;
      FFailedFile = Failed;
      Clear();
      errno = Error;
      return false;
    }
    if (!WriteRecord(FFiles, Places, Failed)) break;
    std::vector<std::string> Targets, Folders;
    for (const TFileSetEntry& F : FFiles) Targets.push_back(F.Target);
    for (const TSetFolder& Folder : Places.Folders) Folders.push_back(Folder.Path);
    TOtherSet Other;
    const TAwait Await = AwaitWriters(Targets, Folders, Mark, Deadline, Other);
    if (Await == TAwait::Go) {
      Written = PutInPlace(FFiles, Places, Failed) && Finish(FFiles, Places, Failed);
      break;
    }
    // Nothing of the set is in place yet: its record goes, and nothing
    // needs putting back.
    Withdraw(Places);
    if (Await == TAwait::Withdraw)
      if (const auto& Hook = WaitHook()) Hook();
    bool Waited = false;
    if (Await == TAwait::Withdraw) {
      const TWaitTold Told;
      Waited = AwaitRecord(Other.Record, Deadline);
    }
    if (!Waited) {
      Clear();
      errno = ERROR_FILES_BEING_SAVED;
      return false;
    }
  }
  if (Written) {
    FFiles.clear();
    FNameMax.clear();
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

bool AwaitFileSetsNaming(const std::string& DiskPath) {
  const std::string Path = AbsoluteDiskPath(DiskPath);
  TOtherSet Unused;
  if (AwaitWriters({Path}, {FolderOfDiskPath(Path)}, {}, std::chrono::steady_clock::now() + WriterWait(),
                   Unused) == TAwait::Go)
    return true;
  errno = ERROR_FILES_BEING_SAVED;
  return false;
}

std::function<void(bool)> SetFileSetWaitNotice(std::function<void(bool)> Notice) {
  std::lock_guard Guard(WaitNoticeLock());
  return std::exchange(WaitNotice(), std::move(Notice));
}

std::function<void()> SetFileSetWaitHook(std::function<void()> Hook) {
  return std::exchange(WaitHook(), std::move(Hook));
}

std::chrono::milliseconds SetFileSetWaitLimit(std::chrono::milliseconds Limit) {
  return std::exchange(WriterWait(), Limit);
}

std::function<void()> SetFileSetStepHook(std::function<void()> Hook) {
  return std::exchange(StepHook(), std::move(Hook));
}

std::function<void(const TSetLeft&)> SetFileSetLeftHandler(std::function<void(const TSetLeft&)> Handler) {
  std::lock_guard Guard(LeftLock());
  return std::exchange(LeftHandler(), std::move(Handler));
}

}  // namespace vx
