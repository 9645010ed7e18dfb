/*
 * Runs a private CUPS scheduler for tests inside a fresh temporary folder, with a PDF-writing
 * backend, and offers helpers that add queues, print files, wait for the resulting PDFs and
 * inspect them with the poppler command-line tools. CupsServer holds a State. Prepare builds the
 * folder tree, configuration and program files. Spawn forks the scheduler into a private mount
 * namespace where the private etc folder covers /etc/cups. WaitUntilReady polls the scheduler's
 * Unix socket. The constructor runs these three in that order and removes everything if one fails,
 * while Stop and Start end and restart only the scheduler and keep its folder and queues. Every
 * external tool runs through RunTool, with CUPS_SERVER pointed at the socket where needed, and
 * Shared keeps one server for the whole program.
 */
#include "testing/CupsServer.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

// Read by RunTool to build each child's environment from this process's own.
extern char** environ;

namespace vx::testing {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// System files the fixture depends on; Prepare refuses to start when any of these is missing.
const fs::path kBackend = "/usr/lib/cups/backend/cups-pdf";
const fs::path kPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd";
const fs::path kSystemServerBin = "/usr/lib/cups";
const fs::path kGhostscript = "/usr/bin/gs";
// cups-pdf reads its settings from this folder; in the server's namespace the
// private configuration folder stands there.
const char* const kCupsPdfConfigFolder = "/etc/cups";
// Appended to errors about missing programs or files.
const char* const kSetupHint = " (scripts/setup installs cups, printer-driver-cups-pdf and poppler-utils)";
// A wait for PDF files gives up after this long in all, however busy the
// server is (a job that never ends).
constexpr std::chrono::minutes kLongestWait{30};

// What RunTool collects: both output streams in full, read side by side so that neither pipe fills
// and blocks the tool.
struct ToolResult {
  int Status = -1;  // the exit status; -1 when it did not end normally
  std::string Out, Err;
};

// Runs a program found on PATH, without a shell, with CUPS_SERVER set to
// Server when it is given; collects its output.
ToolResult RunTool(const std::vector<std::string>& Argv, const std::string& Server = {}) {
  // The child inherits this environment; an existing CUPS_SERVER entry is replaced only when
  // Server is given, otherwise the inherited value stays.
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    if (!Server.empty() && std::strncmp(*e, "CUPS_SERVER=", 12) == 0) continue;
    envStrings.emplace_back(*e);
  }
  if (!Server.empty()) envStrings.push_back("CUPS_SERVER=" + Server);
  std::vector<char*> envp, argv;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  // A writable copy of Argv, so that data() gives the char* that posix_spawnp needs and the
  // strings stay alive through the spawn.
  std::vector<std::string> args = Argv;
  for (auto& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);

  // Both pipes are close-on-exec; the dup2 actions give the child plain copies on 1 and 2, so
  // after exec the tool holds no other pipe ends.
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) throw CupsServerError("pipe: " + std::string(std::strerror(errno)));
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    throw CupsServerError("pipe: " + std::string(std::strerror(errno)));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input comes from /dev/null, so a tool that reads input sees end of file at once
  // instead of waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write ends at once; otherwise the read ends would never report end of
  // file after the child exits.
  close(outPipe[1]);
  close(errPipe[1]);
  ToolResult result;
  // posix_spawnp reports a failure to start, such as a program not on PATH, in its return value
  // rather than in errno.
  if (rc != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    throw CupsServerError("cannot run " + Argv[0] + ": " + std::strerror(rc) + kSetupHint);
  }
  // Reads both pipes until each has reported end of file or an error; open counts the pipes still
  // being read.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.Out, &result.Err};
  int open = 2;
  while (open > 0) {
    // A poll error other than EINTR stops reading; the remaining read ends are closed below and
    // the child is still reaped.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // POLLHUP and POLLERR are included so that a closed pipe gets one more read, which returns 0
      // and drops it.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  // waitpid is retried on EINTR, so the child is always reaped before returning.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A tool ended by a signal gets -1, which callers treat as a failure just like any non-zero
  // exit.
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Joins the command with spaces and appends the status, then standard error, then standard output;
// for example {"lp","-d","q"} with status 1 gives "lp -d q ended with 1: " followed by the output.
std::string Describe(const std::vector<std::string>& Argv, const ToolResult& R) {
  std::string s;
  for (const auto& a : Argv) s += (s.empty() ? "" : " ") + a;
  return s + " ended with " + std::to_string(R.Status) + ": " + R.Err + R.Out;
}

// Creates or truncates the file, then sets Mode explicitly so the umask does not decide it;
// closing before the check catches errors raised when the stream flushes.
void WriteText(const fs::path& Path, const std::string& Text, fs::perms Mode = fs::perms(0644)) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out << Text;
  out.close();
  if (!out) throw CupsServerError("cannot write " + Path.string());
  fs::permissions(Path, Mode);
}

