/*
 * Implements collections that own their items. An item joins in two steps. InsertItem sets the
 * list entry, the back pointer and a fresh ID. Announce then runs SetItemName, cnAdded and Update.
 * Keeping these apart lets Add delay the announcement until the item class's constructor has
 * finished. Removal goes through RemoveItem, which notifies only for announced items, and Delete
 * and Clear destroy the item afterwards. FUpdateCount, raised by BeginUpdate, holds back Update
 * until it drops to zero again.
 */
#include "rtl/Collection.h"

#include <algorithm>
#include <iterator>

#include "rtl/ClassBuilder.h"
#include "rtl/Finally.h"
#include "rtl/NumConv.h"
#include "rtl/TypInfo.h"

namespace vx {

VX_CLASS_IMPL(TCollectionItem) {}
VX_CLASS_IMPL(TCollection) {}
VX_CLASS_IMPL(TOwnedCollection) {}

// --- TCollectionItem ---------------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* Collection) {
  if (Collection != nullptr) {
    Collection->InsertItem(this);
    // A nonzero FCreating means Add is constructing this item and announces it itself afterwards.
    if (Collection->FCreating == 0) Collection->Announce(this);
  }
}

TCollectionItem::~TCollectionItem() {
  if (FCollection != nullptr) FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* Value) {
  // Setting the same collection again neither removes nor re-announces the item.
  if (FCollection == Value) return;
  if (FCollection != nullptr) FCollection->RemoveItem(this);
  if (Value != nullptr) {
    Value->InsertItem(this);
    Value->Announce(this);
  }
}

int TCollectionItem::Index() const {
  if (FCollection == nullptr) return -1;
  auto& Items = FCollection->FItems;
  return static_cast<int>(std::find(Items.begin(), Items.end(), this) - Items.begin());
}

void TCollectionItem::SetIndex(int Value) {
  int Current = Index();
  if (Current < 0) return;
  auto& Items = FCollection->FItems;
  // The value is clamped, so with 5 items SetIndex(9) moves to 4 and SetIndex(-3) to 0. The list
  // is not empty here, since Current >= 0.
  Value = std::clamp(Value, 0, static_cast<int>(Items.size()) - 1);
  if (Current == Value) return;
  Items.erase(Items.begin() + Current);
  Items.insert(Items.begin() + Value, this);
  // Reordering affects every item's index, hence the whole-collection update.
  Changed(true);
}

void TCollectionItem::SetDisplayName(const std::string&) { Changed(false); }

std::string TCollectionItem::GetDisplayName() { return ClassName(); }

TPersistent* TCollectionItem::GetOwner() { return FCollection; }

std::string TCollectionItem::GetNamePath() {
  if (FCollection == nullptr) return ClassName();
  // For example, the third item gives "<collection path>[2]".
  return FCollection->GetNamePath() + "[" + IntToStr(Index()) + "]";
}

void TCollectionItem::Changed(bool AllItems) {
  // Inside an open update this does nothing. The outermost EndUpdate's Update(nullptr) covers the
  // change.
  if (FCollection != nullptr && FCollection->FUpdateCount == 0) FCollection->Update(AllItems ? nullptr : this);
}

// --- TCollection ---------------------------------------------------------------------

TCollection::TCollection(TClass ItemClass) : FItemClass(ItemClass) {}

TCollection::~TCollection() {
  // The count is forced to 1 so that Clear's BeginUpdate/EndUpdate pair ends at 1, and no Update
  // runs while the collection is being destroyed.
  FUpdateCount = 1;
  Clear();
}

void TCollection::InsertItem(TCollectionItem* Item) {
  FItems.push_back(Item);
  Item->FCollection = this;
  // FNextID only grows, so within one collection an ID is never handed out twice.
  Item->FID = FNextID++;
  // Unannounced items leave silently: RemoveItem sends cnExtracting and Changed only when this
  // flag is set.
  Item->FAnnounced = false;
}

