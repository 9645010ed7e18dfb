#include "ui/Menus.h"

#include "rtl/ClassBuilder.h"

namespace vx {

VX_CLASS_IMPL(TPopupMenu) {
  P.Prop("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup).Default(true);
  P.Prop("OnPopup", &TPopupMenu::OnPopup);
}

void TPopupMenu::Popup(int, int) {
  if (OnPopup) OnPopup(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

}  // namespace vx
