/*
 * Lists, queries and controls system services through the service manager as class-library
 * components. The free routines open a service, send it a start or a control, then poll its status
 * until it reaches the wanted state, raising an Exception worded "<action> failed (<reason>)" on
 * any failure or timeout. TVxServiceCtrl enumerates the services of its server into a
 * TVxServiceList of TVxServiceItem, filtered by type and state and optionally sorted, and lists
 * them again whenever a filter or the server changes. Each item's Status and Config objects ask
 * the manager afresh on every property read, using the item's server and service name. The wait
 * timeout and the wait-cursor hook are process-wide settings.
 */
#include "arkiva/VxService.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "arkiva/ServiceManager.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Format.h"
#include "rtl/Thread.h"

namespace vx {

namespace {

// These settings are read by every wait and may be set from any thread; the default timeout is
// 60000 ms.
std::atomic<unsigned> WaitTimeout{60000};
std::atomic<TServiceWaitCursor> WaitCursor{nullptr};

// Shows the hourglass for the life of the object, on the main thread only.
class TWaitCursorScope {
 public:
  // The hook is read once, so the hook that showed the hourglass is the one that hides it even if
  // SetServiceWaitCursor changes it meanwhile; off the main thread nothing is called.
  TWaitCursorScope() : FHook(IsMainThread() ? WaitCursor.load() : nullptr) {
    if (FHook) FHook(true);
  }
  ~TWaitCursorScope() {
    if (FHook) FHook(false);
  }
  TWaitCursorScope(const TWaitCursorScope&) = delete;
  TWaitCursorScope& operator=(const TWaitCursorScope&) = delete;

