// Building NTX files from tables: both builders on copies of the fixtures,
// the errors and edge cases of a build, the cipher, and index files made
// with the table.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

#include "NtxTestSupport.h"
#include "data/Field.h"
#include "dbf/DbfIndexDefs.h"
#include "dbf/DbfLocks.h"
#include "dbf/DbfNtx.h"
#include "dbf/DbfTableFile.h"
#include "dbf/NtxBag.h"
#include "dbf/NtxIndex.h"
#include "rtl/Exceptions.h"
#include "rtl/FileHandles.h"
#include "rtl/OSErrors.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx {
namespace {

using testing::EntriesOf;
using testing::FixturePath;
using testing::TempDir;

struct TBuiltTable {
  TBuiltTable(const std::string& Table, unsigned Mode = 0x12, bool Oem = true) : T(nullptr) {
    T.SetDBFFileName(Table);
    T.SetOEM(Oem);
    T.AccessMode()->SetAccessMode(Mode);
    T.Open();
  }
  TVxNtxIndex* Build(const std::string& Ntx, const std::string& Key, const std::string& For, bool Unique, bool Desc,
                     int Block) {
    auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
    I->SetNTXFileName(Ntx);
    I->SetUnique(Unique);
    I->SetDesc(Desc);
    I->SetKeyExpresion(Key);
    I->SetForExpresion(For);
    if (Block > 0) I->CreateCompactIndex(Block, false);
    else I->CreateIndex(false);
    return I;
  }
  TVxDbfNtx T;
};

std::vector<uint32_t> Walk(TVxNtxIndex* I) {
  std::vector<uint32_t> R;
  for (TStepResult S = I->First(); S == srOK; S = I->Next()) R.push_back(static_cast<uint32_t>(I->GetRecNo()));
  return R;
}

// The fixtures' key expressions built again from their tables by both
// builders: the same entries as the DOS programs' files, in their order.
TEST(NtxIndexBuild, BothBuildersRebuildTheFixtures) {
  struct Case {
    const char* Name;
    const char* Key;
    const char* For;
    bool Unique, Desc;
  };
  const Case Cases[] = {{"p_name", "NAME", "", false, false},
                        {"p_amount", "AMOUNT", "", false, false},
                        {"p_qty", "QTY", "", false, false},
                        {"p_born", "BORN", "", false, false},
                        {"p_city", "CITY + STR( AMOUNT, 12, 2 )", "", false, false},
                        {"p_named", "NAME", "", false, true},
                        {"p_cityu", "CITY", "", true, false},
                        {"p_namefor", "NAME", "ACTIVE", false, false},
                        {"p_dtos", "DTOS( BORN ) + NAME", "", false, false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TempDir Dir;
    std::string Table = Dir.CopyIn(FixturePath(std::string("clipper/") + (C.Name[0] == 'p' ? "people.dbf" : "orders.dbf")));
    Dir.CopyIn(FixturePath("clipper/people.dbt"));
    TBuiltTable B(Table);
    TVxNtxIndex* Plain = B.Build(Dir.File("a.ntx"), C.Key, C.For, C.Unique, C.Desc, 0);
    TVxNtxIndex* Compact = B.Build(Dir.File("b.ntx"), C.Key, C.For, C.Unique, C.Desc, 8192);
    std::vector<uint32_t> Order = testing::ReadOrderFile(C.Name);
    EXPECT_EQ(Walk(Plain), Order);
    EXPECT_EQ(Walk(Compact), Order);
    for (TVxNtxIndex* I : {Plain, Compact}) {
      TNtxCheckResult R = I->Check();
      EXPECT_TRUE(R.Ok()) << R.Text();
      EXPECT_EQ(I->Unique(), C.Unique);
      EXPECT_EQ(I->Desc(), C.Desc);
      EXPECT_EQ(I->HasForExpression(), C.For[0] != 0);
    }
  }
}

TEST(NtxIndexBuild, AnEmptyTableGivesAHeaderAndAnEmptyRoot) {
  TempDir Dir;
  std::string Table = Dir.File("t.dbf");
  testing::CreateDbf(Table, {{"NAME", 'C', 10}});
  TBuiltTable B(Table);
  TVxNtxIndex* Plain = B.Build(Dir.File("a.ntx"), "NAME", "", false, false, 0);
  TVxNtxIndex* Compact = B.Build(Dir.File("b.ntx"), "NAME", "", false, false, 4096);
  for (const char* F : {"a.ntx", "b.ntx"}) {
    std::string Bytes = testing::ReadFileBytes(Dir.File(F));
    ASSERT_EQ(Bytes.size(), 2048u) << F;
    const auto* H = reinterpret_cast<const unsigned char*>(Bytes.data());
    EXPECT_EQ(NtxGetU16(H + NtxHdrCounter), F[0] == 'a' ? 1 : 0) << F;
    EXPECT_EQ(NtxGetU32(H + NtxHdrRoot), 1024u);
    EXPECT_EQ(NtxGetU16(H + NtxHdrKeySize), 10);
    EXPECT_EQ(NtxGetU16(H + NtxHdrMaxItems), 50);
    EXPECT_EQ(NtxHeaderText(H, NtxHdrKeyExpr, 256), "NAME");
  }
  // Built again over itself, each file takes a counter its readers see move.
  Plain->CreateIndex(false);
  Compact->CreateCompactIndex(4096, false);
  for (const char* F : {"a.ntx", "b.ntx"}) {
    std::string Bytes = testing::ReadFileBytes(Dir.File(F));
    EXPECT_EQ(NtxGetU16(reinterpret_cast<const unsigned char*>(Bytes.data()) + NtxHdrCounter), F[0] == 'a' ? 2 : 1)
        << F;
  }
}

TEST(NtxIndexBuild, AClosedTableABlockTooLargeAndASmallBufferAreRefused) {
  TempDir Dir;
  std::string Table = Dir.File("t.dbf");
  testing::MakeDbf(Table, {{"NAME", 'C', 100}}, {{{"A"}}, {{"B"}}});
  {
    TVxDbfNtx Closed(nullptr);
    Closed.SetDBFFileName(Table);
    auto* I = static_cast<TVxNtxIndex*>(Closed.Indexes()->Add());
    I->SetNTXFileName(Dir.File("c.ntx"));
    try {
      I->CreateIndex(false);
      FAIL();
    } catch (const Exception& E) {
      EXPECT_STREQ(E.what(), "TVxNtxIndex.CreateIndex: Create index only on active DataSet");
    }
    try {
      I->CreateCompactIndex(4096, false);
      FAIL();
    } catch (const Exception& E) {
      EXPECT_STREQ(E.what(), "TVxNtxIndex.CreateCompactIndex: Create index only on active DataSet");
    }
  }
  {
    TBuiltTable B(Table);
    try {
      B.Build(Dir.File("s.ntx"), "NAME", "", false, false, 17);
      FAIL();
    } catch (const Exception& E) {
      EXPECT_STREQ(E.what(), "TVxNtxIndex.CreateCompactIndex: BlockBufferSize too large!");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(Dir.File("s.ntx"))) << "the file is not touched";
  // A buffer below the record length: the builds refuse the table.
  TVxDbfNtx Small(nullptr);
  Small.SetDBFFileName(Table);
  Small.AccessMode()->SetAccessMode(0x12);
  Small.Open();
  Small.SetBufferSize(50);
  auto* I = static_cast<TVxNtxIndex*>(Small.Indexes()->Add());
  I->SetNTXFileName(Dir.File("r.ntx"));
  I->SetKeyExpresion("NAME");
  try {
    I->CreateCompactIndex(4096, false);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "TVxNtxIndex.CreateCompactIndex: Record size too lage");
  }
  try {
    I->CreateIndex(false);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "TVxNtxIndex.CreateIndex: Record size too lage");
  }
  EXPECT_FALSE(std::filesystem::exists(Dir.File("r.ntx"))) << "a file the build made goes again";
}

// A key longer than an index key holds is refused by both builders, with
// the expression named.
TEST(NtxIndexBuild, AKeyNoIndexCanHoldIsRefused) {
  TempDir Dir;
  std::string Table = Dir.File("t.dbf");
  testing::MakeDbf(Table, {{"NAME", 'C', 100}}, {{{"A"}}});
  TBuiltTable B(Table);
  for (int Block : {0, 4096}) {
    try {
      B.Build(Dir.File("k.ntx"), "NAME+SPACE(300)", "", false, false, Block);
      ADD_FAILURE() << Block;
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), std::string(Block ? "TVxNtxIndex.CreateCompactIndex: " : "TVxNtxIndex.CreateIndex: ") +
                                 "The key \"NAME+SPACE(300)\" gives 400 characters; an index key holds 1 to 330");
    }
  }
}

