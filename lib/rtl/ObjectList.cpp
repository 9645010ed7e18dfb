#include "rtl/ObjectList.h"

#include "rtl/ClassBuilder.h"
#include "rtl/MetaClass.h"

namespace vx {

// The metadata entry has no published properties. Freeing owned objects happens in the TList
// notification hook, and the destructor's Clear sends each item through it.
VX_CLASS_IMPL(TObjectList) {}

TObjectList::~TObjectList() { Clear(); }

int TObjectList::FindInstanceOf(TClass AClass, bool AExact, int AStartAt) const {
  // A negative start is read as 0, and nil items are skipped.
  for (int I = AStartAt < 0 ? 0 : AStartAt; I < Count(); ++I) {
    TObject* Obj = Items(I);
    if (Obj != nullptr && (AExact ? Obj->ClassType() == AClass : Obj->InheritsFrom(AClass))) return I;
  }
  return -1;
}

void TObjectList::Notify(void* Ptr, TListNotification Action) {
  if (FOwnsObjects && Action == lnDeleted) delete static_cast<TObject*>(Ptr);
  TList::Notify(Ptr, Action);
}

}  // namespace vx