std::string LastLines(const fs::path& Path, size_t Count) {
  std::ifstream in(Path);
  std::deque<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
    if (lines.size() > Count) lines.pop_front();
  }
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

// The job id of a cups-pdf output name "job_<id>-...pdf"; nullopt for other names.
std::optional<int> JobIdOf(const std::string& Name) {
  // Compiled once. "job_12-report.pdf" gives 12, while "job_12.pdf" gives nullopt, because a dash
  // must follow the digits.
  static const std::regex pattern(R"(^job_([0-9]+)-.*\.pdf$)");
  std::smatch m;
  if (!std::regex_match(Name, m, pattern)) return std::nullopt;
  return std::stoi(m[1].str());
}

// Ghostscript writes "%%EOF" last, so a PDF whose end holds it is complete.
bool PdfFinished(const fs::path& Path) {
  // Only the last 1024 bytes are searched: a 500-byte file is read whole, and a 10240-byte file
  // from offset 9216. An empty or unopenable file counts as unfinished.
  std::ifstream in(Path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const auto size = static_cast<long long>(in.tellg());
  if (size <= 0) return false;
  const long long tail = std::min<long long>(size, 1024);
  in.seekg(size - tail);
  std::string bytes(static_cast<size_t>(tail), '\0');
  in.read(bytes.data(), tail);
  return bytes.find("%%EOF") != std::string::npos;
}

// The finished PDFs of a queue's folder, by job id.
std::vector<std::pair<int, fs::path>> FinishedPdfs(const fs::path& Folder) {
  std::vector<std::pair<int, fs::path>> found;
  std::error_code ec;
  // With the error_code form, a missing or unreadable folder yields no entries instead of
  // throwing.
  for (const auto& entry : fs::directory_iterator(Folder, ec)) {
    const auto id = JobIdOf(entry.path().filename().string());
    // The name is tested first, so only job files are opened for the end-marker check; a PDF still
    // being written is left out until it is complete.
    if (id && entry.is_regular_file() && PdfFinished(entry.path())) found.emplace_back(*id, entry.path());
  }
  // Pairs sort by job id first, so callers receive the PDFs in job order.
  std::sort(found.begin(), found.end());
  return found;
}

// Writes the decimal digits with write() alone, because it runs in the forked child before exec;
// the digits are built lowest first and emitted in reverse.
void WriteNumber(int Fd, long Value) {
  char digits[24];
  int n = 0;
  if (Value < 0) Value = -Value;
  do {
    digits[n++] = static_cast<char>('0' + Value % 10);
    Value /= 10;
  } while (Value > 0 && n < 20);
  while (n > 0) {
    const char c = digits[--n];
    (void)!write(Fd, &c, 1);
  }
}

// In the forked child only calls that are safe after fork are made.
[[noreturn]] void ChildFailed(const char* What) {
  // errno is saved first because the writes below may change it.
  const int e = errno;
  (void)!write(2, "vx cups fixture: ", 17);
  (void)!write(2, What, std::strlen(What));
  (void)!write(2, " failed, errno ", 15);
  WriteNumber(2, e);
  (void)!write(2, "\n", 1);
  // _exit skips the atexit handlers and stream flushes inherited from the parent; 127 marks a
  // failure before the scheduler could run.
  _exit(127);
}

}  // namespace

// Base and Socket are set by Prepare, Pid and PidFd by Spawn. EndScheduler clears Pid and PidFd
// again, so Pid > 0 means a scheduler is running that still has to be ended.
struct CupsServer::State {
  Options Opts;
  fs::path Base;    // everything of the server lies below
  fs::path Socket;  // its only listener
  pid_t Pid = -1;
  // A pidfd that becomes readable when the scheduler ends, so waits can poll for its end with a
  // timeout.
  int PidFd = -1;

  fs::path Etc() const { return Base / "etc"; }
  fs::path Log() const { return Base / "log"; }

  void Prepare();
  void Spawn();
  void WaitUntilReady();
  // Ends the scheduler; Stop also removes everything of the server.
  void EndScheduler();
  void Stop();
  // Whether the server holds a job that is not done yet.
  bool Busy() const;
  std::string Fail(const std::string& Why) const;
};

