#include "rtl/WriterMarks.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "rtl/DiskFiles.h"

namespace vx {

namespace {

// Eight hex digits of the FNV-1a hash of a text.
std::string HashMark(std::string_view Text) {
  uint32_t Hash = 2166136261u;
  for (const char C : Text) Hash = (Hash ^ static_cast<unsigned char>(C)) * 16777619u;
  char Mark[9];
  std::snprintf(Mark, sizeof Mark, "%08x", Hash);
  return Mark;
}

const std::string& MachineMark() {
  static const std::string Mark = [] {
    char Host[256] = {};
    ::gethostname(Host, sizeof Host - 1);
    return HashMark(Host);
  }();
  return Mark;
}

// The boot's mark; empty where the system does not tell the boot.
const std::string& BootMark() {
  static const std::string Mark = [] {
    std::string Id;
    return ReadDiskFile("/proc/sys/kernel/random/boot_id", Id) && !Id.empty() ? HashMark(Id) : std::string();
  }();
  return Mark;
}

// What a process's (or thread's) stat file tells: its state, and when it
// started in this boot. Both follow the command's name, in brackets that
// the name may itself hold: after the last ")".
struct TProcessStat {
  char State = 0;
  std::string Start;
};

// Reads a file of /proc, whose reads end short at its end.
bool ReadProcFile(const std::string& Path, std::string& Text) {
  const int Handle = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Handle < 0) return false;
  char Buffer[4096];
  ssize_t Got;
  Text.clear();
  while ((Got = ::read(Handle, Buffer, sizeof Buffer)) > 0 || (Got < 0 && errno == EINTR)) {
    if (Got < 0) continue;
    Text.append(Buffer, static_cast<std::size_t>(Got));
    if (static_cast<std::size_t>(Got) < sizeof Buffer) break;
  }
  ::close(Handle);
  return Got >= 0;
}

bool ReadProcessStat(const std::string& Path, TProcessStat& Stat) {
  std::string Line;
  if (!ReadProcFile(Path, Line)) return false;
  const std::size_t Close = Line.rfind(')');
  if (Close == std::string::npos || Close + 2 >= Line.size()) return false;
  Stat.State = Line[Close + 2];
  // The start is the 22nd field, the state the 3rd.
  std::size_t At = Close + 2;
  for (int Field = 3; Field < 22 && At != std::string::npos; ++Field) At = Line.find(' ', At + 1);
  if (At == std::string::npos) return false;
  Stat.Start = Line.substr(At + 1, Line.find_first_of(" \n", At + 1) - At - 1);
  return true;
}

bool Digits(std::string_view Text, std::size_t Most) {
  return !Text.empty() && Text.size() <= Most && Text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool IsStarted(std::string_view Text) {
  const std::string_view Boot = Text.substr(0, 8);
  return Text.size() > 9 && Text[8] == '-' && Boot.find_first_not_of("0123456789abcdef") == std::string_view::npos &&
         Digits(Text.substr(9), 20);
}

// Whether any thread of the process runs (its main thread a zombie): its
// tasks as /proc lists them; where they cannot be read, it may.
bool AnyThreadRuns(const std::string& Process) {
  DIR* Tasks = ::opendir((Process + "/task").c_str());
  if (!Tasks) return true;
  bool Runs = false;
  while (const dirent* Task = ::readdir(Tasks)) {
    TProcessStat Stat;
    if (Digits(Task->d_name, 10) && ReadProcessStat(Process + "/task/" + Task->d_name + "/stat", Stat) &&
        Stat.State != 'Z' && Stat.State != 'X') {
      Runs = true;
      break;
    }
  }
  ::closedir(Tasks);
  return Runs;
}

}  // namespace

std::string NewWriterMark() {
  static std::atomic<unsigned> Counter{0};
  std::string Mark = std::to_string(::getpid()) + "-" + std::to_string(Counter++) + "." + MachineMark();
  TProcessStat Self;
  if (!BootMark().empty() && ReadProcessStat("/proc/self/stat", Self) && Digits(Self.Start, 20))
    Mark += "." + BootMark() + "-" + Self.Start;
  return Mark;
}

namespace {

// The parts of a mark, on whichever machine: false when Mark is no mark.
// With OldForm a mark without ".<machine>" (a temporary of an older
// version) is one too (Machine empty).
struct TMarkParts {
  pid_t Pid = 0;
  std::string_view Machine, Started;
};

bool ReadMark(std::string_view Mark, bool OldForm, TMarkParts& Parts) {
  if (const std::size_t Point = Mark.find('.'); Point != std::string_view::npos) {
    Parts.Machine = Mark.substr(Point + 1);
    if (const std::size_t Next = Parts.Machine.find('.'); Next != std::string_view::npos) {
      Parts.Started = Parts.Machine.substr(Next + 1);
      Parts.Machine = Parts.Machine.substr(0, Next);
      if (!IsStarted(Parts.Started)) return false;
    }
    if (Parts.Machine.size() != 8 || Parts.Machine.find_first_not_of("0123456789abcdef") != std::string_view::npos)
      return false;
    Mark = Mark.substr(0, Point);
  } else if (!OldForm) {
    return false;
  }
  const std::size_t Dash = Mark.find('-');
  if (Dash == std::string_view::npos || !Digits(Mark.substr(0, Dash), 10) || !Digits(Mark.substr(Dash + 1), 10))
    return false;
  const long long Pid = std::stoll(std::string(Mark.substr(0, Dash)));
  if (Pid <= 0 || Pid > std::numeric_limits<pid_t>::max()) return false;
  Parts.Pid = static_cast<pid_t>(Pid);
  return true;
}

}  // namespace

TWriter WriterOfMark(std::string_view Mark, bool OldForm) {
  TMarkParts Parts;
  if (!ReadMark(Mark, OldForm, Parts) || (!Parts.Machine.empty() && Parts.Machine != MachineMark())) return {};
  return {Parts.Pid, std::string(Parts.Started)};
}

std::string WriterKey(std::string_view Mark) {
  TMarkParts Parts;
  if (!ReadMark(Mark, false, Parts)) return {};
  std::string Key = std::to_string(Parts.Pid) + "." + std::string(Parts.Machine);
  return Parts.Started.empty() ? Key : Key + "." + std::string(Parts.Started);
}

bool IsWritersMark(std::string_view Mark) { return !WriterKey(Mark).empty(); }

TWriter WriterOfName(std::string_view Name, std::string_view Prefix, bool OldForm) {
  return Name.starts_with(Prefix) ? WriterOfMark(Name.substr(Prefix.size()), OldForm) : TWriter{};
}

bool WriterRuns(const TWriter& Writer) {
  // A process that runs, whoever's it is (EPERM), may still be writing.
  if (::kill(Writer.Pid, 0) != 0 && errno == ESRCH) return false;
  const std::string Process = "/proc/" + std::to_string(Writer.Pid);
  TProcessStat Stat;
  if (!ReadProcessStat(Process + "/stat", Stat)) return true;
  if (!Writer.Started.empty() && !BootMark().empty() && Writer.Started != BootMark() + "-" + Stat.Start) return false;
  return (Stat.State != 'Z' && Stat.State != 'X') || AnyThreadRuns(Process);
}

}  // namespace vx
