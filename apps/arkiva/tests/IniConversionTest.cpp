// An older installation's INI set list becomes the sets file once.
#include <gtest/gtest.h>

#include "arkiva/IniConversion.h"
#include "arkiva/VxThreadSave.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

// The INI's sections become sets in the order they appear, and a section with neither Path nor
// Files adds no set. Each Files= line adds one file entry, and the entries keep their order.
TEST(IniConversion, SectionsThatDescribeSetsBecomeSets) {
  vx::testing::TempDir Dir;
  vx::testing::WriteFileBytes(Dir.File("Arkiva.Ini"),
                              "[Napi]\r\nPath=C:\\Mentes\r\nFileName=Napi\r\nFiles=C:\\Adat\\*.dbf\r\n"
                              "Files=C:\\Adat\\*.ntx\r\nHistory=Ok;2026.12.01;10:00:00;Global;C:\\Mentes\\Napi.Zip\r\n\r\n"
                              "[Heti]\r\nFiles=C:\\Dok\\*.*\r\n\r\n"
                              "[Regi]\r\nHistory=Ok;2026.11.01;10:00:00;Global;C:\\Mentes\\Regi.Zip\r\n");
  ConvertIniSettings(Dir.File("Arkiva.Ini"), Dir.File("Arkiva.Xml"));
  TVxThreadSave Sets(nullptr);
  Sets.SetPauses({0, 0, 0, 0});
  Sets.LoadFromFile(Dir.File("Arkiva.Xml"));
  ASSERT_EQ(Sets.Saving()->Count(), 2);  // "Regi" holds only history

  TVxThreadSaveTask* Napi = Sets.Saving()->Items(0);
  EXPECT_EQ(Napi->Name(), "Napi");
  // Path= becomes the output folder and FileName= is kept as it stands. The error file and zip
  // packing are not written in the INI, yet a converted set has both.
  EXPECT_EQ(Napi->DefineOutput()->OutputFolder(), "C:\\Mentes");
  EXPECT_EQ(Napi->DefineOutput()->FileName(), "Napi");
  EXPECT_TRUE(Napi->DefineOutput()->CreateErrorFile());
  EXPECT_EQ(Napi->DefineOutput()->PackMode(), tmZip);
  ASSERT_EQ(Napi->AddFiles()->Count(), 2);
  EXPECT_EQ(Napi->AddFiles()->Items(1)->Name(), "C:\\Adat\\*.ntx");
  // An entry made from a Files= line does not descend into subfolders, but it does take hidden and
  // system files.
  EXPECT_FALSE(Napi->AddFiles()->Items(1)->SubDir());
  EXPECT_TRUE(Napi->AddFiles()->Items(1)->Hidden());
  EXPECT_TRUE(Napi->AddFiles()->Items(1)->System());

  TVxThreadSaveTask* Heti = Sets.Saving()->Items(1);
  // Heti has no FileName= or Path=, so its archive is named "Arkiva" and its output folder stays
  // empty. Conversion also adds no timers.
  EXPECT_EQ(Heti->DefineOutput()->FileName(), "Arkiva");
  EXPECT_EQ(Heti->DefineOutput()->OutputFolder(), "");
  EXPECT_EQ(Heti->TimerList()->Count(), 0);
}

}  // namespace
}  // namespace vx
