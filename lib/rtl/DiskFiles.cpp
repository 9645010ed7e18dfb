/*
 * Works with files named by plain disk paths. TAtomicDiskFile replaces a file whole in three
 * steps, Create then Write then Commit, through a temporary file beside it; each step answers
 * false and leaves the reason in errno. WriteDiskFileAtomically turns those failures into
 * exceptions. Around it are helpers that split and join paths, read a whole file, make folders
 * with their parents, find the folder where a mount starts, and pick the user's configuration,
 * state and cache folders from the environment.
 */
#include "rtl/DiskFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl/DiskFileSets.h"
#include "rtl/Exceptions.h"
#include "rtl/FileSetForms.h"
#include "rtl/OSErrors.h"
#include "rtl/TextConv.h"
#include "rtl/WriterMarks.h"

namespace vx {

namespace {

// Whether a folder whose file system takes names of NameMax bytes
// (FolderNameMax; 0: it does not tell) takes DiskPath's name.
bool NameTaken(const std::string& DiskPath, long NameMax) {
  // Only the last path component is measured. A name of exactly NameMax bytes passes; with NameMax
  // 255, a 256-byte name fails with ENAMETOOLONG.
  if (NameMax <= 0 || NameOfDiskPath(DiskPath).size() <= static_cast<std::size_t>(NameMax)) return true;
  errno = ENAMETOOLONG;
  return false;
}

// Why a file could not be made or written in DiskPath's folder: Error, or
// ENOSPC where the disk has no room left and the file system says
// "not permitted" for it (the FUSE FAT driver).
int WriteError(int Error, const std::string& DiskPath) {
  struct statvfs Disk;
  // Only EPERM is rechecked, and only when the folder's file system can be queried; f_bavail
  // counts the blocks left to unprivileged users.
  if (Error == EPERM && ::statvfs(FolderOfDiskPath(DiskPath).c_str(), &Disk) == 0 && Disk.f_bavail == 0)
    return ENOSPC;
  return Error;
}

}  // namespace

TAtomicDiskFile::~TAtomicDiskFile() { Discard(); }

void TAtomicDiskFile::Discard() {
  // Keeps errno so that the cleanup after a failed step leaves the caller the failing call's
  // reason, not the reason from close or unlink.
  const int Error = errno;
  if (FHandle >= 0) ::close(FHandle);
  if (!FTemp.empty()) ::unlink(FTemp.c_str());
  FHandle = -1;
  FTemp.clear();
  errno = Error;
}

bool TAtomicDiskFile::Create() {
  // Drops a temporary left by an earlier Create on this object before making another; the name
  // limit below is looked up only once per object.
  Discard();
  if (!FNameMax) FNameMax = FolderFacts(FolderOfDiskPath(FDiskPath)).NameMax;
  if (!NameTaken(FDiskPath, *FNameMax)) return false;
  // The temporary name is unique to this process and call; O_EXCL guards
  // against a leftover of a writer that died.
  const std::size_t limit = DerivedNameLimit(*FNameMax);
  // Only EEXIST (a taken name) leads to another try with a fresh writer mark. Any other error ends
  // the loop, and after 100 clashes it gives up with EEXIST.
  for (int attempt = 0; FHandle < 0 && attempt < 100; ++attempt) {
    std::string temp = TemporaryPath(FDiskPath, NewWriterMark(), limit);
    FHandle = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (FHandle >= 0) FTemp = std::move(temp);
    else if (errno != EEXIST) break;
  }
  if (FHandle < 0) {
    errno = WriteError(errno, FDiskPath);
    return false;
  }
  GiveFileMode(FHandle, FDiskPath, FSharedMode);
  return true;
}

void GiveFileMode(int Handle, const std::string& DiskPath, std::optional<unsigned> SharedMode) {
  struct stat st;
  if (::stat(DiskPath.c_str(), &st) == 0)
    ::fchmod(Handle, st.st_mode & 07777);
  else if (SharedMode)
    ::fchmod(Handle, static_cast<mode_t>(*SharedMode));
}

bool TAtomicDiskFile::Write(std::string_view Data) {
  if (FHandle < 0) {
    errno = EBADF;
    return false;
  }
  const char* p = Data.data();
  std::size_t left = Data.size();
  int error = 0;
  // write may take fewer bytes than asked, so p and left advance until everything is written;
  // EINTR is retried, and any other error stops the loop.
  while (left > 0 && !error) {
    ssize_t done = ::write(FHandle, p, left);
    if (done < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    p += done;
    left -= static_cast<std::size_t>(done);
  }
  // fsync comes before close so the data are on the disk before Commit renames. close runs even
  // after an error, and its own error is kept only when no earlier error occurred.
  if (!error && ::fsync(FHandle) != 0) error = errno;
  if (::close(FHandle) != 0 && !error) error = errno;
  FHandle = -1;
  if (!error) return true;
  error = WriteError(error, FDiskPath);  // while the temporary still takes its room
  Discard();
  errno = error;
  return false;
}

bool TAtomicDiskFile::Commit() {
  // Valid only after a successful Write: the temporary exists and its descriptor is closed.
  if (FTemp.empty() || FHandle >= 0) {
    errno = EBADF;
    return false;
  }
  // On either failure the temporary is removed, and errno stays as the failing call set it,
  // because Discard restores it.
  if (!AwaitFileSetsNaming(FDiskPath) || ::rename(FTemp.c_str(), FDiskPath.c_str()) != 0) {
    Discard();
    return false;
  }
  // Cleared so that the destructor's Discard does not unlink the path, which now names the
  // committed file.
  FTemp.clear();
  return true;
}

std::string TAtomicDiskFile::TakeTemporary() {
  // An open descriptor means Write has not finished. After the exchange, Discard no longer removes
  // the file.
  if (FHandle >= 0) return {};
  return std::exchange(FTemp, std::string());
}

void WriteDiskFileAtomically(const std::string& DiskPath, std::string_view Data) {
  TAtomicDiskFile file(DiskPath);
  if (!file.Create()) {
    // errno is read first because building the message could change it.
    const int error = errno;
    throw EFCreateError("Cannot create file \"" + FileNameFromDisk(DiskPath) + "\". " + SysErrorMessage(error));
  }
  if (!file.Write(Data) || !file.Commit()) {
    const int error = errno;
    throw EWriteError("Cannot write file \"" + FileNameFromDisk(DiskPath) + "\". " + SysErrorMessage(error));
  }
}

bool ReadDiskFile(const std::string& DiskPath, std::string& Data) {
  int fd = ::open(DiskPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Data are cleared only once the file opens. A read error returns false with the bytes read so
  // far left in Data.
  Data.clear();
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      Data.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      ::close(fd);
      return n == 0;
    }
  }
}

std::string JoinDiskPath(const std::string& Dir, const std::string& Name) {
  if (Dir.empty()) return Name;
  // "a" with "b" gives "a/b", and "a/" with "b" also gives "a/b".
  return Dir.back() == '/' ? Dir + Name : Dir + "/" + Name;
}

std::string UserConfigFolder() {
  // A relative or empty XDG_CONFIG_HOME is ignored; with HOME unset, the result is "/.config".
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') return config;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config";
}

bool ForceDiskDirectories(const std::string& DiskPath, unsigned Mode) {
  struct stat st;
  if (DiskPath.empty()) return false;
  // An existing path counts only if it is a folder; a file there makes the call fail.
  if (::stat(DiskPath.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::size_t slash = DiskPath.find_last_of('/');
  // Parents are made first by recursion: "a/b/c" makes "a", then "a/b", then "a/b/c". The check
  // slash > 0 keeps "/x" from recursing on an empty path.
  if (slash != std::string::npos && slash > 0 && !ForceDiskDirectories(DiskPath.substr(0, slash), Mode)) return false;
  // EEXIST counts as success, which covers another process creating the folder between the stat
  // and the mkdir.
  return ::mkdir(DiskPath.c_str(), Mode) == 0 || errno == EEXIST;
}

std::string FolderOfDiskPath(const std::string& DiskPath) {
  const std::size_t slash = DiskPath.rfind('/');
  // "/etc" gives "/", "x" gives ".", and "a/b/c" gives "a/b"; a trailing slash alone is cut, so
  // "a/" gives "a".
  return slash == std::string::npos ? "." : slash == 0 ? "/" : DiskPath.substr(0, slash);
}

namespace {

// The mount that holds a path: its id where the system tells it (which
// tells a folder of a disk mounted a second time apart too), else its
// device. False when the path cannot be looked at.
bool MountOfPath(const std::string& Path, std::pair<bool, unsigned long long>& Mount) {
  struct statx x;
  if (::statx(AT_FDCWD, Path.c_str(), 0, STATX_MNT_ID, &x) != 0) return false;
  // The bool tells a mount id from a device number, so a pair of one kind never equals a pair of
  // the other.
  if (x.stx_mask & STATX_MNT_ID) Mount = {true, x.stx_mnt_id};
  else Mount = {false, makedev(x.stx_dev_major, x.stx_dev_minor)};
  return true;
}

}  // namespace

std::string MountFolderOf(const std::string& DiskPath) {
  std::pair<bool, unsigned long long> mount, up;
  if (!MountOfPath(DiskPath, mount)) return {};
  std::string folder = DiskPath;
  // Climbs one folder at a time while the parent lies on the same mount, stopping at "/" or ".",
  // whose folder is itself. For /home/u/f on a mount at /home, the result is /home.
  for (std::string above = FolderOfDiskPath(folder); above != folder; above = FolderOfDiskPath(folder)) {
    if (!MountOfPath(above, up) || up != mount) break;
    folder = std::move(above);
  }
  return folder;
}

std::string NameOfDiskPath(const std::string& DiskPath) {
  const std::size_t slash = DiskPath.rfind('/');
  // "a/b" gives "b"; a path ending in "/" gives an empty name.
  return slash == std::string::npos ? DiskPath : DiskPath.substr(slash + 1);
}

std::string UserStateFolder() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') return state;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "") + "/.local/state";
}

std::string UserCacheFolder() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') return cache;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "") + "/.cache";
}

bool MakePrivateDiskFolder(const std::string& DiskPath) {
  if (!ForceDiskDirectories(DiskPath, 0700)) return false;
  struct stat st;
  // lstat refuses a symbolic link instead of following it; the folder must also belong to the real
  // user id.
  if (::lstat(DiskPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  // chmod runs only when the permission bits differ from 0700.
  return (st.st_mode & 0777) == 0700 || ::chmod(DiskPath.c_str(), 0700) == 0;
}

}  // namespace vx
