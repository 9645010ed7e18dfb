// The cell grid built in code for its tests.
#pragma once

#include <vector>

#include "controls/VxGridEdit.h"

namespace vx::test {

// A grid on Parent with columns and rows of the sizes given, at (0, 0).
inline TVxGridEdit* NewGrid(TWinControl* Parent, const std::vector<int>& ColSizes, const std::vector<int>& RowSizes) {
  auto* G = new TVxGridEdit(Parent);
  G->SetParent(Parent);
  for (int Size : ColSizes) G->AddColumn()->SetSize(Size);
  for (int Size : RowSizes) G->AddRow()->SetSize(Size);
  return G;
}

}  // namespace vx::test
