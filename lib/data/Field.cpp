/*
 * Implements TField's identity, display and lookup properties, its value plumbing, and the TFields
 * list. A field joins a dataset's TFields through SetDataSet, and every join, leave, move, rename
 * or reparent takes a new change stamp from one shared counter. Structural setters refuse to work
 * while the dataset is open (CheckInactive), and display setters announce themselves as data
 * events. Values flow through GetData and SetData to the dataset, except during Validate, when
 * reads see the buffer under validation. The base typed getters and setters raise AccessError, so
 * each field class supplies only the conversions it has.
 */
#include "data/Field.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "data/DataSet.h"
#include "data/DbConsts.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Finally.h"

namespace vx {

VX_CLASS_IMPL(TField) {
  P.Prop("Alignment", &TField::Alignment, &TField::SetAlignment).Default(taLeftJustify);
  P.Prop("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel).Stored(&TField::IsDisplayLabelStored);
  P.Prop("DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth).Stored(&TField::IsDisplayWidthStored);
  P.Prop("EditMask", &TField::EditMask, &TField::SetEditMask);
  P.Prop("FieldKind", &TField::FieldKind, &TField::SetFieldKind).Default(fkData);
  P.Prop("FieldName", &TField::FieldName, &TField::SetFieldName);
  P.Prop("KeyFields", &TField::KeyFields, &TField::SetKeyFields);
  P.Prop("LookupCache", &TField::LookupCache, &TField::SetLookupCache).Default(false);
  P.Prop("LookupDataSet", &TField::LookupDataSet, &TField::SetLookupDataSet);
  P.Prop("LookupKeyFields", &TField::LookupKeyFields, &TField::SetLookupKeyFields);
  P.Prop("LookupResultField", &TField::LookupResultField, &TField::SetLookupResultField);
  P.Prop("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly).Default(false);
  P.Prop("Required", &TField::Required, &TField::SetRequired).Default(false);
  P.Prop("Visible", &TField::Visible, &TField::SetVisible).Default(true);
  P.Prop("OnChange", &TField::OnChange);
  P.Prop("OnGetText", &TField::OnGetText);
  P.Prop("OnSetText", &TField::OnSetText);
  P.Prop("OnValidate", &TField::OnValidate);
}

void CheckFieldTypeSize(TFieldClass FieldClass, int Size) {
  // A throwaway field of that class, with no owner, answers the check, so the class's own
  // CheckTypeSize override runs; unique_ptr frees it even when the check raises.
  std::unique_ptr<TField> F(As<TField>(FieldClass->CreateComponent(nullptr)));
  F->CheckTypeSize(Size);
}

void TField::CheckTypeSize(int Size) const {
  if (Size != 0) DatabaseError(SInvalidFieldSize);
}

TField::TField(TComponent* AOwner) : TComponent(AOwner), FLookupList(std::make_unique<TLookupList>()) {}

TField::~TField() {
  // TFields::Remove ignores a field that is not in the list.
  if (FDataSet) FDataSet->Fields()->Remove(this);
  if (FLookupDataSet) FLookupDataSet->RemoveFreeNotification(this);
}

void TField::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  // Both the dataset being left and the one being joined must be closed.
  if (FDataSet && FDataSet->Active()) DatabaseError(SDataSetOpen, FDataSet);
  if (Value) {
    if (Value->Active()) DatabaseError(SDataSetOpen, Value);
    // FindField is case-blind, so "NAME" collides with an existing "Name".
    if (Value->FindField(FFieldName)) DatabaseErrorFmt(SDuplicateFieldName, {FFieldName}, Value);
  }
  // Remove and Add each take a new change stamp for the list they touch.
  if (FDataSet) FDataSet->Fields()->Remove(this);
  FDataSet = Value;
  if (FDataSet) FDataSet->Fields()->Add(this);
}

void TField::SetFieldName(const std::string& Value) {
  CheckInactive();
  if (FDataSet) {
    TField* other = FDataSet->FindField(Value);
    // Renaming a field to its own name, or to a different case of it, is allowed, because the
    // match found is this field.
    if (other && other != this) DatabaseErrorFmt(SDuplicateFieldName, {Value}, FDataSet);
  }
  FFieldName = Value;
  if (FDataSet) FDataSet->Fields()->Changed();
}

void TField::SetParentField(TField* Value) {
  FParentField = Value;
  if (FDataSet) FDataSet->Fields()->Changed();
}

std::string TField::FullName() const {
  // Recurses up the parent chain, e.g. parent "Addr" with child "City" gives "Addr.City".
  return FParentField ? FParentField->FullName() + "." + FFieldName : FFieldName;
}

// -1 when the field has no dataset or is not in its list.
int TField::Index() const { return FDataSet ? FDataSet->Fields()->IndexOf(this) : -1; }

void TField::SetIndex(int Value) {
  if (FDataSet) FDataSet->Fields()->SetFieldIndex(this, Value);
}

void TField::SetFieldKind(TFieldKind Value) {
  if (Value == FFieldKind) return;
  CheckInactive();
  FFieldKind = Value;
}

void TField::SetSize(int Value) {
  if (Value == FSize) return;
  CheckInactive();
  // A refused size leaves FSize unchanged.
  CheckTypeSize(Value);
  FSize = Value;
}

void TField::CheckInactive() const {
  if (FDataSet && FDataSet->Active()) DatabaseError(SDataSetOpen, FDataSet);
}

void TField::AccessError(const char* TypeName) const {
  DatabaseErrorFmt(SFieldAccessError, {DisplayName(), std::string(TypeName)});
}

void TField::PropertyChanged(bool LayoutAffected) {
  // Only an open dataset is told. Label, width, read-only and visibility changes send
  // deLayoutChange; alignment sends deDataSetChange.
  if (FDataSet && FDataSet->Active()) FDataSet->DataEvent(LayoutAffected ? deLayoutChange : deDataSetChange, 0);
}

void TField::SetDisplayLabel(const std::string& Value) {
  if (Value == FDisplayLabel) return;
  FDisplayLabel = Value;
  PropertyChanged(true);
}

void TField::SetDisplayWidth(int Value) {
  if (Value == FDisplayWidth) return;
  FDisplayWidth = Value;
  PropertyChanged(true);
}

void TField::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  PropertyChanged(false);
}

void TField::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  PropertyChanged(true);
}

void TField::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  PropertyChanged(true);
}

