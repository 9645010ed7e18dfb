#include "testing/xsession/XSession.h"

// Before Xlib, whose macros (None, Bool) gtest's names would meet.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "testing/TestSupport.h"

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

namespace {

// The process at the other end of a local X connection (-1 when unknown).
pid_t ServerOf(::Display* D) {
  ucred Peer{};
  socklen_t Size = sizeof Peer;
  if (getsockopt(ConnectionNumber(D), SOL_SOCKET, SO_PEERCRED, &Peer, &Size) != 0) return -1;
  return Peer.pid;
}

// Starts the X server Program on display Number (-1: a free one, which it
// picks) and waits until it is ready. Reported: the number it reports then;
// -1 when it ended without one (a number in use ends it at once).
pid_t StartServer(const std::string& Program, int Number, int& Reported) {
  Reported = -1;
  int Fds[2];
  if (pipe(Fds) != 0) return -1;
  const pid_t Pid = fork();
  if (Pid == 0) {
    close(Fds[0]);
    const std::string Display = ':' + std::to_string(Number), Fd = std::to_string(Fds[1]);
    std::vector<const char*> Args{Program.c_str()};
    if (Number >= 0) Args.push_back(Display.c_str());
    for (const char* Arg : {"-displayfd", Fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"})
      Args.push_back(Arg);
    Args.push_back(nullptr);
    dup2(open("/dev/null", O_WRONLY), 2);
    execvp(Program.c_str(), const_cast<char* const*>(Args.data()));
    _exit(127);
  }
  close(Fds[1]);
  // Xvfb writes the number, then the line's end in a write of its own, and
  // ends at once when that finds the pipe closed: the line is read whole.
  std::string Line;
  while (Pid > 0 && Line.find('\n') == std::string::npos) {
    char Buf[16];
    const ssize_t N = read(Fds[0], Buf, sizeof Buf);
    if (N > 0) Line.append(Buf, static_cast<size_t>(N));
    else if (N == 0 || errno != EINTR) break;
  }
  close(Fds[0]);
  if (Line.find('\n') != std::string::npos && std::isdigit(static_cast<unsigned char>(Line[0])))
    Reported = std::atoi(Line.c_str());
  return Pid;
}

void StopServer(pid_t& Pid) {
  if (Pid <= 0) return;
  kill(Pid, SIGTERM);
  waitpid(Pid, nullptr, 0);
  Pid = -1;
}

}  // namespace

TXSession::TXSession(std::string XShot, std::string Server) : FXShot(std::move(XShot)) {
  // A window asked about can go at any moment: its errors only mean "gone".
  XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  // Xvfb picks a free display number itself; the server that the number
  // reaches must be the session's own (the connection's other end is its
  // process). Where another server answers there, or none, asking for a
  // free number again would name the same one: the session asks for the
  // numbers after it, one by one, until it reaches its own. A number in use
  // ends Xvfb at once (its socket is taken), so sessions starting together
  // each find one of their own; a server that starts and is not reached
  // costs a start, so a few of them end the search.
  int Strays = 0;
  for (int Ask = -1, Tries = 0; !FConnection && Strays < 5 && Tries < 100; ++Tries) {
    int Reported;
    FXvfb = StartServer(Server, Ask, Reported);
    if (Reported >= 0) {
      Display = ':' + std::to_string(Reported);
      auto* D = XOpenDisplay(Display.c_str());
      const pid_t Reached = D ? ServerOf(D) : -1;
      if (D && Reached == FXvfb) {
        FConnection = D;
        break;
      }
      if (D) XCloseDisplay(D);
      ++Strays;
      std::fprintf(stderr, "Xvfb reported %s, where %s; the session goes on to the next number\n", Display.c_str(),
                   D ? ("process " + std::to_string(Reached) + " answers").c_str() : "nothing can be reached");
    }
    StopServer(FXvfb);
    Ask = std::max(Ask, Reported) + 1;
  }
  if (!FConnection) {
    Display.clear();
    std::fprintf(stderr, "Xvfb: the session found no display of its own\n");
  }
}

TXSession::~TXSession() {
  if (FConnection) XCloseDisplay(static_cast<::Display*>(FConnection));
  StopServer(FXvfb);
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

std::vector<unsigned long> TXSession::TopWindowIds() {
  std::vector<unsigned long> Ids;
  auto* D = static_cast<::Display*>(FConnection);
  if (!D) return Ids;
  ::Window Root = 0, Parent = 0, *Children = nullptr;
  unsigned Count = 0;
  if (XQueryTree(D, DefaultRootWindow(D), &Root, &Parent, &Children, &Count)) {
    for (unsigned I = 0; I < Count; ++I) {
      XWindowAttributes A;
      if (XGetWindowAttributes(D, Children[I], &A) && A.map_state == IsViewable) Ids.push_back(Children[I]);
    }
    if (Children) XFree(Children);
  }
  return Ids;
}

int TXSession::TopWindows() { return static_cast<int>(TopWindowIds().size()); }

unsigned long TXSession::Focus() {
  auto* D = static_cast<::Display*>(FConnection);
  if (!D) return 0;
  ::Window W = 0;
  int Revert = 0;
  XGetInputFocus(D, &W, &Revert);
  return W == PointerRoot ? 0 : W;
}

bool TXSession::Shown(unsigned long W) {
  auto* D = static_cast<::Display*>(FConnection);
  XWindowAttributes A;
  return D && W && XGetWindowAttributes(D, W, &A) && A.map_state == IsViewable;
}

bool TXSession::Area(unsigned long W, TGeometry& G) {
  auto* D = static_cast<::Display*>(FConnection);
  XWindowAttributes A;
  if (!Shown(W) || !XGetWindowAttributes(D, W, &A)) return false;
  ::Window Child = 0;
  if (!XTranslateCoordinates(D, W, DefaultRootWindow(D), 0, 0, &G.X, &G.Y, &Child)) return false;
  G.W = A.width;
  G.H = A.height;
  return true;
}

std::string TXSession::Pixels(unsigned long W) {
  auto* D = static_cast<::Display*>(FConnection);
  TGeometry G;
  if (!Area(W, G)) return {};
  // The part on the screen.
  const int Left = std::max(G.X, 0), Top = std::max(G.Y, 0);
  const int Right = std::min(G.X + G.W, DisplayWidth(D, DefaultScreen(D)));
  const int Bottom = std::min(G.Y + G.H, DisplayHeight(D, DefaultScreen(D)));
  if (Right <= Left || Bottom <= Top) return {};
  XImage* Image = XGetImage(D, DefaultRootWindow(D), Left, Top, static_cast<unsigned>(Right - Left),
                            static_cast<unsigned>(Bottom - Top), AllPlanes, ZPixmap);
  if (!Image) return {};
  std::string Bytes(Image->data, static_cast<size_t>(Image->bytes_per_line) * static_cast<size_t>(Image->height));
  XDestroyImage(Image);
  return Bytes;
}

bool TXSession::WaitGone(unsigned long W, int Ms) {
  return WaitFor([&] { return !Shown(W); }, Ms);
}

bool TXSession::WaitFocus(unsigned long W, int Ms) {
  return WaitFor([&] { return Focus() == W; }, Ms);
}

bool TXSession::WaitChange(unsigned long W, const std::string& Before, int Ms) {
  return WaitFor([&] {
    const std::string Now = Pixels(W);
    return !Now.empty() && Now != Before;
  }, Ms);
}

bool TXSession::WaitSettled(unsigned long W, int Ms) {
  std::string Last;
  int Same = 0;
  return WaitFor([&] {
    std::string Now = Pixels(W);
    Same = !Now.empty() && Now == Last ? Same + 1 : 0;
    Last = std::move(Now);
    return Same >= 3;
  }, Ms);
}

void TXSession::Cover(unsigned long W) {
  auto* D = static_cast<::Display*>(FConnection);
  TGeometry G;
  if (!Area(W, G)) return;
  XSetWindowAttributes Set{};
  Set.override_redirect = True;
  Set.background_pixel = BlackPixel(D, DefaultScreen(D));
  const ::Window Black =
      XCreateWindow(D, DefaultRootWindow(D), G.X, G.Y, static_cast<unsigned>(G.W), static_cast<unsigned>(G.H), 0,
                    CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &Set);
  XMapRaised(D, Black);
  XSync(D, False);
  WaitFor([&] { return Shown(Black); });
  XDestroyWindow(D, Black);
  XSync(D, False);
}

void TXSession::MoveMouse(int X, int Y) {
  // "mousemove --sync" waits for the pointer to move, which it never does
  // when it stands there already (xdotool gives up after some 15 seconds).
  const std::string Point = "X=" + std::to_string(X) + "\nY=" + std::to_string(Y) + "\n";
  if (Xdo("getmouselocation --shell").rfind(Point, 0) == 0) return;
  Xdo("mousemove --sync " + std::to_string(X) + " " + std::to_string(Y));
}

void TXSession::Click(unsigned long W, int X, int Y, int Button, int Count) {
  TGeometry G = Geometry(W);
  MoveMouse(G.X + X, G.Y + Y);
  Xdo("click --repeat " + std::to_string(Count) + " --delay 80 " + std::to_string(Button));
}

namespace {

// The first of Now that is not in Before (0 when none).
unsigned long NewOne(const std::vector<unsigned long>& Before, const std::vector<unsigned long>& Now) {
  for (unsigned long W : Now)
    if (std::find(Before.begin(), Before.end(), W) == Before.end()) return W;
  return 0;
}

}  // namespace

unsigned long TXSession::ClickForPopup(unsigned long W, int X, int Y, int Button) {
  const std::vector<unsigned long> Before = TopWindowIds();
  Click(W, X, Y, Button);
  unsigned long Popup = 0;
  WaitFor([&] { return (Popup = NewOne(Before, TopWindowIds())) != 0; }, 60000);
  return Popup;
}

bool TXSession::KeysInPopup(unsigned long Popup, const std::string& Keys) {
  Key(Keys);
  return WaitGone(Popup);
}

unsigned long TXSession::ClickForWindow(unsigned long W, int X, int Y, int Button, int Count) {
  const std::vector<unsigned long> Before = TopWindowIds();
  Click(W, X, Y, Button, Count);
  unsigned long New = 0;
  if (!WaitFor([&] { return (New = NewOne(Before, TopWindowIds())) != 0; })) return 0;
  return Activate(New) ? New : 0;
}

bool TXSession::Activate(unsigned long W) {
  // Qt asks for the focus as it shows a window; without a window manager
  // the server can refuse that request (an older time stamp), so after a
  // while it is given as a window manager would.
  if (WaitFocus(W, 10000)) return true;
  Xdo("windowfocus --sync " + std::to_string(W));
  return WaitFocus(W);
}

bool TXSession::KeysClosing(unsigned long W, const std::string& Keys) {
  for (int Round = 0; Round < 3; ++Round) {
    if (!Shown(W)) return true;
    if (!WaitFocus(W)) return !Shown(W);
    Key(Keys);
    if (WaitGone(W, 20000)) return true;
  }
  return !Shown(W);
}

void TXSession::Type(const std::string& Text) { Xdo("type --delay 20 '" + Text + "'"); }

void TXSession::Key(const std::string& Keys) { Xdo("key --delay 60 " + Keys); }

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
                     const std::vector<std::pair<std::string, std::string>>& Env, const std::string& ErrorFile,
                     const std::vector<std::string>& Args) {
  if (const std::string Foreign = ForeignStateVariable(Env); !Foreign.empty()) {
    ADD_FAILURE() << Path << " is not started: " << Foreign
                  << " would give it the user's own folders, not the test's (OwnStateVariables)";
    return;
  }
  std::vector<char*> Argv{const_cast<char*>(Path.c_str())};
  for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  FPid = fork();
  if (FPid == 0) {
    if (!ErrorFile.empty())
      if (FILE* Err = std::fopen(ErrorFile.c_str(), "a")) dup2(fileno(Err), 2);
    setenv("DISPLAY", X.Display.c_str(), 1);
    for (const auto& [Name, Value] : Env) setenv(Name.c_str(), Value.c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    execv(Path.c_str(), Argv.data());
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
