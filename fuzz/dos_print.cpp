// A DOS print file as Pagell picks it up: printed to the recording printer
// (every escape, control byte and box character of the renderer), then
// rendered into a picture as the preview does, its last page drawn again at
// another zoom.
#include "FuzzSupport.h"
#include "FuzzUi.h"
#include "pagell/ui/VxDosprint.h"
#include "ui/Graphics.h"

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TRecordingPrinter* Recorder = fuzz::StartUi();
  const std::string File = fuzz::ScratchFile("print.lst", fuzz::AsText(Data, Size));
  fuzz::Expect([&] {
    TVxDosPrint R(nullptr);
    R.SetDefaultPrinter("Laser");
    R.Print(File, 100);
  });
  Recorder->Clear();
  fuzz::Expect([&] {
    TVxDosPrint R(nullptr);
    R.SetDefaultPrinter("Laser");
    TBitmap Image;
    R.RenderToImage(File, &Image, nullptr, true);
    R.SetZoom(50);
    R.RenderPage(R.PageCount());
  });
  Recorder->Clear();
  return 0;
}
