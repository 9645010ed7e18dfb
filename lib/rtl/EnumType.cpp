/*
 * Parses a comma-separated list of identifiers into an enumeration's names, whose positions are
 * the ordinals, and looks them up in both directions. TIntegerIdents does the same for a fixed
 * table of integer identifiers.
 */
#include "rtl/EnumType.h"

#include "rtl/AnsiStrings.h"
#include "rtl/Exceptions.h"
#include "rtl/NumConv.h"

namespace vx {

TEnumType::TEnumType(std::string_view TypeName, std::string_view Names) : FName(TypeName) {
  std::size_t Start = 0;
  // Uses <= rather than <, so a trailing comma or an empty list yields an empty name and throws.
  // "False, True" gives False at 0 and True at 1.
  while (Start <= Names.size()) {
    std::size_t End = Names.find(',', Start);
    if (End == std::string_view::npos) End = Names.size();
    std::string Name = Trim(Names.substr(Start, End - Start));
    // VX_ENUM takes plain identifiers: the ordinals are their positions.
    if (Name.empty() || Name.find('=') != std::string::npos)
      throw EInvalidOperation("Enumeration " + FName + " must list plain identifiers");
    FNames.push_back(std::move(Name));
    Start = End + 1;
  }
}

const std::string& TEnumType::ValueName(int Ordinal) const {
  if (Ordinal < 0 || Ordinal >= Count())
    throw EPropertyError("Value " + IntToStr(Ordinal) + " is out of the range of " + FName);
  return FNames[static_cast<std::size_t>(Ordinal)];
}

int TEnumType::Value(std::string_view Identifier) const {
  for (std::size_t I = 0; I < FNames.size(); ++I)
    if (SameText(FNames[I], Identifier)) return static_cast<int>(I);
  return -1;
}

const TEnumType& BooleanType() {
  static const TEnumType Info("Boolean", "False, True");
  return Info;
}

bool TIntegerIdents::IdentToInt(std::string_view Ident, int64_t& Value) const {
  for (const TIdentMapEntry& E : FEntries)
    if (SameText(E.Name, Ident)) {
      Value = E.Value;
      return true;
    }
  return false;
}

bool TIntegerIdents::IntToIdent(int64_t Value, std::string& Ident) const {
  for (const TIdentMapEntry& E : FEntries)
    if (E.Value == Value) {
      Ident = E.Name;
      return true;
    }
  return false;
}

}  // namespace vx
