// TServiceManager over systemd on the system D-Bus: a Windows service name
// is a unit ("Spooler" stands for "Spooler.service"); start and stop start
// and stop the unit, pause and continue freeze and thaw it. Unit states map
// onto the service states (activating is start pending, frozen is paused,
// failed is stopped ...); the request texts keep Windows' meaning, so that
// stopping a stopped service is refused as on Windows. Only the local
// machine is reachable. Safe for concurrent use.
#pragma once

#include "arkiva/ServiceManager.h"

namespace vx {

class TSystemdServiceManager : public TServiceManager {
 public:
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
};

}  // namespace vx
