// The styled scroll box TVxScrollbox: a scroll box that tells an event of
// every component inserted into or removed from its owner family, with a
// canvas over its own window, firing the design hooks.
//
// Main thread only.
#pragma once

#include <memory>

#include "core/CoreTypes.h"
#include "ui/Forms.h"

namespace vx {

class TVxScrollbox : public TScrollBox {
  VX_CLASS(TVxScrollbox, TScrollBox)

 public:
  explicit TVxScrollbox(TComponent* AOwner);
  ~TVxScrollbox() override;

  // A canvas over the scroll box's own window.
  TCanvas* Canvas() const { return FCanvas.get(); }
  TOnNotificationEvent OnNotification;

  void SetName(const std::string& NewName) override;
  void SetParent(TWinControl* AParent) override;
  void SetFocus() override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  std::unique_ptr<TControlCanvas> FCanvas;
};

void RegisterVxFormsClasses();

}  // namespace vx
