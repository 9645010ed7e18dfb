// Evaluation of the engine's expressions and the NTX key strings built from
// them; scanning and parsing are in DbfExprParser.cpp.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "data/DataSet.h"
#include "data/DbConsts.h"
#include "data/Field.h"
#include "data/FieldTypes.h"
#include "dbf/DbfExprParser.h"
#include "dbf/DbfFieldCodec.h"
#include "dbf/DbfNumberText.h"
#include "rtl/AnsiStrings.h"
#include "rtl/Exceptions.h"
#include "rtl/DateTime.h"
#include "rtl/Finally.h"
#include "rtl/NumConv.h"
#include "rtl/Rounding.h"

namespace vx {

namespace {

bool IsStringType(TFieldType t) { return t == ftString || t == ftFixedChar || t == ftWideString; }

std::string TwoDigits(int v) { return std::string{static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)}; }

std::string FourDigits(int v) {
  std::string s = std::to_string(v);
  return s.size() < 4 ? std::string(4 - s.size(), '0') + s : s;
}

void PadRight(std::string& s, size_t width, char pad) {
  if (s.size() < width) s.append(width - s.size(), pad);
}

// Whether V is a whole number, as the DOS programs keep whole numbers
// apart from reals: a Variant of an integer type. A real is a real, even
// without a fraction.
bool IsWhole(const Variant& V) {
  switch (V.Type()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
      return true;
    default: return false;
  }
}

// The whole number X, an Integer within 32 bits.
Variant WholeNumber(int64_t X) {
  return X >= INT32_MIN && X <= INT32_MAX ? Variant(static_cast<int>(X)) : Variant(static_cast<long long>(X));
}

// What a blank field counts as in the expression language, as the DOS
// programs read it: 0 for a number (a field with decimals is a real, blank
// or not: 0.00), false for a logical; Null for others.
Variant BlankFieldValue(TFieldType Type) {
  switch (Type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: return Variant(0);
    case ftFloat: case ftCurrency: case ftBCD: return Variant(0.0);
    case ftBoolean: return Variant(false);
    default: return Null();
  }
}

// The same for a field whose own value is Null (blank, or unreadable). An
// integer N field whose number passes the 64 bits of its native value is
// not Null: its value is the real it reads as, whichever dataset shows the
// field (the engine's table, a BDE table over it, a copy of either). A
// dataset that knew such a real yet showed the field as Null would have
// it counted as that real here.
Variant BlankFieldValue(TField* Field) {
  double Real = 0;
  if (Field->DataType() == ftLargeint && Field->DataSet() != nullptr && Field->DataSet()->GetFieldReal(Field, Real))
    return Variant(Real);
  return BlankFieldValue(Field->DataType());
}

// The value a field of the table gives an expression: its own, or what a
// Null one counts as. The field's own value stays Null (IS NULL asks the
// field).
Variant OwnFieldValue(TField* Field) {
  Variant v = Field->Value();
  if (v.Type() == varNull) v = BlankFieldValue(Field);
  return v;
}

// A value given for an integer N field that is a whole number past the 64
// bits of the field's value: the real it is, as the field's own text of it
// reads; Null for any other.
Variant BeyondInt64(const Variant& Value) {
  double Real = 0;
  if (VarIsNumeric(Value)) {
    Real = Value.AsDouble();
  } else if (!VarIsStr(Value) || !DbfReadNumber(Value.StringView(), Real)) {
    return Null();
  }
  return std::trunc(Real) == Real && std::fabs(Real) >= 0x1p63 ? Variant(Real) : Null();
}

// A number given for an integer field (GivenFieldValue's) in the field's
// native Type, which holds Low to High. A number the type cannot hold (a
// whole number past them, a real) stays the number it is: no value of the
// field equals it, and its key is asterisks, as the DOS programs write a
// number too wide for its key, found nowhere.
Variant NativeInteger(const Variant& Value, TVarType Type, int64_t Low, int64_t High) {
  if (Value.Type() == varDouble) return Value;
  if (IsWhole(Value)) {
    const int64_t Whole = Value.AsInt64();
    if (Whole < Low || Whole > High) return Variant(Whole);
  }
  return VarAsType(Value, Type);
}

// The decimal number X stands for, given its Decimals: the Double that
// the text of X rounded to Decimals places reads as (DbfDecimalValue, as
// the readers of N fields and of literals take it). A sum of two such
// Doubles is off that number by a rounding (0.4 + 0.2 is not the Double of
// 0.6), which this takes back. X stays as it is where a Double holds no
// digit at that place.
double DecimalNumber(double X, int Decimals) {
  const long double Scaled = std::fabs(X) * DbfTens[Decimals];
  if (!(Scaled < 0x1p53L)) return X;
  const double V = DbfDecimalValue(static_cast<uint64_t>(std::nearbyint(Scaled)), Decimals);
  return X < 0 ? -V : V;
}

// The arithmetic of two numbers as the DOS programs compute it, whole
// numbers kept apart from reals (IsWhole). Of two whole numbers, a sum or
// difference is exact while it fits 64 bits; a product is exact where both
// fit 32 bits, else computed as a double, and is the whole number that
// double holds where it fits 64 bits. Any other result is a real in double
// (a real beside a whole number takes it as a double first); a date minus
// a date is the whole number of days between. Other values go by the
// variant arithmetic (dates, texts, currency), and so a zero divisor,
// which raises.
Variant NumberArithmetic(TDbfExprOperator Op, const Variant& L, const Variant& R) {
  auto Real = [](const Variant& V) { return V.Type() == varDouble || V.Type() == varSingle; };
  const bool IntL = IsWhole(L), IntR = IsWhole(R);
  if ((IntL || Real(L)) && (IntR || Real(R))) {
    if (IntL && IntR && Op == coMultiply) {
      const int64_t A = L.AsInt64(), B = R.AsInt64();
      auto Within32 = [](int64_t X) { return X >= INT32_MIN && X <= INT32_MAX; };
      if (Within32(A) && Within32(B)) return WholeNumber(A * B);  // at most 2^62
      const double Product = static_cast<double>(A) * static_cast<double>(B);
      if (Product >= -0x1p63 && Product < 0x1p63) return WholeNumber(static_cast<int64_t>(Product));
      return Variant(Product);
    }
    if (IntL && IntR && Op != coDivide) {
      int64_t Result = 0;
      if (!(Op == coAdd ? __builtin_add_overflow(L.AsInt64(), R.AsInt64(), &Result)
                        : __builtin_sub_overflow(L.AsInt64(), R.AsInt64(), &Result)))
        return WholeNumber(Result);
    }
    const double X = IntL ? static_cast<double>(L.AsInt64()) : L.AsDouble();
    const double Y = IntR ? static_cast<double>(R.AsInt64()) : R.AsDouble();
    if (!(Op == coDivide && Y == 0)) {
      const double Result = Op == coAdd ? X + Y : Op == coSubtract ? X - Y : Op == coMultiply ? X * Y : X / Y;
      if (std::isfinite(X) && std::isfinite(Y) && !std::isfinite(Result)) throw EOverflow("Floating point overflow");
      return Variant(Result);
    }
  }
  // Days of D fields are whole; a time of day makes a real.
  if (Op == coSubtract && L.Type() == varDate && R.Type() == varDate) {
    const double Days = L.AsDouble() - R.AsDouble();
    if (std::trunc(Days) == Days && std::fabs(Days) < 0x1p53) return WholeNumber(static_cast<int64_t>(Days));
  }
  switch (Op) {
    case coAdd: return L + R;
    case coSubtract: return L - R;
    case coMultiply: return L * R;
    default: return L / R;
  }
}

bool IsDateType(TFieldType t) { return t == ftDate || t == ftDateTime; }

// What the operand Node, of value Value, is compared as beside the other
// operand's value Other: a numeric literal beside a text is its text as
// written, beside a logical the truth of its number; a blank date beside a
// date is day 0 (which lies below every date with a year); otherwise Value.
[[gnu::noinline]] const Variant& BesideOther(const TDBFExprNode* Node, const Variant& Value, const Variant& Other) {
  if (Node->Kind == enConst && Node->HasNumber) {
    static const Variant True(true), False(false);
    if (Other.Type() == varString) return Node->Data;
    if (Other.Type() == varBoolean) return Node->Number != 0 ? True : False;
  } else if (Value.Type() == varNull && Other.Type() == varDate && IsDateType(Node->DataType)) {
    static const Variant DayZero = VarFromDateTime(DbfDayZero);
    return DayZero;
  }
  return Value;
}

// The same, decided inline for an operand that is neither a numeric
// literal nor Null (a filter compares on every record).
inline const Variant& Beside(const TDBFExprNode* Node, const Variant& Value, const Variant& Other) {
  return (Node->Kind == enConst && Node->HasNumber) || Value.Type() == varNull ? BesideOther(Node, Value, Other)
                                                                               : Value;
}

// A blank date in arithmetic is day 0.
void BlankDateAsDayZero(const TDBFExprNode* Node, Variant& Value) {
  if (Value.Type() == varNull && IsDateType(Node->DataType)) Value = VarFromDateTime(DbfDayZero);
}

// The value of a Variant of an integer or real type, exactly (a long
// double holds every Int64 and Double), and whether it is a whole number
// (IsWhole); false for any other type.
bool ExactNumber(const Variant& V, long double& X, bool& Whole) {
  switch (V.Type()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64:
      X = static_cast<long double>(V.AsInt64());
      Whole = true;
      return true;
    case varSingle: case varDouble:
      X = V.AsDouble();
      Whole = false;
      return true;
    default: return false;
  }
}

// The order of two numbers in a condition, each a whole number or a real
// (IsWhole), as the DOS programs compare them: two whole numbers exactly
// (a long double holds every Int64); a whole number beside a real as the
// double nearest it, as the DOS programs hold it. Within 2^53 that double
// is the whole number itself; past it, it is another one (9007199254740995
// is 9007199254740996, 2^63 - 1 is 2^63), which may equal the real. A real
// is a double already.
inline TVariantRelationship NumberRelation(long double A, bool WholeA, long double B, bool WholeB) {
  if (WholeA && WholeB) return VarCompareReal(A, B);
  return VarCompareReal(static_cast<double>(A), static_cast<double>(B));
}

// The same for two Variants; false when either is no integer or real
// (they compare as variants: a numeric literal beside a text is its text).
bool NumberRelation(const Variant& A, const Variant& B, TVariantRelationship& Relation) {
  long double X = 0, Y = 0;
  bool WholeX = false, WholeY = false;
  if (!ExactNumber(A, X, WholeX) || !ExactNumber(B, Y, WholeY)) return false;
  Relation = NumberRelation(X, WholeX, Y, WholeY);
  return true;
}

// Visits the field nodes of the subtree at Node in the order of the text: a
// node's left operand, its right one, then its arguments.
template <typename Visit>
void ForEachFieldNode(const TDBFExprNode* Node, Visit&& Visitor) {
  if (Node == nullptr) return;
  if (Node->Kind == enField) Visitor(Node);
  ForEachFieldNode(Node->Left, Visitor);
  ForEachFieldNode(Node->Right, Visitor);
  for (const TDBFExprNode* Arg : Node->Args) ForEachFieldNode(Arg, Visitor);
}

// The width and decimals the DOS programs give the computed number Value
// at Node (DbfComputedDigits), set as it is evaluated: an operand's may be
// the branch an IIF took. Wholes: whether both operands were whole numbers.
void ComputedDigits(TDBFExprNode* Node, const Variant& Value, bool Wholes) {
  const bool Whole = IsWhole(Value);
  const int Decimals =
      DbfComputedDecimals(Node->Operator, Node->Left->Decimals, Node->Right->Decimals, Wholes && !Whole);
  const double X = Whole ? static_cast<double>(Value.AsInt64()) : Value.AsDouble();
  const TDbfNumberDigits Digits = DbfComputedDigits(X, Decimals);
  Node->Width = Digits.Width;
  Node->Decimals = Digits.Decimals;
}

// A number's text in Width characters in Form (Width 0 or less: as long
// as it is): an integer's every digit, a real's as TDbfNumberText writes it.
std::string NumberText(const Variant& Value, int Decimals, int Width, TDbfNumberForm Form) {
  if (IsWhole(Value)) return DbfNumberString(TDbfNumberText(Value.AsInt64(), Decimals), Width, Form);
  return DbfNumberString(TDbfNumberText(Value.AsDouble(), Decimals), Width, Form);
}

// Day 0 of the DOS programs' calendar (the blank date's) and the days
// before it: they write no date for them.
bool BeforeDayOne(TDateTime D) { return D < DbfDayZero + 1; }

}  // namespace

