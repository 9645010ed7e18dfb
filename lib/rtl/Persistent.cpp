/*
 * Implements the copy protocol: Assign hands the work to the source's AssignTo, and the base
 * AssignTo turns it back into an error raised by the destination, so the message names both
 * classes.
 */
#include "rtl/Persistent.h"

#include "rtl/ClassBuilder.h"

namespace vx {

VX_CLASS_IMPL(TPersistent) {}

void TPersistent::Assign(TPersistent* Source) {
  if (Source == nullptr) AssignError(nullptr);
  Source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
  std::string SourceName = Source != nullptr ? Source->ClassName() : "nil";
  throw EConvertError("Cannot assign a " + SourceName + " to a " + ClassName());
}

// Recurses through GetOwner; an empty owner path adds no dot, so an owner path "Form1" gives
// "Form1.<class>".
std::string TPersistent::GetNamePath() {
  std::string Result = ClassName();
  if (TPersistent* Owner = GetOwner()) {
    std::string OwnerPath = Owner->GetNamePath();
    if (!OwnerPath.empty()) Result = OwnerPath + "." + Result;
  }
  return Result;
}

void TPersistent::DefineProperties(TFiler*) {}

}  // namespace vx
