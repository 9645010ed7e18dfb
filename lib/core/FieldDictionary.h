// The dictionary's field attributes applied to the fields of a dataset (the
// BDE table and query do it when they open): caption, read-only, visibility,
// limits, mask and display width, from the current system's table or field
// list (core/SystemCtrl.h).
#pragma once

#include <string>

namespace vx {

class TDataSet;
class TField;

// Sets a published property of a field from text, by the property's kind:
// integers, characters and enumerations through ValInt, floating-point
// values through ValFloat, strings as they stand; a property of another kind,
// or none of that name, is left alone.
void SetFieldPropText(TField* Field, const std::string& PropName, const std::string& Text);

// For each field of the dataset: the table is the dataset's published
// "TableName", else the "InputTable" line of its published "SQL" text; when
// the current system's table holds the field, the table's attributes are
// applied, else when the system's field list knows it, the field's;
// otherwise the field stays as it is. Nothing happens without a current
// system.
void ApplyFieldDictionary(TDataSet* DataSet);

}  // namespace vx