std::string DbfDateKey(TDateTime D) {
  if (BeforeDayOne(D)) return std::string(8, ' ');
  int y = 0, m = 0, d = 0;
  DecodeDate(D, y, m, d);
  if (y < 1) return "00000000";
  // Past year 9999 the DOS programs write the year's last four digits.
  return FourDigits(y % 10000) + TwoDigits(m) + TwoDigits(d);
}

std::string DbfTimeKey(TDateTime D) {
  int h = 0, n = 0, s = 0, ms = 0;
  DecodeTime(D, h, n, s, ms);
  return TwoDigits(h) + TwoDigits(n) + TwoDigits(s);
}

std::string DbfDateTimeKey(TDateTime D) {
  return BeforeDayOne(D) ? std::string(14, ' ') : DbfDateKey(D) + DbfTimeKey(D);
}

std::string DbfComplementDigits(const std::string& S) {
  std::string out = S;
  for (char& c : out) c = DbfComplementDigit(c);
  return out;
}

namespace {

// Whether a date is a day: a date is read through a time stamp, whose day
// number is an Integer; a day past those has no date to write a key of,
// nor a text or a number a field of another kind could hold.
bool IsDay(TDateTime D) { return std::isfinite(D) && std::fabs(D) < INT32_MAX - DateDelta; }

// Whether a date has a date's text: 0001-01-01 to 9999-12-31. Another is
// shown as its number.
bool HasDateText(TDateTime D) { return D >= 1 - DateDelta && D < 2958466; }

// DbfSoughtValue of a number field, Integer for a whole one: a text read as
// its number (false for one that is none), a real rounded to a whole
// number as the DOS programs' SEEK rounds it (a real past 64 bits, NaN or
// an infinity stays the real it is); false for a date, which is no number.
bool SoughtNumber(const Variant& Value, bool Integer, Variant& Held) {
  double Real = 0;
  if (VarIsStr(Value)) {
    int64_t Whole = 0;
    if (Integer && DbfReadNumber(Value.StringView(), Whole)) {
      Held = Variant(Whole);
      return true;
    }
    if (!DbfReadNumber(Value.StringView(), Real)) return false;
    if (!Integer) {
      Held = Variant(Real);
      return true;
    }
  } else if (Integer && (Value.Type() == varDouble || Value.Type() == varSingle || Value.Type() == varCurrency)) {
    Real = Value.AsDouble();
    if (!std::isfinite(Real)) {
      Held = Variant(Real);
      return true;
    }
  } else if (Value.Type() == varDate) {
    return false;
  } else {
    Held = Value;
    return true;
  }
  const TDbfNumberText Rounded(Real, 0);
  int64_t Whole = 0;
  Held = DbfReadNumber(Rounded.Text(), Whole) ? Variant(Whole) : Variant(Real);
  return true;
}

// The fields whose keys a value is sought through as a number.
bool SoughtAsNumber(TFieldType Type) {
  return Type == ftSmallint || Type == ftInteger || Type == ftWord || Type == ftAutoInc || Type == ftLargeint ||
         Type == ftFloat;
}

}  // namespace

