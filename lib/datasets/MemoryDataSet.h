// TVxMemoryDataSet: an editable dataset whose rows live in memory only. Its
// fields come from its FieldDefs; it opens empty, rows are appended,
// inserted, edited and deleted through the ordinary dataset operations, and
// everything goes when it closes. Tabula's generation dialog keeps its
// parameter record in one; the grouping dataset keeps its line store and row
// map in two.
//
// Rows keep their order; each row gets an id when it is first posted (1, 2,
// 3 ... counted anew after every close), which is its bookmark. Blob values
// (memos, pictures) are blocks that a row shares with the record buffers
// showing it: a written value gets a block of its own, and a row that goes
// leaves its blocks to the buffers that still show them. A record holds at
// most eleven blob values.
//
// Beyond the plain record, the dataset serves the calculated-fields and
// filter states, so that calculated and lookup fields, OnFilterRecord and
// Locate read field values. With Filtered, OnFilterRecord decides which rows
// are shown; RecNo and RecordCount still count every row. Errors are English
// database errors: "No Records", "Bookmark not found", "<name>: Too many
// blobs", "Not in Insert or Edit Mode".
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/DataSet.h"
#include "data/FieldTypes.h"
#include "datasets/FilterReport.h"

namespace vx {

class TVxMemoryDataSet;

// A string field of any size. Its texts read back without the blanks and
// control characters at both ends (Null as a variant when the field is null);
// a text written keeps at most Size characters. Not transliterated.
class TVxLongStringField : public TStringField {
  VX_CLASS(TVxLongStringField, TStringField)
 public:
  explicit TVxLongStringField(TComponent* AOwner);
  void CheckTypeSize(int) const override {}

 protected:
  std::string GetAsString() const override;
  Variant GetAsVariant() const override;
};

// One blob value of a record: its data block and the field number it
// belongs to (-1: the slot is free).
struct TMemBlobSlot {
  std::shared_ptr<std::string> Data;
  int FieldNo = -1;
};

constexpr int MemBlobSlotCount = 11;

// The head of every record (stored rows and record buffers alike); the
// field area follows it, and in record buffers the calculated-field area.
struct TMemRecordHeader {
  int RowId = 0;
  TBookmarkFlag Flag = bfCurrent;
  TMemBlobSlot Blobs[MemBlobSlotCount];
};

// One stored row: its record (header and field area), freed with it.
class TTextRecord {
 public:
  explicit TTextRecord(int AreaSize);
  ~TTextRecord();
  TTextRecord(const TTextRecord&) = delete;
  TTextRecord& operator=(const TTextRecord&) = delete;
  char* Record() const { return FRecord; }

 private:
  char* FRecord;
};

// A stream over one blob value of the record the dataset's state selects.
// Writing gives the record its own block (copy on write); Commit marks the
// field modified and announces its change. Without a record it reads and
// writes nothing.
class TResultSetBlobStream : public TStream, public TBlobStreamCommit {
  VX_CLASS(TResultSetBlobStream, TStream)
 public:
  // Raises "<name>: Too many blobs" when the record has no slot left for a
  // written value, "Not in Insert or Edit Mode" for a write outside edit or
  // insert state (unless the field is being written already).
  TResultSetBlobStream(TField* Field, TBlobStreamMode Mode);
  int Read(void* Buffer, int Count) override;
  int Write(const void* Buffer, int Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override;
  void Commit() override;

 private:
  void Truncate();

  TField* FField;
  TVxMemoryDataSet* FDataSet;
  TMemBlobSlot* FSlot = nullptr;
  char* FRecord = nullptr;
  int64_t FPosition = 0;
  bool FOpened = false;
  bool FWritten = false;
};

class TVxMemoryDataSet : public TDataSet {
  VX_CLASS(TVxMemoryDataSet, TDataSet)
 public:
  explicit TVxMemoryDataSet(TComponent* AOwner);
  ~TVxMemoryDataSet() override;

  // String fields are TVxLongStringField; blob types without a class of
  // their own are TBlobField; cursors, fixed-character and wide strings,
  // and later types have none.
  TFieldClass GetFieldClass(TFieldType FieldType) const override;
  // Positions 1 .. RecordCount; other numbers are ignored.
  void SetRecNo(int Value) override;
  // Bookmarks order by the rows' creation, not by their place.
  int CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) override;
  // A bookmark of a row that is still in the dataset.
  bool BookmarkValid(const TBookmark& Bookmark) override;
  // While open the view follows: the current row stays when it is shown,
  // else the first row becomes current.
  void SetFiltered(bool Value) override;
  // KeyFields and ResultFields name one field each (a list raises the
  // field-not-found error); the options apply.
  bool Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options) override;
  Variant Lookup(const std::string& KeyFields, const Variant& KeyValues, const std::string& ResultFields) override;
  std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
  // Drops the values the active buffer holds for written blobs.
  void CloseBlob(TField* Field) override;
  bool GetFieldData(TField* Field, void* Buffer) override;
  void SetFieldData(TField* Field, const void* Buffer) override;
  // A large integer field's number past 64 bits, kept as its real
  // (data/PresenceSlot.h).
  bool GetFieldReal(TField* Field, double& Value) override;
  bool SetFieldReal(TField* Field, double Value) override;
  using TDataSet::GetFieldData;
  using TDataSet::SetFieldData;
  void DataEvent(TDataEvent Event, intptr_t Info) override;

 protected:
  friend class TResultSetBlobStream;

  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& Buffer) override;
  // The field area alone.
  int GetRecordSize() override { return FFieldAreaSize; }
  void InternalInitRecord(TRecordBuffer Buffer) override;
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() override { return FOpen; }
  void InternalFirst() override { FPosition = -1; }
  void InternalLast() override { FPosition = RowCount(); }
  void InternalSetToRecord(TRecordBuffer Buffer) override;
  void InternalGotoBookmark(const void* Bookmark) override;
  void InternalPost() override;
  // A new row goes before the current one; appended (or after InternalLast)
  // at the end. Buffer must be the record of the state.
  void InternalAddRecord(TRecordBuffer Buffer, bool Append) override;
  void InternalDelete() override;
  void InternalHandleException() override;
  void GetBookmarkData(TRecordBuffer Buffer, void* Data) override;
  void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override;
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Flag) override;
  int GetRecNo() override;
  int GetRecordCount() override { return RowCount(); }
  void ClearCalcFields(TRecordBuffer Buffer) override;

 private:
  int RowCount() const { return static_cast<int>(FRows.size()); }
  // The record the state's fields read and write; nullptr when none.
  char* GetActiveRecBuf();
  // Where a field's presence byte (then its value) stands in Record, a
  // record the state selected; nullptr for no such place.
  char* FieldSlot(char* Record, TField* Field) const;
  // The same in the state's record (nullptr without one).
  char* FieldSlot(TField* Field);
  // Header and field area of Source over Dest's.
  void CopyRecord(char* Source, char* Dest) const;
  int IndexOfRowId(int Id) const;
  // The filter's verdict on a stored row.
  bool Accepts(int Index);
  void CheckFieldTypes();

  std::vector<std::unique_ptr<TTextRecord>> FRows;
  int FPosition = -1;
  int FNextRowId = 1;
  bool FOpen = false;
  // By field number - 1: where the field's presence byte stands in the field area.
  std::vector<int> FPositions;
  int FFieldAreaSize = 0;
  TRecordBuffer FFilterBuffer = nullptr;
  TFilterReport FFilterReport;
};

}  // namespace vx
