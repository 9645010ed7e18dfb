// Pagell's registry values: slots with their defaults, the move from the
// flat layout, writes only of changes, deleting a slot, the polling interval,
// the input patterns and the automatic start.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pagell/PagellSettings.h"
#include "rtl/Autostart.h"
#include "rtl/Registry.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

class PagellSettingsTest : public ::testing::Test {
 protected:
  // Each test points VX_SETTINGS_DIR at its own empty temporary folder.
  testing::TempDir Dir;
  testing::ScopedEnv Settings{"VX_SETTINGS_DIR", Dir.Path().string()};

  // The base key's subkeys: slot 0's key is named "1", slot 1's "2", and so on.
  static std::vector<std::string> SubKeys() { return OpenBaseKey()->GetKeyNames(); }
};

TEST_F(PagellSettingsTest, FlatValuesMoveIntoSlotsWithoutGaps) {
  auto Base = OpenBaseKey();
  TRegistry& R = *Base;
  R.WriteString("Inputfile", "c:\\a.lst");
  R.WriteInteger("LeftMargo", 5);
  R.WriteString("Inputfile2", "c:\\b.lst");  // group 3; group 2 ("1") has nothing
  R.WriteString("Fontname2", "Arial");
  MigrateSettings();
  // Only two groups held values, and the group after the gap becomes slot 1.
  EXPECT_EQ(R.ReadInteger("PrinterCount"), 2);
  EXPECT_EQ(R.GetValueNames(), std::vector<std::string>{"PrinterCount"}) << "the flat values are gone";
  EXPECT_EQ(ReadSlotSettings(0).InputFile, "c:\\a.lst");
  EXPECT_EQ(ReadSlotSettings(0).LeftMargo, 5);
  EXPECT_EQ(ReadSlotSettings(1).InputFile, "c:\\b.lst");
  EXPECT_EQ(ReadSlotSettings(1).FontName, "Arial");
  // LeftMargo was stored only for the first group, so slot 1 reads the default 0.
  EXPECT_EQ(ReadSlotSettings(1).LeftMargo, 0);

  // A later start moves nothing: the count is there.
  R.WriteString("Inputfile", "c:\\new.lst");
  MigrateSettings();
  EXPECT_TRUE(R.ValueExists("Inputfile"));
  EXPECT_EQ(ReadSlotSettings(0).InputFile, "c:\\a.lst");
}

TEST_F(PagellSettingsTest, AFirstStartWithoutFlatValuesHasOneSlot) {
  MigrateSettings();
  // The count is written, but no slot key exists until a slot is read.
  EXPECT_EQ(OpenBaseKey()->ReadInteger("PrinterCount"), 1);
  EXPECT_TRUE(SubKeys().empty());
}

TEST_F(PagellSettingsTest, SlotsReadTheirDefaultsAndOnlyTheFirstHasAPrintFile) {
  // With no count stored, polling sees no slot while the settings side shows one.
  EXPECT_EQ(PollingSlotCount(), 0);
  EXPECT_EQ(SettingsSlotCount(), 1);
  OpenBaseKey()->WriteInteger("PrinterCount", 2);
  const TSlotSettings First = ReadSlotSettings(0), Second = ReadSlotSettings(1);
  EXPECT_EQ(First.InputFile, "c:\\lsttemp.lst");
  EXPECT_EQ(SlotInputPattern(0), "c:\\lsttemp.lst");
  EXPECT_EQ(Second.InputFile, "");
  EXPECT_EQ(SlotInputPattern(1), "");
  EXPECT_EQ(Second.FontName, "Courier new");
  EXPECT_EQ(Second.OutputPrinter, "Alapértelmezett");
  EXPECT_TRUE(Second.DefaultSetup);
  EXPECT_FALSE(Second.HasPrinterSetup);
  EXPECT_EQ(Second.CharScale, 100);
  EXPECT_EQ(Second.Scale, 100);
  EXPECT_FALSE(Second.Proportional);
  EXPECT_EQ(SubKeys(), (std::vector<std::string>{"1", "2"})) << "reading a slot creates its key";
  EXPECT_EQ(PollingSlotCount(), 2);
}

TEST_F(PagellSettingsTest, TheSettingsWindowWritesOnlyChangesUnderItsOwnSpellings) {
  // The write functions return true only when the stored value changed; writing the same text
  // again returns false.
  EXPECT_TRUE(WriteSlotString(0, PagellValues::InputFile, "\"c:\\my spool\\*.lst\""));
  EXPECT_FALSE(WriteSlotString(0, PagellValues::InputFile, "\"c:\\my spool\\*.lst\""));
  EXPECT_EQ(ReadSlotSettings(0).InputFile, "\"c:\\my spool\\*.lst\"") << "read back as Inputfile";
  // The pattern used for polling is the stored text without its enclosing quotes.
  EXPECT_EQ(SlotInputPattern(0), "c:\\my spool\\*.lst");

  EXPECT_TRUE(WriteSlotInteger(0, PagellValues::Color, 255));
  EXPECT_FALSE(WriteSlotInteger(0, PagellValues::Color, 255));
  // An absent value counts as different even from false, so it is written.
  EXPECT_TRUE(WriteSlotBool(0, PagellValues::Proportional, false)) << "absent";
  EXPECT_FALSE(WriteSlotBool(0, PagellValues::Proportional, false));
  EXPECT_TRUE(WriteSlotBool(0, PagellValues::Proportional, true));
  EXPECT_TRUE(ReadSlotSettings(0).Proportional);

  auto Slot = OpenSlotKey(0);
  Slot->WriteString(PagellValues::Scale, "100");  // another type is rewritten
  EXPECT_TRUE(WriteSlotInteger(0, PagellValues::Scale, 100));
  EXPECT_EQ(Slot->GetDataType(PagellValues::Scale), rdInteger);
  DeleteSlotValue(0, PagellValues::Color);
  // A deleted value reads as its default, 0.
  EXPECT_EQ(ReadSlotSettings(0).Color, 0);
}

