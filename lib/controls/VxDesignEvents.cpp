/*
 * Defines the process-wide design hooks, all empty at start, and DesignMode, which starts at 0.
 * The fire helpers call a hook only when it is set, so each control can call them at the end of
 * every operation without checking first.
 */
#include "controls/VxDesignEvents.h"

namespace vx {

TDesignNotifyHook DesignCreateHook;
TDesignNotifyHook DesignDestroyHook;
TDesignNotifyHook DesignNameHook;
TDesignNotifyHook DesignParentHook;
TDesignNotifyHook DesignSelectHook;
TDesignMouseHook DesignMouseDownHook;
TDesignMouseHook DesignMouseUpHook;
TDesignMouseMoveHook DesignMouseMoveHook;
uint8_t DesignMode = 0;

void FireDesignHook(const TDesignNotifyHook& Hook, TObject* Sender) {
  if (Hook) Hook(Sender);
}

void FireDesignMouseHook(const TDesignMouseHook& Hook, TObject* Sender, TMouseButton Button, TShiftState Shift,
                         int X, int Y) {
  if (Hook) Hook(Sender, Button, Shift, X, Y);
}

void FireDesignMouseMoveHook(TObject* Sender, TShiftState Shift, int X, int Y) {
  if (DesignMouseMoveHook) DesignMouseMoveHook(Sender, Shift, X, Y);
}

}  // namespace vx
