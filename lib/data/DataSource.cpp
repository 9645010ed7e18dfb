/*
 * Connects one dataset to a list of data links and mirrors the dataset's state for them.
 * SetDataSet registers the source with the dataset (AddDataSource plus a free notification), and
 * links join or leave through AddDataLink and RemoveDataLink, each change making the dataset
 * recount its buffers. The dataset's events enter through DataEvent: deUpdateState recomputes
 * FState, other events are dropped while inactive, and the rest go to the links before
 * OnDataChange or OnUpdateData fires. FState is changed only in UpdateState, gated by Enabled and
 * by having a dataset.
 */
#include "data/DataSource.h"

#include <algorithm>

#include "data/DataLink.h"
#include "data/DataSet.h"
#include "data/DbConsts.h"
#include "rtl/ClassBuilder.h"

namespace vx {

VX_CLASS_IMPL(TDataSource) {
  P.Prop("AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit).Default(true);
  P.Prop("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet);
  P.Prop("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled).Default(true);
  P.Prop("OnDataChange", &TDataSource::OnDataChange);
  P.Prop("OnStateChange", &TDataSource::OnStateChange);
  P.Prop("OnUpdateData", &TDataSource::OnUpdateData);
}

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
  // The handlers are cleared first, so nothing set off while the links and the dataset are
  // detached below reaches them.
  OnStateChange = nullptr;
  OnDataChange = nullptr;
  OnUpdateData = nullptr;
  while (!FDataLinks.empty()) FDataLinks.back()->ChangeDataSource(nullptr);
  if (FDataSet) {
    FDataSet->RemoveFreeNotification(this);
    FDataSet->RemoveDataSource(this);
    FDataSet = nullptr;
  }
}

void TDataSource::SetDataSet(TDataSet* Value) {
  // Setting the same dataset again neither registers twice nor sends a state event.
  if (Value == FDataSet) return;
  // The circular check runs before anything changes, so a refused Value leaves the old dataset
  // attached.
  if (Value && Value->IsLinkedTo(this)) DatabaseError(SCircularDataLink, this);
  if (FDataSet) {
    FDataSet->RemoveFreeNotification(this);
    FDataSet->RemoveDataSource(this);
  }
  FDataSet = Value;
  if (FDataSet) {
    FDataSet->FreeNotification(this);
    FDataSet->AddDataSource(this);
  }
  UpdateState();
}

void TDataSource::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  UpdateState();
}

bool TDataSource::IsLinkedTo(TDataSet* DataSet) const {
  int Steps = 0;
  // Walks this source's dataset, then that dataset's master source's dataset, and so on. For
  // example, with S1 on D1 and D1 mastered by S2 on D2, IsLinkedTo(D2) is true on the second step.
  // The cap of 256 steps ends a chain that loops back on itself, and the answer is then false.
  for (const TDataSource* S = this; S && S->FDataSet && Steps < 256; ++Steps) {
    if (S->FDataSet == DataSet) return true;
    S = S->FDataSet->GetDataSource();
  }
  return false;
}

void TDataSource::Edit() {
  // FDataSet needs no null check: UpdateState gives a state other than dsInactive only while
  // FDataSet is set.
  if (FAutoEdit && FState == dsBrowse) FDataSet->Edit();
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSet) {
    // The dataset is going; it has already let go of this source.
    FDataSet = nullptr;
    // With no dataset, UpdateState falls to dsInactive and tells the links.
    UpdateState();
  }
}

void TDataSource::AddDataLink(TDataLink* Link) {
  FDataLinks.push_back(Link);
  Link->FDataSource = this;
  // The dataset is asked to recount its buffers because the set of links has changed.
  if (FDataSet) FDataSet->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink* Link) {
  // Every copy of Link is dropped; a link that is not in the list is still detached.
  FDataLinks.erase(std::remove(FDataLinks.begin(), FDataLinks.end(), Link), FDataLinks.end());
  Link->FDataSource = nullptr;
  if (FDataSet) FDataSet->UpdateBufferCount();
}

void TDataSource::NotifyDataLinks(TDataEvent Event, intptr_t Info) {
  // Controls first, then the detail datasets that follow this source, so
  // that a detail's reaction sees the controls already up to date. A link
  // may leave the list while it is told; the copy keeps the loop safe.
  std::vector<TDataLink*> Links = FDataLinks;
  for (int Pass = 0; Pass < 2; ++Pass)
    for (TDataLink* L : Links) {
      // Pass 0 takes links that are not TMasterDataLink, pass 1 only TMasterDataLink ones.
      if ((dynamic_cast<TMasterDataLink*>(L) != nullptr) != (Pass == 1)) continue;
      // Skips a link that an earlier notification in this loop took out of the list.
      if (std::find(FDataLinks.begin(), FDataLinks.end(), L) == FDataLinks.end()) continue;
      // Once a link has set Handled, no further link is told, in either pass.
      if (Event == deFocusControl && reinterpret_cast<TFocusControlInfo*>(Info)->Handled) return;
      L->DataEvent(Event, Info);
    }
}

void TDataSource::DataEvent(TDataEvent Event, intptr_t Info) {
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  // While inactive, neither the links nor the handlers see any data event.
  if (FState == dsInactive) return;
  NotifyDataLinks(Event, Info);
  switch (Event) {
    case deFieldChange:
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      // Only deFieldChange passes its field on; every other change event reports nullptr.
      if (OnDataChange) OnDataChange(this, Event == deFieldChange ? reinterpret_cast<TField*>(Info) : nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default:
      break;
  }
}

void TDataSource::UpdateState() {
  // When the source is disabled or has no dataset, the state is dsInactive whatever the dataset's
  // own state.
  TDataSetState NewState = FEnabled && FDataSet ? FDataSet->State() : dsInactive;
  if (NewState == FState) return;
  // Taken before FState changes, for the coming-alive test below.
  bool WasInactive = FState == dsInactive;
  FState = NewState;
  NotifyDataLinks(deUpdateState, 0);
  if (OnStateChange) OnStateChange(this);
  // A source that comes alive also tells its data change.
  if (WasInactive && OnDataChange) OnDataChange(this, nullptr);
}

}  // namespace vx
