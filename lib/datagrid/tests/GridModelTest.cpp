// One grid over each kind of dataset, driven by random moves (the dataset's,
// the grid's keys and its scroll bar), edits that move records in an index
// or out of a filter, bookmark jumps and resizes; after every step each row
// the grid shows must be the dataset's record in that place: the rows are a
// run of the records the dataset shows, in its order, as many as fit, with
// the current record on the grid's current row and the cells' texts its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "GridTestSupport.h"
#include "GroupModelSupport.h"
#include "data/Field.h"
#include "data/FieldDefs.h"
#include "datagrid/VxDBGridEditors.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxIndex.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx {
namespace {

using namespace vx::test;

struct TRef {
  int Id;
  int V;
  bool Deleted = false;
};

// The dataset under the grid and what the model knows of it.
struct TSubject {
  TDataSet* Data = nullptr;
  std::vector<TRef> Rows;
  bool Indexed = false;  // ordered by (V, Id); else by Id
  std::function<bool(const TRef&)> Shown;
  bool Editable = true;
  // The ids in the dataset's order, when the dataset itself is the reference
  // (read by a walk of its own); the id of its current record.
  std::function<std::vector<int>()> Order;
  std::function<int()> CurrentId;
};

std::vector<int> ShownIds(const TSubject& S) {
  if (S.Order) return S.Order();
  std::vector<TRef> R;
  for (const TRef& X : S.Rows)
    if (S.Shown(X)) R.push_back(X);
  if (S.Indexed)
    std::sort(R.begin(), R.end(), [](const TRef& A, const TRef& B) { return A.V != B.V ? A.V < B.V : A.Id < B.Id; });
  std::vector<int> Ids;
  for (const TRef& X : R) Ids.push_back(X.Id);
  return Ids;
}

// Checks the grid's rows; gives the id shown in the top row (0: none).
int CheckRows(TVxDBGrid* G, TSubject& S, const std::string& What) {
  TGridDataLink* L = G->DataLink();
  std::vector<int> Ids = ShownIds(S);
  int Fit = L->BufferCount();
  EXPECT_EQ(L->RecordCount(), std::min<int>(Fit, static_cast<int>(Ids.size()))) << What;
  TField* IdF = S.Data->FieldByName("ID");
  TField* VF = S.Data->FieldByName("V");
  auto IdNow = [&] { return S.CurrentId ? S.CurrentId() : IdF->AsInteger(); };
  int Cur = IdNow();
  EXPECT_EQ(G->RowCount(), G->TitleOffset() + std::max(1, L->RecordCount())) << What;
  if (Ids.empty() || L->RecordCount() == 0) return 0;
  auto At = std::find(Ids.begin(), Ids.end(), Cur);
  EXPECT_NE(At, Ids.end()) << What << ": the current record " << Cur << " is not one the dataset shows";
  int Old = L->ActiveRecord();
  EXPECT_EQ(G->Row(), G->TitleOffset() + Old) << What;
  std::vector<int> Window;
  for (int I = 0; I < L->RecordCount(); ++I) {
    L->SetActiveRecord(I);
    Window.push_back(IdNow());
    // The cells show that record's values.
    EXPECT_EQ(G->Columns()->Items(0)->GetDisplayText(), IdF->DisplayText()) << What;
    EXPECT_EQ(G->Columns()->Items(1)->GetDisplayText(), VF->DisplayText()) << What;
  }
  L->SetActiveRecord(Old);
  auto First = std::find(Ids.begin(), Ids.end(), Window.front());
  EXPECT_NE(First, Ids.end()) << What;
  if (First == Ids.end() || First - Ids.begin() + static_cast<long>(Window.size()) > static_cast<long>(Ids.size())) {
    ADD_FAILURE() << What << ": the rows run past the dataset's records";
    return 0;
  }
  EXPECT_TRUE(std::equal(Window.begin(), Window.end(), First)) << What << ": the rows are not the dataset's run";
  EXPECT_EQ(Window[Old], Cur) << What << ": the current row is another record";
  return Window.front();
}

void RunGridModel(TSubject& S, unsigned Seed, int Steps) {
  auto Form = ShownForm(340, 400);
  TDataSource Source(nullptr);
  Source.SetDataSet(S.Data);
  auto* G = new TVxDBGrid(Form.get());
  G->SetParent(Form.get());
  G->SetBounds(0, 0, 300, 200);
  G->Columns()->Add()->SetFieldName("ID");
  G->Columns()->Add()->SetFieldName("V");
  // Every other run without titles, indicator and row lines (other row offsets and heights).
  if (Seed % 2) G->SetOptions(G->Options() - TDBGridOptions{dgTitles, dgIndicator, dgRowLines});
  G->SetDataSource(&Source);
  ShowForm(Form.get());
  std::mt19937 Rng(Seed);
  auto Rand = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
  TDataSet& D = *S.Data;
  D.First();
  TBookmarkStr Saved;
  std::set<int> Tops;
  int Edits = 0;
  for (int Step = 0; Step < Steps; ++Step) {
    int Op = Rand(0, 11);
    std::string What = "step " + std::to_string(Step) + " op " + std::to_string(Op);
    switch (Op) {
      case 0: D.First(); break;
      case 1: D.Last(); break;
      case 2:
      case 3: D.MoveBy(Rand(-9, 9)); break;
      case 4: G->DataLink()->MoveBy(Rand(-2, 2)); break;  // the grid's arrow keys
      case 5: G->Perform(WM_VSCROLL, Rand(0, 1) ? SB_PAGEDOWN : SB_PAGEUP, 0); break;
      case 6:
      case 7: {  // an edit: the record may move in the index or leave the filter
        if (D.IsEmpty() || !S.Editable) break;
        int Id = D.FieldByName("ID")->AsInteger();
        int V = Rand(0, 99);
        What += " edit " + std::to_string(Id) + " to " + std::to_string(V);
        D.Edit();
        D.FieldByName("V")->SetAsInteger(V);
        D.Post();
        ++Edits;

        for (TRef& R : S.Rows)
          if (R.Id == Id) R.V = V;
        break;
      }
      case 8: Saved = D.IsEmpty() ? TBookmarkStr() : D.Bookmark(); break;
      case 9: {
        // Back to a saved record when it still shows.
        if (Saved.empty()) break;
        try {
          D.GotoBookmark(Saved);
        } catch (const std::exception&) {
          Saved.clear();
        }
        break;
      }
      case 10: G->SetBounds(0, 0, 300, Rand(60, 380)); break;
      case 11: {
        TGridBookmark B = G->Bookmark();
        D.MoveBy(Rand(-20, 20));
        G->SetBookmark(B);
        break;
      }
    }
    Tops.insert(CheckRows(G, S, What));
    if (::testing::Test::HasFailure()) return;
  }
  // The walk went through the table and changed it.
  EXPECT_GT(Tops.size(), 8u);
  if (S.Editable) {
    EXPECT_GT(Edits, 20);
  }
}

// 60 records (ID, V random 0..99, every seventh deleted) with an index on
// (V, ID) active, deleted records hidden and a filter that shows the V that
// are no multiple of 3; Refs gets the records.
std::unique_ptr<TVxDbfNtx> MakeModelTable(testing::TempDir& Dir, std::mt19937& Rng, std::vector<TRef>& Refs) {
  std::vector<testing::TRow> Rows;
  for (int Id = 1; Id <= 60; ++Id) {
    int V = std::uniform_int_distribution<int>(0, 99)(Rng);
    char IdText[16], VText[16];
    snprintf(IdText, sizeof IdText, "%6d", Id);
    snprintf(VText, sizeof VText, "%3d", V);
    Rows.push_back({{IdText, VText}, Id % 7 == 0});
    Refs.push_back({Id, V, Id % 7 == 0});
  }
  testing::MakeDbf(Dir.File("model.dbf"), {{"ID", 'N', 6}, {"V", 'N', 3}}, Rows);
  auto T = std::make_unique<TVxDbfNtx>(nullptr);
  T->SetDBFFileName(Dir.File("model.dbf"));
  T->AccessMode()->SetAccessMode(0x12);
  T->SetSetDeleted(true);
  T->Open();
  auto* I = static_cast<TVxNtxIndex*>(T->Indexes()->Add());
  I->SetNTXFileName(Dir.File("model.ntx"));
  I->SetKeyExpresion("STR(V,3)+STR(ID,6)");
  I->CreateIndex(false);
  I->SetActive(true);
  T->OnFilterRecord = [](TDataSet* D, bool& Accept) { Accept = D->FieldByName("V")->AsInteger() % 3 != 0; };
  T->SetFiltered(true);
  return T;
}

class GridModel : public ::testing::TestWithParam<int> {};

TEST_P(GridModel, OverADbfTableWithAnIndexHiddenDeletedRecordsAndAFilter) {
  testing::TempDir Dir;
  TSubject S;
  std::mt19937 Rng(100 + GetParam());
  auto T = MakeModelTable(Dir, Rng, S.Rows);
  TVxDbfNtx& Table = *T;
  S.Data = &Table;
  S.Indexed = true;
  S.Shown = [](const TRef& R) { return !R.Deleted && R.V % 3 != 0; };
  RunGridModel(S, 7u + GetParam(), 1500);
}

TEST_P(GridModel, OverAMemoryDataSetWithAFilter) {
  TVxMemoryDataSet D(nullptr);
  D.FieldDefs()->Add("ID", ftInteger);
  D.FieldDefs()->Add("V", ftInteger);
  D.OnFilterRecord = [](TDataSet* S, bool& Accept) { Accept = S->FieldByName("V")->AsInteger() % 3 != 0; };
  D.Open();
  TSubject S;
  std::mt19937 Rng(200 + GetParam());
  for (int Id = 1; Id <= 50; ++Id) {
    int V = std::uniform_int_distribution<int>(0, 99)(Rng);
    D.AppendRecord({Id, V});
    S.Rows.push_back({Id, V});
  }
  D.SetFiltered(true);
  S.Data = &D;
  S.Shown = [](const TRef& R) { return R.V % 3 != 0; };
  RunGridModel(S, 11u + GetParam(), 1500);
}

TEST_P(GridModel, OverAGroupingDataSet) {
  auto M = MakeGroupModel(300 + GetParam(), 60);
  TDataSet* G = M->Grouped.get();
  TSubject S;
  S.Data = G;
  S.Editable = false;
  S.CurrentId = [G] { return GroupRowId(G); };
  // The grouped rows in their order, read once by a walk of the dataset.
  std::vector<int> Ids;
  for (G->First(); !G->Eof(); G->Next()) Ids.push_back(GroupRowId(G));
  ASSERT_GT(Ids.size(), 70u);
  S.Order = [Ids] { return Ids; };
  RunGridModel(S, 13u + GetParam(), 1500);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GridModel, ::testing::Values(1, 2, 3));

// Without any grid: the model's DBF table edited at random (values the
// filter may refuse) and moved; after each step the table still reads its
// shown records (it once read empty after an edit took the current record
// out of the filter: the engine went on from the record's old neighbours).
TEST(DbfEngine, EditsThatLeaveTheFilterKeepTheTableReadable) {
  testing::TempDir Dir;
  std::vector<TRef> Refs;
  std::mt19937 Rng(102);
  auto Table = MakeModelTable(Dir, Rng, Refs);
  TVxDbfNtx& T = *Table;
  for (int Step = 0; Step < 3000; ++Step) {
    int Op = std::uniform_int_distribution<int>(0, 3)(Rng);
    if (Op == 0) T.MoveBy(std::uniform_int_distribution<int>(-9, 9)(Rng));
    if (Op == 1) T.First();
    if (Op >= 2 && !T.IsEmpty()) {
      int Id = T.FieldByName("ID")->AsInteger(), V = std::uniform_int_distribution<int>(0, 99)(Rng);
      T.Edit();
      T.FieldByName("V")->SetAsInteger(V);
      T.Post();
      for (TRef& R : Refs)
        if (R.Id == Id) R.V = V;
    }
    bool AnyShown = std::any_of(Refs.begin(), Refs.end(), [](const TRef& R) { return !R.Deleted && R.V % 3 != 0; });
    ASSERT_EQ(T.IsEmpty(), !AnyShown) << "step " << Step;
  }
}

}  // namespace
}  // namespace vx
