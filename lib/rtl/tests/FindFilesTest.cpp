/*
 * Tests wildcard matching and directory listing. MatchesWildcard is checked against a table of
 * name and mask pairs. FindFirst, FindNext and FindClose are driven over temporary folders to
 * check which entries an attribute filter lets through, the order they come in, and the fields of
 * a search record. They also check the error codes that tell a folder with no matches from one
 * that could not be read, and how names outside the code page are listed. Each listing is closed
 * with FindClose once a call returns nonzero.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "rtl/Files.h"
#include "rtl/FindFiles.h"
#include "rtl/TextConv.h"
#include "rtl/tests/RtlTestSupport.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

TEST(FindFiles, WindowsWildcards) {
  struct Case {
    const char *Name, *Mask;
    bool Matches;
  } cases[] = {
      {"TulDat.dbf", "*.DBF", true},
      {"TulDat.dbf", "tul*.*", true},
      {"README", "*.*", true},
      {"a.b.c", "*.*", true},
      {"README", "*.", true},
      {"a.b", "*.", false},
      {"README", "README.*", true},
      {"README.TXT", "README.", false},
      {"a.b", "A.B.", true},
      {"TULDAT.DBF", "TUL???.DBF", true},
      {"TUL.DBF", "TUL???.DBF", true},
      {"TULDATX.DBF", "TUL???.DBF", false},
      {"a", "?", true},
      {"ab", "?", false},
      {"lsttemp.lst", "c*.lst", false},
      {"ÁRVÍZ.TXT", "árvíz.txt", true},
      {"x.dbf", "x.dbf.bak", false},
      {"x", "*x*", true},
      {"abc", "a*c*", true},
      {"a.b", "a?b", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesWildcard(c.Name, c.Mask), c.Matches) << c.Name << " ~ " << c.Mask;
}

// Collects the Name of each entry until FindFirst or FindNext returns nonzero. FindClose runs even
// when FindFirst found nothing, so a record must be closable in that state.
std::vector<std::string> List(const std::string& Path, int Attr) {
  std::vector<std::string> names;
  TSearchRec sr;
  for (int r = FindFirst(Path, Attr, sr); r == 0; r = FindNext(sr)) names.push_back(sr.Name);
  FindClose(sr);
  return names;
}

TEST(FindFiles, AttributeFilterAndOrder) {
  testing::TempDir tmp;
  fs::create_directories(tmp.Path() / "Data/sub");
  for (const char* name : {"b.dbf", "A.DBF", "c.ntx", ".hidden.dbf"})
    testing::WriteFileBytes(tmp.Path() / "Data" / name, "12");
  // FileNameToDisk gives the on-disk form of the accented name; the listing must show it as
  // "Ügyfél.dbf" again.
  testing::WriteFileBytes(tmp.Path() / "Data" / FileNameToDisk("Ügyfél.dbf"), "");
  // The folder is asked for as "DATA\\", with a backslash and a case that differs from "Data" on
  // disk, and must still be found.
  const std::string folder = tmp.File("DATA\\");

  // With attribute 0 both the dot-file and the sub folder are left out. Names sort without regard
  // to case ("A.DBF" before "b.dbf"), and "*.dbf" also matches the upper-case name.
  EXPECT_EQ(List(folder + "*.dbf", 0), (std::vector<std::string>{"A.DBF", "b.dbf", "Ügyfél.dbf"}));
  EXPECT_EQ(List(folder + "*.*", faHidden),
            (std::vector<std::string>{".hidden.dbf", "A.DBF", "b.dbf", "c.ntx", "Ügyfél.dbf"}));
  // faDirectory adds "sub" but still leaves ".hidden.dbf" out, so asking for folders does not
  // bring in hidden entries.
  EXPECT_EQ(List(folder + "*", faDirectory),
            (std::vector<std::string>{"A.DBF", "b.dbf", "c.ntx", "sub", "Ügyfél.dbf"}));
  EXPECT_EQ(List(folder + "nothing*", faAnyFile), std::vector<std::string>{});
  // A folder that does not exist gives an empty list, not an exception.
  EXPECT_EQ(List(tmp.File("none\\*.*"), faAnyFile), std::vector<std::string>{});

  TSearchRec sr;
  ASSERT_EQ(FindFirst(folder + "b.DBF", faAnyFile, sr), 0);
  EXPECT_EQ(sr.Name, "b.dbf");
  EXPECT_EQ(sr.Size, 2);
  // A plain file reports only faArchive, and its Time equals FileAge of the same file.
  EXPECT_EQ(sr.Attr, faArchive);
  EXPECT_EQ(sr.Time, FileAge(folder + "b.dbf"));
  // An exact name matches one entry, so the next call ends the search.
  EXPECT_NE(FindNext(sr), 0);
  FindClose(sr);
  EXPECT_NE(FindFirst("Q:\\*.*", faAnyFile, sr), 0);  // an unmapped drive lists nothing
}

// A folder that was read and holds nothing that matches is "nothing found";
// a folder that could not be read says why, so that a walk over folders can
// report it instead of taking it for an empty one.
TEST(FindFiles, NothingFoundIsToldFromCouldNotList) {
  testing::TempDir tmp;
  fs::create_directories(tmp.Path() / "empty");
  fs::create_directories(tmp.Path() / "locked");
  fs::create_directories(tmp.Path() / "noSearch");
  testing::WriteFileBytes(tmp.Path() / "noSearch/a.txt", "a");
  testing::WriteFileBytes(tmp.Path() / "file.txt", "a");
  // A path longer than the system takes, built one folder at a time.
  std::string deep = tmp.File("");
  // Each level is made and opened relative to the previous descriptor with mkdirat and openat, so
  // no single call ever gets the over-long path. Every step adds 201 bytes, and the loop stops
  // once the path passes 4200.
  int fd = ::open(deep.c_str(), O_RDONLY | O_DIRECTORY);
  const std::string element(200, 'd');
  while (deep.size() <= 4200) {
    ASSERT_EQ(::mkdirat(fd, element.c_str(), 0755), 0);
    const int next = ::openat(fd, element.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
    deep += "/" + element;
  }
  ::close(fd);
  ::chmod(tmp.File("locked").c_str(), 0);
  ::chmod(tmp.File("noSearch").c_str(), 0444);  // the names may be read, the entries not examined
  // VX_DRIVE_Q is unset for this scope, so "Q:" has no mapping in the cases below.
  testing::ScopedEnv noDrive("VX_DRIVE_Q", std::nullopt);

  // ENOENT means the folder was read and nothing matched. A missing folder gives ENOTDIR, like a
  // file used as a folder. An unmapped drive gives ENXIO.
  struct Case {
    std::string Path;
    int Result;
  } cases[] = {
      {tmp.File("empty/*.*"), ENOENT},
      {tmp.File("file.txt/*.*"), ENOTDIR},
      {tmp.File("missing/*.*"), ENOTDIR},
      {"Q:\\*.*", ENXIO},
      {tmp.File("locked/*.*"), EACCES},
      {tmp.File("noSearch/*.*"), EACCES},
      {deep + "/*.*", ENAMETOOLONG},
  };
  {
    // The cases run within asAUser's scope, which ends before the modes are restored below.
    testing::ObeyFilePermissions asAUser;
    for (const Case& c : cases) {
      TSearchRec sr;
      // Only the first 80 characters are printed, since the deep path runs past 4200.
      EXPECT_EQ(FindFirst(c.Path, faAnyFile, sr), c.Result) << c.Path.substr(0, 80);
      FindClose(sr);
    }
  }
  ::chmod(tmp.File("locked").c_str(), 0755);
  ::chmod(tmp.File("noSearch").c_str(), 0755);
}

// Names that code page 1250 cannot hold are listed under a stand-in Name and
// their DiskName, by which a walk goes on into them on the disk.
TEST(FindFiles, NamesTheCodePageLacksKeepTheirDiskName) {
  testing::TempDir tmp;
  const std::string cyrillic = "\xD0\x9E\xD1\x82\xD1\x87\xD0\xB5\xD1\x82";  // "Отчет" in UTF-8
  fs::create_directories(tmp.Path() / cyrillic);
  testing::WriteFileBytes(tmp.Path() / cyrillic / "caf\xE9.txt", "Latin-1 name");
  testing::WriteFileBytes(tmp.Path() / cyrillic / "upper.txt", "1");
  testing::WriteFileBytes(tmp.Path() / cyrillic / "UPPER.TXT", "2");

  TSearchRec sr;
  // The Cyrillic folder is the only entry at the top level. Its Name shows each character the code
  // page lacks as "?", while DiskName keeps the UTF-8 bytes.
  ASSERT_EQ(FindFirst(tmp.File("*.*"), faDirectory, sr), 0);
  EXPECT_EQ(sr.Name, "?????");
  EXPECT_EQ(sr.DiskName, cyrillic);
  FindClose(sr);

  std::vector<std::string> names;
  const std::string folder = tmp.File(cyrillic);
  // FindFirstOnDisk takes the folder's disk name and the mask apart, so the folder path is never
  // converted through the code page.
  for (int r = FindFirstOnDisk(folder, "*.txt", faAnyFile, sr); r == 0; r = FindNext(sr))
    names.push_back(sr.Name + "|" + sr.DiskName);
  FindClose(sr);
  // The byte that is not valid UTF-8 shows as "?" in Name but stays in DiskName. Names differing
  // only in case are both listed, upper case first.
  EXPECT_EQ(names, (std::vector<std::string>{"caf?.txt|caf\xE9.txt", "UPPER.TXT|UPPER.TXT", "upper.txt|upper.txt"}));
  // A readable folder with no match gives ENOENT.
  EXPECT_EQ(FindFirstOnDisk(folder, "*.dbf", faAnyFile, sr), ENOENT);
}

}  // namespace
}  // namespace vx
