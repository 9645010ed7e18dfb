// Record updates with indexes open: appends, edits that move keys, deletes
// and recalls, on new tables and on copies of the fixtures; after every
// kind of write the checker passes on every index. Two processes append to
// and edit one table at the same time.
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>

#include "data/Field.h"
#include "dbf/DbfFileError.h"
#include "dbf/DbfLocks.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxCheck.h"
#include "dbf/NtxFormat.h"
#include "dbf/NtxIndex.h"
#include "rtl/AnsiStrings.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/FileHandles.h"
#include "rtl/FileStamp.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"
#include "testing/dbf/FileStampMode.h"

namespace vx {
namespace {

using testing::TempDir;

const std::vector<testing::TFieldSpec> PeopleFields = {{"NAME", 'C', 20},  {"CITY", 'C', 12}, {"AMOUNT", 'N', 12, 2},
                                                       {"QTY", 'N', 5},    {"BORN", 'D', 8},  {"ACTIVE", 'L', 1}};

struct TIndexSpec {
  const char* File;
  const char* Key;
  const char* For = "";
  bool Unique = false;
  bool Desc = false;
};

const std::vector<TIndexSpec> ThreeIndexes = {{"name.ntx", "UPPER(NAME)"},
                                              {"city.ntx", "CITY + STR(AMOUNT, 12, 2)", "ACTIVE"},
                                              {"amount.ntx", "AMOUNT", "", false, true}};

// A table opened with indexes.
class TTable {
 public:
  TTable(const std::string& File, const std::vector<std::string>& Indexes, unsigned Mode = 0x42, bool Oem = true)
      : T(nullptr) {
    T.SetDBFFileName(File);
    T.SetOEM(Oem);
    T.AccessMode()->SetAccessMode(Mode);
    T.SetWaitBusyRes(10000);
    for (const std::string& Ntx : Indexes) {
      auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
      I->SetNTXFileName(Ntx);
    }
    T.Open();
  }
  TVxNtxIndex* Index(int i) { return static_cast<TVxNtxIndex*>(T.Indexes()->GetItem(i)); }
  void ExpectSound(const char* After) {
    for (int i = 0; i < T.Indexes()->Count(); ++i) {
      EXPECT_EQ(Index(i)->Tree().LockCount(), 0) << After << ": every lock given back";
      TNtxCheckResult R = Index(i)->Check();
      EXPECT_TRUE(R.Ok()) << After << ", " << Index(i)->NTXFileName() << ":\n" << R.Text();
    }
  }
  void Append(const std::string& Name, const std::string& City, double Amount, bool Active) {
    T.Append();
    T.FieldByName("NAME")->SetAsString(Name);
    T.FieldByName("CITY")->SetAsString(City);
    T.FieldByName("AMOUNT")->SetAsFloat(Amount);
    T.FieldByName("QTY")->SetAsInteger(static_cast<int>(Amount) % 100);
    T.FieldByName("BORN")->SetAsDateTime(EncodeDate(1960, 1, 1) + static_cast<int>(Amount) % 9000);
    T.FieldByName("ACTIVE")->SetAsBoolean(Active);
    T.Post();
  }
  TVxDbfNtx T;
};

// Creates the table and builds its indexes (alternating the two builders).
std::vector<std::string> MakeIndexedTable(const TempDir& Dir, const std::vector<TIndexSpec>& Specs, int Rows = 0) {
  std::string Table = Dir.File("people.dbf");
  testing::CreateDbf(Table, PeopleFields);
  std::vector<std::string> Files;
  TTable B(Table, {}, 0x12);
  for (int r = 0; r < Rows; ++r) B.Append("N\xC9V" + std::to_string(r % 37), "V\xC1ROS" + std::to_string(r % 5), r * 1.5 - 40, r % 3 != 0);
  int n = 0;
  for (const TIndexSpec& S : Specs) {
    auto* I = static_cast<TVxNtxIndex*>(B.T.Indexes()->Add());
    I->SetNTXFileName(Dir.File(S.File));
    I->SetUnique(S.Unique);
    I->SetDesc(S.Desc);
    I->SetKeyExpresion(S.Key);
    I->SetForExpresion(S.For);
    if (n++ % 2) I->CreateCompactIndex(4096, false);
    else I->CreateIndex(false);
    Files.push_back(Dir.File(S.File));
  }
  B.ExpectSound("the builds");
  return Files;
}

TEST(SmartDbfUpdate, AppendsEditsDeletesAndRecallsKeepEveryIndexSound) {
  for (unsigned Mode : {0x42u, 0x12u}) {
    SCOPED_TRACE(Mode);
    TempDir Dir;
    std::vector<std::string> Ntx = MakeIndexedTable(Dir, ThreeIndexes, 50);
    TTable T(Dir.File("people.dbf"), Ntx, Mode);
    std::mt19937 Random(5);
    for (int i = 0; i < 300; ++i)
      T.Append("\xC1rv\xEDzt\xFBr\xF5 " + std::to_string(Random() % 97), i % 4 ? "P\xC9" "CS" : "", Random() % 10000 / 7.0 - 500,
               Random() % 2);
    T.ExpectSound("appends");
    // Edits that move keys, through each index as the active one.
    for (int Active = 0; Active < 3; ++Active) {
      T.Index(Active)->SetActive(true);
      for (int k = 0; k < 40; ++k) {
        T.T.SetRecNo(1 + static_cast<int>(Random() % 350));
        T.T.Edit();
        T.T.FieldByName("NAME")->SetAsString("EDIT\xD6" + std::to_string(Random() % 50));
        T.T.FieldByName("AMOUNT")->SetAsFloat(Random() % 1000);
        T.T.FieldByName("ACTIVE")->SetAsBoolean(Random() % 2);
        T.T.Post();
      }
    }
    T.ExpectSound("edits");
    T.T.SetSetDeleted(true);
    for (int k = 0; k < 30; ++k) {
      T.T.SetRecNo(1 + static_cast<int>(Random() % 350));
      if (!T.T.Eof()) T.T.Delete();
    }
    T.ExpectSound("deletes");
    T.T.SetSetDeleted(false);
    T.T.First();
    T.T.SetRecordDeleted(false);
    T.ExpectSound("a recall");
    // Every visible record is reached through each index once.
    for (int Active = 0; Active < 3; ++Active) {
      T.Index(Active)->SetActive(true);
      int n = 0;
      for (T.T.First(); !T.T.Eof(); T.T.Next()) ++n;
      int Expected = T.Index(Active)->HasForExpression() ? -1 : 350;
      if (Expected > 0) {
        EXPECT_EQ(n, Expected);
      }
    }
  }
}

// An edit that changes no indexed field leaves every index file as it was;
// one that does moves the change counter once.
TEST(SmartDbfUpdate, OnlyEditsThatMoveKeysTouchTheIndexes) {
  TempDir Dir;
  std::vector<std::string> Ntx = MakeIndexedTable(Dir, ThreeIndexes, 20);
  TTable T(Dir.File("people.dbf"), Ntx);
  std::string Before = testing::ReadFileBytes(Ntx[0]);
  T.T.SetRecNo(5);
  T.T.Edit();
  T.T.FieldByName("QTY")->SetAsInteger(77);
  T.T.Post();
  EXPECT_EQ(testing::ReadFileBytes(Ntx[0]), Before);
  T.T.Edit();
  T.T.FieldByName("NAME")->SetAsString("MOVED");
  T.T.Post();
  std::string After = testing::ReadFileBytes(Ntx[0]);
  EXPECT_EQ(NtxGetU16(reinterpret_cast<const unsigned char*>(After.data()) + 2),
            NtxGetU16(reinterpret_cast<const unsigned char*>(Before.data()) + 2) + 1);
  T.ExpectSound("an edit");
}

// An edit that changes only whether a record meets an index's FOR
// condition adds or removes its entry; one that changes both the condition
// and the key moves it accordingly.
TEST(SmartDbfUpdate, EditsThatFlipAForConditionKeepTheIndexExact) {
  TempDir Dir;
  std::vector<std::string> Ntx = MakeIndexedTable(Dir, {{"for.ntx", "NAME", "ACTIVE"}}, 12);
  TTable T(Dir.File("people.dbf"), Ntx);
  TVxNtxIndex* I = T.Index(0);
  struct Flip {
    int RecNo;
    bool Active;
    const char* Name;  // nullptr: the name stays
  };
  const Flip Flips[] = {{1, true, nullptr},   {2, false, nullptr}, {4, true, "MOVED IN"},
                        {5, false, "MOVED"}, {1, false, nullptr},  {1, true, nullptr}};
  for (const Flip& F : Flips) {
    SCOPED_TRACE(F.RecNo);
    T.T.SetRecNo(F.RecNo);
    T.T.Edit();
    T.T.FieldByName("ACTIVE")->SetAsBoolean(F.Active);
    if (F.Name) T.T.FieldByName("NAME")->SetAsString(F.Name);
    T.T.Post();
    T.ExpectSound("a flip");
    T.T.SetRecNo(F.RecNo);
    EXPECT_EQ(I->SeekKey(I->EvaluateKey(), false, false, F.RecNo) == F.RecNo, F.Active);
  }
}

// Another program locks, changes and unlocks a record between our Edit and
// Post: the post fails with the message table's text, leaves its record
// and every index as they are, and the dataset stays in edit with what the
// user typed. A delete crossing such a change keeps it.
TEST(SmartDbfUpdate, AnEditThatCrossesAnotherProgramsChangeFails) {
  TempDir Dir;
  std::vector<std::string> Ntx = MakeIndexedTable(Dir, ThreeIndexes, 10);
  const std::string Table = Dir.File("people.dbf");
  auto OtherProgram = [&](int RecNo, const char* Name) {
    pid_t Child = fork();
    if (Child == 0) {
      int Code = 1;
      try {
        TTable Other(Table, Ntx);
        Other.T.SetRecNo(RecNo);
        Other.T.Edit();
        Other.T.FieldByName("NAME")->SetAsString(Name);
        Other.T.FieldByName("ACTIVE")->SetAsBoolean(!Other.T.FieldByName("ACTIVE")->AsBoolean());
        Other.T.Post();
        Code = 0;
      } catch (const std::exception& E) {
        std::fprintf(stderr, "child: %s\n", E.what());
      }
      _exit(Code);
    }
    int Status = 0;
    waitpid(Child, &Status, 0);
    ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  };
  TTable T(Table, Ntx);
  T.T.SetRecNo(3);
  T.T.Edit();
  T.T.FieldByName("NAME")->SetAsString("MINE");
  OtherProgram(3, "THEIRS");
  try {
    T.T.Post();
    ADD_FAILURE() << "the post went through";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "A rekordot közben egy másik program módosította!");
  }
  EXPECT_EQ(T.T.State(), dsEdit);
  EXPECT_EQ(T.T.FieldByName("NAME")->AsString().substr(0, 4), "MINE");
  T.ExpectSound("a refused post");
  T.T.Cancel();
  T.T.Refresh();
  T.T.SetRecNo(3);
  EXPECT_EQ(T.T.FieldByName("NAME")->AsString().substr(0, 6), "THEIRS");
  // Edited afresh, the record posts.
  T.T.Edit();
  T.T.FieldByName("NAME")->SetAsString("MINE");
  T.T.Post();
  T.ExpectSound("a post after the refusal");
  // A delete of a record another program changed after we read it.
  T.T.SetRecNo(4);
  OtherProgram(4, "CHANGED");
  T.T.Delete();
  T.ExpectSound("a delete");
  TTable Check(Table, Ntx, 0x40);
  Check.T.SetRecNo(4);
  EXPECT_EQ(Check.T.FieldByName("NAME")->AsString().substr(0, 7), "CHANGED");
  const std::string Bytes = testing::ReadFileBytes(Table);
  TDbfHeader H;
  std::memcpy(H.Bytes, Bytes.data(), 32);
  EXPECT_EQ(Bytes[H.HeaderLength() + 3 * H.RecordLength()], '*');
}

TEST(SmartDbfUpdate, AppendingWritesOverTheEndMarkAndCountsFromTheFile) {
  TempDir Dir;
  std::string File = Dir.File("t.dbf");
  testing::MakeDbf(File, {{"NAME", 'C', 10}}, {{{"A"}}, {{"B"}}});
  // A wrong count in the header is corrected by the next append.
  std::string Bytes = testing::ReadFileBytes(File);
  Bytes[4] = 9;
  testing::WriteFileBytes(File, Bytes);
  {
    TTable T(File, {}, 0x42, false);
    T.T.Append();
    T.T.FieldByName("NAME")->SetAsString("C");
    T.T.Post();
    EXPECT_EQ(T.T.RecNo(), 3);
    T.T.Append();
    T.T.Post();  // nothing set: a blank record
  }
  Bytes = testing::ReadFileBytes(File);
  TDbfHeader H;
  std::memcpy(H.Bytes, Bytes.data(), 32);
  EXPECT_EQ(H.RecordCount(), 4u);
  EXPECT_EQ(Bytes.size(), H.HeaderLength() + 4u * H.RecordLength() + 1);
  EXPECT_EQ(Bytes.back(), '\x1A') << "closing adds the end mark again";
  EXPECT_EQ(Bytes.substr(H.HeaderLength() + 3 * H.RecordLength(), H.RecordLength()), std::string(H.RecordLength(), ' '));
}

// A text set to a field is stored cut to the field's size, in the table's
// code page, in a short field and in one longer than 255 characters alike.
TEST(SmartDbfUpdate, ATextIsStoredCutToItsField) {
  TempDir Dir;
  const std::string File = Dir.File("t.dbf");
  testing::CreateDbf(File, {{"SHORT", 'C', 10}, {"LONG", 'C', 300}});
  const std::string Letters = "árvíztűrő tükörfúrógép ";
  std::string Long;
  while (Long.size() < 310) Long += Letters;
  const std::vector<std::string> Values = {"", "Kovács", Letters, Long.substr(0, 300), Long};
  {
    TTable T(File, {}, 0x42, true);
    for (const std::string& V : Values) {
      T.T.Append();
      T.T.FieldByName("SHORT")->SetAsString(V);
      T.T.FieldByName("LONG")->SetAsString(V);
      T.T.Post();
    }
  }
  TTable T(File, {}, 0x40, true);
  int RecNo = 0;
  for (const std::string& V : Values) {
    T.T.SetRecNo(++RecNo);
    EXPECT_EQ(TrimRight(T.T.FieldByName("SHORT")->AsString()), TrimRight(V.substr(0, 10))) << RecNo;
    EXPECT_EQ(TrimRight(T.T.FieldByName("LONG")->AsString()), TrimRight(V.substr(0, 300))) << RecNo;
  }
}

TEST(SmartDbfUpdate, FastPostRecordLeavesTheCursor) {
  TempDir Dir;
  std::vector<std::string> Ntx = MakeIndexedTable(Dir, {{"u.ntx", "CITY", "", true}}, 30);
  TTable T(Dir.File("people.dbf"), Ntx);
  T.Index(0)->SetActive(true);
  T.T.SetFastPostRecord(true);
  T.T.First();
  int Before = T.T.RecNo();
  T.T.Edit();
  T.T.FieldByName("QTY")->SetAsInteger(5);
  T.T.Post();
  EXPECT_EQ(T.T.RecNo(), Before);
  T.ExpectSound("a fast post");
}

// Copies of the fixtures: the DOS programs' files take appends, edits and
// deletes from the engine.
TEST(SmartDbfUpdate, ChangesToCopiesOfTheFixtures) {
  TempDir Dir;
  std::string Table = Dir.CopyIn(testing::FixturePath("clipper/orders.dbf"));
  std::vector<std::string> Ntx;
  for (const char* N : {"o_ordno.ntx", "o_cust.ntx", "o_total.ntx"})
    Ntx.push_back(Dir.CopyIn(testing::FixturePath(std::string("clipper/") + N)));
  TTable T(Table, Ntx);
  T.ExpectSound("opening");
  std::mt19937 Random(9);
  for (int i = 0; i < 200; ++i) {
    T.T.Append();
    T.T.FieldByName("ORDNO")->SetAsString(std::to_string(90000000 + i));
    T.T.FieldByName("CUST")->SetAsString("\xC9rdi \xD6nkorm\xE1nyzat " + std::to_string(i % 13));
    T.T.FieldByName("TOTAL")->SetAsFloat(Random() % 100000 / 100.0 - 300);
    T.T.FieldByName("ODATE")->SetAsDateTime(EncodeDate(2021, 1 + i % 12, 1 + i % 28));
    T.T.Post();
  }
  T.ExpectSound("appends");
  T.Index(1)->SetActive(true);
  for (int i = 0; i < 200; ++i) {
    T.T.SetRecNo(1 + static_cast<int>(Random() % 3200));
    T.T.Edit();
    T.T.FieldByName("CUST")->SetAsString("M\xF3" "dos\xEDtott " + std::to_string(i));
    T.T.FieldByName("TOTAL")->SetAsFloat(i);
    T.T.Post();
  }
  T.ExpectSound("edits");
  T.T.Delete();
  T.ExpectSound("a delete");
}

TEST(SmartDbfUpdate, LockFailuresRaiseTheirTexts) {
  TempDir Dir;
  std::vector<std::string> Ntx = MakeIndexedTable(Dir, {{"n.ntx", "NAME"}}, 5);
  TTable A(Dir.File("people.dbf"), Ntx), B(Dir.File("people.dbf"), Ntx);
  B.T.SetWaitBusyRes(3);
  ASSERT_TRUE(A.T.LockRecord(2));
  B.T.SetRecNo(2);
  B.T.Edit();
  B.T.FieldByName("QTY")->SetAsInteger(1);
  try {
    B.T.Post();
    FAIL();
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "TVxSmartDbf.InternalPost: Can not lock DBF record.");
  }
  B.T.Cancel();
  A.T.UnlockRecord(2);
  ASSERT_TRUE(A.Index(0)->LockIndex());
  B.T.Edit();
  B.T.FieldByName("NAME")->SetAsString("OTHER");
  try {
    B.T.Post();
    FAIL();
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "TDBFDataSet.InternalPost: Can not Delete/add key to index file (FLock is false).");
  }
  B.T.Cancel();
  ASSERT_TRUE(A.T.LockHeader());
  B.T.Append();
  try {
    B.T.Post();
    FAIL();
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "TVxSmartDbf.InternalAddRecord: Can not lock DBF header.");
  }
  B.T.Cancel();
  A.T.UnlockHeader();
  A.Index(0)->UnlockIndex();
  B.ExpectSound("refused writes");
}

