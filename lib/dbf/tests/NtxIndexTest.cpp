// The NTX index on a table: the fixtures order their tables, every record's
// key is found, lookups by values, ranges.
#include "dbf/NtxIndex.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <limits>
#include <map>
#include <random>

#include "NtxTestSupport.h"
#include "data/Field.h"
#include "dbf/DbfLocks.h"
#include "dbf/DbfNtx.h"
#include "rtl/AnsiStrings.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/FileHandles.h"
#include "rtl/FileLocks.h"
#include "rtl/Finally.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx {
namespace {

using testing::FixturePath;
using testing::ReadOrderFile;

std::string Fixture(const std::string& Name) { return FixturePath("clipper/" + Name).string(); }

std::string TableOf(const std::string& Index) { return Index[0] == 'p' ? "people.dbf" : "orders.dbf"; }

// A fixture table opened read-only with one index, active.
struct TIndexedTable {
  explicit TIndexedTable(const std::string& Index, const std::string& TableFile = {}) : Table(nullptr) {
    Table.SetDBFFileName(TableFile.empty() ? Fixture(TableOf(Index)) : TableFile);
    Table.SetOEM(true);
    Table.AccessMode()->SetAccessMode(0x40);
    Ntx = static_cast<TVxNtxIndex*>(Table.Indexes()->Add());
    Ntx->SetNTXFileName(Index.find('/') == std::string::npos ? Fixture(Index + ".ntx") : Index);
    Ntx->SetActive(true);
    Table.Open();
  }
  std::vector<uint32_t> Forward() {
    std::vector<uint32_t> R;
    for (Table.First(); !Table.Eof(); Table.Next()) R.push_back(static_cast<uint32_t>(Table.RecNo()));
    return R;
  }
  std::vector<uint32_t> Backward() {
    std::vector<uint32_t> R;
    for (Table.Last(); !Table.Bof(); Table.Prior()) R.push_back(static_cast<uint32_t>(Table.RecNo()));
    std::reverse(R.begin(), R.end());
    return R;
  }
  TVxDbfNtx Table;
  TVxNtxIndex* Ntx;
};

TEST(NtxIndex, TheFixturesOrderTheirTablesAsTheirOrderFiles) {
  for (const std::string& Name : testing::NtxFixtureNames()) {
    SCOPED_TRACE(Name);
    TIndexedTable T(Name);
    std::vector<uint32_t> Order = ReadOrderFile(Name);
    EXPECT_EQ(T.Forward(), Order);
    EXPECT_EQ(T.Backward(), Order);
  }
}

// Every record's key as the engine computes it is found by a seek, and the
// record found has that key. p_uname's writer folded only ASCII letters in
// UPPER: the engine folds as that index was built.
TEST(NtxIndex, EveryRecordsKeyIsFound) {
  for (const std::string& Name : testing::NtxFixtureNames()) {
    SCOPED_TRACE(Name);
    TIndexedTable T(Name);
    T.Ntx->SetActive(false);
    int Checked = 0;
    bool Conditional = T.Ntx->HasForExpression();
    for (T.Table.First(); !T.Table.Eof(); T.Table.Next()) {
      if (Conditional && !T.Ntx->EvaluateFor()) continue;
      std::string Key = T.Ntx->EvaluateKey();
      int R = T.Ntx->SeekKey(Key, false, false, 0);
      ASSERT_GT(R, 0) << T.Table.RecNo() << " [" << Key << "]";
      ++Checked;
    }
    EXPECT_GT(Checked, 100);
    EXPECT_EQ(T.Ntx->UpperFold(), Name == "p_uname" ? ufAscii : ufLocale);
  }
}

// The fold UPPER takes in an index's keys: the DOS programs' index folds
// only a to z, one the engine builds folds by the locale, and a table
// setting forces either. An edit of an accented name keeps the index
// sound; under a forced fold that differs from the stored keys, the old
// entry is still found, by its record number.
TEST(NtxIndex, UpperFoldsAsTheIndexWasBuilt) {
  testing::TempDir Dir;
  std::string Table = Dir.CopyIn(FixturePath("clipper/people.dbf"));
  Dir.CopyIn(FixturePath("clipper/people.dbt"));
  std::string Dos = Dir.CopyIn(FixturePath("clipper/p_uname.ntx"));
  auto EntriesOf = [](TVxNtxIndex* I, uint32_t RecNo) {
    int n = 0;
    I->Tree().ReadFirst(1 << 30, [&](const char*, uint32_t R) { n += R == RecNo; });
    return n;
  };
  {
    TIndexedTable T(Dos, Table);
    T.Table.Close();
    T.Table.AccessMode()->SetAccessMode(0x42);
    T.Table.Open();
    auto* Ours = static_cast<TVxNtxIndex*>(T.Table.Indexes()->Add());
    Ours->SetNTXFileName(Dir.File("ours.ntx"));
    Ours->SetKeyExpresion("UPPER(NAME)");
    Ours->CreateIndex(false);
    T.Ntx->SetActive(true);
    // A search in the program's code page finds the DOS program's key.
    EXPECT_TRUE(T.Table.FindKey({Variant("Németh 14.00")}));
    EXPECT_EQ(T.Table.RecNo(), 2);
    struct Edit {
      int RecNo;
      const char* Name;
    } Edits[] = {{2, "németh árpád"}, {7, "Ádám ős"}, {1, "tükör"}, {2, "Kovács"}};
    for (const Edit& E : Edits) {
      T.Table.SetRecNo(E.RecNo);
      T.Table.Edit();
      T.Table.FieldByName("NAME")->SetAsString(E.Name);
      T.Table.Post();
      for (TVxNtxIndex* I : {T.Ntx, Ours}) {
        TNtxCheckResult R = I->Check();
        EXPECT_TRUE(R.Ok()) << E.Name << ", " << I->NTXFileName() << ":\n" << R.Text();
      }
    }
    EXPECT_EQ(T.Ntx->UpperFold(), ufAscii);
    EXPECT_EQ(Ours->UpperFold(), ufLocale);
    EXPECT_TRUE(T.Table.FindKey({Variant("kovács")}));
    EXPECT_EQ(T.Table.RecNo(), 2);
    T.Table.Close();
  }
  // Forced to the locale's fold, the DOS index no longer matches its keys
  // for accented names; an edit still leaves the record one entry.
  TIndexedTable T(Dos, Table);
  T.Table.Close();
  T.Table.AccessMode()->SetAccessMode(0x42);
  T.Table.SetUpperFold(ufLocale);
  T.Table.Open();
  EXPECT_EQ(T.Ntx->UpperFold(), ufLocale);
  T.Table.SetRecNo(4);
  T.Table.Edit();
  T.Table.FieldByName("NAME")->SetAsString("Úrhajós");
  T.Table.Post();
  EXPECT_EQ(EntriesOf(T.Ntx, 4), 1);
  T.Table.SetUpperFold(ufAscii);
  T.Table.SetRecNo(9);
  T.Table.Edit();
  T.Table.FieldByName("NAME")->SetAsString("ödön");
  T.Table.Post();
  EXPECT_EQ(EntriesOf(T.Ntx, 9), 1);
  T.Table.SetRecNo(4);
  EXPECT_EQ(T.Ntx->EvaluateKey().substr(0, 7), "ÚRHAJóS") << "a to z only";
  // Rebuilt under the fold it is forced to, the index is sound again.
  T.Ntx->RebuildIndex(false);
  TNtxCheckResult R = T.Ntx->Check();
  EXPECT_TRUE(R.Ok()) << R.Text();
}

// Keys that do not show their fold (none yet, or all capitals) are taken to
// fold as the table says the DOS suite's programs fold: a new key then
// stands where such a program puts it and seeks it. Keys that show the
// ASCII fold (a small accented letter where UPPER stands) still decide.
TEST(NtxIndex, KeysThatShowNoFoldFoldAsTheDosSuite) {
  struct Case {
    const char* Existing;
    TDbfUpperFold Dos;
    const char* Key;
  } Cases[] = {
      {"", ufLocale, "ÁDÁM      "},
      {"", ufAscii, "áDáM      "},
      {"KOVÁCS", ufAscii, "áDáM      "},
      {"kovács", ufLocale, "áDáM      "},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Existing) + (C.Dos == ufAscii ? " ascii" : " locale"));
    testing::TempDir Dir;
    const std::string File = Dir.File("t.dbf");
    testing::MakeDbf(File, {{"NAME", 'C', 10}}, {});
    TVxDbfNtx T(nullptr);
    T.SetDBFFileName(File);
    T.SetOEM(true);
    T.AccessMode()->SetAccessMode(0x12);
    T.SetUpperFold(ufAscii);  // as the DOS program that wrote the file folds
    T.Open();
    auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
    I->SetNTXFileName(Dir.File("t.ntx"));
    I->SetKeyExpresion("UPPER(NAME)");
    I->CreateIndex(false);
    if (*C.Existing) T.AppendRecord({Variant(C.Existing)});
    T.Close();
    T.SetUpperFold(ufAuto);
    T.SetDosUpperFold(C.Dos);
    T.Open();
    T.AppendRecord({Variant("ádám")});
    EXPECT_EQ(I->SeekKey(C.Key, false, false, 0), T.RecNo());
    EXPECT_EQ(I->UpperFold(), *C.Existing == 'k' ? ufAscii : C.Dos);
    T.Close();
  }
}

