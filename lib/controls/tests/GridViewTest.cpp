// The cell grid on the screen and on paper: fitting, cell rectangles, the
// pixels of grid lines, borders and character boxes, the selection's
// highlight, and the mouse (selecting, sizing, the built-in menu).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "ControlsTestSupport.h"
#include "GridTestSupport.h"
#include "controls/VxColors.h"
#include "controls/VxDesignEvents.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

// A grid without frames and fixed cells, white, with red grid lines.
TVxGridEdit* PlainGrid(TWinControl* Parent, const std::vector<int>& Cols, const std::vector<int>& Rows,
                       TVxGridEditOptions Options) {
  TVxGridEdit* G = NewGrid(Parent, Cols, Rows);
  G->SetBevelOuter(bvNone);
  G->SetFixedCols(0);
  G->SetFixedRows(0);
  G->SetColor(clWhite);
  G->SetGridLineColor(clRed);
  G->SetOptions(Options);
  G->HandleNeeded();
  G->SetBounds(0, 0, 1, 1);  // fits it
  return G;
}

TColor ScreenPixel(TControl* Control, int X, int Y) {
  QImage Img = Control->Widget()->grab().toImage();
  QRgb P = Img.pixel(X, Y);
  return RGB(qRed(P), qGreen(P), qBlue(P));
}

TEST(GridView, FitsItselfOrItsColumnsAndRows) {
  auto Form = NewTestForm(306, 200);
  Form->HandleNeeded();
  // Unaligned: the size follows the columns and rows.
  struct {
    std::vector<int> Cols;
    TVxGridEditOptions Options;
    int Width;
  } Widths[] = {
      {{20, 20, 20}, {geVertLine}, 63},
      {{5}, {}, 10},  // never below 10
      {{20, 20, 20}, {geVertLine, geHorzLine}, 63},
  };
  for (auto& W : Widths) {
    TVxGridEdit* G = PlainGrid(Form.get(), W.Cols, {20, 20}, W.Options);
    EXPECT_EQ(G->Width(), W.Width);
    EXPECT_EQ(G->Height(), W.Options.Contains(geHorzLine) ? 42 : 40);
    delete G;
  }
  // With a frame of 1 + 20 + 1 the frame counts twice.
  TVxGridEdit* Framed = NewGrid(Form.get(), {40, 360, 180}, {22, 20, 20, 20});
  Framed->SetBorderWidth(20);
  Framed->SetBevelInner(bvRaised);
  Framed->SetBevelOuter(bvNone);
  Framed->HandleNeeded();
  Framed->SetBounds(16, 150, 600, 110);
  EXPECT_EQ(Framed->BoundsRect(), Rect(16, 150, 16 + 625, 150 + 128));
  delete Framed;

  // Aligned to the client: the columns share the inner width (304 less 3
  // lines) in proportion, the last taking what is left; the rows likewise.
  TVxGridEdit* G = NewGrid(Form.get(), {20, 20, 60}, {10, 30});
  G->SetOptions({geVertLine});
  G->HandleNeeded();
  G->SetAlign(alClient);
  EXPECT_EQ(G->InnerRect().Width(), 304);
  std::vector<int> Sizes;
  for (int C = 0; C < 3; ++C) Sizes.push_back(G->Cols()->Items(C)->Size());
  EXPECT_EQ(Sizes, (std::vector<int>{60, 60, 181}));
  EXPECT_EQ(G->Rows()->Items(0)->Size() + G->Rows()->Items(1)->Size(), 198);
  EXPECT_EQ(G->Rows()->Items(0)->Size(), 50);
}

