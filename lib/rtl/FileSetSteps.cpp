/*
 * Shared steps for the file-set commit, put-back and tidying code. Hooks, the wait limit and two
 * registries live in function-local statics that are created on first use; the ones that callbacks
 * read from other threads are guarded by their own mutexes. TCommitting and TWaitTold set state in
 * their constructors and undo it in their destructors. Records are written durably: to a
 * temporary, flushed, locked, then renamed. They are read back through OpenRecord and locked
 * without waiting by TakeRecord. Before a change to the disk, a name is checked with LookAtName,
 * then Matches or ReadSeen, then StillAsSeen.
 */
#include "rtl/FileSetSteps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <utility>

#include "rtl/Checksum64.h"
#include "rtl/DiskFiles.h"
#include "rtl/FileHandles.h"
#include "rtl/OSErrors.h"

namespace vx {

namespace filesets {

namespace {

std::function<void()>& StepHook() {
  static std::function<void()> Hook;
  return Hook;
}

std::function<void(const std::string&)>& ReadHook() {
  static std::function<void(const std::string&)> Hook;
  return Hook;
}

std::mutex& CommittingLock() {
  static std::mutex Lock;
  return Lock;
}

std::set<std::string>& Committing() {
  static std::set<std::string> Marks;
  return Marks;
}

std::chrono::milliseconds& WaitLimit() {
  static std::chrono::milliseconds Wait = std::chrono::seconds(30);
  return Wait;
}

std::mutex& WaitLock() {
  static std::mutex Lock;
  return Lock;
}

std::function<void()>& WaitHook() {
  static std::function<void()> Hook;
  return Hook;
}

std::function<void(bool)>& WaitNotice() {
  static std::function<void(bool)> Notice;
  return Notice;
}

// The notice is copied under the lock and called outside it, so a notice that itself calls
// SetFileSetWaitNotice does not block on WaitLock.
void TellWaiting(bool Waiting) {
  std::function<void(bool)> Notice;
  {
    std::lock_guard Guard(WaitLock());
    Notice = WaitNotice();
  }
  if (Notice) Notice(Waiting);
}

// Whether two looks at a name saw the same file, unchanged.
bool SameStat(const struct stat& A, const struct stat& B) {
  auto Same = [](const struct timespec& X, const struct timespec& Y) {
    return X.tv_sec == Y.tv_sec && X.tv_nsec == Y.tv_nsec;
  };
  // Any write through any name changes the ctime, and usually the size or mtime, so equal values
  // here mean an unchanged inode, within the grain of the file system's times.
  return SameFile(A, B) && A.st_mode == B.st_mode && A.st_uid == B.st_uid && A.st_size == B.st_size &&
         Same(A.st_mtim, B.st_mtim) && Same(A.st_ctim, B.st_ctim);
}

// How long after a file's last change its times vouch for its bytes, where
// its file system stamps changes to a tick: a tick of the kernel's coarse
// clock is a few milliseconds.
constexpr long long TickMargin = 50'000'000;  // nanoseconds

// Reads a whole small file from an open handle, whose size fstat told
// (Size): false beyond Limit bytes. A read that ends short once the size
// is read is the end: a record is written whole, never in place.
bool ReadHandle(int Handle, std::string& Text, std::size_t Limit, std::size_t Size) {
  Text.clear();
  char Buffer[65536];
  for (;;) {
    const ssize_t Got = ::read(Handle, Buffer, sizeof Buffer);
    if (Got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    Text.append(Buffer, static_cast<std::size_t>(Got));
    // The check comes after the append, so a file over Limit is caught on the read that crosses
    // it, with EFBIG.
    if (Text.size() > Limit) {
      errno = EFBIG;
      return false;
    }
    // This stops either at end of file or when a read came back short of the buffer with Size
    // bytes already held, which saves one extra read call. Example: with Size 70000, the first
    // read fills 65536 bytes and the second returns 4464, giving 70000, so the loop stops.
    if (Got == 0 || (static_cast<std::size_t>(Got) < sizeof Buffer && Text.size() >= Size)) return true;
  }
}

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

// Failed keeps the errno value, which is positive, and every other reason maps to -(Why)-1, which
// is negative, so the two kinds of key never collide. For example, the reason with value 0 becomes
// -1.
std::pair<std::string, int> Telling(const std::string& Record, TSetLeft::TWhy Why, int Error) {
  return {Record, Why == TSetLeft::Failed ? Error : -static_cast<int>(Why) - 1};
}

std::string LeftReason(const TSetLeft& Left) {
  switch (Left.Why) {
    case TSetLeft::OtherForm: return "its record is in another version's form";
    case TSetLeft::Damaged: return "its record is damaged";
    case TSetLeft::Held: return "another process holds its record";
    case TSetLeft::EarlierLost: return "the earlier file of one of its names is gone or changed";
    case TSetLeft::KeptBeside: return "it is put back, but a file stands beside its name";
    case TSetLeft::Taken: return "a later save took names of it; their earlier files stay beside them";
    case TSetLeft::Failed: break;
  }
  // Only Failed reaches here; its text comes from the system's message for Left.Error.
  return SysErrorMessage(Left.Error);
}

}  // namespace

void Step() {
  if (const auto& Hook = StepHook()) Hook();
}

// WriterEnded reads this set under the same lock. Because it is a std::set, a second object with
// the same mark adds nothing, and the first one destroyed removes the mark.
TCommitting::TCommitting(std::string Mark) : FMark(std::move(Mark)) {
  std::lock_guard Guard(CommittingLock());
  Committing().insert(FMark);
}

TCommitting::~TCommitting() {
  std::lock_guard Guard(CommittingLock());
  Committing().erase(FMark);
}

bool WriterEnded(const TWriter& Writer, const std::string& Mark, TWritersSeen* Seen) {
  const auto Known = Seen ? Seen->Runs.find(Writer) : std::map<TWriter, bool>::iterator();
  // Without Seen, Known is never compared, because the test short-circuits. With Seen, WriterRuns
  // is asked at most once per writer.
  const bool Running = Seen && Known != Seen->Runs.end() ? Known->second : WriterRuns(Writer);
  if (Seen) Seen->Runs.emplace(Writer, Running);
  if (!Running) return true;
  if (Seen && !Seen->Self) Seen->Self = ::getpid();
  // A writer that runs in another process has not ended. One that runs in this process has ended
  // unless a live TCommitting holds Mark. Example: a mark of this pid that no TCommitting holds
  // counts as ended.
  if (Writer.Pid != (Seen ? Seen->Self : ::getpid())) return false;
  std::lock_guard Guard(CommittingLock());
  return !Committing().contains(Mark);
}

TWaitTold::TWaitTold() {
  if (const auto& Hook = WaitHook()) Hook();
  TellWaiting(true);
}

TWaitTold::~TWaitTold() { TellWaiting(false); }

std::chrono::milliseconds WriterWait() { return WaitLimit(); }

// --- Files and folders ---------------------------------------------------------------

bool RemoveName(const std::string& DiskPath) { return ::unlink(DiskPath.c_str()) == 0 || errno == ENOENT; }

// Names is appended to and never cleared, and "." and ".." are included. A d_type of DT_UNKNOWN
// gives false.
bool ListFolder(const std::string& DiskFolder, std::vector<std::string>& Names, std::vector<bool>* Regular) {
  DIR* Folder = ::opendir(DiskFolder.c_str());
  if (!Folder) return false;
  while (const dirent* Entry = ::readdir(Folder)) {
    Names.emplace_back(Entry->d_name);
    if (Regular) Regular->push_back(Entry->d_type == DT_REG);
  }
  ::closedir(Folder);
  return true;
}

bool FolderAway(const TSetFolder& Folder, TFolders* Folders) {
  struct stat St;
  // stat follows links. Only "nothing there" and "not a folder" count as away; any other stat
  // error gives false, meaning not away.
  if (::stat(Folder.Path.c_str(), &St) != 0) return errno == ENOENT || errno == ENOTDIR;
  return !S_ISDIR(St.st_mode) || (Folders ? Folders->MountOf(Folder.Path) : MountFolderOf(Folder.Path)) != Folder.Mount;
}

bool SyncFolder(const std::string& DiskFolder) {
  const int Handle = ::open(DiskFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Handle < 0) return false;
  // EINVAL and ENOTSUP count as flushed. errno is saved across close so the caller sees the reason
  // fsync gave.
  const bool Synced = ::fsync(Handle) == 0 || errno == EINVAL || errno == ENOTSUP;
  const int Error = errno;
  ::close(Handle);
  errno = Error;
  return Synced;
}

bool SyncFolders(const std::vector<std::string>& Paths, std::size_t* Failed) {
  std::vector<std::string> Done;
  for (std::size_t i = 0; i < Paths.size(); ++i) {
    // Each folder is flushed once. For paths a/x, a/y and b/z, folder a is synced for the first
    // path and skipped for the second. Failed indexes Paths.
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

bool SyncTargetFolders(const std::vector<TFileSetEntry>& Files, std::size_t* Failed) {
  std::vector<std::string> Targets;
  for (const TFileSetEntry& F : Files) Targets.push_back(F.Target);
  return SyncFolders(Targets, Failed);
}

void THeldRecord::Take(int Handle) {
  // The handle held before is closed first, so Take(-1) is the same as Release.
  Release();
  FHandle = Handle;
}

void THeldRecord::Release() {
  if (FHandle >= 0) ::close(FHandle);
  FHandle = -1;
}

bool WriteDurably(const std::string& DiskPath, const std::string& Text, const TDurably& How) {
  // NewWriterMark makes the temporary this writer's own. O_EXCL fails on a leftover temporary
  // instead of writing into it.
  const std::string Temporary = DiskPath + std::string(TemporaryMark) + NewWriterMark();
  const int Handle = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (Handle < 0) return false;
  ::fchmod(Handle, 0644);
  // Records are small (RecordLimit): their size fits FileWrite's count.
  int Error = FileWrite(Handle, Text.data(), static_cast<int>(Text.size())) < 0 ? errno : 0;
  // A file system that keeps no times of ours orders such writers by when
  // they wrote.
  if (!Error && How.Stamp) {
    // UTIME_OMIT leaves the access time alone. The stamp is set before fsync, so the flushed file
    // carries it.
    const struct timespec Times[2] = {{0, UTIME_OMIT}, *How.Stamp};
    ::futimens(Handle, Times);
  }
  if (!Error && ::fsync(Handle) != 0) Error = errno;
  struct stat St;
  // fstat runs after futimens, so Stored gets the time the file system kept, rounded to its grain.
  if (!Error && (How.Owner || How.Stored)) {
    if (::fstat(Handle, &St) != 0) {
      Error = errno;
    } else {
      if (How.Owner) *How.Owner = St.st_uid;
      if (How.Stored) *How.Stored = St.st_mtim;
    }
  }
  // The lock is taken before the rename, so the name never shows an unlocked record. When flock
  // fails, Locked stays false and the write goes on without a lock. A Kind of 0 means LOCK_EX.
  const bool Locked = !Error && How.Held && ::flock(Handle, (How.Kind ? How.Kind : LOCK_EX) | LOCK_NB) == 0;
  if (!Error && ::rename(Temporary.c_str(), DiskPath.c_str()) != 0) Error = errno;
  // On success the locked handle moves to Held, which keeps the lock. Otherwise the handle is
  // closed.
  if (Locked && !Error) How.Held->Take(Handle);
  else if (::close(Handle) != 0 && !Error) Error = errno;
  if (!Error) return true;
  ::unlink(Temporary.c_str());
  errno = Error;
  return false;
}

bool SameFile(const struct stat& A, const struct stat& B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

bool RenameNoReplace(const std::string& From, const std::string& To) {
  // renameat2 with RENAME_NOREPLACE checks and renames atomically. The lstat fallback below is
  // used only when the file system rejects the flag.
  if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (!NoRenameFlags(errno)) return false;
  struct stat St;
  if (::lstat(To.c_str(), &St) == 0) {
    errno = EEXIST;
    return false;
  }
  // Only a clean ENOENT from lstat lets the plain rename run; any other lstat error is returned as
  // it stands.
  return errno == ENOENT && ::rename(From.c_str(), To.c_str()) == 0;
}

bool NoRenameFlags(int Error) { return Error == EINVAL || Error == ENOSYS || Error == ENOTSUP; }

void Log(const std::string& Line) { std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, Line.c_str()); }

// --- Records and references ----------------------------------------------------------

TOpenRecord::~TOpenRecord() {
  if (Handle >= 0) ::close(Handle);
}

bool OpenRecord(const std::string& DiskPath, TOpenRecord& Open, bool Regular) {
  // The object is reset first, so a reused TOpenRecord never keeps an earlier handle or text.
  if (Open.Handle >= 0) ::close(Open.Handle);
  Open.Handle = -1;
  Open.Text.clear();
  struct stat Named;
  if (!Regular) {
    if (::lstat(DiskPath.c_str(), &Named) != 0) return errno == ENOENT || errno == ENOTDIR;
    // A FIFO, device, link or folder at the name gives true with Handle -1, and is never opened.
    if (!S_ISREG(Named.st_mode)) return true;
  }
  // O_NOFOLLOW turns a link that came since the lstat into ELOOP, which is treated as nothing
  // there. O_NONBLOCK keeps a FIFO that came since from blocking the open.
  const int Handle = ::open(DiskPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Handle < 0) return errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
  // Replaced since by something else, it is looked at again by the next look.
  if (::fstat(Handle, &Open.St) != 0 || !S_ISREG(Open.St.st_mode) || (!Regular && !SameFile(Named, Open.St))) {
    ::close(Handle);
    return true;
  }
  if (!ReadHandle(Handle, Open.Text, RecordLimit, static_cast<std::size_t>(Open.St.st_size))) {
    const int Error = errno;
    ::close(Handle);
    errno = Error;
    return false;
  }
  // The handle is kept only once the whole text has been read.
  Open.Handle = Handle;
  return true;
}

THold TakeRecord(const std::string& DiskPath, const TOpenRecord& Open) {
  // Only EWOULDBLOCK means another process holds the lock. Any other flock failure falls through,
  // so the record counts as Taken.
  if (::flock(Open.Handle, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
    return WaitingForm(Open.Text) ? THold::Waiting : THold::AtWork;
  struct stat Named;
  // The name may have been replaced between the open and the lock. Holding the lock on a file the
  // name no longer shows is worthless, so it is dropped.
  if (::lstat(DiskPath.c_str(), &Named) == 0 && SameFile(Named, Open.St)) return THold::Taken;
  ::flock(Open.Handle, LOCK_UN);
  return THold::Gone;
}

bool TArrival::operator<(const TArrival& Other) const {
  // Seconds are compared, then nanoseconds, then marks. Example: {5 s, 10 ns, "b"} comes before {5
  // s, 20 ns, "a"}.
  if (Time.tv_sec != Other.Time.tv_sec) return Time.tv_sec < Other.Time.tv_sec;
  if (Time.tv_nsec != Other.Time.tv_nsec) return Time.tv_nsec < Other.Time.tv_nsec;
  return Mark < Other.Mark;
}

// --- Looks, and the one check of "still as seen" -------------------------------------

bool LookAtName(const std::string& Path, bool FineTimes, TSeen& Seen) {
  // The reset ensures that nothing from an earlier look survives, including on a failed lstat.
  Seen = {};
  struct stat St;
  if (::lstat(Path.c_str(), &St) != 0) return errno == ENOENT || errno == ENOTDIR;
  Seen.St = St;
  struct timespec Now;
  if (FineTimes && ::clock_gettime(CLOCK_REALTIME, &Now) == 0) {
    // Both times are in nanoseconds. If clock_gettime fails, TimesVouch stays false.
    const long long Changed = St.st_ctim.tv_sec * 1'000'000'000LL + St.st_ctim.tv_nsec,
                    Looked = Now.tv_sec * 1'000'000'000LL + Now.tv_nsec;
    // A change time of whole seconds is a file system that keeps no finer
    // ones (ext2 and ext3, ext4 with small inodes, which share ext4's
    // magic number): its times vouch for nothing within the second.
    Seen.TimesVouch = St.st_ctim.tv_nsec != 0 && Changed + TickMargin <= Looked;
  }
  return true;
}

bool ReadSeen(const std::string& Path, TSeen& Seen) {
  if (!Seen) return true;
  const struct stat& St = *Seen.St;
  if (S_ISLNK(St.st_mode)) {
    // The buffer is one byte longer than lstat's size, so a target that grew since reads back
    // longer than st_size and fails the check below.
    std::string Link(static_cast<std::size_t>(St.st_size) + 1, '\0');
    const ssize_t Got = ::readlink(Path.c_str(), Link.data(), Link.size());
    if (Got < 0 || Got != St.st_size) {
      // A link that is gone or no longer a link means the name changed, so the error becomes
      // EAGAIN.
      if (Got >= 0 || errno == ENOENT || errno == EINVAL) errno = EAGAIN;
      return false;
    }
    Seen.Checksum = Checksum64(std::string_view(Link.data(), static_cast<std::size_t>(Got)));
    return true;
  }
  // Other kinds have no bytes to read: true, and no checksum.
  if (!S_ISREG(St.st_mode)) return true;
  if (const auto& Hook = ReadHook()) Hook(Path);
  const int Handle = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Handle < 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) errno = EAGAIN;
    return false;
  }
  struct stat Opened;
  int Error = 0;
  if (::fstat(Handle, &Opened) != 0) Error = errno;
  else if (!SameStat(Opened, St)) Error = EAGAIN;
  TChecksum64 Sum;
  char Buffer[65536];
  // The bytes the look saw: a file that grew or changed since shows in the
  // look after.
  for (auto Left = static_cast<unsigned long long>(St.st_size); !Error && Left > 0;) {
    const ssize_t Got =
        ::read(Handle, Buffer, static_cast<std::size_t>(std::min<unsigned long long>(Left, sizeof Buffer)));
    if (Got == 0) Error = EAGAIN;
    if (Got > 0) {
      Sum.Add(std::string_view(Buffer, static_cast<std::size_t>(Got)));
      Left -= static_cast<unsigned long long>(Got);
    } else if (Got < 0 && errno != EINTR) {
      Error = errno;
    }
  }
  // A write while it was read shows in the times once the read is done.
  if (!Error && (::fstat(Handle, &Opened) != 0 || !SameStat(Opened, St))) Error = EAGAIN;
  ::close(Handle);
  // errno is set to 0 on success as well.
  errno = Error;
  if (Error) return false;
  Seen.Checksum = Sum.Value();
  return true;
}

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

TMatch Matches(const std::string& Path, TSeen& Seen, const TKeptFileIdentity& File, uid_t Writer) {
  if (!Seen) return TMatch::No;
  const struct stat& St = *Seen.St;
  // A file without a recorded owner is matched against Writer.
  if (KindOf(St.st_mode) != File.Kind || St.st_uid != File.Owner.value_or(Writer) ||
      static_cast<unsigned long long>(St.st_size) != File.Size)
    return TMatch::No;
  // Without a recorded checksum, kind, owner and size decide.
  if (!File.Checksum) return TMatch::Yes;
  // The checksum is read only once and stays in Seen for later calls. A failed read gives Unknown,
  // never No.
  if (!Seen.Checksum && !ReadSeen(Path, Seen)) return TMatch::Unknown;
  return Seen.Checksum == File.Checksum ? TMatch::Yes : TMatch::No;
}

TMatch StillAsSeen(const std::string& Path, const TSeen& Seen, bool Moved) {
  TSeen Now;
  // The new look passes FineTimes false: only Seen.TimesVouch, from the earlier look, is used.
  if (!LookAtName(Path, false, Now)) return TMatch::Unknown;
  // Nothing then and nothing now is Yes; something at only one of the two looks is No.
  if (!Seen || !Now) return !Seen && !Now ? TMatch::Yes : TMatch::No;
  const struct stat &Was = *Seen.St, &Is = *Now.St;
  if (KindOf(Is.st_mode) != KindOf(Was.st_mode) || Is.st_uid != Was.st_uid || Is.st_size != Was.st_size)
    return TMatch::No;
  if (!Moved) {
    if (!SameStat(Is, Was)) return TMatch::No;
    // Unmoved and with identical stat, the file counts as unchanged when the times vouch or when
    // there are no bytes to compare. Otherwise its bytes are read again.
    if (Seen.TimesVouch || !Seen.Checksum) return TMatch::Yes;
  } else if (!Seen.Checksum) {
    // Its bytes were not read (another user's file): whether it is the
    // same cannot be told.
    errno = EACCES;
    return TMatch::Unknown;
  }
  // EAGAIN means the file changed or was replaced during the read, so No. Any other failure leaves
  // the answer Unknown.
  if (!ReadSeen(Path, Now)) return errno == EAGAIN ? TMatch::No : TMatch::Unknown;
  return Now.Checksum == Seen.Checksum ? TMatch::Yes : TMatch::No;
}

const TFolderFacts& TFolders::Of(const std::string& Folder) {
  const auto Known = FFacts->find(Folder);
  // FolderFacts runs once per folder. The returned reference stays valid because std::map nodes
  // never move.
  return Known != FFacts->end() ? Known->second : FFacts->emplace(Folder, FolderFacts(Folder)).first->second;
}

bool TFolders::FineTimesAt(const std::string& Path) { return Of(FolderOfDiskPath(Path)).FineTimes; }

const std::string& TFolders::MountOf(const std::string& Folder) {
  const auto Known = FMounts.find(Folder);
  return Known != FMounts.end() ? Known->second : FMounts.emplace(Folder, MountFolderOf(Folder)).first->second;
}

// --- Sets left half done ------------------------------------------------------------------

bool Told(const std::string& Record, TSetLeft::TWhy Why) {
  std::lock_guard Guard(LeftLock());
  // Error is 0 here, so for Failed this asks whether (Record, 0) was told.
  return ToldSets().contains(Telling(Record, Why, 0));
}

void Leave(const std::string& Record, TSetLeft::TWhy Why, int Error, std::vector<TSetLeftFile> Files,
           const std::optional<std::string>& Folder) {
  // errno is saved at once and restored on every return, since Log and the handler may change it.
  const int Kept = errno;
  TSetLeft Left{Record, std::move(Files), Why, Error, Folder.value_or(FolderOfDiskPath(Record))};
  std::function<void(const TSetLeft&)> Handler;
  {
    std::lock_guard Guard(LeftLock());
    // Each record and reason is told once per process; for Failed, each distinct error is told
    // once. The handler is copied under the lock and called outside it.
    if (!ToldSets().insert(Telling(Record, Why, Error)).second) {
      errno = Kept;
      return;
    }
    Handler = LeftHandler();
  }
  std::string Names;
  for (const TSetLeftFile& File : Left.Files)
    Names += (Names.empty() ? "" : ", ") + File.File + (File.Kept.empty() ? "" : " (beside it: " + File.Kept + ")");
  // For these two reasons the set is back in place, so the log line does not say "left half done".
  const bool PutBack = Why == TSetLeft::KeptBeside || Why == TSetLeft::Taken;
  Log((PutBack ? "A set of files cut short " : "A set of files cut short is left half done ") + std::string("(") +
      LeftReason(Left) + "): " + Record + (Names.empty() ? std::string() : "; its files: " + Names));
  if (Handler) Handler(Left);
  errno = Kept;
}

std::vector<TSetLeftFile> FilesLeft(const std::vector<TNamedFile>& Named) {
  const int Error = errno;
  std::vector<TSetLeftFile> Files;
  for (const TNamedFile& F : Named) {
    auto Known = [&](const TSetLeftFile& Left) { return Left.File == F.File; };
    // When a file is named more than once, its first entry wins.
    if (std::any_of(Files.begin(), Files.end(), Known)) continue;
    struct stat St;
    // A kept name is reported only where lstat finds something standing there now.
    Files.push_back({F.File, !F.Kept.empty() && ::lstat(F.Kept.c_str(), &St) == 0 ? F.Kept : std::string()});
  }
  errno = Error;
  return Files;
}

std::vector<TSetLeftFile> FilesLeft(const TSetRecord& Record) {
  std::vector<TNamedFile> Named;
  for (const TFileSetEntry& F : Record.Files) Named.push_back({F.Target, F.Kept});
  return FilesLeft(Named);
}

}  // namespace filesets

std::function<void()> SetFileSetStepHook(std::function<void()> Hook) {
  // Each setter returns the hook it replaces, so a test can put it back. Only the left handler and
  // the wait notice take locks.
  return std::exchange(filesets::StepHook(), std::move(Hook));
}

std::function<void(const std::string&)> SetFileSetReadHook(std::function<void(const std::string&)> Hook) {
  return std::exchange(filesets::ReadHook(), std::move(Hook));
}

std::function<void(const TSetLeft&)> SetFileSetLeftHandler(std::function<void(const TSetLeft&)> Handler) {
  std::lock_guard Guard(filesets::LeftLock());
  return std::exchange(filesets::LeftHandler(), std::move(Handler));
}

std::function<void(bool)> SetFileSetWaitNotice(std::function<void(bool)> Notice) {
  std::lock_guard Guard(filesets::WaitLock());
  return std::exchange(filesets::WaitNotice(), std::move(Notice));
}

std::function<void()> SetFileSetWaitHook(std::function<void()> Hook) {
  return std::exchange(filesets::WaitHook(), std::move(Hook));
}

std::chrono::milliseconds SetFileSetWaitLimit(std::chrono::milliseconds Limit) {
  return std::exchange(filesets::WaitLimit(), Limit);
}

}  // namespace vx
