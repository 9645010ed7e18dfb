/*
 * Holds statement parameters: TParams is a collection of TParam items, each with a name, field
 * type, direction and a Variant value plus a bound flag. ParseSQL rebuilds the collection from
 * statement text, adding one input parameter for each distinct :name that SqlParamNames finds
 * outside quotes, brackets and comments. Setting a value marks the parameter bound and, while its
 * type is still ftUnknown, infers the type from the Variant. Parameter names are compared
 * case-blind throughout.
 */
#include "data/Params.h"

#include "data/DbConsts.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"

namespace vx {

VX_CLASS_IMPL(TParam) {
  P.Prop("DataType", &TParam::DataType, &TParam::SetDataType).Default(ftUnknown);
  P.Prop("Name", &TParam::Name, &TParam::SetName);
  P.Prop("ParamType", &TParam::ParamType, &TParam::SetParamType).Default(ptUnknown);
  P.Prop("Value", &TParam::Value, &TParam::SetValue);
}
VX_CLASS_IMPL(TParams) {}

namespace {

// The field type a value of that Variant type has.
TFieldType FieldTypeOfVariant(const Variant& V) {
  // Byte-sized types widen to ftSmallint, so varByte gives ftSmallint; null, empty and any
  // unlisted type give ftUnknown.
  switch (V.Type()) {
    case varSmallint:
    case varShortInt:
    case varByte: return ftSmallint;
    case varWord: return ftWord;
    case varInteger:
    case varLongWord: return ftInteger;
    case varInt64: return ftLargeint;
    case varSingle:
    case varDouble: return ftFloat;
    case varCurrency: return ftCurrency;
    case varDate: return ftDateTime;
    case varBoolean: return ftBoolean;
    case varString: return ftString;
    default: return ftUnknown;
  }
}

// Bytes of 128 and above count as name bytes, so non-ASCII letters may appear in names; a name may
// also start with a digit, so ":1" yields the name "1".
bool IsNameByte(char C) {
  unsigned char U = static_cast<unsigned char>(C);
  return U >= 128 || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_';
}

}  // namespace

// --- TParam ----------------------------------------------------------------------------

TParam::TParam(TCollection* Collection) : TCollectionItem(Collection) {}

void TParam::SetValue(const Variant& Value) {
  FValue = Value;
  FBound = true;
  // Only an unknown type is inferred: SetValue(3) on a fresh parameter gives ftInteger, and a
  // later SetValue of a string keeps ftInteger.
  if (FDataType == ftUnknown) FDataType = FieldTypeOfVariant(Value);
}

void TParam::SetBound(bool Value) {
  FBound = Value;
  // Unbinding also drops the value, while binding with true keeps whatever value is held.
  if (!Value) FValue = Variant();
}

void TParam::SetAsString(const std::string& Value) {
  // The type is fixed before SetValue, so its inference step sees a known type and leaves it
  // alone.
  FDataType = ftString;
  SetValue(Value);
}

void TParam::SetAsInteger(int Value) {
  FDataType = ftInteger;
  SetValue(Value);
}

void TParam::SetAsFloat(double Value) {
  FDataType = ftFloat;
  SetValue(Value);
}

void TParam::SetAsBoolean(bool Value) {
  FDataType = ftBoolean;
  SetValue(Value);
}

void TParam::SetAsDate(TDateTime Value) {
  // ftDate keeps this apart from SetAsDateTime, since inference from the date Variant alone would
  // give ftDateTime.
  FDataType = ftDate;
  SetValue(VarFromDateTime(Value));
}

void TParam::SetAsDateTime(TDateTime Value) {
  FDataType = ftDateTime;
  SetValue(VarFromDateTime(Value));
}

void TParam::Assign(TPersistent* Source) {
  auto* P = dynamic_cast<TParam*>(Source);
  if (!P) {
    TCollectionItem::Assign(Source);
    return;
  }
  FName = P->FName;
  FDataType = P->FDataType;
  FParamType = P->FParamType;
  FValue = P->FValue;
  FBound = P->FBound;
}

std::string TParam::GetDisplayName() { return FName.empty() ? TCollectionItem::GetDisplayName() : FName; }

// --- TParams ---------------------------------------------------------------------------

TParams::TParams(TPersistent* Owner) : TOwnedCollection(Owner, TParam::StaticClass()) {}

TParam* TParams::CreateParam(TFieldType DataType, const std::string& Name, TParamType ParamType) {
  auto* P = static_cast<TParam*>(Add());
  P->SetName(Name);
  P->SetDataType(DataType);
  P->SetParamType(ParamType);
  return P;
}

// Linear, case-blind search in which the first matching item wins.
TParam* TParams::FindParam(const std::string& Name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Items(i)->Name(), Name)) return Items(i);
  return nullptr;
}

TParam* TParams::ParamByName(const std::string& Name) const {
  TParam* P = FindParam(Name);
  // The return is reached only when a parameter was found.
  if (!P) DatabaseErrorFmt("Parameter '%s' not found", {Name});
  return P;
}

// Matching is by name, not position; parameters with no counterpart in Value keep their own state.
void TParams::AssignValues(const TParams* Value) {
  if (!Value) return;
  for (int i = 0; i < Count(); ++i)
    if (TParam* From = Value->FindParam(Items(i)->Name())) Items(i)->Assign(From);
}

void TParams::ParseSQL(const std::string& SQL) {
  BeginUpdate();
  // Clear discards every earlier parameter along with its value and type.
  Clear();
  for (const std::string& Name : SqlParamNames(SQL)) CreateParam(ftUnknown, Name, ptInput);
  EndUpdate();
}

std::vector<std::string> SqlParamNames(const std::string& SQL) {
  std::vector<std::string> Names;
  const size_t N = SQL.size();
  // Returns the index just past End, or N when End never occurs, so an unclosed quote, bracket or
  // comment consumes the rest of the text.
  auto SkipTo = [&](size_t From, const std::string& End) {
    size_t At = SQL.find(End, From);
    return At == std::string::npos ? N : At + End.size();
  };
  for (size_t i = 0; i < N;) {
    char C = SQL[i];
    if (C == '\'' || C == '"') {
      // A doubled quote inside is the quote itself: the scan simply goes on.
      i = SkipTo(i + 1, std::string(1, C));
    } else if (C == '[') {
      i = SkipTo(i + 1, "]");
    } else if (C == '-' && i + 1 < N && SQL[i + 1] == '-') {
      i = SkipTo(i + 2, "\n");
    } else if (C == '/' && i + 1 < N && SQL[i + 1] == '*') {
      i = SkipTo(i + 2, "*/");
    } else if (C == ':' && i + 1 < N && SQL[i + 1] == ':') {
      // Both colons are consumed together, so in "x::int" the word int is not taken as a
      // parameter.
      i += 2;
    } else if (C == ':' && i + 1 < N && IsNameByte(SQL[i + 1])) {
      size_t End = i + 1;
      while (End < N && IsNameByte(SQL[End])) ++End;
      std::string Name = SQL.substr(i + 1, End - i - 1);
      // For "a = :Id or b = :ID" the second name is a case-blind duplicate and is dropped, leaving
      // the first spelling "Id".
      bool Known = false;
      for (const std::string& Seen : Names) Known = Known || SameText(Seen, Name);
      if (!Known) Names.push_back(Name);
      i = End;
    } else {
      ++i;
    }
  }
  return Names;
}

}  // namespace vx
