/*
 * Tests TRegistry and TRegIniFile, which keep keys and typed values in a text file,
 * CurrentUser.settings, in the VX_SETTINGS_DIR folder. Key and value names match regardless of
 * case. Separate objects and separate processes see each other's writes through that file. Writes
 * from several processes must all survive, and a killed writer must leave a readable file. The Run
 * key under HKEY_LOCAL_MACHINE is stored apart from that file, as autostart entries under
 * XDG_CONFIG_HOME.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "rtl/Exceptions.h"
#include "rtl/Process.h"
#include "rtl/Registry.h"
#include "rtl/StringList.h"
#include "rtl/TextConv.h"
#include "rtl/tests/RtlTestSupport.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;

// Helper program that takes a mode word: write stores one value, many adds numbered values, and
// flood keeps rewriting values in a loop.
const std::string Helper = RTL_SETTINGS_HELPER;

// A settings folder and a configuration folder of the test's own.
class RegistryTest : public ::testing::Test {
 protected:
  RegistryTest()
      : settings("VX_SETTINGS_DIR", tmp.File("settings")), config("XDG_CONFIG_HOME", tmp.File("config")) {}
  std::string UserFile() const { return tmp.File("settings/CurrentUser.settings"); }
  // The message of the registry error that Action raises.
  template <typename F>
  static std::string ErrorOf(F Action) {
    try {
      Action();
    } catch (const ERegistryException& E) {
      return E.Message();
    }
    return "no error";
  }

  testing::TempDir tmp;
  ScopedEnv settings, config;
};

TEST_F(RegistryTest, TypedValuesAndTheirErrors) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Vornel\\Dorodadudud", true));
  reg.WriteString("JavaPath", "c:\\Program files\\AbevJava\\abevjava_Start.bat");
  reg.WriteInteger("PagePer", -2);
  reg.WriteBool("BlockColorPrint", true);
  reg.WriteFloat("Refresh", 3000.5);
  reg.WriteDate("Last", 45356.25);
  // The binary value holds a zero byte, so its length is passed explicitly.
  reg.WriteBinaryData("Setup", "\x00\x01\xFF", 3);
  reg.WriteString("Cím", "Árvíztűrő \"tükör\"\n\\");

  TRegistry other;  // another object reads what the first wrote, names in other letters
  // A leading backslash starts the path at the root, and Í matches í like any other pair of
  // letters.
  ASSERT_TRUE(other.OpenKey("\\SOFTWARE\\vornel\\DORODADUDUD", false));
  EXPECT_EQ(other.ReadString("javapath"), "c:\\Program files\\AbevJava\\abevjava_Start.bat");
  EXPECT_EQ(other.ReadInteger("PAGEPER"), -2);
  EXPECT_TRUE(other.ReadBool("blockcolorprint"));
  EXPECT_EQ(other.ReadFloat("Refresh"), 3000.5);
  EXPECT_EQ(other.ReadDate("Last"), 45356.25);
  char buffer[8] = {};
  EXPECT_EQ(other.ReadBinaryData("Setup", buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), std::string("\x00\x01\xFF", 3));
  EXPECT_EQ(other.ReadString("CÍM"), "Árvíztűrő \"tükör\"\n\\");
  EXPECT_EQ(other.GetDataType("PagePer"), rdInteger);
  // The path string has 44 characters, plus one for the closing zero.
  EXPECT_EQ(other.GetDataSize("JavaPath"), 45);  // with the closing zero
  // For a missing value, GetDataSize gives -1, ReadString gives an empty string and ReadBinaryData
  // gives zero bytes, all without raising; ReadBool of the same name raises.
  EXPECT_EQ(other.GetDataSize("None"), -1);
  EXPECT_EQ(other.ReadString("None"), "");
  EXPECT_EQ(other.ReadBinaryData("None", buffer, sizeof buffer), 0);

  EXPECT_EQ(ErrorOf([&] { other.ReadInteger("JavaPath"); }), "Invalid data type for 'JavaPath'");
  EXPECT_EQ(ErrorOf([&] { other.ReadString("PagePer"); }), "Invalid data type for 'PagePer'");
  EXPECT_EQ(ErrorOf([&] { other.ReadBool("None"); }), "Failed to get data for 'None'");
  EXPECT_EQ(ErrorOf([&] { other.ReadFloat("PagePer"); }), "Invalid data type for 'PagePer'");
  // A 2-byte buffer for a 3-byte value is refused with the same message as a wrong type.
  EXPECT_EQ(ErrorOf([&] { other.ReadBinaryData("Setup", buffer, 2); }), "Invalid data type for 'Setup'");

  // The file is readable text.
  const std::string text = testing::ReadFileBytes(UserFile());
  EXPECT_NE(text.find("[Software\\Vornel\\Dorodadudud]\n"), std::string::npos) << text;
  // -2 stored as a dword is written as its 32-bit two's complement, fffffffe.
  EXPECT_NE(text.find("\"PagePer\"=dword:fffffffe\n"), std::string::npos) << text;
  // The file is UTF-8, and quotes, line ends and backslashes inside strings are escaped.
  EXPECT_NE(text.find(AnsiToUtf8("\"Cím\"=sz:\"Árvíztűrő \\\"tükör\\\"\\n\\\\\"\n")), std::string::npos) << text;
}

TEST_F(RegistryTest, Keys) {
  TRegistry reg;
  // Without create, a missing key is not opened and nothing is made.
  EXPECT_FALSE(reg.OpenKey("Software\\Vornel", false));
  EXPECT_FALSE(reg.KeyExists("Software"));
  ASSERT_TRUE(reg.OpenKey("Software\\Vornel\\Server\\DosPrint", true));
  EXPECT_TRUE(reg.KeyExists("\\software\\VORNEL"));
  EXPECT_TRUE(reg.OpenKey("1", true));  // relative to the open key
  // CurrentPath has no leading backslash, even though OpenKey accepts one.
  EXPECT_EQ(reg.CurrentPath(), "Software\\Vornel\\Server\\DosPrint\\1");
  reg.WriteString("Inputfile", "c:\\lsttemp.lst");
  ASSERT_TRUE(reg.OpenKey("\\Software\\Vornel\\Server\\DosPrint", false));
  // CreateKey makes a subkey but leaves the current key alone, so PrinterCount is written to
  // DosPrint.
  EXPECT_TRUE(reg.CreateKey("2"));
  reg.WriteInteger("PrinterCount", 2);
  EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(reg.GetValueNames(), std::vector<std::string>{"PrinterCount"});
  EXPECT_TRUE(reg.HasSubKeys());

  // With its third argument true, MoveKey takes the values along and removes key 1.
  reg.MoveKey("1", "3", true);
  EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"2", "3"}));
  EXPECT_TRUE(reg.OpenKey("3", false));
  EXPECT_EQ(reg.ReadString("INPUTFILE"), "c:\\lsttemp.lst");
  reg.RenameValue("Inputfile", "Input");
  EXPECT_EQ(reg.GetValueNames(), std::vector<std::string>{"Input"});
  EXPECT_TRUE(reg.DeleteValue("INPUT"));
  // DeleteValue matches names regardless of case and returns false once the value is gone.
  EXPECT_FALSE(reg.DeleteValue("input"));

  reg.CloseKey();
  // After CloseKey, paths are taken from the root.
  EXPECT_TRUE(reg.DeleteKey("Software\\Vornel\\Server"));  // with everything under it
  EXPECT_FALSE(reg.KeyExists("Software\\Vornel\\Server\\DosPrint\\2"));
  EXPECT_TRUE(reg.KeyExists("Software\\Vornel"));
  EXPECT_FALSE(reg.DeleteKey("Software\\Vornel\\Server"));

  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Vornel"));
  // A read-only key can still be read, but any write raises Failed to set data.
  EXPECT_EQ(ErrorOf([&] { reg.WriteInteger("X", 1); }), "Failed to set data for 'X'");
  TRegistry reader(KEY_READ);
  // An object made with KEY_READ cannot create keys: OpenKey with create returns false and leaves
  // no key behind.
  EXPECT_FALSE(reader.OpenKey("Software\\New", true));
  EXPECT_FALSE(reader.KeyExists("Software\\New"));
}

TEST_F(RegistryTest, KeyNamesWithControlCharactersAreRefused) {
  // As on Windows, a key name holds printable characters only; a line end in
  // one would leave a settings file that no program can read any more.
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Vornel", true));
  for (const std::string& Name : std::vector<std::string>{"a\nb", "a\r", std::string("a\0b", 3), "\tx"}) {
    EXPECT_FALSE(reg.OpenKey(Name, true));
    EXPECT_EQ(ErrorOf([&] { reg.CreateKey(Name); }), "Failed to create key " + Name);
    // MoveKey to a name with a control character raises nothing and moves nothing, and the current
    // key stays as it was.
    reg.MoveKey("\\Software\\Vornel", "\\Software\\Other" + Name, false);
  }
  EXPECT_EQ(reg.CurrentPath(), "Software\\Vornel");
  TRegIniFile ini("Software\\Vornel");
  // The ini write to a section name with a line end raises nothing either. OpenKey succeeding
  // below shows the file still parses, and the single subkey of Software shows that no MoveKey
  // target was made.
  ini.WriteString("Section\n", "Ident", "x");
  TRegistry other;
  EXPECT_TRUE(other.OpenKey("Software", false)) << "the settings file stays readable";
  EXPECT_EQ(other.GetKeyNames(), std::vector<std::string>{"Vornel"});
}

TEST_F(RegistryTest, RegIniFileShape) {
  TRegIniFile ini("Software\\Vornel");
  ini.WriteInteger("VXDBGrid", "Width", 120);
  ini.WriteBool("VXDBGrid", "Visible", true);
  ini.WriteString("Other", "Name", "x");
  EXPECT_EQ(ini.ReadInteger("vxdbgrid", "WIDTH", 0), 120);
  EXPECT_TRUE(ini.ReadBool("VXDBGrid", "Visible", false));
  EXPECT_EQ(ini.ReadString("VXDBGrid", "Missing", "def"), "def");
  EXPECT_EQ(ini.ReadInteger("NoSection", "Width", 7), 7);
  EXPECT_EQ(ini.GetDataType("Width"), rdUnknown);  // the section is not left open
  TStringList list;
  ini.ReadSections(&list);
  // Sections come back in name order rather than the order they were written, and Text ends every
  // line with CR LF.
  EXPECT_EQ(list.Text(), "Other\r\nVXDBGrid\r\n");
  ini.ReadSectionValues("VXDBGrid", &list);
  // WriteBool stores true as 1.
  EXPECT_EQ(list.Text(), "Width=120\r\nVisible=1\r\n");

  TRegistry reg;  // integers are strings, as the class library writes them; real integers read too
  ASSERT_TRUE(reg.OpenKey("Software\\Vornel\\VXDBGrid", false));
  EXPECT_EQ(reg.GetDataType("Width"), rdString);
  reg.WriteInteger("Height", 33);
  // The ini reader also accepts a value stored as a real dword.
  EXPECT_EQ(ini.ReadInteger("VXDBGrid", "Height", 0), 33);

  ini.DeleteKey("VXDBGrid", "Width");
  ini.ReadSection("VXDBGrid", &list);
  // ReadSection lists idents in the order they were written, minus the deleted one.
  EXPECT_EQ(list.Text(), "Visible\r\nHeight\r\n");
  ini.EraseSection("Other");
  ini.GetKeyNames(&list);
  EXPECT_EQ(list.Text(), "VXDBGrid\r\n");
}

TEST_F(RegistryTest, DamagedFileGivesAClearError) {
  fs::create_directories(tmp.Path() / "settings");
  // The third line, the dword value, is the one the reader rejects.
  testing::WriteFileBytes(UserFile(), "[Software]\n\"A\"=sz:\"ok\"\n\"B\"=dword:12\n");
  TRegistry reg;
  std::string message = ErrorOf([&] { reg.OpenKey("Software", false); });
  EXPECT_NE(message.find("damaged at line 3"), std::string::npos) << message;
  EXPECT_NE(message.find("CurrentUser.settings"), std::string::npos) << message;
  // The write raises the same message, and the bytes read back below show the file unchanged.
  EXPECT_EQ(ErrorOf([&] { reg.WriteString("A", "x"); }), message);  // a write never replaces what it cannot read
  EXPECT_EQ(testing::ReadFileBytes(UserFile()), "[Software]\n\"A\"=sz:\"ok\"\n\"B\"=dword:12\n");
}

TEST_F(RegistryTest, ValuesCrossProcessesAndWritersDoNotLoseEachOther) {
  // The helper's write mode takes a key, a value name and a value; exit code 0 means the value was
  // stored.
  EXPECT_EQ(testing::RunAndWait(Helper, {"write", "Software\\Vornel", "FromChild", "1"}), 0);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("software\\vornel", false));
  EXPECT_EQ(reg.ReadString("fromchild"), "1");

  // Two writers at once, each adding its own values: none is lost.
  TProcess a, b;
  // Each writer adds 40 values named by its letter and a number, A0 to A39 and B0 to B39, to the
  // same key spelled in a different case. Eighty names afterwards mean neither writer's update
  // dropped the other's values.
  a.SetCommandLine(Helper + " many Software\\Vornel\\Shared A 40");
  b.SetCommandLine(Helper + " many software\\VORNEL\\shared B 40");
  a.Start();
  b.Start();
  ASSERT_TRUE(a.WaitFor(60000));
  ASSERT_TRUE(b.WaitFor(60000));
  EXPECT_EQ(a.ExitCode(), 0);
  EXPECT_EQ(b.ExitCode(), 0);
  ASSERT_TRUE(reg.OpenKey("\\Software\\Vornel\\Shared", false));
  EXPECT_EQ(reg.GetValueNames().size(), 80u);
  EXPECT_EQ(reg.ReadString("A39"), "39");
  EXPECT_EQ(reg.ReadString("b0"), "0");
}

TEST_F(RegistryTest, KilledWriterLeavesAWholeFile) {
  TProcess writer;
  writer.SetCommandLine(Helper + " flood Software\\Vornel\\Flood");
  writer.Start();
  // Reading while the writer works never meets a half-written file either.
  TRegistry reg;
  int seen = -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The reader polls every 2 ms until Counter reaches 3. A damaged file would make OpenKey raise,
  // so getting through the loop shows no half-written file was read.
  while (seen < 3 && std::chrono::steady_clock::now() < deadline) {
    if (reg.OpenKey("\\Software\\Vornel\\Flood", false) && reg.ValueExists("Counter")) seen = reg.ReadInteger("Counter");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_GE(seen, 3);
  writer.Terminate();
  ASSERT_TRUE(writer.WaitFor(10000));

  ASSERT_TRUE(reg.OpenKey("\\Software\\Vornel\\Flood", false));
  int counter = reg.ReadInteger("Counter");
  EXPECT_GE(counter, seen);
  // The long value is whole: its padding and the number of its round.
  const std::string padding = reg.ReadString("Padding");
  ASSERT_GT(padding.size(), 20000u);
  EXPECT_EQ(padding.substr(0, 20000), std::string(20000, 'x'));
  const std::string round = padding.substr(20000);
  // The round number in Padding may equal the counter or be one below it, depending on where in a
  // round the kill came.
  EXPECT_TRUE(round == std::to_string(counter) || round == std::to_string(counter - 1)) << round << " " << counter;
  reg.WriteInteger("Counter", -1);  // the store goes on after the kill
  EXPECT_EQ(reg.ReadInteger("Counter"), -1);
}

TEST_F(RegistryTest, RunKeyIsTheAutostartFolder) {
  TRegistry reg;
  // SetRootKey switches to HKEY_LOCAL_MACHINE, where the Run key opens without create.
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Run", false));
  EXPECT_FALSE(reg.ValueExists("Pagell"));
  reg.WriteString("Pagell", "\"/opt/Vornel Printer/pagell\" /tray 100%");
  const fs::path entry = tmp.Path() / "config/autostart/Pagell.desktop";
  ASSERT_TRUE(fs::exists(entry));
  const std::string text = testing::ReadFileBytes(entry);
  // The Exec line doubles the percent sign, as a desktop entry needs for a literal %, and reading
  // the value back undoes the doubling.
  EXPECT_NE(text.find("Exec=\"/opt/Vornel Printer/pagell\" /tray 100%%\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Type=Application\n"), std::string::npos) << text;

  TRegistry other;
  ASSERT_TRUE(other.OpenKey("software\\microsoft\\windows\\currentversion\\run", false));
  EXPECT_TRUE(other.ValueExists("pagell"));
  EXPECT_EQ(other.ReadString("Pagell"), "\"/opt/Vornel Printer/pagell\" /tray 100%");
  EXPECT_EQ(other.GetValueNames(), std::vector<std::string>{"Pagell"});
  // Only strings can be stored under this key.
  EXPECT_EQ(ErrorOf([&] { other.WriteInteger("Pagell", 1); }), "Failed to set data for 'Pagell'");
  EXPECT_TRUE(other.DeleteValue("Pagell"));
  // Deleting the value removes its desktop file.
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(fs::exists(UserFile()));  // the store itself was not touched
}

}  // namespace
}  // namespace vx
