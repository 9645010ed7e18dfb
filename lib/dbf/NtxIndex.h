// TVxNtxIndex, the Clipper NTX index of a table (the only implementation of
// TIndex), and its key range TVxNtxRange.
//
// An index reads and writes its file through its bag (TVxNtxBag, the table's
// DBFIndexDefs entry of the file) and keeps the header image in the bag's
// order; the B-tree itself is TVxNtxTree over keys in stored form. Keys
// handed in and out (search keys, range bounds, the cursor's key) are in
// the program's code page; with KeyTranslate on (the default) they are
// converted to and from the table's OEM code page when the table is OEM, so
// that keys compare as the bytes the DOS programs store.
//
// The key and FOR expressions come from the file's header when the index
// opens, and are compiled against the table's fields when first needed.
// Searches and block reads take the index lock themselves or expect the
// table to hold it (the record cache does, around every fill); an update
// runs between BeginUpdate and EndUpdate, and a table opened for writing
// with ShareExclusive or ShareDenyWrite keeps its indexes in one update from
// open to close (opened read-only, it has nothing to update).
//
// Lookups by values follow the table's fields: an exact lookup is exact
// (every key field given), fewer values than key fields search the given
// prefix; a range matches the whole value of each given field with the
// later fields of the key free. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbf/DbfExprParser.h"
#include "dbf/DbfIndex.h"
#include "dbf/NtxCheck.h"
#include "dbf/NtxKeyPlan.h"
#include "dbf/NtxTree.h"
#include "rtl/Persistent.h"

namespace vx {

class TVxNtxBag;
class TVxNtxRuns;
class TVxNtxIndex;
class TVxNtxOrder;
class TVxSmartDbf;

// A key range: the table sees the keys from LoKey to HiKey (each compared
// on its own length). Keys are in the program's code page.
class TVxNtxRange : public TPersistent {
  VX_CLASS(TVxNtxRange, TPersistent)

 public:
  explicit TVxNtxRange(TVxNtxIndex* Owner = nullptr) : FOwner(Owner) {}

  bool Active() const { return FActive; }
  // Makes the owner the table's active index (also when switching off);
  // a change of state moves an open table to its first record.
  void SetActive(bool Value);
  std::string LoKey;
  std::string HiKey;
  TVxNtxIndex* Owner() const { return FOwner; }
  // Switches the range on, or, when it is on, applies new bounds: the owner
  // becomes the active index and an open table goes to its first record.
  void Activate();
  // Key is not after HiKey (on HiKey's length) and, unless LoKey is empty,
  // not before LoKey (on LoKey's length), as stored bytes.
  bool InRange(const std::string& Key);

 private:
  bool FActive = false;
  TVxNtxIndex* FOwner;
};

class TVxNtxIndex : public TIndex {
  VX_CLASS(TVxNtxIndex, TIndex)

 public:
  explicit TVxNtxIndex(TCollection* Collection);
  // Closes the index (a temporary one deletes its file).
  ~TVxNtxIndex() override;

  // --- Published properties ----------------------------------------------------
  const std::string& NTXFileName() const { return FNTXFileName; }
  // The path; Name becomes the file name up to its first ".".
  void SetNTXFileName(const std::string& Value);
  // The key and FOR condition: an open index's are its file's, unless set
  // since; a text set is the one the next build gives the file. A text with
  // a character below 32 becomes empty. Compiled against the table's fields
  // when the table is open, or, set on an open index, as the next build
  // starts (a syntax error raises then). An open index goes on making the
  // keys and taking the records its file's header describes until a build
  // has taken the file: what it writes into the file meanwhile is what the
  // file holds.
  const std::string& KeyExpresion() const { return FKeyExpresion; }
  void SetKeyExpresion(const std::string& Value);
  const std::string& ForExpresion() const { return FForExpresion; }
  void SetForExpresion(const std::string& Value);
  bool KeyTranslate = true;
  bool Clipper501RusOrder = false;
  // Open: the header's bytes 278 and 280 (they reach the file with the whole
  // header page); closed: the values the next build of the file takes.
  bool Unique();
  void SetUnique(bool Value);
  bool Desc();
  void SetDesc(bool Value);
  bool Temp = false;
  TVxNtxRange* NTXRange() const { return FNTXRange.get(); }
  TCLIPPER_VERSION ClipperVer = v500;
  // Reads False; True builds the index file (CreateIndex with activation).
  bool CreateNow() const { return false; }
  void SetCreateNow(bool Value);
  TDeleteKeyStyle DeleteKeyStyle = dksClipper;
  TOnSubNtx OnSubNtx;

