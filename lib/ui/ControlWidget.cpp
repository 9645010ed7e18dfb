/*
 * Glue between Qt widget events and the controls. RunGuarded wraps every call into control code
 * and counts how deeply such calls are nested, so DeleteDoomedWidgets frees released widgets only
 * when no handler is on the stack. A map from widgets to controls tells which control a widget
 * belongs to. Helpers turn Qt modifiers, mouse events and keys into shift states, window messages,
 * virtual keys and code page 1250 characters. TBridgeCore's static methods combine these to hand
 * each event to a control's Dispatch methods, always through RunGuarded.
 */
#include "ui/ControlWidget.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QPainter>
#include <QUrl>

#include <cstdio>
#include <unordered_map>

#include "ui/Forms.h"
#include "ui/QtBridge.h"

namespace vx {

namespace {

// How many of our handlers run now, and the widgets that wait for none to run.
int GEventDepth = 0;
// QPointers: a queued widget that Qt deletes meanwhile reads back as null here, and deleting null
// does nothing.
std::vector<QPointer<QWidget>> GDoomedWidgets;

}  // namespace

void RunGuarded(TObject* Sender, const std::function<void()>& Fn) {
  // The depth rises before Fn runs, so a widget released from inside Fn is not deleted until this
  // and every outer guarded call have returned.
  ++GEventDepth;
  try {
    Fn();
  } catch (...) {
    // Every exception is caught at one of the two levels, so control always reaches the decrement
    // below and the depth stays balanced.
    try {
      Application()->HandleException(Sender);
    } catch (const std::exception& E) {
      // Showing the error failed too: the error output is what is left
      // (nothing may cross Qt).
      std::fprintf(stderr, "unhandled exception while reporting an error: %s\n", AnsiToUtf8(E.what()).c_str());
    } catch (...) {
      std::fprintf(stderr, "unhandled exception while reporting an error\n");
    }
  }
  --GEventDepth;
}

void DeleteWidgetLater(QWidget* W) { GDoomedWidgets.emplace_back(W); }

void DeleteDoomedWidgets() {
  if (GEventDepth > 0) return;
  // The list is swapped out before deleting, so a widget queued by a destructor running here lands
  // in the fresh list rather than in the one being iterated.
  std::vector<QPointer<QWidget>> Doomed;
  Doomed.swap(GDoomedWidgets);
  for (auto& W : Doomed) delete W.data();
}

namespace {

std::unordered_map<QWidget*, TControl*>& WidgetControls() {
  // A function-local static is built on first use, whatever the order in which statics start up.
  static std::unordered_map<QWidget*, TControl*> Map;
  return Map;
}

}  // namespace

void RegisterWidgetControl(QWidget* W, TControl* C) {
  // Registering null removes the widget's entry, which DestroyWidget does before letting the
  // widget go.
  if (C) WidgetControls()[W] = C;
  else WidgetControls().erase(W);
}

TControl* ControlOfWidget(QWidget* W) {
  auto It = WidgetControls().find(W);
  return It == WidgetControls().end() ? nullptr : It->second;
}

TShiftState ShiftOf(Qt::KeyboardModifiers Mods, Qt::MouseButtons Buttons) {
  // Key events pass no buttons (the default is NoButton), so their state holds only Shift, Ctrl
  // and Alt.
  TShiftState S;
  if (Mods & Qt::ShiftModifier) S.Include(ssShift);
  if (Mods & Qt::ControlModifier) S.Include(ssCtrl);
  if (Mods & Qt::AltModifier) S.Include(ssAlt);
  if (Buttons & Qt::LeftButton) S.Include(ssLeft);
  if (Buttons & Qt::RightButton) S.Include(ssRight);
  if (Buttons & Qt::MiddleButton) S.Include(ssMiddle);
  return S;
}

unsigned MouseMessageOf(const QMouseEvent* E) {
  const Qt::MouseButton B = E->button();
  // Any button other than right or middle counts as left, including NoButton on a move. Example: a
  // right-button release selects row 1, column 1, giving WM_RBUTTONUP.
  const int Row = B == Qt::RightButton ? 1 : B == Qt::MiddleButton ? 2 : 0;
  static const unsigned Messages[3][3] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
                                          {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
                                          {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK}};
  switch (E->type()) {
    case QEvent::MouseButtonPress: return Messages[Row][0];
    case QEvent::MouseButtonRelease: return Messages[Row][1];
    case QEvent::MouseButtonDblClick: return Messages[Row][2];
    default: return WM_MOUSEMOVE;
  }
}

uint16_t VirtualKeyOf(const QKeyEvent* E) {
  int K = E->key();
  // Letters become upper-case virtual keys whatever Shift says. Example: Key_C is Key_A plus 2, so
  // it gives 'A' + 2, that is 'C'.
  if (K >= Qt::Key_A && K <= Qt::Key_Z) return static_cast<uint16_t>('A' + (K - Qt::Key_A));
  if (K >= Qt::Key_0 && K <= Qt::Key_9) {
    // The keypad modifier sends keypad digits to the VK_NUMPAD range, so the control can tell them
    // from the main row's digits.
    if (E->modifiers() & Qt::KeypadModifier) return static_cast<uint16_t>(VK_NUMPAD0 + (K - Qt::Key_0));
    return static_cast<uint16_t>('0' + (K - Qt::Key_0));
  }
  if (K >= Qt::Key_F1 && K <= Qt::Key_F24) return static_cast<uint16_t>(VK_F1 + (K - Qt::Key_F1));
  switch (K) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    // The keypad flag again splits operator keys: off the keypad they get the main keyboard's
    // codes, and an asterisk there has no virtual key at all.
    case Qt::Key_Asterisk: return (E->modifiers() & Qt::KeypadModifier) ? VK_MULTIPLY : 0;
    case Qt::Key_Plus: return (E->modifiers() & Qt::KeypadModifier) ? VK_ADD : 0xBB;
    case Qt::Key_Minus: return (E->modifiers() & Qt::KeypadModifier) ? VK_SUBTRACT : 0xBD;
    case Qt::Key_Slash: return (E->modifiers() & Qt::KeypadModifier) ? VK_DIVIDE : 0xBF;
    case Qt::Key_Period: return (E->modifiers() & Qt::KeypadModifier) ? VK_DECIMAL : 0xBE;
    case Qt::Key_Comma: return 0xBC;
    // Unmapped keys give 0, and DispatchKey then skips DoKeyDown but may still pass the character
    // on.
    default: return 0;
  }
}

