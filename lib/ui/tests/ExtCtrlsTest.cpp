// Panels, bevels, radio groups, images, splitters and scroll boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include "testing/ui/UiTestSupport.h"
#include "ui/ExtCtrls.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

// Drags with the left button from (X, Y) by (DX, DY) in Control's client coordinates.
void Drag(TControl* Control, int X, int Y, int DX, int DY) {
  QWidget* W = Control->ClientWidget();
  QWindow* Win = W->window()->windowHandle();
  // QTest sends these events to the top-level QWindow, so the point in Control's client
  // coordinates is first mapped into that window's coordinates.
  QPoint From = W->mapTo(W->window(), QPoint(X, Y));
  QTest::mousePress(Win, Qt::LeftButton, Qt::NoModifier, From);
  // The move goes in two steps, so the control gets a move event partway through before the final
  // one at the full offset; the release comes at the end point.
  QTest::mouseMove(Win, From + QPoint(DX / 2, DY / 2));
  QTest::mouseMove(Win, From + QPoint(DX, DY));
  QTest::mouseRelease(Win, Qt::LeftButton, Qt::NoModifier, From + QPoint(DX, DY));
}

TEST(Panel, BevelsAndBorderFrameTheClientAreaInTheirColours) {
  struct {
    TBevelCut Outer, Inner;
    int BevelWidth, BorderWidth;
    TColor TopLeft, BottomRight;  // the outermost ring's colours
    // Inset is the outer bevel's width plus BorderWidth plus the inner bevel's width; in the third
    // case that is 1 + 3 + 1 = 5. With no bevels, only the border counts, and the corners show the
    // panel's face colour clSilver.
    int Inset;
  } Cases[] = {
      {bvRaised, bvNone, 1, 0, clBtnHighlight, clBtnShadow, 1},
      {bvLowered, bvNone, 2, 0, clBtnShadow, clBtnHighlight, 2},
      {bvRaised, bvLowered, 1, 3, clBtnHighlight, clBtnShadow, 5},
      {bvNone, bvNone, 1, 4, clSilver, clSilver, 4},
  };
  for (const auto& C : Cases) {
    TForm Form(nullptr);
    Form.SetClientSize(200, 100);
    auto* P = Place<TPanel>(&Form, 10, 10, 100, 60);
    P->SetBevelOuter(C.Outer);
    P->SetBevelInner(C.Inner);
    P->SetBevelWidth(C.BevelWidth);
    P->SetBorderWidth(C.BorderWidth);
    auto* Child = Place<TPanel>(P, 0, 0, 10, 10);
    Child->SetAlign(alClient);
    Child->SetBevelOuter(bvNone);
    Child->SetColor(clYellow);
    // The alClient child fills exactly what the frame leaves, so its rectangle is the 100x60 panel
    // shrunk by Inset on every side.
    EXPECT_EQ(Child->BoundsRect(), Rect(C.Inset, C.Inset, 100 - C.Inset, 60 - C.Inset));
    auto Shot = SnapshotControl(P);
    TCanvas* Canvas = Shot->Canvas();
    // (0, 0) and (99, 59) are the outermost ring's opposite corners. ColorToRGB turns system
    // colours into the RGB values the snapshot holds.
    EXPECT_EQ(Canvas->Pixels(0, 0), ColorToRGB(C.TopLeft));
    EXPECT_EQ(Canvas->Pixels(99, 59), ColorToRGB(C.BottomRight));
    // The first pixel inside the frame is already the child's yellow, which shows that the frame
    // takes no more than Inset.
    EXPECT_EQ(Canvas->Pixels(C.Inset, C.Inset), clYellow);
  }
}

