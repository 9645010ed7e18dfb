// Whether a file is open for writing: a descriptor of this process or of
// another one that writes counts, one that only reads does not; both ways of
// asking give the same answers. The look never reaches the file system of
// another process's file, and a look that hangs holds its caller up at most
// once, for its bound.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "rtl/FileWriters.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

// A second process that holds the file open with Flags until it goes.
class OtherProcess {
 public:
  OtherProcess(const std::string& File, int Flags) {
    int Ready[2];
    if (pipe(Ready) != 0 || pipe(FRelease) != 0) return;
    FPid = fork();
    if (FPid == 0) {
      close(Ready[0]);
      close(FRelease[1]);
      const int Fd = open(File.c_str(), Flags);
      char C = Fd >= 0 ? 'y' : 'n';
      (void)!write(Ready[1], &C, 1);
      (void)!read(FRelease[0], &C, 1);  // until the parent closes its end
      _exit(0);
    }
    close(Ready[1]);
    close(FRelease[0]);
    char C = 0;
    FOpened = read(Ready[0], &C, 1) == 1 && C == 'y';
    close(Ready[0]);
  }
  ~OtherProcess() {
    close(FRelease[1]);
    if (FPid > 0) waitpid(FPid, nullptr, 0);
  }
  bool Opened() const { return FOpened; }

 private:
  pid_t FPid = -1;
  int FRelease[2] = {-1, -1};
  bool FOpened = false;
};

