// Navigation pinned by a model: random moves over a table with deleted
// records, an expression filter and an event filter, against a plain list of
// the records a reader should see.
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "data/Field.h"
#include "dbf/SmartDbf.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx {
namespace {

// "N" and the number (written so that GCC 12 does not warn falsely about "N" + to_string).
std::string RecName(int i) {
  std::string s = "N";
  s += std::to_string(i);
  return s;
}

// One record as the model holds it: a 1-based record number, the NAME text, an amount that is
// empty when the AMOUNT field is blank, and the deletion mark.
struct Rec {
  int recNo;
  std::string name;
  std::optional<int> amount;
  bool deleted;
};

// Mirror of what the table should show: cur indexes recs and is -1 when no record is visible, and
// bof and eof follow the dataset's flags after each move.
class Model {
 public:
  std::vector<Rec> recs;
  bool setDeleted = false;
  bool exprFilter = false;   // AMOUNT > 0
  bool eventFilter = false;  // record number not divisible by 3
  bool filtered = false;
  int cur = -1;  // index into recs
  bool bof = true, eof = true;

  // While filtered, the event filter, the expression filter and the deleted flag must all pass.
  // When not filtered, only the deleted flag counts, so a blank amount fails AMOUNT > 0 only while
  // filtered.
  bool Visible(int i) const {
    const Rec& r = recs[i];
    bool ok = true;
    if (filtered) {
      if (eventFilter) ok = ok && r.recNo % 3 != 0;
      if (exprFilter) ok = ok && r.amount && *r.amount > 0;
      if (setDeleted) ok = ok && !r.deleted;
    } else if (setDeleted) {
      ok = !r.deleted;
    }
    return ok;
  }
  int NextVisible(int from) const {
    for (int i = from + 1; i < static_cast<int>(recs.size()); ++i)
      if (Visible(i)) return i;
    return -1;
  }
  int PriorVisible(int from) const {
    for (int i = from - 1; i >= 0; --i)
      if (Visible(i)) return i;
    return -1;
  }
  // Bof stays true even when a record is found; eof is set only when no record is visible.
  void First() {
    cur = NextVisible(-1);
    bof = true;
    eof = cur < 0;
  }
  void Last() {
    cur = PriorVisible(static_cast<int>(recs.size()));
    eof = true;
    bof = cur < 0;
  }
  // A zero distance, or a move toward an edge already reached, changes nothing. Otherwise both
  // flags clear and cur walks visible records, stopping on the last one it reached. Example:
  // visible indexes {2, 5}, cur 2, MoveBy(3) gives cur 5 and eof true.
  void MoveBy(int d) {
    if ((d > 0 && eof) || (d < 0 && bof) || d == 0) return;
    bof = eof = false;
    while (d > 0) {
      int n = NextVisible(cur);
      if (n < 0) {
        eof = true;
        break;
      }
      cur = n;
      --d;
    }
    while (d < 0) {
      int p = PriorVisible(cur);
      if (p < 0) {
        bof = true;
        break;
      }
      cur = p;
      ++d;
    }
  }
  // Refuses an index out of range or a hidden record, leaving cur and both flags as they were.
  bool GoTo(int i) {
    if (i < 0 || i >= static_cast<int>(recs.size()) || !Visible(i)) return false;
    cur = i;
    bof = eof = false;
    return true;
  }
  // Keeps a still-visible current record. Otherwise it takes the next visible record, then the
  // prior one. With none, cur is -1 and both flags are set.
  void Refresh() {
    if (cur >= 0 && Visible(cur)) {
      bof = eof = false;
      return;
    }
    int n = cur < 0 ? NextVisible(-1) : NextVisible(cur);
    if (n < 0) n = PriorVisible(cur < 0 ? static_cast<int>(recs.size()) : cur);
    cur = n;
    bof = eof = cur < 0;
  }
};

// Flags are checked first; with no model record, the table must be empty. NAME comes back padded
// to its width of 10, so "N7" is compared with "N7" plus eight spaces.
void CheckSame(TVxSmartDbf& t, const Model& m, const std::string& step) {
  ASSERT_EQ(t.Eof(), m.eof) << step << " model cur " << m.cur << " recno " << t.RecNo() << " filtered " << m.filtered << " del " << m.setDeleted << " ev " << m.eventFilter;
  ASSERT_EQ(t.Bof(), m.bof) << step;
  if (m.cur < 0) {
    ASSERT_TRUE(t.IsEmpty()) << step;
    return;
  }
  ASSERT_EQ(t.RecNo(), m.recs[m.cur].recNo) << step;
  ASSERT_EQ(t.FieldByName("NAME")->AsString(), m.recs[m.cur].name + std::string(10 - m.recs[m.cur].name.size(), ' '))
      << step;
}

// About one record in five is deleted, and one in seven has a blank amount. The others hold -50 to
// 50, written with two decimals.
void RunModel(unsigned seed, int bufferSize, int records) {
  testing::TempDir dir;
  std::string name = dir.File("m.dbf");
  std::mt19937 rng(seed);
  Model m;
  std::vector<testing::TRow> rows;
  for (int i = 1; i <= records; ++i) {
    Rec r{i, RecName(i), std::nullopt, rng() % 5 == 0};
    if (rng() % 7 != 0) r.amount = static_cast<int>(rng() % 101) - 50;
    m.recs.push_back(r);
    std::string amount;
    if (r.amount) {
      amount = std::to_string(*r.amount);
      amount += ".00";
    }
    rows.push_back({{r.name, amount}, r.deleted});
  }
  testing::MakeDbf(name, {{"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}}, rows);

  TVxSmartDbf t(nullptr);
  t.SetDBFFileName(name);
  t.SetBufferSize(bufferSize);
  // The expression is set but not active: Filtered stays off until op 9 toggles it.
  t.SetFilter("AMOUNT > 0");
  t.Open();
  m.First();
  CheckSame(t, m, "open");
  // Each bookmark is paired with the model index of the record it was taken on.
  std::vector<std::pair<TBookmark, int>> marks;
  for (int step = 0; step < 400; ++step) {
    int op = static_cast<int>(rng() % 13);
    std::string what = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " op " + std::to_string(op);
    switch (op) {
      case 0: t.First(); m.First(); break;
      case 1: t.Last(); m.Last(); break;
      case 2:
      case 3: t.Next(); m.MoveBy(1); break;
      case 4: t.Prior(); m.MoveBy(-1); break;
      case 5: {
        int d = static_cast<int>(rng() % 11) - 5;
        t.MoveBy(d);
        m.MoveBy(d);
        break;
      }
      case 6: {
        // r runs from 0 to records + 1, so both record numbers outside the table are tried; GoTo
        // refuses them as -1 and records.
        int r = static_cast<int>(rng() % (records + 2));
        t.SetRecNo(r);
        m.GoTo(r - 1);
        break;
      }
      case 7: {
        int r = 1 + static_cast<int>(rng() % records);
        bool found = t.Locate("NAME", Variant(RecName(r)), {});
        ASSERT_EQ(found, m.GoTo(r - 1)) << what;
        break;
      }
      case 8:
        t.SetSetDeleted(!t.SetDeleted());
        m.setDeleted = t.SetDeleted();
        m.Refresh();
        break;
      case 9:
        t.SetFiltered(!t.Filtered());
        m.filtered = t.Filtered();
        // The expression never changes, so it counts whenever Filtered is on.
        m.exprFilter = true;
        // Switching the filter off is handled after the switch.
        if (m.filtered) m.Refresh();
        break;
      case 10:
        if (t.OnFilterRecord) {
          t.OnFilterRecord = nullptr;
          m.eventFilter = false;
        } else {
          // Accepts the same records as the model's eventFilter: numbers not divisible by 3.
          t.OnFilterRecord = [&t](TDataSet*, bool& Accept) { Accept = t.RecNo() % 3 != 0; };
          m.eventFilter = true;
        }
        t.Refresh();
        m.Refresh();
        break;
      case 11:
        if (m.cur >= 0) marks.push_back({t.GetBookmark(), m.cur});
        break;
      case 12:
        if (!marks.empty()) {
          auto [b, i] = marks[rng() % marks.size()];
          // A bookmark is followed only if its record is still visible under the current settings.
          if (m.Visible(i)) {
            t.GotoBookmark(b);
            m.GoTo(i);
          }
        }
        break;
    }
    if (op == 9 && !m.filtered) {
      // Switching the filter off refreshes too.
      m.Refresh();
    }
    CheckSame(t, m, what);
    // A failed ASSERT in CheckSame returns only from CheckSame, so the loop stops here.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(SmartDbfNavigation, RandomMovesMatchTheModel) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    // Records are 19 bytes (deletion flag, 10 and 8), so a 64-byte buffer holds three.
    RunModel(seed, 64, 40);  // three records a block: the cache refills all the time
    if (HasFatalFailure()) return;
    RunModel(seed + 100, 4096, 60);
    if (HasFatalFailure()) return;
  }
}

TEST(SmartDbfNavigation, BlockAtTheEndOfTheTable) {
  testing::TempDir dir;
  std::string name = dir.File("b.dbf");
  std::vector<testing::TRow> rows;
  for (int i = 1; i <= 20; ++i) rows.push_back({{RecName(i)}});
  testing::MakeDbf(name, {{"NAME", 'C', 7}}, rows);  // record length 8
  TVxSmartDbf t(nullptr);
  t.SetDBFFileName(name);
  // 64 / 8 gives blocks of 8, 8 and 4 records, so the last block is only half full.
  t.SetBufferSize(64);  // eight records
  t.Open();
  t.Last();
  EXPECT_EQ(t.RecNo(), 20);
  for (int r = 19; r >= 1; --r) {
    t.Prior();
    ASSERT_EQ(t.RecNo(), r);
  }
  t.Prior();
  EXPECT_TRUE(t.Bof());
  EXPECT_EQ(t.RecNo(), 1);
  t.SetRecNo(100);
  EXPECT_EQ(t.RecNo(), 1) << "a record number beyond the table is refused";
  t.SetRecNo(3);
  EXPECT_EQ(t.RecNo(), 3);
}

TEST(SmartDbfNavigation, EmptyTable) {
  testing::TempDir dir;
  std::string name = dir.File("e.dbf");
  testing::CreateDbf(name, {{"NAME", 'C', 7}});
  TVxSmartDbf t(nullptr);
  t.SetDBFFileName(name);
  t.Open();
  EXPECT_TRUE(t.Bof());
  EXPECT_TRUE(t.Eof());
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_EQ(t.RecordCount(), 0);
  // An empty table reports record number -1.
  EXPECT_EQ(t.RecNo(), -1);
  t.Last();
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_FALSE(t.Locate("NAME", Variant("X"), {}));
}

}  // namespace
}  // namespace vx
