// The filter bar over a memory dataset and a DBF table with an index: typed
// and chosen values in the three modes, the Hungarian fold, the dataset's
// own filter settings kept and given back, two grids on one dataset.
#include <gtest/gtest.h>

#include <functional>

#include "data/DataSource.h"
#include "data/Field.h"
#include "data/FieldDefs.h"
#include "datagrid/VxDBFltr.h"
#include "datagrid/VxDBFltrDlg.h"
#include "datagrid/VxDBGrid.h"
#include "datagrid/VxDBGridEditors.h"
#include "datasets/MemoryDataSet.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxIndex.h"
#include "rtl/AnsiStrings.h"
#include "rtl/TextConv.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"
#include "testing/ui/ListsTestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/ExtCtrls.h"
#include "ui/Messages.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

// Ids follow the position from 1, so Id 8 is the empty name and Ids 2 and 9 share "Ödön". The
// accented first letters exercise the folding.
const char* const kNames[] = {"Ádám", "Ödön", "Őrs", "Ülő", "Ábel", "Béla", "Anna", "", "Ödön"};

// The fixture always fills its own memory dataset. Other only redirects the source, and so every
// grid, to another dataset.
struct TBarFixture {
  TVxMemoryDataSet Data{nullptr};
  TDataSource Source{nullptr};
  std::unique_ptr<TForm> Form = test::ShownForm(440, 260);
  TVxDBGrid* Grid = nullptr;
  explicit TBarFixture(TDataSet* Other = nullptr) {
    Data.FieldDefs()->Add("Id", ftInteger);
    Data.FieldDefs()->Add("Name", ftString, 12);
    Data.Open();
    int Id = 0;
    for (const char* N : kNames) Data.AppendRecord({++Id, N});
    Data.First();
    Source.SetDataSet(Other ? Other : &Data);
    Grid = NewGrid();
  }
  // Each call adds one more grid on the shared source, so several grids can filter the same
  // dataset.
  TVxDBGrid* NewGrid() {
    auto* G = new TVxDBGrid(Form.get());
    G->SetParent(Form.get());
    G->SetBounds(0, 0, 420, 240);
    G->SetDataSource(&Source);
    G->SetShowFilterBar(true);
    test::ShowForm(Form.get());
    return G;
  }
  TDataSet* D() { return Source.DataSet(); }
  // Column 1 is the second field's column: Name here, and NAME for the DBF table.
  TVxDBColumn* Name(TVxDBGrid* G = nullptr) { return (G ? G : Grid)->Columns()->Items(1); }
  // The Ids the dataset shows.
  std::vector<int> Ids() {
    std::vector<int> R;
    D()->DisableControls();
    for (D()->First(); !D()->Eof(); D()->Next()) R.push_back(D()->FieldByName("Id")->AsInteger());
    D()->EnableControls();
    return R;
  }
  // Typed into the editor of a column and confirmed with Enter.
  void Type(const std::string& Text, TVxDBGrid* G = nullptr) {
    G = G ? G : Grid;
    G->OpenFilterEditor(Name(G), G->CellRect(2, 0));
    G->FilterEditor()->SetText(Text);
    uint16_t Key = VK_RETURN;
    G->FilterEditorKeyDown(Key);
  }
  // A line of the editor's list chosen.
  void Choose(const std::string& Line) {
    // Choosing ends with the close-up path that a picked list line takes, not with Enter.
    Grid->OpenFilterEditor(Name(), Grid->CellRect(2, 0));
    Grid->FilterEditor()->SetText(Line);
    Grid->FilterEditorCloseUp();
  }
};