bool TField::CanModify() const {
  // The checks shared by all kinds come first: the field is not read-only, and its dataset exists,
  // is open and can be modified.
  if (FReadOnly || !FDataSet || !FDataSet->Active() || !FDataSet->CanModify()) return false;
  if (FFieldKind == fkLookup) {
    std::vector<TField*> keys;
    // A lookup field can be modified when every field GetFieldList gives for KeyFields can be; an
    // empty list gives true.
    FDataSet->GetFieldList(keys, FKeyFields);
    for (TField* F : keys)
      if (!F->CanModify()) return false;
    return true;
  }
  // A data field must be bound to a definition; calculated and unbound fields have FieldNo 0 and
  // give false.
  return FFieldNo > 0;
}

void TField::FocusControl() {
  if (!FDataSet || !FDataSet->Active()) return;
  TFocusControlInfo Info{this, false};
  // Info lives on this stack frame; the links reach it through the pointer, and NotifyDataLinks
  // stops once one of them sets Handled.
  FDataSet->DataEvent(deFocusControl, reinterpret_cast<intptr_t>(&Info));
}

bool TField::IsValidChar(char) const { return true; }

void TField::SetLookupDataSet(TDataSet* Value) {
  if (Value == FLookupDataSet) return;
  CheckInactive();
  if (FLookupDataSet) FLookupDataSet->RemoveFreeNotification(this);
  FLookupDataSet = Value;
  if (FLookupDataSet) FLookupDataSet->FreeNotification(this);
}

void TField::SetKeyFields(const std::string& Value) {
  CheckInactive();
  FKeyFields = Value;
}

void TField::SetLookupKeyFields(const std::string& Value) {
  CheckInactive();
  FLookupKeyFields = Value;
}

void TField::SetLookupResultField(const std::string& Value) {
  CheckInactive();
  FLookupResultField = Value;
}

void TField::SetLookupCache(bool Value) {
  if (Value == FLookupCache) return;
  FLookupCache = Value;
  // Switching the cache on while the dataset is open fills the list at once; switching it off
  // leaves the list as it is.
  if (FLookupCache && FDataSet && FDataSet->Active()) RefreshLookupList();
}

void TField::RefreshLookupList() {
  // Cleared first, so a missing or closed lookup dataset leaves the list empty.
  FLookupList->Clear();
  TDataSet* L = FLookupDataSet;
  if (!L || !L->Active()) return;
  // A missing result field raises here, before the controls are disabled or the position is moved.
  TField* Result = L->FieldByName(FLookupResultField);
  L->DisableControls();
  TBookmark Mark = L->GetBookmark();
  // This runs even if the loop raises. It returns to the saved record when the bookmark is still
  // valid, and it always re-enables the controls, outside the try, so that call stays paired with
  // the DisableControls call above.
  TFinally Restore([&] {
    try {
      if (!Mark.empty() && L->BookmarkValid(Mark)) L->GotoBookmark(Mark);
    } catch (...) {
      // The position is a courtesy; the list itself is complete.
    }
    L->EnableControls();
  });
  // One entry per record, keyed by FieldValues of the lookup key fields. Duplicate keys are kept,
  // and ValueOfKey answers with the first of them.
  for (L->First(); !L->Eof(); L->Next()) FLookupList->Add(L->FieldValues(FLookupKeyFields), Result->Value());
}

