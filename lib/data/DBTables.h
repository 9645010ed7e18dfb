// The class library's BDE classes: the session with its folders, and the
// table and query datasets. The datasets keep everything the framework does
// (buffers, fields, filters, editing states, events) and leave the rows to
// the driver installed by the engine layer (BdeDriver.h): a TTable of dBASE
// type works on a .DBF file through the DBF engine, a TQuery runs its
// statement through SQLite. Paradox tables are refused. Without a driver
// both raise a clear error when they are opened.
//
// Main thread only, like everything of the class library's data access.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/BdeDriver.h"
#include "data/DataLink.h"
#include "data/DataSet.h"
#include "data/Params.h"
#include "rtl/StringList.h"

namespace vx {

class TLockFileHolder;

class TSession : public TComponent {
  VX_CLASS(TSession, TComponent)
 public:
  explicit TSession(TComponent* AOwner);
  ~TSession() override;
  // The folder of the session's temporary files. Setting it claims the
  // folder for this session: an exclusive lock on its file "Vornel.lck"
  // (created when missing), held until another folder is set or the session
  // goes. A folder that does not exist, or that another session (of this or
  // another program) holds, raises EDatabaseError and leaves the former
  // folder set. An empty value releases the claim.
  const std::string& PrivateDir() const { return FPrivateDir; }
  void SetPrivateDir(const std::string& Value);
  // The folder of the network control file shared by the programs.
  const std::string& NetFileDir() const { return FNetFileDir; }
  void SetNetFileDir(const std::string& Value) { FNetFileDir = Value; }

  // The NTX index files that are kept up to date with a dBASE table when it
  // is changed through a TTable that names none itself (IndexFiles) or
  // through SQL. TableFile is the table's path; index files without a folder
  // lie beside it. The programs name them (the DOS suite's tables have no
  // record of their indexes); an empty list says the table has none.
  void SetTableIndexFiles(const std::string& TableFile, const std::vector<std::string>& IndexFiles);
  // The list named for the table, or nullptr when none was named.
  const std::vector<std::string>* TableIndexFiles(const std::string& TableFile) const;

  // True when the DOS suite's programs fold only the letters a to z in
  // UPPER() of an index key (false, the default: every small letter, as the
  // locale). The engine takes this fold for a dBASE index whose keys do not
  // show theirs (empty, zapped, or all capitals) and for a new index.
  bool DosUpperAscii() const { return FDosUpperAscii; }
  void SetDosUpperAscii(bool Value) { FDosUpperAscii = Value; }

 private:
  std::string FPrivateDir, FNetFileDir;
  std::unique_ptr<TLockFileHolder> FPrivateLock;
  // By the table's disk path.
  std::map<std::string, std::vector<std::string>> FIndexFiles;
  bool FDosUpperAscii = false;
};

// The process's default session (the class library's global `Session`).
TSession* Session();

// What TTable and TQuery share: the database (a folder), the buffer ring over
// the driver's cursor, filters, editing and blobs.
class TDBDataSet : public TDataSet {
  VX_CLASS(TDBDataSet, TDataSet)
 public:
  explicit TDBDataSet(TComponent* AOwner);
  ~TDBDataSet() override;
  // A folder (BDE aliases are not kept); empty: the current folder.
  const std::string& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const std::string& Value);

  bool GetFieldData(TField* Field, void* Buffer) override;
  // A large integer field's number past 64 bits: a data field keeps its
  // digits (as the cursor gives them, or as the table stores what was
  // written: TBdeCursor::DigitsOfReal, CheckDigits), a calculated one its
  // real.
  bool GetFieldReal(TField* Field, double& Value) override;
  bool GetFieldDigits(TField* Field, std::string& Digits) override;
  bool SetFieldReal(TField* Field, double Value) override;
  bool SetFieldDigits(TField* Field, const std::string& Digits) override;
  void SetFieldData(TField* Field, const void* Buffer) override;
  using TDataSet::GetFieldData;
  using TDataSet::SetFieldData;
  std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
  bool BookmarkValid(const TBookmark& Bookmark) override;
  int CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) override;
  // Filter is a text of the DBF engine's filter language, compiled against
  // the dataset's fields by the driver; OnFilterRecord applies too.
  void SetFiltered(bool Value) override;
  bool FindRecord(bool Restart, bool GoForward) override;
  void SetRecNo(int Value) override;

 protected:
  // The driver's cursor for this dataset (TTable: the table; TQuery: the
  // statement's rows).
  virtual std::unique_ptr<TBdeCursor> CreateCursor() = 0;
  TBdeCursor* Cursor() const { return FCursor.get(); }
  // The driver, or EDatabaseError naming the dataset when none is installed.
  TBdeDriver* Driver();

  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& Buffer) override;
  void InternalInitRecord(TRecordBuffer Buffer) override;
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() override { return FCursor != nullptr; }
  void InternalInitFieldDefs() override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalSetToRecord(TRecordBuffer Buffer) override;
  void InternalGotoBookmark(const void* Bookmark) override;
  void InternalRefresh() override;
  void InternalEdit() override;
  void InternalInsert() override;
  void InternalPost() override;
  void InternalDelete() override;
  void GetBookmarkData(TRecordBuffer Buffer, void* Data) override;
  void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override;
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override;
  int GetRecNo() override;
  int GetRecordCount() override;
  bool GetCanModify() override;
  void ClearCalcFields(TRecordBuffer Buffer) override;
  void SetFilterText(const std::string& Value) override;

 private:
  enum TCursorPlace { cpBOF, cpOn, cpEOF };
  // The record the state reads and writes; nullptr when there is none.
  TRecordBuffer StateBuffer() const;
  // Whether a row shows with the filter (Filtered, or Forced) on.
  bool Accepts(int64_t Row, TRecordBuffer Buffer, bool Forced);
  bool HasFilter() const { return Filtered() || FForceFilter; }
  // The next row from the cursor place that the filter lets through; 0 at
  // the end, where the place then stands.
  int64_t NextAccepted(bool Forward, TRecordBuffer Buffer);
  void CompileFilter();
  // What a written blob stream stores into the record.
  void StoreBlob(TField* Field, std::string Value);
  // Whether the state's record has a data field slot for Field to take
  // digits; raises for a read-only field.
  bool DigitsSlot(TField* Field);
  // The digits a data field's slot holds in place of a native value in the
  // state's record; nullptr when it holds none.
  const std::string* DigitsValue(TField* Field);
  // Raises SFieldReadOnly for a read-only field outside SetKey and Filter.
  void CheckModifiable(TField* Field);
  // Writes a number's digits into that slot, as SetFieldData writes a value.
  void StoreDigits(TField* Field, std::string Digits);

  std::string FDatabaseName;
  std::unique_ptr<TBdeCursor> FCursor;
  std::unique_ptr<TBdeFilter> FFilter;
  TCursorPlace FPlace = cpBOF;
  int64_t FRow = 0;
  bool FForceFilter = false;
  // The record under test while the filter runs.
  TRecordBuffer FFilterBuffer = nullptr;
};