char CharOf(const QKeyEvent* E) {
  QString T = E->text();
  // Empty text, and a character Qt reports as two UTF-16 units, give no character.
  if (T.size() != 1) return 0;
  char16_t U = T.at(0).unicode();
  // Delete types nothing; Ctrl with a letter types its control code (Ctrl+C is 3), as on Windows.
  if (U == 0x7F) return 0;
  // Ctrl together with Alt is left to the code page conversion below, so a character typed with
  // both modifiers keeps its own code.
  if ((E->modifiers() & Qt::ControlModifier) && !(E->modifiers() & Qt::AltModifier) && U >= 0x20) {
    if (U >= 'a' && U <= 'z') U -= 0x20;
    // Example: Ctrl+c folds 'c' to 'C' (0x43), and 0x43 & 0x1F is 3. Ctrl with a digit is outside
    // '@'..'_' and gives 0.
    return U >= '@' && U <= '_' ? static_cast<char>(U & 0x1F) : 0;
  }
  // A character that code page 1250 lacks types nothing (never "?").
  std::string A;
  // A conversion that yields more than one byte also gives no character.
  return TryFromQString(T, A) && A.size() == 1 ? A[0] : 0;
}

bool TBridgeCore::Paint(QWidget* W, TControl* C, QPaintEvent* E) {
  QPainter P(W);
  // Returns true whatever the control does, so an own-paint widget never falls back to the Qt base
  // paint.
  RunGuarded(C, [&] { C->PaintWidget(P, FromQRect(E->rect())); });
  return true;
}

