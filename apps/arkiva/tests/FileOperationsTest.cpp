// The file routines (the progress copy, folders, sizes, attributes, the
// version) and the shell file operation with its Trash.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "arkiva/FileOperations.h"
#include "arkiva/FileOperator.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Component.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "rtl/Prompt.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

using vx::testing::ReadFileBytes;
using vx::testing::ScopedEnv;
using vx::testing::TempDir;
using vx::testing::WriteFileBytes;

// A progress target with 64-bit properties that records every assignment.
class TProgressRecorder : public TComponent {
  // Publishes Max, Min and Position as 64-bit properties whose setters record every assignment.
  // The getter always answers 0, so only the recorded setters matter.
  VX_CLASS(TProgressRecorder, TComponent)

 public:
  explicit TProgressRecorder(TComponent* Owner) : TComponent(Owner) {}
  std::vector<std::string> Sets;
  int64_t Value() const { return 0; }
  void SetMax(int64_t V) { Sets.push_back("Max=" + std::to_string(V)); }
  void SetMin(int64_t V) { Sets.push_back("Min=" + std::to_string(V)); }
  void SetPosition(int64_t V) { Sets.push_back("Position=" + std::to_string(V)); }
};

VX_CLASS_IMPL(TProgressRecorder) {
  P.Prop("Max", &TProgressRecorder::Value, &TProgressRecorder::SetMax);
  P.Prop("Min", &TProgressRecorder::Value, &TProgressRecorder::SetMin);
  P.Prop("Position", &TProgressRecorder::Value, &TProgressRecorder::SetPosition);
}

// A standard progress bar: 32-bit properties.
class TSmallBar : public TComponent {
  VX_CLASS(TSmallBar, TComponent)

 public:
  explicit TSmallBar(TComponent* Owner) : TComponent(Owner) {}
  int Max = 0;
};

// Max is published as a plain int field, which is the 32-bit case that SetProgressProp has to
// clamp.
VX_CLASS_IMPL(TSmallBar) { P.Prop("Max", &TSmallBar::Max, &TSmallBar::Max); }

std::string ErrorOf(const std::function<void()>& Call) {
  try {
    Call();
  } catch (const Exception& E) {
    return E.Message();
  }
  return "(no error)";
}

