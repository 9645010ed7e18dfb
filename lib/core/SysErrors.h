// TSysErrors: the per-field error texts that the system controller collects
// while it rewrites a database error (TSystemCtrl::ProcessText), so that a
// form can show each message beside its field.
#pragma once

#include <string>

#include "rtl/ObjectList.h"

namespace vx {

class TSysErrorItem : public TObject {
  VX_CLASS(TSysErrorItem, TObject)

 public:
  std::string Field;
  std::string Table;
  std::string Text;  // lines separated by CR LF
};

class TSysErrors : public TObjectList {
  VX_CLASS(TSysErrors, TObjectList)

 public:
  // A new, empty item, appended.
  TSysErrorItem* Add();
  TSysErrorItem* Items(int Index) const { return static_cast<TSysErrorItem*>(TObjectList::Items(Index)); }
  // The last item whose Field equals Field without regard to ASCII case; -1 / nullptr when none.
  int IndexOfField(const std::string& Field) const;
  TSysErrorItem* FindByField(const std::string& Field) const;
};

}  // namespace vx