bool DbfSoughtValue(const Variant& Value, TFieldType FieldType, Variant& Held) {
  if (SoughtAsNumber(FieldType)) return SoughtNumber(Value, FieldType != ftFloat, Held);
  switch (FieldType) {
    case ftDate:
    case ftTime:
    case ftDateTime: {
      // A logical is no date (the Variant would take True as day -1).
      if (Value.Type() == varBoolean) return false;
      TDateTime Day = 0;
      if (!VarIsStr(Value)) {
        Day = VarAsType(Value, varDate).AsDateTime();
      } else if (!TryStrToDateTime(Value.StringView(), Day)) {
        return false;
      }
      if (!IsDay(Day)) return false;
      Held = VarFromDateTime(Day);
      return true;
    }
    case ftBoolean: {
      // A logical, a finite number's truth (NaN would be true, and so would
      // an infinity) or the text True or False; a date is none, and nor is
      // any other text (a number's text, "20240229", is no logical value).
      long double X = 0;
      bool Whole = false;
      if (VarIsStr(Value)) {
        const std::string Text = Trim(Value.StringView());
        if (!SameText(Text, "True") && !SameText(Text, "False")) return false;
      } else if (Value.Type() == varDate || (ExactNumber(Value, X, Whole) && !std::isfinite(X))) {
        return false;
      }
      Held = VarAsType(Value, varBoolean);
      return true;
    }
    default:
      // A date is no text (a text field's key holds no date's text).
      if (Value.Type() == varDate) return false;
      Held = Value;
      return true;
  }
}

void DbfRefuseSought(const Variant& Value, const TField* Field, const std::string& Where) {
  const TFieldType Type = Field->DataType();
  const bool Date = Value.Type() == varDate;
  // A date that is no day cannot be sought through any field of another
  // kind than D or L; a text field refuses no other value.
  const bool Other = Type != ftBoolean && Type != ftDate && Type != ftTime && Type != ftDateTime;
  const bool NoDay = Date && Other && !IsDay(Value.AsDateTime());
  const bool Number = SoughtAsNumber(Type);
  const char* What = Type == ftBoolean ? " is not a logical value"
                     : !Other          ? " is not a date"
                     : NoDay           ? " cannot be sought"
                     : Number          ? " is not a number"
                                       : " is not a text";
  const std::string Shown = VarIsStr(Value)                         ? "'" + Value.AsString() + "'"
                            : Date && !HasDateText(Value.AsDouble()) ? VarToStr(Variant(Value.AsDouble()))
                                                                     : VarToStr(Value);
  DatabaseError("Field '" + Field->FieldName() + "': " + (NoDay ? "the date " : "") + Shown + What + Where);
}

