// The index contract of the engine: TIndex is the abstract index a table is
// ordered and searched through (the NTX index implements it), TIndexes the
// table's run-time list of indexes with the active one. The table calls only
// these operations; each base answers "nothing found" (0, false, srError, an
// empty key) so that a table without a working index reads in physical order.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtl/Collection.h"
#include "rtl/EnumType.h"
#include "rtl/Event.h"
#include "rtl/Variant.h"

namespace vx {

class EDbfFileError;
class TProxyStream;
class TVxSmartDbf;
class TIndexes;

// Results of the positioning operations, in the order the table's record
// fetch expects them.
VX_ENUM(TStepResult, srOK, srBOF, srEOF, srError);
// Step modes, the table's fetch modes.
VX_ENUM(TStepMode, smCurrent, smNext, smPrior);
VX_ENUM(TCLIPPER_VERSION, v500, v501, v520, v530);
VX_ENUM(TDeleteKeyStyle, dksClipper, dksApolloHalcyon);

struct TIndexAttributes {
  uint16_t KeySize = 0;
  uint16_t KeyDec = 0;
  std::string KeyExpr;
  std::string ForExpr;
};

using TOnEvaluteKey = Event<void(TObject* Sender, std::string& Key)>;
using TOnEvaluteFor = Event<void(TObject* Sender, bool& ForValue)>;
using TOnCompareKeys =
    Event<void(TObject* Sender, const char* CurrentKey, const char* ItemKey, unsigned MaxLen, int& c)>;
using TOnCreateIndex = Event<void(TObject* Sender, TIndexAttributes& IndAttr)>;
using TOnSubIndex = Event<void(TObject* Sender, std::string& ItemKey, unsigned RecordNum)>;
using TOnSubNtx = Event<void(TObject* Sender, std::string& ItemKey, unsigned RecordNum, bool& Accept)>;

// The kind of an item class by its name: 1, 2, 3 or 5 when it is the NTX,
// NDX, MDX or CDX name of Names (in that order), 0 for any other.
uint8_t DbfIndexKindOf(TClass ItemClass, const char* const (&Names)[4]);

class TIndex : public TCollectionItem {
  VX_CLASS(TIndex, TCollectionItem)

 public:
  explicit TIndex(TCollection* Collection);

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  const std::string& BagName() const { return FBagName; }
  void SetBagName(const std::string& Value) { FBagName = Value; }
  bool Active() const { return FActive; }
  // Makes this index the collection's active one (the others inactive) and,
  // with the table open, puts the table on its current record in this
  // index's order (or on the first record), sought by the record's key as
  // the file holds it; switching off makes the table continue in physical
  // order.
  void SetActive(bool Value);
  // Both are asked many times on every seek, step and change (inline, the
  // collection looked at once while the index stays in it).
  TIndexes* OwnerIndexes() const { return Collection() == FSeenCollection ? FSeenIndexes : LookAtCollection(); }
  // The table that owns the collection, or nullptr.
  TVxSmartDbf* Table() const;
  // Moves the index to another collection; OwnerIndexes looks at it anew.
  void SetCollection(TCollection* Value) override;

  TOnSubIndex OnSubIndex;
  TOnEvaluteFor OnEvaluteFor;
  TOnEvaluteKey OnEvaluteKey;
  TOnCompareKeys OnCompareKeys;
  TOnCreateIndex OnCreateIndex;

  // The key and record number of the record as it was before editing.
  std::string OldKey;
  int OldRecNo = 0;

