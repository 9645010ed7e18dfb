// The data grid's test fixture: a memory dataset of twelve people with
// fields of several kinds, a data source, and a TVxDBGrid on a shown
// borderless form (offscreen), plus a grid that counts its hook calls.
#pragma once

#include <memory>
#include <string>

#include "data/DataSource.h"
#include "datagrid/VxDBGrid.h"
#include "datasets/MemoryDataSet.h"
#include "testing/ui/ListsTestSupport.h"
#include "testing/ui/UiTestSupport.h"

namespace vx::test {

// A grid whose hooks for the filter bar and sorting are counted.
class TProbeVxGrid : public TVxDBGrid {
  VX_CLASS(TProbeVxGrid, TVxDBGrid)

 public:
  using TVxDBGrid::TVxDBGrid;
  int FilterApplied = 0;
  int SortNotices = 0;
  void ApplyFilterBar() override { ++FilterApplied; }
  void SortChanged() override {
    ++SortNotices;
    TVxDBGrid::SortChanged();
  }
  using TVxDBGrid::GetClientRect;
  using TVxDBGrid::Loaded;
  using TVxDBGrid::SetComponentStateFlag;
  std::string GetEditMaskOf(int ACol, int ARow) { return GetEditMask(ACol, ARow); }
};

// Id, Name (12), City (10), Amount (float), Paid (Boolean), Done (integer 0..100).
struct TGridFixture {
  TVxMemoryDataSet Data{nullptr};
  TDataSource Source{nullptr};
  std::unique_ptr<TForm> Form;
  TProbeVxGrid* Grid = nullptr;

  explicit TGridFixture(int Records = 12, int Width = 420, int Height = 240);
  int Id() { return Data.FieldByName("Id")->AsInteger(); }
  // The Id shown in a data row (raw row TitleOffset + Row), read through the link's window.
  int IdInRow(int Row);
  // The picture of the grid, saved as Name.png in the shots folder.
  std::unique_ptr<TBitmap> Shot(const std::string& Name);
};

}  // namespace vx::test
