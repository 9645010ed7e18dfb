/*
 * Finds the temporary folder from TMPDIR and creates uniquely named empty files by probing
 * numbered names with exclusive creation. Temporary folders are created with mkdtemp.
 */
#include "rtl/TempFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "rtl/Exceptions.h"
#include "rtl/FilePaths.h"
#include "rtl/OSErrors.h"
#include "rtl/PathMapper.h"
#include "rtl/TextConv.h"

namespace vx {

std::string GetTempPath() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = (dir && *dir) ? FileNameFromDisk(dir) : std::string("/tmp");
  return IncludeTrailingPathDelimiter(path);
}

std::string GetTempFileName(const std::string& Path, const std::string& Prefix) {
  std::string base = IncludeTrailingPathDelimiter(Path) + Prefix.substr(0, 3);
  std::random_device seed;
  // The search starts at a random 16-bit number and counts up with wraparound, so each number from
  // 1 to FFFF is tried at most once.
  unsigned number = seed() & 0xFFFF;
  for (unsigned attempt = 0; attempt < 0x10000; ++attempt, number = (number + 1) & 0xFFFF) {
    if (number == 0) continue;  // Windows never forms the number 0
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", number);
    std::string name = base + hex + ".TMP";
    std::string disk;
    if (!TryMapPath(name, disk)) return {};
    // O_EXCL makes creation fail when the name already exists, so a file created here is always
    // new, even when another process picks the same number.
    int fd = ::open(disk.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

std::string CreateTempDir(const std::string& Prefix) {
  std::string pattern = FileNameToDisk(GetTempPath() + Prefix) + "XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    int error = errno;
    throw EInOutError("Cannot create a temporary folder: " + SysErrorMessage(error), error);
  }
  return FileNameFromDisk(pattern) + "/";
}

}  // namespace vx
