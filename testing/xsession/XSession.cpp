#include "testing/xsession/XSession.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace vx::testing {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Shell(const std::string& Command) {
  std::string Out;
  if (FILE* P = popen(Command.c_str(), "r")) {
    char Buf[512];
    while (fgets(Buf, sizeof Buf, P)) Out += Buf;
    pclose(P);
  }
  return Out;
}

bool WaitFor(const std::function<bool()>& Done, int Ms) {
  auto Until = Clock::now() + std::chrono::milliseconds(Ms);
  while (Clock::now() < Until) {
    if (Done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return Done();
}

bool HaveXTools() { return !Shell("command -v Xvfb").empty() && !Shell("command -v xdotool").empty(); }

TXSession::TXSession(std::string XShot) : FXShot(std::move(XShot)) {
  int Fds[2];
  if (pipe(Fds) != 0) return;
  FXvfb = fork();
  if (FXvfb == 0) {
    close(Fds[0]);
    std::string Fd = std::to_string(Fds[1]);
    int Null = open("/dev/null", O_WRONLY);
    dup2(Null, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", Fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(Fds[1]);
  char Buf[16] = {};
  ssize_t N = read(Fds[0], Buf, sizeof Buf - 1);
  close(Fds[0]);
  if (N > 0) Display = std::string(1, ':').append(std::to_string(std::atoi(Buf)));
}

TXSession::~TXSession() {
  if (FXvfb > 0) {
    kill(FXvfb, SIGTERM);
    waitpid(FXvfb, nullptr, 0);
  }
}

std::string TXSession::Xdo(const std::string& Args) {
  return Shell("DISPLAY=" + Display + " xdotool " + Args + " 2>/dev/null");
}

std::vector<unsigned long> TXSession::Windows(const std::string& Title) {
  std::istringstream In(Xdo("search --onlyvisible --name '^" + Title + "$'"));
  std::vector<unsigned long> Ids;
  for (unsigned long W; In >> W;) Ids.push_back(W);
  return Ids;
}

unsigned long TXSession::Window(const std::string& Title) {
  std::vector<unsigned long> Ids = Windows(Title);
  return Ids.empty() ? 0 : Ids.front();
}

TGeometry TXSession::Geometry(unsigned long W) {
  TGeometry G;
  std::istringstream In(Xdo("getwindowgeometry --shell " + std::to_string(W)));
  std::string Line;
  while (std::getline(In, Line)) {
    auto Eq = Line.find('=');
    if (Eq == std::string::npos) continue;
    int V = std::atoi(Line.c_str() + Eq + 1);
    std::string K = Line.substr(0, Eq);
    if (K == "X") G.X = V;
    else if (K == "Y") G.Y = V;
    else if (K == "WIDTH") G.W = V;
    else if (K == "HEIGHT") G.H = V;
  }
  return G;
}

void TXSession::Click(unsigned long W, int X, int Y, int Button, int Count) {
  TGeometry G = Geometry(W);
  Xdo("mousemove " + std::to_string(G.X + X) + " " + std::to_string(G.Y + Y) + " click --repeat " +
      std::to_string(Count) + " --delay 80 " + std::to_string(Button));
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

int TXSession::TopWindows() {
  std::istringstream In(Xdo("search --onlyvisible --maxdepth 1 --name ''"));
  int Count = 0;
  std::string Line;
  while (std::getline(In, Line))
    if (!Line.empty()) ++Count;
  return Count;
}

bool TXSession::ClickForPopup(unsigned long W, int X, int Y, int Button) {
  const int Before = TopWindows();
  Click(W, X, Y, Button);
  return WaitFor([&] { return TopWindows() > Before; }, 10000);
}

void TXSession::Type(const std::string& Text) {
  Xdo("type --delay 20 '" + Text + "'");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void TXSession::Key(const std::string& Keys) {
  Xdo("key --delay 60 " + Keys);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

void TXSession::CloseWindow(unsigned long W) {
  ::Display* D = XOpenDisplay(Display.c_str());
  if (!D) return;
  XEvent E{};
  E.xclient.type = ClientMessage;
  E.xclient.window = W;
  E.xclient.message_type = XInternAtom(D, "WM_PROTOCOLS", False);
  E.xclient.format = 32;
  E.xclient.data.l[0] = static_cast<long>(XInternAtom(D, "WM_DELETE_WINDOW", False));
  E.xclient.data.l[1] = CurrentTime;
  XSendEvent(D, W, False, NoEventMask, &E);
  XFlush(D);
  XCloseDisplay(D);
}

std::string ShotFolder() {
  std::string Dir = std::getenv("VX_SHOT_DIR") ? std::getenv("VX_SHOT_DIR") : "ui-shots";
  fs::create_directories(Dir);
  return Dir;
}

void TXSession::Shot(const std::string& Name) {
  Shell("DISPLAY=" + Display + " QT_QPA_PLATFORM=xcb " + FXShot + " '" + ShotFolder() + "/" + Name +
        "' 2>/dev/null");
}

TXProgram::TXProgram(const TXSession& X, const std::string& Path,
                     const std::vector<std::pair<std::string, std::string>>& Env, const std::string& ErrorFile) {
  FPid = fork();
  if (FPid == 0) {
    if (!ErrorFile.empty())
      if (FILE* Err = std::fopen(ErrorFile.c_str(), "a")) dup2(fileno(Err), 2);
    setenv("DISPLAY", X.Display.c_str(), 1);
    for (const auto& [Name, Value] : Env) setenv(Name.c_str(), Value.c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    execl(Path.c_str(), Path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
}

TXProgram::~TXProgram() {
  if (Running()) {
    kill(FPid, SIGTERM);
    waitpid(FPid, nullptr, 0);
  }
}

bool TXProgram::Running() {
  int Wait = 0;
  if (FPid > 0 && !FEnded && waitpid(FPid, &Wait, WNOHANG) == FPid) {
    FEnded = true;
    FStatus = Wait;
  }
  return FPid > 0 && !FEnded;
}

bool TXProgram::WaitEnd(int& WaitStatus, int Ms) {
  bool Ended = WaitFor([&] { return !Running(); }, Ms);
  WaitStatus = FStatus;
  return Ended && FPid > 0;
}

}  // namespace vx::testing
