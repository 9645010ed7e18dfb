// TDataSource, the connector between one dataset and the data links of the
// controls and detail datasets that show it: it passes the dataset's data
// events on to its links, follows the dataset's state, and fires its own
// OnStateChange, OnDataChange and OnUpdateData.
#pragma once

#include <vector>

#include "data/DbTypes.h"

namespace vx {

class TDataSource : public TComponent {
  VX_CLASS(TDataSource, TComponent)
 public:
  explicit TDataSource(TComponent* AOwner);
  // Detaches its links and its dataset. Never throws.
  ~TDataSource() override;

  TDataSet* DataSet() const { return FDataSet; }
  // Raises SCircularDataLink when Value depends on this source through its
  // master sources.
  void SetDataSet(TDataSet* Value);
  // A disabled source tells its links the dataset is inactive.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // Edit puts a browsing dataset into edit state only with AutoEdit.
  bool AutoEdit() const { return FAutoEdit; }
  void SetAutoEdit(bool Value) { FAutoEdit = Value; }
  // The dataset's state as the links see it (inactive when disabled).
  TDataSetState State() const { return FState; }
  bool IsLinkedTo(TDataSet* DataSet) const;
  // With AutoEdit, a browsing dataset goes into edit state.
  void Edit();
  const std::vector<TDataLink*>& DataLinks() const { return FDataLinks; }

  TNotifyEvent OnStateChange;
  TDataChangeEvent OnDataChange;
  TNotifyEvent OnUpdateData;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void AddDataLink(TDataLink* Link);
  void RemoveDataLink(TDataLink* Link);
  void DataEvent(TDataEvent Event, intptr_t Info);
  void NotifyDataLinks(TDataEvent Event, intptr_t Info);
  void UpdateState();

  TDataSet* FDataSet = nullptr;
  bool FEnabled = true;
  bool FAutoEdit = true;
  TDataSetState FState = dsInactive;
  std::vector<TDataLink*> FDataLinks;
};

}  // namespace vx
