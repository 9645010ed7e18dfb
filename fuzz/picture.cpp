// A picture as a form or a file may hold one: the same bytes read as a BMP
// bitmap, an icon and a JPEG file (each reader refuses what is not its
// format), the JPEG with one of the decoder's option sets, chosen by the
// input's length so that every set meets every kind of damage.
#include "FuzzSupport.h"
#include "FuzzUi.h"
#include "arkiva/ui/JpgImg.h"
#include "rtl/StringStream.h"
#include "ui/Graphics.h"

using namespace vx;

namespace {

const TJpegDecodeOptions OptionSets[] = {
    {},
    {TrueColor, Integ, None, false, false, false, false},
    {_16, FastInteg, Ordered, false, false, false, false},
    {_256, FloatingPoint, FS, false, true, true, false},
    {_256, Integ, FS, true, false, false, false},
    {TrueColor, FloatingPoint, None, false, true, false, false},
    {_16, Integ, FS, false, false, false, true},
    {_256, FastInteg, None, false, false, true, true},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::StartUi();
  const std::string Bytes(fuzz::AsText(Data, Size));
  fuzz::Expect([&] {
    TStringStream In{Bytes};
    TBitmap B;
    B.LoadFromStream(&In);
    B.ScanLine(0);
  });
  fuzz::Expect([&] {
    TStringStream In{Bytes};
    TIcon I;
    I.LoadFromStream(&In);
  });
  fuzz::Expect([&] {
    TBitmap B;
    int Calls = 0;
    DecodeJpeg(Bytes.data(), Bytes.size(), OptionSets[Size % std::size(OptionSets)], &B, [&](int) { ++Calls; });
  });
  return 0;
}
