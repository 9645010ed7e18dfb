/*
 * Implements the Variant value: construction from C++ scalars and strings, conversion between
 * variant types, one-dimensional arrays, comparison and the arithmetic and logical operators.
 * Every conversion goes through a To* helper that switches on the source type and throws a cast
 * error for text or types it cannot read, or a range error for values that do not fit. Binary
 * operators first refuse arrays and return Null when either side is Null. They then pick the
 * result kind in a fixed order: string concatenation, Date, Currency, real, and integer last.
 * Array storage is shared between holders and copied before the first write, and TVariantAccess
 * lets the file-local helpers read and build the private fields.
 */
#include "rtl/Variant.h"

#include <cfloat>
#include <cmath>

#include "rtl/AnsiStrings.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/NumConv.h"
#include "rtl/Rounding.h"

namespace vx {

// Storage of a one-dimensional array: element Index lives at Items[Index - LowBound], and
// ElementType is the type each stored value is converted to, with varVariant meaning no
// conversion.
struct Variant::TArray {
  TVarType ElementType = varVariant;
  int LowBound = 0;
  std::vector<Variant> Items;
};

// The private parts of a Variant, for the conversion and arithmetic code below.
class TVariantAccess {
 public:
  using TArray = Variant::TArray;
  // Builds a Variant with the given type tag and integer field without checking that the tag is an
  // integer kind; Null() uses it with varNull.
  static Variant Int(TVarType Type, int64_t Value) {
    Variant v;
    v.FType = Type;
    v.FInt = Value;
    return v;
  }
  static Variant Float(TVarType Type, double Value) {
    Variant v;
    v.FType = Type;
    v.FFloat = Value;
    return v;
  }
  // The resulting type is varArray combined with the element type, so VarArrayOf, which keeps the
  // default varVariant, yields an array of Variant.
  static Variant Array(std::shared_ptr<Variant::TArray> Array) {
    Variant v;
    v.FType = varArray | Array->ElementType;
    v.FArray = std::move(Array);
    return v;
  }
  // These readers return the raw field whatever the type, so callers switch on Type() first and
  // read only the field that type fills.
  static int64_t IntOf(const Variant& v) { return v.FInt; }
  static double FloatOf(const Variant& v) { return v.FFloat; }
  static const std::string& StringOf(const Variant& v) { return v.FString; }
  static const Variant::TArray& ArrayOf(const Variant& v) {
    if (!v.FArray) throw EVariantNotAnArrayError("Variant is not an array");
    return *v.FArray;
  }
  // The array for writing: a copy first when another Variant shares it.
  static Variant::TArray& MutableArrayOf(Variant& v) {
    // Called first so that a Variant without array storage throws the not-an-array error before
    // any copy.
    ArrayOf(v);
    if (v.FArray.use_count() > 1) v.FArray = std::make_shared<Variant::TArray>(*v.FArray);
    return *v.FArray;
  }
};

namespace {

using VA = TVariantAccess;

// The largest count of whole currency units whose scaled value still fits int64_t; ToCurrency
// checks against it before multiplying by Scale so the product cannot overflow.
constexpr int64_t kMaxCurrencyUnits = INT64_MAX / Currency::Scale;

[[noreturn]] void CastError(TVarType From, TVarType To) {
  throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeAsText(From) + ") into type (" +
                              VarTypeAsText(To) + ")");
}

[[noreturn]] void RangeError(TVarType From, TVarType To) {
  throw EVariantOverflowError("Range check error converting variant of type (" + VarTypeAsText(From) +
                              ") into type (" + VarTypeAsText(To) + ")");
}

[[noreturn]] void InvalidOp() { throw EVariantInvalidOpError("Invalid variant operation"); }
[[noreturn]] void Overflow() { throw EVariantOverflowError("Variant overflow"); }

// Array types carry the varArray flag on top of the element type, so a bit test is enough.
bool IsArrayType(TVarType t) { return (t & varArray) != 0; }

bool IsIntegerType(TVarType t) {
  switch (t) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return true;
  }
  return false;
}

bool IsRealType(TVarType t) { return t == varSingle || t == varDouble; }

// The types a single value can have, besides Empty and Null.
bool IsValueType(TVarType t) {
  return IsIntegerType(t) || IsRealType(t) || t == varCurrency || t == varDate || t == varBoolean || t == varString;
}

// "True" or "False", in any letter case, blanks around allowed.
bool BooleanText(const std::string& s, bool& Value) {
  std::string t = Trim(s);
  if (SameText(t, "True")) return Value = true, true;
  if (SameText(t, "False")) return Value = false, true;
  return false;
}

