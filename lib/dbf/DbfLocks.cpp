/*
 * Wraps the platform's byte-range locks for the DBF code: exclusive and shared locks on a handle,
 * locking a stream at an offset with retries, and the wait between attempts, which counts waits
 * per thread and calls an optional hook.
 */
#include "dbf/DbfLocks.h"

#include <chrono>
#include <thread>
#include <utility>

#include "dbf/ProxyStream.h"
#include "rtl/FileLocks.h"
#include "rtl/TempFiles.h"

namespace vx {

bool DbfLockBytes(int Handle, int64_t Offset, int64_t Length) { return LockFile(Handle, Offset, Length); }

bool DbfHoldBytes(int Handle, int64_t Offset, int64_t Length) { return LockFileShared(Handle, Offset, Length); }

bool DbfUnlockBytes(int Handle, int64_t Offset, int64_t Length) { return UnlockFile(Handle, Offset, Length); }

// Hold selects the shared lock over the exclusive one; both cover DbfLockLength bytes from Offset.
bool DbfTakeLock(TProxyStream& Stream, int64_t Offset, bool Hold, int Attempts) {
  return DbfLockWithRetry(
      [&] { return Hold ? Stream.Hold(Offset, DbfLockLength) : Stream.Lock(Offset, DbfLockLength); }, Attempts);
}

bool DbfUnlockIndex(TProxyStream& Stream) { return Stream.Unlock(DbfIndexLock, DbfLockLength); }

namespace {

// The counter is per thread, but the hook is one for the whole program.
thread_local uint64_t LockWaits = 0;
std::function<void()> WaitHook;

}  // namespace

// Each wait counts first, then runs the hook, then sleeps one millisecond.
void DbfWaitForLock() {
  ++LockWaits;
  if (WaitHook) WaitHook();
  DbfWaitSeconds(false, 0.001);
}

uint64_t DbfLockWaits() { return LockWaits; }

void DbfSetLockWaitHook(std::function<void()> Hook) { WaitHook = std::move(Hook); }

void DbfWaitSeconds(bool /*ProcessMessages*/, double Seconds) {
  // Sleeping rather than spinning: the same wait without burning a core for
  // the three seconds a busy record can take.
  std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
}

// A new name in the system's temporary folder, prefixed "ZTF".
std::string DbfTempFileName() { return GetTempFileName(GetTempPath(), "ZTF"); }

}  // namespace vx
