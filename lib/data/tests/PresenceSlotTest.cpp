// The presence slot: each form a writer leaves, as each reader reads it.
#include "data/PresenceSlot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace vx {
namespace {

constexpr int Size = 8;
// A native value whose bytes are all spaces: a value, not a blank.
constexpr int64_t Spaces = 0x2020202020202020;

// What the readers make of a slot.
struct TSlotRead {
  bool Present = false;      // ReadSlot without a buffer
  bool Native = false;       // ReadSlot into a buffer
  int64_t Value = 0;         // the buffer, when Native
  bool Real = false;         // ReadSlotReal
  double RealValue = 0;      // its value, when Real
  bool operator==(const TSlotRead&) const = default;
};

TSlotRead ReadBack(const char* Slot) {
  TSlotRead R;
  R.Present = ReadSlot(Slot, Size, nullptr);
  int64_t Value = -1;
  R.Native = ReadSlot(Slot, Size, &Value);
  if (R.Native) R.Value = Value;
  R.Real = ReadSlotReal(Slot, R.RealValue);
  return R;
}

std::string Describe(const TSlotRead& R) {
  return "present " + std::to_string(R.Present) + ", native " + std::to_string(R.Native) + " " +
         std::to_string(R.Value) + ", real " + std::to_string(R.Real) + " " + std::to_string(R.RealValue);
}

TEST(PresenceSlot, EachFormReadsBackAsWritten) {
  const int64_t Seven = 7;
  const TSlotRead Null{}, NativeSeven{true, true, 7, false, 0}, NativeSpaces{true, true, Spaces, false, 0},
      RealPast64{true, false, 0, true, 1E19};
  // Each case starts from a slot that holds another form (the real, or the
  // native 7), so a form left behind shows.
  const struct {
    const char* What;
    bool StartWithReal;
    std::function<void(char*)> Write;
    TSlotRead Expected;
  } Cases[] = {
      {"a native value", true, [&](char* S) { WriteSlot(S, Size, &Seven); }, NativeSeven},
      {"a native value of spaces", true, [&](char* S) { WriteSlot(S, Size, &Spaces); }, NativeSpaces},
      {"Null written", true, [](char* S) { WriteSlot(S, Size, nullptr); }, Null},
      {"a slot of zeros", true, [](char* S) { std::memset(S, 0, 1 + Size); }, Null},
      {"a real past 64 bits", false, [](char* S) { PutSlotReal(S, 1E19); }, RealPast64},
      {"marked Null", false, [](char* S) { MarkSlot(S, false); }, Null},
      {"marked present", false, [&](char* S) { MarkSlot(S, true); }, NativeSeven},
      // Damaged: a presence byte of no form (the blank of a text slot, an
      // unknown mark) is Null, whatever the value's bytes hold.
      {"presence byte ' '", true, [](char* S) { S[0] = ' '; }, Null},
      {"presence byte 3", true, [](char* S) { S[0] = 3; }, Null},
      {"presence byte 0xFF", true, [](char* S) { S[0] = '\xFF'; }, Null},
  };
  for (const auto& C : Cases) {
    char Slot[1 + Size];
    if (C.StartWithReal) {
      PutSlotReal(Slot, 1E19);
    } else {
      WriteSlot(Slot, Size, &Seven);
    }
    C.Write(Slot);
    const TSlotRead Read = ReadBack(Slot);
    EXPECT_EQ(Read, C.Expected) << C.What << ": " << Describe(Read);
  }
}

}  // namespace
}  // namespace vx
