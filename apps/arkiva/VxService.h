// Service control: the routines that start, stop, pause and continue one
// service and wait until it reports the wanted state (the backup worker's
// service actions), and the component TVxServiceCtrl with its list of
// services, whose Status and Config ask the service manager afresh on every
// read (the service dialog shows and drives them).
//
// Everything goes through the installed TServiceManager (arkiva/ServiceManager.h).
// Errors are plain Exceptions with English texts that end in the system's
// message: "<action> failed (<message>) ", "<name> ServiseName failed
// (<message>) " and the like.
//
// A wait for a state is bounded (ServiceWaitTimeout): a service that never
// reaches the state ends the wait with an error rather than holding the
// caller for ever.
//
// The routines block the calling thread while they wait and keep no state
// between calls: the worker calls them on its own thread. The component and
// its items belong to the thread of the dialog.
#pragma once

#include <memory>
#include <string>

#include "rtl/Collection.h"
#include "rtl/Component.h"
#include "rtl/EnumType.h"
#include "rtl/Set.h"

namespace vx {

class TVxServiceCtrl;
class TVxServiceItem;

VX_ENUM(TServiceSorting, ssNothingSort, ssServiceName, ssDisplayName);
VX_ENUM(TServiceType, stAll, stWIN32, stDriver);
VX_ENUM(TServiceState, ssAll, ssActive, ssInactive);
VX_ENUM(TServiceTypex, stWin32OwnProcess, stWin32ShareProcess, stKernelDriver, stFileSystemDriver,
        stInteractiveProcess, stServiceAdapter, stRecognizerDriver);
using TServiceTypes = Set<TServiceTypex>;
VX_ENUM(TServiceCurrentState, csStopped, csStartPending, csStopPending, csRunning, csContinuePending, csPausePending,
        csPaused);
VX_ENUM(TServiceCtrlsAccepted, caAcceptStop, caAcceptPauseContinue, caAcceptShutdown, caAcceptParamChange,
        caAcceptNetbindChange, caAcceptHardwareProfileChange, caAcceptPowerEvent);
using TServiceCtrlsAccepteds = Set<TServiceCtrlsAccepted>;
VX_ENUM(TServiceStart, ssBoot, ssSystem, ssAuto, ssDemand, ssDisabled);
VX_ENUM(TServiceErrorCtrl, seIgnore, seNormal, seSevere, seCritical);

// --- Routines (Machine empty: the local machine) --------------------------------

// What OpenServiceHandle gives: the service, checked to exist and be reachable.
struct TServiceHandle {
  std::string Machine;
  std::string Service;
};

// Raises "<Machine> ServerName failed (<message>) " when the manager cannot be
// reached, "<Service> ServiseName failed (<message>) " when the service cannot.
TServiceHandle OpenServiceHandle(const std::string& Machine, const std::string& Service);
// Polls the status until it reports WantedState: it sleeps the wait hint the
// service reports between two queries. Returns, without saying whether the
// state came, when a query fails, when WantedState is 0 or when the
// checkpoint goes down. Raises "<ActionName> failed (...) " naming the state
// when it has not come within ServiceWaitTimeout.
void WaitForServiceState(const TServiceHandle& Handle, unsigned WantedState, const std::string& ActionName = "Wait");
// Sends Control, then waits for WantedState; True. Raises "<ActionName>
// failed (<message>) " when the control is refused, and the same form with a
// text of ours when the wait ends without the state (time limit, a failed
// query, a falling checkpoint).
bool ControlServiceAndWait(const std::string& Machine, const std::string& Service, unsigned Control,
                           const std::string& ActionName, unsigned WantedState);
// Starts the service and waits until it runs ("Startservice" in errors).
bool StartServiceAndWait(const std::string& Machine, const std::string& Service);
bool StopService(const std::string& Machine, const std::string& Service);      // "Service stop "
bool PauseService(const std::string& Machine, const std::string& Service);     // "Service pause "
bool ContinueService(const std::string& Machine, const std::string& Service);  // "Service continue "

// The longest wait for a state, in milliseconds (default 60,000). Safe to set
// from any thread.
void SetServiceWaitTimeout(unsigned Milliseconds);
unsigned ServiceWaitTimeout();

// What the routines call on the main thread around a wait (Busy True, then
// False): the user-interface layer shows the hourglass there. Calls from
// other threads leave it alone.
using TServiceWaitCursor = void (*)(bool Busy);
void SetServiceWaitCursor(TServiceWaitCursor Hook);

// --- Live status and configuration of a listed service ---------------------------

// Each property is a fresh query; a failing query raises "QueryServiceStatus
// failed (<message>) " (after the open errors above).
class TVxServiceStatus : public TPersistent {
  VX_CLASS(TVxServiceStatus, TPersistent)

