// How the grid paints: the empty grid's text, the alternating row colours
// that follow the visible row position, cells of every editor kind, bands,
// sort marks, footers, marked rows, and the gallery pictures of each look.
#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "GroupModelSupport.h"
#include "core/MessageTable.h"
#include "data/Field.h"
#include "datagrid/VxDBGridEditors.h"
#include "ui/ImgList.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

// Columns of every kind over the people: a band over two of them, a sort
// mark, a footer with a template, check boxes, a progress bar, a password,
// a hyperlink, a button and a shortened text.
void DressUp(TVxDBGrid* G) {
  G->Bands()->Add("Személy");
  G->Bands()->Add("Pénz");
  G->SetExOptions(G->ExOptions() + TExOptions{eoDrawBands, eoShowFooter, eoRowNumber});
  G->SetWidthOfIndicator(30);
  auto Add = [G](const char* Field, const char* Caption, int Width) {
    TVxDBColumn* C = G->Columns()->Add();
    C->SetFieldName(Field);
    C->Title()->SetCaption(Caption);
    C->SetWidth(Width);
    return C;
  };
  TVxDBColumn* Id = Add("Id", "Az.", 30);
  Id->SetBandIndex(0);
  Id->SetSortType(gtAscending);
  TVxDBColumn* Name = Add("Name", "Név", 60);
  Name->SetBandIndex(0);
  Name->SetTextEllipsis(teEnd);
  Name->SetWidth(58);
  Name->PickList()->Add("Név 1");  // a combo button in each cell with eoShowLookup
  TVxDBColumn* Amount = Add("Amount", "Összeg", 70);
  Amount->SetBandIndex(1);
  Amount->SetFooterValue(Variant(78033));
  Amount->SetFooterText("% Ft");
  TVxDBColumn* Paid = Add("Paid", "Fizetve", 46);
  Paid->SetBandIndex(1);
  Paid->SetInplaceEditor(ieCheckbox);
  TVxDBColumn* Done = Add("Done", "Kész", 60);
  Done->SetInplaceEditor(ieProgressbar);
  Done->SetColor(clNavy);
  TVxDBColumn* City = Add("City", "Jelszó", 50);
  City->SetInplaceEditor(iePassword);
  TVxDBColumn* Link = Add("City", "Hivatkozás", 60);
  Link->SetInplaceEditor(ieHyperlink);
  TVxDBColumn* Btn = Add("City", "Gomb", 50);
  Btn->SetInplaceEditor(ieButton);
}

TEST(GridPaint, GalleryOfEveryCellKindInEachLook) {
  struct {
    const char* Name;
    TVxGridStyle Style;
    bool Flat;
    TExOptions More;
  } Looks[] = {{"vxdbgrid-kinds", gsCustom, false, {}},
               {"vxdbgrid-kinds-pricelist-buttons", gsPriceList, false, {eoTitleButtons}},
               {"vxdbgrid-kinds-wheat-flat", gsWheat, true, {}},
               {"vxdbgrid-kinds-normal", TVxGridStyle::gsNormal, false, {eoShowLookup}}};
  for (auto& Look : Looks) {
    TGridFixture F(12, 560, 260);
    DressUp(F.Grid);
    F.Grid->SetExOptions(F.Grid->ExOptions() + Look.More);
    F.Grid->GridStyle()->SetStyle(Look.Style);
    F.Grid->SetFlat(Look.Flat);
    F.Data.MoveBy(2);
    auto B = F.Shot(Look.Name);
    EXPECT_GT(B->Width(), 500);
  }
}

TEST(GridPaint, GradientsAndGroupingRows) {
  TGridFixture F(12, 420, 240);
  TVxDBGrid* G = F.Grid;
  G->GridStyle()->Title()->SetDirection(fdTopToBottom);
  G->GridStyle()->Title()->SetEndColor(MakeColor(0xC08040));
  G->GridStyle()->Wallpaper()->SetDirection(fdLeftToRight);
  TVxGrouping* Rule = G->Groupings()->Add();
  Rule->SetExpression("city");
  Rule->SetColor(clSilver);
  G->OnExpression = [](TObject*, const std::string& Expr, std::string& Text, bool& Value) {
    Value = Expr == "city" && Text == "Eger";
  };
  TVxDBColumn* C = G->Columns()->Add();
  C->SetFieldName("City");
  G->Columns()->Add()->SetFieldName("Name");
  G->Columns()->Add()->SetFieldName("Amount");
  F.Shot("vxdbgrid-gradients-grouping");
}

TEST(GridPaint, HeadAndFooterRowsOfAGroupingDataSet) {
  auto M = MakeGroupModel(5, 14);
  auto Form = ShownForm(340, 300);
  TDataSource Source(nullptr);
  Source.SetDataSet(M->Grouped.get());
  auto* G = new TVxDBGrid(Form.get());
  G->SetParent(Form.get());
  G->SetBounds(0, 0, 320, 280);
  for (const char* N : {"GroupText", "ID", "V"}) G->Columns()->Add()->SetFieldName(N);
  G->GridStyle()->Grouping()->SetDirection(fdLeftToRight);
  G->GridStyle()->Grouping()->SetEndColor(MakeColor(0xE0C0A0));
  G->SetDataSource(&Source);
  ShowForm(Form.get());
  auto B = SnapshotControl(G, true);
  SaveBitmapAsPng(B.get(), ShotFile("vxdbgrid-grouping-dataset.png"));
  // Rows: a head, a data row, a footer. A head row's cells are button-faced;
  // a footer row lies on the grouping gradient, which starts white at its left.
  EXPECT_EQ(GroupRowId(M->Grouped.get()), 1001);
  // Raw column 1 is GroupText, a field the grouping dataset keeps invisible.
  TRect Head = G->CellRect(3, 1);
  EXPECT_EQ(B->Canvas()->Pixels(Head.Right - 2 + 2, Head.Bottom - 2 + 2), ColorToRGB(clBtnFace));
  TRect Foot = G->CellRect(2, 3);
  int Y = Foot.Bottom - 3 + 2;  // the picture holds the two-pixel border
  auto Red = [&](int X) { return static_cast<int>(B->Canvas()->Pixels(X, Y)) & 0xFF; };
  EXPECT_GT(Red(Foot.Left + 4), Red(G->CellRect(3, 3).Right - 2) + 0x30);
  G->SetDataSource(nullptr);
}

