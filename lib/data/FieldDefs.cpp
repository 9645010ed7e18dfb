/*
 * Keeps the definitions of a dataset's fields and indexes. The VX_CLASS_IMPL blocks register the
 * streamed properties and their defaults. TFieldDefs::Add checks a name and fills a new TFieldDef,
 * and TFieldDef::CreateField turns a definition into a TField of the class the owning dataset
 * picks for its data type. A definition reaches its dataset only through its collection, so one
 * outside a TFieldDefs has no field class. Name lookups compare case-blind, and GetIndexForFields
 * matches an index by the leading names of its key list.
 */
#include "data/FieldDefs.h"

#include "data/DataSet.h"
#include "data/DbConsts.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"

namespace vx {

VX_CLASS_IMPL(TFieldDef) {
  P.Prop("Name", &TFieldDef::Name, &TFieldDef::SetName);
  P.Prop("Attributes", &TFieldDef::Attributes, &TFieldDef::SetAttributes).Default(TFieldAttributes{});
  P.Prop("DataType", &TFieldDef::DataType, &TFieldDef::SetDataType).Default(ftUnknown);
  P.Prop("Precision", &TFieldDef::Precision, &TFieldDef::SetPrecision).Default(0);
  P.Prop("Size", &TFieldDef::Size, &TFieldDef::SetSize).Default(0);
}
VX_CLASS_IMPL(TFieldDefs) {}
VX_CLASS_IMPL(TIndexDef) {
  P.Prop("Name", &TIndexDef::Name, &TIndexDef::SetName);
  P.Prop("Expression", &TIndexDef::Expression, &TIndexDef::SetExpression);
  P.Prop("Fields", &TIndexDef::Fields, &TIndexDef::SetFields);
  P.Prop("Options", &TIndexDef::Options, &TIndexDef::SetOptions).Default(TIndexOptions{});
}
VX_CLASS_IMPL(TIndexDefs) {}

TFieldDef::TFieldDef(TCollection* Collection) : TCollectionItem(Collection) {}

// A null Collection() stays null through static_cast, and FieldClass and CreateField test for
// that.
TFieldDefs* TFieldDef::Defs() const { return static_cast<TFieldDefs*>(Collection()); }

void TFieldDef::Assign(TPersistent* Source) {
  auto* D = dynamic_cast<TFieldDef*>(Source);
  // Any other source goes to the base Assign, which decides what it accepts.
  if (!D) {
    TCollectionItem::Assign(Source);
    return;
  }
  FName = D->FName;
  FDataType = D->FDataType;
  FSize = D->FSize;
  FPrecision = D->FPrecision;
  FAttributes = D->FAttributes;
}

void TFieldDef::SetRequired(bool Value) {
  if (Value)
    FAttributes.Include(faRequired);
  else
    FAttributes.Exclude(faRequired);
}

TFieldClass TFieldDef::FieldClass() const {
  // Without a collection, or a collection without a dataset, there is no class, and CreateField
  // then raises SUnknownFieldType.
  return Defs() && Defs()->DataSet() ? Defs()->DataSet()->GetFieldClass(FDataType) : nullptr;
}

TField* TFieldDef::CreateField(TComponent* Owner) const {
  TFieldClass Class = FieldClass();
  TDataSet* DataSet = Defs() ? Defs()->DataSet() : nullptr;
  if (!Class) DatabaseErrorFmt(SUnknownFieldType, {FName}, DataSet);
  TField* F = As<TField>(Class->CreateComponent(Owner));
  // If any setter throws, the new field is deleted and the exception rethrown, so the caller never
  // gets a half-set field.
  try {
    // A size of 0 keeps the size the field class's constructor set, for example 20 for
    // TStringField.
    if (FSize != 0) F->SetSize(FSize);
    F->SetFieldName(FName);
    F->SetRequired(Required());
    if (FAttributes.Contains(faReadonly)) F->SetReadOnly(true);
    F->SetFieldType(FDataType);
    F->SetDataSet(DataSet);
  } catch (...) {
    delete F;
    throw;
  }
  return F;
}

TFieldDefs::TFieldDefs(TDataSet* ADataSet) : TOwnedCollection(ADataSet, TFieldDef::StaticClass()), FDataSet(ADataSet) {}

TFieldDef* TFieldDefs::Add(const std::string& Name, TFieldType DataType, int Size, bool Required) {
  if (Name.empty()) DatabaseError(SFieldNameMissing, FDataSet);
  // The check is case-blind through IndexOf, so 'ID' and 'id' count as the same name.
  if (IndexOf(Name) >= 0) DatabaseErrorFmt(SDuplicateFieldName, {Name}, FDataSet);
  // TCollection::Add creates an item of the class passed to the constructor,
  // TFieldDef::StaticClass, so the cast holds.
  auto* D = static_cast<TFieldDef*>(TCollection::Add());
  D->SetName(Name);
  D->SetDataType(DataType);
  D->SetSize(Size);
  D->SetRequired(Required);
  return D;
}

int TFieldDefs::IndexOf(const std::string& Name) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->Name(), Name)) return i;
  return -1;
}

TFieldDef* TFieldDefs::Find(const std::string& Name) const {
  int i = IndexOf(Name);
  return i < 0 ? nullptr : Items(i);
}

void TFieldDefs::Update() {
  // Definitions without a dataset have nothing to read, so nothing happens.
  if (FDataSet) FDataSet->InitFieldDefs();
}

// Unlike TFieldDefs, this collection keeps no dataset pointer of its own.
TIndexDefs::TIndexDefs(TDataSet* ADataSet) : TOwnedCollection(ADataSet, TIndexDef::StaticClass()) {}

// No name check is made: empty or repeated names are accepted, and Find then returns the first
// match.
TIndexDef* TIndexDefs::Add(const std::string& Name, const std::string& Fields, TIndexOptions Options) {
  auto* D = static_cast<TIndexDef*>(TCollection::Add());
  D->SetName(Name);
  D->SetFields(Fields);
  D->SetOptions(Options);
  return D;
}

TIndexDef* TIndexDefs::Find(const std::string& Name) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->Name(), Name)) return Items(i);
  return nullptr;
}

TIndexDef* TIndexDefs::GetIndexForFields(const std::string& Fields, bool CaseInsensitive) const {
  for (int i = 0; i < Count(); ++i) {
    TIndexDef* D = Items(i);
    // Only indexes whose ixCaseInsensitive option equals the request are candidates.
    if (CaseInsensitive != D->Options().Contains(ixCaseInsensitive)) continue;
    const std::string& F = D->Fields();
    // The prefix must end at a ';' or at the end of the key list. So 'Name' matches 'Name;City'
    // and 'NAME', but not 'NameFirst;City'. An empty Fields matches only an empty key list or one
    // that starts with ';'.
    if (F.size() >= Fields.size() && AnsiSameText(F.substr(0, Fields.size()), Fields) &&
        (F.size() == Fields.size() || F[Fields.size()] == ';'))
      return D;
  }
  return nullptr;
}

}  // namespace vx
