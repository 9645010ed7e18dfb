// The two base classes of the data dictionary's lists: TSysCustomItem, an entry
// with a numeric Code, a textual Ident and a display Name, and TSysCustomList,
// the owning list of entries of one system (TSystemCtrlItem).
//
// A list finds its entries by code or ident from the last entry to the first,
// so that of two equal entries the later one wins; idents compare without
// regard to the case of the letters A to Z only (accented letters must match
// exactly). An entry the list lacks may be loaded on demand through the
// system; when that fails too, ItemByCode and ItemByIdent raise the list's
// not-found text of the message table.
//
// Entries report their own changes through Changed, except while their list
// is loading (IsLoading), so that filling a list notifies nobody.
//
// Main thread only; nothing is locked.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/Component.h"
#include "rtl/ObjectList.h"

namespace vx {

class TStrings;
class TSysCustomList;
class TSystemCtrlItem;

class TSysCustomItem : public TComponent {
  VX_CLASS(TSysCustomItem, TComponent)
 public:
  // An entry of AList, which owns and frees it. It has no component owner.
  explicit TSysCustomItem(TSysCustomList* AList);

  TSysCustomList* List() const { return FList; }

  int Code() const { return GetCode(); }
  std::string Ident() const { return GetIdent(); }
  // The text shown to users (it hides the component name, which entries do not use).
  std::string Name() const { return GetName(); }

  // Each setter stores and notifies (NotifyChange) only when the value differs
  // from the stored one; strings compare exactly, with case.
  virtual void SetCode(int Value);
  virtual void SetIdent(const std::string& Value);
  void SetName(const std::string& Value) override;

 protected:
  virtual int GetCode() const { return FCode; }
  virtual std::string GetName() const { return FName; }
  virtual std::string GetIdent() const { return FIdent; }
  // Reports a change of the entry to its system; the base does nothing.
  virtual void Changed() {}
  // Changed, unless the owning list is loading.
  void NotifyChange();
  // What a concrete entry's Changed does: the system's hook for its kind with
  // the entry, then the system's change notification with Code; nothing for
  // an entry whose list has no system.
  void ReportChange(void (TSystemCtrlItem::*Hook)(TSysCustomItem*), uint8_t Code);

 private:
  TSysCustomList* FList;
  int FCode = 0;
  std::string FIdent;
  std::string FName;
};

class TSysCustomList : public TObjectList {
  VX_CLASS(TSysCustomList, TObjectList)
 public:
  TSysCustomList();

  // The system whose list this is; nil for the field list of a table entry.
  TSystemCtrlItem* System() const { return FSystem; }
  void SetSystem(TSystemCtrlItem* Value) { FSystem = Value; }
  bool IsLoading() const { return FLoading; }

  TSysCustomItem* Items(int Index) const { return static_cast<TSysCustomItem*>(TObjectList::Items(Index)); }
  TSysCustomItem* operator[](int Index) const { return Items(Index); }

  // A new entry of the list's class (CreateItem), appended. The field list
  // also gives the entry its attribute record.
  virtual TSysCustomItem* Add();

  // Clears Strings, then adds every entry's Name (a single blank for an empty
  // one), so that line i belongs to entry i.
  void GetNames(TStrings* Strings) const;

  // The index of the entry, searched from the last to the first; -1 when none.
  int FindByCode(int Code) const;
  int FindByIdent(const std::string& Ident) const;
  // The entry, else the one loaded on demand, else nullptr.
  TSysCustomItem* FindByCodeOrLoad(int Code);
  TSysCustomItem* FindByIdentOrLoad(const std::string& Ident);
  // As the OrLoad finders, but raise Exception with GetNotFoundText formatted
  // with the ident (or the code as decimal text) when there is no entry.
  TSysCustomItem* ItemByCode(int Code);
  TSysCustomItem* ItemByIdent(const std::string& Ident);
  // The code of the entry at Index; 0 for -1.
  int CodeOf(int Index) const;

  // Clears the list and fills it again (Load) with the loading mark set
  // while Load runs (also when it fails).
  void Reload();

 protected:
  // The format text of the not-found error; empty in the base.
  virtual std::string GetNotFoundText() const { return {}; }
  virtual TSysCustomItem* CreateItem();
  // On-demand loaders: the entry the system added, or nullptr. The base loads nothing.
  virtual TSysCustomItem* LoadItemByIdent(const std::string& Ident);
  virtual TSysCustomItem* LoadItemByCode(int Code);
  // Fills the list; the base does nothing.
  virtual void Load() {}

  // A loader of the system on demand: runs it with the loading mark set (its
  // entries notify nobody), then restores the mark, also when it fails.
  // nullptr without a system.
  using TIdentLoader = TSysCustomItem* (TSystemCtrlItem::*)(TSysCustomList*, const std::string&);
  using TCodeLoader = TSysCustomItem* (TSystemCtrlItem::*)(TSysCustomList*, int);
  TSysCustomItem* LoadOnDemand(TIdentLoader Loader, const std::string& Ident);
  TSysCustomItem* LoadOnDemand(TCodeLoader Loader, int Code);
  // Whether the system has a current database (the condition of most loads).
  bool HasCurrentDatabase() const;
  // HasCurrentDatabase, and the system is open.
  bool SystemOpen() const;

 private:
  TSystemCtrlItem* FSystem = nullptr;
  bool FLoading = false;
};

}  // namespace vx
