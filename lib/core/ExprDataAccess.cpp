#include "core/ExprDataAccess.h"

namespace vx {

tVxValue* ExprFieldValue(TDataSet*, const std::string&, bool) { return nullptr; }

TDataSet* ExprFindAliasDataSet(const std::string&) { return nullptr; }

}  // namespace vx