// The fold an index's keys show is found out by a walk under the index's
// lock. While another program holds the lock longer than the engine waits,
// the walk tells nothing: the action that asked is refused as busy, and the
// fold is found out once the lock is free, so that the keys this open
// writes fold as the file's own (here the ASCII fold, where the DOS suite
// is said to fold by the locale). The other program lets the lock go at
// the engine's second wait, after the walk has given up.
TEST(NtxIndex, TheFoldIsFoundOutOnceTheIndexLockIsFree) {
  const struct {
    const char* What;
    std::function<void(TVxDbfNtx&, TVxNtxIndex&)> Act;
  } Cases[] = {
      {"a seek", [](TVxDbfNtx& T, TVxNtxIndex&) { T.FindKey({Variant("ádám")}); }},
      {"an append", [](TVxDbfNtx& T, TVxNtxIndex&) { T.AppendRecord({Variant("ádám")}); }},
      {"a rebuild", [](TVxDbfNtx&, TVxNtxIndex& I) { I.RebuildIndex(false); }},
  };
  for (const auto& [What, Act] : Cases) {
    SCOPED_TRACE(What);
    testing::TempDir Dir;
    const std::string File = Dir.File("t.dbf"), Ntx = Dir.File("t.ntx");
    testing::MakeDbf(File, {{"NAME", 'C', 10}}, {});
    auto Prepare = [&](TVxDbfNtx& T) {
      T.SetDBFFileName(File);
      T.SetOEM(true);
      T.SetWaitBusyRes(2);
      T.AccessMode()->SetAccessMode(0x42);
    };
    auto AddIndex = [](TVxDbfNtx& T, const std::string& Index) {
      auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
      I->SetNTXFileName(Index);
      return I;
    };
    // Built as a program that folds only a to z builds it.
    auto Build = [&](TVxDbfNtx& T, const std::string& Index) {
      Prepare(T);
      T.SetUpperFold(ufAscii);
      T.Open();
      TVxNtxIndex* I = AddIndex(T, Index);
      I->SetKeyExpresion("UPPER(NAME)");
      I->CreateIndex(false);
    };
    TVxDbfNtx Dos(nullptr), A(nullptr), B(nullptr), Fresh(nullptr);
    Build(Dos, Ntx);
    Dos.AppendRecord({Variant("kovács")});
    Dos.Close();
    Prepare(A);
    Prepare(B);
    TVxNtxIndex* Held = AddIndex(A, Ntx);
    TVxNtxIndex* Index = AddIndex(B, Ntx);
    Index->SetActive(true);
    A.Open();
    B.Open();
    ASSERT_TRUE(Held->LockIndex());
    int Waits = 0;
    DbfSetLockWaitHook([&] {
      if (++Waits == 2) Held->UnlockIndex();
    });
    TFinally Unhook([] { DbfSetLockWaitHook(nullptr); });
    std::string Refusal;
    try {
      Act(B, *Index);
    } catch (const Exception& E) {
      Refusal = E.Message();
      B.Cancel();
    }
    EXPECT_NE(Refusal.find("Can not lock index file \"" + Ntx + "\""), std::string::npos) << Refusal;
    if (Waits < 2) Held->UnlockIndex();
    B.AppendRecord({Variant("ádám")});
    B.Close();
    Build(Fresh, Dir.File("fresh.ntx"));
    EXPECT_EQ(testing::EntriesOf(Ntx), testing::EntriesOf(Dir.File("fresh.ntx")));
    EXPECT_TRUE(NtxCheckFile(Ntx).Ok()) << NtxCheckFile(Ntx).Text();
  }
}

TEST(NtxIndex, TheFoundRecordHasTheKeySought) {
  TIndexedTable T("o_cust");
  std::vector<uint32_t> Order = ReadOrderFile("o_cust");
  for (size_t i = 0; i < Order.size(); i += 37) {
    T.Table.SetRecNo(static_cast<int>(Order[i]));
    std::string Key = T.Ntx->EvaluateKey();
    int R = T.Ntx->SeekKey(Key, false, false, 0);
    ASSERT_GT(R, 0);
    T.Table.SetRecNo(R);
    EXPECT_EQ(T.Ntx->EvaluateKey(), Key);
    // The first of equal keys in index order.
    size_t First = i;
    while (First > 0) {
      T.Table.SetRecNo(static_cast<int>(Order[First - 1]));
      if (T.Ntx->EvaluateKey() != Key) break;
      --First;
    }
    EXPECT_EQ(static_cast<uint32_t>(R), Order[First]);
  }
}

TEST(NtxIndex, ExactLookupsAreExactAndFewerValuesSearchAPrefix) {
  TIndexedTable T("o_cust");
  // A customer with several orders.
  T.Table.First();
  std::string Cust = T.Table.FieldByName("CUST")->AsString();
  TDateTime Date = T.Table.FieldByName("ODATE")->AsDateTime();
  int First = T.Table.RecNo();
  EXPECT_TRUE(T.Table.FindKey({Cust}));
  EXPECT_EQ(T.Table.RecNo(), First);
  EXPECT_TRUE(T.Table.FindKey({Cust, VarFromDateTime(Date)}));
  EXPECT_EQ(T.Table.FieldByName("CUST")->AsString(), Cust);
  // A prefix of the name is not the name: exact when every key field is given.
  std::string Prefix = Cust.substr(0, 3);
  EXPECT_FALSE(T.Table.FindKey({Prefix, VarFromDateTime(Date)}));
  EXPECT_TRUE(T.Table.FindKey({Prefix})) << "one value of two searches its prefix";
  // The values in a vector search as the values in the call.
  EXPECT_FALSE(T.Table.FindKey(std::vector<Variant>{Prefix, VarFromDateTime(Date)}));
  EXPECT_TRUE(T.Table.FindKey(std::vector<Variant>{Prefix}));
  EXPECT_TRUE(T.Table.Locate("CUST;ODATE", VarArrayOf({Cust, VarFromDateTime(Date)}), {}));
  EXPECT_FALSE(T.Table.Locate("CUST;ODATE", VarArrayOf({Prefix, VarFromDateTime(Date)}), {}));
  EXPECT_TRUE(T.Table.Locate("CUST", Prefix, {loPartialKey}));
  EXPECT_EQ(T.Table.FieldByName("CUST")->AsString().substr(0, 3), Prefix);
  EXPECT_FALSE(T.Table.Locate("CUST", Prefix, {}));
}

// FindKey makes the key of the values given for the key's own fields
// without naming them: the key is byte for byte the one the evaluator
// makes of the same values for the named fields, or both refuse the
// values alike, and the lookup finds what the lookup by the named fields
// finds, exact, partial, or with fewer values than key fields. Keys of one
// field of each type (a text with the code page's letters, longer than the
// field, empty), joined keys and a key naming a field twice.
TEST(NtxIndex, FindKeyMakesTheKeyTheNamedFieldsMake) {
  testing::TempDir Dir;
  const std::string Table = Dir.File("k.dbf");
  testing::MakeDbf(Table,
                   {{"NAME", 'C', 10}, {"CITY", 'C', 8}, {"QTY", 'N', 5}, {"AMOUNT", 'N', 9, 2}, {"BORN", 'D', 8},
                    {"ACTIVE", 'L', 1}},
                   {{{"Kov\xA0" "cs", "P\x82" "cs", "12", "1234.50", "20040315", "T"}},
                    {{"\xA0rv\xA1zt\xFBr\x8Bk", "", "-7", "-0.50", "        ", "F"}},
                    {{"Kov\xA0" "cs", "\x90rd", "0", "0.00", "19991231", " "}},
                    {{"", "", "", "", ""}}});
  const TDateTime Born = EncodeDate(2004, 3, 15);
  const std::vector<std::vector<Variant>> ValueLists = {
      {Variant("Kovács")},  {Variant("Kovács"), Variant("Pécs")}, {Variant("Pécs"), Variant("Kovács")},
      {Variant("Ko")},      {Variant("Árvíztűrő tükörfúró")},     {Variant("")},
      {Null()},             {Variant(1234.5)},                    {Variant(-0.5)},
      {Variant(12)},        {Variant("12")},                      {VarFromDateTime(Born)},
      {Variant(true)},      {Variant(12), Variant("Kovács")},     {VarFromDateTime(Born), Variant("Kovács")},
      {Variant(1234.5), Variant("Pécs")}, {}};
  const char* Keys[] = {"NAME", "UPPER(NAME)", "CITY+NAME", "AMOUNT", "QTY", "BORN", "ACTIVE", "DTOS(BORN)+NAME",
                        "STR(QTY,5)+NAME", "NAME+UPPER(NAME)", "STR(AMOUNT,9,2)+'-'+CITY", "1.5"};
  for (bool Oem : {false, true})
    for (const char* Key : Keys) {
      testing::TKeyedTable K(Table, Dir.File("k.ntx"), Key, Oem);
      TVxNtxIndex* I = K.Index;
      TVxDbfExprParser& Evaluator = K.Evaluator;
      const std::string Names = Evaluator.KeyFieldNames();
      for (const std::vector<Variant>& Values : ValueLists) {
        std::string Trace = Key;
        Trace += Oem ? " OEM," : ",";
        for (const Variant& V : Values) Trace.append(" ").append(VarIsNull(V) ? std::string("Null") : VarToStr(V));
        SCOPED_TRACE(Trace);
        auto Outcome = [](auto Make) {
          try {
            return Make();
          } catch (const Exception& E) {
            return "refused: " + E.Message();
          }
        };
        const std::string Named = Outcome([&] {
          std::string K;
          Evaluator.KeyStringFromValues(Names, VarArrayOf(Values), K, ' ');
          return K;
        });
        const std::string Own = Outcome([&] {
          std::string K;
          Evaluator.KeyStringFromKeyValues(Values.data(), static_cast<int>(Values.size()), K);
          return K;
        });
        EXPECT_EQ(Own, Named);
        for (bool Partial : {false, true}) {
          const std::string ByNames = Outcome([&] {
            return std::to_string(I->FindKeyVariant(Names, VarArrayOf(Values), Partial));
          });
          const std::string ByValues = Outcome([&] { return std::to_string(I->FindKeyConst("", Values, Partial)); });
          EXPECT_EQ(ByValues, ByNames) << (Partial ? "partial" : "exact");
        }
      }
      I->Close();
    }
}

