/*
 * Answers the Windows-style service routines by asking systemd's manager over the system D-Bus.
 * Each call blocks for up to 25 seconds. A service name maps to a unit name and back, and ReadUnit
 * loads the unit and reads its properties one Get call at a time. The unit's active and freezer
 * states become Windows service states. Stop uses StopUnit, while pause and continue use
 * FreezeUnit and ThawUnit. Every public routine first checks through OpenManager that the machine
 * is local and that the bus is connected.
 */
#include "arkiva/system/SystemdServiceManager.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusReply>
#include <QtDBus/QDBusVariant>

#include <map>

#include "rtl/AnsiStrings.h"
#include "rtl/TextConv.h"

namespace vx {

namespace {

const char* const Systemd = "org.freedesktop.systemd1";
const char* const ManagerPath = "/org/freedesktop/systemd1";
const char* const ManagerInterface = "org.freedesktop.systemd1.Manager";
const char* const UnitInterface = "org.freedesktop.systemd1.Unit";
const char* const ServiceInterface = "org.freedesktop.systemd1.Service";

const char* const RemoteMachine = "Only the services of this machine can be reached.";

QString ToQt(const std::string& Ansi) { return QString::fromStdU16String(AnsiToUtf16(Ansi)); }
std::string FromQt(const QString& Text) { return Utf16ToAnsi(Text.toStdU16String()); }

// "Spooler" is the unit "Spooler.service"; a name with a unit suffix stays.
QString UnitName(const std::string& Service) {
  // Any dot counts as a suffix, so a name such as "my.app" is passed on unchanged.
  return ToQt(Service.find('.') == std::string::npos ? Service + ".service" : Service);
}

// A service name as Windows would show it: the unit without ".service".
std::string ServiceNameOf(const QString& Unit) {
  // Eight is the length of ".service", so "cups.service" gives "cups", while "cups.socket" is kept
  // whole.
  return FromQt(Unit.endsWith(".service") ? Unit.left(Unit.size() - 8) : Unit);
}

QDBusMessage CallManager(const QString& Method, const QList<QVariant>& Arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(Systemd, ManagerPath, ManagerInterface, Method);
  call.setArguments(Arguments);
  return QDBusConnection::systemBus().call(call, QDBus::Block, 25000);
}

bool Failed(const QDBusMessage& Reply, std::string& Error) {
  if (Reply.type() != QDBusMessage::ErrorMessage) return false;
  // The readable message is preferred, and the D-Bus error name is used when the message is empty.
  Error = FromQt(Reply.errorMessage().isEmpty() ? Reply.errorName() : Reply.errorMessage());
  return true;
}

// The properties of a unit that the service routines read.
struct TUnit {
  QString Path;
  QString LoadState, ActiveState, FreezerState, Description, UnitFileState;
  bool CanStop = false, CanFreeze = false;
  QStringList Requires;
  QString User, ExecStart;
  unsigned ExitStatus = 0;
};

// Every failure gives an empty QVariant, which reads as an empty string, false or 0. The callers
// depend on that default.
QVariant Property(const QString& Path, const char* Interface, const char* Name) {
  QDBusMessage call = QDBusMessage::createMethodCall(Systemd, Path, "org.freedesktop.DBus.Properties", "Get");
  call.setArguments({QString(Interface), QString(Name)});
  const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, 25000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant();
}

// Loads the unit (also one that is not running) and reads its state; false
// with the message when systemd does not know it.
bool ReadUnit(const std::string& Service, TUnit& Unit, std::string& Error, bool WithConfig = false) {
  // LoadUnit also loads a unit that is installed but not running, and it replies with the unit's
  // object path.
  const QDBusMessage reply = CallManager("LoadUnit", {UnitName(Service)});
  if (Failed(reply, Error)) return false;
  Unit.Path = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
  Unit.LoadState = Property(Unit.Path, UnitInterface, "LoadState").toString();
  // An empty state means the Get call failed, so it is reported the same way as a unit that
  // systemd does not know.
  if (Unit.LoadState == "not-found" || Unit.LoadState.isEmpty()) {
    Error = ServiceNotFoundText;
    return false;
  }
  Unit.ActiveState = Property(Unit.Path, UnitInterface, "ActiveState").toString();
  Unit.FreezerState = Property(Unit.Path, UnitInterface, "FreezerState").toString();
  Unit.CanStop = Property(Unit.Path, UnitInterface, "CanStop").toBool();
  Unit.CanFreeze = Property(Unit.Path, UnitInterface, "CanFreeze").toBool();
  Unit.ExitStatus = Property(Unit.Path, ServiceInterface, "ExecMainStatus").toUInt();
  if (WithConfig) {
    Unit.Description = Property(Unit.Path, UnitInterface, "Description").toString();
    Unit.UnitFileState = Property(Unit.Path, UnitInterface, "UnitFileState").toString();
    Unit.Requires = Property(Unit.Path, UnitInterface, "Requires").toStringList();
    Unit.User = Property(Unit.Path, ServiceInterface, "User").toString();
    // ExecStart is a list of (path, argv, ...) records: the first one's argv.
    const QDBusArgument exec = qvariant_cast<QDBusArgument>(Property(Unit.Path, ServiceInterface, "ExecStart"));
    // Each record is read in full, with all ten of its fields, so that the array can advance. Only
    // the first record's command is kept.
    if (exec.currentType() == QDBusArgument::ArrayType) {
      exec.beginArray();
      for (bool first = true; !exec.atEnd(); first = false) {
        QString path;
        QStringList argv;
        bool ignoreErrors = false;
        qulonglong start = 0, startMono = 0, stop = 0, stopMono = 0;
        unsigned pid = 0;
        int code = 0, status = 0;
        exec.beginStructure();
        exec >> path >> argv >> ignoreErrors >> start >> startMono >> stop >> stopMono >> pid >> code >> status;
        exec.endStructure();
        // Joining argv with spaces does no quoting; the path is used only when argv is empty.
        if (first) Unit.ExecStart = argv.isEmpty() ? path : argv.join(' ');
      }
      exec.endArray();
    }
  }
  return true;
}

unsigned StateOf(const QString& Active, const QString& Freezer) {
  // For example, "active" with "frozen" gives SERVICE_PAUSED, and "reloading" with an empty
  // freezer state gives SERVICE_RUNNING.
  if (Active == "active" || Active == "reloading") {
    if (Freezer == "frozen") return SERVICE_PAUSED;
    if (Freezer == "freezing") return SERVICE_PAUSE_PENDING;
    if (Freezer == "thawing") return SERVICE_CONTINUE_PENDING;
    return SERVICE_RUNNING;
  }
  if (Active == "activating") return SERVICE_START_PENDING;
  if (Active == "deactivating") return SERVICE_STOP_PENDING;
  return SERVICE_STOPPED;  // inactive, failed, maintenance
}

}  // namespace

bool TSystemdServiceManager::OpenManager(const std::string& Machine, std::string& Error) {
  // Only an empty name, "localhost" in any case, "." or \\. count as this machine.
  if (!Machine.empty() && !SameText(Machine, "localhost") && Machine != "." && Machine != "\\\\.") {
    Error = RemoteMachine;
    return false;
  }
  if (!QDBusConnection::systemBus().isConnected()) {
    Error = FromQt(QDBusConnection::systemBus().lastError().message());
    return false;
  }
  return true;
}

bool TSystemdServiceManager::OpenService(const std::string& Machine, const std::string& Service, std::string& Error) {
  TUnit unit;
  // This only proves that the unit exists. The properties that were read are then discarded.
  return OpenManager(Machine, Error) && ReadUnit(Service, unit, Error);
}

bool TSystemdServiceManager::EnumServices(const std::string& Machine, unsigned TypeMask, unsigned StateMask,
                                          std::vector<TServiceEnumRecord>& Services, std::string& Error) {
  Services.clear();
  if (!OpenManager(Machine, Error)) return false;
  // Only the own-process type can be listed; any other mask succeeds with an empty list.
  if (!(TypeMask & SERVICE_WIN32_OWN_PROCESS)) return true;  // no drivers here
  // The loaded units with their states, then the installed ones that are not loaded.
  std::map<QString, TServiceEnumRecord> found;
  // An empty state list asks for units in every state, and the pattern limits the list to service
  // units.
  const QDBusMessage units = CallManager("ListUnitsByPatterns", {QStringList(), QStringList{"*.service"}});
  if (Failed(units, Error)) return false;
  const QDBusArgument list = qvariant_cast<QDBusArgument>(units.arguments().value(0));
  list.beginArray();
  while (!list.atEnd()) {
    QString name, description, load, active, sub, following, jobType;
    QDBusObjectPath path, jobPath;
    unsigned jobId = 0;
    list.beginStructure();
    list >> name >> description >> load >> active >> sub >> following >> path >> jobId >> jobType >> jobPath;
    list.endStructure();
    // Template instances (names with '@') and units that systemd could not find are left out of
    // the list.
    if (load == "not-found" || name.contains('@')) continue;
    // Keying by unit name merges the two listings and returns the services sorted by unit name.
    TServiceEnumRecord& record = found[name];
    record.ServiceName = ServiceNameOf(name);
    record.DisplayName = FromQt(description);
    // No freezer state is read here, so a frozen service is listed by its active state alone.
    record.Status.CurrentState = StateOf(active, {});
  }
  list.endArray();
  const QDBusMessage files = CallManager("ListUnitFilesByPatterns", {QStringList(), QStringList{"*.service"}});
  // A failed unit-file listing is not fatal: the loaded units are still returned.
  if (!Failed(files, Error)) {
    const QDBusArgument fileList = qvariant_cast<QDBusArgument>(files.arguments().value(0));
    fileList.beginArray();
    while (!fileList.atEnd()) {
      QString path, state;
      fileList.beginStructure();
      fileList >> path >> state;
      fileList.endStructure();
      // The last path segment is the file name; for example,
      // "/usr/lib/systemd/system/cups.service" gives "cups.service".
      const QString name = path.section('/', -1);
      // Masked files are skipped, and so are units already taken from the loaded list, so their
      // states are not overwritten.
      if (name.contains('@') || state == "masked" || found.count(name)) continue;
      TServiceEnumRecord& record = found[name];
      record.ServiceName = ServiceNameOf(name);
      record.DisplayName = record.ServiceName;
    }
    fileList.endArray();
  }
  for (auto& [name, record] : found) {
    // Every state other than stopped, pending states included, counts as active for the state
    // mask.
    const bool active = record.Status.CurrentState != SERVICE_STOPPED;
    if (StateMask & (active ? SERVICE_ACTIVE : SERVICE_INACTIVE)) Services.push_back(record);
  }
  // This clears any message left by a failed unit-file listing, since the call as a whole
  // succeeded.
  Error.clear();
  return true;
}

bool TSystemdServiceManager::QueryStatus(const std::string& Machine, const std::string& Service,
                                         TServiceStatusRecord& Status, std::string& Error) {
  TUnit unit;
  if (!OpenManager(Machine, Error) || !ReadUnit(Service, unit, Error)) return false;
  Status = TServiceStatusRecord();
  Status.CurrentState = StateOf(unit.ActiveState, unit.FreezerState);
  Status.ControlsAccepted = (unit.CanStop ? SERVICE_ACCEPT_STOP : 0) |
                            (unit.CanFreeze ? SERVICE_ACCEPT_PAUSE_CONTINUE : 0) | SERVICE_ACCEPT_SHUTDOWN;
  Status.Win32ExitCode = unit.ActiveState == "failed" ? 1066 : 0;  // a service-specific error
  Status.ServiceSpecificExitCode = unit.ExitStatus;
  // systemd reports no progress: a pending state is polled every fifth of a second.
  Status.CheckPoint = IsServicePending(Status.CurrentState) ? 1 : 0;
  Status.WaitHint = IsServicePending(Status.CurrentState) ? 200 : 0;
  return true;
}

bool TSystemdServiceManager::QueryConfig(const std::string& Machine, const std::string& Service,
                                         TServiceConfigRecord& Config, std::string& Error) {
  TUnit unit;
  if (!OpenManager(Machine, Error) || !ReadUnit(Service, unit, Error, true)) return false;
  Config = TServiceConfigRecord();
  const QString file = unit.UnitFileState;
  // For example, "masked-runtime" gives 4, "enabled-runtime", "alias" or "linked" gives 2, and
  // "static" or "disabled" gives 3.
  Config.StartType = file == "masked" || file == "masked-runtime" ? 4
                     : file.startsWith("enabled") || file == "alias" || file == "linked" ? 2
                                                                                          : 3;
  Config.BinaryPathName = FromQt(unit.ExecStart);
  for (const QString& dependency : unit.Requires) Config.Dependencies.push_back(ServiceNameOf(dependency));
  // A unit with no User set runs as root, so that name is filled in.
  Config.ServiceStartName = unit.User.isEmpty() ? "root" : FromQt(unit.User);
  Config.DisplayName = FromQt(unit.Description);
  return true;
}

bool TSystemdServiceManager::StartService(const std::string& Machine, const std::string& Service,
                                          std::string& Error) {
  TServiceStatusRecord status;
  if (!QueryStatus(Machine, Service, status, Error)) return false;
  // Any state other than stopped is refused, pending states included.
  if (status.CurrentState != SERVICE_STOPPED) {
    Error = ServiceRunningText;
    return false;
  }
  // The "replace" mode lets this start job replace a conflicting job already queued for the unit.
  return !Failed(CallManager("StartUnit", {UnitName(Service), QString("replace")}), Error);
}

bool TSystemdServiceManager::ControlService(const std::string& Machine, const std::string& Service, unsigned Control,
                                            std::string& Error) {
  TServiceStatusRecord status;
  if (!QueryStatus(Machine, Service, status, Error)) return false;
  // CheckServiceControl decides from the current state whether the control goes ahead, needs
  // nothing or is refused with a message.
  switch (CheckServiceControl(status, Control, Error)) {
    case sccRefused: return false;
    case sccNothingToDo: return true;
    case sccGo: break;
  }
  // Any control other than stop or pause is sent as ThawUnit.
  const char* method = Control == SERVICE_CONTROL_STOP    ? "StopUnit"
                       : Control == SERVICE_CONTROL_PAUSE ? "FreezeUnit"
                                                          : "ThawUnit";
  QList<QVariant> arguments{UnitName(Service)};
  // Only StopUnit takes a job mode; FreezeUnit and ThawUnit take just the unit name.
  if (Control == SERVICE_CONTROL_STOP) arguments.append(QString("replace"));
  return !Failed(CallManager(method, arguments), Error);
}

}  // namespace vx
