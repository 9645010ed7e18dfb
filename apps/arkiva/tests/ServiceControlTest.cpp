// Service control and shutdown against the in-process fakes: no test touches
// the machine's services or power.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "arkiva/FakeServiceManager.h"
#include "arkiva/PowerManager.h"
#include "arkiva/VxService.h"
#include "arkiva/VxShutDownWin.h"

namespace vx {
namespace {

// Three fake services. Beta is running but refuses pause and continue, so its pause fails. The
// display names sort in a different order from the service names ("Alpha service" belongs to
// Beta), which lets the sorting test tell the two orders apart.
class ServiceTest : public ::testing::Test {
 protected:
  // FScope is built from Fake, so Fake has to be declared before FScope. Members are initialised
  // in the order they are declared, not the order of this list.
  ServiceTest() : FScope(Fake) {
    Fake.AddService("Spooler", "Print Spooler", SERVICE_RUNNING);
    Fake.AddService("alpha", "zeta service", SERVICE_STOPPED);
    Fake.AddService("Beta", "Alpha service", SERVICE_RUNNING, false);
    // The wait timeout is set by a free function, not held by the fixture. It is reset here and in
    // the destructor so that the 150 ms one test sets does not carry over into later tests.
    SetServiceWaitTimeout(60000);
  }
  ~ServiceTest() override { SetServiceWaitTimeout(60000); }

  // Only Exception is caught. Any other exception goes on to the test, and a call that raises
  // nothing gives "(no error)".
  std::string ErrorOf(const std::function<void()>& Call) {
    try {
      Call();
    } catch (const Exception& E) {
      return E.Message();
    }
    return "(no error)";
  }

