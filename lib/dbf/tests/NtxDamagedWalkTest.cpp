// An index whose leaf holds the same entry twice (key and record), or whose
// pages name one page twice, is damaged (the DOS side's verify reports such
// a file). Every walk through it ends in the engine's damage error, both
// ways and within a bounded number of steps: the plain walk, which goes on
// from where its last step stood, and the walks that find their place again
// by a search at each step (after an edit of a field outside the key, a
// refresh, a SetRecNo of the record the table stands on), also while
// another open appends a record at each step. None cycles through the run
// of equal keys for ever, none ends early as if the index ended there.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "NtxTestSupport.h"
#include "data/Field.h"
#include "dbf/DbfFileError.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxIndex.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx {
namespace {

// t.dbf (K C(10), Q N(4)) of 600 records, every K "A", and i_k.ntx on K:
// one run of equal keys in record order, over a root and its leaves.
constexpr int Records = 600;

// The pages of an index image: its root and leaves, the leaves in the
// order of the index.
struct TImage {
  explicit TImage(std::string Image) : Bytes(std::move(Image)), L(NtxLayoutForKeySize(10)) {}
  TNtxPage Page(uint32_t Offset) { return TNtxPage(reinterpret_cast<unsigned char*>(Bytes.data()) + Offset, L); }
  uint32_t Root() { return NtxGetU32(reinterpret_cast<const unsigned char*>(Bytes.data()) + NtxHdrRoot); }
  std::vector<uint32_t> Leaves() {
    std::vector<uint32_t> Found;
    TNtxPage R = Page(Root());
    for (int i = 0; i <= R.Count(); ++i) Found.push_back(R.Child(i));
    return Found;
  }
  std::string Bytes;
  TNtxLayout L;
};

struct TDamage {
  const char* Name;
  std::function<void(TImage&)> Do;
};

// Each damage leaves keys in order: every key is "A".
const TDamage Damages[] = {
    {"the same entry twice side by side",
     [](TImage& I) {
       TNtxPage P = I.Page(I.Leaves()[3]);
       P.SetKeyAndRecNo(6, P.Item(5));
     }},
    {"the same entry twice far apart",
     [](TImage& I) {
       TNtxPage Early = I.Page(I.Leaves()[2]), Late = I.Page(I.Leaves()[8]);
       Late.SetKeyAndRecNo(9, Early.Item(9));
     }},
    {"the same entry first and last in its leaf",
     [](TImage& I) {
       TNtxPage P = I.Page(I.Leaves()[4]);
       P.SetKeyAndRecNo(P.Count() - 1, P.Item(0));
     }},
    {"a page named twice",
     [](TImage& I) {
       TNtxPage R = I.Page(I.Root());
       R.SetChild(5, R.Child(4));
     }},
};

void Lay(const testing::TempDir& Dir, const TDamage& Damage, bool Desc) {
  std::vector<testing::TRow> Rows;
  for (int r = 1; r <= Records; ++r) Rows.push_back({{"A", std::to_string(r)}});
  testing::MakeDbf(Dir.File("t.dbf"), {{"K", 'C', 10}, {"Q", 'N', 4}}, Rows);
  {
    testing::TKeyedTable Build(Dir.File("t.dbf"), Dir.File("i_k.ntx"), "K", false);
    Build.Index->SetDesc(Desc);
    Build.Index->CreateIndex(false);
  }
  TImage Image(testing::ReadFileBytes(Dir.File("i_k.ntx")));
  ASSERT_EQ(Image.Page(Image.Root()).Count() + 1, static_cast<int>(Image.Leaves().size()));
  ASSERT_GE(Image.Leaves().size(), 10u) << "the tree has the shape the damage expects";
  for (uint32_t Leaf : Image.Leaves()) ASSERT_EQ(Image.Page(Leaf).Child(0), 0u) << "two levels";
  Damage.Do(Image);
  testing::WriteFileBytes(Dir.File("i_k.ntx"), Image.Bytes);
}

// A shared open of t.dbf with i_k.ntx active, reading blocks of 10 records.
struct TOpen {
  explicit TOpen(const testing::TempDir& Dir) : T(nullptr) {
    T.SetDBFFileName(Dir.File("t.dbf"));
    T.AccessMode()->SetAccessMode(0x42);
    T.SetBufferSize(10 * (1 + 10 + 4));
    K = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
    K->SetNTXFileName(Dir.File("i_k.ntx"));
    K->SetActive(true);
    T.Open();
  }
  TVxDbfNtx T;
  TVxNtxIndex* K = nullptr;
};

// A walk: what it does between two steps, whether through the index's own
// steps.
struct TWalk {
  const char* Name;
  bool IndexSteps;
  std::function<void(TVxDbfNtx&)> Between;
};

const TWalk Walks[] = {
    {"the table's steps", false, nullptr},
    {"the index's steps", true, nullptr},
    {"an edit of Q before each step", false,
     [](TVxDbfNtx& T) {
       T.Edit();
       T.FieldByName("Q")->SetAsInteger(T.FieldByName("Q")->AsInteger() + 1);
       T.Post();
     }},
    {"a refresh before each step", false, [](TVxDbfNtx& T) { T.Refresh(); }},
    {"SetRecNo(RecNo()) before each step", false, [](TVxDbfNtx& T) { T.SetRecNo(T.RecNo()); }},
};

TEST(NtxDamagedWalk, EveryWalkEndsInTheDamageErrorWithinBoundedSteps) {
  for (const TDamage& Damage : Damages)
    for (bool Desc : {false, true})
      for (const TWalk& Walk : Walks)
        for (bool Backward : {false, true})
          for (bool Appending : {false, true}) {
            SCOPED_TRACE(std::string(Damage.Name) + (Desc ? ", descending" : "") + ", " + Walk.Name +
                         (Backward ? ", backward" : ", forward") +
                         (Appending ? ", another open appending at each step" : ""));
            testing::TempDir Dir;
            Lay(Dir, Damage, Desc);
            TOpen A(Dir), B(Dir);
            TVxDbfNtx& T = A.T;
            TVxNtxIndex& K = *A.K;
            // Whether the walk stands at its end, after a step.
            bool Ended = false;
            auto Step = [&](bool First) {
              if (Walk.IndexSteps) {
                const TStepResult S = First ? (Backward ? K.Last() : K.First()) : (Backward ? K.Prior() : K.Next());
                Ended = S != srOK;
                return;
              }
              if (First) Backward ? T.Last() : T.First();
              else Backward ? T.Prior() : T.Next();
              Ended = Backward ? T.Bof() : T.Eof();
            };
            const int Bound = 2 * Records;
            int Steps = 0;
            std::string Error;
            try {
              for (Step(true); !Ended && Steps < Bound; ++Steps) {
                if (Walk.Between) Walk.Between(T);
                if (Appending) {
                  B.T.Append();
                  B.T.FieldByName("K")->SetAsString("A");
                  B.T.Post();
                }
                Step(false);
              }
            } catch (const EDbfFileError& E) {
              Error = E.Message();
            }
            EXPECT_NE(Error.find("is damaged"), std::string::npos)
                << (Error.empty() ? Ended ? "the walk ended" : "the walk went on" : Error) << " after " << Steps
                << " steps";
          }
}

// A tree of three levels whose every page above the leaves names only the
// first page below it: a walk forward passes the first leaf again and
// again, and blocks read on and on raise at last. A read that ends in the
// damage error leaves nothing of itself for the next read to start from:
// a read back from the last entry it gave (under the same lock, as the
// table reads its next block) gives the entry before that one's own place
// (a separator follows the leaf's last entry; within the leaf, the entry
// before it).
TEST(NtxDamagedWalk, AReadThatRaisesLeavesNoPlaceToStartFrom) {
  testing::TempDir Dir;
  std::vector<testing::TRow> Rows(3000, testing::TRow{{"A", "1"}});
  testing::MakeDbf(Dir.File("t.dbf"), {{"K", 'C', 10}, {"Q", 'N', 4}}, Rows);
  { testing::TKeyedTable Build(Dir.File("t.dbf"), Dir.File("i_k.ntx"), "K", false); }
  TImage Image(testing::ReadFileBytes(Dir.File("i_k.ntx")));
  TNtxPage Root = Image.Page(Image.Root()), Above = Image.Page(Root.Child(0)), Leaf = Image.Page(Above.Child(0));
  ASSERT_EQ(Leaf.Child(0), 0u) << "three levels";
  for (int i = 1; i <= Root.Count(); ++i) Root.SetChild(i, Root.Child(0));
  for (int i = 1; i <= Above.Count(); ++i) Above.SetChild(i, Above.Child(0));
  testing::WriteFileBytes(Dir.File("i_k.ntx"), Image.Bytes);
  for (int Block : {250, 300, 350}) {
    SCOPED_TRACE("blocks of " + std::to_string(Block));
    testing::TNtxTestFile F(Dir.File("i_k.ntx"), true);
    TVxNtxTree& Tree = F.Tree();
    std::vector<TNtxEntry> Given;
    const TVxNtxTree::TEntrySink Take = [&](const char* Key, uint32_t RecNo) {
      Given.push_back({std::string(Key, static_cast<size_t>(Tree.KeySize())), RecNo});
    };
    Tree.Lock();
    try {
      for (int Read = 0; Read < 100; ++Read)
        Given.empty() ? Tree.ReadFirst(Block, Take) : Tree.ReadNext(Given.back(), Block, {}, Take);
      ADD_FAILURE() << "the reads raised nothing";
    } catch (const EDbfFileError& E) {
      EXPECT_NE(E.Message().find("is damaged"), std::string::npos) << E.Message();
    }
    ASSERT_FALSE(Given.empty());
    const TNtxEntry Last = Given.back();
    int Before = -1;
    for (int j = 1; j < Leaf.Count(); ++j)
      if (Leaf.RecNo(j) == Last.RecNo) Before = static_cast<int>(Leaf.RecNo(j - 1));
    for (const TNtxPage* P : {&Root, &Above})
      for (int i = 0; i < P->Count(); ++i)
        if (P->RecNo(i) == Last.RecNo) Before = static_cast<int>(Leaf.RecNo(Leaf.Count() - 1));
    ASSERT_GE(Before, 0) << "the read ended on the leaf's first entry: " << Last.RecNo;
    Given.clear();
    EXPECT_EQ(Tree.ReadPrior(Last, 1, false, {}, Take), 1);
    Tree.Unlock();
    ASSERT_EQ(Given.size(), 1u);
    EXPECT_EQ(Given[0].RecNo, static_cast<uint32_t>(Before)) << "the entry before record " << Last.RecNo;
  }
}

}  // namespace
}  // namespace vx