// Locate without options on the key's leading field alone (the index on
// CUST+DTOS(ODATE) answers it): the first record in index order whose CUST
// is the value, whole; a customer's name cut short is no customer.
TEST(NtxIndex, LocateOnTheLeadingKeyFieldMatchesItsWholeValue) {
  TIndexedTable T("o_cust");
  std::map<std::string, int> FirstOf;
  for (T.Table.First(); !T.Table.Eof(); T.Table.Next())
    FirstOf.emplace(TrimRight(T.Table.FieldByName("CUST")->AsString()), T.Table.RecNo());
  ASSERT_GT(FirstOf.size(), 1u);
  for (const auto& [Cust, RecNo] : FirstOf) {
    T.Table.Last();
    ASSERT_TRUE(T.Table.Locate("CUST", Cust, {})) << Cust;
    EXPECT_EQ(T.Table.RecNo(), RecNo) << Cust;
    const std::string Cut = Cust.substr(0, Cust.size() - 1);
    if (!FirstOf.count(Cut)) {
      EXPECT_FALSE(T.Table.Locate("CUST", Cut, {})) << Cut;
    }
  }
}

// The other engine's conditional, unique and ASCII-folding indexes do not
// answer a search that they cannot answer whole: Locate through each finds
// the record a scan of the table finds, with deleted records hidden.
TEST(NtxIndex, LocateThroughTheOtherEnginesIndexesFindsWhatTheScanFinds) {
  TVxDbfNtx Scan(nullptr);
  Scan.SetDBFFileName(Fixture("people.dbf"));
  Scan.SetOEM(true);
  Scan.SetSetDeleted(true);
  Scan.AccessMode()->SetAccessMode(0x40);
  Scan.Open();
  for (const char* Name : {"p_namefor", "p_cityu", "p_uname"}) {
    SCOPED_TRACE(Name);
    TIndexedTable T(Name);
    T.Ntx->SetActive(false);
    T.Table.SetSetDeleted(true);
    const std::string Field = std::string(Name) == "p_cityu" ? "CITY" : "NAME";
    int Differ = 0;
    for (int RecNo = 1; RecNo <= 2000; RecNo += 7) {
      if (!Scan.AcceptRecordNo(RecNo)) continue;
      Scan.SetRecNo(RecNo);
      const Variant Value(Scan.FieldByName(Field)->AsString());
      for (const TLocateOptions& Options : {TLocateOptions{}, TLocateOptions{loCaseInsensitive}}) {
        Scan.First();
        ASSERT_TRUE(Scan.Locate(Field, Value, Options));
        ASSERT_TRUE(T.Table.Locate(Field, Value, Options)) << VarToStr(Value);
        EXPECT_EQ(T.Table.RecNo(), Scan.RecNo()) << VarToStr(Value);
        Differ += T.Table.RecNo() != RecNo;
      }
    }
    EXPECT_GT(Differ, 0) << "some values are held by an earlier record too";
  }
}

TEST(NtxIndex, ARangeMatchesTheWholeValueOfTheGivenField) {
  TIndexedTable T("o_cust");
  std::map<std::string, int> PerCustomer;
  T.Ntx->SetActive(false);
  for (T.Table.First(); !T.Table.Eof(); T.Table.Next()) ++PerCustomer[T.Table.FieldByName("CUST")->AsString()];
  T.Ntx->SetActive(true);
  int Tested = 0;
  for (const auto& [Cust, Count] : PerCustomer) {
    if (Tested++ > 40) break;
    T.Table.SetRange("CUST", Cust);
    int n = 0;
    for (T.Table.First(); !T.Table.Eof(); T.Table.Next()) {
      EXPECT_EQ(T.Table.FieldByName("CUST")->AsString(), Cust);
      ++n;
    }
    EXPECT_EQ(n, Count) << Cust;
    n = 0;
    for (T.Table.Last(); !T.Table.Bof(); T.Table.Prior()) ++n;
    EXPECT_EQ(n, Count) << Cust;
  }
  T.Table.CancelRange();
  EXPECT_EQ(T.Forward().size(), 3000u);
  EXPECT_THROW(T.Table.SetRange("ODATE", VarFromDateTime(EncodeDate(2020, 1, 1))), Exception);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST(NtxIndex, OnlySignatures6And7Open) {
  testing::TempDir Dir;
  std::string Ntx = Dir.CopyIn(FixturePath("clipper/p_name.ntx"));
  Dir.CopyIn(FixturePath("clipper/people.dbf"));
  Dir.CopyIn(FixturePath("clipper/people.dbt"));
  std::string Bytes = testing::ReadFileBytes(Ntx);
  Bytes[0] = 5;
  testing::WriteFileBytes(Ntx, Bytes);
  try {
    TIndexedTable T(Ntx, Dir.File("people.dbf"));
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "TVxNtxIndex.Open: File \"" + Ntx + "\" is not NTX file");
  }
  Bytes[0] = 7;
  testing::WriteFileBytes(Ntx, Bytes);
  TIndexedTable T(Ntx, Dir.File("people.dbf"));
  EXPECT_EQ(T.Forward(), ReadOrderFile("p_name"));
}

// The key text in a header comes from another program: one whose key is
// longer than any index key, or that asks for a text of gigabytes, is
// refused when the index opens, with an error naming the expression.
TEST(NtxIndex, AKeyNoIndexCanHoldIsRefusedAtOpen) {
  struct Case {
    const char* Key;
    std::string Error;
  } Cases[] = {
      {"NAME+SPACE(400)", "TVxNtxIndex.Open: The key \"NAME+SPACE(400)\" gives 420 characters; an index key holds 1 to 330"},
      {"SPACE(2000000000)", "SPACE: a width of 2000000000 is over 65535 in expression \"SPACE(2000000000)\""},
  };
  for (const Case& C : Cases) {
    testing::TempDir Dir;
    std::string Ntx = Dir.CopyIn(FixturePath("clipper/p_name.ntx"));
    Dir.CopyIn(FixturePath("clipper/people.dbf"));
    Dir.CopyIn(FixturePath("clipper/people.dbt"));
    std::string Bytes = testing::ReadFileBytes(Ntx);
    NtxSetHeaderText(reinterpret_cast<unsigned char*>(Bytes.data()), NtxHdrKeyExpr, NtxExprSize, C.Key);
    testing::WriteFileBytes(Ntx, Bytes);
    try {
      TIndexedTable T(Ntx, Dir.File("people.dbf"));
      ADD_FAILURE() << C.Key;
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message().substr(0, C.Error.size()), C.Error);
    }
  }
}

