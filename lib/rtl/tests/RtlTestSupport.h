// Helpers for the run-time layer's tests: the time zone set for the length of
// a scope, and starting a helper program and waiting for its exit code
// without the run-time's own process functions.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <ctime>
#include <string>
#include <vector>

#include "testing/TestSupport.h"

extern char** environ;

namespace vx::testing {

// Sets the time zone (a TZ value) until the scope ends.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& Tz) : FEnv(new ScopedEnv("TZ", Tz)) { ::tzset(); }
  ~ScopedTimeZone() {
    delete FEnv;
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  ScopedEnv* FEnv;
};

// Runs a program with arguments and gives its exit code (-1 when it could not
// run or did not exit normally).
inline int RunAndWait(const std::string& Program, const std::vector<std::string>& Arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(Program.c_str()));
  for (const std::string& a : Arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (::posix_spawn(&pid, Program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace vx::testing
