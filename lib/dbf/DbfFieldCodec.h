// The field codecs of a table: how one field's value moves between its slot
// in the record bytes and the dataset framework's native field buffer, and
// what each descriptor type takes in the record and reports as width and
// decimals.
//
// Native buffers: small integer and word 16 bits, integer 32, large integer
// 64, boolean 16 (0 false, -1 true), float and currency a double, date the
// day number (days since 0001-01-01, plus one, 32 bits), time the
// milliseconds since midnight (32 bits), date-time the milliseconds since
// 0001-01-01 as a double, BCD the 34-byte decimal record, strings the
// characters and a terminating zero, memo and blob references their 10 slot
// bytes (or a 32-bit offset).
//
// Record slots of type C, N, D, L and M hold text; the `E` subtypes hold
// binary values, little-endian, as DbfFieldDefs.h lists them. Nothing here
// raises for what a file holds: text that does not parse and impossible
// dates read as absent. Writing raises for values the slot cannot hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dbf/DbfFieldDefs.h"

namespace vx {

// Bytes a field of this descriptor takes in the record. Raises Exception
// "Extend_type incarect!" for the `E` subtypes that cannot be stored and
// "Field_type incarect!" for type letters other than C, N, D, L, M, E.
int DbfFieldStorageSize(char FieldType, TVxDbfType ExtendType, int Length);

// What a descriptor read from a file takes and reports: the storage size
// (0 for a type the engine cannot store, which then gets no dataset field),
// and the width and decimals it reports in `len` and `dec`. Length is the
// descriptor's length (bytes 16-17 for C and `E` 26-29, else byte 16),
// Decimals byte 17.
struct TDbfFieldLayout {
  int Storage = 0;
  int Width = 0;
  int Decimals = 0;
};
TDbfFieldLayout DbfFieldLayout(char FieldType, TVxDbfType ExtendType, int Length, int Decimals);

// True when the field's slot in Record holds a value (the framework's
// GetFieldData with no buffer): a value that cannot be read (a damaged N
// slot, an invalid date, an L slot of another letter) is null, as a blank
// slot is. An integer N slot whose whole number passes the 64 bits of the
// native value holds one (DbfGetFieldReal, DbfGetFieldDigits).
bool DbfFieldHasValue(const TVxDbfFieldDef& Def, const unsigned char* Record);

// Converts the slot's value into the native Buffer; false (Buffer untouched
// or partly written) when the field holds no value. Buffer must hold the
// field's native data size (for strings: the size plus the terminating zero).
bool DbfGetFieldData(const TVxDbfFieldDef& Def, const unsigned char* Record, void* Buffer);

// DbfGetFieldData (and, with a null Buffer, DbfFieldHasValue) for a field
// of type Type: 'C', 'N', 'D', 'L' or 'M'. The engine's readers of a field
// whose type is known call it without dispatching on the type again.
template <char Type>
bool DbfGetTypedFieldData(const TVxDbfFieldDef& Def, const unsigned char* Record, void* Buffer);

// Writes the native value in Buffer into the field's slot, or the field's
// null form when Buffer is nullptr. A number that does not fit its `N`
// field (or is not a number) raises EDatabaseError naming the field; a real
// beyond the range of a 6-byte real raises EOverflow.
void DbfSetFieldData(const TVxDbfFieldDef& Def, unsigned char* Record, const void* Buffer);

// The logical value an `L` slot byte stands for, as the DOS programs read
// it: T, t, Y and y are true, F, f, N and n false; false for any other
// byte (the field is blank).
inline bool DbfLogicalByte(unsigned char Byte, bool& Value) {
  switch (Byte) {
    case 'T': case 't': case 'Y': case 'y': Value = true; return true;
    case 'F': case 'f': case 'N': case 'n': Value = false; return true;
    default: return false;
  }
}

// Powers of ten, exact in a long double.
inline constexpr long double DbfTens[20] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                            1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};

// The Double a decimal number reads as, given its digits as one whole
// number and how many of them follow the point (at most 19), as the DOS
// programs read an `N` slot's text: the digits taken to double (past 2^53
// rounded), divided by 10^Decimals (which a double holds exactly). So
// 9245800942632.7000 in N(19,4) is 9245800942632.70117..., the double
// above the one nearest to the text, as they write its key.
inline double DbfDecimalValue(uint64_t Digits, int Decimals) {
  static constexpr double Tens[20] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                      1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
  return static_cast<double>(Digits) / Tens[Decimals];
}

// A number's text read as an `N` slot's text is read (leading blanks, a
// sign, the digits with at most one "." among them, or anything the
// run-time's Val reads): false when it is not one, or does not fit Value.
bool DbfReadNumber(std::string_view Text, double& Value);
bool DbfReadNumber(std::string_view Text, int64_t& Value);

// The number an `N` field's slot holds, as a real: the value the field
// reads, and for an integer field also a whole number (blanks, a sign,
// digits) that passes the 64 bits its native buffer holds. False when the
// field reads no value (a text with a point or an exponent in an integer
// field is none), or is not of type N.
bool DbfGetFieldReal(const TVxDbfFieldDef& Def, const unsigned char* Record, double& Value);

// The digits of such a whole number past 64 bits in an integer `N` slot:
// a minus sign before a negative one, no blanks, no plus sign, no leading
// zeros. False for any other slot.
bool DbfGetFieldDigits(const TVxDbfFieldDef& Def, const unsigned char* Record, std::string& Digits);

// Write a number into an `N` slot where the field's native buffer cannot
// carry it: DbfSetFieldReal the real Value, as the slot's writer writes a
// real (the DOS programs' text, with the field's decimals);
// DbfSetFieldDigits an integer field's whole number given as its digits
// (a minus sign, then digits), kept as they are. A number too wide for the
// field, or Digits that are no whole number, raise EDatabaseError naming
// the field; the slot stays as it was.
void DbfSetFieldReal(const TVxDbfFieldDef& Def, unsigned char* Record, double Value);
void DbfSetFieldDigits(const TVxDbfFieldDef& Def, unsigned char* Record, std::string_view Digits);

// The 6-byte real of the Pascal run-time: byte 0 the exponent biased by 129
// (0: the value 0), bytes 1-5 the mantissa least significant byte first
// with an implied leading 1, bit 7 of byte 5 the sign.
double Real48ToDouble(const unsigned char* P);
// Raises EOverflow for a value beyond the 6-byte real's range (or not a
// number); values too small for it become 0.
void DoubleToReal48(double Value, unsigned char* P);

}  // namespace vx