// A change that fails inside an index (here its comparison handler raises)
// still ends that index's update: the index goes on seeing what other
// programs write, and its next change does not write stale pages over them.
TEST(SmartDbfUpdate, AChangeThatFailsInAnIndexEndsItsUpdate) {
  TempDir Dir;
  std::vector<std::string> Ntx = MakeIndexedTable(Dir, {{"n.ntx", "NAME"}}, 5);
  const std::string Table = Dir.File("people.dbf");
  bool Fail = false;
  TVxDbfNtx A(nullptr);
  A.SetDBFFileName(Table);
  A.AccessMode()->SetAccessMode(0x42);
  auto* I = static_cast<TVxNtxIndex*>(A.Indexes()->Add());
  I->SetNTXFileName(Ntx[0]);
  I->OnCompareKeys = [&](TObject*, const char* Key, const char* Item, unsigned Len, int& c) {
    if (Fail) throw Exception("no comparison");
    c = std::strncmp(Key, Item, Len);
  };
  A.Open();
  auto Append = [](TVxDbfNtx& T, const char* Name) {
    T.Append();
    T.FieldByName("NAME")->SetAsString(Name);
    T.Post();
  };
  Fail = true;
  EXPECT_THROW(Append(A, "FAILED"), Exception);
  A.Cancel();
  Fail = false;
  {
    TTable B(Table, Ntx);
    B.Append("OTHER", "", 1, true);
  }
  Append(A, "MINE");
  TTable C(Table, Ntx);
  C.Index(0)->SetActive(true);
  EXPECT_TRUE(C.T.FindKey({Variant("OTHER")})) << "the other program's entry survives";
  EXPECT_TRUE(C.T.FindKey({Variant("MINE")}));
  EXPECT_TRUE(NtxCheckFile(Ntx[0]).Ok()) << NtxCheckFile(Ntx[0]).Text();
}

