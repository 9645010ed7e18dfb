// TStringList: the concrete string list, optionally sorted (with a rule for
// duplicates), comparing with or without regard to case in the Hungarian
// order, with change events around every change.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "rtl/Event.h"
#include "rtl/Strings.h"

namespace vx {

class TStringList;

enum TDuplicates { dupIgnore, dupAccept, dupError };

// Below zero, zero or above zero as the string at Index1 sorts before, with or after the one at Index2.
using TStringListSortCompare = std::function<int(TStringList* List, int Index1, int Index2)>;

class TStringList : public TStrings {
  VX_CLASS(TStringList, TStrings)

 public:
  TStringList() = default;
  ~TStringList() override;

  // On a sorted list the string goes to its place: dupIgnore returns the
  // index of the equal string already there, dupError raises
  // EStringListError "String list does not allow duplicates", dupAccept
  // inserts it before its equals.
  int Add(const std::string& S) override;
  int AddObject(const std::string& S, TObject* AObject) override;
  void Clear() override;
  void Delete(int Index) override;
  void Exchange(int Index1, int Index2) override;
  // Binary search of a sorted list: true and the index of the first equal
  // string, or false and the index where S would be inserted.
  virtual bool Find(const std::string& S, int& Index) const;
  int IndexOf(const std::string& S) const override;
  // Insert, InsertObject, Move and writing a string raise EStringListError
  // "Operation not allowed on sorted string list" on a sorted list.
  void Insert(int Index, const std::string& S) override;
  void InsertObject(int Index, const std::string& S, TObject* AObject) override;
  virtual void Sort();
  // Sorts by Compare (a stable sort); nothing on a list that is Sorted.
  virtual void CustomSort(const TStringListSortCompare& Compare);

  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  bool CaseSensitive() const { return FCaseSensitive; }
  // Re-sorts a sorted list by the new comparison.
  void SetCaseSensitive(bool Value);

  // Before and after every change, and once around an update; not while an
  // update is open.
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  virtual void Changed();
  virtual void Changing();
  std::string Get(int Index) const override;
  int GetCount() const override { return static_cast<int>(FList.size()); }
  TObject* GetObject(int Index) const override;
  void Put(int Index, const std::string& S) override;
  void PutObject(int Index, TObject* AObject) override;
  int GetCapacity() const override { return static_cast<int>(FList.capacity()); }
  void SetCapacityValue(int NewCapacity) override;
  void SetUpdateState(bool Updating) override;
  // AnsiCompareStr when CaseSensitive, else AnsiCompareText.
  int CompareStrings(const std::string& S1, const std::string& S2) const override;
  virtual void InsertItem(int Index, const std::string& S, TObject* AObject);

 private:
  struct TStringItem {
    std::string FString;
    TObject* FObject = nullptr;
  };
  void CheckIndex(int Index) const;
  void SortedError() const;

  std::vector<TStringItem> FList;
  TDuplicates FDuplicates = dupIgnore;
  bool FSorted = false;
  bool FCaseSensitive = false;
};

}  // namespace vx
