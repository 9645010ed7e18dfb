// The slot in which a dataset keeps a field's value in its native form: a
// presence byte, then the value (the field's data size). The memory and
// snapshot datasets keep their fields so, the BDE datasets and the DBF
// engine's table their calculated fields. The presence byte is 0 for Null
// (a slot of zeros is Null, so an area cleared to zeros holds Null in
// every slot), 1 for the native value, 2 for a large integer field's
// number past the 64 bits of its native value, kept as its real in the
// value's first 8 bytes (TDataSet::GetFieldReal): the field then has a
// value, but no native one. Any other presence byte is a damaged slot,
// which reads as Null. Main thread only, as the datasets.
#pragma once

namespace vx {

class TField;

// GetFieldData over the slot at Slot (its presence byte): false for Null;
// the native value (Size bytes) into Buffer unless that is nullptr. A real
// has no native value: it is present to a null Buffer only.
bool ReadSlot(const char* Slot, int Size, void* Buffer);

// SetFieldData into the slot: Buffer's Size bytes as the native value, or
// Null (the value's bytes cleared) when Buffer is nullptr.
void WriteSlot(char* Slot, int Size, const void* Buffer);

// Marks the slot as holding its native value or Null, the value's bytes
// as they are: for a value the dataset puts in place itself (a record
// loaded field by field, a blob's stream).
void MarkSlot(char* Slot, bool Present);

// GetFieldReal over the slot: false unless it holds a real.
bool ReadSlotReal(const char* Slot, double& Value);

// Puts the real into the slot.
void PutSlotReal(char* Slot, double Value);

// SetFieldReal into the slot, as the datasets' SetFieldData writes a value
// (EndWritePastInt64, the slot put back when the validation raises).
void WriteSlotReal(TField* Field, char* Slot, double Value, bool Validate);

}  // namespace vx