// Another program takes the index lock on a copy of p_name.ntx, leaves the
// file half written (Break), and repairs it (Repair) a moment later before it
// lets the lock go. A table opened meanwhile must wait for the lock and find
// the index whole.
void ExpectOpeningWaitsForTheLockHolder(const std::function<bool(int Handle)>& Break,
                                        const std::function<bool(int Handle)>& Repair) {
  testing::TempDir Dir;
  std::string Table = Dir.CopyIn(FixturePath("clipper/people.dbf"));
  Dir.CopyIn(FixturePath("clipper/people.dbt"));
  std::string Ntx = Dir.CopyIn(FixturePath("clipper/p_name.ntx"));
  int Ready[2];
  ASSERT_EQ(pipe(Ready), 0);
  pid_t Child = fork();
  if (Child == 0) {
    close(Ready[0]);
    int H = FileOpen(Ntx, fmOpenReadWrite | fmShareDenyNone);
    bool Ok = H >= 0 && LockFile(H, DbfLockBase, 1) && Break(H);
    (void)!write(Ready[1], Ok ? "y" : "n", 1);
    usleep(300000);
    Ok = Ok && Repair(H) && UnlockFile(H, DbfLockBase, 1);
    _exit(Ok ? 0 : 1);
  }
  close(Ready[1]);
  char Ok = 0;
  ASSERT_EQ(read(Ready[0], &Ok, 1), 1);
  close(Ready[0]);
  ASSERT_EQ(Ok, 'y');
  std::vector<uint32_t> Order;
  try {
    TIndexedTable T(Ntx, Table);
    Order = T.Forward();
  } catch (const Exception& E) {
    ADD_FAILURE() << E.what();
  }
  int Status = 0;
  waitpid(Child, &Status, 0);
  EXPECT_EQ(Status, 0);
  EXPECT_EQ(Order, ReadOrderFile("p_name"));
}

// The root page's count is out of range for a moment: the table reads the
// tree only under the lock.
TEST(NtxIndex, OpeningReadsTheTreeUnderTheLock) {
  uint32_t Root = 0;
  unsigned char Count[2];
  ExpectOpeningWaitsForTheLockHolder(
      [&](int H) {
        unsigned char Header[8], Damaged[2] = {0xFF, 0xFF};
        if (FileReadAt(H, 0, Header, 8) != 8) return false;
        Root = NtxGetU32(Header + NtxHdrRoot);
        return FileReadAt(H, Root, Count, 2) == 2 && FileSeek(H, Root, 0) == Root && FileWrite(H, Damaged, 2) == 2;
      },
      [&](int H) { return FileSeek(H, Root, 0) == Root && FileWrite(H, Count, 2) == 2; });
}

// A rebuild empties the file under the lock before it writes the new tree:
// the index reads its header only under the lock, instead of finding no NTX file.
TEST(NtxIndex, OpeningWaitsForARebuildHoldingTheLock) {
  const std::string Sound = testing::ReadFileBytes(FixturePath("clipper/p_name.ntx"));
  const int Size = static_cast<int>(Sound.size());
  ExpectOpeningWaitsForTheLockHolder([](int H) { return FileSeek(H, 0, 0) == 0 && FileTruncate(H); },
                                     [&](int H) { return FileSeek(H, 0, 0) == 0 && FileWrite(H, Sound.data(), Size) == Size; });
}

// An index file damaged anywhere (pages, and the header's first bytes) read
// through its table: opening, both directions, a lookup, a range, moves and
// the check either work or raise the engine's error; nothing crashes.
TEST(NtxIndex, ADamagedIndexReadThroughItsTableNeverCrashes) {
  testing::TempDir Dir;
  std::string Table = Dir.CopyIn(FixturePath("clipper/people.dbf"));
  Dir.CopyIn(FixturePath("clipper/people.dbt"));
  const std::string Sound = testing::ReadFileBytes(Fixture("p_name.ntx"));
  const std::string Ntx = Dir.File("p_name.ntx");
  std::mt19937 Random(1);
  int Refused = 0;
  for (int Round = 0; Round < 300; ++Round) {
    std::string Bytes = Sound;
    for (int Flips = 1 + Random() % 8; Flips > 0; --Flips) {
      size_t At = Random() % 3 == 0 ? Random() % 24 : 1024 + Random() % (Bytes.size() - 1024);
      Bytes[At] = static_cast<char>(Random());
    }
    testing::WriteFileBytes(Ntx, Bytes);
    try {
      TIndexedTable T(Ntx, Table);
      T.Table.SetSetDeleted(true);
      int n = 0;
      for (T.Table.First(); !T.Table.Eof() && n < 5000; T.Table.Next()) ++n;
      for (T.Table.Last(); !T.Table.Bof() && n < 10000; T.Table.Prior()) ++n;
      T.Table.FindKey({Variant("K")});
      T.Table.SetRange("NAME", Variant("N"));
      for (T.Table.First(); !T.Table.Eof() && n < 15000; T.Table.Next()) ++n;
      T.Table.CancelRange();
      T.Table.SetRecNo(17);
      T.Table.MoveBy(-3);
      T.Ntx->Check();
    } catch (const Exception&) {
      ++Refused;
    }
  }
  EXPECT_GT(Refused, 0) << "the damage was seen";
}

// The key of record RecNo in the damaged-index test: K001 .. K090, in no
// order of the records.
std::string KeyOfRecord(int RecNo) {
  char Key[8];
  std::snprintf(Key, sizeof Key, "K%03d", RecNo * 37 % 91);
  return Key;
}

// Builds the index t.ntx of table t.dbf, both made in Dir, over the table's
// one field NAME (C, Width) holding Names in record order; the index
// file's bytes.
std::string BuildNameIndex(const testing::TempDir& Dir, const std::vector<std::string>& Names, int Width) {
  const std::string Table = Dir.File("t.dbf"), Ntx = Dir.File("t.ntx");
  std::vector<testing::TRow> Rows;
  for (const std::string& Name : Names) Rows.push_back({{Name}});
  testing::MakeDbf(Table, {{"NAME", 'C', Width}}, Rows);
  TVxDbfNtx T(nullptr);
  T.SetDBFFileName(Table);
  T.AccessMode()->SetAccessMode(0x12);
  T.Open();
  auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
  I->SetNTXFileName(Ntx);
  I->SetKeyExpresion("NAME");
  I->CreateIndex(false);
  T.Close();
  return testing::ReadFileBytes(Ntx);
}

// Body raises the engine's error for a damaged index; Walk names it.
void ExpectDamaged(const char* Walk, const std::function<void()>& Body) {
  try {
    Body();
    ADD_FAILURE() << Walk << " raised nothing";
  } catch (const Exception& E) {
    EXPECT_NE(E.Message().find("is damaged"), std::string::npos) << Walk << ": " << E.Message();
  }
}

// A damage done to a sound index of 90 records, whose key (NAME, 100
// characters: eight entries a page) makes a tree of three levels:
//   root  [A] K045 [B]
//   B     [L1] K054 [L2] K063 [L3] K072 [L4] K081 [L5] K086 [L6]
struct TDamageCase {
  const char* What;
  bool EqualKeys;  // every record has the same NAME
  std::function<void(unsigned char* File, const TNtxLayout& L, uint32_t Root, uint32_t B)> Damage;
};

// Every walk through the damaged index (the table's, in blocks of three
// records, both ways; the tree's own steps; an ordered read of it all)
// raises "is damaged", and the seek of each record's key finds that record
// or raises: none ends early, none hangs, none misses in silence.
TEST(NtxIndex, AWalkOrSeekThatMeetsDamageRaises) {
  const TDamageCase Cases[] = {
      {"a separator key zeroed", false,
       [](unsigned char* F, const TNtxLayout& L, uint32_t, uint32_t B) {
         std::memset(TNtxPage(F + B, L).Item(1) + 8, 0, 100);
       }},
      {"a loop of pages off the leftmost path", false,
       [](unsigned char* F, const TNtxLayout& L, uint32_t Root, uint32_t B) { TNtxPage(F + B, L).SetChild(2, Root); }},
      {"a loop of pages among equal keys", true,
       [](unsigned char* F, const TNtxLayout& L, uint32_t Root, uint32_t B) { TNtxPage(F + B, L).SetChild(2, Root); }},
  };
  for (const TDamageCase& C : Cases) {
    SCOPED_TRACE(C.What);
    testing::TempDir Dir;
    const std::string Table = Dir.File("t.dbf"), Ntx = Dir.File("t.ntx");
    std::vector<std::string> Names;
    for (int r = 1; r <= 90; ++r) Names.push_back(C.EqualKeys ? std::string("K") : KeyOfRecord(r));
    std::string Bytes = BuildNameIndex(Dir, Names, 100);
    auto* F = reinterpret_cast<unsigned char*>(Bytes.data());
    const TNtxLayout L = NtxLayoutForKeySize(100);
    const uint32_t Root = NtxGetU32(F + NtxHdrRoot), B = TNtxPage(F + Root, L).Child(1);
    ASSERT_EQ(TNtxPage(F + B, L).Count(), 5) << "the tree has the shape the damage expects";
    C.Damage(F, L, Root, B);
    testing::WriteFileBytes(Ntx, Bytes);

    testing::TNtxTestFile Tree(Bytes, 0);
    ExpectDamaged("the steps forward", [&] { Tree.WalkForward(1000); });
    ExpectDamaged("the steps backward", [&] { Tree.WalkBackward(1000); });
    ExpectDamaged("the ordered read", [&] { Tree.Tree().ReadFirst(1000, [](const char*, uint32_t) {}); });
    for (unsigned Mode : {0x40u, 0x10u}) {
      SCOPED_TRACE(Mode);
      TVxDbfNtx T(nullptr);
      T.SetDBFFileName(Table);
      T.AccessMode()->SetAccessMode(Mode);
      T.SetBufferSize(3 * 101);
      auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
      I->SetNTXFileName(Ntx);
      I->SetActive(true);
      T.Open();
      ExpectDamaged("the table forward", [&] {
        for (int n = 0; !T.Eof() && n < 1000; ++n) T.Next();
      });
      ExpectDamaged("the table backward", [&] {
        T.Last();
        for (int n = 0; !T.Bof() && n < 1000; ++n) T.Prior();
      });
      if (C.EqualKeys) continue;
      for (int r = 1; r <= 90; ++r) try {
          EXPECT_EQ(I->SeekKey(KeyOfRecord(r), true, false, 0), r);
        } catch (const Exception& E) {
          EXPECT_NE(E.Message().find("is damaged"), std::string::npos) << E.Message();
        }
    }
  }
}