// Prefixes the reason and, once Base exists, appends the last 20 lines of the scheduler's own
// output and of its error log, so that a failed start shows why.
std::string CupsServer::State::Fail(const std::string& Why) const {
  std::string text = "the private CUPS server: " + Why;
  if (!Base.empty()) {
    const std::string tail = LastLines(Log() / "cupsd.out", 20) + LastLines(Log() / "error_log", 20);
    if (!tail.empty()) text += "\n--- its log ---\n" + tail;
  }
  return text;
}

void CupsServer::State::Prepare() {
  // Checked first, since the chown below and the mounts in Spawn need root as well.
  if (geteuid() != 0)
    throw CupsServerError(Fail("needs root: the cups-pdf backend runs only as root and reads its settings from " +
                               std::string(kCupsPdfConfigFolder)));
  for (const fs::path& needed : {Opts.Cupsd, kBackend, kPdfPpd, kGhostscript})
    if (!fs::exists(needed)) throw CupsServerError(Fail(needed.string() + " is missing" + kSetupHint));
  if (!fs::is_directory(kCupsPdfConfigFolder))
    throw CupsServerError(Fail(std::string(kCupsPdfConfigFolder) + " is missing" + kSetupHint));
  // The lp group is given access to Base below, matching the User and Group lp of cups-files.conf.
  const passwd* lp = getpwnam("lp");
  if (!lp) throw CupsServerError(Fail("the user lp, which runs the filters, does not exist"));

  // mkdtemp fills in the Xs in place and creates the folder with mode 0700, which is why a
  // writable string's data() is passed.
  std::string pattern = (fs::temp_directory_path() / "vx-cups-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw CupsServerError(Fail("cannot create a temporary folder"));
  Base = pattern;
  Socket = Base / "cups.sock";
  // The filters run as lp and must reach the spool below; nobody else may.
  if (chown(Base.c_str(), 0, lp->pw_gid) != 0 || chmod(Base.c_str(), 0710) != 0)
    throw CupsServerError(Fail("cannot set the owner of " + Base.string()));
  for (const char* sub : {"etc", "etc/ppd", "spool", "spool/tmp", "cache", "state", "log", "bin", "bin/backend",
                          "cups-pdf-spool", "gstmp", "out"})
    fs::create_directories(Base / sub);
  // 01777 is world-writable with the sticky bit: anyone may create files there, but each may
  // remove only their own.
  fs::permissions(Base / "gstmp", fs::perms(01777));

  // The program files: links to the system's filters and helpers, copies of
  // the scheduler and the backend (their system paths may carry a security
  // profile that binds them to the system's folders).
  for (const char* sub : {"filter", "daemon", "cgi-bin", "driver", "monitor", "notifier"})
    if (fs::exists(kSystemServerBin / sub)) fs::create_directory_symlink(kSystemServerBin / sub, Base / "bin" / sub);
  // Base is fresh, so copy_file finds no existing target; Start calls only Spawn and never repeats
  // these copies.
  fs::copy_file(Opts.Cupsd, Base / "bin" / "cupsd");
  fs::permissions(Base / "bin" / "cupsd", fs::perms(0755));
  fs::copy_file(kBackend, Base / "bin" / "backend" / "cups-pdf");
  fs::permissions(Base / "bin" / "backend" / "cups-pdf", fs::perms(0700));  // 0700: CUPS runs it as root

  // The last filter hands the job's PDF to cups-pdf unchanged, wrapped in
  // the PostScript that cups-pdf expects and that makes Ghostscript run it.
  WriteText(Base / "bin" / "vxpdfinps",
            "#!/bin/sh\n"
            "set -e\n"
            "printf '%%!PS-Adobe-3.0\\n/vxdata currentfile /ASCIIHexDecode filter /ReusableStreamDecode filter\\n'\n"
            "if [ -n \"$6\" ]; then od -An -tx1 -v \"$6\"; else od -An -tx1 -v; fi\n"
            "printf '>\\ndef vxdata runpdf\\n%%%%EOF\\n'\n",
            fs::perms(0755));
  {
    // Copies the system PPD line by line and inserts two lines after *LanguageLevel: a filter
    // entry that sends PDF input through vxpdfinps, and the manual-copies flag.
    std::ifstream in(kPdfPpd);
    std::string ppd;
    for (std::string line; std::getline(in, line);) {
      ppd += line + "\n";
      // rfind at position 0 is a prefix test.
      if (line.rfind("*LanguageLevel:", 0) == 0) {
        ppd += "*cupsFilter2: \"application/vnd.cups-pdf application/vnd.cups-postscript 0 " +
               (Base / "bin" / "vxpdfinps").string() + "\"\n";
        ppd += "*cupsManualCopies: True\n";  // copies made by CUPS's page handling, as pages of the PDF
      }
    }
    if (ppd.find("*cupsFilter2") == std::string::npos)
      throw CupsServerError(Fail(kPdfPpd.string() + " has no *LanguageLevel line"));
    WriteText(Base / "cups-pdf.ppd", ppd);
  }

  // Every folder the scheduler writes to lies below Base, so the system's CUPS folders are left
  // untouched; the filters run as lp.
  WriteText(Etc() / "cups-files.conf",
            "ServerRoot " + Etc().string() + "\n" +                //
                "RequestRoot " + (Base / "spool").string() + "\n" +  //
                "TempDir " + (Base / "spool" / "tmp").string() + "\n" + "CacheDir " + (Base / "cache").string() +
                "\n" + "StateDir " + (Base / "state").string() + "\n" + "ServerBin " + (Base / "bin").string() +
                "\n" + "ErrorLog " + (Log() / "error_log").string() + "\n" + "AccessLog " +
                (Log() / "access_log").string() + "\n" + "PageLog " + (Log() / "page_log").string() + "\n" +
                "User lp\nGroup lp\nSystemGroup root\n");
  // The scheduler listens only on the private Unix socket, without browsing, a web interface or
  // authentication, and lets any client make any request; MaxLogSize 0 turns off log rotation.
  WriteText(Etc() / "cupsd.conf",
            "Listen " + Socket.string() +
                "\n"
                "LogLevel info\n"
                "MaxLogSize 0\n"
                // Queues are written down at once, so that a restart keeps them.
                "DirtyCleanInterval 0\n"
                "Browsing No\n"
                "BrowseLocalProtocols none\n"
                "WebInterface No\n"
                "DefaultAuthType None\n"
                "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");
}

// All strings the child needs are built before fork, so the child only makes system calls between
// fork and exec.
void CupsServer::State::Spawn() {
  const std::string cupsd = (Base / "bin" / "cupsd").string();
  const std::string conf = (Etc() / "cupsd.conf").string();
  const std::string files = (Etc() / "cups-files.conf").string();
  const std::string etc = Etc().string();
  const std::string out = (Log() / "cupsd.out").string();
  // -f keeps cupsd in the foreground, so Pid stays the scheduler's own process; -c and -s name the
  // two configuration files.
  const char* argv[] = {"cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
  // Close-on-exec here, but the child's dup2 copies on 1 and 2 survive exec, so the scheduler's
  // output is appended to cupsd.out.
  const int logFd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (logFd < 0) throw CupsServerError(Fail("cannot create " + out));
  // Taken before fork so the child can tell whether its parent has already gone.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    close(logFd);
    throw CupsServerError(Fail("fork: " + std::string(std::strerror(errno))));
  }
  if (pid == 0) {
    // The server ends with the test program, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, the child has already been reparented and no
    // signal would ever come, so it leaves at once.
    if (getppid() != parent) _exit(1);
    dup2(logFd, 1);
    dup2(logFd, 2);
    const int nullFd = open("/dev/null", O_RDONLY);
    if (nullFd >= 0) dup2(nullFd, 0);
    // A mount namespace of its own, so the bind mount below is seen only by the scheduler and its
    // children.
    if (unshare(CLONE_NEWNS) != 0) ChildFailed("unshare(CLONE_NEWNS)");
    // Making every mount private keeps the bind mount from propagating back into the system's
    // namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ChildFailed("making / private");
    // The private etc folder stands at /etc/cups for the backend. Files that AddPdfQueue writes
    // there later appear through the bind mount too.
    if (mount(etc.c_str(), kCupsPdfConfigFolder, nullptr, MS_BIND, nullptr) != 0) ChildFailed("bind mount /etc/cups");
    execv(cupsd.c_str(), const_cast<char* const*>(argv));
    ChildFailed("exec cupsd");
  }
  close(logFd);
  Pid = pid;
  // The pidfd lets WaitUntilReady and EndScheduler wait for the process's end with a timeout
  // instead of blocking in waitpid.
  PidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (PidFd < 0) throw CupsServerError(Fail("pidfd_open: " + std::string(std::strerror(errno))));
}

// Tries a connection about every 5 ms until one succeeds; each pause polls PidFd, so a scheduler
// that exits early is reaped and reported at once rather than after StartTimeout.
void CupsServer::State::WaitUntilReady() {
  const auto deadline = Clock::now() + Opts.StartTimeout;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = Socket.string();
  // The path plus its terminating zero must fit in sun_path, hence the >=.
  if (path.size() >= sizeof address.sun_path) throw CupsServerError(Fail("socket path too long: " + path));
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  for (;;) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool up = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    if (up) return;
    // Polls the socket with a deadline, waking at once when the server ends.
    pollfd p{PidFd, POLLIN, 0};
    if (poll(&p, 1, 5) > 0) {
      int status = 0;
      waitpid(Pid, &status, 0);
      // Pid is cleared so that EndScheduler neither signals nor waits again; it still closes
      // PidFd.
      Pid = -1;
      throw CupsServerError(Fail("cupsd ended at its start with status " + std::to_string(status)));
    }
    if (Clock::now() > deadline) throw CupsServerError(Fail("cupsd did not answer on " + path + " in time"));
  }
}

