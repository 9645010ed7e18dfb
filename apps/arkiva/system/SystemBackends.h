// The desktop's own services behind Arkiva's interfaces: systemd's service
// manager and logind over the system D-Bus, and the X11 window list. The
// program installs them at start; the engine and its tests link none of this
// (tests install the in-process fakes instead).
#pragma once

namespace vx {

// Installs the systemd service manager, the logind power manager and the
// X11 window system for the rest of the process. Call once, on the main
// thread, before the backup worker starts.
void InstallSystemBackends();

}  // namespace vx
