#include "rtl/Checksum64.h"

namespace vx {

TChecksum64::TChecksum64() { XXH64_reset(&FState, 0); }

// An empty view may carry no pointer: the library is given none of it.
void TChecksum64::Add(std::string_view Bytes) {
  if (!Bytes.empty()) XXH64_update(&FState, Bytes.data(), Bytes.size());
}

std::uint64_t TChecksum64::Value() const { return XXH64_digest(&FState); }

std::uint64_t Checksum64(std::string_view Bytes) {
  return Bytes.empty() ? XXH64(nullptr, 0, 0) : XXH64(Bytes.data(), Bytes.size(), 0);
}

}  // namespace vx
