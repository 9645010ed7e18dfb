// The field descriptors of a table file: `TVxDbfFieldDef` is one 32-byte
// descriptor of the header with the values the engine derives from it (the
// field's place in the record and in the header, its storage size, the width
// and decimals it reports), `TVxDbfFieldDefs` a table's (or a nested table's)
// list of them. The subtypes of the engine's own field type `E` are the
// values of `TVxDbfType`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Collection.h"
#include "rtl/EnumType.h"

namespace vx {

// The subtypes of the `E` field type (byte 12 of a descriptor). The suffix
// _N marks a flag byte before the value, _NB a presence bit in the value's
// last byte; subtypes without suffix are never null.
VX_ENUM(TVxDbfType,
  dbftS1, dbftS1_N, dbftU1, dbftU1_N, dbftS2, dbftS2_N, dbftU2, dbftU2_N,
  dbftS4, dbftS4_N, dbftU4, dbftU4_N, dbftS8, dbftS8_N,
  dbftR4, dbftR4_N, dbftR6, dbftR6_N, dbftR8, dbftR8_N, dbftR10, dbftR10_N,
  dbftD1, dbftD1_N, dbftD2, dbftD2_N,
  dbftString, dbftString_N, dbftFixedChar, dbftWideString,
  dbftCurrency, dbftCurrency_N,
  dbftClob, dbftBlob, dbftGraphic, dbftFmtMemo,
  dbftBCD, dbftDate, dbftDate_N, dbftTime, dbftTime_N, dbftD3, dbftD3_N,
  dbftU1_NB, dbftU2_NB, dbftU4_NB, dbftR4_NB, dbftR6_NB, dbftR8_NB,
  dbftD1_NB, dbftD2_NB, dbftCurrency_NB, dbftDate_NB, dbftTime_NB, dbftD3_NB,
  dbftClob_NB, dbftBlob_NB, dbftGraphic_NB, dbftFmtMemo_NB,
  dbftUndefined, dbftDBFDataSet, dbftDBFDataSet_NB,
  dbftBytes, dbftVarBytes, dbftTypedBinary, dbftADT, dbftArray, dbftReference,
  dbftVariant, dbftInterface, dbftIDispatch, dbftGuid);
constexpr int DbfTypeCount = dbftGuid + 1;

// The subtype byte 12 of a descriptor names. A byte beyond the last subtype
// (a damaged or foreign file) becomes DbfTypeCount, which no codec stores:
// the enumeration cannot hold every byte value.
inline TVxDbfType DbfTypeOfByte(uint8_t Byte) {
  return static_cast<TVxDbfType>(Byte < DbfTypeCount ? Byte : DbfTypeCount);
}

class TVxDbfFieldDefs;

// One descriptor. The 32-byte image holds the name (bytes 0-10), the type
// letter (11) and the `E` subtype (12); the other values are kept beside it.
class TVxDbfFieldDef : public TCollectionItem {
  VX_CLASS(TVxDbfFieldDef, TCollectionItem)

 public:
  explicit TVxDbfFieldDef(TCollection* Collection = nullptr);
  ~TVxDbfFieldDef() override;

  // The name bytes up to the first zero.
  std::string Name() const;
  // Raises ERangeError "Field length must be <= 10, but no %d!" for a name
  // longer than 10 characters; otherwise clears the 11 name bytes and copies it.
  void SetName(std::string_view Value);

  char field_type() const { return static_cast<char>(FImage[11]); }
  void Setfield_type(char Value) { FImage[11] = static_cast<unsigned char>(Value); }
  TVxDbfType extend_type() const { return static_cast<TVxDbfType>(FImage[12]); }
  void Setextend_type(TVxDbfType Value) { FImage[12] = static_cast<unsigned char>(Value); }

  // Length or width, and decimals, as a table's reader reports them.
  uint16_t len = 0;
  uint16_t dec = 0;
  // Free for the user.
  int Tag = 0;

  // Byte offset of the field in the record, and of its descriptor in the header.
  int Offset() const { return FOffset; }
  int OffsetHD() const { return FOffsetHD; }
  // Bytes the field takes in the record (set when the descriptor is read).
  int Storage() const { return FStorage; }

  // The nested list of an `E` dataset field (empty for every other field).
  TVxDbfFieldDefs& DBFFieldDefs() { return *FDBFFieldDefs; }
  const TVxDbfFieldDefs& DBFFieldDefs() const { return *FDBFFieldDefs; }
  TVxDbfFieldDefs* NestedDefs() const { return FDBFFieldDefs.get(); }
  // Copies the given list into the nested list.
  void SetDBFFieldDefs(TVxDbfFieldDefs* Value);

  // Copies name, types, len, dec, offsets and the nested list into Dest.
  void AssignTo(TVxDbfFieldDef& Dest) const;
  void Assign(TPersistent* Source) override;
  // Names equal (case-sensitive) and the nested lists pairwise equal.
  bool IsEqual(const TVxDbfFieldDef& Other) const;

  // The raw 32 bytes.
  const unsigned char* Image() const { return FImage; }

  // Set by the table reader.
  void SetPlacement(int Offset, int OffsetHD, int Storage) {
    FOffset = Offset;
    FOffsetHD = OffsetHD;
    FStorage = Storage;
  }

 protected:
  std::string GetDisplayName() override { return Name(); }
  void SetDisplayName(const std::string& Value) override { SetName(Value); }

 private:
  bool NestedStored() const;

  unsigned char FImage[32] = {};
  int FOffset = 0;
  int FOffsetHD = 0;
  int FStorage = 0;
  std::unique_ptr<TVxDbfFieldDefs> FDBFFieldDefs;
};

// A list of descriptors (of a table, or nested in a descriptor); owns its items.
class TVxDbfFieldDefs : public TOwnedCollection {
  VX_CLASS(TVxDbfFieldDefs, TOwnedCollection)

 public:
  explicit TVxDbfFieldDefs(TPersistent* Owner = nullptr);

  TVxDbfFieldDef& Items(int Index) const { return static_cast<TVxDbfFieldDef&>(*TCollection::Items(Index)); }
  TVxDbfFieldDef& operator[](int Index) const { return Items(Index); }
  // Appends a new, empty descriptor.
  TVxDbfFieldDef& Add() { return static_cast<TVxDbfFieldDef&>(*TCollection::Add()); }
  // Replaces the items by copies of Source's.
  void Assign(const TVxDbfFieldDefs& Source);
  using TCollection::Assign;

  // Depth-first search through the nested lists, names compared without
  // regard to case; the first hit or nullptr.
  TVxDbfFieldDef* FindByName(std::string_view Name) const;
  // Same count and each item IsEqual to the item at the same place.
  bool IsEqual(const TVxDbfFieldDefs& Other) const;
};

}  // namespace vx
