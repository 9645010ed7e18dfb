// Pop-up menus: the seam between controls and menus. A control's PopupMenu
// is shown when the right mouse button is released over the control (after
// MouseDown and MouseUp, and after OnContextPopup had its say). The menu
// classes with their items build on TPopupMenu; this base only knows how
// to be popped up.
#pragma once

#include "rtl/Component.h"
#include "rtl/Event.h"

namespace vx {

class TPopupMenu : public TComponent {
  VX_CLASS(TPopupMenu, TComponent)

 public:
  explicit TPopupMenu(TComponent* AOwner) : TComponent(AOwner) {}

  // Shows the menu with its top-left corner at the screen point (X, Y); the
  // base fires OnPopup only.
  virtual void Popup(int X, int Y);
  // The control the menu was last popped up for.
  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* Value) { FPopupComponent = Value; }
  bool AutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool Value) { FAutoPopup = Value; }

  TNotifyEvent OnPopup;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TComponent* FPopupComponent = nullptr;
  bool FAutoPopup = true;
};

}  // namespace vx
