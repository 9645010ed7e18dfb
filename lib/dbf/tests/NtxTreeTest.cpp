// The NTX file and B-tree read straight from the fixtures: walks, searches,
// ordered reads, and damaged pages.
#include "dbf/NtxTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "NtxTestSupport.h"
#include "dbf/NtxCheck.h"
#include "rtl/Exceptions.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

using testing::FixturePath;
using testing::NtxFixtureNames;
using testing::ReadOrderFile;
using testing::TNtxTestFile;

std::string FixtureNtx(const std::string& Name) { return FixturePath("clipper/" + Name + ".ntx").string(); }

TEST(NtxTree, EveryFixtureWalksInTheOrderOfItsOrderFile) {
  for (const std::string& Name : NtxFixtureNames()) {
    SCOPED_TRACE(Name);
    TNtxTestFile F(FixtureNtx(Name), true);
    std::vector<uint32_t> Order = ReadOrderFile(Name);
    ASSERT_FALSE(Order.empty());
    EXPECT_EQ(F.WalkForward(), Order);
    std::vector<uint32_t> Backward = F.WalkBackward();
    std::reverse(Backward.begin(), Backward.end());
    EXPECT_EQ(Backward, Order);
    std::vector<uint32_t> Read;
    for (const TNtxEntry& E : F.Entries()) Read.push_back(E.RecNo);
    EXPECT_EQ(Read, Order);
    TNtxCheckResult Check = NtxCheck(F.Tree());
    EXPECT_TRUE(Check.Ok()) << Check.Text();
    EXPECT_EQ(Check.Entries, static_cast<int64_t>(Order.size()));
  }
}

TEST(NtxTree, HeadersSayUniqueDescendingAndFor) {
  TNtxTestFile Named(FixtureNtx("p_named"), true), CityU(FixtureNtx("p_cityu"), true),
      NameFor(FixtureNtx("p_namefor"), true), Name(FixtureNtx("p_name"), true);
  EXPECT_TRUE(Named.Tree().Desc());
  EXPECT_FALSE(Name.Tree().Desc());
  EXPECT_TRUE(CityU.Tree().Unique());
  EXPECT_EQ(NtxHeaderText(NameFor.Tree().Header(), NtxHdrForExpr, NtxExprSize), "ACTIVE");
  EXPECT_EQ(NtxHeaderText(Name.Tree().Header(), NtxHdrKeyExpr, NtxExprSize), "NAME");
  EXPECT_EQ(Name.Tree().KeySize(), 20);
  EXPECT_EQ(Name.Tree().Layout().MaxItems, 32);
}

// Every stored key is found; a key between two neighbours is not, and a
// soft search lands on the later neighbour.
TEST(NtxTree, EveryStoredKeyIsFoundAndMissingKeysAreNot) {
  for (const std::string& Name : NtxFixtureNames()) {
    SCOPED_TRACE(Name);
    TNtxTestFile F(FixtureNtx(Name), true);
    TVxNtxTree& T = F.Tree();
    std::vector<TNtxEntry> All = F.Entries();
    int Missing = 0;
    for (size_t i = 0; i < All.size(); ++i) {
      bool FirstOfKey = i == 0 || All[i - 1].Key != All[i].Key;
      if (!FirstOfKey) continue;
      ASSERT_TRUE(T.LocateKey(All[i].Key, false)) << i;
      EXPECT_EQ(T.FoundEntry().RecNo, All[i].RecNo) << i;
      EXPECT_EQ(T.SeekKey(All[i].Key, false, false, 0, nullptr), All[i].RecNo) << i;
      EXPECT_EQ(T.SeekKey(All[i].Key, false, false, All[i].RecNo, nullptr), All[i].RecNo) << i;
      // A key between this one and the previous distinct one.
      if (i == 0) continue;
      for (int Step : {1, -1}) {
        std::string Between = All[i].Key;
        Between.back() = static_cast<char>(static_cast<unsigned char>(Between.back()) - Step);
        if (T.Compare(All[i - 1].Key, Between, T.KeySize()) >= 0 || T.Compare(Between, All[i].Key, T.KeySize()) >= 0)
          continue;
        ++Missing;
        EXPECT_FALSE(T.LocateKey(Between, false)) << i;
        EXPECT_TRUE(T.LocateKey(Between, true) == false && T.Found());
        EXPECT_EQ(T.FoundEntry().RecNo, All[i].RecNo) << i;
        EXPECT_EQ(T.SeekKey(Between, false, false, 0, nullptr), 0u) << i;
        EXPECT_EQ(T.SeekKey(Between, false, true, 0, nullptr), All[i].RecNo) << i;
        break;
      }
    }
    EXPECT_GT(Missing, 0);
    // Past the last key: a soft locate gives the last entry, a soft seek nothing.
    std::string After(static_cast<size_t>(T.KeySize()), T.Desc() ? '\0' : '\xFF');
    EXPECT_FALSE(T.LocateKey(After, true));
    EXPECT_EQ(T.FoundEntry().RecNo, All.back().RecNo);
    EXPECT_EQ(T.SeekKey(After, false, true, 0, nullptr), 0u);
  }
}

