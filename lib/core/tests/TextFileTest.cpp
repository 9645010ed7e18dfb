/*
 * Checks a buffered reader of CR LF text: reading forward, backward and by line number with many
 * buffer sizes, line ranges, searches by prefix or substring, and reopening through properties.
 * LinesOf gives the lines each test expects, and OpenText writes a text to a temporary file, opens
 * it and then sets the buffer size. Line numbers start at 1; after the last line LineNo is one
 * past it and Eof holds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/TextFile.h"
#include "rtl/Exceptions.h"
#include "rtl/TypInfo.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

using vx::testing::TempDir;
using vx::testing::WriteFileBytes;

// The lines a text holds: pieces between CR LF pairs, the piece after a final
// pair not counted.
std::vector<std::string> LinesOf(const std::string& Text) {
  // Splits only at CR LF. For example, "a\r\nb\r\n" gives {"a","b"}, "\r\n" gives {""} and ""
  // gives no line.
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < Text.size()) {
    std::size_t at = Text.find("\r\n", from);
    if (at == std::string::npos) at = Text.size();
    lines.push_back(Text.substr(from, at - from));
    // At the end, from jumps to the size to stop the loop; otherwise it skips both bytes of the
    // pair.
    from = at == Text.size() ? at : at + 2;
  }
  return lines;
}

class TextFileTest : public ::testing::Test {
 protected:
  std::unique_ptr<TVxTextFile> OpenText(const std::string& Text, int BufferSize = 4096) {
    WriteFileBytes(dir_.Path() / "t.txt", Text);
    auto tf = std::make_unique<TVxTextFile>(nullptr);
    tf->SetFilename(dir_.File("t.txt"));
    EXPECT_TRUE(tf->OpenRead());
    // The buffer size is set after OpenRead, so the reading below runs with the small size.
    tf->SetBufferSize(BufferSize);
    return tf;
  }
  TempDir dir_;
};

TEST_F(TextFileTest, ForwardBackwardAndJumpsAcrossBufferEdges) {
  // At 37 bytes this line is longer than every small buffer tried, so it forces the buffer to
  // grow.
  const std::string longLine(37, 'L');
  const std::vector<std::string> texts = {
      "",
      "a",
      "a\r\nb",
      "a\r\nb\r\n",
      "\r\n",
      "\r\n\r\n\r\n",
      "one\ntwo\rthree\r\n\r\nfive",  // lone LF and CR are ordinary bytes
      "ab\r\ncd\r\nef\r\ngh\r\n",
      "x\r\n" + longLine + "\r\n\r\ny\r\n" + longLine,
      longLine + "\r\n" + longLine + "\r\n",
      "\r\r\n\n\r\n\r",
  };
  for (const std::string& text : texts) {
    const std::vector<std::string> lines = LinesOf(text);
    const int n = static_cast<int>(lines.size());
    // The small sizes put line ends and CR LF pairs across buffer edges; 4096 holds each text
    // whole.
    for (int size : {2, 3, 4, 5, 7, 8, 16, 4096}) {
      SCOPED_TRACE(::testing::Message() << "text " << ::testing::PrintToString(text) << ", buffer " << size);
      auto tf = OpenText(text, size);
      // Forward.
      std::vector<std::string> read;
      for (tf->First(); !tf->Eof(); tf->Next()) {
        ASSERT_LE(tf->LineNo(), n);
        // GetLine gives the line numbered LineNo, and LastString the line just read.
        EXPECT_EQ(tf->GetLine(), lines[static_cast<std::size_t>(tf->LineNo() - 1)]);
        read.push_back(tf->LastString());
      }
      EXPECT_EQ(read, lines);
      // After the loop LineNo stands at n + 1, and Next answers false there.
      EXPECT_EQ(tf->LineNo(), n + 1);
      EXPECT_FALSE(tf->Next());
      // Backward from the end, with the buffer emptied and small again.
      tf->ShiftBuffer(-tf->Pos());
      tf->SetBufferSize(size);
      for (int expected = n; expected >= 1; --expected) {
        // Prior answers false each time it moves to an earlier line; from n + 1 the first step
        // reaches line n.
        EXPECT_FALSE(tf->Prior()) << "line " << expected;
        ASSERT_EQ(tf->LineNo(), expected);
        EXPECT_EQ(tf->GetLine(), lines[static_cast<std::size_t>(expected - 1)]);
      }
      EXPECT_TRUE(tf->Prior());
      EXPECT_EQ(tf->LineNo(), 1);
      EXPECT_TRUE(tf->Bof());
      // Jumps both ways.
      for (int target : {n, 1, n / 2 + 1, n, 2, n - 1}) {
        // Targets outside 1..n are skipped, so the empty text makes no jump; for n = 1 every
        // target is 1.
        if (target < 1 || target > n) continue;
        tf->GotoLine(target);
        ASSERT_EQ(tf->LineNo(), target);
        EXPECT_EQ(tf->GetLine(), lines[static_cast<std::size_t>(target - 1)]);
      }
    }
  }
}

TEST_F(TextFileTest, EmptyAndMissingFiles) {
  auto tf = OpenText("");
  // An empty file is at Eof and Bof at once, and Prior answers true.
  EXPECT_TRUE(tf->Eof());
  EXPECT_TRUE(tf->Bof());
  EXPECT_EQ(tf->GetLine(), "");
  EXPECT_FALSE(tf->Next());
  EXPECT_TRUE(tf->Prior());

  TVxTextFile missing(nullptr);
  missing.SetFilename(dir_.File("nothing.txt"));
  EXPECT_FALSE(missing.OpenRead());
  // A file that fails to open answers like an empty one: Eof, Bof and an empty line.
  EXPECT_TRUE(missing.Eof());
  EXPECT_TRUE(missing.Bof());
  EXPECT_EQ(missing.GetLine(), "");
  EXPECT_FALSE(missing.FindFirstLine("", 1));
  missing.SetFilename("   ");
  // A blank name and a path on an unmapped drive both make Open return false rather than throw.
  EXPECT_FALSE(missing.Open());
  missing.SetFilename("Z:\\unmapped\\x.txt");
  EXPECT_FALSE(missing.Open());
}

TEST_F(TextFileTest, LastLineWithAndWithoutLineBreak) {
  for (const char* text : {"first\r\nsecond", "first\r\nsecond\r\n"}) {
    auto tf = OpenText(text);
    EXPECT_EQ(tf->ReadLine(), "first");
    EXPECT_EQ(tf->ReadLine(), "second");
    EXPECT_TRUE(tf->Eof());
    EXPECT_EQ(tf->LineNo(), 3);
    EXPECT_FALSE(tf->Prior());
    EXPECT_EQ(tf->LineNo(), 2);
    EXPECT_EQ(tf->GetLine(), "second");
  }
  auto lf = OpenText("a\nb\nc\n");
  // With LF alone the whole text is one line.
  EXPECT_EQ(lf->ReadLine(), "a\nb\nc\n");
  EXPECT_TRUE(lf->Eof());
}

TEST_F(TextFileTest, LongLineGrowsTheBuffer) {
  const std::string line(10000, 'x');
  auto tf = OpenText("head\r\n" + line + "\r\ntail");
  tf->Next();
  EXPECT_EQ(tf->GetLine(), line);
  // At least 10002 bytes: the long line plus its CR LF.
  EXPECT_GE(tf->BufferSize(), 10002);
  tf->Next();
  EXPECT_EQ(tf->GetLine(), "tail");
  tf->Prior();
  EXPECT_EQ(tf->GetLine(), line);
  tf->Prior();
  EXPECT_EQ(tf->GetLine(), "head");
}

TEST_F(TextFileTest, LineRange) {
  auto tf = OpenText("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n", 5);
  // The reader goes straight to the range's first line and reports Bof there.
  tf->SetLineRange(3, 5);
  EXPECT_EQ(tf->LineNo(), 3);
  EXPECT_TRUE(tf->Bof());
  std::vector<std::string> read;
  while (!tf->Eof()) read.push_back(tf->ReadLine());
  EXPECT_EQ(read, (std::vector<std::string>{"3", "4", "5"}));
  // One past the range, LineNo is 6 and GetLine gives an empty line.
  EXPECT_EQ(tf->LineNo(), 6);
  EXPECT_EQ(tf->GetLine(), "");  // outside the range
  // GotoLine is held inside the range: 9 becomes 6, one past the end, and 1 becomes 3.
  tf->GotoLine(9);
  EXPECT_EQ(tf->LineNo(), 6);
  tf->GotoLine(1);
  EXPECT_EQ(tf->LineNo(), 3);
  EXPECT_TRUE(tf->Prior());  // the range's first line counts as the start
  EXPECT_EQ(tf->LineNo(), 3);
  // First seeks straight back to the range's first line.
  tf->GotoLine(5);
  tf->First();
  EXPECT_EQ(tf->LineNo(), 3);
  EXPECT_EQ(tf->GetLine(), "3");
  tf->ClearLineRange();
  tf->First();
  EXPECT_EQ(tf->GetLine(), "1");
  // An empty range.
  tf->SetLineRange(4, 3);
  EXPECT_TRUE(tf->Eof());
  EXPECT_EQ(tf->GetLine(), "");
}

TEST_F(TextFileTest, FindLine) {
  // In the flags, bit 0 asks for a line that starts with the text and bit 1 for a case-sensitive
  // comparison; with bit 0 clear the text may appear anywhere in the line.
  auto tf = OpenText("[Section]\r\nKey=VALUE\r\nÁrvíz=1\r\nother\r\n");
  EXPECT_TRUE(tf->FindFirstLine("", 1));  // starts with an empty text: the current line
  EXPECT_EQ(tf->LineNo(), 1);
  EXPECT_FALSE(tf->FindFirstLine("", 0));  // contains an empty text: never
  EXPECT_TRUE(tf->Eof());
  EXPECT_TRUE(tf->FindFirstLine("key=", 1));
  EXPECT_EQ(tf->LineNo(), 2);
  EXPECT_FALSE(tf->FindFirstLine("key=", 3));  // bit 1: compared as they stand
  EXPECT_TRUE(tf->FindFirstLine("value", 0));
  EXPECT_EQ(tf->LineNo(), 2);
  EXPECT_FALSE(tf->FindFirstLine("árvíz", 1));  // accented letters are not folded
  EXPECT_TRUE(tf->FindFirstLine("Árvíz", 1));
  EXPECT_TRUE(tf->FindNextLine("", 1));
  EXPECT_EQ(tf->GetLine(), "other");
  EXPECT_FALSE(tf->FindNextLine("=", 0));
}

TEST_F(TextFileTest, PropertiesReopen) {
  WriteFileBytes(dir_.Path() / "a.txt", "A\r\n");
  WriteFileBytes(dir_.Path() / "b.txt", "B\r\n");
  TVxTextFile tf(nullptr);
  // Activating before a name is set opens nothing; setting the name then opens the file, and a new
  // name reopens on the new file.
  tf.SetActive(true);
  EXPECT_FALSE(tf.IsOpen());  // no name yet
  tf.SetFilename(dir_.File("a.txt"));
  EXPECT_TRUE(tf.IsOpen());
  EXPECT_EQ(tf.GetLine(), "A");
  tf.SetFilename(dir_.File("b.txt"));
  EXPECT_EQ(tf.GetLine(), "B");
  tf.SetReadOnly(false);
  // Changing the read-only setting keeps the file open.
  EXPECT_TRUE(tf.IsOpen());
  tf.SetActive(false);
  EXPECT_FALSE(tf.IsOpen());
  // The published properties, by name.
  ASSERT_NE(tf.ClassType()->FindProperty("Filename"), nullptr);
  ASSERT_NE(tf.ClassType()->FindProperty("lastString"), nullptr);
}

}  // namespace
}  // namespace vx