bool TField::IsNull() const {
  // During validation, null means the buffer handed to Validate was nullptr.
  if (FIsValidating) return FValidating == nullptr;
  return !GetData(nullptr);
}

void TField::DataSetMissing() const { DatabaseErrorFmt(SDataSetMissing, {DisplayName()}); }

Variant TField::OldValue() const { return CheckedDataSet()->GetStateFieldValue(dsOldValue, const_cast<TField*>(this)); }
Variant TField::NewValue() const { return CheckedDataSet()->GetStateFieldValue(dsNewValue, const_cast<TField*>(this)); }
Variant TField::CurValue() const { return CheckedDataSet()->GetStateFieldValue(dsCurValue, const_cast<TField*>(this)); }

void TField::SetAsVariant(const Variant& V) {
  // Null and Empty both clear the field; any other value goes to the class's SetVarValue.
  if (VarIsNull(V) || VarIsEmpty(V))
    Clear();
  else
    SetVarValue(V);
}

std::string TField::Text() const {
  std::string S;
  // An OnGetText handler replaces GetText entirely; S starts empty, so a handler that sets nothing
  // gives "".
  if (OnGetText)
    OnGetText(const_cast<TField*>(this), S, false);
  else
    GetText(S, false);
  return S;
}

void TField::SetText(const std::string& Value) {
  if (OnSetText)
    OnSetText(this, Value);
  else
    SetTextValue(Value);
}

std::string TField::DisplayText() const {
  std::string S;
  if (OnGetText)
    OnGetText(const_cast<TField*>(this), S, true);
  else
    GetText(S, true);
  return S;
}

[[gnu::noinline]] bool TField::GetDataOther(void* Buffer, bool NativeFormat) const {
  // The usual road: the dataset answers whenever one is attached and no validation runs.
  if (FDataSet && !FIsValidating) return FDataSet->GetFieldData(const_cast<TField*>(this), Buffer, NativeFormat);
  // Raises SDataSetMissing when the field has no dataset.
  TDataSet* DataSet = CheckedDataSet();
  if (!FValidating) return false;
  if (Buffer) {
    // The native form copies GetDataSize bytes as they are; otherwise the dataset's DataConvert
    // turns the native value into the other form.
    if (NativeFormat)
      std::memcpy(Buffer, FValidating, GetDataSize());
    else
      DataSet->DataConvert(const_cast<TField*>(this), FValidating, Buffer, false);
  }
  return true;
}

void TField::SetData(const void* Buffer, bool NativeFormat) {
  // CheckedDataSet raises for a missing dataset before the state is checked.
  if (!IsWriteState(CheckedDataSet()->State())) DatabaseError(SNotEditing, FDataSet);
  FDataSet->SetFieldData(this, Buffer, NativeFormat);
}

void TField::Validate(const void* Buffer) {
  if (!OnValidate) return;
  const void* OldBuffer = FValidating;
  bool OldValidating = FIsValidating;
  // The previous values are saved and restored, so a nested Validate hands back the outer one's
  // buffer; TFinally restores them even when OnValidate raises.
  FIsValidating = true;
  FValidating = Buffer;
  TFinally Done([=, this] {
    FValidating = OldBuffer;
    FIsValidating = OldValidating;
  });
  OnValidate(this);
}

void TField::Change() {
  if (OnChange) OnChange(this);
}

// The base getters and setters all raise AccessError, which never returns, so the getters need no
// return statement.
std::string TField::GetAsString() const { AccessError("String"); }
void TField::SetAsString(const std::string&) { AccessError("String"); }
int TField::GetAsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(int) { AccessError("Integer"); }
double TField::GetAsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
TDateTime TField::GetAsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }
// Currency goes through AsFloat, so a class with float conversions gets currency too; otherwise
// the error names "Float".
Currency TField::GetAsCurrency() const { return FloatToCurr(GetAsFloat()); }
void TField::SetAsCurrency(Currency Value) { SetAsFloat(static_cast<double>(Value.AsExtended())); }
Variant TField::GetAsVariant() const { AccessError("Variant"); }
void TField::SetVarValue(const Variant&) { AccessError("Variant"); }

