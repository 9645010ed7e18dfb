#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "rtl/DiskFiles.h"
#include "rtl/Exceptions.h"
#include "rtl/FileHandles.h"
#include "rtl/FileStream.h"
#include "rtl/FileWriters.h"
#include "rtl/Files.h"
#include "rtl/OSErrors.h"
#include "rtl/TextConv.h"
#include "rtl/tests/RtlTestSupport.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

TEST(Files, ExistenceCreationRemoval) {
  TempDir tmp;
  const std::string dir = tmp.File("a/b/c");
  EXPECT_FALSE(DirectoryExists(dir));
  EXPECT_TRUE(ForceDirectories(dir + "\\"));
  EXPECT_TRUE(DirectoryExists(dir));
  EXPECT_FALSE(FileExists(dir));
  EXPECT_TRUE(ForceDirectories(tmp.File("A\\B\\new")));  // existing levels found without regard to case
  EXPECT_TRUE(fs::is_directory(tmp.Path() / "a/b/new"));
  EXPECT_THROW(ForceDirectories(""), EInOutError);

  const std::string file = dir + "/f.txt";
  testing::WriteFileBytes(file, "12345");
  EXPECT_TRUE(FileExists(file));
  EXPECT_EQ(FileSizeOf(file), 5);
  EXPECT_EQ(FileSizeOf(dir), -1);
  EXPECT_EQ(FileSizeOf(dir + "/none"), -1);
  EXPECT_FALSE(RemoveDir(dir));  // not empty
  EXPECT_FALSE(DeleteFile(dir));
  EXPECT_TRUE(DeleteFile(tmp.File("A/B/C/F.TXT")));
  EXPECT_FALSE(DeleteFile(file));
  EXPECT_TRUE(RemoveDir(dir));
  EXPECT_TRUE(CreateDir(dir));
  EXPECT_FALSE(CreateDir(tmp.File("x/y")));  // no parent
}

TEST(Files, RenameRefusesAnExistingTargetReplaceDoesNot) {
  TempDir tmp;
  const std::string a = tmp.File("a.txt"), b = tmp.File("b.txt");
  testing::WriteFileBytes(a, "A");
  testing::WriteFileBytes(b, "B");
  EXPECT_FALSE(RenameFile(a, b));
  EXPECT_EQ(GetLastOSError(), EEXIST);
  EXPECT_FALSE(RenameFile(a, tmp.File("B.TXT")));  // the same target in other letters
  EXPECT_EQ(testing::ReadFileBytes(b), "B");

  EXPECT_TRUE(RenameFile(a, tmp.File("A.TXT")));  // a change of letter case only
  EXPECT_TRUE(fs::exists(tmp.Path() / "A.TXT"));
  EXPECT_FALSE(fs::exists(tmp.Path() / "a.txt"));
  EXPECT_TRUE(RenameFile(tmp.File("A.TXT"), tmp.File("c.txt")));

  EXPECT_TRUE(ReplaceFile(tmp.File("c.txt"), b));
  EXPECT_EQ(testing::ReadFileBytes(b), "A");
  EXPECT_FALSE(FileExists(tmp.File("c.txt")));

  WriteFileAtomically(b, "new content");
  EXPECT_EQ(testing::ReadFileBytes(b), "new content");
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()), 1) << "no temporary left";
  {
    TAtomicDiskFile pending(b);  // a path on the disk
    ASSERT_TRUE(pending.Create() && pending.Write("never put in place"));
  }
  EXPECT_EQ(testing::ReadFileBytes(b), "new content");
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()), 1) << "no temporary left";
  EXPECT_THROW(WriteFileAtomically(tmp.File("none/x.txt"), "x"), EFCreateError);
}

