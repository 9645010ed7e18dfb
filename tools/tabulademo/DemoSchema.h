// The tables of the DOS suite's tax-form module as the demo installation
// keeps them: their fields, their NTX indexes and where they live. The
// fields are those Tabula and the suite's programs read, plus a few that the
// stand-in generator needs (TulDef's FORRAS: where a field's value comes
// from; Szemely's personal and payroll data).
//
// Tables are found through the dictionary (SystemCtrl) by logical name, as
// Tabula finds them, and opened with OEM text conversion (their text is in
// code page 852) and deleted records hidden.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx {
class TVxDbfNtx;
}

namespace vx::demo {

struct TDemoField {
  const char* Name;
  char Type;  // C, N, D or L
  int Length;
  const char* Caption;  // the field's caption in the table dictionary
};

struct TDemoIndex {
  const char* Logical;  // the index's logical name
  const char* File;     // file name without extension
  const char* Key;      // Clipper key expression
};

struct TDemoTable {
  const char* Logical;  // the table's logical name
  const char* File;     // file name without extension
  bool PerCompany;  // in each company's data folder; otherwise in C:\BER\DATA
  std::vector<TDemoField> Fields;
  std::vector<TDemoIndex> Indexes;
};

// NyVany, TulDef, bIdoszak, Szemely, TulDatF, TulDatL, TulDat.
const std::vector<TDemoTable>& DemoTables();
// The table of that logical name (ASCII letters compared without case);
// raises when there is none.
const TDemoTable& DemoTable(std::string_view Logical);

// Creates the empty table FileName (a program path ending in .DBF) and an
// empty index file of each of its indexes in the same folder.
void CreateDemoTable(const TDemoTable& Table, const std::string& FileName);

enum class TOpenMode { omRead, omWrite };

// Opens a table of the current system (SystemCtrl) by logical name, with the
// indexes of those logical names (the first one active), as the suite's
// programs open them: shared with everyone (deny none), read-only or
// read-write, OEM conversion on, deleted records hidden. Raises the
// dictionary's or the engine's error when a file is missing or locked.
std::unique_ptr<TVxDbfNtx> OpenDemoTable(const std::string& Logical, const std::vector<std::string>& Indexes,
                                         TOpenMode Mode);

}  // namespace vx::demo
