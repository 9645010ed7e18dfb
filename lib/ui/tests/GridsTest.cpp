// The base grid: cell geometry and hit tests, scrolling and the scroll
// bars, the current cell and the selection by keys and mouse, column sizing
// and moving, the in-place editor's life cycle, the string grid's cells,
// the painted look (pixels the classic look gives), and a gallery picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include "rtl/ClassBuilder.h"
#include "rtl/StringList.h"
#include "testing/ui/ListsTestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Grids.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

// A string grid that shows what the base grid tells it.
class TProbeGrid : public TStringGrid {
  VX_CLASS(TProbeGrid, TStringGrid)

 public:
  using TStringGrid::TStringGrid;
  using TCustomGrid::MoveColRow;
  using TCustomGrid::ShowEditor;
  using TCustomGrid::WMVScroll;
  std::vector<std::string> Log;
  bool Refuse = false;  // SelectCell answers false

 protected:
  bool SelectCell(int ACol, int ARow) override {
    Log.push_back("select " + std::to_string(ACol) + "," + std::to_string(ARow));
    return !Refuse && inherited::SelectCell(ACol, ARow);
  }
  void Click() override {
    Log.push_back("click");
    inherited::Click();
  }
  void TopLeftChanged() override {
    Log.push_back("topleft " + std::to_string(LeftCol()) + "," + std::to_string(TopRow()));
    inherited::TopLeftChanged();
  }
  void ColWidthsChanged() override {
    Log.push_back("colwidths");
    inherited::ColWidthsChanged();
  }
};

VX_CLASS_IMPL(TProbeGrid) {}

// A 10 x 10 grid of 30 x 20 cells without a border on a shown form.
struct TGridFixture {
  std::unique_ptr<TForm> Form = ShownForm(300, 200);
  TProbeGrid* Grid;
  explicit TGridFixture(int Width = 200, int Height = 120) {
    Grid = new TProbeGrid(Form.get());
    Grid->SetParent(Form.get());
    Grid->SetBorderStyle(bsNone);
    Grid->SetBounds(0, 0, Width, Height);
    Grid->SetColCount(10);
    Grid->SetRowCount(10);
    Grid->SetDefaultColWidth(30);
    Grid->SetDefaultRowHeight(20);
    for (int C = 0; C < 10; ++C)
      for (int R = 0; R < 10; ++R) Grid->SetCells(C, R, std::to_string(C) + ":" + std::to_string(R));
    ShowForm(Form.get());
    Grid->SetFocus();
    Grid->Log.clear();
  }
  TGridCoord Current() const { return {Grid->Col(), Grid->Row()}; }
  QScrollBar* Bar(Qt::Orientation O) const {
    for (auto* S : Grid->Widget()->findChildren<QScrollBar*>())
      if (S->orientation() == O && S->isVisible()) return S;
    return nullptr;
  }
};

std::string Str(const TGridCoord& C) { return std::to_string(C.X) + "," + std::to_string(C.Y); }
std::string Str(const TGridRect& R) {
  return std::to_string(R.Left) + "," + std::to_string(R.Top) + "-" + std::to_string(R.Right) + "," +
         std::to_string(R.Bottom);
}

