// The rule by which the lists that hold several items selected (list boxes
// with ExtendedSelect, list views with MultiSelect) take a click or a cursor
// key with Shift and Ctrl: both lists choose with it, each applies the
// choice to its own items.
#pragma once

#include "ui/Controls.h"

namespace vx {

// What choosing an item does to a list's selection; the item gets the focus
// in every case.
enum class TListChoice {
  Only,      // the item alone is selected and becomes the anchor
  Toggle,    // the item's selection flips, the others keep theirs; it becomes the anchor
  Range,     // the items from the anchor to it are selected, all others not; the anchor stays
  AddRange,  // the items from the anchor to it are selected besides the others; the anchor stays
  Focus,     // the selection stays as it is
};

// A click: Shift selects the range from the anchor (added to the selection
// when Ctrl is held too); Ctrl alone toggles the item; anything else, Shift
// while there is no anchor too, selects the item alone.
TListChoice ClickChoice(TShiftState Shift, bool HasAnchor);
// A cursor key's move to an item: Ctrl alone moves only the focus; Shift
// selects the range from the anchor, the others not; else the item alone.
TListChoice KeyChoice(TShiftState Shift, bool HasAnchor);

}  // namespace vx
