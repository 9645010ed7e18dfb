// The Tabula program of the X tests: started on a display with its error
// output in a file and the environment additions given, ended with SIGTERM
// when a test leaves it running.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace vx::testing {

class TTabulaProgram {
 public:
  TTabulaProgram(const std::string& Display, const std::string& ErrorFile,
                 const std::vector<std::pair<std::string, std::string>>& Environment = {}) {
    FPid = fork();
    if (FPid == 0) {
      if (FILE* Err = std::fopen(ErrorFile.c_str(), "w")) dup2(fileno(Err), 2);
      setenv("DISPLAY", Display.c_str(), 1);
      unsetenv("QT_QPA_PLATFORM");
      for (const auto& [Name, Value] : Environment) setenv(Name.c_str(), Value.c_str(), 1);
      execl(VX_TABULA, VX_TABULA, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~TTabulaProgram() {
    if (Running()) {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
    }
  }
  TTabulaProgram(const TTabulaProgram&) = delete;
  TTabulaProgram& operator=(const TTabulaProgram&) = delete;

  bool Running() const { return FPid > 0 && waitpid(FPid, nullptr, WNOHANG) == 0; }
  // True when it has ended, with its wait status in Status.
  bool Ended(int& Status) {
    if (FPid <= 0 || waitpid(FPid, &Status, WNOHANG) != FPid) return false;
    FPid = -1;
    return true;
  }

 private:
  pid_t FPid = -1;
};

}  // namespace vx::testing
