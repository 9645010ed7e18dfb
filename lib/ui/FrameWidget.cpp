/*
 * Paints a control's non-client frame by binding a canvas to this widget's painter and handing it
 * to PaintFrame; after Detach it paints nothing.
 */
#include "ui/FrameWidget.h"

#include <QPainter>

namespace vx {

TFrameWidget::TFrameWidget(TControl* Control, QWidget* Parent) : QWidget(Parent), FControl(Control) {}

void TFrameWidget::Detach() {
  FControl = nullptr;
  PaintFrame = nullptr;
}

void TFrameWidget::paintEvent(QPaintEvent*) {
  if (!FControl || !PaintFrame) return;
  QPainter P(this);
  TCanvas C;
  C.SetPainter(&P);
  RunGuarded(FControl, [&] { PaintFrame(&C); });
  // Unbinds the painter before it goes out of scope.
  C.SetPainter(nullptr);
}

}  // namespace vx
