/*
 * Installs process-lifetime systemd, logind and X11 backends behind the program's service, power
 * and window interfaces.
 */
#include "arkiva/system/SystemBackends.h"

#include "arkiva/system/LogindPowerManager.h"
#include "arkiva/system/SystemdServiceManager.h"
#include "arkiva/system/X11WindowSystem.h"

namespace vx {

void InstallSystemBackends() {
  // Function-local statics outlive every caller, so the installed pointers stay valid until the
  // process exits.
  static TSystemdServiceManager Services;
  static TLogindPowerManager Power;
  static TX11WindowSystem Windows;
  SetServiceManager(&Services);
  SetPowerManager(&Power);
  SetWindowSystem(&Windows);
}

}  // namespace vx
