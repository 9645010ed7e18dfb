// Files put in place together, all or none, also when their writer is killed
// at any step: the next save in one of their folders, or the program's next
// start, leaves the earlier set whole or the new one whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "rtl/Checksum64.h"
#include "rtl/DiskFileSets.h"
#include "rtl/DiskFiles.h"
#include "rtl/Exceptions.h"
#include "rtl/FileSetForms.h"
#include "rtl/Finally.h"
#include "rtl/OSErrors.h"
#include "rtl/WriterMarks.h"
#include "testing/TestSupport.h"
#include "testing/rtl/StoppedWriter.h"

namespace vx {

void PrintTo(const TSetLeftFile& File, std::ostream* Out) {
  *Out << "{" << File.File << ", " << File.Kept << ", state " << File.State << "}";
}

namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;
using testing::TStoppedWriter;
using TFiles = std::map<std::string, std::string>;  // name below the test's folder: bytes

// Two folders that a set of files goes into: "a" (where its first file, and
// so its record, goes) and "b", each with a file of its own ("other.txt")
// that no set touches, and the user's state folder.
class TSetFolders {
 public:
  TSetFolders() : FState("XDG_STATE_HOME", Tmp.File("state")) {
    fs::create_directories(Tmp.Path() / "a");
    fs::create_directories(Tmp.Path() / "b");
  }

  std::string File(const std::string& Name) const { return Tmp.File(Name); }

  // Every file in both folders (those that are there) with its bytes; with
  // Marked false, only those that carry no writer's mark in their name
  // (what a user sees).
  TFiles Files(bool Marked = true) const {
    TFiles Found;
    for (const char* Folder : {"a", "b"}) {
      if (!fs::exists(Tmp.Path() / Folder)) continue;
      for (const auto& Entry : fs::directory_iterator(Tmp.Path() / Folder)) {
        const std::string Name = std::string(Folder) + "/" + Entry.path().filename().string();
        if (Marked || Name.find(".~") == std::string::npos)
          Found[Name] = Entry.is_regular_file() ? testing::ReadFileBytes(Entry.path()) : "<folder>";
      }
    }
    return Found;
  }

  void Put(const TFiles& Files) const {
    for (const auto& [Name, Bytes] : Files) testing::WriteFileBytes(File(Name), Bytes);
  }

  TempDir Tmp;

 private:
  ScopedEnv FState;
};

// The names in the user's list of sets.
std::vector<std::string> ListedSets() {
  std::vector<std::string> Names;
  if (fs::exists(FileSetListFolder()))
    for (const auto& Entry : fs::directory_iterator(FileSetListFolder())) Names.push_back(Entry.path().filename());
  std::sort(Names.begin(), Names.end());
  return Names;
}

// The sets left half done that this process tells while the object lives.
class TToldSets {
 public:
  TToldSets() : FBefore(SetFileSetLeftHandler([this](const TSetLeft& Left) { Told.push_back(Left); })) {}
  ~TToldSets() { SetFileSetLeftHandler(FBefore); }
  TToldSets(const TToldSets&) = delete;
  TToldSets& operator=(const TToldSets&) = delete;

  std::vector<TSetLeft> Told;