// Table types in the class library's order.
VX_ENUM(TTableType, ttDefault, ttParadox, ttDBase, ttFoxPro, ttASCII);

class TTable : public TDBDataSet {
  VX_CLASS(TTable, TDBDataSet)
 public:
  explicit TTable(TComponent* AOwner);
  ~TTable() override;
  const std::string& TableName() const { return FTableName; }
  void SetTableName(const std::string& Value);
  TTableType TableType() const { return FTableType; }
  void SetTableType(TTableType Value);
  // The NTX index files opened and kept up to date with the table (paths,
  // relative ones from the database folder). Empty: those the session names
  // for the table (TSession::SetTableIndexFiles).
  TStrings* IndexFiles() const { return FIndexFiles.get(); }
  void SetIndexFiles(TStrings* Value);
  // The index file (its name without extension) that orders the table;
  // empty: the physical order.
  const std::string& IndexName() const { return FIndexName; }
  void SetIndexName(const std::string& Value);
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  // Master/detail: the master source and the master's fields (";"-separated).
  // Kept for the forms that set them; a table that has them refuses to open
  // (the dBASE driver keeps no such link).
  TDataSource* MasterSource() const { return FMasterLink->DataSource(); }
  void SetMasterSource(TDataSource* Value);
  const std::string& MasterFields() const { return FMasterLink->FieldNames(); }
  void SetMasterFields(const std::string& Value) { FMasterLink->SetFieldNames(Value); }
  TDataSource* GetDataSource() const override { return FMasterLink->DataSource(); }

  // The table's file: the database folder joined with the table name, with
  // ".DBF" added to a dBASE table named without extension.
  std::string TableFileName() const;
  // The type the table is opened as: TableType, or for ttDefault the type
  // of the name's extension (".DBF" dBASE, ".DB" or none Paradox, ".TXT"
  // ASCII). Raises EDatabaseError for any other than dBASE, naming the format:
  // only dBASE tables can be opened and created here.
  TTableType CheckedTableType() const;
  // Whether the table's file exists.
  bool Exists() const;
  // Writes a new, empty table from FieldDefs; a file of that name is
  // replaced (the class library's rule; callers that must not lose a table
  // test Exists first). The table must be closed.
  void CreateTable();
  // Makes the changes so far durable on disk.
  void FlushBuffers();

 protected:
  std::unique_ptr<TBdeCursor> CreateCursor() override;

 private:
  std::string FTableName, FIndexName;
  TTableType FTableType = ttDefault;
  bool FExclusive = false, FReadOnly = false;
  std::unique_ptr<TStringList> FIndexFiles;
  std::unique_ptr<TMasterDataLink> FMasterLink;
};

class TQuery : public TDBDataSet {
  VX_CLASS(TQuery, TDBDataSet)
 public:
  explicit TQuery(TComponent* AOwner);
  ~TQuery() override;
  // The SQL text; changing it closes the query and, with ParamCheck, makes
  // Params the statement's parameters (values of equal names kept).
  TStrings* SQL() const { return FSQL.get(); }
  void SetSQL(TStrings* Value);
  TParams* Params() const { return FParams.get(); }
  void SetParams(TParams* Value) { FParams->Assign(Value); }
  TParam* ParamByName(const std::string& Name) const { return FParams->ParamByName(Name); }
  bool ParamCheck() const { return FParamCheck; }
  void SetParamCheck(bool Value) { FParamCheck = Value; }
  // The source of values for the parameters that have none: the field of
  // the same name of its dataset's current record. An open query runs again
  // when that dataset opens or moves to another record.
  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* Value);
  TDataSource* GetDataSource() const override { return FDataLink->DataSource(); }

  // Runs a statement that gives no rows (INSERT, UPDATE, DELETE).
  void ExecSQL();
  // The rows the last ExecSQL changed.
  int RowsAffected() const { return FRowsAffected; }
  // Each parameter's value as the statement gets it: its own when it has
  // one, else the DataSource field's; raises EDatabaseError "No value for
  // parameter '<Name>'" for one that has neither.
  Variant ParamValue(const std::string& Name);

 protected:
  std::unique_ptr<TBdeCursor> CreateCursor() override;

 private:
  void SQLChanged();

  std::unique_ptr<TStringList> FSQL;
  std::unique_ptr<TParams> FParams;
  std::unique_ptr<TDataLink> FDataLink;
  bool FParamCheck = true;
  int FRowsAffected = -1;
};

}  // namespace vx
