/*
 * Holds the definitions of the calculated and lookup fields a dataset adds beside its data fields,
 * and turns each one into a real field when the dataset creates its fields. Size, display width
 * and precision keep following the data type while they equal the type's defaults. A TCalcField
 * finds its dataset through the TCalcFields collection that holds it. Lookup datasets are tracked
 * through free notification registered on the owning dataset. The collection's Holds lets one
 * registration serve every item and the owner's own reference to the same dataset.
 */
#include "core/CalcFields.h"

#include <utility>

#include "data/DataSet.h"
#include "data/FieldTypes.h"
#include "rtl/ClassBuilder.h"
#include "rtl/MetaClass.h"
#include "rtl/Format.h"

namespace vx {

namespace {

// The longest field name allowed; SetFieldName and CreateField both check it, and it is also the
// number shown in the error text.
constexpr int MaxFieldName = 31;

// Shared by SetFieldName and CreateField so both raise the same Exception.
[[noreturn]] void NameTooLong(const std::string& Name) {
  throw Exception(Format("Túl Hosszú mezőnév %s %d", {Name, MaxFieldName}));
}

}  // namespace

VX_CLASS_IMPL(TCalcField) {
  P.Prop("FieldName", &TCalcField::FieldName, &TCalcField::SetFieldName);
  P.Prop("FieldKind", &TCalcField::FieldKind, &TCalcField::SetFieldKind).Default(fkCalculated);
  P.Prop("DisplayLabel", &TCalcField::DisplayLabel, &TCalcField::SetDisplayLabel);
  P.Prop("DisplayName", &TCalcField::DisplayName, &TCalcField::SetDisplayName);
  P.Prop("DisplayWidth", &TCalcField::DisplayWidth, &TCalcField::SetDisplayWidth)
      .Stored(&TCalcField::DisplayWidthStored);
  P.Prop("KeyFields", &TCalcField::KeyFields, &TCalcField::SetKeyFields);
  P.Prop("Visible", &TCalcField::Visible, &TCalcField::SetVisible).Default(true);
  P.Prop("LookupDataset", &TCalcField::LookupDataset, &TCalcField::SetLookupDataset);
  P.Prop("LookupKeyFields", &TCalcField::LookupKeyFields, &TCalcField::SetLookupKeyFields);
  P.Prop("LookupResultField", &TCalcField::LookupResultField, &TCalcField::SetLookupResultField);
  P.Prop("Size", &TCalcField::Size, &TCalcField::SetSize).Stored(&TCalcField::SizeStored);
  P.Prop("DataType", &TCalcField::DataType, &TCalcField::SetDataType).Default(ftString);
  P.Prop("Precision", &TCalcField::Precision, &TCalcField::SetPrecision).Stored(&TCalcField::PrecisionStored);
  P.Prop("OnGetText", &TCalcField::OnGetText);
}

VX_CLASS_IMPL(TCalcFields) {}

// --- TCalcField ------------------------------------------------------------------------

TCalcField::TCalcField(TCollection* Collection) : TCollectionItem(Collection) {}

// Going through SetLookupDataset drops this item's registration unless another item or the owner
// still names the dataset.
TCalcField::~TCalcField() { SetLookupDataset(nullptr); }

TDataSet* TCalcField::DataSet() const {
  auto* owner = dynamic_cast<TCalcFields*>(Collection());
  // An item in a collection that is not a TCalcFields raises EInvalidCast; an item with no
  // collection yields null.
  if (Collection() != nullptr && owner == nullptr) throw EInvalidCast("Invalid class typecast");
  return owner ? owner->DataSet() : nullptr;
}

void TCalcField::SetFieldName(const std::string& Value) {
  FFieldName = Value;
  if (Value.size() > MaxFieldName) NameTooLong(Value);
}

void TCalcField::SetLookupDataset(TDataSet* Value) {
  if (Value == FLookupDataset) return;
  // The owner is looked up before the exchange. Without an owner only the pointer changes and no
  // registration is made.
  TDataSet* owner = DataSet();
  TDataSet* old = std::exchange(FLookupDataset, Value);
  if (owner == nullptr) return;
  // With an owner the collection is a TCalcFields (DataSet checked it).
  if (old != nullptr && !static_cast<TCalcFields*>(Collection())->Holds(old)) old->RemoveFreeNotification(owner);
  if (Value != nullptr) Value->FreeNotification(owner);
}

bool TCalcField::TypeTakesSize() const {
  TDataSet* owner = DataSet();
  // No owner, or no field class for the type, counts as taking a size.
  TFieldClass cls = owner ? owner->GetFieldClass(FDataType) : nullptr;
  if (cls == nullptr) return true;
  try {
    // Probes the field class with size 1; an EDatabaseError means the class refuses any size.
    CheckFieldTypeSize(cls, 1);
  } catch (const EDatabaseError&) {
    return false;
  }
  return true;
}

bool TCalcField::TakesSize() {
  if (TypeTakesSize()) return true;
  // Side effect: a type that refuses a size leaves the definition with Size 0.
  FSize = 0;
  return false;
}

int TCalcField::TypeDefaultSize() const {
  if (!TypeTakesSize()) return 0;
  // For example, ftString defaults to 20 and ftBytes to 16; types not listed default to 0.
  switch (FDataType) {
    case ftString:
    case ftWideString: return 20;
    case ftBCD:
    case ftTimeStamp: return 4;
    case ftBytes:
    case ftVarBytes: return 16;
    case ftArray: return 10;
    default: return 0;
  }
}

int TCalcField::DefaultSize() {
  // TakesSize runs first so a refusing type has FSize zeroed; TypeDefaultSize then returns 0 for
  // it as well.
  TakesSize();
  return TypeDefaultSize();
}

int TCalcField::DefaultDisplayWidth() const {
  switch (FDataType) {
    case ftString:
    // For strings the width follows the size, so size 20 gives width 20.
    case ftWideString: return FSize;
    case ftBoolean: return 5;
    case ftTime: return 8;
    case ftLargeint:
    case ftVariant: return 15;
    case ftGuid: return 38;
    default: return 10;
  }
}

int TCalcField::DefaultPrecision() const { return FDataType == ftFloat || FDataType == ftCurrency ? 15 : 0; }

// These stored rules keep values that equal their defaults out of the stream.
bool TCalcField::SizeStored() const { return FSize != TypeDefaultSize(); }
bool TCalcField::DisplayWidthStored() const { return FDisplayWidth != DefaultDisplayWidth(); }
bool TCalcField::PrecisionStored() const { return FPrecision != DefaultPrecision(); }

void TCalcField::SetDataType(TFieldType Value) {
  if (Value == FDataType) return;
  // The defaults are measured under the old type before switching. A string at size 20, width 20
  // and precision 0 switched to ftFloat ends with size 0, width 10 and precision 15.
  const bool sizeDefault = FSize == DefaultSize();
  const bool widthDefault = FDisplayWidth == DefaultDisplayWidth();
  const bool precisionDefault = FPrecision == DefaultPrecision();
  FDataType = Value;
  if (sizeDefault) FSize = DefaultSize();
  if (widthDefault) FDisplayWidth = DefaultDisplayWidth();
  if (precisionDefault) FPrecision = DefaultPrecision();
}

void TCalcField::SetSize(int Value) {
  if (Value == FSize) return;
  // A type without a size ignores the value, and TakesSize zeroes Size.
  if (!TakesSize()) return;
  // The width follows only if it matched the old default. At size 20 and width 20, SetSize(30)
  // gives width 30, while a width of 25 stays.
  const bool widthDefault = FDisplayWidth == DefaultDisplayWidth();
  FSize = Value;
  if (widthDefault) FDisplayWidth = DefaultDisplayWidth();
}

std::string TCalcField::GetDisplayName() {
  // Prefers the label, then the field name, then the collection's own display name.
  if (!FDisplayLabel.empty()) return FDisplayLabel;
  if (!FFieldName.empty()) return FFieldName;
  return TCollectionItem::GetDisplayName();
}

void TCalcField::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TCalcField*>(Source);
  if (s == nullptr) {
    TCollectionItem::Assign(Source);
    return;
  }
  FFieldName = s->FFieldName;
  FFieldKind = s->FFieldKind;
  FDisplayLabel = s->FDisplayLabel;
  FDisplayName = s->FDisplayName;
  FDisplayWidth = s->FDisplayWidth;
  FVisible = s->FVisible;
  // Only the lookup dataset goes through its setter so the registration moves. The other fields
  // are copied raw, so the defaults-following of SetDataType and SetSize does not apply.
  SetLookupDataset(s->FLookupDataset);
  FLookupKeyFields = s->FLookupKeyFields;
  FKeyFields = s->FKeyFields;
  FLookupResultField = s->FLookupResultField;
  FSize = s->FSize;
  FDataType = s->FDataType;
  FPrecision = s->FPrecision;
  OnGetText = s->OnGetText;
}

