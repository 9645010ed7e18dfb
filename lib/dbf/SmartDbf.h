// TVxSmartDbf, the engine's dataset: a TDataSet that works directly on a
// .dbf file (DbfTableFile.h) through a proxy stream (ProxyStream.h), without
// any database engine underneath. It reads records in blocks of BufferSize
// bytes into a record cache, in physical order or through the active index,
// shows or hides deleted and filtered-out records, searches by scan or
// through an index, follows a master dataset, shares the table with the DOS
// programs through the one-byte locks of DbfLocks.h, and deciphers records
// when the table's cipher is on.
//
// Record buffer layout (the framework's record buffer):
//   0                  record length   the record image as in the file
//   record length      4               record number (u32); 0 for a new record
//   record length + 4  1               update status: 0 read, 2 new
//   record length + 5  1               bookmark flag (TBookmarkFlag)
//   record length + 6  calc size       calculated field values, each in its
//                                      presence slot (data/PresenceSlot.h)
//                                      at the field's offset
// A bookmark is the 4-byte record number, whatever the order of reading.
//
// Indexes, memo files and record updates are the descendants' and the next
// layers' work: the hooks they fill are the virtual operations marked so
// below. Errors are plain Exceptions with English texts that start with the
// class and the operation ("TVxSmartDbf.InternalOpen: ..."); an open that
// fails on one of the table's files (missing, held by another program,
// unreadable, damaged) raises EDbfFileError, which names the file and the
// fault under the same text (DbfFileError.h). The one a user has to act
// on, a post refused because another program changed the record meanwhile,
// carries the message table's Hungarian text (VxErr_RecordChanged).
//
// Share modes bind only our own processes on Linux; an exclusive or
// deny-write open holds lock bytes against DOS programs (DbfLocks.h).
// Main thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/DataLink.h"
#include "data/DataSet.h"
#include "dbf/DbfCrypt.h"
#include "dbf/DbfExprParser.h"
#include "dbf/DbfFieldDefs.h"
#include "dbf/DbfIndex.h"
#include "dbf/DbfTableFile.h"
#include "dbf/ProxyStream.h"
#include "rtl/FunctionRef.h"

namespace vx {

class TCalcFields;
class TDataSource;
class TVxDbfIndexDefs;
class TVxSmartDbf;

using TOnDBEval = Event<void(TObject* Sender, unsigned nRecNo)>;

// The master link of a detail table.
class tVxDbfDatalink : public TDataLink {
 public:
  explicit tVxDbfDatalink(TVxSmartDbf* ADataSet) : FDataSet(ADataSet) {}
  TVxSmartDbf* DetailDataSet() const { return FDataSet; }

 protected:
  void DataEvent(TDataEvent Event, intptr_t Info) override;
  void DataSetScrolled(int Distance) override;

 private:
  TVxSmartDbf* FDataSet;
};

class TVxSmartDbf : public TDataSet {
  VX_CLASS(TVxSmartDbf, TDataSet)

 public:
  explicit TVxSmartDbf(TComponent* AOwner);
  // Closes the dataset first (writing the end mark of a table open for
  // writing). Never throws.
  ~TVxSmartDbf() override;

