// The desktop's top-level windows as Arkiva's "Close" action reaches them:
// the place of FindWindow and PostMessage(WM_QUIT). The program installs the
// X11 backend, which asks a window to close with an EWMH close request; tests
// install TFakeWindowSystem. Without a backend (no display) no window is
// ever found, so the action does nothing, as it does when no window matches.
// Implementations are safe for concurrent use.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vx {

using TWindowId = uint64_t;  // 0: none

class TWindowSystem {
 public:
  virtual ~TWindowSystem() = default;
  // A top-level window whose class name is ClassName (without regard to
  // case, as FindWindow compares); 0 when none.
  virtual TWindowId FindWindowByClass(const std::string& ClassName) = 0;
  // A top-level window whose title is Title; 0 when none.
  virtual TWindowId FindWindowByTitle(const std::string& Title) = 0;
  // Asks the window's program to close it; returns at once.
  virtual void CloseWindow(TWindowId Window) = 0;
};

// Installs the process-wide window system (nullptr: none) and returns the one
// it replaces; the caller keeps it alive while it is installed.
TWindowSystem* SetWindowSystem(TWindowSystem* System);
TWindowSystem* WindowSystem();

// Windows in a list; closing one records it and takes it away.
class TFakeWindowSystem : public TWindowSystem {
 public:
  // Adds a window and gives its id.
  TWindowId AddWindow(const std::string& ClassName, const std::string& Title);
  // The ids closed so far, in order.
  std::vector<TWindowId> Closed() const;

  TWindowId FindWindowByClass(const std::string& ClassName) override;
  TWindowId FindWindowByTitle(const std::string& Title) override;
  void CloseWindow(TWindowId Window) override;

 private:
  struct TWindow {
    TWindowId Id;
    std::string ClassName;
    std::string Title;
  };
  mutable std::mutex FMutex;
  std::vector<TWindow> FWindows;
  std::vector<TWindowId> FClosed;
};

}  // namespace vx
