/*
 * Checks how program paths in DOS form (drive letters, backslashes, any letter case) become real
 * disk paths and back again. Each drive letter maps to the folder named by its VX_DRIVE_x
 * variable, and VX_DOS_DRIVE picks the drive for rooted paths that have no letter. Each existing
 * element is matched to the spelling on disk, and missing elements keep the spelling they were
 * given.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "rtl/FileHandles.h"
#include "rtl/Files.h"
#include "rtl/PathMapper.h"
#include "rtl/TextConv.h"
#include "rtl/tests/RtlTestSupport.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

// A DOS drive C in a temporary folder, holding ber/data/TulDat.dbf.
class PathMapperTest : public ::testing::Test {
 protected:
  // Sets VX_DRIVE_C to the temporary c folder and clears VX_DOS_DRIVE, so in these tests a rooted
  // path with no letter falls to drive C.
  PathMapperTest() : driveC("VX_DRIVE_C", tmp.File("c")), dosDrive("VX_DOS_DRIVE", std::nullopt) {
    fs::create_directories(tmp.Path() / "c/ber/data");
    testing::WriteFileBytes(tmp.Path() / "c/ber/data/TulDat.dbf", "x");
  }
  std::string Disk(const std::string& relative) const { return tmp.File(relative); }

  // tmp is declared before driveC and dosDrive, so it is built first; the constructor's tmp.File
  // call depends on that order.
  TempDir tmp;
  ScopedEnv driveC, dosDrive;
};

TEST_F(PathMapperTest, FindsFilesWhateverTheLetterCase) {
  const std::string expected = Disk("c/ber/data/TulDat.dbf");
  // The forms are backslashes, forward slashes, a drive-relative C:BER and no letter at all. In
  // the last one, .. at the root stays at the root, . drops, the doubled separator counts as one,
  // and X followed by .. cancels, which leaves BER, DATA, TULDAT.DBF.
  for (const char* path : {"C:\\BER\\DATA\\TULDAT.DBF", "c:/ber/data/tuldat.dbf", "C:BER\\Data/TulDat.DBF",
                           "\\BER\\DATA\\TULDAT.DBF", "C:\\..\\BER\\.\\DATA\\\\X\\..\\TULDAT.DBF"}) {
    EXPECT_EQ(MapPath(path), expected) << path;
  }
  EXPECT_TRUE(FileExists("C:\\BER\\DATA\\TULDAT.DBF"));
  // DirectoryExists maps the same way and accepts a trailing backslash.
  EXPECT_TRUE(DirectoryExists("C:\\Ber\\DATA\\"));
}

TEST_F(PathMapperTest, LinuxPathsJoinedWithBackslashes) {
  fs::create_directories(tmp.Path() / "opt/DATA");
  testing::WriteFileBytes(tmp.Path() / "opt/DATA/main.ini", "");
  // The Linux part is kept as given. tabula does not exist, yet .. still steps back out of it, and
  // DATA and MAIN.INI are then matched regardless of case.
  EXPECT_EQ(MapPath(tmp.File("opt/tabula") + "\\..\\DATA\\MAIN.INI"), Disk("opt/DATA/main.ini"));
}

TEST_F(PathMapperTest, DosDriveFollowsItsVariable) {
  ScopedEnv driveD("VX_DRIVE_D", tmp.File("c/ber") + "/");
  ScopedEnv dos("VX_DOS_DRIVE", "d");
  EXPECT_EQ(MapPath("\\data\\tuldat.dbf"), Disk("c/ber/data/TulDat.dbf"));
  // A bare D: gives the drive folder itself, without the trailing slash that its variable carries.
  EXPECT_EQ(MapPath("D:"), Disk("c/ber"));
}

TEST_F(PathMapperTest, DiskPathsBackInTheProgramsForm) {
  ScopedEnv driveD("VX_DRIVE_D", tmp.File("c/ber") + "/");
  ScopedEnv driveE("VX_DRIVE_E", tmp.File("c"));
  const struct {
    std::string Disk;
    std::string Program;
  } Cases[] = {
      {Disk("c/ber/data/TulDat.dbf"), "D:\\data\\TulDat.dbf"},  // the deepest drive folder wins
      {Disk("c/ber"), "D:\\"},
      {Disk("c/x") + FileNameToDisk("/Árvíz.txt"), "C:\\x\\Árvíz.txt"},  // C and E share the folder: the DOS drive
      {Disk("cc/x.txt"), tmp.File("cc/x.txt")},                        // a folder beside a drive's is not in it
      {"/etc/hosts", "/etc/hosts"},
  };
  // Each case is checked in both directions, so UnmapPath and MapPath must undo each other for all
  // of them, including the path outside every drive.
  for (const auto& C : Cases) EXPECT_EQ(UnmapPath(C.Disk), C.Program) << C.Disk;
  for (const auto& C : Cases) EXPECT_EQ(MapPath(C.Program), C.Disk) << C.Program;
}

TEST_F(PathMapperTest, HungarianLettersMatchWithoutRegardToCase) {
  testing::WriteFileBytes(tmp.Path() / "c" / FileNameToDisk("Árvíztűrő tükörfúrógép.txt"), "");
  EXPECT_EQ(MapPath("C:\\ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP.TXT"), tmp.File("c/") + FileNameToDisk("Árvíztűrő tükörfúrógép.txt"));
}

TEST_F(PathMapperTest, ExactSpellingWinsElseFirstInByteOrder) {
  testing::WriteFileBytes(tmp.Path() / "c/Data.txt", "");
  testing::WriteFileBytes(tmp.Path() / "c/DATA.TXT", "");
  testing::WriteFileBytes(tmp.Path() / "c/data.TXT", "");
  // In byte order capitals come first: DATA.TXT sorts before Data.txt ('A' is below 'a'), and
  // Data.txt before data.TXT ('D' is below 'd'). So the lowercase request, which has no exact
  // match, gets DATA.TXT.
  EXPECT_EQ(MapPath("C:\\Data.txt"), Disk("c/Data.txt"));
  EXPECT_EQ(MapPath("C:\\data.txt"), Disk("c/DATA.TXT"));
}

TEST_F(PathMapperTest, MissingElementsStayAsWritten) {
  // BER matches ber, but nothing under it is called Uj, so every element from there on keeps its
  // spelling.
  EXPECT_EQ(MapPath("C:\\BER\\Uj\\Mappa\\X.DBF"), Disk("c/ber/Uj/Mappa/X.DBF"));
  int handle = FileCreate("C:\\BER\\DATA\\NEW.DBF");
  ASSERT_GE(handle, 0);
  FileClose(handle);
  // FileCreate maps its path as well, and the new file takes the name's case as written.
  EXPECT_TRUE(fs::exists(tmp.Path() / "c/ber/data/NEW.DBF"));
}

TEST_F(PathMapperTest, RelativePathsStartAtTheCurrentFolder) {
  std::string old = fs::current_path();
  ASSERT_EQ(::chdir(tmp.File("c/ber").c_str()), 0);
  // A relative path stays relative and is resolved against the current folder; .. is kept as ..
  // rather than turned into a full path.
  EXPECT_EQ(MapPath("DATA\\TULDAT.DBF"), "data/TulDat.dbf");
  EXPECT_EQ(MapPath("..\\BER\\data\\tuldat.dbf"), "../ber/data/TulDat.dbf");
  EXPECT_TRUE(FileExists("data/tuldat.dbf"));
  ASSERT_EQ(::chdir(old.c_str()), 0);
}

TEST_F(PathMapperTest, UnmappedDriveAndUncPaths) {
  ScopedEnv noQ("VX_DRIVE_Q", std::nullopt);
  try {
    MapPath("q:\\x.dbf");
    FAIL() << "no error";
  } catch (const EPathMapError& E) {
    EXPECT_NE(E.Message().find("VX_DRIVE_Q"), std::string::npos) << E.Message();
  }
  std::string disk = "unchanged";
  // TryMapPath reports an unmapped drive by returning false and emptying its output string, where
  // MapPath throws.
  EXPECT_FALSE(TryMapPath("Q:\\x.dbf", disk));
  EXPECT_EQ(disk, "");
  // For unmapped drives and UNC paths FileExists answers false, while FileOpen and MapPath throw
  // EPathMapError.
  EXPECT_FALSE(FileExists("Q:\\x.dbf"));
  EXPECT_THROW(FileOpen("Q:\\x.dbf", fmOpenRead), EPathMapError);
  EXPECT_THROW(MapPath("\\\\server\\share\\x.dbf"), EPathMapError);
  EXPECT_FALSE(FileExists("\\\\server\\share\\x.dbf"));
}

}  // namespace
}  // namespace vx