TEST(GridView, CellRectanglesAndTheirPixelsWithVerticalLinesOnly) {
  auto Form = NewTestForm(200, 100);
  TVxGridEdit* G = PlainGrid(Form.get(), {20, 20}, {10, 10}, {geVertLine});
  // Columns leave a one-pixel gap; rows touch; full rectangles reach over the lines.
  EXPECT_EQ(G->ColumnRect(1), Rect(21, 0, 41, 20));
  EXPECT_EQ(G->RowRect(1), Rect(0, 10, 42, 20));
  EXPECT_EQ(G->CellFullRect(0, 0), Rect(0, 0, 21, 10));
  EXPECT_EQ(G->CellFullRect(1, 1), Rect(20, 10, 41, 20));
  // Inner rectangles: inset by the border on every edge, less the line
  // width on the grid's outer left and right edges.
  EXPECT_EQ(G->CellInnerRect(0, 0), Rect(0, 1, 20, 9));
  EXPECT_EQ(G->CellInnerRect(1, 1), Rect(21, 11, 41, 19));
  G->Cell(1, 1)->SetEdgeBorders({ebLeft});
  G->Cell(1, 1)->SetBorderWidth(3);
  EXPECT_EQ(G->CellInnerRect(1, 1), Rect(23, 10, 41, 20));
  G->Cell(1, 1)->SetEdgeBorders({ebLeft, ebTop, ebRight, ebBottom});
  G->Cell(1, 1)->SetBorderWidth(-1);

  int Col, Row;
  EXPECT_TRUE(G->CellAt(25, 15, Col, Row));
  EXPECT_EQ(Col, 1);
  EXPECT_EQ(Row, 1);
  EXPECT_FALSE(G->CellAt(20, 5, Col, Row));  // the line between the columns
  EXPECT_EQ(Col, -1);

  auto Shot = SnapshotControl(G);
  SaveBitmapAsPng(Shot.get(), ShotFile("grid-vertical-lines.png"));
  TCanvas* P = Shot->Canvas();
  struct {
    int X, Y;
    TColor Color;
  } Pixels[] = {
      {20, 5, clRed},    // the gap between the columns
      {10, 0, clRed},    // each cell's own top border ...
      {10, 9, clRed},    // ... and bottom border
      {10, 10, clRed},   // the next row's top border, right below
      {10, 5, clWhite},  // the inside
      {0, 5, clWhite},   // no border at the grid's outer left edge
      {40, 5, clWhite},  // nor at its outer right edge
      {21, 5, clWhite},
  };
  for (auto& X : Pixels) EXPECT_EQ(P->Pixels(X.X, X.Y), X.Color) << X.X << "," << X.Y;
}

TEST(GridView, CharacterBoxesWithAFixedCharacterInTheMiddle) {
  auto Form = NewTestForm(300, 100);
  TVxGridEdit* G = PlainGrid(Form.get(), {100}, {30}, {geVertLine, geHorzLine});
  TVxGridEditCell* Cell = G->Cell(0, 0);
  Cell->SetEditStyle(csEdit);
  Cell->SetCelling(true);
  Cell->SetCellMask("!!/!!");
  Cell->SetCellWidth(12);
  Cell->SetColor(clYellow);
  Cell->SetParentColor(false);
  Cell->SetEditValue("1234");
  TRect In = G->CellInnerRect(0, 0);
  // The band of 5 x 12 + 1 pixels right-aligned in the inner rectangle less 2.
  int Left = In.Right - 2 - 61, Top = In.Bottom - 2 - 1;  // a pixel row of the boxes' bottom edge
  auto Shot = SnapshotControl(G);
  SaveBitmapAsPng(Shot.get(), ShotFile("grid-boxes.png"));
  TCanvas* P = Shot->Canvas();
  // Box edges (in the grid line colour) at every 11 pixels except around the slash.
  for (int X : {0, 11, 22, 33, 44, 55}) EXPECT_EQ(P->Pixels(Left + X, Top - 5), clRed) << X;
  for (int X : {5, 16, 38, 49}) EXPECT_EQ(P->Pixels(Left + X, Top), clRed) << X;
  EXPECT_EQ(P->Pixels(Left + 27, Top), clYellow);  // no box under the slash
  EXPECT_EQ(P->Pixels(Left - 2, Top - 5), clYellow);
  EXPECT_EQ(P->Pixels(Left + 2, Top - 2), clWhite);  // inside a value box
}

