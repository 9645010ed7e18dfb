// Line editing of text files in place and the INI writer on top of it.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "core/IniFile.h"
#include "core/TextFile.h"
#include "rtl/StringList.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

using vx::testing::ReadFileBytes;
using vx::testing::TempDir;
using vx::testing::WriteFileBytes;

std::string Crlf(std::initializer_list<const char*> Lines) {
  std::string text;
  for (const char* line : Lines) text.append(line).append("\r\n");
  return text;
}

class TextFileWritingTest : public ::testing::Test {
 protected:
  // A text file holding Bytes, open for reading and writing.
  TVxTextFile& Open(const std::string& Bytes) {
    WriteFileBytes(Path, Bytes);
    Text.SetFilename(Path);
    EXPECT_TRUE(Text.OpenReadWrite());
    return Text;
  }
  std::string Bytes() { return ReadFileBytes(Path); }

  TempDir Dir;
  std::string Path = Dir.File("t.txt");
  TVxTextFile Text;
};

TEST_F(TextFileWritingTest, DeleteInsertAndAppendLines) {
  TVxTextFile& t = Open("only\r\n");
  t.DeleteLine();
  EXPECT_EQ(Bytes(), "");

  Open(Crlf({"one", "two", "three"}));
  t.InsertLine("zero");
  EXPECT_EQ(Bytes(), Crlf({"zero", "one", "two", "three"}));
  EXPECT_EQ(t.LineNo(), 1);
  EXPECT_EQ(t.GetLine(), "zero");
  t.Next();
  t.Next();
  t.DeleteLine();  // "two"
  EXPECT_EQ(t.LineNo(), 3);
  EXPECT_EQ(t.GetLine(), "three");
  t.AppendLine("four");
  EXPECT_EQ(Bytes(), Crlf({"zero", "one", "three", "four"}));
  EXPECT_EQ(t.GetLine(), "four");

  Open("a\r\nlast");  // a last line without its CR LF is ended first
  t.AppendLine("new");
  EXPECT_EQ(Bytes(), "a\r\nlast\r\nnew\r\n");
  Open("x");  // also when the file holds one byte
  t.AppendLine("y");
  EXPECT_EQ(Bytes(), "x\r\ny\r\n");
  Open("");
  t.AppendLine("first");
  EXPECT_EQ(Bytes(), "first\r\n");
  Open("a\r\nrest without break");
  t.Next();
  t.DeleteLine();
  EXPECT_EQ(Bytes(), "a\r\n");
  t.DeleteLine();  // at Eof: nothing
  EXPECT_EQ(Bytes(), "a\r\n");
}

TEST_F(TextFileWritingTest, LinesAppendedToARangeStayInTheirOrder) {
  TVxTextFile& t = Open(Crlf({"h", "a", "b", "tail"}));
  t.SetLineRange(2, 3);
  t.AppendLine("c");
  t.AppendLine("d");
  EXPECT_EQ(Bytes(), Crlf({"h", "a", "b", "c", "d", "tail"}));
  EXPECT_EQ(t.LastLine(), 5);

  // A range that runs to the end of the file grows with what is appended.
  Open(Crlf({"h", "a"}));
  t.SetLineRange(2, 2);
  t.AppendLine("b");
  t.AppendLine("c");
  EXPECT_EQ(Bytes(), Crlf({"h", "a", "b", "c"}));
  t.First();
  EXPECT_EQ(t.GetLine(), "a");
  t.GotoLastLine();
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.LineNo(), 5);
}

TEST_F(TextFileWritingTest, ShiftTailMovesLongTailsBothWays) {
  // A tail longer than the transfer block, moved up and back down.
  std::string tail;
  for (int i = 0; i < 3000; ++i) tail += "line " + std::to_string(i) + "\r\n";
  TVxTextFile& t = Open("head\r\n" + tail);
  t.ShiftTail(6, 6 + 7, 0);
  EXPECT_EQ(Bytes().size(), 6 + 7 + tail.size());
  EXPECT_EQ(Bytes().substr(13), tail);
  t.ShiftTail(13, 6, 0);
  EXPECT_EQ(Bytes(), "head\r\n" + tail);
  EXPECT_EQ(t.GetLine(), "head");
}

