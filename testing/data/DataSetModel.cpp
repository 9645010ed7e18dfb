/*
 * Runs the random model test: a Reference keeps the expected state as a plain list of rows with
 * the filter rule, a current id and BOF/EOF flags, and each step applies one operation to both the
 * dataset and the Reference, then compares cursor, flags, counts, record number and the windows of
 * three data links. The links share one TDataSource; Grid keeps N rows, Resized gets a random
 * height now and then, and Control keeps one. Steps come from an mt19937 seeded with Seed, so a
 * failing run repeats exactly. When the subject is not Editable, the edit operations become plain
 * moves.
 */
#include "testing/data/DataSetModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "data/DataSource.h"
#include "data/DbConsts.h"
#include "testing/data/TestDataSet.h"

namespace vx::testing {
namespace {

class Reference {
 public:
  std::vector<TModelRow> Rows;
  bool Filtered = false;
  // CurId 0 means no current row.
  int CurId = 0;  // 0: empty
  bool Bof = true, Eof = true;

  // With the filter on, a row with V = 6 is hidden and one with V = 7 is shown.
  bool Shown(const TModelRow& R) const { return !Filtered || R.V % 3 != 0; }
  std::vector<int> VisibleIds() const {
    std::vector<int> Ids;
    for (const TModelRow& R : Rows)
      if (Shown(R)) Ids.push_back(R.Id);
    return Ids;
  }
  int Pos(int Id) const {
    for (size_t i = 0; i < Rows.size(); ++i)
      if (Rows[i].Id == Id) return static_cast<int>(i);
    return -1;
  }
  // The current row's index among the shown rows; -1 when there is no current row or it is hidden.
  int Cur() const {
    auto V = VisibleIds();
    auto It = std::find(V.begin(), V.end(), CurId);
    return It == V.end() ? -1 : static_cast<int>(It - V.begin());
  }
  // Bof is set even when rows exist; Eof is set only when nothing is shown.
  void First() {
    auto V = VisibleIds();
    CurId = V.empty() ? 0 : V.front();
    Bof = true;
    Eof = V.empty();
  }
  void Last() {
    auto V = VisibleIds();
    CurId = V.empty() ? 0 : V.back();
    Eof = true;
    Bof = V.empty();
  }
  // Returns the distance actually moved and does nothing when heading toward a flag already set,
  // e.g. D = 3 at Eof gives 0. With 5 shown rows at index 3, D = 4 gives T = 7, clamped to 4 with
  // Eof set, and returns 1. Landing exactly on the last row (index 2, D = 2) leaves Eof false.
  int MoveBy(int D) {
    if (!((D > 0 && !Eof) || (D < 0 && !Bof))) return 0;
    auto V = VisibleIds();
    Bof = Eof = false;
    int C = Cur(), T = C + D;
    if (T > static_cast<int>(V.size()) - 1) {
      T = static_cast<int>(V.size()) - 1;
      Eof = true;
    }
    if (T < 0) {
      T = 0;
      Bof = true;
    }
    CurId = V[T];
    return T - C;
  }
  // After a change at storage position P: the first shown row from P on,
  // else the last shown row before it.
  void Settle(int P) {
    CurId = 0;
    for (int i = P; i < static_cast<int>(Rows.size()); ++i)
      if (Shown(Rows[i])) {
        CurId = Rows[i].Id;
        break;
      }
    // The backward scan starts at min(P, size) - 1, so P can equal the size after the last row is
    // deleted. Example: rows a, b, c; deleting c gives P = 2 and size 2; the forward scan finds
    // nothing and the backward scan lands on b.
    if (!CurId)
      for (int i = std::min(P, static_cast<int>(Rows.size())) - 1; i >= 0; --i)
        if (Shown(Rows[i])) {
          CurId = Rows[i].Id;
          break;
        }
    // Both flags are set only when no row is shown at all.
    Bof = Eof = CurId == 0;
  }
};

}  // namespace

void RunDataSetModel(TModelSubject& S, int N, unsigned Seed, int Steps) {
  TDataSet& D = *S.DataSet;
  TDataSource Source(nullptr);
  Source.SetDataSet(&D);
  // Grid keeps N rows; Resized is a second grid whose height changes now and
  // then; Control is a one-row control.
  TRecordingLink Grid, Resized, Control;
  Grid.SetBufferCount(N);
  Grid.SetDataSource(&Source);
  Control.SetDataSource(&Source);
  Resized.SetDataSource(&Source);
  ASSERT_TRUE(D.Active());

  Reference R;
  R.Rows = S.Rows;
  // The subject may already be open with its filter on.
  R.Filtered = D.Filtered();
  std::mt19937 Rng(Seed);
  int NextId = 1;
  // New ids start past the largest existing one, so Pos never confuses two rows.
  for (const TModelRow& Row : R.Rows) NextId = std::max(NextId, Row.Id + 1);
  auto Rand = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
  D.First();
  R.First();
  TBookmark Saved;
  int SavedId = 0;

  // Reads the id of the link's top buffer row by making row 0 active for a moment, then restoring
  // the active row; returns that row's index among the shown rows, or -1 for an empty window.
  auto TopIndex = [&](TRecordingLink& L) {
    if (L.RecordCount() == 0) return -1;
    int Active = L.ActiveRecord();
    L.SetActiveRecord(0);
    int Id = S.CurrentId();
    L.SetActiveRecord(Active);
    auto V = R.VisibleIds();
    return static_cast<int>(std::find(V.begin(), V.end(), Id) - V.begin());
  };

  for (int Step = 0; Step < Steps; ++Step) {
    int Op = Rand(0, 16);
    std::string What = "step " + std::to_string(Step) + " op " + std::to_string(Op);
    Grid.Notes.clear();
    Control.Notes.clear();
    // Taken before the operation, so a scroll's Distance can be checked against how far the top
    // moved.
    int TopBefore = TopIndex(Grid);
    bool PureMove = false;
    int Moved = 0;
    // Operations 5 to 9 change data, so a read-only subject gets a move instead.
    if (!S.Editable && Op >= 5 && Op <= 9) Op = 2;
    switch (Op) {
      case 0: D.First(); R.First(); break;
      case 1: D.Last(); R.Last(); break;
      case 2: case 3: case 4: {
        int Dist = Rand(-6, 6);
        Moved = D.MoveBy(Dist);
        ASSERT_EQ(Moved, R.MoveBy(Dist)) << What;
        PureMove = true;
        break;
      }
      case 5: {  // edit
        if (R.CurId == 0) break;
        int V = Rand(0, 99);
        D.Edit();
        D.FieldByName("V")->SetAsInteger(V);
        D.Post();
        // The new V may hide the row (e.g. V = 9 with the filter on); Settle then expects the next
        // shown row at or after its position.
        R.Rows[R.Pos(R.CurId)].V = V;
        R.Settle(R.Pos(R.CurId));
        break;
      }
      case 6: case 7: {  // insert before the current row, or append
        int V = Rand(0, 99);
        bool Append = Op == 7;
        // Append goes to the end; an insert goes before the current row, or at the start when
        // there is no current row.
        int P = Append || R.CurId == 0 ? (Append ? static_cast<int>(R.Rows.size()) : 0) : R.Pos(R.CurId);
        if (Append) D.Append(); else D.Insert();
        D.FieldByName("ID")->SetAsInteger(NextId);
        D.FieldByName("V")->SetAsInteger(V);
        D.Post();
        R.Rows.insert(R.Rows.begin() + P, {NextId++, V});
        R.Settle(P);
        break;
      }
      case 8: {  // insert, then change the mind
        D.Insert();
        D.FieldByName("V")->SetAsInteger(1);
        D.Cancel();
        // Cancelling the insert returns to the row with neither flag set.
        if (R.CurId) R.Bof = R.Eof = false;
        break;
      }
      case 9: {  // delete
        if (R.CurId == 0) {
          // Deleting with no current row must raise.
          EXPECT_THROW(D.Delete(), EDatabaseError) << What;
          break;
        }
        int P = R.Pos(R.CurId);
        D.Delete();
        R.Rows.erase(R.Rows.begin() + P);
        R.Settle(P);
        break;
      }
      case 10: {  // filter on or off
        D.SetFiltered(!D.Filtered());
        R.Filtered = !R.Filtered;
        int P = R.Pos(R.CurId);
        // Only a subject that keeps the row, and only when the row is still shown, stays put;
        // otherwise the dataset is expected on its first row.
        if (S.FilterKeepsRow && P >= 0 && R.Shown(R.Rows[P]))
          R.Bof = R.Eof = false;
        else
          R.First();
        break;
      }
      case 11:  // remember the position
        Saved = D.GetBookmark();
        SavedId = R.CurId;
        // The bookmark is empty exactly when there is no current row.
        ASSERT_EQ(Saved.empty(), SavedId == 0) << What;
        break;
      case 12: {  // back to a remembered position
        if (Saved.empty()) break;
        int P = R.Pos(SavedId);
        // The saved row has been deleted or is now hidden: such a subject is skipped if it reads
        // the current record regardless of the filter; otherwise the jump must raise.
        if (P < 0 || !R.Shown(R.Rows[P])) {
          if (S.CurrentIgnoresFilter) break;
          EXPECT_THROW(D.GotoBookmark(Saved), EDatabaseError) << What;
        } else {
          D.GotoBookmark(Saved);
          R.CurId = SavedId;
          R.Bof = R.Eof = false;
        }
        break;
      }
      case 13:
        D.Refresh();
        if (R.CurId) R.Bof = R.Eof = false;
        break;
      case 14:  // to a record number
        if (!S.PhysicalNumbers) {
          if (R.CurId) {
            // Logical numbers count shown rows only, so number No is shown index No - 1.
            int No = Rand(1, static_cast<int>(R.VisibleIds().size()));
            D.SetRecNo(No);
            R.CurId = R.VisibleIds()[No - 1];
            R.Bof = R.Eof = false;
          }
        } else if (!R.Rows.empty()) {
          int No = Rand(1, static_cast<int>(R.Rows.size()));
          if (!S.CurrentIgnoresFilter) {
            D.SetRecNo(No);
            // The dataset lands on the first shown row at or after that storage position.
            R.Settle(No - 1);
          } else if (R.Shown(R.Rows[No - 1])) {
            // Asking for the row that is already current leaves the flags as they were, e.g. Eof
            // stays set after Last.
            bool Same = R.CurId != 0 && R.Pos(R.CurId) == No - 1;
            D.SetRecNo(No);
            if (!Same) {
              R.CurId = R.Rows[No - 1].Id;
              R.Bof = R.Eof = false;
            }
          }
        }
        break;
      case 15: {  // a batch with controls disabled, as a scan does
        // A scan run with controls disabled must reach the grid as a single deDataSetChange. The
        // Reference then moves far past any row count, which clamps to the last row with Eof set.
        D.DisableControls();
        D.First();
        while (!D.Eof()) D.Next();
        D.EnableControls();
        R.First();
        R.MoveBy(1 << 20);
        ASSERT_EQ(Grid.Notes.size(), 1u) << What;
        EXPECT_EQ(Grid.Notes[0].Kind, deDataSetChange) << What;
        break;
      }
      case 16:
        Resized.SetBufferCount(Rand(1, 25));
        break;
    }

    auto V = R.VisibleIds();
    // Every operation must leave the dataset browsing.
    ASSERT_EQ(D.State(), dsBrowse) << What;
    ASSERT_EQ(D.Bof(), R.Bof) << What;
    ASSERT_EQ(D.Eof(), R.Eof) << What;
    ASSERT_EQ(D.IsEmpty(), V.empty()) << What;
    // Physical numbering counts every row; otherwise only shown rows count.
    ASSERT_EQ(D.RecordCount(), static_cast<int>(S.PhysicalNumbers ? R.Rows.size() : V.size())) << What;
    if (V.empty()) {
      ASSERT_EQ(Grid.RecordCount(), 0) << What;
      continue;
    }
    int Cur = R.Cur();
    ASSERT_GE(Cur, 0) << What;
    ASSERT_EQ(S.CurrentId(), R.CurId) << What;
    // Example with physical numbers: the current row at storage position 4 is RecNo 5, even if it
    // is only the second shown row.
    ASSERT_EQ(D.RecNo(), S.PhysicalNumbers ? R.Pos(R.CurId) + 1 : Cur + 1) << What;

    // Each grid's window: full as far as the rows go, the active row in it,
    // and every row of it the right record.
    for (TRecordingLink* L : {&Grid, &Resized}) {
      // A window holds as many rows as fit, e.g. a buffer of 10 with 4 shown rows holds 4.
      ASSERT_EQ(L->RecordCount(), std::min<int>(L->BufferCount(), static_cast<int>(V.size()))) << What;
      int A = L->ActiveRecord();
      ASSERT_GE(A, 0) << What;
      ASSERT_LT(A, L->RecordCount()) << What;
      for (int Row = 0; Row < L->RecordCount(); ++Row) {
        L->SetActiveRecord(Row);
        // The active buffer row A holds shown index Cur, so buffer row Row holds shown index Cur -
        // A + Row; e.g. Cur = 7 and A = 2 put shown row 5 at the top.
        ASSERT_EQ(S.CurrentId(), V[Cur - A + Row]) << What << " row " << Row;
      }
      L->SetActiveRecord(A);
    }
    ASSERT_EQ(Control.RecordCount(), 1) << What;
    ASSERT_EQ(Control.ActiveRecord(), 0) << What;

    // A pure move tells each link once; a scroll says how far its window went.
    if (PureMove && Moved != 0) {
      ASSERT_EQ(Control.Notes.size(), 1u) << What;
      ASSERT_EQ(Grid.Notes.size(), 1u) << What;
      // For the one-row control, a scroll note's distance equals the move; for the grid, it equals
      // the change in top index, checked only when the window had rows before the step.
      if (Control.Notes[0].Kind == deDataSetScroll) {
        EXPECT_EQ(Control.Notes[0].Distance, Moved) << What;
      }
      if (Grid.Notes[0].Kind == deDataSetScroll && TopBefore >= 0) {
        EXPECT_EQ(TopIndex(Grid), TopBefore + Grid.Notes[0].Distance) << What;
      }
    }
  }
  D.Close();
  // Closing empties the grid's window and makes it inactive.
  EXPECT_EQ(Grid.RecordCount(), 0);
  EXPECT_FALSE(Grid.Active());
}

}  // namespace vx::testing
