// A session manager that refuses, for the X tests: on the bus that
// DBUS_SYSTEM_BUS_ADDRESS names (a test's private bus; it will not start
// without one, so it never stands in for the machine's), it takes logind's
// name and answers the manager's CanPowerOff and CanReboot with
// "challenge", and everything else (PowerOff, Reboot) with the error logind
// gives when no one can grant the challenge. It tells the test on its error
// output: "ready" once it holds the name, then each method called, a line
// each.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <cstdio>
#include <cstdlib>

namespace {

void Say(const QString& What) {
  std::fprintf(stderr, "%s\n", What.toUtf8().constData());
  std::fflush(stderr);
}

class TRefusingManager : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection) override {
    Say(Message.member());
    if (Message.member() == "CanPowerOff" || Message.member() == "CanReboot")
      Connection.send(Message.createReply(QString("challenge")));
    else
      Connection.send(Message.createErrorReply("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired",
                                               "Interactive authentication required."));
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
    Say("DBUS_SYSTEM_BUS_ADDRESS names no private bus");
    return 2;
  }
  QCoreApplication App(argc, argv);
  QDBusConnection Bus = QDBusConnection::systemBus();
  TRefusingManager Manager;
  if (!Bus.registerVirtualObject("/org/freedesktop/login1", &Manager) ||
      !Bus.registerService("org.freedesktop.login1")) {
    Say("cannot take the name: " + Bus.lastError().message());
    return 1;
  }
  Say("ready");
  return App.exec();
}
