// The grouping dataset for the grid's model test, made in a file of its own
// (its header brings the plain graphics types that the visual layer's
// replace): a memory dataset of people in groups, grouped with a head and a
// footer row per group.
#pragma once

#include <memory>

#include "data/DataSet.h"

namespace vx::test {

struct TGroupModel {
  std::unique_ptr<TDataSet> Source;
  std::unique_ptr<TDataSet> Grouped;
  TGroupModel();
  ~TGroupModel();
};

// Rows (ID, V, G) in groups of G; the grouped dataset open over them.
std::unique_ptr<TGroupModel> MakeGroupModel(unsigned Seed, int Rows);
// A row's id: ID for a data row, 1000 + G for a head row, 2000 + G for a footer row.
int GroupRowId(TDataSet* Grouped);

}  // namespace vx::test
