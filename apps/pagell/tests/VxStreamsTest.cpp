// The print files' stream: bytes in order across buffer fills, look ahead
// without consuming, skips that stop at the buffered bytes, and the logical
// position that a seek returns to.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include "pagell/PrintFile.h"
#include "pagell/VxStreams.h"
#include "rtl/FileHandles.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

std::string Bytes(size_t Count) {
  std::string S(Count, '\0');
  for (size_t i = 0; i < Count; ++i) S[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return S;
}

struct StreamFile {
  testing::TempDir Dir;
  std::string Name;
  std::string Content;
  explicit StreamFile(std::string Data) : Name(Dir.File("print.lst")), Content(std::move(Data)) {
    testing::WriteFileBytes(Name, Content);
  }
};

TEST(VxFileStreamBuff, TheEndOfTheFileIsZeroWithEofAndAZeroByteInsideIsNot) {
  {
    StreamFile F("");
    TVxFileStreamBuff S(F.Name, fmOpenRead);
    EXPECT_EQ(S.NextChar(), 0);
    EXPECT_TRUE(S.Eof());
    EXPECT_EQ(S.Position(), 0);
  }
  {
    StreamFile F(std::string("A\0B", 3));
    TVxFileStreamBuff S(F.Name, fmOpenRead);
    EXPECT_EQ(S.NextChar(), 'A');
    EXPECT_EQ(S.NextChar(), 0);
    EXPECT_FALSE(S.Eof());
    EXPECT_EQ(S.NextChar(), 'B');
    EXPECT_EQ(S.NextChar(), 0);
    EXPECT_TRUE(S.Eof());
    EXPECT_EQ(S.NextChar(), 0);
    EXPECT_EQ(S.Position(), 3) << "reading past the end does not move the position";
  }
}

TEST(VxFileStreamBuff, AFileOfExactlyOneBufferEndsAtTheNextFill) {
  StreamFile F(Bytes(2048));
  TVxFileStreamBuff S(F.Name, fmOpenRead);
  for (int i = 0; i < 2047; ++i) S.NextChar();
  EXPECT_EQ(S.NextChar(), static_cast<uint8_t>(F.Content[2047]));
  EXPECT_FALSE(S.Eof());
  EXPECT_EQ(S.NextChar(), 0);
  EXPECT_TRUE(S.Eof());
  EXPECT_EQ(S.Position(), 2048);
}

TEST(VxFileStreamBuff, LookingAheadPastAFullBufferReadsOnWithoutConsuming) {
  StreamFile F(Bytes(5000));
  TVxFileStreamBuff S(F.Name, fmOpenRead);
  for (int i = 0; i < 2045; ++i) S.NextChar();
  const uint8_t* Window = S.PeekBytes(10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Window), 10), F.Content.substr(2045, 10));
  EXPECT_EQ(S.Position(), 2045);
  // The moved tail and the bytes read behind it go on in order.
  for (size_t i = 2045; i < 5000; ++i) ASSERT_EQ(S.NextChar(), static_cast<uint8_t>(F.Content[i])) << i;
  EXPECT_EQ(S.NextChar(), 0);
  EXPECT_TRUE(S.Eof());
}

TEST(VxFileStreamBuff, LookingAheadPastTheEndReadsNothingAndGivesZeros) {
  StreamFile F("0123456789ABC");
  TVxFileStreamBuff S(F.Name, fmOpenRead);
  for (int i = 0; i < 10; ++i) S.NextChar();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(S.PeekBytes(10)), 10), std::string("ABC\0\0\0\0\0\0\0", 10));
  EXPECT_EQ(S.NextChar(), 'A');
  EXPECT_THROW(S.PeekBytes(0), ERangeError);
  EXPECT_THROW(S.PeekBytes(2049), ERangeError);
}

TEST(VxFileStreamBuff, ASkipStopsAtTheBufferedBytesAndAPositionIsSoughtBackTo) {
  StreamFile F(Bytes(5000));
  TVxFileStreamBuff S(F.Name, fmOpenRead);
  for (int i = 0; i < 2043; ++i) S.NextChar();
  S.Skip(100);  // 5 bytes were left in the buffer
  EXPECT_EQ(S.Position(), 2048);
  EXPECT_EQ(S.NextChar(), static_cast<uint8_t>(F.Content[2048]));
  while (S.Position() < 3000) S.NextChar();
  EXPECT_EQ(S.Seek(0, soCurrent), 3000);
  EXPECT_EQ(S.Seek(S.Position() - 1, soBeginning), 2999);
  EXPECT_EQ(S.NextChar(), static_cast<uint8_t>(F.Content[2999]));
  EXPECT_EQ(S.Seek(-10, soCurrent), 2990);
  EXPECT_EQ(S.NextChar(), static_cast<uint8_t>(F.Content[2990]));
  EXPECT_EQ(S.Size(), 5000);
  EXPECT_EQ(S.Position(), 2991) << "Size leaves the buffer alone";
  EXPECT_THROW(S.Skip(-1), ERangeError);
}

