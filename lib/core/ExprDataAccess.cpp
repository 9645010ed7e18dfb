#include "core/ExprDataAccess.h"

#include <memory>

#include "core/ExprState.h"
#include "core/StrUtil.h"
#include "core/VxValue.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "rtl/AnsiStrings.h"

namespace vx {

namespace {

tVxValue* FieldValue(TField* Field, bool Pad) {
  // Reading the field may raise: the new value must not stay behind then.
  std::unique_ptr<tVxValue, TVxValueRelease> V(new tVxValue);
  switch (Field->DataType()) {
    case ftString:
      V->SetString(Pad ? PadRStr(Field->AsString(), Field->Size(), " ") : Field->AsString());
      break;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      V->SetInteger(Field->AsInteger());
      break;
    case ftBoolean:
      V->SetLogical(Field->AsBoolean());
      break;
    case ftFloat:
      V->SetExtended(Field->AsFloat());
      break;
    case ftDate:
    case ftTime:
    case ftDateTime:
      V->SetDate(Field->AsDateTime());
      break;
    case ftMemo:
      V->SetString(Field->AsString());
      break;
    default:
      break;  // NIL for the types the language has no value for
  }
  return V.release();
}

// The dataset named Alias: the component itself, one it owns, or one that a
// component it owns owns (the application's forms).
TDataSet* FindDataSet(TComponent* Component, const std::string& Alias, int Levels) {
  if (auto* DataSet = dynamic_cast<TDataSet*>(Component); DataSet != nullptr && SameText(DataSet->Name(), Alias))
    return DataSet;
  if (Levels == 0) return nullptr;
  for (int I = 0; I < Component->ComponentCount(); ++I)
    if (TDataSet* Found = FindDataSet(Component->Components(I), Alias, Levels - 1)) return Found;
  return nullptr;
}

}  // namespace

tVxValue* ExprFieldValue(TDataSet* DataSet, const std::string& Name, bool Pad) {
  TField* Field = DataSet->FindField(Name);
  return Field != nullptr ? FieldValue(Field, Pad) : nullptr;
}

TDataSet* ExprFindAliasDataSet(const std::string& Alias) {
  for (TComponent* Container : ExprState().ExprContainers)
    if (TDataSet* Found = FindDataSet(Container, Alias, 2)) return Found;
  return nullptr;
}

}  // namespace vx