class IniFileWritingTest : public TextFileWritingTest {
 protected:
  void Write(const std::string& Section, std::initializer_list<const char*> Values, bool Lock = false) {
    TVxIniFile ini;
    ini.OpenFile(Path, true);
    ini.SetLock(Lock);
    TStringList list;
    for (const char* v : Values) list.Add(v);
    ini.WriteKeyValues(Section, "History", &list);
  }
};

TEST_F(IniFileWritingTest, WriteKeyValuesReplacesTheKeysLines) {
  // A missing file is created; a missing section follows the last line with
  // a blank line between and a closing blank line.
  Write("Napi", {"Ok;1", "Ok;2"});
  EXPECT_EQ(Bytes(), Crlf({"[Napi]", "History=Ok;1", "History=Ok;2", ""}));
  Write("Heti", {"Stopped;1"});
  EXPECT_EQ(Bytes(), Crlf({"[Napi]", "History=Ok;1", "History=Ok;2", "", "[Heti]", "History=Stopped;1", ""}));

  // The key's lines, wherever they stand, are replaced by the new ones after
  // the section's other lines; a longer key and other keys stay.
  WriteFileBytes(Path, Crlf({"[Napi]", "history=old", "Other=1", "HistoryX=keep", "History=older", "Last=2", "",
                             "[Heti]", "History=h"}));
  Write("napi", {"a", "b", "c"});
  EXPECT_EQ(Bytes(), Crlf({"[Napi]", "Other=1", "HistoryX=keep", "Last=2", "History=a", "History=b", "History=c", "",
                           "[Heti]", "History=h"}));
  // The last section of a file without a closing blank line keeps its order too.
  Write("Heti", {"x", "y"}, true);
  EXPECT_EQ(Bytes(), Crlf({"[Napi]", "Other=1", "HistoryX=keep", "Last=2", "History=a", "History=b", "History=c", "",
                           "[Heti]", "History=x", "History=y"}));
  // An empty list only deletes.
  Write("Napi", {});
  EXPECT_EQ(Bytes(), Crlf({"[Napi]", "Other=1", "HistoryX=keep", "Last=2", "", "[Heti]", "History=x", "History=y"}));

  // Read back through the reader.
  TVxIniFile ini;
  ini.SetFileName(Path);
  TStringList values;
  ini.ReadKeyValues("Heti", "History", &values);
  EXPECT_EQ(values.Text(), "x\r\ny\r\n");
}

TEST_F(IniFileWritingTest, SectionsAtTheEndAndAtTheTop) {
  WriteFileBytes(Path, "Top=1\r\n[A]\r\nk=v\r\n\r\n");
  Write("B", {"1"});  // the last line is blank already
  EXPECT_EQ(Bytes(), Crlf({"Top=1", "[A]", "k=v", "", "[B]", "History=1", ""}));
  Write("", {"t"});  // the lines before the first section
  EXPECT_EQ(Bytes(), Crlf({"Top=1", "History=t", "[A]", "k=v", "", "[B]", "History=1", ""}));
  WriteFileBytes(Path, "[A]\r\n");
  Write("", {"t"});
  EXPECT_EQ(Bytes(), Crlf({"History=t", "", "[A]"}));
}

TEST_F(IniFileWritingTest, UnderLockASectionLookedForInVainIsStillAdded) {
  // Under Lock the section selected last is not searched again; one that
  // was not found must not count as found for the writer.
  WriteFileBytes(Path, Crlf({"[A]", "k=v", ""}));
  TVxIniFile ini;
  ini.OpenFile(Path, true);
  ini.SetLock(true);
  EXPECT_FALSE(ini.KeyExists("B", "History"));
  TStringList list;
  list.Add("1");
  ini.WriteKeyValues("B", "History", &list);
  ini.SetLock(false);
  EXPECT_EQ(Bytes(), Crlf({"[A]", "k=v", "", "[B]", "History=1", ""}));
}

}  // namespace
}  // namespace vx
