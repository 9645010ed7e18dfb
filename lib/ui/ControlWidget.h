// Private to lib/ui: the QWidget behind a control. TWidgetBridge<QBase>
// forwards a Qt widget's events to its control: painting, mouse, wheel,
// enter and leave, keys, focus, resizing by the window system and file drops.
//
// The layer's own controls use TControlWidget (a plain QWidget that the
// control paints). A control over a Qt widget of another class (an edit over
// QLineEdit) derives its widget from TWidgetBridge<QLineEdit> with
// OwnPaint false: Qt paints it, the control still gets the mouse and the
// keys first (a key the control uses up does not reach Qt's widget).
//
// Nothing thrown by a control's handler crosses Qt: the bridge hands it to
// Application's HandleException.
#pragma once

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWidget>

#include <functional>

#include "ui/Controls.h"

class QDragEnterEvent;
class QDropEvent;

namespace vx {

// Runs Fn; an exception becomes Application's HandleException(Sender).
void RunGuarded(TObject* Sender, const std::function<void()>& Fn);

// A widget whose control let it go is deleted once no handler of ours
// runs (from the message loop), never inside its own event.
void DeleteWidgetLater(QWidget* W);
void DeleteDoomedWidgets();

// The window message of a Qt mouse event (press, release, double click or move).
unsigned MouseMessageOf(const QMouseEvent* E);

// The virtual key and the character (code page 1250; 0 for none, and for a
// character the code page lacks) of a Qt key event.
uint16_t VirtualKeyOf(const QKeyEvent* E);
char CharOf(const QKeyEvent* E);
TShiftState ShiftOf(Qt::KeyboardModifiers Mods, Qt::MouseButtons Buttons = Qt::NoButton);

// The parts of event handling that do not depend on the Qt base class.
struct TBridgeCore {
  static bool Paint(QWidget* W, TControl* C, QPaintEvent* E);
  static void Mouse(QWidget* W, TControl* C, QMouseEvent* E, unsigned Msg);
  static void Wheel(TControl* C, QWheelEvent* E);
  static bool Key(TControl* C, QKeyEvent* E, bool Down);
  static void Focus(TControl* C, bool In);
  static void Resized(QWidget* W, TControl* C);
  static bool DragEnter(TControl* C, QDragEnterEvent* E);
  static bool Drop(TControl* C, QDropEvent* E);
  static bool Close(TControl* C);
};

// What every bridge widget offers without its Qt base class.
class IControlBridge {
 public:
  virtual ~IControlBridge() = default;
  virtual void Detach() = 0;
};

template <class QBase>
class TWidgetBridge : public QBase, public IControlBridge {
 public:
  TWidgetBridge(TControl* Control, QWidget* ParentWidget, bool OwnPaint = true)
      : QBase(ParentWidget), FControl(Control), FOwnPaint(OwnPaint) {
    this->setMouseTracking(true);
    this->setFocusPolicy(Qt::NoFocus);
  }
  // The control is going away: events are no longer forwarded.
  void Detach() override { FControl = nullptr; }
  TControl* Control() const { return FControl; }

 protected:
  bool focusNextPrevChild(bool) override { return false; }  // Tab is a dialog key of ours

  void paintEvent(QPaintEvent* E) override {
    if (!FOwnPaint || !FControl || !TBridgeCore::Paint(this, FControl, E)) QBase::paintEvent(E);
  }
  void mousePressEvent(QMouseEvent* E) override { MouseButton(E, true); }
  void mouseReleaseEvent(QMouseEvent* E) override { MouseButton(E, false); }
  void mouseDoubleClickEvent(QMouseEvent* E) override {
    if (FControl) TBridgeCore::Mouse(this, FControl, E, MouseMessageOf(E));
    if (!FOwnPaint) QBase::mouseDoubleClickEvent(E);
  }
  void mouseMoveEvent(QMouseEvent* E) override {
    if (FControl) TBridgeCore::Mouse(this, FControl, E, WM_MOUSEMOVE);
    if (!FOwnPaint) QBase::mouseMoveEvent(E);
  }
  void wheelEvent(QWheelEvent* E) override {
    if (FControl) TBridgeCore::Wheel(FControl, E);
    if (!FOwnPaint) QBase::wheelEvent(E);
  }
  void enterEvent(QEnterEvent* E) override {
    if (FControl) RunGuarded(FControl, [this] { FControl->DispatchMouseEnterLeave(true); });
    QBase::enterEvent(E);
  }
  void leaveEvent(QEvent* E) override {
    if (FControl) RunGuarded(FControl, [this] { FControl->DispatchMouseEnterLeave(false); });
    QBase::leaveEvent(E);
  }
  void keyPressEvent(QKeyEvent* E) override {
    if (!FControl || !TBridgeCore::Key(FControl, E, true)) {
      if (!FOwnPaint) QBase::keyPressEvent(E);
    }
  }
  void keyReleaseEvent(QKeyEvent* E) override {
    if (!FControl || !TBridgeCore::Key(FControl, E, false)) {
      if (!FOwnPaint) QBase::keyReleaseEvent(E);
    }
  }
  void focusInEvent(QFocusEvent* E) override {
    QBase::focusInEvent(E);
    if (FControl) TBridgeCore::Focus(FControl, true);
  }
  void focusOutEvent(QFocusEvent* E) override {
    QBase::focusOutEvent(E);
    if (FControl) TBridgeCore::Focus(FControl, false);
  }
  void resizeEvent(QResizeEvent* E) override {
    QBase::resizeEvent(E);
    if (FControl && this->isWindow()) TBridgeCore::Resized(this, FControl);
  }
  void moveEvent(QMoveEvent* E) override {
    QBase::moveEvent(E);
    if (FControl && this->isWindow()) TBridgeCore::Resized(this, FControl);
  }
  void dragEnterEvent(QDragEnterEvent* E) override {
    if (!FControl || !TBridgeCore::DragEnter(FControl, E)) QBase::dragEnterEvent(E);
  }
  void dropEvent(QDropEvent* E) override {
    if (!FControl || !TBridgeCore::Drop(FControl, E)) QBase::dropEvent(E);
  }
  void closeEvent(QCloseEvent* E) override {
    // A window closed by the window system closes the form (which decides).
    if (FControl && this->isWindow()) {
      E->ignore();
      TBridgeCore::Close(FControl);
      return;
    }
    QBase::closeEvent(E);
  }

 private:
  void MouseButton(QMouseEvent* E, bool Down) {
    if (FControl) TBridgeCore::Mouse(this, FControl, E, MouseMessageOf(E));
    if (!FOwnPaint) {
      if (Down) QBase::mousePressEvent(E);
      else QBase::mouseReleaseEvent(E);
    }
  }

  TControl* FControl;
  bool FOwnPaint;
};

// The widget of the layer's own controls.
using TControlWidget = TWidgetBridge<QWidget>;

// The control behind a widget made by this layer (nullptr for others), and
// the registration TControl keeps while a widget is its own.
TControl* ControlOfWidget(QWidget* W);
void RegisterWidgetControl(QWidget* W, TControl* C);

// The Qt cursor of a cursor number (the screen's cursor list).
QCursor CursorOf(TCursor Cursor);

}  // namespace vx
