// TVxDbfNtx, the table the programs place on their forms: the engine's
// dataset (SmartDbf.h) with a list of NTX indexes (Indexes, of
// TVxNtxIndex) and a list of index files (DBFIndexDefs, of TVxNtxBag). The
// active index orders the table; every index receives every change. It
// publishes the engine's settings, streams the field and index definitions
// with the form, picks the index for a key range and finds records by key
// values.
//
// Opening opens every index, then gives every index file of DBFIndexDefs
// that no index opened an index of its own. Main thread only.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "dbf/SmartDbf.h"

namespace vx {

class TVxDbfNtx : public TVxSmartDbf {
  VX_CLASS(TVxDbfNtx, TVxSmartDbf)

 public:
  explicit TVxDbfNtx(TComponent* AOwner);
  // Closes the table, then frees its index lists.
  ~TVxDbfNtx() override;

  // Copy the given lists' items.
  void SetIndexesValue(TIndexes* Value);
  void SetDBFIndexDefsValue(TVxDbfIndexDefs* Value);
  // The active index's name, or empty.
  std::string IndexName() const;
  // Makes the last index of that name (ASCII letters compared without case)
  // active; a name no index has changes nothing. Kept until Loaded while
  // the component is read from a form.
  void SetIndexName(const std::string& Value);
  bool CreateNow() const { return FCreateNow; }
  // True creates the table and its index files (CreateTable).
  void SetCreateNow(bool Value);

  // Restricts the table to Values of Fields through the index whose key
  // starts with exactly those fields, which becomes the active index.
  // Raises "TVxSmartDbf: There is no suitable index for range!" when none does.
  void SetRangeConst(const std::string& Fields, const std::vector<Variant>& Values) override;
  void SetRange(const std::string& Fields, const Variant& Values) override;
  // Switches the active index's range off (its bounds stay).
  void CancelRange() override;
  // Moves to the first record whose key starts with the values' key through
  // the active index; all key fields given: the exact key. False (the table
  // stays) without an active index or a match.
  bool FindKey(const std::vector<Variant>& KeyValues);
  // The same for values written in the call (FindKey({Value})), which
  // need no vector made for them.
  bool FindKey(std::initializer_list<Variant> KeyValues);
  // The same for a key of one value, which is not copied.
  bool FindKey(const Variant& KeyValue);

  void DefineProperties(TFiler* Filer) override;

 protected:
  void OpenIndexes() override;
  void CreateIndexFiles() override;
  void ApplyStreamedSettings() override;

 private:
  void ApplyIndexName(const std::string& Name);
  TIndex* IndexForRange(const std::string& Fields);
  bool FindKeyValues(const Variant* Values, int Count);

  std::unique_ptr<TIndexes> FIndexList;
  std::unique_ptr<TVxDbfIndexDefs> FIndexDefs;
  std::string FStreamedIndexName;
  bool FHasStreamedIndexName = false;
  bool FStreamedCreateNow = false;
  bool FCreateNow = false;
};

}  // namespace vx
