// Logging off, restarting and shutting down: the plain routine with its two
// ready-made forms (the backup worker's restart and shutdown actions), and
// the component TVxShutDownWin that the run window holds set to power off
// and that answers the session's end query through an event.
//
// Requests go to the installed TPowerManager (arkiva/PowerManager.h): first
// the right to shut down is checked, then the request is started and the
// routine returns; the program carries on until the session closes it. A
// request that the session refuses raises, as a missing right does.
//
// The routines keep no state: the worker calls them on its own thread.
#pragma once

#include "rtl/Component.h"
#include "rtl/EnumType.h"
#include "rtl/Event.h"

namespace vx {

VX_ENUM(TShutDownType, sdtLogOff, sdtPowerOff, sdtReboot, sdtShutDown);

// The exit flags of a request: log off 0, power off 8, restart 2, shut down
// 1 (any other value logs off); ForceIfHung adds 0x10, else Force adds 4.
unsigned ShutDownFlags(TShutDownType ShutDownType, bool Force, bool ForceIfHung);

// Checks the right, then starts the request. Raises Exception with the
// system's message when the right cannot be checked or the request is
// refused, and "Hibás hatókör beállítás." when the user does not hold the
// right; nothing is ended then.
void ShutDownWindows(TShutDownType ShutDownType, bool Force, bool ForceIfHung);
// How a failed request is told and logged: "A számítógép nem kapcsolható
// ki: " (power off, shut down), "A számítógép nem indítható újra: "
// (restart) or "A kijelentkezés nem sikerült: " (log off), then Reason.
std::string ShutDownFailureText(TShutDownType ShutDownType, const std::string& Reason);
void ShutDownForced(bool Force, bool ForceIfHung);  // sdtShutDown
void RebootForced(bool Force, bool ForceIfHung);    // sdtReboot

using TQueryEndSessionEvent = Event<void(TObject* Sender, bool LogOff, bool& AcceptShutDown)>;

class TVxShutDownWin : public TComponent {
  VX_CLASS(TVxShutDownWin, TComponent)

 public:
  explicit TVxShutDownWin(TComponent* AOwner) : TComponent(AOwner) {}

  TShutDownType ShutDownType() const { return FShutDownType; }
  void SetShutDownType(TShutDownType Value) { FShutDownType = Value; }
  // Close programs without asking them; setting it True clears ForceIfHung.
  bool Force() const { return FForce; }
  void SetForce(bool Value);
  // Close only programs that do not answer; setting it True clears Force.
  bool ForceIfHung() const { return FForceIfHung; }
  void SetForceIfHung(bool Value);
  TQueryEndSessionEvent OnQueryEndSession;

  // ShutDownWindows(ShutDownType, Force, ForceIfHung).
  void Execute();
  // The answer to the session's question whether it may log off (LogOff) or
  // shut down: True unless OnQueryEndSession says otherwise. The
  // user-interface layer calls it, on the main thread, when the session asks.
  bool QueryEndSession(bool LogOff);

 private:
  TShutDownType FShutDownType = sdtLogOff;
  bool FForce = false;
  bool FForceIfHung = false;
};

}  // namespace vx