  TVxNtxBag* Bag() const { return FBag; }
  TVxNtxOrder* NtxOrder() const { return FOrder; }
  TVxNtxTree& Tree() { return FTree; }
  TVxSmartDbf* Dbf() const;

  // --- Key texts -------------------------------------------------------------------
  // A key of the program's code page in the file's form, and back.
  std::string KeyToStored(const std::string& Key) const;
  std::string KeyToText(const std::string& StoredKey) const;
  // KeyToText into Text, whose room is reused.
  void KeyToText(const std::string& StoredKey, std::string& Text) const;

  // --- TIndex ------------------------------------------------------------------------
  bool GetRangeActive() override;
  TStepResult First() override;
  TStepResult Next() override;
  TStepResult Prior() override;
  TStepResult Last() override;
  std::string GetKey() override;
  int GetRecNo() override;
  std::string GetOrder() override;
  void SetOrder(const std::string& Value) override;
  void DefineBag() override;
  void DefineBagAndOrder() override;
  bool IsSameIndex(TIndex* Other) override;
  bool Open() override;
  void Close() override;
  bool IsOpen() override;
  bool SetToCurrentRecord() override;
  bool SetToKey(const std::string& Key, int RecNo) override;
  bool SetToRecNo(int RecNo) override;
  bool PlaceAtRecNo(int RecNo) override;
  bool SetToFoundEntry(int RecNo, const char* Record) override;
  bool SeekAndGo(const std::string& Key, bool Soft) override;
  bool SeekAndGoEx(const std::string& Key, bool Soft, bool Partial) override;
  int SeekKeyText(const std::string& Key, bool Soft, bool Partial) override;
  int FindKeyFields(const std::string& Fields, const Variant& Values, bool Soft, bool Partial) override;
  int SeekKey(const std::string& Key, bool Partial, bool Soft, int RecNo) override;
  int FindKeyVariant(const std::string& Fields, const Variant& Values, bool Partial) override;
  int FindKeyConst(const std::string& Fields, const std::vector<Variant>& Values, bool Partial) override;
  int FindKeyValues(const Variant* Values, int Count, bool Partial) override;
  int FindCurrentKey(bool Partial) override;
  bool ScanKeyRange(const std::string& LoKey, const std::string& HiKey) override;
  int ReadFirstInRange(TProxyStream* Stream, char* Buffer, int MaxCount, int RecordSize, uint32_t* RecNos,
                       int HeaderLen) override;
  int ReadLastInRange(TProxyStream* Stream, char* Buffer, int MaxCount, int RecordSize, uint32_t* RecNos,
                      int HeaderLen) override;
  std::string EvaluateKey() override;
  int KeyFieldCount(const std::string& Fields, int& FieldCount) override;
  bool EvaluateFor() override;
  TStepResult GetRecordByMode(TStepMode Mode, int& RecNo) override;
  TStepResult FirstRecNo(int& RecNo) override;
  TStepResult LastRecNo(int& RecNo) override;
  void GotoFirst() override;
  void GotoNext() override;
  void GotoPrior() override;
  void GotoLast() override;
  bool GetLastKey(std::string& Key, int& RecNo) override;
  int ReadNextRecords(TProxyStream* Stream, char* Buffer, int MaxCount, int RecordSize, uint32_t* RecNos,
                      int HeaderLen) override;
  int ReadPriorRecords(TProxyStream* Stream, char* Buffer, int MaxCount, int RecordSize, uint32_t* RecNos,
                       int HeaderLen) override;
  // The builds write the file anew under the index's lock, for the key and
  // FOR condition set (a rebuild keeps the file's header while they are the
  // file's), and open it again. One refused before it has the file (the
  // lock, while another program holds it: "Can not lock index file"; a key
  // no index key holds) raises and leaves the index as it was: an open one
  // stays open and kept up to date. One that fails once it has the file
  // leaves the index closed.
  void CreateIndex(bool Activate) override;
  void CreateCompactIndex(int BlockBufferSize, bool Activate) override;
  void RebuildIndex(bool Activate) override;
  void SetRangeConst(const std::string& Fields, const std::vector<Variant>& Values) override;
  void SetRangeVariant(const std::string& Fields, const Variant& Values) override;
  bool KeyInRange(const std::string& Key) override;
  bool CurrentInRange() override;
  bool LockIndex() override;
  bool LockIndexForChange() override;
  bool UnlockIndex() override;
  void BeforeWrite() override;
  bool EmptiedBeneath(const EDbfFileError& Error) override;
  void BeginUpdate(bool UnlockAfter) override;
  void EndUpdate() override;
  void DropUpdate() override;
  void DeleteKey(const std::string& Key, int RecNo) override;
  void AddKey(const std::string& Key, int RecNo) override;
  void Zap() override;
  bool BeginBulkLoad() override;
  void AddCurrentKey(int RecNo) override;
  void EndBulkLoad() override;
  bool IsUnique() override { return Unique(); }
  bool HasForExpression() override { return FHasFor; }
  bool HoldsRecord(int RecNo) override;
  bool RecordEntryKey(int RecNo, std::string& Key) override;
  // False for a Temp or closed index, and for a unique or conditional one
  // unless it is the active index (whose entries are the records the table
  // shows): a unique index keeps one record of a key (which may be hidden
  // while another of that key is shown), a FOR condition leaves records
  // out. Otherwise whether every text field named in Fields is folded by
  // the key as the search compares it: inside UPPER under the locale's fold
  // for a search without regard to case, under no fold for an exact one.
  bool AnswersSearch(const std::string& Fields, bool CaseInsensitive) override;

