/*
 * Keeps strings, each paired with an object pointer, in an ordered list that can be kept sorted
 * and searched by binary search. Every change is wrapped in Changing and Changed, which call
 * OnChanging and OnChange only while UpdateCount is zero. All ordering goes through
 * CompareStrings, which chooses a case-sensitive or case-insensitive ANSI comparison, so Sort,
 * Find and IndexOf agree; changing case sensitivity re-sorts a sorted list.
 */
#include "rtl/StringList.h"

#include <algorithm>
#include <numeric>

#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"

namespace vx {

VX_CLASS_IMPL(TStringList) {}

TStringList::~TStringList() {
  // The handlers are dropped first, so nothing later in destruction can call back into them.
  OnChange = nullptr;
  OnChanging = nullptr;
}

void TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= GetCount()) IndexError(Index);
}

void TStringList::SortedError() const {
  throw EStringListError("Operation not allowed on sorted string list");
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}

int TStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

int TStringList::AddObject(const std::string& S, TObject* AObject) {
  int Result;
  // Unsorted lists append. Sorted lists insert at Find's position: in ["a","c"], adding "b" gives
  // index 1. With dupAccept, a duplicate goes before the equal items already present.
  if (!FSorted) {
    Result = GetCount();
  } else if (Find(S, Result)) {
    if (FDuplicates == dupIgnore) return Result;
    if (FDuplicates == dupError) throw EStringListError("String list does not allow duplicates");
  }
  InsertItem(Result, S, AObject);
  return Result;
}

void TStringList::InsertItem(int Index, const std::string& S, TObject* AObject) {
  Changing();
  FList.insert(FList.begin() + Index, TStringItem{S, AObject});
  Changed();
}

void TStringList::Insert(int Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const std::string& S, TObject* AObject) {
  // A sorted list fixes positions itself, so inserting at a chosen index is refused.
  if (FSorted) SortedError();
  // Index equal to the count is allowed and appends.
  if (Index < 0 || Index > GetCount()) IndexError(Index);
  InsertItem(Index, S, AObject);
}

void TStringList::Clear() {
  // Clearing an empty list fires no events.
  if (FList.empty()) return;
  Changing();
  FList.clear();
  Changed();
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  Changing();
  FList.erase(FList.begin() + Index);
  Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  std::swap(FList[static_cast<std::size_t>(Index1)], FList[static_cast<std::size_t>(Index2)]);
  Changed();
}

bool TStringList::Find(const std::string& S, int& Index) const {
  // Finds the first position whose string is not less than S, continuing left even after a match.
  // For ["a","b","b","c"] and "b", the search ends with Index 1 and true.
  int L = 0, H = GetCount() - 1;
  bool Result = false;
  while (L <= H) {
    int I = L + (H - L) / 2;
    int C = CompareStrings(FList[static_cast<std::size_t>(I)].FString, S);
    if (C < 0) {
      L = I + 1;
    } else {
      H = I - 1;
      if (C == 0) Result = true;
    }
  }
  Index = L;
  return Result;
}

int TStringList::IndexOf(const std::string& S) const {
  // Without sorting, the search falls back to the base class's linear scan.
  if (!FSorted) return TStrings::IndexOf(S);
  int Index;
  return Find(S, Index) ? Index : -1;
}

std::string TStringList::Get(int Index) const {
  CheckIndex(Index);
  return FList[static_cast<std::size_t>(Index)].FString;
}

TObject* TStringList::GetObject(int Index) const {
  CheckIndex(Index);
  return FList[static_cast<std::size_t>(Index)].FObject;
}

void TStringList::Put(int Index, const std::string& S) {
  if (FSorted) SortedError();
  CheckIndex(Index);
  Changing();
  FList[static_cast<std::size_t>(Index)].FString = S;
  Changed();
}

void TStringList::PutObject(int Index, TObject* AObject) {
  CheckIndex(Index);
  Changing();
  FList[static_cast<std::size_t>(Index)].FObject = AObject;
  Changed();
}

void TStringList::SetCapacityValue(int NewCapacity) {
  // Capacity is only ever raised, never shrunk below the items held.
  if (NewCapacity > GetCount()) FList.reserve(static_cast<std::size_t>(NewCapacity));
}

int TStringList::CompareStrings(const std::string& S1, const std::string& S2) const {
  return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

void TStringList::Sort() {
  CustomSort([](TStringList* List, int Index1, int Index2) {
    return List->CompareStrings(List->FList[static_cast<std::size_t>(Index1)].FString,
                                List->FList[static_cast<std::size_t>(Index2)].FString);
  });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  // A sorted list is skipped here, which is why SetSorted and SetCaseSensitive sort while FSorted
  // is still false.
  if (FSorted || FList.size() < 2) return;
  Changing();
  // The comparison takes indexes into the list as it stands: sort a
  // permutation, then apply it.
  std::vector<int> Order(FList.size());
  std::iota(Order.begin(), Order.end(), 0);
  // A stable sort keeps items that compare equal in their existing order.
  std::stable_sort(Order.begin(), Order.end(), [&](int A, int B) { return Compare(this, A, B) < 0; });
  std::vector<TStringItem> Sorted;
  Sorted.reserve(FList.size());
  for (int I : Order) Sorted.push_back(std::move(FList[static_cast<std::size_t>(I)]));
  FList = std::move(Sorted);
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  if (Value) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  FCaseSensitive = Value;
  if (FSorted) {
    FSorted = false;
    Sort();
    FSorted = true;
  }
}

}  // namespace vx
