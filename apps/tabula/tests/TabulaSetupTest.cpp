// Tabula's registry values: the defaults of a first start, names without
// regard to case, the paths as the programs use them.
#include <gtest/gtest.h>

#include "rtl/Environment.h"
#include "rtl/Registry.h"
#include "tabula/TabulaSettings.h"
#include "tabula/TabulaSetup.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

TEST(TabulaSetup, LoadSettingsGivesTheProgramsPathsAndTheDialogReadsTheRest) {
  testing::TempDir Dir;
  testing::ScopedEnv Settings("VX_SETTINGS_DIR", Dir.Path().string());
  {
    TRegistry R;
    R.OpenKey(tabula::SettingsKey, true);
    R.WriteString("javapath", "\"/opt/abev java/abevjava.jar\"");  // names are not case-sensitive
    R.WriteInteger("PAGEPER", 3);
  }
  std::string Abev, Java;
  TTabulaSettings::LoadSettings("/opt/tabula/", Abev, Java);
  EXPECT_EQ(Java, "/opt/abev java/abevjava.jar");  // quotes removed
  EXPECT_EQ(Abev, "C:\\Program files\\Abev 2006\\Abev.exe");
  TRegistry R;
  ASSERT_TRUE(R.OpenKey(tabula::SettingsKey, false));
  EXPECT_EQ(R.ReadString("JavaPath"), "\"/opt/abev java/abevjava.jar\"");  // stored as it was
  EXPECT_EQ(R.ReadString("XmlPath"), "/opt/tabula/Export");
  EXPECT_EQ(R.ReadString("ImpPath"), "/opt/tabula/Bev");  // nothing added after the folder's separator
  EXPECT_EQ(R.ReadInteger("PagePer"), 3);
  EXPECT_EQ(R.GetValueNames().size(), 7u);

  TTabulaSettings S;
  S.Read();
  EXPECT_FALSE(S.BlackWhitePrint);
  EXPECT_TRUE(S.BlockColorPrint);
  EXPECT_EQ(S.PagePer, 3);
  EXPECT_FALSE(S.LeftMargo.has_value());  // margins only once the dialog wrote them
}

TEST(TabulaSetup, DialogValuesGoBackUnderTheNamesThePrintSetupReads) {
  testing::TempDir Dir;
  testing::ScopedEnv Settings("VX_SETTINGS_DIR", Dir.Path().string());
  std::string Abev, Java;
  TTabulaSettings::LoadSettings("/opt/tabula/", Abev, Java);
  {
    TRegistry R;
    R.OpenKey(tabula::SettingsKey, true);
    R.WriteInteger("Leftmargo", 9);  // the dialog's hint spelling
  }
  TTabulaSettings S;
  S.Read();
  EXPECT_EQ(S.LeftMargo, 9);
  S.AbevPath = "/usr/local/bin/abev";
  S.BlackWhitePrint = true;
  S.TopMargo = 15;
  S.Write();
  TTabulaSettings T;
  T.Read();
  EXPECT_EQ(T.AbevPath, "/usr/local/bin/abev");
  EXPECT_TRUE(T.BlackWhitePrint);
  EXPECT_EQ(T.LeftMargo, 9);
  EXPECT_EQ(T.TopMargo, 15);
  EXPECT_EQ(T.RightMargo, 0);  // all four are written
  TRegistry R;
  R.OpenKey(tabula::SettingsKey, false);
  EXPECT_EQ(R.GetValueNames().size(), 11u);

  EXPECT_EQ(TTabulaSettings::ExportAsFolder("XmlExportAs"), GetEnvironmentVariable("HOME"));
  TTabulaSettings::SetExportAsFolder("XmlExportAs", "/media/pendrive");
  EXPECT_EQ(TTabulaSettings::ExportAsFolder("xmlexportas"), "/media/pendrive");
}

}  // namespace
}  // namespace vx
