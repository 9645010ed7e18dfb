// The data grid over a small in-memory dataset: columns made from the
// fields or kept by the program, rows that follow the dataset's buffer
// window, keys and mouse that move the dataset, editing through the
// in-place editor, marked rows, the vertical scroll bar over the records,
// form files, and a gallery picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

#include "data/DataSource.h"
#include "data/FieldTypes.h"
#include "rtl/ClassBuilder.h"
#include "rtl/MemoryStream.h"
#include "rtl/ObjectText.h"
#include "testing/DialogScript.h"
#include "testing/data/TestDataSet.h"
#include "testing/ui/ListsTestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/DBGrids.h"
#include "ui/ListBoxes.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;
using vx::testing::TScriptedDialogs;
using vx::testing::TTestDataSet;

// Makes the scroll handler, editor state, in-place editor and column move of the grid reachable
// from the tests.
class TProbeDBGrid : public TDBGrid {
  VX_CLASS(TProbeDBGrid, TDBGrid)

 public:
  using TDBGrid::TDBGrid;
  using TCustomDBGrid::WMVScroll;
  using TCustomGrid::EditorMode;
  using TCustomGrid::InplaceEditor;
  using TCustomDBGrid::ColumnMoved;
};

VX_CLASS_IMPL(TProbeDBGrid) {}

// Twelve people (Id, Name, City) in a borderless grid that shows six rows.
struct TDBGridFixture {
  // Records with Id 1..12, Name "Name<n>" and City "Pécs" for odd Ids and "Győr" for even ones.
  TTestDataSet Data;
  TDataSource Source{nullptr};
  std::unique_ptr<TForm> Form = ShownForm(320, 240);
  TProbeDBGrid* Grid;
  // The grid's title clicks and cell clicks, as "title <field>" and "cell <field>".
  std::vector<std::string> Log;

  TDBGridFixture() {
    Data.FieldDefs()->Add("Id", ftInteger);
    Data.FieldDefs()->Add("Name", ftString, 12);
    Data.FieldDefs()->Add("City", ftString, 10);
    Data.Open();
    for (int I = 1; I <= 12; ++I)
      Data.AppendRecord({I, "Name" + std::to_string(I), I % 2 ? "Pécs" : "Győr"});
    Data.First();
    Source.SetDataSet(&Data);
    Grid = new TProbeDBGrid(Form.get());
    Grid->SetParent(Form.get());
    Grid->SetBorderStyle(bsNone);
    // No border and no scroll bars, so the cell rects are client coordinates with no offset.
    Grid->SetScrollBars(ssNone);
    Grid->SetDataSource(&Source);
    // The height is set so that the title and exactly six records fit; RowCount is asserted to be
    // 7 below.
    Grid->SetBounds(0, 0, 300, 6 * Grid->DefaultRowHeight() + 6 + Grid->RowHeights(0) + 1);
    Grid->OnTitleClick = [this](TColumn* C) { Log.push_back("title " + C->FieldName()); };
    Grid->OnCellClick = [this](TColumn* C) { Log.push_back("cell " + C->FieldName()); };
    ShowForm(Form.get());
    // Keys sent to the form reach the grid because it holds the focus.
    Grid->SetFocus();
  }
  int Id() { return Data.FieldByName("Id")->AsInteger(); }
  // The client point in the middle of a cell.
  TPoint At(int ACol, int ARow) {
    TRect R = Grid->CellRect(ACol, ARow);
    // The midpoint of the cell's rect; for example a rect from 20 to 40 gives 30.
    return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
  }
  void ClickCell(int ACol, int ARow, TMods Mods = TMods::None) {
    TPoint P = At(ACol, ARow);
    Click(Grid, P.X, P.Y, 1, Mods);
  }
};

