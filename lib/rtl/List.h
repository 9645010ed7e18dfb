// TList: the class library's list of pointers, with the notification hook
// that owning descendants (TObjectList) use to free what they hold.
#pragma once

#include <functional>
#include <vector>

#include "rtl/Object.h"

namespace vx {

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

// Below zero, zero or above zero as Item1 sorts before, with or after Item2.
using TListSortCompare = std::function<int(void* Item1, void* Item2)>;

class TList : public TObject {
  VX_CLASS(TList, TObject)

 public:
  TList() = default;
  // Empties the list. A descendant that overrides Notify calls Clear() in its
  // own destructor: by the time this one runs, the override no longer does.
  ~TList() override;

  // Index arguments out of range raise EListError "List index out of bounds (<n>)".
  int Add(void* Item);
  void Insert(int Index, void* Item);
  // Removes the item at Index; Notify(lnDeleted) when it was not nil.
  void Delete(int Index);
  // Deletes the first occurrence of Item; its former index, -1 when absent.
  int Remove(void* Item);
  // Takes Item out without deleting it: Notify(lnExtracted). Item, or nullptr when absent.
  void* Extract(void* Item);
  // Deletes every item (last first) and releases the storage.
  void Clear();
  int IndexOf(void* Item) const;
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  void* First() const;
  void* Last() const;
  // Removes the nil items.
  void Pack();
  void Sort(const TListSortCompare& Compare);

  int Count() const { return static_cast<int>(FList.size()); }
  // Growing adds nil items; shrinking deletes from the end. Raises EListError
  // "List count out of bounds (<n>)" below zero.
  void SetCount(int NewCount);
  int Capacity() const { return static_cast<int>(FList.capacity()); }
  void SetCapacity(int NewCapacity);
  void* Items(int Index) const;
  // Replaces an item: Notify(lnDeleted) for the old one, Notify(lnAdded) for the new one.
  void SetItems(int Index, void* Item);
  void* operator[](int Index) const { return Items(Index); }

 protected:
  virtual void Notify(void* Ptr, TListNotification Action);
  void CheckIndex(int Index) const;

 private:
  std::vector<void*> FList;
};

}  // namespace vx