TEST(GridView, SelectionIsBlueOnTheScreenAndNotInPrint) {
  auto Form = NewTestForm(200, 100);
  Form->SetBorderStyle(bsNone);
  TVxGridEdit* G = PlainGrid(Form.get(), {30, 30}, {20, 20}, {geVertLine, geHorzLine});
  G->Cell(1, 1)->SetText("x");
  G->SelectCell(1, 1);
  G->CommitSelection(gsCells);
  Form->Show();
  TRect In = G->CellInnerRect(1, 1);
  EXPECT_EQ(ScreenPixel(G, In.Right - 2, In.Top + 2), clBlue);
  auto Shot = SnapshotControl(G);
  EXPECT_EQ(Shot->Canvas()->Pixels(In.Right - 2, In.Top + 2), clWhite);
  // The designer's run-time design mode shows no selection at all.
  DesignMode = 1;
  G->Repaint();
  EXPECT_EQ(ScreenPixel(G, In.Right - 2, In.Top + 2), clWhite);
  DesignMode = 0;
}

// A gallery of the cell styles, in grid-gallery.png: where each cell puts
// its text and its edit box.
TEST(GridView, Gallery) {
  auto Form = NewTestForm(520, 200);
  TVxGridEdit* G = NewGrid(Form.get(), {40, 200, 120, 120}, {24, 26, 26, 40});
  G->SetBorderWidth(8);
  G->SetBevelInner(bvLowered);
  G->SetRound(true);
  G->SetEditColor(clWhite);
  const char* Titles[] = {"Sor", "Megnevezés & jel", "Összeg", "Dátum"};
  for (int C = 0; C < 4; ++C) G->Cell(C, 0)->SetText(Titles[C]);
  for (int R = 1; R < 4; ++R) G->Rows()->Items(R)->SetIdent(std::to_string(R));
  G->Cols()->Items(0)->SetEditStyle(csRowIdent);
  G->Cell(1, 1)->SetText("Bevétel, hosszabb szöveg két sorban tördelve");
  G->Cell(2, 1)->SetEditStyle(csEdit);
  G->Cell(2, 1)->SetEditValue(1234567);
  G->Cell(3, 1)->SetEditStyle(csEdit);
  G->Cell(3, 1)->SetCelling(true);
  G->Cell(3, 1)->SetCellMask("!!!!.!!.!!");
  G->Cell(3, 1)->SetCellWidth(11);
  G->Cell(3, 1)->SetEditValue("20240105");
  G->Cell(1, 2)->SetEditStyle(csTextEdit);
  G->Cell(1, 2)->SetText("Szöveg és érték");
  G->Cell(1, 2)->SetEditValue("igen");
  G->Cell(2, 2)->SetEditStyle(csEdit);
  G->Cell(2, 2)->SetEditValue(true);
  G->Cell(2, 2)->SetEditAlignMent(taCenter);
  G->Cell(3, 3)->SetText("jobbra lent");
  G->Cell(3, 3)->SetAlignMent(taRightJustify);
  G->Cell(3, 3)->SetLayout(tlBottom);
  G->HandleNeeded();
  G->SetBounds(10, 10, 0, 0);  // fits it
  G->SelectCell(1, 3);
  G->CommitSelection(gsCells);
  auto Shot = SnapshotControl(Form.get());
  SaveBitmapAsPng(Shot.get(), ShotFile("grid-gallery.png"));
  // The part of a cell's inner rectangle given in its quarters (0 to 4 across, 0 to 2 down).
  auto Part = [&](int ACol, int ARow, int Left, int Right, int Top = 0, int Bottom = 2) {
    const TRect R = G->CellInnerRect(ACol, ARow);
    const int W = R.Width(), H = R.Height();
    return InForm(G, Form.get(),
                  Rect(R.Left + W * Left / 4, R.Top + H * Top / 2, R.Left + W * Right / 4, R.Top + H * Bottom / 2));
  };
  auto Ink = [&](const TRect& R) { return CountPixels(Shot.get(), R, clBlack); };
  // The amount's edit box fills its cell in the edit colour, the number at the right.
  EXPECT_EQ(CountPixels(Shot.get(), Part(2, 1, 0, 4), clSilver), 0);
  EXPECT_EQ(Ink(Part(2, 1, 0, 2)), 0);
  EXPECT_GT(Ink(Part(2, 1, 3, 4)), 20);
  // The centred value leaves both edges blank.
  EXPECT_EQ(Ink(Part(2, 2, 0, 1)) + Ink(Part(2, 2, 3, 4)), 0);
  EXPECT_GT(Ink(Part(2, 2, 1, 3)), 20);
  // The text-and-value cell: its text on the grid's colour at the left, the
  // value's white box at the right.
  EXPECT_GT(Ink(Part(1, 2, 0, 2)), 20);
  EXPECT_EQ(CountPixels(Shot.get(), Part(1, 2, 0, 2), clWhite), 0);
  EXPECT_GT(CountPixels(Shot.get(), Part(1, 2, 3, 4), clWhite), 100);
  // The long text breaks into two lines; the bottom-right text sits in its corner.
  EXPECT_GT(Ink(Part(1, 1, 0, 4, 0, 1)), 20);
  EXPECT_GT(Ink(Part(1, 1, 0, 4, 1, 2)), 20);
  EXPECT_EQ(Ink(Part(3, 3, 0, 4, 0, 1)) + Ink(Part(3, 3, 0, 1, 1, 2)), 0);
  EXPECT_GT(Ink(Part(3, 3, 2, 4, 1, 2)), 20);
}

