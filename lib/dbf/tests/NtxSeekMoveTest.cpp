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
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NtxTestSupport.h"
#include "data/Field.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxCheck.h"
#include "dbf/NtxIndex.h"
#include "rtl/AnsiStrings.h"
#include "rtl/DateTime.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx {
namespace {

using testing::EntriesOf;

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

// A table whose override of DoBeforeScroll runs code of the program (and
// sets no BeforeScroll handler).
class THookedDbf : public TVxDbfNtx {
 public:
  using TVxDbfNtx::TVxDbfNtx;
  std::function<void()> OnScrolling;

 protected:
  void DoBeforeScroll() override {
    if (OnScrolling) OnScrolling();
    TVxDbfNtx::DoBeforeScroll();
  }
};

// A shared open of the table with its index active.
struct TSharedOpen {
  TSharedOpen(const std::string& Table, const std::string& Ntx, bool SetDeleted = false) : T(nullptr) {
    T.SetDBFFileName(Table);
    T.AccessMode()->SetAccessMode(0x42);
    T.SetSetDeleted(SetDeleted);
    Index = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
    Index->SetNTXFileName(Ntx);
    Index->SetActive(true);
    T.Open();
  }
  THookedDbf T;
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

// The other program's write into the record the seek finds, on which its
// open stands.
using TWrite = std::function<void(TDataSet&)>;

TWrite Edits(std::function<void(TDataSet&)> Change) {
  return [Change](TDataSet& T) {
    T.Edit();
    Change(T);
    T.Post();
  };
}

struct TKind {
  TIndexSpec Index;
  TWrite Write;
  std::vector<TRoad> Roads;
};

// Where code of the program runs between the reading of the record a seek
// found and the table's move onto it: there the other program writes.
enum class THook { BeforeScroll, DoBeforeScroll, OnFilterRecord, OnEvaluteKey };
constexpr THook Hooks[] = {THook::BeforeScroll, THook::DoBeforeScroll, THook::OnFilterRecord, THook::OnEvaluteKey};

std::string HookName(THook Hook) {
  switch (Hook) {
    case THook::BeforeScroll: return "BeforeScroll handler";
    case THook::DoBeforeScroll: return "DoBeforeScroll override";
    case THook::OnFilterRecord: return "OnFilterRecord handler";
    case THook::OnEvaluteKey: return "OnEvaluteKey handler of a range";
  }
  return "";
}

// The table's files made anew, two shared opens of them, A and B, and a
// road taken by A while B writes into the record the road finds, between
// the seek and the move.
class NtxSeekMove : public ::testing::Test {
 protected:
  // Takes the road with the hook; false after a fatal failure. Deleted
  // records are hidden when the write deletes.
  bool Take(const TKind& Kind, const TRoad& Road, THook Hook, bool SetDeleted = false) {
    Taken = false;
    TakeRoad(Kind, Road, Hook, SetDeleted);
    return Taken;
  }
  void TakeRoad(const TKind& Kind, const TRoad& Road, THook Hook, bool SetDeleted) {
    KeyMaker.reset();
    B.reset();
    A.reset();
    MakeTable(Table);
    BuildIndex(Table, Ntx, Kind.Index);
    // What the road finds in the files before the write, and after it.
    auto Finds = [&] {
      TSharedOpen O(Table, Ntx, SetDeleted);
      return Road.Go(O.T, *O.Index, [] {}) ? O.T.RecNo() : 0;
    };
    Before = Finds();
    ASSERT_GT(Before, 0);
    A = std::make_unique<TSharedOpen>(Table, Ntx, SetDeleted);
    B = std::make_unique<TSharedOpen>(Table, Ntx);
    Armed = false;
    auto Write = [&] {
      Armed = false;
      B->T.SetRecNo(Before);
      Kind.Write(B->T);
    };
    // The seek asks the filter and the range under the index's lock, which
    // the other program's change of a key waits for: from their handlers it
    // writes at the first call outside the lock.
    auto WriteWhenItCan = [&, Write] {
      B->T.SetWaitBusyRes(1);
      try {
        Write();
      } catch (const Exception&) {
        B->T.Cancel();
        Armed = true;
      }
    };
    switch (Hook) {
      case THook::BeforeScroll:
        A->T.BeforeScroll = [&, Write](TDataSet*) {
          if (Armed) Write();
        };
        break;
      case THook::DoBeforeScroll:
        A->T.OnScrolling = [&, Write] {
          if (Armed) Write();
        };
        break;
      case THook::OnFilterRecord:
        A->T.OnFilterRecord = [&, WriteWhenItCan](TDataSet* D, bool& Accept) {
          Accept = true;
          if (Armed && D->RecNo() == Before) WriteWhenItCan();
        };
        A->T.SetFiltered(true);
        break;
      case THook::OnEvaluteKey:
        // The handler makes the key as the expression does, over a range
        // that holds every key.
        KeyMaker = std::make_unique<TVxDbfExprParser>(&A->T, poExtSyntax, TFilterOptions(), "", "");
        KeyMaker->SetKeyMode(true);
        KeyMaker->SetKeyExpr(Kind.Index.Key, TFilterOptions(), "", poExtSyntax);
        A->Index->OnEvaluteKey = [&, WriteWhenItCan](TObject*, std::string& Key) {
          if (Armed && A->T.RecNo() == Before) WriteWhenItCan();
          Key = KeyMaker->KeyString();
        };
        A->Index->NTXRange()->LoKey = "";
        A->Index->NTXRange()->HiKey = "\xFF";
        A->Index->NTXRange()->Activate();
        break;
    }
    EXPECT_NO_THROW(Found = Road.Go(A->T, *A->Index, [&] {
      Stood = A->T.RecNo();
      Armed = true;
    }));
    A->T.BeforeScroll = {};
    A->T.OnScrolling = {};
    ASSERT_FALSE(Armed) << "no code of the program ran between the seek and the move";
    After = Finds();
    RecNo = A->T.RecNo();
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
    Taken = true;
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
  std::unique_ptr<TVxDbfExprParser> KeyMaker;
  bool Armed = false, Taken = false, Found = false;
  // The record A stood on before the road's operation, the records the
  // road finds before and after the write, the one A stands on after it.
  int Stood = 0, Before = 0, After = 0, RecNo = 0;
  std::vector<TNtxEntry> Entries;
  int At = -1;
};

TDateTime Day(int D) { return EncodeDate(2024, 1, D); }

// By key kinds (text, number, date, compound, IIF; with a FOR condition,
// unique), roads and the places where code of the program runs. The first
// road is the one where FindKey BUDA 19 lands on record 1 while the other
// program makes its QTY 17.
TEST_F(NtxSeekMove, AWriteBetweenASeekAndItsMoveLeavesEverythingAsTheFilesHoldIt) {
  auto SetQty = [](int Qty) { return Edits([Qty](TDataSet& T) { T.FieldByName("QTY")->SetAsInteger(Qty); }); };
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
       Edits([](TDataSet& T) { T.FieldByName("CITY")->SetAsString("ABA"); }),
       {FindKeyRoad("BUDA", {Variant("BUDA")}), SeekAndGoRoad("BUDA    ", false), SeekAndGoRoad("BUC", true),
        LocateRoad("CITY", Variant("BUDA"), false), LocateRoad("CITY", Variant("B"), true), SetActiveRoad(2),
        SetRecNoRoad(2)}},
      {{"QTY"},
       SetQty(17),
       {FindKeyRoad("19", {Variant(19)}), SeekAndGoRoad("0019", false), SeekAndGoRoad("001", true),
        LocateRoad("QTY", Variant(19), false), SetActiveRoad(3), SetRecNoRoad(1)}},
      {{"DAY"},
       Edits([](TDataSet& T) { T.FieldByName("DAY")->SetAsDateTime(EncodeDate(2023, 12, 31)); }),
       {FindKeyRoad("2024.01.04", {VarFromDateTime(Day(4))}), SeekAndGoRoad("20240105", false),
        SeekAndGoRoad("2024010", true), LocateRoad("DAY", VarFromDateTime(Day(3)), false), SetActiveRoad(1),
        SetRecNoRoad(3)}},
      {{"IIF(QTY > 10, CITY, NAME)"},
       SetQty(5),
       {FindKeyRoad("19 BUDA ABEL", {Variant(19), Variant("BUDA"), Variant("ABEL")}), SeekAndGoRoad("BUDA    ", false),
        SeekAndGoRoad("BU", true), SetActiveRoad(3), SetRecNoRoad(2)}},
  };
  for (THook Hook : Hooks)
    for (const TKind& Kind : Kinds)
      for (const TRoad& Road : Kind.Roads) {
        SCOPED_TRACE(HookName(Hook) + ", " + Kind.Index.Key +
                     (*Kind.Index.For ? " FOR " + std::string(Kind.Index.For) : "") +
                     (Kind.Index.Unique ? " unique" : "") + ", " + Road.Name);
        // The table stands on the record found, or on the one the same
        // road finds now.
        auto Stands = [&] {
          if (!Take(Kind, Road, Hook)) return false;
          EXPECT_TRUE(RecNo == Before || RecNo == After)
              << RecNo << ": found " << Before << " before the write, " << After << " after it";
          return true;
        };
        // The steps of the index, then of the table, each way from there.
        for (bool Forward : {true, false}) {
          SCOPED_TRACE(Forward ? "forward" : "backward");
          if (!Stands()) continue;
          EXPECT_EQ(IndexSteps(Forward), FileOrder(Forward)) << "the index's steps";
          EXPECT_EQ(TableSteps(Forward), FileOrder(Forward)) << "the table's steps";
        }
        // The record as read is the one an edit starts from.
        if (!Stands()) continue;
        EXPECT_NO_THROW({
          A->T.Edit();
          A->T.FieldByName("QTY")->SetAsInteger(7);
          A->T.Post();
        });
        EXPECT_EQ(A->T.RecNo(), RecNo);
        KeyMaker.reset();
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

// With deleted records hidden, the other program deletes the record a seek
// found before the move: the call does what it does on the files as they
// are now. FindKey and Locate land on the next record the same seek finds
// (or answer False, the table staying where it stood); SeekAndGo answers
// whether it moved; SetRecNo stays and SetActive passes the record as one
// deleted before the call. Nothing raises, and every later call answers
// from the files. The table in QTY order: 4 (1), 2 (18), 1 (19), 3 (19).
TEST_F(NtxSeekMove, ARecordDeletedBetweenASeekAndItsMoveIsTakenAsGoneBeforeTheCall) {
  struct TCase {
    TRoad Road;
    bool Answer;
    int Lands;  // 0: where the table stood before the call
  };
  struct TDeleteKind {
    TIndexSpec Index;
    std::vector<TCase> Cases;
  };
  const TDeleteKind Kinds[] = {
      {{"QTY"},
       {{FindKeyRoad("19", {Variant(19)}), true, 3},
        {FindKeyRoad("18", {Variant(18)}), false, 0},
        {LocateRoad("QTY", Variant(19), false), true, 3},
        {LocateRoad("QTY", Variant(18), false), false, 0},
        {SeekAndGoRoad("0018", false), false, 0},
        {SeekAndGoRoad("0017", true), false, 0},
        {SetRecNoRoad(2), true, 0},
        {SetActiveRoad(2), true, 1}}},
      {{"CITY + STR(QTY, 4)"},
       {{FindKeyRoad("BUDA", {Variant("BUDA")}), true, 1},
        {FindKeyRoad("BUDA 18", {Variant("BUDA"), Variant(18)}), false, 0},
        {LocateRoad("CITY", Variant("BU"), true), true, 1},
        {SetActiveRoad(3), true, 4}}},
  };
  const TWrite Delete = [](TDataSet& T) { T.Delete(); };
  for (THook Hook : Hooks)
    for (const TDeleteKind& Kind : Kinds)
      for (const TCase& Case : Kind.Cases) {
        SCOPED_TRACE(HookName(Hook) + ", " + Kind.Index.Key + ", " + Case.Road.Name);
        const TKind Deleting{Kind.Index, Delete, {}};
        if (!Take(Deleting, Case.Road, Hook, true)) continue;
        EXPECT_EQ(Found, Case.Answer);
        EXPECT_EQ(RecNo, Case.Lands ? Case.Lands : Stood);
        // Every later call answers from the files: each record shown is
        // reached and found by its key, and the walk is the file's.
        std::vector<int> Shown;
        {
          TSharedOpen Now(Table, Ntx, true);
          for (Now.T.First(); !Now.T.Eof(); Now.T.Next()) Shown.push_back(Now.T.RecNo());
        }
        for (int R : Shown) {
          A->T.SetRecNo(R);
          EXPECT_EQ(A->T.RecNo(), R);
          const std::string Key = A->Index->GetKey();
          EXPECT_TRUE(A->Index->SeekAndGo(Key, false)) << Key;
          EXPECT_EQ(A->Index->EvaluateKey(), Key);
        }
        std::vector<int> Walk;
        for (A->T.First(); !A->T.Eof(); A->T.Next()) Walk.push_back(A->T.RecNo());
        EXPECT_EQ(Walk, Shown);
        EXPECT_NO_THROW({
          A->T.First();
          A->T.Edit();
          A->T.FieldByName("QTY")->SetAsInteger(7);
          A->T.Post();
        });
        KeyMaker.reset();
        B.reset();
        A.reset();
        EXPECT_TRUE(NtxCheckFile(Ntx).Ok()) << NtxCheckFile(Ntx).Text();
      }
}

// A refresh shows the row the table stands on and every row after it as the
// files hold them now, whatever the table had read before.
TEST_F(NtxSeekMove, ARefreshShowsEveryRowAsTheFilesHoldItNow) {
  MakeTable(Table);
  BuildIndex(Table, Ntx, {"CITY + STR(QTY, 4)"});
  TSharedOpen A(Table, Ntx), B(Table, Ntx);
  auto Rows = [](TDataSet& T) {
    std::string R;
    for (; !T.Eof(); T.Next())
      R += TrimRight(T.FieldByName("NAME")->AsString()) + " " + T.FieldByName("QTY")->AsString() + "\n";
    return R;
  };
  A.T.First();
  for (int RecNo : {2, 3}) {
    B.T.SetRecNo(RecNo);
    B.T.Edit();
    B.T.FieldByName("NAME")->SetAsString("UJ" + std::to_string(RecNo));
    B.T.Post();
  }
  A.T.Refresh();
  EXPECT_EQ(TrimRight(A.T.FieldByName("NAME")->AsString()), "UJ2");
  EXPECT_EQ(Rows(A.T), "UJ2 18\nABEL 19\nUJ3 19\nDOBO 1\n");
}

// The move tests the record it lands on as it reads it, once: the read
// that fills the view takes the record as tested. A filter handler that
// accepts a record only at its first ask of a move lets every road land,
// with deleted records shown and hidden.
TEST_F(NtxSeekMove, TheMoveAsksTheFilterOnceForTheRecordItLandsOn) {
  MakeTable(Table);
  BuildIndex(Table, Ntx, {"CITY + STR(QTY, 4)"});
  const TRoad Roads[] = {FindKeyRoad("BUDA 19", {Variant("BUDA"), Variant(19)}),
                         SeekAndGoRoad("BUDA      19", false),
                         LocateRoad("CITY;QTY", VarArrayOf({Variant("BUDA"), Variant(19)}), false), SetRecNoRoad(3),
                         SetActiveRoad(3)};
  for (bool SetDeleted : {false, true})
    for (const TRoad& Road : Roads) {
      SCOPED_TRACE(Road.Name + (SetDeleted ? ", deleted records hidden" : ""));
      TSharedOpen O(Table, Ntx, SetDeleted);
      // The asks for each record between BeforeScroll and AfterScroll.
      std::map<int, int> Asked;
      bool Moving = false;
      O.T.BeforeScroll = [&](TDataSet*) { Moving = true; };
      O.T.AfterScroll = [&](TDataSet*) { Moving = false; };
      O.T.OnFilterRecord = [&](TDataSet* D, bool& Accept) { Accept = !Moving || ++Asked[D->RecNo()] == 1; };
      O.T.SetFiltered(true);
      bool Found = false;
      EXPECT_NO_THROW(Found = Road.Go(O.T, *O.Index, [&] { Asked.clear(); }));
      EXPECT_TRUE(Found);
      EXPECT_EQ(Asked, (std::map<int, int>{{O.T.RecNo(), 1}}));
    }
}

// t.dbf (K C(4), Q N(4)) of eight records with the keys K, i_k.ntx on K
// and i_q.ntx on Q.
void LayKeys(const testing::TempDir& Dir, const std::vector<std::string>& Keys) {
  std::vector<testing::TRow> Rows;
  for (const std::string& K : Keys) Rows.push_back({{K, "1"}});
  testing::MakeDbf(Dir.File("t.dbf"), {{"K", 'C', 4}, {"Q", 'N', 4}}, Rows);
  BuildIndex(Dir.File("t.dbf"), Dir.File("i_k.ntx"), {"K"});
  BuildIndex(Dir.File("t.dbf"), Dir.File("i_q.ntx"), {"Q"});
}

// A shared open of LayKeys's files, i_q.ntx active; the index on K.
TVxNtxIndex& OpenKeys(const testing::TempDir& Dir, TVxDbfNtx& D, bool SetDeleted) {
  D.SetDBFFileName(Dir.File("t.dbf"));
  D.AccessMode()->SetAccessMode(0x42);
  D.SetSetDeleted(SetDeleted);
  for (const char* Name : {"i_k.ntx", "i_q.ntx"})
    static_cast<TVxNtxIndex*>(D.Indexes()->Add())->SetNTXFileName(Dir.File(Name));
  static_cast<TVxNtxIndex*>(D.Indexes()->GetItem(1))->SetActive(true);
  D.Open();
  return *static_cast<TVxNtxIndex*>(D.Indexes()->GetItem(0));
}

// A key handler that has another program write the record's key at every
// call (the rounds of reading the record again never settle): SetActive
// leaves the table on its record and the index's cursor on that record's
// entry, with deleted records shown and hidden. K is B D F ... P in record
// order; the other program writes the keys between them in turn.
TEST_F(NtxSeekMove, SetActiveThroughAKeyHandlerThatWritesAtEveryCallStaysOnItsRecord) {
  const char* Written[] = {"A", "O", "C", "M", "E", "K", "G", "I", "Q"};
  for (bool SetDeleted : {false, true})
    for (int R = 1; R <= 8; ++R) {
      SCOPED_TRACE("record " + std::to_string(R) + (SetDeleted ? ", deleted records hidden" : ""));
      LayKeys(Dir, {"B", "D", "F", "H", "J", "L", "N", "P"});
      TVxDbfNtx A(nullptr), B(nullptr);
      TVxNtxIndex& K = OpenKeys(Dir, A, SetDeleted);
      OpenKeys(Dir, B, SetDeleted);
      B.SetWaitBusyRes(1);
      TVxDbfExprParser KeyMaker(&A, poExtSyntax, TFilterOptions(), "", "");
      KeyMaker.SetKeyMode(true);
      KeyMaker.SetKeyExpr("K", TFilterOptions(), "", poExtSyntax);
      bool Armed = false;
      int Calls = 0;
      K.OnEvaluteKey = [&](TObject*, std::string& Key) {
        Key = KeyMaker.KeyString();
        if (!Armed || A.RecNo() != R) return;
        try {
          B.SetRecNo(R);
          B.Edit();
          B.FieldByName("K")->SetAsString(Written[Calls++ % 9]);
          B.Post();
        } catch (const Exception&) {
          B.Cancel();
        }
      };
      A.SetRecNo(R);
      Armed = true;
      EXPECT_NO_THROW(K.SetActive(true));
      Armed = false;
      EXPECT_GE(Calls, 8) << "the rounds of reading again ran out";
      EXPECT_EQ(A.RecNo(), R);
      EXPECT_EQ(K.GetRecNo(), R);
    }
}

// A filter handler that has another program delete the record SetActive
// seeks, at its first to fourth call for that record (deleted records
// hidden): the table goes on to a record shown, and the index's cursor
// with it. K order: 8 3 6 1 4 7 2 5.
TEST_F(NtxSeekMove, SetActiveOverARecordDeletedFromTheFilterHandlerPutsTheCursorOnTheTablesRecord) {
  for (int At = 1; At <= 4; ++At)
    for (int R = 1; R <= 8; ++R) {
      SCOPED_TRACE("record " + std::to_string(R) + ", deleted at call " + std::to_string(At));
      LayKeys(Dir, {"D", "G", "B", "E", "H", "C", "F", "A"});
      TVxDbfNtx A(nullptr), B(nullptr);
      TVxNtxIndex& K = OpenKeys(Dir, A, true);
      OpenKeys(Dir, B, true);
      bool Armed = false;
      int Calls = 0;
      A.OnFilterRecord = [&](TDataSet* D, bool& Accept) {
        Accept = true;
        if (!Armed || D->RecNo() != R || ++Calls < At) return;
        Armed = false;
        B.SetRecNo(R);
        B.Delete();
      };
      A.SetFiltered(true);
      A.SetRecNo(R);
      Armed = true;
      EXPECT_NO_THROW(K.SetActive(true));
      ASSERT_FALSE(Armed);
      EXPECT_NE(A.RecNo(), R);
      EXPECT_EQ(K.GetRecNo(), A.RecNo());
    }
}

}  // namespace
}  // namespace vx
