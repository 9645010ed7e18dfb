#include "dbf/GostCrypt.h"

#include <array>
#include <cstring>

namespace vx {

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
    t[i] = c;
  }
  return t;
}

constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

// The synchro table T: any fixed 256 words will do; the CRC table is fixed
// for good and spreads the bits of a byte well.
const std::array<uint32_t, 256>& SynchroTable = CrcTable;

// The constant F of the key schedule; fixed for good (enciphered files depend on it).
constexpr uint32_t KeyScheduleXor = 0x3C5A96E1u;

// GOST R 34.11-94 test parameter set; row 0 substitutes the lowest 4 bits.
constexpr uint8_t SBox[8][16] = {
    {4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3},
    {14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9},
    {5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11},
    {7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3},
    {6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2},
    {4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14},
    {13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12},
    {1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12},
};

constexpr uint32_t Rol11(uint32_t x) { return (x << 11) | (x >> 21); }

// The substitution and the 11-bit rotation folded into four tables, one per
// byte of the round input, so that a round is four lookups and three XORs.
struct RoundTables {
  uint32_t t[4][256];
  constexpr RoundTables() : t{} {
    for (int b = 0; b < 4; ++b)
      for (uint32_t x = 0; x < 256; ++x) {
        uint32_t lo = SBox[2 * b][x & 15], hi = SBox[2 * b + 1][x >> 4];
        t[b][x] = Rol11(((hi << 4) | lo) << (8 * b));
      }
  }
};

constexpr RoundTables Round{};

inline uint32_t F(uint32_t x) {
  return Round.t[0][x & 255] ^ Round.t[1][(x >> 8) & 255] ^ Round.t[2][(x >> 16) & 255] ^ Round.t[3][x >> 24];
}

// The key order of the 32 rounds, taken as 16 pairs.
constexpr int EncryptOrder[32] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7,
                                  0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0};
constexpr int DecryptOrder[32] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0,
                                  7, 6, 5, 4, 3, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1, 0};

void Rounds(const uint32_t Key[8], const int (&Order)[32], uint32_t Block[2]) {
  uint32_t n1 = Block[0], n2 = Block[1];
  for (int i = 0; i < 32; i += 2) {
    n2 ^= F(n1 + Key[Order[i]]);
    n1 ^= F(n2 + Key[Order[i + 1]]);
  }
  // The standard's output order of the halves: no swap after the last round.
  Block[0] = n2;
  Block[1] = n1;
}

void LoadBlock(const unsigned char* p, uint32_t Block[2]) {
  Block[0] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  Block[1] = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
}

void StoreBlock(const uint32_t Block[2], unsigned char* p) {
  for (int i = 0; i < 4; ++i) {
    p[i] = static_cast<unsigned char>(Block[0] >> (8 * i));
    p[4 + i] = static_cast<unsigned char>(Block[1] >> (8 * i));
  }
}

unsigned char BlockByte(const uint32_t Block[2], int i) {
  return static_cast<unsigned char>(Block[i / 4] >> (8 * (i % 4)));
}

void Synchro(unsigned Context, uint32_t Block[2]) {
  unsigned b = Context & 255;
  Block[1] = SynchroTable[b];
  Block[0] = SynchroTable[b] ^ SynchroTable[255 - b];
}

// Steps 2 and 3 of both directions; Whole transforms one whole block given
// the gamma block of its position.
template <typename WholeBlock>
void GammaWalk(TGostCrypt& Crypt, unsigned Context, void* Buff, int Size, WholeBlock Whole) {
  if (Size <= 0 || Buff == nullptr) return;
  auto* p = static_cast<unsigned char*>(Buff);
  Synchro(Context, Crypt.Gamma);
  int whole = Size / 8;
  for (int i = 0; i < whole; ++i, p += 8) {
    GostEncryptBlock(Crypt, Crypt.Gamma);
    GostCounterStep(Crypt.Gamma);
    uint32_t block[2];
    LoadBlock(p, block);
    Whole(block, Crypt.Gamma);
    StoreBlock(block, p);
  }
  int tail = Size % 8;
  if (tail > 0) {
    GostEncryptBlock(Crypt, Crypt.Gamma);
    GostCounterStep(Crypt.Gamma);
    for (int i = 0; i < tail; ++i) p[i] ^= BlockByte(Crypt.Gamma, i);
  }
}

}  // namespace

uint32_t DbfCrc32(std::string_view Text) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char ch : Text) c = CrcTable[(c ^ ch) & 255] ^ (c >> 8);
  return ~c;
}

TGostCrypt::TGostCrypt(std::string Password) : Password(std::move(Password)) { SetKey(); }

void TGostCrypt::SetKey() {
  uint32_t v = DbfCrc32(Password);
  Gamma[0] = v;
  Gamma[1] = v ^ KeyScheduleXor;
  uint32_t b[2] = {Gamma[0], Gamma[1]};
  std::memset(Key, 0, sizeof Key);
  for (int i = 0; i < 4; ++i) {
    GostCounterStep(b);
    GostEncryptBlock(*this, b);
    Key[2 * i] = b[0];
    Key[2 * i + 1] = b[1];
  }
}

void GostEncryptBlock(const TGostCrypt& Crypt, uint32_t Block[2]) { Rounds(Crypt.Key, EncryptOrder, Block); }

void GostDecryptBlock(const TGostCrypt& Crypt, uint32_t Block[2]) { Rounds(Crypt.Key, DecryptOrder, Block); }

void GostCounterStep(uint32_t Block[2]) {
  constexpr uint32_t C2 = 0x01010101u, C1 = 0x01010104u;
  Block[0] += C2;
  uint32_t hi = Block[1] + C1;
  if (hi < C1) ++hi;  // the carry wraps round: addition modulo 2^32 - 1
  Block[1] = hi;
}

void GostEncipher(TGostCrypt& Crypt, unsigned Context, void* Buff, int Size) {
  GammaWalk(Crypt, Context, Buff, Size, [&Crypt](uint32_t p[2], const uint32_t g[2]) {
    GostEncryptBlock(Crypt, p);
    p[0] ^= g[0];
    p[1] ^= g[1];
  });
}

void GostDecipher(TGostCrypt& Crypt, unsigned Context, void* Buff, int Size) {
  GammaWalk(Crypt, Context, Buff, Size, [&Crypt](uint32_t c[2], const uint32_t g[2]) {
    c[0] ^= g[0];
    c[1] ^= g[1];
    GostDecryptBlock(Crypt, c);
  });
}

void GostXorCipher(const TGostCrypt& Crypt, unsigned Context, void* Buff, int Size) {
  if (Size <= 0 || Buff == nullptr) return;
  auto* p = static_cast<unsigned char*>(Buff);
  unsigned b = Context & 255;
  uint32_t s[2] = {SynchroTable[b] ^ Crypt.Gamma[0], SynchroTable[b]};
  int k = 0;
  for (int i = 0; i < Size; ++i) {
    p[i] ^= BlockByte(s, k);
    if (++k == 8) {
      GostCounterStep(s);
      k = 0;
    }
  }
}

}  // namespace vx
