/*
 * Refuses a folder whose name the program cannot keep at each way it enters the edit, by raising
 * the text that PickedEntryRefusal or UnkeptNameMessage gives.
 */
#include "arkiva/ui/VxTargetFolderEdit.h"

#include "arkiva/SetRules.h"
#include "rtl/ClassBuilder.h"

namespace vx {

VX_CLASS_IMPL(TVxTargetFolderEdit) {}

void TVxTargetFolderEdit::DoAfterDialog(std::string& Name, bool& Action) {
  inherited::DoAfterDialog(Name, Action);
  // A cancelled dialog leaves nothing to check.
  if (!Action) return;
  if (const std::string Refusal = PickedEntryRefusal(Name); !Refusal.empty()) throw Exception(Refusal);
}

void TVxTargetFolderEdit::ReceptFileDir(const std::string& FileName) {
  // Checked before the inherited call, so a refused drop throws before the edit takes the name.
  if (const std::string Refusal = PickedEntryRefusal(FileName); !Refusal.empty()) throw Exception(Refusal);
  inherited::ReceptFileDir(FileName);
}

void TVxTargetFolderEdit::TextRefused(const std::string& Shown) { throw Exception(UnkeptNameMessage(Shown)); }

}  // namespace vx
