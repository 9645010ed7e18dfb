/*
 * Reads and writes published properties through the accessor functions that each TPropInfo
 * carries, after checking that the property's kind fits the call. Dotted paths are walked by
 * FindPropPath to reach the property. Each by-path overload resolves its path and then calls the
 * typed overload. A typed setter checks kind first, then read-only, then range, and only then
 * calls the accessor. GetPropValue and SetPropValue map each kind to and from a Variant, and
 * SetToString and StringToSet turn a set's bit mask into text and back. Every failure raises
 * EPropertyError with a text that starts with the property's name.
 */
#include "rtl/TypInfo.h"

#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Collection.h"
#include "rtl/NumConv.h"

namespace vx {

namespace {

// Every message has the form "Property <Name>: <What>", for example "Property Width: read-only".
[[noreturn]] void Raise(const TPropInfo* Prop, const std::string& What) {
  throw EPropertyError("Property " + Prop->Name + ": " + What);
}

// Expected carries its article, so the message reads, for example, "not an ordinal property".
void CheckKind(const TPropInfo* Prop, bool Fits, const char* Expected) {
  if (!Fits) Raise(Prop, std::string("not ") + Expected + " property");
}

void CheckWritable(const TPropInfo* Prop) {
  if (Prop->ReadOnly) Raise(Prop, "read-only");
}

// Instance is taken by reference, so FindPropPath moves this local pointer on to the object that
// holds the last element of the path.
const TPropInfo* Resolve(TObject*& Instance, std::string_view Path) { return FindPropPath(Instance, Path); }

}  // namespace

namespace detail {

// Keeps what follows the last "::", so "vx::TFont" gives "TFont"; a name without "::" comes back
// whole.
std::string StripNamespace(std::string_view Name) {
  std::size_t P = Name.rfind("::");
  return std::string(P == std::string_view::npos ? Name : Name.substr(P + 2));
}

// Value is dereferenced for its class name, so it must not be nullptr; the message names both
// classes.
void RaiseWrongClass(const TPropInfo& Prop, const TObject* Value) {
  Raise(&Prop, "a " + Value->ClassName() + " is not a " + Prop.ClassType()->ClassName());
}

}  // namespace detail

// Kind is tested first, so ClassType is only asked of class properties.
bool TPropInfo::IsCollection() const {
  return Kind == tkClass && ClassType()->InheritsFrom(TCollection::StaticClass());
}

const std::vector<const TPropInfo*>& GetPropList(TClass AClass) { return AClass->Properties(); }
const std::vector<const TPropInfo*>& GetPropList(const TObject* Instance) { return Instance->ClassType()->Properties(); }

const TPropInfo* GetPropInfo(TClass AClass, std::string_view Name) { return AClass->FindProperty(Name); }
const TPropInfo* GetPropInfo(const TObject* Instance, std::string_view Name) {
  return Instance->ClassType()->FindProperty(Name);
}

// Takes one path element per loop. For "Font.Name", the first round finds Font, checks that it is
// an object property holding an object, sets Instance to that object and leaves "Name"; the second
// round has no dot and returns Name's property. When it raises partway along, Instance may already
// point at an intermediate object.
const TPropInfo* FindPropPath(TObject*& Instance, std::string_view Path) {
  if (Instance == nullptr) throw EPropertyError("Property " + std::string(Path) + " of a nil object");
  for (;;) {
    std::size_t Dot = Path.find('.');
    std::string_view Name = Path.substr(0, Dot);
    const TPropInfo* Prop = Instance->ClassType()->FindProperty(Name);
    if (Prop == nullptr) throw EPropertyError("Property " + std::string(Name) + " does not exist");
    if (Dot == std::string_view::npos) return Prop;
    CheckKind(Prop, Prop->Kind == tkClass, "an object");
    TObject* Next = Prop->GetObject(Instance);
    if (Next == nullptr) Raise(Prop, "holds no object");
    Instance = Next;
    Path.remove_prefix(Dot + 1);
  }
}

// The const_cast only lets FindPropPath move a local copy of the pointer. A nil Instance, a
// missing element or an empty intermediate object all raise EPropertyError, and each of those
// gives false here.
bool IsPublishedProp(const TObject* Instance, std::string_view Path) {
  TObject* Obj = const_cast<TObject*>(Instance);
  try {
    FindPropPath(Obj, Path);
    return true;
  } catch (const EPropertyError&) {
    return false;
  }
}

TTypeKind PropType(TObject* Instance, std::string_view Path) { return Resolve(Instance, Path)->Kind; }

// A stored function, when one is set, wins over StoredConst.
bool IsStoredProp(TObject* Instance, const TPropInfo* Prop) {
  return Prop->StoredFn ? Prop->StoredFn(Instance) : Prop->StoredConst;
}

// An ordinal property without a declared default is never at its default, so it is always written.
// Int64 and float properties compare against 0, and kinds not listed never count as default.
bool IsDefaultPropValue(TObject* Instance, const TPropInfo* Prop) {
  switch (Prop->Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkSet:
      return Prop->HasDefault && Prop->GetOrd(Instance) == Prop->Default;
    case tkInt64:
      return Prop->GetOrd(Instance) == 0;
    case tkFloat:
      return Prop->GetFloat(Instance) == 0;
    case tkString:
      return Prop->GetStr(Instance).empty();
    case tkClass:
      return Prop->GetObject(Instance) == nullptr;
    case tkMethod:
      return !Prop->EventAssigned(Instance);
    case tkVariant:
      return VarIsEmpty(Prop->GetVariant(Instance));
    default:
      return false;
  }
}

int64_t GetOrdProp(TObject* Instance, const TPropInfo* Prop) {
  CheckKind(Prop, Prop->IsOrdinal() || Prop->Kind == tkInt64, "an ordinal");
  return Prop->GetOrd(Instance);
}

// A set passes when its mask has no bit at or above its element count. With 3 elements, 5 (binary
// 101) shifted right by 3 is 0 and fits, while 8 gives 1 and is refused. At 64 or more elements
// any mask fits, which also avoids a shift by 64 or more. Other kinds must lie within
// MinValue..MaxValue inclusive.
void SetOrdProp(TObject* Instance, const TPropInfo* Prop, int64_t Value) {
  CheckKind(Prop, Prop->IsOrdinal() || Prop->Kind == tkInt64, "an ordinal");
  CheckWritable(Prop);
  bool InRange = Prop->Kind == tkSet
                     ? (Prop->EnumType->Count() >= 64 || (static_cast<uint64_t>(Value) >> Prop->EnumType->Count()) == 0)
                     : Value >= Prop->MinValue && Value <= Prop->MaxValue;
  if (!InRange) Raise(Prop, "value " + IntToStr(Value) + " out of range");
  Prop->SetOrd(Instance, Value);
}

std::string GetEnumProp(TObject* Instance, const TPropInfo* Prop) {
  CheckKind(Prop, Prop->Kind == tkEnumeration, "an enumeration");
  // The ordinal is narrowed to int before its name is looked up.
  return Prop->EnumType->ValueName(static_cast<int>(Prop->GetOrd(Instance)));
}

void SetEnumProp(TObject* Instance, const TPropInfo* Prop, std::string_view Identifier) {
  CheckKind(Prop, Prop->Kind == tkEnumeration, "an enumeration");
  // Value gives a negative number for an identifier the enumeration lacks. The write goes through
  // SetOrdProp, so read-only and range are checked as for a number.
  int Value = Prop->EnumType->Value(Identifier);
  if (Value < 0) Raise(Prop, "invalid value " + std::string(Identifier));
  SetOrdProp(Instance, Prop, Value);
}

// Names come out in ordinal order whatever the input order was. Bits 5 over elements a, b, c give
// "a,c", or "[a,c]" with Brackets. Bits at or above the element count are ignored, and an empty
// set gives "" or "[]".
std::string SetToString(const TEnumType& ElementType, uint64_t Bits, bool Brackets) {
  std::string Result;
  for (int I = 0; I < ElementType.Count() && I < 64; ++I)
    if (Bits & (uint64_t{1} << I)) {
      if (!Result.empty()) Result += ',';
      Result += ElementType.ValueName(I);
    }
  return Brackets ? "[" + Result + "]" : Result;
}

// Trims the text and strips one pair of brackets, so "[a, b]" becomes "a, b" and each piece is
// trimmed again. "[]" and "" give 0. A leading "[" without a closing "]" raises.
uint64_t StringToSet(const TEnumType& ElementType, std::string_view Value) {
  std::string Text = Trim(Value);
  std::string_view S = Text;
  if (!S.empty() && S.front() == '[') {
    if (S.back() != ']') throw EPropertyError("Invalid set text: " + Text);
    S = S.substr(1, S.size() - 2);
  }
  uint64_t Bits = 0;
  while (!Trim(S).empty()) {
    std::size_t Comma = S.find(',');
    std::string Name = Trim(S.substr(0, Comma));
    int Ordinal = ElementType.Value(Name);
    // An element whose ordinal is 64 or more cannot have a bit in the mask, so it is refused like
    // an unknown name.
    if (Ordinal < 0 || Ordinal >= 64) throw EPropertyError("Invalid property element: " + Name);
    Bits |= uint64_t{1} << Ordinal;
    // The last element has no comma after it. A trailing comma leaves only blanks, so the loop
    // ends with no further element.
    if (Comma == std::string_view::npos) break;
    S.remove_prefix(Comma + 1);
  }
  return Bits;
}

std::string GetSetProp(TObject* Instance, const TPropInfo* Prop, bool Brackets) {
  CheckKind(Prop, Prop->Kind == tkSet, "a set");
  return SetToString(*Prop->EnumType, static_cast<uint64_t>(Prop->GetOrd(Instance)), Brackets);
}

void SetSetProp(TObject* Instance, const TPropInfo* Prop, std::string_view Value) {
  CheckKind(Prop, Prop->Kind == tkSet, "a set");
  // The cast keeps the bit pattern. Read-only and the element-count check happen in SetOrdProp.
  SetOrdProp(Instance, Prop, static_cast<int64_t>(StringToSet(*Prop->EnumType, Value)));
}

std::string GetStrProp(TObject* Instance, const TPropInfo* Prop) {
  CheckKind(Prop, Prop->Kind == tkString, "a string");
  return Prop->GetStr(Instance);
}

void SetStrProp(TObject* Instance, const TPropInfo* Prop, const std::string& Value) {
  CheckKind(Prop, Prop->Kind == tkString, "a string");
  CheckWritable(Prop);
  Prop->SetStr(Instance, Value);
}

long double GetFloatProp(TObject* Instance, const TPropInfo* Prop) {
  CheckKind(Prop, Prop->Kind == tkFloat, "a float");
  return Prop->GetFloat(Instance);
}

void SetFloatProp(TObject* Instance, const TPropInfo* Prop, long double Value) {
  CheckKind(Prop, Prop->Kind == tkFloat, "a float");
  CheckWritable(Prop);
  Prop->SetFloat(Instance, Value);
}

int64_t GetInt64Prop(TObject* Instance, const TPropInfo* Prop) {
  CheckKind(Prop, Prop->Kind == tkInt64, "an Int64");
  return Prop->GetOrd(Instance);
}

void SetInt64Prop(TObject* Instance, const TPropInfo* Prop, int64_t Value) {
  CheckKind(Prop, Prop->Kind == tkInt64, "an Int64");
  // Goes through SetOrdProp, so read-only and the MinValue..MaxValue range apply to Int64
  // properties as well.
  SetOrdProp(Instance, Prop, Value);
}

TObject* GetObjectProp(TObject* Instance, const TPropInfo* Prop) {
  CheckKind(Prop, Prop->Kind == tkClass, "an object");
  return Prop->GetObject(Instance);
}

void SetObjectProp(TObject* Instance, const TPropInfo* Prop, TObject* Value) {
  CheckKind(Prop, Prop->Kind == tkClass, "an object");
  CheckWritable(Prop);
  Prop->SetObject(Instance, Value);
}

std::string GetMethodProp(TObject* Instance, const TPropInfo* Prop) {
  CheckKind(Prop, Prop->Kind == tkMethod, "an event");
  const char* Name = Prop->EventMethodName(Instance);
  // Returns empty for an unassigned event, and also for an assigned event that has no method name.
  return Prop->EventAssigned(Instance) && Name != nullptr ? Name : "";
}

void SetMethodProp(TObject* Instance, const TPropInfo* Prop, TObject* Target, std::string_view MethodName) {
  CheckKind(Prop, Prop->Kind == tkMethod, "an event");
  // An empty name clears the event without looking at Target.
  if (MethodName.empty()) {
    Prop->ClearEvent(Instance);
    return;
  }
  // A nil Target gives no entry and therefore the "not found" error.
  const TMethodEntry* Entry = Target != nullptr ? Target->ClassType()->FindMethod(MethodName) : nullptr;
  if (Entry == nullptr) Raise(Prop, "method " + std::string(MethodName) + " not found");
  // Compares the std::type_info objects of the two Event types; the method must have been declared
  // for exactly the event's type.
  if (*Entry->EventType != *Prop->EventType) Raise(Prop, "method " + Entry->Name + " does not fit the event");
  Entry->Bind(Prop->EventField(Instance), Target, Entry->Name.c_str());
}

Variant GetVariantProp(TObject* Instance, const TPropInfo* Prop) {
  CheckKind(Prop, Prop->Kind == tkVariant, "a Variant");
  return Prop->GetVariant(Instance);
}

void SetVariantProp(TObject* Instance, const TPropInfo* Prop, const Variant& Value) {
  CheckKind(Prop, Prop->Kind == tkVariant, "a Variant");
  CheckWritable(Prop);
  Prop->SetVariant(Instance, Value);
}

Variant GetPropValue(TObject* Instance, std::string_view Path, bool PreferStrings) {
  const TPropInfo* Prop = Resolve(Instance, Path);
  switch (Prop->Kind) {
    case tkInteger:
    case tkChar:
      return Variant(static_cast<int>(Prop->GetOrd(Instance)));
    case tkEnumeration:
      // Booleans are recognised by the identity of their enumeration object, so they come back as
      // Boolean Variants whatever PreferStrings says.
      if (Prop->EnumType == &BooleanType()) return Variant(Prop->GetOrd(Instance) != 0);
      return PreferStrings ? Variant(GetEnumProp(Instance, Prop)) : Variant(static_cast<int>(Prop->GetOrd(Instance)));
    case tkSet:
      return PreferStrings ? Variant(GetSetProp(Instance, Prop)) : Variant(static_cast<int>(Prop->GetOrd(Instance)));
    case tkInt64:
      // Int64 keeps all 64 bits, while integers and characters above are narrowed to int.
      return Variant(Prop->GetOrd(Instance));
    case tkFloat: {
      long double Value = Prop->GetFloat(Instance);
      // The float's declared storage picks the Variant type; Extended and any other type fall
      // through to Double.
      if (Prop->FloatType == TFloatType::Currency) return Variant(FloatToCurr(Value));
      if (Prop->FloatType == TFloatType::DateTime) return VarFromDateTime(static_cast<TDateTime>(Value));
      if (Prop->FloatType == TFloatType::Single) return Variant(static_cast<float>(Value));
      return Variant(static_cast<double>(Value));
    }
    case tkString:
      return Variant(Prop->GetStr(Instance));
    case tkVariant:
      return Prop->GetVariant(Instance);
    default:
      // Raise does not return, so no value is needed after the switch.
      Raise(Prop, "its kind has no Variant value");
  }
}

void SetPropValue(TObject* Instance, std::string_view Path, const Variant& Value) {
  const TPropInfo* Prop = Resolve(Instance, Path);
  switch (Prop->Kind) {
    case tkInteger: {
      int64_t Number;
      // A string is first tried as one of the property's integer identifiers. Otherwise, and
      // always when there are no identifiers, AsInt64 converts the value by the Variant rules.
      if (VarIsStr(Value) && Prop->Idents != nullptr && Prop->Idents->IdentToInt(Trim(Value.AsString()), Number))
        SetOrdProp(Instance, Prop, Number);
      else
        SetOrdProp(Instance, Prop, Value.AsInt64());
      break;
    }
    case tkChar:
      SetOrdProp(Instance, Prop, Value.AsInt64());
      break;
    case tkEnumeration:
      if (VarIsStr(Value))
        SetEnumProp(Instance, Prop, Trim(Value.AsString()));
      else if (Prop->EnumType == &BooleanType())
        SetOrdProp(Instance, Prop, Value.AsBoolean() ? 1 : 0);  // a Variant True is -1
      else
        SetOrdProp(Instance, Prop, Value.AsInt64());
      break;
    case tkSet:
      if (VarIsStr(Value))
        SetSetProp(Instance, Prop, Value.AsString());
      else
        SetOrdProp(Instance, Prop, Value.AsInt64());
      break;
    case tkInt64:
      SetOrdProp(Instance, Prop, Value.AsInt64());
      break;
    case tkFloat:
      // Currency properties read the value as a Currency and widen it; other floats go through
      // Double.
      if (Prop->FloatType == TFloatType::Currency)
        SetFloatProp(Instance, Prop, Value.AsCurrency().AsExtended());
      else
        SetFloatProp(Instance, Prop, Value.AsDouble());
      break;
    case tkString:
      // VarToStr turns any Variant into text before the string check.
      SetStrProp(Instance, Prop, VarToStr(Value));
      break;
    case tkVariant:
      SetVariantProp(Instance, Prop, Value);
      break;
    default:
      Raise(Prop, "its kind takes no Variant value");
  }
}

// Each by-path overload resolves Path with Resolve and passes the property to the typed overload
// above, which does the kind, read-only and range checks.
int64_t GetOrdProp(TObject* Instance, std::string_view Path) { return GetOrdProp(Instance, Resolve(Instance, Path)); }
void SetOrdProp(TObject* Instance, std::string_view Path, int64_t Value) {
  SetOrdProp(Instance, Resolve(Instance, Path), Value);
}
std::string GetEnumProp(TObject* Instance, std::string_view Path) { return GetEnumProp(Instance, Resolve(Instance, Path)); }
void SetEnumProp(TObject* Instance, std::string_view Path, std::string_view Identifier) {
  SetEnumProp(Instance, Resolve(Instance, Path), Identifier);
}
std::string GetSetProp(TObject* Instance, std::string_view Path, bool Brackets) {
  return GetSetProp(Instance, Resolve(Instance, Path), Brackets);
}
void SetSetProp(TObject* Instance, std::string_view Path, std::string_view Value) {
  SetSetProp(Instance, Resolve(Instance, Path), Value);
}
std::string GetStrProp(TObject* Instance, std::string_view Path) { return GetStrProp(Instance, Resolve(Instance, Path)); }
void SetStrProp(TObject* Instance, std::string_view Path, const std::string& Value) {
  SetStrProp(Instance, Resolve(Instance, Path), Value);
}
long double GetFloatProp(TObject* Instance, std::string_view Path) {
  return GetFloatProp(Instance, Resolve(Instance, Path));
}
void SetFloatProp(TObject* Instance, std::string_view Path, long double Value) {
  SetFloatProp(Instance, Resolve(Instance, Path), Value);
}
int64_t GetInt64Prop(TObject* Instance, std::string_view Path) { return GetInt64Prop(Instance, Resolve(Instance, Path)); }
void SetInt64Prop(TObject* Instance, std::string_view Path, int64_t Value) {
  SetInt64Prop(Instance, Resolve(Instance, Path), Value);
}
TObject* GetObjectProp(TObject* Instance, std::string_view Path) {
  return GetObjectProp(Instance, Resolve(Instance, Path));
}
void SetObjectProp(TObject* Instance, std::string_view Path, TObject* Value) {
  SetObjectProp(Instance, Resolve(Instance, Path), Value);
}

}  // namespace vx