// The quotient of a scaled Currency and 10,000, rounded half to even.
int64_t CurrencyUnits(Currency c) {
  // Example: scaled 25000 gives q 2 and r 5000, twice equals Scale and q is even, so 2 stays;
  // scaled 35000 gives q 3 (odd), so 4; scaled -25001 gives r -5001, twice 10002 exceeds Scale, so
  // q moves from -2 to -3.
  int64_t q = c.Scaled() / Currency::Scale, r = c.Scaled() % Currency::Scale;
  int64_t twice = 2 * (r < 0 ? -r : r);
  if (twice > Currency::Scale || (twice == Currency::Scale && q % 2 != 0)) q += r < 0 ? -1 : 1;
  return q;
}

int64_t RealToInt64(long double f, TVarType From, TVarType To) {
  // NaN, infinities and magnitudes at or beyond the int64_t limit are refused before rounding, so
  // Round never gets a value whose result cannot be held.
  if (!std::isfinite(f) || std::fabs(f) >= 9223372036854775807.0L) RangeError(From, To);
  return Round(f);
}

// --- Conversions, each to the widest C++ type of its kind -----------------------

int64_t ToInt64(const Variant& v, TVarType To) {
  TVarType t = v.Type();
  switch (t) {
    case varEmpty:
      return 0;
    case varBoolean:
      // Boolean True is stored as 1 but reads as -1 in every numeric conversion.
      return VA::IntOf(v) ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate:
      return RealToInt64(VA::FloatOf(v), t, To);
    case varCurrency:
      return CurrencyUnits(v.AsCurrency());
    case varString: {
      // Text is tried as integer text, then as real text rounded through RealToInt64, then as
      // "True" or "False"; for example "2.5" takes the real path and "true" gives -1.
      std::string text = Trim(VA::StringOf(v));
      int64_t i = 0;
      long double f = 0;
      bool b = false;
      if (TryStrToInt64(text, i)) return i;
      if (TryStrToFloat(text, f)) return RealToInt64(f, t, To);
      if (BooleanText(text, b)) return b ? -1 : 0;
      break;
    }
    default:
      if (IsIntegerType(t)) return VA::IntOf(v);
  }
  CastError(t, To);
}

int64_t ToIntRange(const Variant& v, TVarType To, int64_t Low, int64_t High) {
  int64_t i = ToInt64(v, To);
  // The range error names the source type, so converting Integer 300 to Byte reports Integer to
  // Byte.
  if (i < Low || i > High) RangeError(v.Type(), To);
  return i;
}

long double ToReal(const Variant& v, TVarType To) {
  TVarType t = v.Type();
  switch (t) {
    case varEmpty:
      return 0;
    case varBoolean:
      return VA::IntOf(v) ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate:
      return VA::FloatOf(v);
    case varCurrency:
      // Currency is read as its decimal value, not as the raw scaled integer.
      return v.AsCurrency().AsExtended();
    case varString: {
      long double f = 0;
      bool b = false;
      if (TryStrToFloat(VA::StringOf(v), f)) return f;
      if (BooleanText(VA::StringOf(v), b)) return b ? -1 : 0;
      break;
    }
    default:
      if (IsIntegerType(t)) return static_cast<long double>(VA::IntOf(v));
  }
  CastError(t, To);
}

Currency ToCurrency(const Variant& v) {
  TVarType t = v.Type();
  Currency c;
  switch (t) {
    case varCurrency:
      return Currency::FromScaled(VA::IntOf(v));
    case varSingle:
    case varDouble:
    case varDate:
      // A real that TryFloatToCurr rejects is reported as out of range rather than as a cast
      // error.
      if (!TryFloatToCurr(VA::FloatOf(v), c)) RangeError(t, varCurrency);
      return c;
    case varString: {
      long double f = 0;
      // Currency text is tried first; text that reads as a real but not as currency is taken to be
      // out of range, and any other text falls through to ToInt64, which accepts boolean text and
      // throws a cast error for the rest.
      if (TryStrToCurr(VA::StringOf(v), c)) return c;
      if (TryStrToFloat(VA::StringOf(v), f)) RangeError(t, varCurrency);
      break;
    }
    default:
      break;
  }
  int64_t units = ToInt64(v, varCurrency);  // Empty, Boolean, integers, "True"
  // Example: units of kMaxCurrencyUnits + 1 is refused here, before units * Scale could exceed
  // INT64_MAX.
  if (units < -kMaxCurrencyUnits || units > kMaxCurrencyUnits) RangeError(t, varCurrency);
  return Currency::FromScaled(units * Currency::Scale);
}

