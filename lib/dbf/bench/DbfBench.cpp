// Timing program of the DBF engine (not a test): creates a table of
// 1,000,000 records shaped like the DOS suite's people table, then times a
// plain parse loop over the table file (the floor the engine's scans are
// measured against), opening the table, a scan that reads no field, a full
// scan that reads every field of every record and one that reads one field,
// filtered scans (each filter's evaluation per record is the difference to
// the scan that reads no field), a scan hiding deleted records and a Locate
// by scan, and prints records per second. Then the NTX indexes: a build of
// an index over every record by each builder, builds of the keys the
// evaluation has a fast path for, random seeks (the first pass over an index
// just opened, whose page cache starts empty while its file is in the
// system's cache, and a second pass), gotos with seeks through an active and
// an inactive index (in shared and in exclusive mode), an ordered scan
// through an index, a range of 10,000 records, FindKey by a text and by a
// number against seeks of key texts made before the loop (three indexes
// open), and appends with three indexes open, in physical order and
// through one of them. Last, walks through an index of two keys (ACTIVE)
// whose runs of equal keys stand in record order, against the same index
// with a part of each run out of record order, as the DOS programs leave it,
// each also while another open writes a key every 1,000 steps.
// The scans, seeks and walks are each the best of several passes: the
// machine is shared.
//
//   dbf_bench [records] [folder] [parts]
//
// parts: a comma list of scan, build, seek, findkey, append, walk (default
// all), or sharedappend (the shared appends in physical order alone); the
// parts build, seek, findkey and append always build the NAME, CITY and
// AMOUNT indexes they use.
// Each timed loop is a function of its own (noinline), so that a profiler
// can be told to count one of them alone
// (valgrind --tool=callgrind --toggle-collect='*ScanEveryField*').
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "data/Field.h"
#include "data/FieldTypes.h"
#include "dbf/DbfFieldCodec.h"
#include "dbf/DbfNtx.h"
#include "dbf/DbfTableFile.h"
#include "dbf/NtxBuild.h"
#include "dbf/NtxIndex.h"
#include "dbf/NtxTree.h"
#include "dbf/ProxyStream.h"
#include "dbf/SmartDbf.h"
#include "rtl/DateTime.h"
#include "rtl/FileHandles.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/TempFiles.h"
#include "testing/dbf/DbfTables.h"

using namespace vx;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Report(const char* what, long records, double seconds) {
  std::printf("%-44s %9ld records %8.3f s %12.0f records/s\n", what, records, seconds, records / seconds);
}

