// The snapshot dataset base: TVxSnapCustomDataset does the record-buffer work
// of a read-only dataset and leaves the rows to a descendant, which answers a
// small set of row operations (open and close the rows, move among them,
// read a field value of the current row, make and follow bookmarks); the
// base turns them into record buffers, field data, blob streams, filtering
// and calculated fields. TVxSnapCustomIndexedDataset implements the moves
// and bookmarks for rows numbered 0 .. RecordCount - 1. The grouping dataset
// is built on it.
//
// Record buffer: the data area (for each data field a presence byte and its
// value slot: a string's Size + 1 bytes, 2 for small integers, words and
// Booleans, 4 for integers, 8 for reals, money, dates and times and large
// integers (a number past 64 bits kept as its real: data/PresenceSlot.h),
// a memory stream owned by the buffer for every blob), a trailer
// (the row index, the bookmark block, the bookmark flag), then the
// calculated-field area. A field of any other type (BCD, time stamp, bytes,
// wide strings ...) cannot be held: opening refuses it with a clear error.
//
// Filtering: with GetFilterActive, moving to the next or prior row skips the
// rows that DoFilterRecord refuses; the current row is delivered whatever
// the test says. A filter test that raises refuses its row; the first such
// exception of a scan goes to the application's handler.
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "data/DataLink.h"
#include "data/DataSet.h"
#include "datasets/FilterReport.h"
#include "rtl/MemoryStream.h"

namespace vx {

class TVxSnapCustomDataset;

// The master link of a snapshot dataset: its change notice calls the
// dataset's MasterChanged, its disable notice MasterDisabled.
class TVxSnapMasterDataLink : public TMasterDataLink {
  VX_CLASS(TVxSnapMasterDataLink, TMasterDataLink)
 public:
  explicit TVxSnapMasterDataLink(TVxSnapCustomDataset* ADataSet);

 protected:
  void DoMasterChange() override;
  void DoMasterDisable() override;

 private:
  TVxSnapCustomDataset* FSnapDataSet;
};

// A private copy of one blob value of a record buffer. When written, Commit
// puts the content back into the buffer's stream.
class TVxSnapBlobStream : public TMemoryStream, public TBlobStreamCommit {
  VX_CLASS(TVxSnapBlobStream, TMemoryStream)
 public:
  // Target: the buffer's stream of the field (nullptr: none, the copy starts
  // empty and goes nowhere); Copy: start as a copy of it.
  TVxSnapBlobStream(TMemoryStream* Target, bool Copy);
  int Write(const void* Buffer, int Count) override;
  void SetSize(int64_t NewSize) override;
  bool Modified() const { return FModified; }
  void Commit() override;

 private:
  TMemoryStream* FTarget;
  bool FModified = false;
};

class TVxSnapCustomDataset : public TDataSet {
  VX_CLASS(TVxSnapCustomDataset, TDataSet)
 public:
  explicit TVxSnapCustomDataset(TComponent* AOwner);
  // A descendant closes the dataset in its own destructor.
  ~TVxSnapCustomDataset() override;

  // While open the view follows: the current row stays when the filter shows
  // it, else the first row becomes current.
  void SetFiltered(bool Value) override;
  std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
  bool GetFieldData(TField* Field, void* Buffer) override;
  // Serves the calculated and lookup fields; a data field can be written in
  // edit and insert state only (which a read-only descendant never reaches).
  void SetFieldData(TField* Field, const void* Buffer) override;
  // A large integer field's number past 64 bits, kept as its real
  // (data/PresenceSlot.h): as a row gives it, or as written.
  bool GetFieldReal(TField* Field, double& Value) override;
  bool SetFieldReal(TField* Field, double Value) override;
  using TDataSet::GetFieldData;
  using TDataSet::SetFieldData;
  void DataEvent(TDataEvent Event, intptr_t Info) override;
  void SetDataSetField(TDataSetField* Value) override;

