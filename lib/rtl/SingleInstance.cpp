#include "rtl/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "rtl/FileStamp.h"
#include "rtl/TextConv.h"

namespace vx {

std::string UserRuntimeFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') return runtime;
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/vornel-" + std::to_string(::getuid());
  ::mkdir(folder.c_str(), 0700);
  // A folder of that name made by somebody else is no private folder.
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077)) {
    return {};
  }
  return folder;
}

bool TLockFileHolder::Open(const std::string& DiskPath, unsigned Mode) {
  const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW;
  for (;;) {
    int fd = ::open(DiskPath.c_str(), flags | O_CREAT | O_EXCL, static_cast<mode_t>(Mode));
    if (fd >= 0) {
      // The umask narrows the mode of a new file: a lock file that other
      // users take too would shut them out. A file system that keeps no
      // modes refuses the change, and its lock file serves as it is.
      ::fchmod(fd, static_cast<mode_t>(Mode));
      FFd = fd;
      return true;
    }
    if (errno == EINTR) continue;
    if (errno != EEXIST) break;
    fd = ::open(DiskPath.c_str(), flags);
    if (fd >= 0) {
      FFd = fd;
      return true;
    }
    // Removed between the two opens: made again.
    if (errno != EINTR && errno != ENOENT) break;
  }
  FError = errno;
  return false;
}

void TLockFileHolder::Refused(int Error) {
  FError = Error;
  ::close(FFd);
  FFd = -1;
}

void TLockFileHolder::Take(const std::string& DiskPath, unsigned Mode, const std::function<int()>& Lock) {
  for (;;) {
    if (!Open(DiskPath, Mode)) return;
    if (const int Error = Lock(); Error != 0) return Refused(Error);
    // A holder that deletes or renames its lock file frees the name while
    // it holds the file: a program that opened the file before then locks
    // a file that nobody else finds, beside one made anew under the name.
    // Only the file at the path keeps the others out.
    if (FileGetStamp(FFd).SameFile(FileStampOnDisk(DiskPath))) return;
    ::close(FFd);
    FFd = -1;
  }
}

TLockFileHolder::TLockFileHolder(const std::string& DiskPath, bool Wait, unsigned Mode) {
  Take(DiskPath, Mode, [&] {
    int locked;
    do locked = ::flock(FFd, Wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    return locked == 0 ? 0 : errno;
  });
}

TLockFileHolder::TLockFileHolder(const std::string& DiskPath, std::chrono::milliseconds WaitAtMost, unsigned Mode) {
  const auto until = std::chrono::steady_clock::now() + WaitAtMost;
  Take(DiskPath, Mode, [&] {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return LockWithin(FFd, std::max(left, std::chrono::milliseconds::zero()));
  });
}

int LockWithin(int Handle, std::chrono::milliseconds WaitAtMost, int Kind) {
  // flock has no time limit of its own: it is tried again in short steps.
  const auto until = std::chrono::steady_clock::now() + WaitAtMost;
  const std::chrono::milliseconds step(20);
  for (;;) {
    if (::flock(Handle, Kind | LOCK_NB) == 0) return 0;
    const int error = errno;
    if (error == EINTR) continue;
    const auto left = until - std::chrono::steady_clock::now();
    if (error != EWOULDBLOCK || left <= left.zero()) return error;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(step, left));
  }
}

TLockFileHolder::~TLockFileHolder() {
  if (FFd >= 0) ::close(FFd);
}

TSingleInstance::TSingleInstance(const std::string& Name) {
  std::string folder = UserRuntimeFolder();
  if (folder.empty()) return;
  std::string name = AnsiToUtf8(Name);
  std::replace(name.begin(), name.end(), '/', '_');
  FLock = std::make_unique<TLockFileHolder>(folder + "/" + name + ".lock");
}

}  // namespace vx