 private:
  std::function<void(const TSetLeft&)> FBefore;
};

// The names of the files told of a set.
std::vector<std::string> NamesOf(const std::vector<TSetLeftFile>& Files) {
  std::vector<std::string> Names;
  for (const TSetLeftFile& F : Files) Names.push_back(F.File);
  return Names;
}

// The set's record in a folder; empty when none is there.
std::string RecordIn(const std::string& Folder) {
  for (const auto& Entry : fs::directory_iterator(Folder))
    if (Entry.path().filename().string().starts_with(".~set-")) return Entry.path();
  return {};
}

const TFiles Earlier = {
    {"a/one.xml", "one 1"}, {"a/two.xml", "two 1"}, {"a/other.txt", "other"},
    {"b/list.txt", "list 1"}, {"b/other.txt", "other"}};
const TFiles New = {
    {"a/one.xml", "one 2"}, {"a/two.xml", "two 2"}, {"a/other.txt", "other"},
    {"b/new.txt", "new 2"}, {"b/list.txt", "list 2"}, {"b/other.txt", "other"}};

// The new set: a file added twice (the later one stands), one that is new
// in a folder of its own, and the list last.
bool PutNewSet(const TSetFolders& Folders, TAtomicDiskFileSet& Set) {
  const std::pair<const char*, const char*> Writes[] = {{"a/one.xml", "one 2a"},
                                                        {"a/two.xml", "two 2"},
                                                        {"a/one.xml", "one 2"},
                                                        {"b/new.txt", "new 2"},
                                                        {"b/list.txt", "list 2"}};
  for (const auto& [Name, Bytes] : Writes)
    if (!Set.Add(Folders.File(Name), Bytes)) return false;
  return Set.Commit();
}

void PutNewSet(const TSetFolders& Folders) {
  TAtomicDiskFileSet Set;
  PutNewSet(Folders, Set);
}

// Whether files of another user can be made here, where a case Needs them
// (the moved-aside path): only root can; elsewhere the case fails.
bool OthersFilesCanBeMade(bool Needs) {
  if (!Needs || ::geteuid() == 0) return true;
  ADD_FAILURE() << "the files of another user need root";
  return false;
}

// Each earlier file given to another user, whose files the system does not
// link for us (protected_hardlinks), so that they move aside.
void GiveToAnotherUser(const TSetFolders& Folders) {
  for (const auto& [Name, Bytes] : Earlier) {
    ASSERT_EQ(::chown(Folders.File(Name).c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(Folders.File(Name).c_str(), 0644), 0);
  }
}

// A writer in a child process putting the new set in place over the
// earlier one, stopped before its step Step; on the moved-aside path the
// earlier files are another user's.
std::unique_ptr<TStoppedWriter> NewSetStoppedAt(const TSetFolders& Folders, int Step, bool MovedAside) {
  Folders.Put(Earlier);
  if (MovedAside) GiveToAnotherUser(Folders);
  return std::make_unique<TStoppedWriter>(Step, [&] {
    std::optional<testing::ObeyFilePermissions> AsAUser;
    if (MovedAside) AsAUser.emplace();
    PutNewSet(Folders);
  });
}

// What tidies after a dead writer, by the ways that do it.
struct TRecovery {
  const char* What;
  std::function<void(const TSetFolders&)> Run;
};
const TRecovery Recoveries[] = {
    {"a save in the folder of the set's record",
     [](const TSetFolders& F) { WriteDiskFileAtomically(F.File("a/other.txt"), "other"); }},
    {"a save in another folder of the set",
     [](const TSetFolders& F) { WriteDiskFileAtomically(F.File("b/other.txt"), "other"); }},
    {"the program's start", [](const TSetFolders&) { EXPECT_TRUE(RestoreFileSetsOfDeadWriters()); }},
};
const TRecovery& Start = Recoveries[2];

// The next saves of the set's own files and the program's next start:
// afterwards nothing of a dead writer is left, beside the files or in the
// user's list of sets.
void SaveEachFileAgain(const TSetFolders& Folders, const TFiles& Files) {
  for (const auto& [Name, Bytes] : Files) WriteDiskFileAtomically(Folders.File(Name), Bytes);
  for (const char* Name : {"a/one.xml", "a/two.xml", "b/new.txt", "b/list.txt"})
    TidyAfterDeadWriters(Folders.File(Name));
  EXPECT_TRUE(RestoreFileSetsOfDeadWriters()) << SysErrorMessage(errno);
  EXPECT_TRUE(ListedSets().empty());
}

// The process id of a process that has ended (and been reaped).
pid_t EndedProcess() {
  const pid_t Child = ::fork();
  if (Child == 0) ::_exit(0);
  ::waitpid(Child, nullptr, 0);
  return Child;
}

// A mark of this machine's writer Pid, a process that has ended.
std::string MarkOf(pid_t Pid) {
  const std::string Mark = NewWriterMark();
  return std::to_string(Pid) + Mark.substr(Mark.find('-'));
}

// The same mark on another machine.
std::string ElsewhereMark(std::string Mark) {
  char& Machine = Mark[Mark.find('.') + 1];
  Machine = Machine == '0' ? '1' : '0';
  return Mark;
}

// A writer that runs: a child process that has made its mark, and waits.
class TRunningWriter {
 public:
  TRunningWriter() {
    int Pipe[2];
    if (::pipe(Pipe) != 0) return;
    FChild = ::fork();
    if (FChild == 0) {
      const std::string Made = NewWriterMark();
      if (::write(Pipe[1], Made.data(), Made.size()) != static_cast<ssize_t>(Made.size())) ::_exit(1);
      ::close(Pipe[1]);
      for (;;) ::pause();
    }
    ::close(Pipe[1]);
    char Buffer[256];
    ssize_t Got;
    while ((Got = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0) Mark.append(Buffer, static_cast<std::size_t>(Got));
    ::close(Pipe[0]);
  }
  ~TRunningWriter() {
    if (FChild <= 0) return;
    ::kill(FChild, SIGKILL);
    ::waitpid(FChild, nullptr, 0);
  }
  TRunningWriter(const TRunningWriter&) = delete;
  TRunningWriter& operator=(const TRunningWriter&) = delete;

  std::string Mark;

 private:
  pid_t FChild = -1;
};

// The record of a set of the writer of Mark, as its writer writes it: for
// each file its name, the bytes of the earlier file it kept (the writer's;
// none: nothing stood there), and the bytes of the new file.
struct TRecordedFile {
  std::string Name;
  std::optional<std::string> Earlier;
  std::string New;
};
std::string Hex(std::uint64_t Value) {
  char Text[17];
  std::snprintf(Text, sizeof Text, "%016llx", static_cast<unsigned long long>(Value));
  return Text;
}
std::string IdentityText(const std::string& Bytes) {
  return std::to_string(Bytes.size()) + " " + Hex(Checksum64(Bytes));
}
// The name under which the writer of Mark keeps what stood at Name: the
// writer's file with the bytes Kept, or nothing (it tells so).
std::string KeptName(const std::string& Name, const std::string& Mark, const std::optional<std::string>& Kept) {
  return Name + ".~kept-" + Mark + "~" +
         (Kept ? "w-" + std::to_string(Kept->size()) + "-" + Hex(Checksum64(*Kept)) : std::string("none"));
}
// A record's text with its check line, as its writer ends it.
std::string Checked(const std::string& Text) { return Text + "check " + Hex(Checksum64(Text)) + "\nend\n"; }
// Each folder of a set as a record or reference names it: "folder <name>",
// then "on <where its disk is mounted>".
std::string FolderLine(const std::string& Folder) {
  return "folder " + Folder + "\non " + MountFolderOf(Folder) + "\n";
}
std::string RecordText(const std::string& Mark, const std::vector<TRecordedFile>& Files) {
  std::string Text = "vx file set 4\n", Folders;
  for (const TRecordedFile& F : Files) {
    Text += "file " + F.Name + "\ntemporary " + F.Name + ".~" + Mark + "\nkept " + KeptName(F.Name, Mark, F.Earlier) +
            "\nearlier " + (F.Earlier ? "- writer " + IdentityText(*F.Earlier) : "none") +
            "\nnew " + IdentityText(F.New) + "\n";
    if (Folders.find(FolderLine(FolderOfDiskPath(F.Name))) == std::string::npos)
      Folders += FolderLine(FolderOfDiskPath(F.Name));
  }
  return Checked(Text + Folders);
}

// A writer killed before each step of putting the set in place, on the way
// where earlier files get a second name and where they move aside, its
// process reaped or not yet: each way of tidying after it leaves the
// earlier set whole, up to a step, and the new one whole from there on.
// The program's start leaves nothing of the writer once the new set stood
// whole; and nothing is left once the set's files are saved again.
TEST(FileSets, AWriterKilledAtAnyStepLeavesTheEarlierOrTheNewSetWhole) {
  for (const bool MovedAside : {false, true}) {
    if (!OthersFilesCanBeMade(MovedAside)) continue;
    for (const TRecovery& Recovery : Recoveries) {
      SCOPED_TRACE(std::string(MovedAside ? "moved aside, " : "linked, ") + Recovery.What);
      bool NewSeen = false;
      int Step = 1;
      for (;; ++Step) {
        SCOPED_TRACE("killed before step " + std::to_string(Step));
        TSetFolders Folders;
        const auto Writer = NewSetStoppedAt(Folders, Step, MovedAside);
        if (!Writer->Stopped()) {
          EXPECT_EQ(Folders.Files(), New) << "the writer that was not killed";
          break;
        }
        Writer->Kill(Step % 2 == 0);
        Recovery.Run(Folders);
        const TFiles Seen = Folders.Files(false);
        if (Seen == New) NewSeen = true;
        else EXPECT_EQ(Seen, Earlier) << (NewSeen ? "after the new set stood whole" : "");
        if (&Recovery == &Start && Seen == New) {
          EXPECT_EQ(Folders.Files(), New) << "a kept file left";
          EXPECT_TRUE(ListedSets().empty());
        }
        SaveEachFileAgain(Folders, Seen);
        EXPECT_EQ(Folders.Files(), Seen);
      }
      EXPECT_TRUE(NewSeen);
      EXPECT_GT(Step, 12);
    }
  }
}

// Putting a set back, killed at any step, is done again, whole, by the
// next save: after a writer killed at any step before its set was the new
// one.
TEST(FileSets, PuttingASetBackKilledAtAnyStepIsDoneAgainWhole) {
  for (const bool MovedAside : {false, true}) {
    if (!OthersFilesCanBeMade(MovedAside)) continue;
    SCOPED_TRACE(MovedAside ? "moved aside" : "linked");
    bool PutBack = false, Over = false;
    for (int WriterStep = 1; !Over; ++WriterStep) {
      bool Ended = false;
      for (int Step = 1; !Ended && !Over; ++Step) {
        SCOPED_TRACE("the writer killed before its step " + std::to_string(WriterStep) + ", putting back before " +
                     std::to_string(Step));
        TSetFolders Folders;
        const auto Writer = NewSetStoppedAt(Folders, WriterStep, MovedAside);
        ASSERT_TRUE(Writer->Stopped());
        Writer->Kill();
        TStoppedWriter PuttingBack(Step, [&] { RestoreDeadWritersFileSets(Folders.File("b")); });
        Ended = !PuttingBack.Stopped();
        PuttingBack.Kill();
        Recoveries[0].Run(Folders);
        const TFiles Seen = Folders.Files(false);
        // Once its record is gone, the set is the new one.
        Over = Seen == New;
        if (Over) {
          EXPECT_TRUE(Ended && Step == 1) << "nothing to put back";
          EXPECT_TRUE(PutBack) << "sets put back before";
          continue;
        }
        EXPECT_EQ(Seen, Earlier);
        SaveEachFileAgain(Folders, Earlier);
        EXPECT_EQ(Folders.Files(), Earlier);
        PutBack = PutBack || Step > 1;
      }
    }
  }
}

// A file that a user writes at a name of the set after its writer was
// killed at any step, whichever way: moved over the name, written into the
// very file that stands there, or written anew after the name was removed
// (a new file that may get the freed inode again). It stays, whoever
// tidies after the writer, and the other names hold the earlier set whole,
// or the new one once it stood whole; nothing of the writer is left once
// the files are saved again. At a name that held an earlier file (one.xml,
// whose kept file goes) and at one that did not (new.txt).
TEST(FileSets, AFileWrittenAtANameOfTheSetSinceItsWriterDiedStays) {
  using TWrite = std::function<void(const std::string& Path, const std::string& Bytes)>;
  const std::pair<const char*, TWrite> Ways[] = {
      {"moved over the name",
       [](const std::string& Path, const std::string& Bytes) {
         testing::WriteFileBytes(Path + ".edited", Bytes);
         fs::rename(Path + ".edited", Path);
       }},
      {"written in place",
       [](const std::string& Path, const std::string& Bytes) { testing::WriteFileBytes(Path, Bytes); }},
      {"removed and written anew",
       [](const std::string& Path, const std::string& Bytes) {
         fs::remove(Path);
         testing::WriteFileBytes(Path, Bytes);
       }},
  };
  const TFiles Later = {{"a/one.xml", "one, edited later"}, {"b/new.txt", "new, edited later"}};
  TFiles WithEarlier = Earlier, WithNew = New;
  for (const auto& [Name, Bytes] : Later) WithEarlier[Name] = WithNew[Name] = Bytes;
  for (const bool MovedAside : {false, true}) {
    if (!OthersFilesCanBeMade(MovedAside)) continue;
    for (const auto& [Way, Write] : Ways) {
      SCOPED_TRACE(std::string(MovedAside ? "moved aside, " : "linked, ") + Way);
      bool NewSeen = false;
      for (int Step = 1;; ++Step) {
        const TRecovery& Recovery = Recoveries[Step % 3];
        SCOPED_TRACE("killed before step " + std::to_string(Step) + ", " + Recovery.What);
        TSetFolders Folders;
        const auto Writer = NewSetStoppedAt(Folders, Step, MovedAside);
        if (!Writer->Stopped()) break;
        Writer->Kill();
        for (const auto& [Name, Bytes] : Later) Write(Folders.File(Name), Bytes);
        Recovery.Run(Folders);
        const TFiles Seen = Folders.Files(false);
        if (Seen == WithNew) NewSeen = true;
        else EXPECT_EQ(Seen, WithEarlier) << (NewSeen ? "after the new set stood whole" : "");
        SaveEachFileAgain(Folders, Seen);
        EXPECT_EQ(Folders.Files(), Seen);
      }
      EXPECT_TRUE(NewSeen);
    }
  }
}

// What a stick plugged in again shows (FAT and exFAT, FUSE drivers, shares
// without the server's inode numbers): every file of the set's folders
// with a new inode number, here with a new time too, and the same bytes;
// with Owner, every file shown as that user's (mounted by another user).
void AsIfPluggedInAgain(const TSetFolders& Folders, std::optional<uid_t> Owner = std::nullopt) {
  std::vector<fs::path> Files;
  for (const char* Folder : {"a", "b"})
    for (const auto& Entry : fs::directory_iterator(Folders.File(Folder)))
      if (Entry.is_regular_file()) Files.push_back(Entry.path());
  for (const fs::path& File : Files) {
    struct stat St;
    ASSERT_EQ(::stat(File.c_str(), &St), 0) << File;
    const fs::path Copy = File.string() + "-copy";
    fs::copy_file(File, Copy);
    const struct timespec Times[2] = {{0, UTIME_OMIT}, {946684800, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Copy.c_str(), Times, 0), 0) << Copy;
    ASSERT_EQ(::chown(Copy.c_str(), Owner.value_or(St.st_uid), Owner.value_or(St.st_gid)), 0) << Copy;
    fs::rename(Copy, File);
  }
}

// A set whose writer was killed at any step, its files then seen with new
// inode numbers and times (a stick plugged in again), also all shown as
// another user's (plugged in by another user): the set's own files are
// known by their bytes, and each way of tidying after it leaves the
// earlier set whole, or the new one, with nothing of the writer left once
// the files are saved again.
TEST(FileSets, ASetIsKnownByItsBytesWhenItsFilesGetNewInodeNumbers) {
  for (const char* Way : {"linked", "moved aside", "plugged in by another user"}) {
    const bool MovedAside = Way == std::string("moved aside"),
               OtherOwner = Way == std::string("plugged in by another user");
    if (!OthersFilesCanBeMade(MovedAside || OtherOwner)) continue;
    bool NewSeen = false;
    for (int Step = 1;; ++Step) {
      const TRecovery& Recovery = Recoveries[Step % 3];
      SCOPED_TRACE(std::string(Way) + ", killed before step " + std::to_string(Step) + ", " + Recovery.What);
      TSetFolders Folders;
      const auto Writer = NewSetStoppedAt(Folders, Step, MovedAside);
      if (!Writer->Stopped()) break;
      Writer->Kill();
      AsIfPluggedInAgain(Folders, OtherOwner ? std::optional<uid_t>(65534) : std::nullopt);
      Recovery.Run(Folders);
      const TFiles Seen = Folders.Files(false);
      if (Seen == New) NewSeen = true;
      else EXPECT_EQ(Seen, Earlier) << (NewSeen ? "after the new set stood whole" : "");
      SaveEachFileAgain(Folders, Seen);
      EXPECT_EQ(Folders.Files(), Seen);
    }
    EXPECT_TRUE(NewSeen);
  }
}

// A set whose kept earlier file of one name is gone, or was replaced by
// anything else (whatever stands at the kept name), while the set's own
// file stands at that name, cannot go back whole: it is left whole as the
// writer left it, whichever way would put it back, and through later saves
// in its folders and later starts of the program: its record stays, the
// name keeps the set's own file, the kept name what stands there (the very
// same object), and the other names what they hold. It is told once, with
// its files and what stands at and beside each now, and the log names it.
TEST(FileSets, ASetWhoseEarlierFileIsGoneOrChangedIsLeftWholeAndTold) {
  struct TCase {
    const char* What;
    std::function<void(const std::string& Kept, const TSetFolders& Folders)> Put;
    bool NeedsRoot;
  };
  const TCase Cases[] = {
      {"nothing: the earlier file removed", [](const std::string&, const TSetFolders&) {}, false},
      {"a symbolic link to a copy of the earlier file",
       [](const std::string& Kept, const TSetFolders& Folders) {
         testing::WriteFileBytes(Folders.File("copy"), "one 1");
         fs::create_symlink(Folders.File("copy"), Kept);
       },
       false},
      {"a FIFO", [](const std::string& Kept, const TSetFolders&) { ASSERT_EQ(::mkfifo(Kept.c_str(), 0644), 0); },
       false},
      {"a file with other bytes",
       [](const std::string& Kept, const TSetFolders&) { testing::WriteFileBytes(Kept, "one 1, edited"); }, false},
      {"another user's copy of the earlier file",
       [](const std::string& Kept, const TSetFolders&) {
         testing::WriteFileBytes(Kept, "one 1");
         ASSERT_EQ(::chown(Kept.c_str(), 65534, 65534), 0);
       },
       true},
  };
  for (const TCase& Case : Cases) {
    if (Case.NeedsRoot && ::geteuid() != 0) {
      ADD_FAILURE() << "a file of another user needs root";
      continue;
    }
    for (const TRecovery& PutBack : Recoveries) {
      SCOPED_TRACE(std::string(Case.What) + ", put back by " + PutBack.What);
      // Killed once one.xml holds the set's first file of that name.
      std::unique_ptr<TSetFolders> Made;
      for (int Step = 1; !Made || Made->Files(false).at("a/one.xml") == "one 1"; ++Step) {
        Made.reset();
        Made = std::make_unique<TSetFolders>();
        const auto Writer = NewSetStoppedAt(*Made, Step, false);
        ASSERT_TRUE(Writer->Stopped());
        Writer->Kill();
      }
      const TSetFolders& Folders = *Made;
      std::string Kept;
      for (const auto& Entry : fs::directory_iterator(Folders.File("a")))
        if (Entry.path().filename().string().starts_with("one.xml.~kept-")) Kept = Entry.path();
      ASSERT_FALSE(Kept.empty());
      ASSERT_EQ(testing::ReadFileBytes(Kept), "one 1");
      fs::remove(Kept);
      Case.Put(Kept, Folders);
      struct stat Put {};
      const bool Stands = ::lstat(Kept.c_str(), &Put) == 0;
      const std::string Record = RecordIn(Folders.File("a"));
      const TFiles Left = Folders.Files(false);
      TToldSets Told;
      ::testing::internal::CaptureStderr();
      for (const TRecovery* Step : {&PutBack, &Recoveries[0], &Recoveries[1]}) {
        if (Step == &Start) EXPECT_FALSE(RestoreFileSetsOfDeadWriters());
        else Step->Run(Folders);
        EXPECT_FALSE(RestoreFileSetsOfDeadWriters());
        EXPECT_EQ(Folders.Files(false), Left);
        EXPECT_EQ(RecordIn(Folders.File("a")), Record);
        struct stat One {}, Now {};
        EXPECT_TRUE(::lstat(Folders.File("a/one.xml").c_str(), &One) == 0 && S_ISREG(One.st_mode) &&
                    One.st_uid == ::geteuid());
        EXPECT_EQ(::lstat(Kept.c_str(), &Now) == 0, Stands);
        if (Stands) {
          EXPECT_EQ(Now.st_ino, Put.st_ino) << "replaced";
        }
      }
      const std::string Log = ::testing::internal::GetCapturedStderr();
      EXPECT_NE(Log.find(Record), std::string::npos) << Log;
      ASSERT_EQ(Told.Told.size(), 1u);
      EXPECT_EQ(Told.Told[0].Why, TSetLeft::EarlierLost);
      EXPECT_EQ(Told.Told[0].Record, Record);
      // Which file is the set's new one, and which earlier file is missing
      // or changed; the others hold their earlier files, or nothing.
      const std::vector<TSetLeftFile> Files = {
          Stands ? TSetLeftFile{Folders.File("a/one.xml"), Kept, TSetLeftFile::EarlierChanged}
                 : TSetLeftFile{Folders.File("a/one.xml"), "", TSetLeftFile::EarlierMissing},
          {Folders.File("a/two.xml"), "", TSetLeftFile::EarlierAtName},
          {Folders.File("b/new.txt"), ""},
          {Folders.File("b/list.txt"), "", TSetLeftFile::EarlierAtName}};
      EXPECT_EQ(Told.Told[0].Files, Files);
    }
  }
}

// A writer that runs (stopped at any step) keeps its set as it is: no save
// in its folders and no start of the program puts it back or removes
// anything of it, also while its main thread has ended and another thread
// of it writes (its process shows as a zombie). Once it has ended, the
// next save does. The same holds for a set that this very process is
// putting in place.
TEST(FileSets, TheSetOfAWriterThatRunsIsNotTouched) {
  {
    SCOPED_TRACE("in this process");
    TSetFolders Folders;
    Folders.Put(Earlier);
    bool Saving = false;
    int Steps = 0;
    SetFileSetStepHook([&] {
      if (Saving) return;
      Saving = true;
      ++Steps;
      for (const TRecovery& Recovery : Recoveries) Recovery.Run(Folders);
      Saving = false;
    });
    PutNewSet(Folders);
    SetFileSetStepHook({});
    EXPECT_GT(Steps, 12);
    EXPECT_EQ(Folders.Files(), New);
  }
  for (const bool MainThreadEnds : {false, true}) {
    for (int Step = 1;; ++Step) {
      SCOPED_TRACE(std::string(MainThreadEnds ? "its main thread ended, " : "") + "stopped before step " +
                   std::to_string(Step));
      TSetFolders Folders;
      Folders.Put(Earlier);
      TStoppedWriter Writer(Step, [&] { PutNewSet(Folders); }, MainThreadEnds);
      if (!Writer.Stopped()) break;
      const TFiles Stopped = Folders.Files();
      for (const TRecovery& Recovery : Recoveries) Recovery.Run(Folders);
      EXPECT_EQ(Folders.Files(), Stopped);
      Writer.Kill();
      Recoveries[0].Run(Folders);
      const TFiles Seen = Folders.Files(false);
      EXPECT_TRUE(Seen == Earlier || Seen == New);
    }
  }
}

// A save of the same names in a process of its own, started now: it runs
// until it begins to wait for another writer of those names (Waits then
// says so) or ends.
class TSaverOfTheSameNames {
 public:
  explicit TSaverOfTheSameNames(const std::function<bool()>& Save) {
    int Pipe[2];
    if (::pipe2(Pipe, O_CLOEXEC) != 0) return;
    FChild = ::fork();
    if (FChild == 0) {
      ::close(Pipe[0]);
      SetFileSetWaitHook([Told = Pipe[1]] {
        const char Waits = 'w';
        if (::write(Told, &Waits, 1) != 1) ::_exit(3);
      });
      ::_exit(Save() ? 0 : 1);
    }
    ::close(Pipe[1]);
    FTold = Pipe[0];
  }
  ~TSaverOfTheSameNames() {
    if (FChild > 0) ::waitpid(FChild, nullptr, 0);
    if (FTold >= 0) ::close(FTold);
  }
  TSaverOfTheSameNames(const TSaverOfTheSameNames&) = delete;
  TSaverOfTheSameNames& operator=(const TSaverOfTheSameNames&) = delete;

  bool Waits() {
    char Told;
    return ::read(FTold, &Told, 1) == 1;
  }
  // Whether the save was made; waits for its end.
  bool Saved() {
    int Status = -1;
    if (FChild <= 0 || ::waitpid(FChild, &Status, 0) != FChild) return false;
    FChild = -1;
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
  }

 private:
  pid_t FChild = -1;
  int FTold = -1;
};

// Two writers of the same names: A puts its set in place, stopped at any
// step, and B saves the same names meanwhile (the same bytes for two of
// them, as the same data exported twice give); then A is killed, or goes
// on to its end. B waits while A's set goes in place, and the save that
// finished last stands whole, whatever bytes it holds: after A's kill,
// B's set; where B saves a single file, A's other files, whole, beside it
// (the earlier ones where A died before its set was whole). Where A goes
// on, one set or the other stands whole. Nothing is told, and nothing of
// either writer is left once the names are saved again. B saves in this
// process (whose mark sorts before A's: A waits for it) and in a process
// started after A's (whose mark sorts after A's: it takes its record away
// while it waits).
TEST(FileSets, OfTwoWritersOfTheSameNamesTheOneThatFinishedLastStandsWhole) {
  const TFiles Before = {{"a/one.imp", "one 1"}, {"a/two.imp", "two 1"}, {"b/list.txt", "list 1"}},
               ByA = {{"a/one.imp", "one 2"}, {"a/two.imp", "two 2"}, {"b/list.txt", "A's list"}},
               ByB = {{"a/one.imp", "one 2"}, {"a/two.imp", "two 2"}, {"b/list.txt", "B's list"}};
  auto SaveSet = [](const TSetFolders& Folders, const TFiles& Files) {
    TAtomicDiskFileSet Set;
    for (const auto& [Name, Bytes] : Files)
      if (!Set.Add(Folders.File(Name), Bytes)) return false;
    return Set.Commit();
  };
  const struct {
    const char* What;
    bool Single, InThisProcess;
  } Savers[] = {{"a set saved in this process", false, true},
                {"a set saved in a later process", false, false},
                {"a single file saved in this process", true, true}};
  for (const auto& Saver : Savers) {
    for (const bool Killed : {true, false}) {
      int Waited = 0;
      for (int Step = 1;; ++Step) {
        SCOPED_TRACE(std::string(Saver.What) + ", A stopped before step " + std::to_string(Step) +
                     (Killed ? ", then killed" : ", then going on"));
        TSetFolders Folders;
        Folders.Put(Before);
        TStoppedWriter A(Step, [&] { SaveSet(Folders, ByA); });
        if (!A.Stopped()) break;
        auto Save = [&] {
          return Saver.Single ? (WriteDiskFileAtomically(Folders.File("b/list.txt"), "B's list"), true)
                              : SaveSet(Folders, ByB);
        };
        auto LetAEnd = [&] { Killed ? A.Kill() : A.Go(); };
        const bool AStands = !RecordIn(Folders.File("a")).empty(),
                   ADone = !AStands && Folders.Files(false).at("b/list.txt") == ByA.at("b/list.txt");
        TToldSets Told;
        bool Saved = false, Waits = false;
        if (Saver.InThisProcess) {
          const auto Hook = SetFileSetWaitHook([&] {
            if (!Waits) LetAEnd();
            Waits = true;
          });
          // The program is told of the wait as it begins and as it ends.
          std::vector<bool> Notices;
          const auto Notice = SetFileSetWaitNotice([&](bool Waiting) { Notices.push_back(Waiting); });
          Saved = Save();
          SetFileSetWaitNotice(Notice);
          SetFileSetWaitHook(Hook);
          EXPECT_EQ(Notices.empty(), !Waits);
          for (std::size_t I = 0; I < Notices.size(); ++I) EXPECT_EQ(Notices[I], I % 2 == 0);
          EXPECT_EQ(Notices.size() % 2, 0u);
        } else {
          TSaverOfTheSameNames B(Save);
          Waits = B.Waits();
          LetAEnd();
          Saved = B.Saved();
        }
        LetAEnd();
        A.Join();
        Waited += Waits;
        EXPECT_TRUE(Saved);
        if (!Saver.Single) {
          EXPECT_EQ(Waits, AStands);
        }
        // A killed: B finished last. A going on: either may have.
        std::vector<TFiles> Whole;
        if (Saver.Single) {
          for (const TFiles& ASet : {ByA, Before}) {
            if (&ASet == &Before && (!Killed || ADone)) continue;
            TFiles Set = ASet;
            Set["b/list.txt"] = "B's list";
            Whole.push_back(Set);
          }
          if (!Killed) Whole.push_back(ByA);
        } else {
          Whole.push_back(ByB);
          if (!Killed) Whole.push_back(ByA);
        }
        auto Users = [&](bool Marked) {
          TFiles Seen = Folders.Files(Marked);
          Seen.erase("a/other.txt");
          Seen.erase("b/other.txt");
          return Seen;
        };
        // A single file's save that did not see A (its record in another
        // folder, its reference there not yet written) leaves A's set to
        // the next tidying.
        if (!Saver.Single || Waits) {
          EXPECT_NE(std::find(Whole.begin(), Whole.end(), Users(false)), Whole.end());
        }
        for (const TRecovery& Recovery : Recoveries) Recovery.Run(Folders);
        const TFiles Seen = Users(false);
        EXPECT_NE(std::find(Whole.begin(), Whole.end(), Seen), Whole.end());
        SaveEachFileAgain(Folders, Seen);
        EXPECT_EQ(Users(true), Seen);
        EXPECT_TRUE(Told.Told.empty());
      }
      EXPECT_GT(Waited, 3);
    }
  }
}

// A writer is the process that made its mark: a process that has come to
// have its id since (started later, or in another boot) is not, and what
// the writer left (a set's record, a kept file, a temporary) goes as that
// of any writer that has ended. A mark that does not tell the start (an
// older version's) is judged by the process id alone.
TEST(FileSets, AProcessThatHasTheWritersIdSinceIsNotTheWriter) {
  TRunningWriter Running;
  const std::string& Mark = Running.Mark;
  const std::size_t Start = Mark.rfind('-') + 1, Boot = Mark.rfind('.') + 1;
  ASSERT_NE(Boot, 0u) << Mark;
  std::string StartedLater = Mark.substr(0, Start) + std::to_string(std::stoull(Mark.substr(Start)) + 1),
              OtherBoot = Mark;
  OtherBoot[Boot] = OtherBoot[Boot] == '0' ? '1' : '0';
  const struct {
    const char* What;
    std::string Mark;
    bool Stays;
  } Cases[] = {
      {"the writer", Mark, true},
      {"a process started later", StartedLater, false},
      {"a process of another boot", OtherBoot, false},
      {"an older version's mark", Mark.substr(0, Boot - 1), true},
  };
  TSetFolders Folders;
  std::vector<std::vector<std::string>> Left;
  for (std::size_t i = 0; i < std::size(Cases); ++i) {
    const std::string Saved = Folders.File("a/saved" + std::to_string(i) + ".xml"),
                      Made = Folders.File("a/made" + std::to_string(i) + ".xml");
    Folders.Put({{"a/saved" + std::to_string(i) + ".xml", "saved"}, {"a/made" + std::to_string(i) + ".xml", "made"}});
    Left.push_back({Saved + ".~" + Cases[i].Mark, KeptName(Saved, Cases[i].Mark, "kept"),
                    Folders.File("a/.~set-" + Cases[i].Mark), Made});
    testing::WriteFileBytes(Left[i][0], "half");
    testing::WriteFileBytes(Left[i][1], "kept");
    testing::WriteFileBytes(Left[i][2], RecordText(Cases[i].Mark, {{Made, {}, "made"}}));
  }
  for (std::size_t i = 0; i < std::size(Cases); ++i)
    WriteDiskFileAtomically(Folders.File("a/saved" + std::to_string(i) + ".xml"), "saved");
  for (std::size_t i = 0; i < std::size(Cases); ++i)
    for (const std::string& Name : Left[i])
      EXPECT_EQ(fs::exists(Name), Cases[i].Stays) << Cases[i].What << ": " << Name;
}

// A file saved whole by another program (a new file renamed over the
// name), as Owner where given.
void SaveAsAnotherProgram(const std::string& Path, const std::string& Bytes, std::optional<uid_t> Owner = {}) {
  testing::WriteFileBytes(Path + ".saving", Bytes);
  if (Owner) {
    ASSERT_EQ(::chown((Path + ".saving").c_str(), *Owner, *Owner), 0);
  }
  fs::rename(Path + ".saving", Path);
}

// The ways a user's program saves a file: renamed over its name, written
// in place (the same inode number), deleted and made anew (ext4 hands the
// freed inode number out again at once). Each writes as many bytes as the
// name holds, so that only the bytes tell the save from what stood there.
enum class TSaveWay { Renamed, InPlace, DeletedAndMade };
const std::pair<TSaveWay, const char*> SaveWays[] = {{TSaveWay::Renamed, "renamed over it"},
                                                     {TSaveWay::InPlace, "written in place"},
                                                     {TSaveWay::DeletedAndMade, "deleted and made anew"}};

// A user's save at Path the Way given; the bytes it saved.
std::string SaveTheUsersWay(const std::string& Path, TSaveWay Way) {
  struct stat St;
  const std::string Bytes(::stat(Path.c_str(), &St) == 0 ? static_cast<std::size_t>(St.st_size) : 6, 'U');
  if (Way == TSaveWay::Renamed) {
    SaveAsAnotherProgram(Path, Bytes);
    return Bytes;
  }
  if (Way == TSaveWay::DeletedAndMade) ::unlink(Path.c_str());
  const int Handle = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  EXPECT_GE(Handle, 0) << Path;
  // As many bytes as the name holds: nothing to cut (the FAT driver cuts
  // no file).
  EXPECT_EQ(::pwrite(Handle, Bytes.data(), Bytes.size(), 0), static_cast<ssize_t>(Bytes.size()));
  ::close(Handle);
  return Bytes;
}

// A user's save at a name of a set while the set is put back, at any step
// of the putting back, after its writer was killed at any step, made in
// each way a program saves: it stays, whichever name is being put back
// then, and nothing of the writer is left once the files are saved again.
// Here the user saves every name of the set at once, so that the name the
// next step acts on is among them.
TEST(FileSets, AUsersSaveAtAnyStepOfAPuttingBackStays) {
  const char* const SetsNames[] = {"a/one.xml", "a/two.xml", "b/new.txt", "b/list.txt"};
  for (const auto& [Way, WayName] : SaveWays) {
    for (const bool MovedAside : {false, true}) {
      if (!OthersFilesCanBeMade(MovedAside)) continue;
      int Saves = 0;
      bool Stopped = true;
      for (int WriterStep = 1; Stopped; ++WriterStep) {
        for (int Step = 1;; ++Step) {
          SCOPED_TRACE(std::string(WayName) + ", " + (MovedAside ? "moved aside" : "linked") +
                       ", the writer killed before step " + std::to_string(WriterStep) +
                       ", the user's save before the putting back's step " + std::to_string(Step));
          TSetFolders Folders;
          const auto Writer = NewSetStoppedAt(Folders, WriterStep, MovedAside);
          Stopped = Writer->Stopped();
          if (!Stopped) break;
          Writer->Kill();
          int Count = 0;
          TFiles Expected = Earlier;
          bool SavedNow = false;
          SetFileSetStepHook([&] {
            if (++Count != Step) return;
            for (const char* Name : SetsNames) Expected[Name] = SaveTheUsersWay(Folders.File(Name), Way);
            SavedNow = true;
          });
          RestoreDeadWritersFileSets(Folders.File("b"));
          SetFileSetStepHook({});
          if (!SavedNow) break;
          ++Saves;
          EXPECT_EQ(Folders.Files(false), Expected);
          SaveEachFileAgain(Folders, Expected);
          EXPECT_EQ(Folders.Files(), Expected);
        }
      }
      EXPECT_GT(Saves, 20);
    }
  }
}

// Another program's save of an earlier file of the set (as its owner), at
// any step of the set's writer, which is killed at the next step or goes
// on to its end: whoever tidies after it, that program's bytes are never
// hidden at a kept name. The names hold the earlier set or the new one
// whole, besides that program's file wherever it came after the set's file
// took the name (a later save stays) or was kept as the earlier file; a
// save that the set's own file replaced is gone with it, as any save that
// a later one replaces.
TEST(FileSets, AnEarlierFileChangedAtAnyStepOfItsWriterIsNeverHidden) {
  for (const bool MovedAside : {false, true}) {
    if (!OthersFilesCanBeMade(MovedAside)) continue;
    for (int Step = 1;; ++Step) {
      const TRecovery& Recovery = Recoveries[Step % 3];
      SCOPED_TRACE(std::string(MovedAside ? "moved aside" : "linked") + ", changed before step " +
                   std::to_string(Step) + ", " + Recovery.What);
      TSetFolders Folders;
      Folders.Put(Earlier);
      if (MovedAside) GiveToAnotherUser(Folders);
      const std::string One = Folders.File("a/one.xml");
      const std::optional<uid_t> Owner = MovedAside ? std::optional<uid_t>(65534) : std::nullopt;
      testing::TStoppedWriter Writer(Step + 1, [&] {
        int Count = 0;
        const std::function<void()> Stopper = SetFileSetStepHook({});
        SetFileSetStepHook([&] {
          if (++Count == Step) SaveAsAnotherProgram(One, "one, changed", Owner);
          Stopper();
        });
        std::optional<testing::ObeyFilePermissions> AsAUser;
        if (MovedAside) AsAUser.emplace();
        PutNewSet(Folders);
      });
      const bool Killed = Writer.Stopped();
      if (Killed) Writer.Kill();
      Recovery.Run(Folders);
      const TFiles Seen = Folders.Files(false);
      TFiles Changed = Earlier, NewChanged = New;
      Changed["a/one.xml"] = NewChanged["a/one.xml"] = "one, changed";
      EXPECT_TRUE(Seen == Earlier || Seen == Changed || Seen == New || Seen == NewChanged)
          << ::testing::PrintToString(Seen);
      SaveEachFileAgain(Folders, Seen);
      EXPECT_EQ(Folders.Files(), Seen) << "nothing hidden";
      if (!Killed) break;
    }
  }
}

// An earlier file that another program keeps changing, at every look the
// set takes at it before keeping it: the save fails, saying so
// (ERROR_FILE_KEEPS_CHANGING), and every earlier file stands at its name,
// that one as the other program last wrote it, with nothing of the set
// beside them.
TEST(FileSets, AnEarlierFileThatAnotherProgramKeepsChangingFailsTheSave) {
  TSetFolders Folders;
  Folders.Put(Earlier);
  std::string Changed = "one 1";
  SetFileSetStepHook([&] { testing::WriteFileBytes(Folders.File("a/one.xml"), Changed += "+"); });
  TAtomicDiskFileSet Set;
  EXPECT_FALSE(PutNewSet(Folders, Set));
  EXPECT_EQ(errno, ERROR_FILE_KEEPS_CHANGING) << SysErrorMessage(errno);
  SetFileSetStepHook({});
  TFiles Expected = Earlier;
  Expected["a/one.xml"] = Changed;
  EXPECT_EQ(Folders.Files(), Expected);
  EXPECT_TRUE(ListedSets().empty());
}

// Every name the file system takes can be saved over an earlier file, in
// ASCII and in Hungarian (two bytes a letter), up to 255 bytes: put in
// place whole, and with the writer killed at any step, after which a short
// save in the folder and the program's start go on, and leave the earlier
// set or the new one whole. Nothing the set puts beside a long name is
// kept longer than TellingNameLimit; nothing of the writer is left once the
// files are saved again. A name the file system does not take fails
// before anything is written.
TEST(FileSets, EveryNameTheFileSystemTakesCanBeSavedOverAnEarlierFile) {
  std::vector<std::string> Names;
  for (const std::size_t Length : {150u, 195u, 200u, 223u, 254u, 255u}) {
    Names.push_back(std::string(Length, 'n'));
    std::string Hungarian;
    while (Hungarian.size() + 2 <= Length) Hungarian += "\xc3\xa1";  // á
    Names.push_back(Hungarian + std::string(Length - Hungarian.size(), 'x'));
  }
  for (const std::string& Name : Names) {
    const TFiles Before = {{"a/" + Name, "long 1"}, {"a/list.txt", "list 1"}},
                 After = {{"a/" + Name, "long 2"}, {"a/list.txt", "list 2"}};
    for (int Step = 0;; ++Step) {
      SCOPED_TRACE(std::to_string(Name.size()) + " bytes, " + Name.substr(0, 2) +
                   (Step ? ", killed before step " + std::to_string(Step) : ", not killed"));
      TSetFolders Folders;
      Folders.Put(Before);
      auto Save = [&] {
        TAtomicDiskFileSet Set;
        for (const auto& [File, Bytes] : After)
          if (!Set.Add(Folders.File(File), Bytes)) return false;
        return Set.Commit();
      };
      if (Step == 0) {
        EXPECT_TRUE(Save()) << SysErrorMessage(errno);
        EXPECT_EQ(Folders.Files(), After);
        continue;
      }
      testing::TStoppedWriter Writer(Step, [&] { Save(); });
      if (!Writer.Stopped()) break;
      for (const auto& Entry : fs::directory_iterator(Folders.File("a"))) {
        const std::string Left = Entry.path().filename();
        if (Left.find(".~kept-") != std::string::npos) {
          EXPECT_LE(Left.size(), TellingNameLimit) << Left;
        }
      }
      Writer.Kill();
      EXPECT_NO_THROW(WriteDiskFileAtomically(Folders.File("a/other.txt"), "other"));
      EXPECT_TRUE(RestoreFileSetsOfDeadWriters()) << SysErrorMessage(errno);
      fs::remove(Folders.File("a/other.txt"));
      const TFiles Seen = Folders.Files(false);
      EXPECT_TRUE(Seen == Before || Seen == After) << ::testing::PrintToString(Seen);
      SaveEachFileAgain(Folders, Seen);
      EXPECT_EQ(Folders.Files(), Seen);
    }
  }
  // A name the file system does not take says so before anything is written.
  TSetFolders Folders;
  Folders.Put({{"a/list.txt", "list 1"}});
  {
    TAtomicDiskFileSet Set;
    EXPECT_TRUE(Set.Add(Folders.File("a/list.txt"), "list 2"));
    EXPECT_FALSE(Set.Add(Folders.File("a/" + std::string(256, 'n')), "x"));
    EXPECT_EQ(errno, ENAMETOOLONG);
  }
  EXPECT_EQ(Folders.Files(), (TFiles{{"a/list.txt", "list 1"}}));
}

// Files put in place together, in this process: when one cannot take its
// name (a folder stands where the list goes), every one before it has its
// earlier file back, the very same file (one put twice too), one that was
// new goes, and nothing else is left. When all go in place, nothing but
// them is left.
TEST(FileSets, WhenOneFileCannotTakeItsNameTheEarlierOnesAreBack) {
  for (const bool Fails : {true, false}) {
    SCOPED_TRACE(Fails ? "a folder where the list goes" : "all in place");
    TSetFolders Folders;
    Folders.Put(Earlier);
    if (Fails) {
      fs::remove(Folders.File("b/list.txt"));
      fs::create_directory(Folders.File("b/list.txt"));
    }
    struct stat Before;
    ASSERT_EQ(::stat(Folders.File("a/one.xml").c_str(), &Before), 0);
    const TFiles Files = Folders.Files();
    TAtomicDiskFileSet Set;
    EXPECT_EQ(PutNewSet(Folders, Set), !Fails);
    if (Fails) {
      EXPECT_EQ(errno, EISDIR);
      EXPECT_EQ(Set.FailedFile(), 4u);
      EXPECT_EQ(Set.PutBackError(), 0);
      EXPECT_EQ(Folders.Files(), Files);
      struct stat After;
      ASSERT_EQ(::stat(Folders.File("a/one.xml").c_str(), &After), 0);
      EXPECT_EQ(After.st_ino, Before.st_ino);
    } else {
      EXPECT_EQ(Folders.Files(), New);
    }
    EXPECT_TRUE(ListedSets().empty());
  }
}

// A set that cannot be put back now (here a folder of it is made read-only
// just before its last file fails to take its name) stays recorded as it
// stands: a save in one of its folders goes on all the same, and the set is
// told once, with its folder and files, however many saves find it; once
// it can be, the next save, in this very process too, puts it back whole.
TEST(FileSets, ASetThatCannotBePutBackNowIsToldAndStopsNoSave) {
  TSetFolders Folders;
  Folders.Put(Earlier);
  fs::remove(Folders.File("b/list.txt"));
  fs::create_directory(Folders.File("b/list.txt"));
  const TFiles Files = Folders.Files(false);
  const std::string A = Folders.File("a");
  TToldSets Sets;
  {
    testing::ObeyFilePermissions AsAUser;
    TAtomicDiskFileSet Set;
    // Before the list's step: record, two references, and two steps for
    // each of the four files before it.
    int Steps = 0;
    SetFileSetStepHook([&] {
      if (++Steps == 12) {
        ASSERT_EQ(::chmod(A.c_str(), 0555), 0);
      }
    });
    EXPECT_FALSE(PutNewSet(Folders, Set));
    EXPECT_EQ(errno, EISDIR);
    SetFileSetStepHook({});
    EXPECT_EQ(Set.FailedFile(), 4u);
    EXPECT_EQ(Set.PutBackError(), EACCES) << SysErrorMessage(Set.PutBackError());
    const TFiles Left = Folders.Files(false);
    EXPECT_NE(Left, Files);
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(WriteDiskFileAtomically(Folders.File("b/other.txt"), "other, saved"));
    EXPECT_NO_THROW(WriteDiskFileAtomically(Folders.File("b/other.txt"), "other"));
    const std::string Log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Folders.Files(false), Left);
    ASSERT_EQ(Sets.Told.size(), 1u);
    EXPECT_EQ(FolderOfDiskPath(Sets.Told[0].Record), A);
    EXPECT_EQ(Sets.Told[0].Why, TSetLeft::Failed);
    EXPECT_EQ(Sets.Told[0].Error, EACCES);
    EXPECT_EQ(NamesOf(Sets.Told[0].Files),
              (std::vector<std::string>{Folders.File("a/one.xml"), Folders.File("a/two.xml"), Folders.File("b/new.txt"),
                                        Folders.File("b/list.txt")}));
    EXPECT_NE(Log.find(Sets.Told[0].Record), std::string::npos) << Log;
  }
  ASSERT_EQ(::chmod(A.c_str(), 0755), 0);
  WriteDiskFileAtomically(Folders.File("b/other.txt"), "other");
  EXPECT_EQ(Folders.Files(false), Files);
  TFiles Saved = Earlier;
  Saved.erase("b/list.txt");
  SaveEachFileAgain(Folders, Saved);
  EXPECT_EQ(Folders.Files(), Files);
  EXPECT_EQ(Sets.Told.size(), 1u);
}

// A folder where a disk is mounted, as a share or a stick: here another
// folder (Disk) mounted there a second time, so that its files outlive an
// unmount. Unplugged, the empty folder beneath stands at Folder's name.
class TDiskFolder {
 public:
  TDiskFolder(std::string Folder, std::string Disk) : FFolder(std::move(Folder)), FDisk(std::move(Disk)) {
    fs::create_directories(FDisk);
  }
  ~TDiskFolder() { Unplug(); }
  TDiskFolder(const TDiskFolder&) = delete;
  TDiskFolder& operator=(const TDiskFolder&) = delete;

  bool Plug() { return FPlugged = ::mount(FDisk.c_str(), FFolder.c_str(), nullptr, MS_BIND, nullptr) == 0; }
  bool Unplug() { return !FPlugged || !(FPlugged = ::umount2(FFolder.c_str(), MNT_DETACH) != 0); }

 private:
  std::string FFolder, FDisk;
  bool FPlugged = false;
};

// A set whose writer was killed at any step while a folder of it is away
// (the record's folder, or the other): its name missing (a stick's folder
// gone with it), or an empty folder standing there (a share not mounted).
// Neither a save in the folder that is there nor the program's start
// changes what the user sees of it, and the start keeps it listed. Once the
// folder is back, the start leaves the earlier set whole or the new one
// whole.
TEST(FileSets, ASetWithAFolderAwayWaitsForIt) {
  for (const bool Unmounted : {false, true}) {
    if (Unmounted && ::geteuid() != 0) GTEST_SKIP() << "mounting a disk needs root";
    for (const std::string Away : {"a", "b"}) {
      const std::string There = Away == "a" ? "b" : "a";
      for (int Step = 1;; ++Step) {
        SCOPED_TRACE("folder " + Away + (Unmounted ? " unmounted" : " gone") + ", the writer killed before step " +
                     std::to_string(Step));
        TSetFolders Folders;
        const fs::path Plugged = Folders.File(Away), Unplugged = Folders.File("away");
        TDiskFolder Disk(Plugged, Folders.File("disk"));
        if (Unmounted) {
          ASSERT_TRUE(Disk.Plug()) << SysErrorMessage(errno);
        }
        const auto Writer = NewSetStoppedAt(Folders, Step, false);
        if (!Writer->Stopped()) break;
        Writer->Kill();
        if (Unmounted) {
          ASSERT_TRUE(Disk.Unplug()) << SysErrorMessage(errno);
        } else {
          fs::rename(Plugged, Unplugged);
        }
        const TFiles Left = Folders.Files(false);
        const std::vector<std::string> Listed = ListedSets();
        WriteDiskFileAtomically(Folders.File(There + "/other.txt"), "other");
        EXPECT_TRUE(RestoreFileSetsOfDeadWriters()) << SysErrorMessage(errno);
        EXPECT_EQ(Folders.Files(false), Left);
        EXPECT_EQ(ListedSets(), Listed);
        if (Unmounted) {
          ASSERT_TRUE(Disk.Plug()) << SysErrorMessage(errno);
        } else {
          fs::rename(Unplugged, Plugged);
        }
        EXPECT_TRUE(RestoreFileSetsOfDeadWriters()) << SysErrorMessage(errno);
        const TFiles Seen = Folders.Files(false);
        EXPECT_TRUE(Seen == Earlier || Seen == New) << ::testing::PrintToString(Seen);
      }
    }
  }
}

// A program of the system, by its name: in PATH, or in the system's sbin
// folders (where mkfs.fat lies); empty when none is there.
std::string SystemProgram(const std::string& Name) {
  std::string Folders = std::getenv("PATH") ? std::getenv("PATH") : "";
  Folders += ":/usr/sbin:/sbin";
  for (std::size_t Start = 0; Start <= Folders.size();) {
    const std::size_t End = std::min(Folders.find(':', Start), Folders.size());
    const std::string Path = Folders.substr(Start, End - Start) + "/" + Name;
    if (End > Start && ::access(Path.c_str(), X_OK) == 0) return Path;
    Start = End + 1;
  }
  return {};
}

// Starts a program with its output discarded; its process id, -1 when it
// cannot be started.
pid_t StartProgram(const std::vector<std::string>& Args) {
  std::vector<char*> Argv;
  for (const std::string& Arg : Args) Argv.push_back(const_cast<char*>(Arg.c_str()));
  Argv.push_back(nullptr);
  const pid_t Child = ::fork();
  if (Child == 0) {
    const int Null = ::open("/dev/null", O_RDWR);
    ::dup2(Null, 0);
    ::dup2(Null, 1);
    ::dup2(Null, 2);
    ::execv(Argv[0], Argv.data());
    ::_exit(127);
  }
  return Child;
}

// Runs a program to its end; whether it ended with 0.
bool RunProgram(const std::vector<std::string>& Args) {
  const pid_t Child = StartProgram(Args);
  int Status = -1;
  return Child > 0 && ::waitpid(Child, &Status, 0) == Child && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// A FAT stick: a FAT disk image (Debian's dosfstools) mounted at a folder
// through FUSE (Debian's fusefat), whose files get inode numbers anew at
// each mount, and whose renames move a file's time. The driver runs in the
// foreground as a child of the test, so that an unplugging returns once it
// has written the image and ended.
class TFatStick {
 public:
  TFatStick(std::string Image, std::string Folder) : FImage(std::move(Image)), FFolder(std::move(Folder)) {}
  ~TFatStick() { Unplug(); }
  TFatStick(const TFatStick&) = delete;
  TFatStick& operator=(const TFatStick&) = delete;

  // Plugs the stick in (made empty the first time); why it cannot be, when
  // it cannot.
  std::string Plug() {
    const std::string Driver = SystemProgram("fusefat"), Make = SystemProgram("mkfs.fat");
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no FUSE device here (/dev/fuse)";
    if (Driver.empty() || Make.empty()) return "fusefat or mkfs.fat (Debian's fusefat, dosfstools) is not installed";
    if (!fs::exists(FImage) && !RunProgram({Make, "-C", FImage, "8192"})) return "mkfs.fat cannot make an image";
    // A mount or unmount makes the mount table tell a priority event.
    const int Mounts = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (Mounts < 0) return "the mount table cannot be read";
    FDriver = StartProgram({Driver, "-f", "-o", "rw+", FImage, FFolder});
    const int Ended = FDriver > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, FDriver, 0)) : -1;
    bool Ends = Ended < 0;
    while (!Ends && !Mounted()) {
      pollfd Events[] = {{Mounts, POLLPRI, 0}, {Ended, POLLIN, 0}};
      if (::poll(Events, 2, -1) < 0 && errno != EINTR) break;
      char Table[4096];
      ::lseek(Mounts, 0, SEEK_SET);
      while (::read(Mounts, Table, sizeof Table) > 0) continue;
      Ends = Events[1].revents != 0;
    }
    ::close(Mounts);
    if (Ended >= 0) ::close(Ended);
    if (Mounted()) return {};
    Unplug();
    return "fusefat cannot mount a FAT image here (FUSE not permitted?)";
  }

  // Unmounts it and waits for its driver to end; false when it could not
  // be unmounted (the driver is then ended).
  bool Unplug() {
    if (FDriver <= 0) return true;
    const std::string Unmount = SystemProgram("fusermount3").empty() ? "fusermount" : "fusermount3";
    const bool Unmounted = !Mounted() || RunProgram({SystemProgram(Unmount), "-u", FFolder});
    if (!Unmounted) ::kill(FDriver, SIGTERM);
    ::waitpid(FDriver, nullptr, 0);
    FDriver = -1;
    return Unmounted;
  }

 private:
  bool Mounted() const {
    struct stat Here, Above;
    return ::stat(FFolder.c_str(), &Here) == 0 && ::stat(FolderOfDiskPath(FFolder).c_str(), &Above) == 0 &&
           Here.st_dev != Above.st_dev;
  }

  std::string FImage, FFolder;
  pid_t FDriver = -1;
};

// A FAT stick plugged in at Stick, in a folder of the test's own, beside
// the user's state folder; Why: why it cannot be (the test is skipped).
struct TPluggedFatStick {
  TPluggedFatStick()
      : State("XDG_STATE_HOME", Tmp.File("state")), Stick(Tmp.File("stick")), Disk(Tmp.File("fat.img"), Stick) {
    fs::create_directories(Stick);
    Why = Disk.Plug();
  }

