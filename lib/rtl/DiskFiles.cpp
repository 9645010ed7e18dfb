#include "rtl/DiskFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "rtl/Exceptions.h"
#include "rtl/OSErrors.h"
#include "rtl/TextConv.h"

namespace vx {

TAtomicDiskFile::~TAtomicDiskFile() { Discard(); }

TAtomicDiskFile::TAtomicDiskFile(TAtomicDiskFile&& Other) noexcept
    : FDiskPath(std::move(Other.FDiskPath)),
      FTemp(std::exchange(Other.FTemp, std::string())),
      FHandle(std::exchange(Other.FHandle, -1)) {}

void TAtomicDiskFile::Discard() {
  const int Error = errno;
  if (FHandle >= 0) ::close(FHandle);
  if (!FTemp.empty()) ::unlink(FTemp.c_str());
  FHandle = -1;
  FTemp.clear();
  errno = Error;
}

bool TAtomicDiskFile::Create() {
  static std::atomic<unsigned> counter{0};
  Discard();
  // The temporary name is unique to this process and call; O_EXCL guards
  // against a leftover of a writer that died.
  for (int attempt = 0; FHandle < 0 && attempt < 100; ++attempt) {
    std::string temp = FDiskPath + ".~" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    FHandle = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (FHandle >= 0) FTemp = std::move(temp);
    else if (errno != EEXIST) break;
  }
  if (FHandle < 0) return false;
  struct stat st;
  if (::stat(FDiskPath.c_str(), &st) == 0) ::fchmod(FHandle, st.st_mode & 07777);
  return true;
}

bool TAtomicDiskFile::Write(std::string_view Data) {
  if (FHandle < 0) {
    errno = EBADF;
    return false;
  }
  const char* p = Data.data();
  std::size_t left = Data.size();
  int error = 0;
  while (left > 0 && !error) {
    ssize_t done = ::write(FHandle, p, left);
    if (done < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    p += done;
    left -= static_cast<std::size_t>(done);
  }
  if (!error && ::fsync(FHandle) != 0) error = errno;
  if (::close(FHandle) != 0 && !error) error = errno;
  FHandle = -1;
  if (!error) return true;
  Discard();
  errno = error;
  return false;
}

bool TAtomicDiskFile::Commit() {
  if (FTemp.empty() || FHandle >= 0) {
    errno = EBADF;
    return false;
  }
  if (::rename(FTemp.c_str(), FDiskPath.c_str()) != 0) {
    Discard();
    return false;
  }
  FTemp.clear();
  return true;
}

void WriteDiskFileAtomically(const std::string& DiskPath, std::string_view Data) {
  TAtomicDiskFile file(DiskPath);
  if (!file.Create()) {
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
  return Dir.back() == '/' ? Dir + Name : Dir + "/" + Name;
}

std::string UserConfigFolder() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') return config;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config";
}

bool ForceDiskDirectories(const std::string& DiskPath, unsigned Mode) {
  struct stat st;
  if (DiskPath.empty()) return false;
  if (::stat(DiskPath.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::size_t slash = DiskPath.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !ForceDiskDirectories(DiskPath.substr(0, slash), Mode)) return false;
  return ::mkdir(DiskPath.c_str(), Mode) == 0 || errno == EEXIST;
}

std::string UserCacheFolder() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') return cache;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "") + "/.cache";
}

bool MakePrivateDiskFolder(const std::string& DiskPath) {
  if (!ForceDiskDirectories(DiskPath, 0700)) return false;
  struct stat st;
  if (::lstat(DiskPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  return (st.st_mode & 0777) == 0700 || ::chmod(DiskPath.c_str(), 0700) == 0;
}

}  // namespace vx