TEST(NtxTree, PartialSearchesAndTheLastEntryOfAPrefix) {
  TNtxTestFile F(FixtureNtx("p_name"), true);
  TVxNtxTree& T = F.Tree();
  std::vector<TNtxEntry> All = F.Entries();
  // The prefix of some key in the middle.
  const TNtxEntry& Mid = All[All.size() / 2];
  std::string Prefix = Mid.Key.substr(0, 3);
  auto First = std::find_if(All.begin(), All.end(), [&](const TNtxEntry& E) { return E.Key.compare(0, 3, Prefix) == 0; });
  auto Last = std::find_if(All.rbegin(), All.rend(), [&](const TNtxEntry& E) { return E.Key.compare(0, 3, Prefix) == 0; });
  EXPECT_EQ(T.SeekKey(Prefix, false, false, 0, nullptr), 0u) << "a short key needs Partial or Soft";
  EXPECT_EQ(T.SeekKey(Prefix, true, false, 0, nullptr), First->RecNo);
  EXPECT_TRUE(T.LocateLast(Prefix, false));
  EXPECT_EQ(T.FoundEntry().RecNo, Last->RecNo);
  // Entries the acceptance test refuses are skipped, within the prefix only.
  std::vector<uint32_t> WithPrefix;
  for (const TNtxEntry& E : All)
    if (E.Key.compare(0, 3, Prefix) == 0) WithPrefix.push_back(E.RecNo);
  ASSERT_GE(WithPrefix.size(), 2u);
  uint32_t Refused = WithPrefix[0];
  EXPECT_EQ(T.SeekKey(Prefix, true, false, 0, [&](uint32_t R) { return R != Refused; }), WithPrefix[1]);
  EXPECT_EQ(T.SeekKey(Prefix, true, false, 0, [](uint32_t) { return false; }), 0u);
}