  TempDir Tmp;
  ScopedEnv State;
  std::string Stick;
  TFatStick Disk;
  std::string Why;
};

// Removes a folder on a stick with all it holds. A file that is removed
// while still open (a killed writer's, one just closed) stays as the
// driver's hidden name until the driver hears of its last close, which
// comes after the close returns and may fall between the listing and the
// removal; nothing tells when, so the removal is tried again a while.
void RemoveFolderOnStick(const std::string& Folder) {
  std::error_code Error;
  for (int Tries = 0; Tries < 500; ++Tries) {
    fs::remove_all(Folder, Error);
    if (Error != std::errc::no_such_file_or_directory && Error != std::errc::directory_not_empty) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(Error) << Folder << ": " << Error.message();
}

// The files of a folder by name, with their bytes; with Marked false, only
// those that carry no writer's mark in their name (what a user sees). The
// driver's hidden names of files removed while still open (a killed
// writer's, until the driver hears of their close) are no one's files.
TFiles FilesIn(const std::string& Folder, bool Marked) {
  TFiles Found;
  for (const auto& Entry : fs::directory_iterator(Folder)) {
    const std::string Name = Entry.path().filename();
    if (Name.starts_with(".fuse_hidden")) continue;
    if (Marked || Name.find(".~") == std::string::npos) Found[Name] = testing::ReadFileBytes(Entry.path());
  }
  return Found;
}

// Two files of a set on a FAT stick whose writer was killed at any step;
// the stick unplugged and plugged in again (its files with new inode
// numbers). While it is away the program's start waits; once it is back,
// the start and a save there put the set back whole: killed after the
// first file took its name, the start alone brings both earlier files
// back and leaves no kept file; and saving the files again leaves nothing
// of the writer.
TEST(FileSets, ASetOnAFatStickIsPutBackWholeWhenItIsPluggedInAgain) {
  TPluggedFatStick Fat;
  if (!Fat.Why.empty()) GTEST_SKIP() << Fat.Why;
  const std::string& Stick = Fat.Stick;
  const std::string Folder = Stick + "/export";
  const TFiles Before = {{"A.imp", "A earlier"}, {"B.imp", "B earlier"}},
               After = {{"A.imp", "A new, longer"}, {"B.imp", "B new, longer"}};
  auto Files = [&](bool Marked) { return FilesIn(Folder, Marked); };
  bool MixSeen = false, NewSeen = false;
  for (int Step = 1;; ++Step) {
    SCOPED_TRACE("killed before step " + std::to_string(Step));
    fs::create_directories(Folder);
    for (const auto& [Name, Bytes] : Before) testing::WriteFileBytes(Folder + "/" + Name, Bytes);
    TStoppedWriter Writer(Step, [&] {
      TAtomicDiskFileSet Set;
      for (const auto& [Name, Bytes] : After)
        if (!Set.Add(Folder + "/" + Name, Bytes)) return;
      Set.Commit();
    });
    if (!Writer.Stopped()) break;
    Writer.Kill();
    const TFiles Left = Files(true);
    const bool Mixed = Files(false) == TFiles{{"A.imp", After.at("A.imp")}, {"B.imp", Before.at("B.imp")}};
    ASSERT_TRUE(Fat.Disk.Unplug());
    EXPECT_TRUE(RestoreFileSetsOfDeadWriters()) << SysErrorMessage(errno);
    ASSERT_EQ(Fat.Disk.Plug(), "");
    EXPECT_EQ(Files(true), Left) << "waited while away";
    EXPECT_TRUE(RestoreFileSetsOfDeadWriters()) << SysErrorMessage(errno);
    if (Mixed) {
      MixSeen = true;
      EXPECT_EQ(Files(false), Before);
      for (const auto& [Name, Bytes] : Files(true))
        EXPECT_FALSE(Name.starts_with(".~set-") || Name.find(".~kept-") != std::string::npos) << Name;
    }
    WriteDiskFileAtomically(Folder + "/other.txt", "other");
    fs::remove(Folder + "/other.txt");
    const TFiles Seen = Files(false);
    if (Seen == After) NewSeen = true;
    else EXPECT_EQ(Seen, Before);
    for (const auto& [Name, Bytes] : Seen) WriteDiskFileAtomically(Folder + "/" + Name, Bytes);
    EXPECT_TRUE(RestoreFileSetsOfDeadWriters()) << SysErrorMessage(errno);
    EXPECT_EQ(Files(true), Seen);
    EXPECT_TRUE(ListedSets().empty());
    RemoveFolderOnStick(Folder);
  }
  EXPECT_TRUE(MixSeen);
  EXPECT_TRUE(NewSeen);
}

// The FAT driver neither exchanges names nor renames without replacing
// (renameat2 says EINVAL): a put-back there looks at a name again right
// before it renames, its bytes too (a save of the same size within one
// time stamp tick leaves size and times as they were). A user's save of
// both files at any step of the putting back, after the writer was killed
// at any step, made in each way a program saves, stays all the same, and
// saving the files again leaves nothing of the writer.
TEST(FileSets, AUsersSaveDuringAPuttingBackOnAFatStickStays) {
  const char* const Names[] = {"A.imp", "B.imp"};
  for (const auto& [Way, WayName] : SaveWays) {
    // A stick of its own for each way: once many files have been made and
    // removed on a stick, the driver's write in place gives a file a
    // cluster that its table counts free, and removing that file spins it.
    TPluggedFatStick Fat;
    if (!Fat.Why.empty()) GTEST_SKIP() << Fat.Why;
    const std::string& Stick = Fat.Stick;
    const std::string Folder = Stick + "/export";
    testing::WriteFileBytes(Stick + "/probe", "");
    ASSERT_NE(
        ::renameat2(AT_FDCWD, (Stick + "/probe").c_str(), AT_FDCWD, (Stick + "/moved").c_str(), RENAME_NOREPLACE), 0);
    ASSERT_EQ(errno, EINVAL) << "the driver renames with flags: this test no longer shows the look before a rename";
    fs::remove(Stick + "/probe");
    int Saves = 0;
    for (int WriterStep = 1;; ++WriterStep) {
      bool Stopped = false;
      for (int Step = 1;; ++Step) {
        SCOPED_TRACE(std::string(WayName) + ", the writer killed before step " + std::to_string(WriterStep) +
                     ", the user's save before the putting back's step " + std::to_string(Step));
        fs::create_directories(Folder);
        for (const char* Name : Names) testing::WriteFileBytes(Folder + "/" + Name, std::string(Name) + " earlier");
        TStoppedWriter Writer(WriterStep, [&] {
          TAtomicDiskFileSet Set;
          for (const char* Name : Names)
            if (!Set.Add(Folder + "/" + Name, std::string(Name) + " new, longer")) return;
          Set.Commit();
        });
        Stopped = Writer.Stopped();
        if (!Stopped) break;
        Writer.Kill();
        int Count = 0;
        bool SavedNow = false;
        TFiles Users;
        SetFileSetStepHook([&] {
          if (++Count != Step) return;
          for (const char* Name : Names) Users[Name] = SaveTheUsersWay(Folder + "/" + Name, Way);
          SavedNow = true;
        });
        RestoreDeadWritersFileSets(Folder);
        SetFileSetStepHook({});
        if (SavedNow) {
          ++Saves;
          TFiles Seen;
          for (const char* Name : Names) Seen[Name] = testing::ReadFileBytes(Folder + "/" + Name);
          EXPECT_EQ(Seen, Users);
          for (const auto& [Name, Bytes] : Users) WriteDiskFileAtomically(Folder + "/" + Name, Bytes);
          EXPECT_TRUE(RestoreFileSetsOfDeadWriters()) << SysErrorMessage(errno);
          EXPECT_EQ(FilesIn(Folder, true), Users) << "nothing of the writer left";
        }
        RemoveFolderOnStick(Folder);
        if (!SavedNow) break;
      }
      if (!Stopped) break;
    }
    EXPECT_GT(Saves, 5);
  }
}

// A folder of long names on a FAT stick: each new name saved whole, one
// after another, and one more with its writer killed at any step, after
// which the start puts it back. The driver cannot make a long name beside
// three others (ENOENT): what a save writes and renames beside a long name
// is short. (It also loses a long name saved over an earlier file once the
// kept earlier file goes, whatever the order of the calls: only new names
// are saved here.)
TEST(FileSets, AFolderOfLongNamesOnAFatStickTakesEveryNewName) {
  TPluggedFatStick Fat;
  if (!Fat.Why.empty()) GTEST_SKIP() << Fat.Why;
  const std::string Folder = Fat.Stick + "/export";
  fs::create_directories(Folder);
  auto LongName = [](int i) { return std::string(1, static_cast<char>('A' + i)) + std::string(155, 'x') + ".imp"; };
  TFiles Saved;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(LongName(i).substr(0, 1));
    TAtomicDiskFileSet Set;
    EXPECT_TRUE(Set.Add(Folder + "/" + LongName(i), "new") && Set.Commit()) << SysErrorMessage(errno);
    Saved[LongName(i)] = "new";
    EXPECT_EQ(FilesIn(Folder, true), Saved);
  }
  for (int Step = 1;; ++Step) {
    SCOPED_TRACE("killed before step " + std::to_string(Step));
    TStoppedWriter Writer(Step, [&] {
      TAtomicDiskFileSet Set;
      if (Set.Add(Folder + "/" + LongName(6), "new")) Set.Commit();
    });
    if (!Writer.Stopped()) break;
    Writer.Kill();
    EXPECT_TRUE(RestoreFileSetsOfDeadWriters()) << SysErrorMessage(errno);
    WriteDiskFileAtomically(Folder + "/other.txt", "other");
    fs::remove(Folder + "/other.txt");
    TFiles Seen = FilesIn(Folder, true);
    Seen.erase(LongName(6));
    EXPECT_EQ(Seen, Saved);
    fs::remove(Folder + "/" + LongName(6));
  }
}

// A file of a set that does not fit on a FAT stick, whose driver says
// "not permitted" for a full disk, says that there is no space, and the
// earlier file stays as it was, alone.
TEST(FileSets, AFullFatStickSaysThereIsNoSpace) {
  TPluggedFatStick Fat;
  if (!Fat.Why.empty()) GTEST_SKIP() << Fat.Why;
  const std::string& Stick = Fat.Stick;
  testing::WriteFileBytes(Stick + "/A.imp", "earlier");
  TAtomicDiskFileSet Set;
  EXPECT_FALSE(Set.Add(Stick + "/A.imp", std::string(16 << 20, 'x')));
  EXPECT_EQ(errno, ENOSPC) << SysErrorMessage(errno);
  std::vector<std::string> Names;
  for (const auto& Entry : fs::directory_iterator(Stick)) Names.push_back(Entry.path().filename());
  EXPECT_EQ(Names, std::vector<std::string>{"A.imp"});
  EXPECT_EQ(testing::ReadFileBytes(Stick + "/A.imp"), "earlier");
}

// A record that cannot be read as its writer's, after its writer was
// killed at any step (damaged from outside: cut short, one digit of a
// file's size changed so that it still reads; another version's form; no
// record at all, also held open and locked by a reader), is never acted on
// and never stops a save: the saves in the set's folders go on and leave
// everything else as the writer left it, the kept earlier files and the
// references too; the set is told once, naming its record and the files it
// names as far as they can be read, and the program's start says it is
// left.
TEST(FileSets, ARecordThatCannotBeReadIsLeftToldAndStopsNoSave) {
  struct TDamage {
    const char* What;
    std::function<std::string(std::string)> Damaged;
    TSetLeft::TWhy Why;
    bool Held = false;
  };
  const TDamage Damages[] = {
      {"cut short", [](std::string Text) { return Text.substr(0, Text.size() / 2); }, TSetLeft::Damaged},
      {"a digit changed",
       [](std::string Text) {
         const std::size_t Digit = Text.find("\nnew ") + 5;
         Text[Digit] = Text[Digit] == '9' ? '8' : static_cast<char>(Text[Digit] + 1);
         return Text;
       },
       TSetLeft::Damaged},
      {"another version's form", [](std::string Text) { return Text.replace(0, 13, "vx file set 3"); },
       TSetLeft::OtherForm},
      {"no record", [](std::string) { return std::string("\x7f" "ELF garbage"); }, TSetLeft::Damaged},
      {"no record, held by a reader", [](std::string) { return std::string("garbage\n"); }, TSetLeft::Damaged,
       true},
  };
  const std::vector<std::string> SetsFiles = {"a/one.xml", "a/two.xml", "b/new.txt", "b/list.txt"};
  for (const TDamage& Damage : Damages) {
    bool Seen = false;
    for (int Step = 1;; ++Step) {
      SCOPED_TRACE(std::string(Damage.What) + ", the writer killed before step " + std::to_string(Step));
      TSetFolders Folders;
      const auto Writer = NewSetStoppedAt(Folders, Step, false);
      if (!Writer->Stopped()) break;
      Writer->Kill();
      const std::string Record = RecordIn(Folders.File("a"));
      if (Record.empty()) continue;
      const std::string Text = Damage.Damaged(testing::ReadFileBytes(Record));
      testing::WriteFileBytes(Record, Text);
      const int Reader = Damage.Held ? ::open(Record.c_str(), O_RDONLY | O_CLOEXEC) : -1;
      if (Damage.Held) {
        ASSERT_EQ(::flock(Reader, LOCK_EX), 0);
      }
      Seen = true;
      const TFiles Left = Folders.Files();
      const std::vector<std::string> Listed = ListedSets();
      TToldSets Sets;
      ::testing::internal::CaptureStderr();
      for (int Again = 0; Again < 2; ++Again) {
        for (const TRecovery& Recovery : {Recoveries[0], Recoveries[1]}) EXPECT_NO_THROW(Recovery.Run(Folders));
        EXPECT_EQ(RestoreFileSetsOfDeadWriters(), Listed.empty()) << "listed: the start finds it";
      }
      const std::string Log = ::testing::internal::GetCapturedStderr();
      if (Reader >= 0) ::close(Reader);
      EXPECT_EQ(Folders.Files(), Left);
      EXPECT_EQ(ListedSets(), Listed);
      ASSERT_EQ(Sets.Told.size(), 1u);
      EXPECT_EQ(Sets.Told[0].Record, Record);
      EXPECT_EQ(Sets.Told[0].Why, Damage.Why);
      EXPECT_NE(Log.find(Record), std::string::npos) << Log;
      std::vector<std::string> Named;
      for (const std::string& Name : SetsFiles)
        if (Text.find("file " + Folders.File(Name) + "\n") != std::string::npos) Named.push_back(Folders.File(Name));
      EXPECT_EQ(NamesOf(Sets.Told[0].Files), Named);
    }
    EXPECT_TRUE(Seen);
  }
}

// An earlier file that cannot get a second name (another user's, which the
// system protects from hard links; a FAT disk has none) moves aside while
// the new one takes its place, and comes back, the same file with its
// owner, when a later file cannot take its name.
TEST(FileSets, AnotherUsersEarlierFileMovesAsideAndComesBack) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  TSetFolders Folders;
  Folders.Put(Earlier);
  GiveToAnotherUser(Folders);
  fs::remove(Folders.File("b/list.txt"));
  fs::create_directory(Folders.File("b/list.txt"));
  const TFiles Files = Folders.Files();
  {
    testing::ObeyFilePermissions AsAUser;
    TAtomicDiskFileSet Set;
    EXPECT_FALSE(PutNewSet(Folders, Set));
    EXPECT_EQ(Set.PutBackError(), 0) << SysErrorMessage(Set.PutBackError());
  }
  EXPECT_EQ(Folders.Files(), Files);
  struct stat After;
  ASSERT_EQ(::stat(Folders.File("a/one.xml").c_str(), &After), 0);
  EXPECT_EQ(After.st_uid, 65534u);
}

