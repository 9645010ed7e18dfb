#include <gtest/gtest.h>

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
  testing::WriteFileBytes(tmp.Path() / "Data" / FileNameToDisk("Ügyfél.dbf"), "");
  const std::string folder = tmp.File("DATA\\");

  EXPECT_EQ(List(folder + "*.dbf", 0), (std::vector<std::string>{"A.DBF", "b.dbf", "Ügyfél.dbf"}));
  EXPECT_EQ(List(folder + "*.*", faHidden),
            (std::vector<std::string>{".hidden.dbf", "A.DBF", "b.dbf", "c.ntx", "Ügyfél.dbf"}));
  EXPECT_EQ(List(folder + "*", faDirectory),
            (std::vector<std::string>{"A.DBF", "b.dbf", "c.ntx", "sub", "Ügyfél.dbf"}));
  EXPECT_EQ(List(folder + "nothing*", faAnyFile), std::vector<std::string>{});
  EXPECT_EQ(List(tmp.File("none\\*.*"), faAnyFile), std::vector<std::string>{});

  TSearchRec sr;
  ASSERT_EQ(FindFirst(folder + "b.DBF", faAnyFile, sr), 0);
  EXPECT_EQ(sr.Name, "b.dbf");
  EXPECT_EQ(sr.Size, 2);
  EXPECT_EQ(sr.Attr, faArchive);
  EXPECT_EQ(sr.Time, FileAge(folder + "b.dbf"));
  EXPECT_NE(FindNext(sr), 0);
  FindClose(sr);
  EXPECT_NE(FindFirst("Q:\\*.*", faAnyFile, sr), 0);  // an unmapped drive lists nothing
}

}  // namespace
}  // namespace vx
