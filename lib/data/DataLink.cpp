/*
 * Implements the data links. TDataLink follows its source's state to decide whether it is active
 * and editing, keeps its window over the dataset's record ring through FFirstRecord, and turns
 * each data event into one of its virtual notifications. It reads and sets the dataset's
 * FActiveRecord and FRecordCount directly. TFieldDataLink looks up its named field again on
 * activation and layout changes. TMasterDataLink looks up the master fields the same way and tells
 * its detail dataset when the master changes or is disabled.
 */
#include "data/DataLink.h"

#include <algorithm>

#include "data/DataSet.h"
#include "data/DataSource.h"
#include "data/DbConsts.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Finally.h"

namespace vx {

VX_CLASS_IMPL(TDataLink) {}
VX_CLASS_IMPL(TFieldDataLink) {}
VX_CLASS_IMPL(TMasterDataLink) {}

// --- TDataLink -----------------------------------------------------------------

TDataLink::~TDataLink() {
  if (FDataSource) {
    // FActive is cleared directly, not through SetActive, so no ActiveChanged notification runs
    // while the link is being destroyed.
    FActive = false;
    FDataSource->RemoveDataLink(this);
  }
}

void TDataLink::SetDataSource(TDataSource* Value) {
  if (Value == FDataSource) return;
  if (FDataSourceFixed) DatabaseError(SDataSourceChange);
  ChangeDataSource(Value);
}

void TDataLink::ChangeDataSource(TDataSource* Value) {
  if (FDataSource) {
    TDataSource* Old = FDataSource;
    Old->RemoveDataLink(this);
    SetActive(false);
  }
  if (Value) Value->AddDataLink(this);
  // The link ends active only when a source is set and its dataset is not inactive; a null Value
  // leaves it inactive.
  SetActive(FDataSource && FDataSource->State() != dsInactive);
  UpdateEditing();
}

TDataSet* TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

void TDataLink::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  // Activation pulls the kept first row back into a valid window; deactivation resets it to 0.
  FFirstRecord = Value ? NormalizedFirst(FFirstRecord) : 0;
  ActiveChanged();
}

void TDataLink::UpdateEditing() {
  bool Value = FActive && FDataSource &&
               (FDataSource->State() == dsEdit || FDataSource->State() == dsInsert ||
                FDataSource->State() == dsSetKey);
  if (Value == FEditing) return;
  FEditing = Value;
  EditingChanged();
}

int TDataLink::NormalizedFirst(int First) const {
  TDataSet* D = DataSet();
  if (!D) return 0;
  int Active = D->FActiveRecord, Count = D->FRecordCount;
  // First is limited so the active record lies inside the window. With Active 5, FBufferCount 3
  // and First 0, the range is [3,5], so First becomes 3.
  First = std::clamp(First, std::max(0, Active - FBufferCount + 1), std::max(0, Active));
  // This pulls a window that runs past the ring's end back so it stays full. With First 5, buffer
  // 3 and Count 7, 5+3 > 7, so First becomes 4.
  if (First + FBufferCount > Count) First = std::max(0, std::min(First, Count - FBufferCount));
  return First;
}

int TDataLink::ActiveRecord() const {
  TDataSet* D = DataSet();
  if (!FActive || !D || FDataSource->State() == dsSetKey) return 0;
  return D->FActiveRecord - FFirstRecord;
}

void TDataLink::SetActiveRecord(int Value) {
  TDataSet* D = DataSet();
  if (!FActive || !D || FDataSource->State() == dsSetKey) return;
  int Index = FFirstRecord + Value;
  // An empty ring still accepts index 0, since the bound is at least 1.
  if (Index >= 0 && Index < std::max(D->FRecordCount, 1)) D->FActiveRecord = Index;
}

void TDataLink::SetBufferCount(int Value) {
  Value = std::max(1, Value);
  if (Value == FBufferCount) return;
  FBufferCount = Value;
  // The window is normalized before UpdateBufferCount, because the dataset sizes its ring from the
  // links' windows. It is normalized again afterwards, because resizing can change the active
  // record and the count.
  if (FActive) FFirstRecord = NormalizedFirst(FFirstRecord);
  if (TDataSet* D = DataSet()) {
    D->UpdateBufferCount();
    if (FActive) FFirstRecord = NormalizedFirst(FFirstRecord);
  }
}

int TDataLink::RecordCount() const {
  TDataSet* D = DataSet();
  if (!FActive || !D) return 0;
  // With FRecordCount 4, FFirstRecord 2 and a window of 5 rows, the result is 2.
  return std::clamp(D->FRecordCount - FFirstRecord, 0, FBufferCount);
}

void TDataLink::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  UpdateEditing();
}

bool TDataLink::Edit() {
  if (!FReadOnly && FDataSource) FDataSource->Edit();
  return FEditing;
}

