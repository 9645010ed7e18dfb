/*
 * Implements a popup control whose window is a frameless tool-tip window that never takes the
 * focus, with a painted one-pixel frame and an inner client widget inset by one pixel. ShowPopup
 * adds the popup to a shared list of shown popups and starts one program-wide tracker. Through an
 * application event filter and a focus-change connection, the tracker calls ClosePopup for presses
 * outside, Esc, or the focus moving away. HidePopup and the destructor take the popup off the
 * list, and the tracker stops once the list is empty. CM_CANCELMODE, sent directly or fanned out
 * by CancelPopupWindows, closes a popup unless its sender belongs to it or its Parent.
 */
#include "ui/PopupWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <vector>

#include "rtl/ClassBuilder.h"
#include "ui/ControlWidget.h"
#include "ui/QtBridge.h"

namespace vx {

namespace {

// The window's own widget: draws the border around the inner client widget.
class TPopupFrame : public TControlWidget {
 public:
  using TControlWidget::TControlWidget;

 protected:
  // Only the outermost one-pixel ring stays visible, since the client widget covers everything
  // from (1, 1) inward; the width() - 1 and height() - 1 keep the rectangle's far edges on the
  // last pixel row and column.
  void paintEvent(QPaintEvent*) override {
    QPainter P(this);
    P.setPen(ToQColor(clWindowFrame));
    P.setBrush(Qt::NoBrush);
    P.drawRect(0, 0, width() - 1, height() - 1);
  }
};

// The popups now shown, in the order they were shown. ShowPopup appends without duplicates and
// StopTracking erases; the tracker and CancelPopupWindows both read it.
std::vector<TCustomPopupWindow*>& ShownPopups() {
  static std::vector<TCustomPopupWindow*> Popups;
  return Popups;
}

}  // namespace

// Watches the whole program while a popup shows: presses outside it, Esc,
// the focus going to another window.
class TPopupTracker : public QObject {
 public:
  static TPopupTracker& Instance() {
    static TPopupTracker* Tracker = new TPopupTracker;  // lives as long as the program
    return *Tracker;
  }
  // Idempotent through FRunning, because every ShowPopup calls it even when the tracker already
  // runs.
  void Start() {
    if (FRunning) return;
    FRunning = true;
    qApp->installEventFilter(this);
    FFocus = connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* W) { FocusMoved(W); });
  }
  void Stop() {
    if (!FRunning) return;
    FRunning = false;
    qApp->removeEventFilter(this);
    disconnect(FFocus);
  }

 protected:
  // Only widget events count. Returning false lets the event go on to its target, so a press
  // outside still lands where it was aimed; Esc is consumed only when it actually closed a popup.
  bool eventFilter(QObject* Object, QEvent* E) override {
    auto* W = qobject_cast<QWidget*>(Object);
    if (!W) return false;
    switch (E->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        // Closes every shown popup for which W lies outside both the popup's own window and its
        // Parent's subtree.
        CloseEach(pcrClickOutside, [W](TCustomPopupWindow* P) { return !OwnsWidget(P, W); });
        return false;
      case QEvent::KeyPress:
        // Esc closes a popup of this window, unless a Qt menu is open and takes it.
        if (static_cast<QKeyEvent*>(E)->key() != Qt::Key_Escape || QApplication::activePopupWidget()) return false;
        // For example, Esc pressed anywhere in the Parent's form closes the popup and is eaten;
        // Esc in an unrelated top-level window closes nothing and passes on.
        return CloseEach(pcrEscape, [W](TCustomPopupWindow* P) { return InItsWindows(P, W); });
      default: return false;
    }
  }

 private:
  // Null when the popup has no Parent, so the ownership tests below fall back to the popup's own
  // window alone.
  static QWidget* ParentWidget(TCustomPopupWindow* P) { return P->Parent() ? P->Parent()->Widget() : nullptr; }
  // The popup's window, or its Parent and anything inside that.
  static bool OwnsWidget(TCustomPopupWindow* P, QWidget* W) {
    QWidget* Owner = ParentWidget(P);
    // The popup's widget is itself a top-level window, so any widget inside the popup has it as
    // window().
    return W->window() == P->Widget() || (Owner && (W == Owner || Owner->isAncestorOf(W)));
  }
  static bool InItsWindows(TCustomPopupWindow* P, QWidget* W) {
    QWidget* Owner = ParentWidget(P);
    // Looser than OwnsWidget: any widget anywhere in the Parent's top-level window counts, not
    // just the Parent and its children.
    return W->window() == P->Widget() || (Owner && W->window() == Owner->window());
  }
  // A null Focus matches neither window, so it closes the popup as well.
  void FocusMoved(QWindow* Focus) {
    CloseEach(pcrFocusLost, [Focus](TCustomPopupWindow* P) {
      QWidget* Owner = ParentWidget(P);
      // OwnerWindow stays null without a Parent or a native handle; then only a move to the
      // popup's own window keeps it open.
      QWindow* OwnerWindow = Owner ? Owner->window()->windowHandle() : nullptr;
      return Focus != OwnerWindow && Focus != P->Widget()->windowHandle();
    });
  }
  // Closes each shown popup that Pick chooses; true when one was closed.
  template <class F>
  static bool CloseEach(TPopupCloseReason Reason, F Pick) {
    // Iterates a copy because ClosePopup and OnPopupClose handlers may change the shared list; the
    // membership check skips popups that an earlier handler already closed.
    std::vector<TCustomPopupWindow*> Popups = ShownPopups();
    bool Closed = false;
    for (TCustomPopupWindow* P : Popups) {
      auto& Shown = ShownPopups();
      if (std::find(Shown.begin(), Shown.end(), P) == Shown.end() || !Pick(P)) continue;
      RunGuarded(P, [P, Reason] { P->ClosePopup(Reason); });
      Closed = true;
    }
    return Closed;
  }

  bool FRunning = false;
  QMetaObject::Connection FFocus;
};

