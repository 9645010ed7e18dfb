// tVxStringList: the class library's string list with the core's token and
// file-name helpers.
#pragma once

#include <string>

#include "rtl/StringList.h"

namespace vx {

class tVxStringList : public TStringList {
  VX_CLASS(tVxStringList, TStringList)

 public:
  tVxStringList() = default;

  // Every item replaced by its AllTrimStr (spaces only).
  void TrimAll();
  // The index of the last item whose token TokenNo (ExtractToken by Sep)
  // equals Value without regard to ASCII case; -1 when none.
  int IndexOfToken(const std::string& Value, int TokenNo, const std::string& Sep) const;
  // ListFiles(Mask, Attr, this); returns the list itself.
  tVxStringList* LoadFileNames(const std::string& Mask, int Attr);
};

}  // namespace vx