TDateTime ToDate(const Variant& v) {
  // Strings are parsed as date-time text, not as numbers; every other type goes through ToReal, so
  // Integer 2 becomes day 2.0.
  if (v.Type() == varString) {
    TDateTime d = 0;
    if (!TryStrToDateTime(VA::StringOf(v), d)) CastError(varString, varDate);
    return d;
  }
  return static_cast<TDateTime>(ToReal(v, varDate));
}

bool ToBoolean(const Variant& v) {
  TVarType t = v.Type();
  switch (t) {
    case varEmpty:
      return false;
    case varBoolean:
    case varCurrency:
      // Currency compares its scaled field, so any nonzero amount, however small, is True.
      return VA::IntOf(v) != 0;
    case varSingle:
    case varDouble:
    case varDate:
      return VA::FloatOf(v) != 0;
    case varString: {
      bool b = false;
      long double f = 0;
      // Boolean text is tried before numeric text, so "0" gives False and "2" gives True.
      if (BooleanText(VA::StringOf(v), b)) return b;
      if (TryStrToFloat(VA::StringOf(v), f)) return f != 0;
      break;
    }
    default:
      if (IsIntegerType(t)) return VA::IntOf(v) != 0;
  }
  CastError(t, varBoolean);
}

std::string ToText(const Variant& v) {
  TVarType t = v.Type();
  switch (t) {
    case varEmpty:
      return "";
    case varBoolean:
      return VA::IntOf(v) ? "True" : "False";
    case varSingle:
      // Single is printed in general format with seven significant digits, while Double uses
      // FloatToStr's default.
      return FloatToStrF(VA::FloatOf(v), ffGeneral, 7, 0);
    case varDouble:
      return FloatToStr(VA::FloatOf(v));
    case varCurrency:
      return CurrToStr(v.AsCurrency());
    case varDate:
      return DateTimeToStr(VA::FloatOf(v));
    case varString:
      return VA::StringOf(v);
    default:
      if (IsIntegerType(t)) return IntToStr(VA::IntOf(v));
  }
  CastError(t, varString);
}

// --- Comparison and arithmetic helpers ----------------------------------------------

template <typename T>
TVariantRelationship Relation(T a, T b) {
  // Needs only operator<, so it works for bool, int64_t and Currency alike, and values that are
  // neither less nor greater count as equal.
  return a < b ? vrLessThan : (b < a ? vrGreaterThan : vrEqual);
}

// The relation of B and A, given that of A and B.
TVariantRelationship Reversed(TVariantRelationship r) {
  return r == vrLessThan ? vrGreaterThan : r == vrGreaterThan ? vrLessThan : vrEqual;
}

// Null and Empty propagate or are refused before the operation proper.
enum TOperandState { osValues, osNull };

TOperandState CheckOperands(const Variant& A, const Variant& B) {
  // Arrays are refused for every binary operator; VarCompareValue calls this only for that check
  // and ignores the returned state.
  if (IsArrayType(A.Type()) || IsArrayType(B.Type())) InvalidOp();
  return (A.Type() == varNull || B.Type() == varNull) ? osNull : osValues;
}

bool IsWideInteger(TVarType t) { return t == varInt64 || t == varLongWord; }

// An Integer when it fits 32 bits, else an Int64.
Variant IntegerResult(int64_t r, bool Wide) {
  // Example: two Integers of 2,000,000,000 add to 4,000,000,000, which does not fit 32 bits and so
  // becomes an Int64; with Wide set the result is an Int64 even when small.
  if (!Wide && r >= INT32_MIN && r <= INT32_MAX) return Variant(static_cast<int>(r));
  return Variant(static_cast<long long>(r));
}

Variant RealResult(long double a, long double b, long double r, TVarType Type = varDouble) {
  // The overflow error is raised only when both operands were finite, so an infinity or NaN
  // already in an operand passes through into the result.
  if (std::isfinite(a) && std::isfinite(b) && (!std::isfinite(r) || std::fabs(r) > DBL_MAX))
    throw EOverflow("Floating point overflow");
  return VA::Float(Type, static_cast<double>(r));
}

enum TArith { opAdd, opSub, opMul, opDiv };

long double RealOp(TArith Op, long double a, long double b) {
  switch (Op) {
    case opAdd:
      return a + b;
    case opSub:
      return a - b;
    case opMul:
      return a * b;
    case opDiv:
      if (b == 0) {
        // 0/0 and NaN/0 report an invalid operation; any other division by zero reports division
        // by zero.
        if (a == 0 || std::isnan(a)) throw EInvalidOp("Invalid floating point operation");
        throw EZeroDivide("Floating point division by zero");
      }
      return a / b;
  }
  return 0;
}