TEST(Panel, CaptionIsPlacedByAlignment) {
  struct {
    TAlignment Alignment;
    // Only bounds are checked, not exact columns, so the caption font's metrics may vary within
    // them.
    int From, To;  // columns where the caption's ink lies
  } Cases[] = {{taLeftJustify, 1, 60}, {taCenter, 60, 140}, {taRightJustify, 140, 199}};
  for (const auto& C : Cases) {
    TForm Form(nullptr);
    auto* P = Place<TPanel>(&Form, 0, 0, 200, 41);
    P->SetCaption("Felső");
    P->SetAlignment(C.Alignment);
    auto Shot = SnapshotControl(P);
    int First = -1, Last = -1;
    // Scans inside the one-pixel bevel, columns 1 to 198 and rows 1 to 39, and keeps the first and
    // last column that holds black ink.
    for (int X = 1; X < 199; ++X)
      for (int Y = 1; Y < 40; ++Y)
        if (Shot->Canvas()->Pixels(X, Y) == clBlack) {
          if (First < 0) First = X;
          Last = X;
        }
    EXPECT_GE(First, C.From) << C.Alignment;
    EXPECT_LE(Last, C.To) << C.Alignment;
  }
}

TEST(Bevel, LinesAndBoxesInTheirStyle) {
  struct {
    TBevelShape Shape;
    TBevelStyle Style;
    int X1, Y1;
    TColor C1;
    int X2, Y2;
    // The bevel is 30x20, so a bottom line lies on rows 18 and 19 and a box's far corner is (29,
    // 19). Lowered puts the shadow first and the highlight second; raised swaps them.
    TColor C2;
  } Cases[] = {
      {bsTopLine, bsLowered, 5, 0, clBtnShadow, 5, 1, clBtnHighlight},
      {bsBottomLine, bsRaised, 5, 18, clBtnHighlight, 5, 19, clBtnShadow},
      {bsLeftLine, bsLowered, 0, 5, clBtnShadow, 1, 5, clBtnHighlight},
      {bsBox, bsLowered, 0, 0, clBtnShadow, 29, 19, clBtnHighlight},
      {bsFrame, bsLowered, 0, 0, clBtnShadow, 1, 1, clBtnHighlight},
  };
  for (const auto& C : Cases) {
    TForm Form(nullptr);
    Form.SetColor(clYellow);
    auto* B = Place<TBevel>(&Form, 0, 0, 30, 20);
    B->SetShape(C.Shape);
    B->SetStyle(C.Style);
    auto Shot = SnapshotControl(&Form);
    EXPECT_EQ(Shot->Canvas()->Pixels(C.X1, C.Y1), ColorToRGB(C.C1)) << C.Shape;
    EXPECT_EQ(Shot->Canvas()->Pixels(C.X2, C.Y2), ColorToRGB(C.C2)) << C.Shape;
    // The centre shows the form's yellow, so no shape fills its inside.
    EXPECT_EQ(Shot->Canvas()->Pixels(15, 10), clYellow) << C.Shape;
  }
}

TEST(RadioGroup, ItemIndexAndTheButtonsFollowEachOtherAndClicksFire) {
  TForm Form(nullptr);
  Form.SetClientSize(300, 200);
  auto* G = Place<TRadioGroup>(&Form, 10, 10, 280, 120);
  G->SetCaption("Típusa");
  int Clicks = 0;
  G->OnClick = [&](TObject*) { ++Clicks; };
  G->Items()->SetText("Naponta\nHetente\nHavonta\nÉvente\nIdőzítő\nEgyszeri\n");
  G->SetColumns(4);
  EXPECT_EQ(G->ItemIndex(), -1);
  // Four columns of two rows.
  EXPECT_EQ(G->Buttons(0)->Left(), 8);
  // Items fill each column top to bottom. Six items in four columns give two rows, so buttons 0
  // and 1 share the first column, and button 2 starts the second column level with button 0.
  EXPECT_EQ(G->Buttons(1)->Left(), 8);
  EXPECT_GT(G->Buttons(2)->Left(), G->Buttons(0)->Left());
  EXPECT_EQ(G->Buttons(2)->Top(), G->Buttons(0)->Top());
  G->SetItemIndex(2);
  EXPECT_TRUE(G->Buttons(2)->Checked());
  // Changing the index fires OnClick once; setting the same index again fires nothing.
  EXPECT_EQ(Clicks, 1);
  G->SetItemIndex(2);
  EXPECT_EQ(Clicks, 1);
  G->SetItemIndex(99);  // beyond the last: the last
  // Six items, so the last index is 5.
  EXPECT_EQ(G->ItemIndex(), 5);
  EXPECT_FALSE(G->Buttons(2)->Checked());
  Form.AfterConstruction();
  Form.Show();
  ClickAt(G->Buttons(1), 5, 5);
  EXPECT_EQ(G->ItemIndex(), 1);
  // The count includes the jump to 5 above, so the real mouse click is the third.
  EXPECT_EQ(Clicks, 3);
  // The Down arrow moves the check to the next button and fires OnClick like a click.
  PressKey(&Form, Qt::Key_Down);
  EXPECT_EQ(G->ItemIndex(), 2);
  EXPECT_EQ(Clicks, 4);
  // Fewer items: the index stays inside.
  G->Items()->SetText("Nincs tömörítés\nZip tömörítés\n");
  // Index 1 still fits two items, so it stays; the buttons follow the item count, so there is no
  // third.
  EXPECT_EQ(G->ItemIndex(), 1);
  EXPECT_EQ(G->Buttons(2), nullptr);
}

