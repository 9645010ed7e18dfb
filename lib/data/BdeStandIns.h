// Stand-ins for the Borland Database Engine's session, table and query, which
// this system does not have: TSession keeps the private and network folders
// the programs set at start-up; TTable and TQuery are datasets that carry
// their properties (so that the data dictionary can own, configure and
// stream them) and raise a clear error when they are opened.
#pragma once

#include <memory>
#include <string>

#include "data/DataLink.h"
#include "data/DataSet.h"
#include "rtl/StringList.h"

namespace vx {

class TSession : public TComponent {
  VX_CLASS(TSession, TComponent)
 public:
  explicit TSession(TComponent* AOwner);
  // The folder of the session's temporary tables.
  const std::string& PrivateDir() const { return FPrivateDir; }
  void SetPrivateDir(const std::string& Value) { FPrivateDir = Value; }
  // The folder of the network control file shared by the programs.
  const std::string& NetFileDir() const { return FNetFileDir; }
  void SetNetFileDir(const std::string& Value) { FNetFileDir = Value; }

 private:
  std::string FPrivateDir, FNetFileDir;
};

// The process's default session (the class library's global `Session`).
TSession* Session();

// What TTable and TQuery share: the database name, and the refusal to open.
class TDBDataSet : public TDataSet {
  VX_CLASS(TDBDataSet, TDataSet)
 public:
  explicit TDBDataSet(TComponent* AOwner);
  ~TDBDataSet() override;
  // An alias or a folder.
  const std::string& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const std::string& Value);

 protected:
  // Raises EDatabaseError "<name>: The Borland Database Engine is not available on this system".
  TGetResult GetRecord(TRecordBuffer, TGetMode, bool) override { return grError; }
  void InternalOpen() override;
  void InternalClose() override {}
  bool IsCursorOpen() override { return false; }

 private:
  std::string FDatabaseName;
};

class TTable : public TDBDataSet {
  VX_CLASS(TTable, TDBDataSet)
 public:
  explicit TTable(TComponent* AOwner);
  ~TTable() override;
  const std::string& TableName() const { return FTableName; }
  void SetTableName(const std::string& Value);
  const std::string& IndexName() const { return FIndexName; }
  void SetIndexName(const std::string& Value) { FIndexName = Value; }
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  // Master/detail: the master source and the master's fields (";"-separated).
  TDataSource* MasterSource() const { return FMasterLink->DataSource(); }
  void SetMasterSource(TDataSource* Value);
  const std::string& MasterFields() const { return FMasterLink->FieldNames(); }
  void SetMasterFields(const std::string& Value) { FMasterLink->SetFieldNames(Value); }
  TDataSource* GetDataSource() const override { return FMasterLink->DataSource(); }

 private:
  std::string FTableName, FIndexName;
  bool FExclusive = false, FReadOnly = false;
  std::unique_ptr<TMasterDataLink> FMasterLink;
};

class TQuery : public TDBDataSet {
  VX_CLASS(TQuery, TDBDataSet)
 public:
  explicit TQuery(TComponent* AOwner);
  ~TQuery() override;
  // The SQL text; changing it closes the query.
  TStrings* SQL() const { return FSQL.get(); }
  void SetSQL(TStrings* Value);
  // The source of parameter values for a detail query.
  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* Value);
  TDataSource* GetDataSource() const override { return FDataLink->DataSource(); }

 private:
  std::unique_ptr<TStringList> FSQL;
  std::unique_ptr<TDataLink> FDataLink;
};

}  // namespace vx