TEST(FilterBar, TypedValuesFilterByTheFoldInEachMode) {
  TBarFixture F;
  struct {
    TFilterMode Mode;
    bool Classic;
    const char* Typed;
    std::vector<int> Ids;
  } Cases[] = {
      {fmFilter, false, "a", {1, 5, 6, 7}},         // contains, á and Á folded to A
      {fmFilter, false, "ö", {2, 3, 4, 9}},         // ö, Ő and ő fold together
      {fmFilter, true, "ö", {2, 9}},                // the old table keeps Ö and Ő apart
      {fmFilter, false, "ULO", {4}},
      {fmFilterKey, false, "a", {1, 5, 7}},         // begins with
      {fmFilter, false, "", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  // Each case sets the mode and the fold before typing, so every condition replaces the previous
  // one. The empty text of the last case brings back all nine records.
  for (const auto& C : Cases) {
    F.Grid->SetFilterMode(C.Mode);
    F.Grid->ClassicFilterFold = C.Classic;
    F.Type(C.Typed);
    EXPECT_EQ(F.Ids(), C.Ids) << AnsiToUtf8(C.Typed);
  }
}

TEST(FilterBar, ListedValuesAndTheSpecialLines) {
  TBarFixture F;
  F.Grid->OpenFilterEditor(F.Name(), F.Grid->CellRect(2, 0));
  TStrings* L = F.Grid->FilterEditor()->Items();
  // The two leading special lines come first, then each distinct name once, so "Ödön" appears
  // once. The empty name gets no line of its own, and the trailing special lines stand for it.
  EXPECT_EQ(L->CommaText(), "(Mind),(Egyéni...),Anna,Ábel,Ádám,Béla,Ödön,Őrs,Ülő,(Üres),\"(Nem Üres)\",(Null)");
  struct {
    const char* Line;
    std::vector<int> Ids;
    const char* Text;  // the editor's text afterwards
  } Cases[] = {
      {"Ödön", {2, 9}, "Ödön"},          {"(Üres)", {8}, "(Üres)"},
      {"(Nem Üres)", {1, 2, 3, 4, 5, 6, 7, 9}, "(Nem Üres)"},
      {"(Mind)", {1, 2, 3, 4, 5, 6, 7, 8, 9}, ""},
  };
  // Choosing "(Mind)" clears both the condition and the editor's text.
  for (const auto& C : Cases) {
    F.Choose(C.Line);
    EXPECT_EQ(F.Ids(), C.Ids) << AnsiToUtf8(C.Line);
    EXPECT_EQ(F.Grid->FilterEditor()->Text(), C.Text);
  }
  // With no condition left, the dataset's Filtered goes back to its own setting, which was off.
  EXPECT_FALSE(F.Data.Filtered());  // no condition left: the dataset's own settings
  // A column's own list is offered as it stands.
  TStringList Own;
  Own.Add("x");
  Own.Add("y");
  // A column's own list replaces the computed one, special lines included.
  F.Name()->SetFilterList(&Own);
  F.Grid->OpenFilterEditor(F.Name(), F.Grid->CellRect(2, 0));
  EXPECT_EQ(F.Grid->FilterEditor()->Items()->CommaText(), "x,y");
}

TEST(FilterBar, SearchModeMovesToTheFirstMatchOrStays) {
  TBarFixture F;
  F.Grid->SetFilterMode(fmSearch);
  F.Grid->OpenFilterEditor(F.Name(), F.Grid->CellRect(2, 0));
  // Search mode offers no line for empty values.
  EXPECT_EQ(F.Grid->FilterEditor()->Items()->IndexOf("(Üres)"), -1);
  F.Data.First();
  // The cursor starts at Id 6, after First and five moves. "ul" finds Ülő at Id 4, behind the
  // cursor, so the search does not start from the current record.
  F.Data.MoveBy(5);
  F.Type("ul");
  EXPECT_EQ(F.Data.FieldByName("Id")->AsInteger(), 4);
  // When nothing matches, the cursor stays put, and search mode never switches filtering on.
  F.Type("nincs");
  EXPECT_EQ(F.Data.FieldByName("Id")->AsInteger(), 4);
  EXPECT_FALSE(F.Data.Filtered());
}

TEST(FilterBar, TheDatasetsOwnHandlerStaysInForceAndComesBack) {
  TBarFixture F;
  // The dataset's own handler drops Id 2, and the bar's condition applies on top of it. So "ö"
  // gives 3, 4, 9 instead of 2, 3, 4, 9, and "(Mind)" gives everything but 2.
  F.Data.OnFilterRecord = [](TDataSet* D, bool& Accept) { Accept = D->FieldByName("Id")->AsInteger() != 2; };
  F.Data.SetFiltered(true);
  int Changed = 0;
  F.Grid->OnFilterChanged = [&](TObject*) { ++Changed; };
  // Three rounds show that the bar hands the dataset's handler back every time, not only the
  // first.
  for (int Round = 0; Round < 3; ++Round) {
    F.Type("ö");
    EXPECT_EQ(F.Ids(), (std::vector<int>{3, 4, 9}));
    F.Choose("(Mind)");
    EXPECT_EQ(F.Ids(), (std::vector<int>{1, 3, 4, 5, 6, 7, 8, 9}));
  }
  // Each typed or chosen value should raise the event at least once: two per round over three
  // rounds.
  EXPECT_GE(Changed, 6);
  // Without automatic application only the event tells.
  F.Grid->SetExOptions(F.Grid->ExOptions() - TExOptions{eoFilterAutoApply});
  F.Type("ö");
  EXPECT_EQ(F.Ids(), (std::vector<int>{1, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(FilterBar, TwoGridsOnOneDatasetKeepTheirOwnConditions) {
  TBarFixture F;
  TVxDBGrid* Second = F.NewGrid();
  F.Type("a");
  // Both grids' conditions apply at once: names containing "a" and "n" leave only Anna, Id 7.
  F.Type("n", Second);  // Anna only among the "a"s
  EXPECT_EQ(F.Ids(), (std::vector<int>{7}));
  // Deleting the first grid removes only its condition. "n" alone matches Ödön twice and Anna: 2,
  // 7, 9.
  delete F.Grid;  // the first goes: the second's condition alone stays
  F.Grid = Second;
  EXPECT_EQ(F.Ids(), (std::vector<int>{2, 7, 9}));
  delete Second;
  F.Grid = nullptr;
  // With both grids gone, filtering is off again and all nine records show.
  EXPECT_FALSE(F.Data.Filtered());
  EXPECT_EQ(F.Ids().size(), 9u);
}

TEST(FilterBar, ADbfTableWithAnIndexAndADormantFilterText) {
  testing::TempDir Dir;
  // Rows 1 and 4 differ only in case and accent, so the folded "KOVA" must find both.
  testing::MakeDbf(Dir.File("b.dbf"), {{"ID", 'N', 4}, {"NAME", 'C', 10}},
                   {{{"   1", "Kovács    "}}, {{"   2", "Ábrahám   "}}, {{"   3", "Nagy      "}}, {{"   4", "kovacs    "}}});
  TVxDbfNtx T(nullptr);
  T.SetDBFFileName(Dir.File("b.dbf"));
  T.AccessMode()->SetAccessMode(0x12);
  T.Open();
  auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
  I->SetNTXFileName(Dir.File("b.ntx"));
  I->SetKeyExpresion("NAME");
  // The NAME index orders the records by name, which is why the Ids are sorted before comparing.
  I->CreateIndex(false);
  I->SetActive(true);
  T.SetFilter("ID > 2");  // set, never switched on
  // The fixture still fills its memory dataset, but the grid reads the DBF table.
  TBarFixture F(&T);
  // Columns: ID, NAME.
  F.Type("KOVA");
  std::vector<int> Ids = F.Ids();
  std::sort(Ids.begin(), Ids.end());
  EXPECT_EQ(Ids, (std::vector<int>{1, 4}));
  F.Choose("(Mind)");
  // The table's own filter text comes back unchanged, and its filtering stays off as it was.
  EXPECT_FALSE(T.Filtered());
  EXPECT_EQ(T.Filter(), "ID > 2");
  EXPECT_EQ(F.Ids().size(), 4u);
}

TEST(FilterBar, APressOnTheStripOpensTheEditorAndACancelledCustomConditionEmptiesIt) {
  TBarFixture F;
  const TRect R = F.Grid->CellRect(2, 0);
  // The click lands 8 pixels above the bottom of the Name column's top cell. It should open the
  // filter editor for that column.
  test::ClickAt(F.Grid, R.Left + 10, R.Bottom - 8);
  EXPECT_TRUE(F.Grid->FilterEditor()->Visible());
  EXPECT_EQ(F.Grid->FilterEditor()->Column, F.Name());
  F.Grid->FilterEditor()->SetText("ö");
  uint16_t Enter = VK_RETURN;
  F.Grid->FilterEditorKeyDown(Enter);
  SaveBitmapAsPng(SnapshotControl(F.Form.get(), false).get(), test::ShotFile("filter-bar-editing.png"));
  // Leaving the editor keeps the condition that Enter applied.
  F.Grid->FilterEditorExit();
  SaveBitmapAsPng(SnapshotControl(F.Form.get(), false).get(), test::ShotFile("filter-bar.png"));
  EXPECT_EQ(F.Ids(), (std::vector<int>{2, 3, 4, 9}));
  // The custom-condition window runs modally inside FilterEditorCloseUp, so a timer cancels it
  // once it becomes the active form.
  TTimer Timer(nullptr);
  Timer.SetInterval(5);
  Timer.OnTimer = [&](TObject*) {
    for (TCustomForm* W : {Screen()->ActiveForm()})
      if (auto* Dlg = dynamic_cast<TfrmFilterDialog*>(W)) {
        Timer.SetEnabled(false);
        Dlg->SetModalResult(mrCancel);
      }
  };
  F.Grid->OpenFilterEditor(F.Name(), R);
  F.Grid->FilterEditor()->SetText("(Egyéni...)");
  // After the cancel, the editor text is empty and the column is left in ftExtension with no
  // value.
  F.Grid->FilterEditorCloseUp();
  EXPECT_EQ(F.Grid->FilterEditor()->Text(), "");
  EXPECT_EQ(F.Name()->FilterState(), ftExtension);
  EXPECT_EQ(F.Name()->FilterValue(), "");
}

}  // namespace
}  // namespace vx
