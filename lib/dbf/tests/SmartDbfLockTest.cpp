// Record and header locks against another process that holds the bytes, as
// a DOS program would.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "DbfTestTables.h"
#include "dbf/DbfLocks.h"
#include "dbf/SmartDbf.h"
#include "rtl/FileHandles.h"
#include "rtl/FileLocks.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

// A child process that opens the table for writing and locks the given
// bytes; it keeps them until the parent releases it.
class TOtherProcess {
 public:
  TOtherProcess(const std::string& FileName, std::vector<int64_t> Offsets) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      int h = FileOpen(FileName, fmOpenReadWrite | fmShareDenyNone);
      char ok = h >= 0 ? 'y' : 'n';
      for (int64_t o : Offsets)
        if (!LockFile(h, o, 1)) ok = 'n';
      (void)!write(ready[1], &ok, 1);
      char c;
      (void)!read(release[0], &c, 1);
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char ok = 0;
    (void)!read(ready[0], &ok, 1);
    close(ready[0]);
    locked_ = ok == 'y';
  }
  ~TOtherProcess() {
    close(release_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  bool Locked() const { return locked_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

class SmartDbfLocks : public ::testing::Test {
 protected:
  void SetUp() override {
    name = dir.File("lock.dbf");
    std::vector<testing::TRow> rows;
    for (int i = 1; i <= 10; ++i) rows.push_back({{std::to_string(i)}});
    testing::MakeDbf(name, {{"N", 'C', 4}}, rows);
  }
  void OpenWith(TVxSmartDbf& t, unsigned mode) {
    t.SetDBFFileName(name);
    t.AccessMode()->SetAccessMode(mode);
    t.SetWaitBusyRes(150);
    t.Open();
  }
  testing::TempDir dir;
  std::string name;
};

double MillisecondsOf(const std::function<void()>& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(SmartDbfLocks, ARecordHeldElsewhereIsRefusedAfterWaitBusyResTries) {
  TOtherProcess other(name, {DbfLockBase + 5, DbfLockBase});
  ASSERT_TRUE(other.Locked());
  for (unsigned mode : {0x42u, 0x40u}) {  // read-write and read-only, deny none
    TVxSmartDbf t(nullptr);
    OpenWith(t, mode);
    bool got = true;
    double ms = MillisecondsOf([&] { got = t.LockRecord(5); });
    EXPECT_FALSE(got) << mode;
    EXPECT_GE(ms, 140) << "about WaitBusyRes milliseconds of tries";
    EXPECT_TRUE(t.LockRecord(6)) << mode;
    EXPECT_TRUE(t.UnlockRecord(6));
    EXPECT_FALSE(t.LockHeader()) << "the header lock guards appends";
    EXPECT_EQ(t.RecordCount(), 10) << "a count without the header lock is the last one known";
  }
}

TEST_F(SmartDbfLocks, ExclusiveAndDenyWriteLockNothing) {
  for (unsigned mode : {0x12u, 0x22u}) {
    {
      TVxSmartDbf t(nullptr);
      OpenWith(t, mode);
      EXPECT_TRUE(t.LockRecord(5));
      EXPECT_TRUE(t.LockHeader());
      // Nothing was locked: another open of the file takes the bytes freely.
      int h = FileOpen(name, fmOpenRead | fmShareDenyNone);
      if (mode == 0x22u) {
        ASSERT_GE(h, 0);
        EXPECT_TRUE(LockFile(h, DbfLockBase + 5, 1));
        FileClose(h);
      }
      EXPECT_TRUE(t.UnlockRecord(5));
    }
  }
}

TEST_F(SmartDbfLocks, LockingTwiceTakesTheByteOnce) {
  TVxSmartDbf t(nullptr);
  OpenWith(t, 0x42);
  EXPECT_TRUE(t.LockRecord(3));
  EXPECT_TRUE(t.LockRecord(3));
  EXPECT_TRUE(t.UnlockRecord(3));
  int h = FileOpen(name, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_GE(h, 0);
  EXPECT_TRUE(LockFile(h, DbfLockBase + 3, 1)) << "one unlock released it";
  EXPECT_FALSE(t.LockRecord(3));
  FileClose(h);
  t.SetWaitBusyRes(0);
  EXPECT_TRUE(t.LockRecord(3)) << "one attempt, free now";
}

}  // namespace
}  // namespace vx
