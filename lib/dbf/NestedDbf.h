// TVxNestedDBF, the dataset of a nested-table field (an `E` field of subtype
// dbftDBFDataSet or dbftDBFDataSet_NB) of a TVxSmartDbf: a whole table kept
// as one LOB of its parent's record. Its table file lives in memory (the
// inner stream of its table stream); it shares its parent's memo file. It is
// read from the parent's current record when it opens and whenever the
// parent moves, and written back into the parent's memo file on every post
// (as a new content whose reference the parent's record takes) and on every
// deletion mark (in place). Main thread only.
#pragma once

#include "dbf/SmartDbf.h"

namespace vx {

class TVxNestedDBF : public TVxSmartDbf {
  VX_CLASS(TVxNestedDBF, TVxSmartDbf)

 public:
  explicit TVxNestedDBF(TComponent* AOwner);

  // The parent: the dataset of the nested-table field, or nullptr.
  TVxSmartDbf* ParentDbf() const;
  void SetRecordDeleted(bool Deleted) override;
  // A field change goes to the parent too; a move of the parent reloads.
  void DataEvent(TDataEvent Event, intptr_t Info) override;

 protected:
  void InternalOpen() override;
  void InternalPost() override;
  void CreateMemoStream() override {}
  void CreateMemoFile(uint8_t) override {}
  void OpenMemoFile(uint8_t) override {}
  void CloseMemoFile() override {}
  void DestroyMemoStream() override {}
  void CreatePackMemoStream() override {}
  void CreatePackMemoFile(const std::string&) override {}
  // Writes the nested table back into the parent's memo file.
  void ReplaceMemoFile(const std::string& OldName, const std::string& NewName) override;
  void DestroyPackMemoStream() override {}
  TProxyStream* GetPackMemoStream() override;
  TProxyStream* LobStream() override;
};

}  // namespace vx