// SIGTERM, then up to 10 s for the pidfd to report the end, then SIGKILL. The process is always
// reaped, and a second call does nothing.
void CupsServer::State::EndScheduler() {
  if (Pid > 0) {
    kill(Pid, SIGTERM);
    pollfd p{PidFd, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) kill(Pid, SIGKILL);
    int status = 0;
    while (waitpid(Pid, &status, 0) < 0 && errno == EINTR) {
    }
    Pid = -1;
  }
  if (PidFd >= 0) close(PidFd);
  PidFd = -1;
}

void CupsServer::State::Stop() {
  EndScheduler();
  // Base is empty when Prepare failed before mkdtemp; the error_code form keeps a failed removal
  // from throwing, here and in the destructor.
  if (!Base.empty()) {
    std::error_code ec;
    fs::remove_all(Base, ec);
  }
}

// Asks the scheduler over its socket for active jobs. If it cannot be reached, or the query fails
// with -1, the server counts as not busy, and waiting then runs on the idle timeout alone.
bool CupsServer::State::Busy() const {
  http_t* http =
      httpConnect2(Socket.c_str(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
  if (!http) return false;
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
  cupsFreeJobs(count, jobs);
  httpClose(http);
  return count > 0;
}

CupsServer::CupsServer() : CupsServer(Options{}) {}

// If any step throws, Stop ends a started scheduler and deletes Base before the error propagates,
// since the destructor does not run after a failed constructor.
CupsServer::CupsServer(const Options& Opts) : FState(std::make_unique<State>()) {
  FState->Opts = Opts;
  try {
    FState->Prepare();
    FState->Spawn();
    FState->WaitUntilReady();
  } catch (...) {
    FState->Stop();
    throw;
  }
}

CupsServer::~CupsServer() { FState->Stop(); }

// Creates one server for the whole program on first use. A failed start is remembered and rethrown
// by every later call, and CUPS_SERVER is set for the whole process so the client library reaches
// the private server.
CupsServer& CupsServer::Shared() {
  static std::unique_ptr<CupsServer> server;
  static std::string failure;
  if (server) return *server;
  if (!failure.empty()) throw CupsServerError(failure);
  try {
    server = std::make_unique<CupsServer>();
  } catch (const std::exception& e) {
    failure = e.what();
    throw;
  }
  setenv("CUPS_SERVER", server->ServerName().c_str(), 1);
  return *server;
}

std::string CupsServer::ServerName() const { return FState->Socket.string(); }

// Ends only the scheduler: Base and its queues stay, so Start can bring back the same server, and
// DirtyCleanInterval 0 has the queues written to disk at once.
void CupsServer::Stop() { FState->EndScheduler(); }

// Does nothing while a scheduler runs; a failed restart ends the new process but keeps Base.
void CupsServer::Start() {
  if (FState->Pid > 0) return;
  try {
    FState->Spawn();
    FState->WaitUntilReady();
  } catch (...) {
    FState->EndScheduler();
    throw;
  }
}

void CupsServer::Admin(const std::vector<std::string>& Argv) {
  const ToolResult r = RunTool(Argv, ServerName());
  if (r.Status != 0) throw CupsServerError(Describe(Argv, r) + "\n" + LogTail());
}

// Points the CUPS client library at Server for the scope's lifetime; the destructor restores the
// previous CUPS_SERVER, or its absence.
CupsClientScope::CupsClientScope(const std::string& Server) {
  if (const char* Old = std::getenv("CUPS_SERVER")) FOld = Old;
  setenv("CUPS_SERVER", Server.c_str(), 1);
  cupsSetServer(nullptr);  // forget the server found before: the next use reads CUPS_SERVER
}

CupsClientScope::~CupsClientScope() {
  if (FOld) setenv("CUPS_SERVER", FOld->c_str(), 1);
  else unsetenv("CUPS_SERVER");
  cupsSetServer(nullptr);
}

// Name is limited to 1 to 100 letters, digits, '_' and '-' because it becomes part of a file name
// and of the device URI.
void CupsServer::AddPdfQueue(const std::string& Name, const fs::path& Folder) {
  static const std::regex validName("[A-Za-z0-9_-]{1,100}");
  if (!std::regex_match(Name, validName)) throw CupsServerError("not a queue name for the test server: " + Name);
  fs::create_directories(Folder);
  // Made absolute because the backend runs in the server with a working directory of its own.
  const fs::path out = fs::absolute(Folder);
  // Grp is the effective group's name, or root when the lookup fails.
  const group* g = getgrgid(getegid());
  const fs::path& base = FState->Base;
  WriteText(FState->Etc() / ("cups-pdf-" + Name + ".conf"),
            "Out " + out.string() + "\nSpool " + (base / "cups-pdf-spool").string() + "\nLog " +
                FState->Log().string() + "\nLogType 3\nGrp " + (g ? g->gr_name : "root") +
                "\nLabel 1\nTitlePref 0\nPDFVer 1.5\nUserUMask 0022\nGSTmp " + (base / "gstmp").string() +
                "\nGhostScript " + kGhostscript.string() +
                // The old PDF interpreter keeps the text of Qt's fonts, ő and ű too.
                "\nGSCall %s -q -dCompatibilityLevel=%s -dNEWPDF=false -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite "
                "-sOutputFile=\"%s\" -dAutoRotatePages=/None -dPDFSETTINGS=/prepress -c -f %s\n");
  // The device URI and the configuration file written above both carry Name; -E enables the queue
  // and lets it accept jobs.
  const std::vector<std::string> argv = {"lpadmin", "-p", Name, "-v", "cups-pdf:/" + Name, "-P",
                                         (base / "cups-pdf.ppd").string(), "-o", "printer-is-shared=false", "-E"};
  const ToolResult r = RunTool(argv, ServerName());
  if (r.Status != 0) throw CupsServerError(Describe(argv, r) + "\n" + LogTail());
}

// Each option becomes an -o pair, and "--" keeps a file name that starts with a dash from being
// read as an option. The greedy .* takes the last dash, so "request id is pdf-test-17 (1 file(s))"
// gives 17.
int CupsServer::PrintFile(const std::string& Queue, const fs::path& File, const std::vector<std::string>& Options,
                          int Copies) {
  std::vector<std::string> argv = {"lp", "-d", Queue, "-n", std::to_string(Copies)};
  for (const auto& o : Options) {
    argv.push_back("-o");
    argv.push_back(o);
  }
  argv.push_back("--");
  argv.push_back(File.string());
  const ToolResult r = RunTool(argv, ServerName());
  // "request id is <queue>-<id> (1 file(s))"
  std::smatch m;
  static const std::regex answer(R"(request id is .*-([0-9]+) \()");
  // A status of 0 is not enough: lp's answer must also match, or the call fails.
  if (r.Status != 0 || !std::regex_search(r.Out, m, answer)) throw CupsServerError(Describe(argv, r) + "\n" + LogTail());
  return std::stoi(m[1].str());
}

// Returns once at least Count finished job PDFs lie in Folder, in job order. Timeout limits idle
// time only: it counts from the last round in which a PDF appeared or the server had active jobs,
// while cap bounds the whole wait.
std::vector<fs::path> CupsServer::WaitForPdfs(const fs::path& Folder, size_t Count, std::chrono::milliseconds Timeout) {
  // The cap is at least kLongestWait: a Timeout of 10 s gives 30 minutes, and one of 45 minutes
  // gives 45.
  const auto cap = Clock::now() + std::max<std::chrono::milliseconds>(Timeout, kLongestWait);
  auto idleSince = Clock::now();
  size_t before = 0;
  fs::create_directories(Folder);
  // Non-blocking, so the drain loop below ends as soon as no events remain.
  const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) throw CupsServerError("inotify_init1: " + std::string(std::strerror(errno)));
  // Closes the inotify descriptor on every way out, including throws.
  struct Closer {
    int Fd;
    ~Closer() { close(Fd); }
  } closer{fd};
  // The events only wake the loop; each round rereads the whole folder.
  if (inotify_add_watch(fd, Folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) < 0)
    throw CupsServerError("inotify_add_watch " + Folder.string() + ": " + std::strerror(errno));
  for (;;) {
    // The watch stands before the folder is read, so no change goes unseen.
    const auto found = FinishedPdfs(Folder);
    if (found.size() >= Count) {
      std::vector<fs::path> paths;
      for (const auto& [id, path] : found) paths.push_back(path);
      return paths;
    }
    // The queues' work, however long it takes, holds the clock back.
    const auto now = Clock::now();
    // Work means the count grew since the last round or the server still has active jobs; either
    // one resets the idle clock.
    const bool working = found.size() > before || FState->Busy();
    if (working) idleSince = now;
    before = found.size();
    // For example, with a Timeout of 5000 ms and 3200 ms idle, left is 1800, unless the cap is
    // nearer.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::min(idleSince + Timeout, cap) - now).count();
    // Gives up only when the idle time is spent and nothing is working, or when the cap is
    // reached.
    if (left <= 0 && (!working || now >= cap)) {
      if (FinishedPdfs(Folder).size() >= Count) continue;  // a last look: the job may have ended meanwhile
      std::string there;
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(Folder, ec)) there += " " + entry.path().filename().string();
      throw CupsServerError("waited in vain for " + std::to_string(Count) + " PDF file(s) in " + Folder.string() +
                            "; there:" + (there.empty() ? " nothing" : there) + "\n" + LogTail());
    }
    // A look at the server's jobs at least every second.
    pollfd p{fd, POLLIN, 0};
    // Waits between 10 ms and 1 s: left 1800 waits up to 1000 ms, and left 0 while working waits
    // 10 ms. All pending events are drained so the next poll blocks again.
    if (poll(&p, 1, static_cast<int>(std::clamp<long long>(left, 10, 1000))) > 0) {
      char events[4096];
      while (read(fd, events, sizeof events) > 0) {
      }
    }
  }
}

