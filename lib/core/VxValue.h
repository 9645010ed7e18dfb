// tVxValue: the one value type of the expression language. Every constant,
// variable, argument, result and stack slot of a run is a tVxValue: a small
// heap object with a type tag, the payload of that tag and a reference count,
// so that one value can sit on the value stack, in a variable and in an array
// at the same time without copying its text.
//
// Ownership: a value starts with RefCount 1 and belongs to its creator; each
// further holder takes a reference with AddRef and gives it back with
// Release, which destroys the value when the last reference goes. Array
// values copied from one another share one element list; block values share
// one compiled block. All of it is used from one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "rtl/EnumType.h"
#include "rtl/Object.h"
#include "rtl/Types.h"

namespace vx {

class TVxExpression;
class Variant;

// The type tag (one byte, in this order).
enum vxValueType : uint8_t {
  VxVtNil,
  VxVtNumerikus,  // 32-bit signed integer
  VxVtExtended,   // 80-bit real
  VxVtLog,        // logical
  VxVtString,     // code page 1250 text
  VxVtDate,       // TDateTime
  VxVtDim,        // array: a shared list of element references
  VxVtBlock,      // code block: a shared compiled TVxExpression
};
// The identifiers of the tags, for published properties.
const TEnumType& EnumTypeOf(vxValueType);

class tVxValue : public TObject {
  VX_CLASS(tVxValue, TObject)

 public:
  // A new NIL value with RefCount 1.
  tVxValue();
  // A new array value of the first dimension's length, each element a new
  // NIL value; further dimensions are ignored (and none gives an empty array).
  static tVxValue* CreateArray(std::initializer_list<int> Dimensions);
  // Values made and not yet destroyed: a run that ends, also by an
  // exception, gives back every value it made.
  static int LiveCount();

  // One more holder; returns this value.
  tVxValue* AddRef() {
    ++FRefCount;
    return this;
  }
  // One holder less; destroys the value when it was the last one.
  void Release() {
    if (FRefCount <= 1)
      delete this;
    else
      --FRefCount;
  }
  int RefCount() const { return FRefCount; }
  vxValueType ValueType() const { return FValueType; }

  // Setters: the old payload is released first (a string freed, an array's
  // or a block's share given back), then the new tag and payload stored.
  void SetNil() {
    DropPayload();
    FValueType = VxVtNil;
  }
  void SetInteger(int Value) {
    DropPayload();
    FValueType = VxVtNumerikus;
    FInteger = Value;
  }
  void SetExtended(long double Value) {
    DropPayload();
    FValueType = VxVtExtended;
    FExtended = Value;
  }
  void SetLogical(bool Value) {
    DropPayload();
    FValueType = VxVtLog;
    FLogical = Value;
  }
  void SetString(std::string Value);
  // Makes this a string value and gives its text to be written in place, so
  // that a reader builds the text straight into the value; the text's room
  // is kept when the value already is a string.
  std::string& SetStringInPlace() {
    if (FValueType != VxVtString) {
      DropPayload();
      FValueType = VxVtString;
    }
    return FString;
  }
  void SetDate(TDateTime Value) {
    DropPayload();
    FValueType = VxVtDate;
    FDate = Value;
  }
  // A new, empty element list.
  void SetArray();
  // The value takes the block over and frees it with its last share.
  void SetBlock(TVxExpression* Block);

  // This value becomes equal to Source by Source's tag: scalars and strings
  // are copied, an array shares Source's element list, a block shares
  // Source's block. RefCount stays. Safe when Source lives inside this
  // value's own old payload.
  void Assign(const tVxValue& Source);

  // The payload when the tag matches, else the zero value of the getter's
  // type (no conversion: AsExtended of an integer is 0.0).
  int AsInteger() const { return FValueType == VxVtNumerikus ? FInteger : 0; }
  long double AsExtended() const { return FValueType == VxVtExtended ? FExtended : 0.0L; }
  bool AsLogical() const { return FValueType == VxVtLog && FLogical; }
  const std::string& AsString() const { return FValueType == VxVtString ? FString : NoString(); }
  TDateTime AsDate() const { return FValueType == VxVtDate ? FDate : 0.0; }
  // The compiled block of a block value, else nullptr.
  TVxExpression* AsBlock() const;

  // Integer → integer Variant, real → double, logical → Boolean, string →
  // string, date → date. V is left as it was for NIL, an array or a block.
  void ToVariant(Variant& V) const;

  // The text a result is shown as: "NIL", the integer's digits, the real's
  // general text (15 significant digits, the program's decimal separator),
  // ".T."/".F.", the string, the date in the short date format (no time),
  // "{...}" for an array, "{|| }" for a block.
  std::string DisplayText() const;

  // Elements of an array; the length of the DisplayText of an integer or a
  // real; a string's length; 10 for a date; 0 for NIL, logical and block.
  int Length() const;

  // Arrays. On a value that is not an array ArrayAdd releases Element and
  // the others do nothing.
  // Appends Element; the array takes over the caller's reference (and
  // gives it back when the append fails).
  void ArrayAdd(tVxValue* Element);
  // Cuts the list to N elements (releasing those beyond) or grows it to N
  // with new NIL elements.
  void ArraySetLength(int N);
  // Element Index (0-based) of an array; nullptr for a value that is not an
  // array or an index outside it. The array keeps its reference.
  tVxValue* Elements(int Index) const;

 private:
  struct TElementList;
  struct TBlockShare;

  // Use Release.
  ~tVxValue() override;

 public:
  // Values come and go for every operand of every run: freed values are kept
  // for reuse (main thread only, as the whole language).
  static void* operator new(std::size_t Size);
  static void operator delete(void* P, std::size_t Size);

 private:
  // The empty text AsString answers for a value that is not a string.
  static const std::string& NoString();
  // Gives back what the current tag holds; the tag is left unchanged.
  void ReleasePayload();
  // The same, done inline for the tags that hold nothing to give back.
  void DropPayload() {
    if (FValueType == VxVtString || FValueType >= VxVtDim) ReleasePayload();
  }

  vxValueType FValueType = VxVtNil;
  int FRefCount = 1;
  union {
    int FInteger;
    bool FLogical;
    TElementList* FArray;
    TBlockShare* FBlock;
  };
  union {
    long double FExtended;
    TDateTime FDate;
  };
  // Kept outside the union so that short texts need no allocation of their own.
  std::string FString;
};

// The deleter that gives a holder's reference back, for a value held in a
// std::unique_ptr while something may raise.
struct TVxValueRelease {
  void operator()(tVxValue* V) const { V->Release(); }
};

}  // namespace vx
