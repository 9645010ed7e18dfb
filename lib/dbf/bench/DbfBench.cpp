// Timing program of the DBF engine (not a test): creates a table of
// 1,000,000 records shaped like the DOS suite's people table, then times
// opening it, a full scan that reads every field of every record and one that
// reads one field (each the best of five passes), a filtered scan and a
// Locate by scan, and prints records per second. Then the NTX indexes: a build of an index over every record by
// each builder, builds of the keys the evaluation has a fast path for, random
// seeks (cold and warm), gotos with seeks through an active and an inactive
// index, an ordered scan through an index, a range of 10,000 records, and
// appends with three indexes open.
//
//   dbf_bench [records] [folder] [parts]
//
// parts: a comma list of scan, build, seek, append (default all of them);
// the index parts always build the NAME, CITY and AMOUNT indexes they use.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "data/Field.h"
#include "data/FieldTypes.h"
#include "dbf/DbfFieldCodec.h"
#include "dbf/DbfNtx.h"
#include "dbf/DbfTableFile.h"
#include "dbf/NtxIndex.h"
#include "dbf/SmartDbf.h"
#include "rtl/DateTime.h"
#include "rtl/FileHandles.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/TempFiles.h"

using namespace vx;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Report(const char* what, long records, double seconds) {
  std::printf("%-34s %9ld records %8.3f s %12.0f records/s\n", what, records, seconds, records / seconds);
}

// The table: created by the engine, records written by its field codecs in
// large blocks (appending records belongs to the update layer).
void MakeTable(const std::string& name, long count) {
  TVxSmartDbf t(nullptr);
  t.SetDBFFileName(name);
  const struct {
    const char* name;
    char type;
    int len, dec;
  } fields[] = {{"NAME", 'C', 20, 0}, {"CITY", 'C', 12, 0}, {"AMOUNT", 'N', 12, 2}, {"QTY", 'N', 5, 0},
                {"BORN", 'D', 8, 0},  {"ACTIVE", 'L', 1, 0}, {"NOTE", 'M', 10, 0}};
  for (const auto& f : fields) {
    TVxDbfFieldDef& d = t.DBFFieldDefs()->Add();
    d.SetName(f.name);
    d.Setfield_type(f.type);
    d.len = static_cast<uint16_t>(f.len);
    d.dec = static_cast<uint16_t>(f.dec);
  }
  t.CreateTable();

  int h = FileOpen(name, fmOpenReadWrite);
  TDbfHeader head;
  FileRead(h, head.Bytes, 32);
  std::string header(head.HeaderLength(), '\0');
  FileSeek(h, 0, soFromBeginning);
  FileRead(h, header.data(), head.HeaderLength());
  TVxDbfFieldDefs defs;
  DbfReadFieldDescriptors(reinterpret_cast<const unsigned char*>(header.data()), head.HeaderLength(), defs);
  const int len = head.RecordLength();
  const char* names[] = {"Kovács", "Nagy", "Tóth", "Szabó", "Horváth", "Varga", "Kiss", "Molnár"};
  const char* cities[] = {"Pécs", "Érd", "Budapest", "Szeged", "Győr", ""};
  std::string block;
  block.reserve(static_cast<size_t>(len) * 10000);
  FileSeek(h, head.HeaderLength(), soFromBeginning);
  uint32_t seed = 1;
  for (long r = 1; r <= count; ++r) {
    seed = seed * 1103515245 + 12345;
    std::string rec(len, ' ');
    if (seed % 17 == 0) rec[0] = '*';
    auto* p = reinterpret_cast<unsigned char*>(rec.data());
    std::string name = std::string(names[seed % 8]) + " " + std::to_string(r);
    DbfSetFieldData(defs[0], p, name.c_str());
    DbfSetFieldData(defs[1], p, cities[(seed >> 8) % 6]);
    double amount = static_cast<int>((seed >> 4) % 2000000) / 100.0 - 10000;
    DbfSetFieldData(defs[2], p, &amount);
    int32_t qty = static_cast<int32_t>((seed >> 12) % 199) - 99;
    DbfSetFieldData(defs[3], p, &qty);
    if ((seed >> 3) % 10 != 0) {
      int32_t day = static_cast<int32_t>(EncodeDate(1950, 1, 1)) + DateDelta + static_cast<int32_t>((seed >> 7) % 20000);
      DbfSetFieldData(defs[4], p, &day);
    }
    int16_t active = (seed >> 5) % 2 ? -1 : 0;
    DbfSetFieldData(defs[5], p, &active);
    block += rec;
    if (block.size() >= static_cast<size_t>(len) * 10000 || r == count) {
      FileWrite(h, block.data(), static_cast<int>(block.size()));
      block.clear();
    }
  }
  char eof = 0x1A;
  FileWrite(h, &eof, 1);
  head.SetRecordCount(static_cast<uint32_t>(count));
  FileSeek(h, 0, soFromBeginning);
  FileWrite(h, head.Bytes, 32);
  FileClose(h);
}

