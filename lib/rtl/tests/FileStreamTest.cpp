/*
 * Tests the file stream and the loaders built on it. A stream creates, writes, resizes, seeks past
 * its end with 64-bit positions and reads a file, and a refused resize changes nothing. Failing to
 * open or create throws an error naming the file and the reason. String lists and memory streams
 * load and save whole files.
 */
#include <gtest/gtest.h>

#include <string>

#include "rtl/FileHandles.h"
#include "rtl/FileStream.h"
#include "rtl/MemoryStream.h"
#include "rtl/StringList.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

using testing::TempDir;

TEST(FileStream, CreateWriteReadSeekAndSize) {
  TempDir tmp;
  const std::string name = tmp.File("s.bin");
  {
    TFileStream S(name, fmCreate);
    S.WriteBuffer("abcdefgh", 8);
    EXPECT_EQ(S.Size(), 8);
    // Shrinking from 8 to 5 bytes moves the position from 8 to the new end, 5.
    S.SetSize(5);
    EXPECT_EQ(S.Position(), 5);
    S.Seek(int64_t{5} << 30, soBeginning);  // 64-bit positions
    EXPECT_EQ(S.Position(), int64_t{5} << 30);
    // The seek to 5 GiB alone does not grow the file; SetSize(6) adds one zero byte after "abcde".
    S.SetSize(6);
  }
  EXPECT_EQ(testing::ReadFileBytes(name), std::string("abcde\0", 6));
  TFileStream S(name, fmOpenRead | fmShareDenyNone);
  char buf[8] = {};
  S.SetPosition(2);
  // From position 2 of the 6-byte file only 4 bytes remain: "cde" and the zero byte.
  EXPECT_EQ(S.Read(buf, 8), 4);
  EXPECT_EQ(std::string(buf, 3), "cde");
  EXPECT_EQ(S.Write("x", 1), 0) << "a read-only handle refuses";
  EXPECT_THROW(S.WriteBuffer("x", 1), EWriteError);
}

TEST(FileStream, SetSizeToANegativeSizeRaisesAndLeavesTheFile) {
  TempDir tmp;
  const std::string name = tmp.File("s.bin");
  TFileStream S(name, fmCreate);
  S.WriteBuffer("abcdefgh", 8);
  S.SetPosition(3);
  EXPECT_THROW(S.SetSize(-1), EOSError);
  EXPECT_EQ(S.Size(), 8) << "the refused seek must not cut the file at the old position";
}

TEST(FileStream, OpenAndCreateErrorsNameTheFileAndTheReason) {
  TempDir tmp;
  const std::string missing = tmp.File("missing.bin");
  try {
    TFileStream S(missing, fmOpenRead);
    FAIL();
  } catch (const EFOpenError& E) {
    EXPECT_EQ(E.Message(), "Cannot open file \"" + missing + "\". No such file or directory");
  }
  EXPECT_THROW(TFileStream(tmp.File("no/such/folder.bin"), fmCreate), EFCreateError);
  // While this stream stays open, its exclusive share makes the next open fail even though that
  // open denies nothing.
  TFileStream first(tmp.File("x.bin"), fmCreate | fmShareExclusive);
  EXPECT_THROW(TFileStream(tmp.File("x.bin"), fmOpenRead | fmShareDenyNone), EFOpenError);
}

TEST(FileStream, StringListsAndMemoryStreamsLoadAndSaveFiles) {
  TempDir Dir;
  testing::WriteFileBytes(Dir.Path() / "lines.txt", "a\r\nb\rc\nd");
  TStringList L;
  L.LoadFromFile(Dir.File("lines.txt"));
  EXPECT_EQ(L.Count(), 4);
  L.SaveToFile(Dir.File("out.txt"));
  // CRLF, a lone CR, a lone LF and a last line without an ending give four lines, saved with CRLF
  // after each: 12 bytes.
  EXPECT_EQ(testing::ReadFileBytes(Dir.Path() / "out.txt"), "a\r\nb\r\nc\r\nd\r\n");
  TMemoryStream M;
  M.LoadFromFile(Dir.File("out.txt"));
  EXPECT_EQ(M.Size(), 12);
  M.SaveToFile(Dir.File("copy.txt"));
  EXPECT_EQ(testing::ReadFileBytes(Dir.Path() / "copy.txt"), "a\r\nb\r\nc\r\nd\r\n");
  EXPECT_THROW(L.LoadFromFile(Dir.File("missing.txt")), EFOpenError);
}

}  // namespace
}  // namespace vx
