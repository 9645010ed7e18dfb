/*
 * Registers the published properties of the dictionary's table types and implements the table
 * entry and the table list. A table entry owns its field list, its union collection and its index
 * keys, and keeps union 0 in step with its own attach, ident and name. Its attach, filter and
 * reporting setters store and notify only on a change, and Changed reports the table to the system
 * controller item. The table list finds tables by ident, loading missing ones on demand through
 * the system controller item. It answers field attributes from the table's own fields first and
 * otherwise from the controller's system-wide lookup.
 */
#include "core/SysTables.h"

#include "core/MessageTable.h"
#include "core/SystemCtrl.h"
#include "core/SystemCtrlItem.h"
#include "core/VxStringList.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"

namespace vx {

// ChangeFields is registered with a getter only, as are Fields, IndexKeys and Unions below.
VX_CLASS_IMPL(TVxSysTableUnion) {
  P.Prop("Name", &TVxSysTableUnion::Name, &TVxSysTableUnion::SetName);
  P.Prop("Attach", &TVxSysTableUnion::Attach, &TVxSysTableUnion::SetAttach);
  P.Prop("ChangeFields", &TVxSysTableUnion::ChangeFields);
}

VX_CLASS_IMPL(TVxSysDataUnions) {}

VX_CLASS_IMPL(TVxSysDataTable) {
  P.Prop("Attach", &TVxSysDataTable::Attach, &TVxSysDataTable::SetAttach);
  P.Prop("Code", &TVxSysDataTable::Code, &TVxSysDataTable::SetCode);
  P.Prop("Fields", &TVxSysDataTable::Fields);
  P.Prop("Filter", &TVxSysDataTable::Filter, &TVxSysDataTable::SetFilter);
  P.Prop("Ident", &TVxSysDataTable::Ident, &TVxSysDataTable::SetIdent);
  P.Prop("IndexKeys", &TVxSysDataTable::IndexKeys);
  P.Prop("Name", &TVxSysDataTable::Name, &TVxSysDataTable::SetName);
  P.Prop("Reporting", &TVxSysDataTable::Reporting, &TVxSysDataTable::SetReporting);
  P.Prop("Unions", &TVxSysDataTable::Unions);
}

VX_CLASS_IMPL(TVxSysTables) {}

TVxSysTableUnion::TVxSysTableUnion(TCollection* Collection)
    : TCollectionItem(Collection), FChangeFields(std::make_unique<tVxStringList>()) {}

TVxSysTableUnion::~TVxSysTableUnion() = default;

TVxSysDataUnions::TVxSysDataUnions() : TCollection(TVxSysTableUnion::StaticClass()) {}

// --- Table entry ------------------------------------------------------------------

TVxSysDataTable::TVxSysDataTable(TSysCustomList* AList)
    : TSysCustomItem(AList),
      FFields(std::make_unique<TVxSysFields>(this)),
      FUnions(std::make_unique<TVxSysDataUnions>()),
      FIndexKeys(std::make_unique<TStringList>()) {
  // Union 0 exists from construction on, so SetAttach, SetIdent and SetName may write Items(0)
  // without checking Count.
  FUnions->Add();
}

TVxSysDataTable::~TVxSysDataTable() = default;

// The cast relies on the owning list being a TVxSysTables, which holds when the entry comes from
// TVxSysTables::CreateItem.
TVxSysTables* TVxSysDataTable::Tables() const { return static_cast<TVxSysTables*>(List()); }

void TVxSysDataTable::SetAttach(const std::string& Value) {
  if (Value == FAttach) return;
  FAttach = Value;
  // Keeps union 0's attach equal to the table's; it is written only when the value really changed.
  FUnions->Items(0)->SetAttach(Value);
  NotifyChange();
}

void TVxSysDataTable::SetFilter(const std::string& Value) {
  if (Value == FFilter) return;
  FFilter = Value;
  NotifyChange();
}

void TVxSysDataTable::SetReporting(bool Value) {
  if (Value == FReporting) return;
  FReporting = Value;
  NotifyChange();
}

void TVxSysDataTable::SetIdent(const std::string& Value) {
  // The base setter runs first, and union 0 then gets Ident() and Name() as the base stored them
  // rather than Value.
  TSysCustomItem::SetIdent(Value);
  FUnions->Items(0)->SetIdent(Ident());
  FUnions->Items(0)->SetName(Name());
}

void TVxSysDataTable::SetName(const std::string& Value) {
  TSysCustomItem::SetName(Value);
  FUnions->Items(0)->SetIdent(Ident());
  FUnions->Items(0)->SetName(Name());
}

int TVxSysDataTable::IndexOfField(const std::string& Field) const {
  // Searching from the end makes the later entry win when two fields share an ident, e.g. idents
  // A, B, a give index 2 for "A".
  for (int i = FFields->Count() - 1; i >= 0; --i)
    if (SameText(FFields->Items(i)->Ident(), Field)) return i;
  return -1;
}

TVxSysField* TVxSysDataTable::FindField(const std::string& Field) const {
  int Index = IndexOfField(Field);
  return Index < 0 ? nullptr : FFields->Items(Index);
}

void TVxSysDataTable::Changed() { ReportChange(&TSystemCtrlItem::TableChanged, 20); }

// --- Table list -------------------------------------------------------------------

TVxSysDataTable* TVxSysTables::FindTable(const std::string& Ident) {
  // FindByIdentOrLoad may call LoadItemByIdent below when the ident is not in the list yet.
  return static_cast<TVxSysDataTable*>(FindByIdentOrLoad(Ident));
}

TVxSysField* TVxSysTables::FindField(const std::string& Table, const std::string& Field) {
  TVxSysDataTable* Entry = FindTable(Table);
  return Entry != nullptr ? Entry->FindField(Field) : nullptr;
}

Variant TVxSysTables::FieldAttribute(TExprFieldAttribute Attr, const std::string& Table, const std::string& Field) {
  // The fallback is taken both for an unknown table and for a field the table lacks; it needs a
  // running controller, since RunningSystemCtrl raises otherwise.
  if (TVxSysField* Entry = FindField(Table, Field)) return Entry->Attribute(Attr);
  return RunningSystemCtrl().GetFieldAttribute(Attr, Field);
}

std::string TVxSysTables::GetNotFoundText() const { return GetMessageText(318); }

TSysCustomItem* TVxSysTables::LoadItemByIdent(const std::string& Ident) {
  // The loading itself is done by the system controller item; LoadOnDemand routes the ident to it.
  return LoadOnDemand(&TSystemCtrlItem::LoadTableByIdent, Ident);
}

TSysCustomItem* TVxSysTables::LoadItemByCode(int Code) {
  return LoadOnDemand(&TSystemCtrlItem::LoadTableByCode, Code);
}

void TVxSysTables::Load() {
  // Clearing first means a closed system leaves the list empty instead of keeping stale tables.
  Clear();
  if (SystemOpen()) System()->LoadTables();
}

}  // namespace vx