TEST(DBGrid, ColumnsComeFromTheVisibleFieldsUntilTheProgramMakesItsOwn) {
  TDBGridFixture F;
  TProbeDBGrid* G = F.Grid;
  TDBGridColumns* C = G->Columns();
  ASSERT_EQ(C->Count(), 3);
  EXPECT_EQ(C->State(), csDefault);
  EXPECT_EQ(C->Items(1)->FieldName(), "Name");
  EXPECT_EQ(C->Items(1)->Field(), F.Data.FieldByName("Name"));
  EXPECT_EQ(C->Items(1)->Title()->Caption(), "Name");
  // Grid column 0 is the indicator, so data column i is grid column i + 1.
  EXPECT_EQ(G->ColCount(), 4) << "the indicator and the three columns";
  EXPECT_EQ(G->FixedCols(), 1);
  // The default widths come from the fields' display widths, so the 12-wide Name column is wider
  // than the integer Id column.
  EXPECT_GT(C->Items(1)->Width(), C->Items(0)->Width()) << "from the fields' display widths";

  // A field hidden, a label changed: the columns made from the fields follow.
  F.Data.FieldByName("Id")->SetVisible(false);
  F.Data.FieldByName("City")->SetDisplayLabel("Város");
  ASSERT_EQ(C->Count(), 2);
  EXPECT_EQ(C->Items(1)->Title()->Caption(), "Város");
  EXPECT_EQ(G->ColCount(), 3);

  // A column of the program's own replaces them; it keeps what was set on it.
  TColumn* Own = C->Add();
  Own->SetFieldName("City");
  Own->SetWidth(40);
  Own->Title()->SetCaption("Hely");
  EXPECT_EQ(C->State(), csCustomized);
  ASSERT_EQ(C->Count(), 1);
  EXPECT_EQ(G->ColWidths(1), 40);
  EXPECT_EQ(Own->Field(), F.Data.FieldByName("City"));
  // A column whose field name matches no field gets a null Field, and the grid's Fields(1) is null
  // for it too.
  TColumn* Missing = C->Add();
  Missing->SetFieldName("Nope");
  EXPECT_EQ(Missing->Field(), nullptr);
  EXPECT_EQ(G->FieldCount(), 2);
  EXPECT_EQ(G->Fields(1), nullptr);

  // RebuildColumns makes one column for each of the three fields, the hidden Id included, and
  // keeps the state csCustomized; going back to csDefault shows only the two visible fields.
  C->RebuildColumns();
  ASSERT_EQ(C->Count(), 3) << "one per field, hidden ones too";
  EXPECT_EQ(C->State(), csCustomized);
  C->SetState(csDefault);
  EXPECT_EQ(C->Count(), 2);
}

TEST(DBGrid, AColumnMadeFromAFieldStaysWhereTheUserMovedIt) {
  TDBGridFixture F;
  TProbeDBGrid* G = F.Grid;
  // Grid columns count the indicator, so 1 is Id and 3 is City; moving a column made from a field
  // moves the field itself, and Id's index becomes 2.
  G->ColumnMoved(1, 3);  // Id dragged after City
  auto Order = [G] {
    std::string S;
    for (int I = 0; I < G->Columns()->Count(); ++I) S += G->Columns()->Items(I)->FieldName() + " ";
    return S;
  };
  EXPECT_EQ(Order(), "Name City Id ");
  EXPECT_EQ(F.Data.FieldByName("Id")->Index(), 2);
  // Laying the grid out again makes its columns from the fields again, and since the field order
  // has changed, the moved order survives.
  F.Data.FieldByName("City")->SetDisplayLabel("Város");  // lays the grid out again
  EXPECT_EQ(Order(), "Name City Id ");
  EXPECT_EQ(G->Columns()->State(), csDefault);
}

