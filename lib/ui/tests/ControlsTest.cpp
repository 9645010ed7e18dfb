// The control model: aligning, anchors and constraints, parents, fonts and
// colours that follow the parent, the window life cycle, mouse capture and
// clicks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include "rtl/ClassBuilder.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Menus.h"

namespace vx {
namespace {

using namespace vx::test;

// One case: a panel is made for each entry of Aligns, in order, each first placed at 30 x 20, and
// Expected holds the bounds each must end with in a 200 x 150 form.
struct TAlignCase {
  const char* Name;
  std::vector<TAlign> Aligns;  // created in this order, each 30 x 20
  std::vector<TRect> Expected;
};

TEST(Align, KindsInOrderTopBottomLeftRightClient) {
  const TAlignCase Cases[] = {
      // A control being aligned goes before those at its own place, so
      // controls aligned one after the other at Top 0 stack newest first.
      {"a new top goes first", {alTop, alTop}, {Rect(0, 20, 200, 40), Rect(0, 0, 200, 20)}},
      {"a new bottom goes last", {alBottom, alBottom}, {Rect(0, 130, 200, 150), Rect(0, 110, 200, 130)}},
      {"left and right share what top and bottom leave",
       {alLeft, alTop, alRight, alBottom},
       {Rect(0, 20, 30, 130), Rect(0, 0, 200, 20), Rect(170, 20, 200, 130), Rect(0, 130, 200, 150)}},
      {"client takes the rest", {alClient, alLeft, alTop}, {Rect(30, 20, 200, 150), Rect(0, 20, 30, 150), Rect(0, 0, 200, 20)}},
      {"none stays put", {alNone, alTop}, {Rect(0, 20, 30, 40), Rect(0, 0, 200, 20)}},
  };
  // Each case gets a fresh borderless 200 x 150 form, so the client area equals the bounds and the
  // expected rects need no frame offset.
  for (const auto& C : Cases) {
    auto Form = std::make_unique<TForm>(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 200, 150);
    std::vector<TTestPanel*> Panels;
    for (size_t I = 0; I < C.Aligns.size(); ++I) {
      auto* P = new TTestPanel(Form.get());
      // The alNone panel starts at Top 20, so the "none stays put" case expects exactly Rect(0,
      // 20, 30, 40), its own placement untouched by the alTop panel that takes 0..20.
      P->SetBounds(0, C.Aligns[I] == alNone ? 20 : 0, 30, 20);
      // The parent is set before the align, so the aligning happens inside the form's client area.
      P->SetParent(Form.get());
      P->SetAlign(C.Aligns[I]);
      Panels.push_back(P);
    }
    // Worked case "left and right share what top and bottom leave": Top takes 0..20 and Bottom
    // 130..150, so Left gets 20..130 at x 0..30 and Right gets 20..130 at x 170..200.
    for (size_t I = 0; I < Panels.size(); ++I) EXPECT_EQ(Panels[I]->BoundsRect(), C.Expected[I]) << C.Name << " #" << I;
  }
}

TEST(Align, FollowsResizeVisibilityAndPosition) {
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetBorderStyle(bsNone);
  Form->SetBounds(0, 0, 200, 150);
  // Placed by position: B below A.
  auto* A = new TTestPanel(Form.get());
  A->SetParent(Form.get());
  A->SetBounds(0, 0, 10, 20);
  A->SetAlign(alTop);
  auto* B = new TTestPanel(Form.get());
  B->SetParent(Form.get());
  B->SetBounds(0, 100, 10, 30);
  B->SetAlign(alTop);
  auto* Rest = new TTestPanel(Form.get());
  Rest->SetParent(Form.get());
  Rest->SetAlign(alClient);
  // OnResize comes after the children are aligned to the new size.
  int SeenWidth = 0;
  // Reading Rest's width inside OnResize shows whether alignment has already run when the event
  // fires; 300 means it has.
  Form->OnResize = [&](TObject*) { SeenWidth = Rest->Width(); };
  Form->SetBounds(0, 0, 300, 200);
  EXPECT_EQ(SeenWidth, 300);
  EXPECT_EQ(A->BoundsRect(), Rect(0, 0, 300, 20));
  // Rest starts at 50 because A's 20 and B's 30 pixels are stacked above it.
  EXPECT_EQ(Rest->BoundsRect(), Rect(0, 50, 300, 200));
  // A hidden control gives its place up; shown again it takes it back.
  A->SetVisible(false);
  // With A hidden, B moves up to 0..30 and Rest grows to start at 30.
  EXPECT_EQ(B->BoundsRect(), Rect(0, 0, 300, 30));
  EXPECT_EQ(Rest->BoundsRect(), Rect(0, 30, 300, 200));
  A->SetVisible(true);
  EXPECT_EQ(B->Top(), 20);
  // Moving a top-aligned control above another puts it first.
  B->SetTop(-1);
  EXPECT_EQ(B->BoundsRect(), Rect(0, 0, 300, 30));
  EXPECT_EQ(A->BoundsRect(), Rect(0, 30, 300, 50));
  // A form's client area lies inside its frame.
  Form->SetBorderStyle(bsSizeable);
  EXPECT_EQ(Form->ClientRect(), Rect(0, 0, 300, 200));
  EXPECT_EQ(Form->Width(), 308);
  EXPECT_EQ(Form->Height(), 227);
  EXPECT_EQ(Rest->BoundsRect(), Rect(0, 50, 300, 200));
}

TEST(Align, AnchorsAndConstraints) {
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetBorderStyle(bsNone);
  // The form grows from 200 x 100 to 250 x 120 below, that is 50 wider and 20 taller; every case
  // panel starts at Rect(10, 10, 50, 30).
  Form->SetBounds(0, 0, 200, 100);
  struct {
    TAnchors Anchors;
    TRect After;
  } Cases[] = {
      {{akLeft, akTop}, Rect(10, 10, 50, 30)},
      {{akRight, akTop}, Rect(60, 10, 100, 30)},
      {{akLeft, akTop, akRight}, Rect(10, 10, 100, 30)},
      {{akLeft, akTop, akRight, akBottom}, Rect(10, 10, 100, 50)},
      {{akLeft, akBottom}, Rect(10, 30, 50, 50)},
      {{}, Rect(35, 20, 75, 40)},
  };
  std::vector<TTestPanel*> Panels;
  for (const auto& C : Cases) {
    auto* P = new TTestPanel(Form.get());
    P->SetParent(Form.get());
    P->SetBounds(10, 10, 40, 20);
    P->SetAnchors(C.Anchors);
    Panels.push_back(P);
  }
  Form->SetBounds(0, 0, 250, 120);
  for (size_t I = 0; I < Panels.size(); ++I) EXPECT_EQ(Panels[I]->BoundsRect(), Cases[I].After) << "#" << I;
  // Back to the old size: back to the old places (no drift).
  Form->SetBounds(0, 0, 200, 100);
  // Shrinking back must give the starting rects exactly, so the anchor arithmetic has to be kept
  // from the original sizes rather than accumulated.
  for (auto* P : Panels) EXPECT_EQ(P->BoundsRect(), Rect(10, 10, 50, 30));

  // Constraints hold against direct sizing and against aligning.
  auto* Side = new TTestPanel(Form.get());
  Side->SetParent(Form.get());
  Side->Constraints()->SetMaxWidth(50);
  Side->Constraints()->SetMinHeight(25);
  // 80 x 10 is clamped to MaxWidth 50 and MinHeight 25, giving Rect(0, 0, 50, 25).
  Side->SetBounds(0, 0, 80, 10);
  EXPECT_EQ(Side->BoundsRect(), Rect(0, 0, 50, 25));
  // alTop would stretch Side to the form's 200, but MaxWidth keeps it at 50.
  Side->SetAlign(alTop);
  EXPECT_EQ(Side->Width(), 50);
  auto* Below = new TTestPanel(Form.get());
  Below->SetParent(Form.get());
  Below->SetAlign(alClient);
  // Below starts at 25 because Side keeps its MinHeight of 25 as its aligned height; the anchored
  // panels have alNone and take no part in the aligning.
  EXPECT_EQ(Below->BoundsRect(), Rect(0, 25, 200, 100));
}

TEST(Controls, ParentFontColorAndShowHintFollowTheParent) {
  auto Form = std::make_unique<TForm>(nullptr);
  auto* Panel = new TTestPanel(Form.get());
  Panel->SetParent(Form.get());
  auto* Label = new TTestLabel(Form.get());
  // The label's parent is the panel, so the form's font reaches it through two levels.
  Label->SetParent(Panel);
  Form->Font()->SetName("Arial");
  Form->Font()->SetSize(12);
  EXPECT_EQ(Label->Font()->Name(), "Arial");
  EXPECT_EQ(Label->Font()->Size(), 12);
  EXPECT_TRUE(Label->ParentFont());
  // Changing any of the label's own font settings turns ParentFont off, so the form's later size
  // 14 no longer reaches it.
  Label->Font()->SetStyle({fsBold});
  EXPECT_FALSE(Label->ParentFont());
  Form->Font()->SetSize(14);
  EXPECT_EQ(Label->Font()->Size(), 12);
  // Turning ParentFont on again copies the parent's font at once, not only at its next change.
  Label->SetParentFont(true);
  EXPECT_EQ(Label->Font()->Size(), 14);

  EXPECT_FALSE(Panel->ParentColor());  // it chose its colour
  // The panel starts with ParentColor off, so the form's colour reaches it, and the label under
  // it, only after this call.
  Panel->SetParentColor(true);
  Form->SetColor(clAqua);
  EXPECT_EQ(Panel->Color(), clAqua);
  EXPECT_EQ(Label->Color(), clAqua);

  Form->SetShowHint(true);
  EXPECT_TRUE(Label->ShowHint());
  // The panel's own false overrides the form's true for the label below the panel.
  Panel->SetShowHint(false);
  EXPECT_FALSE(Label->ShowHint());
}

TEST(Controls, CaptionFollowsNameAndTextChangeIsAMessage) {
  auto Form = std::make_unique<TForm>(nullptr);
  auto* Label = new TTestLabel(Form.get());
  // Until a caption is set, the caption follows the name; once it is set explicitly, a later
  // rename leaves it alone.
  Label->SetName("Label1");
  EXPECT_EQ(Label->Caption(), "Label1");
  Label->SetCaption("Név:");
  Label->SetName("Label2");
  EXPECT_EQ(Label->Caption(), "Név:");
  auto* Panel = new TTestPanel(Form.get());
  auto* Inner = new TTestPanel(Form.get());
  Inner->SetParent(Panel);
  // A control may not become its own parent, nor the child of one of its own descendants; both
  // throw EInvalidOperation.
  EXPECT_THROW(Panel->SetParent(Panel), EInvalidOperation);
  EXPECT_THROW(Panel->SetParent(Inner), EInvalidOperation);
}

// Counts the handle life cycle's calls.
class TLifeCycle : public TCustomControl {
  VX_CLASS(TLifeCycle, TCustomControl)