class FileOperationsTest : public ::testing::Test {
 protected:
  std::string File(const std::string& Name, const std::string& Bytes) {
    const std::string path = Dir.File(Name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFileBytes(path, Bytes);
    return path;
  }
  TempDir Dir;
};

TEST_F(FileOperationsTest, CopyReportsProgressAndKeepsTheDate) {
  const std::string source = File("src/block.bin", std::string(CopyBlockSize, 'x'));
  FileSetDate(source, DateTimeToFileDate(EncodeDate(2020, 1, 2) + EncodeTime(3, 4, 6, 0)));
  TProgressRecorder progress(nullptr);
  // The recorded sequence is Max set to the file size, Min 0, Position 0, then the running total
  // after each block, once more after the final empty read. With one full 32768-byte block,
  // Position=32768 appears twice.
  CopyFileTo(source, Dir.File("a/b/c/copy.bin"), &progress);  // the chain is created
  EXPECT_EQ(ReadFileBytes(Dir.File("a/b/c/copy.bin")), std::string(CopyBlockSize, 'x'));
  // One full block, then a read of nothing.
  EXPECT_EQ(progress.Sets, (std::vector<std::string>{"Max=32768", "Min=0", "Position=0", "Position=32768",
                                                     "Position=32768"}));
  EXPECT_EQ(FileAge(Dir.File("a/b/c/copy.bin")), FileAge(source));

  // Onto a folder: the file keeps its name there. An empty file stays empty.
  const std::string empty = File("src/empty.txt", "");
  progress.Sets.clear();
  CopyFileTo(empty, Dir.File("a"), &progress);
  EXPECT_TRUE(FileExists(Dir.File("a/empty.txt")));
  // An empty file has no full block, so after the initial Position=0 only one more Position=0
  // follows.
  EXPECT_EQ(progress.Sets, (std::vector<std::string>{"Max=0", "Min=0", "Position=0", "Position=0"}));

  // A 32-bit progress bar takes what fits.
  TSmallBar bar(nullptr);
  // 5 << 32 does not fit in an int and is clamped to 2147483647. An unknown property name is
  // ignored without an exception.
  SetProgressProp(&bar, "Max", int64_t{5} << 32);
  EXPECT_EQ(bar.Max, 2147483647);
  SetProgressProp(&bar, "Nothing", 1);
}

TEST_F(FileOperationsTest, CopyErrorsAndReadOnlyTargets) {
  const std::string source = File("s.txt", "new");
  const std::string target = File("t.txt", "old");
  // CopyFileTo refuses the read-only target and leaves its content, while CopyFileProgress with
  // its third argument true replaces it.
  FileSetAttr(target, faReadOnly);
  EXPECT_EQ(ErrorOf([&] { CopyFileTo(source, target, nullptr); }), "Létrehozási hiba (" + target + ")");
  EXPECT_EQ(ReadFileBytes(target), "old");
  CopyFileProgress(source, target, true, false, nullptr);
  EXPECT_EQ(ReadFileBytes(target), "new");
  EXPECT_EQ(ErrorOf([&] { CopyFileTo(Dir.File("none.txt"), target, nullptr); }),
            "Megnyitási hiba (" + Dir.File("none.txt") + ")");
}

TEST_F(FileOperationsTest, SmallRoutines) {
  // An empty path stays empty, a lone letter becomes a drive root, a bare "C:" is left alone, and
  // an existing trailing backslash is not doubled.
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"", ""}, {"c", "c:\\"}, {"C:", "C:"}, {"d:\\x\\", "d:\\x\\"}, {"d:\\x", "d:\\x\\"}, {"ab", "ab\\"}})
    EXPECT_EQ(AddTrailingBackslash(in), out) << in;
  File("f.txt", "12345");
  EXPECT_EQ(GetFileSize64(Dir.File("f.txt")), 5);
  // Both a folder and a missing path give -1.
  EXPECT_EQ(GetFileSize64(Dir.Path().string()), -1);
  EXPECT_EQ(GetFileSize64(Dir.File("none")), -1);
  EXPECT_TRUE(FileHasAttr(Dir.File("f.txt"), faArchive));
  // Every bit in the mask must be set: archive alone passes, archive with read-only fails.
  EXPECT_FALSE(FileHasAttr(Dir.File("f.txt"), faArchive | faReadOnly));
  EXPECT_FALSE(FileHasAttr(Dir.File("none"), 0));
  // Mixed separators and a trailing backslash still create the whole chain.
  ForceDirs(Dir.File("x/y/z\\"));
  EXPECT_TRUE(DirectoryExists(Dir.File("x/y/z")));
  ForceDirs("C:");  // a drive alone: nothing, no error
  EXPECT_EQ(GetFileVersionText(""), "1.0.0.0");
  EXPECT_EQ(GetVersionInfoValue("CompanyName", ""), "");
  EXPECT_EQ(GetFileVersionText(Dir.File("f.txt")), "");
}

class FileOperatorTest : public FileOperationsTest {
 protected:
  // Pointing XDG_DATA_HOME into the temporary folder puts the Trash at Dir/data/Trash.
  FileOperatorTest() : FData("XDG_DATA_HOME", Dir.File("data")) {}
  ScopedEnv FData;
  TPromptRecorder Prompts;
};

TEST_F(FileOperatorTest, CopyMoveAndRenameManyAtOnce) {
  const std::string a = File("in/a.txt", "A"), b = File("in/b.txt", "B");
  File("in/c.dat", "C");
  TVxFileOperator op(nullptr);
  // Several sources may be given with ';' or '|' between them, and wildcards are expanded.
  op.SetSource(a + ";" + b);
  op.SetDestination(Dir.File("out"));  // missing: created without asking (flNoConfirmMkDir)
  EXPECT_TRUE(op.Execute());
  EXPECT_EQ(ReadFileBytes(Dir.File("out/a.txt")), "A");
  EXPECT_EQ(ReadFileBytes(Dir.File("out/b.txt")), "B");

  op.SetSource(Dir.File("in/*.dat") + "|" + a);
  op.SetDestination(Dir.File("moved"));
  op.SetOperation(foMove);
  EXPECT_TRUE(op.Execute());
  EXPECT_TRUE(FileExists(Dir.File("moved/c.dat")));
  EXPECT_FALSE(FileExists(Dir.File("in/c.dat")));
  EXPECT_FALSE(FileExists(a));

  // One source to each destination; a collision gets a name of its own.
  op.SetOperation(foCopy);
  // With flMultiDest the i-th source goes to the i-th destination. flRenameOnCollision gives a
  // colliding copy a new name instead of asking.
  op.SetOptions(op.Options() + TFileOperFlags{flMultiDest, flRenameOnCollision});
  op.SetSource(b + ";" + Dir.File("moved/c.dat"));
  op.SetDestination(Dir.File("out/b.txt") + ";" + Dir.File("out/c2.dat"));
  EXPECT_TRUE(op.Execute());
  EXPECT_EQ(GetFileSize64(Dir.File("out/b - másolat.txt")), 1);  // a program path: code page 1250
  EXPECT_EQ(ReadFileBytes(Dir.File("out/c2.dat")), "C");

  ShellCopyMoveFile(b, Dir.File("in/renamed.txt"), false, false, true);  // same folder: a rename
  EXPECT_EQ(ReadFileBytes(Dir.File("in/renamed.txt")), "B");
  EXPECT_TRUE(Prompts.Requests().empty());
}