// A whole-file write killed midway leaves its temporary file beside the
// file: the next cleanup removes those of processes that have ended, and
// keeps those of processes that run (they may be writing them now), those
// of another machine's writers, and every other name.
TEST(Files, TemporariesOfWritersThatEndedMidwayAreRemoved) {
  TempDir tmp;
  const std::string file = tmp.File("arkiva.Xml");
  testing::WriteFileBytes(file, "<Saving/>");
  // A writer that ends midway leaves its temporary file under its real name.
  const pid_t ended = ::fork();
  if (ended == 0) {
    TAtomicDiskFile Writing(file);
    ::_exit(Writing.Create() ? 0 : 1);
  }
  ASSERT_GT(ended, 0);
  int status = 0;
  ::waitpid(ended, &status, 0);
  ASSERT_EQ(status, 0);
  std::string left;
  for (const auto& Entry : fs::directory_iterator(tmp.Path()))
    if (Entry.path().filename() != "arkiva.Xml") left = Entry.path().filename().string();
  ASSERT_FALSE(left.empty());
  // The same writer on another machine sharing the folder: its name ends in
  // another machine's mark.
  std::string elsewhere = left;
  char& machine = elsewhere[elsewhere.find('.', elsewhere.find(".~") + 2) + 1];
  machine = machine == '0' ? '1' : '0';
  const pid_t running = ::fork();
  if (running == 0) {
    ::pause();
    ::_exit(0);
  }
  ASSERT_GT(running, 0);
  const std::string dead = ".~" + std::to_string(ended) + "-0", alive = ".~" + std::to_string(running) + "-3",
                    own = ".~" + std::to_string(::getpid()) + "-7";
  struct {
    std::string Name;
    bool Stays;
  } cases[] = {{"arkiva.Xml" + dead, false}, {"arkiva.Xml" + alive, true}, {"arkiva.Xml" + own, true},
               {"other.Xml" + dead, true},   {"arkiva.Xml" + dead + ".bak", true},
               {"arkiva.Xml.~x-1", true},    {left, false},
               {elsewhere, true}};
  for (const auto& c : cases)
    if (!fs::exists(tmp.File(c.Name))) testing::WriteFileBytes(tmp.File(c.Name), "half");
  TidyAfterDeadWriters(file);
  ::kill(running, SIGKILL);
  ::waitpid(running, nullptr, 0);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(tmp.File(c.Name)), c.Stays) << c.Name;
  EXPECT_EQ(testing::ReadFileBytes(file), "<Saving/>");
}

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const fs::path& Folder) {
  std::vector<std::string> Names;
  for (const auto& Entry : fs::directory_iterator(Folder)) Names.push_back(Entry.path().filename().string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

// A writer killed inside its save whose parent has not yet reaped it (a
// zombie) writes nothing more: its temporary goes like that of any writer
// that has ended, although its process is still listed.
TEST(Files, TheTemporaryOfAKilledWriterNotYetReapedIsRemoved) {
  TempDir tmp;
  const std::string file = tmp.File("arkiva.Xml");
  int Ready[2];
  ASSERT_EQ(::pipe(Ready), 0);
  const pid_t Writer = ::fork();
  if (Writer == 0) {
    TAtomicDiskFile Writing(file);
    const char Done = Writing.Create() && Writing.Write("half") ? 'y' : 'n';
    if (::write(Ready[1], &Done, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ASSERT_GT(Writer, 0);
  char Done = 0;
  ASSERT_EQ(::read(Ready[0], &Done, 1), 1);
  ::close(Ready[0]);
  ::close(Ready[1]);
  EXPECT_EQ(Done, 'y');
  ::kill(Writer, SIGKILL);
  siginfo_t Ended{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(Writer), &Ended, WEXITED | WNOWAIT), 0);
  ASSERT_EQ(::kill(Writer, 0), 0) << "still listed";
  EXPECT_EQ(NamesIn(tmp.Path()).size(), 1u);
  TidyAfterDeadWriters(file);
  EXPECT_TRUE(NamesIn(tmp.Path()).empty());
  ::waitpid(Writer, nullptr, 0);
}

TEST(Files, DatesInLocalTime) {
  testing::ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
  TempDir tmp;
  const std::string file = tmp.File("f.txt");
  testing::WriteFileBytes(file, "");
  // 2024-03-05 14:07:30 local (winter time): date (44 << 9 | 3 << 5 | 5), time (14 << 11 | 7 << 5 | 15).
  const int age = ((44 << 9 | 3 << 5 | 5) << 16) | (14 << 11 | 7 << 5 | 15);
  EXPECT_EQ(FileSetDate(file, age), 0);
  EXPECT_EQ(FileAge(file), age);
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1709644050);  // 13:07:30 UTC
  TDateTime dt = 0;
  ASSERT_TRUE(FileAge(file, dt));
  EXPECT_NEAR(dt, 45356.0 + (14 * 3600 + 7 * 60 + 30) / 86400.0, 1e-9);
  EXPECT_NEAR(FileDateToDateTime(age), dt, 1e-9);
  EXPECT_EQ(DateTimeToFileDate(dt), age);
  EXPECT_EQ(DateTimeToFileDate(1000.0), 0);                                        // before 1980
  EXPECT_THROW(FileDateToDateTime((44 << 9 | 2 << 5 | 30) << 16), EConvertError);  // 30 February

  int h = FileOpen(file, fmOpenReadWrite);
  EXPECT_EQ(FileGetDate(h), age);
  EXPECT_EQ(FileSetDate(h, age + 1), 0);
  FileClose(h);
  EXPECT_EQ(FileAge(file), age + 1);
  EXPECT_EQ(FileAge(tmp.File("none")), -1);
  EXPECT_FALSE(FileAge(tmp.File("none"), dt));
}

// A file written whole keeps the permissions of the file it replaces; a new
// one takes the shared mode its writer gives, whatever the umask, or
// without one what the umask leaves.
TEST(Files, AWholeFileWriteKeepsTheReplacedFilesModeOrTakesTheSharedOne) {
  TempDir tmp;
  const std::string file = tmp.File("arkiva.Xml");
  struct {
    const char* what;
    int old;  // the replaced file's mode; -1 for none
    std::optional<unsigned> shared;
    unsigned mode;
  } cases[] = {{"new, shared", -1, SharedFileMode, 0666},
               {"new, private", -1, std::nullopt, 0600},
               {"replaced, shared", 0640, SharedFileMode, 0640},
               {"replaced, private", 0666, std::nullopt, 0666}};
  const mode_t mask = ::umask(077);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(file);
    if (c.old >= 0) {
      testing::WriteFileBytes(file, "old");
      ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(c.old)), 0);
    }
    TAtomicDiskFile whole(file, c.shared);
    ASSERT_TRUE(whole.Create() && whole.Write("new") && whole.Commit());
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
  }
  ::umask(mask);
}