// Every operation mix against a plain model of the file and a read index.
TEST(VxFileStreamBuff, RandomOperationsAgreeWithAModelOfTheFile) {
  StreamFile F(Bytes(20000));
  TVxFileStreamBuff S(F.Name, fmOpenRead);
  std::mt19937 Random(20240611);
  size_t Model = 0;
  auto ModelByte = [&](size_t At) -> uint8_t { return At < F.Content.size() ? F.Content[At] : 0; };
  for (int Step = 0; Step < 20000; ++Step) {
    SCOPED_TRACE(Step);
    switch (Random() % 6) {
      case 0:
      case 1:
        ASSERT_EQ(S.NextChar(), ModelByte(Model));
        Model = std::min(Model + 1, F.Content.size());
        break;
      case 2: {
        const int N = 1 + static_cast<int>(Random() % 40);
        const uint8_t* W = S.PeekBytes(N);
        for (int i = 0; i < N; ++i) ASSERT_EQ(W[i], ModelByte(Model + i));
        break;
      }
      case 3: {
        const int N = static_cast<int>(Random() % 30);
        const int Buffered = static_cast<int>(S.Position());  // the stream may stop early; follow what it says
        S.Skip(N);
        Model += static_cast<size_t>(S.Position() - Buffered);
        ASSERT_LE(S.Position() - Buffered, N);
        break;
      }
      case 4:
        if (Random() % 20 == 0) {
          Model = Random() % F.Content.size();
          ASSERT_EQ(S.Seek(static_cast<int64_t>(Model), soBeginning), static_cast<int64_t>(Model));
        }
        break;
      case 5: {
        char Buffer[64];
        const int N = S.Read(Buffer, static_cast<int>(Random() % sizeof Buffer));
        for (int i = 0; i < N; ++i) ASSERT_EQ(static_cast<uint8_t>(Buffer[i]), ModelByte(Model + i));
        Model += N;
        break;
      }
    }
    ASSERT_EQ(S.Position(), static_cast<int64_t>(Model));
  }
}

TEST(VxFileStreamBuff, AFileThatCannotBeOpenedRaisesTheOpenError) {
  testing::TempDir Dir;
  EXPECT_THROW(TVxFileStreamBuff(Dir.File("missing.lst"), fmOpenRead), EFOpenError);
}

// A print file that cannot be opened or read is told in Hungarian with the
// reason: the stream's read error says why, with the system's error number;
// a print file's Open names the file as it is shown. The process's own
// memory file opens, but reading it where nothing is mapped (its start)
// fails with an input/output error, as a damaged disk does.
TEST(VxFileStreamBuff, AFileThatCannotBeReadSaysWhyInHungarian) {
  const std::string Unreadable = "/proc/self/mem";
  try {
    TVxFileStreamBuff Stream(OnDisk, Unreadable, fmOpenRead);
    ADD_FAILURE() << "no error";
  } catch (const EReadError& E) {
    EXPECT_EQ(E.ErrorCode(), EIO);
    EXPECT_EQ(E.Message(), "A fájl nem olvasható: a lemez olvasási hibát jelzett (bemeneti/kimeneti hiba).");
  }
  testing::TempDir Dir;
  std::filesystem::create_directory(Dir.File("mappa.lst"));
  const struct {
    std::string DiskPath;
    int Error;
    const char* Why;
  } Cases[] = {{Unreadable, EIO, "a lemez olvasási hibát jelzett (bemeneti/kimeneti hiba)"},
               {Dir.File("mappa.lst"), EISDIR, "ezen a néven mappa áll ott"},
               {Dir.File("nincs.lst"), ENOENT, "nem található"}};
  for (const auto& C : Cases) {
    const TPrintFile File = TPrintFile::OnDisk(C.DiskPath, "c:\\spool\\számla.lst");
    try {
      File.Open();
      ADD_FAILURE() << C.DiskPath << ": no error";
    } catch (const EFOpenError& E) {
      EXPECT_EQ(E.ErrorCode(), C.Error) << C.DiskPath;
      EXPECT_EQ(E.Message(), "A nyomtatási fájl nem olvasható (c:\\spool\\számla.lst): " + std::string(C.Why) + ".");
    }
  }
}

}  // namespace
}  // namespace vx
