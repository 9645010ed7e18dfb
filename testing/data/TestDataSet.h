// A small in-memory dataset written on the framework, for the tests of the
// framework and of what shows or reads datasets: rows in a vector, a cursor
// that stands before, on or after a row, bookmarks that are row ids, a filter
// (OnFilterRecord or a test predicate), master/detail through a
// TMasterDataLink, calculated fields in the buffer's calculated-field area
// and blobs through a committing stream.
// It drives the record-buffer protocol the way the real engines do.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/DataLink.h"
#include "data/DataSet.h"
#include "data/FieldDefs.h"

namespace vx::testing {

class TTestDataSet : public TDataSet {
 public:
  explicit TTestDataSet(TComponent* AOwner = nullptr);
  ~TTestDataSet() override;

  // Rows kept while closed too; a reopen shows them again.
  int RowCount() const { return static_cast<int>(FRows.size()); }
  // A row's id (its bookmark) by storage position.
  int RowId(int Index) const { return FRows[Index].Id; }
  // Extra visibility test applied with Filtered (besides OnFilterRecord).
  std::function<bool(TTestDataSet*)> Predicate;

  // Master/detail: the rows whose DetailFields equal the master's
  // MasterFields (same order) are shown; the detail follows the master.
  TDataSource* MasterSource() const { return FMasterLink->DataSource(); }
  void SetMasterSource(TDataSource* Value);
  void SetMasterFields(const std::string& Value) { FMasterLink->SetFieldNames(Value); }
  void SetDetailFields(const std::string& Value) { FDetailFields = Value; }
  TDataSource* GetDataSource() const override { return FMasterLink->DataSource(); }

  bool BookmarkValid(const TBookmark& Bookmark) override;
  int CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) override;
  void SetFiltered(bool Value) override;
  bool FindRecord(bool Restart, bool GoForward) override;
  std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
  bool GetFieldData(TField* Field, void* Buffer) override;
  void SetFieldData(TField* Field, const void* Buffer) override;
  void SetRecNo(int Value) override;
  using TDataSet::GetFieldData;
  using TDataSet::SetFieldData;

  // What the blob stream's commit stores.
  void StoreBlob(TField* Field, const std::string& Value);
  std::string BlobValue(TRecordBuffer Buffer, TField* Field) const;
  using TDataSet::ActiveBuffer;

 protected:
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& Buffer) override;
  int GetRecordSize() override { return FRecordSize; }
  void InternalInitRecord(TRecordBuffer Buffer) override;
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() override { return FOpen; }
  void InternalFirst() override { FCursor = -1; }
  void InternalLast() override { FCursor = RowCount(); }
  void InternalSetToRecord(TRecordBuffer Buffer) override;
  void InternalGotoBookmark(const void* Bookmark) override;
  void InternalPost() override;
  void InternalDelete() override;
  void GetBookmarkData(TRecordBuffer Buffer, void* Data) override;
  void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override;
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Flag) override;
  int GetRecNo() override;
  int GetRecordCount() override;
  void ClearCalcFields(TRecordBuffer Buffer) override;

 private:
  struct Row {
    int Id;
    std::vector<char> Data;
  };
  int IndexOfId(int Id) const;
  bool Accepts(int Index);
  bool AcceptsMaster(const std::vector<char>& Data);
  TRecordBuffer GetActiveRecBuf();
  void MasterChanged();
  void Fill(TRecordBuffer Buffer, int Index);

  std::vector<Row> FRows;
  int FNextId = 1;
  int FCursor = -1;
  bool FOpen = false;
  int FRecordSize = 0;
  int FCalcOffset = 0;
  std::vector<int> FOffsets;  // by FieldNo - 1: presence byte, then the value
  std::vector<std::string> FBlobs;  // blob values; buffers hold an index
  std::vector<char> FFilterBuffer;
  std::unique_ptr<TMasterDataLink> FMasterLink;
  std::string FDetailFields;
};

// A data link that records what it is told.
class TRecordingLink : public TDataLink {
 public:
  struct Note {
    TDataEvent Kind;  // deDataSetChange, deDataSetScroll, deRecordChange, deUpdateState, deLayoutChange
    int Distance;
  };
  std::vector<Note> Notes;
  int ActiveChanges = 0, EditingChanges = 0;
  using TDataLink::FirstRecord;

 protected:
  void ActiveChanged() override { ++ActiveChanges; }
  void EditingChanged() override { ++EditingChanges; }
  void DataSetChanged() override { Notes.push_back({deDataSetChange, 0}); }
  void DataSetScrolled(int Distance) override { Notes.push_back({deDataSetScroll, Distance}); }
  void RecordChanged(TField*) override { Notes.push_back({deRecordChange, 0}); }
  void LayoutChanged() override { Notes.push_back({deLayoutChange, 0}); }
};

}  // namespace vx::testing