// A unique index over equal keys keeps one entry, the first record's.
TEST(NtxIndexBuild, UniqueKeepsTheFirstRecordOfAKey) {
  TempDir Dir;
  std::string Table = Dir.File("t.dbf");
  std::vector<testing::TRow> Rows;
  for (int i = 0; i < 300; ++i) {
    std::string Name = "K";
    Name += std::to_string(i % 11);
    Rows.push_back({{i % 7 == 3 ? std::string("SAME") : Name}});
  }
  testing::MakeDbf(Table, {{"NAME", 'C', 10}}, Rows);
  TBuiltTable B(Table);
  // A small block: many runs, merged at once.
  TVxNtxIndex* Plain = B.Build(Dir.File("a.ntx"), "NAME", "", true, false, 0);
  TVxNtxIndex* Compact = B.Build(Dir.File("b.ntx"), "NAME", "", true, false, 100);
  EXPECT_EQ(Walk(Plain), Walk(Compact));
  EXPECT_EQ(Plain->SeekKey("SAME", true, false, 0), 4);
  EXPECT_EQ(Compact->SeekKey("SAME", true, false, 0), 4);
  EXPECT_EQ(Walk(Plain).size(), 12u);
}

// A FOR condition reads numbers as the DOS programs do: a field's 0.30 is
// the literal 0.3, 0.40 + 0.200 is 0.6, and a blank N and L are 0 and false.
TEST(NtxIndexBuild, AForConditionReadsNumbersAsTheDosPrograms) {
  TempDir Dir;
  std::string Table = Dir.File("t.dbf");
  testing::MakeDbf(Table, {{"AMT", 'N', 12, 2}, {"NEG", 'N', 8, 3}, {"QTY", 'N', 5}, {"OK", 'L', 1}},
                   {{{"0.10", "1.100", "3", "T"}},
                    {{"0.30", "-0.100", "-2", "F"}},
                    {{"0.40", "0.200", "0", "T"}},
                    {{"", "", "", " "}}});
  TBuiltTable B(Table);
  const char* For = "AMT >= 0.3 .OR. AMT + NEG = 0.6 .OR. (QTY = 0 .AND. .NOT. OK)";
  TVxNtxIndex* Plain = B.Build(Dir.File("a.ntx"), "AMT", For, false, false, 0);
  TVxNtxIndex* Compact = B.Build(Dir.File("b.ntx"), "AMT", For, false, false, 8192);
  EXPECT_EQ(Walk(Plain), (std::vector<uint32_t>{4, 2, 3}));
  EXPECT_EQ(Walk(Compact), (std::vector<uint32_t>{4, 2, 3}));
}

