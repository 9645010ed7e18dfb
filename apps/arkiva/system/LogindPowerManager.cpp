#include "arkiva/system/LogindPowerManager.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>

#include <unistd.h>

#include "rtl/TextConv.h"

namespace vx {

namespace {

const char* const Login = "org.freedesktop.login1";
const char* const ManagerPath = "/org/freedesktop/login1";
const char* const ManagerInterface = "org.freedesktop.login1.Manager";

std::string FromQt(const QString& Text) { return Utf16ToAnsi(Text.toStdU16String()); }

QDBusMessage Call(const QString& Path, const QString& Interface, const QString& Method,
                  const QList<QVariant>& Arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(Login, Path, Interface, Method);
  call.setArguments(Arguments);
  return QDBusConnection::systemBus().call(call, QDBus::Block, 25000);
}

unsigned Kind(unsigned Flags) { return Flags & (EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF); }

}  // namespace

TPowerManager::TPrivilege TLogindPowerManager::EnableShutdownPrivilege(unsigned Flags, std::string& Error) {
  if (Kind(Flags) == EWX_LOGOFF) return prGranted;  // one's own session may always end
  const QDBusMessage reply =
      Call(ManagerPath, ManagerInterface, Kind(Flags) == EWX_REBOOT ? "CanReboot" : "CanPowerOff", {});
  if (reply.type() == QDBusMessage::ErrorMessage || reply.arguments().isEmpty()) {
    Error = FromQt(reply.errorMessage().isEmpty() ? QDBusConnection::systemBus().lastError().message()
                                                  : reply.errorMessage());
    return prFailed;
  }
  const QString answer = reply.arguments().first().toString();
  return answer == "yes" || answer == "challenge" ? prGranted : prNotHeld;
}

void TLogindPowerManager::ExitWindows(unsigned Flags) {
  switch (Kind(Flags)) {
    case EWX_REBOOT:
      Call(ManagerPath, ManagerInterface, "Reboot", {true});
      break;
    case EWX_LOGOFF: {
      const QDBusMessage session =
          Call(ManagerPath, ManagerInterface, "GetSessionByPID", {static_cast<unsigned>(::getpid())});
      if (session.type() == QDBusMessage::ReplyMessage && !session.arguments().isEmpty())
        Call(qvariant_cast<QDBusObjectPath>(session.arguments().first()).path(), "org.freedesktop.login1.Session",
             "Terminate", {});
      break;
    }
    default:  // shut down and power off
      Call(ManagerPath, ManagerInterface, "PowerOff", {true});
      break;
  }
}

}  // namespace vx