void TField::GetText(std::string& Text, bool) const { Text = GetAsString(); }

void TField::Bind(bool Binding) {
  // Unbinding zeroes FieldNo and Offset; binding leaves them unchanged.
  if (!Binding) {
    FFieldNo = 0;
    FOffset = 0;
  }
}

void TField::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // When the lookup dataset is freed, the field forgets it.
  if (Operation == opRemove && AComponent == FLookupDataSet) FLookupDataSet = nullptr;
}

namespace {

// Key equality for lookups: arrays element by element; a value of another
// kind (that cannot be compared) is simply not equal.
bool SameKey(const Variant& A, const Variant& B) {
  if (VarIsArray(A) || VarIsArray(B)) {
    if (!VarIsArray(A) || !VarIsArray(B)) return false;
    // Arrays compare by position from each one's own low bound. For example, A[0..2] and B[1..3]
    // both have N = 2, and A[0] is compared with B[1], and so on.
    int LA = VarArrayLowBound(A, 1), LB = VarArrayLowBound(B, 1);
    int N = VarArrayHighBound(A, 1) - LA;
    if (N != VarArrayHighBound(B, 1) - LB) return false;
    for (int i = 0; i <= N; ++i)
      if (!SameKey(A[LA + i], B[LB + i])) return false;
    return true;
  }
  try {
    // A pair VarSameValue cannot compare raises EVariantError, and that counts as not equal.
    return VarSameValue(A, B);
  } catch (const EVariantError&) {
    return false;
  }
}

}  // namespace

Variant TLookupList::ValueOfKey(const Variant& Key) const {
  // A null or empty key never matches, even if the list holds such a key.
  if (VarIsNull(Key) || VarIsEmpty(Key)) return Null();
  // A linear scan in which the first matching entry wins.
  for (const auto& Item : FItems)
    if (SameKey(Item.first, Key)) return Item.second;
  return Null();
}

namespace {

// The last stamp handed out to any field list.
std::atomic<uint64_t> LastChangeStamp{0};

}  // namespace

// Each list takes a fresh value from the shared atomic counter, which only increases, so no two
// lists start with the same stamp.
TFields::TFields(TDataSet* ADataSet) : FDataSet(ADataSet), FChangeStamp(++LastChangeStamp) {}

void TFields::Changed() { FChangeStamp = ++LastChangeStamp; }

void TFields::IndexError() const { DatabaseError(SFieldIndexError, FDataSet); }

TField* TFields::FindField(const std::string& FieldName) const {
  // Plain names are searched first, then the full names of child fields; a top-level field named
  // "A.B" wins over child B of A.
  for (TField* F : FList)
    if (AnsiSameText(F->FieldName(), FieldName)) return F;
  for (TField* F : FList)
    if (F->ParentField() && AnsiSameText(F->FullName(), FieldName)) return F;
  return nullptr;
}

TField* TFields::FieldByName(const std::string& FieldName) const {
  TField* F = FindField(FieldName);
  // The error carries the dataset's name in front.
  if (!F) DatabaseErrorFmt(SFieldNotFound, {FieldName}, FDataSet);
  return F;
}

TField* TFields::FieldByNumber(int FieldNo) const {
  // Requiring FieldNo > 0 means calculated or unbound fields never match, even when 0 is asked
  // for.
  for (TField* F : FList)
    if (F->FieldNo() == FieldNo && FieldNo > 0) return F;
  return nullptr;
}

int TFields::IndexOf(const TField* Field) const {
  auto it = std::find(FList.begin(), FList.end(), Field);
  return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

void TFields::Add(TField* Field) {
  FList.push_back(Field);
  Changed();
}

void TFields::Remove(TField* Field) {
  auto it = std::find(FList.begin(), FList.end(), Field);
  // A field that is not in the list leaves the stamp unchanged.
  if (it == FList.end()) return;
  FList.erase(it);
  Changed();
}

void TFields::SetFieldIndex(TField* Field, int Value) {
  int Cur = IndexOf(Field);
  if (Cur < 0) return;
  // Out-of-range targets are clamped; with three fields, -5 becomes 0 and 99 becomes 2.
  Value = std::clamp(Value, 0, Count() - 1);
  if (Value == Cur) return;
  // Insertion happens on the shortened list: moving A from 0 to 2 in [A,B,C] gives [B,C] and then
  // [B,C,A].
  FList.erase(FList.begin() + Cur);
  FList.insert(FList.begin() + Value, Field);
  Changed();
  // Only an open dataset is told that its field order changed.
  if (FDataSet && FDataSet->Active()) FDataSet->DataEvent(deFieldListChange, 0);
}

}  // namespace vx
