/*
 * Starts programs named by Windows-style command lines on Linux. A line is split into program and
 * tail, the program is looked up on PATH or through the path mapper and classed as a Linux binary
 * or script, or as a DOS program run through VX_DOS_RUNNER, and the argument and environment
 * strings are built before anything is spawned. TProcess keeps its state in a shared TState:
 * SetCommandLine, SetDirectory and Environment must come before Start, and ReadOutput and
 * WaitForOutput read the child's output and error from a non-blocking pipe afterwards. Exit
 * statuses are reaped under a mutex, so Terminate never signals an id that has already been
 * reaped.
 */
#include "rtl/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "rtl/AnsiStrings.h"
#include "rtl/CodePages.h"
#include "rtl/FilePaths.h"
#include "rtl/OSErrors.h"
#include "rtl/PathMapper.h"
#include "rtl/TextConv.h"

namespace vx {

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

// SplitCommandLine, telling also whether the program was quoted.
void SplitProgram(std::string_view CommandLine, std::string& Program, std::string& Tail, bool& Quoted) {
  std::size_t i = 0;
  while (i < CommandLine.size() && IsBlank(CommandLine[i])) ++i;
  std::size_t end;
  Quoted = i < CommandLine.size() && CommandLine[i] == '"';
  // A quoted program runs to the next quote, or to the end of the line if there is none; end then
  // steps past the closing quote. For `  "a b.exe"  -x`, Program is "a b.exe" and Tail is "-x".
  if (Quoted) {
    std::size_t close = CommandLine.find('"', i + 1);
    if (close == std::string_view::npos) close = CommandLine.size();
    Program = std::string(CommandLine.substr(i + 1, close - i - 1));
    end = close + 1;
  } else {
    end = i;
    while (end < CommandLine.size() && !IsBlank(CommandLine[end])) ++end;
    Program = std::string(CommandLine.substr(i, end - i));
  }
  while (end < CommandLine.size() && IsBlank(CommandLine[end])) ++end;
  Tail = end < CommandLine.size() ? std::string(CommandLine.substr(end)) : std::string();
}

// The comparison ignores case, so "run.bat" counts.
bool HasDosExtension(const std::string& Name) {
  std::string ext = UpperCase(ExtractFileExt(Name));
  return ext == ".EXE" || ext == ".COM" || ext == ".BAT";
}

bool IsRegularFile(const std::string& Disk) {
  struct stat st;
  return ::stat(Disk.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An executable that Linux can run itself: a binary or a script, not a DOS
// program that merely carries execute permission (as on many shared folders).
bool IsLinuxProgram(const std::string& Disk, bool DosName) {
  // A file with a DOS extension counts as a Linux program only when its first bytes are the ELF
  // magic or "#!"; other executable files do not need this check.
  if (!IsRegularFile(Disk) || ::access(Disk.c_str(), X_OK) != 0) return false;
  if (!DosName) return true;
  int fd = ::open(Disk.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char head[4] = {};
  ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  return (n == 4 && std::memcmp(head, "\x7F" "ELF", 4) == 0) || (n >= 2 && head[0] == '#' && head[1] == '!');
}

// Empty entries, as in "a::b" or a trailing ":", add no folder.
std::vector<std::string> PathFolders() {
  std::vector<std::string> folders;
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    std::size_t colon = rest.find(':');
    std::string_view folder = rest.substr(0, colon);
    if (!folder.empty()) folders.emplace_back(folder);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return folders;
}

// Looks for a program named as a command line names it. Disk is the file to
// run (the program itself; for a DOS program only its proof of existence).
bool FindProgram(const std::string& Program, const std::string& WorkDisk, std::string& Disk, TProgramKind& Kind) {
  if (Program.empty()) return false;
  // Names are tried in order: the name as written, then with .EXE, .COM and .BAT when it has no
  // extension. So "prog" tries prog, prog.EXE, prog.COM and prog.BAT.
  std::vector<std::string> names{Program};
  if (ExtractFileExt(Program).empty()) {
    for (const char* ext : {".EXE", ".COM", ".BAT"}) names.push_back(Program + ext);
  }
  // A Linux program wins over a DOS one; a regular file with a DOS extension that fails the Linux
  // test is taken as DOS.
  auto classify = [&](const std::string& disk, const std::string& name) {
    if (IsLinuxProgram(disk, HasDosExtension(name))) {
      Kind = TProgramKind::pkLinux;
    } else if (HasDosExtension(name) && IsRegularFile(disk)) {
      Kind = TProgramKind::pkDos;
    } else {
      return false;
    }
    Disk = disk;
    return true;
  };

  // A name with a separator or a drive colon goes through the path mapper, so each element is
  // looked up without regard to case.
  if (Program.find_first_of("\\/:") != std::string::npos) {
    for (const std::string& name : names) {
      std::string disk;
      if (TryMapPath(name, disk) && classify(disk, name)) return true;
    }
    return false;
  }
  // A bare name: a Linux program on PATH as Linux looks for it (exact
  // spelling), else a DOS program in the working folder or on PATH.
  const std::vector<std::string> folders = PathFolders();
  // On PATH, Linux programs are found only by their exact spelling, without extension variants.
  for (const std::string& folder : folders) {
    std::string disk = folder + "/" + FileNameToDisk(Program);
    if (IsLinuxProgram(disk, HasDosExtension(Program))) {
      Kind = TProgramKind::pkLinux;
      Disk = disk;
      return true;
    }
  }
  // DOS programs are searched for in the working folder first, then on PATH. Each folder is turned
  // back into a program path so that TryMapPath does the case-insensitive lookup, and only names
  // with a DOS extension qualify.
  std::vector<std::string> dosFolders{WorkDisk.empty() ? std::string(".") : WorkDisk};
  dosFolders.insert(dosFolders.end(), folders.begin(), folders.end());
  for (const std::string& folder : dosFolders) {
    for (const std::string& name : names) {
      std::string disk;
      if (HasDosExtension(name) && TryMapPath(FileNameFromDisk(folder) + "/" + name, disk) && IsRegularFile(disk)) {
        Kind = TProgramKind::pkDos;
        Disk = disk;
        return true;
      }
    }
  }
  return false;
}

[[noreturn]] void NotFound(const std::string& Program) { throw TCreateProcessError(Program + " nem létezik."); }

// The program an unquoted line names when none of its parts was found: its
// first part, blanks included, that ends in a program's extension
// ("C:\Program files\Abev 2006\Abev.exe -x" names the whole path), else its
// first word.
std::string MissingProgramName(std::string_view Line, const std::string& FirstWord) {
  // For "C:\Program files\Abev 2006\Abev.exe -x" the candidates are "C:\Program", "C:\Program
  // files\Abev" and then "C:\Program files\Abev 2006\Abev.exe". The last has .EXE, so it is
  // returned.
  for (std::size_t end = Line.find(' '); end != std::string_view::npos; end = Line.find(' ', end + 1)) {
    const std::string candidate(Line.substr(0, end));
    if (HasDosExtension(candidate)) return candidate;
  }
  const std::string whole(Line);
  return HasDosExtension(whole) ? whole : FirstWord;
}

// Everything a start needs, prepared before anything starts.
struct TLaunch {
  TProgramKind Kind = TProgramKind::pkLinux;
  std::string Path;  // the file to run (the runner for a DOS program)
  std::string Program;
  std::vector<std::string> Argv, Envp;
  std::string Dir;
};

// Finds the program of a command line; Dir is the working folder on disk.
TCommandProgram FindInCommandLine(std::string_view CommandLine, const std::string& Dir) {
  TCommandProgram found;
  bool quoted;
  SplitProgram(CommandLine, found.Program, found.Tail, quoted);
  bool ok = FindProgram(found.Program, Dir, found.Disk, found.Kind);
  // An unquoted program path with blanks in it ("C:\Program files\x.exe"):
  // longer and longer parts of the line are tried, as Windows does.
  std::string_view line = CommandLine.substr(std::min(CommandLine.size(), CommandLine.find_first_not_of(" \t")));
  // The first candidate already runs to the second blank. For "C:\Program files\x.exe -a",
  // "C:\Program" has failed, "C:\Program files\x.exe" is found and Tail becomes "-a".
  for (std::size_t blank = line.find(' '); !ok && !quoted && blank != std::string_view::npos;) {
    std::size_t next = line.find(' ', blank + 1);
    std::string candidate(line.substr(0, next));
    if (FindProgram(candidate, Dir, found.Disk, found.Kind)) {
      ok = true;
      found.Program = candidate;
      found.Tail = next == std::string_view::npos ? std::string() : TrimLeft(line.substr(next + 1));
    }
    blank = next;
  }
  // A quoted program is named exactly as written.
  if (!ok) NotFound(quoted ? found.Program : MissingProgramName(line, found.Program));
  return found;
}

// An empty directory gives an empty result, and Spawn then skips the chdir. A mapping error is
// raised again as TCreateProcessError, so callers catch one exception type.
std::string MapWorkingFolder(std::string_view Directory) {
  if (Directory.empty()) return {};
  try {
    return MapPath(Directory);
  } catch (const EPathMapError& E) {
    throw TCreateProcessError(E.Message());
  }
}

// Every lookup and check happens here, so a failure raises before any process exists.
TLaunch PrepareLaunch(std::string_view CommandLine, std::string_view Directory, const TEnvironment& Env,
                      bool AnsiTail = false) {
  TLaunch launch;
  launch.Dir = MapWorkingFolder(Directory);
  TCommandProgram found = FindInCommandLine(CommandLine, launch.Dir);
  launch.Program = found.Program;
  launch.Path = found.Disk;
  launch.Kind = found.Kind;
  const std::string& tail = found.Tail;

  // argv[0] is the program as written; the tail is split by the Windows rules and each word is
  // converted to UTF-8.
  if (launch.Kind == TProgramKind::pkLinux) {
    launch.Argv.push_back(AnsiToUtf8(launch.Program));
    for (const std::string& word : SplitArguments(tail)) launch.Argv.push_back(AnsiToUtf8(word));
  } else {
    // With VX_DOS_RUNNER "dosrun -q" and the line "PROG.EXE /a /b", Path becomes dosrun's file and
    // argv becomes {"dosrun", "-q", "PROG.EXE", "/a /b"}: the tail stays one argument. The runner
    // itself must resolve to a Linux program.
    std::vector<std::string> runner = SplitArguments(GetEnvironmentVariable("VX_DOS_RUNNER"));
    if (runner.empty()) {
      throw TCreateProcessError("The DOS program " + launch.Program +
                                " cannot be started: set the environment variable VX_DOS_RUNNER");
    }
    TProgramKind runnerKind;
    if (!FindProgram(runner[0], {}, launch.Path, runnerKind) || runnerKind != TProgramKind::pkLinux) NotFound(runner[0]);
    for (const std::string& word : runner) launch.Argv.push_back(AnsiToUtf8(word));
    launch.Argv.push_back(AnsiToUtf8(launch.Program));
    // The DOS program's own bytes: unconverted, or program text made 852.
    launch.Argv.push_back(AnsiTail ? CharToOem(tail) : tail);
  }
  launch.Envp = Env.ToDisk();
  return launch;
}

// The pointers point into Strings, so Strings must outlive the result and must not change while
// the result is in use; the final null ends the array as exec expects.
std::vector<char*> CStrings(std::vector<std::string>& Strings) {
  std::vector<char*> result;
  for (std::string& s : Strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// Starts the prepared program; OutFd (-1: ours) becomes its output and error.
pid_t Spawn(TLaunch& Launch, int OutFd, bool NewSession) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attr);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (OutFd >= 0) {
    ::posix_spawn_file_actions_adddup2(&actions, OutFd, 1);
    ::posix_spawn_file_actions_adddup2(&actions, OutFd, 2);
  }
  if (!Launch.Dir.empty()) ::posix_spawn_file_actions_addchdir_np(&actions, Launch.Dir.c_str());
  // Every signal that can be reset goes back to its default action and the mask is emptied, so the
  // child does not inherit ignored or blocked signals. SIGKILL and SIGSTOP cannot be set.
  sigset_t all, none;
  ::sigfillset(&all);
  ::sigdelset(&all, SIGKILL);
  ::sigdelset(&all, SIGSTOP);
  ::sigemptyset(&none);
  ::posix_spawnattr_setsigdefault(&attr, &all);
  ::posix_spawnattr_setsigmask(&attr, &none);
  // Its own process group (or session), so that Terminate reaches what it starts.
  ::posix_spawnattr_setpgroup(&attr, 0);
  ::posix_spawnattr_setflags(&attr, static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                                       (NewSession ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP)));
  std::vector<char*> argv = CStrings(Launch.Argv), envp = CStrings(Launch.Envp);
  pid_t pid = -1;
  // posix_spawn returns the error number itself rather than setting errno.
  int error = ::posix_spawn(&pid, Launch.Path.c_str(), &actions, &attr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attr);
  if (error != 0) throw TCreateProcessError(Launch.Program + ": " + SysErrorMessage(error));
  return pid;
}

// A child killed by SIGKILL gives 137, as shells report it; a status that is neither exit nor
// signal gives -1.
int ExitCodeOf(int Status) {
  if (WIFEXITED(Status)) return WEXITSTATUS(Status);
  if (WIFSIGNALED(Status)) return 128 + WTERMSIG(Status);
  return -1;
}

}  // namespace

void SplitCommandLine(std::string_view CommandLine, std::string& Program, std::string& Tail) {
  bool quoted;
  SplitProgram(CommandLine, Program, Tail, quoted);
}

std::vector<std::string> SplitArguments(std::string_view Tail) { return SplitArguments(Tail, {}); }

// Windows argument rules. Positions marked in Plain are literal, never syntax. 2n backslashes
// before a quote give n backslashes and the quote toggles quoting; 2n+1 give n and a literal
// quote; elsewhere backslashes are literal. Inside quotes "" gives one quote, and an empty pair ""
// gives an empty word. `a\\"b c"` gives `a\b c`.
std::vector<std::string> SplitArguments(std::string_view Tail, const std::vector<bool>& Plain) {
  auto plain = [&](std::size_t i) { return i < Plain.size() && Plain[i]; };
  auto syntax = [&](std::size_t i, char c) { return Tail[i] == c && !plain(i); };
  std::vector<std::string> words;
  std::size_t i = 0;
  const std::size_t n = Tail.size();
  while (true) {
    while (i < n && IsBlank(Tail[i]) && !plain(i)) ++i;
    if (i >= n) break;
    std::string word;
    bool inQuotes = false;
    while (i < n && (inQuotes || plain(i) || !IsBlank(Tail[i]))) {
      if (syntax(i, '\\')) {
        std::size_t k = 0;
        while (i < n && syntax(i, '\\')) ++k, ++i;
        if (i < n && syntax(i, '"')) {
          word.append(k / 2, '\\');
          if (k % 2 == 1) {
            word += '"';
            ++i;
          }
        } else {
          word.append(k, '\\');
        }
      } else if (syntax(i, '"')) {
        if (inQuotes && i + 1 < n && syntax(i + 1, '"')) {
          word += '"';
          i += 2;
        } else {
          inQuotes = !inQuotes;
          ++i;
        }
      } else {
        word += Tail[i];
        ++i;
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

// The inverse of SplitArguments. Backslashes before a quote are doubled plus one, and trailing
// backslashes are doubled because the closing quote follows. `a\"b` becomes `"a\\\"b"`, which
// reads back as `a\"b`.
std::string QuoteArgument(std::string_view Word) {
  if (!Word.empty() && Word.find_first_of(" \t\"") == std::string_view::npos) return std::string(Word);
  std::string quoted = "\"";
  std::size_t slashes = 0;
  for (char c : Word) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
    slashes = 0;
    quoted += c;
  }
  quoted.append(2 * slashes, '\\');
  quoted += '"';
  return quoted;
}

TCommandProgram FindCommandProgram(std::string_view CommandLine, std::string_view Directory) {
  return FindInCommandLine(CommandLine, MapWorkingFolder(Directory));
}

// Held through a shared_ptr, so copies of a TProcess share one child and one pipe.
struct TProcess::TState {
  std::string CommandLine, Directory;
  std::optional<TEnvironment> Env;
  TProgramKind Kind = TProgramKind::pkLinux;
  bool AnsiTail = false;
  pid_t Pid = -1;
  int OutFd = -1;
  bool OutEnded = false;
  std::mutex Mutex;  // guards Reaped and Status
  bool Reaped = false;
  int Status = 0;

  // Reaps the child when it has ended; true when it has.
  bool Ended() {
    std::lock_guard<std::mutex> guard(Mutex);
    // A process that never started counts as ended.
    if (Pid < 0 || Reaped) return true;
    int status;
    pid_t r;
    do r = ::waitpid(Pid, &status, WNOHANG); while (r < 0 && errno == EINTR);
    // ECHILD means the child is no longer ours to wait for; it counts as ended with status 0, so
    // ExitCode gives 0.
    if (r == Pid || (r < 0 && errno == ECHILD)) {
      Reaped = true;
      Status = r == Pid ? status : 0;
    }
    return Reaped;
  }
};

TProcess::TProcess() : FState(std::make_shared<TState>()) {}

// A running child gets a detached thread that keeps reading, so the child never blocks on a full
// pipe, and then reaps it so no zombie is left. Only fd and pid are captured, not the state.
TProcess::~TProcess() {
  TState& s = *FState;
  if (s.Pid < 0) return;
  if (s.Ended()) {
    if (s.OutFd >= 0) ::close(s.OutFd);
    return;
  }
  // Left running: drain its output until it closes the pipe, then reap it.
  int fd = s.OutFd;
  pid_t pid = s.Pid;
  std::thread([fd, pid] {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    char buffer[4096];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    ::close(fd);
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

void TProcess::SetCommandLine(std::string_view CommandLine) { FState->CommandLine = std::string(CommandLine); }
const std::string& TProcess::CommandLine() const { return FState->CommandLine; }
void TProcess::SetDirectory(std::string_view Directory) { FState->Directory = std::string(Directory); }
void TProcess::SetAnsiTail(bool Value) { FState->AnsiTail = Value; }

TEnvironment& TProcess::Environment() {
  // The current environment is copied on first use; edits made before Start become the child's
  // environment.
  if (!FState->Env) FState->Env = TEnvironment::Current();
  return *FState->Env;
}

void TProcess::Start() {
  TState& s = *FState;
  if (s.Pid >= 0) throw EInvalidOperation("The process has already been started");
  TLaunch launch = PrepareLaunch(s.CommandLine, s.Directory, Environment(), s.AnsiTail);
  int fds[2];
  // Both ends are close-on-exec. The child's descriptors 1 and 2 come from dup2, which leaves them
  // open across exec.
  if (::pipe2(fds, O_CLOEXEC) != 0) RaiseLastOSError();
  try {
    // If Spawn fails, Pid stays -1, so Start can be called again.
    s.Pid = Spawn(launch, fds[1], false);
  } catch (...) {
    ::close(fds[0]);
    ::close(fds[1]);
    throw;
  }
  ::close(fds[1]);
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  s.OutFd = fds[0];
  s.Kind = launch.Kind;
}

TProgramKind TProcess::Kind() const { return FState->Kind; }
int TProcess::ProcessID() const { return FState->Pid; }

// Appends everything available now and returns the byte count. 0 means either nothing waiting or
// the end of the output; OutputEnded tells which.
int TProcess::ReadOutput(std::string& Output) {
  TState& s = *FState;
  if (s.OutFd < 0 || s.OutEnded) return 0;
  int total = 0;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(s.OutFd, buffer, sizeof buffer);
    if (n > 0) {
      Output.append(buffer, static_cast<std::size_t>(n));
      total += static_cast<int>(n);
    } else if (n == 0) {
      s.OutEnded = true;
      break;
    } else if (errno != EINTR) {
      break;  // EAGAIN: nothing more waits
    }
  }
  return total;
}

bool TProcess::WaitForOutput(int TimeoutMs) {
  TState& s = *FState;
  if (s.OutFd < 0 || s.OutEnded) return true;
  // True when data or end of file is ready, or when there is no pipe; false on timeout or a poll
  // error. A negative TimeoutMs waits without limit.
  struct pollfd p {s.OutFd, POLLIN, 0};
  int r;
  do r = ::poll(&p, 1, TimeoutMs); while (r < 0 && errno == EINTR);
  return r > 0;
}

bool TProcess::OutputEnded() const { return FState->OutFd < 0 || FState->OutEnded; }

// Reaps as a side effect, through Ended.
bool TProcess::Running() { return FState->Pid >= 0 && !FState->Ended(); }

bool TProcess::WaitFor(int TimeoutMs) {
  // Checks every 5 ms; a negative TimeoutMs never times out. A process never started returns true
  // at once.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (Running()) {
    if (TimeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

int TProcess::ExitCode() {
  // -1 while running or never started; otherwise the exit code, or 128 plus the signal.
  if (Running() || FState->Pid < 0) return -1;
  std::lock_guard<std::mutex> guard(FState->Mutex);
  return ExitCodeOf(FState->Status);
}

void TProcess::Terminate() {
  TState& s = *FState;
  // The lock keeps Ended from reaping between this check and the kills. The group is killed first,
  // then the pid itself.
  std::lock_guard<std::mutex> guard(s.Mutex);
  if (s.Pid < 0 || s.Reaped) return;  // a reaped id may already belong to another process
  ::kill(-s.Pid, SIGKILL);
  ::kill(s.Pid, SIGKILL);
}

// Runs in its own session with the caller's output. A detached thread reaps the child, and only
// its pid is returned.
int StartDetached(std::string_view CommandLine, std::string_view Directory, const TEnvironment* Environment) {
  TLaunch launch = PrepareLaunch(CommandLine, Directory, Environment ? *Environment : TEnvironment::Current());
  pid_t pid = Spawn(launch, -1, true);
  std::thread([pid] {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return pid;
}

}  // namespace vx