TEST(GridPaint, AnEmptyGridSaysSo) {
  TGridFixture F;
  F.Data.Close();
  F.Shot("vxdbgrid-nodata");
  F.Grid->SetDataSource(nullptr);
  auto Shot = F.Shot("vxdbgrid-nosource");
  EXPECT_EQ(GetMessageText(576), "<Nincs adat>");
}

TEST(GridPaint, RowColoursFollowTheVisibleRowPosition) {
  TGridFixture F(20, 300, 200);
  TVxDBGrid* G = F.Grid;
  G->SetOptions(G->Options() - TDBGridOptions{dgRowLines, dgColLines});
  G->GridStyle()->SetStyle(gsBrick);
  F.Data.MoveBy(3);
  auto Colour = [&](int Row) {
    auto B = SnapshotControl(G, false);
    TRect R = G->CellRect(3, Row);
    return B->Canvas()->Pixels(R.Right - 2, R.Bottom - 2);
  };
  EXPECT_EQ(Colour(1), MakeColor(0xCFDFDF));
  EXPECT_EQ(Colour(2), MakeColor(0xA0BFBF));
  // Scrolled by one record, the first visible row keeps the first colour.
  F.Data.MoveBy(G->VisibleRowCount());
  EXPECT_EQ(Colour(1), MakeColor(0xCFDFDF));
  EXPECT_EQ(Colour(2), MakeColor(0xA0BFBF));
  // gsNormal leaves the rows to the column's colour.
  G->GridStyle()->SetStyle(TVxGridStyle::gsNormal);
  G->Columns()->Add()->SetFieldName("Id");
  G->Columns()->Add()->SetFieldName("Name");
  G->Columns()->Add()->SetFieldName("City");
  G->Columns()->Items(2)->SetColor(clYellow);
  EXPECT_EQ(Colour(1), clYellow);
  EXPECT_EQ(Colour(2), clYellow);
}

TEST(GridPaint, AnEllipsisColumnKeepsItsOwnColour) {
  TGridFixture F(8, 300, 200);
  TVxDBGrid* G = F.Grid;
  G->SetOptions(G->Options() - TDBGridOptions{dgRowLines, dgColLines});
  G->GridStyle()->SetStyle(gsBrick);
  TVxDBColumn* A = G->Columns()->Add();
  A->SetFieldName("Name");
  A->SetColor(clAqua);
  A->SetTextEllipsis(teEnd);
  A->SetWidth(30);
  TVxDBColumn* B = G->Columns()->Add();
  B->SetFieldName("City");
  B->SetColor(clAqua);
  auto Pic = F.Shot("vxdbgrid-ellipsis");
  for (int Row = 2; Row <= 4; ++Row) {
    TRect R = G->CellRect(1, Row);
    EXPECT_EQ(Pic->Canvas()->Pixels(R.Right - 1 + 2, R.Bottom - 1 + 2), clAqua) << Row;
  }
  TRect R = G->CellRect(2, 3);
  EXPECT_EQ(Pic->Canvas()->Pixels(R.Right - 1 + 2, R.Bottom - 1 + 2), MakeColor(0xCFDFDF));
}

TEST(GridPaint, FooterTextTemplate) {
  TGridFixture F(6, 300, 160);
  TVxDBGrid* G = F.Grid;
  G->SetExOptions(G->ExOptions() + TExOptions{eoShowFooter});
  TVxDBColumn* A = G->Columns()->Add();
  A->SetFieldName("Amount");
  A->SetFooterValue(Variant(12));
  TVxDBColumn* B = G->Columns()->Add();
  B->SetFieldName("Name");
  B->SetFooterValue(Variant(12));
  B->SetFooterText("Db: % (%)");
  TVxDBColumn* C = G->Columns()->Add();
  C->SetFieldName("City");
  std::vector<std::string> Texts;
  G->OnDrawFooterCell = [&Texts](TObject*, TCanvas*, const TRect&, TField*, std::string& Text, bool&) {
    Texts.push_back(Text);
  };
  F.Shot("vxdbgrid-footer");
  ASSERT_EQ(Texts.size(), 3u);
  EXPECT_EQ(Texts[0], "12");
  EXPECT_EQ(Texts[1], "Db: 12 (12)");
  EXPECT_EQ(Texts[2], "");
  EXPECT_LT(G->ClientRect().Height(), G->Height() - G->DefaultRowHeight());
}

TEST(GridPaint, MarkedRowsShowTheirImagesAndCheckBoxes) {
  TGridFixture F(8, 300, 200);
  TVxDBGrid* G = F.Grid;
  G->SetExOptions(G->ExOptions() + TExOptions{eoCheckBoxSelect});
  G->SetOptions(G->Options() + TDBGridOptions{dgMultiSelect});
  G->SelectedRows()->SetCurrentRowSelected(true);
  F.Data.MoveBy(2);
  G->SelectedRows()->SetCurrentRowSelected(true);
  F.Data.MoveBy(1);
  F.Shot("vxdbgrid-marks");
  EXPECT_EQ(G->SelectedRows()->Count(), 2);
}

}  // namespace
}  // namespace vx