TEST_F(PagellSettingsTest, DeletingASlotMovesTheSlotsBehindItForward) {
  OpenBaseKey()->WriteInteger("PrinterCount", 4);
  for (int i = 0; i < 4; ++i) WriteSlotString(i, PagellValues::InputFile, "c:\\" + std::to_string(i + 1) + ".lst");
  // Slots 2 and 3 move to indexes 1 and 2 and the highest key goes, leaving keys "1" to "3".
  EXPECT_TRUE(DeleteSlot(1));
  EXPECT_EQ(OpenBaseKey()->ReadInteger("PrinterCount"), 3);
  EXPECT_EQ(SubKeys(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(SlotInputPattern(0), "c:\\1.lst");
  EXPECT_EQ(SlotInputPattern(1), "c:\\3.lst");
  EXPECT_EQ(SlotInputPattern(2), "c:\\4.lst");

  // AddSlot returns the new slot's index, which is the old count.
  EXPECT_EQ(AddSlot(), 3);
  EXPECT_EQ(OpenBaseKey()->ReadInteger("PrinterCount"), 4);
  // An index beyond the count is refused, and so is deleting the only slot.
  EXPECT_FALSE(DeleteSlot(7));
  OpenBaseKey()->WriteInteger("PrinterCount", 1);
  EXPECT_FALSE(DeleteSlot(0)) << "the last slot stays";
}

TEST_F(PagellSettingsTest, TheIntervalIsRefreshRoundedWhenItIsOne) {
  EXPECT_EQ(ReadRefresh(), std::nullopt);
  struct Case {
    double Stored;
    std::optional<int> Interval;
  };
  // Rounding examples: 2500.5 gives 2500 and 2501.5 gives 2502. Zero, negative, NaN, infinite and
  // too large values give no interval.
  const Case Cases[] = {
      {5000, 5000},
      {2500.5, 2500},  // ties to even
      {2501.5, 2502},
      {1.2, 1},
      {0, std::nullopt},
      {-3000, std::nullopt},
      {std::nan(""), std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {1e12, std::nullopt},
  };
  for (const Case& C : Cases) {
    WriteRefresh(C.Stored);
    EXPECT_EQ(ReadRefresh(), C.Interval) << C.Stored;
  }
}

TEST_F(PagellSettingsTest, APatternMustNameFilesInOneFolder) {
  testing::ScopedEnv Drive("VX_DRIVE_C", Dir.Path().string());
  std::filesystem::create_directory(Dir.Path() / "spool");
  struct Case {
    const char* Pattern;
    bool Accepted;
  };
  // Wildcards are accepted only in the file name. An empty pattern, bare quotes, a trailing
  // backslash, an existing folder or a wildcard in the folder part is refused.
  const Case Cases[] = {
      {"c:\\spool\\*.lst", true},
      {"\"c:\\spool\\*.lst\"", true},
      {"c:\\lsttemp.lst", true},
      {"c:\\spool\\?", true},
      {"", false},
      {"\"\"", false},
      {"c:\\spool\\", false},
      {"c:\\spool", false},  // an existing folder
      {"c:\\sp*\\x.lst", false},
      {"c:\\sp?ol\\*.lst", false},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(CheckInputPattern(C.Pattern).empty(), C.Accepted) << C.Pattern;
    if (!C.Accepted) {
      // A refused pattern raises EInputPatternError rather than returning false.
      EXPECT_THROW(WriteSlotInputFile(0, C.Pattern), EInputPatternError) << C.Pattern;
    }
  }
  EXPECT_FALSE(OpenSlotKey(0)->ValueExists("InputFile")) << "a refused pattern is not stored";
  // Surrounding spaces and quotes are stripped before storing, so the same text written afterwards
  // without quotes is no change.
  EXPECT_TRUE(WriteSlotInputFile(0, " \"c:\\my spool\\*.lst\" "));
  EXPECT_EQ(OpenSlotKey(0)->ReadString("InputFile"), "c:\\my spool\\*.lst") << "stored without its quotes";
  EXPECT_FALSE(WriteSlotInputFile(0, "c:\\my spool\\*.lst"));
}

TEST_F(PagellSettingsTest, TheAutomaticStartIsAnEntryOfTheSession) {
  // Autostart entries go under XDG_CONFIG_HOME, here a folder inside the temporary directory.
  testing::ScopedEnv Config("XDG_CONFIG_HOME", (Dir.Path() / "config").string());
  EXPECT_FALSE(AutoStartExists(AutoStartName));
  AutoStartAdd(AutoStartName);
  EXPECT_TRUE(AutoStartExists(AutoStartName));
  std::string CommandLine;
  ASSERT_TRUE(ReadAutostart(AutoStartName, CommandLine));
  // The stored command line names the running test program.
  EXPECT_NE(CommandLine.find("pagell_tests"), std::string::npos) << CommandLine;
  AutoStartRemove(AutoStartName);
  EXPECT_FALSE(AutoStartExists(AutoStartName));
}

}  // namespace
}  // namespace vx
