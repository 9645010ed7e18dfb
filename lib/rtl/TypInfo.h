// Published properties: what the class library's run-time type information
// tells about them, and reading and writing them by name. Form files, the XML
// settings tree and every "property by name" go through these functions.
//
// A property has a name (matched without regard to case), a kind, a default,
// a stored rule and typed accessors. Kinds follow the class library: ordinal
// kinds (integer, character, enumeration, set) are read and written as
// Int64 ordinals (a set as its bit mask), floats as long double, strings as
// code page 1250 text, objects as TObject*, events by the name of the
// published method they are bound to.
//
// Names passed to the by-name functions may be paths through object
// properties ("Font.Name"). A name that no property has raises EPropertyError
// "Property <Name> does not exist"; a value that does not fit the property
// raises EPropertyError with a text that names the property.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "rtl/EnumType.h"
#include "rtl/MetaClass.h"
#include "rtl/Object.h"
#include "rtl/Variant.h"

namespace vx {

enum TTypeKind { tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod, tkVariant, tkInt64 };

// How a float property is kept; DateTime is a TDateTime (written to form files as a date).
enum class TFloatType { Single, Double, Extended, Currency, DateTime };

// One published property. Built by TClassBuilder; read-only afterwards.
struct TPropInfo {
  std::string Name;
  TTypeKind Kind = tkUnknown;
  // tkInteger, tkChar, tkInt64: the range of the property's type.
  int64_t MinValue = 0;
  int64_t MaxValue = 0;
  TFloatType FloatType = TFloatType::Extended;
  // tkEnumeration: the enumeration; tkSet: the enumeration of its elements.
  const TEnumType* EnumType = nullptr;
  // tkInteger: identifiers that stand for values, or nullptr.
  const TIntegerIdents* Idents = nullptr;
  // tkClass: the declared class of the property.
  TClass (*ClassTypeFn)() = nullptr;
  // tkMethod: the Event type of the property.
  const std::type_info* EventType = nullptr;
  // The declared default of an ordinal property; without one the property is
  // always stored (the class library's rule).
  bool HasDefault = false;
  int64_t Default = 0;
  // Stored rule: the constant, or the function when one is given.
  bool StoredConst = true;
  std::function<bool(TObject*)> StoredFn;
  bool ReadOnly = false;

  // Accessors; only those of the property's kind are set.
  std::function<int64_t(TObject*)> GetOrd;
  std::function<void(TObject*, int64_t)> SetOrd;
  std::function<long double(TObject*)> GetFloat;
  std::function<void(TObject*, long double)> SetFloat;
  std::function<std::string(TObject*)> GetStr;
  std::function<void(TObject*, const std::string&)> SetStr;
  std::function<Variant(TObject*)> GetVariant;
  std::function<void(TObject*, const Variant&)> SetVariant;
  std::function<TObject*(TObject*)> GetObject;
  std::function<void(TObject*, TObject*)> SetObject;
  std::function<void*(TObject*)> EventField;
  std::function<bool(TObject*)> EventAssigned;
  std::function<const char*(TObject*)> EventMethodName;
  std::function<void(TObject*)> ClearEvent;

