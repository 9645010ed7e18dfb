// The cipher arithmetic behind a table's record cipher: the CRC-32 checksum
// that turns a password into key material, the GOST 28147-89 block cipher
// (S-boxes of the GOST R 34.11-94 test parameter set) with its counter step,
// and the two built-in methods that encipher a buffer in place with a
// position (the context) mixed in: a gamma mode over the block cipher and a
// byte-wise XOR keystream. Nothing here is stored in a file except the bytes
// it produces, so the fixed values below must never change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// CRC-32 of the bytes as ZIP and Ethernet compute it (reflected polynomial
// 0xEDB88320, initial value all ones, result complemented).
uint32_t DbfCrc32(std::string_view Text);

// The key state of one table while a built-in method is active. A 64-bit
// block is two 32-bit words, the one at the lower address first (N1).
class TGostCrypt {
 public:
  // A key state made from Password (see SetKey).
  explicit TGostCrypt(std::string Password);

  // The running gamma block of the GOST method; after SetKey it holds the
  // password's checksum block that the XOR method starts from.
  uint32_t Gamma[2] = {0, 0};
  // The 256-bit key K0..K7.
  uint32_t Key[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::string Password;

  // Derives Key and Gamma from Password.
  void SetKey();
};

// One block through the 32 rounds, in place.
void GostEncryptBlock(const TGostCrypt& Crypt, uint32_t Block[2]);
void GostDecryptBlock(const TGostCrypt& Crypt, uint32_t Block[2]);
// The counter step of the gamma mode: C2 is added to the low word modulo
// 2^32, C1 to the high word modulo 2^32 - 1.
void GostCounterStep(uint32_t Block[2]);

// The GOST method: each whole block becomes E(P) xor G(i), a tail of 1 to 7
// bytes is XORed with the next gamma block. Each call starts afresh from the
// synchro of Context (only its low byte counts). Not safe for concurrent
// calls on one key state (Gamma is the working block).
void GostEncipher(TGostCrypt& Crypt, unsigned Context, void* Buff, int Size);
void GostDecipher(TGostCrypt& Crypt, unsigned Context, void* Buff, int Size);
// The XOR method, its own inverse.
void GostXorCipher(const TGostCrypt& Crypt, unsigned Context, void* Buff, int Size);

}  // namespace vx
