/*
 * Adds empty error items to the list and finds them by field. Both lookups scan from the last item
 * back to the first, so a later item for a field hides an earlier one.
 */
#include "core/SysErrors.h"

#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"

namespace vx {

VX_CLASS_IMPL(TSysErrorItem) {}
VX_CLASS_IMPL(TSysErrors) {}

TSysErrorItem* TSysErrors::Add() {
  auto* Item = new TSysErrorItem;
  TObjectList::Add(Item);
  return Item;
}

int TSysErrors::IndexOfField(const std::string& Field) const {
  for (int i = Count() - 1; i >= 0; --i)
    if (SameText(Items(i)->Field, Field)) return i;
  return -1;
}

TSysErrorItem* TSysErrors::FindByField(const std::string& Field) const {
  int Index = IndexOfField(Field);
  return Index < 0 ? nullptr : Items(Index);
}

}  // namespace vx