// The same entry twice in a page, and record 1 named a third time: the
// steps and the table's blocks, which go on from where the last one stood,
// meet the entry they gave again and raise.
TEST(NtxIndex, AWalkThatMeetsItsEntriesAgainRaises) {
  testing::TempDir Dir;
  std::string Bytes = BuildNameIndex(Dir, {"A", "B", "C"}, 10);
  auto* F = reinterpret_cast<unsigned char*>(Bytes.data());
  const TNtxLayout L = NtxLayoutForKeySize(10);
  TNtxPage Root(F + NtxGetU32(F + NtxHdrRoot), L);
  Root.SetKeyAndRecNo(1, Root.Item(0));
  NtxSetU32(Root.Item(2) + 4, 1);
  testing::WriteFileBytes(Dir.File("t.ntx"), Bytes);
  testing::TNtxTestFile Tree(Bytes, 0);
  ExpectDamaged("the steps", [&] { Tree.WalkForward(1000); });
  TVxDbfNtx T(nullptr);
  T.SetDBFFileName(Dir.File("t.dbf"));
  T.AccessMode()->SetAccessMode(0x40);
  auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
  I->SetNTXFileName(Dir.File("t.ntx"));
  I->SetActive(true);
  ExpectDamaged("the table's walk", [&] {
    T.Open();
    for (int n = 0; !T.Eof() && n < 1000; ++n) T.Next();
  });
}

// Opened ShareExclusive or ShareDenyWrite, the index is written by nobody
// else: a seek reads its header no more (nor locks it). A DOS program that
// writes the header anyway (here: a root beyond the end of the file) is not
// seen then; a table opened ShareDenyNone reads the header before each seek
// and refuses the damaged root.
TEST(NtxIndex, OnlyASharedTableReadsTheIndexHeaderBeforeEachSeek) {
  for (unsigned Mode : {0x10u, 0x20u, 0x40u}) {
    SCOPED_TRACE(Mode);
    testing::TempDir Dir;
    std::string Table = Dir.CopyIn(FixturePath("clipper/people.dbf"));
    Dir.CopyIn(FixturePath("clipper/people.dbt"));
    std::string Ntx = Dir.CopyIn(FixturePath("clipper/p_name.ntx"));
    TVxDbfNtx T(nullptr);
    T.SetDBFFileName(Table);
    T.SetOEM(true);
    T.AccessMode()->SetAccessMode(Mode);
    auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
    I->SetNTXFileName(Ntx);
    T.Open();
    T.SetRecNo(7);
    const std::string Key = I->EvaluateKey();
    const int Found = I->SeekKey(Key, false, false, 0);
    ASSERT_GT(Found, 0);
    // Behind the table's back, past its share mode, as a DOS program writes.
    int H = open(Ntx.c_str(), O_WRONLY);
    ASSERT_GE(H, 0);
    unsigned char Root[4];
    NtxSetU32(Root, 0x7FFFFC00);
    ASSERT_EQ(pwrite(H, Root, 4, NtxHdrRoot), 4);
    close(H);
    if (Mode == 0x40) {
      EXPECT_THROW(I->SeekKey(Key, false, false, 0), Exception);
    } else {
      EXPECT_EQ(I->SeekKey(Key, false, false, 0), Found);
    }
  }
}

// A table opened read-only with ShareExclusive (the default access mode) or
// ShareDenyWrite reads through its index and closes without writing to it.
TEST(NtxIndex, AReadOnlyExclusiveTableLeavesItsIndexAsItWas) {
  testing::TempDir Dir;
  std::string Table = Dir.CopyIn(FixturePath("clipper/people.dbf"));
  Dir.CopyIn(FixturePath("clipper/people.dbt"));
  std::string Ntx = Dir.CopyIn(FixturePath("clipper/p_name.ntx"));
  const std::string Before = testing::ReadFileBytes(Ntx);
  for (unsigned Mode : {0x10u, 0x20u}) {
    SCOPED_TRACE(Mode);
    TVxDbfNtx T(nullptr);
    T.SetDBFFileName(Table);
    T.AccessMode()->SetAccessMode(Mode);
    auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
    I->SetNTXFileName(Ntx);
    I->SetActive(true);
    T.Open();
    std::vector<uint32_t> Order;
    for (T.First(); !T.Eof(); T.Next()) Order.push_back(static_cast<uint32_t>(T.RecNo()));
    EXPECT_EQ(Order, ReadOrderFile("p_name"));
    EXPECT_NO_THROW(T.Close());
    EXPECT_EQ(testing::ReadFileBytes(Ntx), Before);
  }
}

// A table opened exclusively keeps its indexes in one update: the pages and
// the change counter reach the file when it closes.
TEST(NtxIndex, AnExclusiveTableWritesItsIndexesAtClose) {
  testing::TempDir Dir;
  std::string Table = Dir.CopyIn(FixturePath("clipper/people.dbf"));
  Dir.CopyIn(FixturePath("clipper/people.dbt"));
  std::string Ntx = Dir.CopyIn(FixturePath("clipper/p_name.ntx"));
  const std::string Before = testing::ReadFileBytes(Ntx);
  {
    TVxDbfNtx T(nullptr);
    T.SetDBFFileName(Table);
    T.SetOEM(true);
    T.AccessMode()->SetAccessMode(0x12);
    static_cast<TVxNtxIndex*>(T.Indexes()->Add())->SetNTXFileName(Ntx);
    T.Open();
    for (int i = 0; i < 100; ++i) {
      T.Append();
      T.FieldByName("NAME")->SetAsString("\xDAJ " + std::to_string(i));
      T.Post();
    }
    EXPECT_EQ(testing::ReadFileBytes(Ntx), Before) << "nothing reaches the file before the close";
  }
  const std::string After = testing::ReadFileBytes(Ntx);
  EXPECT_EQ(NtxGetU16(reinterpret_cast<const unsigned char*>(After.data()) + NtxHdrCounter),
            NtxGetU16(reinterpret_cast<const unsigned char*>(Before.data()) + NtxHdrCounter) + 1);
  TIndexedTable T(Ntx, Table);
  EXPECT_EQ(T.Forward().size(), 2100u);
  EXPECT_TRUE(T.Ntx->Check().Ok());
}

// A key of date arithmetic is the DOS programs' key: a blank date plus a
// day is a day without a year, which DTOS writes as 00000000, so their
// seek of that key finds the record, and so does a search for a blank date.
TEST(NtxIndex, AKeyOfABlankDatePlusADayIsADayWithoutAYear) {
  testing::TempDir Dir;
  const std::string Table = Dir.File("born.dbf");
  testing::MakeDbf(Table, {{"BORN", 'D', 8}}, {{{"20040315"}}, {{""}}});
  TVxDbfNtx T(nullptr);
  T.SetDBFFileName(Table);
  T.AccessMode()->SetAccessMode(0x12);
  T.Open();
  auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
  I->SetNTXFileName(Dir.File("born.ntx"));
  I->SetKeyExpresion("DTOS(BORN+1)");
  I->CreateIndex(false);
  EXPECT_EQ(I->SeekKey("00000000", false, false, 0), 2);
  EXPECT_EQ(I->SeekKey("20040316", false, false, 0), 1);
  I->SetActive(true);
  EXPECT_TRUE(T.FindKey({Null()}));
  EXPECT_EQ(T.RecNo(), 2);
  EXPECT_TRUE(I->Check().Ok());
}

// An index of its own built on Key over Table, then the table opened
// shared with that index active, as the programs read beside the DOS ones.
struct TSharedKeyedTable {
  TSharedKeyedTable(const std::string& Table, const std::string& NtxFile, const char* Key) : T(nullptr) {
    testing::TKeyedTable Build(Table, NtxFile, Key, true);
    Build.T.Close();
    T.SetDBFFileName(Table);
    T.SetOEM(true);
    T.AccessMode()->SetAccessMode(0x42);
    Index = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
    Index->SetNTXFileName(NtxFile);
    Index->SetActive(true);
    T.Open();
  }
  TVxDbfNtx T;
  TVxNtxIndex* Index;
};

