#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "rtl/FileHandles.h"
#include "rtl/FileStamp.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

using testing::TempDir;

// A stamp moves with a write through another handle, also one that leaves
// the size as it was (a file rewritten in place), and with nothing else.
// The change time is fine enough for this on Linux from 6.13 on.
TEST(FileStamp, AStampMovesWithEveryWrite) {
  TempDir tmp;
  const std::string name = tmp.File("t.ntx");
  int h = FileCreate(name);
  ASSERT_EQ(FileWrite(h, "abcd", 4), 4);
  FileClose(h);
  int reader = FileOpen(name, fmOpenRead | fmShareDenyNone);
  const TFileStamp first = FileGetStamp(reader);
  EXPECT_EQ(first.Size, 4);
  EXPECT_EQ(first.Kind, fkFile);
  char bytes[4];
  ASSERT_EQ(FileReadAt(reader, 0, bytes, 4), 4);
  EXPECT_EQ(FileGetStamp(reader), first) << "reading moves nothing";
  EXPECT_EQ(FileStampOnDisk(name), first) << "by path, the same stamp";
  int writer = FileOpen(name, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_EQ(FileWrite(writer, "wxyz", 4), 4);
  FileClose(writer);
  const TFileStamp second = FileGetStamp(reader);
  EXPECT_EQ(second.Size, 4);
  EXPECT_NE(second, first);
  EXPECT_TRUE(second.SameFile(first));
  FileClose(reader);
  EXPECT_EQ(FileGetStamp(-1).Size, -1);
  EXPECT_EQ(FileGetStamp(-1).Kind, fkNone);
}

// A file moved over the name is another file, and so is none at all; the
// open file's own stamp tells of losing its name.
TEST(FileStamp, AFileMovedOverTheNameIsAnotherFile) {
  TempDir tmp;
  const std::string name = tmp.File("t.dbf"), other = tmp.File("new.dbf");
  for (const std::string& file : {name, other}) {
    int h = FileCreate(file);
    ASSERT_EQ(FileWrite(h, "abcd", 4), 4);
    FileClose(h);
  }
  int h = FileOpen(name, fmOpenRead | fmShareDenyNone);
  const TFileStamp open = FileGetStamp(h);
  ASSERT_TRUE(FileStampOnDisk(name).SameFile(open));
  std::filesystem::rename(other, name);
  const TFileStamp moved = FileStampOnDisk(name);
  EXPECT_EQ(moved.Kind, fkFile);
  EXPECT_FALSE(moved.SameFile(open));
  EXPECT_NE(FileGetStamp(h), open) << "the name's removal is a change of the open file";
  std::filesystem::remove(name);
  EXPECT_EQ(FileStampOnDisk(name).Kind, fkNone);
  EXPECT_FALSE(FileStampOnDisk(name).SameFile(FileStampOnDisk(name)));
  EXPECT_EQ(FileStampOnDisk(tmp.Path().string()).Kind, fkFolder);
  FileClose(h);
}

// A folder kept open finds the names in it as a path would, and stays the
// folder it was when opened: renamed, its files are still found, and a
// file moved over a name in it is another file.
TEST(FileStamp, AFolderKeptOpenStaysTheFolderItWas) {
  TempDir tmp;
  const std::filesystem::path folder = tmp.Path() / "data", moved = tmp.Path() / "moved";
  std::filesystem::create_directory(folder);
  const std::string name = (folder / "t.dbf").string();
  int h = FileCreate(name);
  ASSERT_EQ(FileWrite(h, "abcd", 4), 4);
  const TFileStamp open = FileGetStamp(h);
  TFileFolder kept(folder.string());
  ASSERT_TRUE(kept.IsOpen());
  EXPECT_EQ(kept.Path(), folder.string());
  EXPECT_EQ(kept.StampOf("t.dbf"), FileStampOnDisk(name));
  std::filesystem::rename(folder, moved);
  EXPECT_EQ(FileStampOnDisk(name).Kind, fkNone);
  EXPECT_TRUE(kept.StampOf("t.dbf").SameFile(open)) << "the folder moved, not followed";
  std::filesystem::copy_file(moved / "t.dbf", moved / "new.dbf");
  std::filesystem::rename(moved / "new.dbf", moved / "t.dbf");
  EXPECT_FALSE(kept.StampOf("t.dbf").SameFile(open));
  EXPECT_EQ(kept.StampOf("none.dbf").Kind, fkNone);
  FileClose(h);
  TFileFolder none((tmp.Path() / "none").string());
  EXPECT_FALSE(none.IsOpen());
  EXPECT_EQ(none.StampOf("t.dbf").Size, -1);
  EXPECT_EQ(none.Stamp().Kind, fkNone);
}

// A folder kept open gives its own stamp, and tells a name that is a
// symbolic link (what it reaches may be replaced in another folder) from
// one that is not, while it gives the stamp of what either reaches.
TEST(FileStamp, AFolderKeptOpenTellsItsStampAndItsLinks) {
  TempDir tmp;
  const std::filesystem::path folder = tmp.Path() / "data", file = tmp.Path() / "t.dbf";
  std::filesystem::create_directory(folder);
  FileClose(FileCreate(file.string()));
  std::filesystem::create_symlink(file, folder / "link.dbf");
  std::filesystem::copy_file(file, folder / "own.dbf");
  TFileFolder kept(folder.string());
  EXPECT_EQ(kept.Stamp(), FileStampOnDisk(folder.string()));
  struct Case {
    const char* Name;
    std::filesystem::path Reached;
    bool Link;
  } Cases[] = {{"own.dbf", folder / "own.dbf", false}, {"link.dbf", file, true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    bool Link = !C.Link;
    EXPECT_EQ(kept.StampOf(C.Name, &Link), FileStampOnDisk(C.Reached.string()));
    EXPECT_EQ(Link, C.Link);
  }
  std::filesystem::remove(file);
  bool Link = false;
  EXPECT_EQ(kept.StampOf("link.dbf", &Link).Kind, fkNone) << "a link that leads nowhere";
  EXPECT_TRUE(Link);
}

}  // namespace
}  // namespace vx
