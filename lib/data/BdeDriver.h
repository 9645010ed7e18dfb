// The seam between the BDE dataset classes (TTable, TQuery: DBTables.h) and
// the engine that does their work. The dataset framework cannot know the
// engine: the DBF engine and SQLite sit in a higher layer, which installs
// its driver once at start-up (SetBdeDriver; the programs call
// InstallBdeEngine of bde/BdeEngine.h). Without a driver the datasets
// raise a clear error when they are opened.
//
// A driver hands the datasets cursors: rows in an order, each row named by a
// positive row id (0 means none), whose field values travel in the
// framework's native buffer form (what TField::GetData gives) and blob
// fields as their whole content. The dataset keeps the buffer ring, the
// fields, the filters and the editing states; the cursor only reads and
// writes rows. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/DbTypes.h"

namespace vx {

class TDataSet;
class TFieldDefs;
class TQuery;
class TTable;

// One field value: the native bytes (a string field: its text, without the
// terminating zero; a blob field: its content); no value is Null. A large
// integer field's number past the 64 bits of its native value travels as
// its digits (a minus sign before a negative one, then the digits without
// leading zeros: never 8 bytes long, as a native value is).
using TBdeValue = std::optional<std::string>;
// Whether a value of a field of that type is such digits.
inline bool BdeValueIsDigits(TFieldType Type, const std::string& Value) {
  return Type == ftLargeint && Value.size() != sizeof(int64_t);
}
// A row's values by field number - 1.
using TBdeRow = std::vector<TBdeValue>;

class TBdeCursor {
 public:
  virtual ~TBdeCursor() = default;
  // Describes the fields of the rows, in row order.
  virtual void GetFieldDefs(TFieldDefs* Defs) = 0;
  // The row after (Forward) or before Row in the cursor's order; from 0 the
  // first or the last row. 0 when there is none.
  virtual int64_t Step(int64_t Row, bool Forward) = 0;
  // Reads a row; false when it no longer exists.
  virtual bool Read(int64_t Row, TBdeRow& Values) = 0;
  virtual int RecordCount() = 0;
  // The record number the class library shows for a row (1-based), -1 when
  // none; and the row of a record number, 0 when none.
  virtual int RecNo(int64_t Row) = 0;
  virtual int64_t RowOfRecNo(int RecNo) = 0;

  // Writing. A cursor that cannot write answers false and raises the
  // framework's read-only error from the writing calls.
  virtual bool CanModify() { return false; }
  // Raises a clear error when a write would be refused (called before the
  // dataset enters edit or insert state, so the user learns it first).
  virtual void CheckWritable();
  // Changed marks the fields that were given a value; the others keep what
  // the engine puts in a new row or what the row holds.
  virtual int64_t Insert(const TBdeRow& Values, const std::vector<bool>& Changed);
  virtual void Update(int64_t Row, const TBdeRow& Values, const std::vector<bool>& Changed);
  virtual void Delete(int64_t Row);
  // Makes every change so far durable on disk.
  virtual void Flush() {}
  // The digits the large integer field of number Field + 1 stores for a
  // whole number past 64 bits: DigitsOfReal for a real (as the table writes
  // reals), CheckDigits for digits given (kept as they are). Both raise
  // when the field cannot hold the number, and are false when the rows keep
  // no such numbers there.
  virtual bool DigitsOfReal(int /*Field*/, double /*Value*/, std::string& /*Digits*/) { return false; }
  virtual bool CheckDigits(int /*Field*/, const std::string& /*Digits*/) { return false; }
};

// A dataset's filter text, compiled against its fields; evaluated on the
// record the dataset shows in its filter state.
class TBdeFilter {
 public:
  virtual ~TBdeFilter() = default;
  virtual bool Accepts() = 0;
};

class TBdeDriver {
 public:
  virtual ~TBdeDriver() = default;
  // The table's rows (its file, type, index, access from the TTable).
  virtual std::unique_ptr<TBdeCursor> OpenTable(TTable* Table) = 0;
  // Writes a new, empty table from Table's FieldDefs, replacing a file of
  // that name.
  virtual void CreateTable(TTable* Table) = 0;
  // Runs the query's statement with its parameters; the rows it gives.
  virtual std::unique_ptr<TBdeCursor> OpenQuery(TQuery* Query) = 0;
  // Runs a statement that gives no rows; the number of rows it changed.
  virtual int ExecQuery(TQuery* Query) = 0;
  // Compiles a filter text against DataSet's fields.
  virtual std::unique_ptr<TBdeFilter> CreateFilter(TDataSet* DataSet, const std::string& Text,
                                                   TFilterOptions Options) = 0;
};

// The process's driver; nullptr until one is installed. Installing replaces
// (and frees) the former one; no BDE dataset may be open then.
TBdeDriver* BdeDriver();
void SetBdeDriver(std::unique_ptr<TBdeDriver> Driver);

}  // namespace vx