// Fewer values than key fields, and a partial Locate, search the keys that
// begin with the given fields' part of the key: the number that a key
// goes on with is not made of a missing value (it would be 0, and only
// the records holding 0 would be found). Every record's city, and its
// first letters, find a record of that city through either key.
TEST(NtxIndex, AValueForTheFirstOfAKeysFieldsFindsItsRecordsWhateverNumberFollows) {
  testing::TempDir Dir;
  const std::string Table = Dir.File("c.dbf");
  testing::MakeDbf(Table, {{"CITY", 'C', 6}, {"AMOUNT", 'N', 8, 2}, {"QTY", 'N', 3}},
                   {{{"BUDA", "12.50", "3"}}, {{"P\x82" "CS", "-4.00", "0"}}, {{"BUDA", "0.00", "-7"}},
                    {{"", "1.00", "2"}}, {{"ABA", "", ""}}});
  for (const char* Key : {"CITY+STR(AMOUNT,8,2)", "CITY+STR(QTY,5)"}) {
    SCOPED_TRACE(Key);
    TSharedKeyedTable K(Table, Dir.File("c.ntx"), Key);
    for (int RecNo = 1; RecNo <= 5; ++RecNo) {
      K.T.SetRecNo(RecNo);
      const std::string City = K.T.FieldByName("CITY")->AsString();
      SCOPED_TRACE(City);
      ASSERT_TRUE(K.T.FindKey({Variant(City)}));
      EXPECT_EQ(K.T.FieldByName("CITY")->AsString(), City);
      const std::string First = City.substr(0, 2);
      K.T.Last();
      ASSERT_TRUE(K.T.Locate("CITY", Variant(First), {loPartialKey}));
      EXPECT_EQ(K.T.FieldByName("CITY")->AsString().substr(0, First.size()), First);
      // The range of the city holds its records and no other.
      K.T.SetRange("CITY", Variant(City));
      int InRange = 0;
      for (K.T.First(); !K.T.Eof(); K.T.Next(), ++InRange) EXPECT_EQ(K.T.FieldByName("CITY")->AsString(), City);
      EXPECT_EQ(InRange, TrimRight(City) == "BUDA" ? 2 : 1);
      K.T.CancelRange();
    }
    EXPECT_FALSE(K.T.FindKey({Variant("BUDAX")}));
  }
}

// A number sought through an integer field of any width is written as the
// DOS programs write its key: a fraction rounds half away from zero by their
// digit rule, a text is the number it reads as (through a field with
// decimals too), and a text that is no number is refused, never sought as 0.
TEST(NtxIndex, ANumberSoughtThroughAnIntegerFieldIsRoundedAsTheDosProgramsWriteIt) {
  testing::TempDir Dir;
  const std::string Table = Dir.File("n.dbf");
  testing::MakeDbf(Table, {{"N5", 'N', 5}, {"N12", 'N', 12}, {"N20", 'N', 20}, {"N82", 'N', 8, 2}},
                   {{{"0", "0", "0", "0.00"}}, {{"2", "2", "2", "4.35"}}, {{"3", "3", "3", "3.00"}},
                    {{"7", "7", "7", "7.00"}}, {{"-1", "-1", "-1", "-1.00"}}});
  struct Case {
    Variant Value;
    int RecNo;  // the record found (holding the rounded number), 0 none
  };
  const std::vector<Case> Integers = {
      {Variant(2.5), 3},     {Variant(2.4), 2},      {Variant(1.5), 2},    {Variant(7.25), 4},
      {Variant(-0.5), 5},    {Variant(-0.4), 1},     {Variant(0.4), 1},    {Variant(6.5), 4},
      {Variant(9.5), 0},     {Variant("7.25"), 4},   {Variant(" 2.5"), 3}, {Variant("-0.5"), 5},
      {Variant("7"), 4},     {Variant(int64_t{3}), 3}};
  const std::vector<Case> Decimals = {{Variant("4.35"), 2}, {Variant(" 4.350"), 2}, {Variant(4.35), 2},
                                      {Variant("2.5"), 0}};
  for (const auto& [Field, Cases] :
       {std::pair{"N5", &Integers}, std::pair{"N12", &Integers}, std::pair{"N20", &Integers},
        std::pair{"N82", &Decimals}}) {
    SCOPED_TRACE(Field);
    TSharedKeyedTable K(Table, Dir.File("n.ntx"), Field);
    for (const Case& C : *Cases) {
      SCOPED_TRACE(VarToStr(C.Value));
      K.T.SetRecNo(1);
      EXPECT_EQ(K.T.FindKey({C.Value}), C.RecNo > 0);
      EXPECT_EQ(K.T.RecNo(), std::max(C.RecNo, 1));
      EXPECT_EQ(K.T.Locate(Field, C.Value, {}), C.RecNo > 0);
    }
    for (const char* Text : {"abc", "7x", ""}) {
      SCOPED_TRACE(Text);
      try {
        K.T.FindKey({Variant(Text)});
        ADD_FAILURE() << "sought";
      } catch (const EDatabaseError& E) {
        EXPECT_NE(E.Message().find("Field '" + std::string(Field) + "': '" + Text + "' is not a number"),
                  std::string::npos)
            << E.Message();
      }
    }
  }
  // Without an index the table's records are read, and they answer alike.
  TVxDbfNtx Plain(nullptr);
  Plain.SetDBFFileName(Table);
  Plain.Open();
  for (const auto& [Field, Cases] :
       {std::pair{"N5", &Integers}, std::pair{"N12", &Integers}, std::pair{"N20", &Integers},
        std::pair{"N82", &Decimals}}) {
    for (const Case& C : *Cases) {
      SCOPED_TRACE(std::string(Field) + " " + VarToStr(C.Value));
      Plain.First();
      EXPECT_EQ(Plain.Locate(Field, C.Value, {}), C.RecNo > 0);
      EXPECT_EQ(Plain.RecNo(), std::max(C.RecNo, 1));
    }
    for (const char* Text : {"abc", "7x"}) {
      SCOPED_TRACE(std::string(Field) + " " + Text);
      try {
        Plain.Locate(Field, Variant(Text), {});
        ADD_FAILURE() << "sought";
      } catch (const EDatabaseError& E) {
        EXPECT_NE(E.Message().find("'" + std::string(Text) + "' is not a number"), std::string::npos) << E.Message();
      }
    }
  }
}

// A number too wide for an index's key, on every width and decimals of an
// N field, is written as the DOS programs write it (asterisks) and found
// nowhere: FindKey, a Locate through the index or the table, and a text key
// that writes the number (STR) answer False, and never raise; a number the
// key holds is found, as an integer or as a real.
TEST(NtxIndex, ANumberTooWideForTheKeyIsFoundNowhereOnEveryWidth) {
  testing::TempDir Dir;
  const std::string Table = Dir.File("w.dbf");
  // The numbers stored, each in every field whose width holds its text.
  const std::vector<int64_t> Stored = {100000000,   2147483648, -2147483649, 10000000000, INT64_MAX,
                                       INT64_MIN};
  struct TShape {
    std::string Name;
    int Width, Decimals;
  };
  std::vector<TShape> Shapes;
  for (int Width = 1; Width <= 20; ++Width)
    for (int Decimals = 0; Decimals <= 4 && (Decimals == 0 || Decimals + 2 <= Width); ++Decimals)
      Shapes.push_back({std::string(1, 'N').append(std::to_string(Width)).append("_").append(std::to_string(Decimals)),
                        Width, Decimals});
  auto Text = [](int64_t Number, const TShape& S) {
    return std::to_string(Number) + (S.Decimals > 0 ? "." + std::string(static_cast<size_t>(S.Decimals), '0') : "");
  };
  auto Holds = [&](int64_t Number, const TShape& S) { return static_cast<int>(Text(Number, S).size()) <= S.Width; };
  std::vector<testing::TFieldSpec> Fields;
  for (const TShape& S : Shapes) Fields.push_back({S.Name.c_str(), 'N', S.Width, S.Decimals});
  std::vector<testing::TRow> Rows;
  for (const int64_t Number : Stored) {
    testing::TRow Row;
    for (const TShape& S : Shapes) Row.Values.push_back(Holds(Number, S) ? Text(Number, S) : "");
    Rows.push_back(Row);
  }
  testing::MakeDbf(Table, Fields, Rows);
  constexpr double Inf = std::numeric_limits<double>::infinity();
  const struct {
    Variant Value;
    int64_t Number;  // the number stored that it is, if any
    bool Finite;
  } Sought[] = {{Variant(int64_t{100000000}), 100000000, true},
                {Variant(int64_t{2147483648}), 2147483648, true},
                {Variant(2147483648.0), 2147483648, true},
                {Variant(int64_t{-2147483649}), -2147483649, true},
                {Variant(-2147483649.0), -2147483649, true},
                {Variant(int64_t{10000000000}), 10000000000, true},
                {Variant(1e10), 10000000000, true},
                {Variant(int64_t{INT64_MAX}), INT64_MAX, true},
                {Variant(int64_t{INT64_MIN}), INT64_MIN, true},
                {Variant(1e300), 0, false},
                {Variant(-1e300), 0, false},
                {Variant(Inf), 0, false},
                {Variant(-Inf), 0, false},
                {Variant(std::numeric_limits<double>::quiet_NaN()), 0, false}};
  for (const TShape& S : Shapes) {
    SCOPED_TRACE(S.Name);
    const std::string Str = "STR(" + S.Name + ", " + std::to_string(S.Width) + ", " + std::to_string(S.Decimals) + ")";
    for (const std::string& Key : {S.Name, Str}) {
      SCOPED_TRACE(Key);
      TSharedKeyedTable K(Table, Dir.File("w.ntx"), Key.c_str());
      TVxDbfExprParser Evaluator(&K.T, poExtSyntax, TFilterOptions(), "", "");
      Evaluator.SetKeyMode(true);
      Evaluator.SetKeyExpr(Key, TFilterOptions(), "", poExtSyntax);
      for (const auto& [Value, Number, Finite] : Sought) {
        SCOPED_TRACE(VarToStr(Value));
        const bool Found = Finite && Holds(Number, S);
        try {
          std::string Written;
          Evaluator.KeyStringFromKeyValues(&Value, 1, Written);
          if (!Found) {
            EXPECT_EQ(Written, std::string(static_cast<size_t>(S.Width), '*'));
          }
          K.T.SetRecNo(1);
          EXPECT_EQ(K.T.FindKey({Value}), Found);
          if (Key == S.Name) {
            EXPECT_EQ(K.T.Locate(S.Name, Value, {}), Found);
          }
        } catch (const Exception& E) {
          ADD_FAILURE() << E.Message();
        }
      }
    }
  }
  // Without an index, the table's records are read.
  TVxDbfNtx Plain(nullptr);
  Plain.SetDBFFileName(Table);
  Plain.Open();
  for (const TShape& S : Shapes)
    for (const auto& [Value, Number, Finite] : Sought) {
      SCOPED_TRACE(S.Name + " " + VarToStr(Value));
      try {
        EXPECT_EQ(Plain.Locate(S.Name, Value, {}), Finite && Holds(Number, S));
      } catch (const Exception& E) {
        ADD_FAILURE() << E.Message();
      }
    }
}