TEST(GridView, MouseSelectsCellsRowsAndColumns) {
  auto Form = NewTestForm(300, 200);
  Form->SetBorderStyle(bsNone);
  TVxGridEdit* G = PlainGrid(Form.get(), {40, 40, 40}, {20, 20, 20}, {geVertLine, geHorzLine, geRowSelected});
  G->SetFixedCols(1);
  Form->Show();
  QWindow* Win = Form->Widget()->windowHandle();

  // A click on a cell selects it and commits it on release.
  QTest::mouseClick(Win, Qt::LeftButton, Qt::NoModifier, QPoint(50, 30));
  ASSERT_EQ(G->Selects().size(), 1u);
  EXPECT_EQ(G->Selects()[0].Kind, gsCells);
  EXPECT_EQ(G->Selects()[0].Rect, Rect(1, 1, 1, 1));
  // Shift held while dragging grows the pending block; release commits it.
  QTest::mousePress(Win, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
  QTest::mouseEvent(QTest::MouseMove, Win, Qt::NoButton, Qt::ShiftModifier, QPoint(100, 50));
  EXPECT_EQ(G->PendingSelection(), Rect(1, 0, 2, 2));
  QTest::mouseRelease(Win, Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 50));
  ASSERT_EQ(G->Selects().size(), 1u);  // the press without Shift cleared the first
  EXPECT_EQ(G->Selects()[0].Rect, Rect(1, 0, 2, 2));
  // The row-select band at the left edge: the cursor changes, a click takes the row.
  QTest::mouseMove(Win, QPoint(1, 50));
  EXPECT_EQ(G->Cursor(), crRowSelect);
  QTest::mouseClick(Win, Qt::LeftButton, Qt::ControlModifier, QPoint(1, 50));
  ASSERT_EQ(G->Selects().size(), 2u);  // Ctrl kept the block
  EXPECT_EQ(G->Selects()[1].Kind, gsRows);
  EXPECT_EQ(G->Selects()[1].Rect, Rect(0, 2, 2, 2));
  QTest::mouseMove(Win, QPoint(60, 50));
  EXPECT_EQ(G->Cursor(), crDefault);
}

