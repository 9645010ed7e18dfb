/*
 * Checks the temporary-file helpers and the program-path queries. With TMPDIR pointed at a fresh
 * folder, the created names and directories must land there, and ProgramDir and ParamStr(0) must
 * follow VX_PROGRAM_DIR once it is set.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/ProgramPath.h"
#include "rtl/TempFiles.h"
#include "rtl/tests/RtlTestSupport.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

TEST(TempFiles, UniqueNamesInTheTemporaryFolder) {
  testing::TempDir tmp;
  testing::ScopedEnv tmpdir("TMPDIR", tmp.Path().string());
  EXPECT_EQ(GetTempPath(), tmp.Path().string() + "/");
  std::string a = GetTempFileName(GetTempPath(), "ZTFX");
  std::string b = GetTempFileName(GetTempPath(), "ZTF");
  EXPECT_NE(a, b);
  for (const std::string& name : {a, b}) {
    EXPECT_TRUE(FileExists(name)) << name;
    EXPECT_EQ(FileSizeOf(name), 0);
    // Only three prefix characters are expected in the name, so both prefixes give the same start
    // and the two names must differ in what follows.
    EXPECT_EQ(ExtractFileName(name).substr(0, 3), "ZTF");
    EXPECT_EQ(ExtractFileExt(name), ".TMP");
  }
  // A base folder that does not exist yields an empty name instead of a file.
  EXPECT_EQ(GetTempFileName(tmp.File("none"), "ZTF"), "");

  std::string dir = CreateTempDir("Vornel");
  EXPECT_TRUE(DirectoryExists(dir));
  // Stripping the delimiter first makes ExtractFilePath return the parent, which must be the temp
  // folder itself.
  EXPECT_EQ(ExtractFilePath(ExcludeTrailingPathDelimiter(dir)), GetTempPath());
  struct stat st;
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  // Only the permission bits are compared: the directory must be open to its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(ProgramPath, OwnFolderAndArguments) {
  EXPECT_TRUE(FileExists(ProgramFileName()));
  EXPECT_EQ(ProgramDir(), ExtractFilePath(ProgramFileName()));
  EXPECT_EQ(ParamStr(0), ProgramFileName());
  EXPECT_GE(ParamCount(), 0);
  // An index one past the last argument reads as an empty string rather than failing.
  EXPECT_EQ(ParamStr(ParamCount() + 1), "");
  testing::ScopedEnv dir("VX_PROGRAM_DIR", "/srv/tabula");
  EXPECT_EQ(ProgramDir(), "/srv/tabula/");
  EXPECT_EQ(ParamStr(0), "/srv/tabula/" + ExtractFileName(ProgramFileName()));
}

}  // namespace
}  // namespace vx
