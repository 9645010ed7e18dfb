// The painting arithmetic, read from a recording canvas: the popup mark, the
// title and cell text rectangles with their flags, the sort mark box, the
// filter strip, the check box's place, the footer cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "GridTestSupport.h"
#include "data/Field.h"
#include "datagrid/VxDBGridUtils.h"
#include "ui/CanvasRecording.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

// The grid painted with its canvas recorded.
std::vector<std::string> Painted(TVxDBGrid* G) {
  // The recorder is attached only for this snapshot and detached before Rec, a local, goes out of
  // scope. Each entry is the call text plus its brush, for example "... clInfoBk bsSolid".
  TCanvasRecording Rec;
  G->Canvas()->SetRecorder(&Rec);
  auto B = SnapshotControl(G, false);
  G->Canvas()->SetRecorder(nullptr);
  std::vector<std::string> Calls;
  for (const TCanvasCall& C : Rec.Calls()) Calls.push_back(C.Text() + " " + C.Brush);
  return Calls;
}

bool Has(const std::vector<std::string>& Calls, const std::string& Text) {
  // Only a match at the start of an entry counts, so an expectation can leave out the brush
  // suffix.
  return std::any_of(Calls.begin(), Calls.end(), [&](const std::string& C) { return C.find(Text) == 0; });
}

template <typename... A>
std::string Cat(const A&... Parts) {
  std::ostringstream S;
  (S << ... << Parts);
  return S.str();
}

std::string Rect(const TRect& R) { return Cat("(", R.Left, ", ", R.Top, ", ", R.Right, ", ", R.Bottom, ")"); }

TEST(GridPaintRecord, PopupMarkAndTextRectangles) {
  TGridFixture F(3, 300, 120);
  TVxDBGrid* G = F.Grid;
  auto Calls = Painted(G);
  TRect Corner = G->CellRect(0, 0);
  // The popup mark is a 7-pixel triangle centred in the corner cell. For a 20×18 cell, OX = 6 and
  // OY = 5, giving the points (L+6, T+5), (L+13, T+5) and (L+9, B−5).
  int OX = (Corner.Width() - 7) / 2, OY = (Corner.Height() - 7) / 2;
  EXPECT_TRUE(Has(Calls, Cat("Polygon([(", Corner.Left + OX, ", ", Corner.Top + OY, "), (", Corner.Left + OX + 7,
                             ", ", Corner.Top + OY, "), (", Corner.Left + OX + 3, ", ", Corner.Bottom - OY, ")])")));
  // Titles: 2 pixels in from every side, left-aligned, wrapped (the default option).
  TRect T = G->CellRect(1, 0);
  TRect TextR{T.Left + 2, T.Top + 2, T.Right - 2, T.Bottom - 2};
  // The flag values are compared verbatim; the title's flags change when eoTitleWordWrap is taken
  // off below.
  EXPECT_TRUE(Has(Calls, "DrawText(\"Id\", " + Rect(TextR) + ", $854)"));
  // A number right-aligned, a text left-aligned, each in the cell's brush.
  TRect C = G->CellRect(1, 2);
  // Raw column 1 is Id and column 2 is Name. Grid row 2 is the second record, so the cells show
  // "2" and "Név 2".
  EXPECT_TRUE(Has(Calls, "DrawText(\"2\", " + Rect(TRect{C.Left + 2, C.Top + 2, C.Right - 2, C.Bottom - 2}) + ", $846)"));
  TRect N = G->CellRect(2, 2);
  EXPECT_TRUE(Has(Calls, "DrawText(\"Név 2\", " + Rect(TRect{N.Left + 2, N.Top + 2, N.Right - 2, N.Bottom - 2}) +
                             ", $844)"));
  G->SetExOptions(G->ExOptions() - TExOptions{eoTitleWordWrap});
  Calls = Painted(G);
  EXPECT_TRUE(Has(Calls, "DrawText(\"Id\", " + Rect(TextR) + ", $844)"));
}

