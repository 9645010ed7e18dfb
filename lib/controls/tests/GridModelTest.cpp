// The cell grid's model: reading rows, columns and cells from a form file,
// effective values, identifiers and values, rows and columns coming and
// going, moves, selections and the menu's commands.
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "GridTestSupport.h"
#include "rtl/Exceptions.h"

namespace vx {
namespace {

using namespace vx::test;

// Three row items of four cells and four column items; cell (2, 1), the
// second row's third cell, carries settings of its own.
constexpr const char* FourByThree = R"(object Form1: TForm
  ClientWidth = 400
  ClientHeight = 200
  object Grid: TVxGridEdit
    Left = 8
    Top = 8
    Width = 300
    Height = 100
    BlockIdent = 'T'
    Rows = <
      item
        Cells = <
          item
            Text = 'a0'
          end
          item
            Text = 'b0'
          end
          item
            Text = 'c0'
          end
          item
            Text = 'd0'
          end>
        Size = 22
      end
      item
        Cells = <
          item
            Text = 'a1'
          end
          item
          end
          item
            AlignMent = taCenter
            Color = clYellow
            Font.Style = [fsBold]
            ParentColor = False
            ParentFont = False
            Text = 'c1'
            EditStyle = csEdit
            EditparentColor = False
            EditColor = clAqua
            Id = 'X9'
            Celling = True
            CellMask = '!!/!!'
            CellLayout = tlTop
          end
          item
          end>
        Ident = '1'
      end
      item
        Cells = <
          item
          end
          item
          end
          item
          end
          item
          end>
        Ident = '2'
      end>
    Cols = <
      item
        Size = 40
      end
      item
        Size = 50
        Ident = 'b'
      end
      item
        Ident = 'c'
      end
      item
        Ident = 'd'
      end>
  end
end
)";

TVxGridEdit* ReadGrid(TForm& Form, const std::string& Text, std::vector<std::string>* Unknown = nullptr) {
  std::vector<std::string> U = LoadFormFile(&Form, Text);
  if (Unknown) *Unknown = U;
  return dynamic_cast<TVxGridEdit*>(Form.FindComponent("Grid"));
}

// Each row item has a view per column, each column item a view per row.
void ExpectViewsMatch(TVxGridEdit* G) {
  ASSERT_EQ(G->Matrix()->ColCount(), G->ColCount());
  ASSERT_EQ(G->Matrix()->RowCount(), G->RowCount());
  for (int R = 0; R < G->RowCount(); ++R) EXPECT_EQ(G->Rows()->Items(R)->Cells()->Count(), G->ColCount()) << R;
  for (int C = 0; C < G->ColCount(); ++C) EXPECT_EQ(G->Cols()->Items(C)->Cells()->Count(), G->RowCount()) << C;
}

TEST(GridModel, FourByThreeFromAFormFile) {
  TForm Form(nullptr);
  std::vector<std::string> Unknown;
  TVxGridEdit* G = ReadGrid(Form, FourByThree, &Unknown);
  ASSERT_NE(G, nullptr);
  EXPECT_TRUE(Unknown.empty()) << Unknown.front();
  EXPECT_EQ(G->ColCount(), 4);
  EXPECT_EQ(G->RowCount(), 3);
  ExpectViewsMatch(G);

  // The second row's third cell is cell (2, 1), through the row's view and the column's.
  TVxGridEditCell* V = G->Cell(2, 1);
  EXPECT_EQ(V, G->Cols()->Items(2)->Cells()->Items(1));
  EXPECT_EQ(V->State(), G->Rows()->Items(1)->Cells()->Items(2)->State());
  EXPECT_EQ(V->Col(), 2);
  EXPECT_EQ(V->Row(), 1);
  EXPECT_EQ(V->Text(), "c1");
  EXPECT_EQ(V->AlignMent(), taCenter);
  EXPECT_EQ(V->Color(), clYellow);
  EXPECT_FALSE(V->ParentColor());
  EXPECT_EQ(V->Font()->Style(), TFontStyles{fsBold});
  EXPECT_EQ(V->EditStyle(), csEdit);
  EXPECT_EQ(V->EditColor(), clAqua);
  EXPECT_EQ(V->Id(), "X9");
  EXPECT_TRUE(V->Celling());
  EXPECT_EQ(V->CellMask(), "!!/!!");
  EXPECT_EQ(V->CellLayout(), tlTop);
  EXPECT_EQ(V->Ident(), "TX9");
  // Its neighbours keep the defaults.
  TVxGridEditCell* N = G->Cell(1, 1);
  EXPECT_EQ(N->Text(), "");
  EXPECT_EQ(N->AlignMent(), taLeftJustify);
  EXPECT_EQ(N->BorderWidth(), -1);
  EXPECT_EQ(N->EdgeBorders(), (TEdgeBorders{ebLeft, ebTop, ebRight, ebBottom}));
  EXPECT_EQ(N->CellWidth(), -1);
  EXPECT_EQ(N->CellAlignMent(), taRightJustify);
  EXPECT_EQ(N->CellLayout(), tlBottom);
  EXPECT_EQ(N->EditLayout(), tlCenter);
  EXPECT_EQ(G->Cell(3, 0)->Text(), "d0");
  EXPECT_EQ(G->Rows()->Items(0)->Size(), 22);
  EXPECT_EQ(G->Cols()->Items(1)->Size(), 50);
  EXPECT_EQ(G->Cols()->Items(2)->Size(), 20);
  EXPECT_EQ(G->Cols()->Items(3)->Ident(), "d");
}

TEST(GridModel, RaggedOrMissingItemsLoadWithDefaultCells) {
  struct {
    const char* Name;
    std::string Rows, Cols;
    int ColCount, RowCount;
  } Cases[] = {
      {"a later row longer than the first",
       "item Cells = < item Text = 'x' end > end item Cells = < item end item end item Text = 'z' end > end", "", 3, 2},
      {"more column items than cells", "item Cells = < item end > end", "item end item end item end", 3, 1},
      {"columns without rows", "", "item end item end", 2, 0},
      {"a row shorter than the first",
       "item Cells = < item end item end > end item Cells = < item Text = 'y' end > end", "item end item end", 2, 2},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string Text = "object Form1: TForm\n object Grid: TVxGridEdit\n";
    if (!C.Rows.empty()) Text += "Rows = < " + C.Rows + " >\n";
    if (!C.Cols.empty()) Text += "Cols = < " + C.Cols + " >\n";
    Text += " end\nend\n";
    TForm Form(nullptr);
    TVxGridEdit* G = ReadGrid(Form, Text);
    ASSERT_NE(G, nullptr);
    EXPECT_EQ(G->ColCount(), C.ColCount);
    EXPECT_EQ(G->RowCount(), C.RowCount);
    ExpectViewsMatch(G);
  }
  // What a ragged row did hold is kept at its place.
  TForm Form(nullptr);
  TVxGridEdit* G = ReadGrid(Form, "object Form1: TForm\n object Grid: TVxGridEdit\n Rows = < item Cells = < item end > end "
                                  "item Cells = < item end item end item Text = 'z' end > end >\n end\nend\n");
  EXPECT_EQ(G->Cell(2, 1)->Text(), "z");
}

TEST(GridModel, EffectiveStyleColourFontAndText) {
  auto Form = NewTestForm(300, 200);
  TVxGridEdit* G = NewGrid(Form.get(), {30, 30, 30}, {20, 20, 20});
  TVxGridEditCellsItem* Row1 = G->Rows()->Items(1);
  TVxGridEditCellsItem* Col2 = G->Cols()->Items(2);

  // Style: own, else row, else column.
  Row1->SetEditStyle(csEdit);
  Col2->SetEditStyle(csText);
  EXPECT_EQ(G->CellStyle(2, 1), csEdit);
  EXPECT_EQ(G->CellStyle(2, 2), csText);
  EXPECT_EQ(G->CellStyle(1, 2), csDefault);
  G->Cell(2, 1)->SetEditStyle(csTextEdit);
  EXPECT_EQ(G->CellStyle(2, 1), csTextEdit);

  // Colour: own; the fixed colour in the first FixedCols/FixedRows even
  // over a row's own colour; row, then column, then the grid.
  G->SetFixedColor(clGray);
  Row1->SetColor(clYellow);
  Row1->SetParentColor(false);
  Col2->SetColor(clLime);
  Col2->SetParentColor(false);
  EXPECT_EQ(G->CellColor(0, 1), clGray);
  EXPECT_EQ(G->CellColor(1, 0), clGray);
  EXPECT_EQ(G->CellColor(1, 1), clYellow);
  EXPECT_EQ(G->CellColor(2, 1), clYellow);
  EXPECT_EQ(G->CellColor(2, 2), clLime);
  EXPECT_EQ(G->CellColor(1, 2), G->Color());
  G->Cell(0, 1)->SetColor(clRed);
  G->Cell(0, 1)->SetParentColor(false);
  EXPECT_EQ(G->CellColor(0, 1), clRed);
  // An item reads the grid's colour while it follows it.
  EXPECT_EQ(G->Rows()->Items(2)->Color(), G->Color());

  // Edit colour and font: own, row, column, grid.
  Col2->SetEditColor(clAqua);
  Col2->SetEditParentColor(false);
  EXPECT_EQ(G->CellEditColor(2, 2), clAqua);
  EXPECT_EQ(G->CellEditColor(1, 2), clWindow);
  Row1->Font()->SetStyle({fsItalic});
  Row1->SetParentFont(false);
  EXPECT_EQ(G->CellFont(2, 1), Row1->Font());
  EXPECT_EQ(G->CellFont(2, 2), G->Font());

  // Text: row and column identifiers for the identifier styles.
  Row1->SetIdent("12");
  Col2->SetIdent("c");
  G->Cell(1, 1)->SetText("own");
  G->Cell(1, 1)->SetEditStyle(csRowIdent);
  EXPECT_EQ(G->CellText(1, 1), "12.");
  G->Cell(1, 1)->SetEditStyle(csColIdent);
  EXPECT_EQ(G->CellText(1, 1), "own");  // column 1 has no identifier: the cell's own text
  G->Cell(2, 0)->SetEditStyle(csColIdent);
  EXPECT_EQ(G->CellText(2, 0), "c");
}

TEST(GridModel, IdentifiersAndValues) {
  auto Form = NewTestForm(300, 200);
  TVxGridEdit* G = NewGrid(Form.get(), {30, 30, 30}, {20, 20, 20});
  G->SetBlockIdent("T");
  const char* RowIdents[] = {"", "3", "k7"};
  const char* ColIdents[] = {"", "c", "dé"};
  for (int I = 0; I < 3; ++I) {
    G->Rows()->Items(I)->SetIdent(RowIdents[I]);
    G->Cols()->Items(I)->SetIdent(ColIdents[I]);
  }
  struct {
    int Col, Row;
    const char* Ident;
  } Idents[] = {
      {1, 1, "T0003CA"},   // block T, row 3, column C
      {0, 0, "T0000A"},    // no identifiers at all
      {2, 2, "T0000DéA"},  // a row identifier that is no number; capitals of a to z only
  };
  for (auto& I : Idents) EXPECT_EQ(G->Cell(I.Col, I.Row)->Ident(), I.Ident) << I.Col << "," << I.Row;
  G->Cell(2, 1)->SetId("Q5");
  EXPECT_EQ(G->Cell(2, 1)->Ident(), "TQ5");

  // Values are asked for value cells only, row by row.
  G->Rows()->Items(1)->SetEditStyle(csEdit);
  G->Cell(0, 2)->SetEditStyle(csTextEdit);
  std::vector<std::string> Asked;
  TNyGetValueEvent Answer = [&](const std::string& Ident, Variant& Value) {
    Asked.push_back(Ident);
    Value = Ident == "T0003CA" ? Variant(1234567) : Variant(true);
  };
  G->LoadValues(Answer);
  EXPECT_EQ(Asked, (std::vector<std::string>{"T0003A", "T0003CA", "TQ5", "T0000A"}));
  EXPECT_EQ(G->Cell(1, 1)->EditValue().AsInteger(), 1234567);
  EXPECT_EQ(G->Cell(1, 1)->EditTest(), "1234567");
  EXPECT_EQ(G->Cell(2, 2)->EditValue().Type(), varEmpty);

  struct {
    Variant Value;
    const char* Text;
  } Texts[] = {
      {Variant(1234567), "1 234 567"}, {Variant(int16_t(12)), "12"}, {Variant(true), "True"},
      {Variant(false), "False"},       {Variant("ab&c"), "ab&c"},   {Variant(1.5), ""},
      {Null(), ""},                    {Variant(int64_t(5)), ""},   {Variant(), ""},
  };
  for (auto& T : Texts) EXPECT_EQ(TVxGridEdit::EditValueText(T.Value), T.Text) << T.Text;
}

TEST(GridModel, InsertingAndDeletingRowsAndColumns) {
  auto Form = NewTestForm(300, 200);
  TVxGridEdit* G = NewGrid(Form.get(), {30, 30, 30}, {20, 20, 20});
  for (int R = 0; R < 3; ++R)
    for (int C = 0; C < 3; ++C) G->Cell(C, R)->SetText(std::string(1, char('a' + C)) + std::to_string(R));
  G->Cell(1, 2)->SetEditValue(42);
  G->Rows()->Items(2)->SetIdent("r2");

  // A row inserted at 1 pushes the old rows 1 and 2 down with their cells; its cells are new.
  TVxGridEditCellsItem* New = G->InsertRow(1);
  EXPECT_EQ(New->Index(), 1);
  EXPECT_EQ(G->RowCount(), 4);
  ExpectViewsMatch(G);
  EXPECT_EQ(G->Cell(0, 2)->Text(), "a1");
  EXPECT_EQ(G->Cell(1, 3)->Text(), "b2");
  EXPECT_EQ(G->Cell(1, 3)->EditValue().AsInteger(), 42);
  EXPECT_EQ(G->Rows()->Items(3)->Ident(), "r2");
  EXPECT_EQ(G->Cell(1, 1)->Text(), "");
  EXPECT_EQ(G->Cell(1, 1)->EditValue().Type(), varEmpty);

  // A column deleted takes its cells; one added at the end has default cells.
  G->DeleteColumn(0);
  EXPECT_EQ(G->ColCount(), 2);
  ExpectViewsMatch(G);
  EXPECT_EQ(G->Cell(0, 0)->Text(), "b0");
  G->AddColumn();
  ExpectViewsMatch(G);
  EXPECT_EQ(G->Cell(2, 3)->Text(), "");
  G->InsertColumn(0);
  EXPECT_EQ(G->Cell(1, 0)->Text(), "b0");
  ExpectViewsMatch(G);

  // A view added by hand to a row stands for a whole column at its place.
  G->Rows()->Items(0)->Cells()->Add();
  EXPECT_EQ(G->ColCount(), 5);
  ExpectViewsMatch(G);
  G->Cols()->Items(0)->Cells()->Delete(3);
  EXPECT_EQ(G->RowCount(), 3);
  ExpectViewsMatch(G);

  EXPECT_THROW(G->DeleteRow(7), EListError);
  EXPECT_THROW(G->InsertColumn(-1), EListError);
  EXPECT_THROW(G->Cell(9, 0), EListError);

  // RowCount 0 takes every row and cell; the columns stay.
  G->SetRowCount(0);
  EXPECT_EQ(G->RowCount(), 0);
  EXPECT_EQ(G->ColCount(), 5);
  EXPECT_EQ(G->Matrix()->Count(), 0);
  EXPECT_EQ(G->Matrix()->ColCount(), 5);
  ExpectViewsMatch(G);
  G->SetRowCount(2);
  EXPECT_EQ(G->Matrix()->Count(), 10);
  ExpectViewsMatch(G);
}

TEST(GridModel, MovingItemsAndViews) {
  auto Form = NewTestForm(300, 200);
  TVxGridEdit* G = NewGrid(Form.get(), {30, 30, 30}, {20, 20, 20});
  for (int R = 0; R < 3; ++R)
    for (int C = 0; C < 3; ++C) G->Cell(C, R)->SetText(std::string(1, char('a' + C)) + std::to_string(R));
  auto Texts = [&] {
    std::string S;
    for (int R = 0; R < 3; ++R) {
      for (int C = 0; C < 3; ++C) S += G->Cell(C, R)->Text() + " ";
      S += "| ";
    }
    return S;
  };
  G->Rows()->Items(0)->SetIndex(2);  // the whole row moves
  EXPECT_EQ(Texts(), "a1 b1 c1 | a2 b2 c2 | a0 b0 c0 | ");
  G->Cols()->Items(2)->SetIndex(0);  // the whole column moves
  EXPECT_EQ(Texts(), "c1 a1 b1 | c2 a2 b2 | c0 a0 b0 | ");
  G->Rows()->Items(0)->Cells()->Items(0)->SetIndex(2);  // one cell within its row
  EXPECT_EQ(Texts(), "a1 b1 c1 | c2 a2 b2 | c0 a0 b0 | ");
  G->Cols()->Items(1)->Cells()->Items(2)->SetIndex(0);  // one cell within its column
  EXPECT_EQ(Texts(), "a1 a0 c1 | c2 b1 b2 | c0 a2 b0 | ");
  ExpectViewsMatch(G);
  // A view never moves to another row or column.
  TVxGridEditCell* V = G->Rows()->Items(0)->Cells()->Items(0);
  try {
    V->SetCollection(G->Rows()->Items(1)->Cells());
    FAIL() << "moved";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Helytelen mozgatás !");
  }
  ExpectViewsMatch(G);
}

TEST(GridModel, TextGrowsItsRowNeverShrinksIt) {
  auto Form = NewTestForm(300, 200);
  TVxGridEdit* G = NewGrid(Form.get(), {40, 40}, {20, 20});
  TVxGridEditCell* Cell = G->Cell(1, 1);
  Cell->SetText("egy ketto harom negy ot hat het nyolc");
  int Grown = G->Rows()->Items(1)->Size();
  EXPECT_GT(Grown, 20);
  EXPECT_EQ(G->Rows()->Items(0)->Size(), 20);
  Cell->SetText("");
  EXPECT_EQ(G->Rows()->Items(1)->Size(), Grown);
}

TEST(GridModel, SelectionsCommitsAndTheMenusCommands) {
  auto Form = NewTestForm(300, 200);
  TVxGridEdit* G = NewGrid(Form.get(), {30, 30, 30, 30}, {20, 20, 20});
  G->SelectCell(1, 1);
  EXPECT_EQ(G->PendingSelection(), Rect(1, 1, 1, 1));
  EXPECT_TRUE(G->IsCellSelected(1, 1));
  G->SelectBlock(3, 2, 1, 0);
  EXPECT_EQ(G->PendingSelection(), Rect(1, 0, 3, 2));
  G->SelectColumns(2, 1);
  EXPECT_EQ(G->PendingSelection(), Rect(1, 0, 2, 2));
  G->SelectRows(1, 1);
  EXPECT_EQ(G->PendingSelection(), Rect(0, 1, 3, 1));
  G->CommitSelection(gsRows);
  EXPECT_EQ(G->PendingSelection(), Rect(-1, -1, -1, -1));
  ASSERT_EQ(G->Selects().size(), 1u);
  EXPECT_EQ(G->Selects()[0].Kind, gsRows);
  EXPECT_TRUE(G->IsCellSelected(3, 1));
  EXPECT_FALSE(G->IsCellSelected(3, 2));

  // One committed selection: the commands act at its top-left edge.
  G->InsertRowAtSelection();
  EXPECT_EQ(G->RowCount(), 4);
  G->DeleteSelectedColumn();
  EXPECT_EQ(G->ColCount(), 3);
  // Two committed selections: the commands that need one do nothing.
  G->SelectCell(2, 2);
  G->CommitSelection(gsCells);
  G->DeleteSelectedRow();
  G->InsertColumnAtSelection();
  EXPECT_EQ(G->RowCount(), 4);
  EXPECT_EQ(G->ColCount(), 3);
  G->AppendRow();
  G->AppendColumn();
  EXPECT_EQ(G->RowCount(), 5);
  EXPECT_EQ(G->ColCount(), 4);
  G->ClearSelections();
  EXPECT_TRUE(G->Selects().empty());
  EXPECT_FALSE(G->IsCellSelected(2, 2));
}

}  // namespace
}  // namespace vx
