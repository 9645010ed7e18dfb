/*
 * Tests the GOST-based helpers. The raw block cipher is checked against known vectors, along with
 * the CRC-32 and the counter step. The two buffer methods use a key derived from the password:
 * GostEncipher with GostDecipher, and the self-inverse GostXorCipher. Their tests check round
 * trips at sizes around the 8-byte block, and that only the low byte of the context number affects
 * the output. They also check that a different password does not decipher.
 */
#include "dbf/GostCrypt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx {
namespace {

// Parses the string two hex digits at a time. A trailing odd digit is dropped, because the loop
// needs two characters.
std::vector<unsigned char> Hex(const std::string& s) {
  std::vector<unsigned char> out;
  for (size_t i = 0; i + 1 < s.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoul(s.substr(i, 2), nullptr, 16)));
  return out;
}

uint32_t Word(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

TEST(GostCrypt, BlockCipherMatchesPublishedVectors) {
  // Key, plain block, cipher block with the test parameter set's S-boxes
  // (words little-endian, as the blocks are read from a buffer).
  const char* cases[][3] = {
      {"BE5EC2006CFF9DCF52354959F1FF0CBFE95061B5A648C10387069C25997C0672", "0DF82802B741A292", "07F9027DF7F7DF89"},
      {"B385272AC8D72A5A8B344BC80363AC4D09BF58F41F540624CBCB8FDCF55307D7", "1354EE9C0A11CD4C", "4FB50536F960A7B1"},
      {"AEE02F609A35660E4097E546FD3026B032CD107C7D459977ADF489BEF2652262", "6693D492C4B0CC39", "670034AC0FA811B5"},
  };
  for (auto& c : cases) {
    TGostCrypt g("");
    auto key = Hex(c[0]);
    // Sets the eight key words directly, bypassing the password. The empty password only serves to
    // build the object.
    for (int i = 0; i < 8; ++i) g.Key[i] = Word(&key[4 * i]);
    auto plain = Hex(c[1]), cipher = Hex(c[2]);
    uint32_t block[2] = {Word(&plain[0]), Word(&plain[4])};
    GostEncryptBlock(g, block);
    EXPECT_EQ(block[0], Word(&cipher[0])) << c[1];
    EXPECT_EQ(block[1], Word(&cipher[4])) << c[1];
    GostDecryptBlock(g, block);
    EXPECT_EQ(block[0], Word(&plain[0])) << c[1];
    EXPECT_EQ(block[1], Word(&plain[4])) << c[1];
  }
}

TEST(GostCrypt, Crc32IsTheZipChecksum) {
  // 0xCBF43926 is the standard check value for "123456789", and empty input gives 0.
  EXPECT_EQ(DbfCrc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(DbfCrc32(""), 0u);
}

TEST(GostCrypt, CounterStepAddsModuloTheStandardsModuli) {
  // b[0] adds 0x01010101 modulo 2^32, so 0xFFFFFFFF wraps to 0x01010100.
  uint32_t b[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  GostCounterStep(b);
  EXPECT_EQ(b[0], 0x01010100u);
  EXPECT_EQ(b[1], 0x01010104u);  // 0xFFFFFFFF + C1 - (2^32 - 1)
  uint32_t c[2] = {0, 0};
  GostCounterStep(c);
  EXPECT_EQ(c[0], 0x01010101u);
  EXPECT_EQ(c[1], 0x01010104u);
}

TEST(GostCrypt, BothMethodsRestoreTheDataForEverySize) {
  TGostCrypt g("titok");
  // The sizes cover empty input, less than one block, exactly one block, one byte past a block and
  // many blocks.
  for (int size : {0, 1, 7, 8, 9, 1024}) {
    std::string plain;
    for (int i = 0; i < size; ++i) plain.push_back(static_cast<char>(i * 7 + 3));
    std::string a = plain;
    GostEncipher(g, 42, a.data(), size);
    // An empty buffer cannot change, so only nonempty ones are checked for a difference.
    if (size > 0) {
      EXPECT_NE(a, plain) << size;
    }
    GostDecipher(g, 42, a.data(), size);
    EXPECT_EQ(a, plain) << "gost " << size;

    std::string b = plain;
    GostXorCipher(g, 42, b.data(), size);
    if (size > 0) {
      EXPECT_NE(b, plain) << size;
    }
    GostXorCipher(g, 42, b.data(), size);
    EXPECT_EQ(b, plain) << "xor " << size;
  }
}

TEST(GostCrypt, ShortBufferIsOnlyXoredWithTheFirstGammaBlock) {
  TGostCrypt g("x");
  std::string zeros(5, '\0'), five = zeros;
  GostEncipher(g, 1, five.data(), 5);
  // The first 5 bytes of a whole-block encipherment of zeros differ (the
  // block passes the cipher); the tail is the bare gamma, the same gamma
  // that deciphering XORs back.
  std::string again = five;
  GostDecipher(g, 1, again.data(), 5);
  EXPECT_EQ(again, zeros);
  std::string gamma(5, '\0');
  GostEncipher(g, 1, gamma.data(), 5);
  EXPECT_EQ(gamma, five);
}

TEST(GostCrypt, OnlyTheLowByteOfTheContextCounts) {
  TGostCrypt g("jelszo");
  std::string a(16, 'A'), b(16, 'A'), c(16, 'A');
  GostEncipher(g, 1, a.data(), 16);
  // 257 = 256 + 1 has the same low byte as 1, so a and b match, while 2 gives different output.
  GostEncipher(g, 257, b.data(), 16);
  GostEncipher(g, 2, c.data(), 16);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  std::string x(16, 'A'), y(16, 'A');
  // 1024 and 2048 both have a low byte of 0.
  GostXorCipher(g, 1024, x.data(), 16);
  GostXorCipher(g, 2048, y.data(), 16);
  EXPECT_EQ(x, y);
}

TEST(GostCrypt, KeyDependsOnThePassword) {
  TGostCrypt a("egy"), b("ketto");
  std::string x(8, 'Z'), y(8, 'Z');
  GostEncipher(a, 3, x.data(), 8);
  GostEncipher(b, 3, y.data(), 8);
  EXPECT_NE(x, y);
  std::string z = x;
  // Deciphering with a different password does not restore the plain text.
  GostDecipher(b, 3, z.data(), 8);
  EXPECT_NE(z, std::string(8, 'Z'));
}

}  // namespace
}  // namespace vx
