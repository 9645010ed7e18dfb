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

std::mutex& CommittingLock() {
  static std::mutex Lock;
  return Lock;
}

std::set<std::string>& Committing() {
  static std::set<std::string> Marks;
  return Marks;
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

}  // namespace

void Step() {
  if (const auto& Hook = StepHook()) Hook();
}

TCommitting::TCommitting(std::string Mark) : FMark(std::move(Mark)) {
  std::lock_guard Guard(CommittingLock());
  Committing().insert(FMark);
}

TCommitting::~TCommitting() {
  std::lock_guard Guard(CommittingLock());
  Committing().erase(FMark);
}

bool WriterEnded(const TWriter& Writer, const std::string& Mark) {
  if (!WriterRuns(Writer)) return true;
  if (Writer.Pid != ::getpid()) return false;
  std::lock_guard Guard(CommittingLock());
  return !Committing().contains(Mark);
}

// --- Files and folders ---------------------------------------------------------------

bool RemoveName(const std::string& DiskPath) { return ::unlink(DiskPath.c_str()) == 0 || errno == ENOENT; }

bool FolderAway(const TSetFolder& Folder) {
  struct stat St;
  if (::stat(Folder.Path.c_str(), &St) != 0) return errno == ENOENT || errno == ENOTDIR;
  return !S_ISDIR(St.st_mode) || MountFolderOf(Folder.Path) != Folder.Mount;
}

bool SyncFolder(const std::string& DiskFolder) {
  const int Handle = ::open(DiskFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Handle < 0) return false;
  const bool Synced = ::fsync(Handle) == 0 || errno == EINVAL || errno == ENOTSUP;
  const int Error = errno;
  ::close(Handle);
  errno = Error;
  return Synced;
}

bool SyncFolders(const std::vector<std::string>& Paths, std::size_t* Failed) {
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

bool SyncTargetFolders(const std::vector<TFileSetEntry>& Files, std::size_t* Failed) {
  std::vector<std::string> Targets;
  for (const TFileSetEntry& F : Files) Targets.push_back(F.Target);
  return SyncFolders(Targets, Failed);
}

void THeldRecord::Take(int Handle) {
  Release();
  FHandle = Handle;
}

void THeldRecord::Release() {
  if (FHandle >= 0) ::close(FHandle);
  FHandle = -1;
}

bool WriteDurably(const std::string& DiskPath, const std::string& Text, uid_t* Owner, THeldRecord* Held) {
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

TMatch Holds(const std::string& DiskPath, const struct stat& Seen, const TKeptFileIdentity& File, uid_t Writer) {
  if (KindOf(Seen.st_mode) != File.Kind || Seen.st_uid != File.Owner.value_or(Writer) ||
      static_cast<unsigned long long>(Seen.st_size) != File.Size)
    return TMatch::No;
  if (!File.Checksum) return TMatch::Yes;
  std::uint64_t Checksum;
  if (!ChecksumAt(DiskPath, Seen, Checksum)) return TMatch::Unknown;
  return Checksum == *File.Checksum ? TMatch::Yes : TMatch::No;
}

bool Unchanged(const std::string& DiskPath, const std::optional<struct stat>& Seen) {
  struct stat St;
  if (::lstat(DiskPath.c_str(), &St) != 0) return !Seen && (errno == ENOENT || errno == ENOTDIR);
  auto Same = [](const struct timespec& A, const struct timespec& B) {
    return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec;
  };
  return Seen && SameFile(St, *Seen) && St.st_mode == Seen->st_mode && St.st_uid == Seen->st_uid &&
         St.st_size == Seen->st_size && Same(St.st_mtim, Seen->st_mtim) && Same(St.st_ctim, Seen->st_ctim);
}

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

void Log(const std::string& Line) { std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, Line.c_str()); }

bool Told(const std::string& Record, TSetLeft::TWhy Why) {
  std::lock_guard Guard(LeftLock());
  return ToldSets().contains(Telling(Record, Why, 0));
}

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

bool ListFolder(const std::string& DiskFolder, std::vector<std::string>& Names) {
  DIR* Folder = ::opendir(DiskFolder.c_str());
  if (!Folder) return false;
  while (const dirent* Entry = ::readdir(Folder)) Names.emplace_back(Entry->d_name);
  ::closedir(Folder);
  return true;
}

bool ReadMarkedFile(const std::string& Path, std::string& Text) {
  int Handle = -1;
  if (!OpenMarkedFile(Path, Handle) || Handle < 0) return false;
  const bool Read = ReadHandle(Handle, Text, RecordLimit);
  ::close(Handle);
  return Read;
}

}  // namespace filesets

std::function<void()> SetFileSetStepHook(std::function<void()> Hook) {
  return std::exchange(filesets::StepHook(), std::move(Hook));
}

std::function<void(const TSetLeft&)> SetFileSetLeftHandler(std::function<void(const TSetLeft&)> Handler) {
  std::lock_guard Guard(filesets::LeftLock());
  return std::exchange(filesets::LeftHandler(), std::move(Handler));
}

}  // namespace vx
