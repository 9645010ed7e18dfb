// TDataSet, the base of every dataset: the record-buffer protocol through
// which a descendant (the DBF engine, the memory and snapshot datasets)
// delivers records, and everything the framework builds on it: opening and
// closing, states, navigation over a ring of record buffers sized by the
// attached data links, editing, bookmarks, fields, calculated and lookup
// fields, filters and searching, and the data events that keep data sources
// and data links (grids, data-aware controls, detail datasets) in step.
//
// The buffer ring. The dataset holds BufferCount record buffers plus one
// spare; Buffers(0 .. RecordBufferCount()-1) hold consecutive records of the
// cursor's order, ActiveRecord() indexes the current one. The descendant's
// cursor is a separate position; CurrentRecord() says which buffer it stands
// on (-1: unknown). Before the descendant is asked for the next or prior
// record, the cursor is set to the buffer at the window's end through
// InternalSetToRecord (a current or inserted buffer), InternalFirst (a buffer
// flagged BOF) or InternalLast (flagged EOF).
//
// Main thread only, like everything of the class library's data access.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/DbTypes.h"
#include "data/Field.h"
#include "rtl/Stream.h"

namespace vx {

class TFieldDefs;
class TDataSetField;

class TDataSet : public TComponent {
  VX_CLASS(TDataSet, TComponent)
 public:
  explicit TDataSet(TComponent* AOwner);
  // A descendant closes the dataset in its own destructor (Close), while its
  // members still exist; this destructor then frees the fields it owns and
  // detaches the data sources. Never throws.
  ~TDataSet() override;

  // --- Opening, closing, state ------------------------------------------------
  bool Active() const { return FState != dsInactive && FState != dsOpening; }
  // While the component is read from a form only remembers the value (Loaded
  // applies it). Opening: BeforeOpen, InternalOpen, the first records,
  // browse state, AfterOpen, AfterScroll. Closing: BeforeClose, inactive
  // state, buffers and fields released, InternalClose, AfterClose.
  virtual void SetActive(bool Value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return FState; }
  // Raises SDataSetClosed / SDataSetOpen.
  void CheckActive() const;
  void CheckInactive() const;
  bool CanModify() { return GetCanModify(); }
  bool Modified() const { return FModified; }

  // --- Navigation ---------------------------------------------------------------
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves up to Distance records (negative: backwards) and answers how many
  // it moved; stops at BOF or EOF, which it then sets.
  int MoveBy(int Distance);
  bool Bof() const { return FBOF; }
  bool Eof() const { return FEOF; }
  bool IsEmpty() const { return FActiveRecord >= FRecordCount; }
  int RecNo() { return GetRecNo(); }
  virtual void SetRecNo(int) {}
  int RecordCount() { return GetRecordCount(); }
  // Rereads the records around the cursor position.
  void Resync(TResyncMode Mode);
  // Leaves edit or insert state (posts when modified, cancels otherwise),
  // rereads the records.
  void Refresh();
  void CheckBrowseMode();
  // Puts the descendant's cursor on the active record.
  void UpdateCursorPos();
  // Marks the descendant's cursor position as unknown.
  void CursorPosChanged() { FCurrentRecord = -1; }
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount != 0; }

  // --- Editing ----------------------------------------------------------------------
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // Insert or Append, set the fields in order from Values (Empty leaves a
  // field as it is), Post.
  void InsertRecord(const std::vector<Variant>& Values);
  void AppendRecord(const std::vector<Variant>& Values);
  void SetFields(const std::vector<Variant>& Values);
  // Tells the data links to write their controls' values into the record.
  void UpdateRecord();

