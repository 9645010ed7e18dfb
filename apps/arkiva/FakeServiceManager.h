// An in-process service manager for tests: services live in a table, their
// state moves through the pending states as the status is asked, and every
// request is recorded. Errors carry the texts Windows gives for the same
// faults. Install it with SetServiceManager (or TFakeServiceManager::Scope).
// Safe for concurrent use.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "arkiva/ServiceManager.h"

namespace vx {

class TFakeServiceManager : public TServiceManager {
 public:
  struct TService {
    std::string DisplayName;
    TServiceStatusRecord Status;
    TServiceConfigRecord Config;
    // How many status queries a pending state lasts before it settles.
    int PendingQueries = 1;
    // The state a start settles in (SERVICE_RUNNING unless the service fails
    // to start and stops again at once).
    unsigned StartSettlesIn = SERVICE_RUNNING;
    // Whether the checkpoint rises while pending (else it stays put).
    bool RisingCheckPoint = true;
    int PendingLeft = 0;      // internal: queries left in the pending state
    unsigned Target = 0;      // internal: the state the pending one leads to
  };

  TFakeServiceManager();

  // Adds (or replaces) a service: running or stopped, accepting stop, and
  // pause and continue when Pausable.
  TService& AddService(const std::string& Name, const std::string& DisplayName, unsigned State, bool Pausable = true);
  // Direct access to a service's record (REQUIRES: it exists).
  TService& Service(const std::string& Name);
  // The current state of a service without moving it on; 0 when unknown.
  unsigned StateOf(const std::string& Name);
  // The requests in order: "start:<name>", "control<n>:<name>".
  std::vector<std::string> Requests();
  // The number of status queries so far.
  int QueryCount();
  // Machines other than the local one ("" or "localhost") that answer.
  void AddMachine(const std::string& Machine);
  // The next EnumServices fails when set.
  void SetFailListing(bool Value);

  bool OpenManager(const std::string& Machine, std::string& Error) override;
  bool OpenService(const std::string& Machine, const std::string& Service, std::string& Error) override;
  bool EnumServices(const std::string& Machine, unsigned TypeMask, unsigned StateMask,
                    std::vector<TServiceEnumRecord>& Services, std::string& Error) override;
  bool QueryStatus(const std::string& Machine, const std::string& Service, TServiceStatusRecord& Status,
                   std::string& Error) override;
  bool QueryConfig(const std::string& Machine, const std::string& Service, TServiceConfigRecord& Config,
                   std::string& Error) override;
  bool StartService(const std::string& Machine, const std::string& Service, std::string& Error) override;
  bool ControlService(const std::string& Machine, const std::string& Service, unsigned Control,
                      std::string& Error) override;

  // Installs a manager for the life of the object and puts the former one back.
  class Scope {
   public:
    explicit Scope(TServiceManager& Manager) : FPrevious(SetServiceManager(&Manager)) {}
    ~Scope() { SetServiceManager(FPrevious); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    TServiceManager* FPrevious;
  };

 private:
  bool Reachable(const std::string& Machine, std::string& Error) const;
  TService* Find(const std::string& Machine, const std::string& Name, std::string& Error);
  static void BeginPending(TService& S, unsigned Pending, unsigned Target);

  std::mutex FMutex;
  std::map<std::string, TService> FServices;  // in the manager's (name) order
  std::vector<std::string> FMachines;
  std::vector<std::string> FRequests;
  int FQueries = 0;
  bool FFailListing = false;
};

}  // namespace vx
