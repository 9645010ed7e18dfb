/*
 * Checks that TVxDbfCrypt builds its GOST key state once on activation and drops it on
 * deactivation. It also checks that XOR and GOST round-trip a buffer for a given context, that
 * user handlers take the place of the built-in methods, and that a method chosen after activation
 * still encrypts.
 */
#include "dbf/DbfCrypt.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(DbfCrypt, ActivationMakesTheKeyStateOnce) {
  TVxDbfCrypt c;
  EXPECT_FALSE(c.Active());
  EXPECT_EQ(c.CryptMethod(), cmNone);
  c.SetCryptMethod(cmGost);
  c.SetPassword("titok");
  c.SetActive(true);
  TGostCrypt* first = c.Gost();
  ASSERT_NE(first, nullptr);
  // A second SetActive(true) must keep the existing key state, as the pointer comparison below
  // checks.
  c.SetActive(true);
  EXPECT_EQ(c.Gost(), first) << "no second key state";
  c.SetActive(false);
  EXPECT_EQ(c.Gost(), nullptr);
}

TEST(DbfCrypt, BuiltInMethodsRoundTrip) {
  for (TCryptMethod m : {cmXOR, cmGost}) {
    TVxDbfCrypt c;
    c.SetCryptMethod(m);
    c.SetPassword("pw");
    c.SetActive(true);
    std::string data = "Record image 0123456789";
    std::string work = data;
    // Decrypt gets the same context, 7, as Encrypt, which the round trip relies on.
    c.Encrypt(7, work.data(), static_cast<int>(work.size()));
    EXPECT_NE(work, data);
    c.Decrypt(7, work.data(), static_cast<int>(work.size()));
    EXPECT_EQ(work, data);
  }
  TVxDbfCrypt none;
  std::string data = "plain";
  // With no method set, Encrypt leaves the buffer as it is.
  none.Encrypt(1, data.data(), 5);
  EXPECT_EQ(data, "plain");
}

TEST(DbfCrypt, HandlersReplaceTheBuiltInMethods) {
  TVxDbfCrypt c;
  c.SetCryptMethod(cmGost);
  int activations = 0;
  c.OnActivateCrypt = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &c);
    ++activations;
  };
  c.SetActive(true);
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(c.Gost(), nullptr) << "the handler replaces the key schedule";
  unsigned seenContext = 0;
  c.OnEncrypt = [&](TObject*, unsigned Context, void* Buff, int Size) {
    seenContext = Context;
    for (int i = 0; i < Size; ++i) static_cast<char*>(Buff)[i] ^= 1;
  };
  std::string data = "abc";
  c.Encrypt(42, data.data(), 3);
  EXPECT_EQ(seenContext, 42u);
  // Each byte is XORed with 1: 'a' (0x61) becomes '`' (0x60), 'b' becomes 'c' and 'c' becomes 'b'.
  EXPECT_EQ(data, "`cb");
}

TEST(DbfCrypt, MethodChosenWhileActiveGetsItsKeyOnUse) {
  TVxDbfCrypt c;
  c.SetActive(true);  // cmNone: no key state
  c.SetCryptMethod(cmGost);
  c.SetPassword("later");
  std::string data = "abcdefgh", work = data;
  // The key state for cmGost is built here, on first use, from the password set above.
  c.Encrypt(3, work.data(), 8);
  EXPECT_NE(work, data) << "never written in the clear";
  c.Decrypt(3, work.data(), 8);
  EXPECT_EQ(work, data);
}

}  // namespace
}  // namespace vx
