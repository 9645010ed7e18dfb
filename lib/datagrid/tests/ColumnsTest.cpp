// The grid's columns: defaults, the identifier, the sort text the sort type
// writes, the filter state's re-application, assignment, effective values
// through the grid's events, display texts (expression, lookup list, field),
// and the painters of the special editor kinds.
#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "data/Field.h"
#include "data/FieldDefs.h"
#include "datagrid/VxDBGridUtils.h"
#include "core/Expression.h"
#include "core/MessageTable.h"
#include "rtl/StringList.h"
#include "ui/ImgList.h"
#include "ui/Menus.h"

namespace vx {
namespace {

using namespace vx::test;

TEST(GridColumns, NewColumnHasTheDefaults) {
  TGridFixture F;
  TVxDBColumn* C = F.Grid->Columns()->Add();
  EXPECT_EQ(C->BandIndex(), -1);
  EXPECT_EQ(C->SortType(), gtNone);
  EXPECT_EQ(C->InplaceEditor(), ieStandard);
  EXPECT_EQ(C->FooterType(), ftCustom);
  EXPECT_EQ(C->TextEllipsis(), teNone);
  EXPECT_EQ(C->FilterState(), ftAll);
  EXPECT_EQ(C->Min(), 0);
  EXPECT_EQ(C->Max(), 100);
  EXPECT_EQ(C->PasswordChar(), '*');
  EXPECT_TRUE(VarIsEmpty(C->FooterValue()));
  EXPECT_EQ(C->ExpressionComponent(), nullptr);
  EXPECT_FALSE(C->HasFilterList());
  EXPECT_EQ(C->FilterList()->Count(), 0);
  EXPECT_TRUE(C->HasFilterList());
}

// Alignment and ReadOnly come from the column's field until the column sets them itself.
// AssignedValues records that the column set the value, and from then on changes to the field no
// longer reach the column.
TEST(GridColumns, SettingsFollowTheFieldUntilSetOnTheColumn) {
  TGridFixture F;
  TVxDBColumn* C = F.Grid->Columns()->Add();
  C->SetFieldName("Amount");
  EXPECT_EQ(C->Alignment(), taRightJustify);
  EXPECT_FALSE(C->AssignedValues().Contains(cvAlignment));
  F.Data.FieldByName("Amount")->SetAlignment(taCenter);
  EXPECT_EQ(C->Alignment(), taCenter);
  // From here cvAlignment is assigned, so the field's later change to taRightJustify does not show
  // through.
  C->SetAlignment(taLeftJustify);
  F.Data.FieldByName("Amount")->SetAlignment(taRightJustify);
  EXPECT_EQ(C->Alignment(), taLeftJustify);
  EXPECT_TRUE(C->AssignedValues().Contains(cvAlignment));
  EXPECT_FALSE(C->ReadOnly());
  F.Data.FieldByName("Amount")->SetReadOnly(true);
  EXPECT_TRUE(C->ReadOnly());
  // A column whose field is invisible does not show: its width reads -1, and so it is saved.
  EXPECT_GT(C->Width(), 0);
  F.Data.FieldByName("Amount")->SetVisible(false);
  EXPECT_EQ(C->Width(), -1);
  // The layout is saved under a key and a name, then loaded into a second fixture's grid. The
  // hidden column comes back invisible, still with width -1.
  SaveColumnLayout(F.Grid, "Software\\Vornel", "Hidden");
  TGridFixture Other;
  LoadColumnLayout(Other.Grid, "Software\\Vornel", "Hidden");
  ASSERT_EQ(Other.Grid->Columns()->Count(), 1);
  EXPECT_FALSE(Other.Grid->Columns()->Items(0)->Visible());
  EXPECT_EQ(Other.Grid->Columns()->Items(0)->Width(), -1);
}

// ColumnIdent is the Expression if one is set, else the ListField, else the FieldName.
TEST(GridColumns, IdentIsTheExpressionThenTheListFieldThenTheField) {
  TGridFixture F;
  TVxDBColumn* C = F.Grid->Columns()->Add();
  C->SetFieldName("City");
  EXPECT_EQ(C->ColumnIdent(), "City");
  C->SetListField("Name");
  EXPECT_EQ(C->ColumnIdent(), "Name");
  C->SetExpression("Id+1");
  EXPECT_EQ(C->ColumnIdent(), "Id+1");
  // An explicit ident does not win over the expression: ColumnIdent still reads "Id+1".
  C->SetColumnIdent("other");
  EXPECT_EQ(C->ColumnIdent(), "Id+1");
}

// Columns A, B, C, D sorted as the start text says; then one column's sort type changes.
struct TSortCase {
  // Start is the SortFields text before the change. Column is an index into Id, Name, City,
  // Amount. Result is the text expected after that column gets Type.
  const char* Start;
  int Column;
  TVxSortType Type;
  const char* Result;
};

// Lets gtest name a failing case by its start text and column instead of by its raw bytes.
void PrintTo(const TSortCase& C, std::ostream* Os) { *Os << '"' << C.Start << "\" column " << C.Column; }

class GridSortText : public ::testing::TestWithParam<TSortCase> {};

// Example: start "Id Asc,Name Desc,City Asc", then column 1 (Name) set to gtNone. The grid
// rewrites SortFields to "Id Asc,City Asc": the other entries keep their order and their commas.
TEST_P(GridSortText, SortTypeRewritesTheSortFields) {
  const TSortCase& Case = GetParam();
  TGridFixture F;
  const char* Names[] = {"Id", "Name", "City", "Amount"};
  for (const char* N : Names) F.Grid->Columns()->Add()->SetFieldName(N);
  F.Grid->SetSortFields(Case.Start);
  F.Grid->Columns()->Items(Case.Column)->SetSortType(Case.Type);
  EXPECT_EQ(F.Grid->SortFields(), Case.Result);
}

// A column already in the text keeps its place when its direction changes (Name stays second as
// Asc). A column not yet sorted is appended at the end (City after Name Desc).
INSTANTIATE_TEST_SUITE_P(
    Cases, GridSortText,
    ::testing::Values(TSortCase{"", 0, gtAscending, "Id Asc"}, TSortCase{"Id Asc", 0, gtDescending, "Id Desc"},
                      TSortCase{"Id Asc", 0, gtNone, ""},                       // the only sorted column
                      TSortCase{"Id Asc,Name Desc", 1, gtNone, "Id Asc"},       // the last of several
                      TSortCase{"Id Asc,Name Desc", 0, gtNone, "Name Desc"},    // the first
                      TSortCase{"Id Asc,Name Desc,City Asc", 1, gtNone, "Id Asc,City Asc"},  // a middle one
                      TSortCase{"Id Asc,Name Desc", 2, gtAscending, "Id Asc,Name Desc,City Asc"},
                      TSortCase{"Id Asc,Name Desc,City Asc", 1, gtAscending, "Id Asc,Name Asc,City Asc"}));

// SetSortFields matches field names without regard to case ("name" marks Name). A column named in
// the text gets its direction; the others get gtNone.
TEST(GridColumns, SortFieldsMarkTheColumns) {
  TGridFixture F;
  for (const char* N : {"Id", "Name", "City"}) F.Grid->Columns()->Add()->SetFieldName(N);
  F.Grid->SetSortFields("name desc,Id Asc");
  EXPECT_EQ(F.Grid->Columns()->Items(0)->SortType(), gtAscending);
  EXPECT_EQ(F.Grid->Columns()->Items(1)->SortType(), gtDescending);
  EXPECT_EQ(F.Grid->Columns()->Items(2)->SortType(), gtNone);
  // Setting the same sort text again must not raise another sort notice.
  int Notices = F.Grid->SortNotices;
  F.Grid->SetSortFields("name desc,Id Asc");
  EXPECT_EQ(F.Grid->SortNotices, Notices);
}

// Setting the custom filter text re-applies the filter each time, even when it is the same text.
// Other values and the filter state apply only when they change. Counting: two custom sets give
// +2, "Pécs" twice gives +1, ftKey twice gives +1, so the total is Before+4.
TEST(GridColumns, FilterValueAppliesAgainOnlyForTheCustomText) {
  TGridFixture F;
  TVxDBColumn* C = F.Grid->Columns()->Add();
  C->SetFieldName("City");
  int Before = F.Grid->FilterApplied;
  std::string Custom = GetMessageText(614);
  C->SetFilterValue(Custom);
  C->SetFilterValue(Custom);
  EXPECT_EQ(F.Grid->FilterApplied, Before + 2);
  C->SetFilterValue("Pécs");
  C->SetFilterValue("Pécs");
  EXPECT_EQ(F.Grid->FilterApplied, Before + 3);
  C->SetFilterState(ftKey);
  C->SetFilterState(ftKey);
  EXPECT_EQ(F.Grid->FilterApplied, Before + 4);
}

// Assign copies the field, sort caption, editor kind, tag, band, ellipsis, filter list and footer
// settings. It does not copy Expression or FooterValue, and PasswordChar stays at its default '*'
// rather than A's '#'.
TEST(GridColumns, AssignCopiesTheGridSettingsButNotTheExpressionOrFooterValue) {
  TGridFixture F;
  TVxDBColumn* A = F.Grid->Columns()->Add();
  TVxDBColumn* B = F.Grid->Columns()->Add();
  A->SetFieldName("City");
  A->SetExpression("Name");
  A->SetFooterValue(Variant(12));
  A->SetSortCaption("1");
  A->SetInplaceEditor(ieCheckbox);
  A->SetTag(7);
  A->SetBandIndex(2);
  A->SetTextEllipsis(teEnd);
  A->FilterList()->Add("Pécs");
  A->SetFooterType(ftSum);
  A->SetFooterText("% Ft");
  A->SetPasswordChar('#');
  B->Assign(A);
  EXPECT_EQ(B->FieldName(), "City");
  EXPECT_EQ(B->SortCaption(), "1");
  EXPECT_EQ(B->InplaceEditor(), ieCheckbox);
  EXPECT_EQ(B->Tag(), 7);
  EXPECT_EQ(B->BandIndex(), 2);
  EXPECT_EQ(B->TextEllipsis(), teEnd);
  EXPECT_EQ(B->FilterList()->Text(), A->FilterList()->Text());
  EXPECT_EQ(B->FooterType(), ftSum);
  EXPECT_EQ(B->FooterText(), "% Ft");
  EXPECT_EQ(B->Expression(), "");
  EXPECT_TRUE(VarIsEmpty(B->FooterValue()));
  EXPECT_EQ(B->PasswordChar(), '*');
}

// RestoreDefaults releases a filter list that was created, not just empties it.
TEST(GridColumns, RestoreDefaultsDropsTheFilterList) {
  TGridFixture F;
  TVxDBColumn* C = F.Grid->Columns()->Add();
  C->FilterList()->Add("x");
  C->RestoreDefaults();
  EXPECT_FALSE(C->HasFilterList());
}

// Each Do* getter starts from the column's effective value: the field's, or the column's own once
// set. The grid's event, when assigned, has the last word. The event receives a non-null Sender,
// which is why OnGetMax yields 50.
TEST(GridColumns, EffectiveValuesAskTheGridsEvents) {
  TGridFixture F;
  TVxDBColumn* C = F.Grid->Columns()->Add();
  C->SetFieldName("Amount");
  EXPECT_EQ(C->DoGetAlignment(), taRightJustify);  // the float field's
  C->SetAlignment(taCenter);
  EXPECT_EQ(C->DoGetAlignment(), taCenter);
  F.Grid->OnGetAlignment = [](TObject*, TVxDBColumn*, TAlignment& A) { A = taLeftJustify; };
  EXPECT_EQ(C->DoGetAlignment(), taLeftJustify);
  EXPECT_EQ(C->DoGetMax(), 100);
  F.Grid->OnGetMax = [](TObject* Sender, TVxDBColumn*, int& V) { V = Sender ? 50 : 0; };
  EXPECT_EQ(C->DoGetMax(), 50);
  F.Grid->OnGetInplaceType = [](TObject*, TVxDBColumn*, TVxInplaceEditorType& T) { T = ieProgressbar; };
  EXPECT_EQ(C->DoGetInplaceType(), ieProgressbar);
  TStringList Own;
  Own.Add("a");
  // With no OnGetPickList the column's own PickList is returned.
  EXPECT_EQ(C->DoGetPickList(), C->PickList());
  F.Grid->OnGetPickList = [&Own](TObject*, TVxDBColumn*, TStrings*& L) { L = &Own; };
  EXPECT_EQ(C->DoGetPickList(), &Own);
}

// Covers four sources of display text: a plain field column, an expression column, an expression
// that fails to compile, and a lookup through the column's own list source. A fifth column has no
// field and no expression.
TEST(GridColumns, DisplayTextOfFieldExpressionAndLookupList) {
  TGridFixture F;
  TVxDBColumn* Plain = F.Grid->Columns()->Add();
  Plain->SetFieldName("Name");
  TVxDBColumn* Expr = F.Grid->Columns()->Add();
  Expr->SetExpression("Id*10");
  TVxDBColumn* Broken = F.Grid->Columns()->Add();
  Broken->SetExpression("Id*(");
  // A lookup list of the column's own: city codes to names.
  TVxMemoryDataSet Cities(nullptr);
  Cities.FieldDefs()->Add("Code", ftString, 10);
  Cities.FieldDefs()->Add("Long", ftString, 20);
  Cities.Open();
  Cities.AppendRecord({"Pécs", "Pécs városa"});
  Cities.AppendRecord({"Győr", "Győr városa"});
  Cities.First();
  TDataSource CitySource(nullptr);
  CitySource.SetDataSet(&Cities);
  TVxDBColumn* Look = F.Grid->Columns()->Add();
  Look->SetFieldName("City");
  Look->SetListSource(&CitySource);
  Look->SetKeyField("Code");
  Look->SetListField("Long");
  TVxDBColumn* None = F.Grid->Columns()->Add();
  int Fired = 0;
  None->OnGetText = [&Fired](TObject*, TVxDBColumn*, std::string&) { ++Fired; };
  // Moves the grid's dataset so every column reads the record with Id 4.
  F.Data.Locate("Id", Variant(4), {});  // Pécs
  EXPECT_EQ(Plain->GetDisplayText(), "Név 4");
  EXPECT_EQ(Expr->GetDisplayText(), "40");
  // A broken expression shows its compile error text instead of an empty cell.
  EXPECT_NE(Broken->GetDisplayText(), "");
  EXPECT_EQ(Broken->GetDisplayText(), Broken->ExpressionComponent()->CompileErrorText());
  EXPECT_EQ(Look->GetDisplayText(), "Pécs városa");
  // The lookup finds the key without leaving the list dataset moved off its first record.
  EXPECT_EQ(Cities.RecNo(), 1);  // the lookup dataset stays where it was
  F.Data.Locate("Id", Variant(2), {});  // Szeged: not in the list
  EXPECT_EQ(Look->GetDisplayText(), "");
  // A column with neither field nor expression yields "" without calling its OnGetText.
  EXPECT_EQ(None->GetDisplayText(), "");
  EXPECT_EQ(Fired, 0);
  // OnGetText runs after the text is built, with a non-null Sender, and may edit that text.
  Plain->OnGetText = [](TObject* Sender, TVxDBColumn*, std::string& T) { T += Sender ? "!" : "?"; };
  EXPECT_EQ(Plain->GetDisplayText(), "Név 2!");
}

// Freeing the image list clears it from both the column and the grid. The list source is watched
// on its own, so it stays set until it is freed too.
TEST(GridColumns, AFreedImageListOrListSourceLeavesTheColumns) {
  TGridFixture F;
  TVxDBColumn* C = F.Grid->Columns()->Add();
  auto* Images = new TImageList(nullptr);
  auto* Source = new TDataSource(nullptr);
  C->SetImages(Images);
  C->SetListSource(Source);
  F.Grid->SetImages(Images);
  delete Images;
  EXPECT_EQ(C->Images(), nullptr);
  EXPECT_EQ(F.Grid->Images(), nullptr);
  EXPECT_EQ(C->ListSource(), Source);
  delete Source;
  EXPECT_EQ(C->ListSource(), nullptr);
}

// Ways the first column or the grid lets go of the shared list before the list is freed.
enum TDrop { dpColumnList, dpColumnFreed, dpGridList };

// One image list, owned elsewhere, named by a column and by a second holder
// (the grid's Images, or another column): when one of them lets it go (the
// first column or the grid takes another list, or the column is freed), the
// grid stays told of the list's end for the other, which is cleared before
// the next paint or menu reads through it.
void ShareImagesThenDrop(bool GridShares, TDrop Drop) {
  // Adds the drop kind to any failure message, since one helper runs several kinds.
  SCOPED_TRACE(Drop);
  TGridFixture F;
  auto* Shared = new TImageList(nullptr);
  TImageList Other(nullptr);
  TVxDBColumn* Cols[2];
  for (TVxDBColumn*& C : Cols) {
    C = F.Grid->Columns()->Add();
    C->SetFieldName("Id");
    C->SetInplaceEditor(ieImageList);
  }
  Cols[0]->SetImages(Shared);
  if (GridShares)
    F.Grid->SetImages(Shared);
  else
    Cols[1]->SetImages(Shared);
  // Only one of these three lines acts in a given call, chosen by Drop.
  if (Drop == dpColumnList) Cols[0]->SetImages(&Other);
  if (Drop == dpColumnFreed) delete Cols[0];
  if (Drop == dpGridList) F.Grid->SetImages(&Other);
  delete Shared;
  // When the grid let go, the first column is the holder still naming the list. Otherwise the
  // holder is the grid or the second column.
  if (Drop == dpGridList)
    EXPECT_EQ(Cols[0]->Images(), nullptr);
  else
    EXPECT_EQ(GridShares ? F.Grid->Images() : Cols[1]->Images(), nullptr);
  // Painting and rebuilding the record menu read every column's and the grid's images, so a
  // pointer that was not cleared would be used after the list was freed.
  F.Grid->Repaint();
  F.Grid->UpdateRecordMenu();
}

TEST(GridColumns, AnImageListOfTwoColumnsStaysWatchedWhileOneNamesIt) {
  for (TDrop Drop : {dpColumnList, dpColumnFreed}) ShareImagesThenDrop(false, Drop);
}

// Only here does the grid hold the list, so dpGridList is added.
TEST(GridColumns, AnImageListOfTheGridAndAColumnStaysWatchedWhileOneNamesIt) {
  for (TDrop Drop : {dpColumnList, dpColumnFreed, dpGridList}) ShareImagesThenDrop(true, Drop);
}

// So do a menu added to the grid's menu that is its popup menu too, and a
// list source of two columns.
TEST(GridColumns, AMenuOrListSourceNamedTwiceStaysWatched) {
  // The menu is both the popup menu and the added menu. Clearing the added menu must not stop the
  // grid from watching it as its popup. Likewise, clearing A's list source must keep B's watched.
  TGridFixture F;
  auto* Menu = new TPopupMenu(nullptr);
  auto* Source = new TDataSource(nullptr);
  TVxDBColumn* A = F.Grid->Columns()->Add();
  TVxDBColumn* B = F.Grid->Columns()->Add();
  F.Grid->SetPopupMenu(Menu);
  F.Grid->SetPopUpMenuAdd(Menu);
  F.Grid->SetPopUpMenuAdd(nullptr);
  A->SetListSource(Source);
  B->SetListSource(Source);
  A->SetListSource(nullptr);
  delete Menu;
  delete Source;
  EXPECT_EQ(F.Grid->PopupMenu(), nullptr);
  EXPECT_EQ(B->ListSource(), nullptr);
}

// IsValueInList splits on ';', trims spaces from each item and compares without regard to case,
// accented capitals included. "a;;b" holds an empty item, so "" is found there. An empty list
// holds nothing, not even "".
TEST(GridColumns, CheckBoxListItemsAreTrimmedAndCaseBlind) {
  struct {
    const char* List;
    const char* Value;
    bool In;
  } Cases[] = {{"I; Y", "i", true}, {"I; Y", "y", true}, {"I; Y", "N", false}, {"", "", false},
               {" igen ;nem", "IGEN", true}, {"a;;b", "", true}, {"ő", "Ő", true}};
  for (auto& C : Cases) EXPECT_EQ(IsValueInList(C.List, C.Value), C.In) << C.List << " / " << C.Value;
}

// The progress painter's bar on a 100-pixel cell in blue on white.
struct TProgressCase {
  // Min and Max are the column's range, Value is the cell value, and Filled is the expected count
  // of blue pixels across the 100-pixel cell.
  int Min, Max;
  Variant Value;
  int Filled;
};

// The bar fills (Value-Min)/(Max-Min) of the width, clamped to the cell. Example: 0..200 with 50
// gives 50/200 of 100 = 25 pixels. 150 on 0..100 clamps to 100. An empty range, a value under Min
// and Null fill nothing.
TEST(GridColumns, ProgressBarFillsItsShareOfTheCell) {
  TGridFixture F;
  TVxDBColumn* C = F.Grid->Columns()->Add();
  C->SetInplaceEditor(ieProgressbar);
  C->SetColor(clBlue);
  TProgressCase Cases[] = {{0, 100, Variant(50), 50}, {0, 100, Variant(100), 100}, {0, 100, Variant(150), 100},
                           {10, 10, Variant(50), 0},  {20, 100, Variant(10), 0},   {0, 200, Variant(50), 25},
                           {0, 100, Null(), 0}};
  for (const TProgressCase& Case : Cases) {
    C->SetMin(Case.Min);
    C->SetMax(Case.Max);
    TBitmap B;
    B.SetWidth(100);
    B.SetHeight(10);
    bool Handled = false;
    C->DrawCellValue(B.Canvas(), TRect{0, 0, 100, 10}, Handled, {}, clWhite, Case.Value);
    EXPECT_TRUE(Handled);
    int Filled = 0;
    // Counts blue pixels along the middle row (y = 5) of the 10-pixel-high cell.
    for (int X = 0; X < 100; ++X)
      if (B.Canvas()->Pixels(X, 5) == clBlue) ++Filled;
    EXPECT_EQ(Filled, Case.Filled) << Case.Min << ".." << Case.Max;
  }
}

// DrawCellValue sets Handled for kinds that paint their own cell. A standard cell is left to the
// grid, and so is an image-list cell while the column has no image list.
TEST(GridColumns, KindsThatPaintThemselvesReportIt) {
  TGridFixture F;
  TVxDBColumn* C = F.Grid->Columns()->Add();
  C->SetFieldName("Name");
  struct {
    TVxInplaceEditorType Kind;
    Variant Value;
    bool Handled;
  } Cases[] = {{ieStandard, Variant("x"), false}, {ieImageList, Variant(1), false},  // no image list
               {iePassword, Variant("abc"), true}, {ieHyperlink, Null(), true},     {ieButton, Variant("ok"), true},
               {ieCheckbox, Null(), true},         {ieText, Variant("x"), true},    {ieImage, Variant("x"), true}};
  for (auto& Case : Cases) {
    C->SetInplaceEditor(Case.Kind);
    TBitmap B;
    B.SetWidth(40);
    B.SetHeight(16);
    bool Handled = false;
    C->DrawCellValue(B.Canvas(), TRect{0, 0, 40, 16}, Handled, {}, clWhite, Case.Value);
    EXPECT_EQ(Handled, Case.Handled) << static_cast<int>(Case.Kind);
  }
}

}  // namespace
}  // namespace vx
