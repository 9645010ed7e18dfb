/*
 * Checks that environment lookups match names without regard to case and tell an absent variable
 * from an empty one. It also checks that a TEnvironment taken from the process takes edits through
 * SetValue and SetLine, while the process's own variables stay as they were.
 */
#include <gtest/gtest.h>

#include "rtl/Environment.h"
#include "rtl/TextConv.h"
#include "rtl/tests/RtlTestSupport.h"

namespace vx {
namespace {

using testing::ScopedEnv;

TEST(Environment, ReadsNamesWithoutRegardToCase) {
  ScopedEnv a("VxTest_Path", AnsiToUtf8("C:\\Árvíz"));
  // The all-capital spelling is unset, so both lookups below can only find the mixed-case entry by
  // matching without regard to case.
  ScopedEnv b("VXTEST_PATH", std::nullopt);
  EXPECT_EQ(GetEnvironmentVariable("VxTest_Path"), "C:\\Árvíz");
  EXPECT_EQ(GetEnvironmentVariable("VXTEST_PATH"), "C:\\Árvíz");
  // Starts non-empty so the later find of the empty variable shows that a hit overwrites it with
  // "".
  std::string value = "x";
  EXPECT_FALSE(FindEnvironmentVariable("VxTest_None", value));
  EXPECT_EQ(GetEnvironmentVariable("VxTest_None"), "");
  ScopedEnv empty("VxTest_Empty", "");
  EXPECT_TRUE(FindEnvironmentVariable("VxTest_Empty", value));
  EXPECT_EQ(value, "");
}

TEST(Environment, ExplicitBlockLeavesOursAlone) {
  ScopedEnv path("VxTest_Keep", "ours");
  TEnvironment env = TEnvironment::Current();
  EXPECT_EQ(env.Value("vxtest_keep"), "ours");
  env.SetValue("VXTEST_KEEP", "theirs");  // replaces, keeps the spelling
  env.SetLine("Set Clipper=f80");
  // The "set" prefix and the spaces around the name are dropped, the split is at the first "=",
  // and the value keeps its spaces and later "=" signs, giving " a=b ".
  env.SetLine("  set  lib = a=b ");
  env.SetLine("NAME=a=b");
  env.SetLine("Gone=1");
  // An empty value removes the variable set as "Gone" on the line before, whatever the case of the
  // name.
  env.SetLine("gone=");
  env.SetLine("   ");
  EXPECT_EQ(env.Value("VxTest_Keep"), "theirs");
  EXPECT_EQ(GetEnvironmentVariable("VxTest_Keep"), "ours");
  EXPECT_EQ(env.Value("CLIPPER"), "f80");
  EXPECT_EQ(env.Value("LIB"), " a=b ");
  EXPECT_EQ(env.Value("NAME"), "a=b");
  std::string value;
  EXPECT_FALSE(env.Find("GONE", value));
  int keeps = 0;
  // Counts entries spelled exactly "VxTest_Keep": SetValue under another case must replace the one
  // entry and keep its first spelling.
  for (const auto& [name, v] : env.Variables()) keeps += name == "VxTest_Keep";
  EXPECT_EQ(keeps, 1);
  bool clipper = false;
  for (const std::string& line : env.ToDisk()) clipper |= line == "CLIPPER=f80";
  EXPECT_TRUE(clipper);
}

}  // namespace
}  // namespace vx