 private:
  TServiceWaitCursor FHook;
};

// Every failure raised by these routines takes this form: What "Startservice" with Message "access
// denied" gives "Startservice failed (access denied) ".
[[noreturn]] void RaiseFailed(const std::string& What, const std::string& Message) {
  throw Exception(Format("%s failed (%s) ", {What, Message}));
}

const char* StateName(unsigned State) {
  static const char* const Names[] = {"stopped", "start pending", "stop pending", "running",
                                      "continue pending", "pause pending", "paused"};
  // The Windows state codes 1 to 7 map to Names[0] to Names[6]: 4 gives "running", while 0 or
  // anything above 7 gives "unknown".
  return State >= 1 && State <= 7 ? Names[State - 1] : "unknown";
}

// Callers get either a filled record or an exception, never a record the manager left unanswered.
TServiceStatusRecord QueryStatusOrRaise(const TServiceHandle& Handle) {
  TServiceStatusRecord status;
  std::string error;
  if (!ServiceManager()->QueryStatus(Handle.Machine, Handle.Service, status, error))
    RaiseFailed("QueryServiceStatus", error);
  return status;
}

TServiceConfigRecord QueryConfigOrRaise(const TServiceHandle& Handle) {
  TServiceConfigRecord config;
  std::string error;
  if (!ServiceManager()->QueryConfig(Handle.Machine, Handle.Service, config, error))
    RaiseFailed("QueryServiceConfig", error);
  return config;
}

// The Windows bits of a service type and of the accepted controls, in the
// order of the set members.
const unsigned TypeBits[] = {SERVICE_WIN32_OWN_PROCESS, SERVICE_WIN32_SHARE_PROCESS, SERVICE_KERNEL_DRIVER,
                             SERVICE_FILE_SYSTEM_DRIVER, SERVICE_INTERACTIVE_PROCESS, SERVICE_ADAPTER,
                             SERVICE_RECOGNIZER_DRIVER};
const unsigned AcceptBits[] = {SERVICE_ACCEPT_STOP, SERVICE_ACCEPT_PAUSE_CONTINUE, SERVICE_ACCEPT_SHUTDOWN,
                               SERVICE_ACCEPT_PARAMCHANGE, SERVICE_ACCEPT_NETBINDCHANGE,
                               SERVICE_ACCEPT_HARDWAREPROFILECHANGE, SERVICE_ACCEPT_POWEREVENT};

// Bit i of TypeBits becomes set member i, so the tables' order must follow the enums; a status
// with the own-process and interactive bits gives members 0 and 4.
TServiceTypes TypesOf(unsigned Bits) {
  TServiceTypes result;
  for (int i = 0; i < 7; ++i)
    if (Bits & TypeBits[i]) result.Include(static_cast<TServiceTypex>(i));
  return result;
}

TServiceCtrlsAccepteds AcceptedOf(unsigned Bits) {
  TServiceCtrlsAccepteds result;
  for (int i = 0; i < 7; ++i)
    if (Bits & AcceptBits[i]) result.Include(static_cast<TServiceCtrlsAccepted>(i));
  return result;
}

// Every property read opens the manager and the service anew, so a status or config object reports
// the service as it is now.
TServiceHandle ItemHandle(const TVxServiceItem* Item) {
  if (!Item) throw Exception("The service status belongs to no service");
  return OpenServiceHandle(Item->ServerName(), Item->ServiceName());
}

}  // namespace

// --- Routines -----------------------------------------------------------------

void SetServiceWaitTimeout(unsigned Milliseconds) { WaitTimeout.store(Milliseconds); }
unsigned ServiceWaitTimeout() { return WaitTimeout.load(); }
void SetServiceWaitCursor(TServiceWaitCursor Hook) { WaitCursor.store(Hook); }

// The handle carries only the two names; opening checks that the manager and then the service can
// be reached before anything is sent, and the message names whichever failed.
TServiceHandle OpenServiceHandle(const std::string& Machine, const std::string& Service) {
  std::string error;
  if (!ServiceManager()->OpenManager(Machine, error)) throw Exception(Format("%s ServerName failed (%s) ", {Machine, error}));
  if (!ServiceManager()->OpenService(Machine, Service, error))
    throw Exception(Format("%s ServiseName failed (%s) ", {Service, error}));
  return TServiceHandle{Machine, Service};
}

namespace {

// The wait of WaitForServiceState; Status holds the last state reported and
// the result says whether a query answered it.
bool WaitForState(const TServiceHandle& Handle, unsigned WantedState, const std::string& ActionName,
                  TServiceStatusRecord& Status) {
  std::string error;
  TServiceManager* manager = ServiceManager();
  // When even the first query fails the state is unknown, and false tells the caller so.
  if (!manager->QueryStatus(Handle.Machine, Handle.Service, Status, error)) return false;
  // A wanted state of 0 asks only for the current status, without waiting.
  if (WantedState == 0) return true;
  // The deadline is fixed once, so with the default 60000 ms the whole wait lasts about a minute,
  // however long each round's WaitHint sleep is.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitTimeout.load());
  while (Status.CurrentState != WantedState) {
    // A service that keeps its checkpoint in another state would hold the
    // caller for ever.
    if (std::chrono::steady_clock::now() >= deadline)
      RaiseFailed(ActionName, Format("the service %s did not become %s within %d seconds; it is %s",
                                     {Handle.Service, StateName(WantedState),
                                      static_cast<int>(WaitTimeout.load() / 1000), StateName(Status.CurrentState)}));
    // Each round sleeps for the service's own wait hint and queries again; a checkpoint lower than
    // the one before ends the wait with true, leaving in Status whatever state was reached.
    const unsigned checkPoint = Status.CheckPoint;
    Sleep(Status.WaitHint);
    if (!manager->QueryStatus(Handle.Machine, Handle.Service, Status, error)) return false;
    if (Status.CheckPoint < checkPoint) return true;
  }
  return true;
}

// Waits, then raises when the service has not come to the state: a wait that
// gave up (a failed query, a falling checkpoint) is no success.
void WaitAndCheck(const TServiceHandle& Handle, unsigned WantedState, const std::string& ActionName) {
  TServiceStatusRecord status;
  if (!WaitForState(Handle, WantedState, ActionName, status))
    RaiseFailed(ActionName, Format("the state of the service %s cannot be read", {Handle.Service}));
  // A wait ended early by a falling checkpoint lands here with another state, for example "the
  // service X is stop pending, not stopped".
  if (status.CurrentState != WantedState)
    RaiseFailed(ActionName, Format("the service %s is %s, not %s",
                                   {Handle.Service, StateName(status.CurrentState), StateName(WantedState)}));
}

}  // namespace

void WaitForServiceState(const TServiceHandle& Handle, unsigned WantedState, const std::string& ActionName) {
  TServiceStatusRecord status;
  // Raises only when the deadline passes; a failed query or a falling checkpoint returns quietly
  // without a check of the state reached.
  WaitForState(Handle, WantedState, ActionName, status);
}

bool ControlServiceAndWait(const std::string& Machine, const std::string& Service, unsigned Control,
                           const std::string& ActionName, unsigned WantedState) {
  // The cursor scope spans the open, the control and the whole wait, and its destructor hides the
  // hourglass also when a step raises.
  TWaitCursorScope cursor;
  TServiceHandle handle = OpenServiceHandle(Machine, Service);
  std::string error;
  // A refused control raises at once, before any wait.
  if (!ServiceManager()->ControlService(Machine, Service, Control, error)) RaiseFailed(ActionName, error);
  WaitAndCheck(handle, WantedState, ActionName);
  // The result is true whenever the call returns, as every failure raises.
  return true;
}

bool StartServiceAndWait(const std::string& Machine, const std::string& Service) {
  TWaitCursorScope cursor;
  TServiceHandle handle = OpenServiceHandle(Machine, Service);
  std::string error;
  if (!ServiceManager()->StartService(Machine, Service, error)) RaiseFailed("Startservice", error);
  WaitAndCheck(handle, SERVICE_RUNNING, "Startservice");
  return true;
}

bool StopService(const std::string& Machine, const std::string& Service) {
  // Stop waits for the stopped state; pause and continue below wait for paused and running.
  return ControlServiceAndWait(Machine, Service, SERVICE_CONTROL_STOP, "Service stop ", SERVICE_STOPPED);
}

bool PauseService(const std::string& Machine, const std::string& Service) {
  return ControlServiceAndWait(Machine, Service, SERVICE_CONTROL_PAUSE, "Service pause ", SERVICE_PAUSED);
}

bool ContinueService(const std::string& Machine, const std::string& Service) {
  return ControlServiceAndWait(Machine, Service, SERVICE_CONTROL_CONTINUE, "Service continue ", SERVICE_RUNNING);
}

// --- Status --------------------------------------------------------------------

VX_CLASS_IMPL(TVxServiceStatus) {
  // Each status property is registered with a setter that ignores its value, so assigning one
  // changes nothing and reads always come from the service.
  P.Prop("ServiceTypes", &TVxServiceStatus::ServiceTypes, [](TVxServiceStatus&, TServiceTypes) {});
  P.Prop("CurrentState", &TVxServiceStatus::CurrentState, [](TVxServiceStatus&, TServiceCurrentState) {});
  P.Prop("ControlsAccepted", &TVxServiceStatus::ControlsAccepted, [](TVxServiceStatus&, TServiceCtrlsAccepteds) {});
  P.Prop("Win32ExitCode", &TVxServiceStatus::Win32ExitCode, [](TVxServiceStatus&, int) {});
  P.Prop("ServiceSpecificExitCode", &TVxServiceStatus::ServiceSpecificExitCode, [](TVxServiceStatus&, int) {});
  P.Prop("CheckPoint", &TVxServiceStatus::CheckPoint, [](TVxServiceStatus&, int) {});
  P.Prop("WaitHint", &TVxServiceStatus::WaitHint, [](TVxServiceStatus&, int) {});
}

TServiceTypes TVxServiceStatus::ServiceTypes() const { return TypesOf(QueryStatusOrRaise(ItemHandle(FItem)).ServiceType); }

TServiceCurrentState TVxServiceStatus::CurrentState() const {
  const unsigned state = QueryStatusOrRaise(ItemHandle(FItem)).CurrentState;
  // Clamping to 1 to 7 before moving to the enum's zero base keeps the cast in range: state 4
  // gives member 3, 0 gives member 0 and 9 gives member 6.
  return static_cast<TServiceCurrentState>(std::clamp(state, 1u, 7u) - 1);
}

TServiceCtrlsAccepteds TVxServiceStatus::ControlsAccepted() const {
  return AcceptedOf(QueryStatusOrRaise(ItemHandle(FItem)).ControlsAccepted);
}

int TVxServiceStatus::Win32ExitCode() const {
  return static_cast<int>(QueryStatusOrRaise(ItemHandle(FItem)).Win32ExitCode);
}

int TVxServiceStatus::ServiceSpecificExitCode() const {
  return static_cast<int>(QueryStatusOrRaise(ItemHandle(FItem)).ServiceSpecificExitCode);
}

int TVxServiceStatus::CheckPoint() const { return static_cast<int>(QueryStatusOrRaise(ItemHandle(FItem)).CheckPoint); }
int TVxServiceStatus::WaitHint() const { return static_cast<int>(QueryStatusOrRaise(ItemHandle(FItem)).WaitHint); }

// --- Configuration ----------------------------------------------------------------

VX_CLASS_IMPL(TVxServiceConfig) {
  P.Prop("ServiceTypes", &TVxServiceConfig::ServiceTypes, [](TVxServiceConfig&, TServiceTypes) {});
  P.Prop("StartType", &TVxServiceConfig::StartType, [](TVxServiceConfig&, TServiceStart) {});
  P.Prop("ErrorCtrl", &TVxServiceConfig::ErrorCtrl, [](TVxServiceConfig&, TServiceErrorCtrl) {});
  P.Prop("BinaryPathName", &TVxServiceConfig::BinaryPathName, [](TVxServiceConfig&, const std::string&) {});
  P.Prop("LoadOrderGroup", &TVxServiceConfig::LoadOrderGroup, [](TVxServiceConfig&, const std::string&) {});
  P.Prop("TagId", &TVxServiceConfig::TagId, [](TVxServiceConfig&, unsigned) {});
  P.Prop("Dependencies", &TVxServiceConfig::Dependencies, [](TVxServiceConfig&, const std::string&) {});
  P.Prop("ServiceStartName", &TVxServiceConfig::ServiceStartName, [](TVxServiceConfig&, const std::string&) {});
  P.Prop("DisplayName", &TVxServiceConfig::DisplayName, [](TVxServiceConfig&, const std::string&) {});
}

TServiceTypes TVxServiceConfig::ServiceTypes() const { return TypesOf(QueryConfigOrRaise(ItemHandle(FItem)).ServiceType); }

TServiceStart TVxServiceConfig::StartType() const {
  // Start types above 4 are reported as 4, so the cast yields a value from 0 to 4.
  return static_cast<TServiceStart>(std::min(QueryConfigOrRaise(ItemHandle(FItem)).StartType, 4u));
}

TServiceErrorCtrl TVxServiceConfig::ErrorCtrl() const {
  // Error-control values above 3 are reported as 3, so the cast yields a value from 0 to 3.
  return static_cast<TServiceErrorCtrl>(std::min(QueryConfigOrRaise(ItemHandle(FItem)).ErrorControl, 3u));
}

std::string TVxServiceConfig::BinaryPathName() const { return QueryConfigOrRaise(ItemHandle(FItem)).BinaryPathName; }
std::string TVxServiceConfig::LoadOrderGroup() const { return QueryConfigOrRaise(ItemHandle(FItem)).LoadOrderGroup; }
unsigned TVxServiceConfig::TagId() const { return QueryConfigOrRaise(ItemHandle(FItem)).TagId; }

std::string TVxServiceConfig::Dependencies() const {
  const TServiceConfigRecord config = QueryConfigOrRaise(ItemHandle(FItem));
  // Only the first dependency is reported; the result is empty when the service depends on none.
  return config.Dependencies.empty() ? std::string() : config.Dependencies.front();
}

std::string TVxServiceConfig::ServiceStartName() const {
  return QueryConfigOrRaise(ItemHandle(FItem)).ServiceStartName;
}

std::string TVxServiceConfig::DisplayName() const { return QueryConfigOrRaise(ItemHandle(FItem)).DisplayName; }

// --- Item ------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxServiceItem) {
  P.Prop("ServiceName", &TVxServiceItem::ServiceName, &TVxServiceItem::SetServiceName);
  P.Prop("DisplayName", &TVxServiceItem::DisplayName, &TVxServiceItem::SetDisplayName);
  P.Prop("Status", &TVxServiceItem::Status);
  P.Prop("Config", &TVxServiceItem::Config);
}

