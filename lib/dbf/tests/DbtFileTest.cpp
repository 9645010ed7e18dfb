// The memo file: the DOS programs' dBASE III files and the engine's own.
#include "dbf/DbtFile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "dbf/DbfFieldDefs.h"
#include "dbf/DbfTableFile.h"
#include "dbf/ProxyStream.h"
#include "rtl/Exceptions.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

using testing::FixturePath;
using testing::TempDir;

// Opens a memo file through a TProxyStream, or creates it when Create is set. Stream is declared
// before File, so it is built first and File can take its address. A created file gets the header
// from WriteNewHeader before anything is appended.
struct TMemoFile {
  explicit TMemoFile(const std::string& Name, bool Create = false) : File(&Stream, Name, 10) {
    Stream.SetFileName(Name);
    Stream.AccessMode()->SetAccessMode(0x42);
    if (Create) {
      Stream.CreateFile();
      TVxDbtFile::WriteNewHeader(Stream);
    } else {
      Stream.Open();
    }
  }
  TProxyStream Stream;
  TVxDbtFile File;
};

// Reads the first four bytes as a little-endian number. The top byte is widened to uint32_t before
// the 24-bit shift, so a byte above 0x7F cannot overflow int.
uint32_t HeadU32(const std::string& Bytes) {
  return static_cast<unsigned char>(Bytes[0]) | static_cast<unsigned char>(Bytes[1]) << 8 |
         static_cast<unsigned char>(Bytes[2]) << 16 | static_cast<uint32_t>(static_cast<unsigned char>(Bytes[3])) << 24;
}

TEST(DbtFile, EveryMemoOfThePeopleTableReads) {
  std::string Table = testing::ReadFileBytes(FixturePath("clipper/people.dbf"));
  const auto* H = reinterpret_cast<const unsigned char*>(Table.data());
  TVxDbfFieldDefs Defs;
  TDbfHeader Header;
  std::memcpy(Header.Bytes, H, 32);
  DbfReadFieldDescriptors(H, Header.HeaderLength(), Defs);
  TVxDbfFieldDef* Note = Defs.FindByName("NOTE");
  ASSERT_NE(Note, nullptr);
  TMemoFile M(FixturePath("clipper/people.dbt").string());
  EXPECT_TRUE(M.File.DosHeader());
  int Memos = 0;
  for (uint32_t R = 1; R <= Header.RecordCount(); ++R) {
    // Each record's NOTE field is 10 characters holding the memo's block number as text, or all
    // spaces when the record has no memo.
    std::string Ref = Table.substr(Header.HeaderLength() + (R - 1) * Header.RecordLength() + Note->Offset(), 10);
    if (Ref.find_first_not_of(' ') == std::string::npos) continue;
    std::string Text = M.File.ReadMemo(static_cast<uint32_t>(std::stoul(Ref)));
    std::string Start = "Megjegyz\x82s " + std::to_string(R) + " ";
    EXPECT_EQ(Text.substr(0, Start.size()), Start) << R;
    // ReadMemo returns the text without its 0x1A terminator.
    EXPECT_EQ(Text.find('\x1A'), std::string::npos);
    ++Memos;
  }
  EXPECT_EQ(Memos, 390);
}

// Appending to a DOS-made memo file starts at its next free block and moves
// that number past the new content.
TEST(DbtFile, AppendingKeepsTheDosHeaderCurrent) {
  TempDir Dir;
  std::string Name = Dir.CopyIn(FixturePath("clipper/people.dbt"));
  std::string Long(1300, '\x8b');
  {
    TMemoFile M(Name);
    uint32_t Place = M.File.Append(Long + "\x1A", true);
    // The DOS header gives 391 as the next free block, so the text goes at byte 391 * 512.
    EXPECT_EQ(Place, 391u * 512);
    EXPECT_EQ(M.File.ReadMemo(391), Long) << "a text over three blocks";
  }
  std::string Bytes = testing::ReadFileBytes(Name);
  // 1300 bytes plus the 0x1A terminator fill 3 blocks of 512, so the next free block moves to 394.
  EXPECT_EQ(HeadU32(Bytes), 391u + 3);
  TMemoFile M(Name);
  // The false kind, a 4-byte length followed by the data, also takes the next free block, 394, and
  // moves the counter to 395.
  EXPECT_EQ(M.File.Append(std::string("\4\0\0\0abcd", 8), false), 394u * 512) << "offset kinds too";
  EXPECT_EQ(HeadU32(testing::ReadFileBytes(Name)), 395u);
}

// The header the engine wrote before: read and appended to as it was.
TEST(DbtFile, TheEnginesOldFilePlacesContentsAtBlocksAndOffsets) {
  TempDir Dir;
  std::string Name = Dir.File("t.dbt");
  // A file holding only these 12 bytes has no DOS header.
  testing::WriteFileBytes(Name, "This is Lob!");
  TMemoFile M(Name);
  EXPECT_FALSE(M.File.DosHeader());
  EXPECT_EQ(M.File.Append("first\x1A", true), 512u) << "the first content goes to block 1";
  // 518 = 512 + the 6 bytes of "first" and its terminator.
  EXPECT_EQ(testing::ReadFileBytes(Name).size(), 518u);
  EXPECT_EQ(M.File.ReadMemo(1), "first");
  // A file of 1,000 bytes: a block kind goes to 1,024, an offset kind to 1,000.
  M.Stream.Seek(0, 2);
  M.Stream.Write(std::string(1000 - 518, 'x').data(), 1000 - 518);
  // The blob is a 4-byte length prefix followed by 100 bytes. ReadLob returns only the bytes after
  // the prefix.
  std::string Blob = std::string("\x64\0\0\0", 4) + std::string(100, 'b');
  EXPECT_EQ(M.File.Append(Blob, true), 1024u);
  EXPECT_EQ(M.File.ReadLob(1024), std::string(100, 'b'));
  // Truncating back to 1000 bytes puts the end where the offset kind is placed.
  M.Stream.Seek(1000, 0);
  M.Stream.Truncate();
  EXPECT_EQ(M.File.Append(Blob, false), 1000u);
  EXPECT_FALSE(M.File.DosHeader());
}

TEST(DbtFile, DamagedLengthsAreErrorsNotAllocations) {
  TempDir Dir;
  std::string Name = Dir.File("t.dbt");
  TMemoFile M(Name, true);
  // The length prefix claims far more bytes than the 4 that follow it.
  uint32_t At = M.File.Append(std::string("\xff\xff\xff\x7f", 4) + "tiny", true);
  try {
    M.File.ReadLob(At);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_NE(std::string(E.Message()).find("more than the file holds"), std::string::npos) << E.Message();
  }
  // A reference past the end of the file reads as empty instead of throwing, for both lobs and
  // memos.
  EXPECT_EQ(M.File.ReadLob(100000), "") << "a reference beyond the end reads as empty";
  EXPECT_EQ(M.File.ReadMemo(1000), "");
  // Rewrite is bounded by the 8 bytes given. 20 bytes throw, while 7 bytes (a 4-byte length and
  // "abc") fit and replace the content.
  EXPECT_THROW(M.File.Rewrite(At, std::string(20, 'x'), 8), Exception);
  M.File.Rewrite(At, std::string("\3\0\0\0abc", 7), 8);
  EXPECT_EQ(M.File.ReadLob(At), "abc");
}

}  // namespace
}  // namespace vx
