// Record and header locks against another process that holds the bytes, as
// a DOS program would; the locks an exclusive open holds against DOS writers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "data/Field.h"
#include "dbf/DbfLocks.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxIndex.h"
#include "dbf/SmartDbf.h"
#include "rtl/FileHandles.h"
#include "rtl/FileLocks.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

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

// Whether a DOS program under an emulator gets the lock byte of the file:
// it opens the file past our share modes, for writing (a write lock) or for
// reading (a read lock), and takes an open-file-description lock.
bool DosProgramLocks(const std::string& FileName, bool Write) {
  int h = open(FileName.c_str(), Write ? O_RDWR : O_RDONLY);
  if (h < 0) throw std::runtime_error("open " + FileName);
  struct flock lock {};
  lock.l_type = Write ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = DbfLockBase;
  lock.l_len = 1;
  const bool got = fcntl(h, F_OFD_SETLK, &lock) == 0;
  close(h);
  return got;
}

// An exclusive or deny-write open holds the header lock of its table and the
// lock of its index while they are open: a DOS program that shares the table
// cannot append to it nor update the index beneath it, while the table's own
// appends and edits go on, and readers (a DOS program's read lock, our own
// read-only opens beside a deny-write open) are not kept out.
TEST_F(SmartDbfLocks, ExclusiveAndDenyWriteKeepDosWritersOut) {
  const std::string ntx = dir.File("lock.ntx");
  {
    TVxDbfNtx t(nullptr);
    OpenWith(t, 0x12);
    auto* index = static_cast<TVxNtxIndex*>(t.Indexes()->Add());
    index->SetNTXFileName(ntx);
    index->SetKeyExpresion("N");
    index->CreateIndex(false);
  }
  int appended = 0;
  for (unsigned mode : {0x12u, 0x22u, 0x10u, 0x20u}) {
    SCOPED_TRACE(mode);
    {
      TVxDbfNtx t(nullptr);
      static_cast<TVxNtxIndex*>(t.Indexes()->Add())->SetNTXFileName(ntx);
      OpenWith(t, mode);
      for (const std::string& file : {name, ntx}) {
        EXPECT_FALSE(DosProgramLocks(file, true)) << file;
        EXPECT_TRUE(DosProgramLocks(file, false)) << file;
      }
      if (mode & 0x02) {
        t.Append();
        t.FieldByName("N")->SetAsString(std::to_string(100 + ++appended));
        t.Post();
        t.SetRecNo(1);
        t.Edit();
        t.FieldByName("N")->SetAsString(std::to_string(200 + appended));
        t.Post();
      }
      if (mode == 0x22u || mode == 0x20u) {
        TVxDbfNtx reader(nullptr);
        auto* index = static_cast<TVxNtxIndex*>(reader.Indexes()->Add());
        index->SetNTXFileName(ntx);
        index->SetActive(true);
        OpenWith(reader, 0x40);
        EXPECT_EQ(reader.RecordCount(), 10 + appended);
        EXPECT_GT(index->SeekKey("5", true, false, 0), 0);
        // Read under the index lock (the writer's own keys reach the file
        // when it closes).
        int shown = 0;
        for (reader.First(); !reader.Eof(); reader.Next()) ++shown;
        EXPECT_GE(shown, 10);
      }
      auto* index = static_cast<TVxNtxIndex*>(t.Indexes()->GetItem(0));
      TNtxCheckResult check = index->Check();
      EXPECT_TRUE(check.Ok()) << check.Text();
    }
    EXPECT_TRUE(DosProgramLocks(name, true)) << "the locks go with the table";
    EXPECT_TRUE(DosProgramLocks(ntx, true));
  }
  EXPECT_EQ(appended, 2);
}

}  // namespace
}  // namespace vx
