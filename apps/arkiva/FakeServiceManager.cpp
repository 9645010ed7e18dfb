/*
 * Keeps services in a map keyed by name, guarded by one mutex, and answers the service-manager
 * calls from that map. Each call first checks the machine with Reachable, then looks the service
 * up with Find, and fills Error with the fault's text when either fails. Start and control
 * requests put a service into a pending state through BeginPending. Each later QueryStatus counts
 * PendingLeft down and settles the service on its Target when the count runs out. Start and
 * control requests are logged in FRequests and status queries are counted, so a test can check
 * what was asked. Reachable, Find and BeginPending take no lock, and the shown code calls them
 * only with FMutex held.
 */
#include "arkiva/FakeServiceManager.h"

#include <algorithm>

#include "rtl/AnsiStrings.h"

namespace vx {

namespace {

const char* const NoServer = "The RPC server is unavailable.";

}  // namespace

TFakeServiceManager::TFakeServiceManager() = default;

TFakeServiceManager::TService& TFakeServiceManager::AddService(const std::string& Name, const std::string& DisplayName,
                                                               unsigned State, bool Pausable) {
  std::lock_guard lock(FMutex);
  TService& s = FServices[Name];
  // operator[] may return an existing entry, so resetting it clears PendingQueries, Target and the
  // rest, and a replaced service starts fresh.
  s = TService();
  s.DisplayName = DisplayName;
  s.Status.CurrentState = State;
  s.Status.ControlsAccepted = SERVICE_ACCEPT_STOP | (Pausable ? SERVICE_ACCEPT_PAUSE_CONTINUE : 0);
  s.Config.DisplayName = DisplayName;
  // The path comes from the name: "spooler" gives "/usr/sbin/spooler".
  s.Config.BinaryPathName = "/usr/sbin/" + Name;
  return s;
}

TFakeServiceManager::TService& TFakeServiceManager::Service(const std::string& Name) {
  std::lock_guard lock(FMutex);
  // std::map::at throws std::out_of_range for an unknown name. The reference stays valid while the
  // entry exists because map nodes do not move.
  return FServices.at(Name);
}

unsigned TFakeServiceManager::StateOf(const std::string& Name) {
  std::lock_guard lock(FMutex);
  auto it = FServices.find(Name);
  // This is an exact key lookup, unlike Find, which ignores case.
  return it == FServices.end() ? 0 : it->second.Status.CurrentState;
}

std::vector<std::string> TFakeServiceManager::Requests() {
  std::lock_guard lock(FMutex);
  return FRequests;
}

int TFakeServiceManager::QueryCount() {
  std::lock_guard lock(FMutex);
  return FQueries;
}

void TFakeServiceManager::AddMachine(const std::string& Machine) {
  std::lock_guard lock(FMutex);
  FMachines.push_back(Machine);
}

void TFakeServiceManager::SetFailListing(bool Value) {
  std::lock_guard lock(FMutex);
  FFailListing = Value;
}

bool TFakeServiceManager::Reachable(const std::string& Machine, std::string& Error) const {
  // A machine counts as reachable when it is empty, is "localhost" in any case, or matches an
  // added machine ignoring case.
  if (Machine.empty() || SameText(Machine, "localhost") ||
      std::any_of(FMachines.begin(), FMachines.end(), [&](const std::string& M) { return SameText(M, Machine); }))
    return true;
  Error = NoServer;
  return false;
}

TFakeServiceManager::TService* TFakeServiceManager::Find(const std::string& Machine, const std::string& Name,
                                                         std::string& Error) {
  if (!Reachable(Machine, Error)) return nullptr;
  // The scan runs in map order and matches ignoring case, so "Spooler" finds "spooler". Of two
  // names differing only in case, the first in map order wins.
  for (auto& [key, service] : FServices)
    if (SameText(key, Name)) return &service;
  Error = ServiceNotFoundText;
  return nullptr;
}

void TFakeServiceManager::BeginPending(TService& S, unsigned Pending, unsigned Target) {
  S.Status.CurrentState = Pending;
  S.Status.CheckPoint = 1;
  S.Target = Target;
  // With PendingQueries = 2, the first QueryStatus counts down to 1 and still reports pending,
  // with CheckPoint 2 when it rises. The second counts down to 0 and reports Target with
  // CheckPoint 0. A count of 0 or less settles at once.
  S.PendingLeft = S.PendingQueries;
  if (S.PendingLeft <= 0) {
    S.Status.CurrentState = Target;
    S.Status.CheckPoint = 0;
  }
}

bool TFakeServiceManager::OpenManager(const std::string& Machine, std::string& Error) {
  std::lock_guard lock(FMutex);
  return Reachable(Machine, Error);
}

bool TFakeServiceManager::OpenService(const std::string& Machine, const std::string& Service, std::string& Error) {
  std::lock_guard lock(FMutex);
  return Find(Machine, Service, Error) != nullptr;
}

bool TFakeServiceManager::EnumServices(const std::string& Machine, unsigned TypeMask, unsigned StateMask,
                                       std::vector<TServiceEnumRecord>& Services, std::string& Error) {
  std::lock_guard lock(FMutex);
  Services.clear();
  if (!Reachable(Machine, Error)) return false;
  // As long as the flag stays set, every listing from a reachable machine fails, because nothing
  // here clears it.
  if (FFailListing) {
    Error = "The data area passed to a system call is too small.";
    return false;
  }
  for (const auto& [name, service] : FServices) {
    // Any state other than stopped counts as active, so pending and paused services match
    // SERVICE_ACTIVE.
    const bool active = service.Status.CurrentState != SERVICE_STOPPED;
    if (!(service.Status.ServiceType & TypeMask)) continue;
    if (!(StateMask & (active ? SERVICE_ACTIVE : SERVICE_INACTIVE))) continue;
    Services.push_back(TServiceEnumRecord{name, service.DisplayName, service.Status});
  }
  return true;
}

bool TFakeServiceManager::QueryStatus(const std::string& Machine, const std::string& Service,
                                      TServiceStatusRecord& Status, std::string& Error) {
  std::lock_guard lock(FMutex);
  // Every call is counted, including those that fail on an unknown machine or service.
  ++FQueries;
  TService* s = Find(Machine, Service, Error);
  if (!s) return false;
  // A pending state with no Target never moves on its own.
  if (IsServicePending(s->Status.CurrentState) && s->Target != 0) {
    if (--s->PendingLeft <= 0) {
      s->Status.CurrentState = s->Target;
      s->Status.CheckPoint = 0;
      s->Target = 0;
    } else if (s->RisingCheckPoint) {
      ++s->Status.CheckPoint;
    }
  }
  Status = s->Status;
  return true;
}

bool TFakeServiceManager::QueryConfig(const std::string& Machine, const std::string& Service,
                                      TServiceConfigRecord& Config, std::string& Error) {
  std::lock_guard lock(FMutex);
  TService* s = Find(Machine, Service, Error);
  if (!s) return false;
  Config = s->Config;
  return true;
}

bool TFakeServiceManager::StartService(const std::string& Machine, const std::string& Service, std::string& Error) {
  std::lock_guard lock(FMutex);
  // The request is logged before the lookup, so failed requests appear too.
  FRequests.push_back("start:" + Service);
  TService* s = Find(Machine, Service, Error);
  if (!s) return false;
  if (s->Status.CurrentState != SERVICE_STOPPED) {
    Error = ServiceRunningText;
    return false;
  }
  // A service whose StartSettlesIn is SERVICE_STOPPED passes through start-pending and ends
  // stopped.
  BeginPending(*s, SERVICE_START_PENDING, s->StartSettlesIn);
  return true;
}

bool TFakeServiceManager::ControlService(const std::string& Machine, const std::string& Service, unsigned Control,
                                         std::string& Error) {
  std::lock_guard lock(FMutex);
  // For example, control 1 on "spooler" is logged as "control1:spooler".
  FRequests.push_back("control" + std::to_string(Control) + ":" + Service);
  TService* s = Find(Machine, Service, Error);
  if (!s) return false;
  // A refused control returns the error set by the check. When there is nothing to do, the call
  // succeeds without changing the state.
  switch (CheckServiceControl(s->Status, Control, Error)) {
    case sccRefused: return false;
    case sccNothingToDo: return true;
    case sccGo: break;
  }
  // Any control other than stop or pause is treated as continue and settles on running.
  if (Control == SERVICE_CONTROL_STOP)
    BeginPending(*s, SERVICE_STOP_PENDING, SERVICE_STOPPED);
  else if (Control == SERVICE_CONTROL_PAUSE)
    BeginPending(*s, SERVICE_PAUSE_PENDING, SERVICE_PAUSED);
  else
    BeginPending(*s, SERVICE_CONTINUE_PENDING, SERVICE_RUNNING);
  return true;
}

}  // namespace vx
