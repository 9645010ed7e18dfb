// The buffer-window model test as a harness that any dataset can run: random
// sequences of moves, edits, inserts, deletes, filter switches, bookmark
// jumps and record numbers, applied to the dataset and to a plain list of
// rows; after every step the cursor, BOF/EOF, the record count and number
// and every row of the windows of several data links (a grid, a grid whose
// height changes, a one-row control) must agree with the list.
#pragma once

#include <functional>
#include <vector>

#include "data/DataSet.h"

namespace vx::testing {

struct TModelRow {
  int Id;
  int V;
};

// The dataset under test and what the harness must know of it.
struct TModelSubject {
  // Open, holding Rows.
  TDataSet* DataSet = nullptr;
  // Its rows in order. The dataset's filter (switched by SetFiltered) must
  // show exactly the rows whose V is not a multiple of 3.
  std::vector<TModelRow> Rows;
  // The id of the dataset's current record, read through its fields.
  std::function<int()> CurrentId;
  // Records can be edited, inserted, appended and deleted; the dataset then
  // has the integer fields "ID" and "V".
  bool Editable = true;
  // RecNo and RecordCount count every row, shown or not.
  bool PhysicalNumbers = false;
  // Reading the current record delivers it even when the filter refuses it
  // (the harness then goes by number or bookmark to shown rows only).
  bool CurrentIgnoresFilter = false;
  // Switching the filter keeps the current row when it is shown afterwards;
  // else the dataset goes to its first row.
  bool FilterKeepsRow = false;
};

// Runs Steps random steps (GoogleTest assertions report the first mismatch,
// naming the step); BufferCount is the grid's number of rows.
void RunDataSetModel(TModelSubject& Subject, int BufferCount, unsigned Seed, int Steps = 3000);

}  // namespace vx::testing
