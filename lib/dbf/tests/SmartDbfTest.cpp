#include "dbf/SmartDbf.h"

#include <gtest/gtest.h>

#include "DbfTestTables.h"
#include "data/Field.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

using testing::TRow;

TEST(SmartDbf, OpensATableAndReadsItsRecords) {
  testing::TempDir dir;
  std::string name = dir.File("t.dbf");
  testing::MakeDbf(name, {{"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}, {"BORN", 'D', 8}, {"FLAG", 'L', 1}},
                   {{{"KOVACS", "12.50", "20040315", "T"}}, {{"NAGY", "-3.00", "        ", "F"}, true},
                    {{"SZABO", "", "20240229", " "}}});
  TVxSmartDbf t(nullptr);
  t.SetDBFFileName(name);
  t.Open();
  ASSERT_EQ(t.FieldCount(), 4);
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "KOVACS    ");
  EXPECT_DOUBLE_EQ(t.FieldByName("AMOUNT")->AsFloat(), 12.5);
  EXPECT_EQ(t.RecNo(), 1);
  t.Next();
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "NAGY      ");
  EXPECT_TRUE(t.FieldByName("BORN")->IsNull());
  t.Next();
  EXPECT_TRUE(t.FieldByName("AMOUNT")->IsNull());
  EXPECT_TRUE(t.FieldByName("FLAG")->IsNull());
  t.Next();
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.RecordCount(), 3);
  t.SetSetDeleted(true);
  t.First();
  int n = 0;
  for (; !t.Eof(); t.Next()) ++n;
  EXPECT_EQ(n, 2);
}

}  // namespace
}  // namespace vx
