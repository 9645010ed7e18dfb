// Sorting of the data grid by its titles: the ORDER BY list of a dataset's
// SQL text rewritten to the grid's sort fields.
#pragma once

#include <string>

namespace vx {

// Text with the list after its first "Order by" (up to the end of the list)
// replaced by SortFields; unchanged without an "Order by" and a list.
std::string RewriteOrderBy(const std::string& Text, const std::string& SortFields);
// Raises unless every entry of SortFields is a plain field name ("." allowed)
// followed by Asc or Desc: only such a list goes into SQL text.
void CheckSortFields(const std::string& SortFields);

}  // namespace vx