// With Count 1, this is the lowest job id among the finished PDFs.
fs::path CupsServer::WaitForPdf(const fs::path& Folder, std::chrono::milliseconds Timeout) {
  return WaitForPdfs(Folder, 1, Timeout).front();
}

// Each round asks for one more PDF than the previous round found, until one carries JobId. Timeout
// is shared across rounds, but a round with none left still waits while the server works and
// throws once it is idle.
fs::path CupsServer::WaitForJobPdf(const fs::path& Folder, int JobId, std::chrono::milliseconds Timeout) {
  const auto deadline = Clock::now() + Timeout;
  for (size_t count = 1;; ++count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const auto paths = WaitForPdfs(Folder, count, std::max(left, std::chrono::milliseconds(0)));
    for (const auto& p : paths)
      if (JobIdOf(p.filename().string()) == JobId) return p;
    // With three PDFs present and none of them JobId, count becomes 3 here and the loop's ++ makes
    // the next round wait for a fourth.
    count = paths.size();
  }
}

// Adds the last 10 lines of each cups-pdf-* log in the log folder, which the queue configurations
// give to the backend as its Log.
std::string CupsServer::LogTail() const {
  std::string text = "--- scheduler log ---\n" + LastLines(FState->Log() / "error_log", 25);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(FState->Log(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("cups-pdf-", 0) == 0) text += "--- " + name + " ---\n" + LastLines(entry.path(), 10);
  }
  return text;
}

