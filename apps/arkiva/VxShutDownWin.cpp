/*
 * Turns a shutdown type and two force choices into exit flags, checks the shutdown right through
 * the installed power manager, then starts the request. The plain routine, its two fixed forms and
 * the component's Execute all go through ShutDownWindows. The component's setters keep Force and
 * ForceIfHung from both being True, and QueryEndSession lets an event refuse the session's end.
 */
#include "arkiva/VxShutDownWin.h"

#include <string>

#include "arkiva/PowerManager.h"
#include "rtl/ClassBuilder.h"

namespace vx {

// sdtLogOff and any other value keep EWX_LOGOFF. ForceIfHung wins over Force: sdtReboot with both
// True gives 2 | 0x10 = 0x12, with Force only 2 | 4 = 6.
unsigned ShutDownFlags(TShutDownType ShutDownType, bool Force, bool ForceIfHung) {
  unsigned flags = EWX_LOGOFF;
  switch (ShutDownType) {
    case sdtPowerOff: flags = EWX_POWEROFF; break;
    case sdtReboot: flags = EWX_REBOOT; break;
    case sdtShutDown: flags = EWX_SHUTDOWN; break;
    default: break;
  }
  if (ForceIfHung)
    flags |= EWX_FORCEIFHUNG;
  else if (Force)
    flags |= EWX_FORCE;
  return flags;
}

void ShutDownWindows(TShutDownType ShutDownType, bool Force, bool ForceIfHung) {
  const unsigned flags = ShutDownFlags(ShutDownType, Force, ForceIfHung);
  TPowerManager* manager = PowerManager();
  std::string error;
  // ExitWindows is not reached unless the right is granted. prNotHeld raises a fixed text because
  // it has no system message; prFailed raises the manager's text.
  switch (manager->EnableShutdownPrivilege(flags, error)) {
    case TPowerManager::prGranted: break;
    case TPowerManager::prNotHeld: throw Exception("Hibás hatókör beállítás.");
    case TPowerManager::prFailed: throw Exception(error);
  }
  // On refusal the manager fills error, which becomes the exception's text.
  if (!manager->ExitWindows(flags, error)) throw Exception(error);
}

std::string ShutDownFailureText(TShutDownType ShutDownType, const std::string& Reason) {
  switch (ShutDownType) {
    case sdtPowerOff:
    case sdtShutDown: return "A számítógép nem kapcsolható ki: " + Reason;
    case sdtReboot: return "A számítógép nem indítható újra: " + Reason;
    default: return "A kijelentkezés nem sikerült: " + Reason;
  }
}

void ShutDownForced(bool Force, bool ForceIfHung) { ShutDownWindows(sdtShutDown, Force, ForceIfHung); }
void RebootForced(bool Force, bool ForceIfHung) { ShutDownWindows(sdtReboot, Force, ForceIfHung); }

VX_CLASS_IMPL(TVxShutDownWin) {
  P.Prop("ShutDownType", &TVxShutDownWin::ShutDownType, &TVxShutDownWin::SetShutDownType);
  P.Prop("Force", &TVxShutDownWin::Force, &TVxShutDownWin::SetForce);
  P.Prop("ForceIfHung", &TVxShutDownWin::ForceIfHung, &TVxShutDownWin::SetForceIfHung);
  P.Prop("OnQueryEndSession", &TVxShutDownWin::OnQueryEndSession);
}

void TVxShutDownWin::SetForce(bool Value) {
  FForce = Value;
  // Only a True value clears the other flag; setting False leaves it as it was.
  if (Value) FForceIfHung = false;
}

void TVxShutDownWin::SetForceIfHung(bool Value) {
  FForceIfHung = Value;
  if (Value) FForce = false;
}

void TVxShutDownWin::Execute() { ShutDownWindows(FShutDownType, FForce, FForceIfHung); }

bool TVxShutDownWin::QueryEndSession(bool LogOff) {
  // With no handler the end is always accepted.
  if (!OnQueryEndSession) return true;
  // Starts True, so a handler that leaves it alone accepts.
  bool accept = true;
  OnQueryEndSession(this, LogOff, accept);
  return accept;
}

}  // namespace vx
