/*
 * Checks tVxStringList helpers: trimming spaces, finding lines by a token between separators,
 * loading file names by mask and attribute flags, and reading environment variables.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/PathUtil.h"
#include "core/StrUtil.h"
#include "core/VxStringList.h"
#include "rtl/Files.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

TEST(VxStringList, TrimAllAndTokens) {
  tVxStringList list;
  list.SetText(" a;x \r\n\tb;y\r\nA;z \r\n");
  list.TrimAll();
  EXPECT_EQ(list.Strings(0), "a;x");
  EXPECT_EQ(list.Strings(1), "\tb;y");  // only spaces are trimmed
  EXPECT_EQ(list.IndexOfToken("a", 1, ";"), 2);  // the last match, case-blind
  EXPECT_EQ(list.IndexOfToken("Y", 2, ";"), 1);
  EXPECT_EQ(list.IndexOfToken("q", 1, ";"), -1);
  // No line has a third token, so the empty text matches every line, and the last one, 2, is
  // returned.
  EXPECT_EQ(list.IndexOfToken("", 3, ";"), 2);  // an absent token is empty
}

TEST(VxStringList, FileNamesByMaskAndAttributes) {
  vx::testing::TempDir dir;
  vx::testing::WriteFileBytes(dir.Path() / "B.DBF", "");
  vx::testing::WriteFileBytes(dir.Path() / "a.dbf", "");
  vx::testing::WriteFileBytes(dir.Path() / "c.txt", "");
  vx::testing::WriteFileBytes(dir.Path() / ".hidden.dbf", "");
  std::filesystem::create_directory(dir.Path() / "Sub.dbf");

  tVxStringList list;
  list.Add("stale");
  // The call returns the list itself with the stale entry replaced; the mask matches without case,
  // and the names come sorted without case, with the hidden file and the directory left out when
  // no flag is given.
  EXPECT_EQ(list.LoadFileNames(dir.File("*.dbf"), 0), &list);
  EXPECT_EQ(list.CommaText(), "a.dbf,B.DBF");
  list.LoadFileNames(dir.File("*.DBF"), faHidden | faDirectory);
  // With faHidden and faDirectory the dot file and the directory join the list, still sorted
  // without case.
  EXPECT_EQ(list.CommaText(), ".hidden.dbf,a.dbf,B.DBF,Sub.dbf");
  list.LoadFileNames(dir.File("*.*"), faDirectory);
  EXPECT_EQ(list.CommaText(), "Sub.dbf");
  // ListFiles hands a new list to the caller, here owned by the unique_ptr; with no match it is
  // empty.
  std::unique_ptr<TStringList> made(ListFiles(dir.File("none*"), 0, nullptr));
  EXPECT_EQ(made->Count(), 0);
}

TEST(VxStringList, EnvironmentValues) {
  // A 3000-byte value is read back whole.
  vx::testing::ScopedEnv set("VX_CORE_TEST_VALUE", std::string(3000, 'v'));
  vx::testing::ScopedEnv unset("VX_CORE_TEST_NONE", std::nullopt);
  EXPECT_EQ(GetEnvVar("VX_CORE_TEST_VALUE"), std::string(3000, 'v'));
  // The variable name is matched without case, and an unset variable reads as empty.
  EXPECT_EQ(GetEnvVar("vx_core_test_value"), std::string(3000, 'v'));
  EXPECT_EQ(GetEnvVar("VX_CORE_TEST_NONE"), "");
}

}  // namespace
}  // namespace vx
