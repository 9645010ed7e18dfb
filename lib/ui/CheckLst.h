// TCheckListBox: a list box with a check box before each item. A click on
// an item's box (or Space on the focused item) steps its state (unchecked,
// checked, and grayed when AllowGrayed) and fires OnClickCheck, before the
// click selects the item; setting Checked or State from code fires
// nothing. The boxes keep their state when items are inserted or deleted
// around them. Owner-drawn items draw only their text part.
//
// Main thread only.
#pragma once

#include "ui/ListBoxes.h"

namespace vx {

class TCheckListBox : public TCustomListBox {
  VX_CLASS(TCheckListBox, TCustomListBox)

 public:
  explicit TCheckListBox(TComponent* AOwner);

  // Each raises EStringListError for an index out of range.
  bool Checked(int Index) const;
  void SetChecked(int Index, bool Value);
  TCheckBoxState State(int Index) const;
  void SetState(int Index, TCheckBoxState Value);
  // A disabled item's box does not change by the user.
  bool ItemEnabled(int Index) const;
  void SetItemEnabled(int Index, bool Value);
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  // The width left of each item for its box.
  static constexpr int CheckWidth = 16;

  TNotifyEvent OnClickCheck;

 protected:
  // The user changed a box: fires OnClickCheck.
  virtual void ClickCheck();
  void ToggleClickCheck(int Index);
  void PaintItem(int Index, const TRect& Rect, TOwnerDrawState State) override;
  void ItemClicked(int Index, int X, int Y) override;
  void KeyPress(char& Key) override;
  // At least the box and a pixel between boxes.
  int StandardItemHeight() const override;

 private:
  bool FAllowGrayed = false;
  bool FFlat = true;
};

// Registers TCheckListBox by name, for form files.
void RegisterCheckLstClasses();

}  // namespace vx
