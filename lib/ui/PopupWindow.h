// The drop-down window that never takes the focus: a window of its own that
// the window manager leaves alone, with a one-pixel border (its client area
// lies inside it), shown at a screen point on top without being activated, so
// that the control that opened it (an edit, the popup's Parent) keeps the
// focus while the user works in it. The combo edits' calendars and
// calculators build on it.
//
// Its Left and Top are screen coordinates, also when it has a Parent. While
// it shows, it closes itself and tells how (OnPopupClose) when
// - it gets CM_CANCELMODE, sent to it or to its form's active control, from
//   a control that is neither inside it nor its Parent (nor inside that);
// - Esc is pressed in its window or its Parent's (the key is used up);
// - the mouse is pressed anywhere in the program outside it and its Parent
//   (the press goes on to where it was aimed);
// - the focus goes to a window other than its Parent's or to another program.
// Presses on the Parent are left to the Parent, which decides (a combo edit's
// button closes the popup keeping its value, a click into the text cancels it).
//
// Main thread only.
#pragma once

#include "rtl/Event.h"
#include "ui/Controls.h"

namespace vx {

enum TPopupCloseReason { pcrCancelMode, pcrEscape, pcrClickOutside, pcrFocusLost };
using TPopupCloseEvent = Event<void(TObject* Sender, TPopupCloseReason Reason)>;

class TCustomPopupWindow : public TCustomControl {
  VX_CLASS(TCustomPopupWindow, TCustomControl)

 public:
  explicit TCustomPopupWindow(TComponent* AOwner);
  ~TCustomPopupWindow() override;

  // Shows the window with its top-left corner at the screen point (X, Y),
  // on top, without activating it.
  void ShowPopup(int X, int Y);
  // Hides it (OnPopupClose does not fire).
  void HidePopup();
  bool PopupShown() const;

  // The window closed itself: it is hidden already when this fires.
  TPopupCloseEvent OnPopupClose;

  TRect GetClientRect() const override;
  TPoint ClientOrigin() const override;

 protected:
  // Hides the window, then fires OnPopupClose; nothing when it is not shown.
  virtual void ClosePopup(TPopupCloseReason Reason);
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  QWidget* NewWidget(QWidget* ParentWidget) override;
  void UpdateWidgetState() override;
  void CMCancelMode(TMessage& Message) override;

 private:
  friend class TPopupTracker;
  // Whether the control is this window, inside it, its Parent or inside that.
  bool Belongs(const TControl* Control) const;
  void StopTracking();
};

// Called by the forms: a form's cancel mode reaches the shown popups too.
void CancelPopupWindows(TControl* Sender);

}  // namespace vx