void TCalcField::CreateField() {
  TDataSet* owner = DataSet();
  TFieldClass cls = owner ? owner->GetFieldClass(FDataType) : nullptr;
  // Every check runs before a component is created, so a failed check leaves no field behind.
  if (cls == nullptr) throw Exception(Format("Nem azonosítható típus %s", {FFieldName}));
  if (FFieldName.size() > MaxFieldName) NameTooLong(FFieldName);
  if (FFieldName.empty()) throw Exception("Üres a mezőnév");
  // A lookup needs a lookup dataset other than the owner itself, plus key fields, lookup key
  // fields and a result field.
  if (FFieldKind == fkLookup) {
    if (FLookupDataset == nullptr) throw Exception("LookupDataset Nincs megadva");
    if (FLookupDataset == owner) throw Exception("LookupDataset körkörös hivatkozás");
    if (FLookupKeyFields.empty()) throw Exception("LookupKeyfield nincs megadva");
    if (FKeyFields.empty()) throw Exception("Keyfield nincs megadva");
    if (FLookupResultField.empty()) throw Exception("LookupResultField nincs megadva");
  }
  // If any setter below throws, SetDataSet included, the catch deletes the new field and the error
  // passes on.
  TField* field = As<TField>(cls->CreateComponent(owner));
  try {
    field->SetSize(FSize);
    field->SetFieldName(FFieldName);
    field->SetFieldKind(FFieldKind);
    field->SetVisible(FVisible);
    field->OnGetText = OnGetText;
    if (FFieldKind == fkLookup) {
      field->SetLookupDataSet(FLookupDataset);
      field->SetKeyFields(FKeyFields);
      field->SetLookupKeyFields(FLookupKeyFields);
      field->SetLookupResultField(FLookupResultField);
    } else if (FFieldKind == fkAggregate) {
      // An aggregate field is hidden whatever Visible says.
      field->SetVisible(false);
    }
    field->SetFieldType(FDataType);
    // Precision is passed on only when the dataset's class for the type is a TBCDField.
    if (auto* bcd = dynamic_cast<TBCDField*>(field)) bcd->SetPrecision(FPrecision);
    field->SetDataSet(owner);
  } catch (...) {
    delete field;
    throw;
  }
}

// --- TCalcFields -------------------------------------------------------------------------

TCalcFields::TCalcFields(TDataSet* DataSet)
    : TOwnedCollection(DataSet, TCalcField::StaticClass()), FDataSet(DataSet) {}

void TCalcFields::CreateFields() {
  // Fields are created in item order; the first exception stops the loop and leaves the earlier
  // fields in place.
  for (int i = 0; i < Count(); ++i) Items(i)->CreateField();
}

void TCalcFields::ForgetLookupDataset(TComponent* AComponent) {
  // Pointers are cleared directly instead of through SetLookupDataset, so no
  // RemoveFreeNotification is sent to a component that is being removed.
  for (int i = 0; i < Count(); ++i)
    // The component is going: its registrations go with it.
    if (Items(i)->FLookupDataset == AComponent) Items(i)->FLookupDataset = nullptr;
}

bool TCalcFields::Holds(const TDataSet* Dataset) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->FLookupDataset == Dataset) return true;
  // The owner's references are checked last; an unset OwnerHolds counts as false.
  return OwnerHolds && OwnerHolds(Dataset);
}

}  // namespace vx
