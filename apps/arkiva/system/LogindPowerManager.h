// TPowerManager over logind on the system D-Bus: power off (also for a
// Windows "shut down"), restart, and log off as the end of the program's own
// session. The right to shut down is logind's answer to CanPowerOff and
// CanReboot ("yes" or "challenge": granted); a request that logind refuses
// (no one to grant a challenge) is a failure with its message. Safe for
// concurrent use.
#pragma once

#include "arkiva/PowerManager.h"

namespace vx {

class TLogindPowerManager : public TPowerManager {
 public:
  TPrivilege EnableShutdownPrivilege(unsigned Flags, std::string& Error) override;
  bool ExitWindows(unsigned Flags, std::string& Error) override;
};

}  // namespace vx
