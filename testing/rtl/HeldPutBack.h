// Another program putting back, in a folder, a set of files that a writer
// left half in place (rtl/DiskFileSets.h), and taking its time: a save in
// that folder waits for it a while, once in a process, and then leaves
// that set as it stands and goes on, which a test of a program needs.
#pragma once

#include <string>

namespace vx::testing {

class THeldPutBack {
 public:
  // Leaves in Folder the files of a set (held-1.txt, held-2.txt) whose
  // writer was killed while it put them in place, and holds the lock of
  // its record.
  explicit THeldPutBack(const std::string& Folder);
  // Lets the lock go: the next save in the folder puts the set back.
  ~THeldPutBack();
  THeldPutBack(const THeldPutBack&) = delete;
  THeldPutBack& operator=(const THeldPutBack&) = delete;

  // Whether it holds the lock; false when it could not make the set or
  // take the lock.
  bool Held() const { return FHolder >= 0; }

 private:
  int FHolder = -1;
};

}  // namespace vx::testing