  // --- Settings (a change of file, storage or buffer size counts at the next open) ---
  const std::string& DBFFileName() const { return FDBFFileName; }
  void SetDBFFileName(const std::string& Value) { FDBFFileName = Value; }
  TAccessMode* AccessMode() const { return FAccessMode.get(); }
  void SetAccessMode(TAccessMode* Value) { FAccessMode->Assign(Value); }
  TProxyStreamType StorageType() const { return FStorageType; }
  void SetStorageType(TProxyStreamType Value) { FStorageType = Value; }
  // The streams used with pstOuterStream; not owned.
  TStream* OuterStream() const { return FOuterStream; }
  void SetOuterStream(TStream* Value) { FOuterStream = Value; }
  TStream* MemoOuterStream() const { return FMemoOuterStream; }
  void SetMemoOuterStream(TStream* Value) { FMemoOuterStream = Value; }
  // The bytes of records read at a time (4,096 unless set); an open makes
  // it at least one record long.
  int BufferSize() const { return FBufferSize; }
  void SetBufferSize(int Value) { FBufferSize = Value; }
  // Attempts of a lock, one millisecond apart (below 1: one attempt).
  int WaitBusyRes() const { return FWaitBusyRes; }
  // True when the table is opened ShareExclusive or ShareDenyWrite: it then
  // takes no lock bytes on its files for its reads and writes (nobody else
  // may write them), and holds the header and index locks instead.
  bool SharingLocksNothing() const;
  void SetWaitBusyRes(int Value) { FWaitBusyRes = Value; }
  // Text fields are in the DOS code page on disk and converted on every read and write.
  bool OEM() const { return FOEM; }
  void SetOEM(bool Value) {
    FOEM = Value;
    SetTranslatesTexts(Value);
  }
  // Records marked deleted are not shown.
  bool SetDeleted() const { return FSetDeleted; }
  // While open: back to browse state, store, refresh (also for the same value).
  void SetSetDeleted(bool Value);
  // How UPPER folds in the keys of the table's indexes: ufAuto (the
  // default) as each index was built (an index of the DOS programs folds
  // only a to z), or ufLocale / ufAscii for every index.
  TDbfUpperFold UpperFold() const { return FUpperFold; }
  void SetUpperFold(TDbfUpperFold Value) { FUpperFold = Value; }
  // How the DOS suite's programs fold UPPER in the keys they write:
  // ufLocale (the default) or ufAscii (only a to z). With UpperFold ufAuto it
  // is the fold of an index whose stored keys do not show theirs (empty,
  // zapped, or all capitals) and of an index built anew; ufAuto counts as
  // ufLocale.
  TDbfUpperFold DosUpperFold() const { return FDosUpperFold; }
  void SetDosUpperFold(TDbfUpperFold Value) { FDosUpperFold = Value; }
  bool FastPostRecord() const { return FFastPostRecord; }
  void SetFastPostRecord(bool Value) { FFastPostRecord = Value; }
  TLocateOptions LookupOptions() const { return FLookupOptions; }
  void SetLookupOptions(TLocateOptions Value) { FLookupOptions = Value; }
  TVxDbfFieldDefs* DBFFieldDefs() const { return FDBFFieldDefs.get(); }
  void SetDBFFieldDefs(TVxDbfFieldDefs* Value) { FDBFFieldDefs->Assign(*Value); }
  TVxDbfCrypt* Crypt() const { return FCrypt.get(); }
  void SetCrypt(TVxDbfCrypt* Value) { FCrypt->Assign(Value); }
  TCalcFields* CalcFields() const { return FCalcFields.get(); }
  // Copies the items.
  void SetCalcFields(TCalcFields* Value);
  // The table's indexes and index files; set by the indexed descendant.
  TIndexes* Indexes() const { return FIndexes; }
  TVxDbfIndexDefs* DBFIndexDefs() const { return FDBFIndexDefs; }
  // The table file's stream; the memo and index files find their names
  // through the folder it keeps open (TProxyStream::ShareFolder).
  TProxyStream* TableStream() const { return FTableStream.get(); }

  TOnDBEval OnDBEval;
  TLockEvent OnOuterStreamLock;
  TUnlockEvent OnOuterStreamUnlock;

  // --- Master and detail -------------------------------------------------------------
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* Value);
  const std::string& MasterFields() const { return FMasterFields; }
  void SetMasterFields(const std::string& Value);
  // Restricts the table to the master's current values (through SetRange).
  void ApplyMasterRange();
  // The master fields' current values as a variant array; Null without fields.
  Variant GetMasterValues() const;

