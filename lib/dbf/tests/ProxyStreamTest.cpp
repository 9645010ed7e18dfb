/*
 * Tests TProxyStream, which reads, writes, seeks and locks one of three things: a file opened by
 * name, an inner stream of its own, or an outer stream it is handed. Alongside it is TAccessMode,
 * which packs open and share flags into a single byte. A file-backed stream needs its access mode
 * set before Open. The inner and outer kinds need no file name, and an outer stream's locks are
 * decided by its OnLockEvent and OnUnlockEvent handlers.
 */
#include "dbf/ProxyStream.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "dbf/DbfLocks.h"
#include "rtl/Exceptions.h"
#include "rtl/FileHandles.h"
#include "rtl/MemoryStream.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

// A fresh mode reads as 0x10. SetAccessMode spreads one byte over the flags and keeps only the low
// byte, so 0x142 becomes 0x42. A 0 still leaves OpenRead set. Mode() is a cached value that
// SetAccessMode leaves stale, while AccessMode() reflects the last write.
TEST(ProxyStream, AccessModeByte) {
  TAccessMode m;
  EXPECT_EQ(m.AccessMode(), 0x10u) << "new: OpenRead and ShareExclusive";
  m.SetAccessMode(0x50);
  EXPECT_TRUE(m.OpenRead);
  EXPECT_TRUE(m.ShareExclusive);
  EXPECT_TRUE(m.ShareDenyNone);
  EXPECT_EQ(m.Mode(), 0x10u) << "writing does not refresh the cache";
  EXPECT_EQ(m.AccessMode(), 0x50u);
  m.SetAccessMode(0);
  EXPECT_TRUE(m.OpenRead);
  EXPECT_FALSE(m.ShareExclusive);
  EXPECT_EQ(m.AccessMode(), 0u);
  m.SetAccessMode(0x142);  // only the low byte counts
  EXPECT_EQ(m.AccessMode(), 0x42u);
}

