/*
 * Checks the handle layer over files: plain and positioned reads, writes, seeks and truncation,
 * mode checks, and Windows-style share modes between handles and between processes. It also checks
 * FileOpenOrCreateOnDisk and FileOpenOnDisk, which hand back a stat of what they opened. Failures
 * are read through GetLastOSError as errno values or ERROR_SHARING_VIOLATION. The share tests use
 * RTL_LOCK_HELPER, a second process whose exit code tells whether its open succeeded.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "rtl/FileHandles.h"
#include "rtl/Files.h"
#include "rtl/FileLocks.h"
#include "rtl/OSErrors.h"
#include "rtl/tests/RtlTestSupport.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

using testing::RunAndWait;
using testing::TempDir;

TEST(FileHandles, ReadWriteSeekTruncate) {
  TempDir tmp;
  const std::string name = tmp.File("t.bin");
  EXPECT_EQ(FileOpen(name, fmOpenRead), -1);  // never creates
  EXPECT_EQ(GetLastOSError(), ENOENT);

  int h = FileCreate(name);
  ASSERT_GE(h, 0);
  EXPECT_EQ(FileWrite(h, "abcdefgh", 8), 8);
  EXPECT_EQ(FileSeek(h, 3, soFromBeginning), 3);
  EXPECT_TRUE(FileTruncate(h));
  EXPECT_EQ(FileGetSize(h), 3);
  // A position past 4 GiB must come back whole, and seeking there does not grow the file.
  EXPECT_EQ(FileSeek(h, 5'000'000'000LL, soFromBeginning), 5'000'000'000LL);  // 64-bit positions
  // Two bytes back from the end of the 3-byte file "abc" is position 1, so the read below gets
  // "bc" and stops at the end.
  EXPECT_EQ(FileSeek(h, -2, soFromEnd), 1);
  char buffer[8] = {};
  EXPECT_EQ(FileRead(h, buffer, 8), 2);
  EXPECT_STREQ(buffer, "bc");
  EXPECT_EQ(FileRead(h, buffer, 8), 0);
  char at[4] = {};
  // Asks for 3 bytes at offset 1 and gets 2, because the file holds only 3 bytes; the handle's own
  // position (3, after the read above) must not move.
  EXPECT_EQ(FileReadAt(h, 1, at, 3), 2) << "a read at an offset";
  EXPECT_STREQ(at, "bc");
  EXPECT_EQ(FileSeek(h, 0, soFromCurrent), 3) << "and the position stays";
  EXPECT_EQ(FileReadAt(h, -1, at, 3), -1);
  // Writing at offset 5 of a 3-byte file grows it to 7 bytes, with bytes 3 and 4 left as zeros.
  EXPECT_EQ(FileWriteAt(h, 5, "xy", 2), 2) << "a write at an offset, past the end";
  EXPECT_EQ(FileSeek(h, 0, soFromCurrent), 3) << "and the position stays";
  EXPECT_EQ(FileGetSize(h), 7);
  EXPECT_EQ(FileReadAt(h, 0, buffer, 8), 7);
  EXPECT_EQ(std::string(buffer, 7), std::string("abc\0\0xy", 7)) << "the gap reads as zeros";
  EXPECT_EQ(FileWriteAt(h, -1, "xy", 2), -1);
  // 7 is no known seek origin, so the seek fails.
  EXPECT_EQ(FileSeek(h, 0, 7), -1);
  FileClose(h);

  h = FileCreate(name);  // empties an existing file
  EXPECT_EQ(FileGetSize(h), 0);
  FileClose(h);
  EXPECT_EQ(FileOpen(tmp.Path().string(), fmOpenRead), -1);  // a folder is no file
}

TEST(FileHandles, InvalidModesFail) {
  TempDir tmp;
  const std::string name = tmp.File("t.bin");
  FileClose(FileCreate(name));
  // Each value is a mode the open must reject with EINVAL before touching the file.
  for (unsigned mode : {0x03u, 0x50u, 0x70u}) {
    EXPECT_EQ(FileOpen(name, mode), -1) << mode;
    EXPECT_EQ(GetLastOSError(), EINVAL);
  }
}

// The Windows share matrix: whether a second open succeeds while the first
// one is held, in this process (two handles) and in another process.
TEST(FileHandles, ShareModeMatrix) {
  TempDir tmp;
  const std::string name = tmp.File("t.dbf");
  FileClose(FileCreate(name));
  struct Case {
    unsigned First, Second;
    bool Allowed;
  } cases[] = {
      {fmOpenRead | fmShareDenyNone, fmOpenReadWrite | fmShareDenyNone, true},
      {fmOpenRead | fmShareDenyNone, fmOpenRead | fmShareExclusive, false},
      {fmOpenRead | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, true},
      {fmOpenReadWrite | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, false},
      {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyNone, true},
      {fmOpenRead | fmShareDenyWrite, fmOpenWrite | fmShareDenyNone, false},
      {fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
      {fmOpenRead | fmShareCompat, fmOpenRead | fmShareDenyNone, false},
      {fmOpenWrite | fmShareDenyRead, fmOpenRead | fmShareDenyNone, false},
      {fmOpenWrite | fmShareDenyRead, fmOpenWrite | fmShareDenyNone, true},
      {fmOpenWrite | fmShareDenyRead, fmOpenWrite | fmShareDenyRead, true},
      {fmOpenReadWrite | fmShareDenyRead, fmOpenWrite | fmShareDenyRead, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << "first " << c.First << " second " << c.Second);
    // The first handle must always open; only the second open depends on the pair of modes.
    int first = FileOpen(name, c.First);
    ASSERT_GE(first, 0);
    int second = FileOpen(name, c.Second);
    EXPECT_EQ(second >= 0, c.Allowed);
    if (second < 0) {
      EXPECT_EQ(GetLastOSError(), ERROR_SHARING_VIOLATION);
    }
    FileClose(second);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%x", c.Second);
    // The helper gets the second mode as hex text and must exit 0 when it may open the file beside
    // the first handle, or 2 when it is refused.
    EXPECT_EQ(RunAndWait(RTL_LOCK_HELPER, {name, mode}), c.Allowed ? 0 : 2);
    FileClose(first);
    // Once the first handle is closed, its share modes no longer keep other processes out.
    EXPECT_EQ(RunAndWait(RTL_LOCK_HELPER, {name, mode}), 0) << "the share marks go with the handle";
  }
}

TEST(FileHandles, RefusedCreateLeavesTheFileAlone) {
  TempDir tmp;
  const std::string name = tmp.File("t.dbf");
  int h = FileCreate(name);
  FileWrite(h, "data", 4);
  FileClose(h);
  int reader = FileOpen(name, fmOpenRead | fmShareDenyWrite);
  // The create is refused while a deny-write reader is open, and the 4 bytes remain, so the
  // refusal comes before any truncation.
  EXPECT_EQ(FileCreate(name), -1);
  EXPECT_EQ(FileGetSize(reader), 4);
  FileClose(reader);
}

// FileOpenOrCreateOnDisk empties nothing and tells whether it made the file; a
// name whose link leads nowhere is made as FileCreate makes it, not told.
TEST(FileHandles, OpenOrCreateKeepsAnExistingFileAndTellsANewOne) {
  TempDir tmp;
  const struct {
    const char* Name;
    const char* Held;  // the bytes the file holds before, nullptr: none
    bool Link;         // a link to the name "target" that is not there
    bool Created;
  } Cases[] = {{"old.ntx", "data", false, false}, {"new.ntx", nullptr, false, true}, {"link.ntx", nullptr, true, false}};
  for (const auto& [Name, Held, Link, Created] : Cases) {
    SCOPED_TRACE(Name);
    const std::string name = tmp.File(Name);
    if (Held) {
      const int h = FileCreate(name);
      FileWrite(h, Held, static_cast<int>(std::strlen(Held)));
      FileClose(h);
    }
    if (Link) {
      // The link points at "target", which does not exist; the case expects a file of size 0 and
      // made left false.
      ASSERT_EQ(::symlink(tmp.File("target").c_str(), name.c_str()), 0);
    }
    // Starts as the opposite of the expected answer, so the check proves the call sets it either
    // way.
    bool made = !Created;
    const int h = FileOpenOrCreateOnDisk(name, fmShareExclusive, made);
    ASSERT_GE(h, 0);
    EXPECT_EQ(made, Created);
    EXPECT_EQ(FileGetSize(h), Held ? static_cast<int64_t>(std::strlen(Held)) : 0);
    // The exclusive share mode given when opening keeps any later open out.
    EXPECT_EQ(FileOpen(name, fmOpenRead | fmShareDenyNone), -1) << "no sharing";
    FileClose(h);
  }
}

// An open to read a file as it stands gives the handle's look at it, which
// tells what the path's own look tells but a link, and never waits.
TEST(FileHandles, AnOpenToReadGivesWhatItFoundAndNeverWaits) {
  TempDir tmp;
  const std::string plain = tmp.File("a.txt"), hidden = tmp.File(".b.txt"), link = tmp.File("c.txt");
  testing::WriteFileBytes(plain, "plain");
  testing::WriteFileBytes(hidden, "hidden, read-only");
  ::chmod(hidden.c_str(), 0444);
  std::filesystem::create_symlink(plain, link);
  for (const std::string& path : {plain, hidden, link}) {
    SCOPED_TRACE(path);
    struct stat status {};
    const int h = FileOpenOnDisk(path, fmOpenRead | fmShareDenyNone, status);
    ASSERT_GE(h, 0);
    int attr = 0, time = 0, listedAttr = 0, listedTime = 0;
    int64_t size = 0;
    FileInfoOfStatus(status, path, attr, time);
    ASSERT_TRUE(DiskFileInfo(path, listedAttr, size, listedTime));
    // The stat taken through the handle follows the link, so it matches the listing except for the
    // faSymLink bit that only the path's own look carries.
    EXPECT_EQ(attr, listedAttr & ~faSymLink);
    EXPECT_EQ(time, listedTime);
    EXPECT_EQ(status.st_size, size);
    FileClose(h);
  }

  struct stat status {};
  const std::string pipe = tmp.File("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int h = FileOpenOnDisk(pipe, fmOpenRead | fmShareDenyNone, status);
  // A FIFO with no writer would block a plain read-only open; this open must return at once.
  EXPECT_GE(h, 0) << "no writer is waited for";
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  FileClose(h);
  EXPECT_EQ(FileOpenOnDisk(tmp.Path().string(), fmOpenRead, status), -1);
  EXPECT_EQ(GetLastOSError(), EISDIR);
  const int exclusive = FileOpenOnDisk(plain, fmOpenRead | fmShareExclusive);
  EXPECT_EQ(FileOpenOnDisk(plain, fmOpenRead | fmShareDenyNone, status), -1);
  EXPECT_EQ(GetLastOSError(), ERROR_SHARING_VIOLATION);
  FileClose(exclusive);
}

// A lease that another holds on the file (a file server's client that
// writes it) is waited for as by a plain open: its holder is told, lets it
// go, and the open goes on.
TEST(FileHandles, AnOpenToReadWaitsForAnotherHoldersLease) {
  TempDir tmp;
  const std::string path = tmp.File("leased.txt");
  testing::WriteFileBytes(path, "held");
  // Static, so the handler lambda, which must capture nothing to become a signal handler, can
  // still reach the eventfd.
  static int told = -1;  // what the lease holder is told by
  told = ::eventfd(0, EFD_CLOEXEC);
  struct sigaction tell {}, before {};
  tell.sa_handler = [](int) {
    const uint64_t one = 1;
    (void)!::write(told, &one, sizeof one);
  };
  ASSERT_EQ(::sigaction(SIGUSR1, &tell, &before), 0);
  const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // The lease-break notice for this descriptor arrives as SIGUSR1, which the handler above turns
  // into an eventfd count.
  ASSERT_EQ(::fcntl(holder, F_SETSIG, SIGUSR1), 0);
  // A write lease is broken by any other open of the file, so the FileOpenOnDisk below makes the
  // kernel signal the holder and hold back that open.
  ASSERT_EQ(::fcntl(holder, F_SETLEASE, F_WRLCK), 0) << std::strerror(errno);
  std::thread letGo([&] {
    uint64_t count = 0;
    // Releasing the lease after the notice lets the held-back open go on; the lease is not
    // released when the read fails.
    if (::read(told, &count, sizeof count) == sizeof count) ::fcntl(holder, F_SETLEASE, F_UNLCK);
  });
  struct stat status {};
  const int h = FileOpenOnDisk(path, fmOpenRead | fmShareDenyNone, status);
  EXPECT_GE(h, 0) << SysErrorMessage(GetLastOSError());
  EXPECT_EQ(status.st_size, 4);
  letGo.join();
  FileClose(h);
  ::close(holder);
  ::close(told);
  ::sigaction(SIGUSR1, &before, nullptr);
}

}  // namespace
}  // namespace vx
