// Real windows under a private Xvfb, driven by xdotool: the tests of the
// programs as users meet them. Xvfb runs without a window manager, so a
// window's X origin is its client area, and positions are the windows' own
// layout.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// Where screenshots go: $VX_SHOT_DIR, or "ui-shots" (made when missing).
std::string ShotFolder();

class TXSession {
 public:
  // XShot: the tools/xshot program, which saves the screen as PNG; Server:
  // the X server program (Xvfb, or a stand-in).
  explicit TXSession(std::string XShot, std::string Server = "Xvfb");
  ~TXSession();
  TXSession(const TXSession&) = delete;
  TXSession& operator=(const TXSession&) = delete;

  // ":N", a display whose server is the session's own; empty when none
  // could be started.
  std::string Display;

  std::string Xdo(const std::string& Args);
  // The visible windows whose title matches the pattern.
  std::vector<unsigned long> Windows(const std::string& Title);
  // The first of them (0 when none).
  unsigned long Window(const std::string& Title);
  TGeometry Geometry(unsigned long W);
  // The visible top-level windows.
  std::vector<unsigned long> TopWindowIds();
  // The number of visible top-level windows.
  int TopWindows();
  // The window holding the keyboard focus (0 when none or the pointer's).
  unsigned long Focus();
  // True while W is a visible window.
  bool Shown(unsigned long W);
  // The screen's pixels of W's area (empty when it is not shown).
  std::string Pixels(unsigned long W);

  // The waits: each gives false when its state did not come within Ms.
  bool WaitGone(unsigned long W, int Ms = 60000);
  bool WaitFocus(unsigned long W, int Ms = 60000);
  // Until W's pixels differ from Before.
  bool WaitChange(unsigned long W, const std::string& Before, int Ms = 60000);
  // Until W's pixels stay the same over a few looks (its painting done).
  bool WaitSettled(unsigned long W, int Ms = 60000);

  // Covers W with a black window of the session's own, then takes that
  // away: the server keeps no copy of what was covered, so W shows what
  // it was only once its program has painted it anew.
  void Cover(unsigned long W);

  // Moves the pointer to the screen point X, Y and waits until it stands
  // there.
  void MoveMouse(int X, int Y);
  // Clicks at a point of the window (Count clicks of Button).
  void Click(unsigned long W, int X, int Y, int Button = 1, int Count = 1);
  // Clicks as Click does, then waits until one more top-level window shows
  // (a menu, a drop-down list): that window, 0 when none showed.
  unsigned long ClickForPopup(unsigned long W, int X, int Y, int Button = 1);
  // Keys for a shown pop-up (Popup as ClickForPopup gave it), then waits
  // until it has closed; false when it stays.
  bool KeysInPopup(unsigned long Popup, const std::string& Keys);
  // Clicks as Click does, then waits until a new top-level window shows and
  // holds the focus (see Activate; a dialog, an input box): that window, 0
  // when none came.
  unsigned long ClickForWindow(unsigned long W, int X, int Y, int Button = 1, int Count = 1);
  // Waits until W holds the focus, giving it the focus when it does not
  // come by itself; false when W never holds it.
  bool Activate(unsigned long W);
  // Keys for the focused window W (a dialog, a box) that close it: sent
  // once W holds the focus, again (up to three times) while it still holds
  // the focus after a long wait; false when it stays.
  bool KeysClosing(unsigned long W, const std::string& Keys);
  void Type(const std::string& Text);
  void Key(const std::string& Keys);
  // What a window manager does for the close box: WM_DELETE_WINDOW to the client.
  void CloseWindow(unsigned long W);
  // The screen as $VX_SHOT_DIR/Name (default folder "ui-shots").
  void Shot(const std::string& Name);

 private:
  std::string FXShot;
  pid_t FXvfb = -1;
  void* FConnection = nullptr;  // Xlib's Display, for looking at the windows
  // W's place on the screen and its size, asked of the server itself (as
  // Geometry asks xdotool); false when it is not shown.
  bool Area(unsigned long W, TGeometry& G);
};

// A program started on the session's display as a user starts it (without
// QT_QPA_PLATFORM, so it opens real windows), with its arguments Args, Env
// set for it and its error output appended to ErrorFile (when one is named).
// One still running when this ends is ended (SIGTERM) and waited for. A
// program that the environment would give one of the user's own folders
// (ForeignStateVariable, testing/TestSupport.h) is not started, and the
// test fails.
class TXProgram {
 public:
  TXProgram(const TXSession& X, const std::string& Path,
            const std::vector<std::pair<std::string, std::string>>& Env = {}, const std::string& ErrorFile = {},
            const std::vector<std::string>& Args = {});
  ~TXProgram();
  TXProgram(const TXProgram&) = delete;
  TXProgram& operator=(const TXProgram&) = delete;

  // False once it has ended (or when it could not be started).
  bool Running();
  // Waits up to Ms for its end; true when it ended, with its wait status in WaitStatus.
  bool WaitEnd(int& WaitStatus, int Ms = 60000);
  // Its process id (-1 when it could not be started).
  pid_t Pid() const { return FPid; }

 private:
  pid_t FPid = -1;
  bool FEnded = false;
  int FStatus = -1;
};

}  // namespace vx::testing
