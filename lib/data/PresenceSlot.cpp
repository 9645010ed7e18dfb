#include "data/PresenceSlot.h"

#include <cstring>

#include "data/FieldTypes.h"

namespace vx {

bool ReadSlot(const char* Slot, int Size, void* Buffer) {
  if (Slot[0] == 0) return false;
  if (Slot[0] == SlotReal) return Buffer == nullptr;
  if (Buffer && Size > 0) std::memcpy(Buffer, Slot + 1, static_cast<size_t>(Size));
  return true;
}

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
  char Before[1 + sizeof Value];
  std::memcpy(Before, Slot, sizeof Before);
  PutSlotReal(Slot, Value);
  EndWritePastInt64(Field, Validate, [&] { std::memcpy(Slot, Before, sizeof Before); });
}

}  // namespace vx