TEST(Files, Attributes) {
  TempDir tmp;
  const std::string file = tmp.File("f.txt"), hidden = tmp.File(".hidden");
  testing::WriteFileBytes(file, "");
  testing::WriteFileBytes(hidden, "");
  EXPECT_EQ(FileGetAttr(file), faArchive);
  EXPECT_EQ(FileGetAttr(hidden), faArchive | faHidden);
  EXPECT_EQ(FileGetAttr(tmp.Path().string()), faDirectory);
  EXPECT_EQ(FileGetAttr(tmp.File("none")), -1);
  EXPECT_EQ(FileSetAttr(file, faReadOnly | faArchive), 0);
  EXPECT_EQ(FileGetAttr(file), faArchive | faReadOnly);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all & (fs::perms::owner_write | fs::perms::group_write),
            fs::perms::none);
  EXPECT_EQ(FileSetAttr(file, FileGetAttr(file) & ~faReadOnly), 0);
  EXPECT_EQ(FileGetAttr(file), faArchive);
  fs::create_symlink(tmp.File("missing"), tmp.File("dangling"));
  EXPECT_EQ(FileGetAttr(tmp.File("dangling")) & faSymLink, faSymLink);
}

// Files whose names code page 1250 cannot hold (a letter it lacks, the bytes
// of a DOS program's code page) are reached by the name the disk holds: the
// program path that stands for them (with "?") finds nothing.
TEST(Files, FilesReachedByTheNameTheDiskHolds) {
  TempDir tmp;
  const std::string Utf8Tilde = "Espa\xC3\xB1ol.lst";  // "Español" in UTF-8
  const std::string Cp852 = "SZ\xB5MLA.LST";           // "SZÁMLA" in code page 852
  for (const std::string& Name : {Utf8Tilde, Cp852}) {
    SCOPED_TRACE(FileNameForDisplay(Name));
    const std::string Disk = tmp.File(Name), Kept = Disk + ".failed";
    testing::WriteFileBytes(Disk, "print file");
    EXPECT_FALSE(FileExists(tmp.File(FileNameFromDisk(Name))));
    EXPECT_EQ(FileSizeOnDisk(Disk), 10);
    TDateTime Age = 0;
    EXPECT_TRUE(FileAgeOnDisk(Disk, Age));
    EXPECT_GT(Age, 45000);
    EXPECT_FALSE(FileOpenForWritingOnDisk(Disk));
    {
      TFileStream S(OnDisk, Disk, fmOpenRead | fmShareDenyWrite);
      char Buffer[16] = {};
      EXPECT_EQ(S.Read(Buffer, sizeof Buffer), 10);
      EXPECT_EQ(std::string(Buffer), "print file");
      EXPECT_EQ(S.FileName(), FileNameForDisplay(Disk));
    }
    testing::WriteFileBytes(Kept, "older");
    EXPECT_FALSE(RenameFileOnDisk(Disk, Kept));
    EXPECT_EQ(GetLastOSError(), EEXIST);
    EXPECT_EQ(testing::ReadFileBytes(Kept), "older");
    ASSERT_TRUE(DeleteFileOnDisk(Kept));
    EXPECT_TRUE(RenameFileOnDisk(Disk, Kept));
    EXPECT_EQ(FileSizeOnDisk(Disk), -1);
    EXPECT_FALSE(FileAgeOnDisk(Disk, Age));
    EXPECT_FALSE(DeleteFileOnDisk(Disk));
    EXPECT_TRUE(DeleteFileOnDisk(Kept));
    EXPECT_FALSE(fs::exists(Kept));
    try {
      TFileStream S(OnDisk, Disk, fmOpenRead);
      ADD_FAILURE() << "opened a file that is gone";
    } catch (const EFOpenError& E) {
      EXPECT_EQ(E.Message(), "Cannot open file \"" + FileNameForDisplay(Disk) + "\". " + SysErrorMessage(ENOENT));
    }
  }
  EXPECT_FALSE(DeleteFileOnDisk(tmp.Path().string())) << "a folder is not a file";
  EXPECT_EQ(FileSizeOnDisk(tmp.Path().string()), -1);
}

