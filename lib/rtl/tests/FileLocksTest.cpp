#include <gtest/gtest.h>

#include <limits.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "rtl/FileHandles.h"
#include "rtl/FileLocks.h"
#include "rtl/OSErrors.h"
#include "rtl/SingleInstance.h"
#include "rtl/tests/RtlTestSupport.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

using testing::RunAndWait;
using testing::TempDir;

constexpr int64_t LockBase = 1'000'000'000;  // where the DBF engine's lock bytes start
const std::string DenyNoneWrite = "42", DenyNoneRead = "40";

class FileLocksTest : public ::testing::Test {
 protected:
  FileLocksTest() : name(tmp.File("t.dbf")) { FileClose(FileCreate(name)); }
  // Whether another process, opening the file with the mode, gets the lock.
  int OtherProcessLocks(const std::string& Mode, int64_t Offset) {
    return RunAndWait(RTL_LOCK_HELPER, {name, Mode, std::to_string(Offset), "1"});
  }
  TempDir tmp;
  std::string name;
};

TEST_F(FileLocksTest, WriteLocksCollideAcrossProcessesAndHandles) {
  int h = FileOpen(name, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_TRUE(LockFile(h, LockBase + 5, 1));  // far past the end of the empty file
  EXPECT_EQ(OtherProcessLocks(DenyNoneWrite, LockBase + 5), 1);
  EXPECT_EQ(OtherProcessLocks(DenyNoneRead, LockBase + 5), 1);
  EXPECT_EQ(OtherProcessLocks(DenyNoneWrite, LockBase + 6), 0);

  int h2 = FileOpen(name, fmOpenReadWrite | fmShareDenyNone);
  EXPECT_FALSE(LockFile(h2, LockBase + 5, 1)) << "two handles of one process collide, as on Windows";
  EXPECT_EQ(GetLastOSError(), EAGAIN);
  EXPECT_TRUE(LockFile(h2, LockBase, 1));
  FileClose(h2);  // the header lock goes with its handle
  EXPECT_EQ(OtherProcessLocks(DenyNoneWrite, LockBase), 0);

  EXPECT_TRUE(UnlockFile(h, LockBase + 5, 1));
  EXPECT_EQ(OtherProcessLocks(DenyNoneWrite, LockBase + 5), 0);
  ASSERT_TRUE(LockFile(h, LockBase + 5, 1));
  FileClose(h);
  EXPECT_EQ(OtherProcessLocks(DenyNoneWrite, LockBase + 5), 0) << "a closed handle holds no lock";
}

TEST_F(FileLocksTest, ReadOnlyHandlesTakeReadLocks) {
  int r = FileOpen(name, fmOpenRead | fmShareDenyNone);
  ASSERT_TRUE(LockFile(r, LockBase + 1, 1));
  EXPECT_EQ(OtherProcessLocks(DenyNoneRead, LockBase + 1), 0) << "read locks do not collide";
  EXPECT_EQ(OtherProcessLocks(DenyNoneWrite, LockBase + 1), 1) << "a write lock meets the read lock";
  FileClose(r);
}

TEST_F(FileLocksTest, ASharedLockKeepsWritersOutAndLetsReadersIn) {
  int h = FileOpen(name, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_TRUE(LockFileShared(h, LockBase, 1));
  EXPECT_EQ(OtherProcessLocks(DenyNoneWrite, LockBase), 1);
  EXPECT_EQ(OtherProcessLocks(DenyNoneRead, LockBase), 0);
  int r = FileOpen(name, fmOpenRead | fmShareDenyNone);
  EXPECT_TRUE(LockFileShared(r, LockBase, 1)) << "shared locks of two handles do not collide";
  FileClose(r);
  EXPECT_FALSE(LockFile(h, LockBase, 1)) << "the handle holds the range already";
  EXPECT_TRUE(UnlockFile(h, LockBase, 1));
  EXPECT_EQ(OtherProcessLocks(DenyNoneWrite, LockBase), 0);
  FileClose(h);
}

TEST_F(FileLocksTest, WindowsRulesWithinOneHandle) {
  int h = FileOpen(name, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_TRUE(LockFile(h, LockBase, 10));
  EXPECT_FALSE(LockFile(h, LockBase + 9, 1)) << "no overlapping lock on the same handle";
  EXPECT_FALSE(UnlockFile(h, LockBase, 1)) << "an unlock names the locked range exactly";
  EXPECT_EQ(GetLastOSError(), ENOLCK);
  EXPECT_FALSE(UnlockFile(h, LockBase + 20, 1));
  EXPECT_TRUE(UnlockFile(h, LockBase, 10));
  EXPECT_FALSE(UnlockFile(h, LockBase, 10));
  EXPECT_FALSE(LockFile(h, LockBase, 0));
  EXPECT_FALSE(LockFile(h, -1, 1));
  EXPECT_TRUE(LockFile(h, INT64_MAX - 100, 1));  // any 64-bit offset
  FileClose(h);
}

TEST(SingleInstance, SecondInstanceIsRefusedUntilTheFirstEnds) {
  TempDir tmp;
  testing::ScopedEnv runtime("XDG_RUNTIME_DIR", tmp.Path().string());
  {
    TSingleInstance first("Pagell_Vornel");
    ASSERT_TRUE(first.Acquired());
    EXPECT_FALSE(TSingleInstance("Pagell_Vornel").Acquired());
    EXPECT_EQ(RunAndWait(RTL_LOCK_HELPER, {"instance", "Pagell_Vornel"}), 1);
    EXPECT_EQ(RunAndWait(RTL_LOCK_HELPER, {"instance", "Other"}), 0);
  }
  EXPECT_EQ(RunAndWait(RTL_LOCK_HELPER, {"instance", "Pagell_Vornel"}), 0);

  testing::ScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
  testing::ScopedEnv tmpdir("TMPDIR", tmp.Path().string());
  TSingleInstance private_("Pagell_Vornel");
  EXPECT_TRUE(private_.Acquired());
  struct stat st;
  ASSERT_EQ(::stat(UserRuntimeFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A lock file held by one holder: a second try is refused and says why, as
// is a wait with a bound that passes while the first holds it; a waiting
// holder (with or without a bound) gets it once the first lets go, not
// before; a lock file that cannot be made gives the system's reason.
TEST(LockFileHolder, WaitsForTheHolderAndTellsWhyItIsRefused) {
  TempDir tmp;
  const std::string path = tmp.File("set.lock");
  using TWait = std::function<std::unique_ptr<TLockFileHolder>()>;
  const std::pair<const char*, TWait> waits[] = {
      {"without a bound", [&] { return std::make_unique<TLockFileHolder>(path, true); }},
      {"with a bound", [&] { return std::make_unique<TLockFileHolder>(path, std::chrono::minutes(10), 0600); }}};
  for (const auto& [what, wait] : waits) {
    SCOPED_TRACE(what);
    auto first = std::make_unique<TLockFileHolder>(path);
    ASSERT_TRUE(first->Acquired());
    EXPECT_EQ(first->Error(), 0);
    for (const TLockFileHolder& refused :
         {TLockFileHolder(path), TLockFileHolder(path, std::chrono::milliseconds(50), 0600)}) {
      EXPECT_FALSE(refused.Acquired());
      EXPECT_EQ(refused.Error(), EWOULDBLOCK);
    }

    std::atomic<bool> released{false}, takenAfterRelease{false}, taken{false};
    std::thread waiter([&] {
      const auto second = wait();
      taken = second->Acquired();
      takenAfterRelease = released.load();
    });
    released = true;
    first.reset();
    waiter.join();
    EXPECT_TRUE(taken);
    EXPECT_TRUE(takenAfterRelease);
  }

  TLockFileHolder nowhere(tmp.File("no/such/folder.lock"), true);
  EXPECT_FALSE(nowhere.Acquired());
  EXPECT_EQ(nowhere.Error(), ENOENT);
}

// The opens of one file (inotify), awaited one at a time.
class TOpensOf {
 public:
  explicit TOpensOf(const std::string& Path) : FFd(::inotify_init1(IN_CLOEXEC)) {
    if (FFd < 0 || ::inotify_add_watch(FFd, Path.c_str(), IN_OPEN) < 0) ADD_FAILURE() << "inotify: " << Path;
  }
  ~TOpensOf() { ::close(FFd); }
  // True at the file's next open; false when Instead (an eventfd) is
  // signalled first, or nothing comes within a minute.
  bool Next(int Instead) {
    pollfd Fds[] = {{FFd, POLLIN, 0}, {Instead, POLLIN, 0}};
    if (::poll(Fds, 2, 60'000) <= 0 || !(Fds[0].revents & POLLIN)) return false;
    alignas(inotify_event) char Event[sizeof(inotify_event) + NAME_MAX + 1];
    return ::read(FFd, Event, sizeof Event) > 0;
  }

 private:
  int FFd;
};

// A holder deletes its lock file while it holds it (as a set's run lock goes
// when the set is deleted or renamed) while a waiter has the file open. The
// waiter, once it has the lock of the file that lost its name, goes on to
// the file at the path: the one a third program made and locked meanwhile,
// which it takes only once the third lets go; or, when none was made, one
// of its own. Never do two hold "the" lock at once.
TEST(LockFileHolder, AWaiterFollowsALockFileDeletedByItsHolder) {
  TempDir tmp;
  const std::string path = tmp.File("set.lock");
  using TWait = std::function<std::unique_ptr<TLockFileHolder>()>;
  const std::pair<const char*, TWait> waits[] = {
      {"without a bound", [&] { return std::make_unique<TLockFileHolder>(path, true, 0666); }},
      {"with a bound", [&] { return std::make_unique<TLockFileHolder>(path, std::chrono::minutes(10), 0666); }}};
  for (const auto& [what, wait] : waits)
    for (const bool madeAnew : {true, false}) {
      SCOPED_TRACE(std::string(what) + (madeAnew ? ", made anew" : ", left gone"));
      auto first = std::make_unique<TLockFileHolder>(path, false, 0666);
      ASSERT_TRUE(first->Acquired());
      TOpensOf oldOpens(path);
      const int waiterDone = ::eventfd(0, EFD_CLOEXEC);
      ASSERT_GE(waiterDone, 0);
      std::atomic<bool> thirdHolds{false};
      bool tookBesideTheThird = false;
      std::unique_ptr<TLockFileHolder> waiting;
      std::thread waiter([&] {
        waiting = wait();
        tookBesideTheThird = thirdHolds.load();
        const uint64_t one = 1;
        EXPECT_EQ(::write(waiterDone, &one, sizeof one), static_cast<ssize_t>(sizeof one));
      });
      ASSERT_TRUE(oldOpens.Next(waiterDone)) << "the waiter never opened the lock file";

      ASSERT_EQ(::unlink(path.c_str()), 0);
      std::unique_ptr<TLockFileHolder> third;
      std::optional<TOpensOf> newOpens;
      if (madeAnew) {
        third = std::make_unique<TLockFileHolder>(path, false, 0666);
        ASSERT_TRUE(third->Acquired());
        newOpens.emplace(path);
        thirdHolds = true;
      }
      first.reset();
      if (madeAnew) {
        EXPECT_TRUE(newOpens->Next(waiterDone)) << "the waiter kept the lock of a file no longer at the path";
        thirdHolds = false;
        third.reset();
      }
      waiter.join();
      ::close(waiterDone);
      EXPECT_FALSE(tookBesideTheThird);
      ASSERT_TRUE(waiting->Acquired()) << waiting->Error();
      EXPECT_EQ(TLockFileHolder(path).Error(), EWOULDBLOCK) << "the file at the path is not the one held";
      waiting.reset();
      ASSERT_EQ(::unlink(path.c_str()), 0);
    }
}

// A lock file beside files that several users share: made with the mode
// asked for, whatever the umask of the program that makes it, and held by a
// user who may only read it (as one that another user made).
TEST(LockFileHolder, ASharedLockFileIsHeldByWhoeverMayReadIt) {
  TempDir tmp;
  const std::string path = tmp.File("shared.lock");
  const mode_t mask = ::umask(077);
  {
    TLockFileHolder maker(path, false, 0666);
    EXPECT_TRUE(maker.Acquired());
    TLockFileHolder waiter(tmp.File("waited.lock"), std::chrono::milliseconds(0), 0666);
    EXPECT_TRUE(waiter.Acquired());
  }
  ::umask(mask);
  struct stat st;
  for (const char* name : {"shared.lock", "waited.lock"}) {
    ASSERT_EQ(::stat(tmp.File(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u) << name;
  }
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  testing::ObeyFilePermissions asAUser;
  TLockFileHolder reader(path, true);
  EXPECT_TRUE(reader.Acquired()) << reader.Error();
}

}  // namespace
}  // namespace vx
