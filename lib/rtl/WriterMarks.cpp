#include "rtl/WriterMarks.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace vx {

namespace {

// Eight hex digits of the host name's FNV-1a hash.
const std::string& MachineMark() {
  static const std::string Mark = [] {
    char Host[256] = {};
    ::gethostname(Host, sizeof Host - 1);
    uint32_t Hash = 2166136261u;
    for (const char* p = Host; *p; ++p) Hash = (Hash ^ static_cast<unsigned char>(*p)) * 16777619u;
    char Text[9];
    std::snprintf(Text, sizeof Text, "%08x", Hash);
    return std::string(Text);
  }();
  return Mark;
}

bool Digits(std::string_view Text) {
  return !Text.empty() && Text.size() <= 10 && Text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string NewWriterMark() {
  static std::atomic<unsigned> Counter{0};
  return std::to_string(::getpid()) + "-" + std::to_string(Counter++) + "." + MachineMark();
}

pid_t WriterOfMark(std::string_view Mark, bool OldForm) {
  if (const std::size_t Point = Mark.find('.'); Point != std::string_view::npos) {
    if (Mark.substr(Point + 1) != MachineMark()) return 0;
    Mark = Mark.substr(0, Point);
  } else if (!OldForm) {
    return 0;
  }
  const std::size_t Dash = Mark.find('-');
  if (Dash == std::string_view::npos || !Digits(Mark.substr(0, Dash)) || !Digits(Mark.substr(Dash + 1))) return 0;
  const long long Pid = std::stoll(std::string(Mark.substr(0, Dash)));
  return Pid > 0 && Pid <= std::numeric_limits<pid_t>::max() ? static_cast<pid_t>(Pid) : 0;
}

pid_t WriterOfName(std::string_view Name, std::string_view Prefix, bool OldForm) {
  return Name.starts_with(Prefix) ? WriterOfMark(Name.substr(Prefix.size()), OldForm) : 0;
}

bool WriterRuns(pid_t Pid) {
  // A process that runs, whoever's it is (EPERM), may still be writing.
  if (::kill(Pid, 0) != 0 && errno == ESRCH) return false;
  // The state follows the command's name, in brackets that the name may
  // itself hold: after the last ")".
  char Path[32];
  std::snprintf(Path, sizeof Path, "/proc/%ld/stat", static_cast<long>(Pid));
  FILE* Stat = std::fopen(Path, "re");
  if (!Stat) return true;
  char Line[512];
  const bool Read = std::fgets(Line, sizeof Line, Stat) != nullptr;
  std::fclose(Stat);
  const char* Close = Read ? std::strrchr(Line, ')') : nullptr;
  if (!Close || Close[1] != ' ') return true;
  return Close[2] != 'Z' && Close[2] != 'X';
}

}  // namespace vx
