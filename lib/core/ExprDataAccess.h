// How the expression evaluator reaches datasets: a field of the default
// dataset or of an alias's dataset, converted to a tagged value, and the
// alias lookup among the process-wide containers.
#pragma once

#include <string>

namespace vx {

class TDataSet;
class tVxValue;

// A new value converted from the field Name of DataSet (found without regard
// to case), or nullptr when the dataset has no such field. Pad: a string
// field's text is padded with blanks to the field's size.
tVxValue* ExprFieldValue(TDataSet* DataSet, const std::string& Name, bool Pad);

// The dataset that the alias names among ExprContainers, nullptr when none.
TDataSet* ExprFindAliasDataSet(const std::string& Alias);

}  // namespace vx
