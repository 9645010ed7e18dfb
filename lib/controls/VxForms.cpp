/*
 * Each override runs the inherited behaviour first and then fires its design hook, so the hook
 * sees the new name, parent, focus or mouse state. The create hook fires before the canvas exists,
 * and the destructor frees the canvas before the destroy hook fires.
 */
#include "controls/VxForms.h"

#include "controls/VxDesignEvents.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"

namespace vx {

VX_CLASS_IMPL(TVxScrollbox) { P.Prop("OnNotification", &TVxScrollbox::OnNotification); }

TVxScrollbox::TVxScrollbox(TComponent* AOwner) : TScrollBox(AOwner) {
  FireDesignHook(DesignCreateHook, this);
  FCanvas = std::make_unique<TControlCanvas>();
  FCanvas->SetControl(this);
}

TVxScrollbox::~TVxScrollbox() {
  FCanvas.reset();
  FireDesignHook(DesignDestroyHook, this);
}

// OnNotification is called after the inherited handling, for insertions and removals alike.
void TVxScrollbox::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (OnNotification) OnNotification(this, AComponent, Operation);
}

void TVxScrollbox::SetName(const std::string& NewName) {
  inherited::SetName(NewName);
  FireDesignHook(DesignNameHook, this);
}

void TVxScrollbox::SetParent(TWinControl* AParent) {
  inherited::SetParent(AParent);
  FireDesignHook(DesignParentHook, this);
}

void TVxScrollbox::SetFocus() {
  inherited::SetFocus();
  FireDesignHook(DesignSelectHook, this);
}

void TVxScrollbox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  FireDesignMouseHook(DesignMouseDownHook, this, Button, Shift, X, Y);
}

void TVxScrollbox::MouseMove(TShiftState Shift, int X, int Y) {
  inherited::MouseMove(Shift, X, Y);
  FireDesignMouseMoveHook(this, Shift, X, Y);
}

void TVxScrollbox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  FireDesignMouseHook(DesignMouseUpHook, this, Button, Shift, X, Y);
}

// Makes TVxScrollbox known by class, so form files can name it.
void RegisterVxFormsClasses() { RegisterClasses({TVxScrollbox::StaticClass()}); }

}  // namespace vx
