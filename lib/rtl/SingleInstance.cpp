#include "rtl/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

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

TLockFileHolder::TLockFileHolder(const std::string& DiskPath, bool Wait, unsigned Mode) {
  int fd = ::open(DiskPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(Mode));
  if (fd < 0) {
    FError = errno;
    return;
  }
  int locked;
  do locked = ::flock(fd, Wait ? LOCK_EX : LOCK_EX | LOCK_NB);
  while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    FError = errno;
    ::close(fd);
    return;
  }
  FFd = fd;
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
