// The record slot of the class library's own datasets (the memory and
// snapshot datasets, the calculated fields of the BDE datasets): a
// presence byte, then the field's value in native form. Presence 0 is
// Null, 1 the native value; SlotReal marks a large integer field's number
// past the 64 bits of its native value, kept as its real in the native
// value's 8 bytes (TDataSet::GetFieldReal): the field then has a value,
// but no native one. Main thread only, as the datasets.
#pragma once

namespace vx {

class TField;

inline constexpr char SlotReal = 2;

// GetFieldData over the slot at Slot (its presence byte): false for Null;
// the native value (Size bytes) into Buffer unless that is nullptr. A real
// has no native value: it is present to a null Buffer only.
bool ReadSlot(const char* Slot, int Size, void* Buffer);

// GetFieldReal over the slot: false unless it holds a real.
bool ReadSlotReal(const char* Slot, double& Value);

// Puts the real into the slot, marked SlotReal.
void PutSlotReal(char* Slot, double Value);

// SetFieldReal into the slot, as the datasets' SetFieldData writes a value
// (EndWritePastInt64, the slot put back when the validation raises).
void WriteSlotReal(TField* Field, char* Slot, double Value, bool Validate);

}  // namespace vx