Variant Arithmetic(const Variant& A, const Variant& B, TArith Op) {
  if (CheckOperands(A, B) == osNull) return Null();
  TVarType ta = A.Type(), tb = B.Type();
  // Concatenation only when both sides are String or Empty and at least one is String, so "a" +
  // Empty gives "a", while Empty + Empty falls through to the integer path and gives Integer 0.
  if (Op == opAdd && (ta == varString || ta == varEmpty) && (tb == varString || tb == varEmpty) &&
      (ta == varString || tb == varString))
    return Variant(ToText(A) + ToText(B));
  if (ta == varDate || tb == varDate) {
    long double a = ToDate(A), b = ToDate(B);
    // Date plus or minus a non-Date keeps the Date type; Date minus Date and any Date product or
    // quotient give a Double.
    bool dateResult = (Op == opAdd || Op == opSub) && !(ta == varDate && tb == varDate);
    return RealResult(a, b, RealOp(Op, a, b), dateResult ? varDate : varDouble);
  }
  if (ta == varCurrency || tb == varCurrency) {
    Currency a = ToCurrency(A), b = ToCurrency(B);
    int64_t r = 0;
    switch (Op) {
      case opAdd:
        // Currency addition and subtraction work on the scaled integers and check for int64_t
        // overflow.
        if (__builtin_add_overflow(a.Scaled(), b.Scaled(), &r)) Overflow();
        return Variant(Currency::FromScaled(r));
      case opSub:
        if (__builtin_sub_overflow(a.Scaled(), b.Scaled(), &r)) Overflow();
        return Variant(Currency::FromScaled(r));
      case opMul:
      case opDiv:
        try {
          // An invalid-operation error from Currency multiplication or division is reported as a
          // variant overflow.
          return Variant(Op == opMul ? a * b : a / b);
        } catch (const EInvalidOp&) {
          Overflow();
        }
    }
  }
  // Division always gives a Double, even between integers, so Integer 7 / Integer 2 gives 3.5;
  // integer division is VarIntDiv.
  if (Op == opDiv || IsRealType(ta) || IsRealType(tb) || ta == varString || tb == varString) {
    long double a = ToReal(A, varDouble), b = ToReal(B, varDouble);
    return RealResult(a, b, RealOp(Op, a, b));
  }
  int64_t a = ToInt64(A, varInteger), b = ToInt64(B, varInteger), r = 0;
  // The result is Int64 whenever either operand is Int64 or LongWord, even when it fits 32 bits.
  bool wide = IsWideInteger(ta) || IsWideInteger(tb);
  bool overflow = Op == opAdd   ? __builtin_add_overflow(a, b, &r)
                  : Op == opSub ? __builtin_sub_overflow(a, b, &r)
                                : __builtin_mul_overflow(a, b, &r);
  if (overflow) Overflow();
  return IntegerResult(r, wide);
}

Variant IntegerDivision(const Variant& A, const Variant& B, bool Modulo) {
  if (CheckOperands(A, B) == osNull) return Null();
  int64_t a = ToInt64(A, varInt64), b = ToInt64(B, varInt64);
  if (b == 0) throw EDivByZero("Division by zero");
  bool wide = IsWideInteger(A.Type()) || IsWideInteger(B.Type());
  // INT64_MIN divided by -1 does not fit int64_t and is reported as overflow, while the matching
  // remainder is 0 and is returned as 0 without doing the division.
  if (a == INT64_MIN && b == -1) {
    if (!Modulo) Overflow();
    return IntegerResult(0, wide);
  }
  return IntegerResult(Modulo ? a % b : a / b, wide);
}

enum TLogical { opAnd, opOr, opXor };

