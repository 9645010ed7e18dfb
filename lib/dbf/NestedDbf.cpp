/*
 * TVxNestedDBF is a TVxSmartDbf whose table file is an in-memory stream filled from, and written
 * back to, one LOB of its parent's record. The parent is found as the dataset of the nested
 * table's DataSetField. Opening has the parent read the LOB first, then copies the parent's
 * settings before the base open. Posting stores a new LOB and a deletion mark rewrites it in
 * place. Memo and LOB streams are borrowed from the parent, so the memo-file hooks do nothing.
 */
#include "dbf/NestedDbf.h"

#include "data/DataSetField.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Exceptions.h"
#include "rtl/MemoryStream.h"

namespace vx {

VX_CLASS_IMPL(TVxNestedDBF) {
  P.Prop("DBFFieldDefs", &TVxNestedDBF::DBFFieldDefs, &TVxNestedDBF::SetDBFFieldDefs).Stored(false);
  P.Prop("BufferSize", &TVxNestedDBF::BufferSize, &TVxNestedDBF::SetBufferSize);
}

// The storage type is set here so that the table stream is in memory before any open.
TVxNestedDBF::TVxNestedDBF(TComponent* AOwner) : TVxSmartDbf(AOwner) { SetStorageType(pstInnerStream); }

TVxSmartDbf* TVxNestedDBF::ParentDbf() const {
  return DataSetField() ? dynamic_cast<TVxSmartDbf*>(DataSetField()->DataSet()) : nullptr;
}

TProxyStream* TVxNestedDBF::LobStream() {
  TVxSmartDbf* Parent = ParentDbf();
  return Parent ? Parent->LobStream() : nullptr;
}

TProxyStream* TVxNestedDBF::GetPackMemoStream() {
  TVxSmartDbf* Parent = ParentDbf();
  return Parent ? Parent->GetPackMemoStream() : nullptr;
}

void TVxNestedDBF::InternalOpen() {
  TVxSmartDbf* Parent = ParentDbf();
  if (Parent == nullptr) throw Exception("TVxNestedDBF: The dataset field has no DBF parent");
  // ReadLob runs before the base open at the end, so that open finds the nested table's bytes
  // already in the inner stream.
  Parent->ReadLob(this, DataSetField(), TableStream()->InnerStream());
  SetOEM(Parent->OEM());
  SetSetDeleted(Parent->SetDeleted());
  // Writable exactly when the parent is.
  SetAccessMode(Parent->AccessMode());
  TVxSmartDbf::InternalOpen();
}

void TVxNestedDBF::InternalPost() {
  TVxSmartDbf::InternalPost();
  // This runs after the base post, so the LOB that is written holds the posted record. Without a
  // parent, the change stays only in memory.
  if (TVxSmartDbf* Parent = ParentDbf()) Parent->WriteLob(TableStream()->InnerStream(), DataSetField());
}

void TVxNestedDBF::SetRecordDeleted(bool Deleted) {
  TVxSmartDbf::SetRecordDeleted(Deleted);
  if (TVxSmartDbf* Parent = ParentDbf()) Parent->RewriteLob(TableStream()->InnerStream(), DataSetField());
}

// Both names are ignored: there is no file of its own to replace.
void TVxNestedDBF::ReplaceMemoFile(const std::string&, const std::string&) {
  if (TVxSmartDbf* Parent = ParentDbf()) Parent->WriteLob(TableStream()->InnerStream(), DataSetField());
}

void TVxNestedDBF::DataEvent(TDataEvent Event, intptr_t Info) {
  if (Event == deFieldChange) {
    if (TVxSmartDbf* Parent = ParentDbf()) Parent->DataEvent(deFieldChange, Info);
  } else if (Event == deParentScroll && Active()) {
    // The parent's new record holds another nested table.
    Close();
    Open();
  }
  // Every event, including the ones handled above, still reaches the base class.
  TVxSmartDbf::DataEvent(Event, Info);
}

}  // namespace vx
