// The dBASE side of the BDE engine: a table's file opened through the DBF
// engine (TVxDbfNtx) the way the BDE classes and the SQL engine need it,
// with the NTX index files that are kept up to date with it, and the cursor
// that a TTable reads and writes rows through.
//
// Tables are opened deny-none (the DOS programs keep working on them; a
// TTable asked for Exclusive takes the table alone), with deleted records
// hidden, texts in the DOS code page (852) and every named index file
// open, so that each change moves the keys of every index under the
// engine's record and index locks. The DOS suite's tables carry no record
// of their indexes: the index files are the ones the TTable names, else the
// ones the session names for the table (TSession::SetTableIndexFiles; an
// empty list there says that the table has none). A table for which
// neither names any, but whose folder holds NTX files (whatever their
// names), is not written: any of them may be its index, and a write it does
// not follow would leave it wrong for the DOS programs. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/BdeDriver.h"
#include "dbf/DbfNtx.h"

namespace vx {

class TTable;

// How a BDE table is opened.
struct TBdeDbfOptions {
  bool Write = false;
  bool Exclusive = false;
  // The index file (its name without folder and extension) that orders the
  // table; empty: the physical order.
  std::string IndexName;
  // The index files, when named (by the TTable or the session).
  bool IndexFilesNamed = false;
  std::vector<std::string> IndexFiles;
};

// The index files named for a table: Named ones (paths relative to Folder,
// ".NTX" added to a name without extension), else the session's for the
// table (relative to the table's folder). False when neither names any.
bool NamedIndexFiles(const std::string& TableFile, const std::vector<std::string>& Named, const std::string& Folder,
                     std::vector<std::string>& IndexFiles);

// Opens the table; raises the engine's error when the table or an index
// file cannot be opened, and EDatabaseError "Index '<name>' not found" for
// an IndexName that no index file has.
std::unique_ptr<TVxDbfNtx> OpenBdeDbf(const std::string& TableFile, const TBdeDbfOptions& Options);

// Empty when the table may be written with the index files it was opened
// with; else the text of the refusal (see the header comment).
std::string DbfWriteRefusal(const std::string& TableFile, const TBdeDbfOptions& Options);

// A table's text value as SQL and the BDE show it: without the blanks that
// pad a character field.
std::string TrimFieldText(std::string Text);

// The DBF descriptor of a field definition for a new dBASE table; raises
// EDatabaseError for a type that a dBASE table cannot hold.
void DbfDescriptorOf(const std::string& Name, TFieldType Type, int Size, int Precision, TVxDbfFieldDef& Def);

// The TTable driver: the cursor over the table's file, and a new table.
std::unique_ptr<TBdeCursor> OpenDbfTableCursor(TTable* Table);
void CreateDbfTable(TTable* Table);

}  // namespace vx
