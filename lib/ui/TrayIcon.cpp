/*
 * Wraps a Qt tray icon so that each activation Qt reports reaches OnMouse as a down message
 * followed by an up message. Show and Hide set the visible flag that Modify checks before showing
 * the icon. Every entry point first makes sure a Qt application exists.
 */
#include "ui/TrayIcon.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QStyleHints>
#include <QSystemTrayIcon>

#include "ui/Graphics.h"
#include "ui/Messages.h"
#include "ui/QtBridge.h"

namespace vx {

bool SystemTrayAvailable() {
  EnsureQtApplication();
  return QSystemTrayIcon::isSystemTrayAvailable();
}

struct TNotifyIcon::TImpl {
  QSystemTrayIcon Icon;
};

TNotifyIcon::TNotifyIcon() {
  EnsureQtApplication();
  FImpl = std::make_unique<TImpl>();
  QObject::connect(&FImpl->Icon, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason Reason) {
    if (!OnMouse) return;
    auto Send = [this](unsigned Down, unsigned Up) {
      OnMouse(Down);
      // OnMouse is checked again because the down handler may have cleared it.
      if (OnMouse) OnMouse(Up);
    };
    switch (Reason) {
      case QSystemTrayIcon::Trigger: Send(WM_LBUTTONDOWN, WM_LBUTTONUP); break;
      case QSystemTrayIcon::DoubleClick: Send(WM_LBUTTONDBLCLK, WM_LBUTTONUP); break;
      case QSystemTrayIcon::Context: Send(WM_RBUTTONDOWN, WM_RBUTTONUP); break;
      case QSystemTrayIcon::MiddleClick: Send(WM_MBUTTONDOWN, WM_MBUTTONUP); break;
      default: break;
    }
  });
}

TNotifyIcon::~TNotifyIcon() = default;

void TNotifyIcon::Modify(const TIcon* Icon, const std::string& Tip) {
  QIcon Picture;
  // A null or empty icon leaves Picture null, which setIcon takes as no picture.
  if (Icon && !Icon->Empty()) Picture = QIcon(QPixmap::fromImage(const_cast<TIcon*>(Icon)->Image()));
  FImpl->Icon.setIcon(Picture);
  FImpl->Icon.setToolTip(ToQString(Tip));
  FTip = Tip;
  // Qt shows no icon without a picture: a shown icon then waits for one.
  if (FVisible && !Picture.isNull()) FImpl->Icon.show();
}

void TNotifyIcon::Show(const TIcon* Icon, const std::string& Tip) {
  // The flag is set before Modify so that Modify's show step runs.
  FVisible = true;
  Modify(Icon, Tip);
}

void TNotifyIcon::Hide() {
  FVisible = false;
  FImpl->Icon.hide();
}

TPoint GetCursorPos() {
  EnsureQtApplication();
  const QPoint P = QCursor::pos();
  return {P.x(), P.y()};
}

unsigned GetDoubleClickTime() {
  EnsureQtApplication();
  return static_cast<unsigned>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

}  // namespace vx
