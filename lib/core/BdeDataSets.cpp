// TVxBdeTable and TVxBdeQuery: event forwarding, the dictionary's error
// texts and field attributes, calculated fields, and the database of a
// Paradox-dictionary system.
#include "core/Bde.h"

#include <utility>

#include "core/FieldDictionary.h"
#include "core/StrUtil.h"
#include "core/SysEntries.h"
#include "core/SystemCtrl.h"
#include "core/SystemCtrlItem.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Exceptions.h"
#include "rtl/Finally.h"

namespace vx {

namespace {

// The kind of the systems whose dictionary lies in a Paradox table.
constexpr int ParadoxDictionaryKind = 6;

// Yields null when there is no system controller, so DoBeforeOpen can test the kind without
// checking SystemCtrl itself.
TSystemCtrlItem* CurrentSystemOrNull() { return SystemCtrl() ? SystemCtrl()->CurrentSystem() : nullptr; }

}  // namespace

template <class Base>
TVxBdeDataSet<Base>::TVxBdeDataSet(TComponent* AOwner)
    : Base(AOwner), FCalcFields(std::make_unique<TCalcFields>(this)) {
  // Makes the events dataset count in TCalcFields::Holds, so neither a lookup field nor
  // SetEventsDataset drops the single registration while the other still needs it.
  FCalcFields->OwnerHolds = [this](const TDataSet* D) { return D == FEventsDataset; };
}

template <class Base>
TVxBdeDataSet<Base>::~TVxBdeDataSet() {
  // Closing first lets the close events run, still forwarded, while the calc fields exist. The
  // calc fields are reset before the events dataset is cleared, so SetEventsDataset removes its
  // registration without consulting Holds.
  this->Close();
  FCalcFields.reset();
  SetEventsDataset(nullptr);
}

template <class Base>
bool TVxBdeDataSet<Base>::DatabaseNameStored() const {
  // A name equal to the default folder, including both being empty at start, is not streamed.
  return this->DatabaseName() != DefaultDatabaseFolder();
}

template <class Base>
bool TVxBdeDataSet<Base>::CalcFieldsStored() const {
  return FCalcFields->Count() > 0;
}

template <class Base>
void TVxBdeDataSet<Base>::SetEventsDataset(TDataSet* Value) {
  // Setting the same dataset again would otherwise remove and re-add its registration.
  if (Value == FEventsDataset) return;
  TDataSet* Old = std::exchange(FEventsDataset, Value);
  // A calculated field may look up in the same dataset: the one notice stays for it.
  if (Old && !(FCalcFields && FCalcFields->Holds(Old))) Old->RemoveFreeNotification(this);
  // The registration lets Notification clear FEventsDataset when that dataset is freed.
  if (Value) Value->FreeNotification(this);
}

template <class Base>
void TVxBdeDataSet<Base>::Notification(TComponent* AComponent, TOperation Operation) {
  // The base handles the notice first; only removals matter here.
  Base::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // One dataset may be the events dataset and a lookup dataset at once.
  if (AComponent == FEventsDataset) FEventsDataset = nullptr;
  // Runs even after FEventsDataset was cleared, because the same component may also be a lookup
  // dataset.
  if (FCalcFields) FCalcFields->ForgetLookupDataset(AComponent);
}

template <class Base>
void TVxBdeDataSet<Base>::CreateFields() {
  Base::CreateFields();
  // Definitions are created after the base's data fields; a failing definition raises here and
  // stops the rest.
  FCalcFields->CreateFields();
}

template <class Base>
void TVxBdeDataSet<Base>::Forward(TDataSetNotifyEvent TDataSet::*Event) {
  // Nothing happens without an events dataset or when its handler is unset; the handler receives
  // this dataset, not its own.
  if (FEventsDataset && FEventsDataset->*Event) (FEventsDataset->*Event)(this);
}

template <class Base>
template <typename F>
void TVxBdeDataSet<Base>::Processed(F Step) {
  try {
    Step();
  } catch (EDatabaseError& E) {
    // Only EDatabaseError is rewritten, and only when a controller exists. The bare throw
    // re-raises the same object, so the caller sees the rewritten message.
    if (SystemCtrl()) SystemCtrl()->ProcessText(E);
    throw;
  }
}

// Event forwarding: the dataset's own work (and handler) first.
#define VX_FORWARD(Hook, Event)          \
  template <class Base>                  \
  void TVxBdeDataSet<Base>::Hook() {     \
    Base::Hook();                        \
    Forward(&TDataSet::Event);           \
  }
// Open and close are absent here: DoBeforeOpen, DoAfterOpen and DoAfterClose have their own bodies
// below.
VX_FORWARD(DoAfterCancel, AfterCancel)
VX_FORWARD(DoAfterDelete, AfterDelete)
VX_FORWARD(DoAfterEdit, AfterEdit)
VX_FORWARD(DoAfterInsert, AfterInsert)
VX_FORWARD(DoAfterPost, AfterPost)
VX_FORWARD(DoAfterRefresh, AfterRefresh)
VX_FORWARD(DoAfterScroll, AfterScroll)
VX_FORWARD(DoBeforeCancel, BeforeCancel)
VX_FORWARD(DoBeforeClose, BeforeClose)
VX_FORWARD(DoBeforeDelete, BeforeDelete)
VX_FORWARD(DoBeforeEdit, BeforeEdit)
VX_FORWARD(DoBeforeInsert, BeforeInsert)
VX_FORWARD(DoBeforePost, BeforePost)
VX_FORWARD(DoBeforeRefresh, BeforeRefresh)
VX_FORWARD(DoBeforeScroll, BeforeScroll)
#undef VX_FORWARD

template <class Base>
void TVxBdeDataSet<Base>::DoAfterOpen() {
  Base::DoAfterOpen();
  // The events dataset's AfterOpen handler runs before the dictionary's field attributes are
  // applied.
  Forward(&TDataSet::AfterOpen);
  this->DisableControls();
  // Controls stay disabled while the attributes are applied, and TFinally re-enables them even
  // when ApplyFieldDictionary throws.
  TFinally Enable([this] { this->EnableControls(); });
  ApplyFieldDictionary(this);
}

template <class Base>
void TVxBdeDataSet<Base>::DoAfterClose() {
  Base::DoAfterClose();
  Forward(&TDataSet::AfterClose);
  // Only a name chosen by DoBeforeOpen is cleared, so a user's DatabaseName survives closing and
  // the next open chooses again.
  if (FDatabaseSetByUs) {
    this->SetDatabaseName("");
    FDatabaseSetByUs = false;
  }
}

template <class Base>
void TVxBdeDataSet<Base>::DoBeforeOpen() {
  // Unlike the other hooks, the forward comes first, and the own handler runs last, after the
  // database is chosen.
  Forward(&TDataSet::BeforeOpen);
  TSystemCtrlItem* System = CurrentSystemOrNull();
  // Only an empty name gets a database, and only when the current system has the
  // Paradox-dictionary kind. With an open controller and database the subclass picks it; otherwise
  // the default folder is used.
  if (this->DatabaseName().empty() && System && System->GetKind() == ParadoxDictionaryKind) {
    FDatabaseSetByUs = true;
    if (SystemCtrl()->IsOpen() && SystemCtrl()->CurrentDatabase())
      UseSystemDatabase();
    else
      this->SetDatabaseName(DefaultDatabaseFolder());
  }
  Base::DoBeforeOpen();
}

template <class Base>
void TVxBdeDataSet<Base>::InternalCancel() {
  // Each engine step is wrapped so its database errors carry the dictionary's text.
  Processed([this] { Base::InternalCancel(); });
}
template <class Base>
void TVxBdeDataSet<Base>::InternalEdit() {
  Processed([this] { Base::InternalEdit(); });
}
template <class Base>
void TVxBdeDataSet<Base>::InternalInsert() {
  Processed([this] { Base::InternalInsert(); });
}
template <class Base>
void TVxBdeDataSet<Base>::InternalRefresh() {
  Processed([this] { Base::InternalRefresh(); });
}
template <class Base>
void TVxBdeDataSet<Base>::InternalDelete() {
  Processed([this] { Base::InternalDelete(); });
}
template <class Base>
void TVxBdeDataSet<Base>::InternalPost() {
  Processed([this] { Base::InternalPost(); });
}

// The member templates are defined in this file, so these two bases are instantiated here.
template class TVxBdeDataSet<TTable>;
template class TVxBdeDataSet<TQuery>;

// --- TVxBdeTable ------------------------------------------------------------------------

VX_CLASS_IMPL(TVxBdeTable) {
  // Default(true) matches FAutoCommit's initial value, so an unchanged flag is not streamed.
  P.Prop("AutoCommit", &TVxBdeTable::AutoCommit, &TVxBdeTable::SetAutoCommit).Default(true);
  P.Prop("DatabaseName", &TVxBdeTable::DatabaseName, &TVxBdeTable::SetDatabaseName)
      .Stored(&TVxBdeTable::DatabaseNameStored);
  P.Prop("EventsDataset", &TVxBdeTable::EventsDataset, &TVxBdeTable::SetEventsDataset);
  P.Prop("CalcFields", &TVxBdeTable::CalcFields, &TVxBdeTable::SetCalcFields)
      .Stored(&TVxBdeTable::CalcFieldsStored);
}

TVxBdeTable::TVxBdeTable(TComponent* AOwner) : TVxBdeDataSet<TTable>(AOwner) {}
// Closing here runs the close events while the object is still a TVxBdeTable, with its overrides
// in effect.
TVxBdeTable::~TVxBdeTable() { Close(); }

void TVxBdeTable::DoAfterPost() {
  TVxBdeDataSet<TTable>::DoAfterPost();
  // The engine writes a posted record straight into the file: the flush
  // has nothing left to write.
  if (FAutoCommit) FlushBuffers();
}

void TVxBdeTable::DoAfterDelete() {
  TVxBdeDataSet<TTable>::DoAfterDelete();
  if (FAutoCommit) FlushBuffers();
}

void TVxBdeTable::DoBeforeDelete() {
  // Database errors from the before-delete step get the dictionary's text, like the engine steps.
  Processed([this] { TVxBdeDataSet<TTable>::DoBeforeDelete(); });
}

void TVxBdeTable::DoBeforePost() {
  try {
    // Catches any Exception, not only EDatabaseError, so a validation error raised by a
    // before-post handler also passes through ProcessText.
    TVxBdeDataSet<TTable>::DoBeforePost();
  } catch (Exception& E) {
    if (SystemCtrl()) SystemCtrl()->ProcessText(E);
    throw;
  }
}

void TVxBdeTable::DoOnNewRecord() {
  TVxBdeDataSet<TTable>::DoOnNewRecord();
  // Order is the table's own handling first, then the events dataset's handler.
  Forward(&TDataSet::OnNewRecord);
}

void TVxBdeTable::UseSystemDatabase() {
  TVxSysDatabase* Database = SystemCtrl()->CurrentDatabase();
  SetDatabaseName(Database->TableDatabaseName());
  // Only the placeholder table name, with or without ".db" and in any case, is swapped for the
  // system database's file.
  if (SameText(TableName(), "VornelSys") || SameText(TableName(), "VornelSys.db")) SetTableName(Database->FileName());
}

// --- TVxBdeQuery ------------------------------------------------------------------------

VX_CLASS_IMPL(TVxBdeQuery) {
  P.Prop("DatabaseName", &TVxBdeQuery::DatabaseName, &TVxBdeQuery::SetDatabaseName)
      .Stored(&TVxBdeQuery::DatabaseNameStored);
  P.Prop("EventsDataset", &TVxBdeQuery::EventsDataset, &TVxBdeQuery::SetEventsDataset);
  P.Prop("CalcFields", &TVxBdeQuery::CalcFields, &TVxBdeQuery::SetCalcFields)
      .Stored(&TVxBdeQuery::CalcFieldsStored);
}

TVxBdeQuery::TVxBdeQuery(TComponent* AOwner) : TVxBdeDataSet<TQuery>(AOwner) {}
TVxBdeQuery::~TVxBdeQuery() { Close(); }

void TVxBdeQuery::SetActive(bool Value) {
  // TFinally ends the wait even when opening throws, so the wait count stays balanced.
  BeginSqlWait();
  TFinally End([] { EndSqlWait(); });
  TVxBdeDataSet<TQuery>::SetActive(Value);
}

void TVxBdeQuery::DoOnNewRecord() {
  // The events dataset's handler runs first, then the query's own handler is called directly; the
  // base DoOnNewRecord is not called.
  Forward(&TDataSet::OnNewRecord);
  if (OnNewRecord) OnNewRecord(this);
}

void TVxBdeQuery::UseSystemDatabase() {
  TVxSysDatabase* Database = SystemCtrl()->CurrentDatabase();
  SetDatabaseName(Database->QueryDatabaseName());
  // The ".db" form is replaced first; otherwise "VornelSys.db" would become the file name followed
  // by ".db".
  std::string Text = ReplaceAllText(SQL()->Text(), "VornelSys.db", Database->FileName());
  Text = ReplaceAllText(Text, "VornelSys", Database->FileName());
  // The SQL text is left untouched when no placeholder occurs.
  if (Text != SQL()->Text()) SQL()->SetText(Text);
}

}  // namespace vx