PdfInfo ReadPdfInfo(const fs::path& Pdf) {
  // -f 1 -l 1000000 makes pdfinfo print size and rotation lines for every page.
  const std::vector<std::string> argv = {"pdfinfo", "-f", "1", "-l", "1000000", Pdf.string()};
  const ToolResult r = RunTool(argv);
  if (r.Status != 0) throw CupsServerError(Describe(argv, r));
  PdfInfo info;
  std::istringstream lines(r.Out);
  for (std::string line; std::getline(lines, line);) {
    int page = 0;
    double w = 0, h = 0;
    int rotation = 0;
    if (std::sscanf(line.c_str(), "Pages: %d", &info.Pages) == 1) continue;
    // %d skips the padding blanks, so "Page    3 size: 612 x 792 pts" fills PageSizes[2]; the
    // vector grows to the highest page seen, and unseen pages keep their default values.
    if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &page, &w, &h) == 3 && page >= 1) {
      if (info.PageSizes.size() < static_cast<size_t>(page)) info.PageSizes.resize(page);
      info.PageSizes[page - 1].Width = w;
      info.PageSizes[page - 1].Height = h;
    } else if (std::sscanf(line.c_str(), "Page %d rot: %d", &page, &rotation) == 2 && page >= 1) {
      if (info.PageSizes.size() < static_cast<size_t>(page)) info.PageSizes.resize(page);
      info.PageSizes[page - 1].Rotation = rotation;
    }
  }
  return info;
}

