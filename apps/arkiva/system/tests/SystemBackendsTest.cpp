// The desktop backends, only where they need no service, no session and no
// window of this machine: a remote machine is refused before any D-Bus call,
// and without a display no window is found.
#include <gtest/gtest.h>

#include <string>

#include "arkiva/system/SystemdServiceManager.h"
#include "arkiva/system/X11WindowSystem.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

TEST(SystemBackends, RemoteMachinesAreRefused) {
  TSystemdServiceManager manager;
  std::string error;
  EXPECT_FALSE(manager.OpenManager("server", error));
  EXPECT_EQ(error, "Only the services of this machine can be reached.");
  TServiceStatusRecord status;
  EXPECT_FALSE(manager.QueryStatus("server", "Spooler", status, error));
}

TEST(SystemBackends, NoDisplayNoWindow) {
  testing::ScopedEnv display("DISPLAY", std::nullopt);
  TX11WindowSystem windows;
  EXPECT_EQ(windows.FindWindowByClass("Notepad"), 0u);
  EXPECT_EQ(windows.FindWindowByTitle("Untitled - Notepad"), 0u);
  windows.CloseWindow(0);
}

}  // namespace
}  // namespace vx