// The names of what a dead writer left that the tidying of a folder reads,
// and what it does with each: a kept file whose set is over goes only where
// its name holds a file, and only while it holds what its kept name tells
// (by owner, size and bytes; by owner and size where the writer could not
// read it; nothing where it tells of no regular file), or where its name,
// a previous version's, tells nothing; a record or reference that does not
// read as its writer's (cut short, damaged, failing its check line, in
// another version's form, the version before's too, naming another
// writer's files) stays, touches nothing, and keeps its writer's kept
// files, as does a reference to a record in a folder that is away; a
// record's or reference's temporary goes when its writer has ended. Every
// name of a running writer or another machine's stays. A save's removal of
// ended writers' temporaries of its file does not reach kept files.
TEST(FileSets, WhatTheTidyingOfAFolderRemovesAndKeeps) {
  TSetFolders Folders;
  TRunningWriter Running;
  const std::string Over = MarkOf(EndedProcess()), Elsewhere = ElsewhereMark(Over);
  Folders.Put({{"a/one.xml", "one"}, {"a/two.xml", "two"}});
  // A record of the writer of Mark that has two.xml as its new file.
  auto TwoAsNew = [&](const std::string& Mark) {
    return RecordText(Mark, {{Folders.File("a/two.xml"), {}, "two"}});
  };
  // The text with From replaced by To, its check line made anew.
  auto ReplaceAll = [](std::string Text, const std::string& From, const std::string& To) {
    Text.erase(Text.rfind("check "));
    for (std::size_t At = 0; (At = Text.find(From, At)) != std::string::npos; At += To.size())
      Text.replace(At, From.size(), To);
    return Checked(Text);
  };
  // The record that the version before wrote, which knew files by their
  // inode numbers, sizes and times, for a set that made two.xml.
  auto PreviousVersionsRecord = [&](const std::string& Mark) {
    const std::string Two = Folders.File("a/two.xml");
    struct statx X {};
    EXPECT_EQ(::statx(AT_FDCWD, Two.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &X), 0);
    auto Time = [](const statx_timestamp& T) {
      return std::to_string(static_cast<unsigned long long>(T.tv_sec) * 1000000000ull + T.tv_nsec);
    };
    return "vx file set 3\nfile " + Two + "\ntemporary " + Two + ".~" + Mark + "\nkept " + Two + ".~kept-" + Mark +
           "\nearlier 0\nnew " + std::to_string(X.stx_ino) + " " + std::to_string(X.stx_size) + " " +
           Time(X.stx_mtime) + " " + (X.stx_mask & STATX_BTIME ? Time(X.stx_btime) : "0") + "\n" +
           FolderLine(Folders.File("a")) + "end\n";
  };
  struct TCase {
    std::string Name, Bytes;
    bool Stays;
  };
  const std::string Kept = "a/one.xml.~kept-" + Over + "~";
  std::vector<TCase> Cases = {
      {KeptName("a/one.xml", Over, "kept"), "kept", false},
      {KeptName("a/one.xml", Over, "kelp"), "kept", true},          // other bytes
      {KeptName("a/one.xml", Over, "kept, longer"), "kept", true},  // another size
      {Kept + std::to_string(::geteuid()) + "-4", "kept", false},   // the writer could not read it
      {Kept + std::to_string(::geteuid() + 1) + "-4", "kept", true},
      {Kept + "none", "kept", true},
      {Kept + "w-4-kept", "kept", true},  // not a kept name
      {KeptName("a/gone.xml", Over, "only copy"), "only copy", true},
      {"a/one.xml.~kept-" + Over, "kept", false},  // a previous version's
      {"a/gone.xml.~kept-" + Over, "only copy", true},
      {"a/two.xml.~kept-" + Running.Mark, "kept", true},
      {"a/two.xml.~kept-" + Elsewhere, "kept", true},
      {"a/.~set-" + Running.Mark, "vx file set 4\n", true},
      {"a/.~set-" + Elsewhere, "vx file set 4\n", true},
      {"a/.~set-" + Over + ".~" + Over, "vx file set 4\n", false},
      {"a/.~setref-" + Over + ".~" + Running.Mark, "vx file set ref", true},
  };
  // Each of these is its own writer's, which has ended and has a kept file
  // beside one.xml.
  const std::pair<const char*, std::function<std::string(const std::string& Mark)>> Unread[] = {
      {".~set-", [](const std::string&) { return "vx file set 4\nfile /x\n"; }},
      {".~set-", [](const std::string&) { return ""; }},
      {".~setref-", [](const std::string&) { return "vx file set reference 4\nset /a/.~set-"; }},
      {".~set-", [](const std::string&) { return Checked("vx file set 4\n"); }},
      {".~set-", [&](const std::string& M) {
         std::string Text = TwoAsNew(M);
         return Text.replace(Text.find("\nnew 3 "), 7, "\nnew 4 ");
       }},
      {".~set-", [&](const std::string& M) { return ReplaceAll(TwoAsNew(M), "\ntemporary ", "\ntemporary \\q"); }},
      {".~set-", [&](const std::string& M) { return ReplaceAll(TwoAsNew(M), "\nnew ", "\nnew x"); }},
      {".~set-", [&](const std::string&) { return TwoAsNew(Running.Mark); }},
      {".~set-", [&](const std::string& M) { return ReplaceAll(TwoAsNew(M), Folders.File("a/two.xml"), "two.xml"); }},
      {".~set-",
       [&](const std::string& M) { return ReplaceAll(TwoAsNew(M), "folder " + Folders.File("a"), "folder /"); }},
      {".~set-", [&](const std::string& M) { return ReplaceAll(TwoAsNew(M), "vx file set 4", "vx file set 2"); }},
      {".~set-", [](const std::string&) { return "vx file set 9\nnext\nend\n"; }},
      {".~set-", [&](const std::string& M) { return PreviousVersionsRecord(M); }},
      {".~setref-",
       [](const std::string& M) {
         return Checked("vx file set reference 4\nset /not-mounted/.~set-" + M + "\nfolder /not-mounted\non /\n");
       }},
  };
  for (const auto& [Prefix, Text] : Unread) {
    const std::string Mark = MarkOf(EndedProcess());
    Cases.push_back({"a/" + std::string(Prefix) + Mark, Text(Mark), true});
    Cases.push_back({KeptName("a/one.xml", Mark, "kept"), "kept", true});
  }
  for (const TCase& Case : Cases) testing::WriteFileBytes(Folders.File(Case.Name), Case.Bytes);
  TidyAfterDeadWriters(Folders.File("a/gone.xml"));
  for (const TCase& Case : Cases) EXPECT_EQ(fs::exists(Folders.File(Case.Name)), Case.Stays) << Case.Name;
  EXPECT_EQ(testing::ReadFileBytes(Folders.File("a/one.xml")), "one");
  EXPECT_EQ(testing::ReadFileBytes(Folders.File("a/two.xml")), "two");
}

