// Insertion and deletion in the NTX B-tree: page splits, borrowing and
// merging, the free list, the change counter and two processes sharing a
// file. After every change the checker must pass and the entries must be
// those of a model.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "NtxTestSupport.h"
#include "dbf/NtxCheck.h"
#include "dbf/NtxTree.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

using testing::TempDir;
using testing::TNtxTestFile;
using testing::WriteEmptyNtx;

// Right-aligns the number in 10 characters, so byte order matches numeric order for the
// non-negative numbers used here: 9 gives "         9", which sorts before "        10" because a
// space is below every digit.
std::string Key10(int n) {
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, "%10d", n);
  return Buf;
}

// Checks with RecNoOrder on, because these tests change the tree only through Insert, which keeps
// equal keys in record order. Expected is compared only when it is given; null skips the model.
void ExpectSound(TVxNtxTree& T, const std::vector<TNtxEntry>* Expected = nullptr) {
  TNtxCheckOptions Options;
  Options.RecNoOrder = true;
  Options.Expected = Expected;
  TNtxCheckResult R = NtxCheck(T, Options);
  EXPECT_TRUE(R.Ok()) << R.Text();
}

// Reads the page at Offset through the tree's page cache and gives its item count. It is used to
// see how a split shared out the items.
int Count(TVxNtxTree& T, uint32_t Offset) { return TNtxPage(T.Pages().GetPage(Offset, true)->Data, T.Layout()).Count(); }

TEST(NtxTreeUpdate, TheFiftyFirstKeySplitsTheRootLeaf) {
  TempDir Dir;
  std::string Name = Dir.File("t.ntx");
  WriteEmptyNtx(Name, 10);
  TNtxTestFile F(Name);
  TVxNtxTree& T = F.Tree();
  // Ten-byte keys give items of 18 bytes, so a page holds 50 items and a split leaves each half
  // with 25.
  EXPECT_EQ(T.Layout().ItemSize, 18);
  EXPECT_EQ(T.Layout().MaxItems, 50);
  EXPECT_EQ(T.Layout().Half, 25);
  uint16_t Counter = T.Counter();
  T.BeginUpdate(false);
  for (int i = 1; i <= 50; ++i) T.Insert(Key10(i), static_cast<uint32_t>(i));
  EXPECT_EQ(T.Root(), 1024u);
  // The 51st key overflows the root leaf at 1024. A new root takes one key and two children
  // holding the other 50 (51 - 1).
  T.Insert(Key10(51), 51);
  EXPECT_NE(T.Root(), 1024u);
  TNtxPage Root(T.Pages().GetPage(T.Root(), true)->Data, T.Layout());
  EXPECT_EQ(Root.Count(), 1);
  EXPECT_EQ(Count(T, Root.Child(0)) + Count(T, Root.Child(1)), 50);
  EXPECT_EQ(T.Counter(), Counter) << "the counter moves at EndUpdate only";
  // EndUpdate moves the counter and must come before Unlock, as in every update here.
  T.EndUpdate();
  T.Unlock();
  EXPECT_EQ(T.Counter(), Counter + 1);
  ExpectSound(T);
  EXPECT_EQ(F.WalkForward().size(), 51u);
}

TEST(NtxTreeUpdate, AscendingKeysLeaveEveryLeafButTheLastHalfFull) {
  TempDir Dir;
  std::string Name = Dir.File("t.ntx");
  WriteEmptyNtx(Name, 10);
  TNtxTestFile F(Name);
  TVxNtxTree& T = F.Tree();
  T.BeginUpdate(false);
  for (int i = 1; i <= 1000; ++i) T.Insert(Key10(i), static_cast<uint32_t>(i));
  T.EndUpdate();
  T.Unlock();
  ExpectSound(T);
  // The leaves in order: all but the last hold half (25) items.
  std::vector<int> Leaves;
  // A page whose first child is 0 is a leaf. An interior page has Count + 1 children, hence i <=
  // Count.
  std::function<void(uint32_t)> Walk = [&](uint32_t Off) {
    TNtxPage P(T.Pages().GetPage(Off, true)->Data, T.Layout());
    if (P.Child(0) == 0) {
      Leaves.push_back(P.Count());
      return;
    }
    for (int i = 0; i <= P.Count(); ++i) Walk(P.Child(i));
  };
  Walk(T.Root());
  ASSERT_GT(Leaves.size(), 3u);
  // Each new key goes past the end, so every split of the last leaf leaves the page before it with
  // exactly Half items.
  for (size_t i = 0; i + 1 < Leaves.size(); ++i) EXPECT_EQ(Leaves[i], 25) << i;
}

