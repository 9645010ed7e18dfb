// The table the expression drivers evaluate against: every field type the
// DOS suite's tables use, a few records with values and blanks.
#pragma once

#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "data/Field.h"
#include "dbf/DbfNtx.h"
#include "testing/dbf/DbfTables.h"

namespace vx::fuzz {

// Builds the table on the first call and returns that same open table on every later call, so
// callers share its cursor and must move it themselves (the drivers call First) before reading.
inline TVxDbfNtx& ExprTable() {
  static const std::unique_ptr<TVxDbfNtx> Table = [] {
    const std::string File = (ScratchDir() / "expr.dbf").string();
    testing::CreateDbf(File, {{"NAME", 'C', 10}, {"CITY", 'C', 8}, {"AMOUNT", 'N', 8, 2}, {"QTY", 'N', 5},
                              {"BORN", 'D', 8}, {"FLAG", 'L', 1}, {"NOTE", 'M', 10}});
    auto T = std::make_unique<TVxDbfNtx>(nullptr);
    T->SetDBFFileName(File);
    T->AccessMode()->SetAccessMode(0x42);
    T->Open();
    const char* Names[] = {"KOVACS", "kovacs", "NAGY", ""};
    // Four records: rows 0 to 2 get values, while row 3 gets only an empty NAME, which leaves
    // every other field blank.
    for (int R = 0; R < 4; ++R) {
      T->Append();
      T->FieldByName("NAME")->SetAsString(Names[R]);
      if (R != 3) {
        T->FieldByName("CITY")->SetAsString(R ? "Pecs" : "\xC9rd");
        // AMOUNT runs 12.5, -12.5, -37.5 and QTY 3, -2, -7, so negatives and decimals appear; FLAG
        // is true for rows 0 and 2.
        T->FieldByName("AMOUNT")->SetAsFloat(12.5 - 25 * R);
        T->FieldByName("QTY")->SetAsInteger(3 - 5 * R);
        T->FieldByName("BORN")->SetAsDateTime(38061 + 400 * R);
        T->FieldByName("FLAG")->SetAsBoolean(R % 2 == 0);
        T->FieldByName("NOTE")->SetAsString("megjegyz\xE9s");
      }
      T->Post();
    }
    return T;
  }();
  return *Table;
}

}  // namespace vx::fuzz
