/*
 * Makes the control's window as a scroll frame. CreateWnd works out the border width from the
 * window parameters before the inherited creation calls NewWidget. NewWidget builds the frame with
 * that width and passes its bar moves to FrameScrolled. Then the frame's client widget becomes the
 * control's client widget and the bars are updated. FrameBorder and ClientOrigin use the same
 * width, so client coordinates start inside the border.
 */
#include "ui/ScrollFrameControl.h"

#include <QApplication>
#include <QTimer>

#include "rtl/ClassBuilder.h"
#include "ui/ControlWidget.h"
#include "ui/ScrollFrame.h"

namespace vx {

VX_CLASS_IMPL(TScrollFrameControl) {}

TScrollFrameControl::TScrollFrameControl(TComponent* AOwner) : TCustomControl(AOwner) {}

TScrollFrameControl::~TScrollFrameControl() = default;

void TScrollFrameControl::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  RecreateWnd();
}

int TScrollFrameControl::FrameBorder() const {
  if (FFrame) return FFrame->Border();
  TCreateParams Params;
  // CreateParams is not const, hence the cast.
  const_cast<TScrollFrameControl*>(this)->CreateParams(Params);
  return (Params.ExStyle & WS_EX_CLIENTEDGE) ? 2 : (Params.Style & WS_BORDER) ? 1 : 0;
}

TPoint TScrollFrameControl::ClientOrigin() const {
  TPoint P = inherited::ClientOrigin();
  const int B = FrameBorder();
  return {P.X + B, P.Y + B};
}

void TScrollFrameControl::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  Params.Style |= WS_VSCROLL;
  if (FBorderStyle == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

QWidget* TScrollFrameControl::NewWidget(QWidget* ParentWidget) {
  // FBorder is still -1 if no CreateWnd ran first; the frame then takes the sunken width 2.
  auto* F = new TScrollFrame(this, ParentWidget, FBorder < 0 ? 2 : FBorder);
  F->OnScroll = [this](bool Vertical, int Position) { FrameScrolled(Vertical, Position); };
  FFrame = F;
  return F;
}

void TScrollFrameControl::CreateWnd() {
  TCreateParams Params;
  CreateParams(Params);
  FBorder = (Params.ExStyle & WS_EX_CLIENTEDGE) ? 2 : (Params.Style & WS_BORDER) ? 1 : 0;
  FFrame = nullptr;
  inherited::CreateWnd();
  if (FFrame) SetClientWidget(FFrame->Client());
  UpdateScrollBars();
}

void TScrollFrameControl::DestroyWnd() {
  FFrame = nullptr;
  inherited::DestroyWnd();
}

void TScrollFrameControl::WMSetFocus(TMessage& Message) {
  inherited::WMSetFocus(Message);
  Invalidate();
}

void TScrollFrameControl::WMKillFocus(TMessage& Message) {
  inherited::WMKillFocus(Message);
  Invalidate();
}

void TScrollFrameControl::StartSlowClick(std::function<void()> Action) {
  if (!FSlowClick) {
    FSlowClick = std::make_unique<QTimer>();
    FSlowClick->setSingleShot(true);
    QObject::connect(FSlowClick.get(), &QTimer::timeout, [this] {
      // The action is moved out and cleared before it runs, so an action that starts a new slow
      // click keeps the new action.
      std::function<void()> Act = std::move(FSlowClickAction);
      FSlowClickAction = nullptr;
      if (Act) RunGuarded(this, Act);
    });
  }
  FSlowClickAction = std::move(Action);
  // Restarting the single-shot timer drops the earlier timeout, so only the latest action runs.
  FSlowClick->start(QApplication::doubleClickInterval());
}

void TScrollFrameControl::CancelSlowClick() {
  if (FSlowClick) FSlowClick->stop();
  FSlowClickAction = nullptr;
}

}  // namespace vx
