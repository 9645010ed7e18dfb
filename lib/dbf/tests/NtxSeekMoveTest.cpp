// A seek and the table's move to the record it found, in a shared open,
// take no lock between them: another program may write the record
// meanwhile (here another open of the same files, from the table's
// BeforeScroll). Whatever it wrote, the table stands on the record the
// seek found or on the one the same seek finds in the files as they are
// now; the index's cursor holds that record's key as the index file holds
// it, the record buffer the record as the table file holds it, and the
// steps of the table and of the index follow the file's order.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NtxTestSupport.h"
#include "data/Field.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxCheck.h"
#include "dbf/NtxIndex.h"
#include "rtl/DateTime.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx {
namespace {

// The table (in the order of CITY + STR(QTY, 4): 2, 1, 3, 4):
//   1  BUDA  19  2024.01.05  ABEL
//   2  BUDA  18  2024.01.03  CSER
//   3  BUDA  19  2024.01.04  BOKA
//   4  PEST   1  2024.01.01  DOBO
void MakeTable(const std::string& File) {
  testing::MakeDbf(File, {{"CITY", 'C', 8}, {"QTY", 'N', 4}, {"DAY", 'D', 8}, {"NAME", 'C', 8}},
                   {{{"BUDA", "19", "20240105", "ABEL"}},
                    {{"BUDA", "18", "20240103", "CSER"}},
                    {{"BUDA", "19", "20240104", "BOKA"}},
                    {{"PEST", "1", "20240101", "DOBO"}}});
}

struct TIndexSpec {
  const char* Key;
  const char* For = "";
  bool Unique = false;
};

void BuildIndex(const std::string& Table, const std::string& Ntx, const TIndexSpec& Spec) {
  testing::TKeyedTable Build(Table, Ntx, Spec.Key, false);
  Build.Index->SetForExpresion(Spec.For);
  Build.Index->SetUnique(Spec.Unique);
  Build.Index->CreateIndex(false);
}

// A shared open of the table with its index active.
struct TSharedOpen {
  TSharedOpen(const std::string& Table, const std::string& Ntx) : T(nullptr) {
    T.SetDBFFileName(Table);
    T.AccessMode()->SetAccessMode(0x42);
    Index = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
    Index->SetNTXFileName(Ntx);
    Index->SetActive(true);
    T.Open();
  }
  TVxDbfNtx T;
  TVxNtxIndex* Index;
};

// A way from a seek to the table's move: it readies the table, calls Arm
// right before the operation and answers whether it found a record.
using TArm = std::function<void()>;
struct TRoad {
  std::string Name;
  std::function<bool(TVxDbfNtx& T, TVxNtxIndex& I, const TArm& Arm)> Go;
};

// A road taken from the table's first record.
TRoad FromFirst(std::string Name, std::function<bool(TVxDbfNtx& T, TVxNtxIndex& I)> Op) {
  return {std::move(Name), [Op](TVxDbfNtx& T, TVxNtxIndex& I, const TArm& Arm) {
            T.First();
            Arm();
            return Op(T, I);
          }};
}

TRoad FindKeyRoad(const std::string& Name, std::vector<Variant> Values) {
  return FromFirst("FindKey " + Name, [Values](TVxDbfNtx& T, TVxNtxIndex&) { return T.FindKey(Values); });
}

TRoad SeekAndGoRoad(const std::string& Key, bool Soft) {
  return FromFirst(std::string(Soft ? "soft " : "") + "SeekAndGo [" + Key + "]",
                   [Key, Soft](TVxDbfNtx&, TVxNtxIndex& I) { return I.SeekAndGo(Key, Soft); });
}

TRoad LocateRoad(const std::string& Fields, const Variant& Values, bool Partial) {
  return FromFirst(std::string(Partial ? "partial " : "") + "Locate " + Fields, [=](TVxDbfNtx& T, TVxNtxIndex&) {
    return T.Locate(Fields, Values, Partial ? TLocateOptions{loPartialKey} : TLocateOptions{});
  });
}

TRoad SetRecNoRoad(int RecNo) {
  return FromFirst("SetRecNo " + std::to_string(RecNo), [RecNo](TVxDbfNtx& T, TVxNtxIndex&) {
    T.SetRecNo(RecNo);
    return true;
  });
}

// The index made active while the table stands on RecNo: it seeks the
// record's key and moves the table there.
TRoad SetActiveRoad(int RecNo) {
  return {"SetActive on " + std::to_string(RecNo), [RecNo](TVxDbfNtx& T, TVxNtxIndex& I, const TArm& Arm) {
            I.SetActive(false);
            T.SetRecNo(RecNo);
            Arm();
            I.SetActive(true);
            return true;
          }};
}

struct TKind {
  TIndexSpec Index;
  // The other program's write into the record the seek finds: it moves
  // the record's key.
  std::function<void(TDataSet&)> Write;
  std::vector<TRoad> Roads;
};

// The table's files made anew, two shared opens of them, A and B, and a
// road taken by A while B writes into the record the road finds, between
// the seek and the move.
class NtxSeekMove : public ::testing::Test {
 protected:
  // False after a fatal failure.
  bool Stand(const TKind& Kind, const TRoad& Road) {
    Stood = false;
    StandOn(Kind, Road);
    return Stood;
  }
  void StandOn(const TKind& Kind, const TRoad& Road) {
    B.reset();
    A.reset();
    MakeTable(Table);
    BuildIndex(Table, Ntx, Kind.Index);
    // What the road finds in the files before the write, and after it.
    auto Finds = [&] {
      TSharedOpen O(Table, Ntx);
      return Road.Go(O.T, *O.Index, [] {}) ? O.T.RecNo() : 0;
    };
    Before = Finds();
    ASSERT_GT(Before, 0);
    A = std::make_unique<TSharedOpen>(Table, Ntx);
    B = std::make_unique<TSharedOpen>(Table, Ntx);
    Armed = false;
    A->T.BeforeScroll = [&](TDataSet*) {
      if (!Armed) return;
      Armed = false;
      B->T.SetRecNo(Before);
      B->T.Edit();
      Kind.Write(B->T);
      B->T.Post();
    };
    ASSERT_TRUE(Road.Go(A->T, *A->Index, [&] { Armed = true; }));
    A->T.BeforeScroll = {};
    ASSERT_FALSE(Armed) << "no move followed the seek";
    After = Finds();
    RecNo = A->T.RecNo();
    EXPECT_TRUE(RecNo == Before || RecNo == After) << RecNo << ": found " << Before << " before the write, "
                                                   << After << " after it";
    // The record buffer holds the record as it is now.
    TSharedOpen Now(Table, Ntx);
    Now.T.SetRecNo(RecNo);
    for (const char* Field : {"CITY", "QTY", "DAY", "NAME"})
      EXPECT_EQ(A->T.FieldByName(Field)->AsString(), Now.T.FieldByName(Field)->AsString()) << Field;
    // The index's cursor holds the record's entry as the file holds it.
    Entries = testing::TNtxTestFile(Ntx, true).Entries();
    At = -1;
    for (size_t i = 0; i < Entries.size(); ++i)
      if (Entries[i].RecNo == static_cast<uint32_t>(RecNo)) At = static_cast<int>(i);
    ASSERT_GE(At, 0) << "the record stands in the index";
    EXPECT_EQ(A->Index->GetRecNo(), RecNo);
    EXPECT_EQ(A->Index->GetKey(), Entries[static_cast<size_t>(At)].Key);
    Stood = true;
  }
  // The records of the index file after (Forward) or before the entry the
  // table stands on, nearest first.
  std::vector<int> FileOrder(bool Forward) const {
    std::vector<int> R;
    for (int i = At + (Forward ? 1 : -1); i >= 0 && i < static_cast<int>(Entries.size()); i += Forward ? 1 : -1)
      R.push_back(static_cast<int>(Entries[static_cast<size_t>(i)].RecNo));
    return R;
  }
  std::vector<int> IndexSteps(bool Forward) {
    std::vector<int> R;
    while ((Forward ? A->Index->Next() : A->Index->Prior()) == srOK) R.push_back(A->Index->GetRecNo());
    return R;
  }
  std::vector<int> TableSteps(bool Forward) {
    std::vector<int> R;
    for (;;) {
      Forward ? A->T.Next() : A->T.Prior();
      if (Forward ? A->T.Eof() : A->T.Bof()) return R;
      R.push_back(A->T.RecNo());
    }
  }

