// Equal keys in the order the DOS programs leave them: their writer puts an
// edited or appended key after the equal keys already in the index, so
// equal keys stand in any record order. A record's entry is found wherever
// it stands in its run, however many pages the run spans: the steps of the
// table and of the index, SetRecNo, SetActive and the edits that follow all
// keep to the record and to the file's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "NtxTestSupport.h"
#include "data/Field.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxCheck.h"
#include "dbf/NtxIndex.h"
#include "rtl/AnsiStrings.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx {
namespace {

using testing::FixturePath;

using testing::EditInTheDosManner;
using testing::FileOrder;

// A run of equal keys over many pages in three levels: t.dbf (K C(60),
// Q N(4)) of 400 records, K 'A' but for records 5 and 6 ('0') and 301 to
// 310 ('C'). Records 4, 200 and 1 had 'B' when i_k.ntx was built and were
// then edited to 'A' in that order in the DOS manner: the run is 2 3 7 ...
// 199 201 ... 300 311 ... 400 4 200 1.
void LaySpanningRun(const testing::TempDir& Dir) {
  const std::string Table = Dir.File("t.dbf");
  auto Rows = [](bool Edited) {
    std::vector<testing::TRow> R;
    for (int r = 1; r <= 400; ++r) {
      const char* K = r == 5 || r == 6 ? "0" : r > 300 && r <= 310 ? "C" : "A";
      if (!Edited && (r == 1 || r == 4 || r == 200)) K = "B";
      R.push_back({{K, std::to_string(r)}});
    }
    return R;
  };
  const std::vector<testing::TFieldSpec> Fields = {{"K", 'C', 60}, {"Q", 'N', 4}};
  testing::MakeDbf(Table, Fields, Rows(false));
  { testing::TKeyedTable Build(Table, Dir.File("i_k.ntx"), "K", false); }
  testing::MakeDbf(Table, Fields, Rows(true));
  { testing::TKeyedTable Build(Table, Dir.File("i_q.ntx"), "Q", false); }
  for (uint32_t R : {4u, 200u, 1u}) EditInTheDosManner(Dir.File("i_k.ntx"), "B", "A", R);
}

struct TCase {
  std::string Name;
  std::function<void(const testing::TempDir&)> Lay;
};

TCase FixtureCase(const std::string& Name) {
  return {Name, [Name](const testing::TempDir& Dir) {
            for (const char* File : {"t.dbf", "i_k.ntx", "i_q.ntx"})
              Dir.CopyIn(FixturePath("clipper/equal-keys/" + Name + "/" + File));
          }};
}

// The DOS side's files (eight: 2 3 5 6 7 8 4 1; six-hundred: 2 3 5 ... 600
// 4 1, over ten pages) and the run over three levels.
std::vector<TCase> Cases() { return {FixtureCase("eight"), FixtureCase("six-hundred"), {"spanning", LaySpanningRun}}; }

// A shared open of t.dbf with i_k.ntx (K) active and i_q.ntx (Q).
struct TOpen {
  explicit TOpen(const testing::TempDir& Dir) : T(nullptr) {
    T.SetDBFFileName(Dir.File("t.dbf"));
    T.AccessMode()->SetAccessMode(0x42);
    for (TVxNtxIndex** I : {&K, &Q}) {
      *I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
      (*I)->SetNTXFileName(Dir.File(I == &K ? "i_k.ntx" : "i_q.ntx"));
    }
    K->SetActive(true);
    T.Open();
  }
  // Where the table stands: its record, 0 at either end.
  int At() { return T.Eof() || T.Bof() ? 0 : T.RecNo(); }
  void ExpectSound() {
    for (TVxNtxIndex* I : {K, Q}) {
      TNtxCheckResult R = I->Check();
      EXPECT_TRUE(R.Ok()) << I->NTXFileName() << ":\n" << R.Text();
    }
  }
  TVxDbfNtx T;
  TVxNtxIndex* K = nullptr;
  TVxNtxIndex* Q = nullptr;
};

// The records before and after each record in the file's order (0 at
// either end).
struct TNeighbours {
  explicit TNeighbours(const std::vector<int>& Order) {
    for (size_t i = 0; i < Order.size(); ++i) {
      Before[Order[i]] = i > 0 ? Order[i - 1] : 0;
      After[Order[i]] = i + 1 < Order.size() ? Order[i + 1] : 0;
    }
  }
  std::map<int, int> Before, After;
};

// A case's files laid in a folder of their own, the order of i_k.ntx and
// a shared open of them.
struct TLaid {
  explicit TLaid(const TCase& C) : Order(Lay(C, Dir)), N(Order), O(Dir) {}
  static std::vector<int> Lay(const TCase& C, const testing::TempDir& Dir) {
    C.Lay(Dir);
    return FileOrder(Dir.File("i_k.ntx"));
  }
  testing::TempDir Dir;
  const std::vector<int> Order;
  const TNeighbours N;
  TOpen O;
};

TEST(NtxEqualKeys, TheSpanningRunStandsAsTheDosWriterLeavesIt) {
  testing::TempDir Dir;
  LaySpanningRun(Dir);
  testing::TNtxTestFile F(Dir.File("i_k.ntx"), true);
  TNtxCheckResult R = NtxCheck(F.Tree());
  EXPECT_TRUE(R.Ok()) << R.Text();
  EXPECT_EQ(R.Depth, 3);
  const std::vector<int> Order = FileOrder(Dir.File("i_k.ntx"));
  EXPECT_EQ(std::vector<int>(Order.begin(), Order.begin() + 4), (std::vector<int>{5, 6, 2, 3}));
  EXPECT_EQ(std::vector<int>(Order.end() - 13, Order.end() - 10), (std::vector<int>{4, 200, 1}));
}

// The walk both ways, and from every record, placed by SetRecNo, the
// table's and the index's steps either way.
TEST(NtxEqualKeys, StepsFromEveryRecordFollowTheFile) {
  for (const TCase& C : Cases()) {
    SCOPED_TRACE(C.Name);
    TLaid L(C);
    TOpen& O = L.O;
    std::vector<int> Walk;
    for (O.T.First(); !O.T.Eof(); O.T.Next()) Walk.push_back(O.T.RecNo());
    EXPECT_EQ(Walk, L.Order);
    Walk.clear();
    for (O.T.Last(); !O.T.Bof(); O.T.Prior()) Walk.insert(Walk.begin(), O.T.RecNo());
    EXPECT_EQ(Walk, L.Order);
    auto Step = [&](TStepResult S) { return S == srOK ? O.K->GetRecNo() : 0; };
    for (int R : L.Order) {
      O.T.SetRecNo(R);
      O.T.Next();
      EXPECT_EQ(O.At(), L.N.After.at(R)) << "table, after " << R;
      O.T.SetRecNo(R);
      O.T.Prior();
      EXPECT_EQ(O.At(), L.N.Before.at(R)) << "table, before " << R;
      O.T.SetRecNo(R);
      EXPECT_EQ(Step(O.K->Next()), L.N.After.at(R)) << "index, after " << R;
      O.T.SetRecNo(R);
      EXPECT_EQ(Step(O.K->Prior()), L.N.Before.at(R)) << "index, before " << R;
    }
  }
}

// The index made active from the other one leaves the table on its
// record, and the edit that follows goes to it.
TEST(NtxEqualKeys, SetActiveStaysOnTheRecordAndAnEditGoesToIt) {
  for (const TCase& C : Cases()) {
    SCOPED_TRACE(C.Name);
    TLaid L(C);
    TOpen& O = L.O;
    for (int R : L.Order) {
      O.Q->SetActive(true);
      O.T.SetRecNo(R);
      O.K->SetActive(true);
      ASSERT_EQ(O.T.RecNo(), R);
      EXPECT_EQ(O.K->GetRecNo(), R);
      O.T.Edit();
      O.T.FieldByName("Q")->SetAsInteger(9000 + R);
      O.T.Post();
      O.T.Next();
      EXPECT_EQ(O.At(), L.N.After.at(R)) << "after " << R;
    }
    EXPECT_EQ(FileOrder(L.Dir.File("i_k.ntx")), L.Order);
    O.ExpectSound();
    for (O.T.First(); !O.T.Eof(); O.T.Next()) EXPECT_EQ(O.T.FieldByName("Q")->AsInteger(), 9000 + O.T.RecNo());
  }
}

// The DOS side's orders: o_total.ntx holds record 2703 before 391 with the
// same TOTAL.
TEST(NtxEqualKeys, SetActiveKeepsTheRecordInTheOrdersFixture) {
  testing::TempDir Dir;
  TVxDbfNtx T(nullptr);
  T.SetDBFFileName(Dir.CopyIn(FixturePath("clipper/orders.dbf")));
  T.SetOEM(true);
  T.AccessMode()->SetAccessMode(0x42);
  TVxNtxIndex* Index[2];
  for (int i = 0; i < 2; ++i) {
    Index[i] = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
    Index[i]->SetNTXFileName(Dir.CopyIn(FixturePath(i == 0 ? "clipper/o_ordno.ntx" : "clipper/o_total.ntx")));
  }
  Index[0]->SetActive(true);
  T.Open();
  const std::vector<uint32_t> Order = testing::ReadOrderFile("o_total");
  const size_t At391 = std::find(Order.begin(), Order.end(), 391u) - Order.begin();
  ASSERT_LT(At391 + 1, Order.size());
  for (int R : {391, 2703}) {
    Index[0]->SetActive(true);
    T.SetRecNo(R);
    Index[1]->SetActive(true);
    EXPECT_EQ(T.RecNo(), R);
  }
  T.SetRecNo(391);
  T.Next();
  EXPECT_EQ(T.RecNo(), static_cast<int>(Order[At391 + 1]));
}

// Another open writes the record between SetActive's seek and the table's
// move onto it: its Q (the entry found stands), or its K (the cursor goes
// to the record's key as the files hold it now).
TEST(NtxEqualKeys, ASeekCrossedByAnotherWriteStaysOnTheRecord) {
  struct TWrite {
    const char* Field;
    const char* Value;
  };
  for (int R : {4, 1})
    for (const TWrite& W : {TWrite{"Q", "77"}, TWrite{"K", "C"}}) {
      SCOPED_TRACE(std::to_string(R) + " " + W.Field);
      testing::TempDir Dir;
      FixtureCase("eight").Lay(Dir);
      TOpen A(Dir), B(Dir);
      bool Armed = false;
      A.T.BeforeScroll = [&](TDataSet*) {
        if (!Armed) return;
        Armed = false;
        B.T.SetRecNo(R);
        B.T.Edit();
        B.T.FieldByName(W.Field)->SetAsString(W.Value);
        B.T.Post();
      };
      A.Q->SetActive(true);
      A.T.SetRecNo(R);
      Armed = true;
      A.K->SetActive(true);
      ASSERT_FALSE(Armed);
      EXPECT_EQ(A.T.RecNo(), R);
      EXPECT_EQ(TrimRight(A.T.FieldByName(W.Field)->AsString()), W.Value);
      const TNeighbours N(FileOrder(Dir.File("i_k.ntx")));
      A.T.Next();
      EXPECT_EQ(A.At(), N.After.at(R));
      A.T.SetRecNo(R);
      A.T.Prior();
      EXPECT_EQ(A.At(), N.Before.at(R));
    }
}

// Key edits of records whose entries stand out of record order take their
// entries out of the run wherever they stand (4 and 1; 3 beside them in
// record order) and put one back: every index stays sound, and the walk
// follows the file.
TEST(NtxEqualKeys, KeyEditsOfRecordsOutOfOrderKeepTheIndexesSound) {
  struct TEdit {
    int RecNo;
    const char* K;
  };
  for (const TCase& C : Cases()) {
    SCOPED_TRACE(C.Name);
    TLaid L(C);
    TOpen& O = L.O;
    for (const TEdit& E : {TEdit{4, "C"}, TEdit{1, "0"}, TEdit{3, "C"}, TEdit{4, "A"}}) {
      SCOPED_TRACE(std::to_string(E.RecNo) + " to " + E.K);
      O.T.SetRecNo(E.RecNo);
      O.T.Edit();
      O.T.FieldByName("K")->SetAsString(E.K);
      O.T.Post();
      EXPECT_EQ(O.T.RecNo(), E.RecNo);
      O.ExpectSound();
    }
    std::vector<int> Walk;
    for (O.T.First(); !O.T.Eof(); O.T.Next()) Walk.push_back(O.T.RecNo());
    EXPECT_EQ(Walk, FileOrder(L.Dir.File("i_k.ntx")));
  }
}

}  // namespace
}  // namespace vx
