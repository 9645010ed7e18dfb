// A walk through an index, the table's blocks or the index's steps, goes on
// from where its last block or step ended while the index stands as it was
// then. Through runs of equal keys out of record order, as the DOS
// programs' writer leaves them, it compares keys about once for each entry
// it gives, where a search for its place at each block goes through the
// run anew (a walk to the end takes time that grows with the square of the
// run). A write of another program between two blocks, through the table
// or straight into the index file as the DOS programs' writer does, is
// noticed: the walk finds its place in the file as it is now and follows
// it from there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "NtxTestSupport.h"
#include "data/Field.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxCheck.h"
#include "dbf/NtxIndex.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx {
namespace {

using testing::FileOrder;

// t.dbf (K C(60), Q N(4)) of 300 records, K "A" for odd records and "B" for
// even ones, and i_k.ntx on K: built, then the entries of 3 records in 10
// (those whose numbers end in 0, 1 and 2) moved to the end of their run in
// the DOS manner, as the DOS programs' writer leaves them after those
// records' edits. Each run of 150 entries spans pages over three levels.
constexpr int Records = 300;
constexpr int RecordSize = 1 + 60 + 4;

std::string KeyOf(int RecNo) { return RecNo % 2 ? "A" : "B"; }
std::string OtherKey(const std::string& Key) { return Key == "A" ? "B" : "A"; }

void LayRuns(const testing::TempDir& Dir) {
  std::vector<testing::TRow> Rows;
  for (int r = 1; r <= Records; ++r) Rows.push_back({{KeyOf(r), std::to_string(r)}});
  testing::MakeDbf(Dir.File("t.dbf"), {{"K", 'C', 60}, {"Q", 'N', 4}}, Rows);
  { testing::TKeyedTable Build(Dir.File("t.dbf"), Dir.File("i_k.ntx"), "K", false); }
  for (int r = 1; r <= Records; ++r)
    if (r % 10 < 3) testing::EditInTheDosManner(Dir.File("i_k.ntx"), KeyOf(r), KeyOf(r), static_cast<uint32_t>(r));
}

// Each run as LayRuns leaves it: its records in record order but the moved
// ones, then the moved ones.
std::vector<int> LaidOrder() {
  std::vector<int> Order;
  for (const char* Key : {"A", "B"})
    for (bool Moved : {false, true})
      for (int r = 1; r <= Records; ++r)
        if (KeyOf(r) == Key && (r % 10 < 3) == Moved) Order.push_back(r);
  return Order;
}

// A shared open of t.dbf with i_k.ntx active, reading blocks of BlockSize
// records. Comparisons counts the key comparisons of the index (its
// comparison handler compares as bytes, as the index does without one).
constexpr int BlockSize = 10;
struct TOpen {
  explicit TOpen(const testing::TempDir& Dir) : T(nullptr) {
    T.SetDBFFileName(Dir.File("t.dbf"));
    T.AccessMode()->SetAccessMode(0x42);
    T.SetBufferSize(BlockSize * RecordSize);
    K = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
    K->SetNTXFileName(Dir.File("i_k.ntx"));
    K->OnCompareKeys = [this](TObject*, const char* A, const char* B, unsigned Len, int& c) {
      ++Comparisons;
      c = std::memcmp(A, B, Len);
    };
    K->SetActive(true);
    T.Open();
  }
  TVxDbfNtx T;
  TVxNtxIndex* K = nullptr;
  long Comparisons = 0;
};

// A walk to the other end: the table's steps (which read blocks through
// the index) or the index's own, forward or backward. After Before entries
// Between runs, at the end of a block of the table.
struct TWay {
  const char* Name;
  bool IndexSteps;
  bool Backward;
};
constexpr TWay Ways[] = {{"the table's Next", false, false},
                         {"the table's Prior", false, true},
                         {"the index's Next", true, false},
                         {"the index's Prior", true, true}};

std::vector<int> WalkToTheEnd(TOpen& O, const TWay& Way, size_t Before = 0,
                              const std::function<void(int RecNo)>& Between = nullptr) {
  std::vector<int> Given;
  auto Give = [&](int RecNo) {
    Given.push_back(RecNo);
    if (Given.size() == Before && Between) Between(RecNo);
  };
  TVxNtxIndex& K = *O.K;
  if (Way.IndexSteps) {
    for (TStepResult S = Way.Backward ? K.Last() : K.First(); S == srOK; S = Way.Backward ? K.Prior() : K.Next())
      Give(K.GetRecNo());
  } else if (Way.Backward) {
    for (O.T.Last(); !O.T.Bof(); O.T.Prior()) Give(O.T.RecNo());
  } else {
    for (O.T.First(); !O.T.Eof(); O.T.Next()) Give(O.T.RecNo());
  }
  return Given;
}

// The index file's order as a walk Way takes it.
std::vector<int> WalkOrder(const std::vector<int>& FileOrder, const TWay& Way) {
  std::vector<int> Order = FileOrder;
  if (Way.Backward) std::reverse(Order.begin(), Order.end());
  return Order;
}

// Through runs out of record order a walk gives the file's order and
// compares keys about once an entry it gives: no more than twice.
TEST(NtxWalkOn, WalksThroughRunsOutOfRecordOrderCompareKeysOnceAnEntry) {
  testing::TempDir Dir;
  LayRuns(Dir);
  const std::vector<int> Order = FileOrder(Dir.File("i_k.ntx"));
  ASSERT_EQ(Order, LaidOrder());
  TNtxCheckResult Check = NtxCheck(testing::TNtxTestFile(Dir.File("i_k.ntx"), true).Tree());
  EXPECT_TRUE(Check.Ok()) << Check.Text();
  EXPECT_EQ(Check.Depth, 3);
  for (const TWay& Way : Ways) {
    SCOPED_TRACE(Way.Name);
    TOpen O(Dir);
    const std::vector<int> Given = WalkToTheEnd(O, Way);
    EXPECT_EQ(Given, WalkOrder(Order, Way));
    EXPECT_LE(O.Comparisons, 2 * static_cast<long>(Given.size()));
  }
}

// Another program writes between two blocks of the walk (between two steps
// of the index): the rest of the walk is the index file's order after the
// walk's record as the file holds it after the write. A write that changes
// the index costs the walk one search for its place, at most a comparison
// for each entry of the index besides the walk's own.
TEST(NtxWalkOn, AWriteBetweenBlocksIsFollowedFromTheFileAsItIsNow) {
  // Where the walk stands when the other program writes: its record, and
  // the records 5 entries ahead of it and 5 behind it in the walk's order.
  struct TSpot {
    int At, Ahead, Behind;
  };
  struct TWrite {
    const char* Name;
    bool ChangesIndex;
    std::function<void(const testing::TempDir& Dir, TVxDbfNtx& Other, const TSpot& S)> Write;
  };
  auto Edit = [](TVxDbfNtx& T, int RecNo, const char* Field, const std::string& Value) {
    T.SetRecNo(RecNo);
    T.Edit();
    T.FieldByName(Field)->SetAsString(Value);
    T.Post();
  };
  const std::vector<TWrite> Writes = {
      {"Q of a record ahead", false, [&](auto&, TVxDbfNtx& B, const TSpot& S) { Edit(B, S.Ahead, "Q", "9999"); }},
      {"K of a record ahead", true,
       [&](auto&, TVxDbfNtx& B, const TSpot& S) { Edit(B, S.Ahead, "K", OtherKey(KeyOf(S.Ahead))); }},
      {"K of a record behind", true,
       [&](auto&, TVxDbfNtx& B, const TSpot& S) { Edit(B, S.Behind, "K", OtherKey(KeyOf(S.Behind))); }},
      {"a record appended with the walk's key", true,
       [&](auto&, TVxDbfNtx& B, const TSpot& S) {
         B.Append();
         B.FieldByName("K")->SetAsString(KeyOf(S.At));
         B.Post();
       }},
      {"the DOS writer moving a record ahead to the end of its run", true,
       [&](const testing::TempDir& Dir, TVxDbfNtx&, const TSpot& S) {
         testing::EditInTheDosManner(Dir.File("i_k.ntx"), KeyOf(S.Ahead), KeyOf(S.Ahead),
                                     static_cast<uint32_t>(S.Ahead));
       }},
  };
  // In the middle of the first run either way, at the end of a block.
  const size_t Before = 7 * BlockSize;
  for (const TWay& Way : Ways)
    for (const TWrite& W : Writes) {
      SCOPED_TRACE(std::string(Way.Name) + ", " + W.Name);
      testing::TempDir Dir;
      LayRuns(Dir);
      TOpen A(Dir), B(Dir);
      std::vector<int> Expected;
      const std::vector<int> Given = WalkToTheEnd(A, Way, Before, [&](int RecNo) {
        const std::vector<int> Order = WalkOrder(FileOrder(Dir.File("i_k.ntx")), Way);
        const size_t At = std::find(Order.begin(), Order.end(), RecNo) - Order.begin();
        ASSERT_EQ(At + 1, Before);
        W.Write(Dir, B.T, {RecNo, Order[At + 5], Order[At - 5]});
        const std::vector<int> Now = WalkOrder(FileOrder(Dir.File("i_k.ntx")), Way);
        const auto From = std::find(Now.begin(), Now.end(), RecNo);
        ASSERT_NE(From, Now.end());
        Expected.assign(Order.begin(), Order.begin() + static_cast<long>(Before));
        Expected.insert(Expected.end(), From + 1, Now.end());
      });
      EXPECT_EQ(Given, Expected);
      EXPECT_LE(A.Comparisons, 2 * static_cast<long>(Given.size()) + (W.ChangesIndex ? Records : 0));
    }
}

// Another program sets the key of the record a walk stands on: the next
// step follows the record to its new entry and steps on from there, as
// the DOS programs' SKIP does, however the walk came to the record.
// m.dbf (K C(4)) of 20 records, in record order by K: A0 A1 A2 A3 A4 AB B
// BB BC C CD D ... L; the walk stands on record 8 (BB) and the other
// program gives it the key AAAA, ZZ, CC or A: the DOS side's answers. The
// same on a unique index and on one with a FOR condition (that every
// record meets), which need not hold every record.
TEST(NtxWalkOn, AStepFollowsItsRecordWhenAnotherProgramMovesItsKey) {
  struct TMove {
    const char* Key;
    int Next, Prior;  // 0: Eof, Bof
  };
  const TMove Moves[] = {{"AAAA", 6, 5}, {"ZZ", 0, 20}, {"CC", 11, 10}, {"A", 1, 0}};
  // The ways to record 8, and the steps from there: the table's, or the
  // index's own (IndexSteps).
  struct TReach {
    const char* Name;
    std::function<void(TVxDbfNtx& T, TVxNtxIndex& K, bool IndexSteps)> Go;
  };
  const TReach Reaches[] = {
      {"SetRecNo", [](TVxDbfNtx& T, TVxNtxIndex&, bool) { T.SetRecNo(8); }},
      {"FindKey", [](TVxDbfNtx& T, TVxNtxIndex&, bool) { ASSERT_TRUE(T.FindKey({Variant("BB")})); }},
      {"steps",
       [](TVxDbfNtx& T, TVxNtxIndex& K, bool IndexSteps) {
         if (IndexSteps)
           for (TStepResult S = K.First(); S == srOK && K.GetRecNo() != 8;) S = K.Next();
         else
           for (T.First(); T.RecNo() != 8 && !T.Eof();) T.Next();
       }},
  };
  const char* Keys[] = {"A0", "A1", "A2", "A3", "A4", "AB", "B", "BB", "BC", "C",
                        "CD", "D",  "E",  "F",  "G",  "H",  "I", "J",  "K",  "L"};
  struct TKind {
    const char* Name;
    bool Unique;
    const char* For;
  };
  const TKind Kinds[] = {{"", false, ""}, {"unique, ", true, ""}, {"FOR, ", false, "K <> 'QQQQ'"}};
  for (const TKind& Kind : Kinds)
    for (const TMove& Move : Moves)
      for (const TReach& Reach : Reaches)
        for (bool IndexSteps : {false, true})
          for (bool Backward : {false, true}) {
            SCOPED_TRACE(std::string(Kind.Name) + "to " + Move.Key + ", reached by " + Reach.Name +
                         (IndexSteps ? ", the index's " : ", the table's ") + (Backward ? "Prior" : "Next"));
            testing::TempDir Dir;
            std::vector<testing::TRow> Rows;
            for (const char* K : Keys) Rows.push_back({{K}});
            testing::MakeDbf(Dir.File("m.dbf"), {{"K", 'C', 4}}, Rows);
            {
              testing::TKeyedTable Build(Dir.File("m.dbf"), Dir.File("m.ntx"), "K", false);
              if (Kind.Unique || *Kind.For) {
                Build.Index->SetUnique(Kind.Unique);
                Build.Index->SetForExpresion(Kind.For);
                Build.Index->CreateIndex(false);
              }
            }
            auto Open = [&](TVxDbfNtx& T) {
              T.SetDBFFileName(Dir.File("m.dbf"));
              T.AccessMode()->SetAccessMode(0x42);
              // A block of one record: every step of the table reads the index.
              T.SetBufferSize(1 + 4);
              auto* K = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
              K->SetNTXFileName(Dir.File("m.ntx"));
              K->SetActive(true);
              T.Open();
              return K;
            };
            TVxDbfNtx A(nullptr), B(nullptr);
            TVxNtxIndex& K = *Open(A);
            Open(B);
            Reach.Go(A, K, IndexSteps);
            ASSERT_EQ(IndexSteps ? K.GetRecNo() : A.RecNo(), 8);
            B.SetRecNo(8);
            B.Edit();
            B.FieldByName("K")->SetAsString(Move.Key);
            B.Post();
            int At = 0;
            if (IndexSteps) {
              if ((Backward ? K.Prior() : K.Next()) == srOK) At = K.GetRecNo();
            } else {
              Backward ? A.Prior() : A.Next();
              if (!(Backward ? A.Bof() : A.Eof())) At = A.RecNo();
            }
            EXPECT_EQ(At, Backward ? Move.Prior : Move.Next);
          }
}

}  // namespace
}  // namespace vx
