#include "data/FieldDefs.h"

#include "data/DataSet.h"
#include "data/DbConsts.h"
#include "rtl/AnsiStrings.h"

namespace vx {

TFieldDef::TFieldDef(TFieldDefs* Owner, const std::string& Name, TFieldType DataType, int Size, bool Required,
                     int FieldNo)
    : FOwner(Owner), FName(Name), FDataType(DataType), FSize(Size), FFieldNo(FieldNo) {
  SetRequired(Required);
}

void TFieldDef::SetRequired(bool Value) {
  if (Value)
    FAttributes.Include(faRequired);
  else
    FAttributes.Exclude(faRequired);
}

TFieldClass TFieldDef::FieldClass() const {
  return FOwner->DataSet() ? FOwner->DataSet()->GetFieldClass(FDataType) : nullptr;
}

TField* TFieldDef::CreateField(TComponent* Owner) const {
  TFieldClass Class = FieldClass();
  if (!Class) DatabaseErrorFmt(SUnknownFieldType, {FName}, FOwner->DataSet());
  TField* F = Class->Create(Owner);
  try {
    if (FSize != 0) F->SetSize(FSize);
    F->SetFieldName(FName);
    F->SetRequired(Required());
    if (FAttributes.Contains(faReadonly)) F->SetReadOnly(true);
    F->SetFieldType(FDataType);
    F->SetDataSet(FOwner->DataSet());
  } catch (...) {
    delete F;
    throw;
  }
  return F;
}

TFieldDef* TFieldDefs::Items(int Index) const {
  if (Index < 0 || Index >= Count()) DatabaseError(SFieldIndexError, FDataSet);
  return FItems[Index].get();
}

TFieldDef* TFieldDefs::Add(const std::string& Name, TFieldType DataType, int Size, bool Required) {
  if (Name.empty()) DatabaseError(SFieldNameMissing, FDataSet);
  if (IndexOf(Name) >= 0) DatabaseErrorFmt(SDuplicateFieldName, {Name}, FDataSet);
  FItems.push_back(std::make_unique<TFieldDef>(this, Name, DataType, Size, Required, Count() + 1));
  return FItems.back().get();
}

void TFieldDefs::Clear() { FItems.clear(); }

int TFieldDefs::IndexOf(const std::string& Name) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(FItems[i]->Name(), Name)) return i;
  return -1;
}

TFieldDef* TFieldDefs::Find(const std::string& Name) const {
  int i = IndexOf(Name);
  return i < 0 ? nullptr : FItems[i].get();
}

void TFieldDefs::Update() {
  if (FDataSet) FDataSet->InitFieldDefs();
}

TIndexDef* TIndexDefs::Items(int Index) const {
  if (Index < 0 || Index >= Count()) DatabaseError(SFieldIndexError);
  return FItems[Index].get();
}

TIndexDef* TIndexDefs::Add(const std::string& Name, const std::string& Fields, TIndexOptions Options) {
  FItems.push_back(std::make_unique<TIndexDef>(Name, Fields, Options));
  return FItems.back().get();
}

TIndexDef* TIndexDefs::Find(const std::string& Name) const {
  for (const auto& D : FItems)
    if (AnsiSameText(D->Name(), Name)) return D.get();
  return nullptr;
}

TIndexDef* TIndexDefs::GetIndexForFields(const std::string& Fields, bool CaseInsensitive) const {
  for (const auto& D : FItems) {
    if (CaseInsensitive != D->Options().Contains(ixCaseInsensitive)) continue;
    const std::string& F = D->Fields();
    if (F.size() >= Fields.size() && AnsiSameText(F.substr(0, Fields.size()), Fields) &&
        (F.size() == Fields.size() || F[Fields.size()] == ';'))
      return D.get();
  }
  return nullptr;
}

}  // namespace vx