// A failed Open shows only as IsOpen() staying false; it does not throw. A missing file is not
// created, and 0x50, which sets two share flags, is refused.
TEST(ProxyStream, FileOpensWithTheModeAndNeverCreates) {
  testing::TempDir dir;
  TProxyStream s;
  s.SetFileName(dir.File("missing.dbf"));
  s.Open();
  EXPECT_FALSE(s.IsOpen()) << "a failed open leaves it closed without raising";

  std::string name = dir.File("t.dbf");
  testing::WriteFileBytes(name, "abcdef");
  s.SetFileName(name);
  s.AccessMode()->SetAccessMode(0x50);
  s.Open();
  EXPECT_FALSE(s.IsOpen()) << "two share flags together";
  s.AccessMode()->SetAccessMode(0x42);
  s.Open();
  ASSERT_TRUE(s.IsOpen());
  char buf[4] = {};
  // On the 6-byte "abcdef", origin 0 counts from the start and 2 from the end. Reading 3 at offset
  // 2 gives "cde", writing "XY" at 5 makes 7 bytes, and Truncate at 3 leaves "abc".
  EXPECT_EQ(s.Seek(2, 0), 2);
  EXPECT_EQ(s.Read(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "cde");
  EXPECT_EQ(s.Seek(-1, 2), 5);
  EXPECT_EQ(s.Write("XY", 2), 2);
  EXPECT_EQ(s.Seek(3, 0), 3);
  s.Truncate();
  s.Close();
  EXPECT_FALSE(s.IsOpen());
  EXPECT_EQ(testing::ReadFileBytes(name), "abc");
}

TEST(ProxyStream, LocksOfEachStorage) {
  testing::TempDir dir;
  std::string name = dir.File("t.dbf");
  testing::WriteFileBytes(name, "x");
  TProxyStream a, b;
  for (TProxyStream* s : {&a, &b}) {
    s->SetFileName(name);
    s->AccessMode()->SetAccessMode(0x42);
    s->Open();
    ASSERT_TRUE(s->IsOpen());
  }
  // Two opens of one file in the same process still exclude each other on a byte lock until the
  // holder unlocks it.
  EXPECT_TRUE(a.Lock(DbfLockBase + 5, 1));
  EXPECT_FALSE(b.Lock(DbfLockBase + 5, 1));
  EXPECT_TRUE(a.Unlock(DbfLockBase + 5, 1));
  EXPECT_TRUE(b.Lock(DbfLockBase + 5, 1));

  TProxyStream inner;
  inner.SetProxyStreamType(pstInnerStream);
  // An inner stream grants the lock it is asked for.
  EXPECT_TRUE(inner.Lock(1, 1));
  EXPECT_TRUE(inner.Unlock(1, 1));

  TMemoryStream outerData;
  TProxyStream outer;
  outer.SetProxyStreamType(pstOuterStream);
  outer.SetOuterStream(&outerData);
  EXPECT_TRUE(outer.Lock(1, 1)) << "no handler: granted";
  // Once a handler is set, LockSuccess starts false, so the handler itself must set it to grant
  // the lock.
  outer.OnLockEvent = [](TObject*, TProxyStreamType, TStream*, bool&) {};
  EXPECT_FALSE(outer.Lock(1, 1)) << "a handler that leaves LockSuccess alone refuses";
  TStream* seen = nullptr;
  // The unlock handler receives the proxy as Sender, its stream type and the outer stream given to
  // it.
  outer.OnUnlockEvent = [&](TObject* Sender, TProxyStreamType T, TStream* S, bool& Ok) {
    EXPECT_EQ(Sender, &outer);
    EXPECT_EQ(T, pstOuterStream);
    seen = S;
    Ok = true;
  };
  EXPECT_TRUE(outer.Unlock(1, 1));
  EXPECT_EQ(seen, &outerData);
}

// A file opened by a relative name stays the one found then, whatever the
// current folder becomes; another file moved over its name, or the name's
// removal, is seen. The streams are always their own.
TEST(ProxyStream, IsFileOnDiskFollowsTheFileOpened) {
  testing::TempDir Dir, Elsewhere;
  const std::filesystem::path Before = std::filesystem::current_path();
  testing::WriteFileBytes(Dir.File("t.dbf"), "abc");
  testing::WriteFileBytes(Elsewhere.File("t.dbf"), "abc");
  TProxyStream S;
  S.SetFileName("t.dbf");
  S.AccessMode()->SetAccessMode(0x40);
  // Open resolves the relative name inside Dir. Elsewhere holds a file with the same bytes, so
  // only which file was opened tells them apart.
  std::filesystem::current_path(Dir.Path());
  S.Open();
  std::filesystem::current_path(Elsewhere.Path());
  const bool Opened = S.IsOpen(), FollowsTheFile = S.IsFileOnDisk();
  // The folder is restored before any ASSERT can return early, so a failure never leaves the
  // process inside a temporary folder.
  std::filesystem::current_path(Before);
  ASSERT_TRUE(Opened);
  EXPECT_TRUE(FollowsTheFile) << "not the file of the current folder";
  EXPECT_NO_THROW(S.CheckFileOnDisk("T: "));
  // Renaming Elsewhere's file over the name puts a different file there, so the opened one no
  // longer counts as on disk.
  std::filesystem::rename(Elsewhere.File("t.dbf"), Dir.File("t.dbf"));
  EXPECT_FALSE(S.IsFileOnDisk());
  EXPECT_THROW(S.CheckFileOnDisk("T: "), Exception);
  std::filesystem::remove(Dir.File("t.dbf"));
  EXPECT_FALSE(S.IsFileOnDisk());
  TProxyStream Inner;
  // An inner stream has no file and always counts as on disk.
  Inner.SetProxyStreamType(pstInnerStream);
  Inner.Open();
  EXPECT_TRUE(Inner.IsFileOnDisk());
}

TEST(ProxyStream, StreamsAndLoadFromFile) {
  testing::TempDir dir;
  std::string source = dir.File("src.dbt");
  std::string big(150000, '\0');
  // Byte i is the low byte of i*7, so nearby offsets differ and a read from the wrong place shows.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  testing::WriteFileBytes(source, big);

  TProxyStream inner;
  inner.SetProxyStreamType(pstInnerStream);
  // CreateFile opens the inner stream. LoadFromFile then replaces the 5 bytes written before it
  // rather than appending, so the end lands at 150000.
  inner.CreateFile();
  ASSERT_TRUE(inner.IsOpen());
  EXPECT_EQ(inner.Write("hello", 5), 5);
  inner.LoadFromFile(source);
  EXPECT_EQ(inner.Seek(0, 2), static_cast<int64_t>(big.size()));

  TMemoryStream outerData;
  TProxyStream outer;
  outer.SetProxyStreamType(pstOuterStream);
  outer.SetOuterStream(&outerData);
  outer.Open();
  // Loading into the outer memory stream copies the content byte for byte and leaves its position
  // at 0.
  outer.LoadFromFile(source);
  EXPECT_EQ(std::string(outerData.Memory(), outerData.Size()), big);
  EXPECT_EQ(outerData.Position(), 0);

  std::string target = dir.File("t.dbt");
  testing::WriteFileBytes(target, std::string(200000, 'z'));
  TProxyStream file;
  file.SetFileName(target);
  // 0x12 is the exclusive read-write mode; the target starts at 200000 bytes, longer than the
  // source.
  file.AccessMode()->SetAccessMode(0x12);
  file.Open();
  ASSERT_TRUE(file.IsOpen());
  file.LoadFromFile(source);
  EXPECT_EQ(file.Seek(0, 1), 0);
  char at[3] = {};
  // ReadAt reads at an offset without moving the stream's position, both for a file and for an
  // inner stream.
  EXPECT_EQ(file.ReadAt(10, at, 3), 3);
  EXPECT_EQ(std::string(at, 3), big.substr(10, 3));
  EXPECT_EQ(file.Seek(0, 1), 0) << "a file's position stays";
  EXPECT_EQ(inner.ReadAt(20, at, 3), 3);
  EXPECT_EQ(std::string(at, 3), big.substr(20, 3));
  file.Close();
  EXPECT_EQ(testing::ReadFileBytes(target), big) << "the old, longer content is cut";

  // A source that cannot be opened raises EFOpenError.
  EXPECT_THROW(file.LoadFromFile(dir.File("nothing")), EFOpenError);
}

}  // namespace
}  // namespace vx
