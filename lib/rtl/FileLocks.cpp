#include "rtl/FileLocks.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vx {

namespace {

struct TLockedRange {
  int64_t Offset;
  int64_t Length;
};

// What each handle holds, so that overlapping locks and unlocks of ranges that
// were never locked fail as on Windows (the system would merge or ignore them),
// and the kind of lock its access mode allows (asked of the system once; the
// entry lives until the handle is closed).
struct THandleLocks {
  short Type = 0;
  std::vector<TLockedRange> Held;
};
std::mutex LockTableMutex;
std::unordered_map<int, THandleLocks> LockTable;

bool Overlaps(const TLockedRange& R, int64_t Offset, int64_t Length) {
  return Offset < R.Offset + R.Length && R.Offset < Offset + Length;
}

bool SetLock(int Handle, short Type, int64_t Offset, int64_t Length) {
  struct flock lock {};
  lock.l_type = Type;
  lock.l_whence = SEEK_SET;
  lock.l_start = Offset;
  lock.l_len = Length;
  return ::fcntl(Handle, F_OFD_SETLK, &lock) == 0;
}

// LockFile with the lock kind of the handle's access, or a read lock when Shared.
[[gnu::always_inline]] inline bool LockRange(int Handle, int64_t Offset, int64_t Length, bool Shared) {
  if (Offset < 0 || Length < 1 || Length - 1 > INT64_MAX - Offset) {
    errno = EINVAL;
    return false;
  }
  std::lock_guard<std::mutex> guard(LockTableMutex);
  auto entry = LockTable.find(Handle);
  if (entry == LockTable.end()) {
    int flags = ::fcntl(Handle, F_GETFL);
    if (flags < 0) return false;
    entry = LockTable.emplace(Handle, THandleLocks{}).first;
    entry->second.Type = (flags & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
  }
  std::vector<TLockedRange>& held = entry->second.Held;
  if (std::any_of(held.begin(), held.end(), [&](const TLockedRange& R) { return Overlaps(R, Offset, Length); })) {
    errno = EDEADLK;
    return false;
  }
  if (!SetLock(Handle, Shared ? F_RDLCK : entry->second.Type, Offset, Length)) {
    if (errno == EACCES) errno = EAGAIN;
    return false;
  }
  held.push_back({Offset, Length});
  return true;
}

}  // namespace

bool LockFile(int Handle, int64_t Offset, int64_t Length) { return LockRange(Handle, Offset, Length, false); }

bool LockFileShared(int Handle, int64_t Offset, int64_t Length) { return LockRange(Handle, Offset, Length, true); }

bool UnlockFile(int Handle, int64_t Offset, int64_t Length) {
  std::lock_guard<std::mutex> guard(LockTableMutex);
  auto entry = LockTable.find(Handle);
  if (entry != LockTable.end()) {
    std::vector<TLockedRange>& held = entry->second.Held;
    auto range = std::find_if(held.begin(), held.end(),
                              [&](const TLockedRange& R) { return R.Offset == Offset && R.Length == Length; });
    if (range != held.end()) {
      if (!SetLock(Handle, F_UNLCK, Offset, Length)) return false;
      held.erase(range);
      return true;
    }
  }
  errno = ENOLCK;
  return false;
}

void ForgetFileLocks(int Handle) {
  std::lock_guard<std::mutex> guard(LockTableMutex);
  LockTable.erase(Handle);
}

}  // namespace vx
