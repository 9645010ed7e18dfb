/*
 * Implements a list box whose items each carry a check state and an enabled flag in the item
 * list's own data, so both move with their items. Clicks in the left CheckWidth pixels and Space
 * both go through ToggleClickCheck. It steps the state, repaints through SetState and then fires
 * OnClickCheck through ClickCheck. SetState and SetChecked called directly fire no event.
 * PaintItem draws the box in the left strip and hands the rest of the item's rectangle to the base
 * painter.
 */
#include "ui/CheckLst.h"

#include <algorithm>

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "ui/DrawUtils.h"

namespace vx {

VX_CLASS_IMPL(TCheckListBox) {
  // The defaults given here match the fields' initial values in the header.
  P.Prop("AllowGrayed", &TCheckListBox::AllowGrayed, &TCheckListBox::SetAllowGrayed).Default(false);
  P.Prop("Flat", &TCheckListBox::Flat, &TCheckListBox::SetFlat).Default(true);
  P.Prop("OnClickCheck", &TCheckListBox::OnClickCheck);
}

TCheckListBox::TCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}

bool TCheckListBox::Checked(int Index) const { return State(Index) == cbChecked; }
// False always gives cbUnchecked, so it also clears a grayed box.
void TCheckListBox::SetChecked(int Index, bool Value) { SetState(Index, Value ? cbChecked : cbUnchecked); }
TCheckBoxState TCheckListBox::State(int Index) const { return ItemList()->Item(Index).State; }

void TCheckListBox::SetState(int Index, TCheckBoxState Value) {
  TListItemData& D = ItemList()->Item(Index);
  // An unchanged state returns before Invalidate, so repeated sets cause no repaint.
  if (D.State == Value) return;
  D.State = Value;
  Invalidate();
}

bool TCheckListBox::ItemEnabled(int Index) const { return ItemList()->Item(Index).Enabled; }

void TCheckListBox::SetItemEnabled(int Index, bool Value) {
  // Repaints even when the flag is unchanged.
  ItemList()->Item(Index).Enabled = Value;
  Invalidate();
}

void TCheckListBox::SetFlat(bool Value) {
  if (FFlat == Value) return;
  FFlat = Value;
  Invalidate();
}

// 14 is the 13-pixel box drawn in PaintItem plus one pixel.
int TCheckListBox::StandardItemHeight() const { return std::max(inherited::StandardItemHeight(), 14); }

void TCheckListBox::ClickCheck() {
  if (OnClickCheck) OnClickCheck(this);
}

void TCheckListBox::ToggleClickCheck(int Index) {
  // An out-of-range index, such as one from Space with no focused item, returns before State could
  // raise.
  if (Index < 0 || Index >= Count() || !ItemEnabled(Index)) return;
  TCheckBoxState S = State(Index);
  switch (S) {
    case cbUnchecked: S = cbChecked; break;
    // With AllowGrayed the cycle is unchecked, checked, grayed, unchecked; without it, clicks
    // alternate between unchecked and checked.
    case cbChecked: S = FAllowGrayed ? cbGrayed : cbUnchecked; break;
    case cbGrayed: S = cbUnchecked; break;
  }
  SetState(Index, S);
  ClickCheck();
}

void TCheckListBox::ItemClicked(int Index, int X, int) {
  // Only the box strip toggles: with CheckWidth 16, a click 10 pixels from the item's left
  // toggles, while one 20 pixels in does not.
  if (X - ItemRect(Index).Left < CheckWidth) ToggleClickCheck(Index);
}

void TCheckListBox::KeyPress(char& Key) {
  if (Key == ' ') {
    ToggleClickCheck(ItemIndex());
    // Clearing Key keeps the base class from also handling the space.
    Key = 0;
    return;
  }
  inherited::KeyPress(Key);
}

void TCheckListBox::PaintItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  TCanvas* C = Canvas();
  TRect Box = Rect;
  Box.Right = Box.Left + CheckWidth;
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color());
  C->FillRect(Box);
  const int Size = 13;
  // Centres the 13-pixel box vertically: an item 17 pixels high puts its top 2 pixels down.
  TRect R = Bounds(Box.Left + 1, Box.Top + (Box.Height() - Size) / 2, Size, Size);
  unsigned Flags = DFCS_BUTTONCHECK;
  switch (this->State(Index)) {
    case cbChecked: Flags |= DFCS_CHECKED; break;
    case cbGrayed: Flags |= DFCS_CHECKED | DFCS_INACTIVE; break;  // the classic grayed look
    default: break;
  }
  // Disabling the whole control or just this item dims the box.
  if (!Enabled() || !ItemEnabled(Index)) Flags |= DFCS_INACTIVE;
  if (FFlat) Flags |= DFCS_FLAT;
  DrawFrameControl(C, R, DFC_BUTTON, Flags);
  TRect Text = Rect;
  Text.Left += CheckWidth;
  // State is this call's own copy, so odDisabled reaches only the base painter's text for this
  // item.
  if (!ItemEnabled(Index)) State.Include(odDisabled);
  inherited::PaintItem(Index, Text, State);
}

void RegisterCheckLstClasses() { RegisterClasses({TCheckListBox::StaticClass()}); }

}  // namespace vx
