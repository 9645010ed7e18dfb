// Test helper: opens a file with a class library mode and optionally locks a
// range, as a second process would. Usage: lock_helper FILE MODE [OFFSET LENGTH]
// (MODE in hexadecimal). Exit code: 0 done, 1 the lock was refused, 2 the open
// was refused by a share mode, 3 the open failed otherwise.
// "lock_helper instance NAME": exit code 0 when the single-instance lock of
// that name could be taken, 1 when not.
#include <cstdlib>
#include <string>

#include "rtl/FileHandles.h"
#include "rtl/FileLocks.h"
#include "rtl/OSErrors.h"
#include "rtl/SingleInstance.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "instance") return vx::TSingleInstance(argv[2]).Acquired() ? 0 : 1;
  if (argc != 3 && argc != 5) return 64;
  unsigned mode = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 16));
  int handle = vx::FileOpen(argv[1], mode);
  if (handle < 0) return vx::GetLastOSError() == vx::ERROR_SHARING_VIOLATION ? 2 : 3;
  int result = 0;
  if (argc == 5 && !vx::LockFile(handle, std::strtoll(argv[3], nullptr, 10), std::strtoll(argv[4], nullptr, 10))) {
    result = 1;
  }
  vx::FileClose(handle);
  return result;
}
