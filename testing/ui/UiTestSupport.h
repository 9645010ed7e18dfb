// Small controls and helpers for the tests of the visual areas: a panel, a
// label, an edit and a button of our own (the standard controls come with
// their own area), where pictures go, and real input through Qt's test
// functions on the form's window.
#pragma once

#include <string>
#include <vector>

#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/Graphics.h"

class QWidget;

namespace vx::test {

// The folder the tests' PNG pictures go to ($VX_SHOT_DIR, else
// "ui-shots" in the working folder); the full name of one picture.
std::string ShotFile(const std::string& Name);

// How many pixels of Picture inside R (cut to the picture) have the colour
// (a system colour as the fixed palette gives it).
int CountPixels(TBitmap* Picture, const TRect& R, TColor Color);

// R, given in Control's client coordinates, in the client coordinates of
// Form, the form that holds it (where a snapshot of the form shows it).
TRect InForm(const TControl* Control, const TCustomForm* Form, const TRect& R);

// A panel: background in Color, a raised one-pixel bevel, the caption centred.
class TTestPanel : public TCustomControl {
  VX_CLASS(TTestPanel, TCustomControl)

 public:
  explicit TTestPanel(TComponent* AOwner);
  TColor PrintColor = clNone;  // drawn instead of Color while painting for print

 protected:
  void Paint() override;
};

// A label: its caption in its font, top-left, transparent.
class TTestLabel : public TGraphicControl {
  VX_CLASS(TTestLabel, TGraphicControl)

 public:
  explicit TTestLabel(TComponent* AOwner);

 protected:
  void Paint() override;
};

// An edit: a white sunken box with its text; keeps the typed characters and
// the arrows; a tab stop.
class TTestEdit : public TCustomControl {
  VX_CLASS(TTestEdit, TCustomControl)

 public:
  explicit TTestEdit(TComponent* AOwner);
  std::vector<std::string>* Log = nullptr;  // "enter Name" / "exit Name"

 protected:
  void Paint() override;
  void KeyPress(char& Key) override;
  void WMGetDlgCode(TMessage& Message) override;
  void DoEnter() override;
  void DoExit() override;
};

// A button: Default answers Enter, Cancel answers Esc (through the form's
// dialog keys); a click sets the form's ModalResult when it has one.
class TTestButton : public TCustomControl {
  VX_CLASS(TTestButton, TCustomControl)

 public:
  explicit TTestButton(TComponent* AOwner);
  bool Default = false;
  bool Cancel = false;
  TModalResult ModalResult = mrNone;
  void Click() override;

 protected:
  void Paint() override;
  void CMDialogKey(TMessage& Message) override;
};

// A new control of class C in Parent at (X, Y) of size W x H, owned by
// Parent's owner (Parent itself when it has none).
template <class C>
C* Place(TWinControl* Parent, int X, int Y, int W, int H) {
  auto* Control = new C(Parent->Owner() ? Parent->Owner() : Parent);
  Control->SetParent(Parent);
  Control->SetBounds(X, Y, W, H);
  return Control;
}

// Registers the test controls by name, for form files.
void RegisterTestControls();

// Real input on the form's window (window coordinates of the control's client point).
void ClickAt(TControl* Control, int X, int Y);
void PressKey(TCustomForm* Form, int QtKey, bool Shift = false);
void TypeText(TCustomForm* Form, const std::string& Text);

// Acts on the next modal Qt window (a real dialog) once it shows: polls from
// the message loop, so call it before the code that opens the dialog.
void WhenModalShows(std::function<void(QWidget* Dialog)> Act);

// Acts on the next pop-up menu (or other pop-up) once it shows, other than
// Not (the menu a sub-menu opens from): polls from the message loop.
void WhenPopupShows(std::function<void(QWidget* Popup)> Act, QWidget* Not = nullptr);

// Runs the message loop until Done() or TimeoutMs passed; true when Done().
bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs = 5000);

}  // namespace vx::test