 public:
  using TCustomControl::TCustomControl;
  // Counts of window creations and destructions, checked by HandleLifeCycle.
  int Creates = 0, Destroys = 0;
  // The extended style that CreateParams yielded at the last window creation.
  unsigned ExStyle = 0;

 protected:
  // Adds WS_EX_CLIENTEDGE on top of the inherited parameters, so the test can check that the
  // override reaches the created window.
  void CreateParams(TCreateParams& Params) override {
    inherited::CreateParams(Params);
    Params.ExStyle |= WS_EX_CLIENTEDGE;
  }
  // Counts only after the inherited creation has finished, then runs CreateParams again on a fresh
  // record to capture the style that the creation used.
  void CreateWnd() override {
    inherited::CreateWnd();
    ++Creates;
    TCreateParams P;
    CreateParams(P);
    ExStyle = P.ExStyle;
  }
  // Counts before the inherited destruction, so the count is already raised while the window is
  // still there.
  void DestroyWnd() override {
    ++Destroys;
    inherited::DestroyWnd();
  }
};

VX_CLASS_IMPL(TLifeCycle) {}

TEST(Controls, HandleLifeCycle) {
  auto Form = std::make_unique<TForm>(nullptr);
  auto* Outer = new TLifeCycle(Form.get());
  Outer->SetParent(Form.get());
  Outer->SetBounds(5, 6, 100, 50);
  auto* Inner = new TLifeCycle(Form.get());
  Inner->SetParent(Outer);
  auto* Label = new TTestLabel(Form.get());
  Label->SetParent(Outer);
  // No window before one is needed.
  EXPECT_FALSE(Outer->HandleAllocated());
  EXPECT_EQ(Outer->Creates, 0);
  // Asking a child for its window makes the chain up to the form, and the children.
  Inner->HandleNeeded();
  EXPECT_TRUE(Form->HandleAllocated());
  EXPECT_TRUE(Outer->HandleAllocated());
  EXPECT_EQ(Outer->Creates, 1);
  EXPECT_EQ(Inner->Creates, 1);
  EXPECT_EQ(Inner->ExStyle & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
  // Even a control without a window of its own gets a widget, parented to its parent's widget.
  ASSERT_NE(Label->Widget(), nullptr);  // a window-less control has a widget too
  EXPECT_EQ(Label->Widget()->parentWidget(), Outer->Widget());
  // The bounds set before the window existed are carried over to the new widget.
  EXPECT_EQ(Outer->Widget()->geometry(), QRect(5, 6, 100, 50));
  // Recreating keeps the children, with new windows.
  QWidget* Old = Inner->Widget();
  // Recreating destroys and creates Outer and Inner once more each, leaving Destroys at 1 and
  // Creates at 2, and reparents the children's widgets to Outer's new widget.
  Outer->RecreateWnd();
  EXPECT_EQ(Outer->Destroys, 1);
  EXPECT_EQ(Inner->Destroys, 1);
  EXPECT_EQ(Outer->Creates, 2);
  EXPECT_EQ(Inner->Creates, 2);
  EXPECT_NE(Inner->Widget(), Old);
  EXPECT_EQ(Inner->Widget()->parentWidget(), Outer->Widget());
  EXPECT_EQ(Label->Widget()->parentWidget(), Outer->Widget());
  // Taken out of its parent, a control loses its window; put back, it gets one.
  Inner->SetParent(nullptr);
  EXPECT_FALSE(Inner->HandleAllocated());
  EXPECT_EQ(Inner->Destroys, 2);
  Inner->SetParent(Form.get());
  EXPECT_TRUE(Inner->HandleAllocated());
  EXPECT_EQ(Inner->Widget()->parentWidget(), Form->Widget());
  // Freeing a parent frees its children, whoever owns them.
  auto* Owned = new TTestPanel(nullptr);
  Owned->SetParent(Outer);
  delete Outer;
  EXPECT_EQ(Form->ControlCount(), 1);
}

// Records its mouse events.
class TMouseLog : public TCustomControl {
  VX_CLASS(TMouseLog, TCustomControl)

 public:
  using TCustomControl::TCustomControl;
  // Points to the test's log and must be set before any mouse event reaches the control, since
  // each handler writes through it.
  std::vector<std::string>* Log = nullptr;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    Log->push_back(Name() + " down " + std::to_string(X) + "," + std::to_string(Y));
    inherited::MouseDown(Button, Shift, X, Y);
  }
  void MouseMove(TShiftState Shift, int X, int Y) override {
    // Only moves with the left button down are logged, so hover moves do not fill the log.
    if (Shift.Contains(ssLeft)) Log->push_back(Name() + " move " + std::to_string(X) + "," + std::to_string(Y));
    inherited::MouseMove(Shift, X, Y);
  }
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    Log->push_back(Name() + " up " + std::to_string(X) + "," + std::to_string(Y));
    inherited::MouseUp(Button, Shift, X, Y);
  }
  void Click() override {
    Log->push_back(Name() + " click");
    inherited::Click();
  }
};

VX_CLASS_IMPL(TMouseLog) {}

TEST(Mouse, CaptureKeepsTheMouseAndClickNeedsTheReleaseInside) {
  std::vector<std::string> Log;
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetBorderStyle(bsNone);
  Form->SetBounds(0, 0, 200, 100);
  auto* A = new TMouseLog(Form.get());
  A->SetName("A");
  A->SetParent(Form.get());
  A->SetBounds(0, 0, 100, 100);
  A->Log = &Log;
  auto* B = new TMouseLog(Form.get());
  B->SetName("B");
  B->SetParent(Form.get());
  B->SetBounds(100, 0, 100, 100);
  B->Log = &Log;
  Form->Show();
  QWindow* Win = Form->Widget()->windowHandle();
  // The window is 200 wide, with A on 0..100 and B on 100..200; pressing inside A gives A the
  // capture.
  QTest::mousePress(Win, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(GetCaptureControl(), A);
  // While A holds the capture, the move over B still goes to A, in A's coordinates: 150,20.
  QTest::mouseMove(Win, QPoint(150, 20));
  // Releasing over B gives A its MouseUp but no click, because the release is outside A; the
  // capture ends with the release.
  QTest::mouseRelease(Win, Qt::LeftButton, Qt::NoModifier, QPoint(150, 20));
  EXPECT_EQ(GetCaptureControl(), nullptr);
  // 120,30 in the window is 20,30 in B. The expected log puts the click before B's MouseUp entry,
  // so the click is raised before MouseUp runs.
  QTest::mouseClick(Win, Qt::LeftButton, Qt::NoModifier, QPoint(120, 30));
  std::vector<std::string> Expected{"A down 10,10", "A move 150,20", "A up 150,20",
                                    "B down 20,30", "B click",       "B up 20,30"};
  EXPECT_EQ(Log, Expected);

  // Capture set by code takes the mouse from where it is.
  Log.clear();
  // A capture set by code takes the click at 30,40 over A; B gets it in its own coordinates, 30 -
  // 100 = -70, and the release ends the capture.
  B->SetMouseCapture(true);
  QTest::mouseClick(Win, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
  EXPECT_EQ(Log, (std::vector<std::string>{"B down -70,40", "B up -70,40"}));
  EXPECT_FALSE(B->MouseCapture());
}

TEST(Mouse, RightClickPopsTheMenuAfterTheMouseEvents) {
  std::vector<std::string> Log;
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetBorderStyle(bsNone);
  Form->SetBounds(0, 0, 100, 100);
  auto* A = new TMouseLog(Form.get());
  A->SetName("A");
  A->SetParent(Form.get());
  A->SetBounds(0, 0, 100, 100);
  A->Log = &Log;
  auto* Menu = new TPopupMenu(Form.get());
  Menu->OnPopup = [&](TObject*) { Log.push_back("popup"); };
  A->SetPopupMenu(Menu);
  Form->Show();
  QTest::mouseClick(Form->Widget()->windowHandle(), Qt::RightButton, Qt::NoModifier, QPoint(5, 6));
  // The popup comes after both mouse events, and the menu records the control it was popped for.
  EXPECT_EQ(Log, (std::vector<std::string>{"A down 5,6", "A up 5,6", "popup"}));
  EXPECT_EQ(Menu->PopupComponent(), A);
  // Deleting the menu clears A's reference to it, so A is not left pointing at a freed menu.
  delete Menu;
  EXPECT_EQ(A->PopupMenu(), nullptr);
}

TEST(Mouse, WheelCountsWholeNotchesUpAndDown) {
  struct TWheelProbe : TCustomControl {
    using TCustomControl::TCustomControl;
    std::vector<std::string> Log;
    bool DoMouseWheelDown(TShiftState Shift, const TPoint& P) override {
      Log.push_back("down");
      return inherited::DoMouseWheelDown(Shift, P);
    }
    bool DoMouseWheelUp(TShiftState Shift, const TPoint& P) override {
      Log.push_back("up");
      return inherited::DoMouseWheelUp(Shift, P);
    }
  };
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetBorderStyle(bsNone);
  Form->SetBounds(0, 0, 100, 100);
  auto* A = new TWheelProbe(Form.get());
  A->SetParent(Form.get());
  A->SetBounds(0, 0, 100, 100);
  int FormHeard = 0;
  Form->OnMouseWheel = [&](TObject*, TShiftState, int, TPoint, bool&) { ++FormHeard; };
  Form->Show();
  // Sends one wheel event with the given vertical angle delta straight to A's widget at 10,10.
  auto Turn = [&](int Delta) {
    QPoint Local(10, 10);
    QWheelEvent E(Local, A->Widget()->mapToGlobal(Local), QPoint(), QPoint(0, Delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(A->Widget(), &E);
  };
  // The expected log below shows that the two halves of -60 add up to one "down" notch, and that
  // 240 gives two "up" notches.
  Turn(-60);  // half a notch: nothing yet
  Turn(-60);
  Turn(240);
  EXPECT_EQ(A->Log, (std::vector<std::string>{"down", "up", "up"}));
  // Each of the three whole notches, left unhandled by A, also reaches the form's OnMouseWheel;
  // the half notch reaches neither.
  EXPECT_EQ(FormHeard, 3) << "unhandled, the parent hears of it";
  bool Handled = false;
  // Once OnMouseWheelUp sets Handled, the notch stops at A and the form's count stays at 3.
  A->OnMouseWheelUp = [&](TObject*, TShiftState, TPoint, bool& H) { H = Handled = true; };
  Turn(120);
  EXPECT_TRUE(Handled);
  EXPECT_EQ(FormHeard, 3);
}

TEST(Controls, PerformDeliversToVirtualHandlersAndWndProc) {
  struct TProbe : TCustomControl {
    using TCustomControl::TCustomControl;
    std::vector<unsigned> Seen;
    void WndProc(TMessage& M) override {
      // A message answered here returns before the base WndProc, so the 42 left in Result is what
      // Perform gives back.
      if (M.Msg == CM_BASE + 81) {
        M.Result = 42;
        return;
      }
      // Only these three messages are recorded, so other messages sent by SetEnabled or SetText
      // stay out of Seen.
      if (M.Msg == CM_MOUSEENTER || M.Msg == CM_ENABLEDCHANGED || M.Msg == CM_TEXTCHANGED) Seen.push_back(M.Msg);
      TCustomControl::WndProc(M);
    }
  };
  TProbe P(nullptr);
  EXPECT_EQ(P.Perform(0xB051, 7, 0), 42);
  P.SetEnabled(false);
  P.SetText("x");
  P.Perform(CM_MOUSEENTER);
  // SetEnabled and SetText each deliver their notification through WndProc, in the order they were
  // called, just as Perform does.
  EXPECT_EQ(P.Seen, (std::vector<unsigned>{CM_ENABLEDCHANGED, CM_TEXTCHANGED, CM_MOUSEENTER}));
}

}  // namespace
}  // namespace vx