 protected:
  friend class TVxSnapMasterDataLink;

  // --- The record-buffer protocol -------------------------------------------------
  bool GetCanModify() override { return false; }
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& Buffer) override;
  int GetRecordSize() override;
  void InternalInitRecord(TRecordBuffer Buffer) override;
  void ClearCalcFields(TRecordBuffer Buffer) override;
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() override { return FOpened; }
  void InternalInitFieldDefs() override { CreateFieldDefs(); }
  void InternalFirst() override { MoveFirst(); }
  void InternalLast() override { MoveLast(); }
  void InternalGotoBookmark(const void* Bookmark) override { GotoBookmarkData(Bookmark); }
  void InternalSetToRecord(TRecordBuffer Buffer) override;
  void InternalEdit() override;
  void InternalInsert() override;
  void InternalCancel() override { CancelRow(); }
  void InternalPost() override;
  void InternalAddRecord(TRecordBuffer Buffer, bool Append) override;
  void InternalDelete() override { DeleteRow(); }
  void InternalHandleException() override;
  void GetBookmarkData(TRecordBuffer Buffer, void* Data) override;
  void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override;
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Flag) override;

  // --- What a descendant gives ----------------------------------------------------
  // Whether rows must pass DoFilterRecord; the base: Filtered.
  virtual bool GetFilterActive() { return Filtered(); }
  // The test of the row loaded into the filter buffer; the base asks OnFilterRecord.
  virtual bool DoFilterRecord();
  // Prepares the rows; false leaves the dataset closed. The base checks the
  // master link (its dataset open, its field there) and attaches the field.
  virtual bool OpenSource();
  virtual void CloseSource() = 0;
  // Writing hooks, for a descendant that can be modified.
  virtual void DeleteRow() {}
  virtual void InsertRow() {}
  virtual void CancelRow() {}
  virtual void PostRow() {}
  // Builds FieldDefs; the base: one definition per persistent data field.
  virtual void CreateFieldDefs();
  // Binds the rows to a master field; the base raises (no master support).
  virtual void AttachMasterField(TField* Field);
  // The value of a non-blob field of the current row (Null for none).
  virtual void GetFieldValue(TField* Field, Variant& Value) = 0;
  // Write a value into the current row; the base raises (read-only rows).
  virtual void SetFieldValue(TField* Field, const Variant& Value);
  // Copies a blob field of the current row into Stream.
  virtual void GetBlobValue(TField* Field, TStream* Stream) = 0;
  virtual void SetBlobValue(TField* Field, TStream* Stream);
  virtual int GetRowIndex() = 0;
  // A record buffer that held this row lets it go.
  virtual void ReleaseRow(int RowIndex) = 0;
  virtual void SetRowIndex(int RowIndex) = 0;
  virtual int GetBookmarkSize() { return 0; }
  virtual void GotoBookmarkData(const void* Bookmark) = 0;
  virtual void MakeBookmark(int RowIndex, void* Dest) = 0;
  // Before the first row / after the last.
  virtual void MoveFirst() = 0;
  virtual void MoveLast() = 0;
  // Moves for the current, next or prior row: OK, BOF, EOF or error.
  virtual TGetResult MoveRow(TGetMode Mode) = 0;
  // The master moved: the field is attached again, the records reread.
  virtual void MasterChanged();
  virtual void MasterDisabled();

  // --- Helpers for descendants ----------------------------------------------------
  virtual void AllocBlobStreams(TRecordBuffer Buffer);
  virtual void FreeBlobStreams(TRecordBuffer Buffer);
  virtual void FreeRecordData(TRecordBuffer Buffer);
  int GetDataSize() const { return FDataSize; }
  // Where a data field's value slot starts in a record buffer; its presence
  // byte is the byte before. -1 for a field with no slot.
  int GetFieldOffset(TField* Field) const;
  // Trailer: the flag, the current row index, its bookmark.
  void FillBookmark(TRecordBuffer Buffer, TBookmarkFlag Flag);
  void SaveRecord(TRecordBuffer Buffer);
  // Reads every data field of the current row into Buffer. Meanwhile the
  // dataset's own fields read Buffer, so that a value's rules may look at
  // the fields loaded before it.
  void LoadRecord(TRecordBuffer Buffer);
  // The buffer the state's fields read: browse: the active buffer (none when
  // empty); edit, insert: the active buffer; calculated fields: the
  // calculated-field buffer; filter: the filter buffer; else none.
  TRecordBuffer GetActiveRecBuf();
  // The row index a record buffer holds.
  int BufferRowIndex(TRecordBuffer Buffer) const;
  TVxSnapMasterDataLink* MasterLink() const { return FMasterLink.get(); }
  // Runs Change (which alters what the filter shows) and brings the view
  // along: the current row stays when it is shown, else the first row.
  template <typename F>
  void ChangeFilter(F&& Change);

 private:
  struct TTrailer;
  TTrailer& Trailer(TRecordBuffer Buffer) const;
  TMemoryStream* BlobSlot(TRecordBuffer Buffer, TField* Field) const;
  // A field's slot (its presence byte) in the state's record; nullptr when
  // there is none.
  char* FieldSlot(TField* Field);
  // Raises SFieldReadOnly unless the state writes data fields and the
  // record keeps Field's value (not a blob's, which has a stream).
  void CheckDataWritable(TField* Field);
  void SetBlobSlot(TRecordBuffer Buffer, TField* Field, TMemoryStream* Stream) const;
  // Raises the clear error for a field whose type the buffer cannot hold.
  void CheckHeld(const std::string& Name, TFieldType Type);
  // The filter's verdict on the current row.
  bool TestRow();
  bool CurrentRowShown();
  void ApplyFilterChange(bool HadRow);

  bool FOpened = false;
  // By field number - 1: the value slot's offset (-1: none).
  std::vector<int> FOffsets;
  int FDataSize = 0;
  int FTrailerPos = 0;
  int FCalcAreaPos = 0;
  TRecordBuffer FFilterBuffer = nullptr;
  TRecordBuffer FLoadBuffer = nullptr;
  std::unique_ptr<TVxSnapMasterDataLink> FMasterLink;
  TFilterReport FFilterReport;
};