// Rebuilding keeps the key, size and flags of the file and rewrites its tree.
TEST(NtxIndexBuild, RebuildKeepsTheHeader) {
  TempDir Dir;
  std::string Table = Dir.CopyIn(FixturePath("clipper/people.dbf"));
  Dir.CopyIn(FixturePath("clipper/people.dbt"));
  std::string Ntx = Dir.CopyIn(FixturePath("clipper/p_cityu.ntx"));
  TBuiltTable B(Table, 0x42);
  auto* I = static_cast<TVxNtxIndex*>(B.T.Indexes()->Add());
  I->SetNTXFileName(Ntx);
  B.T.Close();
  B.T.Open();
  I->ClipperVer = v520;
  I->RebuildIndex(true);
  EXPECT_TRUE(I->Active());
  EXPECT_TRUE(I->Unique());
  EXPECT_EQ(I->KeyExpresion(), "CITY");
  EXPECT_EQ(Walk(I), testing::ReadOrderFile("p_cityu"));
  std::string Bytes = testing::ReadFileBytes(Ntx);
  EXPECT_EQ(NtxGetU16(reinterpret_cast<const unsigned char*>(Bytes.data())), 7) << "v520 writes signature 7";
  EXPECT_TRUE(I->Check().Ok());
}

// A file with a FOR condition takes signature 7 whatever its Clipper
// version, from every builder: a reader of signature 6 ignores the
// condition. Without one the version decides.
TEST(NtxIndexBuild, AForConditionTakesSignature7) {
  auto SignatureOf = [](const std::string& File) {
    return NtxGetU16(reinterpret_cast<const unsigned char*>(testing::ReadFileBytes(File).data()));
  };
  for (const char* For : {"", "QTY > 1"}) {
    SCOPED_TRACE(For);
    const int Expected = For[0] ? 7 : 6;
    TempDir Dir;
    std::string Table = Dir.File("t.dbf");
    {
      // An index file made with its table.
      TVxDbfNtx T(nullptr);
      T.SetDBFFileName(Table);
      for (auto [Name, Type, Len] : {std::tuple{"NAME", 'C', 10}, std::tuple{"QTY", 'N', 4}}) {
        TVxDbfFieldDef& D = T.DBFFieldDefs()->Add();
        D.SetName(Name);
        D.Setfield_type(Type);
        D.len = static_cast<uint16_t>(Len);
      }
      auto* Bag = static_cast<TVxNtxBag*>(T.DBFIndexDefs()->Add());
      Bag->SetIndexFileName(Dir.File("made.ntx"));
      auto* Order = static_cast<TVxNtxOrder*>(Bag->Orders()->Add());
      Order->KeyExpresion = "NAME";
      Order->ForExpresion = For;
      T.CreateTable();
    }
    EXPECT_EQ(SignatureOf(Dir.File("made.ntx")), Expected) << "made with the table";
    TBuiltTable B(Table);
    TVxNtxIndex* Plain = B.Build(Dir.File("plain.ntx"), "NAME", For, false, false, 0);
    TVxNtxIndex* Compact = B.Build(Dir.File("compact.ntx"), "NAME", For, false, false, 4096);
    EXPECT_EQ(SignatureOf(Dir.File("plain.ntx")), Expected) << "built record by record";
    EXPECT_EQ(SignatureOf(Dir.File("compact.ntx")), Expected) << "built by merge sort";
    Compact->RebuildIndex(false);
    EXPECT_EQ(SignatureOf(Dir.File("compact.ntx")), Expected) << "rebuilt";
    for (TVxNtxIndex* I : {Plain, Compact}) EXPECT_TRUE(I->Check().Ok()) << I->Check().Text();
  }
}