  // Copies Name and NTXFileName from another NTX index.
  void Assign(TPersistent* Source) override;

  // How UPPER folds in this index's key and FOR expressions: the table's
  // UpperFold when it is not ufAuto; otherwise ufAscii when the stored keys
  // hold a small accented letter where the key's UPPER parts stand (a DOS
  // program that folds only a to z wrote them; the locale's fold leaves no
  // such letter), else the table's DosUpperFold: keys that show neither
  // (none, or all capitals) are taken to fold as the DOS suite's programs
  // do. Found out once per open, the first time a text is met whose two
  // folds differ, by a walk under the index's lock; a build keeps the fold
  // of the file it rebuilds and gives a new key the DOS suite's. While
  // another program holds the lock past the table's WaitBusyRes, raises
  // EDbfFileError (dffHeld, "Can not lock index file"), as does the action
  // that asked (a seek, a change, a build): the fold is found out at the
  // next asking.
  TDbfUpperFold UpperFold();

  // Checks the open index against its open table (NtxCheck.h): the tree,
  // and an entry for every record of the table whose FOR condition holds,
  // with the key the engine computes (a unique index: no entry but those).
  TNtxCheckResult Check();

 private:
  friend class TVxNtxRange;
  // The key expression's parser, compiled (once, as the table is open).
  TVxDbfExprParser* KeyParser() {
    return FKeyCompiled && FKeyParser ? FKeyParser.get() : Compiled(FKeyParser, FKeyCompiled, FKeyInForce);
  }
  // The short way to the key (NtxKeyPlan.h), or nullptr when the key
  // expression has none, or its keys are not of the size the key parser
  // writes number keys in.
  const TVxNtxKeyPlan* KeyPlan();
  // The same for the index's table T (Dbf()), when the caller has it.
  const TVxNtxKeyPlan* KeyPlan(TVxSmartDbf* T);
  // KeyPlan's making of the plan after the key expression changed, and of
  // its code pages (Pages: what they are made for) for T's.
  [[gnu::noinline]] void PlanKey();
  [[gnu::noinline]] void PlanCodePages(TVxSmartDbf& T, int Pages);
  // The key size and decimals the key parser writes number keys in (0: the
  // key's own width and decimals); the short way is planned again for them.
  void SetNumberKeySize(int Size, int Decimals);
  // The fold UPPER takes when it is known without looking at the file.
  TDbfUpperFold KnownFold() const;
  TDbfUpperFold KnownFold(const TVxSmartDbf* T) const;
  // The table's DosUpperFold, ufLocale or ufAscii.
  TDbfUpperFold DosFold() const;
  // The key of Record, the table's active record, as stored: KeySize bytes.
  void StoredKeyOf(const char* Record, int KeySize, std::string& Key);
  // StoredKeyOf without the plan: the evaluator's key, cut or padded with
  // blanks to the key size. Apart, so that the plan's way stays short (a
  // move after a seek makes its record's key).
  [[gnu::noinline]] void EvaluatedStoredKey(int KeySize, std::string& Key);
  // Key in the file's form (KeyToStored): Key itself when the table
  // translates nothing, else Room, which receives it.
  const std::string& StoredForm(const std::string& Key, std::string& Room) const;
  // The stored form cut or padded to the key size (the tree's FitKey): a
  // view of Key itself when it is so already, else of Room.
  std::string_view TreeKey(const std::string& Key, std::string& Room) const;
  TVxDbfExprParser* ForParser();
  TVxDbfExprParser* Compiled(std::unique_ptr<TVxDbfExprParser>& Parser, bool& IsCompiled, const std::string& Text);
  std::string WantedBagName();
  void AttachTree();
  bool TableLocksNothing() const;
  // LockIndex (TVxNtxTree::LockFresh).
  bool LockTree(bool ForChange);
  bool ForValue();
  // Whether something hides records of T from a reader (a filter, deleted
  // records, the active index's range): a seek asks AcceptRecordNo then.
  static bool HidesRecords(TVxSmartDbf& T);
  TStepResult Step(TNtxStep Result);
  // Walk (a step or block read) from the cursor, and again from where it
  // stands when its entry is not in the index (FollowRecord): Walk's
  // argument is the tree's FromPlace.
  template <typename F>
  auto FromCursor(F Walk) -> decltype(Walk(false));
  // After a step or read that missed the cursor's entry (another program
  // changed the record's key, or the record left the index): the cursor
  // takes the key of its record as the table's file holds it now, and the
  // walk goes on from that entry, or from where that key stands when the
  // record has none (as the DOS programs' SKIP seeks the record's key).
  // False when the walk did not miss its entry or the record cannot be
  // read.
  bool FollowRecord();
  void TableGoTo(int RecNo);
  // Reads the records of entries into the table's block.
  struct TBlockReader;
  class TBuildScratch;
  struct TLetGo;
  struct TBuildExpressions;
  // The header values of a new file.
  struct TNewFile {
    int KeySize = 0;
    int Decimals = 0;
    std::string KeyText;
    std::string ForText;
  };
  // The key of a record of blanks: what sizes a new file's keys.
  std::string BlankRecordKey();
  // Refuses, at open, a key expression (from the file's header) whose key
  // is longer than an index key holds, or that cannot be evaluated.
  void CheckOpenedKey();
  TNewFile NewFileSpec();
  void FillHeader(unsigned char* Header, const char* Operation, const TNewFile& Spec, uint16_t Counter) const;
  void SyncTreeSettings();
  void ReadHeaderExpressions();
  // The key and FOR texts the parsers are compiled from from now on (again,
  // also when they stay: the table's fields may be others).
  void UseExpressions(std::string Key, std::string For);
  // Whether the key or FOR condition set is not the one in force (an open
  // index's set since its file was opened or built).
  bool ExpressionsChanged() const { return FKeyExpresion != FKeyInForce || FForExpresion != FForInForce; }
  void StartBuild(const char* Operation);
  void TakeFile(const char* Operation, const std::string& CreateError, TLetGo& LetGo, int& OldCounter);
  std::function<int(const char*, const char*)> RunsCompare(int KeySize);
  // The stored keys of every record whose FOR condition holds, UPPER
  // folding as Fold says.
  void CollectRuns(const char* Operation, TVxNtxRuns& Runs, int Decimals, TDbfUpperFold Fold);
  // The whole file from Header and the runs, bottom-up.
  void WriteRuns(TVxNtxRuns& Runs, const unsigned char* Header, uint16_t Counter);
  // Hands every record's number and stored key (KeySize bytes) on, in
  // record order, each record the table's active one meanwhile.
  template <typename Hand>
  void ReadTable(const char* Operation, int KeySize, int Decimals, Hand&& HandOn);

