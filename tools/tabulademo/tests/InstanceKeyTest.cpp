// The stand-ins' command tails and instance keys: the key is built from the
// kind's declared inputs as Tabula builds it, and read back from the left as
// Tabula prefills its dialog.
#include <gtest/gtest.h>

#include "InstanceGenerator.h"
#include "rtl/CodePages.h"

namespace vx::demo {
namespace {

TEST(InstanceKey, BuiltFromTheDeclaredInputsAndReadBack) {
  struct Case {
    const char* Input;
    const char* Tail;
    const char* Key;
    bool ReadsBack;
  } Cases[] = {
      {"$Idoszak_tolig; $Tszam", "K /I:2006-2007 /T:00123", "2006-2007;00123     ", true},
      {"$Idoszak_tolig", "K /I:2401-2412 /T:00123", "2401-2412           ", true},  // undeclared inputs stay out
      {"$Tszam;$Muvisz", "K /T:00002 /M:2024.05.1510", "00002;2024.05.15    ", true},
      {"", "K /I:2401-2412", "                    ", true},
      // Longer than 20: the last 20 characters, which no longer read back.
      {"$Idoszak_tolig;$Tszam_tolig;$Muvisz", "K /I:2401-2412 /T:00001-00005 /M:2024.01.31",
       "001-00005;2024.01.31", false},
  };
  for (const Case& C : Cases) {
    TInstanceRequest R = ParseCommandTail(CharToOem(C.Tail));
    std::string Key = BuildInstanceKey(C.Input, R);
    EXPECT_EQ(Key, C.Key) << C.Input;
    TInstanceRequest Back;
    ReadInstanceKey(C.Input, Key, Back);
    EXPECT_EQ(BuildInstanceKey(C.Input, Back) == Key, C.ReadsBack) << C.Input;
  }
}

TEST(InstanceKey, CommandTailsInTheDosCodePage) {
  TInstanceRequest R = ParseCommandTail(CharToOem("24IG       /T:00002 /m:2024.05.1501  /C:\"Kék Madár Bt.\""));
  EXPECT_EQ(R.Kind, "24IG");
  EXPECT_EQ(R.PersonFrom, "00002");
  EXPECT_EQ(R.PersonTo, "");
  EXPECT_EQ(R.ExamDate, "2024.05.15");
  EXPECT_FALSE(R.InEmployment);
  EXPECT_TRUE(R.OutOfEmployment);
  EXPECT_EQ(R.Company, "Kék Madár Bt.");
  R = ParseCommandTail("2458 /K:\"2401-2403           \" /C:\"\"");
  EXPECT_EQ(R.Key, "2401-2403           ");
  EXPECT_EQ(R.Company, "");
}

}  // namespace
}  // namespace vx::demo