void TBridgeCore::Mouse(QWidget* W, TControl* C, QMouseEvent* E, unsigned Msg) {
  (void)W;
  QPoint Pos = E->position().toPoint();
  TShiftState Shift = ShiftOf(E->modifiers(), E->buttons());
  // Qt marks a double click only by the event type, so the double-click messages also carry
  // ssDouble in the shift state.
  if (Msg == WM_LBUTTONDBLCLK || Msg == WM_RBUTTONDBLCLK || Msg == WM_MBUTTONDBLCLK) Shift.Include(ssDouble);
  // Accepting the event before dispatching keeps Qt from passing the press on to the parent
  // widget.
  E->accept();
  RunGuarded(C, [&] { C->DispatchMouse(Msg, Pos.x(), Pos.y(), Shift); });
}

void TBridgeCore::Wheel(TControl* C, QWheelEvent* E) {
  QPoint Pos = E->position().toPoint();
  TShiftState Shift = ShiftOf(E->modifiers(), E->buttons());
  // Only the vertical wheel delta reaches the control; horizontal scrolling is dropped.
  RunGuarded(C, [&] { C->DispatchWheel(E->angleDelta().y(), Pos.x(), Pos.y(), Shift); });
}

bool TBridgeCore::Key(TControl* C, QKeyEvent* E, bool Down) {
  auto* W = dynamic_cast<TWinControl*>(C);
  // Only windowed controls take keys; false lets the bridge hand the key to Qt's own widget.
  if (!W) return false;
  bool Used = false;
  uint16_t VK = VirtualKeyOf(E);
  char Ch = CharOf(E);
  TShiftState Shift = ShiftOf(E->modifiers());
  // Qt reports Shift+Tab as Backtab, which maps to VK_TAB, so Shift is added back for the control
  // to see the direction.
  if (E->key() == Qt::Key_Backtab) Shift.Include(ssShift);
  RunGuarded(C, [&] { Used = W->DispatchKey(Down, VK, Ch, Shift); });
  // An unused key stays unaccepted, so the caller can pass it on to Qt's base widget.
  if (Used) E->accept();
  return Used;
}

void TBridgeCore::Focus(TControl* C, bool In) {
  if (auto* W = dynamic_cast<TWinControl*>(C)) RunGuarded(C, [&] { W->DispatchFocus(In); });
}

void TBridgeCore::Resized(QWidget* W, TControl* C) {
  // Called for both moves and resizes of a top-level window, so the whole geometry, position
  // included, goes to the control.
  QRect G = W->geometry();
  RunGuarded(C, [&] { C->WidgetResized(G.width(), G.height()); });
}

bool TBridgeCore::DragEnter(TControl* C, QDragEnterEvent* E) {
  auto* W = dynamic_cast<TWinControl*>(C);
  if (!W || !W->AcceptsDropFiles() || !E->mimeData()->hasUrls()) return false;
  // One local file among the URLs is enough to accept the drag.
  for (const QUrl& U : E->mimeData()->urls())
    if (U.isLocalFile()) {
      E->acceptProposedAction();
      return true;
    }
  return false;
}

bool TBridgeCore::Drop(TControl* C, QDropEvent* E) {
  auto* W = dynamic_cast<TWinControl*>(C);
  if (!W || !W->AcceptsDropFiles() || !E->mimeData()->hasUrls()) return false;
  TDropFiles Drop;
  // Non-local URLs are left out; a drop holding none of them is refused.
  for (const QUrl& U : E->mimeData()->urls())
    if (U.isLocalFile()) Drop.FileNames.push_back(FileNameFromDisk(U.toLocalFile().toStdString()));
  if (Drop.FileNames.empty()) return false;
  QPoint P = E->position().toPoint();
  Drop.Point = {P.x(), P.y()};
  E->acceptProposedAction();
  // Drop lives on this stack frame, and DispatchDrop passes its address on, so it is valid only
  // during this call.
  RunGuarded(C, [&] { W->DispatchDrop(Drop); });
  return true;
}

bool TBridgeCore::Close(TControl* C) {
  // True even for a control that is not a form: the bridge has already ignored the close event, so
  // the window stays open unless the form closes it.
  if (auto* F = dynamic_cast<TCustomForm*>(C)) RunGuarded(C, [&] { F->Close(); });
  return true;
}

}  // namespace vx