// A table opened exclusively writes its index pages at the close; when that
// write fails, the close still lets every file go, and the error is raised.
TEST(SmartDbfUpdate, ACloseThatCannotWriteAnIndexStillLetsTheFilesGo) {
  TempDir Dir;
  std::vector<std::string> Ntx = MakeIndexedTable(Dir, {{"n.ntx", "NAME"}});
  const std::string Table = Dir.File("people.dbf");
  bool Fail = false;
  TVxDbfNtx A(nullptr);
  A.SetDBFFileName(Table);
  A.AccessMode()->SetAccessMode(0x12);
  static_cast<TVxNtxIndex*>(A.Indexes()->Add())->SetNTXFileName(Ntx[0]);
  // A cipher that changes nothing, and fails on demand.
  A.Crypt()->OnEncrypt = [&](TObject*, unsigned, void*, int) {
    if (Fail) throw Exception("no room");
  };
  A.Crypt()->OnDecrypt = [](TObject*, unsigned, void*, int) {};
  A.Crypt()->SetActive(true);
  A.Open();
  A.Append();
  A.FieldByName("NAME")->SetAsString("NEW");
  A.Post();
  Fail = true;
  EXPECT_THROW(A.Close(), Exception);
  EXPECT_FALSE(A.Active());
  const std::string Bytes = testing::ReadFileBytes(Table);
  EXPECT_EQ(Bytes.back(), '\x1A') << "the end mark is written";
  {
    // Nothing of the first open holds the files: an exclusive open succeeds.
    TTable B(Table, Ntx, 0x12);
    EXPECT_EQ(B.T.RecordCount(), 1);
  }
  Fail = false;
  A.Open();
  EXPECT_TRUE(A.Active());
}

