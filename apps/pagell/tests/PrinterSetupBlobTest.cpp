// The stored printer set-up: the block's layout, a round trip through the
// slot's registry value, and damaged blocks, which restore nothing and say so.
#include <gtest/gtest.h>

#include "pagell/PrinterSetupBlob.h"
#include "rtl/Registry.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

const char* const kSlotKey = "SOFTWARE\\Vornel\\Server\\DosPrint\\1";

// The device mode holds zero bytes, so it is built with an explicit length of 12; that 12
// reappears as the size field and the tail of the expected block.
TPrinterSetup Sample() {
  return {"HP_LaserJet_M404", "HP LaserJet driver", "usb://HP/M404", std::string("\x01\x00\x02\x00paper=A4", 12)};
}

// Writes N as four little-endian bytes through its unsigned form: Le32(12) is 0C 00 00 00, and
// Le32(-12) is F4 FF FF FF.
std::string Le32(int32_t N) {
  std::string S(4, '\0');
  for (int i = 0; i < 4; ++i) S[i] = static_cast<char>((static_cast<uint32_t>(N) >> (8 * i)) & 0xFF);
  return S;
}

// Expected layout: three 33-byte zero-padded name fields at offsets 0, 33 and 66, a zero byte at
// 99, the device mode's size at 100, and the device mode from 104, so 104 + 12 = 116 bytes;
// "HP_LaserJet_M404" takes 16 bytes plus 17 zeros.
TEST(PrinterSetupBlob, TheBlockHoldsTheNamesInTheirFieldsAndTheDeviceModeBehindItsSize) {
  const std::string Blob = EncodePrinterSetup(Sample());
  ASSERT_EQ(Blob.size(), 104u + 12u);
  EXPECT_EQ(Blob.substr(0, 33), "HP_LaserJet_M404" + std::string(17, '\0'));
  EXPECT_EQ(Blob.substr(33, 33), "HP LaserJet driver" + std::string(15, '\0'));
  EXPECT_EQ(Blob.substr(66, 33), "usb://HP/M404" + std::string(20, '\0'));
  EXPECT_EQ(Blob[99], '\0');
  EXPECT_EQ(Blob.substr(100, 4), Le32(12));
  EXPECT_EQ(Blob.substr(104), Sample().DevMode);
  EXPECT_EQ(DecodePrinterSetup(Blob), Sample());

  // A 32-character name is the longest accepted, since its 33-byte field must still end in a zero.
  TPrinterSetup Longest = Sample();
  Longest.Device = std::string(32, 'D');  // a name fills its field but for the zero
  EXPECT_EQ(DecodePrinterSetup(EncodePrinterSetup(Longest)), Longest);
}

// Encoding refuses a name with no room for its zero, a zero inside a name, an empty device mode
// and one over the maximum, each by throwing.
TEST(PrinterSetupBlob, ASetUpThatCannotBeReadBackWholeIsNotStored) {
  TPrinterSetup TooLong = Sample();
  TooLong.Device = std::string(33, 'D');
  TPrinterSetup ZeroInName = Sample();
  ZeroInName.Port = std::string("lp\0t", 4);
  TPrinterSetup NoDevMode = Sample();
  NoDevMode.DevMode.clear();
  TPrinterSetup HugeDevMode = Sample();
  HugeDevMode.DevMode.assign(PrinterSetupBlob::MaxDevModeSize + 1, 'x');
  for (const TPrinterSetup* S : {&TooLong, &ZeroInName, &NoDevMode, &HugeDevMode})
    EXPECT_THROW(EncodePrinterSetup(*S), EPrinterSetupError);
}

TEST(PrinterSetupBlob, EveryDamagedBlockIsRefused) {
  const std::string Good = EncodePrinterSetup(Sample());
  // Splices another size into the head while keeping the 12 device-mode bytes, so only the size
  // field disagrees with the block.
  auto WithSize = [&](int32_t N) { return Good.substr(0, 100) + Le32(N) + Good.substr(104); };
  std::string Unterminated = Good;
  // Fills the whole driver field with no terminating zero.
  Unterminated.replace(33, 33, std::string(33, 'x'));
  struct Case {
    const char* What;
    std::string Blob;
  };
  const Case Cases[] = {
      {"empty", ""},
      {"head only", Good.substr(0, 104)},
      {"a byte short", Good.substr(0, Good.size() - 1)},
      {"a byte more", Good + "x"},
      {"size 0", WithSize(0)},
      {"negative size", WithSize(-12)},
      {"size beyond the maximum", WithSize(PrinterSetupBlob::MaxDevModeSize + 1)},
      {"size beyond the block", WithSize(1000)},
      {"driver name without its zero", Unterminated},
  };
  for (const Case& C : Cases) EXPECT_THROW(DecodePrinterSetup(C.Blob), EPrinterSetupError) << C.What;
  // No cut of a good block passes or crashes.
  for (size_t Length = 0; Length < Good.size(); ++Length)
    EXPECT_THROW(DecodePrinterSetup(Good.substr(0, Length)), EPrinterSetupError) << Length;
}

// VX_SETTINGS_DIR points at a fresh temporary directory, and the first read is expected to find no
// stored value.
TEST(PrinterSetupBlob, TheSlotsValueRoundTripsAndADamagedOneRestoresNothing) {
  testing::TempDir Dir;
  testing::ScopedEnv Settings("VX_SETTINGS_DIR", Dir.Path().string());
  EXPECT_EQ(ReadPrinterSetup(kSlotKey, "PrinterSetup"), std::nullopt);
  WritePrinterSetup(kSlotKey, "PrinterSetup", Sample());
  // The value is found under a differently cased name.
  EXPECT_EQ(ReadPrinterSetup(kSlotKey, "printersetup"), Sample());

  TRegistry R;
  ASSERT_TRUE(R.OpenKey(kSlotKey, false));
  // Five bytes are shorter than the 104-byte head.
  R.WriteBinaryData("PrinterSetup", "short", 5);
  try {
    ReadPrinterSetup(kSlotKey, "PrinterSetup");
    FAIL() << "a damaged set-up was restored";
  } catch (const EPrinterSetupError& E) {
    // The message must contain the Hungarian phrase for "was not restored" and the value's name.
    EXPECT_NE(E.Message().find("nem lett visszaállítva"), std::string::npos) << E.Message();
    EXPECT_NE(E.Message().find("PrinterSetup"), std::string::npos) << E.Message();
  }
  // A string value under the same name is refused too.
  R.WriteString("PrinterSetup", "not binary");
  EXPECT_THROW(ReadPrinterSetup(kSlotKey, "PrinterSetup"), EPrinterSetupError);
}

}  // namespace
}  // namespace vx
