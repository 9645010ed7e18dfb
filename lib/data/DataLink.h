// Data links: how a control or a detail dataset follows a dataset through a
// data source. TDataLink keeps a window of BufferCount rows over the
// dataset's buffer ring (a grid asks for as many rows as it shows; the
// dataset sizes its ring by the largest window) and turns the data events
// into its overridable notifications. TFieldDataLink binds one field of the
// current record to a control; TMasterDataLink tells a detail dataset that
// its master moved.
#pragma once

#include <string>
#include <vector>

#include "data/DbTypes.h"
#include "rtl/Persistent.h"

namespace vx {

class TDataLink : public TPersistent {
  VX_CLASS(TDataLink, TPersistent)
 public:
  TDataLink() = default;
  // Leaves its data source. Never throws.
  ~TDataLink() override;

  TDataSource* DataSource() const { return FDataSource; }
  // Raises SDataSourceChange when DataSourceFixed.
  void SetDataSource(TDataSource* Value);
  TDataSet* DataSet() const;
  bool DataSourceFixed() const { return FDataSourceFixed; }
  void SetDataSourceFixed(bool Value) { FDataSourceFixed = Value; }
  // The source's dataset is open and the source enabled.
  bool Active() const { return FActive; }
  // Index of the dataset's active record in this link's window (0 in set-key
  // state). Setting it makes another row of the window the active record of
  // the dataset for reading (a grid paints each row so) without any event.
  int ActiveRecord() const;
  void SetActiveRecord(int Value);
  // Rows of the window; at least 1.
  int BufferCount() const { return FBufferCount; }
  void SetBufferCount(int Value);
  // Rows of the window that hold records.
  int RecordCount() const;
  bool Editing() const { return FEditing; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  // Puts the dataset into edit state (through the source's AutoEdit) unless
  // the link is read-only; answers Editing.
  bool Edit();
  // Asks the link to write its control's value into the record (UpdateData).
  void UpdateRecord();
  bool Bof() const;
  bool Eof() const;
  int MoveBy(int Distance);

 protected:
  friend class TDataSource;
  friend class TDataSet;
  // The notifications a descendant overrides.
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataEvent(TDataEvent Event, intptr_t Info);
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  // The window moved by Distance rows.
  virtual void DataSetScrolled(int) { DataSetChanged(); }
  virtual void EditingChanged() {}
  // The link whose control shows Field takes the focus; Handled stops the search.
  virtual void FocusControl(TField*, bool&) {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField*) {}
  virtual void UpdateData() {}
  int FirstRecord() const { return FFirstRecord; }

 private:
  // SetDataSource without the DataSourceFixed check (a source that is
  // destroyed lets every link go).
  void ChangeDataSource(TDataSource* Value);
  void SetActive(bool Value);
  void UpdateEditing();
  // Keeps the dataset's active record inside the window and the window as
  // full as the ring allows; answers the new first row.
  int NormalizedFirst(int First) const;

  TDataSource* FDataSource = nullptr;
  int FFirstRecord = 0;
  int FBufferCount = 1;
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnly = false;
  bool FUpdating = false;
  bool FDataSourceFixed = false;
};

// Binds one field (FieldName) of the current record to a control.
class TFieldDataLink : public TDataLink {
  VX_CLASS(TFieldDataLink, TDataLink)
 public:
  TObject* Control() const { return FControl; }
  void SetControl(TObject* Value) { FControl = Value; }
  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(const std::string& Value);
  // The bound field, or nullptr (no dataset, inactive, or no such field).
  TField* Field() const { return FField; }
  // The field can be changed through the link.
  bool CanModify() const;
  // Whether the control changed the value since the record was shown.
  bool Modified() const { return FModified; }
  // The control changed its value since the record was shown.
  void SetModified() { FModified = true; }
  // Shows the field's value again (the control drops its change).
  void Reset();

  TNotifyEvent OnDataChange;
  TNotifyEvent OnEditingChange;
  TNotifyEvent OnUpdateData;
  TNotifyEvent OnActiveChange;

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void FocusControl(TField* Field, bool& Handled) override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;

 private:
  void UpdateField();
  TObject* FControl = nullptr;
  std::string FFieldName;
  TField* FField = nullptr;
  bool FModified = false;
};

// The link of a detail dataset to its master source: the master fields
// (FieldNames, ";"-separated) are resolved when the master opens;
// OnMasterChange fires when the master moves to another record or one of
// those fields changes, OnMasterDisable when the master closes.
class TMasterDataLink : public TDataLink {
  VX_CLASS(TMasterDataLink, TDataLink)
 public:
  explicit TMasterDataLink(TDataSet* ADataSet) : FDetailDataSet(ADataSet) {}
  TDataSet* DetailDataSet() const { return FDetailDataSet; }
  const std::string& FieldNames() const { return FFieldNames; }
  void SetFieldNames(const std::string& Value);
  const std::vector<TField*>& Fields() const { return FFields; }

  TNotifyEvent OnMasterChange;
  TNotifyEvent OnMasterDisable;

 protected:
  // Fire OnMasterChange / OnMasterDisable; a descendant link may act itself.
  virtual void DoMasterChange() {
    if (OnMasterChange) OnMasterChange(this);
  }
  virtual void DoMasterDisable() {
    if (OnMasterDisable) OnMasterDisable(this);
  }
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override { ActiveChanged(); }
  void RecordChanged(TField* Field) override;

 private:
  TDataSet* FDetailDataSet;
  std::string FFieldNames;
  std::vector<TField*> FFields;
};

}  // namespace vx