// Another open appends to the table; then a DOS program appends to it
// without the index and rebuilds the index in place (REINDEX): the file's
// first 12 bytes come back as they were (counter, root 1024, one page of
// the same size). The table opened beside them finds the new keys, and its
// own append keeps every entry: right after its last reading of the index
// header, when that reading came past the stamp's margin, so that the
// header is read again only because the stamp moved, on systems with fine
// and with coarse change times (the coarse run of these tests). Right after
// its own append wrote the header (no reading at all since), the counter it
// wrote tells: a REINDEX leaves 1 (root and free list as they were), and
// where its append left the counter at a value a rewrite leaves too (0, at
// the counter's wrap), the header that comes back as it was.
TEST(SmartDbfUpdate, AnIndexRebuiltBeneathASharedOpenIsReadAgain) {
  enum TLastStep { ReadWithinMargin, ReadPastMargin, OwnAppend, OwnAppendAtTheWrap };
  for (TLastStep Last : {ReadWithinMargin, ReadPastMargin, OwnAppend, OwnAppendAtTheWrap}) {
    SCOPED_TRACE(Last == ReadWithinMargin ? "within the margin"
                 : Last == ReadPastMargin ? "past the margin"
                 : Last == OwnAppend      ? "after its own append"
                                          : "after its own append at the counter's wrap");
    TempDir Dir;
    std::vector<std::string> Ntx = MakeIndexedTable(Dir, {{"n.ntx", "NAME"}}, 3);
    if (Last == OwnAppendAtTheWrap) {
      std::string Bytes = testing::ReadFileBytes(Ntx[0]);
      Bytes[NtxHdrCounter] = '\xFB';
      Bytes[NtxHdrCounter + 1] = '\xFF';
      testing::WriteFileBytes(Ntx[0], Bytes);
    }
    const std::string Table = Dir.File("people.dbf");
    TTable A(Table, Ntx);
    auto ReadHeader = [&] {
      // A shared open that reads the index header then skips it while the
      // file's stamp holds.
      if (Last == ReadPastMargin) testing::PassTheStampMargin(FileStampOnDisk(Ntx[0]));
      ASSERT_GT(A.Index(0)->SeekKey("N\xC9V1", true, false, 0), 0);
    };
    ReadHeader();
    if (Last == OwnAppend || Last == OwnAppendAtTheWrap) {
      A.Append("OTHER", "X", 9, true);
    } else {
      TTable(Table, Ntx).Append("OTHER", "X", 9, true);
      EXPECT_EQ(A.Index(0)->SeekKey("OTHER", true, false, 0), 4);
      ReadHeader();
    }
    testing::AppendRows(Table, {{{"DOS1", "X", "1.00", "1", "19600101", "T"}},
                                {{"DOS2", "X", "2.00", "2", "19600101", "T"}}});
    {
      TTable Dos(Table, {});
      auto* I = static_cast<TVxNtxIndex*>(Dos.T.Indexes()->Add());
      I->SetNTXFileName(Dir.File("rebuilt.ntx"));
      I->SetKeyExpresion("NAME");
      I->CreateIndex(false);
    }
    const std::string Before = testing::ReadFileBytes(Ntx[0]);
    std::string Rebuilt = testing::ReadFileBytes(Dir.File("rebuilt.ntx"));
    ASSERT_EQ(Rebuilt.size(), Before.size());
    ASSERT_EQ(Rebuilt.compare(NtxHdrRoot, 8, Before, NtxHdrRoot, 8), 0) << "the same root and free list";
    if (Last == OwnAppend)
      ASSERT_EQ(NtxGetU16(reinterpret_cast<const unsigned char*>(Rebuilt.data()) + NtxHdrCounter), 1);
    else
      Rebuilt.replace(0, NtxHdrVolatileSize, Before, 0, NtxHdrVolatileSize);
    testing::WriteFileBytes(Ntx[0], Rebuilt);

    EXPECT_EQ(A.Index(0)->SeekKey("DOS1", true, false, 0), 5);
    EXPECT_EQ(A.Index(0)->SeekKey("DOS2", true, false, 0), 6);
    A.Append("NEW", "Y", 3, true);
    A.ExpectSound("an append after the rebuild");
    int Shown = 0;
    A.Index(0)->SetActive(true);
    for (A.T.First(); !A.T.Eof(); A.T.Next()) ++Shown;
    EXPECT_EQ(Shown, 7);
  }
}