TEST(RadioGroup, AFormFileSetsTheChoiceWithoutAClick) {
  TForm Form(nullptr);
  int Clicks = 0;
  Form.LoadFromText(
      "object Form1: TForm\n"
      "  object PackMode: TRadioGroup\n"
      "    Caption = ' Tömörítési eljárás '\n"
      "    ItemIndex = 1\n"
      "    Items.Strings = (\n"
      "      'Nincs tömörítés'\n"
      "      'Zip tömörítés')\n"
      "  end\n"
      "end\n");
  auto* G = dynamic_cast<TRadioGroup*>(Form.FindComponent("PackMode"));
  ASSERT_NE(G, nullptr);
  G->OnClick = [&](TObject*) { ++Clicks; };
  EXPECT_EQ(G->ItemIndex(), 1);
  // ItemIndex comes before Items.Strings in the text, yet button 1 ends up checked, so the index
  // outlasts the items arriving later.
  EXPECT_TRUE(G->Buttons(1)->Checked());
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(G->Buttons(0)->Owner(), G);  // the buttons are the group's, not the form file's
}

TEST(Image, PictureIsPlacedByCenterStretchAndProportionalAndAutoSizeTakesItsSize) {
  TForm Form(nullptr);
  auto* I = Place<TImage>(&Form, 0, 0, 100, 50);
  I->Picture()->Bitmap()->SetSize(40, 20);
  struct {
    bool Center, Stretch, Proportional;
    // A 40x20 picture in a 100x50 control: centring gives (100 - 40) / 2 = 30 and (50 - 20) / 2 =
    // 15. Proportional scaling of a 2:1 picture in a 2:1 box fills it, just as stretching does.
    TRect Dest;
  } Cases[] = {
      {false, false, false, Rect(0, 0, 40, 20)},
      {true, false, false, Rect(30, 15, 70, 35)},
      {false, true, false, Rect(0, 0, 100, 50)},
      {true, true, true, Rect(0, 0, 100, 50)},
  };
  for (const auto& C : Cases) {
    I->SetCenter(C.Center);
    I->SetStretch(C.Stretch);
    I->SetProportional(C.Proportional);
    EXPECT_EQ(I->DestRect(), C.Dest);
  }
  I->SetBounds(0, 0, 100, 100);
  EXPECT_EQ(I->DestRect(), Rect(0, 25, 100, 75));  // proportional: 2:1 kept, centred
  I->Canvas()->Brush()->SetColor(clRed);
  // The image's Canvas draws into the picture's bitmap. With centring and stretching off, the
  // bitmap sits at (0, 0), so (5, 5) shows red.
  I->Canvas()->FillRect(Rect(0, 0, 40, 20));
  I->SetStretch(false);
  I->SetCenter(false);
  auto Shot = SnapshotControl(&Form);
  EXPECT_EQ(Shot->Canvas()->Pixels(5, 5), clRed);
  I->SetAutoSize(true);
  // AutoSize takes the picture's 40x20 size.
  EXPECT_EQ(I->Width(), 40);
  EXPECT_EQ(I->Height(), 20);
  I->Picture()->SetGraphic(nullptr);
  I->Picture()->Icon();
  // With the graphic cleared and the Icon accessor called, Canvas throws EInvalidOperation.
  EXPECT_THROW(I->Canvas(), EInvalidOperation);
}

