// The 64-bit checksum: xxHash's XXH64 (seed 0) by its published values,
// and the same value whatever parts the bytes come in.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "rtl/Checksum64.h"

namespace vx {
namespace {

TEST(Checksum64, GivesXxHashsPublishedValues) {
  const std::pair<const char*, std::uint64_t> Cases[] = {
      {"", 0xef46db3751d8e999ull},
      {"a", 0xd24ec4f1a98c6e5bull},
      {"abc", 0x44bc2cf5ad770999ull},
      {"Nobody inspects the spammish repetition", 0xfbcea83c8a378bf1ull},
  };
  for (const auto& [Text, Value] : Cases) EXPECT_EQ(Checksum64(Text), Value) << Text;
}

// An empty view that carries no pointer at all, given whole or as a part.
TEST(Checksum64, AnEmptyViewWithoutBytesIsTheEmptyText) {
  EXPECT_EQ(Checksum64(std::string_view{}), 0xef46db3751d8e999ull);
  TChecksum64 Sum;
  Sum.Add("abc");
  Sum.Add(std::string_view{});
  EXPECT_EQ(Sum.Value(), 0x44bc2cf5ad770999ull);
}

// Every length up to a few stripes, split at every place: the pending
// bytes, whole stripes and the tail meet in every arrangement.
TEST(Checksum64, BytesInPartsGiveTheChecksumOfTheWhole) {
  std::string Bytes;
  for (int i = 0; i < 100; ++i) Bytes += static_cast<char>(i * 37 + 11);
  for (std::size_t Size = 0; Size <= Bytes.size(); ++Size) {
    const std::string_view Whole(Bytes.data(), Size);
    const std::uint64_t Expected = Checksum64(Whole);
    for (std::size_t Cut = 0; Cut <= Size; ++Cut) {
      for (std::size_t Second = Cut; Second <= Size; Second += 7) {
        TChecksum64 Sum;
        Sum.Add(Whole.substr(0, Cut));
        Sum.Add(Whole.substr(Cut, Second - Cut));
        Sum.Add(Whole.substr(Second));
        ASSERT_EQ(Sum.Value(), Expected) << Size << " cut at " << Cut << " and " << Second;
      }
    }
  }
  EXPECT_NE(Checksum64(Bytes), Checksum64(Bytes.substr(1)));
}

}  // namespace
}  // namespace vx