// The record count in the table file's header.
int RecordsOnDisk(const std::string& Table) {
  const std::string Bytes = testing::ReadFileBytes(Table);
  uint32_t Count = 0;
  std::memcpy(&Count, Bytes.data() + 4, 4);
  return static_cast<int>(Count);
}

// A DOS program builds the index anew under its name for another index
// (INDEX ON ... TO the same name). The table opened beside it refuses to
// write through it, and to read it, with an error that names the file;
// neither the table nor the index takes the record it was about to
// append. Opened again, the table takes the index as it now is.
TEST(SmartDbfUpdate, AnIndexRebuiltForAnotherIndexBeneathASharedOpenIsRefused) {
  const std::vector<TIndexSpec> Others = {{"other.ntx", "CITY"},         {"other.ntx", "UPPER(NAME)"},
                                          {"other.ntx", "NAME", "ACTIVE"}, {"other.ntx", "NAME", "", true},
                                          {"other.ntx", "NAME", "", false, true}};
  for (const TIndexSpec& Other : Others) {
    SCOPED_TRACE(std::string(Other.Key) + " FOR " + Other.For + (Other.Unique ? " unique" : "") +
                 (Other.Desc ? " descending" : ""));
    TempDir Dir;
    std::vector<std::string> Ntx = MakeIndexedTable(Dir, {{"n.ntx", "NAME"}, Other}, 3);
    const std::string Table = Dir.File("people.dbf");
    TTable A(Table, {Ntx[0]});
    A.Index(0)->SetActive(true);
    ASSERT_GT(A.Index(0)->SeekKey("N\xC9V1", true, false, 0), 0);
    const std::string Rebuilt = testing::ReadFileBytes(Ntx[1]);
    testing::WriteFileBytes(Ntx[0], Rebuilt);

    EXPECT_THROW(A.Index(0)->SeekKey("N\xC9V1", true, false, 0), Exception);
    EXPECT_THROW(A.T.Last(), Exception) << "reading through it";
    try {
      A.Append("NEW", "Y", 3, true);
      ADD_FAILURE() << "the append went through the rebuilt index";
    } catch (const Exception& E) {
      EXPECT_NE(E.Message().find("\"" + Ntx[0] + "\" was rebuilt for another index"), std::string::npos)
          << E.Message();
    }
    EXPECT_EQ(RecordsOnDisk(Table), 3);
    EXPECT_EQ(testing::ReadFileBytes(Ntx[0]), Rebuilt);
    A.T.Close();
    A.T.Open();
    EXPECT_EQ(A.Index(0)->KeyExpresion(), Other.Key);
    A.Append("NEW", "Y", 3, true);
    A.ExpectSound("an append through the index as it now is");
  }
}

// A file moved over the table's or an index's name while the table is
// open (mv, rsync, a restore): the next write fails with an error that
// names the file, before anything is written, in a shared and in an
// exclusive open; the files on the disk stay as they were moved there.
TEST(SmartDbfUpdate, AFileMovedOverAnOpenTablesFileIsNoticedBeforeAnyWrite) {
  for (unsigned Mode : {0x42u, 0x12u})
    for (const char* Moved : {"people.dbf", "n.ntx"}) {
      SCOPED_TRACE(std::string(Moved) + (Mode == 0x42 ? " shared" : " exclusive"));
      TempDir Dir;
      std::vector<std::string> Ntx = MakeIndexedTable(Dir, {{"n.ntx", "NAME"}}, 3);
      const std::string Table = Dir.File("people.dbf"), File = Dir.File(Moved), Copy = Dir.File("copy");
      TTable A(Table, Ntx, Mode);
      std::filesystem::copy_file(File, Copy);
      std::filesystem::rename(Copy, File);
      const std::string TableBytes = testing::ReadFileBytes(Table), IndexBytes = testing::ReadFileBytes(Ntx[0]);
      try {
        A.Append("NEW", "Y", 3, true);
        ADD_FAILURE() << "the append was reported";
      } catch (const Exception& E) {
        EXPECT_NE(E.Message().find("\"" + File + "\" was replaced or removed"), std::string::npos) << E.Message();
      }
      A.T.Cancel();
      EXPECT_EQ(testing::ReadFileBytes(Table), TableBytes);
      EXPECT_EQ(testing::ReadFileBytes(Ntx[0]), IndexBytes);
      std::filesystem::remove(File);
      EXPECT_THROW(A.Append("NEW", "Y", 3, true), Exception) << "nor to a removed file";
      A.T.Cancel();
    }
}