TEST(Grid, CellsLinesAndHitTests) {
  TGridFixture F;
  TProbeGrid* G = F.Grid;
  // Both bars are needed: 10 columns of 31 do not fit 200 pixels, nor 10 rows of 21.
  EXPECT_EQ(G->ClientRect(), Rect(0, 0, 200 - 16, 120 - 16));
  EXPECT_EQ(G->CellRect(0, 0), Rect(0, 0, 30, 20));
  EXPECT_EQ(G->CellRect(1, 1), Rect(31, 21, 61, 41));
  EXPECT_EQ(G->CellRect(5, 4), Rect(155, 84, 185, 104)) << "cut by the client's edge, whole";
  EXPECT_EQ(G->CellRect(6, 1), TRect{}) << "beyond the client area";
  EXPECT_EQ(G->VisibleColCount(), 4);
  EXPECT_EQ(G->VisibleRowCount(), 4);
  struct THit {
    int X, Y;
    TGridCoord Cell;
  };
  for (const THit& H : std::vector<THit>{{0, 0, {0, 0}},
                                         {30, 20, {0, 0}},  // the grid line belongs to the cell before it
                                         {31, 21, {1, 1}},
                                         {183, 103, {5, 4}},
                                         {-1, 5, {-1, -1}},
                                         {190, 5, {-1, -1}}}) {
    EXPECT_EQ(Str(G->MouseCoord(H.X, H.Y)), Str(H.Cell)) << H.X << "," << H.Y;
  }

  // Scrolled: the fixed cells stay, the others move up and left.
  G->SetTopRow(3);
  G->SetLeftCol(2);
  EXPECT_EQ(G->CellRect(2, 3), Rect(31, 21, 61, 41));
  EXPECT_EQ(G->CellRect(1, 1), TRect{});
  EXPECT_EQ(G->CellRect(0, 3), Rect(0, 21, 30, 41));
  EXPECT_EQ(Str(G->MouseCoord(40, 30)), "2,3");
  // TopRow stops where the last row ends in the client area.
  G->SetTopRow(100);
  EXPECT_EQ(G->TopRow(), 6);
  EXPECT_EQ(G->CellRect(2, 9), Rect(31, 84, 61, 104));

  // A hidden column takes no room; without vertical lines the cells touch.
  G->SetLeftCol(1);
  G->SetTopRow(1);
  G->SetColWidths(2, -1);
  EXPECT_EQ(G->CellRect(2, 1), TRect{});
  EXPECT_EQ(G->CellRect(3, 1), Rect(62, 21, 92, 41));
  G->SetOptions(G->Options() - TGridOptions{goVertLine, goFixedVertLine});
  EXPECT_EQ(G->CellRect(3, 1), Rect(60, 21, 90, 41));
}

TEST(Grid, CountsAndErrors) {
  TGridFixture F;
  TProbeGrid* G = F.Grid;
  EXPECT_THROW(G->SetFixedCols(10), EInvalidGridOperation);
  EXPECT_THROW(G->SetCol(0), EInvalidGridOperation) << "a fixed column cannot be current";
  EXPECT_THROW(G->SetRow(10), EInvalidGridOperation);
  EXPECT_THROW(G->ColWidths(10), EInvalidGridOperation);
  EXPECT_THROW(G->Cells(10, 0), EInvalidGridOperation);
  G->SetCol(8);
  G->SetRow(8);
  // Fewer rows and columns: the current cell follows, the cells beyond go.
  G->SetColCount(4);
  G->SetRowCount(3);
  EXPECT_EQ(Str(F.Current()), "3,2");
  G->SetColCount(6);
  EXPECT_EQ(G->Cells(5, 1), "");
  EXPECT_EQ(G->Cells(3, 1), "3:1");
  // New fixed rows: the current cell starts again after them.
  G->SetFixedRows(2);
  EXPECT_EQ(G->Row(), 2);
  G->SetRow(2);
  G->SetRowCount(1);
  EXPECT_EQ(G->FixedRows(), 0) << "fewer rows than fixed ones lowers them";
}