// With the table's cipher on, keys come from the deciphered records and
// every page of the built file is enciphered with its own offset.
TEST(NtxIndexBuild, TheCipherCoversRecordsAndPages) {
  TempDir Dir;
  std::string Table = Dir.File("t.dbf");
  testing::CreateDbf(Table, {{"NAME", 'C', 12}});
  {
    TVxDbfNtx T(nullptr);
    T.SetDBFFileName(Table);
    T.AccessMode()->SetAccessMode(0x42);
    T.Crypt()->SetCryptMethod(cmGost);
    T.Crypt()->SetPassword("jelszo");
    T.Crypt()->SetActive(true);
    T.Open();
    for (int i = 0; i < 400; ++i) {
      T.Append();
      T.FieldByName("NAME")->SetAsString("TITOK" + std::to_string(i * 7 % 400));
      T.Post();
    }
    auto* A = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
    A->SetNTXFileName(Dir.File("a.ntx"));
    A->SetKeyExpresion("NAME");
    A->CreateIndex(false);
    auto* C = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
    C->SetNTXFileName(Dir.File("c.ntx"));
    C->SetKeyExpresion("NAME");
    C->CreateCompactIndex(600, true);
    EXPECT_EQ(Walk(A), Walk(C));
    EXPECT_TRUE(A->Check().Ok()) << A->Check().Text();
    EXPECT_TRUE(C->Check().Ok()) << C->Check().Text();
    T.First();
    EXPECT_EQ(T.FieldByName("NAME")->AsString(), "TITOK0      ");
  }
  for (const char* F : {"t.dbf", "a.ntx", "c.ntx"})
    EXPECT_EQ(testing::ReadFileBytes(Dir.File(F)).find("TITOK"), std::string::npos) << F;
}

