// Memo, LOB and nested-table fields of a table: the DOS programs' memo
// file, the engine's own, the cipher, and nested tables.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "data/DataSetField.h"
#include "data/Field.h"
#include "dbf/DbfLocks.h"
#include "dbf/DbfNtx.h"
#include "dbf/DbfTableFile.h"
#include "dbf/DbtFile.h"
#include "dbf/DbtStream.h"
#include "dbf/NestedDbf.h"
#include "rtl/Exceptions.h"
#include "rtl/FileHandles.h"
#include "rtl/FileLocks.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx {
namespace {

using testing::FixturePath;
using testing::TempDir;

// Describes one field for AddFields. Sub is left at dbftUndefined for plain types and names the
// subtype of an 'E' field.
struct TFieldMaker {
  const char* Name;
  char Type;
  int Length;
  TVxDbfType Sub = dbftUndefined;
};

// Appends one definition per entry, in order. That order sets the field offsets that later tests
// read from raw records.
void AddFields(TVxDbfFieldDefs& Defs, const std::vector<TFieldMaker>& Fields) {
  for (const TFieldMaker& F : Fields) {
    TVxDbfFieldDef& D = Defs.Add();
    D.SetName(F.Name);
    D.Setfield_type(F.Type);
    D.Setextend_type(F.Sub);
    D.len = static_cast<uint16_t>(F.Length);
  }
}

// Creates the table file, plus its memo file when a memo or LOB field needs one. It sets the OEM
// flag and the 0x42 read-write shared mode, but leaves opening to the caller.
std::unique_ptr<TVxDbfNtx> NewTable(const std::string& File, const std::vector<TFieldMaker>& Fields, bool Oem = true) {
  auto T = std::make_unique<TVxDbfNtx>(nullptr);
  T->SetDBFFileName(File);
  AddFields(*T->DBFFieldDefs(), Fields);
  T->CreateTable();
  T->SetOEM(Oem);
  T->AccessMode()->SetAccessMode(0x42);
  return T;
}

// The people fixture holds 390 memos, each starting with the same word and its own record number.
// The count of memos containing the byte '\xF5' checks that DOS code-page text is converted when
// read.
TEST(SmartDbfMemo, EveryMemoOfThePeopleTableReadsThroughItsField) {
  TVxDbfNtx T(nullptr);
  T.SetDBFFileName(FixturePath("clipper/people.dbf").string());
  T.SetOEM(true);
  T.AccessMode()->SetAccessMode(0x40);
  T.Open();
  int Memos = 0, Converted = 0;
  for (T.First(); !T.Eof(); T.Next()) {
    TField* Note = T.FieldByName("NOTE");
    if (Note->IsNull()) continue;
    std::string Start = "Megjegyz\xE9s " + std::to_string(T.RecNo()) + " ";
    EXPECT_EQ(Note->AsString().substr(0, Start.size()), Start) << T.RecNo();
    Converted += Note->AsString().find('\xF5') != std::string::npos;
    ++Memos;
  }
  EXPECT_EQ(Memos, 390);
  EXPECT_GT(Converted, 300) << "the DOS letters become Windows letters";
}

// A memo written into the DOS programs' memo file goes to its next free
// block and moves that number on.
TEST(SmartDbfMemo, WritingIntoTheDosMemoFile) {
  TempDir Dir;
  std::string Table = Dir.CopyIn(FixturePath("clipper/people.dbf"));
  std::string Memo = Dir.CopyIn(FixturePath("clipper/people.dbt"));
  // At 1500 bytes plus its two end marks the memo needs three 512-byte blocks.
  std::string Long(1500, '\xF5');
  {
    TVxDbfNtx T(nullptr);
    T.SetDBFFileName(Table);
    T.SetOEM(true);
    T.AccessMode()->SetAccessMode(0x42);
    T.Open();
    T.Append();
    T.FieldByName("NAME")->SetAsString("\xDAj");
    T.FieldByName("NOTE")->SetAsString(Long);
    T.Post();
    EXPECT_EQ(T.FieldByName("NOTE")->AsString(), Long);
    T.First();
    T.Edit();
    T.FieldByName("NOTE")->SetAsString("r\xF6vid");
    T.Post();
  }
  std::string Bytes = testing::ReadFileBytes(Memo);
  uint32_t NextFree = 0;
  std::memcpy(&NextFree, Bytes.data(), 4);
  // The long memo went to block 391 and took 391 to 393. The edit did not reuse those blocks; it
  // wrote the short text at 394, so the next free block is 395.
  EXPECT_EQ(NextFree, 391u + 3 + 1) << "the long memo took three blocks, the short one the next";
  EXPECT_EQ(Bytes.substr(391 * 512, 3), std::string(3, '\x8b')) << "stored in the DOS code page";
  TVxDbfNtx T(nullptr);
  T.SetDBFFileName(Table);
  T.SetOEM(true);
  T.AccessMode()->SetAccessMode(0x40);
  T.Open();
  T.First();
  EXPECT_EQ(T.FieldByName("NOTE")->AsString(), "r\xF6vid");
  T.Last();
  EXPECT_EQ(T.FieldByName("NOTE")->AsString(), Long);
}

TEST(SmartDbfMemo, TheEnginesOwnMemoFile) {
  TempDir Dir;
  std::string File = Dir.File("lob.dbf");
  auto T = NewTable(File, {{"NAME", 'C', 10},
                           {"NOTE", 'M', 10},
                           {"TEXT", 'E', 10, dbftClob},
                           {"DATA", 'E', 10, dbftBlob},
                           {"PIC", 'E', 4, dbftBlob_NB}});
  // A new engine memo file holds only its 512-byte header block, and the table's version byte is
  // 0x83.
  EXPECT_EQ(testing::ReadFileBytes(Dir.File("lob.dbt")).size(), 512u) << "the header block";
  EXPECT_EQ(static_cast<unsigned char>(testing::ReadFileBytes(File)[0]), 0x83);
  T->Open();
  T->Append();
  T->FieldByName("NOTE")->SetAsString("els\xF5");
  std::string Blob(100, '\x01');
  T->FieldByName("DATA")->SetAsString(Blob);
  T->FieldByName("TEXT")->SetAsString("sz\xF6veg");
  T->FieldByName("PIC")->SetAsString("kep");
  T->Post();
  std::string Memo = testing::ReadFileBytes(Dir.File("lob.dbt"));
  // NOTE, DATA and TEXT were set in that order and took blocks 1, 2 and 3. The NOTE text is stored
  // in OEM and closed by two 0x1A bytes.
  EXPECT_EQ(Memo.substr(512, 6), "els\x8b\x1A\x1A") << "the first memo at block 1, OEM, then two 0x1A";
  EXPECT_EQ(Memo.substr(1024, 4), std::string("\x64\0\0\0", 4)) << "a blob: its length, then the bytes";
  EXPECT_EQ(Memo.substr(1028, 100), Blob);
  std::string Dbf = testing::ReadFileBytes(File);
  TDbfHeader H;
  std::memcpy(H.Bytes, Dbf.data(), 32);
  // Past the one-byte delete flag, NAME fills record bytes 1-10. The three reference fields follow
  // at 11, 21 and 31, each holding a right-aligned block number.
  std::string Record = Dbf.substr(H.HeaderLength(), H.RecordLength());
  EXPECT_EQ(Record.substr(11, 10), "         1");
  EXPECT_EQ(Record.substr(31, 10), "         2");
  EXPECT_EQ(Record.substr(21, 10), "         3");
  uint32_t PicRef = 0;
  std::memcpy(&PicRef, Record.data() + 41, 4);
  // PIC's 4-byte reference sets bit 31 and keeps a byte offset in the low 31 bits, here 7 bytes
  // before the end of the memo file.
  EXPECT_EQ(PicRef & 0x7FFFFFFF, static_cast<uint32_t>(Memo.size() - 7)) << "an offset kind: at the end, bit 31 set";
  EXPECT_NE(PicRef & 0x80000000u, 0u);
  EXPECT_EQ(T->FieldByName("TEXT")->AsString(), "sz\xF6veg");
  EXPECT_EQ(T->FieldByName("PIC")->AsString(), "kep");
  // An empty content makes the field null.
  T->Edit();
  T->FieldByName("NOTE")->SetAsString("");
  T->Post();
  EXPECT_TRUE(T->FieldByName("NOTE")->IsNull());
  // A stream that is not committed stores nothing.
  T->Edit();
  {
    // A write stream destroyed without being committed leaves the field as it was. Cancel then
    // drops the edit.
    std::unique_ptr<TStream> S = T->CreateBlobStream(T->FieldByName("TEXT"), bmWrite);
    S->Write("lost", 4);
  }
  EXPECT_EQ(T->FieldByName("TEXT")->AsString(), "sz\xF6veg");
  T->Cancel();
}

// The DOS programs' side of a memo file, as dBASE III keeps it: a text goes
// to the block that header bytes 0-3 name, ends with two 0x1A, and the
// header then names the block after it; a reader takes the text up to the
// pair. Records are patched in the table file directly.
struct TDosMemoSide {
  // Paths of the table file and the memo file that the DOS side reads and patches.
  std::string Table, Memo;
  int RefOffset;  // of the memo field in the record
  // Reads the next free block from header bytes 0-3 and pads the file to that block. It then
  // appends the text and two 0x1A bytes and moves the header on by ceil((length+2)/512). For
  // example, 1300 bytes at block 3 make the next free block 6. It returns the block used, or 0
  // when the header points past the file.
  uint32_t Append(int RecNo, const std::string& Text) {
    std::string Bytes = testing::ReadFileBytes(Memo);
    uint32_t Next = 0;
    std::memcpy(&Next, Bytes.data(), 4);
    // A writer trusts that number: one far beyond the file would make it
    // write there.
    EXPECT_LE(uint64_t{Next} * 512, Bytes.size() + 511) << "next free block " << Next;
    if (uint64_t{Next} * 512 > Bytes.size() + 511) return 0;
    Bytes.resize(uint64_t{Next} * 512, '\0');
    Bytes += Text + "\x1A\x1A";
    const uint32_t After = Next + static_cast<uint32_t>((Text.size() + 2 + 511) / 512);
    std::memcpy(Bytes.data(), &After, 4);
    testing::WriteFileBytes(Memo, Bytes);
    std::string Dbf = testing::ReadFileBytes(Table);
    TDbfHeader H;
    std::memcpy(H.Bytes, Dbf.data(), 32);
    std::string Ref = std::to_string(Next);
    // The block number is written right-aligned into the record's 10-character reference.
    Dbf.replace(H.HeaderLength() + (RecNo - 1) * H.RecordLength() + RefOffset, 10,
                std::string(10 - Ref.size(), ' ') + Ref);
    testing::WriteFileBytes(Table, Dbf);
    return Next;
  }
  // Parses the record's block number and returns the bytes from that block up to the first pair of
  // 0x1A, or "(no end)".
  std::string Read(int RecNo) const {
    std::string Dbf = testing::ReadFileBytes(Table), Bytes = testing::ReadFileBytes(Memo);
    TDbfHeader H;
    std::memcpy(H.Bytes, Dbf.data(), 32);
    const size_t Block = std::stoul(Dbf.substr(H.HeaderLength() + (RecNo - 1) * H.RecordLength() + RefOffset, 10));
    const size_t End = Bytes.find("\x1A\x1A", Block * 512);
    return End == std::string::npos ? "(no end)" : Bytes.substr(Block * 512, End - Block * 512);
  }
};

// A memo file the engine creates takes turns with a DOS program's writes:
// each side appends after the other's contents, and each reads every memo,
// as does an independent reader.
TEST(SmartDbfMemo, ANewMemoFileIsSharedWithTheDosPrograms) {
  TempDir Dir;
  const std::string File = Dir.File("share.dbf"), Memo = Dir.File("share.dbt");
  auto T = NewTable(File, {{"NAME", 'C', 10}, {"NOTE", 'M', 10}}, false);
  const std::string Head = testing::ReadFileBytes(Memo);
  ASSERT_EQ(Head.size(), 512u) << "the dBASE III header block";
  // Header bytes 20-21 hold 0x0200, the 512-byte block size.
  EXPECT_EQ(Head.substr(0, 4), std::string("\1\0\0\0", 4)) << "block 1 is the next free one";
  EXPECT_EQ(Head.substr(20, 2), std::string("\0\2", 2)) << "blocks of 512 bytes";
  std::vector<std::string> Notes = {"first note", std::string(1300, 'L'), "third"};
  T->Open();
  for (size_t i = 0; i < Notes.size(); ++i) {
    T->Append();
    T->FieldByName("NAME")->SetAsString("R" + std::to_string(i + 1));
    // Record 2 gets no memo, so the engine's two memos take blocks 1 and 2.
    if (i != 1) T->FieldByName("NOTE")->SetAsString(Notes[i]);
    T->Post();
  }
  T->Close();
  TDosMemoSide Dos{File, Memo, 11};
  EXPECT_EQ(Dos.Read(1), Notes[0]);
  EXPECT_EQ(Dos.Read(3), Notes[2]);
  // The DOS program writes record 2's memo and replaces record 1's.
  EXPECT_EQ(Dos.Append(2, Notes[1]), 3u) << "after the engine's two memos";
  Notes[0] = std::string(600, 'D');
  // 600 bytes plus 2 need two blocks, so the DOS memo at 6 leaves 8 free. The engine's edit goes
  // to block 8 and the next DOS write to block 9.
  EXPECT_EQ(Dos.Append(1, Notes[0]), 6u);
  T->Open();
  T->SetRecNo(3);
  T->Edit();
  Notes[2] = "third, edited";
  T->FieldByName("NOTE")->SetAsString(Notes[2]);
  T->Post();
  EXPECT_EQ(Dos.Read(3), Notes[2]);
  EXPECT_EQ(Dos.Append(2, Notes[1] + "!"), 9u) << "after the engine's last memo at block 8";
  Notes[1] += "!";
  T->Close();
  T->Open();
  for (T->First(); !T->Eof(); T->Next())
    EXPECT_EQ(T->FieldByName("NOTE")->AsString(), Notes[static_cast<size_t>(T->RecNo() - 1)]) << T->RecNo();
  T->Close();
  // An independent reader, Python's dbf module, must see the same memos: the 600-byte replacement,
  // the 1301-byte text and the edited third note.
  std::string Independent = testing::RunPythonDbf(
      "import dbf, sys\n"
      "t = dbf.Table('" + File + "')\n"
      "t.open(dbf.READ_ONLY)\n"
      "sys.stdout.write(''.join('%d %s\\n' % (len(r.note), r.note[:12]) for r in t))\n");
  EXPECT_EQ(Independent, "600 DDDDDDDDDDDD\n1301 LLLLLLLLLLLL\n13 third, edite\n");
}

// A DOS program holds byte 0 of the memo file around each memo write, while
// it reads the next free block and moves it on: a shared open writes no
// memo block meanwhile (it would take the same block), and its memo goes
// after the DOS program's once the lock is given back.
TEST(SmartDbfMemo, NoMemoIsWrittenWhileADosProgramHoldsTheMemoLock) {
  TempDir Dir;
  const std::string File = Dir.File("dos.dbf"), Memo = Dir.File("dos.dbt");
  auto T = NewTable(File, {{"NAME", 'C', 10}, {"NOTE", 'M', 10}}, false);
  // With WaitBusyRes at 3, the memo lock is tried only briefly before giving up.
  T->SetWaitBusyRes(3);
  T->Open();
  T->Append();
  T->FieldByName("NAME")->SetAsString("R1");
  T->Post();
  const int Dos = FileOpen(Memo, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_GE(Dos, 0);
  // Holding DbfDosMemoLock makes the engine fail when the field is set, because the memo is
  // written then and not at Post.
  ASSERT_TRUE(LockFile(Dos, DbfDosMemoLock, DbfLockLength));
  const std::string Before = testing::ReadFileBytes(Memo);
  T->Append();
  T->FieldByName("NAME")->SetAsString("R2");
  try {
    T->FieldByName("NOTE")->SetAsString("ours");
    ADD_FAILURE() << "a memo was written under the DOS program's lock";
  } catch (const Exception& E) {
    EXPECT_NE(E.Message().find("Can not lock memo file \"" + Memo + "\""), std::string::npos) << E.Message();
  }
  EXPECT_TRUE(testing::ReadFileBytes(Memo) == Before) << "the memo file was written";
  TDosMemoSide Side{File, Memo, 11};
  // The DOS program still finds block 1 free, so the engine wrote nothing under the lock.
  EXPECT_EQ(Side.Append(1, "dos"), 1u);
  EXPECT_TRUE(UnlockFile(Dos, DbfDosMemoLock, DbfLockLength));
  FileClose(Dos);
  // With the lock given back, the same value goes to the block after the DOS program's memo.
  T->FieldByName("NOTE")->SetAsString("ours");
  T->Post();
  EXPECT_EQ(Side.Read(1), "dos");
  EXPECT_EQ(Side.Read(2), "ours");
}

// A memo file moved over the table's (mv, a restore) while the table is
// open: the next memo written fails with an error that names the file,
// before anything is written, and its record is not written either.
TEST(SmartDbfMemo, AMemoFileMovedOverWhileOpenIsNoticedBeforeAnyWrite) {
  TempDir Dir;
  const std::string File = Dir.File("moved.dbf"), Memo = Dir.File("moved.dbt");
  auto T = NewTable(File, {{"NAME", 'C', 10}, {"NOTE", 'M', 10}}, false);
  T->Open();
  // Copying the memo file and renaming the copy over it puts a new file with identical bytes under
  // the same name.
  std::filesystem::copy_file(Memo, Dir.File("copy"));
  std::filesystem::rename(Dir.File("copy"), Memo);
  const std::string Bytes = testing::ReadFileBytes(Memo);
  T->Append();
  try {
    T->FieldByName("NAME")->SetAsString("R1");
    T->FieldByName("NOTE")->SetAsString("a note");
    T->Post();
    ADD_FAILURE() << "the memo was reported written";
  } catch (const Exception& E) {
    EXPECT_NE(E.Message().find("\"" + Memo + "\" was replaced or removed"), std::string::npos) << E.Message();
  }
  // After the failure the append is cancelled. The memo bytes are unchanged, and the reopened
  // table has no records.
  T->Cancel();
  EXPECT_EQ(testing::ReadFileBytes(Memo), Bytes);
  T->Close();
  T->Open();
  EXPECT_EQ(T->RecordCount(), 0);
}

TEST(SmartDbfMemo, LobsAreEncipheredWithTheirPlace) {
  TempDir Dir;
  std::string File = Dir.File("c.dbf");
  auto T = NewTable(File, {{"NOTE", 'M', 10}, {"DATA", 'E', 10, dbftBlob}});
  // GOST enciphering with a password applies to the blob field. The memo texts stay readable in
  // the file, yet every blob reads back as plain text.
  T->Crypt()->SetCryptMethod(cmGost);
  T->Crypt()->SetPassword("kulcs");
  T->Crypt()->SetActive(true);
  T->Open();
  for (int i = 0; i < 3; ++i) {
    T->Append();
    T->FieldByName("NOTE")->SetAsString("nyilt");
    T->FieldByName("DATA")->SetAsString("TITKOS ADAT");
    T->Post();
  }
  std::string Memo = testing::ReadFileBytes(Dir.File("c.dbt"));
  EXPECT_EQ(Memo.find("TITKOS"), std::string::npos);
  EXPECT_NE(Memo.find("nyilt"), std::string::npos) << "memo texts are not enciphered";
  for (T->First(); !T->Eof(); T->Next()) EXPECT_EQ(T->FieldByName("DATA")->AsString(), "TITKOS ADAT");
}

TEST(SmartDbfMemo, AMissingMemoFileFailsTheOpen) {
  TempDir Dir;
  std::string File = Dir.File("m.dbf");
  auto T = NewTable(File, {{"NOTE", 'M', 10}});
  // With the memo file removed, Open throws an error naming it, and the table stays inactive.
  std::filesystem::remove(Dir.File("m.dbt"));
  try {
    T->Open();
    FAIL();
  } catch (const Exception& E) {
    EXPECT_NE(std::string(E.Message()).find("m.dbt"), std::string::npos) << E.Message();
  }
  EXPECT_FALSE(T->Active());
}

// A table of version 0x8B has no memo file: memos read as empty and a
// write to one is refused.
TEST(SmartDbfMemo, AVersion8BTableReadsEmptyMemos) {
  TempDir Dir;
  std::string File = Dir.File("v.dbf");
  NewTable(File, {{"NOTE", 'M', 10}});
  std::string Bytes = testing::ReadFileBytes(File);
  // Version byte 0x8B makes the table open without a memo file, but setting a memo throws.
  Bytes[0] = '\x8B';
  testing::WriteFileBytes(File, Bytes);
  std::filesystem::remove(Dir.File("v.dbt"));
  TVxDbfNtx T(nullptr);
  T.SetDBFFileName(File);
  T.AccessMode()->SetAccessMode(0x42);
  T.Open();
  T.Append();
  EXPECT_THROW(T.FieldByName("NOTE")->SetAsString("x"), Exception);
  T.Cancel();
}

TEST(SmartDbfMemo, ANestedTableLivesInItsParentsRecord) {
  TempDir Dir;
  std::string File = Dir.File("n.dbf");
  auto T = std::make_unique<TVxDbfNtx>(nullptr);
  T->SetDBFFileName(File);
  AddFields(*T->DBFFieldDefs(), {{"NAME", 'C', 10}, {"ITEMS", 'E', 10, dbftDBFDataSet}});
  // Items(1) is ITEMS, the second definition; its own definitions give the nested table's
  // structure.
  AddFields(T->DBFFieldDefs()->Items(1).DBFFieldDefs(), {{"ITEM", 'C', 8}, {"QTY", 'N', 4}});
  T->CreateTable();
  T->AccessMode()->SetAccessMode(0x42);
  T->Open();
  T->Append();
  T->FieldByName("NAME")->SetAsString("FIRST");
  T->Post();
  // The parent record must be in edit for the nested rows to be stored into its ITEMS field on
  // Post.
  T->Edit();
  auto* Items = dynamic_cast<TDataSetField*>(T->FieldByName("ITEMS"));
  ASSERT_NE(Items, nullptr);
  auto* Nested = dynamic_cast<TVxNestedDBF*>(Items->NestedDataSet());
  ASSERT_NE(Nested, nullptr);
  Nested->Open();
  EXPECT_EQ(Nested->RecordCount(), 0) << "a null field gives an empty table of the nested structure";
  for (const char* I : {"alma", "korte"}) {
    Nested->Append();
    Nested->FieldByName("ITEM")->SetAsString(I);
    Nested->FieldByName("QTY")->SetAsInteger(3);
    Nested->Post();
  }
  T->Post();
  // Destroying the table closes it, so the reopen reads only what reached the file.
  T.reset();
  TVxDbfNtx Again(nullptr);
  Again.SetDBFFileName(File);
  Again.AccessMode()->SetAccessMode(0x42);
  Again.Open();
  auto* Field = dynamic_cast<TDataSetField*>(Again.FieldByName("ITEMS"));
  TDataSet* N = Field->NestedDataSet();
  N->Open();
  std::vector<std::string> Got;
  for (N->First(); !N->Eof(); N->Next()) Got.push_back(N->FieldByName("ITEM")->AsString());
  // ITEM is 'C' 8, so the values come back padded with spaces to 8.
  EXPECT_EQ(Got, (std::vector<std::string>{"alma    ", "korte   "}));
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// The hooks that move every content into a fresh memo file.
class TPackingTable : public TVxDbfNtx {
 public:
  using TVxDbfNtx::TVxDbfNtx;
  using TVxSmartDbf::CreatePackMemoFile;
  using TVxSmartDbf::CreatePackMemoStream;
  using TVxSmartDbf::DestroyPackMemoStream;
  using TVxSmartDbf::MemoFileName;
  using TVxSmartDbf::ReplaceMemoFile;
};

TEST(SmartDbfMemo, PackingMovesEveryContentIntoANewFile) {
  TempDir Dir;
  std::string File = Dir.File("p.dbf");
  NewTable(File, {{"NOTE", 'M', 10}});
  TPackingTable T(nullptr);
  T.SetDBFFileName(File);
  // 0x12 opens the table exclusively for the pack.
  T.AccessMode()->SetAccessMode(0x12);
  T.Open();
  for (int i = 0; i < 3; ++i) {
    T.Append();
    T.FieldByName("NOTE")->SetAsString(std::string(700, static_cast<char>('a' + i)));
    T.Post();
    // Each 700-byte memo is replaced by a 10-byte one in a later block, leaving the two old blocks
    // unused.
    T.Edit();
    T.FieldByName("NOTE")->SetAsString(std::string(10, static_cast<char>('a' + i)));
    T.Post();
  }
  const auto Before = std::filesystem::file_size(Dir.File("p.dbt"));
  // In pack mode each rewritten value is copied into pack.dbt. ReplaceMemoFile then moves it over
  // p.dbt, so p.dbt shrinks and pack.dbt is gone, and the pack stream is destroyed last.
  T.CreatePackMemoStream();
  T.CreatePackMemoFile(Dir.File("pack.dbt"));
  for (T.First(); !T.Eof(); T.Next()) {
    std::string Note = T.FieldByName("NOTE")->AsString();
    T.Edit();
    T.FieldByName("NOTE")->SetAsString(Note);
    T.Post();
  }
  T.ReplaceMemoFile(T.MemoFileName(), Dir.File("pack.dbt"));
  T.DestroyPackMemoStream();
  EXPECT_LT(std::filesystem::file_size(Dir.File("p.dbt")), Before);
  EXPECT_FALSE(std::filesystem::exists(Dir.File("pack.dbt")));
  int i = 0;
  for (T.First(); !T.Eof(); T.Next(), ++i)
    EXPECT_EQ(T.FieldByName("NOTE")->AsString(), std::string(10, static_cast<char>('a' + i)));
}

}  // namespace
}  // namespace vx