// Reads every field of every record as a program that scans a table does:
// texts into strings it keeps for the scan (TStringField::GetValue, so that
// the figure is the engine's and not the allocator's), the others through
// their typed accessors. noinline: a profiler can be told to count this loop
// alone (valgrind --toggle-collect='*ScanEveryField*').
[[gnu::noinline]] long ScanEveryField(TVxSmartDbf& t, TField* const* f, double& sum, size_t& chars) {
  auto* name = static_cast<TStringField*>(f[0]);
  auto* city = static_cast<TStringField*>(f[1]);
  std::string nameText, cityText;
  long n = 0;
  for (t.First(); !t.Eof(); t.Next()) {
    name->GetValue(nameText);
    city->GetValue(cityText);
    chars += nameText.size() + cityText.size();
    sum += f[2]->AsFloat() + f[3]->AsInteger();
    if (!f[4]->IsNull()) sum += f[4]->AsDateTime();
    sum += f[5]->AsBoolean();
    sum += f[6]->IsNull();
    ++n;
  }
  return n;
}

void Run(const std::string& name, int bufferSize) {
  std::printf("-- BufferSize %d\n", bufferSize);
  TVxSmartDbf t(nullptr);
  t.SetDBFFileName(name);
  t.AccessMode()->SetAccessMode(0x40);
  t.SetBufferSize(bufferSize);
  auto start = std::chrono::steady_clock::now();
  t.Open();
  std::printf("%-34s %8.3f ms\n", "open", Seconds(start) * 1000);

  TField* f[7];
  for (int i = 0; i < 7; ++i) f[i] = t.Fields()->Fields(i);
  // The scans: the best of five passes (the machine is shared; single
  // passes vary by up to 2x with its load).
  double sum = 0, best = 1e9;
  size_t chars = 0;
  long n = 0;
  for (int pass = 0; pass < 5; ++pass) {
    start = std::chrono::steady_clock::now();
    n = ScanEveryField(t, f, sum, chars);
    best = std::min(best, Seconds(start));
  }
  Report("full scan, every field (best of 5)", n, best);

  best = 1e9;
  std::string nameText;
  for (int pass = 0; pass < 5; ++pass) {
    chars = 0;
    start = std::chrono::steady_clock::now();
    for (t.First(); !t.Eof(); t.Next()) {
      static_cast<TStringField*>(f[0])->GetValue(nameText);
      chars += nameText.size();
    }
    best = std::min(best, Seconds(start));
  }
  Report("full scan, NAME only (best of 5)", n, best);

  t.SetFilter("AMOUNT > 0 .AND. CITY = 'P*'");
  t.SetFiltered(true);
  long shown = 0;
  start = std::chrono::steady_clock::now();
  for (t.First(); !t.Eof(); t.Next()) ++shown;
  Report("filtered scan (expression)", n, Seconds(start));
  std::printf("%-34s %9ld records shown\n", "", shown);
  t.SetFiltered(false);

  t.SetSetDeleted(true);
  shown = 0;
  start = std::chrono::steady_clock::now();
  for (t.First(); !t.Eof(); t.Next()) ++shown;
  Report("scan hiding deleted records", n, Seconds(start));
  t.SetSetDeleted(false);

  t.SetRecNo(static_cast<int>(n - 3));
  const std::string key = f[0]->AsString();
  t.First();
  start = std::chrono::steady_clock::now();
  bool found = t.Locate("NAME", Variant(key), {});
  double s = Seconds(start);
  Report(found ? "Locate by scan (record n - 3)" : "Locate by scan (NOT FOUND)", t.RecNo(), s);
  std::printf("(checksum %.0f %zu)\n", sum, chars);
}