  testing::TempDir Dir;
  const std::string Table = Dir.File("w.dbf"), Ntx = Dir.File("w.ntx");
  std::unique_ptr<TSharedOpen> A, B;
  bool Armed = false, Stood = false;
  int Before = 0, After = 0, RecNo = 0;
  std::vector<TNtxEntry> Entries;
  int At = -1;
};

std::vector<std::pair<std::string, uint32_t>> EntriesOf(const std::string& Ntx) {
  std::vector<std::pair<std::string, uint32_t>> R;
  for (const TNtxEntry& E : testing::TNtxTestFile(Ntx, true).Entries()) R.emplace_back(E.Key, E.RecNo);
  return R;
}

TDateTime Day(int D) { return EncodeDate(2024, 1, D); }

// By key kinds (text, number, date, compound, IIF; with a FOR condition,
// unique) and roads. The first road is the one where FindKey BUDA 19 lands
// on record 1 while the other program makes its QTY 17.
TEST_F(NtxSeekMove, AWriteBetweenASeekAndItsMoveLeavesEverythingAsTheFilesHoldIt) {
  auto SetQty = [](int Qty) { return [Qty](TDataSet& T) { T.FieldByName("QTY")->SetAsInteger(Qty); }; };
  const TKind Kinds[] = {
      {{"CITY + STR(QTY, 4)"},
       SetQty(17),
       {FindKeyRoad("BUDA 19", {Variant("BUDA"), Variant(19)}), FindKeyRoad("BUDA", {Variant("BUDA")}),
        SeekAndGoRoad("BUDA      19", false), SeekAndGoRoad("BUDA      1", true),
        LocateRoad("CITY;QTY", VarArrayOf({Variant("BUDA"), Variant(19)}), false),
        LocateRoad("CITY", Variant("BU"), true), SetActiveRoad(1), SetRecNoRoad(3)}},
      {{"CITY + STR(QTY, 4)", "QTY > 1"},
       SetQty(17),
       {FindKeyRoad("BUDA 19", {Variant("BUDA"), Variant(19)}), SeekAndGoRoad("BUDA      19", false),
        LocateRoad("CITY", Variant("BU"), true), SetActiveRoad(3), SetRecNoRoad(1)}},
      {{"CITY + STR(QTY, 4)", "", true},
       SetQty(17),
       {FindKeyRoad("BUDA 19", {Variant("BUDA"), Variant(19)}), SeekAndGoRoad("BUDA      19", false),
        LocateRoad("CITY", Variant("BU"), true), SetActiveRoad(1), SetRecNoRoad(1)}},
      {{"CITY"},
       [](TDataSet& T) { T.FieldByName("CITY")->SetAsString("ABA"); },
       {FindKeyRoad("BUDA", {Variant("BUDA")}), SeekAndGoRoad("BUDA    ", false), SeekAndGoRoad("BUC", true),
        LocateRoad("CITY", Variant("BUDA"), false), LocateRoad("CITY", Variant("B"), true), SetActiveRoad(2),
        SetRecNoRoad(2)}},
      {{"QTY"},
       SetQty(17),
       {FindKeyRoad("19", {Variant(19)}), SeekAndGoRoad("0019", false), SeekAndGoRoad("001", true),
        LocateRoad("QTY", Variant(19), false), SetActiveRoad(3), SetRecNoRoad(1)}},
      {{"DAY"},
       [](TDataSet& T) { T.FieldByName("DAY")->SetAsDateTime(EncodeDate(2023, 12, 31)); },
       {FindKeyRoad("2024.01.04", {VarFromDateTime(Day(4))}), SeekAndGoRoad("20240105", false),
        SeekAndGoRoad("2024010", true), LocateRoad("DAY", VarFromDateTime(Day(3)), false), SetActiveRoad(1),
        SetRecNoRoad(3)}},
      {{"IIF(QTY > 10, CITY, NAME)"},
       SetQty(5),
       {FindKeyRoad("19 BUDA ABEL", {Variant(19), Variant("BUDA"), Variant("ABEL")}), SeekAndGoRoad("BUDA    ", false),
        SeekAndGoRoad("BU", true), SetActiveRoad(3), SetRecNoRoad(2)}},
  };
  for (const TKind& Kind : Kinds)
    for (const TRoad& Road : Kind.Roads) {
      SCOPED_TRACE(std::string(Kind.Index.Key) + (*Kind.Index.For ? " FOR " + std::string(Kind.Index.For) : "") +
                   (Kind.Index.Unique ? " unique" : "") + ", " + Road.Name);
      // The steps of the index, then of the table, each way from there.
      for (bool Forward : {true, false}) {
        SCOPED_TRACE(Forward ? "forward" : "backward");
        if (!Stand(Kind, Road)) continue;
        EXPECT_EQ(IndexSteps(Forward), FileOrder(Forward)) << "the index's steps";
        EXPECT_EQ(TableSteps(Forward), FileOrder(Forward)) << "the table's steps";
      }
      // The record as read is the one an edit starts from.
      if (!Stand(Kind, Road)) continue;
      EXPECT_NO_THROW({
        A->T.Edit();
        A->T.FieldByName("QTY")->SetAsInteger(7);
        A->T.Post();
      });
      EXPECT_EQ(A->T.RecNo(), RecNo);
      B.reset();
      A.reset();
      EXPECT_TRUE(NtxCheckFile(Ntx).Ok()) << NtxCheckFile(Ntx).Text();
      if (!Kind.Index.Unique) {
        const std::string Fresh = Dir.File("fresh.ntx");
        BuildIndex(Table, Fresh, Kind.Index);
        EXPECT_EQ(EntriesOf(Ntx), EntriesOf(Fresh)) << "the index holds every record's key as a build makes it";
      }
    }
}

}  // namespace
}  // namespace vx