// A date or logical index seeks a date or a logical, or what reads as one;
// a value that is neither (NaN, an infinity, a number past the days a date
// holds, a text that reads as no date or logical) cannot be sought through
// it, nor can a value of the other kind (a logical as a date, a date as a
// logical), nor a date past the days a date holds through a number or text
// index: FindKey, SetRange and Locate, through the index or through the
// table's records, refuse it in the engine's words, as a number index
// refuses a text that is no number. A logical's texts are True and False.
TEST(NtxIndex, AValueOfAnotherKindOrNoneIsRefusedInTheEnginesWords) {
  testing::TempDir Dir;
  const std::string Table = Dir.File("d.dbf");
  testing::MakeDbf(Table, {{"BORN", 'D', 8}, {"OK", 'L', 1}, {"QTY", 'N', 5}, {"NAME", 'C', 12}},
                   {{{"20040315", "T", "7", "KOVACS"}}, {{"18991230", "F", "0", "ABEL"}}});
  constexpr double Inf = std::numeric_limits<double>::infinity();
  const Variant NaN(std::numeric_limits<double>::quiet_NaN());
  struct Case {
    const char* Field;
    Variant Value;
    int RecNo;            // the record found, 0 none
    const char* Refusal;  // the start of the message of a value refused
  };
  const Case Cases[] = {
      {"BORN", NaN, 0, "Field 'BORN': NAN is not a date"},
      {"BORN", Variant(Inf), 0, "Field 'BORN': INF is not a date"},
      {"BORN", Variant(-Inf), 0, "Field 'BORN': -INF is not a date"},
      {"BORN", Variant(1e300), 0, "Field 'BORN': 1E300 is not a date"},
      {"BORN", VarFromDateTime(Inf), 0, "Field 'BORN': INF is not a date"},
      {"BORN", Variant("abc"), 0, "Field 'BORN': 'abc' is not a date"},
      {"BORN", Variant("True"), 0, "Field 'BORN': 'True' is not a date"},
      {"BORN", Variant(true), 0, "Field 'BORN': True is not a date"},
      {"BORN", Variant(false), 0, "Field 'BORN': False is not a date"},
      {"BORN", VarFromDateTime(EncodeDate(1899, 12, 30)), 2, nullptr},
      {"BORN", Variant(38061.0), 1, nullptr},  // 2004-03-15
      {"BORN", Variant(38062.0), 0, nullptr},
      {"OK", NaN, 0, "Field 'OK': NAN is not a logical value"},
      {"OK", Variant(Inf), 0, "Field 'OK': INF is not a logical value"},
      {"OK", Variant(-Inf), 0, "Field 'OK': -INF is not a logical value"},
      {"OK", Variant("abc"), 0, "Field 'OK': 'abc' is not a logical value"},
      {"OK", Variant("T"), 0, "Field 'OK': 'T' is not a logical value"},
      {"OK", Variant("20240229"), 0, "Field 'OK': '20240229' is not a logical value"},
      {"OK", Variant("1e400"), 0, "Field 'OK': '1e400' is not a logical value"},
      {"OK", Variant("0"), 0, "Field 'OK': '0' is not a logical value"},
      {"OK", VarFromDateTime(EncodeDate(2024, 2, 29)), 0, "Field 'OK': 2024.02.29. is not a logical value"},
      {"OK", VarFromDateTime(1e300), 0, "Field 'OK': 1E300 is not a logical value"},
      {"OK", Variant(false), 2, nullptr},
      {"OK", Variant(" true "), 1, nullptr},
      {"OK", Variant(1e300), 1, nullptr},
      {"QTY", VarFromDateTime(1e300), 0, "Field 'QTY': the date 1E300 cannot be sought"},
      {"QTY", VarFromDateTime(-Inf), 0, "Field 'QTY': the date -INF cannot be sought"},
      {"QTY", VarFromDateTime(EncodeDate(2024, 2, 29)), 0, "Field 'QTY': 2024.02.29. is not a number"},
      {"QTY", VarFromDateTime(0), 0, "Field 'QTY': 1899.12.30. is not a number"},
      {"QTY", Variant(7), 1, nullptr},
      {"NAME", VarFromDateTime(1e300), 0, "Field 'NAME': the date 1E300 cannot be sought"},
      {"NAME", VarFromDateTime(EncodeDate(2024, 2, 29)), 0, "Field 'NAME': 2024.02.29. is not a text"},
      {"NAME", Variant("ABEL"), 2, nullptr},
  };
  // Each road answers whether it found the record, or raises.
  auto Check = [](const Case& C, const char* Road, const std::function<bool()>& Seek) {
    SCOPED_TRACE(Road);
    try {
      const bool Found = Seek();
      EXPECT_EQ(C.Refusal, nullptr) << "sought";
      EXPECT_EQ(Found, C.RecNo > 0);
    } catch (const Exception& E) {
      ASSERT_NE(C.Refusal, nullptr) << E.Message();
      EXPECT_NE(dynamic_cast<const EDatabaseError*>(&E), nullptr) << E.Message();
      EXPECT_EQ(E.Message().rfind(C.Refusal, 0), 0u) << E.Message();
    }
  };
  const struct {
    const char* Key;
    const char* Field;
  } Keys[] = {{"BORN", "BORN"}, {"DTOS(BORN)", "BORN"}, {"OK", "OK"}, {"QTY", "QTY"}, {"NAME", "NAME"}};
  for (const auto& [Key, Field] : Keys) {
    SCOPED_TRACE(Key);
    TSharedKeyedTable K(Table, Dir.File("d.ntx"), Key);
    TVxDbfNtx Plain(nullptr);
    Plain.SetDBFFileName(Table);
    Plain.AccessMode()->SetAccessMode(0x42);
    Plain.Open();
    for (const Case& C : Cases) {
      if (std::string(C.Field) != Field) continue;
      SCOPED_TRACE("case " + std::to_string(&C - Cases));
      Check(C, "FindKey", [&] { return K.T.FindKey({C.Value}) && K.T.RecNo() == C.RecNo; });
      Check(C, "SetRange", [&] {
        K.T.SetRange(C.Field, C.Value);
        K.T.First();
        const bool Found = !K.T.Eof() && K.T.RecNo() == C.RecNo;
        K.T.CancelRange();
        return Found;
      });
      Check(C, "Locate", [&] { return K.T.Locate(C.Field, C.Value, {}) && K.T.RecNo() == C.RecNo; });
      Check(C, "Locate of a part", [&] { return K.T.Locate(C.Field, C.Value, {loPartialKey}); });
      Check(C, "Locate by the records",
            [&] { return Plain.Locate(C.Field, C.Value, {}) && Plain.RecNo() == C.RecNo; });
    }
  }
}