// Builds one index of the table and checks it (the check is not timed).
TVxNtxIndex* Build(TVxDbfNtx& t, const std::string& file, const char* key, int block) {
  auto* index = static_cast<TVxNtxIndex*>(t.Indexes()->Add());
  index->SetNTXFileName(file);
  index->SetKeyExpresion(key);
  auto start = std::chrono::steady_clock::now();
  if (block > 0) index->CreateCompactIndex(block, false);
  else index->CreateIndex(false);
  double s = Seconds(start);
  std::string what = std::string(block > 0 ? "CreateCompactIndex " : "CreateIndex ") + key;
  Report(what.c_str(), t.RecordCount(), s);
  TNtxCheckResult check = index->Check();
  if (!check.Ok()) std::printf("CHECK FAILED:\n%s", check.Text().c_str());
  return index;
}

void RunSeeks(const std::string& name, const std::string& byName, const std::string& byCity);
void RunAppends(const std::string& name, const std::vector<std::string>& files);

bool Wanted(const std::string& parts, const char* part) {
  return parts.empty() || ("," + parts + ",").find("," + std::string(part) + ",") != std::string::npos;
}

void RunIndexes(const std::string& name, const std::string& folder, const std::string& parts) {
  std::printf("-- NTX indexes\n");
  const std::string byName = folder + "dbf_bench_name.ntx", byCity = folder + "dbf_bench_city.ntx",
                    byAmount = folder + "dbf_bench_amount.ntx", compact = folder + "dbf_bench_name2.ntx";
  {
    TVxDbfNtx t(nullptr);
    t.SetDBFFileName(name);
    t.AccessMode()->SetAccessMode(0x12);
    t.SetBufferSize(65536);
    t.Open();
    Build(t, byName, "NAME", 0);
    Build(t, byCity, "CITY", 1 << 20);
    Build(t, byAmount, "AMOUNT", 1 << 20);
  }
  if (Wanted(parts, "build")) {
    TVxDbfNtx t(nullptr);
    t.SetDBFFileName(name);
    t.AccessMode()->SetAccessMode(0x12);
    t.SetBufferSize(65536);
    t.Open();
    Build(t, compact, "NAME", 1 << 20);
    // The keys of the evaluation's fast path, each through the merge sort.
    const std::string other = folder + "dbf_bench_key.ntx";
    for (const char* key : {"CITY+NAME", "DTOS(BORN)", "STR(QTY,5)", "UPPER(NAME)"}) {
      Build(t, other, key, 1 << 19);
      t.Indexes()->GetItem(t.Indexes()->Count() - 1)->Close();
      delete t.Indexes()->GetItem(t.Indexes()->Count() - 1);
    }
    DeleteFile(other);
  }
  if (Wanted(parts, "seek")) RunSeeks(name, byName, byCity);
  if (Wanted(parts, "append")) RunAppends(name, {byName, byCity, byAmount});
  for (const std::string& file : {byName, byCity, byAmount, compact}) DeleteFile(file);
}