// --- Evaluation -----------------------------------------------------------------

Variant TVxDbfExprParser::Evaluate() {
  if (FRoot == nullptr) {
    FLastValue = Null();
    return FLastValue;
  }
  try {
    FLastValue = EvaluateNode(FRoot);
  } catch (...) {
    FLastValue = Null();
    throw;
  }
  return FLastValue;
}

Variant TVxDbfExprParser::EvaluateNode(TDBFExprNode* Node) {
  switch (Node->Kind) {
    case enField: return FieldValue(Node);
    case enConst: return Node->HasNumber ? Node->Value : Node->Data;
    case enOperator: return OperatorValue(Node);
    case enFunc: return FunctionValue(Node);
  }
  return Null();
}

Variant TVxDbfExprParser::FieldValue(TDBFExprNode* Node) {
  TField* field = Node->Field;
  // A filter reads its fields on every record: their values are made in
  // the result, not assigned to it.
  if (!FValuesMode && !FKeyMode) return OwnFieldValue(field);
  Variant v;
  if (!FValuesMode) {
    v = OwnFieldValue(field);
  } else {
    if (!GivenValue(field, &v)) v = Null();
    if (!VarIsNull(v)) {
      switch (field->DataType()) {
        case ftString: case ftFixedChar: case ftWideString:
          if (v.Type() != varString) v = VarAsType(GivenFieldValue(v, field), varString);
          break;
        case ftSmallint: v = NativeInteger(GivenFieldValue(v, field), varSmallint, INT16_MIN, INT16_MAX); break;
        case ftInteger: case ftWord: case ftAutoInc:
          v = NativeInteger(GivenFieldValue(v, field), varInteger, INT32_MIN, INT32_MAX);
          break;
        case ftBoolean: case ftDate: case ftTime: case ftDateTime: v = GivenFieldValue(v, field); break;
        case ftFloat: v = VarAsType(GivenFieldValue(v, field), varDouble); break;
        case ftCurrency: case ftBCD: v = VarAsType(v, varCurrency); break;
        case ftLargeint: {
          v = GivenFieldValue(v, field);
          int64_t i = 0;
          if (v.Type() != varDouble) v = TryStrToInt64(VarToStr(v), i) ? Variant(i) : BeyondInt64(v);
          break;
        }
        default: break;
      }
      if (IsStringType(Node->DataType) && VarIsStr(v)) {
        std::string s = v.AsString();
        if (static_cast<int>(s.size()) < Node->Width) {
          PadRight(s, Node->Width, ' ');
          v = Variant(s);
        }
      }
    }
  }
  if (FKeyMode) {
    if (VarIsNull(v)) {
      if (Node->DataType == ftString || Node->DataType == ftWideString) {
        v = Variant(std::string(std::max(Node->DataSize, 0), FPadChar));
      } else {
        v = BlankFieldValue(Node->DataType);
      }
    } else if ((Node->DataType == ftString || Node->DataType == ftWideString) && VarIsStr(v)) {
      std::string s = v.AsString();
      if (static_cast<int>(s.size()) < Node->DataSize) {
        PadRight(s, Node->DataSize, FPadChar);
        v = Variant(s);
      }
    }
  }
  return v;
}

bool TVxDbfExprParser::GivenValue(const TField* Field, Variant* Value) const {
  // The field is matched as the object the name found, so that a key
  // written in lower case finds its values too.
  const std::vector<TField*>& fields = FOwnValueCount >= 0 ? FOwnFields : FKeyFields;
  const auto it = std::find(fields.begin(), fields.end(), Field);
  if (it == fields.end()) return false;
  const int i = static_cast<int>(it - fields.begin());
  if (FOwnValueCount >= 0) {
    if (i >= FOwnValueCount) return false;
    if (Value) *Value = FOwnValues[i];
  } else if (VarIsArray(FKeyValues)) {
    if (i < VarArrayLowBound(FKeyValues, 1) || i > VarArrayHighBound(FKeyValues, 1)) return false;
    if (Value) *Value = FKeyValues[i];
  } else if (Value) {
    *Value = FKeyValues;
  }
  return true;
}

bool TVxDbfExprParser::AllGiven(const TDBFExprNode* Node) const {
  bool All = true;
  ForEachFieldNode(Node, [&](const TDBFExprNode* Field) { All = All && GivenValue(Field->Field, nullptr); });
  return All;
}

// A value given for an N field is what the field holds when the DOS
// programs write it there, as their SEEK of it makes its key: a text is the
// number it reads as, and a real given for an integer field is rounded by
// their digit rule (2.5 is 3, -0.5 is -1; a whole number past 64 bits, an
// infinity and NaN stay the real they are: a real, then, is never a whole
// number within 64 bits). A text that is no number is refused: it would be
// sought as some other number; so is a value that is no date or logical,
// given for a D or L field, and a date that is no day, given for a field of
// any kind (DbfSoughtValue). Other values are left to the field's
// conversion.
Variant TVxDbfExprParser::GivenFieldValue(const Variant& Value, const TField* Field) const {
  Variant Held;
  if (!DbfSoughtValue(Value, Field->DataType(), Held)) DbfRefuseSought(Value, Field, WhereText());
  return Held;
}

bool TVxDbfExprParser::RelationHolds(TDbfExprOperator Operator, TVariantRelationship Relation) {
  switch (Operator) {
    case coEqual: return Relation == vrEqual;
    case coNotEqual: return Relation != vrEqual;
    case coGreater: return Relation == vrGreaterThan;
    case coLess: return Relation == vrLessThan;
    case coGreaterEqual: return Relation != vrLessThan;
    case coLessEqual: return Relation != vrGreaterThan;
    default: return false;
  }
}

