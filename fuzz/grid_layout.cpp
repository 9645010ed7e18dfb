// A data grid's column layout as the current user's store may hold it: read
// into a grid over a table (columns, widths, fonts, titles, footers, sort
// marks and the filter templates), the grid painted with it, then saved into
// another section and read back into a second grid.
#include "FuzzSettings.h"
#include "FuzzSupport.h"
#include "FuzzTable.h"
#include "FuzzUi.h"
#include "data/DataSource.h"
#include "datagrid/VxDBGrid.h"
#include "datagrid/VxDBGridUtils.h"
#include "ui/Snapshot.h"

using namespace vx;

namespace {

const char* const Key = "Software\\Vornel\\Fuzz";

// A grid on a form of its own over the table.
struct TGridOnForm {
  TForm Form{nullptr};
  TVxDBGrid* Grid = new TVxDBGrid(&Form);
  explicit TGridOnForm(TDataSource* Source) {
    Form.SetBorderStyle(bsNone);
    Form.SetBounds(0, 0, 320, 160);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 320, 160);
    Grid->SetDataSource(Source);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::StartUi();
  static TDataSource Source{nullptr};
  Source.SetDataSet(&fuzz::ExprTable());
  fuzz::SetCurrentUserSettings(fuzz::AsText(Data, Size));
  TGridOnForm A(&Source);
  fuzz::Expect([&] {
    LoadColumnLayout(A.Grid, Key, "Grid");
    SnapshotControl(A.Grid);
  });
  fuzz::Expect([&] {
    SaveColumnLayout(A.Grid, Key, "Again");
    TGridOnForm B(&Source);
    LoadColumnLayout(B.Grid, Key, "Again");
  });
  return 0;
}