 public:
  explicit TVxServiceStatus(TVxServiceItem* Item = nullptr) : FItem(Item) {}

  TServiceTypes ServiceTypes() const;
  TServiceCurrentState CurrentState() const;
  TServiceCtrlsAccepteds ControlsAccepted() const;
  int Win32ExitCode() const;
  int ServiceSpecificExitCode() const;
  int CheckPoint() const;
  int WaitHint() const;

 private:
  TVxServiceItem* FItem;
};

// Each property is a fresh query; a failing query raises "QueryServiceConfig
// failed (<message>) ".
class TVxServiceConfig : public TPersistent {
  VX_CLASS(TVxServiceConfig, TPersistent)

 public:
  explicit TVxServiceConfig(TVxServiceItem* Item = nullptr) : FItem(Item) {}

  TServiceTypes ServiceTypes() const;
  TServiceStart StartType() const;
  TServiceErrorCtrl ErrorCtrl() const;
  std::string BinaryPathName() const;
  std::string LoadOrderGroup() const;
  unsigned TagId() const;
  // The first dependency only.
  std::string Dependencies() const;
  std::string ServiceStartName() const;
  std::string DisplayName() const;

 private:
  TVxServiceItem* FItem;
};

class TVxServiceItem : public TCollectionItem {
  VX_CLASS(TVxServiceItem, TCollectionItem)

 public:
  explicit TVxServiceItem(TCollection* Collection);
  ~TVxServiceItem() override;

  const std::string& ServiceName() const { return FServiceName; }
  void SetServiceName(const std::string& Value) { FServiceName = Value; }
  const std::string& DisplayName() const { return FDisplayName; }
  void SetDisplayName(const std::string& Value) override { FDisplayName = Value; }
  TVxServiceStatus* Status() const { return FStatus.get(); }
  TVxServiceConfig* Config() const { return FConfig.get(); }
  // The owning control's ServerName; empty outside one.
  std::string ServerName() const;

  // The routines with ServerName and ServiceName.
  bool Start();
  bool Stop();
  bool Pause();
  bool Continue();
  // Each one fresh query.
  bool CanStop() const;
  bool CanPauseContinue() const;
  bool IsRunning() const;
  bool IsStopped() const;
  bool IsPaused() const;

  void Assign(TPersistent* Source) override;

 protected:
  std::string GetDisplayName() override;

 private:
  std::string FServiceName;
  std::string FDisplayName;
  std::unique_ptr<TVxServiceStatus> FStatus;
  std::unique_ptr<TVxServiceConfig> FConfig;
};

class TVxServiceList : public TOwnedCollection {
  VX_CLASS(TVxServiceList, TOwnedCollection)

 public:
  explicit TVxServiceList(TPersistent* AOwner) : TOwnedCollection(AOwner, TVxServiceItem::StaticClass()) {}
  TVxServiceItem* Items(int Index) const { return static_cast<TVxServiceItem*>(TCollection::Items(Index)); }
  TVxServiceItem* operator[](int Index) const { return Items(Index); }
};

class TVxServiceCtrl : public TComponent {
  VX_CLASS(TVxServiceCtrl, TComponent)

 public:
  explicit TVxServiceCtrl(TComponent* AOwner);
  ~TVxServiceCtrl() override;

  // Every setter that changes a value re-reads the list at once.
  TServiceSorting Sorting() const { return FSorting; }
  void SetSorting(TServiceSorting Value);
  const std::string& ServerName() const { return FServerName; }
  void SetServerName(const std::string& Value);
  TServiceType ServiceType() const { return FServiceType; }
  void SetServiceType(TServiceType Value);
  TServiceState ServiceState() const { return FServiceState; }
  void SetServiceState(TServiceState Value);
  TVxServiceList* Services() const { return FServices.get(); }
  // Copies the other list's items.
  void SetServices(TVxServiceList* Value);

  // Re-reads the list in the manager's order, then sorts it. When the manager
  // cannot be reached the list keeps its items and nothing is reported.
  void Refresh();
  // Orders the list by ServiceName or DisplayName without regard to case (the
  // Hungarian order); nothing with ssNothingSort.
  void Sort();
  TVxServiceItem* GetService(int Index) const { return FServices->Items(Index); }

 private:
  TServiceSorting FSorting = ssNothingSort;
  std::string FServerName;
  TServiceType FServiceType = stAll;
  TServiceState FServiceState = ssAll;
  std::unique_ptr<TVxServiceList> FServices;
};

}  // namespace vx
