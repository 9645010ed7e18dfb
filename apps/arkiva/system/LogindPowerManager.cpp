/*
 * Carries the power manager's requests to logind as blocking method calls on the system D-Bus.
 * Each call waits up to 25 seconds. The flags are cut down to their shutdown, reboot and power-off
 * bits, which choose the logind method, and Answered turns each reply into success or a message.
 * Logging off first asks logind for the session of this process and then terminates that session.
 */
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

// Any other bits in Flags are dropped here, so they never change which logind method is called.
unsigned Kind(unsigned Flags) { return Flags & (EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF); }

// True for a reply (that holds a value, when one is asked for); else false
// with the error's message (no bus, no logind, a refusal).
bool Answered(const QDBusMessage& Reply, std::string& Error, bool WithValue = false) {
  if (Reply.type() == QDBusMessage::ReplyMessage) {
    if (!WithValue || !Reply.arguments().isEmpty()) return true;
    Error = "The session manager gave no answer.";
    return false;
  }
  // A reply that carries no message of its own takes the system bus's last error as its message.
  Error = FromQt(Reply.errorMessage().isEmpty() ? QDBusConnection::systemBus().lastError().message()
                                                : Reply.errorMessage());
  return false;
}

}  // namespace

TPowerManager::TPrivilege TLogindPowerManager::EnableShutdownPrivilege(unsigned Flags, std::string& Error) {
  // No question is put to logind here, so logging off never fails at this step.
  if (Kind(Flags) == EWX_LOGOFF) return prGranted;  // one's own session may always end
  const QDBusMessage reply =
      Call(ManagerPath, ManagerInterface, Kind(Flags) == EWX_REBOOT ? "CanReboot" : "CanPowerOff", {});
  if (!Answered(reply, Error, true)) return prFailed;
  const QString answer = reply.arguments().first().toString();
  return answer == "yes" || answer == "challenge" ? prGranted : prNotHeld;
}

bool TLogindPowerManager::ExitWindows(unsigned Flags, std::string& Error) {
  switch (Kind(Flags)) {
    // The true argument lets logind ask the user for authorisation where its policy requires it.
    case EWX_REBOOT: return Answered(Call(ManagerPath, ManagerInterface, "Reboot", {true}), Error);
    case EWX_LOGOFF: {
      const QDBusMessage session =
          Call(ManagerPath, ManagerInterface, "GetSessionByPID", {static_cast<unsigned>(::getpid())});
      if (!Answered(session, Error, true)) return false;
      return Answered(Call(qvariant_cast<QDBusObjectPath>(session.arguments().first()).path(),
                           "org.freedesktop.login1.Session", "Terminate", {}),
                      Error);
    }
    // Any kind that is neither reboot nor log-off lands here, so flags with both the shutdown and
    // reboot bits set also power off.
    default:  // shut down and power off
      return Answered(Call(ManagerPath, ManagerInterface, "PowerOff", {true}), Error);
  }
}

}  // namespace vx
