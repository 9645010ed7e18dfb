/*
 * Builds an empty table file: one field definition per spec is added to a TVxSmartDbf, and then
 * CreateTable writes it.
 */
#include "testing/dbf/DbfTables.h"

#include "dbf/SmartDbf.h"

namespace vx::testing {

void CreateDbf(const std::string& FileName, const std::vector<TFieldSpec>& Fields) {
  TVxSmartDbf table(nullptr);
  table.SetDBFFileName(FileName);
  for (const TFieldSpec& f : Fields) {
    TVxDbfFieldDef& d = table.DBFFieldDefs()->Add();
    d.SetName(f.Name);
    d.Setfield_type(f.Type);
    // Length and decimals are narrowed to 16 bits.
    d.len = static_cast<uint16_t>(f.Length);
    d.dec = static_cast<uint16_t>(f.Decimals);
  }
  table.CreateTable();
}

}  // namespace vx::testing
