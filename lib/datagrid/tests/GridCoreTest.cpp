// The grid's own properties: the colour style and its schemes, the options
// it keeps itself, stored flags, the function pages' parameters, the grid
// position, and the sizes: title height, row heights, the indicator, fixed
// columns and fitted widths.
#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "data/Field.h"
#include "datagrid/VxDBGridEditors.h"
#include "datagrid/VxDBGridUtils.h"
#include "rtl/TypInfo.h"

namespace vx {
namespace {

using namespace vx::test;

TEST(GridCore, NewGridStyleIsCustomInTheGridsColour) {
  TGridFixture F;
  TVxDBGridStyle* S = F.Grid->GridStyle();
  // A new style is custom, with both row colours equal to the grid's colour, the filter colour
  // clInfoBk and all five gradients off.
  EXPECT_EQ(S->Style(), gsCustom);
  EXPECT_EQ(S->OddColor(), F.Grid->Color());
  EXPECT_EQ(S->EvenColor(), F.Grid->Color());
  EXPECT_EQ(S->FilterColor(), clInfoBk);
  for (int I = 0; I < 5; ++I) EXPECT_EQ(S->Gradient(I)->Direction(), fdNone);
  S->SetStyle(gsBrick);
  // Going back to custom after a scheme keeps the scheme's colours: brick's odd colour is still in
  // place.
  S->SetStyle(gsCustom);
  EXPECT_EQ(S->OddColor(), MakeColor(0xCFDFDF));  // custom changes no colour
  S->SetOddColor(clRed);
  EXPECT_EQ(S->Style(), gsCustom);
  S->SetStyle(gsWheat);
  // Setting a single colour after choosing a scheme (wheat here) turns the style back to custom.
  S->SetEvenColor(clAqua);
  EXPECT_EQ(S->Style(), gsCustom);
}

// The schemes' colours are Windows colour values, blue in the high byte:
// $CFDFDF is red CF... no: red DF, green DF, blue CF.
TEST(GridCore, SchemeColoursAreBlueFirst) {
  struct {
    TVxGridStyle Style;
    uint8_t OddR, OddG, OddB;
  } Cases[] = {{gsMSMoney, 0xF0, 0xFB, 0xFF}, {gsBrick, 0xDF, 0xDF, 0xCF}, {gsDesert, 0xD8, 0xCC, 0xB8},
               {gsLilac, 0xB0, 0xA8, 0xD8},   {gsMaple, 0xEB, 0xD8, 0xA8},  {gsAquaBlue, 0xD9, 0xF4, 0xFF},
               {gsSoftGray, 0xE4, 0xE4, 0xE4}};
  for (auto& C : Cases) {
    // Each scheme gets a fresh 4-record, 200 by 120 grid.
    TGridFixture F(4, 200, 120);
    // Row and column lines are off, so a pixel near a cell's bottom-right corner shows the cell's
    // background and not a line.
    F.Grid->SetOptions(F.Grid->Options() - TDBGridOptions{dgRowLines, dgColLines});
    F.Grid->GridStyle()->SetStyle(C.Style);
    auto B = F.Shot("vxdbgrid-scheme");
    // A cell of the third visible row (odd, not the current one), away from the text.
    TRect R = F.Grid->CellRect(2, 3);
    TColor Odd = B->Canvas()->Pixels(R.Right - 2, R.Bottom - 2);
    // RGB takes red, green and blue in that order, so the expectation is written in the same order
    // as the table.
    EXPECT_EQ(Odd, RGB(C.OddR, C.OddG, C.OddB)) << static_cast<int>(C.Style);
  }
  TVxGridStyleColors Colors;
  // gsNormal has no colour scheme, so GridStyleColors returns false. gsPriceList returns true with
  // the colours cl3DLight and clWindow.
  EXPECT_FALSE(GridStyleColors(TVxGridStyle::gsNormal, Colors));
  EXPECT_TRUE(GridStyleColors(gsPriceList, Colors));
  EXPECT_EQ(Colors.Odd, cl3DLight);
  EXPECT_EQ(Colors.Even, clWindow);
}

TEST(GridCore, MultiSelectIsTheGridsOwn) {
  TGridFixture F;
  TVxDBGrid* G = F.Grid;
  G->SetOptions(G->Options() + TDBGridOptions{dgMultiSelect});
  EXPECT_TRUE(G->Options().Contains(dgMultiSelect));
  // The grid keeps dgMultiSelect in its own options, and the inherited TCustomDBGrid options never
  // receive it.
  EXPECT_FALSE(G->TCustomDBGrid::Options().Contains(dgMultiSelect));
  G->SelectedRows()->SetCurrentRowSelected(true);
  F.Data.Next();
  G->SelectedRows()->SetCurrentRowSelected(true);
  EXPECT_EQ(G->SelectedRows()->Count(), 2);
  EXPECT_TRUE(G->IsRowMarked());
  G->SetOptions(G->Options() - TDBGridOptions{dgMultiSelect});
  // Removing multi-select clears the selected rows, so no row is marked.
  EXPECT_EQ(G->SelectedRows()->Count(), 0);
  EXPECT_FALSE(G->IsRowMarked());
}

TEST(GridCore, EditorShownAlwaysWaitsForTheEndOfLoading) {
  TGridFixture F;
  F.Grid->SetComponentStateFlag(csLoading, true);
  F.Grid->SetOptions(F.Grid->Options() + TDBGridOptions{dgAlwaysShowEditor});
  // While csLoading is set, dgAlwaysShowEditor is held back, and Loaded() gives it back.
  EXPECT_FALSE(F.Grid->Options().Contains(dgAlwaysShowEditor));
  F.Grid->Loaded();
  EXPECT_TRUE(F.Grid->Options().Contains(dgAlwaysShowEditor));
}

TEST(GridCore, PlainSettersAndStoredFlags) {
  TGridFixture F;
  TVxDBGrid* G = F.Grid;
  G->SetFooterHeight(-5);
  // A negative footer height is clamped to 0.
  EXPECT_EQ(G->FooterHeight(), 0);
  EXPECT_EQ(G->RegistryKey(), "Software\\Vornel");
  EXPECT_EQ(G->RegistrySection(), "VXDBGrid");
  EXPECT_EQ(G->FuncRefresh(), 800);
  EXPECT_EQ(G->ExOptions(), (TExOptions{eoENTERlikeTAB, eoKeepSelection, eoStandardPopup, eoBLOBEditor,
                                        eoTitleWordWrap, eoFilterAutoApply}));
  G->SetShowFilterBar(true);
  G->SetAutoColumnSize(true);
  // ShowFilterBar and AutoColumnSize are kept as the eoShowFilterBar and eoAutoWidth flags in
  // ExOptions. For that reason neither property is stored on its own.
  EXPECT_TRUE(G->ExOptions().Contains(eoShowFilterBar));
  EXPECT_TRUE(G->ExOptions().Contains(eoAutoWidth));
  const TPropInfo* Bar = GetPropInfo(G, "ShowFilterBar");
  const TPropInfo* Auto = GetPropInfo(G, "AutoColumnSize");
  ASSERT_TRUE(Bar && Auto);
  EXPECT_FALSE(IsStoredProp(G, Bar));
  EXPECT_FALSE(IsStoredProp(G, Auto));
  EXPECT_FALSE(IsStoredProp(G, GetPropInfo(G, "WidthOfIndicator")));
}

TEST(GridCore, IndicatorWidthHasAFloorAndFollowsTheOptions) {
  TGridFixture F;
  TVxDBGrid* G = F.Grid;
  G->SetWidthOfIndicator(5);
  // The indicator width has a floor of 11, so 5 is raised to 11. Because 11 is the default, the
  // width is not stored.
  EXPECT_EQ(G->WidthOfIndicator(), 11);
  EXPECT_TRUE(G->IsWidthOfIndicatorStored() == false);
  G->SetWidthOfIndicator(30);
  EXPECT_TRUE(G->IsWidthOfIndicatorStored());
  // A width above the default is stored and is applied to raw column 0.
  EXPECT_EQ(G->ColWidths(0), 30);
  G->SetWidthOfIndicator(11);
  // A default width follows the check-box marks: the box, the lines' margin and the arrow.
  G->SetExOptions(G->ExOptions() + TExOptions{eoCheckBoxSelect});
  TBitmap Arrow;
  Arrow.LoadFromResourceName("VXG_DBGARROW");
  EXPECT_EQ(G->WidthOfIndicator(), CheckBoxWidth + 4 + Arrow.Width());
  EXPECT_EQ(G->ColWidths(0), G->WidthOfIndicator());
}

TEST(GridCore, FixedColumns) {
  TGridFixture F;
  TVxDBGrid* G = F.Grid;
  G->SetFixedCols(-3);
  // A negative count is clamped to 0.
  EXPECT_EQ(G->FixedCols(), 0);
  G->SetFixedCols(2);
  EXPECT_EQ(G->FixedCols(), 2);
  // The raw grid has one fixed column more than the grid reports (2 against 3), and that extra one
  // is column 0.
  EXPECT_EQ(G->TCustomGrid::FixedCols(), 3);
  G->SetFixedCols(50);  // all but the last raw column
  // 50 is clamped to ColCount - 1, so at least one raw column can still scroll.
  EXPECT_EQ(G->TCustomGrid::FixedCols(), G->ColCount() - 1);
}

TEST(GridCore, TitleHeightRules) {
  TGridFixture F;
  TVxDBGrid* G = F.Grid;
  G->TitleHeight()->SetKind(hkPixelCount);
  G->TitleHeight()->SetPixelCount(20);
  // A pixel count of 20 gives a title row of 25. The title row in the next test is worked out the
  // same way: 24 + 3 + 2 = 29.
  EXPECT_EQ(G->RowHeights(0), 25);
  G->SetExOptions(G->ExOptions() + TExOptions{eoShowFilterBar});
  // The filter bar adds 21 pixels to the title row: 25 becomes 46.
  EXPECT_EQ(G->RowHeights(0), 46);
  G->SetExOptions(G->ExOptions() - TExOptions{eoShowFilterBar});
  G->TitleHeight()->SetPixelCount(0);
  EXPECT_EQ(G->RowHeights(0), 25);  // 0 keeps the height
  G->TitleHeight()->SetPixelCount(20);
  // Bands add a row only with eoDrawBands, a band line and not over the titles.
  G->Bands()->Add("Sáv");
  EXPECT_EQ(G->RowHeights(0), 25);
  G->SetExOptions(G->ExOptions() + TExOptions{eoDrawBands});
  // With eoDrawBands and at least one band, the title row grows by one default row height. Adding
  // eoBandsOverTitles puts it back to 25.
  EXPECT_EQ(G->RowHeights(0), 25 + G->DefaultRowHeight());
  G->SetExOptions(G->ExOptions() + TExOptions{eoBandsOverTitles});
  EXPECT_EQ(G->RowHeights(0), 25);
  G->SetExOptions(G->ExOptions() - TExOptions{eoBandsOverTitles, eoDrawBands});
  G->TitleHeight()->SetKind(hkLineCount);
  G->TitleHeight()->SetLineCount(2);
  G->Canvas()->SetFont(G->TitleFont());
  // A title of two lines is twice the title font's text height plus 5.
  EXPECT_EQ(G->RowHeights(0), 2 * G->Canvas()->TextHeight("W") + 5);
}

TEST(GridCore, BarInACaptionBecomesALineBreak) {
  TGridFixture F;
  TVxDBGrid* G = F.Grid;
  G->SetExOptions(G->ExOptions() - TExOptions{eoTitleWordWrap});
  for (const char* N : {"Id", "Name"}) G->Columns()->Add()->SetFieldName(N);
  int One = G->RowHeights(0);
  G->Columns()->Items(1)->Title()->SetCaption("Teljes|név");
  // The bar in a caption is stored as "\r", and the title row grows by one title-font line even
  // with eoTitleWordWrap off.
  EXPECT_EQ(G->Columns()->Items(1)->Title()->Caption(), "Teljes\rnév");
  G->Canvas()->SetFont(G->TitleFont());
  EXPECT_EQ(G->RowHeights(0), One + G->Canvas()->TextHeight("W"));
  F.Shot("vxdbgrid-twolinetitle");
}

TEST(GridCore, OpeningTheDataKeepsTheTitleRowOfAPixelCount) {
  // Built in code as a program does: the title height is set before the
  // data source, whose opening lays the grid out again.
  TGridFixture F;
  auto* G = new TVxDBGrid(F.Form.get());
  G->SetParent(F.Form.get());
  G->SetBounds(0, 0, 200, 150);
  G->TitleHeight()->SetKind(hkPixelCount);
  G->TitleHeight()->SetPixelCount(24);
  const int Title = G->RowHeights(0);
  EXPECT_EQ(Title, 24 + 3 + 2);
  G->SetDataSource(&F.Source);
  EXPECT_EQ(G->RowHeights(0), Title);
  // Setting the default row height to the value it already has leaves the title row as it is.
  G->SetDefaultRowHeight(G->DefaultRowHeight());  // the same height: nothing changes
  EXPECT_EQ(G->RowHeights(0), Title);
}

TEST(GridCore, DefaultRowHeightKeepsTheTitleRow) {
  TGridFixture F;
  TVxDBGrid* G = F.Grid;
  G->TitleHeight()->SetKind(hkPixelCount);
  G->TitleHeight()->SetPixelCount(30);
  int Title = G->RowHeights(0);
  G->SetDefaultRowHeight(22);
  EXPECT_EQ(G->RowHeights(0), Title);
  // A new default row height resizes the data rows but leaves row 0 at its title height.
  EXPECT_EQ(G->RowHeights(2), 22);
  G->SetRowHeights(3, 40);
  G->SetDefaultRowHeight(0);
  // Both branches give DefaultRowHeight, so this checks that row 3 gives up its own height of 40
  // and takes the new default.
  EXPECT_EQ(G->RowHeights(3), 40 == G->DefaultRowHeight() ? 40 : G->DefaultRowHeight());
  EXPECT_EQ(G->RowHeights(0), Title);
}

TEST(GridCore, RowSizedBelowTheTextComesBack) {
  TGridFixture F;
  TVxDBGrid* G = F.Grid;
  G->Canvas()->SetFont(G->Font());
  // The least row height is the height of "Wg" in the grid's font plus 2. A row set lower than
  // that is raised to it.
  int Least = G->Canvas()->TextHeight("Wg") + 2;
  G->SetRowHeights(2, 3);
  EXPECT_EQ(G->RowHeights(2), Least);
  EXPECT_EQ(G->DefaultRowHeight(), Least);  // without autofit every row takes it
  EXPECT_EQ(G->RowHeights(5), Least);
}

TEST(GridCore, FittedWidthsFollowTheClientWidth) {
  TGridFixture F;
  TVxDBGrid* G = F.Grid;
  auto Total = [G] {
    // Each column adds its width and one grid line, and the total starts at -1. For example, three
    // columns of 50 with a line of 1 give -1 + 3 * 51 = 152.
    int T = -1;
    for (int I = 0; I < G->ColCount(); ++I) T += G->ColWidths(I) + G->GridLineWidth();
    return T;
  };
  G->SetExOptions(G->ExOptions() + TExOptions{eoAutoWidth});
  int Client = G->ClientRect().Width();
  // Each width rounds on its own: the total lands within a pixel a column.
  EXPECT_LE(std::abs(Client - Total()), G->ColCount());
  // 1 or 2 pixels to spare change nothing; 3 rescale every column, the indicator too.
  auto SetSpare = [&](int Spare) {
    G->BeginUpdate();
    // Column 2 is widened or narrowed so that exactly Spare pixels of the client width are left
    // unused.
    G->SetColWidths(2, G->ColWidths(2) + Client - Total() - Spare);
    G->EndUpdate();
  };
  for (int Spare : {1, 2}) {
    SetSpare(Spare);
    std::vector<int> Before;
    for (int I = 0; I < G->ColCount(); ++I) Before.push_back(G->ColWidths(I));
    G->FitColumnsToWidth();
    for (int I = 0; I < G->ColCount(); ++I) EXPECT_EQ(G->ColWidths(I), Before[I]) << Spare;
  }
  // 40 spare pixels are more than the 1 or 2 that are tolerated, so fitting widens the last column
  // and the indicator.
  SetSpare(40);
  int Indicator = G->ColWidths(0), Last = G->ColWidths(G->ColCount() - 1);
  G->FitColumnsToWidth();
  EXPECT_GT(G->ColWidths(G->ColCount() - 1), Last);
  EXPECT_GT(G->ColWidths(0), Indicator);
  F.Shot("vxdbgrid-autowidth");
}

TEST(GridCore, BestFitWithoutAutoWidthDoesNothing) {
  TGridFixture F;
  TVxDBGrid* G = F.Grid;
  for (const char* N : {"Id", "Name"}) G->Columns()->Add()->SetFieldName(N);
  int W = G->ColWidths(1);
  // Without eoAutoWidth, BestFitColumns leaves column 1, the first data column after the
  // indicator, as it was.
  G->BestFitColumns();
  EXPECT_EQ(G->ColWidths(1), W);
  // Empty titles over a closed dataset: every column gets width 0.
  G->Columns()->Items(0)->Title()->SetCaption("");
  G->Columns()->Items(1)->Title()->SetCaption("");
  F.Data.Close();
  G->SetExOptions(G->ExOptions() + TExOptions{eoAutoWidth});
  G->BestFitColumns();
  EXPECT_EQ(G->ColWidths(1), 0);
  EXPECT_EQ(G->ColWidths(2), 0);
}

TEST(GridCore, BookmarkComesBackToTheRecordAndRow) {
  TGridFixture F(40);
  TVxDBGrid* G = F.Grid;
  // Moving 20 forward and 3 back leaves the current record on a row other than the one a plain
  // scroll to it would give. The bookmark has to restore the top row as well as the record.
  F.Data.MoveBy(20);
  F.Data.MoveBy(-3);
  TGridBookmark B = G->Bookmark();
  int Id = F.Id();
  int Top = F.IdInRow(0);
  F.Data.First();
  G->SetBookmark(B);
  EXPECT_EQ(F.Id(), Id);
  // The bookmark holds the data link's active record, and restoring it puts the record back on the
  // same grid row.
  EXPECT_EQ(G->DataLink()->ActiveRecord(), B.ActiveRecord);
  EXPECT_EQ(F.IdInRow(0), Top);
}

TEST(GridCore, RecordCountAsksItsEvent) {
  TGridFixture F;
  // The fixture's default dataset has 12 records.
  EXPECT_EQ(F.Grid->GetRecordCountEx(), 12);
  // The event receives the count by reference and may change it: 12 doubled is 24.
  F.Grid->OnGetRecordCount = [](TObject*, int& N) { N *= 2; };
  EXPECT_EQ(F.Grid->GetRecordCountEx(), 24);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

using namespace vx::test;

// A grid read from form-file text, with its own properties and columns.
TEST(GridCore, ReadFromAFormFile) {
  auto Form = std::make_unique<TForm>(nullptr);
  // The form text sets the grid's own properties, its band list, its style scheme and one column's
  // editor settings, the way a form file stores them.
  Form->LoadFromText(
      "object Form1: TForm\n"
      "  object Grid: TVxDBGrid\n"
      "    Width = 300\n"
      "    Height = 120\n"
      "    Options = [dgTitles, dgIndicator, dgColLines, dgRowLines, dgAlwaysShowEditor, dgMultiSelect]\n"
      "    ExOptions = [eoRowNumber, eoDrawBands, eoTitleWordWrap]\n"
      "    FooterHeight = 30\n"
      "    Bands.Strings = (\n"
      "      'Egy')\n"
      "    GridStyle.Style = gsWheat\n"
      "    TitleHeight.Kind = hkPixelCount\n"
      "    TitleHeight.PixelCount = 20\n"
      "    RegistrySection = 'Saját'\n"
      "    Columns = <\n"
      "      item\n"
      "        FieldName = 'Name'\n"
      "        Title.Caption = 'Név'\n"
      "        BandIndex = 0\n"
      "        InplaceEditor = ieCheckbox\n"
      "        ValueChecked = 'I;Y'\n"
      "        TextEllipsis = teEnd\n"
      "        Max = 50\n"
      "      end>\n"
      "  end\n"
      "end\n");
  auto* G = dynamic_cast<TVxDBGrid*>(Form->FindComponent("Grid"));
  ASSERT_NE(G, nullptr);
  EXPECT_TRUE(G->Options().Contains(dgMultiSelect));
  EXPECT_TRUE(G->Options().Contains(dgAlwaysShowEditor));  // given back after loading
  EXPECT_EQ(G->ExOptions(), (TExOptions{eoRowNumber, eoDrawBands, eoTitleWordWrap}));
  EXPECT_EQ(G->FooterHeight(), 30);
  EXPECT_EQ(G->Bands()->Count(), 1);
  EXPECT_EQ(G->GridStyle()->Style(), gsWheat);
  // Choosing gsWheat in the form file also loads that scheme's odd colour.
  EXPECT_EQ(G->GridStyle()->OddColor(), MakeColor(0xA0E0E0));
  EXPECT_EQ(G->TitleHeight()->PixelCount(), 20);
  EXPECT_EQ(G->RegistrySection(), "Saját");
  ASSERT_EQ(G->Columns()->Count(), 1);
  TVxDBColumn* C = G->Columns()->Items(0);
  EXPECT_EQ(C->Title()->Caption(), "Név");
  EXPECT_EQ(C->BandIndex(), 0);
  EXPECT_EQ(C->InplaceEditor(), ieCheckbox);
  EXPECT_EQ(C->ValueChecked(), "I;Y");
  EXPECT_EQ(C->TextEllipsis(), teEnd);
  EXPECT_EQ(C->Max(), 50);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

using namespace vx::test;

TEST(GridCore, AutofitRowsTakeTheTallestCurrentText) {
  TGridFixture F;
  TVxDBGrid* G = F.Grid;
  TVxDBColumn* C = G->Columns()->Add();
  C->SetFieldName("Name");
  // At a width of 30, the autofit row holds two lines of the column font.
  C->SetWidth(30);  // "Név 1" wraps into two lines
  G->Columns()->Add()->SetFieldName("Id");
  int Plain = G->RowHeights(2);
  G->SetExOptions(G->ExOptions() + TExOptions{eoRowHeightAutofit});
  G->Canvas()->SetFont(C->Font());
  int Line = G->Canvas()->TextHeight("W");
  int Rows = G->VisibleRowCount();
  // The autofit height is two lines plus 3 + 2, the same addition a title of a pixel count gets.
  // Every visible row then takes that tallest height.
  EXPECT_EQ(G->RowHeights(1), 2 * Line + 3 + 2);
  EXPECT_GT(G->RowHeights(1), Plain);
  for (int R = 1; R <= Rows; ++R) EXPECT_EQ(G->RowHeights(R), G->RowHeights(1)) << R;
  EXPECT_EQ(G->DefaultRowHeight(), Plain);  // autofit does not change the default
  F.Shot("vxdbgrid-autofit");
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

using namespace vx::test;

TEST(GridCore, TheLinkMapsTheColumnsToTheirFields) {
  TGridFixture F;
  TVxDBGrid* G = F.Grid;
  for (const char* N : {"City", "Nothing", "Id"}) G->Columns()->Add()->SetFieldName(N);
  // The data link has one field slot per column, in column order. A name with no matching field
  // leaves nullptr in its slot.
  ASSERT_EQ(G->DataLink()->FieldCount(), 3);
  EXPECT_EQ(G->DataLink()->Fields(0), F.Data.FieldByName("City"));
  EXPECT_EQ(G->DataLink()->Fields(1), nullptr);
  EXPECT_EQ(G->DataLink()->Fields(2), F.Data.FieldByName("Id"));
  // GetMappedIndex returns a field's column position: Id is the third column, at index 2.
  EXPECT_EQ(G->DataLink()->GetMappedIndex(F.Data.FieldByName("Id")), 2);
}

// Bands: adjacent columns with one BandIndex make one band; a lone column
// or one without a band is a band of its own width.
TEST(GridCore, BandRectanglesSpanTheirRuns) {
  TGridFixture F(4, 500, 160);
  TVxDBGrid* G = F.Grid;
  // The widths are 50, 60, 70, 80 and 90, and the band indexes are {0, 0, 1, -1, 0}. BandRect
  // takes a column index, and CellRect takes a raw column after the indicator.
  int Bands[] = {0, 0, 1, -1, 0};
  const char* Names[] = {"Id", "Name", "City", "Amount", "Done"};
  for (int I = 0; I < 5; ++I) {
    TVxDBColumn* C = G->Columns()->Add();
    C->SetFieldName(Names[I]);
    C->SetWidth(50 + 10 * I);
    C->SetBandIndex(Bands[I]);
  }
  G->Bands()->Add("Első");
  G->Bands()->Add("Második");
  G->SetExOptions(G->ExOptions() + TExOptions{eoDrawBands});
  TRect First = G->CellRect(1, 0), Second = G->CellRect(2, 0);
  EXPECT_EQ(G->BandRect(0).Left, First.Left);
  // Id and Name share band 0, so the band runs from Id's left edge to Name's right edge: Id's
  // right edge plus Name's width of 60 plus one grid line.
  EXPECT_EQ(G->BandRect(0).Right, First.Right + 60 + 1);
  EXPECT_EQ(G->BandRect(1).Left, First.Left);  // the same run from either column
  EXPECT_EQ(G->BandRect(1).Right, Second.Right);
  // City is alone in band 1 and Amount has no band, so each of these bands is just its own cell.
  EXPECT_EQ(G->BandRect(2).Left, G->CellRect(3, 0).Left);
  EXPECT_EQ(G->BandRect(2).Right, G->CellRect(3, 0).Right);
  EXPECT_EQ(G->BandRect(3).Right, G->CellRect(4, 0).Right);
  EXPECT_EQ(G->BandRect(4).Left, G->CellRect(5, 0).Left);  // band 0 again, not adjacent: its own
  F.Shot("vxdbgrid-bands");
}

}  // namespace
}  // namespace vx
