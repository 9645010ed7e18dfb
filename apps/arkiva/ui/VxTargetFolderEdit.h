// TVxTargetFolderEdit: the folder edit of a folder that a run writes into (a
// set's output, work and duplicate folders; a row's output folder in the run
// window). A run must write into the very folder the user chose, so a folder
// whose name the program cannot keep is refused where it comes in, with the
// message of the sets' source entries, and the text stays as it was: a
// folder chosen with the edit's button or dropped on it whose name code page
// 1250 cannot hold (it comes with "?" in place of those letters), and such
// letters typed or pasted (the message names the folder with them written
// out, as "<U+0395>"). The refusal is raised, for the application's handler
// to show.
#pragma once

#include "controls/VxToolEdit.h"

namespace vx {

class TVxTargetFolderEdit : public TVxFolderEdit {
  VX_CLASS(TVxTargetFolderEdit, TVxFolderEdit)

 public:
  explicit TVxTargetFolderEdit(TComponent* AOwner) : TVxFolderEdit(AOwner) {}

 protected:
  void DoAfterDialog(std::string& Name, bool& Action) override;
  void ReceptFileDir(const std::string& FileName) override;
  void TextRefused(const std::string& Shown) override;
};

}  // namespace vx
