/*
 * Turns a test's control-relative points and modifier flags into real Qt input. Each mouse helper
 * maps the point from the control's client widget to its top-level widget. It then sends the event
 * through QTest to that widget's QWindow. Keys and typed characters go to the form's window
 * handle.
 */
#include "testing/ui/ListsTestSupport.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "testing/ui/UiTestSupport.h"
#include "ui/QtBridge.h"

namespace vx::test {

namespace {

// Each TMods bit adds one Qt modifier. Example: Shift|Ctrl, value 3, gives
// ShiftModifier|ControlModifier.
Qt::KeyboardModifiers QtMods(TMods M) {
  Qt::KeyboardModifiers R;
  if (static_cast<int>(M) & static_cast<int>(TMods::Shift)) R |= Qt::ShiftModifier;
  if (static_cast<int>(M) & static_cast<int>(TMods::Ctrl)) R |= Qt::ControlModifier;
  if (static_cast<int>(M) & static_cast<int>(TMods::Alt)) R |= Qt::AltModifier;
  return R;
}

// Pos is returned through the reference, so each caller gets both the window and the point within
// it.
QWindow* WindowAt(TControl* Control, int X, int Y, QPoint& Pos) {
  // Client coordinates: those of the client widget, inside any border.
  QWidget* W = Control->ClientWidget();
  QWidget* Top = W->window();
  Pos = W->mapTo(Top, QPoint(X, Y));
  return Top->windowHandle();
}

}  // namespace

std::unique_ptr<TForm> ShownForm(int Width, int Height) {
  // The form has no owner, so the returned pointer is what frees it.
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetBorderStyle(bsNone);
  Form->SetBounds(0, 0, Width, Height);
  return Form;
}

void ShowForm(TCustomForm* Form) {
  Form->Show();
  // A final processEvents runs events still queued once the widget became visible, before the test
  // acts.
  WaitUntil([Form] { return Form->Widget() && Form->Widget()->isVisible(); });
  QApplication::processEvents();
}

void MouseDown(TControl* Control, int X, int Y, int QtButton, TMods Mods) {
  QPoint P;
  QWindow* Win = WindowAt(Control, X, Y, P);
  QTest::mousePress(Win, static_cast<Qt::MouseButton>(QtButton), QtMods(Mods), P);
}

void MouseUp(TControl* Control, int X, int Y, int QtButton, TMods Mods) {
  QPoint P;
  QWindow* Win = WindowAt(Control, X, Y, P);
  QTest::mouseRelease(Win, static_cast<Qt::MouseButton>(QtButton), QtMods(Mods), P);
}

void MouseMoveTo(TControl* Control, int X, int Y) {
  QPoint P;
  QWindow* Win = WindowAt(Control, X, Y, P);
  QTest::mouseMove(Win, P);
}

void Click(TControl* Control, int X, int Y, int QtButton, TMods Mods) {
  QPoint P;
  QWindow* Win = WindowAt(Control, X, Y, P);
  QTest::mouseClick(Win, static_cast<Qt::MouseButton>(QtButton), QtMods(Mods), P);
}

// Always the left button with no modifiers.
void DoubleClick(TControl* Control, int X, int Y) {
  QPoint P;
  QWindow* Win = WindowAt(Control, X, Y, P);
  QTest::mouseDClick(Win, Qt::LeftButton, Qt::NoModifier, P);
}

void Key(TCustomForm* Form, int QtKey, TMods Mods) {
  QTest::keyClick(Form->Widget()->windowHandle(), static_cast<Qt::Key>(QtKey), QtMods(Mods));
}

void TypeChar(TCustomForm* Form, char C) {
  QString S = ToQString(std::string(1, C));
  QWindow* Win = Form->Widget()->windowHandle();
  // The character is sent as event text with Key_unknown, so controls take it as typed text rather
  // than as a key code.
  QTest::sendKeyEvent(QTest::Press, Win, Qt::Key_unknown, S, Qt::NoModifier);
  QTest::sendKeyEvent(QTest::Release, Win, Qt::Key_unknown, S, Qt::NoModifier);
}

}  // namespace vx::test