Variant Logical(const Variant& A, const Variant& B, TLogical Op) {
  if (CheckOperands(A, B) == osNull) return Null();
  TVarType ta = A.Type(), tb = B.Type();
  auto numericOnly = [](TVarType t) { return t == varCurrency || t == varDate || IsRealType(t); };
  // Currency, Date and real operands are refused before any conversion.
  if (numericOnly(ta) || numericOnly(tb)) InvalidOp();
  auto boolPartner = [](TVarType t) { return t == varBoolean || t == varString || t == varEmpty; };
  // Boolean logic applies only when one side is Boolean and the other is Boolean, String or Empty;
  // otherwise the operands are combined bitwise, so True & Integer 3 reads True as -1 and gives
  // Integer 3.
  if ((ta == varBoolean && boolPartner(tb)) || (tb == varBoolean && boolPartner(ta))) {
    bool a = ToBoolean(A), b = ToBoolean(B);
    return Variant(Op == opAnd ? (a && b) : Op == opOr ? (a || b) : (a != b));
  }
  int64_t a = ToInt64(A, varInteger), b = ToInt64(B, varInteger);
  int64_t r = Op == opAnd ? (a & b) : Op == opOr ? (a | b) : (a ^ b);
  return IntegerResult(r, IsWideInteger(ta) || IsWideInteger(tb));
}

}  // namespace

// --- Construction ------------------------------------------------------------------

Variant::Variant(bool Value) : FType(varBoolean), FInt(Value ? 1 : 0) {}
Variant::Variant(int8_t Value) : FType(varShortInt), FInt(Value) {}
Variant::Variant(uint8_t Value) : FType(varByte), FInt(Value) {}
Variant::Variant(int16_t Value) : FType(varSmallint), FInt(Value) {}
Variant::Variant(uint16_t Value) : FType(varWord), FInt(Value) {}
Variant::Variant(int Value) : FType(varInteger), FInt(Value) {}
Variant::Variant(unsigned Value) : FType(varLongWord), FInt(Value) {}
// long and long long both map to Int64.
Variant::Variant(long Value) : FType(varInt64), FInt(Value) {}
Variant::Variant(long long Value) : FType(varInt64), FInt(Value) {}
Variant::Variant(unsigned long Value) : Variant(static_cast<unsigned long long>(Value)) {}
// Values above INT64_MAX cannot be held and throw overflow; the member already set from the cast
// is discarded with the object.
Variant::Variant(unsigned long long Value) : FType(varInt64), FInt(static_cast<int64_t>(Value)) {
  if (Value > static_cast<unsigned long long>(INT64_MAX)) Overflow();
}
Variant::Variant(float Value) : FType(varSingle), FFloat(Value) {}
Variant::Variant(double Value) : FType(varDouble), FFloat(Value) {}
// long double is narrowed to double, so precision beyond double is lost.
Variant::Variant(long double Value) : FType(varDouble), FFloat(static_cast<double>(Value)) {}
Variant::Variant(Currency Value) : FType(varCurrency), FInt(Value.Scaled()) {}
Variant::Variant(char Value) : FType(varString), FString(1, Value) {}
// A null pointer gives an empty string instead of being read.
Variant::Variant(const char* Value) : FType(varString), FString(Value ? Value : "") {}
Variant::Variant(std::string Value) : FType(varString), FString(std::move(Value)) {}
Variant::Variant(std::string_view Value) : FType(varString), FString(Value) {}

Variant Null() { return VA::Int(varNull, 0); }
Variant Unassigned() { return Variant(); }
Variant VarFromDateTime(TDateTime Value) { return VA::Float(varDate, Value); }

// --- Conversions ------------------------------------------------------------------

bool Variant::AsBoolean() const { return ToBoolean(*this); }
// Narrower than AsInt64: values outside the 32-bit range throw a range error.
int Variant::AsInteger() const { return static_cast<int>(ToIntRange(*this, varInteger, INT32_MIN, INT32_MAX)); }
int64_t Variant::AsInt64() const { return ToInt64(*this, varInt64); }
double Variant::AsDouble() const {
  long double f = ToReal(*this, varDouble);
  // Finite values beyond the double range throw, while infinities and NaN pass through.
  if (std::isfinite(f) && std::fabs(f) > DBL_MAX) RangeError(FType, varDouble);
  return static_cast<double>(f);
}
Currency Variant::AsCurrency() const { return ToCurrency(*this); }
TDateTime Variant::AsDateTime() const { return ToDate(*this); }
std::string Variant::AsString() const { return ToText(*this); }

TVarType VarType(const Variant& V) { return V.Type(); }

std::string VarTypeAsText(TVarType Type) {
  if (IsArrayType(Type)) {
    std::string text = "Array ";
    // Example: varArray combined with varInteger gives "Array Integer"; a type without a name
    // gives "$" followed by four hex digits.
    return text.append(VarTypeAsText(Type & varTypeMask));
  }
  switch (Type) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varSmallint: return "Smallint";
    case varInteger: return "Integer";
    case varSingle: return "Single";
    case varDouble: return "Double";
    case varCurrency: return "Currency";
    case varDate: return "Date";
    case varBoolean: return "Boolean";
    case varVariant: return "Variant";
    case varShortInt: return "ShortInt";
    case varByte: return "Byte";
    case varWord: return "Word";
    case varLongWord: return "LongWord";
    case varInt64: return "Int64";
    case varString: return "String";
  }
  std::string text = "$";
  return text.append(IntToHex(static_cast<int>(Type), 4));
}

