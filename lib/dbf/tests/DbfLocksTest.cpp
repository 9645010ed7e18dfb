/*
 * Checks byte-range locks held through two shared opens of one file, how many attempts the retry
 * helper makes and that it waits between them, and that each temporary file name comes back as a
 * distinct, existing, empty file.
 */
#include "dbf/DbfLocks.h"

#include <gtest/gtest.h>

#include <chrono>

#include "rtl/FileHandles.h"
#include "rtl/Files.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

TEST(DbfLocks, ALockHeldByAnotherOpenMakesTheRetryGiveUp) {
  testing::TempDir dir;
  std::string name = dir.File("t.dbf");
  testing::WriteFileBytes(name, "x");
  int a = FileOpen(name, fmOpenReadWrite | fmShareDenyNone);
  int b = FileOpen(name, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  // While a holds this byte, every attempt by b on the same byte fails, so the retry runs out.
  ASSERT_TRUE(DbfLockBytes(a, DbfLockBase + 5, 1));
  int attempts = 0;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(DbfLockWithRetry(
      [&] {
        ++attempts;
        return DbfLockBytes(b, DbfLockBase + 5, 1);
      },
      20));
  EXPECT_EQ(attempts, 20);
  // Twenty failed attempts take at least 19 ms, which shows the retry waits between attempts.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(19));
  EXPECT_TRUE(DbfLockBytes(b, DbfLockBase + 6, 1)) << "the next record is free";
  EXPECT_TRUE(DbfUnlockBytes(a, DbfLockBase + 5, 1));
  // Once a unlocks, b's first attempt succeeds.
  EXPECT_TRUE(DbfLockWithRetry([&] { return DbfLockBytes(b, DbfLockBase + 5, 1); }, 1));
  attempts = 0;
  EXPECT_FALSE(DbfLockWithRetry(
      [&] {
        ++attempts;
        return false;
      },
      0));
  EXPECT_EQ(attempts, 1) << "fewer than one attempt means one";
  FileClose(a);
  FileClose(b);
}

TEST(DbfLocks, TemporaryFileNamesAreNewEmptyFiles) {
  std::string a = DbfTempFileName(), b = DbfTempFileName();
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_TRUE(FileExists(a));
  EXPECT_EQ(FileSizeOf(a), 0);
  EXPECT_NE(a.find("ZTF"), std::string::npos);
  DeleteFile(a);
  DeleteFile(b);
}

}  // namespace
}  // namespace vx