TEST(Grid, KeysMoveTheCurrentCellAndTheSelection) {
  struct TCase {
    const char* Name;
    TGridOptions Extra;
    std::vector<std::pair<int, TMods>> Keys;
    std::string Current;
    std::string Selection;
    std::string TopLeft;
  };
  const TCase Cases[] = {
      {"arrows", {}, {{Qt::Key_Down, TMods::None}, {Qt::Key_Right, TMods::None}, {Qt::Key_Right, TMods::None}},
       "3,2", "3,2-3,2", "1,1"},
      {"up at the top stays", {}, {{Qt::Key_Up, TMods::None}}, "1,1", "1,1-1,1", "1,1"},
      {"end", {}, {{Qt::Key_End, TMods::None}}, "9,1", "9,1-9,1", "6,1"},
      {"ctrl+end", {}, {{Qt::Key_End, TMods::Ctrl}}, "9,9", "9,9-9,9", "6,6"},
      {"ctrl+home", {}, {{Qt::Key_End, TMods::Ctrl}, {Qt::Key_Home, TMods::Ctrl}}, "1,1", "1,1-1,1", "1,1"},
      {"page down moves a screen", {}, {{Qt::Key_PageDown, TMods::None}}, "1,5", "1,5-1,5", "1,5"},
      {"shift extends a range", {goRangeSelect}, {{Qt::Key_Down, TMods::Shift}, {Qt::Key_Right, TMods::Shift}},
       "2,2", "1,1-2,2", "1,1"},
      {"tab there and back, not before the first", {goTabs},
       {{Qt::Key_Tab, TMods::None}, {Qt::Key_Tab, TMods::Shift}, {Qt::Key_Tab, TMods::Shift}}, "1,1", "1,1-1,1",
       "1,1"},
      {"tab wraps to the next row", {goTabs}, std::vector<std::pair<int, TMods>>(9, {Qt::Key_Tab, TMods::None}),
       "1,2", "1,2-1,2", "1,1"},
      {"row select scrolls sideways", {goRowSelect}, {{Qt::Key_Right, TMods::None}, {Qt::Key_Down, TMods::None}},
       "1,2", "1,2-9,2", "2,1"},
  };
  for (const TCase& C : Cases) {
    TGridFixture F;
    F.Grid->SetOptions(F.Grid->Options() + C.Extra);
    for (auto [K, M] : C.Keys) Key(F.Form.get(), K, M);
    EXPECT_EQ(Str(F.Current()), C.Current) << C.Name;
    EXPECT_EQ(Str(F.Grid->Selection()), C.Selection) << C.Name;
    EXPECT_EQ(std::to_string(F.Grid->LeftCol()) + "," + std::to_string(F.Grid->TopRow()), C.TopLeft) << C.Name;
  }
}

TEST(Grid, SelectCellCanRefuseAndClickFollowsEveryMove) {
  TGridFixture F;
  TProbeGrid* G = F.Grid;
  Key(F.Form.get(), Qt::Key_Down);
  EXPECT_EQ(G->Log, (std::vector<std::string>{"select 1,2", "click"}));
  G->Log.clear();
  G->Refuse = true;
  Key(F.Form.get(), Qt::Key_Down);
  Click(G, 100, 50);
  EXPECT_EQ(Str(F.Current()), "1,2");
  EXPECT_EQ(G->Log, (std::vector<std::string>{"select 1,3", "select 3,2"}));
  // The draw grid asks its event.
  G->Refuse = false;
  G->OnSelectCell = [](TObject*, int ACol, int, bool& CanSelect) { CanSelect = ACol != 4; };
  G->Log.clear();
  G->SetCol(4);
  EXPECT_EQ(G->Col(), 1);
  G->SetCol(3);
  EXPECT_EQ(G->Col(), 3);
}