  TVxNtxBag* FBag = nullptr;
  TVxNtxOrder* FOrder = nullptr;
  TVxNtxTree FTree;
  bool FRebuilding = false;
  std::string FNTXFileName;
  std::string FKeyExpresion;
  std::string FForExpresion;
  // The texts the parsers are compiled from: an open index's file's (its
  // header's) until a build takes the file, a closed one's the properties.
  std::string FKeyInForce;
  std::string FForInForce;
  std::unique_ptr<TVxDbfExprParser> FKeyParser;
  std::unique_ptr<TVxDbfExprParser> FForParser;
  bool FKeyCompiled = false;
  TVxNtxKeyPlan FPlan;
  bool FPlanStale = true;
  int FPlanPages = -1;  // the conversions the plan's code pages follow
  std::function<TDbfUpperFold()> FResolveFold;
  bool FForCompiled = false;
  bool FHasFor = false;
  // The fold the stored keys show (ufAuto: not looked at yet).
  TDbfUpperFold FFoundFold = ufAuto;
  bool StoredKeysFoldAsciiOnly();
  // The fold a build of Spec's key takes: the open file's when it is
  // rebuilt for the same key, else the locale's (a table setting wins).
  TDbfUpperFold BuildFold(const std::string& KeyText);
  std::unique_ptr<TVxNtxRange> FNTXRange;
  bool FDestroying = false;
  bool FSavedInUpdate = false;
  bool FPendingUnique = false;
  bool FPendingDesc = false;
  std::string FPendingOrder;
  // The key FindKeyConst seeks, kept so that its room is reused.
  std::string FSoughtKey;
  // The cursor, in stored form, and its key in the program's code page,
  // made from it when first asked for (FCursorTextMade) by GetKey or
  // SetToKey: a seek and move, or a step, that nobody asks the key of
  // does not convert it.
  TNtxEntry FCursor;
  std::string FCursorText;
  bool FCursorTextMade = true;
  const std::string& CursorText();
  // The cursor on Key and RecNo as given (SetToKey's first part); false
  // when the index is not open.
  bool PlaceCursor(const std::string& Key, int RecNo);
  // The cursor on RecNo's entry of the latest block delivered, when the
  // index has not changed since; false otherwise.
  bool PlaceAtDelivered(int RecNo);
  // The latest use of the index was a seek: the move of the table that
  // follows may take the entry it found (SetToFoundEntry; the tree's
  // SoughtKey, which stands while the cached pages do not change). Any
  // other use of the index forgets it.
  bool FFoundStands = false;
  void ForgetFound() { FFoundStands = false; }
  // Whether the stored key of Record, the active record, is Key (key size
  // bytes), and the FOR condition takes it.
  bool RecordHasKey(const char* Record, const char* Key);
  // RecordHasKey's room for the record's key.
  std::string FRecordKey;
  // The entries of the last block read, with the tree's count of changes by
  // other programs they were read under (TVxNtxTree::Changes): the table puts the cursor back on one of them by record
  // number, and the stored key finds it even where the key the engine
  // computes differs from the one its writer stored. The keys stand one
  // after another, key size bytes each.
  std::string FDeliveredKeys;
  std::vector<uint32_t> FDeliveredRecNos;
  uint32_t FDeliveredChanges = 0;
  int FReadDepth = 0;
  void StartDelivery();
  void Deliver(const char* Key, uint32_t RecNo);
  void ForgetDelivered();
  bool TakeFoundInRange();
};

}  // namespace vx
