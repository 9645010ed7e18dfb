// Timing of the DOS print-file renderer, run by hand:
//   QT_QPA_PLATFORM=offscreen build/apps/pagell/ui/pagell_dosprint_bench [PAGES [PARTS]]
// PARTS (comma-separated, all unless given):
//   listing  a listing of PAGES sheets (default 1,000) of 66 lines by 132
//            columns to the recording printer (600 dpi) and into a page image
//            (96 dpi, the preview's first pass and then every page drawn on
//            its own);
//   raster   the same listing in box-character frames drawn page by page
//            into a page image of 300 dots an inch, each page then taken as
//            8-bit grey (what a printer's raster stage does); "raster,sums"
//            also prints a checksum of all pages, to compare two builds.
// Each part prints pages a second.
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pagell/ui/VxDosprint.h"
#include "pagellsample/PrintFileWriter.h"
#include "ui/Forms.h"
#include "ui/Graphics.h"

using namespace vx;

namespace {

double Seconds(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void WriteFile(const std::filesystem::path& File, const std::string& Bytes) {
  std::ofstream(File, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

// The recording printer (A4, 600 dpi) in the global printer's place.
void UseRecorder() { delete SetPrinter(new TRecordingPrinter()); }

void Listing(int Pages, const std::filesystem::path& File) {
  WriteFile(File, printfile::Listing(Pages));
  UseRecorder();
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
}

// A row of 32-bit pixels (0xAARRGGBB) as 8-bit grey.
void ToGrey(const uint32_t* __restrict In, uint8_t* __restrict Out, int Count) {
  for (int X = 0; X < Count; ++X)
    Out[X] = static_cast<uint8_t>(GrayLevel((In[X] >> 16) & 0xFF, (In[X] >> 8) & 0xFF, In[X] & 0xFF));
}

// The framed listing to a raster of 300 dots an inch: the pages recorded,
// then each drawn into the page image (the preview's 96 dots an inch at
// 312 %) and taken as 8-bit grey, as a printer's raster stage does. With
// Sums, a checksum of every page's pixels (outside the timing) lets two
// builds be compared page for page.
void Raster(int Pages, const std::filesystem::path& File, bool Sums) {
  WriteFile(File, printfile::FramedListing(Pages));
  UseRecorder();
  TVxDosPrint R(nullptr);
  R.SetZoom(312);
  TBitmap Image;
  std::vector<uint8_t> Grey;
  double Drawing = 0, Total = 0;
  uint64_t Sum = 1469598103934665603ull;  // FNV-1a of the grey pages
  auto Start = std::chrono::steady_clock::now();
  R.RenderToImage(File.string(), &Image, nullptr, false);
  Total += Seconds(Start);
  for (int Page = 1; Page <= R.PageCount(); ++Page) {
    Start = std::chrono::steady_clock::now();
    R.RenderPage(Page);
    Drawing += Seconds(Start);
    const QImage& Pixels = Image.Image();
    const int Width = Pixels.width();
    Grey.resize(static_cast<size_t>(Width) * Pixels.height());
    for (int Y = 0; Y < Pixels.height(); ++Y)
      ToGrey(reinterpret_cast<const uint32_t*>(Pixels.constScanLine(Y)), Grey.data() + static_cast<size_t>(Y) * Width,
             Width);
    Total += Seconds(Start);
    if (Sums)
      for (uint8_t G : Grey) Sum = (Sum ^ G) * 1099511628211ull;
  }
  std::printf("framed listing to a 300 dpi raster: %d pages, %.2f s drawn (%.1f pages/s), %.2f s with 8-bit grey "
              "(%.1f pages/s)\n",
              R.PageCount(), Drawing, R.PageCount() / Drawing, Total, R.PageCount() / Total);
  if (Sums) std::printf("pixel sum of the grey pages: %016llx\n", static_cast<unsigned long long>(Sum));
}

}  // namespace

int main(int argc, char** argv) {
  Application()->Initialize(argc, argv);
  const int Pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const std::string Parts = argc > 2 ? argv[2] : "listing,raster";
  const std::filesystem::path File = std::filesystem::temp_directory_path() / "pagell-bench.lst";
  if (Parts.find("listing") != std::string::npos) Listing(Pages, File);
  if (Parts.find("raster") != std::string::npos) Raster(Pages, File, Parts.find("sums") != std::string::npos);
  std::filesystem::remove(File);
  return 0;
}
