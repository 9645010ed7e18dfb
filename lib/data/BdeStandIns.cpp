/*
 * Registers the streamed properties of the session, the shared dataset base, the table and the
 * query, and implements those classes as datasets that keep their settings but raise an error on
 * every open. Setters that call CheckInactive refuse new values while the dataset is open. A
 * table's master source and a query's data source are held by data links, and a source that is
 * already linked back to the dataset is rejected. Any change to a query's SQL list closes the
 * query.
 */
#include "data/BdeStandIns.h"

#include "data/DataSource.h"
#include "data/DbConsts.h"
#include "rtl/ClassBuilder.h"

namespace vx {

// Each Prop binds a property name to its getter and optional setter; the event properties are
// registered with a getter only.
VX_CLASS_IMPL(TSession) {
  P.Prop("NetFileDir", &TSession::NetFileDir, &TSession::SetNetFileDir);
  P.Prop("PrivateDir", &TSession::PrivateDir, &TSession::SetPrivateDir);
}
VX_CLASS_IMPL(TDBDataSet) {
  P.Prop("Active", &TDBDataSet::Active, &TDBDataSet::SetActive).Default(false);
  P.Prop("DatabaseName", &TDBDataSet::DatabaseName, &TDBDataSet::SetDatabaseName);
  P.Prop("Filter", &TDBDataSet::Filter, &TDBDataSet::SetFilter);
  P.Prop("Filtered", &TDBDataSet::Filtered, &TDBDataSet::SetFiltered).Default(false);
  P.Prop("AfterClose", &TDBDataSet::AfterClose);
  P.Prop("AfterOpen", &TDBDataSet::AfterOpen);
  P.Prop("BeforeClose", &TDBDataSet::BeforeClose);
  P.Prop("BeforeOpen", &TDBDataSet::BeforeOpen);
  P.Prop("OnCalcFields", &TDBDataSet::OnCalcFields);
  P.Prop("OnFilterRecord", &TDBDataSet::OnFilterRecord);
}
VX_CLASS_IMPL(TTable) {
  P.Prop("Exclusive", &TTable::Exclusive, &TTable::SetExclusive).Default(false);
  P.Prop("IndexName", &TTable::IndexName, &TTable::SetIndexName);
  P.Prop("MasterFields", &TTable::MasterFields, &TTable::SetMasterFields);
  P.Prop("MasterSource", &TTable::MasterSource, &TTable::SetMasterSource);
  P.Prop("ReadOnly", &TTable::ReadOnly, &TTable::SetReadOnly).Default(false);
  P.Prop("TableName", &TTable::TableName, &TTable::SetTableName);
}
VX_CLASS_IMPL(TQuery) {
  P.Prop("DataSource", &TQuery::DataSource, &TQuery::SetDataSource);
  P.Prop("SQL", &TQuery::SQL, &TQuery::SetSQL);
}

TSession::TSession(TComponent* AOwner) : TComponent(AOwner) {}

// A function-local static is built on the first call and has no owner, so every caller in the
// process gets this one session.
TSession* Session() {
  static TSession DefaultSession(nullptr);
  return &DefaultSession;
}

TDBDataSet::TDBDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

// Closing here means a dataset destroyed while open still goes through its close steps.
TDBDataSet::~TDBDataSet() { Close(); }

void TDBDataSet::SetDatabaseName(const std::string& Value) {
  CheckInactive();
  FDatabaseName = Value;
}

// Every open attempt raises, so the dataset never becomes active and GetRecord and IsCursorOpen
// never meet an open cursor.
void TDBDataSet::InternalOpen() {
  DatabaseError("The Borland Database Engine is not available on this system", this);
}

TTable::TTable(TComponent* AOwner) : TDBDataSet(AOwner), FMasterLink(std::make_unique<TMasterDataLink>(this)) {}

TTable::~TTable() {
  Close();
  // The master link is freed explicitly after Close, before the base-class destructors run.
  FMasterLink.reset();
}

void TTable::SetTableName(const std::string& Value) {
  CheckInactive();
  FTableName = Value;
}

void TTable::SetExclusive(bool Value) {
  CheckInactive();
  FExclusive = Value;
}

void TTable::SetReadOnly(bool Value) {
  CheckInactive();
  FReadOnly = Value;
}

void TTable::SetMasterSource(TDataSource* Value) {
  // Refusing a source that already links to this table stops a cycle, such as A being B's master
  // while B is A's master.
  if (Value && Value->IsLinkedTo(this)) DatabaseError(SCircularDataLink, this);
  FMasterLink->SetDataSource(Value);
}

TQuery::TQuery(TComponent* AOwner)
    : TDBDataSet(AOwner), FSQL(std::make_unique<TStringList>()), FDataLink(std::make_unique<TDataLink>()) {
  // The handler captures this; the destructor clears it before the list is freed.
  FSQL->OnChange = [this](TObject*) { Close(); };
}

TQuery::~TQuery() {
  Close();
  // With the handler cleared, changes to the list during destruction can no longer call Close on
  // the dying query.
  FSQL->OnChange = nullptr;
  FDataLink.reset();
}

void TQuery::SetSQL(TStrings* Value) { FSQL->Assign(Value); }

void TQuery::SetDataSource(TDataSource* Value) {
  if (Value && Value->IsLinkedTo(this)) DatabaseError(SCircularDataLink, this);
  FDataLink->SetDataSource(Value);
}

}  // namespace vx