// A rebuild is seen by another open of the index, whose cached pages go. A
// rebuild for another key is refused by that open, whose own key no longer
// makes the file's keys, until it opens the file again.
TEST(NtxIndexBuild, AnotherOpenSeesARebuild) {
  TempDir Dir;
  std::string Table = Dir.File("t.dbf");
  std::vector<testing::TRow> Rows;
  for (int i = 0; i < 400; ++i) {
    std::string Name = "K";
    Name += std::to_string(i);
    Rows.push_back({{Name}});
  }
  testing::MakeDbf(Table, {{"NAME", 'C', 10}}, Rows);
  TBuiltTable A(Table, 0x42, false);
  TVxNtxIndex* Writer = A.Build(Dir.File("a.ntx"), "NAME", "", false, false, 0);
  TVxDbfNtx B(nullptr);
  B.SetDBFFileName(Table);
  B.AccessMode()->SetAccessMode(0x40);
  auto* Reader = static_cast<TVxNtxIndex*>(B.Indexes()->Add());
  Reader->SetNTXFileName(Dir.File("a.ntx"));
  B.Open();
  EXPECT_EQ(Reader->SeekKey("K10", true, false, 0), 11);
  // Another program changes record 11 without the index; the index is rebuilt.
  std::string Bytes = testing::ReadFileBytes(Table);
  TDbfHeader H;
  std::memcpy(H.Bytes, Bytes.data(), 32);
  Bytes.replace(H.HeaderLength() + 10 * H.RecordLength() + 1, 3, "NEW");
  testing::WriteFileBytes(Table, Bytes);
  Writer->RebuildIndex(false);
  EXPECT_EQ(Reader->SeekKey("NEW", true, false, 0), 11);
  EXPECT_EQ(Reader->SeekKey("K10       ", false, false, 0), 0);
  // Rebuilt for a longer key: opened again, the reader takes the file's
  // new key and page size.
  Writer->SetKeyExpresion("NAME + NAME");
  Writer->CreateCompactIndex(4096, false);
  EXPECT_THROW(Reader->SeekKey("K2        K2", true, false, 0), Exception);
  B.Close();
  B.Open();
  EXPECT_EQ(Reader->SeekKey("K2        K2", true, false, 0), 3);
  EXPECT_EQ(Reader->Tree().KeySize(), 20);
  // And back, record by record into the open file.
  Writer->SetKeyExpresion("NAME");
  Writer->CreateIndex(false);
  EXPECT_TRUE(Writer->Check().Ok()) << Writer->Check().Text();
  EXPECT_THROW(Reader->SeekKey("K2", true, false, 0), Exception);
  B.Close();
  B.Open();
  EXPECT_EQ(Reader->SeekKey("K2", true, false, 0), 3);
  EXPECT_EQ(Reader->Tree().KeySize(), 10);
}

// A build refused because another program holds the index's lock (here
// another open of the same files, in the middle of a seek) is a busy error
// the program may show and go on from: the index stays open, the records
// the open appends and edits afterwards reach the file, and a build once
// the lock is free goes through.
TEST(NtxIndexBuild, ABuildRefusedTheLockLeavesTheIndexOpenAndUpToDate) {
  const struct {
    const char* Name;
    std::function<void(TVxNtxIndex&)> Build;
  } Builds[] = {{"TVxNtxIndex.CreateIndex", [](TVxNtxIndex& I) { I.CreateIndex(false); }},
                {"TVxNtxIndex.CreateIndex", [](TVxNtxIndex& I) { I.RebuildIndex(false); }},
                {"TVxNtxIndex.CreateCompactIndex", [](TVxNtxIndex& I) { I.CreateCompactIndex(4096, false); }}};
  for (const auto& [Name, Build] : Builds) {
    SCOPED_TRACE(Name);
    TempDir Dir;
    const std::string Table = Dir.File("t.dbf"), Ntx = Dir.File("t.ntx");
    testing::MakeDbf(Table, {{"NAME", 'C', 8}}, {{{"BUDA"}}, {{"ABA"}}});
    TBuiltTable(Table, 0x12, false).Build(Ntx, "NAME", "", false, false, 0);
    TVxDbfNtx A(nullptr), B(nullptr);
    for (TVxDbfNtx* T : {&A, &B}) {
      T->SetDBFFileName(Table);
      T->AccessMode()->SetAccessMode(0x42);
      T->SetWaitBusyRes(1);
      auto* I = static_cast<TVxNtxIndex*>(T->Indexes()->Add());
      I->SetNTXFileName(Ntx);
      I->SetActive(true);
      T->Open();
    }
    auto& Index = *static_cast<TVxNtxIndex*>(B.Indexes()->GetItem(0));
    // A's seek asks its filter about the records it meets, under the
    // index's lock: there B builds.
    std::string Refusal;
    bool Armed = false;
    A.OnFilterRecord = [&](TDataSet*, bool& Accept) {
      Accept = true;
      if (!Armed) return;
      Armed = false;
      Refusal = "built";
      try {
        Build(Index);
      } catch (const Exception& E) {
        Refusal = E.Message();
      }
    };
    A.SetFiltered(true);
    Armed = true;
    EXPECT_TRUE(A.FindKey({Variant("BUDA")}));
    A.SetFiltered(false);
    EXPECT_EQ(Refusal, std::string(Name) + ": Can not lock index file \"" + Ntx + "\"");
    EXPECT_TRUE(Index.IsOpen());
    B.Append();
    B.FieldByName("NAME")->SetAsString("CEGLED");
    B.Post();
    B.SetRecNo(1);
    B.Edit();
    B.FieldByName("NAME")->SetAsString("DEBRECEN");
    B.Post();
    EXPECT_TRUE(A.FindKey({Variant("DEBRECEN")}));
    EXPECT_EQ(A.RecNo(), 1);
    const std::vector<std::pair<std::string, uint32_t>> Held = {{"ABA     ", 2}, {"CEGLED  ", 3}, {"DEBRECEN", 1}};
    EXPECT_TRUE(NtxCheckFile(Ntx).Ok()) << NtxCheckFile(Ntx).Text();
    EXPECT_EQ(EntriesOf(Ntx), Held);
    EXPECT_NO_THROW(Build(Index));
    EXPECT_TRUE(NtxCheckFile(Ntx).Ok()) << NtxCheckFile(Ntx).Text();
    EXPECT_EQ(EntriesOf(Ntx), Held);
  }
}

