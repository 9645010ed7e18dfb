/*
 * Implements the descriptor and its list. The name lives in the first 11 bytes of the 32-byte
 * image. Copies go through AssignTo, which the list's Assign calls for each source item inside one
 * update. Lookup by name searches an item's nested list before moving to the next item. Equality
 * looks only at names and nested lists.
 */
#include "dbf/DbfFieldDefs.h"

#include <cstring>

#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Exceptions.h"
#include "rtl/Finally.h"

namespace vx {

VX_CLASS_IMPL(TVxDbfFieldDef) {
  P.Prop("DBFFieldDefs", &TVxDbfFieldDef::NestedDefs, &TVxDbfFieldDef::SetDBFFieldDefs)
      .Stored(&TVxDbfFieldDef::NestedStored);
  P.Prop("Name", &TVxDbfFieldDef::Name, [](TVxDbfFieldDef& D, const std::string& V) { D.SetName(V); });
  P.Prop("field_type", &TVxDbfFieldDef::field_type, &TVxDbfFieldDef::Setfield_type);
  P.Prop("extend_type", &TVxDbfFieldDef::extend_type, &TVxDbfFieldDef::Setextend_type);
  P.Prop("len", &TVxDbfFieldDef::len, &TVxDbfFieldDef::len);
  P.Prop("dec", &TVxDbfFieldDef::dec, &TVxDbfFieldDef::dec);
  // No setter is given here for either offset; SetPlacement sets them.
  P.Prop("Offset", &TVxDbfFieldDef::Offset);
  P.Prop("OffsetHD", &TVxDbfFieldDef::OffsetHD);
  P.Prop("Tag", &TVxDbfFieldDef::Tag, &TVxDbfFieldDef::Tag);
}

VX_CLASS_IMPL(TVxDbfFieldDefs) {}

TVxDbfFieldDef::TVxDbfFieldDef(TCollection* Collection)
    : TCollectionItem(Collection), FDBFFieldDefs(std::make_unique<TVxDbfFieldDefs>(this)) {
  // The zeroed image would read subtype 0, dbftS1; a new descriptor starts at dbftUndefined
  // instead.
  Setextend_type(dbftUndefined);
}

TVxDbfFieldDef::~TVxDbfFieldDef() = default;

std::string TVxDbfFieldDef::Name() const {
  const char* p = reinterpret_cast<const char*>(FImage);
  // Bounded at 11, so a name with no zero in bytes 0-10 still ends at the type letter.
  return std::string(p, strnlen(p, 11));
}

void TVxDbfFieldDef::SetName(std::string_view Value) {
  if (Value.size() > 10)
    throw ERangeError("Field length must be <= 10, but no " + std::to_string(Value.size()) + "!");
  // Clearing first keeps a shorter name from inheriting the old one's tail: "PRICE" over
  // "QUANTITY" would read "PRICETY".
  std::memset(FImage, 0, 11);
  std::memcpy(FImage, Value.data(), Value.size());
}

void TVxDbfFieldDef::SetDBFFieldDefs(TVxDbfFieldDefs* Value) {
  // A null Value leaves the nested list as it is.
  if (Value) FDBFFieldDefs->Assign(*Value);
}

bool TVxDbfFieldDef::NestedStored() const { return FDBFFieldDefs->Count() > 0; }

void TVxDbfFieldDef::AssignTo(TVxDbfFieldDef& Dest) const {
  if (&Dest == this) return;
  // The 13 bytes are the name, the type letter and the subtype; Tag is not copied.
  std::memcpy(Dest.FImage, FImage, 13);
  Dest.len = len;
  Dest.dec = dec;
  Dest.FOffset = FOffset;
  Dest.FOffsetHD = FOffsetHD;
  Dest.FStorage = FStorage;
  Dest.FDBFFieldDefs->Assign(*FDBFFieldDefs);
}

void TVxDbfFieldDef::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TVxDbfFieldDef*>(Source)) {
    s->AssignTo(*this);
    return;
  }
  TCollectionItem::Assign(Source);
}

bool TVxDbfFieldDef::IsEqual(const TVxDbfFieldDef& Other) const {
  return Name() == Other.Name() && FDBFFieldDefs->IsEqual(*Other.FDBFFieldDefs);
}

TVxDbfFieldDefs::TVxDbfFieldDefs(TPersistent* Owner) : TOwnedCollection(Owner, TVxDbfFieldDef::StaticClass()) {}

void TVxDbfFieldDefs::Assign(const TVxDbfFieldDefs& Source) {
  if (&Source == this) return;
  BeginUpdate();
  // EndUpdate runs even when Add or AssignTo raises, so the update count stays balanced.
  TFinally Done([this] { EndUpdate(); });
  Clear();
  for (int i = 0; i < Source.Count(); ++i) Source[i].AssignTo(Add());
}

TVxDbfFieldDef* TVxDbfFieldDefs::FindByName(std::string_view Name) const {
  for (int i = 0; i < Count(); ++i) {
    TVxDbfFieldDef& item = Items(i);
    // A match in this item's nested list wins over a later top-level item of the same name.
    if (SameText(item.Name(), Name)) return &item;
    if (TVxDbfFieldDef* inner = item.DBFFieldDefs().FindByName(Name)) return inner;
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
