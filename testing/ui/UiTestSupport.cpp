/*
 * Supplies screenshot paths, pixel counts and rectangle translation for UI tests. It defines four
 * small test controls, a panel, a label, an edit and a button, which are registered for streaming.
 * It also provides input and waiting helpers. WhenShows polls from the message loop with a timer,
 * so it can act on a modal dialog or popup while that dialog's own loop runs. WaitUntil pumps
 * events until a condition holds or its time runs out.
 */
#include "testing/ui/UiTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "ui/DrawUtils.h"

namespace vx::test {

std::string ShotFile(const std::string& Name) {
  // A set, non-empty VX_SHOT_DIR wins; otherwise the relative folder "ui-shots" is used. It is
  // created on each call if it is missing.
  const char* Dir = std::getenv("VX_SHOT_DIR");
  std::filesystem::path P = Dir && *Dir ? Dir : "ui-shots";
  std::filesystem::create_directories(P);
  return (P / Name).string();
}

// The rectangle is clipped to the bitmap. Example: R(-5,0,10,3) on an 8x2 bitmap checks X 0..7 and
// Y 0..1, which is 16 pixels. Color goes through ColorToRGB so that system colors compare as RGB.
int CountPixels(TBitmap* Picture, const TRect& R, TColor Color) {
  const int32_t Wanted = ColorToRGB(Color);
  int N = 0;
  for (int Y = std::max(R.Top, 0); Y < std::min(R.Bottom, Picture->Height()); ++Y) {
    for (int X = std::max(R.Left, 0); X < std::min(R.Right, Picture->Width()); ++X)
      N += Picture->Canvas()->Pixels(X, Y) == Wanted;
  }
  return N;
}

// The offset is the difference of the two client origins. Example: control at 110,50 and form at
// 100,20 give DX 10 and DY 30, so (0,0,5,5) becomes (10,30,15,35).
TRect InForm(const TControl* Control, const TCustomForm* Form, const TRect& R) {
  const TPoint Origin = Control->ClientOrigin(), FormOrigin = Form->ClientOrigin();
  const int DX = Origin.X - FormOrigin.X, DY = Origin.Y - FormOrigin.Y;
  return Rect(R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY);
}

VX_CLASS_IMPL(TTestPanel) { P.Prop("Caption", &TTestPanel::Caption, &TTestPanel::SetCaption); }

TTestPanel::TTestPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  // Lets the panel hold child controls.
  FControlStyle.Include(csAcceptsControls);
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

void TTestPanel::Paint() {
  TRect R = ClientRect();
  bool Print = ControlState().Contains(csPaintCopy);
  // The canvas keeps its brush between paints: the clear one of the caption too.
  Canvas()->Brush()->SetStyle(bsSolid);
  // PrintColor is used only while painting a copy and only when it is not clNone.
  Canvas()->Brush()->SetColor(Print && PrintColor != clNone ? PrintColor : Color());
  Canvas()->FillRect(R);
  Frame3D(Canvas(), R, clBtnHighlight, clBtnShadow, 1);
  Canvas()->SetFont(Font());
  // A clear brush draws the caption without filling behind its text.
  Canvas()->Brush()->SetStyle(bsClear);
  TRect T = ClientRect();
  DrawText(Canvas(), Caption(), T, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

VX_CLASS_IMPL(TTestLabel) {
  P.Prop("Caption", &TTestLabel::Caption, &TTestLabel::SetCaption);
}

TTestLabel::TTestLabel(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 65, 13); }

void TTestLabel::Paint() {
  Canvas()->SetFont(Font());
  Canvas()->Brush()->SetStyle(bsClear);
  TRect R = ClientRect();
  DrawText(Canvas(), Caption(), R, DT_LEFT | DT_WORDBREAK);
}

VX_CLASS_IMPL(TTestEdit) {
  P.Prop("Text", &TTestEdit::Text, &TTestEdit::SetText);
  // The default matches the true set in the constructor, so an unchanged TabStop is not written.
  P.Prop("TabStop", &TTestEdit::TabStop, &TTestEdit::SetTabStop).Default(true);
}

TTestEdit::TTestEdit(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 121, 21);
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
  FControlStyle.Exclude(csSetCaption);
}

void TTestEdit::Paint() {
  TRect R = ClientRect();
  DrawEdge(Canvas(), R, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(R);
  Canvas()->SetFont(Font());
  Canvas()->TextOut(R.Left + 1, R.Top + 1, Text());
  if (Focused() && !ControlState().Contains(csPaintCopy)) Canvas()->DrawFocusRect(R);
}

void TTestEdit::KeyPress(char& Key) {
  // The inherited handler runs first, so it can change or consume the key. A printable key is then
  // appended and zeroed so that nothing else handles it.
  inherited::KeyPress(Key);
  if (Key >= ' ') {
    SetText(Text() + Key);
    Key = 0;
  }
}

// Asks for arrows and characters, so dialog navigation does not take them from the edit.
void TTestEdit::WMGetDlgCode(TMessage& Message) { Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }

void TTestEdit::DoEnter() {
  // Log is optional; when set, it records focus changes in order as "enter <name>" and "exit
  // <name>".
  if (Log) Log->push_back("enter " + Name());
  inherited::DoEnter();
}

void TTestEdit::DoExit() {
  if (Log) Log->push_back("exit " + Name());
  inherited::DoExit();
}

VX_CLASS_IMPL(TTestButton) {
  P.Prop("Caption", &TTestButton::Caption, &TTestButton::SetCaption);
  P.Prop("TabStop", &TTestButton::TabStop, &TTestButton::SetTabStop).Default(true);
}

TTestButton::TTestButton(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 75, 25);
  SetColor(clBtnFace);
  SetTabStop(true);
}

void TTestButton::Click() {
  // A non-zero ModalResult is copied to the parent form before the inherited Click runs.
  if (ModalResult != mrNone)
    if (TCustomForm* F = GetParentForm(this)) F->SetModalResult(ModalResult);
  inherited::Click();
}

void TTestButton::Paint() {
  TRect R = DrawButtonFace(Canvas(), ClientRect(), 1, bsNew, false, false, Default);
  Canvas()->SetFont(Font());
  Canvas()->Brush()->SetStyle(bsClear);
  DrawText(Canvas(), Caption(), R, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void TTestButton::CMDialogKey(TMessage& Message) {
  // Return fires a Default button and Escape a Cancel one, but only while it is enabled and
  // visible. Result 1 marks the key handled; anything else goes to the inherited handler.
  if (((Message.WParam == VK_RETURN && Default) || (Message.WParam == VK_ESCAPE && Cancel)) && Enabled() &&
      Visible()) {
    Click();
    Message.Result = 1;
    return;
  }
  inherited::CMDialogKey(Message);
}

void RegisterTestControls() {
  RegisterClasses({TTestPanel::StaticClass(), TTestLabel::StaticClass(), TTestEdit::StaticClass(),
                   TTestButton::StaticClass()});
}

namespace {

// Unlike the list helpers, this maps from Widget() rather than the client widget, so X and Y count
// from the control's outer corner.
QWindow* WindowOf(TControl* Control, QPoint& Pos, int X, int Y) {
  QWidget* W = Control->Widget();
  QWidget* Top = W->window();
  Pos = W->mapTo(Top, QPoint(X, Y));
  return Top->windowHandle();
}

}  // namespace

void ClickAt(TControl* Control, int X, int Y) {
  QPoint Pos;
  QWindow* Win = WindowOf(Control, Pos, X, Y);
  QTest::mouseClick(Win, Qt::LeftButton, Qt::NoModifier, Pos);
}

void PressKey(TCustomForm* Form, int QtKey, bool Shift) {
  QTest::keyClick(Form->Widget()->windowHandle(), static_cast<Qt::Key>(QtKey),
                  Shift ? Qt::ShiftModifier : Qt::NoModifier);
}

void TypeText(TCustomForm* Form, const std::string& Text) {
  // Each character is one key click in the form's window.
  for (char C : Text) QTest::keyClick(Form->Widget()->windowHandle(), C);
}

namespace {

// Polls from the message loop until Find gives a visible widget, then acts on it once.
void WhenShows(std::function<QWidget*()> Find, std::function<void(QWidget*)> Act) {
  // The timer checks every 10 ms. It is stopped and scheduled for deletion before Act runs, so Act
  // runs once. While no visible widget is found, it keeps polling.
  auto* Poll = new QTimer;
  Poll->setInterval(10);
  QObject::connect(Poll, &QTimer::timeout, [Poll, Find, Act] {
    QWidget* W = Find();
    if (!W || !W->isVisible()) return;
    Poll->stop();
    Poll->deleteLater();
    Act(W);
  });
  Poll->start();
}

}  // namespace

void WhenModalShows(std::function<void(QWidget* Dialog)> Act) {
  // Arm this before the call that opens the dialog. That call blocks in the dialog's loop, where
  // the timer still fires.
  WhenShows([] { return QApplication::activeModalWidget(); }, std::move(Act));
}

void WhenPopupShows(std::function<void(QWidget* Popup)> Act, QWidget* Not) {
  WhenShows(
      [Not] {
        QWidget* P = QApplication::activePopupWidget();
        // Not excludes a popup that is already open, so only a newer one counts.
        return P == Not ? nullptr : P;
      },
      std::move(Act));
}

// Done is checked first, so a condition that already holds returns true at once. Each failed check
// waits for events up to 50 ms, and the function returns false once TimeoutMs has passed.
bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs) {
  QElapsedTimer T;
  T.start();
  while (!Done()) {
    if (T.elapsed() > TimeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

}  // namespace vx::test