bool VarIsEmpty(const Variant& V) { return V.Type() == varEmpty; }
bool VarIsNull(const Variant& V) { return V.Type() == varNull; }
// Reports exactly what VarIsEmpty reports, and Null is not clear.
bool VarIsClear(const Variant& V) { return V.Type() == varEmpty; }
bool VarIsOrdinal(const Variant& V) { return V.Type() == varBoolean || IsIntegerType(V.Type()); }
bool VarIsFloat(const Variant& V) {
  return IsRealType(V.Type()) || V.Type() == varCurrency || V.Type() == varDate;
}
bool VarIsNumeric(const Variant& V) { return VarIsOrdinal(V) || VarIsFloat(V); }
bool VarIsStr(const Variant& V) { return V.Type() == varString; }
bool VarIsArray(const Variant& V) { return IsArrayType(V.Type()); }

Variant VarAsType(const Variant& V, TVarType Type) {
  // Order of the checks matters: an identical type returns V as is, and Empty or Null targets
  // succeed from any source, arrays included, before arrays are refused.
  if (V.Type() == Type) return V;
  if (Type == varEmpty) return Variant();
  if (Type == varNull) return Null();
  if (IsArrayType(Type) || IsArrayType(V.Type())) CastError(V.Type(), Type);
  // Targets such as varVariant are not value types and throw a bad-type error instead of a cast
  // error.
  if (!IsValueType(Type)) throw EVariantBadVarTypeError("Invalid variant type");
  // Null cannot become a value; only the Null and Empty targets above accept it.
  if (V.Type() == varNull) CastError(varNull, Type);
  switch (Type) {
    case varSmallint:
      return Variant(static_cast<int16_t>(ToIntRange(V, Type, INT16_MIN, INT16_MAX)));
    case varInteger:
      return Variant(static_cast<int>(ToIntRange(V, Type, INT32_MIN, INT32_MAX)));
    case varShortInt:
      return Variant(static_cast<int8_t>(ToIntRange(V, Type, INT8_MIN, INT8_MAX)));
    case varByte:
      return Variant(static_cast<uint8_t>(ToIntRange(V, Type, 0, UINT8_MAX)));
    case varWord:
      return Variant(static_cast<uint16_t>(ToIntRange(V, Type, 0, UINT16_MAX)));
    case varLongWord:
      return Variant(static_cast<unsigned>(ToIntRange(V, Type, 0, UINT32_MAX)));
    case varInt64:
      return Variant(static_cast<long long>(ToInt64(V, Type)));
    case varSingle: {
      long double f = ToReal(V, Type);
      // Infinities and NaN pass; finite values beyond the float range throw, for example Double
      // 1e39 to Single.
      if (std::isfinite(f) && std::fabs(f) > FLT_MAX) RangeError(V.Type(), Type);
      return Variant(static_cast<float>(f));
    }
    case varDouble:
      return Variant(V.AsDouble());
    case varCurrency:
      return Variant(ToCurrency(V));
    case varDate:
      return VarFromDateTime(ToDate(V));
    case varBoolean:
      return Variant(ToBoolean(V));
    case varString:
      return Variant(ToText(V));
  }
  return V;  // not reached: every value type is handled above
}

std::string VarToStr(const Variant& V) { return VarToStrDef(V, ""); }

std::string VarToStrDef(const Variant& V, const std::string& Default) {
  // Only Null takes the default; Empty gives an empty string, and an array throws a cast error
  // from ToText.
  return V.Type() == varNull ? Default : V.AsString();
}

TDateTime VarToDateTime(const Variant& V) { return V.AsDateTime(); }

// --- Arrays -------------------------------------------------------------------