void TCollection::Announce(TCollectionItem* Item) {
  Item->FAnnounced = true;
  SetItemName(Item);
  Notify(Item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
  // The flag is read before it is cleared below.
  bool Announced = Item->FAnnounced;
  if (Announced) Notify(Item, cnExtracting);
  // From the back: Clear removes the last item first, so that it stays linear.
  auto It = std::find(FItems.rbegin(), FItems.rend(), Item);
  // std::next(It).base() is the forward iterator to the element It points at.
  if (It != FItems.rend()) FItems.erase(std::next(It).base());
  Item->FCollection = nullptr;
  Item->FAnnounced = false;
  if (Announced) Changed();
}

TCollectionItem* TCollection::Add() {
  TCollectionItem* Item;
  {
    // FCreating is raised so the item's constructor does not announce it. TFinally lowers the
    // count again even if construction throws, and the announcement then follows below, on the
    // fully built item.
    ++FCreating;
    TFinally Created([this] { --FCreating; });
    Item = FItemClass->CreateCollectionItem(this);
  }
  Announce(Item);
  return Item;
}

TCollectionItem* TCollection::Insert(int Index) {
  TCollectionItem* Item = Add();
  // This sends two updates: one from Add's announcement and one from SetIndex's Changed(true),
  // unless the index is already in place.
  Item->SetIndex(Index);
  return Item;
}

TCollectionItem* TCollection::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FItems[static_cast<std::size_t>(Index)];
}

void TCollection::SetItems(int Index, TCollectionItem* Value) { Items(Index)->Assign(Value); }

void TCollection::Delete(int Index) {
  TCollectionItem* Item = Items(Index);
  // A deleted item gets cnDeleting here, then cnExtracting inside RemoveItem.
  Notify(Item, cnDeleting);
  RemoveItem(Item);
  delete Item;
}

void TCollection::Clear() {
  // An empty collection returns before BeginUpdate, so it sends no Update at all.
  if (FItems.empty()) return;
  BeginUpdate();
  TFinally Done([this] { EndUpdate(); });
  // Taking the last item each time lets RemoveItem's backward search find it in one step.
  while (!FItems.empty()) {
    TCollectionItem* Item = FItems.back();
    RemoveItem(Item);
    delete Item;
  }
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
  // The count never goes below zero. Changed still runs, so an unmatched EndUpdate sends
  // Update(nullptr).
  if (FUpdateCount > 0) --FUpdateCount;
  Changed();
}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

TCollectionItem* TCollection::FindItemID(int ID) const {
  for (TCollectionItem* Item : FItems)
    if (Item->FID == ID) return Item;
  return nullptr;
}

void TCollection::Assign(TPersistent* Source) {
  auto* From = dynamic_cast<TCollection*>(Source);
  if (From == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  // Assigning to itself must return early, or Clear would empty the source before the copy.
  if (From == this) return;
  BeginUpdate();
  TFinally Done([this] { EndUpdate(); });
  Clear();
  // Each Add announces its item, but Update is deferred until Done's EndUpdate runs.
  for (TCollectionItem* Item : From->FItems) Add()->Assign(Item);
}

std::string TCollection::PropName() {
  TPersistent* Owner = GetOwner();
  if (Owner == nullptr) return "";
  for (const TPropInfo* Prop : GetPropList(Owner))
    if (Prop->Kind == tkClass && Prop->GetObject(Owner) == this) return Prop->Name;
  return "";
}

std::string TCollection::GetNamePath() {
  TPersistent* Owner = GetOwner();
  if (Owner == nullptr) return ClassName();
  std::string OwnerPath = Owner->GetNamePath();
  std::string Prop = PropName();
  // A missing owner path or property name falls back to the class name.
  if (OwnerPath.empty() || Prop.empty()) return ClassName();
  return OwnerPath + "." + Prop;
}

void TCollection::Update(TCollectionItem*) {}
void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}
void TCollection::SetItemName(TCollectionItem*) {}

}  // namespace vx