TEST(NtxTreeUpdate, CounterWrapsAfter0xFFFA) {
  TempDir Dir;
  std::string Name = Dir.File("t.ntx");
  WriteEmptyNtx(Name, 10);
  // Each pair is the counter set before an empty update and the value expected after it. 0xFFFA
  // steps to 0xFFFB; 0xFFFB, 0xFFFC and 0xFFFF wrap to 0; 7 steps to 8.
  for (auto [From, To] : {std::pair<int, int>{0xFFFA, 0xFFFB}, {0xFFFB, 0}, {0xFFFC, 0}, {0xFFFF, 0}, {7, 8}}) {
    TNtxTestFile F(Name);
    NtxSetU16(F.Tree().Header() + NtxHdrCounter, static_cast<uint16_t>(From));
    // WriteHeader stores the changed counter so the update starts from it.
    F.Tree().WriteHeader();
    F.Tree().BeginUpdate(false);
    F.Tree().EndUpdate();
    F.Tree().Unlock();
    std::string Bytes = testing::ReadFileBytes(Name);
    // Reads offset 2 of the file itself, so the check covers what reached the disk and not only
    // the header image.
    EXPECT_EQ(NtxGetU16(reinterpret_cast<const unsigned char*>(Bytes.data()) + 2), To) << From;
  }
}

// Random inserts and deletes against a model, keys with bytes above 127
// and many equal keys, in both deletion styles and orders.
TEST(NtxTreeUpdate, RandomChangesKeepTheTreeSoundAndEqualToTheModel) {
  // Desc builds a descending index, and Unique refuses repeated keys in the model. Apollo is
  // passed as Delete's style and, in the check, as AllowEmptyChildren.
  struct Case {
    bool Desc, Unique, Apollo;
  };
  for (Case C : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false},
                 Case{false, false, true}}) {
    SCOPED_TRACE(::testing::Message() << "desc " << C.Desc << " unique " << C.Unique << " apollo " << C.Apollo);
    TempDir Dir;
    std::string Name = Dir.File("t.ntx");
    WriteEmptyNtx(Name, 6, false, C.Desc);
    TNtxTestFile F(Name);
    TVxNtxTree& T = F.Tree();
    std::mt19937 Random(7);
    // Letters includes bytes above 127 so that comparison must treat key bytes as unsigned.
    const std::string Letters = "AB\xC1\xE9\xF6Z ";
    std::vector<TNtxEntry> Model;
    // Mirrors the tree's order: the key through T.Compare, which honours Desc, then the record
    // number. upper_bound therefore places a new entry after its equals.
    auto Less = [&](const TNtxEntry& A, const TNtxEntry& B) {
      int c = T.Compare(A.Key, B.Key, 6);
      return c < 0 || (c == 0 && A.RecNo < B.RecNo);
    };
    uint32_t NextRecNo = 1;
    for (int Round = 0; Round < 40; ++Round) {
      T.BeginUpdate(false);
      for (int k = 0; k < 150; ++k) {
        // An empty model forces an add. The first 20 rounds add 70% of the time and the rest 35%,
        // so the tree grows and then shrinks, and both splits and merges are exercised.
        bool Add = Model.empty() || Random() % 100 < (Round < 20 ? 70 : 35);
        if (Add) {
          std::string K;
          // The first three bytes come from all seven letters and the last three only from "A" or
          // "B", giving many equal keys.
          for (int j = 0; j < 6; ++j) K.push_back(Letters[Random() % (j < 3 ? Letters.size() : 2)]);
          // A repeated key is skipped without using up a record number.
          if (C.Unique && std::any_of(Model.begin(), Model.end(), [&](const TNtxEntry& E) { return E.Key == K; }))
            continue;
          TNtxEntry E{K, NextRecNo++};
          T.Insert(E.Key, E.RecNo);
          Model.insert(std::upper_bound(Model.begin(), Model.end(), E, Less), E);
        } else {
          size_t At = Random() % Model.size();
          ASSERT_TRUE(T.Delete(Model[At].Key, Model[At].RecNo, C.Apollo));
          Model.erase(Model.begin() + static_cast<long>(At));
        }
      }
      // An absent entry is reported false and the tree is left as it was.
      EXPECT_FALSE(T.Delete("nosuch", 1, C.Apollo));
      T.EndUpdate();
      T.Unlock();
      TNtxCheckOptions Options;
      Options.RecNoOrder = true;
      Options.AllowEmptyChildren = C.Apollo;
      Options.Expected = &Model;
      TNtxCheckResult R = NtxCheck(T, Options);
      ASSERT_TRUE(R.Ok()) << "round " << Round << "\n" << R.Text();
      std::vector<TNtxEntry> Got = F.Entries();
      ASSERT_EQ(Got.size(), Model.size());
      // Entries must come in the model's order, record by record.
      for (size_t i = 0; i < Got.size(); ++i) ASSERT_EQ(Got[i].RecNo, Model[i].RecNo) << i;
    }
    // Deleting everything leaves an empty root and every other page free.
    T.BeginUpdate(false);
    // Deleting every entry must leave only the root as a tree page (TreePages 1), with no entries.
    for (const TNtxEntry& E : Model) ASSERT_TRUE(T.Delete(E.Key, E.RecNo, C.Apollo));
    T.EndUpdate();
    T.Unlock();
    TNtxCheckResult R = NtxCheck(T);
    EXPECT_TRUE(R.Ok()) << R.Text();
    EXPECT_EQ(R.Entries, 0);
    EXPECT_EQ(R.TreePages, 1);
  }
}