TEST(GridView, DraggingAColumnBorderKeepsTheTotal) {
  auto Form = NewTestForm(300, 200);
  Form->SetBorderStyle(bsNone);
  TVxGridEdit* G = PlainGrid(Form.get(), {40, 20, 30}, {20, 20}, {geVertLine, geHorzLine, geColSizing});
  G->SetFixedRows(1);
  int Width = G->Width();
  Form->Show();
  QWindow* Win = Form->Widget()->windowHandle();
  QTest::mouseMove(Win, QPoint(40, 10));
  EXPECT_EQ(G->Cursor(), crHSplit);
  QTest::mousePress(Win, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
  QTest::mouseMove(Win, QPoint(70, 10));
  QTest::mouseRelease(Win, Qt::LeftButton, Qt::NoModifier, QPoint(70, 10));
  EXPECT_EQ(G->Cols()->Items(0)->Size(), 58);
  EXPECT_EQ(G->Cols()->Items(1)->Size(), 2);
  EXPECT_EQ(G->Width(), Width);
  // Below the fixed row the border is no handle.
  QTest::mouseMove(Win, QPoint(58, 30));
  EXPECT_NE(G->Cursor(), crHSplit);
}

TEST(GridView, RightButtonOffersTheBuiltInMenuOrTheUsersOwn) {
  auto Form = NewTestForm(300, 200);
  Form->SetBorderStyle(bsNone);
  TVxGridEdit* G = PlainGrid(Form.get(), {40, 40}, {20, 20}, {geVertLine, geHorzLine});
  auto* Own = new TPopupMenu(Form.get());
  G->SetPopupMenu(Own);
  std::vector<std::string> Log;
  Own->OnPopup = [&](TObject*) { Log.push_back("own"); };
  G->BuiltInMenu()->OnPopup = [&](TObject*) { Log.push_back("built-in"); };
  Form->Show();
  QWindow* Win = Form->Widget()->windowHandle();

  QTest::mouseClick(Win, Qt::RightButton, Qt::NoModifier, QPoint(50, 30));
  EXPECT_EQ(Log, (std::vector<std::string>{"own"}));
  EXPECT_TRUE(G->Selects().empty());

  G->SetDefaultPopup(true);
  WhenPopupShows([](QWidget* Popup) { Popup->close(); });
  QTest::mouseClick(Win, Qt::RightButton, Qt::NoModifier, QPoint(50, 30));
  EXPECT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
  EXPECT_EQ(Log, (std::vector<std::string>{"own", "built-in"}));
  ASSERT_EQ(G->Selects().size(), 1u);
  EXPECT_EQ(G->Selects()[0].Rect, Rect(1, 1, 1, 1));
  EXPECT_EQ(G->PopupMenu(), Own);
  // The user's menu is still the grid's after the built-in one was shown,
  // and the built-in menu's commands act on the cell chosen with it.
  WhenPopupShows([](QWidget* Popup) {
    auto* Menu = qobject_cast<QMenu*>(Popup);
    for (QAction* A : Menu->actions())
      if (A->text() == QStringLiteral("Sor Beszúrás"))
        return QTest::mouseClick(Menu, Qt::LeftButton, Qt::NoModifier, Menu->actionGeometry(A).center());
    ADD_FAILURE() << "no command to insert a row";
    Popup->close();
  });
  QTest::mouseClick(Win, Qt::RightButton, Qt::NoModifier, QPoint(10, 30));
  EXPECT_TRUE(WaitUntil([&] { return G->RowCount() == 3; }));
  EXPECT_EQ(G->Selects()[0].Rect, Rect(0, 1, 0, 1));
  G->SetDefaultPopup(false);
  QTest::mouseClick(Win, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(Log.back(), "own");
}

}  // namespace
}  // namespace vx
