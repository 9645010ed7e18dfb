// The helpers that work on controls and windows: a control on a page that
// is not showing painted onto a bitmap, the parent's image behind a control,
// the active window, posted messages taken off the queue (the quit message
// posted again), and the SQL wait cursor on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Bde.h"
#include "core/ui/VclUtil.h"
#include "rtl/ClassBuilder.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/ComCtrls.h"
#include "ui/MessageQueue.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

// Fills its area with its colour; counts its paints for print.
class TFiller : public TGraphicControl {
  VX_CLASS(TFiller, TGraphicControl)

 public:
  explicit TFiller(TComponent* AOwner) : TGraphicControl(AOwner) {}
  int PrintPaints = 0;

 protected:
  void Paint() override {
    if (ControlState().Contains(csPaintCopy)) ++PrintPaints;
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
  }
};

VX_CLASS_IMPL(TFiller) {}

template <class T>
T* Put(TComponent* Owner, TWinControl* Parent, const TRect& R, TColor Color = clNone) {
  auto* C = new T(Owner);
  C->SetParent(Parent);
  C->SetBoundsRect(R);
  if (Color != clNone) C->SetColor(Color);
  return C;
}

TEST(ControlToBitmap, AControlOnAPageThatIsNotShowing) {
  std::unique_ptr<TForm> Form(new TForm(nullptr));
  Form->SetClientSize(360, 240);
  auto* Pages = Put<TPageControl>(Form.get(), Form.get(), Rect(0, 0, 360, 240));
  auto* First = new TTabSheet(Form.get());
  First->SetPageControl(Pages);
  First->SetCaption("Adatok");
  auto* Second = new TTabSheet(Form.get());
  Second->SetPageControl(Pages);
  Second->SetCaption("Összesítő");
  Pages->SetActivePage(First);
  auto* Panel = Put<TTestPanel>(Form.get(), Second, Rect(10, 10, 250, 130), clAqua);
  Panel->SetCaption("Összesítő lap");
  Panel->PrintColor = clWhite;
  auto* Label = Put<TTestLabel>(Form.get(), Panel, Rect(8, 8, 120, 24));
  Label->SetCaption("Adószám:");
  auto* Edit = Put<TTestEdit>(Form.get(), Panel, Rect(8, 30, 150, 51));
  Edit->SetText("12345678-2-42");
  auto* Mark = Put<TFiller>(Form.get(), Panel, Rect(200, 90, 230, 110), clRed);
  Form->AfterConstruction();
  ASSERT_FALSE(Panel->Showing());

  auto Picture = ControlToBitmap(Panel);
  SaveBitmapAsPng(Picture.get(), ShotFile("core-control-on-hidden-page.png"));
  ASSERT_EQ(Picture->Width(), 240);
  ASSERT_EQ(Picture->Height(), 120);
  TCanvas* C = Picture->Canvas();
  EXPECT_EQ(C->Pixels(0, 0), clWhite);      // the bevel's highlight
  EXPECT_EQ(C->Pixels(239, 119), clGray);   // its shadow
  EXPECT_EQ(C->Pixels(180, 60), clWhite);   // the face in its print colour, not aqua
  EXPECT_EQ(C->Pixels(215, 100), clRed);    // a window-less child
  EXPECT_EQ(C->Pixels(140, 45), clWhite);   // the edit's box
  EXPECT_GE(Mark->PrintPaints, 1);
  EXPECT_FALSE(Panel->ControlState().Contains(csPaintCopy));
  EXPECT_FALSE(Panel->Showing());
}

// A control that takes its parent's image as its background.
class TSeeThrough : public TGraphicControl {
  VX_CLASS(TSeeThrough, TGraphicControl)

 public:
  explicit TSeeThrough(TComponent* AOwner) : TGraphicControl(AOwner) {}
};

VX_CLASS_IMPL(TSeeThrough) {}

