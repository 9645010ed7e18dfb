// The base of the controls that paint their client area themselves inside
// a border and scroll bars, with a window made by the layer's scroll frame:
// the list box, the tree view and the list view. It keeps the border style
// (the classic sunken edge with bsSingle), the window and its client area
// inside the border, hands the user's scroll bar moves to FrameScrolled and
// repaints when the focus comes or goes.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "ui/Controls.h"

class QTimer;

namespace vx {

class TScrollFrame;

class TScrollFrameControl : public TCustomControl {
  VX_CLASS(TScrollFrameControl, TCustomControl)

 public:
  explicit TScrollFrameControl(TComponent* AOwner);
  ~TScrollFrameControl() override;

  TBorderStyle BorderStyle() const { return FBorderStyle; }
  // Makes the window again with the new border.
  void SetBorderStyle(TBorderStyle Value);

  // The client area's origin lies inside the border.
  TPoint ClientOrigin() const override;

 protected:
  // The border's width on each side: the window's, or before there is one
  // the width the window parameters give (2 sunken, 1 single, 0 none).
  int FrameBorder() const;
  // The window (nullptr without one).
  TScrollFrame* Frame() const { return FFrame; }
  // The user moved a scroll bar to Position.
  virtual void FrameScrolled(bool Vertical, int Position) = 0;
  // The scroll bars follow the contents; also when the window is made.
  virtual void UpdateScrollBars() = 0;

  // A vertical scroll bar; the sunken client edge with bsSingle.
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  QWidget* NewWidget(QWidget* ParentWidget) override;
  void WMSetFocus(TMessage& Message) override;
  void WMKillFocus(TMessage& Message) override;

  // A slow second click on a selected entry: Action runs once the
  // double-click interval has passed, unless another press comes first
  // (CancelSlowClick: a double click) or the control goes. The timer is the
  // control's own, as the window is deleted later than the control.
  void StartSlowClick(std::function<void()> Action);
  void CancelSlowClick();

 private:
  std::unique_ptr<QTimer> FSlowClick;
  std::function<void()> FSlowClickAction;
  TScrollFrame* FFrame = nullptr;
  int FBorder = -1;  // of the window made (-1: none made yet)
  TBorderStyle FBorderStyle = bsSingle;
};

}  // namespace vx
