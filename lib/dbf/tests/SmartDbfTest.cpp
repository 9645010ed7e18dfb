#include "dbf/SmartDbf.h"

#include <gtest/gtest.h>

#include "DbfTestTables.h"
#include "data/Field.h"
#include "dbf/DbfFieldCodec.h"
#include "rtl/AnsiStrings.h"
#include "rtl/DateTime.h"
#include "rtl/TextConv.h"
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

namespace vx {
namespace {

// One line per record, the same on both sides:
// deleted|name|city|amount|qty|born|active
std::string PeopleLine(bool deleted, const std::string& name, const std::string& city, const std::string& amount,
                       const std::string& qty, const std::string& born, const std::string& active) {
  return std::string(deleted ? "D" : "-") + "|" + name + "|" + city + "|" + amount + "|" + qty + "|" + born + "|" +
         active + "\n";
}

TEST(SmartDbf, EveryFieldOfTheClipperTableDecodesAsAnIndependentReaderSees) {
  const std::string path = testing::FixturePath("clipper/people.dbf").string();
  std::string expected = testing::RunPythonDbf(
      "import dbf, sys\n"
      "t = dbf.Table('" + path + "', codepage='cp852')\n"
      "t.open(dbf.READ_ONLY)\n"
      "out = []\n"
      "for r in t:\n"
      "    amount = '' if r.amount is None else '%.2f' % r.amount\n"
      "    qty = '' if r.qty is None else '%d' % r.qty\n"
      "    born = '' if not r.born else r.born.strftime('%Y%m%d')\n"
      "    active = 'N' if r.active is None else ('T' if r.active else 'F')\n"
      "    out.append('|'.join(['D' if dbf.is_deleted(r) else '-', r.name.rstrip(), r.city.rstrip(), amount, qty,"
      " born, active]) + '\\n')\n"
      "sys.stdout.buffer.write(''.join(out).encode('utf-8'))\n");
  ASSERT_EQ(expected.rfind("FAILED", 0), std::string::npos) << expected;

  TVxSmartDbf t(nullptr);
  t.SetDBFFileName(path);
  t.AccessMode()->SetAccessMode(0x40);  // read-only, deny none, as Tabula opens it
  t.SetOEM(true);
  t.Open();
  std::string got;
  int live = 0;
  for (t.First(); !t.Eof(); t.Next()) {
    TField* amount = t.FieldByName("AMOUNT");
    TField* born = t.FieldByName("BORN");
    TField* active = t.FieldByName("ACTIVE");
    TRecordBuffer rec = nullptr;
    ASSERT_TRUE(t.GetActiveRecBuf(rec));
    bool deleted = rec[0] == '*';
    if (!deleted) ++live;
    got += PeopleLine(deleted, AnsiToUtf8(TrimRight(t.FieldByName("NAME")->AsString())),
                      AnsiToUtf8(TrimRight(t.FieldByName("CITY")->AsString())),
                      amount->IsNull() ? "" : DbfFloatText(amount->AsFloat(), 2),
                      t.FieldByName("QTY")->IsNull() ? "" : t.FieldByName("QTY")->AsString(),
                      born->IsNull() ? "" : FormatDateTime("yyyymmdd", born->AsDateTime()),
                      active->IsNull() ? "N" : active->AsBoolean() ? "T" : "F");
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(t.RecordCount(), 2000);

  t.SetSetDeleted(true);
  int shown = 0;
  for (t.First(); !t.Eof(); t.Next()) {
    TRecordBuffer rec = nullptr;
    ASSERT_TRUE(t.GetActiveRecBuf(rec));
    EXPECT_NE(rec[0], '*') << t.RecNo();
    ++shown;
  }
  EXPECT_EQ(shown, live);
  EXPECT_LT(live, 2000);
  EXPECT_EQ(t.RecordCount(), 2000) << "deleted records are counted";
}

}  // namespace
}  // namespace vx