  // --- Table ---------------------------------------------------------------------------
  // Writes a new, empty table (and its memo and index files) from
  // DBFFieldDefs; an existing file is overwritten.
  void CreateTable();
  // The one-byte locks of the lock protocol. A record already locked by this
  // dataset is granted at once; a table opened ShareExclusive or
  // ShareDenyWrite locks nothing and is always granted.
  bool LockRecord(int RecNo);
  bool UnlockRecord(int RecNo);
  bool LockHeader();
  bool UnlockHeader();
  // The record buffer the field codecs work on now; false when there is none.
  bool GetActiveRecBuf(TRecordBuffer& Buffer) {
    if (BrowsingActiveBuffer()) {
      Buffer = IsEmpty() ? nullptr : ActiveBuffer();
      return Buffer != nullptr;
    }
    return GetOtherRecBuf(Buffer);
  }
  // Tests record RecNo as a reader would see it (filter, deleted, range);
  // false for a record that is not in the file.
  bool AcceptRecordNo(int RecNo);
  // A scrolling move to record RecNo, which the move reads as the file
  // holds it now (code of the program may have run since it was found: a
  // handler, an override of DoBeforeScroll). When the reader may not see
  // it any more (another program deleted it meanwhile, or moved it out of
  // the filter or the range), Reseek, when given, names the record to move
  // to instead (0: none) and is asked again as long as the record it names
  // is gone too; otherwise the table stays where it stood, as if the
  // record had been gone before the call. True when the table moved.
  bool MoveToRecord(int RecNo, TFunctionRef<int()> Reseek = nullptr);
  // MoveToRecord to the record a seek of the active index has just found:
  // the index's cursor stays on the entry found (TIndex::SetToFoundEntry).
  bool MoveToFoundRecord(int RecNo, TFunctionRef<int()> Reseek = nullptr);
  // SetRecNo: when the reader may see record RecNo (AcceptRecordNo), a
  // move to it; true when the table moved.
  bool MoveToShownRecord(int RecNo);
  // The record number of a search (0 when none): through the index that
  // covers all of KeyFields (the active one while the active order leaves
  // records out), else by scan from StartRecNo of the records the active
  // order shows. Searched, when given, receives the index that answered
  // (nullptr for a scan).
  int LocateRecord(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options,
                   int StartRecNo, bool ForceScan, TIndex** Searched = nullptr);
  // Whether the active order shows record RecNo, the active record: an
  // active index that is unique or has a FOR condition shows only the
  // records it holds.
  bool OrderShows(int RecNo);
  // Whether the active order leaves records out: its index is unique or
  // has a FOR condition.
  bool OrderLeavesRecordsOut() const;
  // 0 when the fields of the active record equal the key values. Keys has
  // a slot for each field, kept through a search: a field's key value as
  // the field holds it, made when a record is first compared on that field
  // (a value the field cannot hold raises then).
  int RecordMatchesKey(const std::vector<TField*>& Fields, const Variant& KeyValues, TLocateOptions Options,
                       std::vector<std::optional<Variant>>& Keys);
  // OEM conversion of exactly Length bytes; Length (0 for a null source).
  int TranslateBuffer(const char* Src, char* Dest, int Length, bool ToOem);

  // --- Ranges (the indexed descendant restricts its active index) ------------------
  virtual void SetRecordDeleted(bool Deleted);
  virtual void SetRangeConst(const std::string& Fields, const std::vector<Variant>& Values);
  virtual void SetRange(const std::string& Fields, const Variant& Values);
  virtual void CancelRange();