// An open index makes the keys its file's header describes until a build
// takes the file: a key or FOR condition set meanwhile is what the next
// build gives the file (a rebuild too). The changes of the open in between
// (with no build, after a build refused the lock or a key too long for an
// index) go into the file by its own key, as a fresh build of the key the
// file holds has them.
TEST(NtxIndexBuild, AnOpenIndexWritesItsFilesKeyUntilABuildTakesTheFile) {
  const struct {
    const char* What;
    std::function<void(TVxNtxIndex&, const std::string& Ntx)> Set;
    const char* Held;  // the key the file holds then
  } Cases[] = {
      {"the key set", [](TVxNtxIndex& I, const std::string&) { I.SetKeyExpresion("CITY"); }, "NAME"},
      {"the FOR condition set", [](TVxNtxIndex& I, const std::string&) { I.SetForExpresion("CITY = 'PECS'"); },
       "NAME"},
      {"the key set, its build refused the lock",
       [](TVxNtxIndex& I, const std::string& Ntx) {
         I.SetKeyExpresion("CITY");
         const int Holder = FileOpen(Ntx, fmOpenReadWrite | fmShareDenyNone);
         ASSERT_TRUE(DbfLockBytes(Holder, DbfIndexLock, 1));
         EXPECT_THROW(I.CreateIndex(false), Exception);
         FileClose(Holder);
       },
       "NAME"},
      {"a key no index holds set, its build refused",
       [](TVxNtxIndex& I, const std::string&) {
         I.SetKeyExpresion("NAME + SPACE(330)");
         EXPECT_THROW(I.CreateIndex(false), Exception);
       },
       "NAME"},
      {"the key set, the file rebuilt",
       [](TVxNtxIndex& I, const std::string&) {
         I.SetKeyExpresion("CITY");
         I.RebuildIndex(false);
       },
       "CITY"},
  };
  for (const auto& [What, Set, Held] : Cases) {
    SCOPED_TRACE(What);
    TempDir Dir;
    const std::string Table = Dir.File("t.dbf"), Ntx = Dir.File("t.ntx"), For = "CITY <> 'TATA'";
    testing::MakeDbf(Table, {{"NAME", 'C', 8}, {"CITY", 'C', 8}}, {{{"BUDA", "SZEGED"}}, {{"ABA", "PECS"}}});
    TBuiltTable(Table, 0x12, false).Build(Ntx, "NAME", For, false, false, 0);
    TVxDbfNtx T(nullptr);
    T.SetDBFFileName(Table);
    T.AccessMode()->SetAccessMode(0x42);
    T.SetWaitBusyRes(1);
    auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
    I->SetNTXFileName(Ntx);
    T.Open();
    Set(*I, Ntx);
    T.AppendRecord({Variant("CEGLED"), Variant("EGER")});
    T.SetRecNo(2);
    T.Edit();
    T.FieldByName("NAME")->SetAsString("ZALA");
    T.Post();
    T.Close();
    const std::string Header = testing::ReadFileBytes(Ntx).substr(0, NtxPageSize);
    const auto* H = reinterpret_cast<const unsigned char*>(Header.data());
    EXPECT_EQ(NtxHeaderText(H, NtxHdrKeyExpr, NtxExprSize), Held);
    EXPECT_EQ(NtxHeaderText(H, NtxHdrForExpr, NtxExprSize), For);
    TBuiltTable(Table, 0x12, false).Build(Dir.File("fresh.ntx"), Held, For, false, false, 0);
    EXPECT_EQ(EntriesOf(Ntx), EntriesOf(Dir.File("fresh.ntx")));
    EXPECT_TRUE(NtxCheckFile(Ntx).Ok()) << NtxCheckFile(Ntx).Text();
  }
}