Variant VarArrayCreate(std::initializer_list<int> Bounds, TVarType ElementType) {
  // Exactly two bounds, low then high, are accepted, and the element type must be Variant or a
  // single value type.
  if (Bounds.size() != 2 || !(ElementType == varVariant || IsValueType(ElementType))) throw EVariantArrayCreateError("Error creating variant or safe array");
  int64_t low = Bounds.begin()[0], high = Bounds.begin()[1];
  // high equal to low - 1 is allowed and gives an empty array, as with bounds 5 and 4; the bounds
  // are widened to int64_t so that high - low + 1 cannot overflow.
  if (high < low - 1) throw EVariantArrayCreateError("Error creating variant or safe array");
  auto array = std::make_shared<VA::TArray>();
  array->ElementType = ElementType;
  array->LowBound = static_cast<int>(low);
  // Each element starts as zero converted to the element type, so Boolean arrays hold False and
  // Date arrays hold day 0.
  Variant zero = ElementType == varVariant ? Variant() : VarAsType(Variant(0), ElementType);
  // Converting 0 to String would give "0", so string arrays start with empty strings instead.
  if (ElementType == varString) zero = Variant("");
  array->Items.assign(static_cast<std::size_t>(high - low + 1), zero);
  return VA::Array(std::move(array));
}

Variant VarArrayOf(std::vector<Variant> Values) {
  auto array = std::make_shared<VA::TArray>();
  // The array keeps the default low bound 0 and element type Variant, so values are stored without
  // conversion.
  array->Items = std::move(Values);
  return VA::Array(std::move(array));
}

// Only one-dimensional arrays exist, so any array reports one dimension.
int VarArrayDimCount(const Variant& V) { return VarIsArray(V) ? 1 : 0; }

int VarArrayLowBound(const Variant& V, int Dim) {
  const auto& array = VA::ArrayOf(V);
  // ArrayOf runs first, so a non-array throws the not-an-array error even when Dim is also wrong.
  if (Dim != 1) throw EVariantInvalidArgError("Invalid argument");
  return array.LowBound;
}

int VarArrayHighBound(const Variant& V, int Dim) {
  const auto& array = VA::ArrayOf(V);
  if (Dim != 1) throw EVariantInvalidArgError("Invalid argument");
  // An empty array reports LowBound - 1, matching the bounds VarArrayCreate accepts.
  return static_cast<int>(array.LowBound + static_cast<int64_t>(array.Items.size()) - 1);
}

namespace {
std::size_t ElementIndex(const VA::TArray& array, int Index) {
  // Worked in 64 bits so that subtracting a negative low bound cannot overflow; with LowBound 1
  // and three items, Index 3 maps to 2 and Index 4 throws.
  int64_t i = static_cast<int64_t>(Index) - array.LowBound;
  if (i < 0 || i >= static_cast<int64_t>(array.Items.size()))
    throw EVariantBadIndexError("Variant or safe array index out of bounds");
  return static_cast<std::size_t>(i);
}
}  // namespace

Variant Variant::GetElement(int Index) const {
  const auto& array = VA::ArrayOf(*this);
  // Returns a copy of the element.
  return array.Items[ElementIndex(array, Index)];
}

void Variant::SetElement(int Index, const Variant& Value) {
  // The index is checked before the value is converted, so a bad index throws first; conversion
  // happens before the copy-on-write, so a failed conversion leaves the shared storage untouched.
  std::size_t i = ElementIndex(VA::ArrayOf(*this), Index);
  // FArray is known to be set here, since ArrayOf would have thrown otherwise.
  Variant converted = FArray->ElementType == varVariant ? Value : VarAsType(Value, FArray->ElementType);
  VA::MutableArrayOf(*this).Items[i] = std::move(converted);
}

// --- Comparison ------------------------------------------------------------------

TVariantRelationship VarCompareValue(const Variant& A, const Variant& B) {
  CheckOperands(A, B);
  TVarType ta = A.Type(), tb = B.Type();
  // Null is checked before Empty, so Null sorts below Empty, Empty sorts below every value, and
  // each equals only itself.
  for (TVarType special : {varNull, varEmpty}) {
    if (ta == special || tb == special) {
      if (ta == tb) return vrEqual;
      return ta == special ? vrLessThan : vrGreaterThan;
    }
  }
  if (ta == varString && tb == varString) {
    int c = CompareStr(VA::StringOf(A), VA::StringOf(B));
    return c < 0 ? vrLessThan : (c > 0 ? vrGreaterThan : vrEqual);
  }
  // A Boolean against a Boolean or String compares as truth values, with False below True; a
  // Boolean against a number falls to the numeric cases, where True reads as -1.
  if ((ta == varBoolean && (tb == varBoolean || tb == varString)) || (tb == varBoolean && ta == varString))
    return Relation(ToBoolean(A), ToBoolean(B));
  if (ta == varDate || tb == varDate) return VarCompareReal(ToDate(A), ToDate(B));
  if (ta == varCurrency || tb == varCurrency) return Relation(ToCurrency(A), ToCurrency(B));
  TVariantRelationship r = vrEqual;
  // Text against a real or integer goes to the type-aware overload; when A is the text, the
  // relation comes back with the number first and is reversed.
  if (tb == varString && VarCompareNumberText(A, ToReal(B, varDouble), r)) return r;
  if (ta == varString && VarCompareNumberText(B, ToReal(A, varDouble), r)) return Reversed(r);
  if (IsRealType(ta) || IsRealType(tb) || ta == varString || tb == varString)
    return VarCompareReal(ToReal(A, varDouble), ToReal(B, varDouble));
  return Relation(ToInt64(A, varInt64), ToInt64(B, varInt64));
}