TEST(DBGrid, RowsAreTheDatasetsWindowAndKeysMoveTheDataset) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<int, TMods>> Keys;
    int Id;         // the current record after the keys
    int Row;        // the grid's current row
    int Records;    // the dataset's records
  };
  // Page Down from Id 1 shows record 7 on the last grid row, 6; Ctrl+Page Down goes only to the
  // last row already shown, Id 6.
  const std::vector<TCase> Cases = {
      {"down", {{Qt::Key_Down, TMods::None}, {Qt::Key_Down, TMods::None}}, 3, 3, 12},
      {"up at the first stays", {{Qt::Key_Up, TMods::None}}, 1, 1, 12},
      {"page down", {{Qt::Key_PageDown, TMods::None}}, 7, 6, 12},
      {"ctrl+end", {{Qt::Key_End, TMods::Ctrl}}, 12, 6, 12},
      {"ctrl+end, ctrl+home", {{Qt::Key_End, TMods::Ctrl}, {Qt::Key_Home, TMods::Ctrl}}, 1, 1, 12},
      {"ctrl+page down: the last row shown", {{Qt::Key_PageDown, TMods::Ctrl}}, 6, 6, 12},
      {"down past the last appends", {{Qt::Key_End, TMods::Ctrl}, {Qt::Key_Down, TMods::None}}, 0, 6, 12},
      {"up leaves an untouched new record",
       {{Qt::Key_End, TMods::Ctrl}, {Qt::Key_Down, TMods::None}, {Qt::Key_Up, TMods::None}}, 12, 6, 12},
  };
  for (const TCase& C : Cases) {
    TDBGridFixture F;
    ASSERT_EQ(F.Grid->RowCount(), 7) << "the title and six records";
    for (auto [K, M] : C.Keys) Key(F.Form.get(), K, M);
    EXPECT_EQ(F.Id(), C.Id) << C.Name;
    EXPECT_EQ(F.Grid->Row(), C.Row) << C.Name;
    EXPECT_EQ(F.Data.RecordCount(), C.Records) << C.Name;
  }

  // The dataset moved by code: the grid follows.
  TDBGridFixture F;
  // Last puts record 12 on row 6; MoveBy(-3) reaches record 9, and the grid shows it on row 3
  // without scrolling the window.
  F.Data.Last();
  EXPECT_EQ(F.Grid->Row(), 6);
  F.Data.MoveBy(-3);
  EXPECT_EQ(F.Grid->Row(), 3);
  F.Data.First();
  EXPECT_EQ(F.Grid->Row(), 1);
  // Column 1 is the first data column, Id; End goes to the last, City, and Home goes back to index
  // 0.
  EXPECT_EQ(F.Grid->Col(), 1);
  Key(F.Form.get(), Qt::Key_End);
  EXPECT_EQ(F.Grid->SelectedField(), F.Data.FieldByName("City"));
  Key(F.Form.get(), Qt::Key_Home);
  EXPECT_EQ(F.Grid->SelectedIndex(), 0);
  // The wheel moves the dataset a record a notch.
  QPoint Local(40, 40);
  // -360 is three notches down, so the dataset moves from record 1 to record 4.
  QWheelEvent E(Local, F.Grid->ClientWidget()->mapToGlobal(Local), QPoint(), QPoint(0, -360), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(F.Grid->ClientWidget(), &E);
  EXPECT_EQ(F.Id(), 4);
}

