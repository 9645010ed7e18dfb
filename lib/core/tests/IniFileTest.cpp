/*
 * Tests the INI reader against one fixture text, kIni, written to a fresh temporary directory
 * before each test. The tests cover section lookup, reading values from repeated and blank keys,
 * ~[...]~ macro expansion including loops, booleans, paths resolved against the file's directory,
 * the evaluation hook, Lock keeping the file open, and finding the file through the settings
 * store. Messages the reader would show land in a recorder, so tests can check which ones
 * appeared.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/IniFile.h"
#include "core/TextFile.h"
#include "rtl/Exceptions.h"
#include "rtl/Prompt.h"
#include "rtl/Registry.h"
#include "rtl/StringList.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

using vx::testing::TempDir;

// Lines joined with CR LF, the last one too.
std::string Crlf(std::initializer_list<const char*> Lines) {
  std::string text;
  for (const char* line : Lines) text.append(line).append("\r\n");
  return text;
}

// Each line serves a case. Static holds the macro loops (Self; A and B naming each other), Main
// repeats Key, and a second [Main] holds a Key that reads never reach. The text also has an
// indented header, a blank line ending Trailing, and an empty last section.
const std::string kIni = Crlf({
    "Global=first",
    "[Static]",
    "Name=Vornel",
    "Path=data",
    "Self=~[Self]~",
    "A=x ~[Static,B]~",
    "B=~[A]~",
    "Grow=~[Half]~]~",
    "Half=~[Half",
    "Missing=<~[Main,Nothing]~>",
    "[Main]",
    "Key=value   ",
    "Tilde=a ~[ b",
    "Key=second",
    "key=third",
    "Blank= ",
    "Empty=",
    "Lead=  x",
    "Gap =no",
    "Macro=~[Name]~ és ~[main,KEY]~ és ~[NAME]~",
    "Reverse=]~x~[Name]~",
    "Unclosed=~[Name",
    "Yes=Yes",
    "Igen=IGEN",
    "One=1",
    "Y=Y",
    "Zero1=01",
    "Vide=",
    "MacroPath=~[Path]~\\sub",
    "LostPath=~[Main,Nothing]~",
    "[UPPER]",
    "x=1",
    "  [Indented]",
    "y=2",
    "[Trailing]",
    "t=1",
    "",
    "[Main]",
    "Key=shadowed",
    "[Last]",
});

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::testing::WriteFileBytes(dir_.Path() / "test.ini", kIni);
    ini_.SetFileName(dir_.File("test.ini"));
  }
  TempDir dir_;
  // Collects the prompts the reader raises, checked in the file and evaluation tests.
  TPromptRecorder prompts_;
  TVxIniFile ini_{nullptr};
};

TEST_F(IniFileTest, SectionsAndHeaders) {
  EXPECT_TRUE(ini_.SectionExists("upper"));
  EXPECT_TRUE(ini_.KeyFound());
  EXPECT_FALSE(ini_.SectionExists("Indented"));  // a header with a leading blank is no header
  EXPECT_FALSE(ini_.KeyFound());
  EXPECT_EQ(ini_.ReadString("UPPER", "y", "def"), "def");  // ... but it ends the section before it
  EXPECT_TRUE(ini_.SectionExists("Trailing"));
  EXPECT_TRUE(ini_.SectionExists("Last"));
  EXPECT_FALSE(ini_.SectionExists("None"));
  TStringList sections;
  ini_.ReadSections(&sections);
  // Headers are listed in file order, so Main appears twice; the indented line is not listed.
  EXPECT_EQ(sections.CommaText(), "Static,Main,UPPER,Trailing,Main,Last");
  EXPECT_EQ(ini_.ReadString("", "Global", ""), "first");  // the nameless section

  // A blank last line is not part of its section; the header is only with IncludeHeader.
  ini_.SetLock(true);
  ASSERT_TRUE(ini_.SelectSection("Trailing", false));
  // Trailing's range holds only "t=1": the header is left out, and so is the blank line that
  // follows, so the first and last line are equal.
  EXPECT_EQ(ini_.TextFile()->LastLine() - ini_.TextFile()->FirstLine(), 0);
  ASSERT_TRUE(ini_.SelectSection("Last", true));
  EXPECT_EQ(ini_.TextFile()->GetLine(), "[Last]");
  ASSERT_TRUE(ini_.SelectSection("Last", false));  // same section, not searched again
  ASSERT_TRUE(ini_.SelectSection("Static", false));
  // Selecting without the header leaves the current line on the section's first key line.
  EXPECT_EQ(ini_.TextFile()->GetLine(), "Name=Vornel");
  EXPECT_FALSE(ini_.SelectSection("None", false));
  // A failed selection leaves the file at Eof.
  EXPECT_TRUE(ini_.TextFile()->Eof());
}

TEST_F(IniFileTest, Values) {
  struct Case {
    const char* Section;
    const char* Key;
    const char* Expected;
  };
  const Case cases[] = {
      {"Main", "Key", "value"},   // the first of a repeated key; trailing blanks go
      {"main", "KEY", "value"},
      {"Main", "Blank", "def"},   // blank values give the default
      {"Main", "Empty", "def"},
      {"Main", "Lead", "  x"},    // leading blanks stay
      {"Main", "Gap", "def"},     // a blank between key and separator: another key
      {"Main", "Nothing", "def"},
      {"Main", "", "def"},
      {"None", "Key", "def"},
      {"UPPER", "x", "1"},
      {"Trailing", "t", "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(ini_.ReadString(c.Section, c.Key, "def"), c.Expected) << c.Key;

  TStringList values;
  ini_.ReadKeyValues("Main", "Key", &values);
  // Every line of the first [Main] whose key matches without regard to case is collected;
  // "shadowed" from the second [Main] is not.
  EXPECT_EQ(values.Text(), "value\r\nsecond\r\nthird\r\n");
  EXPECT_TRUE(ini_.KeyFound());
  EXPECT_TRUE(ini_.KeyExists("Main", "tilde"));
  EXPECT_FALSE(ini_.KeyExists("Main", "Nothing"));
  TStringList none;
  ini_.ReadKeyValues("Main", "Nothing", &none);
  EXPECT_EQ(none.Count(), 0);
  // KeyFound reflects only the most recent lookup.
  EXPECT_FALSE(ini_.KeyFound());
}

TEST_F(IniFileTest, Macros) {
  EXPECT_EQ(ini_.ReadString("Main", "Macro", ""), "Vornel és value és Vornel");
  EXPECT_EQ(ini_.ReadString("Main", "Reverse", ""), "]~x~[Name]~");  // "]~" first: left alone
  EXPECT_EQ(ini_.ReadString("Main", "Unclosed", ""), "~[Name");
  // A macro naming a missing key expands to nothing, leaving only the brackets.
  EXPECT_EQ(ini_.ReadString("Static", "Missing", ""), "<>");
  EXPECT_EQ(ini_.ReadString("Main", "Nothing", "~[Name]~"), "Vornel");  // the default is expanded too
  EXPECT_EQ(ini_.ExpandIniMacros("~[Static,Path]~/~[Main,Lead]~"), "data/  x");
  // With conversion off, the raw text comes back; it is switched on again for the rest of the
  // test.
  ini_.SetConverting(false);
  EXPECT_EQ(ini_.ReadString("Main", "Macro", ""), "~[Name]~ és ~[main,KEY]~ és ~[NAME]~");
  ini_.SetConverting(true);

  // Macros that lead back to themselves end in an error, directly or through others.
  for (const char* key : {"Self", "A", "B"}) {
    try {
      ini_.ReadString("Static", key, "");
      ADD_FAILURE() << key << " expanded without end";
    } catch (const Exception& E) {
      // Each loop must raise an exception whose message holds the expected word.
      EXPECT_NE(E.Message().find("makró"), std::string::npos) << E.Message();
    }
  }
  // Half has no closing "]~", so it stays literal. For Grow, "~[Half]~" becomes "~[Half", which
  // together with the remaining "]~" forms "~[Half]~" again; that is expanded once more to
  // "~[Half" and stops.
  EXPECT_EQ(ini_.ReadString("Static", "Half", ""), "~[Half");
  // A replacement that rebuilds a macro's opening is expanded once more, and ends.
  EXPECT_EQ(ini_.ReadString("Static", "Grow", ""), "~[Half");
}

TEST_F(IniFileTest, BooleansPathsAndEvaluation) {
  // "Yes", "IGEN" and "1" read as true, while "Y", "01" and an empty value read as false.
  for (const char* yes : {"Yes", "Igen", "One"}) EXPECT_TRUE(ini_.ReadBool("Main", yes, false)) << yes;
  for (const char* no : {"Y", "Zero1", "Vide"}) EXPECT_FALSE(ini_.ReadBool("Main", no, false)) << no;
  // A missing key gives back the default, whichever it is.
  EXPECT_TRUE(ini_.ReadBool("Main", "Nothing", true));
  EXPECT_FALSE(ini_.ReadBool("Main", "Nothing", false));

  // A relative value is resolved against the ini file's directory.
  EXPECT_EQ(ini_.ReadPath("Static", "Path", ""), dir_.File("data"));
  EXPECT_EQ(ini_.ReadPath("Main", "MacroPath", ""), dir_.File("data/sub"));
  EXPECT_EQ(ini_.ReadPath("Main", "Nothing", "x\\y"), "x\\y");  // a default stays as it is
  // The macro reads a missing key; KeyFound still tells about LostPath itself.
  EXPECT_EQ(ini_.ReadPath("Main", "LostPath", "d"), dir_.File(""));
  EXPECT_TRUE(ini_.KeyFound());

  EXPECT_EQ(VarToStr(ini_.ReadVariant("Static", "Name", "")), "Vornel");
  // The hook turns the Name value into 42 and passes other text through; the previous hook is
  // restored afterwards.
  const TIniEvaluateHook previous = SetIniEvaluateHook([](const std::string& Text) {
    return Text == "Vornel" ? Variant(42) : Variant(Text);
  });
  EXPECT_EQ(ini_.ReadVariant("Static", "Name", "").AsInteger(), 42);
  EXPECT_EQ(ini_.ReadEvaluated("Static", "Name", ""), "42");
  SetIniEvaluateHook(previous);
  // None of the reads above raised a prompt.
  EXPECT_TRUE(prompts_.Requests().empty());
}

TEST_F(IniFileTest, LockKeepsTheFileOpen) {
  // Setting the lock opens the file at once; section lists, reads and macro lookups then reuse it.
  // Clearing the lock closes it, and later reads leave it closed.
  ini_.SetLock(true);
  EXPECT_TRUE(ini_.TextFile()->IsOpen());
  TStringList sections;
  ini_.ReadSections(&sections);
  EXPECT_TRUE(ini_.TextFile()->IsOpen());
  EXPECT_EQ(ini_.ReadString("Main", "Key", ""), "value");
  EXPECT_EQ(ini_.ReadString("Main", "Macro", ""), "Vornel és value és Vornel");
  ini_.SetLock(false);
  EXPECT_FALSE(ini_.TextFile()->IsOpen());
  EXPECT_EQ(ini_.ReadString("Main", "Key", ""), "value");
  EXPECT_FALSE(ini_.TextFile()->IsOpen());
}

TEST_F(IniFileTest, MissingFileAndPathFromTheSettingsStore) {
  const std::string missing = dir_.File("none.ini");
  ini_.SetFileName(missing);
  ASSERT_EQ(prompts_.Requests().size(), 1u);
  // Naming a missing file raises one error prompt; reads then give defaults.
  EXPECT_EQ(prompts_.Requests()[0].Text, "A " + missing + " ini file nem létezik !");
  EXPECT_EQ(prompts_.Requests()[0].DlgType, mtError);
  EXPECT_EQ(ini_.ReadString("Main", "Key", "def"), "def");
  EXPECT_FALSE(ini_.KeyFound());

  // The settings store is pointed at the temporary directory for this scope.
  vx::testing::ScopedEnv settings("VX_SETTINGS_DIR", (dir_.Path() / "settings").string());
  ini_.SetRegPath("Software\\Vornel\\Test");
  ASSERT_EQ(prompts_.Requests().size(), 2u);  // FileName still names the missing file
  ini_.SetRegKey("IniPath");                  // no such value: an empty path, no message
  EXPECT_EQ(prompts_.Requests().size(), 2u);
  // A missing settings value leaves an empty file name, so reads give defaults.
  EXPECT_EQ(ini_.TextFile()->Filename(), "");
  EXPECT_EQ(ini_.ReadString("Main", "Key", "def"), "def");

  {
    // The store handle lives only inside this block, before the ini reads the value back.
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\Vornel\\Test", true));
    registry.WriteString("IniPath", dir_.File("test.ini"));
  }
  // The value name is matched without regard to case.
  ini_.SetRegKey("iniPATH");
  EXPECT_EQ(prompts_.Requests().size(), 2u);
  EXPECT_EQ(ini_.ReadString("Main", "Key", "def"), "value");
}

}  // namespace
}  // namespace vx