// The table: created by the engine, records written by its field codecs in
// large blocks (appending records belongs to the update layer).
void MakeTable(const std::string& name, long count) {
  testing::CreateDbf(name, {{"NAME", 'C', 20}, {"CITY", 'C', 12}, {"AMOUNT", 'N', 12, 2}, {"QTY", 'N', 5},
                           {"BORN", 'D', 8}, {"ACTIVE", 'L', 1}, {"NOTE", 'M', 10}});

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

// The floor of a full scan: what a program that parses the table file
// itself does, with no engine between. It reads the file in blocks of 1 MiB
// and takes every field of every record as the engine's scan below does:
// texts without their trailing blanks into kept strings, numbers from their
// digits, dates as day numbers, logicals and the memo's presence.
[[gnu::noinline]] long ParseLoop(const std::string& name, double& sum, size_t& chars) {
  int h = FileOpen(name, fmOpenRead | fmShareDenyNone);
  TDbfHeader head;
  FileRead(h, head.Bytes, 32);
  std::string header(head.HeaderLength(), '\0');
  FileSeek(h, 0, soFromBeginning);
  FileRead(h, header.data(), head.HeaderLength());
  TVxDbfFieldDefs defs;
  DbfReadFieldDescriptors(reinterpret_cast<const unsigned char*>(header.data()), head.HeaderLength(), defs);
  const size_t len = static_cast<size_t>(head.RecordLength());
  const long count = static_cast<long>(head.RecordCount());
  int at[7], width[7];
  for (int i = 0; i < 7; ++i) at[i] = defs[i].Offset(), width[i] = defs[i].Storage();
  auto text = [](const char* p, int w, std::string& out) {
    while (w > 0 && static_cast<unsigned char>(p[w - 1]) <= ' ') --w;
    out.assign(p, static_cast<size_t>(w));
  };
  auto number = [](const char* p, int w) {
    int i = 0;
    while (i < w && p[i] == ' ') ++i;
    bool negative = i < w && p[i] == '-';
    if (negative) ++i;
    int64_t digits = 0;
    int decimals = -1;
    for (; i < w; ++i) {
      if (p[i] == '.') decimals = 0;
      else {
        digits = digits * 10 + (p[i] - '0');
        if (decimals >= 0) ++decimals;
      }
    }
    double v = static_cast<double>(digits);
    for (int d = 0; d < decimals; ++d) v /= 10;
    return negative ? -v : v;
  };
  std::vector<char> block(1 << 20);
  const size_t per = block.size() / len;
  std::string nameText, cityText;
  long n = 0;
  int64_t offset = head.HeaderLength();
  while (n < count) {
    const size_t want = std::min<size_t>(per, static_cast<size_t>(count - n)) * len;
    FileSeek(h, offset, soFromBeginning);
    if (FileRead(h, block.data(), static_cast<int>(want)) != static_cast<int>(want)) break;
    offset += static_cast<int64_t>(want);
    for (const char* r = block.data(); r < block.data() + want; r += len) {
      text(r + at[0], width[0], nameText);
      text(r + at[1], width[1], cityText);
      chars += nameText.size() + cityText.size();
      sum += number(r + at[2], width[2]) + number(r + at[3], width[3]);
      const char* d = r + at[4];
      if (d[0] != ' ') {
        int y = (d[0] - '0') * 1000 + (d[1] - '0') * 100 + (d[2] - '0') * 10 + (d[3] - '0');
        int m = (d[4] - '0') * 10 + (d[5] - '0'), day = (d[6] - '0') * 10 + (d[7] - '0');
        // Days from civil: the day number of a proleptic Gregorian date.
        y -= m <= 2;
        const int era = y / 400, yoe = y - era * 400;
        const int doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + day - 1;
        sum += era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468 + 25569;
      }
      const char l = r[at[5]];
      sum += l == 'T' || l == 't' || l == 'Y' || l == 'y';
      const char* memo = r + at[6];
      bool blank = true;
      for (int i = 0; i < width[6]; ++i) blank = blank && memo[i] == ' ';
      sum += blank;
      ++n;
    }
  }
  FileClose(h);
  return n;
}

// Reads every field of every record as a program that scans a table does:
// texts into strings it keeps for the scan (TStringField::GetValue, so that
// the figure is the engine's and not the allocator's), the others through
// their typed accessors.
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

[[gnu::noinline]] long ScanName(TVxSmartDbf& t, TField* name, size_t& chars) {
  std::string nameText;
  long n = 0;
  for (t.First(); !t.Eof(); t.Next()) {
    static_cast<TStringField*>(name)->GetValue(nameText);
    chars += nameText.size();
    ++n;
  }
  return n;
}

// Moves over the records the table shows and reads nothing: with a filter
// set, the filter's evaluation is what it adds to the walk.
[[gnu::noinline]] long ScanShown(TVxSmartDbf& t) {
  long n = 0;
  for (t.First(); !t.Eof(); t.Next()) ++n;
  return n;
}

// The best of Passes runs of Scan (seconds), and its count of records.
template <typename F>
double Best(int Passes, long& n, F Scan) {
  double best = 1e9;
  for (int pass = 0; pass < Passes; ++pass) {
    auto start = std::chrono::steady_clock::now();
    n = Scan();
    best = std::min(best, Seconds(start));
  }
  return best;
}

void Run(const std::string& name, int bufferSize, double parseLoop) {
  std::printf("-- BufferSize %d\n", bufferSize);
  TVxSmartDbf t(nullptr);
  t.SetDBFFileName(name);
  t.AccessMode()->SetAccessMode(0x40);
  t.SetBufferSize(bufferSize);
  auto start = std::chrono::steady_clock::now();
  t.Open();
  std::printf("%-44s %8.3f ms\n", "open", Seconds(start) * 1000);

  TField* f[7];
  for (int i = 0; i < 7; ++i) f[i] = t.Fields()->Fields(i);
  double sum = 0;
  size_t chars = 0;
  long n = 0;
  const double walk = Best(5, n, [&] { return ScanShown(t); });
  Report("scan, no field read", n, walk);
  const double every = Best(5, n, [&] { return ScanEveryField(t, f, sum, chars); });
  Report("full scan, every field", n, every);
  if (parseLoop > 0) std::printf("%-44s %9.2f x\n", "full scan / plain parse loop", every / parseLoop);
  Report("full scan, NAME only", n, Best(5, n, [&] { return ScanName(t, f[0], chars); }));

  // Filters: one on a number, one on a text, both together.
  for (const char* filter : {"AMOUNT > -9800", "CITY = 'P*'", "AMOUNT > 0 .AND. CITY = 'P*'"}) {
    t.SetFilter(filter);
    t.SetFiltered(true);
    long shown = 0;
    const double s = Best(3, shown, [&] { return ScanShown(t); });
    std::string what = std::string("filtered scan ") + filter;
    Report(what.c_str(), n, s);
    std::printf("%-44s %9ld shown, %6.0f ns a record to filter\n", "", shown, (s - walk) * 1e9 / static_cast<double>(n));
    t.SetFiltered(false);
  }

  t.SetSetDeleted(true);
  long shown = 0;
  Report("scan hiding deleted records", n, Best(3, shown, [&] { return ScanShown(t); }));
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

void RunSeeks(const std::string& name, const std::string& byName, const std::string& byCity, unsigned mode);
void RunFindKeys(const std::string& name, const std::vector<std::string>& files, unsigned mode);
void RunAppends(const std::string& name, const std::vector<std::string>& files, bool all);

bool Wanted(std::string_view parts, std::string_view part) {
  if (parts.empty()) return true;
  for (size_t at = 0; at <= parts.size();) {
    const size_t end = std::min(parts.find(',', at), parts.size());
    if (parts.substr(at, end - at) == part) return true;
    at = end + 1;
  }
  return false;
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
  if (Wanted(parts, "seek"))
    for (unsigned mode : {0x40u, 0x10u}) RunSeeks(name, byName, byCity, mode);
  if (Wanted(parts, "findkey"))
    for (unsigned mode : {0x40u, 0x10u}) RunFindKeys(name, {byName, byCity, byAmount}, mode);
  if (Wanted(parts, "append") || Wanted(parts, "sharedappend"))
    RunAppends(name, {byName, byCity, byAmount}, Wanted(parts, "append"));
  for (const std::string& file : {byName, byCity, byAmount, compact}) DeleteFile(file);
}

[[gnu::noinline]] long SeekAll(TVxNtxIndex* index, const std::vector<std::string>& keys) {
  long found = 0;
  for (const std::string& key : keys) found += index->SeekKey(key, false, false, 0) > 0;
  return found;
}

// A goto (SetRecNo) and a seek that moves the table (SeekAndGo), as a
// program looks a record up.
[[gnu::noinline]] long GotoAndSeek(TVxDbfNtx& t, TVxNtxIndex* index, const std::vector<int>& gotos,
                                   const std::vector<std::string>& keys) {
  long found = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    t.SetRecNo(gotos[i]);
    found += index->SeekAndGo(keys[(i * 7919) % keys.size()], false);
  }
  return found;
}

void RunSeeks(const std::string& name, const std::string& byName, const std::string& byCity, unsigned mode) {
  std::printf("-- %s\n", mode == 0x40 ? "shared (ShareDenyNone)" : "exclusive (ShareExclusive)");
  TVxDbfNtx t(nullptr);
  t.SetDBFFileName(name);
  t.AccessMode()->SetAccessMode(mode);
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
  // The first pass starts on the pages of the index just opened: its page
  // cache is empty, the file itself is in the system's cache (not cold).
  index->Close();
  index->Open();
  for (const char* pass : {"100,000 seeks (first pass)", "100,000 seeks (pages cached)"}) {
    auto start = std::chrono::steady_clock::now();
    long found = SeekAll(index, keys);
    double s = Seconds(start);
    Report(pass, found, s);
    std::printf("%-44s %9.2f us a seek\n", "", s * 1e6 / static_cast<double>(keys.size()));
  }
  // With the index the table reads through, and with the index open but
  // not active.
  std::vector<int> gotos;
  for (size_t i = 0; i < keys.size(); ++i) gotos.push_back(1 + static_cast<int>(random() % static_cast<unsigned>(count)));
  double each[2] = {};
  for (bool active : {false, true}) {
    index->SetActive(active);
    long found = 0;
    double s = Best(3, found, [&] { return GotoAndSeek(t, index, gotos, keys); });
    each[active] = s * 1e6 / static_cast<double>(keys.size());
    Report(active ? "100,000 goto + seek, index active" : "100,000 goto + seek, index inactive", found, s);
    std::printf("%-44s %9.2f us each\n", "", each[active]);
  }
  std::printf("%-44s %9.2f x\n", "active / inactive", each[1] / each[0]);
  index->SetActive(true);
  long n = 0;
  Report("ordered scan through NAME", n, Best(3, n, [&] { return ScanShown(t); }));
  auto start = std::chrono::steady_clock::now();
  t.SetRange("CITY", Variant("Szeged"));
  n = 0;
  for (t.First(); !t.Eof() && n < 10000; t.Next()) ++n;
  Report("range CITY = Szeged, 10,000 records", n, Seconds(start));
}

// A program's lookup of a record by its key value: FindKey through the
// active index, which makes the key from the value, and the same lookups
// with the key texts made before the loop (a seek, then the same move of
// the table to the record that FindKey makes).
[[gnu::noinline]] long FindKeyAll(TVxDbfNtx& t, const std::vector<Variant>& values) {
  long found = 0;
  for (const Variant& value : values) found += t.FindKey(value);
  return found;
}

[[gnu::noinline]] long SeekMadeKeys(TVxDbfNtx& t, TVxNtxIndex* index, const std::vector<std::string>& keys) {
  long found = 0;
  for (const std::string& key : keys) {
    const int r = index->SeekKey(key, false, false, 0);
    if (r > 0) {
      t.MoveToRecord(r);
      ++found;
    }
  }
  return found;
}

// FindKey against seeks of keys made before the loop, with three indexes
// open, through the NAME index (a text key) and the AMOUNT index (a number
// key); the two loops alternate, each first in every other pass, and the
// best pass of each counts.
void RunFindKeys(const std::string& name, const std::vector<std::string>& files, unsigned mode) {
  std::printf("-- FindKey, 3 indexes, %s\n", mode == 0x40 ? "shared (ShareDenyNone)" : "exclusive (ShareExclusive)");
  TVxDbfNtx t(nullptr);
  t.SetDBFFileName(name);
  t.AccessMode()->SetAccessMode(mode);
  t.SetBufferSize(65536);
  std::vector<TVxNtxIndex*> indexes;
  for (const std::string& file : files) {
    indexes.push_back(static_cast<TVxNtxIndex*>(t.Indexes()->Add()));
    indexes.back()->SetNTXFileName(file);
  }
  t.Open();
  const int count = t.RecordCount();
  for (const auto& [field, index] : {std::pair{"NAME", indexes[0]}, std::pair{"AMOUNT", indexes[2]}}) {
    std::vector<Variant> values;
    std::vector<std::string> keys;
    std::mt19937 random(23);
    for (int i = 0; i < 100000; ++i) {
      t.SetRecNo(1 + static_cast<int>(random() % static_cast<unsigned>(count)));
      TField* f = t.FieldByName(field);
      values.push_back(f->DataType() == ftFloat ? Variant(f->AsFloat()) : Variant(f->AsString()));
      keys.push_back(index->EvaluateKey());
    }
    index->SetActive(true);
    double best[2] = {1e9, 1e9};
    long found[2] = {};
    // Each loop runs first in every other pass: the one that follows the
    // other runs on the caches it leaves, which favours it by a few percent.
    for (int pass = 0; pass < 8; ++pass)
      for (int loop : {pass % 2, 1 - pass % 2}) {
        const auto start = std::chrono::steady_clock::now();
        found[loop] = loop == 0 ? FindKeyAll(t, values) : SeekMadeKeys(t, index, keys);
        best[loop] = std::min(best[loop], Seconds(start));
      }
    const std::string by = std::string("100,000 FindKey by ") + field;
    Report(by.c_str(), found[0], best[0]);
    std::printf("%-44s %9.2f us each\n", "", best[0] * 1e6 / static_cast<double>(values.size()));
    const std::string made = std::string("100,000 seeks of keys made before, ") + field;
    Report(made.c_str(), found[1], best[1]);
    std::printf("%-44s %9.2f us each\n", "", best[1] * 1e6 / static_cast<double>(keys.size()));
    std::printf("%-44s %9.3f x\n", "FindKey / key made before", best[0] / best[1]);
  }
}

// Adds records as a program does: three fields set, then Post.
[[gnu::noinline]] void AppendRecords(TVxDbfNtx& a, int appends) {
  for (int r = 0; r < appends; ++r) {
    a.Append();
    a.FieldByName("NAME")->SetAsString("Appended " + std::to_string(r));
    a.FieldByName("CITY")->SetAsString("Szolnok");
    a.FieldByName("AMOUNT")->SetAsFloat(r * 0.5);
    a.Post();
  }
}

// Appends in physical order and with the NAME index as the table's order
// (a program that shows the table sorted while it adds records).
void RunAppends(const std::string& name, const std::vector<std::string>& files, bool all) {
  for (bool ordered : {false, true})
  for (unsigned mode : {0x42u, 0x12u}) {
    if (!all && (ordered || mode != 0x42u)) continue;
    TVxDbfNtx a(nullptr);
    a.SetDBFFileName(name);
    a.AccessMode()->SetAccessMode(mode);
    for (const std::string& file : files) {
      auto* i = static_cast<TVxNtxIndex*>(a.Indexes()->Add());
      i->SetNTXFileName(file);
    }
    a.Open();
    if (ordered) a.Indexes()->GetItem(0)->SetActive(true);
    const int appends = 10000;
    auto start = std::chrono::steady_clock::now();
    AppendRecords(a, appends);
    std::string what = std::string("appends, 3 indexes, ") + (mode == 0x42 ? "shared" : "exclusive");
    if (ordered) what += ", NAME order";
    Report(what.c_str(), appends, Seconds(start));
    for (int i = 0; i < 3; ++i) {
      TNtxCheckResult check = static_cast<TVxNtxIndex*>(a.Indexes()->GetItem(i))->Check();
      if (!check.Ok()) std::printf("CHECK FAILED:\n%s", check.Text().c_str());
    }
  }
}

[[gnu::noinline]] long ScanShownBackwards(TVxSmartDbf& t) {
  long n = 0;
  for (t.Last(); !t.Bof(); t.Prior()) ++n;
  return n;
}

// Sets ACTIVE of record recNo to the other value through w (another open
// of the table): its entry moves to the other run of each index.
void ToggleActive(TVxSmartDbf& w, int recNo) {
  w.SetRecNo(recNo);
  w.Edit();
  TField* active = w.FieldByName("ACTIVE");
  active->SetAsBoolean(!active->AsBoolean());
  w.Post();
}

// The walk of ScanShown (or ScanShownBackwards) while another open, w,
// writes a key every 1,000 steps: ACTIVE of records spread over the table
// whose entries stand in record order (a write costs the writer one
// descent), each named in toggled; writes the seconds the writes took.
[[gnu::noinline]] long ScanShownWriting(TVxSmartDbf& t, TVxSmartDbf& w, bool backwards, std::vector<int>& toggled,
                                        double& writes) {
  const long count = w.RecordCount();
  long n = 0;
  for (backwards ? t.Last() : t.First(); !(backwards ? t.Bof() : t.Eof()); backwards ? t.Prior() : t.Next())
    if (++n % 1000 == 0) {
      // Records whose number ends in 3 to 9 (WriteRunsOutOfRecordOrder
      // leaves their entries in record order).
      const long k = static_cast<long>(toggled.size());
      toggled.push_back(static_cast<int>(k * 7919 % (count / 10) * 10 + 3 + k % 7));
      const auto start = std::chrono::steady_clock::now();
      ToggleActive(w, toggled.back());
      writes += Seconds(start);
    }
  return n;
}

// The entries of the index file From, each run of equal keys with the
// entries of 3 records in 10 moved to its end, written bottom-up to To:
// the order the DOS programs' writer leaves after those records' edits (an
// edited key goes in after the equal keys already there). Written as a
// build writes, the file holds as many pages as From, filled alike.
void WriteRunsOutOfRecordOrder(const std::string& From, const std::string& To) {
  unsigned char header[NtxPageSize];
  std::vector<TNtxEntry> entries;
  {
    TProxyStream in;
    in.SetFileName(From);
    in.AccessMode()->SetAccessMode(0x40);
    in.Open();
    in.Read(header, NtxPageSize);
    TVxNtxTree tree;
    tree.Attach(&in, header, From);
    tree.Lock();
    tree.ReadFirst(INT32_MAX, [&](const char* key, uint32_t recNo) {
      entries.push_back({std::string(key, static_cast<size_t>(tree.KeySize())), recNo});
    });
    tree.Unlock();
    tree.Detach();
  }
  auto moved = [](const TNtxEntry& e) { return e.RecNo % 10 < 3; };
  for (auto run = entries.begin(); run != entries.end();) {
    auto end = std::find_if(run, entries.end(), [&](const TNtxEntry& e) { return e.Key != run->Key; });
    std::stable_partition(run, end, [&](const TNtxEntry& e) { return !moved(e); });
    run = end;
  }
  TProxyStream out;
  out.SetFileName(To);
  TVxNtxCompactIndex writer(&out, nullptr, To);
  writer.CreateEmptyIndex(header);
  for (const TNtxEntry& e : entries) writer.Add(e.Key.data(), e.RecNo);
  writer.Finish();
  out.Close();
}

// Walks through an index of few values on a large table that the DOS
// programs have edited: the ACTIVE index (two keys) as a build leaves it,
// its runs of equal keys in record order, against the same runs with 3
// records in 10 out of record order (WriteRunsOutOfRecordOrder), in a
// shared open reading blocks of the default size. Next to the end and
// Prior to the start, without writes and with another open (of the table
// and the index walked) writing a key every 1,000 steps, set back after
// each walk; the two indexes alternate, each first in every other pass,
// and the best pass of each counts. The walk with writes is given whole
// and less the writes' own time.
void RunWalks(const std::string& name, const std::string& folder) {
  std::printf("-- walks through ACTIVE, runs of equal keys in and out of record order\n");
  const std::string inOrder = folder + "dbf_bench_active.ntx", outOfOrder = folder + "dbf_bench_active_dos.ntx";
  {
    TVxDbfNtx t(nullptr);
    t.SetDBFFileName(name);
    t.AccessMode()->SetAccessMode(0x12);
    t.Open();
    Build(t, inOrder, "ACTIVE", 1 << 18);
  }
  WriteRunsOutOfRecordOrder(inOrder, outOfOrder);
  TVxDbfNtx t(nullptr);
  t.SetDBFFileName(name);
  t.AccessMode()->SetAccessMode(0x40);
  TVxNtxIndex* index[2];
  for (int i = 0; i < 2; ++i) {
    index[i] = static_cast<TVxNtxIndex*>(t.Indexes()->Add());
    index[i]->SetNTXFileName(i == 0 ? inOrder : outOfOrder);
  }
  t.Open();
  for (int i = 0; i < 2; ++i) {
    TNtxCheckResult check = index[i]->Check();
    if (!check.Ok()) std::printf("CHECK FAILED:\n%s", check.Text().c_str());
  }
  std::unique_ptr<TVxDbfNtx> writer[2];
  for (int i = 0; i < 2; ++i) {
    writer[i] = std::make_unique<TVxDbfNtx>(nullptr);
    writer[i]->SetDBFFileName(name);
    writer[i]->AccessMode()->SetAccessMode(0x42);
    static_cast<TVxNtxIndex*>(writer[i]->Indexes()->Add())->SetNTXFileName(i == 0 ? inOrder : outOfOrder);
    writer[i]->Open();
  }
  // By index, direction and how the other open writes: not, and with the
  // walk's time whole and less the writes.
  double best[2][2][3];
  long walked[2][2][3] = {};
  std::fill_n(&best[0][0][0], 12, 1e9);
  for (int pass = 0; pass < 3; ++pass)
    for (int i : {pass % 2, 1 - pass % 2}) {
      index[i]->SetActive(true);
      for (int backwards : {0, 1})
        for (int writing : {0, 1}) {
          std::vector<int> toggled;
          double writes = 0;
          const auto start = std::chrono::steady_clock::now();
          walked[i][backwards][writing] = writing     ? ScanShownWriting(t, *writer[i], backwards, toggled, writes)
                                          : backwards ? ScanShownBackwards(t)
                                                      : ScanShown(t);
          const double seconds = Seconds(start);
          best[i][backwards][writing] = std::min(best[i][backwards][writing], seconds);
          if (writing) {
            walked[i][backwards][2] = walked[i][backwards][1];
            best[i][backwards][2] = std::min(best[i][backwards][2], seconds - writes);
          }
          for (int recNo : toggled) ToggleActive(*writer[i], recNo);
        }
    }
  const char* Writes[3] = {"", ", writes", ", writes, less their time"};
  for (int backwards : {0, 1}) {
    for (int writing : {0, 1, 2})
      for (int i = 0; i < 2; ++i) {
        std::string what = std::string(backwards ? "Prior to the start" : "Next to the end") +
                           (i == 0 ? ", in record order" : ", out of record order") + Writes[writing];
        Report(what.c_str(), walked[i][backwards][writing], best[i][backwards][writing]);
      }
    std::printf("%-44s %9.2f x\n", "out of / in record order", best[1][backwards][0] / best[0][backwards][0]);
    for (int i = 0; i < 2; ++i)
      for (int writing : {1, 2})
        std::printf("%-44s %9.2f x\n",
                    (std::string(writing == 1 ? "writes / none" : "writes less their time / none") +
                     (i == 0 ? ", in order" : ", out of order"))
                        .c_str(),
                    best[i][backwards][writing] / best[i][backwards][0]);
  }
  for (auto& w : writer) w->Close();
  t.Close();
  for (const std::string& file : {inOrder, outOfOrder}) DeleteFile(file);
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
  if (Wanted(parts, "scan")) {
    double sum = 0;
    size_t chars = 0;
    long n = 0;
    const double parseLoop = Best(5, n, [&] { return ParseLoop(name, sum, chars); });
    Report("plain parse loop, every field", n, parseLoop);
    std::printf("(checksum %.0f %zu)\n", sum, chars);
    for (int size : {4096, 65536}) Run(name, size, parseLoop);
  }
  bool indexParts = false;
  for (const char* part : {"build", "seek", "findkey", "append", "sharedappend"}) indexParts |= Wanted(parts, part);
  if (indexParts) RunIndexes(name, folder, parts);
  if (Wanted(parts, "walk")) RunWalks(name, folder);
  DeleteFile(name);
  DeleteFile(ChangeFileExt(name, ".dbt"));
  return 0;
}