TEST(DBGrid, TheEditorWritesIntoTheFieldWhenTheCellIsLeft) {
  TDBGridFixture F;
  TProbeDBGrid* G = F.Grid;
  Key(F.Form.get(), Qt::Key_Right);  // Name
  // In the Name column, a character opens the editor and puts the dataset into edit state.
  TypeChar(F.Form.get(), 'X');
  ASSERT_TRUE(G->EditorMode()) << "a character opens the editor";
  EXPECT_EQ(F.Data.State(), dsEdit) << "the first change puts the dataset into edit state";
  TypeChar(F.Form.get(), 'y');
  EXPECT_EQ(F.Data.FieldByName("Name")->AsString(), "Name1") << "not written while typed";
  // Enter writes the editor text "Xy" into the field and closes the editor.
  Key(F.Form.get(), Qt::Key_Return);
  EXPECT_EQ(F.Data.FieldByName("Name")->AsString(), "Xy");
  EXPECT_FALSE(G->EditorMode());

  // Tab leaves the column: the text goes into its field; Down posts the record.
  TypeChar(F.Form.get(), 'Z');
  Key(F.Form.get(), Qt::Key_Tab);
  EXPECT_EQ(F.Data.FieldByName("Name")->AsString(), "Z");
  EXPECT_EQ(G->SelectedField(), F.Data.FieldByName("City"));
  // Down posts the record; reading record 1 again after First shows that "Z" was stored.
  Key(F.Form.get(), Qt::Key_Down);
  EXPECT_EQ(F.Data.State(), dsBrowse);
  F.Data.First();
  EXPECT_EQ(F.Data.FieldByName("Name")->AsString(), "Z");

  // Esc drops the change and the edit.
  Key(F.Form.get(), Qt::Key_Left);
  TypeChar(F.Form.get(), 'Q');
  // Esc drops both the editor text and the edit of the record, so the field keeps "Z".
  Key(F.Form.get(), Qt::Key_Escape);
  EXPECT_EQ(F.Data.State(), dsBrowse);
  EXPECT_EQ(F.Data.FieldByName("Name")->AsString(), "Z");
  EXPECT_FALSE(G->EditorMode());

  // A character the field refuses opens nothing; a read-only grid edits nothing.
  Key(F.Form.get(), Qt::Key_Home);  // Id, an integer
  // A letter is refused by the integer Id field, so no editor opens.
  TypeChar(F.Form.get(), 'a');
  EXPECT_FALSE(G->EditorMode());
  G->SetReadOnly(true);
  Key(F.Form.get(), Qt::Key_Right);
  TypeChar(F.Form.get(), 'W');
  EXPECT_EQ(F.Data.State(), dsBrowse);
  EXPECT_EQ(F.Data.FieldByName("Name")->AsString(), "Z");
}

TEST(DBGrid, PickListsAndEllipsisButtonsInTheEditor) {
  TDBGridFixture F;
  TProbeDBGrid* G = F.Grid;
  // Rebuilding turns the columns into program-made ones, Id, Name and City, so their settings can
  // be given.
  G->Columns()->RebuildColumns();
  TColumn* City = G->Columns()->Items(2);
  City->PickList()->SetText("Budapest\r\nGyőr\r\nPécs\r\nSzeged\r\n");
  G->Columns()->Items(1)->SetButtonStyle(cbsEllipsis);
  int Clicks = 0;
  G->OnEditButtonClick = [&](TObject*) { ++Clicks; };

  Key(F.Form.get(), Qt::Key_End);  // City of the first record, "Pécs"
  Key(F.Form.get(), Qt::Key_F2);
  auto* E = dynamic_cast<TInplaceEditList*>(G->InplaceEditor());
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->EditStyle(), esPickList);
  Key(F.Form.get(), Qt::Key_Down, TMods::Alt);
  ASSERT_TRUE(E->ListVisible());
  EXPECT_EQ(E->PickList()->ItemIndex(), 2) << "the line of the cell's text";
  // Four lines are below the grid's six rows, so the list is sized to its four lines.
  EXPECT_EQ(E->PickList()->Height(), 4 * E->PickList()->ItemHeight() + 2) << "four lines, fewer than the rows";
  EXPECT_TRUE(E->Focused()) << "the list never takes the focus";
  SaveBitmapAsPng(SnapshotControl(G).get(), ShotFile("dbgrid-editor.png"));
  SaveBitmapAsPng(SnapshotControl(E->PickList()).get(), ShotFile("dbgrid-picklist.png"));
  // Down moves to "Szeged" and Return takes it into the editor; the dataset stays in edit state
  // until the cell is left.
  Key(F.Form.get(), Qt::Key_Down);
  Key(F.Form.get(), Qt::Key_Return);
  EXPECT_FALSE(E->ListVisible());
  EXPECT_EQ(E->Text(), "Szeged");
  EXPECT_EQ(F.Data.State(), dsEdit);
  // Esc closes the list and keeps the text; a press on the button opens it, a click on a line takes it.
  Key(F.Form.get(), Qt::Key_F4);
  Key(F.Form.get(), Qt::Key_Up);
  Key(F.Form.get(), Qt::Key_Escape);
  EXPECT_FALSE(E->ListVisible());
  EXPECT_EQ(E->Text(), "Szeged");
  TRect R = E->BoundsRect();
  // The press lands 4 pixels inside the editor's right edge, on its drop-down button.
  Click(G, R.Right - 4, R.Top + 4);
  ASSERT_TRUE(E->ListVisible());
  TListBox* L = E->PickList()->ListBox();
  // A point 3 pixels into the second line chooses "Győr".
  Click(L, 10, L->ItemHeight() + 3);
  EXPECT_FALSE(E->ListVisible());
  EXPECT_EQ(E->Text(), "Győr");
  Key(F.Form.get(), Qt::Key_Tab, TMods::Shift);  // leaves the column: the text goes in
  EXPECT_EQ(F.Data.FieldByName("City")->AsString(), "Győr");

  // The ellipsis column: its button and Ctrl+Enter click it.
  Key(F.Form.get(), Qt::Key_F2);
  EXPECT_EQ(E->EditStyle(), esEllipsis);
  R = E->BoundsRect();
  Click(G, R.Right - 4, R.Top + 4);
  Key(F.Form.get(), Qt::Key_Return, TMods::Ctrl);
  // The button click and Ctrl+Enter each fire OnEditButtonClick once.
  EXPECT_EQ(Clicks, 2);
  EXPECT_TRUE(E->Focused());
}

