/*
 * Leaves two files half put in place by a writer that commits new contents and is stopped before
 * its second step and killed there. It then opens the set's record file (the name starting with
 * SetRecordMark) and holds an exclusive flock on it until destruction.
 */
#include "testing/rtl/HeldPutBack.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "rtl/DiskFileSets.h"
#include "rtl/DiskFiles.h"
#include "rtl/WriterMarks.h"
#include "testing/rtl/StoppedWriter.h"

namespace vx::testing {

THeldPutBack::THeldPutBack(const std::string& Folder) {
  const std::string First = Folder + "/held-1.txt", Second = Folder + "/held-2.txt";
  WriteDiskFileAtomically(First, "earlier 1");
  WriteDiskFileAtomically(Second, "earlier 2");
  // Killed once its record is on the disk, before it touched a file.
  TStoppedWriter Writer(2, [&] {
    TAtomicDiskFileSet Set;
    if (Set.Add(First, "new 1") && Set.Add(Second, "new 2")) Set.Commit();
  });
  // Without a stop there is no held set, and Held stays false.
  if (!Writer.Stopped()) return;
  Writer.Kill();
  for (const auto& Entry : std::filesystem::directory_iterator(Folder))
    if (Entry.path().filename().string().starts_with(SetRecordMark))
      FHolder = ::open(Entry.path().c_str(), O_RDONLY | O_CLOEXEC);
  if (FHolder >= 0 && ::flock(FHolder, LOCK_EX) != 0) {
    ::close(FHolder);
    FHolder = -1;
  }
}

THeldPutBack::~THeldPutBack() {
  if (FHolder >= 0) ::close(FHolder);
}

}  // namespace vx::testing
