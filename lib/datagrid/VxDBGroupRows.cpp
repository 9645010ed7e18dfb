// Which row of a grouping dataset the current record is. Kept apart: the
// grouping dataset's header brings the plain (non-visual) graphics types,
// which the visual layer's own ones replace in the grid's other files.
#include "datasets/GroupDataSet.h"

namespace vx {

// 1 for a group head row, 2 for a group footer row, 0 for any other row or dataset.
int GroupDataSetRowKind(TDataSet* DataSet) {
  auto* G = dynamic_cast<TVxGroupDataset*>(DataSet);
  if (!G) return 0;
  if (G->IsHeadRow()) return 1;
  return G->IsFooterRow() ? 2 : 0;
}

}  // namespace vx