  // --- Bookmarks -------------------------------------------------------------------
  // The bookmark of the active record; empty when there is none.
  TBookmark GetBookmark();
  // Moves to the record of a bookmark (an empty one does nothing) and centres
  // the buffer window on it.
  void GotoBookmark(const TBookmark& Bookmark);
  void FreeBookmark(TBookmark& Bookmark) { Bookmark.clear(); }
  TBookmarkStr Bookmark() { return GetBookmark(); }
  void SetBookmark(const TBookmarkStr& Value) { GotoBookmark(Value); }
  bool BookmarkAvailable();
  virtual bool BookmarkValid(const TBookmark& Bookmark);
  // Below, at or above zero as Bookmark1 sorts before, with or after Bookmark2.
  virtual int CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2);
  // Whether RecNo and RecordCount count the records in order (a scroll bar
  // can show the position).
  virtual bool IsSequenced() { return true; }
  int BookmarkSize() const { return FBookmarkSize; }

  // --- Fields ------------------------------------------------------------------------
  TFields* Fields() const { return FFields.get(); }
  int FieldCount() const { return FFields->Count(); }
  TFieldDefs* FieldDefs() const { return FFieldDefs.get(); }
  // Copies the definitions (a published FieldDefs property writes through it).
  void SetFieldDefs(TFieldDefs* Value);
  TField* FindField(const std::string& FieldName) const { return FFields->FindField(FieldName); }
  TField* FieldByName(const std::string& FieldName) const { return FFields->FieldByName(FieldName); }
  TField* FieldByNumber(int FieldNo) const { return FFields->FieldByNumber(FieldNo); }
  // The fields named in a list separated by ";" (blanks around names are
  // ignored); raises "Field '%s' not found" for a name that is not a field.
  void GetFieldList(std::vector<TField*>& List, const std::string& FieldNames) const;
  void GetFieldNames(std::vector<std::string>& List) const;
  // One field's value, or for several names a variant array of their values.
  Variant FieldValues(const std::string& FieldNames) const;
  void SetFieldValues(const std::string& FieldNames, const Variant& Value);
  // The fields were created by the dataset at open (and go at close).
  bool DefaultFields() const { return FDefaultFields; }
  int CalcFieldsSize() const { return FCalcFieldsSize; }
  bool AutoCalcFields() const { return FAutoCalcFields; }
  void SetAutoCalcFields(bool Value) { FAutoCalcFields = Value; }
  // The field class for a data type; nullptr when the dataset has none.
  virtual TFieldClass GetFieldClass(TFieldType FieldType) const;

  // --- Filters and searching -----------------------------------------------------------
  const std::string& Filter() const { return FFilterText; }
  void SetFilter(const std::string& Value) { SetFilterText(Value); }
  bool Filtered() const { return FFiltered; }
  // Stores the switch; descendants that filter refresh their view.
  virtual void SetFiltered(bool Value) { FFiltered = Value; }
  TFilterOptions FilterOptions() const { return FFilterOptions; }
  virtual void SetFilterOptions(TFilterOptions Value) { FFilterOptions = Value; }
  bool FindFirst() { return FindRecord(true, true); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  bool FindLast() { return FindRecord(true, false); }
  bool Found() const { return FFound; }
  // The record search behind FindFirst and its kin; the base finds nothing.
  virtual bool FindRecord(bool Restart, bool GoForward);
  // The first record whose KeyFields (";"-separated) equal KeyValues (one
  // value, or a variant array with one value per field) becomes current;
  // false leaves the position. The base reads the records in order without
  // moving the buffers; loCaseInsensitive and loPartialKey apply to text.
  virtual bool Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options);
  // The value(s) of ResultFields of the first record that Locate would find
  // (without the options), without moving and without leaving edit or insert
  // state; Null when none matches.
  virtual Variant Lookup(const std::string& KeyFields, const Variant& KeyValues, const std::string& ResultFields);

  // --- Blobs -----------------------------------------------------------------------------
  // A stream over a blob field's value of the record the state selects. The
  // caller owns it; after writing it calls CommitBlobStream (blob fields do).
  virtual std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode);
  // Drops what the active buffer holds of a written blob field; called when
  // the record is posted or cancelled for each blob field marked Modified.
  virtual void CloseBlob(TField*) {}

  // --- Data sources, master and nested datasets -------------------------------------------
  // The dataset's master source (for detail datasets); nullptr in the base.
  virtual TDataSource* GetDataSource() const { return nullptr; }
  // Whether this dataset depends on DataSource through its master sources.
  bool IsLinkedTo(TDataSource* DataSource) const;
  TDataSetField* DataSetField() const { return FDataSetField; }
  virtual void SetDataSetField(TDataSetField* Value);
  // Makes the nested dataset of a dataset field (owned by this dataset)
  // through NestedDataSetClass; nullptr without one.
  virtual TDataSet* CreateNestedDataSet(TDataSetField* Field);
  // The class of the nested datasets this dataset makes.
  Event<TDataSet*(TComponent* Owner)> NestedDataSetClass;
  // Structured fields are shown as nested datasets (stored only).
  bool ObjectView() const { return FObjectView; }
  void SetObjectView(bool Value) { FObjectView = Value; }
  const std::vector<TDataSet*>& NestedDataSets() const { return FNestedDataSets; }
  // Sends Event to the data sources (unless controls are disabled) and, for
  // field changes, marks the record modified and recomputes calculated fields.
  virtual void DataEvent(TDataEvent Event, intptr_t Info);
  // What a write of Field's data ends with: deFieldChange, except while
  // calculated fields, a filter's test or a new value are being set.
  void FieldDataChanged(TField* Field);

  // --- Field data protocol (called by the fields) -----------------------------------------
  // Copies a field's native value from the record buffer the state selects;
  // false when it is null (or there is no such buffer). Buffer nullptr only
  // asks for presence.
  virtual bool GetFieldData(TField* Field, void* Buffer);
  bool GetFieldData(TField* Field, void* Buffer, bool NativeFormat) {
    return NativeFormat || !Buffer ? GetFieldData(Field, Buffer) : GetConvertedFieldData(Field, Buffer);
  }
  // The number a numeric field's slot holds in the selected buffer, read as
  // a real: also where the field's native form cannot hold it (a large
  // integer field whose number passes 64 bits, which then has a value,
  // GetFieldData with a null Buffer, but no native one). False when the
  // slot holds no number; the base knows no slots. The DBF engine's
  // conditions read such a value as this real, as the DOS programs do.
  virtual bool GetFieldReal(TField* Field, double& Value);
  // The digits of such a number where it is a whole number past the 64
  // bits of an integer field's native value: a minus sign before a
  // negative one, no leading zeros. False for any other slot, and where
  // the dataset keeps such a number as its real only (a copy of a value,
  // a calculated field): the field then shows the real's own digits. The
  // base knows no slots. The large integer field reads such a number
  // through these two, and writes it through the two below.
  virtual bool GetFieldDigits(TField* Field, std::string& Digits);
  // Write such a number into the field's slot in the selected buffer, as
  // SetFieldData writes a value: SetFieldReal the real as the dataset
  // writes reals, SetFieldDigits the whole number's digits as they are.
  // False when the dataset keeps no such numbers (the base), and
  // SetFieldDigits where it keeps them as reals only (the field then
  // writes the real of the digits); raises when the slot cannot hold the
  // number.
  virtual bool SetFieldReal(TField* Field, double Value);
  virtual bool SetFieldDigits(TField* Field, const std::string& Digits);
  // Writes a field's native value (nullptr: null) into the selected buffer,
  // then raises the field-change data event.
  virtual void SetFieldData(TField* Field, const void* Buffer);
  void SetFieldData(TField* Field, const void* Buffer, bool NativeFormat);
  // GetFieldData into the form the field's value accessors use (DataConvert).
  bool GetConvertedFieldData(TField* Field, void* Buffer);
  // GetFieldData(Field, Buffer), through the engine's reader of the field
  // when it has one.
  bool ReadFieldData(TField* Field, void* Buffer);
  // Converts between a field's native buffer form and the form its value
  // accessors use (dates as TDateTime, BCD as Currency, wide strings as
  // std::u16string).
  virtual void DataConvert(TField* Field, const void* Source, void* Dest, bool ToNative);
  // Code page conversion of string fields' texts (zero-terminated; Dest may
  // be Src); the base copies. Answers the length of the result.
  virtual int Translate(const char* Src, char* Dest, bool ToOem);
  // False while Translate only copies the text (the descendant says so): the
  // string fields then take their texts as they are.
  bool TranslatesTexts() const { return FTranslatesTexts; }
  // A field's value in one of the value states (old, new, current value).
  virtual Variant GetStateFieldValue(TDataSetState State, TField* Field);

  // --- Events --------------------------------------------------------------------------
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert, BeforeEdit,
      AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, BeforeScroll,
      AfterScroll, BeforeRefresh, AfterRefresh, OnCalcFields, OnNewRecord;
  TDataSetErrorEvent OnDeleteError, OnEditError, OnPostError;
  TFilterRecordEvent OnFilterRecord;

 protected:
  friend class TDataLink;
  friend class TDataSource;
  friend class TField;
  friend class TFieldDefs;

  // --- The record-buffer protocol a descendant implements -------------------------------
  // A record buffer of the descendant's layout; the base gives GetRecordSize
  // zeroed bytes.
  virtual TRecordBuffer AllocRecordBuffer();
  void SetTranslatesTexts(bool Value) { FTranslatesTexts = Value; }
  virtual void FreeRecordBuffer(TRecordBuffer& Buffer);
  virtual int GetRecordSize() { return 0; }
  // Blanks a buffer for a new record.
  virtual void InternalInitRecord(TRecordBuffer) {}
  // Fetches the current, next or prior record of the cursor into Buffer.
  // DoCheck: a failure raises instead of answering grError.
  virtual TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) = 0;
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() = 0;
  virtual void InternalInitFieldDefs() {}
  // Cursor before the first record / after the last.
  virtual void InternalFirst() {}
  virtual void InternalLast() {}
  // Cursor to the record held in Buffer.
  virtual void InternalSetToRecord(TRecordBuffer) {}
  virtual void InternalGotoBookmark(const void*) {}
  virtual void InternalRefresh() {}
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  // Writes the active buffer; the base checks required fields.
  virtual void InternalPost();
  virtual void InternalAddRecord(TRecordBuffer, bool /*Append*/) {}
  virtual void InternalDelete() {}
  virtual void InternalCancel() {}
  // What to do with an exception that cannot be raised (the application's
  // handler); the base does nothing.
  virtual void InternalHandleException() {}
  virtual void GetBookmarkData(TRecordBuffer, void*) {}
  virtual void SetBookmarkData(TRecordBuffer, const void*) {}
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer) { return bfCurrent; }
  virtual void SetBookmarkFlag(TRecordBuffer, TBookmarkFlag) {}
  virtual int GetRecNo() { return -1; }
  virtual int GetRecordCount() { return -1; }
  virtual bool GetCanModify() { return true; }
  virtual void SetFilterText(const std::string& Value) { FFilterText = Value; }
  // Blanks the calculated-field area of a buffer.
  virtual void ClearCalcFields(TRecordBuffer) {}
  // Computes a buffer's calculated fields: clear, lookup fields, OnCalcFields,
  // all in the calculated-fields state.
  virtual void CalculateFields(TRecordBuffer Buffer);
  // One lookup field's value, written into the buffer being calculated.
  virtual void CalcLookupValue(TField* Field);
  // CalculateFields when the dataset has calculated or lookup fields; the
  // descendant's GetRecord calls it for every record it delivers.
  void GetCalcFields(TRecordBuffer Buffer);

  // --- Fields ---------------------------------------------------------------------------
  // Creates a field for every field definition (default fields).
  virtual void CreateFields();
  void DestroyFields();
  // Binding: field numbers from the definitions, calculated-field offsets,
  // lookup checks (opening the lookup dataset). Unbinding clears them.
  virtual void BindFields(bool Binding);
  // Reads the field definitions unless they are up to date.
  void InitFieldDefs();

  // --- Open and close steps -------------------------------------------------------------
  virtual void OpenCursor(bool InfoQuery);
  virtual void CloseCursor();

  // --- Event hooks ------------------------------------------------------------------------
  virtual void DoBeforeOpen() { Fire(BeforeOpen); }
  virtual void DoAfterOpen() { Fire(AfterOpen); }
  virtual void DoBeforeClose() { Fire(BeforeClose); }
  virtual void DoAfterClose() { Fire(AfterClose); }
  virtual void DoBeforeInsert() { Fire(BeforeInsert); }
  virtual void DoAfterInsert() { Fire(AfterInsert); }
  virtual void DoBeforeEdit() { Fire(BeforeEdit); }
  virtual void DoAfterEdit() { Fire(AfterEdit); }
  virtual void DoBeforePost() { Fire(BeforePost); }
  virtual void DoAfterPost() { Fire(AfterPost); }
  virtual void DoBeforeCancel() { Fire(BeforeCancel); }
  virtual void DoAfterCancel() { Fire(AfterCancel); }
  virtual void DoBeforeDelete() { Fire(BeforeDelete); }
  virtual void DoAfterDelete() { Fire(AfterDelete); }
  virtual void DoBeforeScroll() { Fire(BeforeScroll); }
  virtual void DoAfterScroll() { Fire(AfterScroll); }
  virtual void DoBeforeRefresh() { Fire(BeforeRefresh); }
  virtual void DoAfterRefresh() { Fire(AfterRefresh); }
  virtual void DoOnCalcFields() { Fire(OnCalcFields); }
  virtual void DoOnNewRecord() { Fire(OnNewRecord); }

  // --- Buffers and state for descendants ------------------------------------------------------
  TRecordBuffer ActiveBuffer() const { return FBuffers.empty() ? nullptr : FBuffers[FActiveRecord]; }
  TRecordBuffer Buffers(int Index) const { return FBuffers[Index]; }
  int BufferCount() const { return FBufferCount; }
  int ActiveRecord() const { return FActiveRecord; }
  int CurrentRecord() const { return FCurrentRecord; }
  // Number of buffers that hold records.
  int RecordBufferCount() const { return FRecordCount; }
  // The buffer being calculated (calculated-fields state).
  TRecordBuffer CalcBuffer() const { return FCalcBuffer; }
  // The spare buffer, free for a descendant's temporary use.
  TRecordBuffer TempBuffer() const { return FBuffers.empty() ? nullptr : FBuffers[FRecordCount]; }
  void SetState(TDataSetState Value);
  // A temporary state (calculated fields, filter, value states): fields read
  // and write the buffer of that state; no data events leave the dataset
  // until RestoreState.
  TDataSetState SetTempState(TDataSetState Value);
  void RestoreState(TDataSetState Value);
  void SetModified(bool Value) { FModified = Value; }
  void SetBookmarkSize(int Value) { FBookmarkSize = Value; }
  void SetFound(bool Value) { FFound = Value; }
  void SetBof(bool Value) { FBOF = Value; }
  void SetEof(bool Value) { FEOF = Value; }
  // Runs Operation with the cursor on the active record, offering a database
  // error to ErrorEvent (fail: raise, abort: silent abort, retry: again).
  template <typename Op>
  void CheckOperation(Op Operation, const TDataSetErrorEvent& ErrorEvent);
  void CheckCanModify();
  // The dataset's own minimum buffer count and the largest BufferCount of the
  // data links decide the ring's size.
  void UpdateBufferCount();
  virtual void SetBufferCount(int Value);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;

 private:
  friend class TDataSetField;

  void Fire(const TDataSetNotifyEvent& E) {
    if (E) E(this);
  }
  void DoInternalOpen();
  void ClearBuffers();
  void ActivateBuffers();
  bool GetNextRecord();
  bool GetPriorRecord();
  int GetNextRecords();
  int GetPriorRecords();
  void SetCurrentRecord(int Index);
  void MoveBuffer(int CurIndex, int NewIndex);
  // Moves every active data link's window by Delta buffer positions and
  // keeps it valid for the current ring.
  void ShiftDataLinks(int Delta);
  void BeginInsertAppend();
  void EndInsertAppend();
  void UpdateCalcFields();
  void CheckRequiredFields();
  // Ends the record's blob work (CloseBlob of each modified blob field).
  void FreeFieldBuffers();
  void AddDataSource(TDataSource* DataSource);
  void RemoveDataSource(TDataSource* DataSource);
  bool RecordMatches(const std::vector<TField*>& Fields, const Variant& KeyValues, TLocateOptions Options) const;
  // Reads the records from the first on, without moving the buffers, until
  // one matches; the cursor then stands on it. With Result, the values of
  // ResultFields of that record go there.
  bool ScanFor(const std::vector<TField*>& Fields, const Variant& KeyValues, TLocateOptions Options,
               const std::string* ResultFields, Variant* Result);

  TDataSetState FState = dsInactive;
  bool FBOF = true;
  bool FEOF = true;
  bool FModified = false;
  bool FFiltered = false;
  bool FFound = false;
  bool FStreamedActive = false;
  bool FDefaultFields = false;
  bool FAutoCalcFields = true;
  bool FInternalOpenComplete = false;
  bool FObjectView = false;
  bool FTranslatesTexts = true;
  std::string FFilterText;
  TFilterOptions FFilterOptions;
  int FBookmarkSize = 0;
  int FCalcFieldsSize = 0;
  std::vector<TRecordBuffer> FBuffers;
  int FBufferCount = 0;
  int FRecordCount = 0;
  int FActiveRecord = 0;
  int FCurrentRecord = -1;
  // Index shift of the buffers during a MoveBy (scroll data event info).
  int FScrollShift = 0;
  TRecordBuffer FCalcBuffer = nullptr;
  int FDisableCount = 0;
  int FTempStateDepth = 0;
  TDataSetState FDisableState = dsInactive;
  TDataEvent FEnableEvent = deDataSetChange;
  std::unique_ptr<TFields> FFields;
  std::unique_ptr<TFieldDefs> FFieldDefs;
  std::vector<TDataSource*> FDataSources;
  TDataSetField* FDataSetField = nullptr;
  std::vector<TDataSet*> FNestedDataSets;
};

template <typename Op>
void TDataSet::CheckOperation(Op Operation, const TDataSetErrorEvent& ErrorEvent) {
  for (;;) {
    try {
      UpdateCursorPos();
      Operation();
      return;
    } catch (EDatabaseError& E) {
      TDataAction Action = daFail;
      if (ErrorEvent) ErrorEvent(this, E, Action);
      if (Action == daFail) throw;
      if (Action == daAbort) throw EAbort();
    }
  }
}

// Ends a blob stream's work: a stream that stores its content when it is
// done (the DBF memo stream, the memory dataset's blob stream) implements
// this, and CommitBlobStream calls it. Destructors of such streams do not store.
class TBlobStreamCommit {
 public:
  virtual void Commit() = 0;

 protected:
  ~TBlobStreamCommit() = default;
};

// Commits Stream when it is a committing blob stream; other streams need nothing.
void CommitBlobStream(TStream* Stream);

}  // namespace vx
