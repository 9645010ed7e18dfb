// The engine behind the class library's BDE classes (data/DBTables.h): a
// TTable of dBASE type reads and writes its .DBF file through the DBF engine
// (bde/BdeDbf.h), a TQuery runs its statement in SQLite over the dBASE
// tables of its database folder (bde/BdeSql.h), and a filter text is an
// expression of the DBF engine's filter language.
//
// The dataset framework cannot link this layer, so a program that uses BDE
// datasets installs the engine once at start-up, before any of them opens.
#pragma once

namespace vx {

// Installs the engine as the process's BDE driver (SetBdeDriver).
void InstallBdeEngine();

}  // namespace vx
