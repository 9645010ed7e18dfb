// Where the cursor settles after an edit moves the current record in the
// active index and out of the filter: from the record's new place onward,
// never from the neighbours it had before the edit.
#include <gtest/gtest.h>

#include <cstdio>

#include "data/Field.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxIndex.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx {
namespace {

TEST(SmartDbfSettle, AnEditThatLeavesTheFilterGoesOnFromTheRecordsNewPlace) {
  testing::TempDir Dir;
  // Ids 1..10 and 41..60 with V a multiple of 3 (the filter hides them: 3..30
  // and 72..129), ids 11..40 with V = id + 29 (40..69, those not a multiple of 3 shown).
  std::vector<testing::TRow> Rows;
  for (int Id = 1; Id <= 60; ++Id) {
    char IdText[16], VText[16];
    snprintf(IdText, sizeof IdText, "%6d", Id);
    snprintf(VText, sizeof VText, "%3d", Id <= 10 ? Id * 3 : Id <= 40 ? Id + 29 : 72 + 3 * (Id - 41));
    Rows.push_back({{IdText, VText}});
  }
  testing::MakeDbf(Dir.File("settle.dbf"), {{"ID", 'N', 6}, {"V", 'N', 3}}, Rows);
  TVxDbfNtx T(nullptr);
  T.SetDBFFileName(Dir.File("settle.dbf"));
  T.AccessMode()->SetAccessMode(0x12);
  T.Open();
  auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
  I->SetNTXFileName(Dir.File("settle.ntx"));
  I->SetKeyExpresion("STR(V,3)+STR(ID,6)");
  I->CreateIndex(false);
  I->SetActive(true);
  T.OnFilterRecord = [](TDataSet* D, bool& Accept) { Accept = D->FieldByName("V")->AsInteger() % 3 != 0; };
  T.SetFiltered(true);
  // Walk to the last shown record: the hidden ones after it are read and cached.
  for (T.First(); !T.Eof(); T.Next()) {
  }
  ASSERT_EQ(T.FieldByName("ID")->AsInteger(), 39);  // V 68
  // To the front of the index, out of the filter: nothing shown lies before
  // it, the first shown record after it is id 11 (V 40).
  T.Edit();
  T.FieldByName("V")->SetAsInteger(0);
  T.Post();
  EXPECT_FALSE(T.IsEmpty());
  EXPECT_EQ(T.FieldByName("ID")->AsInteger(), 11);
}

}  // namespace
}  // namespace vx
