// The class library's Variant: a value that carries its own type (Empty,
// Null, the integer, real, Currency, date, Boolean and string types, and
// one-dimensional variant arrays), converts itself to the other types, and
// compares and computes with the library's rules. Datasets pass field values
// as Variants, components read and write properties by name through them, and
// `Format` takes its arguments as a list of them.
//
// Variants are values: copying one copies its array too (shared until one
// copy changes an element). Text conversions use the program's format
// settings. The rules the class library leaves to its conversions are written
// beside each operation below.
#pragma once

#include <cmath>
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Currency.h"
#include "rtl/Types.h"

namespace vx {

// Type codes, as the class library numbers them.
using TVarType = uint16_t;
constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;  // element type of arrays that hold any value
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varString = 0x0100;
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;  // or-ed with the element type

class Variant {
 public:
  // Empty (Unassigned).
  Variant() = default;
  Variant(bool Value);
  Variant(int8_t Value);    // ShortInt
  Variant(uint8_t Value);   // Byte
  Variant(int16_t Value);   // SmallInt
  Variant(uint16_t Value);  // Word
  Variant(int Value);       // Integer
  Variant(unsigned Value);  // LongWord
  Variant(long Value);      // Int64
  Variant(long long Value);
  // Int64 too (sizes and counts); EVariantOverflowError "Variant overflow"
  // above the Int64 range.
  Variant(unsigned long Value);
  Variant(unsigned long long Value);
  Variant(float Value);  // Single
  Variant(double Value);
  Variant(long double Value);  // kept as a Double
  Variant(Currency Value);
  Variant(char Value);  // a one-character string
  Variant(const char* Value);
  Variant(std::string Value);
  Variant(std::string_view Value);
  // A TDateTime is a double: make date Variants with VarFromDateTime.
  // No Variant holds a pointer: this keeps a stray pointer from becoming a Boolean.
  Variant(const void*) = delete;

  TVarType Type() const { return FType; }
  void Clear() { *this = Variant(); }

  // Conversions with the class library's rules:
  // - Empty gives 0, False, "" or the date 0; Null raises EVariantTypeCastError
  //   "Could not convert variant of type (Null) into type (<Type>)" for every
  //   target (VarToStr is the way to read Null as "").
  // - Booleans are -1 (True) and 0 as numbers, "True" and "False" as text;
  //   numbers are True when not zero.
  // - Reals, Currency and dates become integers by Round (half to even).
  // - Text becomes a number by StrToInt (also "$1F"), else StrToFloat with
  //   the format settings (rounded for integers), else "True"/"False" (any
  //   letter case); a date by StrToDateTime; a Boolean by "True"/"False" or a
  //   number. Text that fits none raises EVariantTypeCastError.
  // - A value outside the target's range raises EVariantOverflowError "Range
  //   check error converting variant of type (<From>) into type (<To>)".
  // - Numbers become text by IntToStr, FloatToStr (a Single with 7
  //   significant digits), CurrToStr and DateTimeToStr.
  // - Arrays convert to nothing but themselves (EVariantTypeCastError).
  bool AsBoolean() const;
  int AsInteger() const;
  int64_t AsInt64() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  std::string AsString() const;
  // The text of a string Variant (VarIsStr) as it stands, without a copy;
  // valid while the Variant lives unchanged. Empty for other types.
  std::string_view StringView() const { return FType == varString ? std::string_view(FString) : std::string_view(); }

  // Elements of an array, by the index within its bounds. Reading gives a
  // copy; writing converts Value to the array's element type. Raise
  // EVariantNotAnArrayError "Variant is not an array" or EVariantBadIndexError
  // "Variant or safe array index out of bounds".
  Variant operator[](int Index) const { return GetElement(Index); }
  Variant GetElement(int Index) const;
  void SetElement(int Index, const Variant& Value);

  // Comparison (VarCompareValue's order). Raises what the conversion of
  // either side raises, and EVariantInvalidOpError for arrays.
  friend bool operator==(const Variant& A, const Variant& B);
  friend std::weak_ordering operator<=>(const Variant& A, const Variant& B);

 private:
  friend class TVariantAccess;  // the conversion and arithmetic code

  struct TArray;
  TVarType FType = varEmpty;
  union {
    int64_t FInt = 0;  // the ordinal types, Boolean (0 or 1), Currency (scaled)
    double FFloat;     // Single, Double, Date
  };
  std::string FString;
  std::shared_ptr<TArray> FArray;
};

// The Null and Empty values.
Variant Null();
Variant Unassigned();
Variant VarFromDateTime(TDateTime Value);

TVarType VarType(const Variant& V);
// The type's name as the class library writes it: "Integer", "String",
// "Array Variant" ...
std::string VarTypeAsText(TVarType Type);

bool VarIsEmpty(const Variant& V);
bool VarIsNull(const Variant& V);
bool VarIsClear(const Variant& V);  // Empty
// Ordinal: the integer types and Boolean. Float: Single, Double, Currency and
// Date. Numeric: either of them.
bool VarIsOrdinal(const Variant& V);
bool VarIsFloat(const Variant& V);
bool VarIsNumeric(const Variant& V);
bool VarIsStr(const Variant& V);
bool VarIsArray(const Variant& V);

// The Variant converted to Type (see the conversion rules above). Empty and
// Null convert to themselves; Null to any other type raises.
// EVariantBadVarTypeError "Invalid variant type" for a code this Variant
// does not know.
Variant VarAsType(const Variant& V, TVarType Type);
// The text of V; Null gives "" (VarToStrDef: Default).
std::string VarToStr(const Variant& V);
std::string VarToStrDef(const Variant& V, const std::string& Default);
TDateTime VarToDateTime(const Variant& V);

// --- Arrays -----------------------------------------------------------------

// An array with the bounds {Low, High} whose elements are of ElementType
// (varVariant: any value), each starting as that type's zero (Empty for
// varVariant). High may be Low - 1 (no elements). Only one dimension is
// supported. Raises EVariantArrayCreateError "Error creating variant or safe
// array" otherwise.
Variant VarArrayCreate(std::initializer_list<int> Bounds, TVarType ElementType);
// An array of Variants with the bounds 0 .. Values.size() - 1.
Variant VarArrayOf(std::vector<Variant> Values);
// 1 for an array, 0 otherwise. The bounds of dimension Dim (1) of an array;
// EVariantNotAnArrayError or EVariantInvalidArgError "Invalid argument".
int VarArrayDimCount(const Variant& V);
int VarArrayLowBound(const Variant& V, int Dim);
int VarArrayHighBound(const Variant& V, int Dim);

// --- Comparison ---------------------------------------------------------------

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan };

// The order of the class library's variant comparison:
// - Null equals only Null and lies below every other value; Empty equals only
//   Empty and lies below every value but Null.
// - Two strings compare byte by byte, letter case counting.
// - A Boolean against a Boolean or a string compares as Booleans (False < True).
// - Otherwise the operands compare as dates when one is a date, as Currency
//   when one is Currency, as reals when one is a real or a string, else as
//   64-bit integers (a Boolean counts -1 or 0). Reals compare as they are (a
//   NaN lies below every number and equals a NaN).
// - A string beside an integer or real is read as a number
//   (VarCompareNumberText): in the real's own type beside a Single or a
//   Double, so that a number and the text it is written as are equal (0.1
//   and "0,1"; the text read wider would be another number), and as it is
//   beside an integer, which compares exactly.
// - A string that must become a number or date and cannot raises
//   EVariantTypeCastError; arrays raise EVariantInvalidOpError.
TVariantRelationship VarCompareValue(const Variant& A, const Variant& B);
// The order of two reals in the variant comparison: a NaN lies below every
// number and equals a NaN.
inline TVariantRelationship VarCompareReal(long double A, long double B) {
  if (A < B) return vrLessThan;
  if (B < A) return vrGreaterThan;
  if (A == B) return vrEqual;
  return std::isnan(A) ? (std::isnan(B) ? vrEqual : vrLessThan) : vrGreaterThan;
}
// The relation VarCompareValue gives a number and a text, the text read
// beforehand (TextValue: its value by StrToFloat), for a caller that
// compares many numbers with one text: Number is the value of a number of
// the type NumberType (an integer or real type). Inline: a filter calls it
// on every record.
inline TVariantRelationship VarCompareNumberText(TVarType NumberType, long double Number, long double TextValue) {
  switch (NumberType) {
    case varSingle: return VarCompareReal(Number, static_cast<float>(TextValue));
    case varDouble: return VarCompareReal(Number, static_cast<double>(TextValue));
    default: return VarCompareReal(Number, TextValue);
  }
}
// The same for a Variant Number: false (Relation untouched) when it is not
// of an integer or real type.
bool VarCompareNumberText(const Variant& Number, long double TextValue, TVariantRelationship& Relation);
// Empty is the same as Empty only, Null as Null only; otherwise A == B.
bool VarSameValue(const Variant& A, const Variant& B);

// --- Arithmetic ---------------------------------------------------------------
// The class library's variant arithmetic:
// - Null with anything gives Null. Empty counts as the Integer 0 (and as ""
//   beside a string in +).
// - string + string joins; a string with a number is taken as a Double (as
//   Currency or a date beside those); two strings in - * / are Doubles.
// - A date plus or minus a number is a date; date - date, and * and / with a
//   date, give a Double.
// - With a Currency operand the result is Currency (also for /), otherwise with
//   a real or string operand a Double; / of integers is a Double.
// - Integers (Booleans as -1 and 0) give an Integer; an Integer result that
//   leaves the 32-bit range becomes an Int64, and an Int64 operand makes the
//   result Int64. An Int64 or Currency result beyond its range raises
//   EVariantOverflowError "Variant overflow".
// - VarIntDiv (div) and % (mod) work on integers (reals rounded); a zero
//   divisor raises EDivByZero "Division by zero". Real division by zero raises
//   EZeroDivide "Floating point division by zero" (0/0: EInvalidOp), a real
//   result beyond the Double range EOverflow "Floating point overflow".
// - & | ^ (and, or, xor) on two Booleans, or a Boolean and a string, give a
//   Boolean; on integers the bitwise result (Integer, or Int64 when an operand
//   is Int64). ~ (not) negates a Boolean and complements an integer. Reals,
//   Currency and dates raise EVariantInvalidOpError "Invalid variant
//   operation" there, and so does any arithmetic with an array.
Variant operator+(const Variant& A, const Variant& B);
Variant operator-(const Variant& A, const Variant& B);
Variant operator*(const Variant& A, const Variant& B);
Variant operator/(const Variant& A, const Variant& B);
Variant operator%(const Variant& A, const Variant& B);
Variant VarIntDiv(const Variant& A, const Variant& B);
Variant operator&(const Variant& A, const Variant& B);
Variant operator|(const Variant& A, const Variant& B);
Variant operator^(const Variant& A, const Variant& B);
Variant operator-(const Variant& A);
Variant operator~(const Variant& A);
inline Variant& operator+=(Variant& A, const Variant& B) { return A = A + B; }
inline Variant& operator-=(Variant& A, const Variant& B) { return A = A - B; }
inline Variant& operator*=(Variant& A, const Variant& B) { return A = A * B; }
inline Variant& operator/=(Variant& A, const Variant& B) { return A = A / B; }

}  // namespace vx