// Runs Act at the first wait for a lock while it lives (the engine waits
// for a lock another program holds), and no more.
class TAtFirstLockWait {
 public:
  explicit TAtFirstLockWait(std::function<void()> Act) : FAct(std::move(Act)) {
    DbfSetLockWaitHook([this] {
      if (FDone) return;
      FDone = true;
      FAct();
    });
  }
  ~TAtFirstLockWait() { DbfSetLockWaitHook(nullptr); }
  bool Done() const { return FDone; }

 private:
  std::function<void()> FAct;
  bool FDone = false;
};

// Another program holds a lock that a change takes (the record's, or an
// index's taken after the others); while the change waits for it, another
// file is moved over the table's or an index's name, and the lock is let
// go. The change refuses, naming the file, and writes nothing: not into
// the file that lost its name, nor into the one at the name, nor an index
// key of a record the table at the name does not hold.
TEST(SmartDbfUpdate, AFileMovedOverWhileAChangeWaitsForALockIsNoticedBeforeAnyWrite) {
  enum TLock { RecordLock, SecondIndexLock };
  struct Case {
    const char* What;
    TLock Held;
    const char* Moved;
    bool Edit;
  } Cases[] = {
      {"append, the table moved while the record lock waits", RecordLock, "people.dbf", false},
      {"append, the table moved while an index lock waits", SecondIndexLock, "people.dbf", false},
      {"append, the first index moved while the second's lock waits", SecondIndexLock, "name.ntx", false},
      {"edit, the table moved while an index lock waits", SecondIndexLock, "people.dbf", true},
      {"edit, the first index moved while the second's lock waits", SecondIndexLock, "name.ntx", true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TempDir Dir;
    std::vector<std::string> Ntx = MakeIndexedTable(Dir, {{"name.ntx", "NAME"}, {"city.ntx", "CITY"}}, 3);
    const std::string Table = Dir.File("people.dbf"), Moved = Dir.File(C.Moved);
    TTable A(Table, Ntx);
    if (C.Edit) A.T.SetRecNo(1);
    const std::string HeldFile = C.Held == RecordLock ? Table : Ntx[1];
    const int64_t HeldByte = C.Held == RecordLock ? DbfRecordLock(4) : DbfIndexLock;
    const int Holder = FileOpen(HeldFile, fmOpenReadWrite | fmShareDenyNone);
    ASSERT_TRUE(DbfLockBytes(Holder, HeldByte, 1));
    // The file that loses its name stays reachable through a second one.
    std::filesystem::create_hard_link(Moved, Dir.File("old"));
    std::map<std::string, std::string> Before = testing::ReadFilesBelow(Dir.Path());
    {
      TAtFirstLockWait MoveOver([&] {
        std::filesystem::copy_file(Moved, Dir.File("copy"));
        std::filesystem::rename(Dir.File("copy"), Moved);
        EXPECT_TRUE(DbfUnlockBytes(Holder, HeldByte, 1));
      });
      try {
        if (C.Edit) {
          A.T.Edit();
          A.T.FieldByName("NAME")->SetAsString("EDITED");
          A.T.FieldByName("CITY")->SetAsString("ELSEWHERE");
          A.T.Post();
        } else {
          A.Append("NEW", "Y", 3, true);
        }
        ADD_FAILURE() << "the change was reported";
      } catch (const EDbfFileError& E) {
        EXPECT_EQ(E.Fault(), dffReplaced);
        EXPECT_EQ(E.FileName(), Moved);
      }
      EXPECT_TRUE(MoveOver.Done()) << "the change waited for the lock";
    }
    A.T.Cancel();
    FileClose(Holder);
    EXPECT_EQ(testing::ReadFilesBelow(Dir.Path()), Before) << "nothing written anywhere";
  }
}

// A DOS program's INDEX ON ... TO an index's name: it opens the file with
// truncation, and only then takes the index lock and writes the new index
// whole.
class TDosRebuild {
 public:
  explicit TDosRebuild(std::string File) : FFile(std::move(File)) {}
  ~TDosRebuild() { FileClose(FHandle); }
  void Empty() {
    FHandle = FileOpen(FFile, fmOpenReadWrite | fmShareDenyNone);
    ASSERT_GE(FHandle, 0);
    ASSERT_TRUE(FileTruncate(FHandle));
  }
  void WriteWhole(const std::string& Index) {
    ASSERT_TRUE(DbfLockBytes(FHandle, DbfIndexLock, 1)) << "the engine let the lock go";
    EXPECT_EQ(FileWriteAt(FHandle, 0, Index.data(), static_cast<int>(Index.size())), static_cast<int>(Index.size()));
    EXPECT_TRUE(DbfUnlockBytes(FHandle, DbfIndexLock, 1));
    FileClose(FHandle);
    FHandle = -1;
  }

 private:
  std::string FFile;
  int FHandle = -1;
};

// A DOS program rebuilds an index of a table open shared: it empties the
// file, and takes the lock and writes the index whole while the table
// waits, as for a lock another program holds: before a seek, a reading
// through the index, an append or an open; or it empties the file beneath
// the table's lock, in the middle of a seek, a reading or an append (the
// index's comparison handler runs there). No "is damaged" error: the
// readings are done again on the index rebuilt, and an append whose update
// meets the emptied file (a page it reads is gone) writes nothing into it,
// leaving its key to the rebuild, which reads the table once it has the
// lock.
TEST(SmartDbfUpdate, AnIndexADosProgramRebuildsBeneathASharedOpenIsWaitedFor) {
  enum TWhen { BeforeTheLock, BeneathTheLock };
  enum TUse { Seek, ReadThrough, Append, Open };
  struct Case {
    const char* What;
    TWhen When;
    TUse Use;
    const char* Appended = "ZZZ";  // last in the order: its pages were not read at the open
  } Cases[] = {
      {"a seek, emptied before", BeforeTheLock, Seek},
      {"a reading through the index, emptied before", BeforeTheLock, ReadThrough},
      {"an append, emptied before", BeforeTheLock, Append},
      {"an open, emptied before", BeforeTheLock, Open},
      {"a seek, emptied beneath the lock", BeneathTheLock, Seek},
      {"a reading through the index, emptied beneath the lock", BeneathTheLock, ReadThrough},
      {"an append, emptied beneath the lock", BeneathTheLock, Append},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TempDir Dir;
    constexpr int Rows = 300;  // pages below the root, read after a comparison there
    std::vector<std::string> Ntx = MakeIndexedTable(Dir, {{"n.ntx", "NAME"}}, Rows);
    const std::string Table = Dir.File("people.dbf"), Original = testing::ReadFileBytes(Ntx[0]);
    TDosRebuild Dos(Ntx[0]);
    bool EmptyAtComparison = false;
    TVxDbfNtx A(nullptr);
    A.SetDBFFileName(Table);
    A.SetOEM(true);
    A.AccessMode()->SetAccessMode(0x42);
    auto* I = static_cast<TVxNtxIndex*>(A.Indexes()->Add());
    I->SetNTXFileName(Ntx[0]);
    I->OnCompareKeys = [&](TObject*, const char* Key, const char* Item, unsigned Len, int& c) {
      if (EmptyAtComparison) {
        EmptyAtComparison = false;
        Dos.Empty();
      }
      c = std::memcmp(Key, Item, Len);
    };
    if (C.Use != Open) A.Open();
    if (C.Use == ReadThrough) I->SetActive(true);
    TAtFirstLockWait Rebuild([&] { Dos.WriteWhole(Original); });
    if (C.When == BeforeTheLock) Dos.Empty();
    else EmptyAtComparison = true;
    try {
      switch (C.Use) {
        // A key at the end: the pages on its way were not read at the open.
        case Seek: EXPECT_EQ(I->SeekKey("N\xC9V9", true, false, 0), 10); break;
        case ReadThrough: {
          // From the end: the pages there were not read at the open.
          int Shown = 0;
          for (A.Last(); !A.Bof(); A.Prior()) ++Shown;
          EXPECT_EQ(Shown, Rows);
          break;
        }
        case Append: {
          A.Append();
          A.FieldByName("NAME")->SetAsString(C.Appended);
          A.Post();
          if (C.When == BeneathTheLock) {
            EXPECT_EQ(std::filesystem::file_size(Ntx[0]), 0u) << "nothing written into the emptied file";
            // The rebuild, which has read the table with the new record.
            TTable B(Table, {}, 0x40);
            auto* R = static_cast<TVxNtxIndex*>(B.T.Indexes()->Add());
            R->SetNTXFileName(Dir.File("rebuilt.ntx"));
            R->SetKeyExpresion("NAME");
            R->CreateIndex(false);
            B.T.Close();
            Dos.WriteWhole(testing::ReadFileBytes(Dir.File("rebuilt.ntx")));
          }
          EXPECT_EQ(I->SeekKey(C.Appended, true, false, 0), Rows + 1);
          EXPECT_TRUE(I->Check().Ok()) << I->Check().Text();
          break;
        }
        case Open:
          A.Open();
          EXPECT_EQ(I->SeekKey("N\xC9V1", true, false, 0), 2);
          break;
      }
    } catch (const Exception& E) {
      ADD_FAILURE() << E.Message();
    }
    EXPECT_EQ(Rebuild.Done(), C.When == BeforeTheLock || C.Use != Append) << "waited for the rebuild";
    EXPECT_EQ(I->Tree().LockCount(), 0);
  }
}

// Another process rebuilds an index again and again as a DOS program does
// (empties the file, then takes the lock and writes it whole) while the
// table seeks and reads through that index: no reading fails.
TEST(SmartDbfUpdate, SeeksBesideADosProgramRebuildingTheIndexAgainAndAgain) {
  TempDir Dir;
  constexpr int Rows = 300;
  std::vector<std::string> Ntx = MakeIndexedTable(Dir, {{"n.ntx", "NAME"}}, Rows);
  const std::string Table = Dir.File("people.dbf"), Original = testing::ReadFileBytes(Ntx[0]);
  int Start[2];
  ASSERT_EQ(pipe(Start), 0);
  pid_t Child = fork();
  if (Child == 0) {
    char Go = 0;
    int Code = read(Start[0], &Go, 1) == 1 ? 0 : 1;
    for (int Round = 0; Round < 200 && Code == 0; ++Round) {
      const int Handle = FileOpen(Ntx[0], fmOpenReadWrite | fmShareDenyNone);
      const int Size = static_cast<int>(Original.size());
      if (Handle < 0 || !FileTruncate(Handle) ||
          !DbfLockWithRetry([&] { return DbfLockBytes(Handle, DbfIndexLock, 1); }, 100000) ||
          FileWriteAt(Handle, 0, Original.data(), Size) != Size || !DbfUnlockBytes(Handle, DbfIndexLock, 1))
        Code = 2;
      FileClose(Handle);
    }
    _exit(Code);
  }
  TTable A(Table, Ntx);
  A.Index(0)->SetActive(true);
  ASSERT_EQ(write(Start[1], "g", 1), 1);
  int Status = 0, Seeks = 0, Failures = 0;
  std::string Failure;
  while (waitpid(Child, &Status, WNOHANG) == 0) {
    try {
      const int Key = Seeks % 37;
      if (A.Index(0)->SeekKey("N\xC9V" + std::to_string(Key), true, false, 0) != Key + 1) ++Failures;
      if (Seeks % 10 == 0) {
        int Shown = 0;
        for (A.T.Last(); !A.T.Bof() && Shown < 100; A.T.Prior()) ++Shown;
        if (Shown != 100) ++Failures;
      }
    } catch (const Exception& E) {
      ++Failures;
      Failure = E.Message();
    }
    ++Seeks;
  }
  close(Start[0]);
  close(Start[1]);
  ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  EXPECT_EQ(Failures, 0) << "of " << Seeks << " seeks; " << Failure;
}

// The system calls a child process made between its two calls of
// MarkCalls(), traced by this process: each one's number, and whether it
// looked at a file's name (a stat of a path that is not empty: a stat of an
// open handle passes an empty one). Nothing when the system does not let a
// process trace its child; Exit is the child's exit code (1: Body raised).
struct TTracedCalls {
  int Exit = -1;
  std::vector<uint64_t> Numbers;
  int NameLooks = 0;
};

void MarkCalls() { ::syscall(SYS_getppid); }

// The argument that holds the path of a call that stats one (-1: none).
int PathArgument(uint64_t Number) {
  switch (Number) {
    case SYS_newfstatat:
    case SYS_statx: return 1;
#ifdef SYS_stat
    case SYS_stat:
    case SYS_lstat: return 0;
#endif
    default: return -1;
  }
}

std::optional<TTracedCalls> CallsOf(const std::function<void()>& Body) {
  const pid_t Child = ::fork();
  if (Child < 0) return std::nullopt;
  if (Child == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(2);
    ::raise(SIGSTOP);
    int Code = 0;
    try {
      Body();
    } catch (...) {
      Code = 1;
    }
    ::_exit(Code);
  }
  int Status = 0;
  if (::waitpid(Child, &Status, 0) != Child || !WIFSTOPPED(Status)) return std::nullopt;
  ::ptrace(PTRACE_SETOPTIONS, Child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  TTracedCalls Traced;
  int Marks = 0, Signal = 0;
  while (::ptrace(PTRACE_SYSCALL, Child, nullptr, Signal) == 0 && ::waitpid(Child, &Status, 0) == Child &&
         WIFSTOPPED(Status)) {
    Signal = 0;
    if (WSTOPSIG(Status) != (SIGTRAP | 0x80)) {
      Signal = WSTOPSIG(Status);
      continue;
    }
    __ptrace_syscall_info Info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, Child, sizeof Info, &Info) <= 0 || Info.op != PTRACE_SYSCALL_INFO_ENTRY)
      continue;
    if (Info.entry.nr == SYS_getppid) {
      ++Marks;
    } else if (Marks == 1) {
      Traced.Numbers.push_back(Info.entry.nr);
      if (const int Path = PathArgument(Info.entry.nr); Path >= 0 && Info.entry.args[Path] != 0) {
        errno = 0;
        const long Word = ::ptrace(PTRACE_PEEKDATA, Child, Info.entry.args[Path], nullptr);
        char First = 1;
        if (errno == 0) std::memcpy(&First, &Word, 1);
        Traced.NameLooks += First != 0;
      }
    }
  }
  if (WIFEXITED(Status)) Traced.Exit = WEXITSTATUS(Status);
  if (Traced.Exit == 2 && Marks == 0) return std::nullopt;
  return Traced;
}