TEST(DBGrid, ClicksMoveTheDatasetAndTellTitlesFromCells) {
  TDBGridFixture F;
  TProbeDBGrid* G = F.Grid;
  // Grid column 2 is Name and row 4 holds record 4.
  F.ClickCell(2, 4);
  EXPECT_EQ(F.Id(), 4);
  EXPECT_EQ(G->SelectedIndex(), 1);
  F.ClickCell(3, 0);
  EXPECT_EQ(F.Id(), 4) << "a title click moves nothing";
  EXPECT_EQ(F.Log, (std::vector<std::string>{"cell Name", "title City"}));
  // Column 0 is the indicator; a click on it moves to the record of its row.
  F.ClickCell(0, 2);
  EXPECT_EQ(F.Id(), 2) << "the indicator selects the row";
  // A press on the current cell opens the editor.
  F.ClickCell(3, 2);
  EXPECT_FALSE(G->EditorMode());
  F.ClickCell(2, 2);
  EXPECT_FALSE(G->EditorMode());
  F.ClickCell(2, 2);
  EXPECT_TRUE(G->EditorMode());
  EXPECT_EQ(G->InplaceEditor()->Text(), "Name2");
}

TEST(DBGrid, MarkedRowsAndTheirDeletion) {
  TDBGridFixture F;
  TProbeDBGrid* G = F.Grid;
  // dgMultiSelect is added to the grid's existing options.
  G->SetOptions(G->Options() + TDBGridOptions{dgMultiSelect});
  TBookmarkList* Marks = G->SelectedRows();
  F.ClickCell(1, 2);
  EXPECT_EQ(Marks->Count(), 1) << "a plain click marks its row alone";
  F.ClickCell(1, 4, TMods::Ctrl);
  F.ClickCell(1, 5, TMods::Ctrl);
  // The second Ctrl click on row 4 clears its mark again, leaving the marks on 2 and 5.
  F.ClickCell(1, 4, TMods::Ctrl);
  EXPECT_EQ(Marks->Count(), 2) << "Ctrl turns a row's mark on and off";
  // From record 4, two Shift+Down presses reach 6 and mark 4, 5 and 6; with 2, the bookmarks come
  // out in dataset order.
  Key(F.Form.get(), Qt::Key_Down, TMods::Shift);
  Key(F.Form.get(), Qt::Key_Down, TMods::Shift);
  EXPECT_EQ(F.Id(), 6);
  std::vector<int> Ids;
  for (int I = 0; I < Marks->Count(); ++I) {
    F.Data.SetBookmark((*Marks)[I]);
    Ids.push_back(F.Id());
  }
  EXPECT_EQ(Ids, (std::vector<int>{2, 4, 5, 6})) << "Shift marks the rows passed, in the dataset's order";

  {
    TScriptedDialogs Script;
    // The scripted dialog refuses the first Ctrl+Delete and accepts the second; its request shows
    // the question and caption that the grid asked with.
    Script.Answer(mrCancel);
    Key(F.Form.get(), Qt::Key_Delete, TMods::Ctrl);
    ASSERT_EQ(Script.Requests().size(), 1u);
    EXPECT_EQ(Script.Requests()[0].Text, "Törli az összes kijelölt rekordot?");
    EXPECT_EQ(Script.Requests()[0].Caption, "Megerősítés");
    EXPECT_EQ(F.Data.RecordCount(), 12) << "refused";
    Script.Answer(mrOk);
    Key(F.Form.get(), Qt::Key_Delete, TMods::Ctrl);
  }
  // Deleting the four marked records leaves eight and clears the list of marks.
  EXPECT_EQ(F.Data.RecordCount(), 8);
  EXPECT_EQ(Marks->Count(), 0);
  F.Data.First();
  Ids.clear();
  for (; !F.Data.Eof(); F.Data.Next()) Ids.push_back(F.Id());
  EXPECT_EQ(Ids, (std::vector<int>{1, 3, 7, 8, 9, 10, 11, 12}));

  // A plain move forgets the marks; so does closing the dataset.
  F.ClickCell(1, 3, TMods::Ctrl);
  Key(F.Form.get(), Qt::Key_Down);
  EXPECT_EQ(Marks->Count(), 0);
  F.ClickCell(1, 3, TMods::Ctrl);
  // Closing the dataset also clears the marks.
  F.Data.Close();
  EXPECT_EQ(Marks->Count(), 0);
}