void RunSeeks(const std::string& name, const std::string& byName, const std::string& byCity) {
  TVxDbfNtx t(nullptr);
  t.SetDBFFileName(name);
  t.AccessMode()->SetAccessMode(0x40);
  t.SetBufferSize(65536);
  auto* index = static_cast<TVxNtxIndex*>(t.Indexes()->Add());
  index->SetNTXFileName(byName);
  auto* city = static_cast<TVxNtxIndex*>(t.Indexes()->Add());
  city->SetNTXFileName(byCity);
  t.Open();
  const int count = t.RecordCount();
  std::vector<std::string> keys;
  std::mt19937 random(17);
  for (int i = 0; i < 100000; ++i) {
    t.SetRecNo(1 + static_cast<int>(random() % static_cast<unsigned>(count)));
    keys.push_back(index->EvaluateKey());
  }
  for (const char* pass : {"100,000 seeks (cold)", "100,000 seeks (warm)"}) {
    long found = 0;
    auto start = std::chrono::steady_clock::now();
    for (const std::string& key : keys) found += index->SeekKey(key, false, false, 0) > 0;
    double s = Seconds(start);
    Report(pass, found, s);
    std::printf("%-34s %9.2f us a seek\n", "", s * 1e6 / static_cast<double>(keys.size()));
  }
  // A goto (SetRecNo) and a seek that moves the table (SeekAndGo), as a
  // program looks a record up: with the index the table reads through, and
  // with the index open but not active.
  std::vector<int> gotos;
  for (size_t i = 0; i < keys.size(); ++i) gotos.push_back(1 + static_cast<int>(random() % static_cast<unsigned>(count)));
  double each[2] = {};
  for (bool active : {false, true}) {
    index->SetActive(active);
    long found = 0;
    auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < keys.size(); ++i) {
      t.SetRecNo(gotos[i]);
      found += index->SeekAndGo(keys[(i * 7919) % keys.size()], false);
    }
    double s = Seconds(start);
    each[active] = s * 1e6 / static_cast<double>(keys.size());
    Report(active ? "100,000 goto + seek, index active" : "100,000 goto + seek, index inactive", found, s);
    std::printf("%-34s %9.2f us each\n", "", each[active]);
  }
  std::printf("%-34s %9.2f x\n", "active / inactive", each[1] / each[0]);
  index->SetActive(true);
  long n = 0;
  auto start = std::chrono::steady_clock::now();
  for (t.First(); !t.Eof(); t.Next()) ++n;
  Report("ordered scan through NAME", n, Seconds(start));
  start = std::chrono::steady_clock::now();
  t.SetRange("CITY", Variant("Szeged"));
  n = 0;
  for (t.First(); !t.Eof() && n < 10000; t.Next()) ++n;
  Report("range CITY = Szeged, 10,000 records", n, Seconds(start));
}

void RunAppends(const std::string& name, const std::vector<std::string>& files) {
  for (unsigned mode : {0x42u, 0x12u}) {
    TVxDbfNtx a(nullptr);
    a.SetDBFFileName(name);
    a.AccessMode()->SetAccessMode(mode);
    for (const std::string& file : files) {
      auto* i = static_cast<TVxNtxIndex*>(a.Indexes()->Add());
      i->SetNTXFileName(file);
    }
    a.Open();
    const int appends = 10000;
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < appends; ++r) {
      a.Append();
      a.FieldByName("NAME")->SetAsString("Appended " + std::to_string(r));
      a.FieldByName("CITY")->SetAsString("Szolnok");
      a.FieldByName("AMOUNT")->SetAsFloat(r * 0.5);
      a.Post();
    }
    Report(mode == 0x42 ? "appends, 3 indexes, shared" : "appends, 3 indexes, exclusive", appends, Seconds(start));
    for (int i = 0; i < 3; ++i) {
      TNtxCheckResult check = static_cast<TVxNtxIndex*>(a.Indexes()->GetItem(i))->Check();
      if (!check.Ok()) std::printf("CHECK FAILED:\n%s", check.Text().c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  long count = argc > 1 ? std::atol(argv[1]) : 1000000;
  std::string folder = argc > 2 ? std::string(argv[2]) + "/" : GetTempPath();
  const std::string parts = argc > 3 ? argv[3] : "";
  std::string name = folder + "dbf_bench_people.dbf";
  auto start = std::chrono::steady_clock::now();
  MakeTable(name, count);
  Report("create (codecs, block writes)", count, Seconds(start));
  if (Wanted(parts, "scan"))
    for (int size : {4096, 65536}) Run(name, size);
  if (parts.empty() || parts != "scan") RunIndexes(name, folder, parts);
  DeleteFile(name);
  DeleteFile(ChangeFileExt(name, ".dbt"));
  return 0;
}
