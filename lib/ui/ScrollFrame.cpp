/*
 * Hosts a control's client widget inside a frame with an optional border and two Qt scroll bars,
 * and provides an in-place line editor for labels. TScrollFrame lays out the client and the bars
 * in Relayout whenever its size, its border width or a bar's visibility changes. The owning
 * control drives the bars through SetBar and hears user scrolling through OnScroll(vertical,
 * value). TLabelEditor is opened over a control with Open. Enter, Escape or losing focus calls its
 * completion callback once, with a cancel flag, and Close returns the typed text and schedules the
 * widget's deletion.
 */
#include "ui/ScrollFrame.h"

#include <QKeyEvent>
#include <QPainter>

#include "ui/CodePageInput.h"
#include "ui/DrawUtils.h"
#include "ui/QtBridge.h"

namespace vx {

TScrollFrame::TScrollFrame(TWinControl* Control, QWidget* ParentWidget, int Border)
    : TWidgetBridge<QWidget>(Control, ParentWidget), FClient(new TControlWidget(Control, this)), FBorder(Border) {
  // FBars[0] is the horizontal bar and FBars[1] the vertical one; BarShown, BarPosition and SetBar
  // index them the same way.
  for (int V = 0; V < 2; ++V) {
    auto* B = new QScrollBar(V ? Qt::Vertical : Qt::Horizontal, this);
    B->setFocusPolicy(Qt::NoFocus);
    B->setSingleStep(1);
    B->hide();
    QObject::connect(B, &QScrollBar::valueChanged, [this, V](int Value) {
      // FSetting is raised by SetBar, so values pushed from code are not reported back through
      // OnScroll; only user scrolling reaches the control.
      if (!FSetting && OnScroll && this->Control()) RunGuarded(this->Control(), [&] { OnScroll(V != 0, Value); });
    });
    FBars[V] = B;
  }
  FClient->show();
  Relayout();
}

void TScrollFrame::Detach() {
  FClient->Detach();
  TWidgetBridge<QWidget>::Detach();
}

void TScrollFrame::SetBorder(int Value) {
  if (FBorder == Value) return;
  FBorder = Value;
  Relayout();
  update();
}

// A negative Max becomes 0 and Page is at least 1. The layout is redone only when the bar's
// visibility actually flips, because showing or hiding a bar changes the client's size.
void TScrollFrame::SetBar(bool Vertical, bool Show, int Max, int Page, int Position) {
  QScrollBar* B = FBars[Vertical ? 1 : 0];
  FSetting = true;
  B->setRange(0, std::max(0, Max));
  B->setPageStep(std::max(1, Page));
  B->setValue(Position);
  FSetting = false;
  // isVisibleTo(this) reflects the bar's own hidden state even while the frame itself is not yet
  // shown, so the comparison also works before the first show.
  if (B->isVisibleTo(this) != Show) {
    B->setVisible(Show);
    Relayout();
  }
}

bool TScrollFrame::BarShown(bool Vertical) const { return FBars[Vertical ? 1 : 0]->isVisibleTo(this); }
int TScrollFrame::BarPosition(bool Vertical) const { return FBars[Vertical ? 1 : 0]->value(); }

void TScrollFrame::Relayout() {
  const int W = width(), H = height(), B = FBorder;
  const bool V = BarShown(true), Hz = BarShown(false);
  // For example, with a width of 200, a border of 2 and the vertical bar shown, the client is 196
  // - BarSize wide; the bars then take the strips to the right of and below the client.
  const int CW = std::max(0, W - 2 * B - (V ? BarSize : 0)), CH = std::max(0, H - 2 * B - (Hz ? BarSize : 0));
  FClient->setGeometry(B, B, CW, CH);
  FBars[1]->setGeometry(B + CW, B, BarSize, CH);
  FBars[0]->setGeometry(B, B + CH, CW, BarSize);
}

void TScrollFrame::resizeEvent(QResizeEvent* E) {
  TWidgetBridge<QWidget>::resizeEvent(E);
  Relayout();
}

void TScrollFrame::paintEvent(QPaintEvent*) {
  QPainter P(this);
  TCanvas C;
  C.SetPainter(&P);
  TRect R = Rect(0, 0, width(), height());
  // A border of 2 or more draws a sunken edge and BF_ADJUST shrinks R inside it; a border of 1
  // draws a single frame line and shrinks R by one. The corner square is then placed inside what
  // remains.
  if (FBorder >= 2) {
    DrawEdge(&C, R, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  } else if (FBorder == 1) {
    C.Brush()->SetColor(clWindowFrame);
    C.FrameRect(R);
    InflateRect(R, -1, -1);
  }
  // The square where both bars meet.
  if (BarShown(true) && BarShown(false)) {
    C.Brush()->SetColor(clBtnFace);
    C.FillRect(Rect(R.Right - BarSize, R.Bottom - BarSize, R.Right, R.Bottom));
  }
  // The canvas is detached before the QPainter on the stack is destroyed, so it never keeps a
  // pointer to a dead painter.
  C.SetPainter(nullptr);
}

// --- TLabelEditor ---------------------------------------------------------------------------------

TLabelEditor::TLabelEditor(TControl* Control, QWidget* Parent, std::function<void(bool)> OnDone)
    : QLineEdit(Parent), FControl(Control), FOnDone(std::move(OnDone)) {
  setFrame(false);
  setStyleSheet("QLineEdit { border: 1px solid black; padding: 0px; }");
  KeepToCodePage(this);
}

TLabelEditor* TLabelEditor::Open(TControl* Control, QWidget* Parent, const TRect& Bounds, const std::string& Text,
                                 std::function<void(bool)> OnDone) {
  auto* E = new TLabelEditor(Control, Parent, std::move(OnDone));
  E->setFont(Control->Font()->QtFont());
  E->setText(ToQString(Text));
  E->setGeometry(ToQRect(Bounds));
  E->selectAll();
  E->show();
  E->setFocus(Qt::OtherFocusReason);
  return E;
}

// The text is read before Detach. Focus is handed back only if the editor still holds it, so focus
// the user moved elsewhere is not taken back.
std::string TLabelEditor::Close(QWidget* FocusBack) {
  std::string S = FromQString(text());
  Detach();
  if (hasFocus() && FocusBack) FocusBack->setFocus(Qt::OtherFocusReason);
  hide();
  deleteLater();
  return S;
}

void TLabelEditor::keyPressEvent(QKeyEvent* E) {
  if (E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter || E->key() == Qt::Key_Escape) {
    Done(E->key() == Qt::Key_Escape);
    return;
  }
  QLineEdit::keyPressEvent(E);
}

void TLabelEditor::focusOutEvent(QFocusEvent* E) {
  QLineEdit::focusOutEvent(E);
  // Focus lost to a popup such as a context menu keeps the edit open; any other focus loss commits
  // it.
  if (E->reason() != Qt::PopupFocusReason) Done(false);
}

// The callback runs at most once: it is moved out and cleared before it is called, so a focus-out
// caused by the callback itself finds FOnDone empty.
void TLabelEditor::Done(bool Cancel) {
  if (!FOnDone) return;
  auto Fn = std::move(FOnDone);
  FOnDone = nullptr;
  RunGuarded(FControl, [&] { Fn(Cancel); });
}

}  // namespace vx