TEST(DBGrid, TheVerticalBarRunsOverTheRecords) {
  TDBGridFixture F;
  TProbeDBGrid* G = F.Grid;
  G->SetScrollBars(ssVertical);
  TScrollInfo SI;
  G->GetScrollInfo(SB_VERT, SI);
  EXPECT_EQ(SI.Min, 1);
  EXPECT_EQ(SI.Pos, 1);
  // The scroll range, less the page, is 11, one less than the 12 records.
  EXPECT_EQ(SI.Max - SI.Min - static_cast<int>(SI.Page) + 1, 11) << "the records less one";
  // MoveBy(7) from record 1 reaches record 8, and the scroll position follows the record number.
  F.Data.MoveBy(7);
  G->GetScrollInfo(SB_VERT, SI);
  EXPECT_EQ(SI.Pos, 8);
  // The scroll code goes in the low word of WParam, as in a WM_VSCROLL message.
  TMessage M{WM_VSCROLL, MakeWParam(SB_TOP, 0)};
  G->WMVScroll(M);
  EXPECT_EQ(F.Id(), 1);
  M.WParam = MakeWParam(SB_PAGEDOWN, 0);
  G->WMVScroll(M);
  EXPECT_GT(F.Id(), 1);
  M.WParam = MakeWParam(SB_BOTTOM, 0);
  G->WMVScroll(M);
  EXPECT_EQ(F.Id(), 12);
  F.Data.Close();
  G->GetScrollInfo(SB_VERT, SI);
  EXPECT_EQ(SI.Max, 0) << "nothing to scroll without data";
}

// The form as form-file text.
std::string FormText(TForm* Form) {
  // Writes the form in binary form-file format, then turns those bytes into form-file text.
  TMemoryStream Stream;
  Stream.WriteComponent(Form);
  return ObjectBinaryToText(std::string(Stream.Memory(), static_cast<size_t>(Stream.Size())));
}

