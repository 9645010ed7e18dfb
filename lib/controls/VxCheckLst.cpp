/*
 * Sets, clears or inverts the check mark of every item by index, and registers the class with the
 * class registry.
 */
#include "controls/VxCheckLst.h"

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"

namespace vx {

VX_CLASS_IMPL(TVxChecklistBox) {}

void TVxChecklistBox::CheckAll() {
  for (int I = 0; I < Items()->Count(); ++I) SetChecked(I, true);
}

void TVxChecklistBox::UnCheckAll() {
  for (int I = 0; I < Items()->Count(); ++I) SetChecked(I, false);
}

void TVxChecklistBox::ChangeCheckAll() {
  // Each mark is read just before it is written, so every item flips on its own.
  for (int I = 0; I < Items()->Count(); ++I) SetChecked(I, !Checked(I));
}

void RegisterVxCheckLstClasses() { RegisterClasses({TVxChecklistBox::StaticClass()}); }

}  // namespace vx