TEST(Splitter, DraggingResizesTheControlBesideItWithinMinSize) {
  TForm Form(nullptr);
  Form.SetClientSize(600, 300);
  auto* Left = Place<TPanel>(&Form, 0, 0, 200, 300);
  Left->SetAlign(alLeft);
  auto* Bar = Place<TSplitter>(&Form, 200, 0, 3, 300);
  Bar->SetAlign(alLeft);
  auto* Box = Place<TPanel>(&Form, 203, 0, 100, 300);
  Box->SetAlign(alClient);
  int Moves = 0;
  Bar->OnMoved = [&](TObject*) { ++Moves; };
  Form.AfterConstruction();
  Form.Show();
  // The splitter acts on the left-aligned control that ends where it starts.
  ASSERT_EQ(Bar->FindControl(), Left);
  Drag(Bar, 1, 100, 50, 0);
  // Dragging 50 pixels right widens the panel from 200 to 250; the bar and the client panel
  // follow, at 250 and 253.
  EXPECT_EQ(Left->Width(), 250);
  EXPECT_EQ(Bar->Left(), 250);
  EXPECT_EQ(Box->Left(), 253);
  EXPECT_EQ(Moves, 1);
  // Not beyond what the parent leaves (its width less MinSize and the bar).
  Drag(Bar, 1, 100, 500, 0);
  // MinSize is left at its default. The left panel stops at 600 - 30 - 3 = 567, leaving the client
  // panel its minimum.
  EXPECT_EQ(Left->Width(), 600 - 30 - 3);
  // Below MinSize it snaps shut; OnCanResize may refuse.
  Drag(Bar, 1, 100, -560, 0);
  // The drag would leave 567 - 560 = 7 pixels, below MinSize, so the panel closes to 0.
  EXPECT_EQ(Left->Width(), 0);
  Bar->OnCanResize = [](TObject*, int&, bool& Accept) { Accept = false; };
  Drag(Bar, 1, 100, 100, 0);
  // With Accept cleared by OnCanResize, the drag changes nothing.
  EXPECT_EQ(Left->Width(), 0);
}

