/*
 * Reads and writes a field's slot, a presence byte then the value. ReadSlot and WriteSlot handle
 * native values and Null, MarkSlot sets only the presence byte, and the Real functions keep a
 * double behind presence byte 2.
 */
#include "data/PresenceSlot.h"

#include <cstring>

#include "data/FieldTypes.h"

namespace vx {

namespace {

// The presence byte.
constexpr char SlotNull = 0, SlotNative = 1, SlotReal = 2;

}  // namespace

bool ReadSlot(const char* Slot, int Size, void* Buffer) {
  switch (Slot[0]) {
    case SlotNative:
      if (Buffer && Size > 0) std::memcpy(Buffer, Slot + 1, static_cast<size_t>(Size));
      return true;
    case SlotReal: return Buffer == nullptr;
    default: return false;
  }
}

void WriteSlot(char* Slot, int Size, const void* Buffer) {
  Slot[0] = Buffer ? SlotNative : SlotNull;
  if (Size <= 0) return;
  if (Buffer)
    std::memcpy(Slot + 1, Buffer, static_cast<size_t>(Size));
  else
    std::memset(Slot + 1, 0, static_cast<size_t>(Size));
}

void MarkSlot(char* Slot, bool Present) { Slot[0] = Present ? SlotNative : SlotNull; }

bool ReadSlotReal(const char* Slot, double& Value) {
  if (Slot[0] != SlotReal) return false;
  std::memcpy(&Value, Slot + 1, sizeof Value);
  return true;
}

void PutSlotReal(char* Slot, double Value) {
  Slot[0] = SlotReal;
  std::memcpy(Slot + 1, &Value, sizeof Value);
}

void WriteSlotReal(TField* Field, char* Slot, double Value, bool Validate) {
  // Presence byte and 8 real bytes are saved so the lambda can restore the slot exactly.
  char Before[1 + sizeof Value];
  std::memcpy(Before, Slot, sizeof Before);
  PutSlotReal(Slot, Value);
  EndWritePastInt64(Field, Validate, [&] { std::memcpy(Slot, Before, sizeof Before); });
}

}  // namespace vx
