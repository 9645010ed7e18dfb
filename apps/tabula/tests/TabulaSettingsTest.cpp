// The defaults of Tabula's settings: written once, at the first start,
// never over a value the user has.
#include <gtest/gtest.h>

#include "rtl/Registry.h"
#include "tabula/TabulaSettings.h"
#include "testing/TestSupport.h"

namespace vx::tabula {
namespace {

TEST(TabulaSettings, AFirstStartWritesTheDefaultsAndALaterOneKeepsTheUsersValues) {
  testing::TempDir Dir;
  testing::ScopedEnv Settings("VX_SETTINGS_DIR", Dir.Path().string());
  {
    TRegistry R;
    R.OpenKey(SettingsKey, true);
    R.WriteString("javapath", "\"/opt/abevjava/abevjava.jar\"");  // names are not case-sensitive
    R.WriteInteger("PagePer", 3);
  }
  WriteDefaultSettings("C:\\TABULA\\");
  TRegistry R;
  ASSERT_TRUE(R.OpenKey(SettingsKey, false));
  EXPECT_EQ(R.ReadString("JavaPath"), "\"/opt/abevjava/abevjava.jar\"");
  EXPECT_EQ(R.ReadInteger("PagePer"), 3);
  EXPECT_EQ(R.ReadString("AbevPath"), "C:\\Program files\\Abev 2006\\Abev.exe");
  EXPECT_EQ(R.ReadString("XmlPath"), "C:\\TABULA\\Export");
  EXPECT_EQ(R.ReadString("ImpPath"), "C:\\TABULA\\Bev");  // nothing added after the folder's separator
  EXPECT_FALSE(R.ReadBool("BlackWhitePrint"));
  EXPECT_TRUE(R.ReadBool("BlockColorPrint"));
  EXPECT_EQ(R.GetValueNames().size(), 7u);
}

}  // namespace
}  // namespace vx::tabula
