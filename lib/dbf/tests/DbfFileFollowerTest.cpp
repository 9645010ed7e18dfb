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
// that writes it or moves another file over its name. Linked: the name is
// a symbolic link to the file, which lies in another folder.
struct TFollowed {
  explicit TFollowed(bool Linked = false) : Target(Linked ? Dir.File("elsewhere/t.ntx") : File) {
    if (Linked) {
      fs::create_directory(Dir.File("elsewhere"));
      fs::create_symlink(Target, File);
    }
    testing::WriteFileBytes(Target, "0123456789");
    S.SetFileName(File);
    S.AccessMode()->SetAccessMode(fmOpenReadWrite | fmShareDenyNone);
    S.Open();
    EXPECT_TRUE(S.IsOpen());
  }
  TDbfFileFollower& F() { return S.Follower(); }
  // Another file moved over the file the name leads to.
  void MoveOver() {
    fs::copy_file(Target, Target + ".new");
    fs::rename(Target + ".new", Target);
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
  const std::string Target;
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

  // Out of a span, and in a span before the name was checked (a look at
  // the copy does not check it), every write looks.
  TFollowed T;
  T.MoveOver();
  EXPECT_TRUE(T.Refused());
  TFollowed U;
  U.F().FollowCopy(true, true);
  U.F().Locked();
  EXPECT_FALSE(U.F().LookAtCopy());
  U.MoveOver();
  EXPECT_TRUE(U.Refused());
}

// One look at a file's folder stands for the file's name while the
// folder's stamp shows no name in it changed since the name was found
// (read past its margin, so that coarse systems keep it too). Each case
// finds the name, then moves another file over what it leads to: the next
// check looks at the name again and refuses, in the checks of the next
// change, or of the same one after a lock waited; a name that is a
// symbolic link is looked at through the link, whose file may be replaced
// in a folder of its own.
TEST(DbfFileFollower, TheFolderStandsForANameOnlyWhileNothingMayHaveMovedIt) {
  struct Case {
    const char* What;
    bool Linked;
    bool OneChange;  // both checks in the checks of one change
  } Cases[] = {
      {"the checks of the next change", false, false},
      {"the checks of one change, a lock waited in between", false, true},
      {"a symbolic link, its file replaced in its own folder", true, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TFollowed T(C.Linked);
    testing::PassTheStampMargin(FileStampOnDisk(T.Dir.Path().string()));
    auto Check = [&T] {
      TDbfNameChecks Checks;
      return T.Refused();
    };
    if (C.OneChange) {
      TDbfNameChecks Checks;
      EXPECT_FALSE(T.Refused());
      TFollowed::WaitForALock();
      T.MoveOver();
      EXPECT_TRUE(T.Refused());
    } else {
      EXPECT_FALSE(Check());
      T.MoveOver();
      EXPECT_TRUE(Check());
    }
  }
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
         EXPECT_FALSE(T.F().LookAtCopy());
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
    EXPECT_FALSE(T.F().LookAtCopy()) << "a copy never read";
    T.F().CopyRead();
    // Read within the margin after the write unless the machine stalled
    // for longer.
    const bool ReadWithinMargin = !FileStampIsSettled(T.F().CopyStamp(), ClockNow());
    T.F().Unlocked();
    C.Between(T);
    if (C.Stamps == Coarse && !C.Stands && !ReadWithinMargin) continue;
    T.F().Locked();
    EXPECT_EQ(T.F().LookAtCopy(), C.Stands);
    if (!C.Stands) {
      EXPECT_EQ(T.F().Looked(), FileGetStamp(T.S.Handle())) << "the stamp to read the copy under";
      T.F().CopyRead();
    }
    // Looked at in this span, the copy stands without another look: nobody
    // who follows the lock protocol writes the file meanwhile.
    T.WriteElsewhere();
    EXPECT_TRUE(T.F().LookAtCopy());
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