TEST(Grid, MouseSelectsDragsARangeAndScrollsByTheWheel) {
  TGridFixture F;
  TProbeGrid* G = F.Grid;
  Click(G, 70, 30);  // cell 2,1
  EXPECT_EQ(Str(F.Current()), "2,1");
  MouseDown(G, 40, 30);
  MouseMoveTo(G, 100, 70);
  MouseUp(G, 100, 70);
  EXPECT_EQ(Str(G->Selection()), "1,1-3,3");
  EXPECT_EQ(Str(F.Current()), "3,3");
  Click(G, 40, 50, 1, TMods::Shift);
  EXPECT_EQ(Str(G->Selection()), "1,1-1,2") << "shift extends from the anchor";
  // A click on a fixed cell changes nothing.
  Click(G, 10, 10);
  EXPECT_EQ(Str(F.Current()), "1,2");
  // The wheel moves the current row.
  QPoint Local(40, 40);
  QWheelEvent E(Local, G->ClientWidget()->mapToGlobal(Local), QPoint(), QPoint(0, -240), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(G->ClientWidget(), &E);
  EXPECT_EQ(G->Row(), 4);
}

TEST(Grid, ScrollBarsShowWhenNeededAndScrollTheCells) {
  TGridFixture F(400, 120);
  TProbeGrid* G = F.Grid;
  EXPECT_FALSE(G->WindowStyle() & WS_HSCROLL) << "ten columns of 31 fit 400 - 16";
  EXPECT_TRUE(G->WindowStyle() & WS_VSCROLL);
  EXPECT_EQ(F.Bar(Qt::Horizontal), nullptr);
  QScrollBar* V = F.Bar(Qt::Vertical);
  ASSERT_NE(V, nullptr);
  EXPECT_EQ(V->minimum(), 1);
  EXPECT_EQ(V->maximum(), 6) << "the last top row that fills the client area";
  // The scroll bar moves TopRow, not the current cell.
  G->Log.clear();
  TMessage PageDown{WM_VSCROLL, MakeWParam(SB_PAGEDOWN, 0), 0, 0};
  G->WMVScroll(PageDown);
  EXPECT_EQ(G->TopRow(), 5);
  EXPECT_EQ(V->value(), 5);
  EXPECT_EQ(G->Row(), 1);
  EXPECT_EQ(G->Log, (std::vector<std::string>{"topleft 1,5"}));
  TMessage Up{WM_VSCROLL, MakeWParam(SB_LINEUP, 0), 0, 0};
  G->WMVScroll(Up);
  EXPECT_EQ(G->TopRow(), 4);
  // Dragging the thumb follows it only with goThumbTracking.
  TMessage Track{WM_VSCROLL, MakeWParam(SB_THUMBTRACK, 2), 0, 0};
  G->WMVScroll(Track);
  EXPECT_EQ(G->TopRow(), 4);
  // Moving the current cell scrolls it into view.
  G->SetRow(9);
  EXPECT_EQ(G->TopRow(), 6);
  // Fewer rows: the bar goes and the client area widens.
  G->SetRowCount(3);
  EXPECT_FALSE(G->WindowStyle() & WS_VSCROLL);
  EXPECT_EQ(G->ClientWidth(), 400);
  // Without scroll bars none shows.
  G->SetRowCount(20);
  G->SetScrollBars(ssNone);
  EXPECT_FALSE(G->WindowStyle() & WS_VSCROLL);
}

TEST(Grid, ColumnSizingAndMovingByMouse) {
  TGridFixture F(400, 150);
  TProbeGrid* G = F.Grid;
  G->SetOptions(G->Options() + TGridOptions{goColSizing, goColMoving});
  G->OnColumnMoved = [&](TObject*, int From, int To) {
    G->Log.push_back("moved " + std::to_string(From) + "-" + std::to_string(To));
  };
  G->Log.clear();
  // The line after column 1 (x 61) dragged right by 15 pixels.
  EXPECT_EQ(G->GridState(), gsNormal);
  MouseDown(G, 61, 10);
  EXPECT_EQ(G->GridState(), gsColSizing);
  MouseMoveTo(G, 76, 10);
  MouseUp(G, 76, 10);
  EXPECT_EQ(G->ColWidths(1), 45);
  EXPECT_EQ(G->Log, (std::vector<std::string>{"colwidths"}));
  // A press on a title cell moves the column to where it is let go; its texts go with it.
  G->Log.clear();
  MouseDown(G, 60, 10);  // title of column 1 (now 31 .. 76)
  EXPECT_EQ(G->GridState(), gsColMoving);
  MouseMoveTo(G, 130, 10);  // over column 3
  MouseUp(G, 130, 10);
  EXPECT_EQ(G->Log, (std::vector<std::string>{"moved 1-3"}));
  EXPECT_EQ(G->Cells(3, 5), "1:5");
  EXPECT_EQ(G->Cells(1, 5), "2:5");
  EXPECT_EQ(G->ColWidths(3), 45) << "the width goes with the column";
  // Without goColSizing the line is an ordinary title press.
  G->SetOptions(G->Options() - TGridOptions{goColSizing, goColMoving});
  MouseDown(G, 61, 10);
  EXPECT_EQ(G->GridState(), gsNormal);
  MouseUp(G, 61, 10);
}

TEST(Grid, EditorOpensTakesTheTextAndCloses) {
  TGridFixture F;
  TProbeGrid* G = F.Grid;
  std::vector<std::string> Sets;
  G->OnSetEditText = [&](TObject*, int C, int R, const std::string& V) {
    Sets.push_back(std::to_string(C) + "," + std::to_string(R) + "=" + V);
  };
  // Without goEditing typing does nothing.
  TypeChar(F.Form.get(), 'x');
  EXPECT_EQ(G->InplaceEditor(), nullptr);
  G->SetOptions(G->Options() + TGridOptions{goEditing});
  // A typed character opens the editor with it in place of the text; the cell follows as typed.
  TypeChar(F.Form.get(), 'a');
  TypeChar(F.Form.get(), 'b');
  ASSERT_NE(G->InplaceEditor(), nullptr);
  EXPECT_TRUE(G->EditorMode());
  EXPECT_TRUE(G->InplaceEditor()->Visible());
  EXPECT_TRUE(G->InplaceEditor()->Focused());
  EXPECT_EQ(G->InplaceEditor()->BoundsRect(), G->CellRect(1, 1));
  EXPECT_EQ(G->Cells(1, 1), "ab");
  EXPECT_EQ(Sets, (std::vector<std::string>{"1,1=a", "1,1=ab"}));
  // Enter closes it; the grid has the focus again.
  Key(F.Form.get(), Qt::Key_Return);
  EXPECT_FALSE(G->EditorMode());
  EXPECT_FALSE(G->InplaceEditor()->Visible());
  EXPECT_TRUE(G->Focused());
  // F2 opens it on the cell's text; Esc gives the text back.
  Key(F.Form.get(), Qt::Key_F2);
  EXPECT_EQ(G->InplaceEditor()->Text(), "ab");
  TypeChar(F.Form.get(), 'z');
  EXPECT_EQ(G->Cells(1, 1), "z");
  Key(F.Form.get(), Qt::Key_Escape);
  EXPECT_EQ(G->Cells(1, 1), "ab");
  EXPECT_FALSE(G->EditorMode());
  // Down from an open editor moves on and leaves it closed; a click on the
  // current cell of the focused grid opens it.
  Key(F.Form.get(), Qt::Key_F2);
  Key(F.Form.get(), Qt::Key_Down);
  EXPECT_EQ(Str(F.Current()), "1,2");
  EXPECT_FALSE(G->EditorMode());
  TRect R = G->CellRect(1, 2);
  Click(G, R.Left + 5, R.Top + 5);
  EXPECT_TRUE(G->EditorMode());
  EXPECT_EQ(G->InplaceEditor()->Text(), "1:2");
  // With goAlwaysShowEditor it stays open from cell to cell.
  G->SetOptions(G->Options() + TGridOptions{goAlwaysShowEditor});
  Key(F.Form.get(), Qt::Key_Down);
  EXPECT_TRUE(G->InplaceEditor()->Visible());
  EXPECT_EQ(G->InplaceEditor()->Text(), "1:3");
  EXPECT_EQ(G->InplaceEditor()->BoundsRect(), G->CellRect(1, 3));
  // Text set by code reaches an editor showing the cell.
  G->SetCells(1, 3, "new");
  EXPECT_EQ(G->InplaceEditor()->Text(), "new");
}

TEST(Grid, StringGridColumnsAndRowsAsLists) {
  TGridFixture F;
  TProbeGrid* G = F.Grid;
  TStrings* Col2 = G->Cols(2);
  EXPECT_EQ(Col2->Count(), 10);
  EXPECT_EQ(Col2->Strings(3), "2:3");
  TStringList L;
  L.SetCommaText("a,b,c");
  G->SetRows(4, &L);
  EXPECT_EQ(G->Cells(0, 4), "a");
  EXPECT_EQ(G->Cells(2, 4), "c");
  EXPECT_EQ(G->Cells(3, 4), "") << "assigning fills the cells from the first, the rest empty";
  EXPECT_THROW(G->Rows(4)->Delete(0), EInvalidGridOperation);
}

TEST(Grid, FormFilesKeepTheSizesThatDiffer) {
  RegisterGridClasses();
  auto Form = std::make_unique<TForm>(nullptr);
  Form->LoadFromText(
      "object Form1: TForm\n"
      "  ClientWidth = 200\n"
      "  ClientHeight = 100\n"
      "  object Grid: TStringGrid\n"
      "    Left = 0\n"
      "    Top = 0\n"
      "    Width = 200\n"
      "    Height = 100\n"
      "    ColCount = 3\n"
      "    FixedCols = 0\n"
      "    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing, goTabs]\n"
      "    ScrollBars = ssVertical\n"
      "    ColWidths = (\n"
      "      10\n"
      "      20\n"
      "      30)\n"
      "  end\n"
      "end\n");
  auto* G = dynamic_cast<TStringGrid*>(Form->FindComponent("Grid"));
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->ColWidths(0), 10);
  EXPECT_EQ(G->ColWidths(2), 30);
  EXPECT_EQ(G->FixedCols(), 0);
  EXPECT_EQ(G->ScrollBars(), ssVertical);
  EXPECT_TRUE(G->Options().Contains(goTabs));
  EXPECT_EQ(G->Col(), 0) << "without fixed columns the first is current";
}

