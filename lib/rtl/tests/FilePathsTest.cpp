/*
 * Checks the path helpers on DOS-style names, Unix names and mixtures of the two. They take a name
 * apart into folder, file name, extension and drive. They add or strip a trailing delimiter and
 * change extensions. ExpandFileName resolves "." and ".." against the current folder and the drive
 * named by VX_DOS_DRIVE.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "rtl/FilePaths.h"
#include "rtl/tests/RtlTestSupport.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

TEST(FilePaths, TakingNamesApart) {
  struct Case {
    const char *Name, *Path, *Dir, *FileName, *Ext, *Drive;
  } cases[] = {
      {"C:\\data\\t.dbf", "C:\\data\\", "C:\\data", "t.dbf", ".dbf", "C:"},
      {"C:\\t.dbf", "C:\\", "C:\\", "t.dbf", ".dbf", "C:"},
      {"C:t.dbf", "C:", "C:", "t.dbf", ".dbf", "C:"},
      {"/opt/tabula/tabula", "/opt/tabula/", "/opt/tabula", "tabula", "", ""},
      {"/opt/tabula\\Ber.Ini", "/opt/tabula\\", "/opt/tabula", "Ber.Ini", ".Ini", ""},
      {"/x", "/", "/", "x", "", ""},
      {"a.b\\c", "a.b\\", "a.b", "c", "", ""},
      {"archive.tar.gz", "", "", "archive.tar.gz", ".gz", ""},
      {"\\\\srv\\share\\dir\\f.txt", "\\\\srv\\share\\dir\\", "\\\\srv\\share\\dir", "f.txt", ".txt", "\\\\srv\\share"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ExtractFilePath(c.Name), c.Path);
    EXPECT_EQ(ExtractFileDir(c.Name), c.Dir);
    EXPECT_EQ(ExtractFileName(c.Name), c.FileName);
    EXPECT_EQ(ExtractFileExt(c.Name), c.Ext);
    EXPECT_EQ(ExtractFileDrive(c.Name), c.Drive);
  }
  EXPECT_EQ(ChangeFileExt("/opt/arkiva/arkiva", ".Ini"), "/opt/arkiva/arkiva.Ini");
  EXPECT_EQ(ChangeFileExt("C:\\x.y\\a.zip", ".Log"), "C:\\x.y\\a.Log");
  // An empty new extension strips the old one along with its dot.
  EXPECT_EQ(ChangeFileExt("a.zip", ""), "a");
}

TEST(FilePaths, TrailingDelimiters) {
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\data"), "C:\\data\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/opt/tabula"), "/opt/tabula/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/opt/tabula\\"), "/opt/tabula\\");
  // An empty name gets the backslash form of the delimiter.
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "\\");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("C:\\data\\"), "C:\\data");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/opt/"), "/opt");
  EXPECT_TRUE(IsPathDelimiter("a/b", 2));
  // Positions count from 1: position 2 of "a/b" is the slash, and position 4 lies past the end.
  EXPECT_FALSE(IsPathDelimiter("a/b", 4));
}

TEST(FilePaths, ExpandFileName) {
  // A name rooted with a backslash but with no drive gets this drive, in capitals: "\data\t.dbf"
  // becomes "D:\data\t.dbf".
  testing::ScopedEnv dos("VX_DOS_DRIVE", "d");
  testing::TempDir tmp;
  std::string old = std::filesystem::current_path();
  // Relative names in the cases resolve against the temp folder; the old folder is restored at the
  // end.
  ASSERT_EQ(::chdir(tmp.Path().c_str()), 0);
  const std::string cwd = GetCurrentDir();
  EXPECT_EQ(cwd, std::filesystem::current_path().string());
  struct Case {
    std::string Name, Expected;
  } cases[] = {
      {"C:/sys/../data/./t.dbf", "C:\\data\\t.dbf"},
      {"c:\\..\\t.dbf", "c:\\t.dbf"},
      {"C:\\data\\", "C:\\data\\"},
      {"\\data\\t.dbf", "D:\\data\\t.dbf"},
      {"/opt/tabula\\..\\DATA\\MAIN.INI", "/opt/DATA/MAIN.INI"},
      {"sub\\..\\x.txt", cwd + "/x.txt"},
      {"..", std::filesystem::path(cwd).parent_path().string()},
  };
  // A name starting with "/" comes out with forward slashes throughout, while DOS-style names keep
  // backslashes.
  for (const Case& c : cases) EXPECT_EQ(ExpandFileName(c.Name), c.Expected) << c.Name;
  ASSERT_EQ(::chdir(old.c_str()), 0);
}

}  // namespace
}  // namespace vx
