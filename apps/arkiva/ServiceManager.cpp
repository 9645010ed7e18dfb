#include "arkiva/ServiceManager.h"

#include <atomic>

namespace vx {

namespace {

// Stands in while no backend is installed: every call fails and says why.
class TNoServiceManager final : public TServiceManager {
 public:
  bool OpenManager(const std::string&, std::string& Error) override { return Fail(Error); }
  bool OpenService(const std::string&, const std::string&, std::string& Error) override { return Fail(Error); }
  bool EnumServices(const std::string&, unsigned, unsigned, std::vector<TServiceEnumRecord>&,
                    std::string& Error) override {
    return Fail(Error);
  }
  bool QueryStatus(const std::string&, const std::string&, TServiceStatusRecord&, std::string& Error) override {
    return Fail(Error);
  }
  bool QueryConfig(const std::string&, const std::string&, TServiceConfigRecord&, std::string& Error) override {
    return Fail(Error);
  }
  bool StartService(const std::string&, const std::string&, std::string& Error) override { return Fail(Error); }
  bool ControlService(const std::string&, const std::string&, unsigned, std::string& Error) override {
    return Fail(Error);
  }

 private:
  static bool Fail(std::string& Error) {
    Error = "No service manager is available to this program.";
    return false;
  }
};

TNoServiceManager NoServiceManager;
std::atomic<TServiceManager*> Installed{nullptr};

}  // namespace

TServiceManager* SetServiceManager(TServiceManager* Manager) { return Installed.exchange(Manager); }

TServiceManager* ServiceManager() {
  TServiceManager* manager = Installed.load();
  return manager ? manager : &NoServiceManager;
}

}  // namespace vx