TEST(NtxTreeUpdate, EqualKeysStandInRecordOrderAndDeleteByRecordNumber) {
  TempDir Dir;
  std::string Name = Dir.File("t.ntx");
  WriteEmptyNtx(Name, 10);
  TNtxTestFile F(Name);
  TVxNtxTree& T = F.Tree();
  T.BeginUpdate(false);
  // Equal keys are inserted out of record order, yet the walk below gives 2, 5, 7, 9 after OTHER,
  // which sorts first.
  for (uint32_t R : {5u, 2u, 9u, 7u}) T.Insert("SAME", R);
  T.Insert("OTHER", 1);
  T.EndUpdate();
  EXPECT_EQ(F.WalkForward(), (std::vector<uint32_t>{1, 2, 5, 7, 9}));
  T.BeginUpdate(false);
  EXPECT_TRUE(T.Delete("SAME", 7, false));
  // A second delete of the same record finds nothing.
  EXPECT_FALSE(T.Delete("SAME", 7, false));
  T.EndUpdate();
  T.Unlock();
  EXPECT_EQ(F.WalkForward(), (std::vector<uint32_t>{1, 2, 5, 9}));
  // FitKey pads "SAME" to the tree's 10 bytes. Starting from record 6, the seek gives the run's
  // first record at or after 6, which is 9 now that 7 is gone.
  EXPECT_EQ(T.SeekKey(T.FitKey("SAME"), false, false, 6, nullptr), 9u);
}

// The key a seek found is had after it while the cached pages stay as the
// seek's walk began: a change after the seek, or one made while it walks
// (its Accept runs the table's filter, whose handlers may change the
// index), leaves none, where the key's slot would now hold another entry.
TEST(NtxTreeUpdate, TheKeyASeekFoundIsHadOnlyWhileThePagesStayAsItsWalkBegan) {
  TempDir Dir;
  std::string Name = Dir.File("t.ntx");
  WriteEmptyNtx(Name, 10);
  TNtxTestFile F(Name);
  TVxNtxTree& T = F.Tree();
  auto Insert = [&T](int N) {
    T.BeginUpdate(false);
    T.Insert(Key10(N), static_cast<uint32_t>(N));
    T.EndUpdate();
    T.Unlock();
  };
  for (int i = 10; i <= 40; i += 10) Insert(i);
  ASSERT_EQ(T.SeekKey(Key10(30), false, false, 0, nullptr), 30u);
  ASSERT_NE(T.SoughtKey(30), nullptr);
  EXPECT_EQ(std::string(T.SoughtKey(30), 10), Key10(30));
  // SoughtKey answers only for the record the seek found.
  EXPECT_EQ(T.SoughtKey(20), nullptr) << "another record's";
  Insert(5);
  EXPECT_EQ(T.SoughtKey(30), nullptr) << "a change after the seek";
  bool Changed = false;
  // Accept inserts record 1 during the walk, on its first call only. The seek still gives 30, but
  // the pages changed under it.
  const uint32_t Found = T.SeekKey(Key10(30), false, false, 0, [&](uint32_t) {
    if (!Changed) Insert(1);
    Changed = true;
    return true;
  });
  EXPECT_EQ(Found, 30u) << "the entry Accept took";
  EXPECT_EQ(T.SoughtKey(Found), nullptr) << "a change during the walk";
  // An Accept that changes nothing leaves the found key available again.
  ASSERT_EQ(T.SeekKey(Key10(30), false, false, 0, [](uint32_t) { return true; }), 30u);
  EXPECT_NE(T.SoughtKey(30), nullptr);
}

