/*
 * Helpers of tVxStringList over its inherited string list: trimming each item within a single
 * BeginUpdate/EndUpdate pair, a search by token, and filling the list from ListFiles.
 */
#include "core/VxStringList.h"

#include "core/PathUtil.h"
#include "core/StrUtil.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"

namespace vx {

VX_CLASS_IMPL(tVxStringList) {}

void tVxStringList::TrimAll() {
  BeginUpdate();
  for (int i = 0; i < Count(); ++i) SetStrings(i, AllTrimStr(Strings(i)));
  EndUpdate();
}

int tVxStringList::IndexOfToken(const std::string& Value, int TokenNo, const std::string& Sep) const {
  // Walking down from the end makes the last matching item win.
  for (int i = Count() - 1; i >= 0; --i)
    if (SameText(ExtractToken(Strings(i), Sep, TokenNo), Value)) return i;
  return -1;
}

tVxStringList* tVxStringList::LoadFileNames(const std::string& Mask, int Attr) {
  ListFiles(Mask, Attr, this);
  return this;
}

}  // namespace vx
