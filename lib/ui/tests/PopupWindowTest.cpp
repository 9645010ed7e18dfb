// The drop-down window: shown at a screen point without taking the focus
// from the edit that opened it, closing itself on the causes it names (and
// only on those), and a picture of an open one under its edit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <optional>

#include "testing/ui/UiTestSupport.h"
#include "ui/PopupWindow.h"
#include "ui/QtBridge.h"

namespace vx {
namespace {

using namespace vx::test;

// A form with an edit that owns a popup (its Parent) and another panel; the
// popup holds a panel and a button.
struct TPopupForm {
  // The form is the one thing this struct frees itself; every other pointer here is a control
  // created with the form or the edit as its owner, and the popup is both owned by the edit and
  // parented to it.
  std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
  TTestEdit* Edit;
  TTestPanel* Other;
  TCustomPopupWindow* Popup;
  TTestPanel* Inner;
  TTestButton* Button;
  std::vector<std::string> Log;
  // Holds the reason of the last OnPopupClose; empty means no close event has fired.
  std::optional<TPopupCloseReason> Closed;

  // The popup is 152 by 82, one pixel of border round a 150 by 80 client; Inner takes the client's
  // full width down to 56, and Button sits below it.
  TPopupForm() {
    Form->SetBounds(200, 150, 300, 200);
    Form->SetCaption("Szűrés");
    Edit = new TTestEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(20, 20, 150, 21);
    Edit->SetText("2026.12.14");
    // Logs the raw key code, so Down arrow shows as "key 40" and Esc as "key 27".
    Edit->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) { Log.push_back("key " + std::to_string(Key)); };
    Other = NewPanel(Form.get(), "Másik", 20, 120, 150, 40);
    Popup = new TCustomPopupWindow(Edit);
    Popup->SetParent(Edit);
    Popup->SetBounds(0, 0, 152, 82);
    Popup->SetColor(clBtnFace);
    Inner = NewPanel(Popup, "Naptár", 0, 0, 150, 56);
    Button = new TTestButton(Popup);
    Button->SetParent(Popup);
    Button->SetCaption("Ma");
    Button->SetBounds(50, 58, 50, 21);
    Popup->OnPopupClose = [this](TObject*, TPopupCloseReason Reason) { Closed = Reason; };
  }
  // Each panel logs "down <caption>" on a mouse press, which lets the cases tell which control the
  // press reached.
  TTestPanel* NewPanel(TWinControl* Parent, const std::string& Caption, int X, int Y, int W, int H) {
    auto* P = new TTestPanel(Parent);
    P->SetParent(Parent);
    P->SetCaption(Caption);
    P->SetBounds(X, Y, W, H);
    P->OnMouseDown = [this, Caption](TObject*, TMouseButton, TShiftState, int, int) {
      Log.push_back("down " + Caption);
    };
    return P;
  }
  // The form is shown and the edit focused before the popup opens, so the tests can check that
  // opening and using the popup leave that focus where it is.
  void Show() {
    Form->Show();
    Edit->SetFocus();
    // The edit is 21 pixels tall, so this is its lower-left corner on screen.
    TPoint Below = Edit->ClientToScreen({0, Edit->Height()});
    Popup->ShowPopup(Below.X, Below.Y);
    // Lets Qt show and place the popup window before anything is checked.
    QApplication::processEvents();
  }
};

TEST(PopupWindows, ShowAtAScreenPointWhileTheEditKeepsTheFocus) {
  TPopupForm F;
  F.Show();
  // Same point as Show computes, with the edit's height written out.
  TPoint Below = F.Edit->ClientToScreen({0, 21});
  ASSERT_TRUE(F.Popup->PopupShown());
  QWidget* W = F.Popup->Widget();
  EXPECT_TRUE(W->isWindow());
  EXPECT_EQ(W->mapToGlobal(QPoint()), QPoint(Below.X, Below.Y));
  EXPECT_EQ(W->size(), QSize(152, 82));
  // The client area lies inside the one-pixel border.
  EXPECT_EQ(F.Popup->ClientRect(), Rect(0, 0, 150, 80));
  // Client coordinates begin one pixel in on each axis, past the border.
  EXPECT_EQ(F.Popup->ClientToScreen({0, 0}), (TPoint{Below.X + 1, Below.Y + 1}));
  EXPECT_EQ(F.Inner->Widget()->mapToGlobal(QPoint()), QPoint(Below.X + 1, Below.Y + 1));

  // Working in the popup leaves the focus in the edit.
  ClickAt(F.Inner, 10, 10);
  ClickAt(F.Button, 5, 5);
  EXPECT_TRUE(F.Popup->PopupShown());
  EXPECT_FALSE(F.Closed);
  // Focus is checked three ways: the form's active control, the control's own flag, and Qt's focus
  // widget.
  EXPECT_EQ(F.Form->ActiveControl(), F.Edit);
  EXPECT_TRUE(F.Edit->Focused());
  EXPECT_EQ(QApplication::focusWidget(), F.Edit->Widget());
  // Only the panel logs; the button has no mouse-down handler.
  EXPECT_EQ(F.Log, (std::vector<std::string>{"down Naptár"}));

  // Hidden by its owner: no close event; shown again at another point.
  F.Popup->HidePopup();
  EXPECT_FALSE(F.Popup->PopupShown());
  EXPECT_FALSE(W->isVisible());
  // The second point lies above the edit, so the popup goes exactly where it is told.
  F.Popup->ShowPopup(Below.X + 30, Below.Y - 100);
  EXPECT_EQ(F.Popup->Widget()->mapToGlobal(QPoint()), QPoint(Below.X + 30, Below.Y - 100));
  EXPECT_FALSE(F.Closed);
}

TEST(PopupWindows, CloseOnTheirCausesAndOnlyOnThose) {
  // A Closed of nullopt means the popup must still be shown afterwards; Log lists what the form's
  // own controls received.
  const struct {
    const char* Name;
    std::function<void(TPopupForm&)> Act;
    std::optional<TPopupCloseReason> Closed;
    std::vector<std::string> Log;  // what the form's controls saw
  } Cases[] = {
      {"Esc in the edit's window, used up", [](TPopupForm& F) { PressKey(F.Form.get(), Qt::Key_Escape); },
       pcrEscape, {}},
      {"Esc in the popup", [](TPopupForm& F) { QTest::keyClick(F.Popup->Widget()->windowHandle(), Qt::Key_Escape); },
       pcrEscape, {}},
      {"another key goes to the edit", [](TPopupForm& F) { PressKey(F.Form.get(), Qt::Key_Down); },
       std::nullopt, {"key 40"}},
      {"press on another control, which gets it", [](TPopupForm& F) { ClickAt(F.Other, 5, 5); },
       pcrClickOutside, {"down Másik"}},
      {"press on the form itself", [](TPopupForm& F) { ClickAt(F.Form.get(), 250, 100); }, pcrClickOutside, {}},
      {"press on the edit, left to the edit", [](TPopupForm& F) { ClickAt(F.Edit, 5, 5); }, std::nullopt, {}},
      {"press inside", [](TPopupForm& F) { ClickAt(F.Inner, 5, 5); }, std::nullopt, {"down Naptár"}},
      {"cancel mode from another control", [](TPopupForm& F) { F.Form->SendCancelMode(F.Other); },
       pcrCancelMode, {}},
      {"cancel mode sent to the popup", [](TPopupForm& F) { F.Popup->Perform(CM_CANCELMODE, 0, 0); },
       pcrCancelMode, {}},
      {"cancel mode from the edit", [](TPopupForm& F) { F.Form->SendCancelMode(F.Edit); }, std::nullopt, {}},
      {"cancel mode from inside", [](TPopupForm& F) { F.Form->SendCancelMode(F.Button); }, std::nullopt, {}},
      {"another window takes the focus",
       [](TPopupForm& F) {
         auto* Other = new TForm(F.Form.get());
         Other->SetBounds(600, 150, 100, 100);
         Other->Show();
         Other->Widget()->activateWindow();
         // Waits until Qt reports the new form's window as focused, since activation arrives
         // asynchronously.
         WaitUntil([&] { return QGuiApplication::focusWindow() == Other->Widget()->windowHandle(); });
       },
       pcrFocusLost, {}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A fresh form for each case, so no case sees another's open or closed popup.
    TPopupForm F;
    F.Show();
    C.Act(F);
    QApplication::processEvents();
    EXPECT_EQ(F.Closed, C.Closed);
    // A close event and a still-shown popup must never go together.
    EXPECT_EQ(F.Popup->PopupShown(), !C.Closed);
    EXPECT_EQ(F.Log, C.Log);
  }
}

TEST(PopupWindows, AClosedOrFreedPopupNoLongerWatches) {
  TPopupForm F;
  F.Show();
  int Closes = 0;
  // Replaces the handler, so F.Closed is no longer updated in this test.
  F.Popup->OnPopupClose = [&](TObject*, TPopupCloseReason) { ++Closes; };
  ClickAt(F.Other, 5, 5);
  // The panel still logs this second press, which is why "down Másik" appears twice before the
  // delete.
  ClickAt(F.Other, 5, 5);  // closed already: no second event
  EXPECT_EQ(Closes, 1);

  F.Popup->ShowPopup(300, 300);
  // Deleted while shown; the presses, Esc and cancel mode below must reach no handler of the freed
  // popup, and Esc now arrives at the edit as "key 27".
  delete F.Popup;
  ClickAt(F.Other, 5, 5);
  PressKey(F.Form.get(), Qt::Key_Escape);
  F.Form->SendCancelMode(F.Other);
  EXPECT_EQ(Closes, 1);
  EXPECT_EQ(F.Log, (std::vector<std::string>{"down Másik", "down Másik", "down Másik", "key 27"}));
}

TEST(PopupWindowPictures, AnOpenPopupUnderItsEdit) {
  TPopupForm F;
  F.Show();
  QWidget* Window = F.Form->Widget();
  QImage Picture(340, 240, QImage::Format_RGB32);
  Picture.fill(QColor(0, 128, 128));
  QPainter Painter(&Picture);
  Painter.drawImage(QPoint(10, 10), Window->grab().toImage());
  // The popup is its own top-level window and absent from the form's grab, so it is drawn again at
  // its offset from the form's window origin.
  QPoint At = QPoint(10, 10) + F.Popup->Widget()->mapToGlobal(QPoint()) - Window->mapToGlobal(QPoint());
  Painter.drawImage(At, F.Popup->Widget()->grab().toImage());
  Painter.end();
  Picture.save(QString::fromStdString(ShotFile("popup-window.png")));
  // The border is clWindowFrame (black) all round, the face inside it.
  QImage Popup = F.Popup->Widget()->grab().toImage();
  // The four corners and the middle of the bottom row of the 152 by 82 image all lie on the
  // border.
  for (QPoint P : {QPoint(0, 0), QPoint(151, 0), QPoint(0, 81), QPoint(151, 81), QPoint(75, 81)})
    EXPECT_EQ(Popup.pixelColor(P), QColor(Qt::black)) << P.x() << "," << P.y();
  // This point is in the client but right of the button (client x 50 to 100) and below the panel,
  // so it shows the popup's own face.
  EXPECT_EQ(Popup.pixelColor(120, 70), ToQColor(clBtnFace));
}

}  // namespace
}  // namespace vx