// Freed pages go to the free list and the next split takes them before the
// file grows.
TEST(NtxTreeUpdate, FreedPagesAreReusedBeforeTheFileGrows) {
  TempDir Dir;
  std::string Name = Dir.File("t.ntx");
  WriteEmptyNtx(Name, 10);
  TNtxTestFile F(Name);
  TVxNtxTree& T = F.Tree();
  T.BeginUpdate(false);
  for (int i = 1; i <= 400; ++i) T.Insert(Key10(i), static_cast<uint32_t>(i));
  T.EndUpdate();
  // Marks where the file would grow. It must be the same after the deletes and reinserts below.
  uint32_t Size = T.NextPageOffset();
  T.BeginUpdate(false);
  // Deleting 300 of 400 keys empties whole pages, which go to the free list (FreePages > 3).
  for (int i = 1; i <= 300; ++i) ASSERT_TRUE(T.Delete(Key10(i), static_cast<uint32_t>(i), false));
  T.EndUpdate();
  TNtxCheckResult R = NtxCheck(T);
  EXPECT_TRUE(R.Ok()) << R.Text();
  EXPECT_GT(R.FreePages, 3);
  T.BeginUpdate(false);
  for (int i = 1; i <= 300; ++i) T.Insert(Key10(i), static_cast<uint32_t>(i));
  T.EndUpdate();
  T.Unlock();
  // Reinserting the 300 keys took every new page from the free list, so the file did not grow.
  EXPECT_EQ(T.NextPageOffset(), Size);
  ExpectSound(T);
}

// Changes to a copy of a file the DOS programs wrote (with a free list and
// pages they filled their own way), keys moved as edits move them.
TEST(NtxTreeUpdate, ChangesToACopyOfAFixture) {
  TempDir Dir;
  std::string Name = Dir.CopyIn(testing::FixturePath("clipper/o_cust.ntx"));
  TNtxTestFile F(Name);
  TVxNtxTree& T = F.Tree();
  std::vector<TNtxEntry> All = F.Entries();
  std::mt19937 Random(3);
  T.BeginUpdate(false);
  for (int k = 0; k < 600; ++k) {
    size_t At = Random() % All.size();
    // Each edit deletes the old entry before changing the key, then inserts the new key under the
    // same record.
    ASSERT_TRUE(T.Delete(All[At].Key, All[At].RecNo, false)) << k;
    // One of the first 30 key bytes becomes one of four bytes, two of them above 127.
    All[At].Key[Random() % 30] = static_cast<char>("AZ\xB5\xA0"[Random() % 4]);
    T.Insert(All[At].Key, All[At].RecNo);
  }
  T.EndUpdate();
  T.Unlock();
  TNtxCheckOptions Options;
  Options.Expected = &All;
  TNtxCheckResult R = NtxCheck(T, Options);
  EXPECT_TRUE(R.Ok()) << R.Text();
  // Another open of the file sees the same.
  R = NtxCheckFile(Name, Options);
  EXPECT_TRUE(R.Ok()) << R.Text();
}

TEST(NtxTreeUpdate, ZapEmptiesTheFile) {
  TempDir Dir;
  std::string Name = Dir.CopyIn(testing::FixturePath("clipper/p_name.ntx"));
  {
    TNtxTestFile F(Name);
    // Zap cuts the file to the header and one empty root page (2,048 bytes) and changes the
    // counter.
    F.Tree().Zap();
    EXPECT_TRUE(F.WalkForward().empty());
  }
  std::string Bytes = testing::ReadFileBytes(Name);
  EXPECT_EQ(Bytes.size(), 2048u);
  EXPECT_EQ(NtxGetU16(reinterpret_cast<const unsigned char*>(Bytes.data()) + NtxHdrCounter), 2)
      << "the fixture's counter was 1: a reader must see the change";
  {
    TNtxTestFile F(Name);
    // Zapping again, from counter 2, leaves 1, so the second zap also changes the counter.
    F.Tree().Zap();
  }
  Bytes = testing::ReadFileBytes(Name);
  EXPECT_EQ(NtxGetU16(reinterpret_cast<const unsigned char*>(Bytes.data()) + NtxHdrCounter), 1);
  // The key expression in the header survives the zaps.
  EXPECT_EQ(NtxHeaderText(reinterpret_cast<const unsigned char*>(Bytes.data()), NtxHdrKeyExpr, 256), "NAME");
  EXPECT_TRUE(NtxCheckFile(Name).Ok());
}

