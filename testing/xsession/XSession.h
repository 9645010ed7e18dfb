// Real windows under a private Xvfb, driven by xdotool: the tests of the
// programs as users meet them. Xvfb runs without a window manager, so a
// window's X origin is its client area, and positions are the windows' own
// layout.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace vx::testing {

// Runs a shell command (the tests' own fixed commands only) and gives its
// standard output.
std::string Shell(const std::string& Command);

// Polls Done every 50 ms until it holds or Ms passed; true when it holds.
bool WaitFor(const std::function<bool()>& Done, int Ms = 60000);

struct TGeometry {
  int X = 0, Y = 0, W = 0, H = 0;
};

// True when Xvfb and xdotool are installed.
bool HaveXTools();

class TXSession {
 public:
  // XShot: the tools/xshot program, which saves the screen as PNG.
  explicit TXSession(std::string XShot);
  ~TXSession();
  TXSession(const TXSession&) = delete;
  TXSession& operator=(const TXSession&) = delete;

  // ":N"; empty when Xvfb did not start.
  std::string Display;

  std::string Xdo(const std::string& Args);
  // The visible window whose title matches the pattern (0 when none).
  unsigned long Window(const std::string& Title);
  TGeometry Geometry(unsigned long W);
  // Clicks at a point of the window (Count clicks of Button).
  void Click(unsigned long W, int X, int Y, int Button = 1, int Count = 1);
  // Clicks as Click does, then waits until one more top-level window shows
  // (a menu, a drop-down list); false when none showed within ten seconds.
  bool ClickForPopup(unsigned long W, int X, int Y, int Button = 1);
  // The number of visible top-level windows.
  int TopWindows();
  void Type(const std::string& Text);
  void Key(const std::string& Keys);
  // What a window manager does for the close box: WM_DELETE_WINDOW to the client.
  void CloseWindow(unsigned long W);
  // The screen as $VX_SHOT_DIR/Name (default folder "ui-shots").
  void Shot(const std::string& Name);

 private:
  std::string FXShot;
  pid_t FXvfb = -1;
};

}  // namespace vx::testing
