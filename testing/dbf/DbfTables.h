// A table created by TVxSmartDbf.CreateTable from a list of fields: for the
// engine's tests and for the programs that need one without a test
// framework (the fuzz drivers, the timing programs).
#pragma once

#include <string>
#include <vector>

namespace vx::testing {

struct TFieldSpec {
  const char* Name;
  char Type;
  int Length;
  int Decimals = 0;
};

// Creates the table FileName with CreateTable.
void CreateDbf(const std::string& FileName, const std::vector<TFieldSpec>& Fields);

}  // namespace vx::testing