// A build that fails, whatever the reason, leaves the index file byte for
// byte as it was: every expression is compiled and checked, and the file
// locked, before anything of it changes, and the table is read before
// anything is written. An open index stays open on its file and goes on
// keeping it up to date; a new index object over an existing file (here
// while another program holds the file's lock, as the DOS programs do in a
// seek or an update) leaves it alone and stays closed.
TEST(NtxIndexBuild, ABuildThatFailsLeavesTheFileAsItWas) {
  const struct {
    const char* Name;
    std::function<void(TVxNtxIndex&)> Build;
  } Builds[] = {{"CreateIndex", [](TVxNtxIndex& I) { I.CreateIndex(false); }},
                {"RebuildIndex", [](TVxNtxIndex& I) { I.RebuildIndex(false); }},
                {"CreateCompactIndex", [](TVxNtxIndex& I) { I.CreateCompactIndex(4096, false); }}};
  const struct {
    const char* What;
    bool Open;  // the index object is the table's open index of the file
    std::function<void(TVxNtxIndex&)> Set;
    const char* Error;  // a part of the build's error
  } Cases[] = {
      {"the file's lock held by another program", false, [](TVxNtxIndex& I) { I.SetKeyExpresion("NAME"); },
       "Can not lock index file"},
      {"a FOR condition that does not compile", true, [](TVxNtxIndex& I) { I.SetForExpresion("NAME >"); },
       "Expression expected"},
      {"an empty key after a build", true,
       [](TVxNtxIndex& I) {
         I.CreateIndex(false);
         I.SetKeyExpresion("");
       },
       "gives 0 characters"},
      {"a key handler that raises at the second record", true,
       [](TVxNtxIndex& I) {
         int Calls = 0;
         I.OnEvaluteKey = [&I, Calls](TObject*, std::string& Key) mutable {
           if (++Calls == 2) throw Exception("no key");
           Key = I.Dbf()->FieldByName("NAME")->AsString();
         };
       },
       "no key"},
  };
  for (const auto& [Name, Build] : Builds) {
    for (const auto& [What, Open, Set, Error] : Cases) {
      SCOPED_TRACE(std::string(Name) + ", " + What);
      TempDir Dir;
      const std::string Table = Dir.File("t.dbf"), Ntx = Dir.File("i_c.ntx");
      testing::MakeDbf(Table, {{"NAME", 'C', 8}}, {{{"BUDA"}}, {{"ABA"}}, {{"CEGLED"}}});
      TBuiltTable(Table, 0x12, false).Build(Ntx, "NAME", "", false, false, 0);
      TVxDbfNtx T(nullptr);
      T.SetDBFFileName(Table);
      T.AccessMode()->SetAccessMode(0x42);
      T.SetWaitBusyRes(1);
      if (Open) {
        auto* Index = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
        Index->SetNTXFileName(Ntx);
        Index->SetActive(true);
      }
      T.Open();
      auto* I = static_cast<TVxNtxIndex*>(Open ? T.Indexes()->GetItem(0) : T.Indexes()->Add());
      if (!Open) I->SetNTXFileName(Ntx);
      Set(*I);
      const std::string Before = testing::ReadFileBytes(Ntx);
      // Another program: the byte lock alone, as the DOS programs take it.
      const int Holder = Open ? -1 : ::open(Ntx.c_str(), O_RDWR | O_CLOEXEC);
      if (Holder >= 0) {
        ASSERT_TRUE(DbfLockBytes(Holder, DbfIndexLock, 1));
      }
      try {
        Build(*I);
        ADD_FAILURE() << "built";
      } catch (const Exception& E) {
        EXPECT_NE(E.Message().find(Error), std::string::npos) << E.Message();
      }
      FileClose(Holder);
      const std::string After = testing::ReadFileBytes(Ntx);
      EXPECT_TRUE(After == Before) << After.size() << " bytes, " << Before.size() << " before";
      EXPECT_EQ(I->IsOpen(), Open);
      if (!Open) continue;
      I->OnEvaluteKey = nullptr;
      T.AppendRecord({Variant("DEBRECEN")});
      const std::vector<std::pair<std::string, uint32_t>> Held = {
          {"ABA     ", 2}, {"BUDA    ", 1}, {"CEGLED  ", 3}, {"DEBRECEN", 4}};
      EXPECT_EQ(EntriesOf(Ntx), Held);
      EXPECT_TRUE(NtxCheckFile(Ntx).Ok()) << NtxCheckFile(Ntx).Text();
      EXPECT_TRUE(T.FindKey({Variant("CEGLED")}));
      EXPECT_EQ(T.RecNo(), 3);
    }
  }
}

