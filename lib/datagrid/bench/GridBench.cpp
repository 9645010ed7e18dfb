// Timing of the data grid over a large DBF table through an NTX index, run
// by hand: build/lib/datagrid/grid_bench [records [pages]]
//
// Writes a table of RECORDS records (default 1,000,000; every 17th deleted)
// and an index on NAME into the temporary folder (once per size), opens it
// read-only with deleted records hidden and the index active, shows it in a
// 900 x 600 grid drawn offscreen, paints one page, then steps a page at a
// time from the top (PAGES steps, default all the way to the bottom), each
// step the scroll bar's page-down and a paint of the whole grid. Prints the
// first page, the average, median and slowest step.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "data/DataSource.h"
#include "datagrid/VxDBGrid.h"
#include "datagrid/VxDBGridEditors.h"
#include "dbf/DbfFieldCodec.h"
#include "dbf/DbfNtx.h"
#include "dbf/DbfTableFile.h"
#include "dbf/NtxIndex.h"
#include "dbf/SmartDbf.h"
#include "rtl/FileHandles.h"
#include "rtl/Files.h"
#include "rtl/TempFiles.h"
#include "testing/dbf/DbfTables.h"
#include "ui/Forms.h"
#include "ui/Snapshot.h"

using namespace vx;

namespace {

double Ms(std::chrono::steady_clock::time_point Since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Since).count();
}

void MakeTable(const std::string& Name, long Count) {
  testing::CreateDbf(Name, {{"NAME", 'C', 20}, {"CITY", 'C', 12}, {"AMOUNT", 'N', 12, 2}, {"QTY", 'N', 5}});
  int H = FileOpen(Name, fmOpenReadWrite);
  TDbfHeader Head;
  FileRead(H, Head.Bytes, 32);
  std::string Header(Head.HeaderLength(), '\0');
  FileSeek(H, 0, soFromBeginning);
  FileRead(H, Header.data(), Head.HeaderLength());
  TVxDbfFieldDefs Defs;
  DbfReadFieldDescriptors(reinterpret_cast<const unsigned char*>(Header.data()), Head.HeaderLength(), Defs);
  const int Len = Head.RecordLength();
  const char* Names[] = {"Kovács", "Nagy", "Tóth", "Szabó", "Horváth", "Varga", "Kiss", "Molnár"};
  const char* Cities[] = {"Pécs", "Érd", "Budapest", "Szeged", "Győr", ""};
  std::string Block;
  FileSeek(H, Head.HeaderLength(), soFromBeginning);
  uint32_t Seed = 1;
  for (long R = 1; R <= Count; ++R) {
    Seed = Seed * 1103515245 + 12345;
    std::string Rec(Len, ' ');
    if (R % 17 == 0) Rec[0] = '*';
    auto* P = reinterpret_cast<unsigned char*>(Rec.data());
    std::string N = std::string(Names[Seed % 8]) + " " + std::to_string(R);
    DbfSetFieldData(Defs[0], P, N.c_str());
    DbfSetFieldData(Defs[1], P, Cities[(Seed >> 8) % 6]);
    double Amount = static_cast<int>((Seed >> 4) % 2000000) / 100.0 - 10000;
    DbfSetFieldData(Defs[2], P, &Amount);
    int32_t Qty = static_cast<int32_t>((Seed >> 12) % 199) - 99;
    DbfSetFieldData(Defs[3], P, &Qty);
    Block += Rec;
    if (Block.size() >= static_cast<size_t>(Len) * 10000 || R == Count) {
      FileWrite(H, Block.data(), static_cast<int>(Block.size()));
      Block.clear();
    }
  }
  char Eof = 0x1A;
  FileWrite(H, &Eof, 1);
  Head.SetRecordCount(static_cast<uint32_t>(Count));
  FileSeek(H, 0, soFromBeginning);
  FileWrite(H, Head.Bytes, 32);
  FileClose(H);
}

}  // namespace

int main(int argc, char** argv) {
  long Records = argc > 1 ? std::atol(argv[1]) : 1000000;
  long Pages = argc > 2 ? std::atol(argv[2]) : -1;
  Application()->Initialize(argc, argv);
  std::string Folder = GetTempPath();
  std::string Table = Folder + "grid_bench_" + std::to_string(Records) + ".dbf";
  std::string Index = Folder + "grid_bench_" + std::to_string(Records) + ".ntx";
  if (!FileExists(Table) || !FileExists(Index)) {
    auto Start = std::chrono::steady_clock::now();
    MakeTable(Table, Records);
    TVxDbfNtx T(nullptr);
    T.SetDBFFileName(Table);
    T.AccessMode()->SetAccessMode(0x12);
    T.Open();
    auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
    I->SetNTXFileName(Index);
    I->SetKeyExpresion("NAME");
    I->CreateIndex(false);
    std::printf("table and index written in %.0f ms\n", Ms(Start));
  }
  TVxDbfNtx T(nullptr);
  T.SetDBFFileName(Table);
  T.SetSetDeleted(true);
  T.Open();
  auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
  I->SetNTXFileName(Index);
  I->SetActive(true);
  TDataSource Source(nullptr);
  Source.SetDataSet(&T);
  TForm Form(nullptr);
  Form.SetBounds(0, 0, 920, 620);
  auto* G = new TVxDBGrid(&Form);
  G->SetParent(&Form);
  G->SetBounds(0, 0, 900, 600);
  G->GridStyle()->SetStyle(gsPriceList);
  G->SetDataSource(&Source);
  Form.Show();
  TBitmap Page;
  Page.SetWidth(G->Width());
  Page.SetHeight(G->Height());
  auto Paint = [&] { G->PaintTo(Page.Canvas(), 0, 0); };
  auto Start = std::chrono::steady_clock::now();
  T.First();
  Paint();
  std::printf("%ld records, %d rows a page: first page %.2f ms\n", Records, G->DataLink()->RecordCount(), Ms(Start));
  std::vector<double> Steps;
  auto All = std::chrono::steady_clock::now();
  while (!T.Eof() && (Pages < 0 || static_cast<long>(Steps.size()) < Pages)) {
    auto S = std::chrono::steady_clock::now();
    G->Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
    Paint();
    Steps.push_back(Ms(S));
  }
  double Total = Ms(All);
  if (Steps.empty()) return 0;
  std::vector<double> Sorted = Steps;
  std::sort(Sorted.begin(), Sorted.end());
  std::printf("%zu page steps in %.0f ms: average %.3f ms, median %.3f ms, slowest %.3f ms\n", Steps.size(), Total,
              Total / Steps.size(), Sorted[Sorted.size() / 2], Sorted.back());
  return 0;
}
