// How Tabula reaches the DOS suite's tables: every table by its logical name
// through the data dictionary (SystemCtrl), opened read-only and shared with
// everyone (the DOS programs write them meanwhile), with OEM text conversion
// and records marked deleted hidden; and the few ways it reads them.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl/Exceptions.h"
#include "rtl/Variant.h"

namespace vx {

class TDataSet;
class TVxDbfNtx;

// A table that cannot be read: the text names it by its path in the
// program (the dictionary's) and says why, in Hungarian.
VX_DECLARE_EXCEPTION(ETabulaTableError, Exception);

// A table of the current system by logical name with one NTX index per
// logical index name, in that order (files from GetTableFileName and
// GetIndexFileName), opened read-only deny-none, OEM, deleted records hidden,
// buffer 4096, 3000 lock attempts. With ActivateFirst the first index orders
// the table. Raises the dictionary's error for a name it does not list. When
// one of the table's files stops the open (the table, its memo file or an
// index is missing, held by another program, unreadable or damaged:
// EDbfFileError), the engine's text goes to the log (the error output) and
// ETabulaTableError is raised, saying which file and why; other errors go
// on as they are.
std::unique_ptr<TVxDbfNtx> OpenTabulaTable(const std::string& Logical, const std::vector<std::string>& Indexes,
                                           bool ActivateFirst);

// The text of an error that reaches the application's handler, as the user
// is told it. The engine's refusal of one of a table's files met while the
// table is in use (EDbfFileError: the file replaced, removed or rebuilt by
// another program, which holds until the table is opened again; held or
// damaged) names the file by its path in the program and says why, in
// Hungarian, and its engine text goes to the log; any other error's text
// stands as it is.
std::string ReportedErrorText(const Exception& E);

// Names the data tables' index files to the database session (files of the
// current company), so that a change made through the session's tables or
// SQL keeps the DOS suite's indexes up to date: TulDatF, TulDatL, TulDat
// and TulDef with their indexes; NyVany, bIdoszak and Szemely have none.
// Raises the dictionary's error for a name it does not list.
void NameTabulaIndexFiles();

// The text of a field of the current record, as the dataset reads it; empty
// for a closed or empty table.
std::string FieldText(TDataSet& Table, const std::string& Field);

// Moves to the first record whose fields (separated by ";") equal the values
// exactly (case-sensitive, whole values); false, and the position kept, when
// there is none.
bool LocateExact(TDataSet& Table, const std::string& Fields, const std::vector<std::string>& Values);

// Like LocateExact, then back over the records before it that hold the same
// values, so that the table stands on the first of them in its order.
bool LocateFirstOf(TDataSet& Table, const std::string& Fields, const std::vector<std::string>& Values);

// The value of a typed value text (TulDat.Tul_Adat): its first character is
// the type, the value starts at its third. "C" and "D": the text trimmed at
// both ends; "L": True when the third character is "1"; "N": the number read
// by ValInt; anything else, or an empty text: an empty string.
Variant TypedValue(const std::string& TulAdat);

// Text made from data that becomes one element of a path: "/", "\" and
// control characters become "_", and so does every "..". An extension is
// appended after it (a name from data may end in a dot).
std::string SafeFileComponent(const std::string& Text);

// Makes the folders on the way to the file Path (CreateFolderPath). When one
// cannot be made, the system's text goes to the log and EInOutError is
// raised naming the folder by its path in the program, with the reason (no
// permission, a read-only disk ...) in Hungarian.
void CreateFoldersOf(const std::string& Path);

// The files of one export (the XML or IMP files and their list), written
// whole or not at all: Add takes a file's bytes (making the folders on the
// way, CreateFoldersOf); Commit writes each under a temporary name in its
// folder and puts every file in place under its name, in the order added
// (a later file of the same name replaces an earlier one), all or none,
// also across a kill, a crash or a power cut (TAtomicDiskFileSet): an
// export cut short there is put back, the earlier export whole, by the
// next save in one of its folders or the next start of Tabula. Commit runs
// as a save (RunSave, rtl/SaveRunner.h): where it waits for another
// program saving the same files, the window goes on painting and says so.
// A file that cannot be written or put in place raises EInOutError naming
// it by its path in the program, with the reason in Hungarian (the
// system's text goes to the log); the files already put in place take
// their earlier versions back, and the temporary files go: every earlier
// file stays as it was. Nothing is written without Commit.
class TExportFiles {
 public:
  void Add(const std::string& Path, std::string_view Bytes);
  void Commit();

 private:
  struct TFile {
    std::string Path, DiskPath;  // in the program, and on the disk
    std::string Bytes;
  };
  std::vector<TFile> FFiles;  // in the order added
};

// Tabula's start: puts back the exports that earlier runs, killed while they
// put their files in place, left half done (RestoreFileSetsOfDeadWriters).
// One that cannot be put back is left as it stands, logged with the reason
// and told in the window (InstallFileSetNotices); the next save in its
// folders and the next start try again.
void RestoreExportsCutShort();

// A program path as the Linux programs Tabula hands files to must name it:
// the file's path on disk (as program text). Raises the path mapping's error.
std::string DiskPathText(const std::string& Path);

}  // namespace vx
