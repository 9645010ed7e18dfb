/*
 * Fills tables by editing the file's bytes. AppendRows reads the 32-byte header and the field
 * descriptors, cuts the file after the counted records, adds one fixed-width record per row, and
 * writes back the end mark and the count. MakeDbf runs CreateDbf and then AppendRows. RunPythonDbf
 * runs a script under python3.
 */
#include "testing/dbf/DbfTestTables.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "dbf/DbfTableFile.h"
#include "testing/TestSupport.h"

namespace vx::testing {

void AppendRows(const std::string& FileName, const std::vector<TRow>& Rows) {
  std::string file = ReadFileBytes(FileName);
  TDbfHeader h;
  std::memcpy(h.Bytes, file.data(), 32);
  TVxDbfFieldDefs defs;
  DbfReadFieldDescriptors(reinterpret_cast<const unsigned char*>(file.data()), h.HeaderLength(), defs);
  uint32_t count = h.RecordCount();
  size_t end = h.HeaderLength() + static_cast<size_t>(count) * h.RecordLength();
  // Cutting here drops the old end mark, which is pushed again after the new records.
  file.resize(end);
  for (const TRow& row : Rows) {
    std::string rec(h.RecordLength(), ' ');
    rec[0] = row.Deleted ? '*' : ' ';
    // Values past the field count are ignored, and missing ones stay blank.
    for (size_t i = 0; i < row.Values.size() && i < static_cast<size_t>(defs.Count()); ++i) {
      const TVxDbfFieldDef& d = defs[static_cast<int>(i)];
      std::string v = row.Values[i];
      if (static_cast<int>(v.size()) > d.Storage()) throw std::runtime_error("value too long: " + v);
      // N and M slots are right-aligned: "12" in a 5-wide N slot becomes "   12". Other types stay
      // left-aligned on the space fill.
      if (d.field_type() == 'N' || d.field_type() == 'M') v.insert(0, d.Storage() - v.size(), ' ');
      std::memcpy(&rec[d.Offset()], v.data(), v.size());
    }
    file += rec;
    ++count;
  }
  file.push_back(static_cast<char>(DbfEndOfFile));
  h.SetRecordCount(count);
  std::memcpy(file.data(), h.Bytes, 32);
  WriteFileBytes(FileName, file);
}

void MakeDbf(const std::string& FileName, const std::vector<TFieldSpec>& Fields, const std::vector<TRow>& Rows) {
  CreateDbf(FileName, Fields);
  AppendRows(FileName, Rows);
}

std::string RunPythonDbf(const std::string& Script) {
  TempDir dir;
  std::string path = dir.File("check.py");
  WriteFileBytes(path, Script);
  std::string command = "/usr/bin/python3 " + path + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return "FAILED: popen";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (rc != 0) return "FAILED: " + out;
  return out;
}

}  // namespace vx::testing