bool TVxDbfExprParser::PartialEqual(TDBFExprNode* Node, const Variant& L, const Variant& R) const {
  if (!(VarIsStr(L) && VarIsStr(R))) return VarCompareValue(L, R) == vrEqual;
  std::string_view l = L.StringView(), r = R.StringView();
  const bool caseless = FOptions.Contains(foCaseInsensitive);
  bool lStar = false, rStar = false;
  if (!l.empty() && !r.empty()) {
    if (l.back() == '*') {
      lStar = true;
      l.remove_suffix(1);
    }
    if (r.back() == '*') {
      rStar = true;
      r.remove_suffix(1);
    }
  }
  if (lStar || rStar || (Node->Partial && !l.empty() && !r.empty())) {
    // A text that ends in "*" matches the texts that begin with the rest of
    // it, so the other text is at least that long ('Al' is not 'Alma*');
    // two such texts, or the node's Partial flag, compare the shorter length.
    const size_t n = lStar == rStar ? std::min(l.size(), r.size()) : lStar ? l.size() : r.size();
    if (l.size() < n || r.size() < n) return false;
    std::string_view a(l.data(), n), b(r.data(), n);
    return (caseless ? AnsiCompareText(a, b) : AnsiCompareStr(a, b)) == 0;
  }
  return caseless ? AnsiCompareText(l, r) == 0 : l == r;
}

bool TVxDbfExprParser::Compare(TDBFExprNode* Node, const Variant& Left, const Variant& Right) {
  if (FOptions.Contains(foCaseInsensitive) && !FOptions.Contains(foNoPartialCompare) &&
      (VarIsStr(Left) || VarIsStr(Right))) {
    auto Upper = [](const Variant& V) { return VarIsStr(V) ? Variant(AnsiUpperCase(V.StringView())) : V; };
    return CompareValues(Node, Upper(Left), Upper(Right));
  }
  return CompareValues(Node, Left, Right);
}

bool TVxDbfExprParser::CompareValues(TDBFExprNode* Node, const Variant& l, const Variant& r) {
  switch (Node->Operator) {
    case coEqual:
    case coIn:
      return FOptions.Contains(foNoPartialCompare) ? VarCompareValue(l, r) == vrEqual : PartialEqual(Node, l, r);
    case coNotEqual: return VarCompareValue(l, r) != vrEqual;
    case coGreater: return VarCompareValue(l, r) == vrGreaterThan;
    case coLess: return VarCompareValue(l, r) == vrLessThan;
    case coGreaterEqual: return VarCompareValue(l, r) != vrLessThan;
    case coLessEqual: return VarCompareValue(l, r) != vrGreaterThan;
    default: return false;
  }
}

Variant TVxDbfExprParser::OperatorValue(TDBFExprNode* Node) {
  switch (Node->Operator) {
    case coOr:
    case coAnd:
    case coNot: return Variant(Holds(Node));
    case coEqual:
    case coNotEqual:
    case coGreater:
    case coLess:
    case coGreaterEqual:
    case coLessEqual: return Variant(ComparisonHolds(Node));
    case coLike: {
      Variant pattern = EvaluateNode(Node->Right);
      Variant value = EvaluateNode(Node->Left);
      return Variant(DbfVarLike(value, pattern, FOptions.Contains(foCaseInsensitive), '%', '_'));
    }
    case coIsBlank:
    case coNotBlank: {
      bool blank = Node->Left->Kind == enField ? Node->Left->Field->IsNull() : VarIsNull(EvaluateNode(Node->Left));
      return Variant(Node->Operator == coIsBlank ? blank : !blank);
    }
    case coIn: {
      Variant l = EvaluateNode(Node->Left);
      for (TDBFExprNode* arg : Node->Args) {
        const Variant r = EvaluateNode(arg);
        TVariantRelationship Relation;
        const bool Equal = NumberRelation(l, r, Relation) ? Relation == vrEqual
                                                          : Compare(Node, Beside(Node->Left, l, r), Beside(arg, r, l));
        if (Equal) return Variant(true);
      }
      return Variant(false);
    }
    case coAdd:
    case coSubtract:
    case coMultiply:
    case coDivide: {
      Variant l = EvaluateNode(Node->Left);
      Variant r = EvaluateNode(Node->Right);
      BlankDateAsDayZero(Node->Left, l);
      BlankDateAsDayZero(Node->Right, r);
      // A date moves by whole days: the number's fraction is cut (D - 9.2
      // is D - 9).
      if (Node->DataType == ftDate && VarIsNumeric(r)) r = Variant(std::trunc(r.AsDouble()));
      Variant result = NumberArithmetic(Node->Operator, l, r);
      if (Node->ExactDecimals >= 0 && VarType(result) == varDouble)
        result = Variant(DecimalNumber(result.AsDouble(), Node->ExactDecimals));
      if (Node->DataType == ftFloat && VarIsNumeric(result)) ComputedDigits(Node, result, IsWhole(l) && IsWhole(r));
      // Day 0 is the blank date.
      if (result.Type() == varDate && result.AsDateTime() == DbfDayZero) result = Null();
      return result;
    }
    case coAssign: {
      TField* target = Node->Right->Field;
      target->SetValue(EvaluateNode(Node->Left));
      return target->Value();
    }
    default: return Unassigned();
  }
}

bool TVxDbfExprParser::EvaluateCondition() { return FRoot != nullptr ? Holds(FRoot) : Null().AsBoolean(); }

bool TVxDbfExprParser::Holds(TDBFExprNode* Node) {
  if (Node->Kind == enOperator) {
    switch (Node->Operator) {
      case coOr: return Holds(Node->Left) || Holds(Node->Right);
      case coAnd: return Holds(Node->Left) && Holds(Node->Right);
      case coNot: return !Holds(Node->Left);
      case coEqual:
      case coNotEqual:
      case coGreater:
      case coLess:
      case coGreaterEqual:
      case coLessEqual: return ComparisonHolds(Node);
      default: break;
    }
  }
  return EvaluateNode(Node).AsBoolean();
}