// Keys whose text is shorter than the key size on some records are stored
// padded with blanks: the cursor put on such a record steps on to its
// neighbours in the index, and the record's own key, or its values, find
// it. The table is read shared, beside the DOS programs.
TEST(NtxIndex, KeysShorterThanTheKeySizeAreSoughtAndSteppedAsStored) {
  testing::TempDir Dir;
  const std::string Table = Dir.File("s.dbf");
  testing::MakeDbf(Table,
                   {{"NAME", 'C', 8}, {"CITY", 'C', 4}, {"ACTIVE", 'L', 1}, {"QTY", 'N', 3}, {"AMOUNT", 'N', 7, 2}},
                   {{{"KOVACS", "PECS", "T", "12", "3.50"}}, {{"ABEL", "BUDA", "F", "7", "-2.00"}},
                    {{"NAGY", "EGER", "T", "-3", "10.25"}}, {{"BUDAI", "ABA", "F", "0", "0.00"}},
                    {{"PETERFI", "", "T", "5", "1.00"}}, {{"SZABO", "PECS", "F", "", "7.75"}}});
  const struct {
    const char* Key;
    std::vector<std::string> Fields;  // in the order of the key's text
  } Cases[] = {{"IIF(ACTIVE, CITY, NAME)", {"ACTIVE", "CITY", "NAME"}},
               {"SUBSTR(NAME, 1, IIF(ACTIVE, 3, 8))", {"NAME", "ACTIVE"}},
               {"STR(IIF(ACTIVE, QTY, AMOUNT))", {"ACTIVE", "QTY", "AMOUNT"}}};
  for (const auto& [Key, Fields] : Cases) {
    SCOPED_TRACE(Key);
    TSharedKeyedTable K(Table, Dir.File("s.ntx"), Key);
    std::vector<int> Order;
    for (K.T.First(); !K.T.Eof(); K.T.Next()) Order.push_back(K.T.RecNo());
    ASSERT_EQ(Order.size(), 6u);
    for (size_t i = 0; i < Order.size(); ++i) {
      SCOPED_TRACE(Order[i]);
      K.T.SetRecNo(Order[i]);
      K.T.Next();
      if (i + 1 < Order.size()) EXPECT_EQ(K.T.RecNo(), Order[i + 1]);
      else EXPECT_TRUE(K.T.Eof());
      K.T.SetRecNo(Order[i]);
      K.T.Prior();
      if (i > 0) EXPECT_EQ(K.T.RecNo(), Order[i - 1]);
      else EXPECT_TRUE(K.T.Bof());
      K.T.SetRecNo(Order[i]);
      const std::string Own = K.Index->EvaluateKey();
      EXPECT_EQ(K.Index->SeekKey(Own, false, false, 0), Order[i]) << "[" << Own << "]";
      std::vector<Variant> Values;
      for (const std::string& Name : Fields) Values.push_back(K.T.FieldByName(Name)->Value());
      K.T.First();
      ASSERT_TRUE(K.T.FindKey(Values));
      EXPECT_EQ(K.T.RecNo(), Order[i]);
      // The cursor stands on the entry found, as stored: the index steps
      // on from it.
      EXPECT_EQ(K.Index->Next() == srOK ? K.Index->GetRecNo() : 0, i + 1 < Order.size() ? Order[i + 1] : 0);
    }
  }
  // A key given by the program's own handler, without the blanks stored
  // after it: the cursor holds it as stored, and steps on from it.
  TSharedKeyedTable K(Table, Dir.File("s.ntx"), "NAME");
  K.Index->OnEvaluteKey = [&K](TObject*, std::string& Key) { Key = TrimRight(K.T.FieldByName("NAME")->AsString()); };
  std::vector<int> Order;
  for (K.T.First(); !K.T.Eof(); K.T.Next()) Order.push_back(K.T.RecNo());
  for (size_t i = 0; i + 1 < Order.size(); ++i) {
    K.T.SetRecNo(Order[i]);
    K.T.Next();
    EXPECT_EQ(K.T.RecNo(), Order[i + 1]);
  }
}

// A seek that moves the table leaves the index's cursor on the entry it
// found, its key as stored: the record's key is computed once, from the
// record as the move reads it, to see that the entry is still the
// record's (the program's key handler counts the evaluations), GetKey
// gives the stored key's text, and the index steps on from that very entry
// among equal keys (the first of them the seek accepted). A seek made
// meanwhile, before the table moves, does not mislead the move. The table
// is OEM, read shared; record 1 is deleted.
// Index order: KISS 2, NAGY 1 3 5, ZOLD 6, ÁBEL 4 7.
TEST(NtxIndex, ASeekThatMovesTheTableLeavesTheCursorOnTheEntryFound) {
  testing::TempDir Dir;
  const std::string Table = Dir.File("f.dbf");
  testing::MakeDbf(Table, {{"NAME", 'C', 8}, {"QTY", 'N', 3}},
                   {{{"NAGY", "0"}, true}, {{"KISS", "1"}}, {{"NAGY", "2"}}, {{"\xB5" "BEL", "3"}}, {{"NAGY", "4"}},
                    {{"ZOLD", "5"}}, {{"\xB5" "BEL", "6"}}});
  enum TWay { FindKey, SeekAndGo, Locate, SetActive };
  const struct {
    bool Unique;
    const char* For;
    bool SetDeleted;
    const char* Sought;
    bool SeekMeanwhile;  // the index seeks KISS as the table is about to move
    int Found, IndexNext, IndexPrior, TableNext, TablePrior;  // 0: none
  } Cases[] = {
      {false, "", false, "NAGY", false, 1, 3, 2, 3, 2},
      {false, "", true, "NAGY", false, 3, 5, 1, 5, 2},
      {false, "", false, "ÁBEL", false, 4, 7, 6, 7, 6},
      {false, "", false, "NAGY", true, 1, 3, 2, 3, 2},
      {true, "", false, "NAGY", false, 1, 6, 2, 6, 2},
      {true, "", false, "ÁBEL", false, 4, 0, 6, 0, 6},
      {false, "QTY > 0", false, "NAGY", false, 3, 5, 2, 5, 2},
  };
  for (const auto& C : Cases) {
    {
      testing::TKeyedTable Build(Table, Dir.File("f.ntx"), "NAME", true);
      Build.Index->SetUnique(C.Unique);
      Build.Index->SetForExpresion(C.For);
      Build.Index->CreateIndex(false);
    }
    TVxDbfNtx T(nullptr);
    T.SetDBFFileName(Table);
    T.SetOEM(true);
    T.AccessMode()->SetAccessMode(0x42);
    auto* Ntx = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
    Ntx->SetNTXFileName(Dir.File("f.ntx"));
    Ntx->SetActive(true);
    T.Open();
    T.SetSetDeleted(C.SetDeleted);
    int Evaluations = 0;
    Ntx->OnEvaluteKey = [&](TObject*, std::string& Key) {
      ++Evaluations;
      Key = T.FieldByName("NAME")->AsString();
    };
    if (C.SeekMeanwhile) T.BeforeScroll = [&](TDataSet*) { Ntx->SeekKey("KISS", true, false, 0); };
    const std::string Key = (C.Sought + std::string(8, ' ')).substr(0, 8);
    for (TWay Way : {FindKey, SeekAndGo, Locate, SetActive}) {
      SCOPED_TRACE(std::string(C.Unique ? "unique " : "") + C.For + (C.SetDeleted ? " SetDeleted " : " ") + C.Sought +
                   (C.SeekMeanwhile ? " with a seek meanwhile, " : ", ") +
                   (Way == FindKey     ? "FindKey"
                    : Way == SeekAndGo ? "SeekAndGo"
                    : Way == Locate    ? "Locate"
                                       : "SetActive on the record"));
      // Activating the index seeks the record's own key, computed once
      // more.
      const int Computed = (Way == SetActive ? 2 : 1);
      auto Seek = [&] {
        if (Way == SetActive) {
          Ntx->SetActive(false);
          T.SetRecNo(C.Found);
        } else {
          T.First();
        }
        Evaluations = 0;
        switch (Way) {
          case FindKey: return T.FindKey({Variant(C.Sought)});
          case SeekAndGo: return Ntx->SeekAndGo(Key, false);
          case Locate: return T.Locate("NAME", Variant(C.Sought), {});
          case SetActive: Ntx->SetActive(true); return true;
        }
        return false;
      };
      auto Step = [&](TStepResult R) { return R == srOK ? Ntx->GetRecNo() : 0; };
      ASSERT_TRUE(Seek());
      EXPECT_EQ(T.RecNo(), C.Found);
      EXPECT_EQ(Ntx->GetRecNo(), C.Found);
      EXPECT_EQ(Ntx->GetKey(), Key);
      EXPECT_EQ(Evaluations, Computed) << "evaluations of the record's key";
      EXPECT_EQ(Step(Ntx->Next()), C.IndexNext);
      ASSERT_TRUE(Seek());
      EXPECT_EQ(Step(Ntx->Prior()), C.IndexPrior);
      ASSERT_TRUE(Seek());
      T.Next();
      EXPECT_EQ(T.Eof() ? 0 : T.RecNo(), C.TableNext);
      ASSERT_TRUE(Seek());
      T.Prior();
      EXPECT_EQ(T.Bof() ? 0 : T.RecNo(), C.TablePrior);
    }
  }
}

}  // namespace
}  // namespace vx
