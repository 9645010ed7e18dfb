// The stored printer set-up of a printer slot: the printer's device, driver
// and port names with its complete device mode, kept as one binary value
// ("PrinterSetup") of the slot's registry key.
//
// The block, as stored:
//   offset  size  field
//        0    33  device name, zero-terminated (at most 32 characters)
//       33    33  driver name, zero-terminated
//       66    33  port name, zero-terminated
//       99     1  reserved: written as 0, not read
//      100     4  N, the size of the device mode in bytes, signed 32-bit little-endian
//      104     N  the device mode, as the printer layer keeps it (opaque here)
// Bytes of a name field behind its terminating zero are written as zeros and
// carry no meaning.
//
// Reading checks every length: a block that is shorter or longer than its
// head and N bytes, an N that is not positive or above MaxDevModeSize, or a
// name field without its terminating zero is damaged, and nothing of it is
// restored. Names are code page 1250 text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rtl/Exceptions.h"

namespace vx {

// A stored set-up that cannot be read or written; the message says why.
VX_DECLARE_EXCEPTION(EPrinterSetupError, Exception);

struct TPrinterSetup {
  std::string Device;   // the printer's name
  std::string Driver;
  std::string Port;
  std::string DevMode;  // the device mode's bytes
  bool operator==(const TPrinterSetup&) const = default;
};

namespace PrinterSetupBlob {
constexpr int NameFieldSize = 33;
constexpr int MaxNameLength = NameFieldSize - 1;
constexpr int HeadSize = 104;
// A device mode's fixed part and its driver part are each at most 65535 bytes.
constexpr int MaxDevModeSize = 2 * 65535;
}  // namespace PrinterSetupBlob

// The block of a set-up. Raises EPrinterSetupError when a name is longer than
// 32 bytes or holds a zero byte, or the device mode is empty or longer than
// MaxDevModeSize: such a set-up cannot be stored and read back whole.
std::string EncodePrinterSetup(const TPrinterSetup& Setup);
// The set-up of a block. Raises EPrinterSetupError naming the damage.
TPrinterSetup DecodePrinterSetup(std::string_view Blob);

// The set-up stored as the binary value ValueName of the current user's key
// Key (created when missing, as the registry routines of the slots do):
// nullopt when the value is missing. Raises EPrinterSetupError when the value
// is not binary or is damaged ("... restores nothing"), ERegistryException on
// registry errors.
std::optional<TPrinterSetup> ReadPrinterSetup(const std::string& Key, const std::string& ValueName);
// Stores the set-up as that value. Raises as EncodePrinterSetup, and
// ERegistryException on registry errors.
void WritePrinterSetup(const std::string& Key, const std::string& ValueName, const TPrinterSetup& Setup);

}  // namespace vx