bool TVxDbfExprParser::ComparisonHolds(TDBFExprNode* Node) {
  TDBFExprNode* Left = Node->Left;
  TDBFExprNode* Right = Node->Right;
  TVariantRelationship Relation;
  if (Right->Kind == enConst) {
    // A constant on the right (the usual filter) is compared as it stands
    // with a field's value; a numeric literal beside a number is compared
    // as its number (NumberRelation), and a numeric field beside one is
    // read without a Variant.
    if (!Right->HasNumber) {
      if (Left->Kind == enField) return Compare(Node, FieldValue(Left), Right->Data);
      const Variant l = EvaluateNode(Left);
      return Compare(Node, Beside(Left, l, Right->Data), Right->Data);
    }
    if (Left->Kind == enField && FieldRelation(Left, Right, Relation))
      return RelationHolds(Node->Operator, Relation);
    const Variant l = EvaluateNode(Left);
    if (NumberRelation(l, Right->Value, Relation)) return RelationHolds(Node->Operator, Relation);
    return Compare(Node, l, Beside(Right, Right->Value, l));
  }
  const Variant l = EvaluateNode(Left);
  const Variant r = EvaluateNode(Right);
  if (NumberRelation(l, r, Relation)) return RelationHolds(Node->Operator, Relation);
  return Compare(Node, Beside(Left, l, r), Beside(Right, r, l));
}

bool TVxDbfExprParser::FieldRelation(const TDBFExprNode* Node, const TDBFExprNode* Literal,
                                     TVariantRelationship& Relation) const {
  if (FValuesMode || FKeyMode) return false;
  // The field types whose Value is a plain number (the integer and real
  // field classes), read as those classes read it.
  TField* Field = Node->Field;
  const bool LiteralWhole = IsWhole(Literal->Value);
  switch (Field->DataType()) {
    case ftFloat: {
      double V = 0;
      if (!Field->GetData(&V)) return false;
      Relation = NumberRelation(V, false, Literal->Number, LiteralWhole);
      return true;
    }
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: {
      int V = 0;
      if (!static_cast<TIntegerField*>(Field)->GetValue(V)) return false;
      Relation = NumberRelation(V, true, Literal->Number, LiteralWhole);
      return true;
    }
    case ftLargeint: {
      int64_t V = 0;
      if (!static_cast<TLargeintField*>(Field)->GetValue(V)) return false;
      Relation = NumberRelation(static_cast<long double>(V), true, Literal->Number, LiteralWhole);
      return true;
    }
    default: return false;
  }
}

void TVxDbfExprParser::SetUpperFold(TDbfUpperFold Fold, std::function<TDbfUpperFold()> Resolver) {
  FUpperFold = Fold;
  FUpperFoldResolver = std::move(Resolver);
}

std::string TVxDbfExprParser::FoldUpper(const std::string& Text) {
  if (FUpperFold == ufLocale) return AnsiUpperCase(Text);
  std::string Ascii = Text;
  for (char& c : Ascii)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (FUpperFold == ufAscii) return Ascii;
  std::string Locale = AnsiUpperCase(Text);
  if (Locale == Ascii || !FUpperFoldResolver) return Locale;
  return FUpperFoldResolver() == ufAscii ? Ascii : Locale;
}

Variant TVxDbfExprParser::Argument(TDBFExprNode* Node, size_t Index) {
  if (Index >= Node->Args.size())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return EvaluateNode(Node->Args[Index]);
}

int TVxDbfExprParser::CheckedWidth(int64_t Width, const std::string& Name, bool Decimals) const {
  if (Width > DbfMaxWidth) {
    const std::string N = std::to_string(Width);
    const std::string Asked = Decimals ? N + " decimals are" : "a width of " + N + " is";
    DatabaseError(Name + ": " + Asked + " over " + std::to_string(DbfMaxWidth) + WhereText());
  }
  return static_cast<int>(std::max<int64_t>(Width, -1));
}