TEST(FileWriters, AWritingDescriptorOfAnyProcessCountsAReadingOneDoesNot) {
  testing::TempDir Dir;
  const std::string File = Dir.File("print.lst");
  testing::WriteFileBytes(File, "text");
  struct Case {
    const char* What;
    bool OtherProcess;
    int Flags;
    bool Writing;
  };
  const Case Cases[] = {
      {"nobody", false, -1, false},
      {"this process reads", false, O_RDONLY, false},
      {"this process writes", false, O_WRONLY, true},
      {"this process reads and writes", false, O_RDWR, true},
      {"another process reads", true, O_RDONLY, false},
      {"another process writes", true, O_WRONLY | O_APPEND, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    int Own = -1;
    std::unique_ptr<OtherProcess> Other;
    if (C.OtherProcess) {
      Other = std::make_unique<OtherProcess>(File, C.Flags);
      ASSERT_TRUE(Other->Opened());
    } else if (C.Flags >= 0) {
      Own = open(File.c_str(), C.Flags);
      ASSERT_GE(Own, 0);
    }
    EXPECT_EQ(FileOpenForWriting(File), C.Writing);
    EXPECT_EQ(FileOpenForWritingByProcesses(File), C.Writing);
    if (Own >= 0) close(Own);
  }
  EXPECT_FALSE(FileOpenForWriting(Dir.File("missing.lst")));
  EXPECT_FALSE(FileOpenForWritingByProcesses(Dir.File("missing.lst")));
}

// A file opened through another mount of its disk (a bind mount: another
// mount id, the same device) is the same file; a file of the same inode
// number on another disk is not. The disks are two fresh tmpfs, which
// number their files alike.
TEST(FileWriters, AFileIsKnownByItsDiskAndInodeWhicheverMountItWasOpenedThrough) {
  testing::TempDir Dir;
  struct TMount {
    std::string Path;
    bool Made = false;
    TMount(const std::string& At, const char* Source, const char* Type, unsigned long Flags) : Path(At) {
      std::filesystem::create_directories(At);
      Made = ::mount(Source, At.c_str(), Type, Flags, nullptr) == 0;
    }
    ~TMount() {
      if (Made) ::umount2(Path.c_str(), MNT_DETACH);
    }
  };
  const TMount Disk(Dir.File("disk"), "tmpfs", "tmpfs", 0), Other(Dir.File("other"), "tmpfs", "tmpfs", 0);
  const TMount Bound(Dir.File("bound"), Disk.Path.c_str(), nullptr, MS_BIND);
  if (!Disk.Made || !Other.Made || !Bound.Made) GTEST_SKIP() << "no disk can be mounted here (it takes root)";
  const std::string File = Disk.Path + "/print.lst", Twin = Other.Path + "/print.lst";
  testing::WriteFileBytes(File, "text");
  testing::WriteFileBytes(Twin, "text");
  struct stat A, B;
  ASSERT_EQ(::stat(File.c_str(), &A), 0);
  ASSERT_EQ(::stat(Twin.c_str(), &B), 0);
  OtherProcess Writer(Bound.Path + "/print.lst", O_WRONLY | O_APPEND);
  ASSERT_TRUE(Writer.Opened());
  EXPECT_TRUE(FileOpenForWritingByProcesses(File));
  EXPECT_TRUE(FileOpenForWritingByProcesses(Bound.Path + "/print.lst"));
  if (A.st_ino != B.st_ino) GTEST_SKIP() << "the two disks numbered their files apart";
  EXPECT_FALSE(FileOpenForWritingByProcesses(Twin));
}

// A FUSE file system of one empty file, "held", served straight on the
// kernel's protocol by a child process (mounting takes root). It counts the
// requests that this process's threads make of it, hands out no attributes
// for the kernel to keep (every look at a file asks anew), and can stop
// reading requests, as a driver or a share that hangs. The server is a
// process of its own that ends with this one, and a request that it has
// not read can be killed: a test that dies midway leaves nothing hung
// behind, here or in another program that looks at the file.
class TTinyFuse {
 public:
  explicit TTinyFuse(const std::string& Folder) : FFolder(Folder) {
    std::filesystem::create_directories(Folder);
    FCounts = static_cast<std::atomic<int>*>(
        ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    int Commands[2], Answers[2];
    if (FCounts == MAP_FAILED || ::pipe2(Commands, O_CLOEXEC) != 0 || ::pipe2(Answers, O_CLOEXEC) != 0) return;
    new (FCounts) std::atomic<int>(0);
    const pid_t Test = ::getpid();
    FServer = ::fork();
    if (FServer == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::close(Commands[1]);
      ::close(Answers[0]);
      Serve(Test, Commands[0], Answers[1]);
      ::_exit(0);
    }
    ::close(Commands[0]);
    ::close(Answers[1]);
    FCommands = Commands[1];
    FAnswers = Answers[0];
    FMounted = Ask('m');
  }
  ~TTinyFuse() {
    if (FServer > 0) {
      ::close(FCommands);  // the server ends, and with it the connection
      ::waitpid(FServer, nullptr, 0);
    }
    if (FMounted) ::umount2(FFolder.c_str(), MNT_DETACH);
    if (FAnswers >= 0) ::close(FAnswers);
    if (FCounts != MAP_FAILED) ::munmap(FCounts, sizeof(std::atomic<int>));
  }
  TTinyFuse(const TTinyFuse&) = delete;
  TTinyFuse& operator=(const TTinyFuse&) = delete;

  bool Mounted() const { return FMounted; }
  int OwnRequests() const { return FCounts->load(); }
  // From the answer on, no request is read until Release.
  void Hold() { ASSERT_TRUE(Ask('h')); }
  void Release() { ASSERT_TRUE(Ask('r')); }

 private:
  // Sends a command; true when the server has carried it out.
  bool Ask(char Command) {
    char Done = 0;
    return ::write(FCommands, &Command, 1) == 1 && ::read(FAnswers, &Done, 1) == 1 && Done == 'y';
  }

  void Serve(pid_t Test, int Commands, int Answers) {
    const int Device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    const std::string Options = "fd=" + std::to_string(Device) + ",rootmode=40000,user_id=" +
                                std::to_string(::getuid()) + ",group_id=" + std::to_string(::getgid());
    char Command = 0;
    if (::read(Commands, &Command, 1) != 1) return;
    const bool Mounted =
        Device >= 0 && ::mount("vxfuse", FFolder.c_str(), "fuse", MS_NOSUID | MS_NODEV, Options.c_str()) == 0;
    if (::write(Answers, Mounted ? "y" : "n", 1) != 1 || !Mounted) return;
    const std::string Threads = "/proc/" + std::to_string(Test) + "/task/";
    std::vector<char> Buffer(1 << 20);
    bool Held = false;
    for (;;) {
      pollfd Fds[] = {{Commands, POLLIN, 0}, {Held ? -1 : Device, POLLIN, 0}};
      if (::poll(Fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (Fds[0].revents) {
        if (::read(Commands, &Command, 1) != 1) return;  // the test has ended
        Held = Command == 'h';
        if (::write(Answers, "y", 1) != 1) return;
        continue;
      }
      if (!(Fds[1].revents & POLLIN)) continue;
      const ssize_t Size = ::read(Device, Buffer.data(), Buffer.size());
      if (Size < 0 && (errno == EINTR || errno == ENOENT || errno == EAGAIN)) continue;
      if (Size < static_cast<ssize_t>(sizeof(fuse_in_header))) return;
      fuse_in_header In;
      std::memcpy(&In, Buffer.data(), sizeof In);
      if (::access((Threads + std::to_string(In.pid)).c_str(), F_OK) == 0) ++*FCounts;
      Answer(Device, In, Buffer.data() + sizeof In);
    }
  }

  static fuse_attr AttrOf(uint64_t Node) {
    fuse_attr A{};
    A.ino = Node;
    A.mode = Node == FUSE_ROOT_ID ? (S_IFDIR | 0755) : (S_IFREG | 0644);
    A.nlink = Node == FUSE_ROOT_ID ? 2 : 1;
    A.uid = ::getuid();
    A.gid = ::getgid();
    A.blksize = 4096;
    return A;
  }

  template <class T>
  static void Reply(int Device, const fuse_in_header& In, const T& Out) {
    fuse_out_header Head{static_cast<uint32_t>(sizeof Head + sizeof Out), 0, In.unique};
    char Message[sizeof Head + sizeof Out];
    std::memcpy(Message, &Head, sizeof Head);
    std::memcpy(Message + sizeof Head, &Out, sizeof Out);
    (void)!::write(Device, Message, sizeof Message);
  }
  static void ReplyError(int Device, const fuse_in_header& In, int Error) {
    fuse_out_header Head{static_cast<uint32_t>(sizeof Head), -Error, In.unique};
    (void)!::write(Device, &Head, sizeof Head);
  }

  static void Answer(int Device, const fuse_in_header& In, const char* Body) {
    switch (In.opcode) {
      case FUSE_INIT: {
        fuse_init_in Init{};
        std::memcpy(&Init, Body, offsetof(fuse_init_in, flags) + sizeof Init.flags);
        fuse_init_out Out{};
        Out.major = FUSE_KERNEL_VERSION;
        Out.minor = std::min<uint32_t>(Init.minor, FUSE_KERNEL_MINOR_VERSION);
        Out.max_readahead = Init.max_readahead;
        Out.max_background = 16;
        Out.congestion_threshold = 12;
        Out.max_write = 4096;
        Out.time_gran = 1;
        return Reply(Device, In, Out);
      }
      case FUSE_LOOKUP: {
        if (In.nodeid != FUSE_ROOT_ID || std::strcmp(Body, "held") != 0) return ReplyError(Device, In, ENOENT);
        fuse_entry_out Out{};
        Out.nodeid = 2;
        Out.generation = 1;
        Out.attr = AttrOf(2);
        return Reply(Device, In, Out);
      }
      case FUSE_GETATTR:
      case FUSE_SETATTR: {
        fuse_attr_out Out{};
        Out.attr = AttrOf(In.nodeid);
        return Reply(Device, In, Out);
      }
      case FUSE_OPEN:
      case FUSE_OPENDIR: {
        fuse_open_out Out{};
        Out.fh = 1;
        return Reply(Device, In, Out);
      }
      case FUSE_FLUSH:
      case FUSE_RELEASE:
      case FUSE_RELEASEDIR:
      case FUSE_FSYNC:
      case FUSE_DESTROY: return ReplyError(Device, In, 0);
      case FUSE_FORGET:
      case FUSE_BATCH_FORGET:
      case FUSE_INTERRUPT: return;  // no answer
      default: return ReplyError(Device, In, ENOSYS);
    }
  }

  std::string FFolder;
  pid_t FServer = -1;
  int FCommands = -1, FAnswers = -1;
  bool FMounted = false;
  std::atomic<int>* FCounts = static_cast<std::atomic<int>*>(MAP_FAILED);  // shared with the server
};

// Another process holds a file open for writing on a FUSE file system. The
// look at whether a file of this disk is written goes through that
// process's descriptors without one request to the FUSE file system (one
// that hangs would hold it up for good). A file on the FUSE file system is
// found written all the same. While the file system hangs, a look at its
// file from a thread that must not hang answers nothing within its bound,
// and nothing at once after that, while looks at other files answer; once
// the file system answers again, so does the look.
TEST(FileWriters, TheLookNeverReachesTheFileSystemOfAnotherProcesssFile) {
  testing::TempDir Dir;
  TTinyFuse Fuse(Dir.File("fuse"));
  if (!Fuse.Mounted()) GTEST_SKIP() << "no FUSE file system can be mounted here (it takes root and /dev/fuse)";
  const std::string Held = Dir.File("fuse/held"), Local = Dir.File("print.lst");
  testing::WriteFileBytes(Local, "text");
  OtherProcess Holder(Held, O_WRONLY);
  ASSERT_TRUE(Holder.Opened());

  const int Before = Fuse.OwnRequests();
  EXPECT_FALSE(FileOpenForWritingByProcesses(Local));
  EXPECT_EQ(Fuse.OwnRequests(), Before) << "the look reached the FUSE file system of another process's file";
  EXPECT_TRUE(FileOpenForWritingByProcesses(Held));

  Fuse.Hold();
  EXPECT_EQ(FileOpenForWritingWithin(Held, std::chrono::milliseconds(100)), std::nullopt);
  EXPECT_EQ(FileOpenForWritingWithin(Held, std::chrono::seconds(60)), std::nullopt) << "not waited for again";
  EXPECT_EQ(FileOpenForWritingWithin(Local, std::chrono::seconds(60)), false);
  Fuse.Release();
  std::optional<bool> Answer;
  for (int Round = 0; !Answer && Round < 3000; ++Round) {
    Answer = FileOpenForWritingWithin(Held, std::chrono::seconds(60));
    if (!Answer) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the overdue look ends
  }
  EXPECT_EQ(Answer, true);
}

}  // namespace
}  // namespace vx
