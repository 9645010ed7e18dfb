#include "rtl/ShareModes.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>

#include "rtl/OSErrors.h"

namespace vx {

namespace {

// The reserved bytes, counted from the last 16 of the positive offset range.
constexpr off_t ShareBase = INT64_MAX - 15;
enum TShareMark : off_t { smReads = 0, smWrites = 1, smDeniesRead = 2, smDeniesWrite = 3 };

struct flock LockOf(short Type, off_t Start, off_t Length) {
  struct flock lock {};
  lock.l_type = Type;
  lock.l_whence = SEEK_SET;
  lock.l_start = Start;
  lock.l_len = Length;
  return lock;
}

bool Mark(int Fd, TShareMark M) {
  struct flock lock = LockOf(F_RDLCK, ShareBase + M, 1);
  return ::fcntl(Fd, F_OFD_SETLK, &lock) == 0;
}

// Whether another open file description holds the mark.
bool MarkedByOthers(int Fd, TShareMark M) {
  struct flock lock = LockOf(F_WRLCK, ShareBase + M, 1);
  if (::fcntl(Fd, F_OFD_GETLK, &lock) != 0) return true;  // cannot tell: refuse rather than share wrongly
  return lock.l_type != F_UNLCK;
}

void DropMarks(int Fd) {
  struct flock lock = LockOf(F_UNLCK, ShareBase, 4);
  ::fcntl(Fd, F_OFD_SETLK, &lock);
}

}  // namespace

bool TakeShareMode(int Fd, unsigned Mode) {
  const unsigned access = Mode & 3;
  const unsigned share = Mode & 0xF0;
  const bool reads = access == 0 || access == 2;
  const bool writes = access == 1 || access == 2;
  // Compatibility mode and exclusive refuse both; 0x20 refuses writers,
  // 0x30 refuses readers, 0x40 refuses nobody.
  const bool deniesRead = share == 0x00 || share == 0x10 || share == 0x30;
  const bool deniesWrite = share == 0x00 || share == 0x10 || share == 0x20;

  bool ok = (!reads || Mark(Fd, smReads)) && (!writes || Mark(Fd, smWrites)) &&
            (!deniesRead || Mark(Fd, smDeniesRead)) && (!deniesWrite || Mark(Fd, smDeniesWrite));
  if (!ok) {
    int error = errno;
    DropMarks(Fd);
    errno = error;
    return false;
  }
  if ((reads && MarkedByOthers(Fd, smDeniesRead)) || (writes && MarkedByOthers(Fd, smDeniesWrite)) ||
      (deniesRead && MarkedByOthers(Fd, smReads)) || (deniesWrite && MarkedByOthers(Fd, smWrites))) {
    DropMarks(Fd);
    errno = ERROR_SHARING_VIOLATION;
    return false;
  }
  return true;
}

}  // namespace vx
