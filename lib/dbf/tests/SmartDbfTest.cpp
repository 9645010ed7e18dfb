/*
 * Tests of the DBF table through TVxSmartDbf and its descendants: opening and reading records,
 * decoding a fixture the same way as the Python dbf reader, writing records that reader reads
 * back, refusing damaged headers, wide records, random damage, bookmarks, whole numbers past 64
 * bits, the end mark at close, published properties, and index lists. Each test builds its files
 * with the testing helpers (MakeDbf, CreateDbf, raw byte edits), opens them through the table, and
 * checks fields, cursor moves or the bytes on the disk. The small subclasses only expose protected
 * members (TProbeDbf, TFormDbf) or give the base table an index list of its own (TIndexedDbf).
 */
#include "dbf/SmartDbf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

#include "dbf/DbfTableFile.h"
#include "rtl/Exceptions.h"
#include "rtl/MemoryStream.h"
#include "rtl/ObjectText.h"
#include "rtl/TypInfo.h"
#include "dbf/DbfIndex.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxIndex.h"
#include "data/Field.h"
#include "dbf/DbfFieldCodec.h"
#include "dbf/DbfNumberText.h"
#include "rtl/AnsiStrings.h"
#include "rtl/DateTime.h"
#include "rtl/TextConv.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx {
namespace {

using testing::TRow;

TEST(SmartDbf, OpensATableAndReadsItsRecords) {
  testing::TempDir dir;
  std::string name = dir.File("t.dbf");
  // The second row carries the deleted flag, and its BORN is blank; the third row's AMOUNT and
  // FLAG are blank, and blank slots read as null fields.
  testing::MakeDbf(name, {{"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}, {"BORN", 'D', 8}, {"FLAG", 'L', 1}},
                   {{{"KOVACS", "12.50", "20040315", "T"}}, {{"NAGY", "-3.00", "        ", "F"}, true},
                    {{"SZABO", "", "20240229", " "}}});
  TVxSmartDbf t(nullptr);
  t.SetDBFFileName(name);
  t.Open();
  ASSERT_EQ(t.FieldCount(), 4);
  // A C field keeps its trailing blanks: the 10-character slot reads back padded.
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
  // With SetDeleted on, the walk skips the deleted second record, so 2 of the 3 records are
  // counted.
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
  // An empty text stands for a null amount, quantity or date, and N for a null logical, the same
  // choices the Python script makes, so that both sides give the same line.
  return std::string(deleted ? "D" : "-") + "|" + name + "|" + city + "|" + amount + "|" + qty + "|" + born + "|" +
         active + "\n";
}

TEST(SmartDbf, EveryFieldOfTheClipperTableDecodesAsAnIndependentReaderSees) {
  const std::string path = testing::FixturePath("clipper/people.dbf").string();
  // The Python reader decodes the text with cp852 and writes UTF-8, so the two listings are
  // compared as UTF-8.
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
  // A result that begins with FAILED is not a listing; the assertion prints it and stops before
  // the comparison.
  ASSERT_EQ(expected.rfind("FAILED", 0), std::string::npos) << expected;

  TVxSmartDbf t(nullptr);
  t.SetDBFFileName(path);
  t.AccessMode()->SetAccessMode(0x40);  // read-only, deny none, as Tabula opens it
  // With OEM set, the names read back convert through AnsiToUtf8 to the same text the cp852 reader
  // gives, which the comparison below requires.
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
    // The first byte of the raw record buffer is the deleted flag, '*' for a deleted record.
    bool deleted = rec[0] == '*';
    if (!deleted) ++live;
    // Amounts are written with two decimals to match the script's '%.2f'; quantities use the
    // field's own text.
    got += PeopleLine(deleted, AnsiToUtf8(TrimRight(t.FieldByName("NAME")->AsString())),
                      AnsiToUtf8(TrimRight(t.FieldByName("CITY")->AsString())),
                      amount->IsNull() ? "" : TDbfNumberText(amount->AsFloat(), 2).Text(),
                      t.FieldByName("QTY")->IsNull() ? "" : t.FieldByName("QTY")->AsString(),
                      born->IsNull() ? "" : FormatDateTime("yyyymmdd", born->AsDateTime()),
                      active->IsNull() ? "N" : active->AsBoolean() ? "T" : "F");
  }
  EXPECT_EQ(got, expected);
  // RecordCount counts every record in the file, deleted ones included.
  EXPECT_EQ(t.RecordCount(), 2000);

  t.SetSetDeleted(true);
  int shown = 0;
  for (t.First(); !t.Eof(); t.Next()) {
    TRecordBuffer rec = nullptr;
    ASSERT_TRUE(t.GetActiveRecBuf(rec));
    EXPECT_NE(rec[0], '*') << t.RecNo();
    ++shown;
  }
  // The walk with SetDeleted shows exactly the records the first pass counted as live, and live
  // below 2000 shows the fixture holds deleted records to skip.
  EXPECT_EQ(shown, live);
  EXPECT_LT(live, 2000);
  EXPECT_EQ(t.RecordCount(), 2000) << "deleted records are counted";
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Exposes the protected parts the tests look at.
class TProbeDbf : public TVxSmartDbf {
 public:
  using TVxSmartDbf::TVxSmartDbf;
  using TVxSmartDbf::TableStream;
};

// Returns the message of a failed open, or "opened"; a failure must also leave the table inactive
// with its stream closed, which is why the probe exposes TableStream.
std::string OpenError(TProbeDbf& t) {
  try {
    t.Open();
  } catch (const Exception& e) {
    EXPECT_FALSE(t.Active());
    EXPECT_FALSE(t.TableStream()->IsOpen()) << "a failed open keeps no file open";
    return e.Message();
  }
  return "opened";
}

TEST(SmartDbf, CreatedTableReadsBackThroughAnIndependentReader) {
  testing::TempDir dir;
  std::string name = dir.File("new.dbf");
  // CreateDbf writes the header and field descriptors only; the records are added below by hand.
  testing::CreateDbf(name, {{"NAME", 'C', 20}, {"AMOUNT", 'N', 12, 2}, {"QTY", 'N', 5}, {"BORN", 'D', 8},
                            {"ACTIVE", 'L', 1}});
  // Records written by the field codecs, as the engine stores values.
  std::string file = testing::ReadFileBytes(name);
  // The first 32 bytes give the header and record lengths; the descriptors after them give each
  // field's offset and storage, which DbfSetFieldData needs.
  TDbfHeader h;
  std::memcpy(h.Bytes, file.data(), 32);
  TVxDbfFieldDefs defs;
  DbfReadFieldDescriptors(reinterpret_cast<const unsigned char*>(file.data()), h.HeaderLength(), defs);
  struct Value {
    const char* name;
    double amount;
    int qty;
    int year, month, day;
    // A logical takes -1 for true and 0 for false; the reader prints them as True and False.
    int16_t active;
  } values[] = {{"Kovacs", 12.5, 3, 2004, 3, 15, -1}, {"Nagy", -9673.67, -7, 1999, 12, 31, 0}};
  // Cutting the file at the header length drops anything after the descriptors before the records
  // are added.
  file.resize(h.HeaderLength());
  for (const Value& v : values) {
    std::string rec(h.RecordLength(), ' ');
    auto* r = reinterpret_cast<unsigned char*>(rec.data());
    std::string text = v.name;
    DbfSetFieldData(defs[0], r, text.c_str());
    DbfSetFieldData(defs[1], r, &v.amount);
    int32_t qty = v.qty;
    DbfSetFieldData(defs[2], r, &qty);
    // A D field takes a day number: EncodeDate's value moved by DateDelta.
    int32_t day = static_cast<int32_t>(EncodeDate(v.year, v.month, v.day)) + DateDelta;
    DbfSetFieldData(defs[3], r, &day);
    DbfSetFieldData(defs[4], r, &v.active);
    file += rec;
  }
  // The end mark 0x1A follows the last record, and the header's count is raised to 2 before it is
  // copied back over the file's first 32 bytes.
  file.push_back(0x1A);
  h.SetRecordCount(2);
  std::memcpy(file.data(), h.Bytes, 32);
  testing::WriteFileBytes(name, file);

  std::string out = testing::RunPythonDbf(
      "import dbf\n"
      "t = dbf.Table('" + name + "')\n"
      "t.open(dbf.READ_ONLY)\n"
      "print(t.structure())\n"
      "for r in t:\n"
      "    print(repr(r.name.rstrip()), r.amount, r.qty, r.born, r.active)\n");
  EXPECT_EQ(out,
            "['name C(20)', 'amount N(12,2)', 'qty N(5,0)', 'born D', 'active L']\n"
            "'Kovacs' 12.5 3 2004-03-15 True\n"
            "'Nagy' -9673.67 -7 1999-12-31 False\n");
}

TEST(SmartDbf, OpenErrors) {
  testing::TempDir dir;
  std::string good = dir.File("good.dbf");
  testing::MakeDbf(good, {{"NAME", 'C', 10}, {"N", 'N', 4}}, {{{"A", "1"}}, {{"B", "2"}}});
  const std::string bytes = testing::ReadFileBytes(good);
  TProbeDbf t(nullptr);

  t.SetDBFFileName(dir.File("missing.dbf"));
  EXPECT_EQ(OpenError(t), "TVxSmartDbf.InternalOpen: Open error \"" + dir.File("missing.dbf") + "\"");

  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    std::string error;
  } cases[] = {
      {"version", [](std::string& b) { b[0] = static_cast<char>(0xF5); }, "is not DBF file"},
      {"short", [](std::string& b) { b.resize(20); }, "is not DBF file"},
      {"record length 0", [](std::string& b) { b[10] = b[11] = 0; }, "is damaged: the record length is 0"},
      {"header length", [](std::string& b) { b[8] = 20, b[9] = 0; }, "is damaged: the header length is 20"},
      {"no end mark", [](std::string& b) { b[96] = 'X'; }, "is damaged: a field descriptor lies beyond the header"},
      {"cut in the header", [](std::string& b) { b.resize(96); }, "is damaged: the field descriptor list has no end mark"},
      {"fields beyond the record", [](std::string& b) { b[10] = 5; }, "is damaged: the fields take"},
  };
  // Each damage goes to a file of its own; the message must begin with the prefix naming that file
  // and contain the case's text.
  for (const Case& c : cases) {
    std::string damaged = bytes;
    c.damage(damaged);
    std::string file = dir.File(std::string(c.what) + ".dbf");
    testing::WriteFileBytes(file, damaged);
    t.SetDBFFileName(file);
    std::string msg = OpenError(t);
    EXPECT_EQ(msg.rfind("TVxSmartDbf.InternalOpen: File \"" + file + "\"", 0), 0u) << c.what << ": " << msg;
    EXPECT_NE(msg.find(c.error), std::string::npos) << c.what << ": " << msg;
  }

  t.SetDBFFileName(good);
  t.SetBufferSize(14);  // the record is 15 bytes: the buffer grows to one record a block
  t.Open();
  EXPECT_EQ(t.BufferSize(), 15);
  // Reading from the end and back moves between blocks of one record each.
  t.Last();
  EXPECT_EQ(t.RecNo(), 2);
  t.Prior();
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "A         ");
}

// A DOS program's record may be longer than the default buffer of 4,096
// bytes (17 fields of 254 characters make 4,319): the table opens, reads,
// searches, takes new records and builds an index all the same.
TEST(SmartDbf, ARecordLongerThanTheBufferOpens) {
  testing::TempDir dir;
  std::vector<testing::TFieldSpec> fields;
  std::vector<std::string> names;
  for (int i = 1; i <= 17; ++i) names.push_back("TEXT" + std::to_string(i));
  for (const std::string& n : names) fields.push_back({n.c_str(), 'C', 254});
  std::vector<TRow> rows;
  // Three records, each field holding the same word, so TEXT9 and TEXT17 read like TEXT1.
  for (const char* first : {"alma", "korte", "szilva"}) rows.push_back({std::vector<std::string>(17, first)});
  const std::string name = dir.File("wide.dbf");
  testing::MakeDbf(name, fields, rows);

  TVxDbfNtx t(nullptr);
  t.SetDBFFileName(name);
  t.AccessMode()->SetAccessMode(0x12);
  ASSERT_EQ(t.BufferSize(), 4096);
  t.Open();
  // 17 × 254 + 1 = 4,319: the buffer grows to hold one whole record, deleted flag included.
  EXPECT_EQ(t.BufferSize(), 4319);
  std::string seen;
  for (t.First(); !t.Eof(); t.Next()) seen += TrimRight(t.FieldByName("TEXT17")->AsString()) + ";";
  EXPECT_EQ(seen, "alma;korte;szilva;");
  EXPECT_TRUE(t.Locate("TEXT9", Variant("korte"), {}));
  EXPECT_EQ(t.RecNo(), 2);
  // Only TEXT1 is set; the other 16 fields of the new record stay blank.
  t.Append();
  t.FieldByName("TEXT1")->SetAsString("barack");
  t.Post();
  auto* index = static_cast<TVxNtxIndex*>(t.Indexes()->Add());
  index->SetNTXFileName(dir.File("wide.ntx"));
  index->SetKeyExpresion("TEXT1");
  index->CreateIndex(true);
  seen.clear();
  // After the build the walk follows TEXT1's order, putting the appended "barack" second, so the
  // new index is the one in use.
  for (t.First(); !t.Eof(); t.Next()) seen += TrimRight(t.FieldByName("TEXT1")->AsString()) + ";";
  EXPECT_EQ(seen, "alma;barack;korte;szilva;");
}

TEST(SmartDbf, DamagedFilesNeverCrashTheReader) {
  testing::TempDir dir;
  std::string good = dir.File("good.dbf");
  std::vector<testing::TRow> rows;
  for (int i = 0; i < 12; ++i)
    rows.push_back({{"NAME" + std::to_string(i), std::to_string(i * 7) + ".5", "2020010" + std::to_string(i % 9 + 1),
                     i % 2 ? "T" : "F"},
                    i % 4 == 0});
  testing::MakeDbf(good, {{"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 1}, {"BORN", 'D', 8}, {"OK", 'L', 1}}, rows);
  const std::string bytes = testing::ReadFileBytes(good);
  std::string file = dir.File("fuzz.dbf");
  uint32_t seed = 4242;
  // A linear congruential generator with a fixed seed, so every run damages the files the same
  // way; the shift drops the low 8 bits, whose period is short.
  auto next = [&seed] {
    seed = seed * 1664525 + 1013904223;
    return seed >> 8;
  };
  int opened = 0;
  for (int round = 0; round < 400; ++round) {
    std::string b = bytes;
    int flips = 1 + next() % 8;
    // Mostly the header, sometimes anywhere.
    for (int i = 0; i < flips; ++i) {
      // Four fields make a header of 32 + 4 × 32 + 1 = 161 bytes, so the first 180 bytes cover it
      // and the start of the first record; every third round may hit any byte.
      size_t at = round % 3 ? next() % 180 : next() % b.size();
      // The modulo keeps the position inside the file whatever its size.
      b[at % b.size()] = static_cast<char>(next());
    }
    // Every seventh round also cuts the file to a random length, possibly to nothing.
    if (round % 7 == 0) b.resize(next() % b.size());
    testing::WriteFileBytes(file, b);
    TVxSmartDbf t(nullptr);
    t.SetDBFFileName(file);
    // Buffers of 64 to 263 bytes hold different numbers of the 28-byte records per block.
    t.SetBufferSize(64 + static_cast<int>(next() % 200));
    t.SetSetDeleted(round % 2 == 0);
    try {
      t.Open();
    } catch (const Exception&) {
      continue;
    }
    ++opened;
    // Every field of every record is read forward, then the records backward, then a partial
    // search is tried.
    for (t.First(); !t.Eof(); t.Next())
      for (int f = 0; f < t.FieldCount(); ++f) (void)t.Fields()->Fields(f)->AsString();
    for (t.Last(); !t.Bof(); t.Prior()) (void)t.RecNo();
    if (t.FindField("NAME")) t.Locate("NAME", Variant("X"), {loPartialKey});
  }
  // More than 50 of the 400 rounds must open, so the reading paths run on damaged data too.
  EXPECT_GT(opened, 50);
}

TEST(SmartDbf, BookmarksAreRecordNumbers) {
  testing::TempDir dir;
  std::string name = dir.File("b.dbf");
  std::vector<testing::TRow> rows;
  for (int i = 1; i <= 300; ++i) rows.push_back({{std::to_string(i)}});
  testing::MakeDbf(name, {{"N", 'C', 4}}, rows);
  TVxSmartDbf t(nullptr);
  t.SetDBFFileName(name);
  t.Open();
  TBookmark b1 = t.GetBookmark();
  // Record 256 needs a second byte: compared byte by byte from the lowest, 256 (low byte 0) would
  // sort before 1, so the results below show whole numbers are compared.
  t.SetRecNo(256);
  TBookmark b256 = t.GetBookmark();
  EXPECT_EQ(t.CompareBookmarks(b1, b256), -1);
  EXPECT_EQ(t.CompareBookmarks(b256, b1), 1);
  EXPECT_EQ(t.CompareBookmarks(b256, b256), 0);
  // An empty bookmark sorts before any record and equals another empty one.
  EXPECT_EQ(t.CompareBookmarks(TBookmark(), b1), -1);
  EXPECT_EQ(t.CompareBookmarks(TBookmark(), TBookmark()), 0);
  EXPECT_TRUE(t.BookmarkValid(b256));
  // A bookmark is a 4-byte record number; 0 and 301, one past the 300 records, are not valid.
  uint32_t zero = 0, beyond = 301;
  EXPECT_FALSE(t.BookmarkValid(TBookmark(reinterpret_cast<char*>(&zero), 4)));
  EXPECT_FALSE(t.BookmarkValid(TBookmark(reinterpret_cast<char*>(&beyond), 4)));
  t.First();
  t.GotoBookmark(b256);
  EXPECT_EQ(t.RecNo(), 256);
  EXPECT_EQ(t.FieldByName("N")->AsString(), "256 ");
}

// The slot texts of a table's records, field by field ("|" between them).
std::vector<std::string> SlotTexts(const std::string& FileName) {
  // Reads the file itself rather than the table, so the texts are what the posts left on the disk;
  // record r starts at the header length plus r record lengths.
  const std::string file = testing::ReadFileBytes(FileName);
  TDbfHeader h;
  std::memcpy(h.Bytes, file.data(), sizeof h.Bytes);
  TVxDbfFieldDefs defs;
  DbfReadFieldDescriptors(reinterpret_cast<const unsigned char*>(file.data()), h.HeaderLength(), defs);
  std::vector<std::string> records;
  for (uint32_t r = 0; r < h.RecordCount(); ++r) {
    const size_t at = h.HeaderLength() + static_cast<size_t>(r) * h.RecordLength();
    std::string text;
    for (int i = 0; i < defs.Count(); ++i) {
      if (i > 0) text += '|';
      text.append(file, at + defs[i].Offset(), defs[i].Storage());
    }
    records.push_back(text);
  }
  return records;
}

// An integer N field whose whole number passes 64 bits holds a value: the
// field reads it as its real and as the slot's digits, writing back what
// was read stores the same slot, and such a number given as a real or as
// digits is stored as the DOS programs store it (one too wide for the field
// is refused naming it, the slot kept).
TEST(SmartDbf, AnIntegerPastSixtyFourBitsReadsAndWritesAsItsNumber) {
  testing::TempDir dir;
  const std::string name = dir.File("big.dbf");
  // 9223372036854775807 is the largest signed 64-bit value, so N19's 9223372036854775808 lies one
  // past it, and every N20 value here lies beyond it.
  testing::MakeDbf(name, {{"N20", 'N', 20}, {"N19", 'N', 19}},
                   {{{"10000000000000000000", "9999999999999999999"}},
                    {{"12345678901234567890", "9223372036854775808"}},
                    {{"-9900000000000000000", "9223372036854775807"}},
                    {{"", ""}}});
  const std::vector<std::string> before = SlotTexts(name);
  TVxSmartDbf t(nullptr);
  t.SetDBFFileName(name);
  t.AccessMode()->SetAccessMode(0x12);
  t.Open();
  TField* n20 = t.FieldByName("N20");
  TField* n19 = t.FieldByName("N19");
  ASSERT_EQ(n20->DataType(), ftLargeint);
  struct Read {
    TField* field;
    int recNo;
    const char* digits;
  } reads[] = {{n20, 1, "10000000000000000000"}, {n19, 1, "9999999999999999999"},
               {n20, 2, "12345678901234567890"}, {n19, 2, "9223372036854775808"},
               {n20, 3, "-9900000000000000000"}, {n19, 3, "9223372036854775807"}};
  for (const Read& r : reads) {
    t.SetRecNo(r.recNo);
    const std::string what = r.field->FieldName() + " of record " + std::to_string(r.recNo);
    EXPECT_FALSE(r.field->IsNull()) << what;
    EXPECT_EQ(r.field->AsString(), r.digits) << what;
    EXPECT_EQ(r.field->DisplayText(), r.digits) << what;
    // The real must equal strtod of the digits, the nearest double to the whole number.
    EXPECT_EQ(r.field->AsFloat(), std::strtod(r.digits, nullptr)) << what;
    EXPECT_EQ(r.field->Value().AsDouble(), std::strtod(r.digits, nullptr)) << what;
  }
  // What was read, written back: the same slots. The reals of these slots
  // are what the DOS programs write for them.
  for (int recNo = 1; recNo <= 3; ++recNo) {
    t.SetRecNo(recNo);
    t.Edit();
    n20->SetAsString(n20->AsString());
    n19->SetValue(Variant(n19->AsString()));
    // Record 2's 12345678901234567890 has no exact double (the nearest is 12345678901234567168),
    // so only its digits are written back; the other records' reals are written too.
    if (recNo != 2) {
      n20->SetAsFloat(n20->AsFloat());
      n20->SetValue(n20->Value());
    }
    t.Post();
  }
  // Writing back what was read leaves every slot byte for byte as before.
  EXPECT_EQ(SlotTexts(name), before);

  t.SetRecNo(4);
  t.Edit();
  n20->SetAsFloat(1E19);
  n19->SetAsString("9999999999999999999");
  t.Post();
  EXPECT_EQ(SlotTexts(name)[3], "10000000000000000000|9999999999999999999");
  t.Edit();
  n20->SetValue(Variant(1.5E19));
  // The sign and the leading zero go: 9223372036854775809 fills the 19-digit slot.
  n19->SetValue(Variant("+09223372036854775809"));
  t.Post();
  EXPECT_EQ(SlotTexts(name)[3], "15000000000000000000|9223372036854775809");
  t.Edit();
  n20->SetValue(Variant("-9900000000000000000"));
  t.Post();
  EXPECT_EQ(SlotTexts(name)[3], "-9900000000000000000|9223372036854775809");
  // Too wide for the field: refused, naming it.
  t.Edit();
  // N19 cannot hold 20 digits, -1E19 needs 21 characters with its sign, and the last text has 21
  // digits; each error must name its field.
  const std::pair<TField*, std::function<void()>> tooWide[] = {
      {n19, [&] { n19->SetAsString("10000000000000000000"); }},
      {n19, [&] { n19->SetAsFloat(1E19); }},
      {n20, [&] { n20->SetAsFloat(-1E19); }},
      {n20, [&] { n20->SetValue(Variant("100000000000000000000")); }}};
  for (const auto& [field, write] : tooWide) {
    try {
      write();
      ADD_FAILURE() << field->FieldName() << ": accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(field->FieldName()), std::string::npos) << e.what();
    }
  }
  t.Cancel();
  // Cancel drops the refused edit, and the slot keeps the last posted value.
  EXPECT_EQ(SlotTexts(name)[3], "-9900000000000000000|9223372036854775809");
  // The field's validation sees the number; a refusal keeps the slot.
  std::string validated;
  // The validation sees the new number as digits before anything is stored; its exception keeps
  // the old value in the field.
  n20->OnValidate = [&](TField* f) {
    validated = f->AsString();
    throw EDatabaseError("refused");
  };
  t.Edit();
  EXPECT_THROW(n20->SetAsFloat(1E19), EDatabaseError);
  EXPECT_EQ(validated, "10000000000000000000");
  EXPECT_EQ(n20->AsString(), "-9900000000000000000");
  t.Cancel();
}

// Locate with a key past 64 bits (a real, or the text of such a whole
// number) finds the record whose number reads as that real, as the
// engine's conditions compare them, and never a blank record (which
// counts as 0 for a 64-bit key).
TEST(SmartDbf, LocateFindsAnIntegerPastSixtyFourBitsByItsReal) {
  testing::TempDir dir;
  const std::string name = dir.File("big.dbf");
  // Record 1 is blank, 2 holds 1E19, 3 holds a number whose nearest double is -9.9E18, and 4 holds
  // 5.
  testing::MakeDbf(name, {{"N20", 'N', 20}},
                   {{{""}}, {{"10000000000000000000"}}, {{"-9900000000000000001"}}, {{"5"}}});
  TVxSmartDbf t(nullptr);
  t.SetDBFFileName(name);
  t.Open();
  // The text and the real -9.9E18 both find record 3, 2E19 finds nothing, and a 64-bit 0 finds the
  // blank record, which counts as 0 for such a key.
  const std::pair<Variant, int> keys[] = {{Variant(1E19), 2},
                                          {Variant("-9900000000000000001"), 3},
                                          {Variant(-9.9E18), 3},
                                          {Variant(2E19), 0},
                                          {Variant(int64_t{0}), 1},
                                          {Variant(int64_t{5}), 4}};
  for (const auto& [key, recNo] : keys) {
    t.First();
    // A failed Locate maps to 0, matching the expected 0 of the key no record holds.
    EXPECT_EQ(t.Locate("N20", key, {}) ? t.RecNo() : 0, recNo) << VarToStr(key);
  }
}

TEST(SmartDbf, ClosingATableOpenForWritingWritesTheEndMark) {
  testing::TempDir dir;
  std::string name = dir.File("w.dbf");
  testing::MakeDbf(name, {{"N", 'C', 4}}, {{{"A"}}});
  std::string noMark = testing::ReadFileBytes(name);
  // The file loses its final 0x1A, so any mark found later was written by a close.
  noMark.pop_back();
  testing::WriteFileBytes(name, noMark);
  {
    TVxSmartDbf ro(nullptr);
    ro.SetDBFFileName(name);
    ro.Open();
    ro.Close();
    EXPECT_EQ(testing::ReadFileBytes(name), noMark) << "read-only: untouched";
  }
  {
    // Created on the heap so that the delete, not a Close call, ends the open.
    auto* rw = new TVxSmartDbf(nullptr);
    rw->SetDBFFileName(name);
    rw->AccessMode()->SetAccessMode(0x12);
    rw->Open();
    delete rw;  // destroying an open table closes it
  }
  EXPECT_EQ(testing::ReadFileBytes(name), noMark + "\x1A");
  TVxSmartDbf again(nullptr);
  again.SetDBFFileName(name);
  again.AccessMode()->SetAccessMode(0x12);
  again.Open();
  again.Close();
  // Opening and closing a file that already ends in the mark leaves it the same size.
  EXPECT_EQ(testing::ReadFileBytes(name), noMark + "\x1A") << "only one mark";
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Exposes SetComponentStateFlag so the test can set csLoading as a form being read would.
class TFormDbf : public TVxSmartDbf {
 public:
  using TVxSmartDbf::TVxSmartDbf;
  using TVxSmartDbf::SetComponentStateFlag;
};

TEST(SmartDbf, PublishedPropertiesAndActiveFromAForm) {
  testing::TempDir dir;
  std::string name = dir.File("p.dbf");
  testing::MakeDbf(name, {{"N", 'C', 4}}, {{{"A"}}});
  TFormDbf t(nullptr);
  t.SetDBFFileName(name);
  // The properties are set by name through the run-time type information, as a form's reader sets
  // them.
  SetEnumProp(&t, GetPropInfo(&t, "OEM"), "True");
  SetStrProp(&t, GetPropInfo(&t, "Filter"), "N = 'A*'");
  EXPECT_TRUE(t.OEM());
  EXPECT_EQ(t.Filter(), "N = 'A*'");
  EXPECT_FALSE(IsStoredProp(&t, GetPropInfo(&t, "CalcFields"))) << "stored only with items";
  EXPECT_TRUE(IsStoredProp(&t, GetPropInfo(&t, "SetDeleted"))) << "stored without a default";
  EXPECT_EQ(GetPropInfo(&t, "Crypt"), nullptr) << "the indexed descendant publishes it";

  // Read from a form: Active waits for Loaded.
  t.SetComponentStateFlag(csLoading, true);
  SetEnumProp(&t, GetPropInfo(&t, "Active"), "True");
  EXPECT_FALSE(t.Active());
  t.Loaded();
  EXPECT_TRUE(t.Active());
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Gives the base table a list of base TIndex items; the member is built after the base and handed
// to it in the body, so the table only ever sees a constructed list.
class TIndexedDbf : public TVxSmartDbf {
 public:
  explicit TIndexedDbf(TComponent* AOwner) : TVxSmartDbf(AOwner), FOwnIndexes(this, TIndex::StaticClass()) {
    SetIndexes(&FOwnIndexes);
  }
  TIndexes FOwnIndexes;
};

TEST(SmartDbf, IndexesStreamAsIndexData) {
  TIndexedDbf source(nullptr);
  source.SetName("Table1");
  TMemoryStream stream;
  // With no indexes, the component's text holds no IndexData property.
  stream.WriteComponent(&source);
  EXPECT_EQ(ObjectBinaryToText(std::string(stream.Memory(), stream.Size())).find("IndexData"), std::string::npos)
      << "no indexes: nothing written";

  static_cast<TIndex*>(source.FOwnIndexes.Add())->SetName("BYNAME");
  static_cast<TIndex*>(source.FOwnIndexes.Add())->SetName("BYCITY");
  stream.Clear();
  stream.WriteComponent(&source);
  EXPECT_NE(ObjectBinaryToText(std::string(stream.Memory(), stream.Size())).find("IndexData"), std::string::npos);
  TIndexedDbf target(nullptr);
  stream.SetPosition(0);
  // Reading the stream into a new table rebuilds both indexes in their order, so the second is
  // BYCITY.
  stream.ReadComponent(&target);
  ASSERT_EQ(target.FOwnIndexes.Count(), 2);
  EXPECT_EQ(target.FOwnIndexes.GetItem(1)->Name(), "BYCITY");
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST(SmartDbf, OneActiveIndexAtATime) {
  TIndexedDbf t(nullptr);
  auto* a = static_cast<TIndex*>(t.FOwnIndexes.Add());
  auto* b = static_cast<TIndex*>(t.FOwnIndexes.Add());
  // Kind 0 marks a list of base TIndex items, which are no known index kind.
  EXPECT_EQ(t.FOwnIndexes.Kind(), 0) << "the base index class is no known kind";
  a->SetActive(true);
  EXPECT_EQ(t.FOwnIndexes.ActiveIndex(), a);
  // Activating b turns a off: the list keeps at most one active index.
  b->SetActive(true);
  EXPECT_FALSE(a->Active());
  EXPECT_TRUE(b->Active());
  EXPECT_EQ(t.FOwnIndexes.ActiveIndex(), b);
  a->SetActive(false);
  EXPECT_EQ(t.FOwnIndexes.ActiveIndex(), b) << "deactivating another index changes nothing";
  // Deleting the active index leaves the list with none active.
  t.FOwnIndexes.Delete(1);
  EXPECT_EQ(t.FOwnIndexes.ActiveIndex(), nullptr) << "a removed index is no longer active";
}

// An index belongs to the table whose list holds it now, also after it
// moved to another list or to none, and when the list it moves to stands
// where a list it left stood.
TEST(SmartDbf, AnIndexBelongsToTheTableWhoseListHoldsIt) {
  TIndexedDbf a(nullptr), b(nullptr);
  auto* i = static_cast<TIndex*>(a.FOwnIndexes.Add());
  EXPECT_EQ(i->Table(), &a);
  // Moving the index to b's list makes b its table, and b's list its owner list.
  i->SetCollection(&b.FOwnIndexes);
  EXPECT_EQ(i->Table(), &b);
  EXPECT_EQ(i->OwnerIndexes(), &b.FOwnIndexes);
  i->SetCollection(nullptr);
  EXPECT_EQ(i->Table(), nullptr);
  // Storage large enough for either list type, so the second list is built at the address where
  // the first stood.
  alignas(TIndexes) unsigned char Room[std::max(sizeof(TIndexes), sizeof(TCollection))];
  auto* First = new (Room) TIndexes(&b, TIndex::StaticClass());
  i->SetCollection(First);
  EXPECT_EQ(i->Table(), &b);
  i->SetCollection(nullptr);
  First->~TIndexes();
  // A plain TCollection at the old list's address: the index must not take it for the table's
  // list, so it reports no owner list and no table.
  auto* Second = new (Room) TCollection(TIndex::StaticClass());
  i->SetCollection(Second);
  EXPECT_EQ(i->OwnerIndexes(), nullptr) << "a list of no table, where the table's list stood";
  EXPECT_EQ(i->Table(), nullptr);
  // The index moves to a's list before the storage's list is destroyed, and its table is then a.
  i->SetCollection(&a.FOwnIndexes);
  Second->~TCollection();
  EXPECT_EQ(i->Table(), &a);
}

}  // namespace
}  // namespace vx