TEST_F(FileOperatorTest, OverwriteIsAskedAndCanBeDeclined) {
  const std::string a = File("a.txt", "new"), target = File("out/a.txt", "old");
  TVxFileOperator op(nullptr);
  op.SetSource(a);
  op.SetDestination(Dir.File("out"));
  Prompts.QueueAnswer(mrNo);
  // Declining the overwrite still makes Execute return true, but Aborted is set and the target
  // keeps "old".
  EXPECT_TRUE(op.Execute());
  EXPECT_TRUE(op.Aborted());
  EXPECT_EQ(ReadFileBytes(target), "old");
  ASSERT_EQ(Prompts.Requests().size(), 1u);
  EXPECT_EQ(Prompts.Requests()[0].Text, "OK ha felülírja a " + Dir.File("out") + "/a.txt file-t");  // one form
  EXPECT_THROW(ShellCopyMoveFile(a, target, true, false, false), EAbort);  // the default answer is No

  // Without confirmation the old file is replaced; with undo it waits in the Trash.
  ShellCopyMoveFile(a, target, false, true, false);
  EXPECT_EQ(ReadFileBytes(target), "new");
  EXPECT_EQ(ReadFileBytes(Dir.File("data/Trash/files/a.txt")), "old");

  // A missing source is an error box unless flNoErrorUI.
  op.SetSource(Dir.File("none.txt"));
  EXPECT_FALSE(op.Execute());
  EXPECT_EQ(Prompts.Requests().back().Text, "A(z) " + Dir.File("none.txt") + " nem található.");
  // With flNoErrorUI the failure still returns false but adds no prompt.
  op.SetOptions(op.Options() + TFileOperFlags{flNoErrorUI});
  const std::size_t asked = Prompts.Requests().size();
  EXPECT_FALSE(op.Execute());
  EXPECT_EQ(Prompts.Requests().size(), asked);
}

TEST_F(FileOperatorTest, DeleteGoesToTheTrashWithUndo) {
  File("del/one.txt", "1");
  File("del/sub/two.txt", "2");
  File("del/three.txt", "3");
  TVxFileOperator op(nullptr);
  op.SetOperation(foDelete);
  // The default options send deletions to the Trash. Adding flNoConfirmation only removes the
  // question.
  op.SetOptions(op.Options() + TFileOperFlags{flNoConfirmation});
  op.SetSource(Dir.File("del/one.txt") + ";" + Dir.File("del/sub"));
  EXPECT_TRUE(op.Execute());
  EXPECT_FALSE(FileExists(Dir.File("del/one.txt")));
  EXPECT_EQ(ReadFileBytes(Dir.File("data/Trash/files/sub/two.txt")), "2");
  const std::string info = ReadFileBytes(Dir.File("data/Trash/info/one.txt.trashinfo"));
  // The .trashinfo records the file's absolute original path and a deletion date.
  EXPECT_EQ(info.substr(0, 19), "[Trash Info]\nPath=/");
  EXPECT_NE(info.find("/del/one.txt\nDeletionDate=20"), std::string::npos) << info;

  // The same name again takes a free one; without undo the file is gone.
  File("del/one.txt", "again");
  op.SetSource(Dir.File("del/one.txt"));
  EXPECT_TRUE(op.Execute());
  // A second one.txt in the Trash takes the free name one.txt.2.
  EXPECT_EQ(ReadFileBytes(Dir.File("data/Trash/files/one.txt.2")), "again");
  // Replacing the options with flNoConfirmation alone drops the Trash, so the files are deleted
  // outright.
  op.SetOptions(TFileOperFlags{flNoConfirmation});
  op.SetSource(Dir.File("del/*.txt"));
  EXPECT_TRUE(op.Execute());
  EXPECT_FALSE(FileExists(Dir.File("del/three.txt")));
  EXPECT_FALSE(FileExists(Dir.File("data/Trash/files/three.txt")));
}

}  // namespace
}  // namespace vx
