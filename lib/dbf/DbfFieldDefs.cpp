#include "dbf/DbfFieldDefs.h"

#include <cstring>

#include "rtl/AnsiStrings.h"
#include "rtl/Exceptions.h"

namespace vx {

TVxDbfFieldDef::TVxDbfFieldDef() : FDBFFieldDefs(std::make_unique<TVxDbfFieldDefs>()) {
  Setextend_type(dbftUndefined);
}

TVxDbfFieldDef::~TVxDbfFieldDef() = default;

std::string TVxDbfFieldDef::Name() const {
  const char* p = reinterpret_cast<const char*>(FImage);
  return std::string(p, strnlen(p, 11));
}

void TVxDbfFieldDef::SetName(std::string_view Value) {
  if (Value.size() > 10)
    throw ERangeError("Field length must be <= 10, but no " + std::to_string(Value.size()) + "!");
  std::memset(FImage, 0, 11);
  std::memcpy(FImage, Value.data(), Value.size());
}

void TVxDbfFieldDef::SetDBFFieldDefs(const TVxDbfFieldDefs& Value) { FDBFFieldDefs->Assign(Value); }

void TVxDbfFieldDef::AssignTo(TVxDbfFieldDef& Dest) const {
  if (&Dest == this) return;
  std::memcpy(Dest.FImage, FImage, 13);
  Dest.len = len;
  Dest.dec = dec;
  Dest.FOffset = FOffset;
  Dest.FOffsetHD = FOffsetHD;
  Dest.FStorage = FStorage;
  Dest.FDBFFieldDefs->Assign(*FDBFFieldDefs);
}

bool TVxDbfFieldDef::IsEqual(const TVxDbfFieldDef& Other) const {
  return Name() == Other.Name() && FDBFFieldDefs->IsEqual(*Other.FDBFFieldDefs);
}

TVxDbfFieldDef& TVxDbfFieldDefs::Add() {
  FItems.push_back(std::make_unique<TVxDbfFieldDef>());
  return *FItems.back();
}

void TVxDbfFieldDefs::Assign(const TVxDbfFieldDefs& Source) {
  if (&Source == this) return;
  FItems.clear();
  for (const auto& item : Source.FItems) item->AssignTo(Add());
}

TVxDbfFieldDef* TVxDbfFieldDefs::FindByName(std::string_view Name) {
  for (auto& item : FItems) {
    if (SameText(item->Name(), Name)) return item.get();
    if (TVxDbfFieldDef* inner = item->DBFFieldDefs().FindByName(Name)) return inner;
  }
  return nullptr;
}

bool TVxDbfFieldDefs::IsEqual(const TVxDbfFieldDefs& Other) const {
  if (Count() != Other.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!Items(i).IsEqual(Other.Items(i))) return false;
  return true;
}

}  // namespace vx