  // --- The contract ----------------------------------------------------------
  virtual bool GetRangeActive() { return false; }
  virtual TStepResult First() { return srError; }
  virtual TStepResult Next() { return srError; }
  virtual TStepResult Prior() { return srError; }
  virtual TStepResult Last() { return srError; }
  virtual std::string GetKey() { return {}; }
  virtual int GetRecNo() { return 0; }
  virtual std::string GetOrder() { return FName; }
  virtual void SetOrder(const std::string& Value) { FName = Value; }
  virtual void DefineBag() {}
  virtual void DefineBagAndOrder() {}
  virtual bool IsSameIndex(TIndex*) { return false; }
  virtual bool Open() { return false; }
  virtual void Close() {}
  virtual bool IsOpen() { return false; }
  virtual bool SetToCurrentRecord() { return false; }
  virtual bool SetToKey(const std::string&, int) { return false; }
  virtual bool SetToRecNo(int) { return false; }
  // For a step from record RecNo of the table's cache: the cursor on the
  // record's place in the index's order, whether the index holds its entry
  // still or not (a step from an entry that is gone follows the record, as
  // the DOS programs' SKIP does), where SetToRecNo moves an index that need
  // not hold every record to the entry of the record's key or the next.
  virtual bool PlaceAtRecNo(int RecNo) { return SetToRecNo(RecNo); }
  // For the move of the table that follows a seek at once, once it has
  // read record RecNo into Record (the table's active record then): puts
  // the cursor on the entry the seek found, without searching the index
  // again, and answers true, when that entry is the record's, nothing has
  // used or changed the index since the seek, and the record as read has
  // the entry's key still (another program may have written it
  // meanwhile). Otherwise the cursor is left as it was, for the move to
  // put it on the record's key. The entry serves one move only.
  virtual bool SetToFoundEntry(int /*RecNo*/, const char* /*Record*/) { return false; }
  virtual bool SeekAndGo(const std::string&, bool) { return false; }
  virtual bool SeekAndGoEx(const std::string&, bool, bool) { return false; }
  virtual int SeekKeyText(const std::string&, bool, bool) { return 0; }
  virtual int FindKeyFields(const std::string&, const Variant&, bool, bool) { return 0; }
  virtual int SeekKey(const std::string&, bool /*Partial*/, bool /*Soft*/, int /*RecNo*/) { return 0; }
  virtual int FindKeyVariant(const std::string&, const Variant&, bool) { return 0; }
  virtual int FindKeyConst(const std::string&, const std::vector<Variant>&, bool) { return 0; }
  // FindKeyConst of the key's own fields ("") for values that stand in a
  // row of Count, without a vector of them.
  virtual int FindKeyValues(const Variant* Values, int Count, bool Partial) {
    return FindKeyConst("", std::vector<Variant>(Values, Values + Count), Partial);
  }
  virtual int FindCurrentKey(bool) { return 0; }
  virtual bool ScanKeyRange(const std::string&, const std::string&) { return false; }
  // The block readers fill Buffer with up to MaxCount records of RecordSize
  // bytes read from Stream in key order (within the range), deciphered, and
  // RecNos with their record numbers; they answer how many they placed.
  virtual int ReadFirstInRange(TProxyStream*, char*, int /*MaxCount*/, int /*RecordSize*/, uint32_t* /*RecNos*/,
                               int /*HeaderLen*/) {
    return 0;
  }
  // Fills the last MaxCount slots, ending with the last entry.
  virtual int ReadLastInRange(TProxyStream*, char*, int, int, uint32_t*, int) { return 0; }
  virtual std::string EvaluateKey() { return {}; }
  virtual int KeyFieldCount(const std::string&, int& FieldCount) {
    FieldCount = 0;
    return 0;
  }
  virtual bool EvaluateFor() { return false; }
  virtual TStepResult GetRecordByMode(TStepMode, int&) { return srError; }
  virtual TStepResult FirstRecNo(int&) { return srError; }
  virtual TStepResult LastRecNo(int&) { return srError; }
  virtual void GotoFirst() {}
  virtual void GotoNext() {}
  virtual void GotoPrior() {}
  virtual void GotoLast() {}
  virtual bool GetLastKey(std::string& Key, int& RecNo) {
    Key.clear();
    RecNo = -1;
    return false;
  }
  virtual int ReadNextRecords(TProxyStream*, char*, int, int, uint32_t*, int) { return 0; }
  // Fills the block from its end with the entries before the cursor.
  virtual int ReadPriorRecords(TProxyStream*, char*, int, int, uint32_t*, int) { return 0; }
  virtual void CreateIndex(bool) {}
  virtual void CreateCompactIndex(int, bool) {}
  virtual void RebuildIndex(bool) {}
  virtual void SetRangeConst(const std::string&, const std::vector<Variant>&) {}
  virtual void SetRangeVariant(const std::string&, const Variant&) {}
  virtual bool KeyInRange(const std::string&) { return false; }
  virtual bool CurrentInRange() { return false; }
  virtual bool LockIndex() { return false; }
  // LockIndex before a change of the index, which BeforeWrite follows
  // before anything of the change is written.
  virtual bool LockIndexForChange() { return LockIndex(); }
  virtual bool UnlockIndex() { return false; }
  // Under LockIndexForChange, once every lock of the change is had: raises
  // when the file is no longer the one on the disk under its name, so that
  // nothing of the change gets written (the checks of one change share one
  // look at the folder: DbfFileFollower.h).
  virtual void BeforeWrite() {}
  // Whether Error, raised by a reading or a change of the index under its
  // lock, met the file emptied beneath the lock by another program that
  // rebuilds it whole (a DOS program's INDEX ON empties the file before it
  // takes the lock): a reading is done again once the lock is had anew,
  // a change leaves the file to the rebuild (DropUpdate).
  virtual bool EmptiedBeneath(const EDbfFileError&) { return false; }
  virtual void BeginUpdate(bool) {}
  virtual void EndUpdate() {}
  // Ends an update without writing anything.
  virtual void DropUpdate() {}
  virtual void DeleteKey(const std::string&, int) {}
  virtual void AddKey(const std::string&, int) {}
  virtual void Zap() {}
  virtual bool BeginBulkLoad() { return false; }
  virtual void AddCurrentKey(int) {}
  virtual void EndBulkLoad() {}
  virtual bool IsUnique() { return false; }
  virtual bool HasForExpression() { return false; }
  // Whether the index holds an entry of record RecNo, the table's active
  // record, under the key that record gives (a unique index holds one
  // record of a key, a FOR condition leaves records out).
  virtual bool HoldsRecord(int /*RecNo*/) { return false; }
  // The key of record RecNo's entry as the index file holds it, found by
  // the record's number (a walk through the index); false when it holds
  // none.
  virtual bool RecordEntryKey(int /*RecNo*/, std::string& /*Key*/) { return false; }
  // Whether a search of the fields named in Fields through this index
  // finds what a scan of the table finds (Locate, Lookup): the index holds
  // every record under its key, and its key folds the searched texts as the
  // search compares them (CaseInsensitive: as the locale's capitals; else
  // not at all).
  virtual bool AnswersSearch(const std::string& /*Fields*/, bool /*CaseInsensitive*/) { return false; }