// A page bound of 0 or less means no limit; "-" sends the text to standard output.
std::string PdfText(const fs::path& Pdf, int FirstPage, int LastPage) {
  std::vector<std::string> argv = {"pdftotext", "-layout", "-enc", "UTF-8"};
  if (FirstPage > 0) argv.insert(argv.end(), {"-f", std::to_string(FirstPage)});
  if (LastPage > 0) argv.insert(argv.end(), {"-l", std::to_string(LastPage)});
  argv.insert(argv.end(), {Pdf.string(), "-"});
  const ToolResult r = RunTool(argv);
  if (r.Status != 0) throw CupsServerError(Describe(argv, r));
  return r.Out;
}

// Splits at newlines and form feeds, trims trailing spaces and carriage returns, and drops empty
// lines: "a  \n\n\fb\n" gives {"a", "b"}.
std::vector<std::string> PdfTextLines(const fs::path& Pdf, int FirstPage, int LastPage) {
  std::vector<std::string> lines;
  std::string line;
  auto flush = [&] {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
    line.clear();
  };
  for (char c : PdfText(Pdf, FirstPage, LastPage)) {
    if (c == '\n' || c == '\f') {
      flush();
    } else {
      line += c;
    }
  }
  flush();
  return lines;
}

// With -singlefile pdftoppm appends ".png" to the prefix, so a given .png is removed first:
// "out/p1.png" becomes the prefix "out/p1", and the same path is returned.
fs::path RenderPdfPage(const fs::path& Pdf, int Page, int Dpi, const fs::path& PngFile) {
  fs::path prefix = PngFile;
  if (prefix.extension() == ".png") prefix.replace_extension();
  const std::vector<std::string> argv = {"pdftoppm",           "-png", "-r", std::to_string(Dpi), "-f",
                                         std::to_string(Page), "-l",   std::to_string(Page), "-singlefile",
                                         Pdf.string(),         prefix.string()};
  const ToolResult r = RunTool(argv);
  if (r.Status != 0) throw CupsServerError(Describe(argv, r));
  return prefix.string() + ".png";
}