// A FIFO that waits for a writer, and tells whether anything opened it to
// read before the test let it go.
class TWaitingFifo {
 public:
  explicit TWaitingFifo(std::string Path) : FPath(std::move(Path)) {
    EXPECT_EQ(::mkfifo(FPath.c_str(), 0644), 0) << FPath;
    FWriter = std::thread([this] {
      const int Handle = ::open(FPath.c_str(), O_WRONLY | O_CLOEXEC);
      if (!FLettingGo) FOpened = true;
      if (Handle >= 0) ::close(Handle);
    });
  }
  // A reader open while the writer comes to open lets it go at once,
  // however late it does.
  ~TWaitingFifo() {
    FLettingGo = true;
    const int Handle = ::open(FPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    FWriter.join();
    if (Handle >= 0) ::close(Handle);
  }
  TWaitingFifo(const TWaitingFifo&) = delete;
  TWaitingFifo& operator=(const TWaitingFifo&) = delete;

  bool Opened() const { return FOpened; }

 private:
  std::string FPath;
  std::atomic<bool> FOpened{false}, FLettingGo{false};
  std::thread FWriter;
};

// Names of ended writers' records and references that hold no regular file
// this user can read are no records: a save in their folder and the
// program's start neither open them in a way that waits (a FIFO, which
// waits for a writer), nor fail on them (a symbolic link to a record, a
// folder, another user's record that this user may not read), nor act on
// them or on what they lead to. A save leaves a note beside a record it
// may not read, which takes the save's names from that set.
TEST(FileSets, ANameThatIsNoRegularReadableFileIsNoRecord) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's file needs root";
  TSetFolders Folders;
  Folders.Put({{"a/two.xml", "two"}});
  const std::string Two = Folders.File("a/two.xml"), List = FileSetListFolder();
  ASSERT_TRUE(MakePrivateDiskFolder(List));
  auto Name = [](const std::string& Folder, std::string_view Prefix) {
    return JoinDiskPath(Folder, std::string(Prefix) + MarkOf(EndedProcess()));
  };
  // Records that name two.xml as their set's new file: one through a
  // symbolic link (followed, it would remove two.xml), and another user's
  // that this user may not read.
  const std::string Linked = MarkOf(EndedProcess()), Theirs = MarkOf(EndedProcess());
  testing::WriteFileBytes(Folders.File("linked"), RecordText(Linked, {{Two, {}, "two"}}));
  fs::create_symlink(Folders.File("linked"), Folders.File("a/.~set-" + Linked));
  testing::WriteFileBytes(Folders.File("a/.~set-" + Theirs), RecordText(Theirs, {{Two, {}, "two"}}));
  ASSERT_EQ(::chown(Folders.File("a/.~set-" + Theirs).c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(Folders.File("a/.~set-" + Theirs).c_str(), 0600), 0);
  fs::create_directory(Name(Folders.File("a"), SetReferenceMark));
  fs::create_directory(Name(List, SetReferenceMark));
  const TWaitingFifo Fifos[] = {TWaitingFifo(Name(Folders.File("a"), SetRecordMark)),
                                TWaitingFifo(Name(Folders.File("a"), SetReferenceMark)),
                                TWaitingFifo(Name(List, SetReferenceMark))};
  const TFiles Files = Folders.Files();
  const std::vector<std::string> Listed = ListedSets();
  {
    testing::ObeyFilePermissions AsAUser;
    EXPECT_NO_THROW(WriteDiskFileAtomically(Folders.File("a/other.txt"), "other"));
    EXPECT_TRUE(RestoreFileSetsOfDeadWriters()) << SysErrorMessage(errno);
  }
  TFiles Saved = Files;
  Saved["a/other.txt"] = "other";
  // The record this user may not read may name the save's file: a note
  // beside it takes that name (and only that) from its set.
  TFiles Now = Folders.Files();
  const auto Note = std::find_if(Now.begin(), Now.end(), [&](const auto& File) {
    return File.first.starts_with("a/.~set-" + Theirs + "~taken-");
  });
  ASSERT_NE(Note, Now.end());
  EXPECT_EQ(Note->second.substr(0, Note->second.find("check ")),
            "vx file set taken 4\ntaken " + Folders.File("a/other.txt") + "\n");
  Now.erase(Note);
  EXPECT_EQ(Now, Saved);
  EXPECT_EQ(ListedSets(), Listed);
  for (const TWaitingFifo& Fifo : Fifos) EXPECT_FALSE(Fifo.Opened());
}

// A file of a set that this user may not read, to tell whether it is the
// set's own, leaves the set, with that file and its record, for one who
// can: told once, and the save goes on.
TEST(FileSets, ASetWithAFileThatCannotBeReadIsLeftAndTold) {
  if (::geteuid() != 0) GTEST_SKIP() << "reaching files as a user needs root";
  TSetFolders Folders;
  const auto Writer = NewSetStoppedAt(Folders, 6, false);
  ASSERT_TRUE(Writer->Stopped());
  Writer->Kill();
  ASSERT_EQ(::chmod(Folders.File("a/one.xml").c_str(), 0), 0);
  const TFiles Left = Folders.Files(false);
  const std::string Record = RecordIn(Folders.File("a"));
  TToldSets Sets;
  {
    testing::ObeyFilePermissions AsAUser;
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(WriteDiskFileAtomically(Folders.File("a/other.txt"), "other"));
    EXPECT_NO_THROW(WriteDiskFileAtomically(Folders.File("a/other.txt"), "other"));
    const std::string Log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(Log.find(Folders.File("a/one.xml")), std::string::npos) << Log;
  }
  EXPECT_EQ(Folders.Files(false).at("a/one.xml"), Left.at("a/one.xml"));
  EXPECT_EQ(RecordIn(Folders.File("a")), Record);
  ASSERT_EQ(Sets.Told.size(), 1u);
  EXPECT_EQ(Sets.Told[0].Record, Record);
  EXPECT_EQ(Sets.Told[0].Why, TSetLeft::Failed);
  EXPECT_EQ(Sets.Told[0].Error, EACCES);
  ASSERT_EQ(::chmod(Folders.File("a/one.xml").c_str(), 0644), 0);
  WriteDiskFileAtomically(Folders.File("a/other.txt"), "other");
  EXPECT_EQ(Folders.Files(false), Earlier);
}

// What the program's start meets in the user's list that it cannot read
// as a reference of this version is told at the start, not only at the
// next save in the set's folder: a reference cut short whose record can
// be followed puts its set back (nothing to tell, and the reference goes);
// one that names no record it can read, one of the version before, and
// one this user may not read are told once, and so is a set whose record
// this user may not read. What is told names the set's folder where the
// reference can tell it, not the folder of the user's list. Nothing is
// acted on but the set put back.
TEST(FileSets, WhatTheStartCannotReadInTheUsersListIsTold) {
  if (::geteuid() != 0) GTEST_SKIP() << "reaching files as a user needs root";
  struct TCase {
    const char* What;
    std::function<void(const std::string& Reference, const std::string& Record)> Damage;
    std::optional<TSetLeft::TWhy> Why;  // none: put back, nothing told
    bool ToldOfReference;               // told of the reference itself, not the record
    bool FolderKnown = true;            // what is told names the set's folder
  };
  const TCase Cases[] = {
      {"a reference cut short",
       [](const std::string& Reference, const std::string&) {
         const std::string Text = testing::ReadFileBytes(Reference);
         testing::WriteFileBytes(Reference, Text.substr(0, Text.find("\nfolder ") + 1));
       },
       std::nullopt, false},
      {"a reference of no record",
       [](const std::string& Reference, const std::string&) { testing::WriteFileBytes(Reference, "garbage\n"); },
       TSetLeft::Damaged, true, false},
      {"a reference that fails its check, of a record gone",
       [](const std::string& Reference, const std::string& Record) {
         std::string Text = testing::ReadFileBytes(Reference);
         Text[Text.find("\ncheck ") + 7] ^= 1;
         testing::WriteFileBytes(Reference, Text);
         fs::rename(Record, Record + "-moved");
       },
       TSetLeft::Damaged, true},
      {"a reference and record of the version before",
       [](const std::string& Reference, const std::string& Record) {
         testing::WriteFileBytes(Reference, "vx file set reference 3\nset " + Record + "\ncheck 0\nend\n");
         testing::WriteFileBytes(Record, "vx file set 3\nfile /a\ncheck 0\nend\n");
       },
       TSetLeft::OtherForm, false},
      {"a reference this user may not read",
       [](const std::string& Reference, const std::string&) { ASSERT_EQ(::chmod(Reference.c_str(), 0), 0); },
       TSetLeft::Failed, true, false},
      {"a record this user may not read",
       [](const std::string&, const std::string& Record) { ASSERT_EQ(::chmod(Record.c_str(), 0), 0); },
       TSetLeft::Failed, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TSetFolders Folders;
    const auto Writer = NewSetStoppedAt(Folders, 6, false);
    ASSERT_TRUE(Writer->Stopped());
    Writer->Kill();
    const std::string Record = RecordIn(Folders.File("a"));
    const std::vector<std::string> Listed = ListedSets();
    ASSERT_EQ(Listed.size(), 1u);
    const std::string Reference = JoinDiskPath(FileSetListFolder(), Listed[0]);
    Case.Damage(Reference, Record);
    const TFiles Left = Folders.Files();
    TToldSets Sets;
    {
      testing::ObeyFilePermissions AsAUser;
      EXPECT_EQ(RestoreFileSetsOfDeadWriters(), !Case.Why);
      RestoreFileSetsOfDeadWriters();
    }
    if (!Case.Why) {
      EXPECT_TRUE(Sets.Told.empty());
      EXPECT_EQ(Folders.Files(false), Earlier);
      EXPECT_EQ(RecordIn(Folders.File("a")), "");
      EXPECT_TRUE(ListedSets().empty());
      continue;
    }
    EXPECT_EQ(Folders.Files(), Left);
    EXPECT_EQ(ListedSets(), Listed);
    ASSERT_EQ(Sets.Told.size(), 1u);
    EXPECT_EQ(Sets.Told[0].Why, *Case.Why);
    EXPECT_EQ(Sets.Told[0].Record, Case.ToldOfReference ? Reference : Record);
    EXPECT_EQ(Sets.Told[0].Folder, Case.FolderKnown ? Folders.File("a") : "");
    if (*Case.Why == TSetLeft::Failed) {
      EXPECT_EQ(Sets.Told[0].Error, EACCES);
    }
  }
}

// A dead writer's record whose lock another holds for longer than a
// put-back takes (a putting back that was stopped, or anyone who may read
// the record) is waited for a while, once, and the program is told of the
// wait as it begins and ends: then the set is left as it stands and told,
// and the save goes on, in the record's folder and in the set's other
// folder. Once the lock is free, the next save puts the set back.
TEST(FileSets, ASetWhoseRecordIsHeldIsWaitedForOnceAndStopsNoSave) {
  TSetFolders Folders;
  const auto Writer = NewSetStoppedAt(Folders, 6, false);
  ASSERT_TRUE(Writer->Stopped());
  Writer->Kill();
  ASSERT_NE(Folders.Files(false), Earlier) << "a mix to put back";
  const std::string Record = RecordIn(Folders.File("a"));
  const int Holder = ::open(Record.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(Holder, LOCK_EX), 0) << Record;
  TFiles Left = Folders.Files();
  TToldSets Sets;
  std::vector<bool> Notices;
  const auto Notice = SetFileSetWaitNotice([&](bool Waiting) { Notices.push_back(Waiting); });
  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW(WriteDiskFileAtomically(Folders.File("a/other.txt"), "other, saved"));
  TAtomicDiskFileSet Set;
  EXPECT_TRUE(Set.Add(Folders.File("b/other.txt"), "other, saved") && Set.Commit()) << SysErrorMessage(errno);
  EXPECT_FALSE(RestoreFileSetsOfDeadWriters());
  EXPECT_EQ(errno, EWOULDBLOCK);
  ::testing::internal::GetCapturedStderr();
  SetFileSetWaitNotice(Notice);
  EXPECT_EQ(Notices, (std::vector<bool>{true, false}));
  Left["a/other.txt"] = Left["b/other.txt"] = "other, saved";
  EXPECT_EQ(Folders.Files(), Left);
  ASSERT_EQ(Sets.Told.size(), 1u);
  EXPECT_EQ(Sets.Told[0].Record, Record);
  EXPECT_EQ(Sets.Told[0].Why, TSetLeft::Held);
  ::close(Holder);
  WriteDiskFileAtomically(Folders.File("a/other.txt"), "other");
  TFiles Put = Earlier;
  Put["b/other.txt"] = "other, saved";
  EXPECT_EQ(Folders.Files(false), Put);
}

// Putting a set back removes a file only where it is the very file that
// the set made and no file stood there before: a file of the set whose
// earlier one has lost its kept name (removed by hand) stays, and so does
// another file at a name of the set. The record goes.
TEST(FileSets, PuttingBackRemovesOnlyTheSetsOwnNewFiles) {
  TSetFolders Folders;
  Folders.Put({{"a/three.xml", "three new"}, {"a/four.xml", "four new"}, {"a/five.xml", "five, not the set's"}});
  const std::string Dead = MarkOf(EndedProcess());
  const std::string Three = Folders.File("a/three.xml"), Four = Folders.File("a/four.xml"),
                    Five = Folders.File("a/five.xml");
  testing::WriteFileBytes(
      Folders.File("a/.~set-" + Dead),
      RecordText(Dead, {{Three, "three earlier", "three new"}, {Four, {}, "four new"}, {Five, {}, "five, the set's"}}));
  testing::WriteFileBytes(KeptName(Three, Dead, "three earlier"), "three earlier");
  EXPECT_TRUE(RestoreDeadWritersFileSets(Folders.File("a"))) << SysErrorMessage(errno);
  EXPECT_EQ(Folders.Files(), (TFiles{{"a/three.xml", "three earlier"}, {"a/five.xml", "five, not the set's"}}));
}

// A record that names files it does not own as its writer's: putting it
// back replaces and removes only the files its writer made. Here another
// user's record names this user's file as a new one of its set, and one
// of its own files as kept for another of this user's files.
TEST(FileSets, PuttingBackTakesOnlyWhatTheWriterMade) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root";
  TSetFolders Folders;
  Folders.Put({{"a/mine.xml", "mine"}, {"a/also.xml", "also mine"}});
  const std::string Dead = MarkOf(EndedProcess());
  const std::string Mine = Folders.File("a/mine.xml"), Also = Folders.File("a/also.xml");
  testing::WriteFileBytes(KeptName(Also, Dead, "theirs"), "theirs");
  const std::string Record = Folders.File("a/.~set-" + Dead);
  testing::WriteFileBytes(Record, RecordText(Dead, {{Mine, {}, "mine"}, {Also, "theirs", "also theirs"}}));
  for (const std::string& Theirs : {Record, KeptName(Also, Dead, "theirs")})
    ASSERT_EQ(::chown(Theirs.c_str(), 65534, 65534), 0);
  EXPECT_TRUE(RestoreDeadWritersFileSets(Folders.File("a"))) << SysErrorMessage(errno);
  EXPECT_EQ(Folders.Files(), (TFiles{{"a/mine.xml", "mine"}, {"a/also.xml", "also mine"}}));
}

// --- Saves that come while, or after, a set is cut short --------------------------------

// An export of three files over three earlier ones, and the same export
// made again (the same company exported again gives the same bytes).
const TFiles EarlierExport = {{"a/one.imp", "one 1"}, {"a/two.imp", "two 1"}, {"a/list.txt", "list 1"}},
             NewExport = {{"a/one.imp", "one 2"}, {"a/two.imp", "two 2"}, {"a/list.txt", "list 2"}};

bool SaveSet(const TSetFolders& Folders, const TFiles& Files) {
  TAtomicDiskFileSet Set;
  for (const auto& [Name, Bytes] : Files)
    if (!Set.Add(Folders.File(Name), Bytes)) return false;
  return Set.Commit();
}

// Folders where a writer putting After in place over Before was killed
// once all its files stood at their names, its record not yet gone.
std::unique_ptr<TSetFolders> KilledOnceInPlace(const TFiles& Before, const TFiles& After) {
  for (int Step = 1;; ++Step) {
    auto Folders = std::make_unique<TSetFolders>();
    Folders->Put(Before);
    TStoppedWriter Writer(Step, [&] { SaveSet(*Folders, After); });
    if (!Writer.Stopped()) {
      ADD_FAILURE() << "the writer never stood in place with its record";
      return Folders;
    }
    if (Folders->Files(false) != After || RecordIn(Folders->File("a")).empty()) continue;
    Writer.Kill();
    return Folders;
  }
}

// The kept earlier files in folder a, with their bytes.
TFiles KeptFiles(const TSetFolders& Folders) {
  TFiles Kept;
  for (const auto& [Name, Bytes] : Folders.Files())
    if (Name.find(".~kept-") != std::string::npos) Kept[Name] = Bytes;
  return Kept;
}

// A set whose writer was killed once its files stood in place, put back by
// another process that is stopped at any step of it: a save of the same
// names, with the same bytes, waits for the putting back as for any
// writer, and tells the program so; then it stands whole. Past the wait's
// bound it fails (ERROR_FILES_BEING_SAVED) with nothing of it in place,
// and the putting back, let go on, leaves the earlier set whole. Nothing of
// either is left once the names are saved again.
TEST(FileSets, APutBackIsAWriterLikeAnyOther) {
  for (const bool Bound : {false, true}) {
    int Waits = 0;
    for (int Step = 1;; ++Step) {
      SCOPED_TRACE(std::string(Bound ? "past the bound" : "within the bound") +
                   ", the putting back stopped before step " + std::to_string(Step));
      const auto Folders = KilledOnceInPlace(EarlierExport, NewExport);
      TStoppedWriter PuttingBack(Step, [&] { RestoreDeadWritersFileSets(Folders->File("a")); });
      if (!PuttingBack.Stopped()) break;
      bool Going = false;
      std::vector<bool> Notices;
      const auto Notice = SetFileSetWaitNotice([&](bool Waiting) { Notices.push_back(Waiting); });
      const auto Hook = SetFileSetWaitHook([&] {
        ++Waits;
        if (!Bound && !Going) PuttingBack.Go();
        Going = true;
      });
      const auto Limit = SetFileSetWaitLimit(Bound ? std::chrono::milliseconds(100) : std::chrono::seconds(30));
      const bool Saved = SaveSet(*Folders, NewExport);
      const int Error = errno;
      SetFileSetWaitLimit(Limit);
      SetFileSetWaitHook(Hook);
      SetFileSetWaitNotice(Notice);
      PuttingBack.Go();
      PuttingBack.Join();
      EXPECT_EQ(Notices.size() % 2, 0u);
      for (std::size_t I = 0; I < Notices.size(); ++I) EXPECT_EQ(Notices[I], I % 2 == 0);
      const TFiles Seen = Folders->Files(false);
      if (Bound && Going) {
        EXPECT_FALSE(Saved);
        EXPECT_EQ(Error, ERROR_FILES_BEING_SAVED) << SysErrorMessage(Error);
        EXPECT_EQ(Seen, EarlierExport);
      } else {
        EXPECT_TRUE(Saved) << SysErrorMessage(Error);
        EXPECT_EQ(Seen, NewExport);
      }
      SaveEachFileAgain(*Folders, Seen);
      EXPECT_EQ(Folders->Files(), Seen);
    }
    EXPECT_GT(Waits, 2);
  }
}

// A set left whole because it cannot be put back, after its writer was
// killed once its files stood in place: its record cannot be read when the
// save comes, or the kept earlier file of a name changed (as the FUSE FAT
// driver changes one by itself). A save of its names, with the bytes its
// writer wrote or with those of the earlier files, ends the set's claim on
// those names before it puts its first file in place: the save stands
// through later saves in the folders and starts of the program, the set
// is never put back over it, its kept earlier files stay beside, and the
// user is told once where they are. Where the save could write it, the
// set's record is in a form that versions before this one take for
// another version's, and leave.
TEST(FileSets, ASaveEndsTheClaimOfEveryEarlierSetOnItsNames) {
  if (::geteuid() != 0) GTEST_SKIP() << "a record this user may not read needs root to make";
  struct TCase {
    const char* What;
    std::function<void(const TSetFolders&, const std::string& Record)> Leave, Undo;
    const TFiles& Saved;
    bool AsAUser;
  };
  const TCase Cases[] = {
      {"its record unreadable, saved with the writer's bytes",
       [](const TSetFolders&, const std::string& Record) { ASSERT_EQ(::chmod(Record.c_str(), 0), 0); },
       [](const TSetFolders&, const std::string& Record) { ASSERT_EQ(::chmod(Record.c_str(), 0644), 0); },
       NewExport, true},
      {"a kept earlier file changed, saved with the earlier bytes",
       [](const TSetFolders& Folders, const std::string&) {
         for (const auto& [Name, Bytes] : KeptFiles(Folders))
           if (Name.starts_with("a/one.imp")) testing::WriteFileBytes(Folders.File(Name), Bytes + "+");
       },
       [](const TSetFolders&, const std::string&) {}, EarlierExport, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    const auto Folders = KilledOnceInPlace(EarlierExport, NewExport);
    const std::string Record = RecordIn(Folders->File("a"));
    Case.Leave(*Folders, Record);
    const TFiles Kept = KeptFiles(*Folders);
    ASSERT_EQ(Kept.size(), 3u);
    TToldSets Told;
    ::testing::internal::CaptureStderr();
    {
      std::optional<testing::ObeyFilePermissions> AsAUser;
      if (Case.AsAUser) AsAUser.emplace();
      EXPECT_TRUE(SaveSet(*Folders, Case.Saved)) << SysErrorMessage(errno);
    }
    Case.Undo(*Folders, Record);
    for (int Again = 0; Again < 2; ++Again)
      for (const TRecovery& Recovery : Recoveries) Recovery.Run(*Folders);
    ::testing::internal::GetCapturedStderr();
    TFiles Users = Folders->Files(false);
    Users.erase("a/other.txt");
    Users.erase("b/other.txt");
    EXPECT_EQ(Users, Case.Saved);
    EXPECT_EQ(KeptFiles(*Folders), Kept);
    std::vector<TSetLeftFile> Beside;
    for (const auto& [Name, Bytes] : Kept) {
      const std::string Of = Name.substr(0, Name.find(".~kept-"));
      Beside.push_back({Folders->File(Of), Folders->File(Name), TSetLeftFile::Taken});
    }
    std::vector<TSetLeftFile> ToldTaken;
    for (const TSetLeft& Left : Told.Told)
      if (Left.Why == TSetLeft::Taken) {
        EXPECT_EQ(Left.Record, Record);
        ToldTaken.insert(ToldTaken.end(), Left.Files.begin(), Left.Files.end());
      }
    auto ByName = [](const TSetLeftFile& A, const TSetLeftFile& B) { return A.File < B.File; };
    std::sort(ToldTaken.begin(), ToldTaken.end(), ByName);
    std::sort(Beside.begin(), Beside.end(), ByName);
    EXPECT_EQ(ToldTaken, Beside) << "told once";
    EXPECT_FALSE(testing::ReadFileBytes(Record).starts_with("vx file set 4\n"));
  }
}

// A user's save by rename at any step of a putting back, and a save in
// place into whatever stands at the name at the next step: the later save
// always stays, at the name or beside it under the kept name, told; and so
// does the first, unless the later one was written into it. Here the first
// save comes right before the exchange of the names, and the second into
// the earlier file that the exchange put back at the name, before the
// putting back looks at what came out.
TEST(FileSets, ASaveInPlaceIntoTheEarlierFileDuringAPuttingBackStays) {
  const TFiles Before = {{"a/one.imp", std::string(4096, 'E')}}, After = {{"a/one.imp", std::string(4096, 'N')}};
  const std::string First(4096, '1'), Second(4096, '2');
  int Made = 0;
  for (int Step = 1;; ++Step) {
    SCOPED_TRACE("the first save before step " + std::to_string(Step));
    const auto Folders = KilledOnceInPlace(Before, After);
    const std::string One = Folders->File("a/one.imp");
    int Count = 0;
    bool Saved = false, IntoTheFirst = false;
    SetFileSetStepHook([&] {
      if (++Count == Step) SaveAsAnotherProgram(One, First);
      if (Count != Step + 1) return;
      IntoTheFirst = fs::exists(One) && testing::ReadFileBytes(One) == First;
      const int Handle = ::open(One.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_GE(Handle, 0);
      EXPECT_EQ(::pwrite(Handle, Second.data(), Second.size(), 0), static_cast<ssize_t>(Second.size()));
      ::close(Handle);
      Saved = true;
    });
    TToldSets Told;
    RestoreDeadWritersFileSets(Folders->File("a"));
    SetFileSetStepHook({});
    if (!Saved) break;
    ++Made;
    std::map<std::string, std::string> Where;  // bytes: where they stand
    for (const auto& [Name, Bytes] : Folders->Files()) Where[Bytes] = Name;
    ASSERT_TRUE(Where.contains(Second)) << "the later save is gone";
    if (!IntoTheFirst) {
      EXPECT_TRUE(Where.contains(First)) << "the first save is gone";
    }
    for (const std::string& Bytes : {First, Second}) {
      if (!Where.contains(Bytes) || Where[Bytes] == "a/one.imp") continue;
      ASSERT_EQ(Told.Told.size(), 1u) << Where[Bytes];
      EXPECT_EQ(Told.Told[0].Why, TSetLeft::KeptBeside);
      EXPECT_EQ(Told.Told[0].Files,
                (std::vector<TSetLeftFile>{{One, Folders->File(Where[Bytes]), TSetLeftFile::SavedBeside}}));
    }
  }
  EXPECT_GE(Made, 2);
}

// Writers of the same names take their turns in the order they came: A,
// stopped with its record standing, then B, then C, each waiting; once A
// goes on, A's set goes in place, then B's, then C's, whatever their marks
// (process ids and counts, which sort otherwise: here B's and C's, of
// this process, before A's). The last to finish, C, stands whole.
TEST(FileSets, WritersOfTheSameNamesGoInTheOrderTheyCame) {
  TSetFolders Folders;
  Folders.Put(EarlierExport);
  const std::string Log = Folders.File("log");
  auto SetOf = [](const std::string& Who) {
    TFiles Files;
    for (const auto& [Name, Bytes] : EarlierExport) Files[Name] = Who + "'s " + Name;
    return Files;
  };
  auto Save = [&](const std::string& Who) {
    EXPECT_TRUE(SaveSet(Folders, SetOf(Who))) << Who << ": " << SysErrorMessage(errno);
    const int Handle = ::open(Log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    EXPECT_EQ(::write(Handle, Who.data(), Who.size()), static_cast<ssize_t>(Who.size()));
    ::close(Handle);
  };
  TStoppedWriter A(2, [&] { Save("A"); });
  ASSERT_TRUE(A.Stopped());
  ASSERT_FALSE(RecordIn(Folders.File("a")).empty());
  std::mutex Lock;
  std::condition_variable Told;
  int Waiting = 0;
  const auto Hook = SetFileSetWaitHook([&] {
    std::lock_guard Guard(Lock);
    ++Waiting;
    Told.notify_all();
  });
  auto AwaitWaiting = [&](int Count) {
    std::unique_lock Guard(Lock);
    Told.wait(Guard, [&] { return Waiting >= Count; });
  };
  std::thread B(Save, "B");
  AwaitWaiting(1);
  std::thread C(Save, "C");
  AwaitWaiting(2);
  A.Go();
  A.Join();
  B.join();
  C.join();
  SetFileSetWaitHook(Hook);
  EXPECT_EQ(testing::ReadFileBytes(Log), "ABC");
  TFiles Users = Folders.Files(false);
  Users.erase("log");
  EXPECT_EQ(Users, SetOf("C"));
}

// A save of a set by another machine (a program with another host name, on
// the same disk, as two machines see one folder of a share), with the
// names and bytes of this machine's set: made while this machine's writer
// is at work, it waits, and past its bound fails with nothing of it in
// place; made after this machine's writer was killed with its files in
// place, it stands: this machine's next start never puts its set back over
// it, and tells once where the set's kept earlier files stay.
TEST(FileSets, AnotherMachinesLaterSaveIsNeverPutBackOver) {
  if (::geteuid() != 0) GTEST_SKIP() << "another host name needs root";
  // The other machine's save of After; its exit code.
  auto SaveElsewhere = [](const TSetFolders& Folders, const TFiles& After, int WaitMs) {
    std::vector<std::string> Args = {RTL_FILESET_HELPER, "--wait-ms", std::to_string(WaitMs)};
    for (const auto& [Name, Bytes] : After) {
      Args.push_back(Folders.File(Name));
      Args.push_back(Bytes);
    }
    const pid_t Child = ::fork();
    if (Child == 0) {
      const char Host[] = "elsewhere";
      if (::unshare(CLONE_NEWUTS) != 0 || ::sethostname(Host, sizeof Host - 1) != 0) ::_exit(126);
      std::vector<char*> Argv;
      for (std::string& Arg : Args) Argv.push_back(Arg.data());
      Argv.push_back(nullptr);
      ::execv(Argv[0], Argv.data());
      ::_exit(127);
    }
    int Status = -1;
    return ::waitpid(Child, &Status, 0) == Child && WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  };
  {
    SCOPED_TRACE("while this machine's writer is at work");
    TSetFolders Folders;
    Folders.Put(EarlierExport);
    TStoppedWriter Writer(2, [&] { SaveSet(Folders, NewExport); });
    ASSERT_TRUE(Writer.Stopped());
    TFiles Elsewhere = NewExport;
    Elsewhere["a/list.txt"] = "the other machine's list";
    EXPECT_EQ(SaveElsewhere(Folders, Elsewhere, 200), 3);
    EXPECT_EQ(Folders.Files(false), EarlierExport);
    Writer.Go();
    Writer.Join();
    EXPECT_EQ(Folders.Files(false), NewExport);
  }
  {
    SCOPED_TRACE("after this machine's writer was killed");
    const auto Folders = KilledOnceInPlace(EarlierExport, NewExport);
    const TFiles Kept = KeptFiles(*Folders);
    EXPECT_EQ(SaveElsewhere(*Folders, NewExport, 30000), 0);
    TToldSets Told;
    EXPECT_TRUE(RestoreFileSetsOfDeadWriters()) << SysErrorMessage(errno);
    WriteDiskFileAtomically(Folders->File("a/other.txt"), "other");
    EXPECT_EQ(Folders->Files(false), [&] {
      TFiles Users = NewExport;
      Users["a/other.txt"] = "other";
      return Users;
    }());
    EXPECT_EQ(KeptFiles(*Folders), Kept);
    ASSERT_EQ(Told.Told.size(), 1u);
    EXPECT_EQ(Told.Told[0].Why, TSetLeft::Taken);
    EXPECT_EQ(Told.Told[0].Files.size(), 3u);
  }
}

// A name of a set that another program removes, or removes and makes anew,
// at the moment a start puts the set back, between its look at the name
// and its read of the bytes there: nothing is told as left; the set waits,
// and the next start puts it back whole, the file made anew staying.
TEST(FileSets, ANameChangedUnderAPutBacksLookIsNotToldAsLeft) {
  for (const bool MadeAnew : {false, true}) {
    SCOPED_TRACE(MadeAnew ? "removed and made anew" : "removed");
    const auto Folders = KilledOnceInPlace(EarlierExport, NewExport);
    const std::string List = Folders->File("a/list.txt");
    bool Changed = false;
    SetFileSetReadHook([&](const std::string& Path) {
      if (Changed || Path != List) return;
      Changed = true;
      fs::remove(List);
      if (MadeAnew) testing::WriteFileBytes(List, "the user's list");
    });
    TToldSets Told;
    EXPECT_TRUE(RestoreFileSetsOfDeadWriters()) << SysErrorMessage(errno);
    SetFileSetReadHook({});
    EXPECT_TRUE(Changed);
    EXPECT_TRUE(RestoreFileSetsOfDeadWriters()) << SysErrorMessage(errno);
    TFiles Expected = EarlierExport;
    if (MadeAnew) Expected["a/list.txt"] = "the user's list";
    EXPECT_EQ(Folders->Files(), Expected);
    EXPECT_TRUE(Told.Told.empty());
  }
}

// A put-back that cannot read what its exchange took out of a name (here
// the process is out of handles at that moment) leaves the earlier file
// back at the name and the file it could not read beside it, and the set
// is left as it stands and told: no earlier file is removed for a file the
// put-back never saw.
TEST(FileSets, AFileAPutBackCannotReadAfterItsExchangeStaysBesideTheEarlierOne) {
  const auto Folders = KilledOnceInPlace(EarlierExport, NewExport);
  struct rlimit Was {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &Was), 0);
  // The first read after the first step finds no handle free; any other
  // reads as always.
  bool Stepped = false, Refused = false;
  const auto StepBefore = SetFileSetStepHook([&] {
    Stepped = true;
    if (Refused) ::setrlimit(RLIMIT_NOFILE, &Was);
  });
  const auto ReadBefore = SetFileSetReadHook([&](const std::string&) {
    if (Refused) ::setrlimit(RLIMIT_NOFILE, &Was);
    if (!Stepped || Refused) return;
    Refused = true;
    const int Free = ::dup(0);
    ::close(Free);
    const struct rlimit None = {static_cast<rlim_t>(Free), Was.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &None);
  });
  TFinally Restore([&] {
    ::setrlimit(RLIMIT_NOFILE, &Was);
    SetFileSetStepHook(StepBefore);
    SetFileSetReadHook(ReadBefore);
  });
  TToldSets Told;
  RestoreFileSetsOfDeadWriters();
  ::setrlimit(RLIMIT_NOFILE, &Was);
  ASSERT_TRUE(Refused);
  // Every earlier file is there, at its name or kept beside it.
  const TFiles Files = Folders->Files();
  for (const auto& [Name, Bytes] : EarlierExport)
    EXPECT_TRUE(std::any_of(Files.begin(), Files.end(), [&](const auto& File) { return File.second == Bytes; }))
        << Name;
  EXPECT_EQ(Told.Told.size(), 1u);
}

// A set left (an earlier file of it changed) with a note beside its
// record from a save that could not read it, whose names are not all the
// set's: a later save of one of the set's names takes that name, and only
// the set's own names, so that its record still reads and is told as a
// set whose names were taken, not as a damaged one.
TEST(FileSets, NotedNamesThatAreNotTheSetsOwnStayOutOfItsRecord) {
  const auto Folders = KilledOnceInPlace(EarlierExport, NewExport);
  const std::string Record = RecordIn(Folders->File("a"));
  ASSERT_FALSE(Record.empty());
  const TFiles Kept = KeptFiles(*Folders);
  ASSERT_EQ(Kept.size(), 3u);
  testing::WriteFileBytes(Folders->File(Kept.begin()->first), "changed");
  testing::WriteFileBytes(Record + "~taken-0", TakenNoteText({Folders->File("a/other.txt")}));
  TToldSets Told;
  EXPECT_NO_THROW(WriteDiskFileAtomically(Folders->File("a/one.imp"), "one 3"));
  TSetRecord Set;
  const std::string Mark = fs::path(Record).filename().string().substr(std::string(SetRecordMark).size());
  EXPECT_TRUE(ParseRecord(testing::ReadFileBytes(Record), Mark, Set)) << testing::ReadFileBytes(Record);
  EXPECT_EQ(Set.Taken, std::vector<std::string>{Folders->File("a/one.imp")});
}

}  // namespace
}  // namespace vx
