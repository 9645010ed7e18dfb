// The library's check list box: the class library's one with the check
// marks of every item set, cleared or inverted at once.
//
// Main thread only.
#pragma once

#include "ui/CheckLst.h"

namespace vx {

class TVxChecklistBox : public TCheckListBox {
  VX_CLASS(TVxChecklistBox, TCheckListBox)

 public:
  explicit TVxChecklistBox(TComponent* AOwner) : TCheckListBox(AOwner) {}
  // Each walks the items from the first to the last through Checked (no
  // OnClickCheck fires); nothing for an empty list.
  void CheckAll();
  void UnCheckAll();
  void ChangeCheckAll();
};

void RegisterVxCheckLstClasses();

}  // namespace vx