// Status and config are owned by the item and point back to it, so they live exactly as long as
// the item.
TVxServiceItem::TVxServiceItem(TCollection* Collection)
    : TCollectionItem(Collection),
      FStatus(std::make_unique<TVxServiceStatus>(this)),
      FConfig(std::make_unique<TVxServiceConfig>(this)) {}

TVxServiceItem::~TVxServiceItem() = default;

std::string TVxServiceItem::ServerName() const {
  // The server comes from the control that owns the item's list; an item outside such a list
  // reports an empty server name.
  auto* list = dynamic_cast<TVxServiceList*>(Collection());
  auto* control = list ? dynamic_cast<TVxServiceCtrl*>(list->GetOwner()) : nullptr;
  return control ? control->ServerName() : std::string();
}

bool TVxServiceItem::Start() { return StartServiceAndWait(ServerName(), FServiceName); }
bool TVxServiceItem::Stop() { return StopService(ServerName(), FServiceName); }
bool TVxServiceItem::Pause() { return PauseService(ServerName(), FServiceName); }
bool TVxServiceItem::Continue() { return ContinueService(ServerName(), FServiceName); }
// Each of these reads queries the service anew, so two of them can disagree when the service
// changes state in between.
bool TVxServiceItem::CanStop() const { return FStatus->ControlsAccepted().Contains(caAcceptStop); }
bool TVxServiceItem::CanPauseContinue() const { return FStatus->ControlsAccepted().Contains(caAcceptPauseContinue); }
bool TVxServiceItem::IsRunning() const { return FStatus->CurrentState() == csRunning; }
bool TVxServiceItem::IsStopped() const { return FStatus->CurrentState() == csStopped; }
bool TVxServiceItem::IsPaused() const { return FStatus->CurrentState() == csPaused; }

