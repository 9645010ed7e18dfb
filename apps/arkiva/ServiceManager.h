// The service control manager as Arkiva's service routines reach it: the
// place of Windows' service control interface. The program installs the
// systemd backend (over D-Bus); tests install TFakeServiceManager, so that no
// test touches the machine's real services.
//
// The records carry the values of the Windows structures (SERVICE_STATUS,
// QUERY_SERVICE_CONFIG), so that the routines above them keep their design:
// states 1 (stopped) to 7 (paused), the service-type and controls-accepted
// bits, the start types 0 to 4. A backend maps its own notions onto them.
//
// Every call names its machine (empty: the local one) and its service, and
// answers false with the system's message in Error when it fails; nothing is
// held open between calls. Implementations are safe for concurrent use: the
// backup worker and the user-interface thread call them at the same time.
#pragma once

#include <string>
#include <vector>

namespace vx {

// dwCurrentState.
constexpr unsigned SERVICE_STOPPED = 1;
constexpr unsigned SERVICE_START_PENDING = 2;
constexpr unsigned SERVICE_STOP_PENDING = 3;
constexpr unsigned SERVICE_RUNNING = 4;
constexpr unsigned SERVICE_CONTINUE_PENDING = 5;
constexpr unsigned SERVICE_PAUSE_PENDING = 6;
constexpr unsigned SERVICE_PAUSED = 7;

// ControlService codes.
constexpr unsigned SERVICE_CONTROL_STOP = 1;
constexpr unsigned SERVICE_CONTROL_PAUSE = 2;
constexpr unsigned SERVICE_CONTROL_CONTINUE = 3;

// dwServiceType bits and the listing's type masks.
constexpr unsigned SERVICE_KERNEL_DRIVER = 0x1;
constexpr unsigned SERVICE_FILE_SYSTEM_DRIVER = 0x2;
constexpr unsigned SERVICE_ADAPTER = 0x4;
constexpr unsigned SERVICE_RECOGNIZER_DRIVER = 0x8;
constexpr unsigned SERVICE_WIN32_OWN_PROCESS = 0x10;
constexpr unsigned SERVICE_WIN32_SHARE_PROCESS = 0x20;
constexpr unsigned SERVICE_INTERACTIVE_PROCESS = 0x100;
// The listing's state masks.
constexpr unsigned SERVICE_ACTIVE = 1;
constexpr unsigned SERVICE_INACTIVE = 2;
constexpr unsigned SERVICE_STATE_ALL = 3;

// dwControlsAccepted bits.
constexpr unsigned SERVICE_ACCEPT_STOP = 0x1;
constexpr unsigned SERVICE_ACCEPT_PAUSE_CONTINUE = 0x2;
constexpr unsigned SERVICE_ACCEPT_SHUTDOWN = 0x4;
constexpr unsigned SERVICE_ACCEPT_PARAMCHANGE = 0x8;
constexpr unsigned SERVICE_ACCEPT_NETBINDCHANGE = 0x10;
constexpr unsigned SERVICE_ACCEPT_HARDWAREPROFILECHANGE = 0x20;
constexpr unsigned SERVICE_ACCEPT_POWEREVENT = 0x40;

struct TServiceStatusRecord {
  unsigned ServiceType = SERVICE_WIN32_OWN_PROCESS;
  unsigned CurrentState = SERVICE_STOPPED;
  unsigned ControlsAccepted = 0;
  unsigned Win32ExitCode = 0;
  unsigned ServiceSpecificExitCode = 0;
  unsigned CheckPoint = 0;
  unsigned WaitHint = 0;  // milliseconds
};

struct TServiceConfigRecord {
  unsigned ServiceType = SERVICE_WIN32_OWN_PROCESS;
  unsigned StartType = 3;     // 0 boot, 1 system, 2 auto, 3 demand, 4 disabled
  unsigned ErrorControl = 1;  // 0 ignore, 1 normal, 2 severe, 3 critical
  std::string BinaryPathName;
  std::string LoadOrderGroup;
  unsigned TagId = 0;
  // The dependencies in order (Windows keeps them as a list of zero-ended names).
  std::vector<std::string> Dependencies;
  std::string ServiceStartName;
  std::string DisplayName;
};

struct TServiceEnumRecord {
  std::string ServiceName;
  std::string DisplayName;
  TServiceStatusRecord Status;
};

class TServiceManager {
 public:
  virtual ~TServiceManager() = default;

  // Whether the machine's service manager can be reached with full access.
  virtual bool OpenManager(const std::string& Machine, std::string& Error) = 0;
  // Whether the service exists there and can be reached with full access.
  virtual bool OpenService(const std::string& Machine, const std::string& Service, std::string& Error) = 0;
  // The services whose type and state match the masks, in the manager's order.
  virtual bool EnumServices(const std::string& Machine, unsigned TypeMask, unsigned StateMask,
                            std::vector<TServiceEnumRecord>& Services, std::string& Error) = 0;
  virtual bool QueryStatus(const std::string& Machine, const std::string& Service, TServiceStatusRecord& Status,
                           std::string& Error) = 0;
  virtual bool QueryConfig(const std::string& Machine, const std::string& Service, TServiceConfigRecord& Config,
                           std::string& Error) = 0;
  // Asks for the start; the state then moves on its own.
  virtual bool StartService(const std::string& Machine, const std::string& Service, std::string& Error) = 0;
  // Sends a control code (stop, pause, continue).
  virtual bool ControlService(const std::string& Machine, const std::string& Service, unsigned Control,
                              std::string& Error) = 0;
};

// The texts of the faults that every backend words as Windows does.
extern const char* const ServiceNotFoundText;      // no such service
extern const char* const ServiceNotActiveText;     // a control for a stopped service
extern const char* const ServiceRunningText;       // a start of a service that runs
extern const char* const ServiceInvalidControlText;
extern const char* const ServiceBusyText;          // a control while a state is pending

// Whether the state is one of the four pending ones.
bool IsServicePending(unsigned State);

// What a control asks of a service in a given state, by Windows' rules: a
// stopped service takes no control, a pending one none either, stop needs
// the stop right, pause and continue the pause right, and pausing a paused
// service (continuing a running one) has nothing to do.
enum TServiceControlCheck { sccRefused, sccNothingToDo, sccGo };
TServiceControlCheck CheckServiceControl(const TServiceStatusRecord& Status, unsigned Control, std::string& Error);

// Installs the process-wide service manager (nullptr: none) and returns the
// one it replaces; the caller keeps it alive while it is installed. Without
// one every call fails with a message that says so.
TServiceManager* SetServiceManager(TServiceManager* Manager);
TServiceManager* ServiceManager();

}  // namespace vx
