/*
 * Turns the Shift and Ctrl state of a click or cursor-key move into a TListChoice. KeyChoice drops
 * Ctrl when Shift is held, so Ctrl+Shift with a cursor key gives Range, never AddRange.
 */
#include "ui/ListSelection.h"

namespace vx {

TListChoice ClickChoice(TShiftState Shift, bool HasAnchor) {
  const bool Ctrl = Shift.Contains(ssCtrl);
  if (Shift.Contains(ssShift)) {
    if (HasAnchor) return Ctrl ? TListChoice::AddRange : TListChoice::Range;
    return TListChoice::Only;
  }
  return Ctrl ? TListChoice::Toggle : TListChoice::Only;
}

TListChoice KeyChoice(TShiftState Shift, bool HasAnchor) {
  if (Shift.Contains(ssCtrl) && !Shift.Contains(ssShift)) return TListChoice::Focus;
  return ClickChoice(Shift.Contains(ssShift) ? TShiftState{ssShift} : TShiftState{}, HasAnchor);
}

}  // namespace vx