// Runs two passes: the listing gives each image's page, size and interpolation, then the
// extraction writes the files; the i-th listed row is paired with image-i.
std::vector<PdfImage> ExtractPdfImages(const fs::path& Pdf, const fs::path& Folder) {
  const std::vector<std::string> list = {"pdfimages", "-list", Pdf.string()};
  const ToolResult r = RunTool(list);
  if (r.Status != 0) throw CupsServerError(Describe(list, r));
  // page num type width height color comp bpc enc interp ...: rows after the dashes.
  std::vector<PdfImage> images;
  std::istringstream lines(r.Out);
  std::string line;
  bool rows = false;
  while (std::getline(lines, line)) {
    if (!rows) {
      // Header lines are skipped until the dashed separator; every line after it must be an image
      // row.
      rows = line.rfind("---", 0) == 0;
      continue;
    }
    std::istringstream fields(line);
    std::string page, num, type, width, height, color, comp, bpc, enc, interp;
    // All ten leading fields must parse; a shorter row throws.
    if (!(fields >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp))
      throw CupsServerError("pdfimages -list gave a line it should not: " + line);
    PdfImage image;
    image.Page = std::stoi(page);
    image.Width = std::stoi(width);
    image.Height = std::stoi(height);
    image.Interpolate = interp == "yes";
    images.push_back(image);
  }
  fs::create_directories(Folder);
  const std::vector<std::string> extract = {"pdfimages", "-png", Pdf.string(), (Folder / "image").string()};
  const ToolResult e = RunTool(extract);
  if (e.Status != 0) throw CupsServerError(Describe(extract, e));
  for (size_t i = 0; i < images.size(); ++i) {
    char name[32];
    // Three-digit numbering from zero: the eighth image becomes image-007.png.
    std::snprintf(name, sizeof name, "image-%03zu.png", i);
    images[i].File = Folder / name;
    if (!fs::exists(images[i].File)) throw CupsServerError("pdfimages wrote no " + images[i].File.string());
  }
  return images;
}

}  // namespace vx::testing