template <typename F>
void TVxSnapCustomDataset::ChangeFilter(F&& Change) {
  if (!Active()) {
    Change();
    return;
  }
  CheckBrowseMode();
  UpdateCursorPos();
  bool HadRow = !IsEmpty();
  Change();
  ApplyFilterChange(HadRow);
}

class TVxSnapCustomIndexedDataset : public TVxSnapCustomDataset {
  VX_CLASS(TVxSnapCustomIndexedDataset, TVxSnapCustomDataset)
 public:
  using TVxSnapCustomDataset::TVxSnapCustomDataset;
  // Clamped to 1 .. RecordCount; the current number does nothing.
  void SetRecNo(int Value) override;
  int CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) override;
  bool IsSequenced() override { return false; }

 protected:
  // The row of the active record + 1; -1 without one.
  int GetRecNo() override;
  bool OpenSource() override;
  void CloseSource() override { FRowIndex = -1; }
  int GetRowIndex() override { return FRowIndex; }
  void ReleaseRow(int) override {}
  void SetRowIndex(int RowIndex) override { FRowIndex = RowIndex; }
  int GetBookmarkSize() override { return 4; }
  void GotoBookmarkData(const void* Bookmark) override;
  void MakeBookmark(int RowIndex, void* Dest) override;
  void MoveFirst() override { FRowIndex = -1; }
  void MoveLast() override { FRowIndex = RecordCount(); }
  TGetResult MoveRow(TGetMode Mode) override;

 private:
  int FRowIndex = -1;
};

}  // namespace vx
