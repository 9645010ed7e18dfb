// Whether a file is open for writing: a descriptor of this process or of
// another one that writes counts, one that only reads does not; both ways of
// asking give the same answers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace
}  // namespace vx
