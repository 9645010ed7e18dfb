// A 64-bit checksum of bytes: xxHash's XXH64 with seed 0, a published
// algorithm that reads large data at several gigabytes a second. It tells
// apart files and texts that differ by chance or by damage (two different
// texts share a checksum once in 2^64); it is no guard against anyone who
// makes bytes to match a checksum on purpose.
//
// An object is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vx {

class TChecksum64 {
 public:
  // Adds the next bytes; the checksum of bytes given in parts is that of
  // the bytes given at once.
  void Add(std::string_view Bytes);
  // The checksum of all the bytes added.
  std::uint64_t Value() const;

 private:
  // The four lanes as seed 0 starts them: primes 1 + 2, prime 2, 0, -prime 1.
  std::uint64_t FLanes[4] = {0x60ea27eeadc0b5d6ull, 0xc2b2ae3d27d4eb4full, 0, 0x61c8864e7a143579ull};
  std::uint64_t FTotal = 0;
  unsigned char FPending[32] = {};  // bytes that do not fill a stripe yet
  std::size_t FPendingSize = 0;
};

// The checksum of Bytes.
std::uint64_t Checksum64(std::string_view Bytes);

}  // namespace vx
