/*
 * Implements three small controls. The popup button opens its menu just below itself when clicked,
 * and drops its link to that menu once the menu is freed. The path edit is a panel holding an edit
 * and a "..." button; the button asks for a folder or a file and writes the choice into the edit.
 * The spin edit is a plain edit that is read and written as a whole number clamped between its
 * bounds.
 */
#include "tabula/ui/TabulaControls.h"

#include <algorithm>

#include "rtl/ClassBuilder.h"
#include "rtl/NumConv.h"
#include "ui/Menus.h"

namespace vx {

VX_CLASS_IMPL(TTabulaPopupButton) {}
VX_CLASS_IMPL(TTabulaPathEdit) {}
VX_CLASS_IMPL(TTabulaSpinEdit) {}

// --- TTabulaPopupButton --------------------------------------------------------------------

TTabulaPopupButton::TTabulaPopupButton(TComponent* AOwner) : TSpeedButton(AOwner) { SetFlat(true); }

// The free notification moves from the old menu to the new one, so Notification can clear the
// pointer when the menu is destroyed. Passing the current menu again returns early and adds no
// second registration.
void TTabulaPopupButton::SetDropDownMenu(TPopupMenu* Value) {
  if (FDropDownMenu == Value) return;
  if (FDropDownMenu) FDropDownMenu->RemoveFreeNotification(this);
  FDropDownMenu = Value;
  if (Value) Value->FreeNotification(this);
}

void TTabulaPopupButton::Click() {
  inherited::Click();
  if (!FDropDownMenu) return;
  // The menu opens with its top-left at the button's bottom-left corner, converted to screen
  // coordinates.
  const TPoint P = ClientToScreen(Point(0, Height()));
  FDropDownMenu->SetPopupComponent(this);
  FDropDownMenu->Popup(P.X, P.Y);
}

void TTabulaPopupButton::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // Once the menu is freed, a later Click finds a null pointer and does not open it.
  if (Operation == opRemove && AComponent == FDropDownMenu) FDropDownMenu = nullptr;
}

// --- TTabulaPathEdit -----------------------------------------------------------------------

TTabulaPathEdit::TTabulaPathEdit(TComponent* AOwner, bool Folder)
    : TCustomPanel(AOwner), FFolder(Folder), FEdit(new TEdit(this)), FButton(new TSpeedButton(this)) {
  SetBevelOuter(bvNone);
  // Only the size is set (200 by 21); the position stays where it was.
  SetBounds(Left(), Top(), 200, 21);
  FButton->SetParent(this);
  FButton->SetAlign(alRight);
  FButton->SetWidth(21);
  FButton->SetCaption("...");
  // The button is given right alignment before the edit takes client alignment, so the edit fills
  // whatever width the 21-pixel button leaves.
  FButton->OnClick = [this](TObject*) { Choose(); };
  FEdit->SetParent(this);
  FEdit->SetAlign(alClient);
}

std::string TTabulaPathEdit::Text() const { return FEdit->Text(); }
void TTabulaPathEdit::SetText(const std::string& Value) { FEdit->SetText(Value); }

bool TTabulaPathEdit::Choose() {
  std::string Chosen = Text();
  if (FFolder) {
    // SelectDirectory starts from Chosen and writes the chosen folder back into it. On cancel the
    // method returns false and the text stays unchanged.
    if (!SelectDirectory("", "", Chosen)) return false;
  } else {
    TOpenDialog Dialog(this);
    Dialog.SetDefaultExt(DefaultExt);
    Dialog.SetFilter(Filter);
    Dialog.SetInitialDir(InitialDir);
    Dialog.SetOptions(Options);
    Dialog.SetFileName(Chosen);
    if (!Dialog.Execute()) return false;
    Chosen = Dialog.FileName();
  }
  SetText(Chosen);
  return true;
}

// --- TTabulaSpinEdit -----------------------------------------------------------------------

TTabulaSpinEdit::TTabulaSpinEdit(TComponent* AOwner) : TEdit(AOwner) { SetText("0"); }

int TTabulaSpinEdit::Value() const {
  int V = MinValue;
  if (!TryStrToInt(Text(), V)) V = MinValue;
  // The upper bound is max(MinValue, MaxValue), so a MaxValue below MinValue behaves as MinValue.
  // With Min 0 and Max 10, "99" reads as 10 and "abc" reads as 0. With Min 5 and Max 0, every text
  // reads as 5.
  return std::clamp(V, MinValue, std::max(MinValue, MaxValue));
}

void TTabulaSpinEdit::SetValue(int Value) {
  // Values are clamped the same way Value reads them, so with Min 0 and Max 10, SetValue(-3)
  // writes "0".
  SetText(std::to_string(std::clamp(Value, MinValue, std::max(MinValue, MaxValue))));
}

}  // namespace vx
