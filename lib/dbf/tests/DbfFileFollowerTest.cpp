// The decisions of an open file's follower, on a plain file without a
// table or an index: when a write looks at the file's name again, and when
// a copy of the file stands for it. A file moved over the name, or another
// program's write, made after a decision shows whether it looked.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "dbf/DbfFileError.h"
#include "dbf/DbfFileFollower.h"
#include "dbf/DbfLocks.h"
#include "dbf/ProxyStream.h"
#include "rtl/FileHandles.h"
#include "testing/TestSupport.h"
#include "testing/dbf/FileStampMode.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

int64_t ClockNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A file opened shared, as a table's, with its follower; another program
// that writes it or moves another file over its name.
struct TFollowed {
  TFollowed() {
    testing::WriteFileBytes(File, "0123456789");
    S.SetFileName(File);
    S.AccessMode()->SetAccessMode(fmOpenReadWrite | fmShareDenyNone);
    S.Open();
    EXPECT_TRUE(S.IsOpen());
  }
  TDbfFileFollower& F() { return S.Follower(); }
  void MoveOver() {
    fs::copy_file(File, File + ".new");
    fs::rename(File + ".new", File);
  }
  void WriteElsewhere() {
    const int Other = FileOpen(File, fmOpenReadWrite | fmShareDenyNone);
    EXPECT_EQ(FileWriteAt(Other, 0, "x", 1), 1);
    FileClose(Other);
  }
  // A lock that waits once, as for another program's lock.
  static void WaitForALock() {
    int Tries = 0;
    EXPECT_TRUE(DbfLockWithRetry([&] { return ++Tries > 1; }, 5));
  }
  bool Refused() {
    try {
      F().BeforeWrite("T: ");
      return false;
    } catch (const EDbfFileError& E) {
      EXPECT_EQ(E.Fault(), dffReplaced);
      EXPECT_EQ(E.FileName(), File);
      return true;
    }
  }
  testing::TempDir Dir;
  const std::string File = Dir.File("t.ntx");
  TProxyStream S;
};

TEST(DbfFileFollower, AWriteLooksAtTheNameAgainAfterALockThatWaited) {
  struct Case {
    const char* What;
    std::function<void(TFollowed&)> Between;  // after the name was checked in a span
    bool Looks;
  } Cases[] = {
      {"nothing in between", [](TFollowed&) {}, false},
      {"a lock that waited", [](TFollowed&) { TFollowed::WaitForALock(); }, true},
      {"a lock that did not wait",
       [](TFollowed&) { EXPECT_TRUE(DbfLockWithRetry([] { return true; }, 5)); }, false},
      {"the span ended and another began",
       [](TFollowed& T) {
         T.F().Unlocked();
         T.F().Locked();
       },
       true},
      {"the span ended", [](TFollowed& T) { T.F().Unlocked(); }, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TFollowed T;
    T.F().Locked();
    EXPECT_FALSE(T.Refused()) << "the first write of a span looks";
    C.Between(T);
    T.MoveOver();
    EXPECT_EQ(T.Refused(), C.Looks);
    EXPECT_EQ(T.S.ReplacementTold(), C.Looks);
  }

  // Out of a span, and in a span before the name was checked, every write
  // looks; a look at the copy before a change checks the name.
  TFollowed T;
  T.MoveOver();
  EXPECT_TRUE(T.Refused());
  TFollowed U;
  U.F().FollowCopy(true, true);
  U.F().Locked();
  EXPECT_FALSE(U.F().LookAtCopy(true, "T: "));
  U.MoveOver();
  EXPECT_FALSE(U.Refused()) << "the look before the change checked the name";
  U.F().Unlocked();
  U.F().Locked();
  EXPECT_THROW(U.F().LookAtCopy(true, "T: "), EDbfFileError);
}

TEST(DbfFileFollower, ACopyStandsWhileTheStampSaysNothingWasWrittenSince) {
  enum TStamps { Fine, Coarse, NotLocal };
  struct Case {
    const char* What;
    TStamps Stamps;
    // After the copy was read (or written) in one span, before the look of
    // the next.
    std::function<void(TFollowed&)> Between;
    bool Stands;
  } Cases[] = {
      {"fine stamps, nothing written", Fine, [](TFollowed&) {}, true},
      {"fine stamps, another program wrote", Fine, [](TFollowed& T) { T.WriteElsewhere(); }, false},
      {"fine stamps, the open wrote its copy whole", Fine, [](TFollowed& T) { T.F().Written(true); }, true},
      {"fine stamps, the open wrote part of it", Fine, [](TFollowed& T) { T.F().Written(false); }, false},
      {"coarse stamps, read within the margin", Coarse, [](TFollowed&) {}, false},
      {"coarse stamps, read again past the margin", Coarse,
       [](TFollowed& T) {
         testing::PassTheStampMargin(T.F().CopyStamp());
         T.F().Locked();
         EXPECT_FALSE(T.F().LookAtCopy(false, "T: "));
         T.F().CopyRead();
         T.F().Unlocked();
       },
       true},
      {"not on a local disk", NotLocal, [](TFollowed&) {}, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TFollowed T;
    T.WriteElsewhere();
    T.F().FollowCopy(C.Stamps != NotLocal, C.Stamps == Fine);
    T.F().Locked();
    EXPECT_FALSE(T.F().LookAtCopy(false, "T: ")) << "a copy never read";
    T.F().CopyRead();
    // Read within the margin after the write unless the machine stalled
    // for longer.
    const bool ReadWithinMargin = !FileStampIsSettled(T.F().CopyStamp(), ClockNow());
    T.F().Unlocked();
    C.Between(T);
    if (C.Stamps == Coarse && !C.Stands && !ReadWithinMargin) continue;
    T.F().Locked();
    EXPECT_EQ(T.F().LookAtCopy(false, "T: "), C.Stands);
    if (!C.Stands) {
      EXPECT_EQ(T.F().Looked(), FileGetStamp(T.S.Handle())) << "the stamp to read the copy under";
      T.F().CopyRead();
    }
    // Looked at in this span, the copy stands without another look: nobody
    // who follows the lock protocol writes the file meanwhile.
    T.WriteElsewhere();
    EXPECT_TRUE(T.F().LookAtCopy(false, "T: "));
    EXPECT_TRUE(T.F().CopyLookedAt());
    T.F().Unlocked();
    EXPECT_FALSE(T.F().CopyLookedAt());
  }
}

// The run takes the stamps it says: coarse ones in the coarse run, and in
// the normal run fine ones exactly where the file system keeps fine change
// times.
TEST(DbfFileFollower, TheRunTakesTheStampsItSays) {
  TFollowed T;
  testing::ExpectTheRunsFileStamps(T.S.Handle(), T.Dir.Path());
}

}  // namespace
}  // namespace vx