  TFakeServiceManager Fake;
  TFakeServiceManager::Scope FScope;
};

TEST_F(ServiceTest, RoutinesMoveTheServiceAndWaitForTheState) {
  // The fake answers "start pending" three times before it reports running, so the start has to
  // wait through several status queries.
  Fake.Service("alpha").PendingQueries = 3;
  EXPECT_TRUE(StartServiceAndWait("", "alpha"));
  EXPECT_EQ(Fake.StateOf("alpha"), SERVICE_RUNNING);
  EXPECT_TRUE(PauseService("", "Spooler"));
  EXPECT_EQ(Fake.StateOf("Spooler"), SERVICE_PAUSED);
  EXPECT_TRUE(ContinueService("", "spooler"));  // names are case-blind
  EXPECT_EQ(Fake.StateOf("Spooler"), SERVICE_RUNNING);
  EXPECT_TRUE(StopService("localhost", "Spooler"));
  EXPECT_EQ(Fake.StateOf("Spooler"), SERVICE_STOPPED);
  // The request log shows only control requests, not status queries. The names appear as they were
  // passed in, which is why "spooler" is lower case. Controls 1, 2 and 3 are the standard stop,
  // pause and continue codes.
  EXPECT_EQ(Fake.Requests(), (std::vector<std::string>{"start:alpha", "control2:Spooler", "control3:spooler",
                                                       "control1:Spooler"}));
}

TEST_F(ServiceTest, ErrorsCarryTheActionAndTheSystemsMessage) {
  // The messages are compared exactly, double spaces and trailing space included. The text in
  // brackets is the system's message for each case.
  EXPECT_EQ(ErrorOf([] { StopService("", "alpha"); }), "Service stop  failed (The service has not been started.) ");
  EXPECT_EQ(ErrorOf([] { StartServiceAndWait("", "Spooler"); }),
            "Startservice failed (An instance of the service is already running.) ");
  EXPECT_EQ(ErrorOf([] { PauseService("", "Beta"); }),
            "Service pause  failed (The requested control is not valid for this service.) ");
  EXPECT_EQ(ErrorOf([] { ContinueService("", "nosuch"); }),
            "nosuch ServiseName failed (The specified service does not exist as an installed service.) ");
  EXPECT_EQ(ErrorOf([] { StopService("far", "Spooler"); }),
            "far ServerName failed (The RPC server is unavailable.) ");
  // With no manager set, the failure is reported as a ServerName failure with an empty server
  // name. The fake is put back afterwards so the fixture ends with the manager FScope installed.
  SetServiceManager(nullptr);
  EXPECT_EQ(ErrorOf([] { StopService("", "Spooler"); }),
            " ServerName failed (No service manager is available to this program.) ");
  SetServiceManager(&Fake);
}

TEST_F(ServiceTest, AWaitThatNeverReachesTheStateEndsWithAnError) {
  auto& alpha = Fake.Service("alpha");
  // The service stays pending forever and its checkpoint never rises, so only the timeout ends the
  // wait. The 150 ms timeout is reported in whole seconds: 150 / 1000 = 0, hence "within 0
  // seconds".
  alpha.PendingQueries = 1000000;
  alpha.RisingCheckPoint = false;
  alpha.Status.WaitHint = 5;
  SetServiceWaitTimeout(150);
  EXPECT_EQ(ErrorOf([] { StartServiceAndWait("", "alpha"); }),
            "Startservice failed (the service alpha did not become running within 0 seconds; it is start pending) ");

  // One that stops again right after its start: the checkpoint falls, the
  // wait gives up, and the routine says the service did not come up.
  Fake.AddService("flaky", "Flaky", SERVICE_STOPPED).StartSettlesIn = SERVICE_STOPPED;
  // The start settles into "stopped" after two pending answers. The wait therefore ends in a state
  // other than running, and the routine reports the state it found.
  Fake.Service("flaky").PendingQueries = 2;
  EXPECT_EQ(ErrorOf([] { StartServiceAndWait("", "flaky"); }),
            "Startservice failed (the service flaky is stopped, not running) ");
}

TEST_F(ServiceTest, AZeroWaitHintPollsWithoutPauseUntilTheStateComes) {
  Fake.Service("alpha").PendingQueries = 50;
  Fake.Service("alpha").Status.WaitHint = 0;
  // Queries are counted from this point, so the queries other tests made don't inflate the figure.
  // With no wait hint there is no pause between polls, so at least all 50 pending answers are
  // queried.
  const int before = Fake.QueryCount();
  EXPECT_TRUE(StartServiceAndWait("", "alpha"));
  EXPECT_GE(Fake.QueryCount() - before, 50);
}

TEST_F(ServiceTest, ListIsReadInTheManagersOrderFilteredAndSorted) {
  TVxServiceCtrl ctrl(nullptr);
  ctrl.Refresh();
  auto names = [&] {
    std::string out;
    for (int i = 0; i < ctrl.Services()->Count(); ++i) out += ctrl.GetService(i)->ServiceName() + ",";
    return out;
  };
  // In the manager's order "B" and "S" come before "a", because the capital letters sort first.
  EXPECT_EQ(names(), "Beta,Spooler,alpha,");
  ctrl.SetSorting(ssDisplayName);
  EXPECT_EQ(names(), "Beta,Spooler,alpha,");  // Alpha service, Print Spooler, zeta service
  ctrl.SetSorting(ssServiceName);
  // Sorting by service name ignores case, which puts alpha first.
  EXPECT_EQ(names(), "alpha,Beta,Spooler,");
  ctrl.SetSorting(ssNothingSort);
  EXPECT_EQ(names(), "Beta,Spooler,alpha,");
  // A service is inactive only when it is stopped, so only alpha is left.
  ctrl.SetServiceState(ssInactive);
  EXPECT_EQ(names(), "alpha,");
  EXPECT_EQ(ctrl.GetService(0)->DisplayName(), "zeta service");

  // A manager that cannot be reached leaves the list as it was.
  ctrl.SetServerName("far");
  EXPECT_EQ(names(), "alpha,");
  // One that answers but whose listing fails leaves it empty, as a failed
  // enumeration leaves it on Windows; listed again once it answers.
  Fake.AddMachine("far");
  Fake.SetFailListing(true);
  ctrl.SetServiceState(ssAll);
  EXPECT_EQ(names(), "");
  Fake.SetFailListing(false);
  ctrl.Refresh();
  EXPECT_EQ(names(), "Beta,Spooler,alpha,");
}

TEST_F(ServiceTest, ItemsReadTheirStatusAndConfigurationAfresh) {
  auto& spooler = Fake.Service("Spooler");
  spooler.Status.ControlsAccepted |= SERVICE_ACCEPT_POWEREVENT;
  spooler.Config.Dependencies = {"RPCSS", "http"};
  spooler.Config.StartType = 2;
  TVxServiceCtrl ctrl(nullptr);
  ctrl.SetSorting(ssServiceName);
  // Sorted by service name the order is alpha, Beta, Spooler, so index 2 is Spooler.
  TVxServiceItem* item = ctrl.GetService(2);
  ASSERT_EQ(item->ServiceName(), "Spooler");
  EXPECT_TRUE(item->IsRunning());
  EXPECT_TRUE(item->CanPauseContinue());
  EXPECT_TRUE(item->Status()->ControlsAccepted().Contains(caAcceptPowerEvent));
  EXPECT_FALSE(item->Status()->ControlsAccepted().Contains(caAcceptShutdown));
  // Only the first of the two dependencies shows. A StartType of 2 is the standard auto-start
  // value and maps to ssAuto.
  EXPECT_EQ(item->Config()->Dependencies(), "RPCSS");
  EXPECT_EQ(item->Config()->StartType(), ssAuto);
  EXPECT_TRUE(item->Status()->ServiceTypes().Contains(stWin32OwnProcess));

  EXPECT_TRUE(item->Pause());
  EXPECT_TRUE(item->IsPaused());
  EXPECT_FALSE(ctrl.GetService(1)->CanPauseContinue());  // Beta

  // Adding the service again replaces its state in the fake. The item reads its status anew on
  // each call, so it now sees the service as stopped.
  Fake.AddService("Spooler", "gone", SERVICE_STOPPED);
  EXPECT_TRUE(item->IsStopped());
  ctrl.SetServerName("far");  // unreachable now: the items stay, their reads raise
  EXPECT_EQ(ErrorOf([&] { item->IsRunning(); }), "far ServerName failed (The RPC server is unavailable.) ");
}

// --- Shutdown ----------------------------------------------------------------------

TEST(ShutDownTest, FlagsOfEachTypeAndForce) {
  struct Case {
    TShutDownType Type;
    bool Force, ForceIfHung;
    unsigned Flags;
  };
  // The expected values are the standard exit flags: power off 8, shutdown 1 | force 4 = 5, and
  // reboot 2 | force-if-hung 0x10 = 0x12. Force is dropped whenever ForceIfHung is set.
  for (const Case& c : {Case{sdtPowerOff, false, false, 8}, Case{sdtShutDown, true, false, 5},
                        Case{sdtReboot, true, true, 0x12}, Case{sdtLogOff, false, true, 0x10}})
    EXPECT_EQ(ShutDownFlags(c.Type, c.Force, c.ForceIfHung), c.Flags) << c.Type;

  TVxShutDownWin win(nullptr);
  // Force and ForceIfHung exclude each other, so setting one clears the other.
  win.SetForce(true);
  win.SetForceIfHung(true);
  EXPECT_FALSE(win.Force());
  EXPECT_TRUE(win.ForceIfHung());
  win.SetForce(true);
  EXPECT_TRUE(win.Force());
  EXPECT_FALSE(win.ForceIfHung());
}

TEST(ShutDownTest, RequestsGoToThePowerManagerOnlyWithTheRight) {
  TFakePowerManager fake;
  // The previous power manager is kept so it can be restored at the end. Calls records the flags
  // of each request that reaches the fake.
  TPowerManager* previous = SetPowerManager(&fake);
  RebootForced(true, false);
  ShutDownForced(true, false);
  TVxShutDownWin win(nullptr);
  win.SetShutDownType(sdtPowerOff);
  win.Execute();
  EXPECT_EQ(fake.Calls(), (std::vector<unsigned>{EWX_REBOOT | EWX_FORCE, EWX_SHUTDOWN | EWX_FORCE, EWX_POWEROFF}));

  // The message that a request raises ("" when none).
  const auto Raised = [](const std::function<void()>& Request) -> std::string {
    try {
      Request();
    } catch (const Exception& E) {
      return E.Message();
    }
    return {};
  };
  // Whether the privilege is missing or fails to be taken, the request raises before anything
  // reaches the fake. That is why the fake still holds 3 calls.
  fake.SetPrivilege(TPowerManager::prNotHeld);
  EXPECT_EQ(Raised([&] { win.Execute(); }), "Hibás hatókör beállítás.");
  fake.SetPrivilege(TPowerManager::prFailed, "Access denied");
  EXPECT_EQ(Raised([] { RebootForced(true, false); }), "Access denied");
  EXPECT_EQ(fake.Calls().size(), 3u);
  // A request that the session refuses raises with its reason.
  fake.SetPrivilege(TPowerManager::prGranted);
  // The privilege is granted, so the request reaches the fake and is counted as the fourth call.
  // The exit error it reports is raised with its own text.
  fake.SetExitError("Interactive authentication required.");
  EXPECT_EQ(Raised([] { ShutDownForced(true, false); }), "Interactive authentication required.");
  EXPECT_EQ(fake.Calls().size(), 4u);
  SetPowerManager(previous);
}

TEST(ShutDownTest, TheEndQueryIsAnsweredByTheHandler) {
  TVxShutDownWin win(nullptr);
  // With no handler set, the end of the session is accepted.
  EXPECT_TRUE(win.QueryEndSession(true));
  bool sawLogOff = false;
  // The handler receives the LogOff flag, and the answer it gives through Accept becomes the
  // method's result.
  win.OnQueryEndSession = [&](TObject*, bool LogOff, bool& Accept) {
    sawLogOff = LogOff;
    Accept = false;
  };
  EXPECT_FALSE(win.QueryEndSession(true));
  EXPECT_TRUE(sawLogOff);
}

}  // namespace
}  // namespace vx