  // --- Framework overrides ---------------------------------------------------------------
  void SetActive(bool Value) override;
  void Loaded() override;
  // Plain data fields (C, N, D, L, M) are read in their native form through
  // their own reader (DirectRead, installed when the table opens), past this
  // override: a descendant that answers for them otherwise installs none.
  bool GetFieldData(TField* Field, void* Buffer) override;
  // The record's N slot read as a real (DbfGetFieldReal), and an integer's
  // digits past 64 bits (DbfGetFieldDigits). A large integer calculated or
  // lookup field keeps such a number as its real.
  bool GetFieldReal(TField* Field, double& Value) override;
  bool GetFieldDigits(TField* Field, std::string& Digits) override;
  void SetFieldData(TField* Field, const void* Buffer) override;
  // An integer N field's number past 64 bits into its slot
  // (DbfSetFieldReal, DbfSetFieldDigits), or a large integer calculated
  // field's real, as SetFieldData writes a value; the field's OnValidate
  // runs on the value written, and the slot is put back when it raises.
  bool SetFieldReal(TField* Field, double Value) override;
  bool SetFieldDigits(TField* Field, const std::string& Digits) override;
  int Translate(const char* Src, char* Dest, bool ToOem) override;
  Variant GetStateFieldValue(TDataSetState State, TField* Field) override;
  bool BookmarkValid(const TBookmark& Bookmark) override;
  int CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) override;
  bool Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options) override;
  // The result field(s) of the first match, without moving; Unassigned (not
  // Null) when nothing matches.
  Variant Lookup(const std::string& KeyFields, const Variant& KeyValues, const std::string& ResultFields) override;
  bool FindRecord(bool Restart, bool GoForward) override;
  // The content of a memo, LOB or nested-table field (SmartDbfMemo.cpp).
  std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
  void SetFiltered(bool Value) override;
  void SetRecNo(int Value) override;
  TDataSource* GetDataSource() const override;
  // Streams the Indexes collection as IndexData when there is one with items.
  void DefineProperties(TFiler* Filer) override;

 protected:
  friend class tVxDbfDatalink;
  friend class TIndex;
  // The NTX builds read the table through the scratch record.
  friend class TVxNtxIndex;
  // The memo stream stores through WriteLob; a nested table reads and
  // writes its content through its parent's LOB operations.
  friend class TVxDbtStream;
  friend class TVxNestedDBF;

  // The indexed descendant's collections.
  void SetIndexes(TIndexes* Value) { FIndexes = Value; }
  void SetDBFIndexDefs(TVxDbfIndexDefs* Value) { FDBFIndexDefs = Value; }

  // --- Memo and LOB hooks (the memo file layer fills them) ---------------------------
  // Makes the memo stream (the base: a plain proxy stream); called when the
  // dataset first needs it.
  virtual void CreateMemoStream();
  virtual void CreateMemoFile(uint8_t Version);
  // Opens the memo file of a table of that version; raises when it cannot.
  virtual void OpenMemoFile(uint8_t Version);
  virtual void CloseMemoFile();
  virtual void DestroyMemoStream();
  virtual void CreatePackMemoStream();
  virtual void CreatePackMemoFile(const std::string& FileName);
  virtual void ReplaceMemoFile(const std::string& OldName, const std::string& NewName);
  virtual void DestroyPackMemoStream();
  virtual TProxyStream* GetPackMemoStream();
  virtual void ReadLob(TVxSmartDbf* Target, TField* Field, TStream* Stream);
  virtual void WriteLob(TStream* Stream, TField* Field);
  virtual void RewriteLob(TStream* Stream, TField* Field);
  // The memo stream the LOB operations use (a nested table: its parent's).
  virtual TProxyStream* LobStream();
  // The memo file's name: the table's with the extension .dbt.
  std::string MemoFileName() const;

  // --- Index hooks (the indexed descendant fills them) ---------------------------------
  // Opens the table's indexes (and those of its index files not open yet);
  // raises when one cannot be opened. The base opens every index of Indexes.
  virtual void OpenIndexes();
  // Creates the index files of a new table (CreateTable, with the table open).
  virtual void CreateIndexFiles() {}
  // Applies the settings a form gave before Active (the index name, CreateNow).
  virtual void ApplyStreamedSettings() {}

  // --- Record updates (SmartDbfUpdate.cpp) ---------------------------------------------
  // A new record: spaces, record number 0, status new, flag inserted.
  void InternalInitRecord(TRecordBuffer Buffer) override;
  // Remembers each index's key of the record about to be edited.
  void InternalEdit() override;
  // Writes the edited record under its lock and moves its keys in every
  // index whose key changed; a new record is appended.
  void InternalPost() override;
  // Appends the record at the end under the header and record locks and
  // adds its keys to every index.
  void InternalAddRecord(TRecordBuffer Buffer, bool Append) override;
  void InternalDelete() override;
  // The cache slot holding RecNo, or -1.
  int CacheSlotOf(int RecNo) const;
  // Puts the cursor on RecNo or, when the reader may not see it, on the next
  // (else the prior) record it may see; an empty view when there is none.
  void SyncToAcceptedRecord(int RecNo);

  // --- Framework overrides ------------------------------------------------------------
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& Buffer) override;
  int GetRecordSize() override { return FRecordSize; }
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() override;
  void InternalInitFieldDefs() override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalSetToRecord(TRecordBuffer Buffer) override;
  void InternalGotoBookmark(const void* Bookmark) override;
  void InternalRefresh() override;
  void InternalHandleException() override;
  void GetBookmarkData(TRecordBuffer Buffer, void* Data) override;
  void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override;
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override;
  int GetRecNo() override;
  int GetRecordCount() override;
  bool GetCanModify() override;
  void ClearCalcFields(TRecordBuffer Buffer) override;
  void CreateFields() override;
  void DoAfterOpen() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // --- Descriptors and records ----------------------------------------------------------
  // Reads the descriptor list of the open table into FieldDefs and DBFFieldDefs.
  void ReadFieldDescriptors();
  // Bytes one descriptor takes in the record.
  static int GetFieldStorageSize(const TVxDbfFieldDef& Item);
  // Blanks a record buffer: spaces over the record, record number 0,
  // status and flag 0, every calculated field Null.
  void BlankRecordBuffer(TRecordBuffer Buffer) const;
  // Reads Count records from RecNo on into Buffer (deciphered); the records
  // read whole.
  int ReadRecords(int RecNo, char* Buffer, int Count);
  // The records the file holds now, from its size; false when the size
  // cannot be read.
  bool CountRecords(int& Count);
  // The records a table file of Size bytes holds; false for a size of -1
  // (not read).
  bool RecordsInSize(int64_t Size, int& Count) const;
  // Reads record RecNo as the file holds it now into the lookup buffer
  // (deciphered, its number in the trailer); false when it cannot be read whole.
  bool ReadLookupRecord(int RecNo);
  int RecordSize() const { return FRecordSize; }
  const TDbfHeader& Header() const { return FHeader; }
  TProxyStream* MemoStream() const { return FMemoStream.get(); }
  void SetMemoStream(std::unique_ptr<TProxyStream> Value) { FMemoStream = std::move(Value); }
  TRecordBuffer TemplateBuffer() const { return FTemplateBuffer; }
  TRecordBuffer CipherBuffer() const { return FCipherBuffer; }
  const std::vector<int>& LockedRecords() const { return FLockedRecords; }
  bool Creating() const { return FCreating; }
  bool Rewriting() const { return FRewrite; }
  void SetRewriting(bool Value) { FRewrite = Value; }
  // Inline: asked by every move, step and test of a record.
  TIndex* ActiveIndex() const { return FIndexes ? FIndexes->ActiveIndex() : nullptr; }

  // --- Record cache and visibility ------------------------------------------------------
  // True when the cache holds a record then.
  bool GoToRecord(int RecNo);
  void FindInCache(int RecNo);
  void CacheNext();
  void CachePrior();
  TGetResult ReadCachedRecord(TRecordBuffer Buffer, TGetMode GetMode);
  bool AcceptRecord();
  bool FilterAccepts();
  // Whether the reader's test of a record can hide it: a filter, deleted
  // records hidden, or the active index's range. Inline, as
  // HandlersSeeRecords: asked by every move.
  bool TestHidesRecords() {
    TIndex* index = ActiveIndex();
    return Filtered() || FSetDeleted || (index != nullptr && index->GetRangeActive());
  }
  // Whether the reader may see the record the cache stands on, tested as
  // GetRecord tests it (in the filter state, on FFilterBuffer), with the
  // active index's range besides.
  bool CurrentShown();
  // AcceptRecord in the filter state: the test of the record in FFilterBuffer.
  bool AcceptFilterBuffer();
  // Whether code of the program runs when a record is tested or placed: an
  // OnFilterRecord handler, or a key or FOR handler of the active index.
  bool HandlersSeeRecords() {
    if (Filtered() && OnFilterRecord) return true;
    TIndex* index = ActiveIndex();
    return index != nullptr && (index->OnEvaluteKey || index->OnEvaluteFor);
  }
  // Neither TestHidesRecords nor HandlersSeeRecords, asked in one go: a move
  // takes its record as read.
  bool RecordsTakenAsRead() {
    if (Filtered() || FSetDeleted) return false;
    TIndex* index = ActiveIndex();
    return index == nullptr || !(index->OnEvaluteKey || index->OnEvaluteFor || index->GetRangeActive());
  }
  // Whether the file holds the record the cache stands on as it was read.
  bool CurrentAsInFile();
  // Whether the file holds record RecNo as Record (a plain record) holds it.
  // Apart, so that a move that asks no such question keeps its few
  // instructions.
  [[gnu::noinline]] bool RecordAsInFile(int RecNo, const char* Record);
  // The rest of MoveToRecord once it has read record RecNo into the cache
  // and found something to test: the record's test, reading it again or
  // passing to the record Reseek names as needed, and the Resync of the
  // record found. False when the table stays where it stood.
  bool SettleOnShownRecord(int RecNo, TFunctionRef<int()> Reseek);
  // The key Index makes of record RecNo as the file holds it once the code
  // of the program that making it runs (a key handler) is done, into Key;
  // false when the record cannot be read. Settled, when given, tells
  // whether the file held what the key was made of as the rounds of
  // reading again ended (a handler that writes the record at every call is
  // not waited out).
  bool KeyAsInFile(TIndex& Index, int RecNo, std::string& Key, bool* Settled = nullptr);
  void CompileFilter();

 private:
  // The master range on afresh (the old one cancelled, the master's fields
  // looked up again), restricting the table while the master is open.
  void StartMasterRange();
  // The range set again to the master's current values.
  void FollowMasterRange();
  bool ReadNextBlock();
  bool ReadPriorBlock();
  // Fills the cache with the last records of the order (InternalLast leaves
  // it to the first step back from the end).
  void FillLast();
  // One block through the active index, after or before the cached records.
  int ReadIndexBlock(bool Forward);
  void EmptyCache();
  void FillFromSlot(TRecordBuffer Buffer);
  char* SlotRecord(int Slot) const { return FReadBuffer + static_cast<size_t>(Slot) * FRecordSize; }
  int FirstSlot() const { return FCacheForward ? 0 : FCacheCapacity - FCacheCount; }
  int LastSlot() const { return FCacheForward ? FCacheCount - 1 : FCacheCapacity - 1; }
  bool IsDeleted(const char* Record) const { return Record[0] == static_cast<char>(DbfDeletedMark); }
  // AcceptRecordNo, with the record read for the test copied to Image when
  // it is accepted (Image may be nullptr).
  bool AcceptRecordImage(int RecNo, char* Image);
  // Runs a fill of the cache through the active index under its lock; a
  // fill that meets the index file emptied beneath the lock by a program
  // rebuilding it runs again once the lock is had anew (TIndex::
  // EmptiedBeneath), so Body starts from what it was given each time.
  template <typename Fill>
  void WithIndexLock(TIndex* Index, Fill Body);
  bool ReadThroughIndex() const;
  TRecordBuffer AllocBuffer(int Size);
  void FreeBuffer(TRecordBuffer& Buffer);
  void ReleaseOpenBuffers();
  void BindEngineData();
  bool LockByte(int64_t Offset);
  bool UnlockByte(int64_t Offset);
  // Browsing with no record under test, the case of every field read of a
  // scan: the fields read the active buffer.
  bool BrowsingActiveBuffer() const {
    return !FScratchActive && !FCacheSlotActive && !FTemplateActive && State() == dsBrowse;
  }
  // GetActiveRecBuf in the other cases.
  bool GetOtherRecBuf(TRecordBuffer& Buffer);
  // GetFieldData of a data field when not BrowsingActiveBuffer, of a
  // calculated and of a lookup field; kept out of the read of a browsed
  // data field, which stays a few instructions.
  [[gnu::noinline]] bool OtherFieldData(const TVxDbfFieldDef& Def, void* Buffer);
  // GetFieldData of a data field of type Type, installed on the field as its
  // reader (TField::SetEngineData).
  template <char Type>
  static bool DirectRead(const TField* Field, void* Buffer);
  [[gnu::noinline]] bool CalcFieldData(TField* Field, void* Buffer);
  // A calculated field's presence slot (data/PresenceSlot.h) in the
  // state's record; nullptr when there is none.
  char* CalcSlot(const TField* Field);
  // Raises when the field is read-only, outside the set-key and filter states.
  void CheckFieldModifiable(const TField* Field) const;
  // SetFieldReal and SetFieldDigits of an integer N data field:
  // Write(Def, Record) puts the number into the record; false for any
  // other field.
  template <typename W>
  bool WriteNumberPastInt64(TField* Field, W Write);
  [[gnu::noinline]] bool LookupFieldData(TField* Field, void* Buffer);
  // The value a lookup field finds for the state's record (Null: none).
  Variant LookupResult(TField* Field);
  void SetupTableStream();
  void WriteEndMark();
  // Raises, before a change writes anything and once it has every lock it
  // takes, when the table's file is no longer the one on the disk under
  // its name, nor one of the index files Changed (the indexes the change
  // locked), nor, for a table that locks nothing, any of its index files
  // (DbfFileFollower.h).
  void CheckFilesBeforeWrite(const std::vector<TIndex*>& Changed);
  // Writes a record image (enciphered when the cipher is on) in its place,
  // once CheckFilesBeforeWrite passed; a cached copy of the record takes the
  // image too.
  void WriteRecordImage(int RecNo, const char* Image);
  template <typename TChange>
  void SettleAfterChange(const TChange& Change, int RecNo, const char* Image);
  // Image (a plain record) is what the next GoToRecord(RecNo) takes
  // instead of reading the record.
  void KeepRecord(int RecNo, const char* Image) {
    std::memcpy(FKeptRecord, Image, static_cast<size_t>(FRecordSize));
    FKeptRecNo = RecNo;
  }
  bool CalcFieldsStored() const;

  std::unique_ptr<TCalcFields> FCalcFields;
  bool FCreating = false;
  bool FRewrite = false;
  std::unique_ptr<tVxDbfDatalink> FMasterLink;
  std::unique_ptr<TVxDbfFieldDefs> FDBFFieldDefs;
  TVxDbfIndexDefs* FDBFIndexDefs = nullptr;
  TRecordBuffer FScratchRecord = nullptr;
  bool FScratchActive = false;
  char* FSecondBuffer = nullptr;
  int FSecondBufferSize = 0;
  std::string FMasterFields;
  bool FMasterRange = false;
  std::vector<TField*> FMasterFieldList;
  TLocateOptions FLookupOptions;
  TProxyStreamType FStorageType = pstFile;
  TStream* FOuterStream = nullptr;
  TStream* FMemoOuterStream = nullptr;
  bool FStreamedActive = false;
  TRecordBuffer FTemplateBuffer = nullptr;
  TRecordBuffer FFilterBuffer = nullptr;
  TRecordBuffer FSetKeyBuffer = nullptr;
  TRecordBuffer FCipherBuffer = nullptr;
  // Lookup's record, with room for the calculated fields.
  TRecordBuffer FLookupBuffer = nullptr;
  std::unique_ptr<TVxDbfExprParser> FFilterParser;
  std::string FDBFFileName;
  std::unique_ptr<TProxyStream> FTableStream;
  std::unique_ptr<TProxyStream> FMemoStream;
  std::unique_ptr<TProxyStream> FPackMemoStream;
  TDbfHeader FHeader;
  int FRecordSize = 0;
  std::unique_ptr<TAccessMode> FAccessMode;
  std::unique_ptr<TVxDbfCrypt> FCrypt;
  bool FOEM = false;
  bool FSetDeleted = false;
  TIndexes* FIndexes = nullptr;
  bool FTemplateActive = false;
  bool FCacheSlotActive = false;
  int FWaitBusyRes = 3000;
  int FBufferSize = 4096;
  // The record cache.
  int FCacheCapacity = 0;
  char* FReadBuffer = nullptr;
  uint32_t* FRecNos = nullptr;
  int FCacheCount = 0;
  bool FCacheForward = true;
  int FCacheCurrent = -1;
  bool FCacheBOF = true;
  bool FCacheEOF = true;
  // InternalLast put the cursor at the end without reading the records
  // there (FillLast).
  bool FLastPending = false;
  int FKnownRecordCount = 0;
  // A record just written, which the settling of the cursor after the
  // change takes instead of reading it again (FKeptRecNo 0: none). Kept
  // only while no code of the program can run before that.
  char* FKeptRecord = nullptr;
  int FKeptRecNo = 0;
  // MoveToRecord has tested the record the cache stands on (CurrentShown):
  // the read of the current record that follows at once (its Resync)
  // takes it as tested. Set only while that read tests records (a filter,
  // or deleted records hidden), which clears it.
  bool FCurrentTested = false;
  // Held for the length of a move that follows a seek of the active index
  // at once: the move's GoToRecord asks the index to stay on the entry the
  // seek found rather than putting its cursor on the record's key.
  bool FMoveFollowsSeek = false;
  std::vector<int> FLockedRecords;
  bool FFastPostRecord = false;
  TDbfUpperFold FUpperFold = ufAuto;
  TDbfUpperFold FDosUpperFold = ufLocale;
  // The record image an edit started from (InternalEdit); Post compares the
  // file's record with it.
  std::string FEditImage;
};

}  // namespace vx
