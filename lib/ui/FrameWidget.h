// Private to lib/ui: the widget of a control that keeps a non-client part
// (a border, scroll bars) around its client area. The control's Widget() is
// this frame; the client area is an inner widget (the control's
// ClientWidget(), a child of the frame) that takes the focus, the keys and
// the mouse in client coordinates and holds the children's widgets. The
// frame only draws the border, through PaintFrame.
#pragma once

#include <QWidget>

#include <functional>

#include "ui/ControlWidget.h"

namespace vx {

class TFrameWidget : public QWidget, public IControlBridge {
 public:
  TFrameWidget(TControl* Control, QWidget* Parent);
  void Detach() override;
  // Draws the non-client part on a canvas over the whole frame.
  std::function<void(TCanvas* Canvas)> PaintFrame;

 protected:
  void paintEvent(QPaintEvent* E) override;
  // Presses on the border belong to the control, not to its parent.
  void mousePressEvent(QMouseEvent* E) override { E->accept(); }
  void mouseReleaseEvent(QMouseEvent* E) override { E->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* E) override { E->accept(); }

 private:
  TControl* FControl;
};

}  // namespace vx