bool VarCompareNumberText(const Variant& Number, long double TextValue, TVariantRelationship& Relation) {
  const TVarType t = Number.Type();
  if (IsRealType(t)) {
    Relation = VarCompareNumberText(t, VA::FloatOf(Number), TextValue);
  } else if (IsIntegerType(t)) {
    Relation = VarCompareNumberText(t, static_cast<long double>(VA::IntOf(Number)), TextValue);
  } else {
    // Returns false for anything but reals and integers, so the caller goes on to the general
    // cases.
    return false;
  }
  return true;
}

bool operator==(const Variant& A, const Variant& B) { return VarCompareValue(A, B) == vrEqual; }

// Equivalent rather than equal, since values of different types, such as Integer 1 and String "1",
// can compare equal.
std::weak_ordering operator<=>(const Variant& A, const Variant& B) {
  switch (VarCompareValue(A, B)) {
    case vrLessThan:
      return std::weak_ordering::less;
    case vrGreaterThan:
      return std::weak_ordering::greater;
    default:
      return std::weak_ordering::equivalent;
  }
}

bool VarSameValue(const Variant& A, const Variant& B) {
  for (TVarType special : {varEmpty, varNull})
    if (A.Type() == special || B.Type() == special) return A.Type() == B.Type();
  return A == B;
}

// --- Arithmetic ---------------------------------------------------------------

Variant operator+(const Variant& A, const Variant& B) { return Arithmetic(A, B, opAdd); }
Variant operator-(const Variant& A, const Variant& B) { return Arithmetic(A, B, opSub); }
Variant operator*(const Variant& A, const Variant& B) { return Arithmetic(A, B, opMul); }
Variant operator/(const Variant& A, const Variant& B) { return Arithmetic(A, B, opDiv); }
Variant operator%(const Variant& A, const Variant& B) { return IntegerDivision(A, B, true); }
Variant VarIntDiv(const Variant& A, const Variant& B) { return IntegerDivision(A, B, false); }
Variant operator&(const Variant& A, const Variant& B) { return Logical(A, B, opAnd); }
Variant operator|(const Variant& A, const Variant& B) { return Logical(A, B, opOr); }
Variant operator^(const Variant& A, const Variant& B) { return Logical(A, B, opXor); }

Variant operator-(const Variant& A) {
  TVarType t = A.Type();
  if (IsArrayType(t)) InvalidOp();
  switch (t) {
    case varNull:
      return A;
    case varSingle:
    case varDouble:
    case varDate:
      // Single becomes Double when negated, and Date stays Date.
      return VA::Float(t == varDate ? varDate : varDouble, -VA::FloatOf(A));
    case varCurrency:
      // The most negative scaled value has no positive counterpart, so negating it is an overflow.
      if (VA::IntOf(A) == INT64_MIN) Overflow();
      return Variant(-A.AsCurrency());
    case varString:
      // Text is negated as a real and gives a Double, so "3" gives -3.0.
      return Variant(static_cast<double>(-ToReal(A, varDouble)));
  }
  // Empty, Boolean and integers arrive here: Empty gives 0 and True (read as -1) gives Integer 1,
  // with INT64_MIN refused because its negation overflows.
  int64_t i = ToInt64(A, varInteger);
  if (i == INT64_MIN) Overflow();
  return IntegerResult(-i, IsWideInteger(t));
}

Variant operator~(const Variant& A) {
  TVarType t = A.Type();
  if (IsArrayType(t) || IsRealType(t) || t == varCurrency || t == varDate) InvalidOp();
  bool b = false;
  if (t == varNull) return A;
  // Boolean and boolean text are negated logically; everything else is complemented bitwise, so
  // Integer 0 gives -1.
  if (t == varBoolean || (t == varString && BooleanText(VA::StringOf(A), b))) return Variant(!ToBoolean(A));
  return IntegerResult(~ToInt64(A, varInteger), IsWideInteger(t));
}

}  // namespace vx