  TClass ClassType() const { return ClassTypeFn ? ClassTypeFn() : nullptr; }
  bool IsOrdinal() const { return Kind == tkInteger || Kind == tkChar || Kind == tkEnumeration || Kind == tkSet; }
  // tkClass whose declared class is a collection.
  bool IsCollection() const;
};

// A published method: a handler that a form file can name for an event.
struct TMethodEntry {
  std::string Name;
  // The Event type the method fits (typeid of Event<Signature>).
  const std::type_info* EventType = nullptr;
  // Stores into *EventField (an Event of EventType) a handler that calls the
  // method on Target, named after the method.
  std::function<void(void* EventField, TObject* Target, const char* Name)> Bind;
};

// --- Lists and look-ups ---------------------------------------------------------

// The published properties of a class or object, inherited first.
const std::vector<const TPropInfo*>& GetPropList(TClass AClass);
const std::vector<const TPropInfo*>& GetPropList(const TObject* Instance);
// The property of that name (no path), compared without regard to case; nullptr when none.
const TPropInfo* GetPropInfo(TClass AClass, std::string_view Name);
const TPropInfo* GetPropInfo(const TObject* Instance, std::string_view Name);
bool IsPublishedProp(const TObject* Instance, std::string_view Path);
// Resolves a path: Instance becomes the object that holds the last property
// (Font for "Font.Name"); raises EPropertyError when an element does not exist
// or an intermediate one is not an object property holding an object.
const TPropInfo* FindPropPath(TObject*& Instance, std::string_view Path);
// The kind of a property by path; raises EPropertyError when it does not exist.
TTypeKind PropType(TObject* Instance, std::string_view Path);

// Stored rule and default: IsStoredProp answers the property's stored rule;
// IsDefaultPropValue answers whether the value equals what a form file
// leaves out (the declared default of an ordinal; 0 for floats and Int64; an
// empty string; nil; an unassigned event).
bool IsStoredProp(TObject* Instance, const TPropInfo* Prop);
bool IsDefaultPropValue(TObject* Instance, const TPropInfo* Prop);

// --- Typed access (Instance holds Prop; the kind must fit) ----------------------

int64_t GetOrdProp(TObject* Instance, const TPropInfo* Prop);
// Checks the value against the range of the property's type.
void SetOrdProp(TObject* Instance, const TPropInfo* Prop, int64_t Value);
std::string GetEnumProp(TObject* Instance, const TPropInfo* Prop);
void SetEnumProp(TObject* Instance, const TPropInfo* Prop, std::string_view Identifier);
// A set as its element names separated by ",", in brackets when asked.
std::string GetSetProp(TObject* Instance, const TPropInfo* Prop, bool Brackets = false);
// Accepts "a,b", "[a, b]" and "" or "[]".
void SetSetProp(TObject* Instance, const TPropInfo* Prop, std::string_view Value);
std::string GetStrProp(TObject* Instance, const TPropInfo* Prop);
void SetStrProp(TObject* Instance, const TPropInfo* Prop, const std::string& Value);
long double GetFloatProp(TObject* Instance, const TPropInfo* Prop);
void SetFloatProp(TObject* Instance, const TPropInfo* Prop, long double Value);
int64_t GetInt64Prop(TObject* Instance, const TPropInfo* Prop);
void SetInt64Prop(TObject* Instance, const TPropInfo* Prop, int64_t Value);
TObject* GetObjectProp(TObject* Instance, const TPropInfo* Prop);
// The value must be nullptr or an object of the property's class.
void SetObjectProp(TObject* Instance, const TPropInfo* Prop, TObject* Value);
// The name of the published method an event is bound to; empty when the
// event is not assigned or was assigned from code.
std::string GetMethodProp(TObject* Instance, const TPropInfo* Prop);
// Binds the event to Target's published method of that name (an empty name
// clears it); raises EPropertyError when Target's class has no such method or
// the method does not fit the event.
void SetMethodProp(TObject* Instance, const TPropInfo* Prop, TObject* Target, std::string_view MethodName);

// --- By path ----------------------------------------------------------------------

int64_t GetOrdProp(TObject* Instance, std::string_view Path);
void SetOrdProp(TObject* Instance, std::string_view Path, int64_t Value);
std::string GetEnumProp(TObject* Instance, std::string_view Path);
void SetEnumProp(TObject* Instance, std::string_view Path, std::string_view Identifier);
std::string GetSetProp(TObject* Instance, std::string_view Path, bool Brackets = false);
void SetSetProp(TObject* Instance, std::string_view Path, std::string_view Value);
std::string GetStrProp(TObject* Instance, std::string_view Path);
void SetStrProp(TObject* Instance, std::string_view Path, const std::string& Value);
long double GetFloatProp(TObject* Instance, std::string_view Path);
void SetFloatProp(TObject* Instance, std::string_view Path, long double Value);
int64_t GetInt64Prop(TObject* Instance, std::string_view Path);
void SetInt64Prop(TObject* Instance, std::string_view Path, int64_t Value);
TObject* GetObjectProp(TObject* Instance, std::string_view Path);
void SetObjectProp(TObject* Instance, std::string_view Path, TObject* Value);

Variant GetVariantProp(TObject* Instance, const TPropInfo* Prop);
void SetVariantProp(TObject* Instance, const TPropInfo* Prop, const Variant& Value);

// --- Any kind as a Variant ---------------------------------------------------------

// The value of a property by path: integers, characters and Int64 as
// numbers; Booleans as Booleans; other enumerations and sets as their
// identifiers ("alClient", "fsBold,fsItalic") when PreferStrings, else as
// ordinals; floats as Double, Currency or date Variants; strings as strings;
// Variant properties as they are. Objects and events raise EPropertyError.
Variant GetPropValue(TObject* Instance, std::string_view Path, bool PreferStrings = true);
// Writes a property by path from a Variant: a string goes to an enumeration
// or set as identifiers and to an integer with identifiers as one of them;
// other values are converted by the Variant rules (EVariantTypeCastError
// when they do not convert). Objects and events raise EPropertyError.
void SetPropValue(TObject* Instance, std::string_view Path, const Variant& Value);

// Set texts of an enumeration's element bit mask, and back (raises
// EPropertyError "Invalid property element: <name>" for an unknown name).
std::string SetToString(const TEnumType& ElementType, uint64_t Bits, bool Brackets = false);
uint64_t StringToSet(const TEnumType& ElementType, std::string_view Value);

}  // namespace vx
