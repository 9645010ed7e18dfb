// The desktop's notification area (the system tray): the place of the
// shell's notify-icon calls. A program adds an icon with a tooltip, changes
// it and removes it; the mouse on the icon comes back as the shell reports
// it, as mouse messages (WM_LBUTTONDOWN ... from ui/Messages.h).
//
// Over QSystemTrayIcon, which reports whole actions only: a left click comes
// as WM_LBUTTONDOWN and WM_LBUTTONUP, a double click as WM_LBUTTONDBLCLK and
// WM_LBUTTONUP (the first click of it came before as a click), a right click
// (the desktop's request for the menu) as WM_RBUTTONDOWN and WM_RBUTTONUP, a
// middle click as WM_MBUTTONDOWN and WM_MBUTTONUP. Mouse moves over the icon
// are not reported. Where the desktop has no notification area
// (SystemTrayAvailable false: a bare X server, the offscreen platform), an
// icon is kept but shows nowhere.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "rtl/Types.h"

namespace vx {

class TIcon;

// Whether the desktop has a notification area now.
bool SystemTrayAvailable();

class TNotifyIcon {
 public:
  TNotifyIcon();
  ~TNotifyIcon();
  TNotifyIcon(const TNotifyIcon&) = delete;
  TNotifyIcon& operator=(const TNotifyIcon&) = delete;

  // Adds the icon, or changes the one shown: its picture (nullptr or empty:
  // none) and its tooltip (empty: none).
  void Show(const TIcon* Icon, const std::string& Tip);
  // Changes the picture and the tooltip without showing a hidden icon.
  void Modify(const TIcon* Icon, const std::string& Tip);
  // Removes the icon.
  void Hide();
  bool Visible() const { return FVisible; }
  const std::string& Tip() const { return FTip; }

  // A mouse message on the icon (WM_LBUTTONDOWN ...).
  std::function<void(unsigned MouseMessage)> OnMouse;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  bool FVisible = false;
  std::string FTip;
};

// The mouse pointer's place on the screen.
TPoint GetCursorPos();
// The longest time between the two clicks of a double click, milliseconds.
unsigned GetDoubleClickTime();

}  // namespace vx
