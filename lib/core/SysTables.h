// The dictionary's tables: a table entry (TVxSysDataTable) with its physical
// file, filter, index keys, unions and its own field list, and the system's
// table list (TVxSysTables), which also answers field attributes by table and
// field ident, falling back to the system-wide field list when the table does
// not know the field.
//
// Main thread only; nothing is locked.
#pragma once

#include <memory>
#include <string>

#include "core/SysCustomList.h"
#include "core/SysFields.h"
#include "rtl/Collection.h"

namespace vx {

class TStringList;
class TVxSysTables;
class tVxStringList;

// A union of a table: a further physical file read with the table. Union 0 is
// the table itself.
class TVxSysTableUnion : public TCollectionItem {
  VX_CLASS(TVxSysTableUnion, TCollectionItem)
 public:
  explicit TVxSysTableUnion(TCollection* Collection);
  ~TVxSysTableUnion() override;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  const std::string& Ident() const { return FIdent; }
  void SetIdent(const std::string& Value) { FIdent = Value; }
  const std::string& Attach() const { return FAttach; }
  void SetAttach(const std::string& Value) { FAttach = Value; }
  // The change-field lines of the union.
  tVxStringList* ChangeFields() const { return FChangeFields.get(); }

 private:
  std::string FName, FIdent, FAttach;
  std::unique_ptr<tVxStringList> FChangeFields;
};

class TVxSysDataUnions : public TCollection {
  VX_CLASS(TVxSysDataUnions, TCollection)
 public:
  TVxSysDataUnions();
  TVxSysTableUnion* Add() { return static_cast<TVxSysTableUnion*>(TCollection::Add()); }
  TVxSysTableUnion* Items(int Index) const { return static_cast<TVxSysTableUnion*>(TCollection::Items(Index)); }
};

class TVxSysDataTable : public TSysCustomItem {
  VX_CLASS(TVxSysDataTable, TSysCustomItem)
 public:
  explicit TVxSysDataTable(TSysCustomList* AList);
  ~TVxSysDataTable() override;

  TVxSysTables* Tables() const;
  // The physical file of the table (a logical name already resolved); union 0
  // gets the same. Attach, Filter and Reporting notify only on a change.
  const std::string& Attach() const { return FAttach; }
  void SetAttach(const std::string& Value);
  const std::string& Filter() const { return FFilter; }
  void SetFilter(const std::string& Value);
  bool Reporting() const { return FReporting; }
  void SetReporting(bool Value);
  // Stored without notification.
  bool Enabled = true;

  TVxSysFields* Fields() const { return FFields.get(); }
  TStringList* IndexKeys() const { return FIndexKeys.get(); }
  TVxSysDataUnions* Unions() const { return FUnions.get(); }

  // Ident and Name are copied to union 0 as well.
  void SetIdent(const std::string& Value) override;
  void SetName(const std::string& Value) override;

  // A field of the table's own list, searched from the last by ident (ASCII
  // case ignored); -1 / nullptr when absent. Never loads.
  int IndexOfField(const std::string& Field) const;
  TVxSysField* FindField(const std::string& Field) const;

 protected:
  void Changed() override;

 private:
  std::string FAttach, FFilter;
  bool FReporting = false;
  std::unique_ptr<TVxSysFields> FFields;
  std::unique_ptr<TVxSysDataUnions> FUnions;
  std::unique_ptr<TStringList> FIndexKeys;
};

class TVxSysTables : public TSysCustomList {
  VX_CLASS(TVxSysTables, TSysCustomList)
 public:
  TVxSysDataTable* Add() override { return static_cast<TVxSysDataTable*>(TSysCustomList::Add()); }
  TVxSysDataTable* Items(int Index) const { return static_cast<TVxSysDataTable*>(TSysCustomList::Items(Index)); }

  // The table (found or loaded), nullptr when there is none.
  TVxSysDataTable* FindTable(const std::string& Ident);
  // The field Field of the table Table; nullptr when either is missing.
  TVxSysField* FindField(const std::string& Table, const std::string& Field);
  bool FieldExists(const std::string& Table, const std::string& Field) { return FindField(Table, Field) != nullptr; }
  // The attribute of the table's field; when the table does not know it, the
  // system controller's lookup by the field ident alone (which may load the
  // field or raise message 211).
  Variant FieldAttribute(TExprFieldAttribute Attr, const std::string& Table, const std::string& Field);

 protected:
  std::string GetNotFoundText() const override;  // 318
  TSysCustomItem* CreateItem() override { return new TVxSysDataTable(this); }
  TSysCustomItem* LoadItemByIdent(const std::string& Ident) override;
  TSysCustomItem* LoadItemByCode(int Code) override;
  void Load() override;
};

}  // namespace vx
