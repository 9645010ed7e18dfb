// The SQL side of the BDE engine: a TQuery's statement runs in SQLite, in
// an in-memory database made for the run, where the dBASE tables of the
// query's database folder (and any .DBF the statement names by path) are
// virtual tables over the DBF engine. A table becomes reachable when the
// statement names it: "TULDAT", "TULDAT.DBF" or a path in double quotes.
//
// Reading walks the table's records (deleted ones hidden), the record
// number being the rowid. INSERT, UPDATE and DELETE change the records one
// at a time through the engine, under its record locks, moving the keys of
// the index files named for the table (TSession::SetTableIndexFiles); a
// table whose folder holds NTX files while none are named for it is not
// written (bde/BdeDbf.h). DBF files have no transactions: a statement that fails
// midway keeps the records it changed before the failure.
//
// Values reach SQL as: character fields as text without their padding
// blanks, numbers as integers or reals, dates as 'YYYY-MM-DD' texts,
// logicals as 1 and 0, memos as text. Only SELECT, INSERT, UPDATE and
// DELETE are accepted; a statement that would create, drop, alter or attach
// anything, run a PRAGMA or a transaction is refused, since such a thing
// would live in the memory database and be lost. Parameters are ":Name" and
// always bound, never pasted into the text.
//
// The rows of a SELECT are read whole when the query opens, into a cursor
// that does not change; a query's result is read-only. Main thread only.
#pragma once

#include <memory>

#include "data/BdeDriver.h"

namespace vx {

class TQuery;

std::unique_ptr<TBdeCursor> OpenSqlQuery(TQuery* Query);
int ExecSqlQuery(TQuery* Query);

}  // namespace vx
