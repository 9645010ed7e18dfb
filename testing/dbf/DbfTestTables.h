// Tables for the engine's tests: a table created by TVxSmartDbf.CreateTable
// from a list of fields, then filled with records written straight into the
// file (each field's slot text given as it is stored), as another program
// would append them.
#pragma once

#include <string>
#include <vector>

#include "dbf/DbfFieldDefs.h"
#include "testing/dbf/DbfTables.h"

namespace vx::testing {

struct TRow {
  std::vector<std::string> Values;  // slot texts: C left-aligned, N right-aligned, D yyyymmdd, L T/F
  bool Deleted = false;
};

// Appends records (and updates the header's record count and the end mark).
void AppendRows(const std::string& FileName, const std::vector<TRow>& Rows);
// Both.
void MakeDbf(const std::string& FileName, const std::vector<TFieldSpec>& Fields, const std::vector<TRow>& Rows);

// Runs the system's Python 3 with the dbf module on Script; the standard
// output, or the text "FAILED: ..." when it did not run.
std::string RunPythonDbf(const std::string& Script);

}  // namespace vx::testing