  void Assign(TPersistent* Source) override;
  // A variant array (bounds 0 .. count - 1) of the values, for FindKeyConst
  // and SetRangeConst.
  static Variant ConstsToVariant(const std::vector<Variant>& Values);

 protected:
  std::string GetDisplayName() override;

 private:
  bool FSwitching = false;
  std::string FBagName;
  std::string FName;
  bool FActive = false;
  // The collection OwnerIndexes looked at last, and what it found there.
  mutable const TCollection* FSeenCollection = nullptr;
  mutable TIndexes* FSeenIndexes = nullptr;
  // OwnerIndexes when the index is in another collection than the one it
  // looked at last.
  TIndexes* LookAtCollection() const;
};

class TIndexes : public TOwnedCollection {
  VX_CLASS(TIndexes, TOwnedCollection)

 public:
  // Kind from ItemClass's name: 1 TVxNtxIndex, 2 TVxNdxIndex, 3 TVxMdxIndex,
  // 5 TVxCdxIndex, 0 any other.
  TIndexes(TPersistent* Table, TClass ItemClass);

  // Raises EListError for an index out of range.
  TIndex* GetItem(int Index) const { return static_cast<TIndex*>(Items(Index)); }
  TIndex* ActiveIndex() const { return FActiveIndex; }
  // The table given at creation when it is a TVxSmartDbf, else nullptr.
  TVxSmartDbf* Table() const { return FTable; }
  void SetActiveIndex(TIndex* Value) { FActiveIndex = Value; }
  uint8_t Kind() const { return FKind; }
  // Closes every open index (restarting from the first each time: a closing
  // temporary index removes itself).
  void CloseAll();
  // Same count and each item the same index as the other's at its place.
  bool IsSame(TIndexes* Other) const;
  // The index whose key covers the most leading fields named in Fields
  // (KeyFieldCount; the first of equals) among those Usable accepts (every
  // index when it is empty), that number in Covered; nullptr and 0 when
  // none covers any.
  TIndex* Covering(const std::string& Fields, int& Covered,
                   const std::function<bool(TIndex*)>& Usable = nullptr) const;

 protected:
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

 private:
  uint8_t FKind = 0;
  TIndex* FActiveIndex = nullptr;
  TVxSmartDbf* FTable;
};

inline TVxSmartDbf* TIndex::Table() const {
  TIndexes* Owner = OwnerIndexes();
  return Owner ? Owner->Table() : nullptr;
}

}  // namespace vx