TEST(NtxTree, OrderedReadsFromACursorWithBounds) {
  TNtxTestFile F(FixtureNtx("o_cust"), true);
  TVxNtxTree& T = F.Tree();
  std::vector<TNtxEntry> All = F.Entries();
  std::vector<uint32_t> Got;
  auto Sink = [&](const char*, uint32_t R) { Got.push_back(R); };
  T.Lock();
  for (size_t At : {size_t(0), size_t(17), All.size() / 2, All.size() - 2, All.size() - 1}) {
    SCOPED_TRACE(At);
    Got.clear();
    int n = T.ReadNext(All[At], 25, {}, Sink);
    size_t Expect = std::min<size_t>(25, All.size() - At - 1);
    ASSERT_EQ(static_cast<size_t>(n), Expect);
    for (size_t k = 0; k < Expect; ++k) EXPECT_EQ(Got[k], All[At + 1 + k].RecNo);
    Got.clear();
    n = T.ReadPrior(All[At], 25, false, {}, Sink);
    Expect = std::min<size_t>(25, At);
    ASSERT_EQ(static_cast<size_t>(n), Expect);
    for (size_t k = 0; k < Expect; ++k) EXPECT_EQ(Got[k], All[At - 1 - k].RecNo);
  }
  // A cursor entry that is not in the index reads nothing.
  TNtxEntry Gone = All[100];
  Gone.RecNo = 999999;
  EXPECT_EQ(T.ReadNext(Gone, 10, {}, Sink), 0);
  EXPECT_EQ(T.ReadPrior(Gone, 10, false, {}, Sink), 0);
  // The upper bound stops on the first key past it; the lower bound likewise.
  std::string Customer = All[500].Key.substr(0, 30);
  size_t FirstOf = 0, LastOf = 0;
  for (size_t i = 0; i < All.size(); ++i)
    if (All[i].Key.compare(0, 30, Customer) == 0) {
      if (!FirstOf) FirstOf = i;
      LastOf = i;
    }
  Got.clear();
  EXPECT_EQ(static_cast<size_t>(T.ReadNext(All[FirstOf], 1000, Customer, Sink)), LastOf - FirstOf);
  Got.clear();
  EXPECT_EQ(static_cast<size_t>(T.ReadPrior(All[LastOf], 1000, true, Customer, Sink)), LastOf - FirstOf);
  std::vector<uint32_t> Scanned;
  EXPECT_TRUE(T.ScanKeyRange(Customer, Customer, [&](const char*, uint32_t R) { Scanned.push_back(R); }));
  EXPECT_EQ(Scanned.size(), LastOf - FirstOf + 1);
  Scanned.clear();
  EXPECT_TRUE(T.ScanKeyRange("ZZZ", "AAA", [&](const char*, uint32_t R) { Scanned.push_back(R); }));
  EXPECT_TRUE(Scanned.empty());
  T.Unlock();
}

// Damaged pages end in the engine's error, never a crash or a hang: random
// bytes of a small index are changed and every read operation is run.
// A cursor whose entry the index does not hold (another program moved the
// record's key, or its record left the index) stands where record order
// would put it among the keys: from there a step or block read goes on
// (FromPlace), else it gives nothing and tells so. A record above every
// other of its key stands after its key's run; a key between two stored
// keys between them.
TEST(NtxTree, AWalkFromACursorTheIndexDoesNotHoldGoesOnFromItsPlace) {
  for (const std::string& Name : NtxFixtureNames()) {
    SCOPED_TRACE(Name);
    TNtxTestFile F(FixtureNtx(Name), true);
    TVxNtxTree& T = F.Tree();
    const std::vector<TNtxEntry> All = F.Entries();
    auto Expect = [&](TNtxEntry Cursor, size_t After, const std::string& What) {
      SCOPED_TRACE(What);
      TNtxEntry C = Cursor;
      EXPECT_EQ(T.Next(C), TNtxStep::Eof);
      EXPECT_TRUE(T.CursorMissed());
      C = Cursor;
      const TNtxStep Next = T.Next(C, true);
      EXPECT_EQ(Next == TNtxStep::Ok ? C.RecNo : 0, After < All.size() ? All[After].RecNo : 0);
      C = Cursor;
      const TNtxStep Prior = T.Prior(C, true);
      EXPECT_EQ(Prior == TNtxStep::Ok ? C.RecNo : 0, After > 0 ? All[After - 1].RecNo : 0);
      std::vector<uint32_t> Read;
      T.Lock();
      T.ReadPrior(Cursor, 3, false, {}, [&](const char*, uint32_t RecNo) { Read.push_back(RecNo); }, true);
      T.ReadNext(Cursor, 3, {}, [&](const char*, uint32_t RecNo) { Read.push_back(RecNo); }, true);
      T.Unlock();
      std::vector<uint32_t> Around;
      for (size_t i = After; i-- > 0 && After - i <= 3;) Around.push_back(All[i].RecNo);
      for (size_t i = After; i < All.size() && i < After + 3; ++i) Around.push_back(All[i].RecNo);
      EXPECT_EQ(Read, Around);
    };
    for (size_t i = 0; i <= All.size(); i += 7) {
      // The first entry after the run of the key before i.
      if (i > 0 && (i == All.size() || All[i].Key != All[i - 1].Key))
        Expect({All[i - 1].Key, 0xFFFFFF00u}, i, "after the run of " + All[i - 1].Key);
      if (i == 0 || i == All.size() || All[i].Key == All[i - 1].Key) continue;
      std::string Between = All[i].Key;
      Between.back() = static_cast<char>(static_cast<unsigned char>(Between.back()) - 1);
      if (T.Compare(All[i - 1].Key, Between, T.KeySize()) < 0 && T.Compare(Between, All[i].Key, T.KeySize()) < 0)
        Expect({Between, 1}, i, "before " + All[i].Key);
    }
  }
}