// An append of a shared open whose files were found where they were looks
// at no file's name: one look at their folder, where nothing changed,
// stands for the names of the table and its indexes, and the table's size
// comes from its handle (a name the open checked in an earlier change, when
// the folder's stamp lay past its margin, which coarse systems need too).
// Nor does it stat an index: after the open's own update each index's
// header tells of any other change, so that the folder's look and the
// table's size are the only stats of an append.
TEST(SmartDbfUpdate, AnAppendLooksAtNoFilesName) {
  TempDir Dir;
  if (!TFileFolder(Dir.Path().string()).StampsAreLocal()) GTEST_SKIP() << "the folder is not on a local disk";
  std::vector<std::string> Ntx = MakeIndexedTable(Dir, ThreeIndexes, 3);
  TTable A(Dir.File("people.dbf"), Ntx);
  testing::PassTheStampMargin(FileStampOnDisk(Dir.Path().string()));
  // Twice: every index's counter then lies past those a rebuild leaves.
  for (const char* Name : {"FOUND", "FOUND2"}) A.Append(Name, "X", 1, true);
  const std::optional<TTracedCalls> Traced = CallsOf([&] {
    MarkCalls();
    for (int i = 0; i < 3; ++i) A.Append("NEW" + std::to_string(i), "Y", i, i % 2 == 0);
    MarkCalls();
  });
  if (!Traced) GTEST_SKIP() << "the system does not let the test trace its child";
  ASSERT_EQ(Traced->Exit, 0) << "the appends raised";
  EXPECT_GE(std::count(Traced->Numbers.begin(), Traced->Numbers.end(), SYS_pwrite64), 3 * 2) << "the appends wrote";
  EXPECT_EQ(Traced->NameLooks, 0);
  EXPECT_EQ(std::count_if(Traced->Numbers.begin(), Traced->Numbers.end(),
                          [](uint64_t Number) { return PathArgument(Number) >= 0; }),
            3 * 2)
      << "stats of the three appends";
}

