/*
 * Implements TList over a std::vector of pointers. Each method that puts a non-nil item in or
 * takes one out calls the virtual Notify, which does nothing here, so a descendant can act on it.
 * Clear and shrinking SetCount go through Delete one item at a time, so they notify per item as
 * well. Exchange, Move, Pack, Sort and growing SetCount rearrange, drop or add items without any
 * notification.
 */
#include "rtl/List.h"

#include <algorithm>

#include "rtl/ClassBuilder.h"
#include "rtl/NumConv.h"

namespace vx {

VX_CLASS_IMPL(TList) {}

TList::~TList() { Clear(); }

void TList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
}

int TList::Add(void* Item) {
  FList.push_back(Item);
  // Nil items are stored but never notified; the result is the new item's index, always the last
  // one.
  if (Item != nullptr) Notify(Item, lnAdded);
  return Count() - 1;
}

void TList::Insert(int Index, void* Item) {
  // Index may equal Count here, which appends; CheckIndex would reject that value.
  if (Index < 0 || Index > Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  FList.insert(FList.begin() + Index, Item);
  if (Item != nullptr) Notify(Item, lnAdded);
}

void TList::Delete(int Index) {
  CheckIndex(Index);
  // The item is read before the erase, so Notify sees it already out of the list.
  void* Item = FList[static_cast<std::size_t>(Index)];
  FList.erase(FList.begin() + Index);
  if (Item != nullptr) Notify(Item, lnDeleted);
}

int TList::Remove(void* Item) {
  int Index = IndexOf(Item);
  if (Index >= 0) Delete(Index);
  return Index;
}

void* TList::Extract(void* Item) {
  int Index = IndexOf(Item);
  if (Index < 0) return nullptr;
  // Erased directly rather than through Delete, so only lnExtracted is sent, never lnDeleted.
  FList.erase(FList.begin() + Index);
  Notify(Item, lnExtracted);
  return Item;
}

void TList::Clear() {
  // Goes through SetCount so each non-nil item gets lnDeleted, last item first.
  SetCount(0);
  FList.shrink_to_fit();
}

int TList::IndexOf(void* Item) const {
  auto It = std::find(FList.begin(), FList.end(), Item);
  return It == FList.end() ? -1 : static_cast<int>(It - FList.begin());
}

void TList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FList[static_cast<std::size_t>(Index1)], FList[static_cast<std::size_t>(Index2)]);
}

void TList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  void* Item = FList[static_cast<std::size_t>(CurIndex)];
  FList.erase(FList.begin() + CurIndex);
  // After the erase, inserting at NewIndex leaves the item at NewIndex in the final list: A B C
  // with Move(0, 2) gives B C, then B C A.
  FList.insert(FList.begin() + NewIndex, Item);
}

void* TList::First() const { return Items(0); }
void* TList::Last() const { return Items(Count() - 1); }

void TList::Pack() { FList.erase(std::remove(FList.begin(), FList.end(), nullptr), FList.end()); }

void TList::Sort(const TListSortCompare& Compare) {
  // Stable, so items the comparer calls equal keep their order.
  std::stable_sort(FList.begin(), FList.end(), [&](void* A, void* B) { return Compare(A, B) < 0; });
}

void TList::SetCount(int NewCount) {
  if (NewCount < 0) throw EListError("List count out of bounds (" + IntToStr(NewCount) + ")");
  if (NewCount > Count())
    FList.resize(static_cast<std::size_t>(NewCount), nullptr);
  else
    for (int I = Count() - 1; I >= NewCount; --I) Delete(I);
}

void TList::SetCapacity(int NewCapacity) {
  if (NewCapacity < Count()) throw EListError("List capacity out of bounds (" + IntToStr(NewCapacity) + ")");
  if (NewCapacity > Capacity())
    FList.reserve(static_cast<std::size_t>(NewCapacity));
  else
    FList.shrink_to_fit();
}

void* TList::Items(int Index) const {
  CheckIndex(Index);
  return FList[static_cast<std::size_t>(Index)];
}

void TList::SetItems(int Index, void* Item) {
  CheckIndex(Index);
  void* Old = FList[static_cast<std::size_t>(Index)];
  FList[static_cast<std::size_t>(Index)] = Item;
  // The old item is notified before the new one, so setting a slot to the pointer it already holds
  // sends lnDeleted and then lnAdded.
  if (Old != nullptr) Notify(Old, lnDeleted);
  if (Item != nullptr) Notify(Item, lnAdded);
}

void TList::Notify(void*, TListNotification) {}

}  // namespace vx
