#include "rtl/Checksum64.h"

#include <bit>
#include <cstring>

namespace vx {

namespace {

constexpr std::uint64_t Prime1 = 0x9e3779b185ebca87ull, Prime2 = 0xc2b2ae3d27d4eb4full,
                        Prime3 = 0x165667b19e3779f9ull, Prime4 = 0x85ebca77c2b2ae63ull,
                        Prime5 = 0x27d4eb2f165667c5ull;

// Little-endian reads, whatever the machine's order.
std::uint64_t Read64(const unsigned char* P) {
  std::uint64_t Value;
  std::memcpy(&Value, P, 8);
  if constexpr (std::endian::native == std::endian::big) Value = __builtin_bswap64(Value);
  return Value;
}

std::uint32_t Read32(const unsigned char* P) {
  std::uint32_t Value;
  std::memcpy(&Value, P, 4);
  if constexpr (std::endian::native == std::endian::big) Value = __builtin_bswap32(Value);
  return Value;
}

std::uint64_t Round(std::uint64_t Lane, std::uint64_t Input) {
  return std::rotl(Lane + Input * Prime2, 31) * Prime1;
}

std::uint64_t Merge(std::uint64_t Hash, std::uint64_t Lane) { return (Hash ^ Round(0, Lane)) * Prime1 + Prime4; }

// Takes the whole stripes of 32 bytes at P into the lanes; gives how many
// bytes it took.
std::size_t Stripes(std::uint64_t (&Lanes)[4], const unsigned char* P, std::size_t Size) {
  std::size_t Done = 0;
  for (; Size - Done >= 32; Done += 32)
    for (int i = 0; i < 4; ++i) Lanes[i] = Round(Lanes[i], Read64(P + Done + 8 * i));
  return Done;
}

}  // namespace

void TChecksum64::Add(std::string_view Bytes) {
  auto P = reinterpret_cast<const unsigned char*>(Bytes.data());
  std::size_t Size = Bytes.size();
  FTotal += Size;
  if (FPendingSize > 0) {
    const std::size_t Taken = std::min(Size, sizeof FPending - FPendingSize);
    std::memcpy(FPending + FPendingSize, P, Taken);
    FPendingSize += Taken;
    P += Taken;
    Size -= Taken;
    if (FPendingSize < sizeof FPending) return;
    Stripes(FLanes, FPending, sizeof FPending);
    FPendingSize = 0;
  }
  const std::size_t Done = Stripes(FLanes, P, Size);
  FPendingSize = Size - Done;
  std::memcpy(FPending, P + Done, FPendingSize);
}

std::uint64_t TChecksum64::Value() const {
  std::uint64_t Hash;
  if (FTotal >= 32) {
    Hash = std::rotl(FLanes[0], 1) + std::rotl(FLanes[1], 7) + std::rotl(FLanes[2], 12) + std::rotl(FLanes[3], 18);
    for (const std::uint64_t Lane : FLanes) Hash = Merge(Hash, Lane);
  } else {
    Hash = Prime5;
  }
  Hash += FTotal;
  const unsigned char* P = FPending;
  std::size_t Left = FPendingSize;
  for (; Left >= 8; P += 8, Left -= 8) Hash = std::rotl(Hash ^ Round(0, Read64(P)), 27) * Prime1 + Prime4;
  if (Left >= 4) {
    Hash = std::rotl(Hash ^ (Read32(P) * Prime1), 23) * Prime2 + Prime3;
    P += 4;
    Left -= 4;
  }
  for (; Left > 0; ++P, --Left) Hash = std::rotl(Hash ^ (*P * Prime5), 11) * Prime1;
  Hash ^= Hash >> 33;
  Hash *= Prime2;
  Hash ^= Hash >> 29;
  Hash *= Prime3;
  return Hash ^ (Hash >> 32);
}

std::uint64_t Checksum64(std::string_view Bytes) {
  TChecksum64 Sum;
  Sum.Add(Bytes);
  return Sum.Value();
}

}  // namespace vx
