/*
 * Builds the fixture the header declares. The constructor fills a memory dataset with Records
 * generated rows, sets it back to its first record, and joins it through the data source to a
 * TProbeVxGrid on a shown form. IdInRow and Shot read that grid afterwards without leaving any
 * change behind.
 */
#include "GridTestSupport.h"

#include "data/Field.h"
#include "data/FieldDefs.h"
#include "datagrid/VxDBGridEditors.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Finally.h"
#include "ui/Snapshot.h"

namespace vx::test {

VX_CLASS_IMPL(TProbeVxGrid) {}

TGridFixture::TGridFixture(int Records, int Width, int Height) : Form(ShownForm(Width + 20, Height + 20)) {
  Data.FieldDefs()->Add("Id", ftInteger);
  Data.FieldDefs()->Add("Name", ftString, 12);
  Data.FieldDefs()->Add("City", ftString, 10);
  Data.FieldDefs()->Add("Amount", ftFloat);
  Data.FieldDefs()->Add("Paid", ftBoolean);
  Data.FieldDefs()->Add("Done", ftInteger);
  Data.Open();
  const char* Cities[] = {"Pécs", "Győr", "Szeged", "Eger"};
  // Each row's values follow from its number. For I = 3 that is Name "Név 3", City Cities[3]
  // "Eger", Amount 3751.5, Paid true because 3 % 3 == 0, and Done 51.
  for (int I = 1; I <= Records; ++I)
    Data.AppendRecord({I, "Név " + std::to_string(I), Cities[I % 4], I * 1250.5, I % 3 == 0, (I * 17) % 101});
  Data.First();
  Source.SetDataSet(&Data);
  Grid = new TProbeVxGrid(Form.get());
  Grid->SetParent(Form.get());
  Grid->SetBounds(0, 0, Width, Height);
  Grid->SetDataSource(&Source);
  ShowForm(Form.get());
}

int TGridFixture::IdInRow(int Row) {
  TGridDataLink* L = Grid->DataLink();
  int Old = L->ActiveRecord();
  L->SetActiveRecord(Row);
  // The link's active record is put back when the function returns or throws, after the Id has
  // been read, so the caller's current row is kept.
  TFinally Back([L, Old] { L->SetActiveRecord(Old); });
  return Data.FieldByName("Id")->AsInteger();
}

std::unique_ptr<TBitmap> TGridFixture::Shot(const std::string& Name) {
  auto B = SnapshotControl(Grid, true);
  SaveBitmapAsPng(B.get(), ShotFile(Name + ".png"));
  return B;
}

}  // namespace vx::test
