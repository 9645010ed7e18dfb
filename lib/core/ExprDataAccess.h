// How the expression evaluator reaches datasets: a field found by name and
// converted into a tagged value, the fields that a compiled expression's
// names read in the default dataset, and the alias lookup among the
// process-wide containers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/DataSet.h"

namespace vx {

class tVxValue;

// A field as the evaluator reads it.
struct TExprField {
  TField* Field = nullptr;  // nullptr: the dataset has no such field
  bool PlainText = false;   // a TStringField as it is: its text is read in place
};

// The field called Name in DataSet, found without regard to case.
TExprField ExprFindField(TDataSet* DataSet, const std::string& Name);

// Converts the field's value in the current record into V, reusing V's room
// for a text: a string field gives its text (Pad: padded with blanks to the
// field's size), an integer field an integer, a Boolean field a logical, a
// float field a real, a date or time field a date, a memo its text, any
// other type NIL. Exceptions of reading the field pass through.
void ExprReadField(const TExprField& Field, bool Pad, tVxValue& V);

// The fields that the names of one compiled expression read in the default
// dataset. The names are looked up once and their fields kept while the
// dataset and its field list stay the same (TFields::ChangeStamp); another
// dataset, or a field added, removed, moved or renamed, makes every name be
// looked up again.
class TExprFieldCache {
 public:
  // Appends a name; answers its position.
  int32_t AddName(std::string_view Name);
  // What ExprFindField(DataSet, name N) answers now.
  TExprField Find(TDataSet* DataSet, int32_t N) {
    const uint64_t Stamp = DataSet->Fields()->ChangeStamp();
    if (DataSet != FDataSet || Stamp != FStamp || FFields.empty()) Resolve(DataSet, Stamp);
    return FFields[N];
  }

 private:
  void Resolve(TDataSet* DataSet, uint64_t Stamp);

  std::vector<std::string> FNames;
  // The fields of the names in FDataSet at FStamp (stamps start at 1).
  std::vector<TExprField> FFields;
  TDataSet* FDataSet = nullptr;
  uint64_t FStamp = 0;
};

// The dataset that the alias names among ExprContainers, nullptr when none.
TDataSet* ExprFindAliasDataSet(const std::string& Alias);

}  // namespace vx
