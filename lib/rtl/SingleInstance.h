// One instance per user session: the place of a named mutex that a program
// creates at start to learn whether another copy already runs. A lock file
// "<Name>.lock" in the user's runtime folder ($XDG_RUNTIME_DIR, else a private
// "vornel-<uid>" folder of mode 0700 in the temporary folder) held with flock;
// the system drops the lock when the program ends, however it ends.
#pragma once

#include <sys/file.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace vx {

// An exclusive flock on a file (created with Mode when missing, whatever the
// umask; a symbolic link is not followed), held for the object's life.
// Other processes, and other holders in this process, cannot take it
// meanwhile. The file is only read, so a lock file that another user made
// can be held by whoever may read it. The lock held is on the file that
// the path names once it is had: a holder may delete or rename its lock
// file while it holds it, and a waiter then goes on to the file made anew
// under the name (or makes one).
class TLockFileHolder {
 public:
  // Tries once; with Wait it waits until the lock is free (as long as the
  // holder keeps it, however long that is). Mode 0600 keeps a lock file to
  // its user; a lock beside files that several users share takes 0666.
  explicit TLockFileHolder(const std::string& DiskPath, bool Wait = false, unsigned Mode = 0600);
  // Waits for the lock at most WaitAtMost; when another holder keeps it
  // that long, Error() is EWOULDBLOCK.
  TLockFileHolder(const std::string& DiskPath, std::chrono::milliseconds WaitAtMost, unsigned Mode);
  ~TLockFileHolder();
  TLockFileHolder(const TLockFileHolder&) = delete;
  TLockFileHolder& operator=(const TLockFileHolder&) = delete;
  bool Acquired() const { return FFd >= 0; }
  // Why the lock was not taken: EWOULDBLOCK when another holder has it, else
  // the reason the lock file could not be opened or locked; 0 when acquired.
  int Error() const { return FError; }

 private:
  // Opens (or makes) the lock file; false with FError set when it cannot.
  bool Open(const std::string& DiskPath, unsigned Mode);
  // The lock was not had: the file is let go, and Error is why.
  void Refused(int Error);
  // Opens the lock file and locks it with Lock (which answers 0, or why it
  // failed), again while the file locked is no longer the one at the path.
  void Take(const std::string& DiskPath, unsigned Mode, const std::function<int()>& Lock);
  int FFd = -1;
  int FError = 0;
};

// Takes a flock on the open file Handle, exclusive (LOCK_EX) or shared
// (LOCK_SH), waiting at most WaitAtMost while another holder keeps it: 0
// once had, else why not (EWOULDBLOCK when another holder kept it that
// long).
int LockWithin(int Handle, std::chrono::milliseconds WaitAtMost, int Kind = LOCK_EX);

class TSingleInstance {
 public:
  // Tries to take the lock of that name ("Pagell_Vornel").
  explicit TSingleInstance(const std::string& Name);
  // Releases the lock.
  ~TSingleInstance() = default;
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // True when this object holds the lock; false when another instance holds
  // it or the lock file cannot be made; a program that gets false ends.
  bool Acquired() const { return FLock && FLock->Acquired(); }

 private:
  std::unique_ptr<TLockFileHolder> FLock;
};

// The user's private runtime folder (a disk path), created when missing.
std::string UserRuntimeFolder();

}  // namespace vx
