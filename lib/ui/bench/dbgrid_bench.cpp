// dbgrid_bench: the data grid over a memory dataset of 100,000 rows. It
// opens the grid on a shown form, pages from the top to the bottom with the
// PgDn key (each step painted at once, as the screen would be), edits a cell
// through the in-place editor, and prints the times. A page step should cost
// well under a frame (16 ms). Run by hand:
//   build/lib/ui/ui_dbgrid_bench [ROWS]
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/DataSource.h"
#include "data/FieldDefs.h"
#include "data/Field.h"
#include "datasets/MemoryDataSet.h"
#include "rtl/Prompt.h"
#include "ui/DBGrids.h"
#include "ui/Forms.h"

namespace {

using namespace vx;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point A, Clock::time_point B) {
  return std::chrono::duration<double, std::milli>(B - A).count();
}

// The key as the user presses it on the grid's window, then the grid painted.
void Press(TDBGrid* Grid, Qt::Key Key) {
  QTest::keyClick(Grid->Widget()->window()->windowHandle(), Key);
  Grid->Repaint();
}

}  // namespace

int main(int argc, char** argv) {
  const int Rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  Application()->Initialize(argc, argv);
  SetPromptHandler(nullptr);

  auto T0 = Clock::now();
  TVxMemoryDataSet Data(nullptr);
  Data.FieldDefs()->Add("Id", ftInteger);
  Data.FieldDefs()->Add("Name", ftString, 20);
  Data.FieldDefs()->Add("City", ftString, 12);
  Data.FieldDefs()->Add("Amount", ftFloat);
  Data.Open();
  const char* Cities[] = {"Budapest", "Pécs", "Győr", "Szeged", "Debrecen"};
  for (int I = 1; I <= Rows; ++I)
    Data.AppendRecord({I, "Ügyfél " + std::to_string(I), Cities[I % 5], I * 1.25});
  Data.First();
  auto T1 = Clock::now();

  TDataSource Source(nullptr);
  Source.SetDataSet(&Data);
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetBounds(50, 50, 640, 480);
  auto* Grid = new TDBGrid(Form.get());
  Grid->SetParent(Form.get());
  Grid->SetAlign(alClient);
  Grid->SetDataSource(&Source);
  Form->Show();
  Grid->SetFocus();
  Grid->Repaint();
  QApplication::processEvents();
  auto T2 = Clock::now();

  // Page by page from the top to the bottom.
  std::vector<double> Steps;
  double KeyPart = 0, PaintPart = 0;
  int Pages = 0;
  while (!Data.Eof() && Pages < Rows) {
    int Before = Data.RecNo();
    auto S0 = Clock::now();
    QTest::keyClick(Grid->Widget()->window()->windowHandle(), Qt::Key_PageDown);
    auto S1 = Clock::now();
    Grid->Repaint();
    auto S2 = Clock::now();
    Steps.push_back(Ms(S0, S2));
    KeyPart += Ms(S0, S1);
    PaintPart += Ms(S1, S2);
    ++Pages;
    if (Data.RecNo() == Before) break;  // at the last row
  }
  const int LastId = Data.FieldByName("Id")->AsInteger();

  // Edit a cell in the middle: the Name of row Rows / 2.
  auto E0 = Clock::now();
  Data.First();
  Data.MoveBy(Rows / 2 - 1);
  Grid->SetSelectedIndex(1);
  Press(Grid, Qt::Key_F2);
  QWindow* Win = Grid->Widget()->window()->windowHandle();
  QTest::keyClick(Win, Qt::Key_A, Qt::ControlModifier);
  for (char C : std::string("Javitott")) QTest::keyClick(Win, C);
  Press(Grid, Qt::Key_Return);
  Data.CheckBrowseMode();
  auto E1 = Clock::now();
  const std::string Edited = Data.FieldByName("Name")->AsString();
  const int EditedId = Data.FieldByName("Id")->AsInteger();

  std::vector<double> Sorted = Steps;
  std::sort(Sorted.begin(), Sorted.end());
  auto Pct = [&](double P) { return Sorted.empty() ? 0.0 : Sorted[std::min(Sorted.size() - 1, size_t(P * Sorted.size()))]; };
  double Sum = 0;
  for (double S : Steps) Sum += S;
  std::printf("rows %d: filled in %.0f ms; grid opened and painted in %.1f ms (%d rows shown)\n", Rows, Ms(T0, T1),
              Ms(T1, T2), Grid->VisibleRowCount());
  std::printf("page down %d times to id %d: total %.0f ms; a step: mean %.2f, median %.2f, 95%% %.2f, max %.2f ms\n",
              Pages, LastId, Sum, Steps.empty() ? 0.0 : Sum / Steps.size(), Pct(0.5), Pct(0.95),
              Sorted.empty() ? 0.0 : Sorted.back());
  std::printf("of which the key %.0f ms, the painting %.0f ms\n", KeyPart, PaintPart);
  std::printf("edit of row %d: \"%s\" in %.1f ms\n", EditedId, Edited.c_str(), Ms(E0, E1));
  const bool Ok = LastId == Rows && EditedId == Rows / 2 && Edited == "Javitott";
  if (!Ok) std::printf("FAILED: the last page or the edit did not land where expected\n");
  return Ok ? 0 : 1;
}
