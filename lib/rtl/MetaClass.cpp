/*
 * Builds class metadata entries. The constructor copies the parent's property list, and
 * AddProperty then appends to it or replaces an entry in place, so Properties needs no walk up the
 * chain. Methods are kept per class, and lookup walks the parent chain instead. Creation delegates
 * to factory pointers and raises EInvalidOperation when the matching one is unset.
 */
#include "rtl/MetaClass.h"

#include "rtl/AnsiStrings.h"
#include "rtl/TypInfo.h"

namespace vx {

TMetaClass::TMetaClass(std::string Name, TClass Parent) : FName(std::move(Name)), FParent(Parent) {
  // Copies the parent's list as it stands now, so the parent must be complete first; anything it
  // gains later is not seen here.
  if (FParent != nullptr) FProperties = FParent->FProperties;
}

TMetaClass::TMetaClass(TMetaClass&&) noexcept = default;
TMetaClass::~TMetaClass() = default;

bool TMetaClass::InheritsFrom(TClass AClass) const {
  // The walk starts at this class itself, so a class inherits from itself.
  for (TClass C = this; C != nullptr; C = C->FParent)
    if (C == AClass) return true;
  return false;
}

namespace {

[[noreturn]] void CannotCreate(const TMetaClass& Class, const char* How) {
  throw EInvalidOperation("Cannot create an instance of " + Class.ClassName() + " " + How);
}

}  // namespace

TComponent* TMetaClass::CreateComponent(TComponent* Owner) const {
  // CannotCreate always throws, so a null factory is never called.
  if (FComponentFactory == nullptr) CannotCreate(*this, "as a component");
  return FComponentFactory(Owner);
}

TCollectionItem* TMetaClass::CreateCollectionItem(TCollection* Collection) const {
  if (FItemFactory == nullptr) CannotCreate(*this, "as a collection item");
  return FItemFactory(Collection);
}

TObject* TMetaClass::CreateInstance() const {
  if (FObjectFactory == nullptr) CannotCreate(*this, "without arguments");
  return FObjectFactory();
}

const TPropInfo* TMetaClass::FindProperty(std::string_view Name) const {
  for (const TPropInfo* Prop : FProperties)
    if (SameText(Prop->Name, Name)) return Prop;
  return nullptr;
}

const TMethodEntry* TMetaClass::FindMethod(std::string_view Name) const {
  for (TClass C = this; C != nullptr; C = C->FParent)
    for (const auto& Entry : C->FMethods)
      if (SameText(Entry->Name, Name)) return Entry.get();
  return nullptr;
}

void TMetaClass::AddProperty(std::unique_ptr<TPropInfo> Info) {
  const TPropInfo* Added = Info.get();
  FOwnProperties.push_back(std::move(Info));
  // FOwnProperties owns the new entry; FProperties holds plain pointers into this class's and its
  // ancestors' entries.
  for (const TPropInfo*& Prop : FProperties)
    if (SameText(Prop->Name, Added->Name)) {
      Prop = Added;  // a redeclaration keeps the inherited place
      return;
    }
  FProperties.push_back(Added);
}

void TMetaClass::AddMethod(std::unique_ptr<TMethodEntry> Entry) { FMethods.push_back(std::move(Entry)); }

}  // namespace vx
