/*
 * TObject's metadata entry is a parentless function-local static. Name, parent and ancestry
 * queries go through the virtual ClassType(), so each derived class answers from its own entry.
 */
#include "rtl/Object.h"

#include "rtl/MetaClass.h"

namespace vx {

TClass TObject::StaticClass() {
  static const TMetaClass Meta("TObject", nullptr);
  return &Meta;
}

const std::string& TObject::ClassName() const { return ClassType()->ClassName(); }

TClass TObject::ClassParent() const { return ClassType()->ClassParent(); }

bool TObject::InheritsFrom(TClass AClass) const { return ClassType()->InheritsFrom(AClass); }

}  // namespace vx
