// Arkiva as a user meets it: the real program in a private Xvfb, driven by
// xdotool. A set is created in the main window and filled in the set editor
// (sources and an exclusion typed into the editor's input boxes, an
// after-action), run from the main window to the end (the archive passes
// unzip -t), then run again and stopped midway (the earlier archive stays
// whole). Screenshots of every step go to $VX_SHOT_DIR (xshot).
//
// Positions are the windows' own layout (client coordinates; Xvfb runs
// without a window manager, so a window's X origin is its client area).
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "testing/TestSupport.h"

namespace {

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

bool WaitFor(const std::function<bool()>& Done, int Ms = 60000) {
  auto Until = Clock::now() + std::chrono::milliseconds(Ms);
  while (Clock::now() < Until) {
    if (Done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return Done();
}

struct TGeometry {
  int X = 0, Y = 0, W = 0, H = 0;
};

class TXSession {
 public:
  TXSession() {
    int Fds[2];
    if (pipe(Fds) != 0) return;
    FXvfb = fork();
    if (FXvfb == 0) {
      close(Fds[0]);
      std::string Fd = std::to_string(Fds[1]);
      int Null = open("/dev/null", O_WRONLY);
      dup2(Null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", Fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(Fds[1]);
    char Buf[16] = {};
    ssize_t N = read(Fds[0], Buf, sizeof Buf - 1);
    close(Fds[0]);
    if (N > 0) Display = std::string(1, ':').append(std::to_string(std::atoi(Buf)));
  }
  ~TXSession() {
    if (FXvfb > 0) {
      kill(FXvfb, SIGTERM);
      waitpid(FXvfb, nullptr, 0);
    }
  }
  std::string Display;

  std::string Xdo(const std::string& Args) { return Shell("DISPLAY=" + Display + " xdotool " + Args + " 2>/dev/null"); }
  // The visible window with that title (0 when none).
  unsigned long Window(const std::string& Title) {
    std::istringstream In(Xdo("search --onlyvisible --name '^" + Title + "$'"));
    unsigned long W = 0;
    In >> W;
    return W;
  }
  TGeometry Geometry(unsigned long W) {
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
  void Click(unsigned long W, int X, int Y, int Button = 1, int Count = 1) {
    TGeometry G = Geometry(W);
    Xdo("mousemove " + std::to_string(G.X + X) + " " + std::to_string(G.Y + Y) + " click --repeat " +
        std::to_string(Count) + " --delay 80 " + std::to_string(Button));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  void Type(const std::string& Text) {
    Xdo("type --delay 20 '" + Text + "'");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  void Key(const std::string& Keys) {
    Xdo("key --delay 60 " + Keys);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  // What a window manager does for the close box: WM_DELETE_WINDOW to the client.
  void CloseWindow(unsigned long W) {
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
  void Shot(const std::string& Name) {
    std::string Dir = std::getenv("VX_SHOT_DIR") ? std::getenv("VX_SHOT_DIR") : "ui-shots";
    fs::create_directories(Dir);
    Shell("DISPLAY=" + Display + " QT_QPA_PLATFORM=xcb " + std::string(VX_XSHOT) + " '" + Dir + "/" + Name +
        "' 2>/dev/null");
  }

 private:
  pid_t FXvfb = -1;
};

std::string ReadAll(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

TEST(ArkivaX, ASetIsMadeInTheEditorRunToItsEndAndASecondRunIsStoppedMidway) {
  if (Shell("command -v Xvfb").empty() || Shell("command -v xdotool").empty()) GTEST_SKIP() << "no Xvfb or xdotool";
  TXSession X;
  ASSERT_FALSE(X.Display.empty());
  vx::testing::TempDir Dir;
  fs::path Root = Dir.Path(), Prog = Root / "prog", Adat = Root / "adat", Out = Root / "mentes";
  fs::create_directories(Prog);
  fs::create_directories(Adat / "sub");
  vx::testing::WriteFileBytes((Adat / "level.txt").string(), "Tisztelt Partnerunk!\r\n");
  vx::testing::WriteFileBytes((Adat / "sub" / "b.txt").string(), "alkonyvtar\r\n");
  vx::testing::WriteFileBytes((Adat / "szemet.tmp").string(), "kihagyando\r\n");

  pid_t Program = fork();
  if (Program == 0) {
    setenv("DISPLAY", X.Display.c_str(), 1);
    setenv("VX_PROGRAM_DIR", Prog.c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    execl(VX_ARKIVA, VX_ARKIVA, static_cast<char*>(nullptr));
    _exit(127);
  }
  struct TEnd {
    pid_t P;
    ~TEnd() {
      kill(P, SIGTERM);
      waitpid(P, nullptr, 0);
    }
  } End{Program};

  unsigned long Main = 0;
  ASSERT_TRUE(WaitFor([&] { return (Main = X.Window("Backup.*")) != 0; }))
      << "display " << X.Display << "; windows: " << X.Xdo("search --name .") << "; program alive: "
      << (waitpid(Program, nullptr, WNOHANG) == 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(fs::exists(Prog / "arkiva.Xml"));  // a fresh start writes the empty list
  X.Shot("x-1-main-empty.png");

  // A new set from the pop-up menu's first item.
  X.Click(Main, 300, 250, 3);
  X.Key("Down Return");
  ASSERT_TRUE(WaitFor([&] { return ReadAll(Prog / "arkiva.Xml").find("Name=\"Ment") != std::string::npos; }));
  X.Shot("x-2-main-new-set.png");

  // Its properties: select the icon, the pop-up menu's last item.
  X.Click(Main, 46, 49);
  X.Click(Main, 46, 49, 3);
  X.Key("Up Return");
  unsigned long Editor = 0;
  ASSERT_TRUE(WaitFor([&] { return (Editor = X.Window("Vornel backup")) != 0; }));
  X.Shot("x-3-editor-general.png");
  X.Click(Editor, 40, 82);  // "Cél könyvtár"
  X.Type(Out.string());
  X.Click(Editor, 40, 166);  // "Archívum neve"
  X.Type("Proba");
  X.Shot("x-4-editor-general-filled.png");
  X.Click(Editor, 77, 10);  // "fájlok"
  X.Click(Editor, 252, 60);  // "Kézi"
  X.Type((Adat / "*.*").string());
  X.Key("Return");
  X.Shot("x-5-editor-sources.png");
  X.Click(Editor, 81, 35);  // "Kihagyás"
  X.Click(Editor, 252, 60);  // "Kézi"
  X.Type("*.tmp");
  X.Key("Return");
  X.Shot("x-6-editor-extract.png");
  X.Click(Editor, 128, 10);  // "Események"
  X.Click(Editor, 230, 35);  // "Mentés utáni feladatok"
  X.Click(Editor, 30, 60);   // "Szünet"
  X.Type("1");
  X.Key("Return");
  X.Shot("x-7-editor-after-actions.png");
  X.CloseWindow(Editor);
  ASSERT_TRUE(WaitFor([&] { return X.Window("Vornel backup") == 0; }));
  std::string Sets = ReadAll(Prog / "arkiva.Xml");
  EXPECT_NE(Sets.find("Proba"), std::string::npos) << Sets;
  EXPECT_NE(Sets.find("*.tmp"), std::string::npos) << Sets;
  EXPECT_NE(Sets.find("PAUSE;1"), std::string::npos) << Sets;

  // Run it from the main window: a double click, then "Mentés".
  X.Click(Main, 46, 49, 1, 2);
  unsigned long RunWin = 0;
  ASSERT_TRUE(WaitFor([&] { return (RunWin = X.Window("Ment.*s")) != 0; }));
  X.Shot("x-8-run-ready.png");
  TGeometry G = X.Geometry(RunWin);
  X.Click(RunWin, 58, G.H - 67 + 48);  // "Mentés"
  X.Shot("x-9-run-running.png");
  fs::path Zip = Out / "Proba.Zip";
  ASSERT_TRUE(WaitFor([&] { return X.Window("Ment.*s") == 0; }, 60000));
  X.Shot("x-10-run-done.png");
  ASSERT_TRUE(fs::exists(Zip));
  EXPECT_EQ(std::system(("unzip -tqq '" + Zip.string() + "'").c_str()), 0);
  std::string Listing = Shell("unzip -Z1 '" + Zip.string() + "'");
  EXPECT_EQ(Listing.find("szemet.tmp"), std::string::npos) << Listing;
  EXPECT_NE(ReadAll(Prog / "arkiva.Ini").find("History=Ok;"), std::string::npos);

  // A second run over many more files (each takes the worker's pauses),
  // stopped midway: the first archive stays as it was.
  for (int I = 0; I < 80; ++I) {
    std::string Name = std::to_string(I);
    Name += ".txt";
    vx::testing::WriteFileBytes((Adat / Name).string(), std::string(4000, static_cast<char>('a' + I % 26)));
  }
  std::string Before = ReadAll(Zip);
  X.Click(Main, 46, 49, 1, 2);
  ASSERT_TRUE(WaitFor([&] { return (RunWin = X.Window("Ment.*s")) != 0; }));
  G = X.Geometry(RunWin);
  X.Click(RunWin, 58, G.H - 67 + 48);  // "Mentés"
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  X.Shot("x-11-second-run.png");
  X.Click(RunWin, 266, G.H - 67 + 48);  // "Megszakítás"
  X.Shot("x-12-abort-question.png");
  X.Key("Return");  // Yes
  ASSERT_TRUE(WaitFor([&] { return X.Window("Ment.*s") == 0; }, 60000));
  X.Shot("x-13-after-abort.png");
  EXPECT_TRUE(ReadAll(Zip) == Before);
  EXPECT_EQ(std::system(("unzip -tqq '" + Zip.string() + "'").c_str()), 0);
  EXPECT_NE(ReadAll(Prog / "arkiva.Ini").find("History=Stopped;"), std::string::npos);
}

}  // namespace
