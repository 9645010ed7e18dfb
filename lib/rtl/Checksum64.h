// A 64-bit checksum of bytes: xxHash's XXH64 with seed 0 (Debian's
// libxxhash), a published algorithm that reads large data at several
// gigabytes a second. It tells apart files and texts that differ by chance
// or by damage (two different texts share a checksum once in 2^64); it is
// no guard against anyone who makes bytes to match a checksum on purpose.
//
// An object is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#define XXH_STATIC_LINKING_ONLY  // the state inline, without an allocation
#include <xxhash.h>

namespace vx {

class TChecksum64 {
 public:
  TChecksum64();
  // Adds the next bytes; the checksum of bytes given in parts is that of
  // the bytes given at once.
  void Add(std::string_view Bytes);
  // The checksum of all the bytes added.
  std::uint64_t Value() const;

 private:
  XXH64_state_t FState;
};

// The checksum of Bytes.
std::uint64_t Checksum64(std::string_view Bytes);

}  // namespace vx
