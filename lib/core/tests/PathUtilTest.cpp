#include <gtest/gtest.h>

#include <string>

#include "core/PathUtil.h"

namespace vx {
namespace {

TEST(PathUtil, JoinAndTrailingSeparators) {
  struct Case {
    std::string Got, Expected;
  };
  const Case cases[] = {
      {JoinPath("C:\\", "x.dbf"), "C:\\x.dbf"},
      {JoinPath("C:\\data", "x.dbf"), "C:\\data\\x.dbf"},
      {JoinPath("", "x.dbf"), "x.dbf"},
      {JoinPath("/opt/tabula", "Ber.Ini"), "/opt/tabula\\Ber.Ini"},
      {JoinPath("/opt/tabula/", "Ber.Ini"), "/opt/tabula/Ber.Ini"},
      {JoinPath("\\BER", "..\\X.INI"), "\\BER\\..\\X.INI"},
      {RemoveTrailingBackslash("C:\\"), "C:\\"},
      {RemoveTrailingBackslash("c:/"), "c:/"},
      {RemoveTrailingBackslash("\\"), "\\"},
      {RemoveTrailingBackslash("C:\\data\\"), "C:\\data"},
      {RemoveTrailingBackslash("\\\\srv\\share\\"), "\\\\srv\\share"},
      {RemoveTrailingBackslash("/tmp/x/"), "/tmp/x"},
      {RemoveTrailingBackslash("C:\\data"), "C:\\data"},
      {RemoveTrailingBackslash("1:\\"), "1:"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Got, c.Expected);
}

TEST(PathUtil, NameTests) {
  EXPECT_FALSE(IsValidFileName("a|b.txt"));
  EXPECT_FALSE(IsValidFileName("[x]"));
  EXPECT_FALSE(IsValidFileName(""));
  EXPECT_FALSE(IsValidFileName("a<b"));
  EXPECT_FALSE(IsValidFileName("\"a\""));
  EXPECT_TRUE(IsValidFileName("C:\\dir\\*.dbf"));
  EXPECT_TRUE(IsValidFileName("?.t"));
  EXPECT_TRUE(ContainsAnyChar("abc", "xc"));
  EXPECT_FALSE(ContainsAnyChar("abc", ""));
  EXPECT_FALSE(ContainsAnyChar("", "a"));
}

}  // namespace
}  // namespace vx
