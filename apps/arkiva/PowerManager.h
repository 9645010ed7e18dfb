// The session and power manager as Arkiva's shutdown routines reach it: the
// place of Windows' shutdown privilege and ExitWindowsEx. The program installs
// the logind backend (over D-Bus); tests install TFakePowerManager, so that
// no test logs off, restarts or powers off the machine.
//
// The exit flags are Windows' EWX values: 0 log off, 1 shut down, 2 restart,
// 8 power off, plus 4 (force) or 0x10 (force if hung).
// Implementations are safe for concurrent use.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace vx {

constexpr unsigned EWX_LOGOFF = 0;
constexpr unsigned EWX_SHUTDOWN = 1;
constexpr unsigned EWX_REBOOT = 2;
constexpr unsigned EWX_FORCE = 4;
constexpr unsigned EWX_POWEROFF = 8;
constexpr unsigned EWX_FORCEIFHUNG = 0x10;

class TPowerManager {
 public:
  enum TPrivilege { prGranted, prNotHeld, prFailed };

  virtual ~TPowerManager() = default;
  // Whether this user may do what Flags ask: prGranted; prNotHeld when the
  // system refuses it to this user; prFailed (with the system's message in
  // Error) when the answer could not be had.
  virtual TPrivilege EnableShutdownPrivilege(unsigned Flags, std::string& Error) = 0;
  // Starts the log-off, restart or power-off and returns at once: true once
  // the request is taken; false (with the system's message in Error) when it
  // is refused or cannot be made.
  virtual bool ExitWindows(unsigned Flags, std::string& Error) = 0;
};

// Installs the process-wide power manager (nullptr: none) and returns the one
// it replaces; the caller keeps it alive while it is installed. Without one
// every request fails with a message that says so.
TPowerManager* SetPowerManager(TPowerManager* Manager);
TPowerManager* PowerManager();

// Records the requests instead of carrying them out.
class TFakePowerManager : public TPowerManager {
 public:
  TPrivilege EnableShutdownPrivilege(unsigned Flags, std::string& Error) override;
  bool ExitWindows(unsigned Flags, std::string& Error) override;

  // The answer EnableShutdownPrivilege gives (and its message for prFailed).
  void SetPrivilege(TPrivilege Value, const std::string& Error = {});
  // The message with which ExitWindows refuses every request (after
  // recording it); empty: none is refused.
  void SetExitError(const std::string& Error);
  // The flags of every ExitWindows call, in order.
  std::vector<unsigned> Calls() const;

 private:
  mutable std::mutex FMutex;
  TPrivilege FPrivilege = prGranted;
  std::string FError;
  std::string FExitError;
  std::vector<unsigned> FCalls;
};

}  // namespace vx