// A second process changes the file: the change counter makes the first
// drop its cached pages, so it sees the new entries.
TEST(NtxTreeUpdate, AnotherProcessesUpdateDropsTheCachedPages) {
  TempDir Dir;
  std::string Name = Dir.CopyIn(testing::FixturePath("clipper/p_name.ntx"));
  TNtxTestFile F(Name, true);
  TVxNtxTree& T = F.Tree();
  std::vector<TNtxEntry> Before = F.Entries();
  // The read-only open has more than 10 pages cached before the child writes, so a stale cache
  // would miss the new entries.
  ASSERT_GT(T.Pages().Count(), 10);
  std::string NewKey = T.FitKey("AAAAA NEW");
  EXPECT_FALSE(T.LocateKey(NewKey, false));
  pid_t Child = fork();
  // The child uses its own open. _exit skips destructors and test teardown in the child, and its
  // code is 0 only if no exception was raised.
  if (Child == 0) {
    int Code = 1;
    try {
      TNtxTestFile Other(Name);
      Other.Tree().BeginUpdate(false);
      Other.Tree().Insert(NewKey, 5000);
      // T here is the child's copy of the parent's tree, used only to pad keys.
      for (int i = 0; i < 300; ++i) Other.Tree().Insert(T.FitKey("ZZ" + Key10(i)), 6000 + i);
      Other.Tree().EndUpdate();
      Other.Tree().Unlock();
      Code = 0;
    } catch (...) {
    }
    _exit(Code);
  }
  int Status = 0;
  waitpid(Child, &Status, 0);
  // Status is 0 only for a normal exit with code 0.
  ASSERT_EQ(Status, 0);
  EXPECT_TRUE(T.LocateKey(NewKey, false));
  EXPECT_EQ(T.FoundEntry().RecNo, 5000u);
  // 301 new entries: NewKey and the 300 "ZZ" keys.
  EXPECT_EQ(F.Entries().size(), Before.size() + 301);
  EXPECT_EQ(F.WalkForward().size(), Before.size() + 301);
}

// Two processes insert into one file at the same time under the lock
// protocol; neither loses an entry of the other.
TEST(NtxTreeUpdate, TwoWritersUnderTheLockLoseNothing) {
  TempDir Dir;
  std::string Name = Dir.File("t.ntx");
  WriteEmptyNtx(Name, 10);
  auto Writer = [&](int First) {
    TNtxTestFile W(Name);
    for (int i = 0; i < 400; ++i) {
      W.Tree().BeginUpdate(false);
      // BeginUpdate has not taken the lock if InUpdate is false, which fails the writer.
      if (!W.Tree().InUpdate) return false;
      W.Tree().Insert(Key10(First + i), static_cast<uint32_t>(First + i));
      // From the third step on, every third step deletes the key inserted just before, i - 1 = 2,
      // 5, ..., 398.
      if (i % 3 == 0 && i > 0) W.Tree().Delete(Key10(First + i - 1), static_cast<uint32_t>(First + i - 1), false);
      W.Tree().EndUpdate();
      W.Tree().Unlock();
    }
    return true;
  };
  pid_t Child = fork();
  if (Child == 0) {
    bool Ok = false;
    try {
      Ok = Writer(100000);
    } catch (...) {
    }
    _exit(Ok ? 0 : 1);
  }
  // The parent writes at the same time as the child, under the same lock.
  bool Ok = Writer(200000);
  int Status = 0;
  waitpid(Child, &Status, 0);
  // The asserts come after waitpid, so the child is always reaped before a failure ends the test.
  ASSERT_TRUE(Ok);
  ASSERT_EQ(Status, 0);
  std::vector<TNtxEntry> Expected;
  for (int First : {100000, 200000})
    for (int i = 0; i < 400; ++i)
      if (!(i % 3 == 2 && i < 399)) Expected.push_back({Key10(First + i), static_cast<uint32_t>(First + i)});
  TNtxCheckOptions Options;
  Options.RecNoOrder = true;
  Options.Expected = &Expected;
  // Checks the file as reopened, so each writer's entries must be on disk in one sound tree.
  TNtxCheckResult R = NtxCheckFile(Name, Options);
  EXPECT_TRUE(R.Ok()) << R.Text();
}

}  // namespace
}  // namespace vx