// CreateTable makes the index files of the table's index file list, and the
// table opens them.
TEST(NtxIndexBuild, CreateTableMakesTheIndexFilesOfItsBags) {
  TempDir Dir;
  std::string Table = Dir.File("new.dbf");
  {
    TVxDbfNtx T(nullptr);
    T.SetDBFFileName(Table);
    for (auto [Name, Type, Len] : {std::tuple{"NAME", 'C', 15}, std::tuple{"QTY", 'N', 6}}) {
      TVxDbfFieldDef& D = T.DBFFieldDefs()->Add();
      D.SetName(Name);
      D.Setfield_type(Type);
      D.len = static_cast<uint16_t>(Len);
    }
    auto* Bag = static_cast<TVxNtxBag*>(T.DBFIndexDefs()->Add());
    Bag->SetIndexFileName(Dir.File("byname.ntx"));
    auto* Order = static_cast<TVxNtxOrder*>(Bag->Orders()->Add());
    Order->KeyExpresion = "UPPER(NAME)";
    Order->Name = "BYNAME";
    Order->Unique = true;
    EXPECT_THROW(Bag->Orders()->Add(), Exception) << "one order a bag";
    T.SetCreateNow(true);
    EXPECT_TRUE(T.CreateNow());
  }
  std::string Bytes = testing::ReadFileBytes(Dir.File("byname.ntx"));
  ASSERT_EQ(Bytes.size(), 2048u);
  const auto* H = reinterpret_cast<const unsigned char*>(Bytes.data());
  EXPECT_EQ(NtxHeaderText(H, NtxHdrKeyExpr, 256), "UPPER(NAME)");
  EXPECT_EQ(NtxGetU16(H + NtxHdrKeySize), 15);
  EXPECT_EQ(H[NtxHdrUnique], 1);
  EXPECT_EQ(NtxHeaderText(H, NtxHdrOrderName, 8), "BYNAME");
  TVxDbfNtx T(nullptr);
  T.SetDBFFileName(Table);
  T.AccessMode()->SetAccessMode(0x42);
  auto* Bag = static_cast<TVxNtxBag*>(T.DBFIndexDefs()->Add());
  Bag->SetIndexFileName(Dir.File("byname.ntx"));
  T.Open();
  ASSERT_EQ(T.Indexes()->Count(), 1) << "an index for the bag";
  for (const char* N : {"b", "a", "c", "a"}) {
    T.Append();
    T.FieldByName("NAME")->SetAsString(N);
    T.Post();
  }
  auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->GetItem(0));
  EXPECT_EQ(Walk(I), (std::vector<uint32_t>{2, 1, 3}));
  EXPECT_TRUE(I->Check().Ok());
}

// A file CreateTable cannot make is named in the error, with the system's
// reason: the table, its memo file, an index file of its list.
TEST(NtxIndexBuild, CreateTableNamesTheFileItCannotMakeAndWhy) {
  TempDir Dir;
  struct Case {
    const char* Table;
    const char* Folder;  // made where a file should be, or nullptr
    const char* Named;   // the file the error names
    int Reason;
  };
  const Case Cases[] = {{"none/t.dbf", nullptr, "none/t.dbf", ENOENT},
                        {"t.dbf", "t.dbf", "t.dbf", EISDIR},
                        {"m.dbf", "m.dbt", "m.dbt", EISDIR},
                        {"i.dbf", "i.ntx", "i.ntx", EISDIR}};
  for (const Case& C : Cases) {
    if (C.Folder) std::filesystem::create_directory(Dir.File(C.Folder));
    TVxDbfNtx T(nullptr);
    T.SetDBFFileName(Dir.File(C.Table));
    for (auto [Name, Type, Len] : {std::tuple{"NAME", 'C', 15}, std::tuple{"NOTE", 'M', 10}}) {
      TVxDbfFieldDef& D = T.DBFFieldDefs()->Add();
      D.SetName(Name);
      D.Setfield_type(Type);
      D.len = static_cast<uint16_t>(Len);
    }
    auto* Bag = static_cast<TVxNtxBag*>(T.DBFIndexDefs()->Add());
    Bag->SetIndexFileName(Dir.File("i.ntx"));
    static_cast<TVxNtxOrder*>(Bag->Orders()->Add())->KeyExpresion = "NAME";
    std::string Message;
    try {
      T.CreateTable();
    } catch (const Exception& E) {
      Message = E.Message();
    }
    EXPECT_EQ(Message, "TVxSmartDbf.CreateTable: Create error \"" + Dir.File(C.Named) + "\": " + SysErrorMessage(C.Reason));
  }
}

}  // namespace
}  // namespace vx