TEST(CopyParentImage, TheParentAndTheWindowlessSiblingsBeforeTheControl) {
  std::unique_ptr<TForm> Form(new TForm(nullptr));
  Form->SetClientSize(220, 120);
  auto* Parent = Put<TTestPanel>(Form.get(), Form.get(), Rect(0, 0, 220, 120), clTeal);
  auto* Under = Put<TFiller>(Form.get(), Parent, Rect(20, 20, 80, 50), clYellow);
  auto* Hidden = Put<TFiller>(Form.get(), Parent, Rect(60, 30, 70, 40), clBlue);
  Hidden->SetVisible(false);
  auto* Control = Put<TSeeThrough>(Form.get(), Parent, Rect(40, 30, 140, 90));
  auto* Over = Put<TFiller>(Form.get(), Parent, Rect(100, 60, 130, 80), clLime);  // after the control
  Put<TTestEdit>(Form.get(), Parent, Rect(120, 40, 200, 60));                     // windowed: never
  Form->AfterConstruction();

  TBitmap B;
  B.SetSize(100, 60);
  TCanvas* C = B.Canvas();
  C->Brush()->SetColor(clFuchsia);
  C->Pen()->SetColor(clMaroon);
  CopyParentImage(Control, C);
  SaveBitmapAsPng(&B, ShotFile("core-copy-parent-image.png"));
  EXPECT_EQ(C->Pixels(0, 0), clYellow);     // the sibling under the control's top-left corner
  EXPECT_EQ(C->Pixels(39, 19), clYellow);   // its last pixel (79, 49 in the parent)
  EXPECT_EQ(C->Pixels(40, 20), clTeal);     // the parent's face beside it
  EXPECT_EQ(C->Pixels(25, 5), clYellow);    // a hidden sibling is not painted
  EXPECT_EQ(C->Pixels(70, 40), clTeal);     // nor one after the control
  EXPECT_EQ(C->Pixels(90, 20), clTeal);     // nor a windowed one
  EXPECT_GE(Under->PrintPaints, 1);
  EXPECT_EQ(Over->PrintPaints, 0);
  // The marks are gone and Dest has its own tools back.
  EXPECT_FALSE(Parent->ControlState().Contains(csPaintCopy));
  EXPECT_FALSE(Under->ControlState().Contains(csPaintCopy));
  EXPECT_EQ(C->Brush()->Color(), clFuchsia);
  EXPECT_EQ(C->Pen()->Color(), clMaroon);
  EXPECT_EQ(C->Origin(), Point(0, 0));
  C->FillRect(Rect(0, 0, 100, 60));  // unclipped again
  EXPECT_EQ(C->Pixels(99, 59), clFuchsia);

  // Nothing without a parent.
  TSeeThrough Alone(nullptr);
  CopyParentImage(&Alone, C);
  EXPECT_EQ(C->Pixels(0, 0), clFuchsia);
}

// --- Windows ----------------------------------------------------------------------------------

TEST(ActiveWindowIsOwn, OneOfOurWindowsActiveOnTheMainThreadOnly) {
  std::unique_ptr<TForm> Form(new TForm(nullptr));
  Form->SetBounds(10, 10, 200, 100);
  Form->AfterConstruction();
  Form->Show();
  Form->Handle()->activateWindow();
  ASSERT_TRUE(WaitUntil([] { return QApplication::activeWindow() != nullptr; }));
  EXPECT_TRUE(ActiveWindowIsOwn());
  bool FromThread = true;
  std::thread([&] { FromThread = ActiveWindowIsOwn(); }).join();
  EXPECT_FALSE(FromThread);
  Form.reset();
  ASSERT_TRUE(WaitUntil([] { return QApplication::activeWindow() == nullptr; }));
  EXPECT_FALSE(ActiveWindowIsOwn());
}

// Records the left presses it receives (their X).
class TPressed : public TCustomControl {
  VX_CLASS(TPressed, TCustomControl)

 public:
  TPressed(std::vector<std::string>& ALog, std::string AName) : TCustomControl(nullptr), Log(ALog), Name(std::move(AName)) {
    OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int X, int) { Log.push_back(Name + std::to_string(X)); };
  }
  std::vector<std::string>& Log;
  std::string Name;
};

VX_CLASS_IMPL(TPressed) {}

TEST(RemovePendingMessage, TakesOneWaitingMessageOfTheWindow) {
  std::vector<std::string> Log;
  TPressed A(Log, "A"), B(Log, "B");
  PostMessage(&B, WM_LBUTTONDOWN, 0, MakeLParam(1, 1));
  PostMessage(&A, WM_LBUTTONDOWN, 0, MakeLParam(2, 1));
  PostMessage(&A, WM_LBUTTONDOWN, 0, MakeLParam(3, 1));
  PostMessage(&A, WM_LBUTTONUP, 0, MakeLParam(4, 1));
  RemovePendingMessage(&A, WM_LBUTTONDOWN);  // A's first press
  RemovePendingMessage(&A, WM_RBUTTONDOWN);  // none waits: nothing
  PostMessage(&B, WM_LBUTTONDOWN, 0, MakeLParam(5, 1));
  RemovePendingMessage(nullptr, 0);          // the first message of any window: B's first press
  ASSERT_TRUE(WaitUntil([&] { return Log.size() >= 2; }));
  EXPECT_EQ(Log, (std::vector<std::string>{"A3", "B5"}));
  TMsg Left;
  EXPECT_FALSE(PeekMessage(Left, nullptr, 0, 0, false));
}

TEST(RemovePendingMessage, AQuitTakenOffIsPostedAgainSoTheApplicationStillEnds) {
  EXPECT_EXIT(
      {
        PostQuitMessage(3);
        RemovePendingMessage(nullptr, WM_QUIT);
        TMsg Quit;
        if (!PeekMessage(Quit, nullptr, WM_QUIT, WM_QUIT, false) || Quit.WParam != 3) std::exit(1);
        Application()->Run();  // returns once the quit message arrives
        std::exit(Application()->Terminated() ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SqlWaitCursor, ShowsOnTheScreenWhileAQueryWaits) {
  Screen()->SetCursor(crHourGlass);
  BeginSqlWait();
  EXPECT_EQ(Screen()->Cursor(), crSQLWait);
  BeginSqlWait();
  EndSqlWait();
  EXPECT_EQ(Screen()->Cursor(), crSQLWait);
  EndSqlWait();
  EXPECT_EQ(Screen()->Cursor(), crHourGlass);
  Screen()->SetCursor(crDefault);
}

}  // namespace
}  // namespace vx
