// TVxCoolTrayIcon: an icon with a tooltip in the desktop's notification
// area (ui/TrayIcon.h). It turns the mouse on the icon into click,
// double-click and mouse events, opens its popup menu at the pointer, keeps
// the program's main window hidden at start-up when OnStartup says so, shows
// and hides the main window, can step through the icons of an image list,
// and puts its icon back when the notification area is made again. All icons
// share one handler (TTrayIconHandler, the place of a hidden window) that
// receives the icons' mouse messages and hands each to its icon by an id of
// our own.
//
// The desktop reports whole clicks (ui/TrayIcon.h): a left click is a press
// and a release, so without an OnDblClick handler OnClick fires on the
// release; with one, OnClick waits for the double-click time and does not
// come when a double click follows. Pointer moves over the icon are not
// reported, so OnMouseMove, OnMouseEnter and OnMouseExit come only from
// mouse messages handed to the handler. Minimising the main window is not
// reported by the visual layer either: MinimizeToTray takes effect through
// DoMinimizeToTray.
//
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "rtl/Component.h"
#include "ui/Controls.h"
#include "ui/Graphics.h"

namespace vx {

class TCustomImageList;
class TPopupMenu;
class TSimpleTimer;
class TNotifyIcon;
class TVxCoolTrayIcon;

using TCycleEvent = Event<void(TObject* Sender, int NextIndex)>;
using TStartupEvent = Event<void(TObject* Sender, bool& ShowMainForm)>;

// The callback message of the icons and the balloon notices.
constexpr unsigned WM_TRAYNOTIFY = 2048;
constexpr unsigned NIN_BALLOONSHOW = 1026, NIN_BALLOONHIDE = 1027, NIN_BALLOONTIMEOUT = 1028,
                   NIN_BALLOONUSERCLICK = 1029;

class TTrayIconHandler : public TObject {
  VX_CLASS(TTrayIconHandler, TObject)

 public:
  // The handler while an icon exists, else nullptr.
  static TTrayIconHandler* Instance();
  int RefCount() const { return FRefCount; }
  // A callback message of icon Id: a mouse message (WM_LBUTTONDOWN ...) or
  // a balloon notice. Nothing for an icon that is gone.
  void IconMessage(unsigned Id, unsigned Message);
  // The notification area was made again: visible icons come back.
  void TaskbarCreated();

 private:
  friend class TVxCoolTrayIcon;
  TTrayIconHandler() = default;
  ~TTrayIconHandler() override = default;
  static TTrayIconHandler* AddRef(TVxCoolTrayIcon* Icon);
  static void Release(TVxCoolTrayIcon* Icon);

  std::map<unsigned, TVxCoolTrayIcon*> FIcons;
  int FRefCount = 0;
};

class TVxCoolTrayIcon : public TComponent {
  VX_CLASS(TVxCoolTrayIcon, TComponent)

 public:
  explicit TVxCoolTrayIcon(TComponent* AOwner);
  ~TVxCoolTrayIcon() override;

  // The icon's identifier in the handler.
  unsigned Id() const { return FId; }

  // --- Published properties ---
  bool DesignPreview() const { return FDesignPreview; }
  void SetDesignPreview(bool Value) { FDesignPreview = Value; }
  TCustomImageList* IconList() const { return FIconList; }
  void SetIconList(TCustomImageList* Value);
  bool CycleIcons() const { return FCycleIcons; }
  void SetCycleIcons(bool Value);
  unsigned CycleInterval() const { return FCycleInterval; }
  void SetCycleInterval(unsigned Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  TIcon* Icon() const { return FIcon.get(); }
  void SetIcon(TIcon* Value);
  bool IconVisible() const { return FIconVisible; }
  void SetIconVisible(bool Value);
  int IconIndex() const { return FIconIndex; }
  void SetIconIndex(int Value);
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value);
  bool LeftPopup() const { return FLeftPopup; }
  void SetLeftPopup(bool Value) { FLeftPopup = Value; }
  bool WantEnterExitEvents() const { return FWantEnterExitEvents; }
  void SetWantEnterExitEvents(bool Value);
  bool MinimizeToTray() const { return FMinimizeToTray; }
  void SetMinimizeToTray(bool Value) { FMinimizeToTray = Value; }

  TNotifyEvent OnClick, OnDblClick, OnMouseEnter, OnMouseExit, OnMinimizeToTray;
  TNotifyEvent OnBalloonHintShow, OnBalloonHintHide, OnBalloonHintTimeout, OnBalloonHintClick;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TCycleEvent OnCycle;
  TStartupEvent OnStartup;

  // --- Operations ---
  virtual bool UseDesignIcon() { return true; }
  virtual void ShowIcon();
  virtual void HideIcon();
  virtual void ModifyIcon();
  // The application's main form shown (restored, in front) or hidden.
  void ShowMainWindow();
  void HideMainWindow();
  // Nothing to hide: the desktop shows no taskbar button of its own for the
  // application apart from its windows.
  void HideTaskbarIcon() {}
  // The popup menu at the pointer (when it pops up by itself).
  void PopupAtCursor();
  void DoMinimizeToTray();
  // Asks OnStartup whether the main form shows (hides it when not), then
  // puts the icon as the properties say. A form built in code calls it once
  // its controls stand, as reading a form file does.
  void Loaded() override;

  // The tooltip the icon shows (the hint cut to 127 characters, or none).
  std::string ShownTip() const;
  // Whether the icon is in the notification area (for tests).
  bool IconShown() const;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TTrayIconHandler;
  void Message(unsigned Msg);
  void MouseEvent(TMouseEvent& Event, TMouseButton Button);
  void ClickTimerTick();
  void ExitTimerTick();
  void CycleTimerTick();

  unsigned FId;
  TTrayIconHandler* FHandler;
  std::unique_ptr<TNotifyIcon> FNotify;
  std::unique_ptr<TIcon> FIcon;
  std::unique_ptr<TSimpleTimer> FCycleTimer, FClickTimer, FExitTimer;
  TCustomImageList* FIconList = nullptr;
  TPopupMenu* FPopupMenu = nullptr;
  std::string FHint;
  unsigned FCycleInterval = 0;
  int FIconIndex = 0;
  bool FDesignPreview = false;
  bool FCycleIcons = false;
  bool FEnabled = true;
  bool FShowHint = true;
  bool FIconVisible = false;
  bool FLeftPopup = false;
  bool FWantEnterExitEvents = false;
  bool FMinimizeToTray = false;
  // Mouse state.
  bool FLeftDown = false, FClickPending = false, FDblClicked = false;
  bool FMouseOutside = true, FStartupPending = true;
  TPoint FCursor{};
};

}  // namespace vx
