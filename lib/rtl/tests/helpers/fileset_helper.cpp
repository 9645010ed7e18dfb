// Test helper: another program saving a set of files, as a program on
// another machine does when the test starts it with another host name.
// Usage: fileset_helper [--wait-ms N] FILE BYTES [FILE BYTES ...]
// Exit code: 0 saved, 3 another writer held the names past the wait
// (ERROR_FILES_BEING_SAVED), 1 failed otherwise (the reason on stderr).
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rtl/DiskFileSets.h"
#include "rtl/OSErrors.h"

int main(int argc, char** argv) {
  int First = 1;
  if (argc > 2 && std::string(argv[1]) == "--wait-ms") {
    vx::SetFileSetWaitLimit(std::chrono::milliseconds(std::atoi(argv[2])));
    First = 3;
  }
  if (argc <= First || (argc - First) % 2 != 0) return 64;
  vx::TAtomicDiskFileSet Set;
  for (int i = First; i < argc; i += 2)
    if (!Set.Add(argv[i], argv[i + 1])) {
      std::perror(argv[i]);
      return 1;
    }
  if (Set.Commit()) return 0;
  const int Error = errno;
  std::fprintf(stderr, "%s\n", vx::SysErrorMessage(Error).c_str());
  return Error == vx::ERROR_FILES_BEING_SAVED ? 3 : 1;
}