TEST(ScrollBox, BarsShowForContentBeyondTheClientAndScrollingMovesTheChildren) {
  TForm Form(nullptr);
  Form.SetClientSize(400, 300);
  auto* Box = Place<TScrollBox>(&Form, 0, 0, 200, 150);
  auto* Far = Place<TPanel>(Box, 10, 300, 50, 40);
  Form.AfterConstruction();
  Form.Show();
  EXPECT_TRUE(Box->VertScrollBar()->IsScrollBarVisible());
  EXPECT_FALSE(Box->HorzScrollBar()->IsScrollBarVisible());
  // The range reaches the farthest child's bottom edge: 300 + 40 = 340.
  EXPECT_EQ(Box->VertScrollBar()->Range(), 340);
  // The box's border takes 4 pixels in all, and the vertical bar takes 16 of the width.
  EXPECT_EQ(Box->ClientWidth(), 200 - 4 - 16);
  EXPECT_EQ(Box->ClientHeight(), 150 - 4);
  Box->VertScrollBar()->SetPosition(100);
  // Scrolling moves the children, not the box: position 100 lifts Far from 300 to 200.
  EXPECT_EQ(Far->Top(), 200);
  Box->VertScrollBar()->SetPosition(10000);  // clamped to the range's end
  // The largest position is the range less the client height, 340 - 146 = 194, so Far sits at 300
  // - 194 = 106.
  EXPECT_EQ(Box->VertScrollBar()->Position(), 340 - 146);
  EXPECT_EQ(Far->Top(), 300 - 194);
  // A wider box needs no horizontal bar; a child beyond the right edge shows it.
  auto* Wide = Place<TPanel>(Box, 300, 0, 50, 20);
  // Left 300 lies beyond the 180-pixel client width, so the horizontal bar appears and takes 16
  // pixels of the height.
  EXPECT_TRUE(Box->HorzScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(Box->ClientHeight(), 150 - 4 - 16);
  // Deleting the child recomputes the bars at once.
  delete Wide;
  EXPECT_FALSE(Box->HorzScrollBar()->IsScrollBarVisible());
  // Content that fits: no bars, the children come back.
  Far->SetTop(Far->Top() - 200);
  // Top is in scrolled coordinates: -94 plus position 194 puts the panel at content offset 100,
  // its bottom at 140, inside the 146-pixel client, so the bar goes and the position returns to 0.
  EXPECT_FALSE(Box->VertScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(Box->VertScrollBar()->Position(), 0);
}

TEST(ScrollBox, AlignedPagesScrollAndTheFocusedControlComesIntoView) {
  TForm Form(nullptr);
  Form.SetClientSize(400, 300);
  auto* Box = Place<TScrollBox>(&Form, 0, 0, 300, 200);
  Box->SetAlign(alClient);
  auto* Page = Place<TPanel>(Box, 0, 0, 300, 1074);
  Page->SetAlign(alTop);
  auto* Edit = Place<TEdit>(Page, 20, 1000, 100, 21);
  auto* First = Place<TEdit>(Page, 20, 10, 100, 21);
  First->SetTabOrder(0);
  Form.AfterConstruction();
  Form.Show();
  // The range is the aligned page's full height.
  EXPECT_EQ(Box->VertScrollBar()->Range(), 1074);
  // The alTop page is stretched to the client width, which excludes the vertical bar.
  EXPECT_EQ(Page->Width(), Box->ClientWidth());
  Edit->SetFocus();
  int Pos = Box->VertScrollBar()->Position();
  // Focusing the edit scrolls until it is fully in view: the position lies between the edit's
  // bottom less the client height and its top.
  EXPECT_GE(Pos, 1000 + Edit->Height() - Box->ClientHeight());
  EXPECT_LE(Pos, 1000);
  EXPECT_EQ(Page->Top(), -Pos);
  // The wheel scrolls by increments; aligning keeps the page at the position.
  QWidget* W = Box->ClientWidget();
  QPoint At(50, 50);
  QWheelEvent Wheel(At, W->mapToGlobal(At), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                    false);
  QApplication::sendEvent(W, &Wheel);
  // A wheel delta of +120 is one notch toward the top and lowers the position by 24.
  EXPECT_EQ(Box->VertScrollBar()->Position(), Pos - 24);
  Form.SetClientSize(400, 250);
  // Resizing the form realigns the box, and the page stays at the scrolled offset.
  EXPECT_EQ(Page->Top(), -Box->VertScrollBar()->Position());
}

TEST(ScrollBox, AFormFileReadsTheBarsAndPlacesTheChildren) {
  TForm Form(nullptr);
  Form.LoadFromText(
      "object Form1: TForm\n"
      "  ClientWidth = 300\n"
      "  ClientHeight = 200\n"
      "  object Box: TScrollBox\n"
      "    Left = 0\n"
      "    Top = 0\n"
      "    Width = 200\n"
      "    Height = 100\n"
      "    HorzScrollBar.Visible = False\n"
      "    VertScrollBar.Increment = 20\n"
      "    object Panel1: TPanel\n"
      "      Left = 250\n"
      "      Top = 150\n"
      "      Width = 40\n"
      "      Height = 40\n"
      "    end\n"
      "  end\n"
      "end\n");
  auto* Box = dynamic_cast<TScrollBox*>(Form.FindComponent("Box"));
  ASSERT_NE(Box, nullptr);
  EXPECT_FALSE(Box->HorzScrollBar()->Visible());
  EXPECT_EQ(Box->VertScrollBar()->Increment(), 20);
  // The child reaches 250 + 40 = 290, past the 200-pixel width, yet the bar read as not Visible
  // stays hidden.
  EXPECT_FALSE(Box->HorzScrollBar()->IsScrollBarVisible());
  EXPECT_TRUE(Box->VertScrollBar()->IsScrollBarVisible());
  // The range is the child's bottom, 150 + 40 = 190.
  EXPECT_EQ(Box->VertScrollBar()->Range(), 190);
}

}  // namespace
}  // namespace vx
