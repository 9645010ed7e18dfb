// Where the cursor settles after an edit moves the current record in the
// active index and out of the filter: from the record's new place onward,
// never from the neighbours it had before the edit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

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

// The post of an appended record puts the cursor at the end of the order
// (the framework flags the new record there) and then settles on the record
// written: nothing of the table is read meanwhile, neither the records at
// the end nor the new one, in physical order and through an index, shared
// and exclusive. The steps from it read its neighbours as they are now, and
// an append given up reads the end of the order then.
// Records read are seen through the cipher, whose handlers count them and
// leave the bytes as they are.
TEST(SmartDbfSettle, ThePostOfAnAppendedRecordReadsNoRecord) {
  for (unsigned Mode : {0x42u, 0x12u})
    for (bool Ordered : {false, true}) {
      SCOPED_TRACE(std::string(Mode == 0x42 ? "shared" : "exclusive") + (Ordered ? ", ordered" : ""));
      testing::TempDir Dir;
      std::vector<testing::TRow> Rows;
      for (int Id = 1; Id <= 8; ++Id) Rows.push_back({{std::to_string(Id), std::to_string(Id * 2)}});
      const std::string File = Dir.File("append.dbf"), Ntx = Dir.File("append.ntx");
      testing::MakeDbf(File, {{"ID", 'N', 6}, {"V", 'N', 3}}, Rows);
      {
        TVxDbfNtx B(nullptr);
        B.SetDBFFileName(File);
        B.AccessMode()->SetAccessMode(0x12);
        B.Open();
        auto* I = static_cast<TVxNtxIndex*>(B.Indexes()->Add());
        I->SetNTXFileName(Ntx);
        I->SetKeyExpresion("STR(V,3)+STR(ID,6)");
        I->CreateIndex(false);
      }
      TVxDbfNtx T(nullptr);
      T.SetDBFFileName(File);
      T.AccessMode()->SetAccessMode(Mode);
      static_cast<TVxNtxIndex*>(T.Indexes()->Add())->SetNTXFileName(Ntx);
      T.Open();
      if (Ordered) T.Indexes()->GetItem(0)->SetActive(true);
      std::vector<unsigned> Read;
      T.Crypt()->OnDecrypt = [&](TObject*, unsigned Context, void*, int Size) {
        if (Size == 10) Read.push_back(Context);
      };
      T.Crypt()->OnEncrypt = [](TObject*, unsigned, void*, int) {};
      T.Crypt()->SetActive(true);
      T.Append();
      T.FieldByName("ID")->SetAsInteger(9);
      T.FieldByName("V")->SetAsInteger(5);
      T.Post();
      EXPECT_EQ(Read, std::vector<unsigned>{}) << "records read by the append";
      EXPECT_EQ(T.RecNo(), 9);
      EXPECT_EQ(T.FieldByName("ID")->AsInteger(), 9);
      T.Prior();
      EXPECT_EQ(T.FieldByName("ID")->AsInteger(), Ordered ? 2 : 8) << "V 4 comes before V 5";
      T.Next();
      T.Next();
      EXPECT_EQ(T.Eof(), !Ordered);
      if (Ordered) {
        EXPECT_EQ(T.FieldByName("ID")->AsInteger(), 3) << "V 6 comes after V 5";
      }
      EXPECT_FALSE(Read.empty()) << "the steps read the table";
      T.Append();
      T.Cancel();
      EXPECT_EQ(T.FieldByName("ID")->AsInteger(), Ordered ? 8 : 9);
      T.Next();
      EXPECT_TRUE(T.Eof());
    }
}

}  // namespace
}  // namespace vx
