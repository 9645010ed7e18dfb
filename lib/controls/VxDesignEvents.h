// Process-wide design hooks: the styled controls, the cell grid and the
// tax-form page controls call the inherited operation and then, when the hook
// is set, fire it with themselves as sender (created, destroyed, renamed,
// re-parented, focused, and the mouse). A run-time form designer would set
// them; the programs leave them unset. DesignMode 1 is that designer's
// run-time design mode (the cell grid then paints no selection).
//
// Main thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "ui/Controls.h"

namespace vx {

using TDesignNotifyHook = Event<void(TObject* Sender)>;
using TDesignMouseHook = Event<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TDesignMouseMoveHook = Event<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

extern TDesignNotifyHook DesignCreateHook;
extern TDesignNotifyHook DesignDestroyHook;
extern TDesignNotifyHook DesignNameHook;
extern TDesignNotifyHook DesignParentHook;
extern TDesignNotifyHook DesignSelectHook;
extern TDesignMouseHook DesignMouseDownHook;
extern TDesignMouseHook DesignMouseUpHook;
extern TDesignMouseMoveHook DesignMouseMoveHook;
extern uint8_t DesignMode;

// Fire the hook when it is set (the controls' common tail of each operation).
void FireDesignHook(const TDesignNotifyHook& Hook, TObject* Sender);
void FireDesignMouseHook(const TDesignMouseHook& Hook, TObject* Sender, TMouseButton Button, TShiftState Shift,
                         int X, int Y);
void FireDesignMouseMoveHook(TObject* Sender, TShiftState Shift, int X, int Y);

}  // namespace vx