VX_CLASS_IMPL(TCustomPopupWindow) {}

TCustomPopupWindow::TCustomPopupWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle.Include(csAcceptsControls).Include(csNoDesignVisible).Include(csReplicatable);
  // Hidden until ShowPopup.
  SetVisible(false);
}

// Takes the popup off the shown list, so the tracker never holds a destroyed popup, and stops the
// tracker if this was the last one.
TCustomPopupWindow::~TCustomPopupWindow() { StopTracking(); }

void TCustomPopupWindow::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  Params.Style = WS_POPUP | WS_BORDER | WS_CLIPCHILDREN;
  Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
}

// The top-level widget is the frame painter; CreateWnd creates the client widget inside it.
QWidget* TCustomPopupWindow::NewWidget(QWidget* ParentWidget) { return new TPopupFrame(this, ParentWidget); }

void TCustomPopupWindow::CreateWnd() {
  inherited::CreateWnd();
  // The client area is an inner widget inside the border.
  auto* Client = new TControlWidget(this, Widget());
  // After this, ClientWidget differs from Widget, which is the case in which UpdateWidgetState
  // insets the client.
  SetClientWidget(Client);
  // Places the client now, because the bounds were applied before the client existed.
  UpdateWidgetState();
  Client->show();
  // A window the window manager leaves alone (like a menu, without its grab):
  // it is never activated, so the focus stays with the edit that opened it.
  QWidget* W = Widget();
  W->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  W->setAttribute(Qt::WA_ShowWithoutActivating);
}

void TCustomPopupWindow::UpdateWidgetState() {
  inherited::UpdateWidgetState();
  // Example: a 100 x 50 popup gets a 98 x 48 client at (1, 1), leaving the one-pixel border all
  // around.
  if (QWidget* C = ClientWidget(); C && C != Widget()) C->setGeometry(ToQRect(Bounds(1, 1, ClientWidth(), ClientHeight())));
}

// The clamp gives an empty rectangle, not a negative one, for a popup under two pixels across.
TRect TCustomPopupWindow::GetClientRect() const { return Rect(0, 0, std::max(0, Width() - 2), std::max(0, Height() - 2)); }

// Left and Top are screen coordinates, so the client origin is one pixel in from them.
TPoint TCustomPopupWindow::ClientOrigin() const { return {Left() + 1, Top() + 1}; }

void TCustomPopupWindow::ShowPopup(int X, int Y) {
  // Moves the popup and keeps its size.
  SetBounds(X, Y, Width(), Height());
  SetVisible(true);
  // Creates the window on the first show, so Widget() exists for the show() below.
  HandleNeeded();
  Widget()->show();
  if (std::find(ShownPopups().begin(), ShownPopups().end(), this) == ShownPopups().end()) ShownPopups().push_back(this);
  TPopupTracker::Instance().Start();
}

void TCustomPopupWindow::HidePopup() {
  StopTracking();
  SetVisible(false);
}

// False before the widget exists; it needs both the control's Visible and the Qt widget's
// visibility.
bool TCustomPopupWindow::PopupShown() const { return Visible() && Widget() && Widget()->isVisible(); }

void TCustomPopupWindow::ClosePopup(TPopupCloseReason Reason) {
  // This guard makes sure that a press and a focus change arriving together fire OnPopupClose only
  // once.
  if (!PopupShown()) return;
  // Hides the popup and takes it off the list before the handler runs, so handlers see it closed.
  HidePopup();
  if (OnPopupClose) OnPopupClose(this, Reason);
}

void TCustomPopupWindow::StopTracking() {
  std::erase(ShownPopups(), this);
  // Skips the stop when the Qt application is already gone, because Stop works through qApp.
  if (ShownPopups().empty() && QCoreApplication::instance()) TPopupTracker::Instance().Stop();
}

bool TCustomPopupWindow::Belongs(const TControl* Control) const {
  // The const_cast is needed because ContainsControl takes a non-const pointer.
  if (Control == this || ContainsControl(const_cast<TControl*>(Control))) return true;
  TWinControl* Owner = Parent();
  return Owner && (Control == Owner || Owner->ContainsControl(const_cast<TControl*>(Control)));
}

void TCustomPopupWindow::CMCancelMode(TMessage& Message) {
  inherited::CMCancelMode(Message);
  // LParam carries the sender pointer, which CancelPopupWindows packs. A null sender always closes
  // the popup.
  auto* Sender = reinterpret_cast<TControl*>(Message.LParam);
  if (!Sender || !Belongs(Sender)) ClosePopup(pcrCancelMode);
}

void CancelPopupWindows(TControl* Sender) {
  // Iterates a copy for the same reason as CloseEach, since each cancel may close a popup and edit
  // the list.
  std::vector<TCustomPopupWindow*> Popups = ShownPopups();
  for (TCustomPopupWindow* P : Popups)
    if (std::find(ShownPopups().begin(), ShownPopups().end(), P) != ShownPopups().end())
      P->Perform(CM_CANCELMODE, 0, reinterpret_cast<intptr_t>(Sender));
}

}  // namespace vx