TEST(NtxTree, DamagedPagesRaiseAClearError) {
  std::string Clean = testing::ReadFileBytes(FixturePath("clipper/p_qty.ntx"));
  std::mt19937 Random(20240514);
  int Raised = 0, Survived = 0;
  for (int Round = 0; Round < 3000; ++Round) {
    std::string Bytes = Clean;
    int Changes = 1 + static_cast<int>(Random() % 8);
    for (int k = 0; k < Changes; ++k) {
      size_t At;
      switch (Random() % 4) {
        case 0: At = Random() % 24; break;  // the header's numbers
        case 1: At = 1024 * (1 + Random() % (Bytes.size() / 1024 - 1)) + Random() % 140; break;  // counts, offsets
        default: At = Random() % Bytes.size(); break;
      }
      Bytes[At] = static_cast<char>(Random() % 3 == 0 ? 0 : Random());
    }
    try {
      TNtxTestFile F(Bytes, 0);
      TVxNtxTree& T = F.Tree();
      F.WalkForward(5000);
      F.WalkBackward(5000);
      F.Entries();
      T.LocateKey("  123", true);
      T.LocateLast("  1", true);
      T.SeekKey("  -12", false, true, 0, nullptr);
      NtxCheck(T);
      ++Survived;
    } catch (const Exception& E) {
      EXPECT_NE(std::string(E.Message()).find("memory.ntx"), std::string::npos) << E.Message();
      ++Raised;
    }
  }
  EXPECT_GT(Raised, 100);
  EXPECT_GT(Survived, 10);
}

TEST(NtxTree, TheCheckerNamesWhatIsWrong) {
  std::string Bytes = testing::ReadFileBytes(FixturePath("clipper/p_name.ntx"));
  TNtxTestFile Clean(Bytes, 0);
  std::vector<TNtxEntry> All = Clean.Entries();
  // Swap the keys of two entries of a leaf: out of order.
  uint32_t Root = NtxGetU32(reinterpret_cast<const unsigned char*>(Bytes.data()) + NtxHdrRoot);
  TNtxLayout L = NtxLayoutForKeySize(20);
  TNtxPage RootPage(reinterpret_cast<unsigned char*>(Bytes.data()) + Root, L);
  uint32_t Leaf = RootPage.Child(0);
  TNtxPage LeafPage(reinterpret_cast<unsigned char*>(Bytes.data()) + Leaf, L);
  while (LeafPage.Child(0)) {
    Leaf = LeafPage.Child(0);
    LeafPage = TNtxPage(reinterpret_cast<unsigned char*>(Bytes.data()) + Leaf, L);
  }
  std::string K0(LeafPage.Key(0), 20), K1(LeafPage.Key(1), 20);
  LeafPage.SetKey(0, K1.data());
  LeafPage.SetKey(1, K0.data());
  TNtxTestFile Swapped(Bytes, 0);
  TNtxCheckResult R = NtxCheck(Swapped.Tree());
  EXPECT_FALSE(R.Ok());
  EXPECT_NE(R.Text().find("sorts before"), std::string::npos) << R.Text();
  // The expected entries: one missing, one extra.
  std::vector<TNtxEntry> Expected = All;
  Expected.pop_back();
  Expected.push_back({All.back().Key, 4000});
  TNtxCheckOptions Options;
  Options.Expected = &Expected;
  R = NtxCheck(Clean.Tree(), Options);
  EXPECT_NE(R.Text().find("record 4000 has no entry"), std::string::npos) << R.Text();
  EXPECT_NE(R.Text().find("should not have"), std::string::npos) << R.Text();
  Options.Expected = &All;
  EXPECT_TRUE(NtxCheck(Clean.Tree(), Options).Ok());
}

}  // namespace
}  // namespace vx
