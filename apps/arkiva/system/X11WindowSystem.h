// TWindowSystem over X11: the top-level windows are the window manager's
// client list (_NET_CLIENT_LIST, else the root's children); a class name
// matches either part of WM_CLASS, a title _NET_WM_NAME or WM_NAME, without
// regard to case; closing sends the EWMH close request (_NET_CLOSE_WINDOW),
// which asks the program to close the window as its close button would.
// Without a display nothing is found. Each call opens its own connection,
// so the class is safe for concurrent use.
#pragma once

#include "arkiva/WindowSystem.h"

namespace vx {

class TX11WindowSystem : public TWindowSystem {
 public:
  TWindowId FindWindowByClass(const std::string& ClassName) override;
  TWindowId FindWindowByTitle(const std::string& Title) override;
  void CloseWindow(TWindowId Window) override;
};

}  // namespace vx