TEST(GridPaintRecord, SortMarkBoxAndFilterStrip) {
  TGridFixture F(3, 300, 140);
  TVxDBGrid* G = F.Grid;
  TVxDBColumn* C = G->Columns()->Add();
  C->SetFieldName("Name");
  C->SetWidth(90);
  C->SetFilterValue("Név");
  G->SetExOptions(G->ExOptions() + TExOptions{eoShowFilterBar});
  C->SetSortType(gtAscending);
  auto Calls = Painted(G);
  TRect R = G->CellRect(1, 0);
  int Mark = G->SortMarkWidth();
  // The box is centred in the title height left after the 21-pixel filter strip. With a height of
  // 61 and a mark of 10, H = (61 − 10 − 21) / 2 = 15. The box ends 4 pixels from the right edge.
  int H = (R.Height() - Mark - 21) / 2;
  TRect Box{R.Right - Mark - 4, R.Top + H, R.Right - 4, R.Top + H + Mark};
  EXPECT_TRUE(Has(Calls, "FillRect(" + Rect(Box) + ")")) << Rect(Box);
  // The strip is the bottom 21 pixels of the title cell. Its text starts 1 pixel in from the
  // strip's top-left corner.
  TRect Strip{R.Left, R.Bottom - 21, R.Right, R.Bottom};
  EXPECT_TRUE(Has(Calls, "FillRect(" + Rect(Strip) + ") clInfoBk bsSolid"));
  EXPECT_TRUE(Has(Calls, Cat("TextRect(", Rect(Strip), ", ", Strip.Left + 1, ", ", Strip.Top + 1, ", \"Név\")")));
  F.Shot("vxdbgrid-filterbar");
}

TEST(GridPaintRecord, CheckBoxPlaces) {
  TGridFixture F(3, 300, 120);
  TVxDBGrid* G = F.Grid;
  struct {
    int Alignment;
    int X;
  } Cases[] = {{0, 10}, {1, 60 - CheckBoxWidth}, {2, 10 + (50 - CheckBoxWidth) / 2}};
  for (auto& Case : Cases) {
    TBitmap B;
    B.SetWidth(80);
    B.SetHeight(40);
    TCanvasRecording Rec;
    // The grid draws on its own canvas: point it at the bitmap for the call.
    G->Canvas()->SetRecorder(&Rec);
    TRect Cell{10, 5, 60, 25};
    G->DrawCheckBox(Cell, 1, Case.Alignment);
    G->Canvas()->SetRecorder(nullptr);
    // The first recorded call is kept only for the failure message.
    std::string First = Rec.Calls().empty() ? std::string() : Rec.Calls().front().Text();
    // The box is centred vertically. For the 20-pixel cell, Y = 5 + (20 − CheckBoxHeight) / 2.
    int Y = Cell.Top + (Cell.Height() - CheckBoxHeight) / 2;
    EXPECT_NE(Rec.Text().find(Cat("(", Case.X, ", ", Y)), std::string::npos)
        << Case.Alignment << ": " << First;
  }
}

TEST(GridPaintRecord, FooterCellText) {
  TGridFixture F(3, 300, 140);
  TVxDBGrid* G = F.Grid;
  G->SetExOptions(G->ExOptions() + TExOptions{eoShowFooter});
  TVxDBColumn* C = G->Columns()->Add();
  C->SetFieldName("Amount");
  C->SetWidth(80);
  C->SetFooterValue(Variant(12));
  C->SetFooterText("% db");
  auto Calls = Painted(G);
  TRect Footer = G->GetFooterRect();
  TRect Cell = G->CellRect(1, 0);
  // The text sits 1 pixel in from the column's left edge and 3 pixels below the footer's top. It
  // spans the width of 80 less 4 and ends 4 pixels above the footer's bottom. The "%" in the
  // template is replaced by 12.
  TRect Text{Cell.Left + 1, Footer.Top + 3, Cell.Left + 1 + 80 - 4, Footer.Bottom - 4};
  EXPECT_TRUE(Has(Calls, "DrawText(\"12 db\", " + Rect(Text) + ", $846)")) << Rect(Text);
  // The footer starts right below the client area and is 3 pixels taller than a default row.
  EXPECT_EQ(Footer.Top, G->ClientRect().Bottom);
  EXPECT_EQ(Footer.Height(), G->DefaultRowHeight() + 3);
}

}  // namespace
}  // namespace vx
