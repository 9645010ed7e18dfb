/*
 * Keeps the process-wide service manager behind an atomic pointer, with a fallback object that
 * fails every call with one fixed message while none is installed. It also holds the fault texts
 * that backends share and the check of whether a control applies to a service's current state.
 * ServiceManager() reads the pointer on each call, so a backend that SetServiceManager installs is
 * used from the next call on.
 */
#include "arkiva/ServiceManager.h"

#include <atomic>

namespace vx {

namespace {

// Stands in while no backend is installed: every call fails and says why.
class TNoServiceManager final : public TServiceManager {
 public:
  bool OpenManager(const std::string&, std::string& Error) override { return Fail(Error); }
  bool OpenService(const std::string&, const std::string&, std::string& Error) override { return Fail(Error); }
  bool EnumServices(const std::string&, unsigned, unsigned, std::vector<TServiceEnumRecord>&,
                    std::string& Error) override {
    return Fail(Error);
  }
  bool QueryStatus(const std::string&, const std::string&, TServiceStatusRecord&, std::string& Error) override {
    return Fail(Error);
  }
  bool QueryConfig(const std::string&, const std::string&, TServiceConfigRecord&, std::string& Error) override {
    return Fail(Error);
  }
  bool StartService(const std::string&, const std::string&, std::string& Error) override { return Fail(Error); }
  bool ControlService(const std::string&, const std::string&, unsigned, std::string& Error) override {
    return Fail(Error);
  }

 private:
  // Every override of the fallback answers through here, so the message is set in one place and
  // each call returns false with Error filled.
  static bool Fail(std::string& Error) {
    Error = "No service manager is available to this program.";
    return false;
  }
};

TNoServiceManager NoServiceManager;
// Atomic so that one thread can install a backend while others read it; nullptr selects the
// fallback.
std::atomic<TServiceManager*> Installed{nullptr};

}  // namespace

const char* const ServiceNotFoundText = "The specified service does not exist as an installed service.";
const char* const ServiceNotActiveText = "The service has not been started.";
const char* const ServiceRunningText = "An instance of the service is already running.";
const char* const ServiceInvalidControlText = "The requested control is not valid for this service.";
const char* const ServiceBusyText = "The service cannot accept control messages at this time.";

bool IsServicePending(unsigned State) {
  return State == SERVICE_START_PENDING || State == SERVICE_STOP_PENDING || State == SERVICE_CONTINUE_PENDING ||
         State == SERVICE_PAUSE_PENDING;
}

// Checks run in a fixed order: a stopped service is refused before a pending one, and both before
// any rights are looked at. Example: paused (7) with ControlsAccepted 0x2 gives sccNothingToDo for
// PAUSE and sccGo for CONTINUE, while STOP falls through to the invalid-control text. Codes other
// than stop, pause and continue end the same way.
TServiceControlCheck CheckServiceControl(const TServiceStatusRecord& Status, unsigned Control, std::string& Error) {
  const unsigned state = Status.CurrentState;
  if (state == SERVICE_STOPPED) {
    Error = ServiceNotActiveText;
    return sccRefused;
  }
  if (IsServicePending(state)) {
    Error = ServiceBusyText;
    return sccRefused;
  }
  const bool pausable = Status.ControlsAccepted & SERVICE_ACCEPT_PAUSE_CONTINUE;
  switch (Control) {
    case SERVICE_CONTROL_STOP:
      if (Status.ControlsAccepted & SERVICE_ACCEPT_STOP) return sccGo;
      break;
    case SERVICE_CONTROL_PAUSE:
      if (pausable) return state == SERVICE_PAUSED ? sccNothingToDo : sccGo;
      break;
    case SERVICE_CONTROL_CONTINUE:
      if (pausable) return state == SERVICE_RUNNING ? sccNothingToDo : sccGo;
      break;
  }
  Error = ServiceInvalidControlText;
  return sccRefused;
}

// The swap is one atomic step, so two installers each get back the manager that was really
// replaced.
TServiceManager* SetServiceManager(TServiceManager* Manager) { return Installed.exchange(Manager); }

TServiceManager* ServiceManager() {
  TServiceManager* manager = Installed.load();
  return manager ? manager : &NoServiceManager;
}

}  // namespace vx
