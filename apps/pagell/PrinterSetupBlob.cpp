/*
 * Packs a printer set-up into one binary registry value and back. Its head holds the device,
 * driver and port names as zero-ended fields at fixed offsets, then the device mode's length in
 * four little-endian bytes; the device mode's bytes follow. Decoding checks the length against the
 * value's real size and each name's terminator, and reading adds the key and value name to any
 * such error.
 */
#include "pagell/PrinterSetupBlob.h"

#include "rtl/Registry.h"

namespace vx {

using namespace PrinterSetupBlob;

namespace {

constexpr int kDeviceOffset = 0;
constexpr int kDriverOffset = 33;
constexpr int kPortOffset = 66;
constexpr int kSizeOffset = 100;

void PutName(std::string& Blob, int Offset, const std::string& Name, const char* What) {
  if (Name.size() > MaxNameLength)
    throw EPrinterSetupError(std::string("A nyomtató ") + What + " neve (\"" + Name + "\") " +
                             std::to_string(MaxNameLength) + " karakternél hosszabb: a beállítás nem tárolható");
  // A zero inside the name would cut it short when it is read back.
  if (Name.find('\0') != std::string::npos)
    throw EPrinterSetupError(std::string("A nyomtató ") + What + " nevében nulla bájt van");
  // The name overwrites only its own length; the bytes after it keep the zeros the head was
  // created with, which end the name for GetName.
  Blob.replace(Offset, Name.size(), Name);
}

std::string GetName(std::string_view Blob, int Offset, const char* What) {
  const std::string_view Field = Blob.substr(Offset, NameFieldSize);
  const size_t End = Field.find('\0');
  if (End == std::string_view::npos)
    throw EPrinterSetupError(std::string("Sérült nyomtatóbeállítás: a ") + What + " neve nem ér véget a mezőjében");
  return std::string(Field.substr(0, End));
}

// A damaged stored set-up is reported with where it lies.
std::string Unrestored(const std::string& Why, const std::string& Key, const std::string& ValueName) {
  return Why + " (" + Key + "\\" + ValueName + "); a beállítás nem lett visszaállítva";
}

}  // namespace

std::string EncodePrinterSetup(const TPrinterSetup& Setup) {
  const size_t N = Setup.DevMode.size();
  // Zero is refused here as DecodePrinterSetup refuses it, so every written value can be read
  // back.
  if (N == 0 || N > static_cast<size_t>(MaxDevModeSize))
    throw EPrinterSetupError("A nyomtató " + std::to_string(N) + " bájtos eszközmódja nem tárolható");
  std::string Blob(HeadSize, '\0');
  PutName(Blob, kDeviceOffset, Setup.Device, "eszköz");
  PutName(Blob, kDriverOffset, Setup.Driver, "meghajtó");
  PutName(Blob, kPortOffset, Setup.Port, "port");
  // Stores the length low byte first: 300 (0x12C) becomes 0x2C, 0x01, 0x00, 0x00.
  for (int i = 0; i < 4; ++i) Blob[kSizeOffset + i] = static_cast<char>((N >> (8 * i)) & 0xFF);
  return Blob + Setup.DevMode;
}

TPrinterSetup DecodePrinterSetup(std::string_view Blob) {
  if (Blob.size() < static_cast<size_t>(HeadSize))
    throw EPrinterSetupError("Sérült nyomtatóbeállítás: " + std::to_string(Blob.size()) +
                             " bájt, rövidebb a 104 bájtos fejnél");
  uint32_t Raw = 0;
  for (int i = 0; i < 4; ++i) Raw |= uint32_t{static_cast<uint8_t>(Blob[kSizeOffset + i])} << (8 * i);
  // Read as signed, a raw length with its top bit set turns negative and is refused by the N <= 0
  // test.
  const int32_t N = static_cast<int32_t>(Raw);
  if (N <= 0 || N > MaxDevModeSize)
    throw EPrinterSetupError("Sérült nyomtatóbeállítás: " + std::to_string(N) + " bájtos eszközmód");
  // The total must match exactly: both trailing bytes and a cut-off device mode are refused.
  if (Blob.size() != static_cast<size_t>(HeadSize) + static_cast<size_t>(N))
    throw EPrinterSetupError("Sérült nyomtatóbeállítás: " + std::to_string(Blob.size()) + " bájt, a feje szerint " +
                             std::to_string(HeadSize + N));
  TPrinterSetup Setup;
  Setup.Device = GetName(Blob, kDeviceOffset, "eszköz");
  Setup.Driver = GetName(Blob, kDriverOffset, "meghajtó");
  Setup.Port = GetName(Blob, kPortOffset, "port");
  Setup.DevMode = std::string(Blob.substr(HeadSize));
  return Setup;
}

std::optional<TPrinterSetup> ReadPrinterSetup(const std::string& Key, const std::string& ValueName) {
  TRegistry Registry;
  Registry.SetRootKey(HKEY_CURRENT_USER);
  if (!Registry.OpenKey(Key, true)) throw ERegistryException("Failed to create key " + Key);
  if (!Registry.ValueExists(ValueName)) return std::nullopt;
  if (Registry.GetDataType(ValueName) != rdBinary)
    throw EPrinterSetupError(Unrestored("Sérült nyomtatóbeállítás: az érték nem bináris", Key, ValueName));
  const int Size = Registry.GetDataSize(ValueName);
  // The size is bounded before the buffer is allocated, so a damaged value cannot demand a huge
  // one.
  if (Size < 0 || Size > HeadSize + MaxDevModeSize)
    throw EPrinterSetupError(Unrestored("Sérült nyomtatóbeállítás: " + std::to_string(Size) + " bájt", Key, ValueName));
  std::string Blob(static_cast<size_t>(Size), '\0');
  // Shrinks to the bytes actually read.
  Blob.resize(Registry.ReadBinaryData(ValueName, Blob.data(), Size));
  try {
    return DecodePrinterSetup(Blob);
  } catch (const EPrinterSetupError& E) {
    throw EPrinterSetupError(Unrestored(E.Message(), Key, ValueName));
  }
}

void WritePrinterSetup(const std::string& Key, const std::string& ValueName, const TPrinterSetup& Setup) {
  // Encoded before the key is opened, so a set-up that cannot be stored raises before anything is
  // created or written.
  const std::string Blob = EncodePrinterSetup(Setup);
  TRegistry Registry;
  Registry.SetRootKey(HKEY_CURRENT_USER);
  if (!Registry.OpenKey(Key, true)) throw ERegistryException("Failed to create key " + Key);
  Registry.WriteBinaryData(ValueName, Blob.data(), static_cast<int>(Blob.size()));
}

}  // namespace vx
