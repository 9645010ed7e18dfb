/*
 * Wires the edit's one button to ChooseFolder, which opens the folder dialog at the current text
 * and, unless cancelled, writes the chosen folder back.
 */
#include "arkiva/ui/ArkivaControls.h"

#include "rtl/ClassBuilder.h"

namespace vx {

VX_CLASS_IMPL(TArkivaFolderEdit) {}

TArkivaFolderEdit::TArkivaFolderEdit(TComponent* AOwner) : TVxEdit(AOwner) {
  SetBtn1Kind(vxBtnOpenFolder);
  SetBtn1Visible(true);
  OnBtn1Click = TNotifyEvent::Method(this, &TArkivaFolderEdit::ButtonPressed);
}

bool TArkivaFolderEdit::ChooseFolder() {
  std::string Folder = Text();
  if (!SelectDirectory("", "", Folder)) return false;
  SetText(Folder);
  return true;
}

}  // namespace vx
