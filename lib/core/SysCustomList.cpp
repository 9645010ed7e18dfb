/*
 * Implements the dictionary's base entry and list. Lookups run from the last entry down; the
 * OrLoad finders fall back to the virtual loaders, which subclasses route through LoadOnDemand,
 * and the ItemBy methods raise when both fail. The list's FLoading flag is the state the two
 * classes share: Reload and LoadOnDemand set it through TScopedFlag, and entries read it through
 * IsLoading in NotifyChange, so entries created or filled during a load stay silent.
 */
#include "core/SysCustomList.h"

#include "core/ScopedFlag.h"
#include "core/SystemCtrlItem.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Format.h"
#include "rtl/NumConv.h"
#include "rtl/Strings.h"
#include "rtl/Variant.h"

namespace vx {

VX_CLASS_IMPL(TSysCustomItem) {}
VX_CLASS_IMPL(TSysCustomList) {}

TSysCustomItem::TSysCustomItem(TSysCustomList* AList) : TComponent(nullptr), FList(AList) {}

void TSysCustomItem::SetCode(int Value) {
  if (Value == FCode) return;
  FCode = Value;
  NotifyChange();
}

void TSysCustomItem::SetIdent(const std::string& Value) {
  if (Value == FIdent) return;
  FIdent = Value;
  NotifyChange();
}

void TSysCustomItem::SetName(const std::string& Value) {
  if (Value == FName) return;
  FName = Value;
  NotifyChange();
}

void TSysCustomItem::NotifyChange() {
  // A nil list counts as not loading, so an entry without a list always calls Changed.
  if (FList == nullptr || !FList->IsLoading()) Changed();
}

void TSysCustomItem::ReportChange(void (TSystemCtrlItem::*Hook)(TSysCustomItem*), uint8_t Code) {
  // A nil list and a list without a system both end here with nothing reported.
  TSystemCtrlItem* System = FList != nullptr ? FList->System() : nullptr;
  if (System == nullptr) return;
  (System->*Hook)(this);
  // The kind's hook runs first; the system-wide notification with Code follows it.
  System->Changed(Code);
}

// The true argument makes the list own its entries, so Clear and destruction free them.
TSysCustomList::TSysCustomList() : TObjectList(true) {}

TSysCustomItem* TSysCustomList::CreateItem() { return new TSysCustomItem(this); }

TSysCustomItem* TSysCustomList::Add() {
  TSysCustomItem* Item = CreateItem();
  TObjectList::Add(Item);
  return Item;
}

void TSysCustomList::GetNames(TStrings* Strings) const {
  Strings->Clear();
  for (int i = 0; i < Count(); ++i) {
    std::string Name = Items(i)->Name();
    Strings->Add(Name.empty() ? " " : Name);
  }
}

int TSysCustomList::FindByCode(int Code) const {
  for (int i = Count() - 1; i >= 0; --i)
    if (Items(i)->Code() == Code) return i;
  return -1;
}

int TSysCustomList::FindByIdent(const std::string& Ident) const {
  for (int i = Count() - 1; i >= 0; --i)
    if (SameText(Items(i)->Ident(), Ident)) return i;
  return -1;
}

TSysCustomItem* TSysCustomList::FindByCodeOrLoad(int Code) {
  int Index = FindByCode(Code);
  return Index >= 0 ? Items(Index) : LoadItemByCode(Code);
}

TSysCustomItem* TSysCustomList::FindByIdentOrLoad(const std::string& Ident) {
  int Index = FindByIdent(Ident);
  return Index >= 0 ? Items(Index) : LoadItemByIdent(Ident);
}

TSysCustomItem* TSysCustomList::ItemByCode(int Code) {
  if (TSysCustomItem* Item = FindByCodeOrLoad(Code)) return Item;
  // With the base's empty not-found text the raised message is empty; a list whose text takes an
  // argument gets, for code 42, that text filled with "42".
  throw Exception(Format(GetNotFoundText(), {IntToStr(Code)}));
}

TSysCustomItem* TSysCustomList::ItemByIdent(const std::string& Ident) {
  if (TSysCustomItem* Item = FindByIdentOrLoad(Ident)) return Item;
  throw Exception(Format(GetNotFoundText(), {Ident}));
}

// Any index other than -1 must be valid; CodeOf(FindByCode(C)) is 0 when C is absent.
int TSysCustomList::CodeOf(int Index) const { return Index == -1 ? 0 : Items(Index)->Code(); }

void TSysCustomList::Reload() {
  // Clear runs before the mark is set; only Load runs with it.
  Clear();
  TScopedFlag Scope(FLoading);
  Load();
}

TSysCustomItem* TSysCustomList::LoadItemByIdent(const std::string&) { return nullptr; }
TSysCustomItem* TSysCustomList::LoadItemByCode(int) { return nullptr; }

TSysCustomItem* TSysCustomList::LoadOnDemand(TIdentLoader Loader, const std::string& Ident) {
  // Without a system the loader is not called and the mark is not touched.
  if (FSystem == nullptr) return nullptr;
  TScopedFlag Scope(FLoading);
  return (FSystem->*Loader)(this, Ident);
}

TSysCustomItem* TSysCustomList::LoadOnDemand(TCodeLoader Loader, int Code) {
  if (FSystem == nullptr) return nullptr;
  TScopedFlag Scope(FLoading);
  return (FSystem->*Loader)(this, Code);
}

bool TSysCustomList::HasCurrentDatabase() const { return FSystem != nullptr && FSystem->DatabaseIndex() != -1; }

bool TSysCustomList::SystemOpen() const { return HasCurrentDatabase() && FSystem->IsActive(); }

}  // namespace vx