TEST(Grid, ClassicLookAndGallery) {
  TGridFixture F(230, 110);
  TProbeGrid* G = F.Grid;
  G->SetBorderStyle(bsSingle);
  G->SetOptions(G->Options() + TGridOptions{goRangeSelect});
  G->SetCells(1, 0, "Név");
  G->SetCells(2, 0, "Összeg");
  G->SetSelection({1, 1, 2, 2});
  // The grid without the focus: its current cell is highlighted too.
  auto* Other = new TTestEdit(F.Form.get());
  Other->SetParent(F.Form.get());
  Other->SetBounds(250, 0, 40, 20);
  Other->SetFocus();
  auto Shot = SnapshotControl(G);
  SaveBitmapAsPng(Shot.get(), ShotFile("grid-string.png"));
  TRect Fixed = G->CellRect(1, 0), Data = G->CellRect(2, 1), Cur = G->CellRect(1, 1);
  int O = G->ClientAreaInWindow().Left;
  auto Px = [&](int X, int Y) { return Shot->Canvas()->Pixels(X + O, Y + O); };
  EXPECT_EQ(Shot->Canvas()->Pixels(0, 0), ColorToRGB(clBtnShadow)) << "the sunken edge";
  EXPECT_EQ(Px(Fixed.Left, Fixed.Top), ColorToRGB(clBtnHighlight)) << "a fixed cell's raised edge";
  EXPECT_EQ(Px(Fixed.Right - 1, Fixed.Bottom - 1), ColorToRGB(clBtnShadow));
  EXPECT_EQ(Px(Fixed.Left + 20, Fixed.Top + 15), ColorToRGB(clBtnFace));
  EXPECT_EQ(Px(Fixed.Right, Fixed.Top + 5), ColorToRGB(clBlack)) << "lines between fixed cells";
  EXPECT_EQ(Px(Data.Right, Data.Top + 5), ColorToRGB(clSilver)) << "lines between the others";
  EXPECT_EQ(Px(Data.Left + 20, Data.Top + 15), ColorToRGB(clHighlight)) << "selected";
  EXPECT_EQ(Px(Cur.Left + 20, Cur.Top + 15), ColorToRGB(clHighlight)) << "current, unfocused";
  // Focused: the current cell is plain with a focus rectangle.
  G->SetFocus();
  Shot = SnapshotControl(G);
  EXPECT_EQ(Px(Cur.Left + 20, Cur.Top + 15), ColorToRGB(clWindow));
  EXPECT_EQ(Px(Data.Left + 20, Data.Top + 15), ColorToRGB(clHighlight));

  // A draw grid painted by its owner, with row select.
  auto* D = new TDrawGrid(F.Form.get());
  D->SetParent(F.Form.get());
  D->SetBounds(0, 120, 230, 80);
  D->SetOptions(D->Options() + TGridOptions{goRowSelect});
  D->SetDefaultRowHeight(18);
  D->OnDrawCell = [D](TObject*, int C, int R, TRect Rect, TGridDrawState State) {
    TCanvas* Cv = D->Canvas();
    if (!State.Contains(gdFixed) && C == 2) {
      Cv->Brush()->SetColor(R % 2 ? clLime : clYellow);
      TRect Box = Rect;
      InflateRect(Box, -3, -3);
      Cv->Rectangle(Box);
    } else {
      Cv->Brush()->SetStyle(bsClear);
      Cv->TextOut(Rect.Left + 2, Rect.Top + 2, State.Contains(gdFixed) ? "#" + std::to_string(C + R) : "x");
    }
  };
  D->SetRow(2);
  auto DShot = SnapshotControl(D);
  SaveBitmapAsPng(DShot.get(), ShotFile("grid-draw.png"));
  TRect Sel = D->CellRect(1, 2);
  EXPECT_EQ(DShot->Canvas()->Pixels(Sel.Left + 2 + 20, Sel.Top + 2 + 12), ColorToRGB(clHighlight))
      << "the whole row selected";
}

}  // namespace
}  // namespace vx