TEST(DBGrid, FormFilesKeepCustomizedColumnsOnly) {
  // Registers the grid classes so that the reader can create the TDBGrid named in the text.
  RegisterDBGridClasses();
  TTestDataSet Data;
  Data.FieldDefs()->Add("Id", ftInteger);
  Data.FieldDefs()->Add("Name", ftString, 12);
  Data.Open();
  auto Form = std::make_unique<TForm>(nullptr);
  Form->LoadFromText(
      "object Form1: TForm\n"
      "  object Grid: TDBGrid\n"
      "    Width = 200\n"
      "    Height = 100\n"
      "    Options = [dgTitles, dgColLines, dgRowLines, dgTabs]\n"
      "    Columns = <\n"
      "      item\n"
      "        FieldName = 'Name'\n"
      "        Title.Caption = 'Név'\n"
      "        Width = 90\n"
      "      end>\n"
      "  end\n"
      "end\n");
  auto* G = dynamic_cast<TDBGrid*>(Form->FindComponent("Grid"));
  ASSERT_NE(G, nullptr);
  ASSERT_EQ(G->Columns()->Count(), 1);
  EXPECT_EQ(G->Columns()->State(), csCustomized);
  EXPECT_EQ(G->Columns()->Items(0)->Title()->Caption(), "Név");
  // The Options listed leave out the indicator and editing, so the indicator offset is 0.
  EXPECT_EQ(G->IndicatorOffset(), 0);
  EXPECT_FALSE(G->Options().Contains(dgEditing));
  TDataSource Source(nullptr);
  Source.SetDataSet(&Data);
  // A column loaded from the file is bound to its field only once a data source is set.
  G->SetDataSource(&Source);
  EXPECT_EQ(G->Columns()->Items(0)->Field(), Data.FieldByName("Name"));
  std::string Text = FormText(Form.get());
  EXPECT_NE(Text.find("FieldName = 'Name'"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Width = 90"), std::string::npos) << Text;

  // Columns in csDefault are made from the fields, so nothing about them is written.
  G->Columns()->SetState(csDefault);
  Text = FormText(Form.get());
  EXPECT_EQ(Text.find("Columns"), std::string::npos) << "columns made from the fields are not stored";
  // Detached because Source, declared after Form, is destroyed before it.
  G->SetDataSource(nullptr);
}

TEST(DBGrid, ClassicLookAndGallery) {
  TDBGridFixture F;
  TProbeDBGrid* G = F.Grid;
  G->SetBorderStyle(bsSingle);
  G->SetScrollBars(ssBoth);
  G->SetOptions(G->Options() + TDBGridOptions{dgMultiSelect});
  G->Columns()->Items(0)->SetAlignment(taRightJustify);
  // The plain click marks row 3 alone, and the Ctrl click adds row 5.
  F.ClickCell(2, 3);
  F.ClickCell(2, 5, TMods::Ctrl);
  F.Data.Edit();
  EXPECT_TRUE(G->WindowStyle() & WS_VSCROLL) << "the records always have a bar";
  EXPECT_FALSE(G->WindowStyle() & WS_HSCROLL) << "the columns fit";
  auto Shot = SnapshotControl(G);
  SaveBitmapAsPng(Shot.get(), ShotFile("dbgrid.png"));
  // The snapshot covers the whole window, so client coordinates are shifted by the client area's
  // left offset, used for both x and y.
  int O = G->ClientAreaInWindow().Left;
  auto Px = [&](int X, int Y) { return Shot->Canvas()->Pixels(X + O, Y + O); };
  TRect Title = G->CellRect(2, 0), Marked = G->CellRect(2, 3), Plain = G->CellRect(2, 2);
  // Row 3 is marked and row 2 is not; the title, the marked row and the plain row are each sampled
  // inside their cell.
  EXPECT_EQ(Px(Title.Left + 1, Title.Bottom - 2), ColorToRGB(clBtnFace)) << "the title in the fixed colour";
  EXPECT_EQ(Px(Marked.Right - 3, Marked.Top + 3), ColorToRGB(clHighlight)) << "a marked row";
  EXPECT_EQ(Px(Plain.Right - 3, Plain.Top + 3), ColorToRGB(clWindow));
  // Cancels the edit begun above, so the fixture is not left in edit state.
  F.Data.Cancel();
}

}  // namespace
}  // namespace vx
