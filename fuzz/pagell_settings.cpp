// Pagell's settings as the current user's store may hold them: the move of
// the older flat layout, the polling interval and slot count, each slot's
// values and input pattern, and each slot's values taken by the renderer,
// which then prints a small print file with them.
#include <algorithm>

#include "FuzzSettings.h"
#include "FuzzSupport.h"
#include "FuzzUi.h"
#include "pagell/PagellSettings.h"
#include "pagell/ui/VxDosprint.h"

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TRecordingPrinter* Recorder = fuzz::StartUi();
  static const std::string PrintFile =
      fuzz::ScratchFile("print.lst", "\x1B(s12H\x1B&l8D\r\nAlma \xC4\xC4\xC4\xB3\r\n\x1B(s3BB\fC\r\n");
  fuzz::SetCurrentUserSettings(fuzz::AsText(Data, Size));
  fuzz::Expect([&] { MigrateSettings(); });
  fuzz::Expect([&] { ReadRefresh(); });
  fuzz::Expect([&] { PollingSlotCount(); });
  int Slots = 0;
  fuzz::Expect([&] { Slots = std::min(SettingsSlotCount(), 3); });
  for (int I = 0; I < Slots; ++I) {
    fuzz::Expect([&] { ReadSlotSettings(I); });
    fuzz::Expect([&] { SlotInputPattern(I); });
    fuzz::Expect([&] {
      TVxDosPrint R(nullptr);
      R.LoadSettings(SlotKeyName(I));
      R.Print(PrintFile, R.Zoom());
    });
    Recorder->Clear();
  }
  return 0;
}
