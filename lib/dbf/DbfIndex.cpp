#include "dbf/DbfIndex.h"

#include "dbf/SmartDbf.h"
#include "dbf/SmartDbfScope.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Finally.h"

namespace vx {

VX_CLASS_IMPL(TIndex) {
  P.Prop("Name", &TIndex::Name, &TIndex::SetName);
  P.Prop("BagName", &TIndex::BagName, &TIndex::SetBagName);
  P.Prop("Active", &TIndex::Active, &TIndex::SetActive);
}

VX_CLASS_IMPL(TIndexes) {}

TIndex::TIndex(TCollection* Collection) : TCollectionItem(Collection) {}

// The class of the collection is tested once while the index stays in it
// (an item joins another collection through the constructor or
// SetCollection, which forgets the answer), and the table is known to the
// list from its creation.
TIndexes* TIndex::LookAtCollection() const {
  TCollection* C = Collection();
  FSeenIndexes = C && C->InheritsFrom(TIndexes::StaticClass()) ? static_cast<TIndexes*>(C) : nullptr;
  FSeenCollection = C;
  return FSeenIndexes;
}

void TIndex::SetCollection(TCollection* Value) {
  FSeenCollection = nullptr;
  FSeenIndexes = nullptr;
  TCollectionItem::SetCollection(Value);
}

void TIndex::SetActive(bool Value) {
  if (FActive == Value) return;
  TIndexes* owner = OwnerIndexes();
  TVxSmartDbf* table = Table();
  if (Value) {
    FSwitching = true;
    {
      TFinally Switched([this] { FSwitching = false; });
      if (owner)
        for (int i = 0; i < owner->Count(); ++i) owner->GetItem(i)->SetActive(false);
    }
    if (owner) owner->SetActiveIndex(this);
    FActive = true;
    if (table && table->Active()) {
      // The record's key as the file holds it: another program may have
      // written the record since the table read it, also from code of the
      // program that making the key runs. A record gone from view before
      // the move (another program deleted it meanwhile) is passed as the
      // seek passes one gone before.
      const int at = table->RecNo();
      std::string key;
      bool settled = true;
      if (!table->KeyAsInFile(*this, at, key, &settled)) key = EvaluateKey();
      // Rounds that did not settle (a handler has the record written at
      // every call): the record's entry as the file holds it now.
      if (!settled) RecordEntryKey(at, key);
      auto seek = [&] { return SeekKey(key, false, true, at); };
      const int r = seek();
      if (r <= 0 || !table->MoveToFoundRecord(r, seek)) table->First();
      // The table may have gone on from the record the move put the cursor
      // on (another program deleted it meanwhile): the cursor follows it.
      if (!table->IsEmpty() && GetRecNo() != table->RecNo()) SetToCurrentRecord();
    }
    return;
  }
  if (owner && owner->ActiveIndex() == this) {
    owner->SetActiveIndex(nullptr);
    if (table && table->Active()) table->SetRecNo(table->RecNo());
  }
  FActive = false;
}

void TIndex::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TIndex*>(Source)) {
    FName = s->FName;
    return;
  }
  TCollectionItem::Assign(Source);
}

Variant TIndex::ConstsToVariant(const std::vector<Variant>& Values) { return VarArrayOf(Values); }

std::string TIndex::GetDisplayName() { return FName.empty() ? TCollectionItem::GetDisplayName() : FName; }

uint8_t DbfIndexKindOf(TClass ItemClass, const char* const (&Names)[4]) {
  static const uint8_t Kinds[4] = {1, 2, 3, 5};
  for (int i = 0; i < 4; ++i)
    if (ItemClass->ClassName() == Names[i]) return Kinds[i];
  return 0;
}

TIndexes::TIndexes(TPersistent* Table, TClass ItemClass)
    : TOwnedCollection(Table, ItemClass), FTable(dynamic_cast<TVxSmartDbf*>(Table)) {
  static const char* const Names[4] = {"TVxNtxIndex", "TVxNdxIndex", "TVxMdxIndex", "TVxCdxIndex"};
  FKind = DbfIndexKindOf(ItemClass, Names);
}

void TIndexes::CloseAll() {
  for (;;) {
    TIndex* open = nullptr;
    for (int i = 0; i < Count() && !open; ++i)
      if (GetItem(i)->IsOpen()) open = GetItem(i);
    if (!open) return;
    const int before = Count();
    open->Close();
    // A temporary index has freed itself; one that stays open after Close
    // would make this loop endless.
    if (Count() == before && open->IsOpen()) return;
  }
}

bool TIndexes::IsSame(TIndexes* Other) const {
  if (Other == nullptr || Count() != Other->Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!GetItem(i)->IsSameIndex(Other->GetItem(i))) return false;
  return true;
}

TIndex* TIndexes::Covering(const std::string& Fields, int& Covered,
                           const std::function<bool(TIndex*)>& Usable) const {
  TIndex* best = nullptr;
  Covered = 0;
  for (int i = 0; i < Count(); ++i) {
    int fieldCount = 0;
    int c = GetItem(i)->KeyFieldCount(Fields, fieldCount);
    if (c > Covered && (!Usable || Usable(GetItem(i)))) {
      Covered = c;
      best = GetItem(i);
    }
  }
  return best;
}

void TIndexes::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  if (Action != cnAdded && Item == FActiveIndex) FActiveIndex = nullptr;
  TOwnedCollection::Notify(Item, Action);
}

}  // namespace vx
