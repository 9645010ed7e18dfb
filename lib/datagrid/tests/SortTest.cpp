// Sorting by the titles: clicks on titles, Shift adding fields, the sort
// marks, the ORDER BY list of a query's SQL text, and only plain names in it.
#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "data/DBTables.h"
#include "datagrid/VxDBGridSort.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxIndex.h"
#include "rtl/AnsiStrings.h"
#include "rtl/Exceptions.h"
#include "rtl/StringList.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx {
namespace {

using test::ClickAt;
using test::TGridFixture;

TEST(SortSql, TheOrderListIsReplacedAndTheRestKept) {
  struct {
    const char* Text;
    const char* Expected;
  } Cases[] = {
      {"SELECT * FROM T ORDER BY A Desc, B Desc", "SELECT * FROM T ORDER BY X Asc"},
      {"select * from t\r\norder by a,\r\n b.c asc\r\nlimit 5", "select * from t\r\norder by X Asc\r\nlimit 5"},
      {"SELECT * FROM T ORDER  BY A", "SELECT * FROM T ORDER  BY X Asc"},
      {"SELECT * FROM T", "SELECT * FROM T"},
      {"SELECT ORDER FROM T", "SELECT ORDER FROM T"},
      {"SELECT * FROM T ORDER BY ", "SELECT * FROM T ORDER BY "},
      {"SELECT BORDER FROM T ORDER BY Ascii DESC", "SELECT BORDER FROM T ORDER BY X Asc"},
      {"(SELECT * FROM T ORDER BY A)", "(SELECT * FROM T ORDER BY X Asc)"},
  };
  // Only the list after ORDER BY is replaced. Whatever follows it, such as the LIMIT line or the
  // closing bracket, is kept, as is any spacing between ORDER and BY. Text with no ORDER BY, or
  // with an empty list, is returned unchanged. BORDER and Ascii are not taken for keywords.
  for (const auto& C : Cases) EXPECT_EQ(RewriteOrderBy(C.Text, "X Asc"), C.Expected) << C.Text;
}

TEST(SortSql, OnlyPlainNamesWithADirectionGoIntoTheText) {
  // Accepted text is empty, or comma-separated names, which may hold dots, letters, digits and
  // underscores. Each name is followed by exactly one space and Asc or Desc in any case. A missing
  // direction, a semicolon, a trailing comma, brackets, another word or a double space all throw
  // EInvalidOperation.
  for (const char* Good : {"", "A Asc", "T.B Desc,C asc", "Név_2 Desc"}) EXPECT_NO_THROW(CheckSortFields(Good)) << Good;
  for (const char* Bad : {"A", "A Asc;DROP TABLE T", "A Asc,", "(SELECT 1) Asc", "A Asc,B Up", "A  Asc"})
    EXPECT_THROW(CheckSortFields(Bad), EInvalidOperation) << Bad;
}

TEST(SortSql, AQuerysTextFollowsTheSortFieldsAndOnSortChangeReplacesTheRewrite) {
  TQuery Q(nullptr);
  Q.SQL()->SetText("SELECT * FROM T ORDER BY A Desc, B Desc");
  TDataSource S(nullptr);
  S.SetDataSet(&Q);
  TGridFixture F;
  F.Grid->SetDataSource(&S);
  // SetSortFields writes the list into the query's SQL, and afterwards the query is not active.
  F.Grid->SetSortFields("NAME Asc,CITY Desc");
  // TrimRight drops whatever trails the SQL list's text, so only the statement itself is compared.
  EXPECT_EQ(TrimRight(Q.SQL()->Text()), "SELECT * FROM T ORDER BY NAME Asc,CITY Desc");
  EXPECT_FALSE(Q.Active());
  int Told = 0;
  F.Grid->OnSortChange = [&](TObject*) { ++Told; };
  F.Grid->SetSortFields("NAME Desc");
  // With OnSortChange set, the handler is called once per change and the SQL keeps its earlier
  // list. Setting the same text again calls nothing.
  F.Grid->SetSortFields("NAME Desc");  // the same text again: nothing
  EXPECT_EQ(Told, 1);
  EXPECT_EQ(TrimRight(Q.SQL()->Text()), "SELECT * FROM T ORDER BY NAME Asc,CITY Desc");
  F.Grid->OnSortChange = nullptr;
  // Rejected text throws before the SQL is touched.
  EXPECT_THROW(F.Grid->SetSortFields("NAME Asc;DELETE FROM T"), EInvalidOperation);
  EXPECT_EQ(TrimRight(Q.SQL()->Text()), "SELECT * FROM T ORDER BY NAME Asc,CITY Desc");
}

// Title clicks: ascending, descending, ascending; Shift adds the next field.
void ClickTitles(TVxDBGrid* G, TDataSet* D) {
  G->SetAutoSorted(true);
  // The bookmark is kept to show, at the end, that sorting leaves the current record where it was.
  const std::string Bookmark = D->Bookmark();
  auto Title = [G](int Col) {
    TRect R = G->CellRect(Col, 0);
    ClickAt(G, R.Left + 5, R.Top + 3);
  };
  // Raw column 2 is column item 1, behind the indicator.
  Title(2);
  EXPECT_EQ(G->SortFields(), G->Columns()->Items(1)->FieldName() + " Asc");
  Title(2);
  EXPECT_EQ(G->SortFields(), G->Columns()->Items(1)->FieldName() + " Desc");
  EXPECT_EQ(G->Columns()->Items(1)->SortType(), gtDescending);
  Title(2);
  EXPECT_EQ(G->Columns()->Items(1)->SortType(), gtAscending);
  // Passing true to SortByColumn adds a field the way Shift does: item 0 is appended after item 1.
  G->SortByColumn(G->Columns()->Items(0), true);
  EXPECT_EQ(G->SortFields(),
            G->Columns()->Items(1)->FieldName() + " Asc," + G->Columns()->Items(0)->FieldName() + " Asc");
  // Item 0 was ascending, so the next click turns it descending and clears item 1.
  Title(1);  // without Shift the others lose their sort
  EXPECT_EQ(G->SortFields(), G->Columns()->Items(0)->FieldName() + " Desc");
  EXPECT_EQ(G->Columns()->Items(1)->SortType(), gtNone);
  // A dataset without a Sql text is not touched.
  EXPECT_EQ(D->Bookmark(), Bookmark);
}

TEST(SortTitles, ClicksOverAMemoryDataset) {
  TGridFixture F;
  F.Data.MoveBy(3);
  ClickTitles(F.Grid, &F.Data);
  // An expression column sorts only when OnSortAccept accepts.
  TVxDBColumn* C = F.Grid->Columns()->Items(2);
  // Once given an expression, the column sorts only if its OnSortAccept sets Accept.
  C->SetExpression("1+1");
  TRect R = F.Grid->CellRect(3, 0);
  ClickAt(F.Grid, R.Left + 5, R.Top + 3);
  EXPECT_EQ(C->SortType(), gtNone);
  C->OnSortAccept = [](TObject*, TColumn*, bool& Accept) { Accept = true; };
  ClickAt(F.Grid, R.Left + 5, R.Top + 3);
  EXPECT_EQ(C->SortType(), gtAscending);
}

TEST(SortTitles, ClicksOverADbfTableWithAnIndex) {
  testing::TempDir Dir;
  testing::MakeDbf(Dir.File("s.dbf"), {{"ID", 'N', 4}, {"NAME", 'C', 10}},
                   {{{"   2", "b         "}}, {{"   1", "a         "}}, {{"   3", "c         "}}});
  TVxDbfNtx T(nullptr);
  T.SetDBFFileName(Dir.File("s.dbf"));
  T.AccessMode()->SetAccessMode(0x12);
  T.Open();
  auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
  I->SetNTXFileName(Dir.File("s.ntx"));
  I->SetKeyExpresion("NAME");
  I->CreateIndex(false);
  I->SetActive(true);
  // The index orders the records by NAME as a, b, c. First then Next leaves the table on "b",
  // which the last check expects to be unchanged.
  T.First();
  T.Next();
  TGridFixture F;
  TDataSource S(nullptr);
  S.SetDataSet(&T);
  F.Grid->SetDataSource(&S);
  ClickTitles(F.Grid, &T);
  EXPECT_EQ(T.FieldByName("NAME")->AsString(), "b         ");
}

}  // namespace
}  // namespace vx
