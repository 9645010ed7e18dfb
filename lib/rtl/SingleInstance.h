// One instance per user session: the place of a named mutex that a program
// creates at start to learn whether another copy already runs. A lock file
// "<Name>.lock" in the user's runtime folder ($XDG_RUNTIME_DIR, else a private
// "vornel-<uid>" folder of mode 0700 in the temporary folder) held with flock;
// the system drops the lock when the program ends, however it ends.
#pragma once

#include <string>

namespace vx {

class TSingleInstance {
 public:
  // Tries to take the lock of that name ("Pagell_Vornel").
  explicit TSingleInstance(const std::string& Name);
  // Releases the lock.
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // True when this object holds the lock; false when another instance holds
  // it or the lock file cannot be made (as the design ends the program on any
  // error of the named mutex).
  bool Acquired() const { return FFd >= 0; }

 private:
  int FFd = -1;
};

// The user's private runtime folder (a disk path), created when missing.
std::string UserRuntimeFolder();

}  // namespace vx
