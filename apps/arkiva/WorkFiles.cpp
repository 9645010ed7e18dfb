/*
 * Names, creates and clears out work files, which are temporary files named from a prefix, 16
 * lowercase hex digits and ".TMP". CreateWorkFile makes a new file under a fresh name and at once
 * holds it with an exclusive share mode. RemoveWorkFiles deletes the files that fit the pattern
 * only when its own exclusive open succeeds, so a work file still held by its creator stays.
 */
#include "arkiva/WorkFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <random>

#include "rtl/DiskFiles.h"
#include "rtl/FileHandles.h"
#include "rtl/Files.h"
#include "rtl/FindFiles.h"
#include "rtl/OSErrors.h"
#include "rtl/ShareModes.h"
#include "rtl/TextConv.h"

namespace vx {

namespace {

constexpr size_t UniqueDigits = 16;
const std::string WorkFileExtension = ".TMP";

std::string UniqueDigitsText() {
  // Each thread has its own generator, so no lock is needed. Mixing the process id into the seed
  // makes it unlikely that processes draw the same names.
  thread_local std::mt19937_64 generator{(static_cast<uint64_t>(std::random_device{}()) << 32) ^
                                         static_cast<uint64_t>(::getpid())};
  static const char* const Hex = "0123456789abcdef";
  uint64_t value = generator();
  std::string digits(UniqueDigits, '0');
  // The low nibble comes first, and 16 nibbles use all 64 bits: a value ending in 0x1f gives "f1"
  // as the first two digits.
  for (size_t i = 0; i < UniqueDigits; ++i, value >>= 4) digits[i] = Hex[value & 15];
  return digits;
}

}  // namespace

std::string WorkFilePrefix(const std::string& SetName) {
  std::string name = FileNameToDisk(SetName);
  // Path separators become "_" so the prefix stays one name component: "a/b" gives "~Arkiva-a_b-".
  std::replace(name.begin(), name.end(), '/', '_');
  std::replace(name.begin(), name.end(), '\\', '_');
  return "~Arkiva-" + name + "-";
}


bool IsWorkFileName(const std::string& DiskName, const std::string& Prefix) {
  // The length is checked first so the comparisons below stay in range: prefix "zip" needs exactly
  // 23 characters.
  if (DiskName.size() != Prefix.size() + UniqueDigits + WorkFileExtension.size()) return false;
  if (DiskName.compare(0, Prefix.size(), Prefix) != 0) return false;
  if (DiskName.compare(DiskName.size() - WorkFileExtension.size(), WorkFileExtension.size(), WorkFileExtension) != 0)
    return false;
  // Only lowercase hex is accepted, as UniqueDigitsText writes it.
  return std::all_of(DiskName.begin() + static_cast<long>(Prefix.size()),
                     DiskName.end() - static_cast<long>(WorkFileExtension.size()),
                     [](char C) { return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f'); });
}

int CreateWorkFile(const std::string& DiskFolder, const std::string& Prefix, std::string& DiskPath) {
  // O_EXCL never opens an existing file. A name clash retries with new digits, and any other error
  // returns -1 with errno set.
  for (int attempt = 0; attempt < 100; ++attempt) {
    DiskPath = JoinDiskPath(DiskFolder, Prefix + UniqueDigitsText() + WorkFileExtension);
    int fd;
    do fd = ::open(DiskPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // Held from the start: a run that cleans up its set's leftovers meanwhile
    // must see that this one is in use.
    if (!TakeShareMode(fd, fmOpenReadWrite | fmShareExclusive)) {
      // Saved because close and unlink may overwrite errno before it is reported.
      const int error = errno;
      ::close(fd);
      ::unlink(DiskPath.c_str());
      errno = error;
      return -1;
    }
    return fd;
  }
  // After 100 clashes the failure is reported as EEXIST.
  errno = EEXIST;
  return -1;
}

void RemoveWorkFiles(const std::string& DiskFolder, const std::string& Prefix, bool Recursive,
                     const std::function<void(const std::string& DiskPath)>& Removed) {
  std::vector<std::string> folders, files;
  TSearchRec found;
  // Names are only gathered during the search; removal waits until after FindClose.
  for (int rc = FindFirstOnDisk(DiskFolder, "*", faAnyFile, found); rc == 0; rc = FindNext(found)) {
    const std::string path = JoinDiskPath(DiskFolder, found.DiskName);
    if (found.Attr & faDirectory) {
      // Folders reached through a symbolic link are not descended into.
      if (Recursive && !(found.Attr & faSymLink)) folders.push_back(path);
    } else if (IsWorkFileName(found.DiskName, Prefix) && DiskFileIdentity(path).Kind == fkFile) {
      files.push_back(path);
    }
  }
  FindClose(found);
  for (const std::string& path : files) {
    // An open of our own kind marks the file; the exclusive open succeeds only
    // when no process holds it. The name goes while this open still holds it.
    const int fd = FileOpenOnDisk(path, fmOpenRead | fmShareExclusive);
    // A file that cannot be opened exclusively is left alone without error.
    if (fd < 0) continue;
    const bool gone = ::unlink(path.c_str()) == 0;
    FileClose(fd);
    // Removed is called only for names actually unlinked.
    if (gone && Removed) Removed(path);
  }
  for (const std::string& folder : folders) RemoveWorkFiles(folder, Prefix, true, Removed);
}

}  // namespace vx