void TDataLink::UpdateRecord() {
  FUpdating = true;
  // FUpdating is reset even if UpdateData throws. While it is set, the change events caused by the
  // write skip RecordChanged, so the control's value is not shown over itself.
  TFinally Done([this] { FUpdating = false; });
  UpdateData();
}

bool TDataLink::Bof() const { return DataSet() ? DataSet()->Bof() : true; }
bool TDataLink::Eof() const { return DataSet() ? DataSet()->Eof() : true; }
int TDataLink::MoveBy(int Distance) { return DataSet() ? DataSet()->MoveBy(Distance) : 0; }

void TDataLink::DataEvent(TDataEvent Event, intptr_t Info) {
  if (Event == deUpdateState) {
    // This event is handled even while the link is inactive, because it is what activates the
    // link.
    SetActive(FDataSource && FDataSource->State() != dsInactive);
    UpdateEditing();
    return;
  }
  if (!FActive) return;
  switch (Event) {
    case deFieldChange:
    case deRecordChange:
      if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(Info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      int Count = 0;
      if (FDataSource->State() != dsSetKey) {
        // The window is shifted by the scroll distance and then normalized; Count is the shift
        // that normalizing added. With FFirstRecord 0, Info -1 and Active 0, First is -1, Normal
        // is 0, and Count is 1.
        int First = FFirstRecord + (Event == deDataSetScroll ? static_cast<int>(Info) : 0);
        int Normal = NormalizedFirst(First);
        Count = Normal - First;
        FFirstRecord = Normal;
      }
      if (Event == deDataSetChange)
        DataSetChanged();
      else if (Event == deDataSetScroll)
        DataSetScrolled(Count);
      else
        LayoutChanged();
      break;
    }
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl: {
      auto* F = reinterpret_cast<TFocusControlInfo*>(Info);
      FocusControl(F->Field, F->Handled);
      break;
    }
    default:
      break;
  }
}

// --- TFieldDataLink --------------------------------------------------------------

void TFieldDataLink::SetFieldName(const std::string& Value) {
  if (Value == FFieldName) return;
  FFieldName = Value;
  UpdateField();
}

void TFieldDataLink::UpdateField() {
  TField* F = nullptr;
  if (Active() && !FFieldName.empty()) F = DataSet()->FieldByName(FFieldName);
  if (F != FField) {
    FField = F;
    // When the bound field changes, pending control edits are dropped and the control is shown the
    // new field.
    FModified = false;
    if (OnDataChange) OnDataChange(this);
  }
}

bool TFieldDataLink::CanModify() const { return !ReadOnly() && FField && FField->CanModify(); }

void TFieldDataLink::Reset() {
  FModified = false;
  RecordChanged(nullptr);
}

void TFieldDataLink::ActiveChanged() {
  UpdateField();
  if (OnActiveChange) OnActiveChange(this);
}

void TFieldDataLink::EditingChanged() {
  if (OnEditingChange) OnEditingChange(this);
}

void TFieldDataLink::FocusControl(TField* Field, bool& Handled) {
  if (Field && Field == FField && FControl) Handled = true;
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::RecordChanged(TField* Field) {
  // A null Field means the whole record changed; a change to any other single field is ignored.
  if (Field && Field != FField) return;
  FModified = false;
  if (OnDataChange) OnDataChange(this);
}

void TFieldDataLink::UpdateData() {
  if (FModified) {
    if (FField && OnUpdateData) OnUpdateData(this);
    // FModified is cleared even when no field is bound.
    FModified = false;
  }
}

// --- TMasterDataLink --------------------------------------------------------------

void TMasterDataLink::SetFieldNames(const std::string& Value) {
  if (Value == FFieldNames) return;
  FFieldNames = Value;
  ActiveChanged();
}

void TMasterDataLink::ActiveChanged() {
  FFields.clear();
  if (Active()) {
    try {
      DataSet()->GetFieldList(FFields, FFieldNames);
    } catch (...) {
      FFields.clear();
      throw;
    }
  }
  // The detail is told only while it is open and not being destroyed; with no resolved fields it
  // is disabled.
  if (FDetailDataSet && FDetailDataSet->Active() && !FDetailDataSet->ComponentState().Contains(csDestroying)) {
    if (Active() && !FFields.empty())
      DoMasterChange();
    else
      DoMasterDisable();
  }
}

void TMasterDataLink::CheckBrowseMode() {
  if (FDetailDataSet && FDetailDataSet->Active()) FDetailDataSet->CheckBrowseMode();
}

void TMasterDataLink::RecordChanged(TField* Field) {
  if (DataSource()->State() == dsSetKey || FFields.empty()) return;
  // Changes to fields that are not master fields do not reach the detail.
  if (Field && std::find(FFields.begin(), FFields.end(), Field) == FFields.end()) return;
  DoMasterChange();
}

}  // namespace vx