TEST(Files, KindsAndIdentities) {
  TempDir tmp;
  const std::string file = tmp.File("f.txt"), folder = tmp.File("sub"), pipe = tmp.File("pipe");
  testing::WriteFileBytes(file, "x");
  fs::create_directory(folder);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directory_symlink(tmp.Path(), tmp.File("sub/up"));
  EXPECT_EQ(FileIdentityOf(file).Kind, fkFile);
  EXPECT_EQ(FileIdentityOf(folder).Kind, fkFolder);
  EXPECT_EQ(FileIdentityOf(pipe).Kind, fkSpecial);
  EXPECT_EQ(FileIdentityOf(tmp.File("none")).Kind, fkNone);
  EXPECT_EQ(FileIdentityOf("Q:\\unmapped").Kind, fkNone);
  // The link reaches the folder above it: the same object, a loop for a walk.
  EXPECT_TRUE(FileIdentityOf(tmp.File("sub/up")).SameObject(FileIdentityOf(tmp.Path().string())));
  EXPECT_FALSE(FileIdentityOf(folder).SameObject(FileIdentityOf(file)));
  EXPECT_FALSE(FileIdentityOf(tmp.File("none")).SameObject(FileIdentityOf(tmp.File("none"))));
}

}  // namespace
}  // namespace vx
