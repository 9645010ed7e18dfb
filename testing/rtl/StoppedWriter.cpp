#include "testing/rtl/StoppedWriter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "rtl/DiskFileSets.h"

namespace vx::testing {

TStoppedWriter::TStoppedWriter(int Step, const std::function<void()>& Work, bool MainThreadEnds) {
  int Pipe[2], GoPipe[2];
  if (::pipe2(Pipe, O_CLOEXEC) != 0) return;
  if (::pipe2(GoPipe, O_CLOEXEC) != 0) {
    ::close(Pipe[0]);
    ::close(Pipe[1]);
    return;
  }
  FChild = ::fork();
  if (FChild == 0) {
    ::close(Pipe[0]);
    ::close(GoPipe[1]);
    const int Told = Pipe[1], Going = GoPipe[0];
    auto Run = [Step, Work, Told, Going] {
      int Count = 0;
      SetFileSetStepHook([&] {
        if (++Count != Step) return;
        const char Stopped = 's';
        if (::write(Told, &Stopped, 1) != 1) ::_exit(2);
        // It goes on only when told to: the pipe closed unwritten (the
        // test went on without it, or ended) ends it.
        char Go;
        ssize_t Got;
        while ((Got = ::read(Going, &Go, 1)) < 0 && errno == EINTR) continue;
        if (Got != 1) ::_exit(2);
      });
      try {
        Work();
      } catch (...) {
        // Ended all the same: the test looks at what it left.
      }
      const char Ended = 'e';
      ::_exit(::write(Told, &Ended, 1) == 1 ? 0 : 2);
    };
    if (!MainThreadEnds) Run();
    std::thread(Run).detach();
    // Ends the main thread alone, without unwinding the test's frames.
    ::syscall(SYS_exit, 0);
  }
  ::close(Pipe[1]);
  ::close(GoPipe[0]);
  FGo = GoPipe[1];
  char Told = 0;
  if (FChild > 0 && ::read(Pipe[0], &Told, 1) == 1) FStopped = Told == 's';
  ::close(Pipe[0]);
  if (FChild > 0 && !FStopped) {
    ::waitpid(FChild, nullptr, 0);
    FChild = -1;
  }
}

TStoppedWriter::~TStoppedWriter() {
  if (FGo >= 0) ::close(FGo);
  if (FChild <= 0) return;
  ::kill(FChild, SIGKILL);
  ::waitpid(FChild, nullptr, 0);
}

void TStoppedWriter::Kill(bool Reap) {
  if (FChild <= 0) return;
  ::kill(FChild, SIGKILL);
  siginfo_t Info{};
  ::waitid(P_PID, static_cast<id_t>(FChild), &Info, WEXITED | (Reap ? 0 : WNOWAIT));
  if (Reap) FChild = -1;
}

void TStoppedWriter::Go() {
  if (FGo < 0) return;
  const char Go = 'g';
  if (::write(FGo, &Go, 1) != 1) Kill();
  ::close(FGo);
  FGo = -1;
}

void TStoppedWriter::Join() {
  if (FChild <= 0) return;
  ::waitpid(FChild, nullptr, 0);
  FChild = -1;
}

}  // namespace vx::testing
