// Identifiers of enumerations and of integer constants, as form files and
// properties by name spell values: the names of an enumeration's values
// (alClient, fsBold, True) and identifiers that stand for integers (clWindow).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The identifiers of an enumeration, by ordinal from 0.
class TEnumType {
 public:
  // Names: the identifiers separated by commas (blanks are ignored), as
  // VX_ENUM writes them.
  TEnumType(std::string_view TypeName, std::string_view Names);
  const std::string& Name() const { return FName; }
  int Count() const { return static_cast<int>(FNames.size()); }
  // The identifier of an ordinal; raises EPropertyError when out of range.
  const std::string& ValueName(int Ordinal) const;
  // The ordinal of an identifier, compared without regard to case; -1 when none.
  int Value(std::string_view Identifier) const;

 private:
  std::string FName;
  std::vector<std::string> FNames;
};

// The enumeration of Boolean properties: False, True.
const TEnumType& BooleanType();

// Identifiers that stand for values of an integer type in form files
// (clWindow for a colour, EASTEUROPE_CHARSET for a character set).
struct TIdentMapEntry {
  int64_t Value;
  const char* Name;
};

class TIntegerIdents {
 public:
  TIntegerIdents(std::initializer_list<TIdentMapEntry> Entries) : FEntries(Entries) {}
  // Identifiers compare without regard to case; false when unknown.
  bool IdentToInt(std::string_view Ident, int64_t& Value) const;
  bool IntToIdent(int64_t Value, std::string& Ident) const;

 private:
  std::vector<TIdentMapEntry> FEntries;
};

}  // namespace vx

// Declares an enumeration together with the identifiers that form files and
// properties by name use. The values run from 0 in the order given.
//   VX_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient);
#define VX_ENUM(Type, ...)                                           \
  enum Type { __VA_ARGS__ };                                         \
  inline const ::vx::TEnumType& EnumTypeOf(Type) {                   \
    static const ::vx::TEnumType Info(#Type, #__VA_ARGS__);          \
    return Info;                                                     \
  }                                                                  \
  static_assert(true)
