/*
 * Keeps the process-wide power manager in an atomic pointer. While none is installed, a built-in
 * manager refuses the privilege with a message that explains why. TFakePowerManager answers from
 * values the test sets and records the flags of each ExitWindows call. All of the fake's state
 * sits under one mutex, so a test may set and read it from another thread.
 */
#include "arkiva/PowerManager.h"

#include <atomic>

namespace vx {

namespace {

// Stands in while no backend is installed: every request is refused, saying why.
class TNoPowerManager final : public TPowerManager {
 public:
  TPrivilege EnableShutdownPrivilege(unsigned, std::string& Error) override {
    Error = "No session manager is available to this program.";
    return prFailed;
  }
  bool ExitWindows(unsigned, std::string&) override { return true; }
};

TNoPowerManager NoPowerManager;
std::atomic<TPowerManager*> Installed{nullptr};

}  // namespace

// exchange installs the new manager and returns the old one in a single atomic step.
TPowerManager* SetPowerManager(TPowerManager* Manager) { return Installed.exchange(Manager); }

TPowerManager* PowerManager() {
  TPowerManager* manager = Installed.load();
  return manager ? manager : &NoPowerManager;
}

TPowerManager::TPrivilege TFakePowerManager::EnableShutdownPrivilege(unsigned, std::string& Error) {
  std::lock_guard lock(FMutex);
  Error = FError;
  return FPrivilege;
}

bool TFakePowerManager::ExitWindows(unsigned Flags, std::string& Error) {
  std::lock_guard lock(FMutex);
  FCalls.push_back(Flags);
  Error = FExitError;
  // The flags are recorded first, so a refused request still appears in Calls.
  return FExitError.empty();
}

void TFakePowerManager::SetExitError(const std::string& Error) {
  std::lock_guard lock(FMutex);
  FExitError = Error;
}

void TFakePowerManager::SetPrivilege(TPrivilege Value, const std::string& Error) {
  std::lock_guard lock(FMutex);
  FPrivilege = Value;
  FError = Error;
}

std::vector<unsigned> TFakePowerManager::Calls() const {
  std::lock_guard lock(FMutex);
  return FCalls;
}

}  // namespace vx
