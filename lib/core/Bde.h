// The library's BDE helpers: the start-up set-up of the process's session
// folders, the wait cursor while a query opens, the copy of a table into a
// new table, and the two dataset classes the dictionary hands out for its
// tables and queries, TVxBdeTable and TVxBdeQuery. These forward their
// events to a second dataset, pass database errors through the dictionary's
// text processing, carry calculated-field definitions and take the
// dictionary's field attributes when they open (core/FieldDictionary.h).
//
// The tables and queries need the BDE engine installed (bde/BdeEngine.h);
// the wait cursor needs the visual layer, which installs the screen-cursor
// hooks. Process-wide state (the default database folder, the wait counter)
// is the main thread's.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/CalcFields.h"
#include "core/CoreTypes.h"
#include "data/DBTables.h"

namespace vx {

// --- Session ---------------------------------------------------------------------------

// Sets up the session's folders (Tabula calls it first thing, with an empty
// name: the program's file name without folder and extension is taken).
// The private folder is "Vornel/<Name>" in the user's runtime folder
// ($XDG_RUNTIME_DIR), else in the user's cache folder; a "Paradox.ini" beside
// the program gives "PrivateDir" and "NetFileDir" in the section named after
// the program, or when it has none, in its lines before the first section.
// The private folder is made private to the user (mode 0700); one that
// another program holds (TSession::SetPrivateDir) or that cannot be made
// private gets the suffix 1, 2, ... up to 99; then Exception names the
// folder. The network folder is created when given. The environment
// variable VX_DOS_UPPER names the DOS suite's fold of UPPER() in index keys
// (TSession::DosUpperAscii): "ascii" or "locale" (the default), without
// regard to case; any other value raises Exception naming the variable.
void SetupBdeSession(const std::string& Name = {});

// The folder a table or query of a Paradox-dictionary system uses as its
// database when no system is open; empty at start.
const std::string& DefaultDatabaseFolder();
void SetDefaultDatabaseFolder(const std::string& Value);

// --- Wait cursor -------------------------------------------------------------------------

// The number of the class library's SQL wait cursor (the visual layer's crSQLWait).
constexpr int SqlWaitCursor = -17;

// The screen's cursor, as the visual layer reads and sets it. Until it is
// installed the waits only count.
struct TScreenCursorHooks {
  std::function<int()> GetCursor;
  std::function<void(int)> SetCursor;
};
void SetScreenCursorHooks(TScreenCursorHooks Hooks);

// The first BeginSqlWait saves the screen cursor and shows SqlWaitCursor; the
// EndSqlWait that ends the last open wait restores the saved cursor. An
// EndSqlWait without a wait does nothing.
void BeginSqlWait();
void EndSqlWait();
// The number of waits open.
int SqlWaitCount();

// --- Copying a table ------------------------------------------------------------------

// Copies the records of Source into a new table at DestPath (a path with the
// file name) of TableType with Source's field definitions, from Source's
// first record that passes its filter (text and OnFilterRecord, even while
// Filtered is off) to its end without the filter; every field but an
// auto-increment one takes the value of Source's field of the same name.
// Progress, when given, is a progress bar (a component of class
// TProgressBar, else EInvalidCast) whose Min, Max and Position follow the
// copy. An existing table at DestPath is replaced only when Replace is set;
// otherwise EDatabaseError names it and nothing changes. Source's position,
// filter and controls are restored, also after an error; errors of the
// engine pass to the caller.
void CopyTableToType(TTable* Source, const std::string& DestPath, TTableType TableType,
                     const TCopyRecordEvent& OnRecord, TComponent* Progress, bool Replace = false);
// The same with Source's table type.
void CopyTableTo(TTable* Source, const std::string& DestPath, TComponent* Progress,
                 const TCopyRecordEvent& OnRecord, bool Replace = false);

// --- The dictionary's BDE datasets -------------------------------------------------------

// What TVxBdeTable and TVxBdeQuery share; Base is TTable or TQuery.
template <class Base>
class TVxBdeDataSet : public Base {
 public:
  explicit TVxBdeDataSet(TComponent* AOwner);
  ~TVxBdeDataSet() override;

  // The dataset whose event handlers run after this one's own, with this
  // dataset as the sender (not owned; cleared when it goes).
  TDataSet* EventsDataset() const { return FEventsDataset; }
  void SetEventsDataset(TDataSet* Value);
  TCalcFields* CalcFields() const { return FCalcFields.get(); }
  // Copies the items.
  void SetCalcFields(TCalcFields* Value) { FCalcFields->Assign(Value); }
  bool DatabaseSetByUs() const { return FDatabaseSetByUs; }
  // Stored rules: DatabaseName when it is not DefaultDatabaseFolder,
  // CalcFields when it has items.
  bool DatabaseNameStored() const;
  bool CalcFieldsStored() const;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateFields() override;
  void DoAfterCancel() override;
  void DoAfterClose() override;
  void DoAfterDelete() override;
  void DoAfterEdit() override;
  void DoAfterInsert() override;
  void DoAfterOpen() override;
  void DoAfterPost() override;
  void DoAfterRefresh() override;
  void DoAfterScroll() override;
  void DoBeforeCancel() override;
  void DoBeforeClose() override;
  void DoBeforeDelete() override;
  void DoBeforeEdit() override;
  void DoBeforeInsert() override;
  void DoBeforeOpen() override;
  void DoBeforePost() override;
  void DoBeforeRefresh() override;
  void DoBeforeScroll() override;
  void InternalCancel() override;
  void InternalEdit() override;
  void InternalInsert() override;
  void InternalRefresh() override;
  void InternalDelete() override;
  void InternalPost() override;

  // The events dataset's handler of that event, with this dataset as the sender.
  void Forward(TDataSetNotifyEvent TDataSet::*Event);
  // Runs Step; a database error gets its message rewritten by the dictionary
  // (TSystemCtrl::ProcessText) and is raised again.
  template <typename F>
  void Processed(F Step);
  // The table's or the query's part of the open step of a Paradox-dictionary
  // system: the database and the system table's name.
  virtual void UseSystemDatabase() = 0;

  bool FDatabaseSetByUs = false;

 private:
  TDataSet* FEventsDataset = nullptr;
  std::unique_ptr<TCalcFields> FCalcFields;
};

class TVxBdeTable : public TVxBdeDataSet<TTable> {
  VX_CLASS(TVxBdeTable, TTable)
 public:
  explicit TVxBdeTable(TComponent* AOwner);
  ~TVxBdeTable() override;
  // A posted or deleted record is flushed at once (default True).
  bool AutoCommit() const { return FAutoCommit; }
  void SetAutoCommit(bool Value) { FAutoCommit = Value; }

 protected:
  void DoAfterDelete() override;
  void DoAfterPost() override;
  void DoBeforeDelete() override;
  void DoBeforePost() override;
  void DoOnNewRecord() override;
  void UseSystemDatabase() override;

 private:
  bool FAutoCommit = true;
};

class TVxBdeQuery : public TVxBdeDataSet<TQuery> {
  VX_CLASS(TVxBdeQuery, TQuery)
 public:
  explicit TVxBdeQuery(TComponent* AOwner);
  ~TVxBdeQuery() override;
  // Opening and closing run inside BeginSqlWait / EndSqlWait.
  void SetActive(bool Value) override;

 protected:
  void DoOnNewRecord() override;
  void UseSystemDatabase() override;
};

}  // namespace vx