Variant TVxDbfExprParser::FunctionValue(TDBFExprNode* Node) {
  const std::string name = UpperCase(VarToStr(Node->Data));
  auto arg = [&](size_t i) { return Argument(Node, i); };
  auto text = [&](size_t i) { return arg(i).AsString(); };
  auto integer = [&](size_t i) { return arg(i).AsInteger(); };
  if (name == "UPPER") return Variant(FoldUpper(text(0)));
  if (name == "LOWER") return Variant(AnsiLowerCase(text(0)));
  if (name == "DTOS" || name == "DTTOS") {
    Variant d = arg(0);
    bool dtos = name == "DTOS";
    // No date, or a day before day 1: blanks.
    if (VarType(d) != varDate || BeforeDayOne(d.AsDateTime())) return Variant(std::string(dtos ? 8 : 14, FPadChar));
    return Variant(dtos ? DbfDateKey(d.AsDateTime()) : DbfDateTimeKey(d.AsDateTime()));
  }
  if (name == "STR") {
    Variant n = arg(0);
    const TDBFExprNode* first = Node->Args[0];
    if (VarIsNull(n)) return Variant(std::string(std::max(first->Width, 0), FPadChar));
    const size_t count = Node->Args.size();
    if (count > 3) return Variant(std::string());
    // The number's own width and decimals; a width given without decimals
    // asks for none, and decimals that leave no room for a digit before
    // the point are one fewer than the width (STR(1, 1, 1) is 1). The
    // decimals are bounded as widths are: they make the text as long.
    const int width = count == 1 ? first->Width : CheckedWidth(integer(1), name);
    int decimals = count == 3 ? CheckedWidth(integer(2), name, true) : count == 1 ? first->Decimals : 0;
    if (count == 3 && width >= 1 && decimals >= width) decimals = width - 1;
    return Variant(NumberText(n, decimals, width, TDbfNumberForm::Str));
  }
  if (name == "STRZERO") {
    // STR's text, the blanks before it written as zeros.
    if (Node->Args.size() > 2) return Unassigned();
    const Variant v = arg(0);
    const TDBFExprNode* first = Node->Args[0];
    if (Node->Args.size() == 1) return Variant(NumberText(v, first->Decimals, first->Width, TDbfNumberForm::StrZero));
    return Variant(NumberText(v, 0, CheckedWidth(Trunc(arg(1).AsDouble()), name), TDbfNumberForm::StrZero));
  }
  if (name == "SPACE") return Variant(StringOfChar(FPadChar, CheckedWidth(integer(0), name)));
  if (name == "LEFT") return Variant(Copy(text(0), 1, integer(1)));
  if (name == "RIGHT") {
    std::string s = text(0);
    int n = integer(1);
    return Variant(Copy(s, std::max(1, static_cast<int>(s.size()) - n + 1), n));
  }
  if (name == "SUBSTR" || name == "SUBSTRING") {
    std::string s = text(0);
    int start = integer(1);
    return Variant(Copy(s, start, integer(2)));
  }
  if (name == "IF" || name == "IIF") {
    // The value, width and decimals of the branch taken.
    const size_t branch = arg(0).AsBoolean() ? 1 : 2;
    Variant value = arg(branch);
    Node->Width = Node->Args[branch]->Width;
    Node->Decimals = Node->Args[branch]->Decimals;
    return value;
  }
  if (name == "ALLTRIM") return Variant(Trim(text(0)));
  if (name == "TRIMLEFT" || name == "LTRIM") return Variant(TrimLeft(text(0)));
  if (name == "TRIMRIGHT" || name == "RTRIM" || name == "TRIM") return Variant(TrimRight(text(0)));
  if (name == "YEAR" || name == "MONTH" || name == "DAY") {
    // The empty date (a blank D field) has none of them: 0.
    const Variant date = arg(0);
    int y = 0, m = 0, d = 0;
    if (!VarIsNull(date)) DecodeDate(date.AsDateTime(), y, m, d);
    return Variant(name == "YEAR" ? y : name == "MONTH" ? m : d);
  }
  if (name == "HOUR" || name == "MINUTE" || name == "SECOND") {
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(arg(0).AsDateTime(), h, n, s, ms);
    return Variant(name == "HOUR" ? h : name == "MINUTE" ? n : s);
  }
  if (name == "GETDATE") {
    // Without an argument: the current date and time, as SQL's GETDATE().
    if (Node->Args.empty()) return VarFromDateTime(Now());
    return VarFromDateTime(StrToDate(text(0)));
  }
  if (name == "DATE") return Variant(static_cast<int>(Trunc(arg(0).AsDateTime())));
  if (name == "TIME") {
    TDateTime d = arg(0).AsDateTime();
    return Variant(d - std::trunc(d));
  }
  // SUM, MIN, MAX, AVG, COUNT: aggregates never reach a filter.
  return Unassigned();
}

// --- Keys -----------------------------------------------------------------------

template <typename Make>
auto TVxDbfExprParser::WithOwnValues(const Variant* Values, int Count, Make&& M) {
  TFinally Restore([this] {
    FValuesMode = false;
    FOwnValues = nullptr;
    FOwnValueCount = -1;
  });
  FOwnValues = Values;
  FOwnValueCount = std::max(std::min(Count, static_cast<int>(OwnFields().size())), 0);
  FValuesMode = true;
  return M();
}

template <typename Make>
auto TVxDbfExprParser::WithNamedValues(const std::string& FieldNames, const Variant& Values, char PadChar, Make&& M) {
  TFinally Restore([this] {
    FValuesMode = false;
    FPadChar = ' ';
    FKeyFields.clear();
    FKeyValues = Unassigned();
  });
  if (PadChar != ' ') FPadChar = PadChar;
  FKeyFields.clear();
  FDataSet->GetFieldList(FKeyFields, FieldNames);
  FKeyValues = Values;
  FValuesMode = true;
  return M();
}

std::string TVxDbfExprParser::MakeKey(const Variant& Value) const {
  const int width = FRoot ? FRoot->Width : 0;
  switch (VarType(Value)) {
    case varEmpty:
    case varNull: return std::string(std::max(width, 0), FPadChar);
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varSingle: case varDouble: case varCurrency: case varInt64:
      return NumberText(Value, KeyNumberDecimals(), KeyNumberWidth(), TDbfNumberForm::Key);
    case varDate: {
      TDateTime d = Value.AsDateTime();
      switch (FRoot ? FRoot->DataType : ftUnknown) {
        case ftTime: return DbfTimeKey(d);
        case ftDateTime: return DbfDateTimeKey(d);
        default: return DbfDateKey(d);
      }
    }
    case varBoolean: return Value.AsBoolean() ? "T" : "F";
    default: {
      // A text shorter than the key size (a key whose length differs
      // from record to record) goes on with blanks, as it is stored.
      std::string Key = Value.AsString();
      if (static_cast<int>(Key.size()) < FKeySize) Key.resize(static_cast<size_t>(FKeySize), ' ');
      return Key;
    }
  }
}

std::string TVxDbfExprParser::KeyString() {
  Evaluate();
  FLastKey = MakeKey(FLastValue);
  return FLastKey;
}

const std::vector<TField*>& TVxDbfExprParser::OwnFields() {
  if (!FOwnFieldsFound) {
    FOwnFields.clear();
    ForEachFieldNode(FRoot, [this](const TDBFExprNode* node) { FOwnFields.push_back(node->Field); });
    FOwnFieldsFound = true;
  }
  return FOwnFields;
}

int TVxDbfExprParser::KeyFieldNodeCount() { return static_cast<int>(OwnFields().size()); }

