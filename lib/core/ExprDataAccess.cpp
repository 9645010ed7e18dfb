/*
 * Lets the evaluator read dataset fields. It finds a field by name and notes whether it is exactly
 * a TStringField, converts the current record's value into a tVxValue by the field's data type,
 * keeps one expression's field lookups until the dataset or its field-list stamp changes, and
 * finds an aliased dataset among the containers in ExprState.
 */
#include "core/ExprDataAccess.h"

#include <typeinfo>
#include <utility>

#include "core/ExprState.h"
#include "core/StrUtil.h"
#include "core/VxValue.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "data/FieldTypes.h"
#include "rtl/AnsiStrings.h"

namespace vx {

namespace {

// The dataset named Alias: the component itself, one it owns, or one that a
// component it owns owns (the application's forms).
TDataSet* FindDataSet(TComponent* Component, const std::string& Alias, int Levels) {
  if (auto* DataSet = dynamic_cast<TDataSet*>(Component); DataSet != nullptr && SameText(DataSet->Name(), Alias))
    return DataSet;
  // Levels bounds the depth of the search, so owned components are searched no deeper than Levels
  // below Component.
  if (Levels == 0) return nullptr;
  for (int I = 0; I < Component->ComponentCount(); ++I)
    if (TDataSet* Found = FindDataSet(Component->Components(I), Alias, Levels - 1)) return Found;
  return nullptr;
}

}  // namespace

TExprField ExprFindField(TDataSet* DataSet, const std::string& Name) {
  TExprField Found;
  Found.Field = DataSet->FindField(Name);
  // Only TStringField's own reading can fill a value's text in place.
  Found.PlainText = Found.Field != nullptr && typeid(*Found.Field) == typeid(TStringField);
  return Found;
}

void ExprReadField(const TExprField& Field, bool Pad, tVxValue& V) {
  TField* const F = Field.Field;
  switch (F->DataType()) {
    case ftString:
      if (Field.PlainText) {
        // The text holds at most Size characters: padding never cuts.
        std::string& Text = V.SetStringInPlace();
        static_cast<TStringField*>(F)->GetValue(Text);
        // Pads only a shorter text: "ab" in a field of Size 5 becomes "ab" plus three blanks.
        if (Pad && std::cmp_less(Text.size(), F->Size())) Text.resize(F->Size(), ' ');
      } else {
        V.SetString(Pad ? PadRStr(F->AsString(), F->Size(), " ") : F->AsString());
      }
      break;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      V.SetInteger(F->AsInteger());
      break;
    case ftBoolean:
      V.SetLogical(F->AsBoolean());
      break;
    case ftFloat:
      V.SetExtended(F->AsFloat());
      break;
    case ftDate:
    case ftTime:
    case ftDateTime:
      V.SetDate(F->AsDateTime());
      break;
    case ftMemo:
      V.SetString(F->AsString());
      break;
    default:
      V.SetNil();
      break;
  }
}

int32_t TExprFieldCache::AddName(std::string_view Name) {
  FNames.emplace_back(Name);
  // An empty FFields makes the next Find resolve every name again, the new one included.
  FFields.clear();
  return static_cast<int32_t>(FNames.size() - 1);
}

void TExprFieldCache::Resolve(TDataSet* DataSet, uint64_t Stamp) {
  // Builds the whole list before storing it, so FFields, FDataSet and FStamp change together.
  std::vector<TExprField> Fields;
  Fields.reserve(FNames.size());
  for (const std::string& Name : FNames) Fields.push_back(ExprFindField(DataSet, Name));
  FFields = std::move(Fields);
  FDataSet = DataSet;
  FStamp = Stamp;
}

TDataSet* ExprFindAliasDataSet(const std::string& Alias) {
  for (TComponent* Container : ExprState().ExprContainers)
    if (TDataSet* Found = FindDataSet(Container, Alias, 2)) return Found;
  return nullptr;
}

}  // namespace vx
