// A printer slot's stored set-up block ("PrinterSetup"): decoded, and what
// decodes must encode and decode again to the same set-up; then restored on
// the printer object (its device mode read by the printer layer), whose
// set-up must in turn restore to the same settings.
#include "FuzzSupport.h"
#include "FuzzUi.h"
#include "pagell/PrinterSetupBlob.h"

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::StartUi();
  fuzz::Expect([&] {
    const TPrinterSetup Setup = DecodePrinterSetup(fuzz::AsText(Data, Size));
    if (DecodePrinterSetup(EncodePrinterSetup(Setup)) != Setup)
      fuzz::Finding("the set-up written reads back otherwise");
    Printer()->SetPrinter(Setup.Device, Setup.Driver, Setup.Port, Setup.DevMode);
    TPrinterSetup Taken;
    Printer()->GetPrinter(Taken.Device, Taken.Driver, Taken.Port, Taken.DevMode);
    Printer()->SetPrinter(Taken.Device, Taken.Driver, Taken.Port, Taken.DevMode);
    TPrinterSetup Again;
    Printer()->GetPrinter(Again.Device, Again.Driver, Again.Port, Again.DevMode);
    if (Again != Taken) fuzz::Finding("the printer's set-up restores otherwise");
  });
  return 0;
}