void TVxServiceItem::Assign(TPersistent* Source) {
  // Only the names are copied; status and config stay bound to this item and read through its own
  // names.
  if (auto* item = dynamic_cast<TVxServiceItem*>(Source)) {
    FServiceName = item->FServiceName;
    FDisplayName = item->FDisplayName;
    return;
  }
  inherited::Assign(Source);
}

std::string TVxServiceItem::GetDisplayName() {
  // Items that were given no display name fall back to the collection item's default.
  return FDisplayName.empty() ? inherited::GetDisplayName() : FDisplayName;
}

// --- Control ----------------------------------------------------------------------------

VX_CLASS_IMPL(TVxServiceList) {}

VX_CLASS_IMPL(TVxServiceCtrl) {
  // Each of these setters calls Refresh when the value changes, so setting a filter or the server
  // lists the services again at once.
  P.Prop("Sorting", &TVxServiceCtrl::Sorting, &TVxServiceCtrl::SetSorting).Default(ssNothingSort);
  P.Prop("ServerName", &TVxServiceCtrl::ServerName, &TVxServiceCtrl::SetServerName);
  P.Prop("ServiceType", &TVxServiceCtrl::ServiceType, &TVxServiceCtrl::SetServiceType).Default(stAll);
  P.Prop("ServiceState", &TVxServiceCtrl::ServiceState, &TVxServiceCtrl::SetServiceState).Default(ssAll);
  P.Prop("Services", &TVxServiceCtrl::Services, &TVxServiceCtrl::SetServices);
}