void TVxDbfExprParser::KeyStringFromKeyValues(const Variant* Values, int Count, std::string& Key) {
  // A key that is one text field, given a text: the text padded with
  // blanks to the field's size, as FieldValue pads it.
  if (FRoot != nullptr && FRoot->Kind == enField && FRoot->DataType == ftString &&
      FRoot->Field->DataType() == ftString && Count > 0 && VarIsStr(Values[0])) {
    const auto* def = static_cast<const TVxDbfFieldDef*>(FRoot->Field->EngineData());
    if (def != nullptr && def->len == FRoot->DataSize) {
      const std::string_view Text = Values[0].StringView();
      const size_t Size = std::max(Text.size(), static_cast<size_t>(std::max(FRoot->DataSize, 0)));
      Key.resize(Size);
      std::memcpy(Key.data(), Text.data(), Text.size());
      std::memset(Key.data() + Text.size(), ' ', Size - Text.size());
      return;
    }
  }
  if (FRoot != nullptr && FRoot->Kind == enField && Count > 0 && NumberFieldKey(Values[0], Key)) return;
  WithOwnValues(Values, Count, [&] {
    // A key that is one field: the key of the field's value, as KeyString
    // makes it, without keeping it as the last value and key.
    Key = FRoot != nullptr && FRoot->Kind == enField ? MakeKey(FieldValue(FRoot)) : KeyString();
  });
}

bool TVxDbfExprParser::KeyPrefixFromKeyValues(const Variant* Values, int Count, std::string& Key) {
  if (Count >= KeyFieldNodeCount()) {
    KeyStringFromKeyValues(Values, Count, Key);
    return true;
  }
  return WithOwnValues(Values, Count, [&] { return GivenPrefix(Key); });
}

bool TVxDbfExprParser::KeyPrefixFromValues(const std::string& FieldNames, const Variant& Values, std::string& Key) {
  return WithNamedValues(FieldNames, Values, ' ', [&] { return GivenPrefix(Key); });
}

bool TVxDbfExprParser::GivenPrefix(std::string& Key) {
  if (AllGiven(FRoot)) {
    Key = KeyString();
    return true;
  }
  std::vector<TDBFExprNode*> Parts;
  DbfJoinedParts(FRoot, Parts);
  size_t Taken = 0;
  Key.clear();
  for (; Taken < Parts.size() && AllGiven(Parts[Taken]); ++Taken) Key += VarToStr(EvaluateNode(Parts[Taken]));
  if (Taken == 0) Key = TrimRight(KeyString());
  return false;
}

bool TVxDbfExprParser::NumberFieldKey(const Variant& Value, std::string& Key) const {
  const int Width = KeyNumberWidth();
  const TVarType Type = Value.Type();
  const bool Integer = IsWhole(Value);
  if (Width <= 0 || !(Integer || Type == varDouble)) return false;
  auto Put = [&](auto Number) {
    Key.resize(static_cast<size_t>(Width));
    DbfPutNumberKey(Number, KeyNumberDecimals(), Key.data(), Width);
    return true;
  };
  switch (FRoot->Field->DataType()) {
    // FieldValue's double of the value; MakeKey writes a double's text.
    case ftFloat: return Put(Value.AsDouble());
    // FieldValue keeps every integer, in the field's type where it holds
    // it; MakeKey writes every digit of it.
    case ftInteger:
    case ftLargeint: return Integer && Put(Value.AsInt64());
    default: return false;
  }
}

void TVxDbfExprParser::KeyStringFromValues(const std::string& FieldNames, const Variant& Values, std::string& Key,
                                           char PadChar) {
  WithNamedValues(FieldNames, Values, PadChar, [&] { Key = KeyString(); });
}

void DbfJoinedParts(TDBFExprNode* Node, std::vector<TDBFExprNode*>& Parts) {
  const bool Text = Node->DataType == ftString || Node->DataType == ftFixedChar ||
                    Node->DataType == ftWideString || Node->DataType == ftMemo;
  if (Node->Kind == enOperator && Node->Operator == coAdd && Text && Node->Left && Node->Right) {
    DbfJoinedParts(Node->Left, Parts);
    DbfJoinedParts(Node->Right, Parts);
  } else {
    Parts.push_back(Node);
  }
}

std::vector<std::string> DbfFieldNamesOf(const TDBFExprNode* Node) {
  std::vector<std::string> names;
  ForEachFieldNode(Node, [&](const TDBFExprNode* node) { names.push_back(UpperCase(VarToStr(node->Data))); });
  return names;
}

std::vector<std::string> DbfSplitFieldNames(const std::string& FieldNames) {
  std::vector<std::string> names;
  for (size_t start = 0; start <= FieldNames.size();) {
    size_t cut = std::min(FieldNames.find(';', start), FieldNames.size());
    std::string name = UpperCase(Trim(std::string_view(FieldNames).substr(start, cut - start)));
    if (!name.empty()) names.push_back(name);
    start = cut + 1;
  }
  return names;
}

int TVxDbfExprParser::CoveredFieldCount(const std::string& FieldNames, int& FieldCount) {
  const std::vector<std::string> names = DbfSplitFieldNames(FieldNames);
  const std::vector<std::string> fields = DbfFieldNamesOf(FRoot);
  FieldCount = static_cast<int>(fields.size());
  // Up to the first field not named. The whole name must match: a key on
  // NAME does not cover a search on NAMES.
  int covered = 0;
  while (covered < FieldCount && std::find(names.begin(), names.end(), fields[covered]) != names.end()) ++covered;
  return covered;
}

std::string TVxDbfExprParser::KeyFieldNames() {
  std::string out;
  for (const std::string& name : DbfFieldNamesOf(FRoot)) out += name + ";";
  return out;
}

int TVxDbfExprParser::KeyDecimals() const { return FRoot ? FRoot->Decimals : 0; }

void TVxDbfExprParser::SetKeySize(int Size, int Decimals) {
  FKeySize = Size;
  FKeyDecimals = Decimals;
}

int TVxDbfExprParser::KeyNumberWidth() const { return FKeySize > 0 ? FKeySize : FRoot ? FRoot->Width : 0; }

int TVxDbfExprParser::KeyNumberDecimals() const { return FKeySize > 0 ? FKeyDecimals : KeyDecimals(); }

}  // namespace vx