// Two processes append to one table and edit records of their own, with
// three indexes open, under the lock protocol: every record and every
// entry is there once.
TEST(SmartDbfUpdate, TwoProcessesAppendAndEditOneTable) {
  TempDir Dir;
  std::vector<std::string> Ntx = MakeIndexedTable(Dir, ThreeIndexes, 10);
  const std::string Table = Dir.File("people.dbf");
  auto Writer = [&](const std::string& Tag) {
    TTable T(Table, Ntx);
    std::vector<int> Mine;
    for (int i = 0; i < 150; ++i) {
      T.Append(Tag + std::to_string(i), i % 2 ? "GY\xD5R" : "P\xC1PA", i * 3.25, i % 3 != 0);
      Mine.push_back(T.T.RecNo());
      if (i % 5 == 4) {
        // Edit one of this writer's own records: its keys move.
        T.T.SetRecNo(Mine[static_cast<size_t>(i / 2)]);
        T.T.Edit();
        T.T.FieldByName("NAME")->SetAsString(Tag + "E" + std::to_string(i));
        T.T.FieldByName("AMOUNT")->SetAsFloat(-i);
        T.T.Post();
      }
    }
  };
  pid_t Child = fork();
  if (Child == 0) {
    int Code = 1;
    try {
      Writer("KID");
      Code = 0;
    } catch (const std::exception& E) {
      std::fprintf(stderr, "child: %s\n", E.what());
    }
    _exit(Code);
  }
  Writer("PARENT");
  int Status = 0;
  waitpid(Child, &Status, 0);
  ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  TTable T(Table, Ntx, 0x40);
  EXPECT_EQ(T.T.RecordCount(), 310);
  T.ExpectSound("two writers");
  int Kid = 0, Parent = 0;
  for (T.T.First(); !T.T.Eof(); T.T.Next()) {
    std::string Name = T.T.FieldByName("NAME")->AsString();
    Kid += Name.rfind("KID", 0) == 0;
    Parent += Name.rfind("PARENT", 0) == 0;
  }
  EXPECT_EQ(Kid, 150);
  EXPECT_EQ(Parent, 150);
}

}  // namespace
}  // namespace vx