TVxServiceCtrl::TVxServiceCtrl(TComponent* AOwner)
    : TComponent(AOwner), FServices(std::make_unique<TVxServiceList>(this)) {}

TVxServiceCtrl::~TVxServiceCtrl() = default;

void TVxServiceCtrl::SetSorting(TServiceSorting Value) {
  // An equal value returns without a refresh, so storing the current value costs no enumeration.
  if (Value == FSorting) return;
  FSorting = Value;
  Refresh();
}

void TVxServiceCtrl::SetServerName(const std::string& Value) {
  if (Value == FServerName) return;
  FServerName = Value;
  Refresh();
}

void TVxServiceCtrl::SetServiceType(TServiceType Value) {
  if (Value == FServiceType) return;
  FServiceType = Value;
  Refresh();
}

void TVxServiceCtrl::SetServiceState(TServiceState Value) {
  if (Value == FServiceState) return;
  FServiceState = Value;
  Refresh();
}

// The given list's items are copied into the owned list; the owned list object itself is never
// replaced.
void TVxServiceCtrl::SetServices(TVxServiceList* Value) { FServices->Assign(Value); }

void TVxServiceCtrl::Refresh() {
  // The masks are indexed by the filter enums, so the order of the enums' members must follow
  // these arrays.
  static const unsigned TypeMasks[] = {0x13F, 0x30, 0xB};
  static const unsigned StateMasks[] = {SERVICE_STATE_ALL, SERVICE_ACTIVE, SERVICE_INACTIVE};
  std::vector<TServiceEnumRecord> services;
  std::string error;
  TServiceManager* manager = ServiceManager();
  // When the manager cannot be opened the list keeps its earlier items and nothing is raised.
  if (!manager->OpenManager(FServerName, error)) return;
  // BeginUpdate is paired with EndUpdate on both the normal path and the raising one, so an
  // exception in Clear, Add or Sort does not leave the list in update mode.
  FServices->BeginUpdate();
  try {
    FServices->Clear();
    // A listing that fails leaves the list empty, as one failed enumeration
    // call leaves it on Windows.
    if (manager->EnumServices(FServerName, TypeMasks[FServiceType], StateMasks[FServiceState], services, error)) {
      for (const TServiceEnumRecord& entry : services) {
        auto* item = static_cast<TVxServiceItem*>(FServices->Add());
        item->SetServiceName(entry.ServiceName);
        item->SetDisplayName(entry.DisplayName);
      }
    }
    Sort();
  } catch (...) {
    FServices->EndUpdate();
    throw;
  }
  FServices->EndUpdate();
}

void TVxServiceCtrl::Sort() {
  // With no items or no sorting chosen, the items stay in the order the enumeration gave.
  if (FServices->Count() < 1 || FSorting == ssNothingSort) return;
  std::vector<TVxServiceItem*> items;
  for (int i = 0; i < FServices->Count(); ++i) items.push_back(FServices->Items(i));
  const bool byName = FSorting == ssServiceName;
  // The stable sort keeps enumeration order among names that compare equal without regard to case.
  std::stable_sort(items.begin(), items.end(), [byName](TVxServiceItem* A, TVxServiceItem* B) {
    return byName ? AnsiCompareText(A->ServiceName(), B->ServiceName()) < 0
                  : AnsiCompareText(A->DisplayName(), B->DisplayName()) < 0;
  });
  // Placing the items at positions 0, 1, 2 and onward in turn leaves the collection in sorted
  // order, as each move shifts only items not yet placed.
  for (int i = 0; i < static_cast<int>(items.size()); ++i) items[i]->SetIndex(i);
}

}  // namespace vx
