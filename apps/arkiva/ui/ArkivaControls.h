// Small controls Arkiva's windows share.
#pragma once

#include "arkiva/ui/VxEdit.h"

namespace vx {

// A folder edit: the edit with one open-folder button that asks for a
// folder (starting at the edit's text) and takes the one chosen.
class TArkivaFolderEdit : public TVxEdit {
  VX_CLASS(TArkivaFolderEdit, TVxEdit)

 public:
  explicit TArkivaFolderEdit(TComponent* AOwner);
  // Asks for a folder as the button does; true when one was chosen.
  bool ChooseFolder();

 private:
  void ButtonPressed(TObject*) { ChooseFolder(); }
};

}  // namespace vx
