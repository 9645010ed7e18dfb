// Timing of the DOS print-file renderer, run by hand:
//   QT_QPA_PLATFORM=offscreen build/apps/pagell/ui/pagell_dosprint_bench [PAGES]
// renders a listing of PAGES sheets (default 1,000) of 66 lines by 132
// columns to the recording printer (600 dpi) and into a page image (96 dpi,
// the preview's first pass and then every page drawn on its own), and prints
// pages a second for each.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pagell/ui/VxDosprint.h"
#include "pagellsample/PrintFileWriter.h"
#include "ui/Forms.h"

using namespace vx;

namespace {

double Seconds(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

}  // namespace

int main(int argc, char** argv) {
  Application()->Initialize(argc, argv);
  const int Pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const std::filesystem::path File = std::filesystem::temp_directory_path() / "pagell-bench.lst";
  {
    const std::string Bytes = printfile::Listing(Pages);
    std::ofstream(File, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  }
  delete SetPrinter(new TRecordingPrinter());
  TVxDosPrint R(nullptr);
  R.SetDefaultPrinter("Recorder");

  auto Start = std::chrono::steady_clock::now();
  R.Print(File.string(), 100);
  double T = Seconds(Start);
  std::printf("recording printer, 600 dpi: %d pages in %.2f s, %.0f pages/s\n", Pages, T, Pages / T);
  static_cast<TRecordingPrinter*>(Printer())->Clear();

  TBitmap Image;
  Start = std::chrono::steady_clock::now();
  R.RenderToImage(File.string(), &Image, nullptr, true);
  T = Seconds(Start);
  std::printf("image, first pass (page 1 drawn, all recorded): %d pages in %.2f s, %.0f pages/s\n", R.PageCount(), T,
              R.PageCount() / T);
  Start = std::chrono::steady_clock::now();
  for (int i = 1; i <= R.PageCount(); ++i) R.RenderPage(i);
  T = Seconds(Start);
  std::printf("image, every page drawn alone, 96 dpi: %d pages in %.2f s, %.0f pages/s\n", R.PageCount(), T,
              R.PageCount() / T);
  std::filesystem::remove(File);
  return 0;
}
