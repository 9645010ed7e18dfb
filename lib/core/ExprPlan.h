// The code of one compiled expression decoded once for running (the
// evaluator's own business): its instructions with their operands read out,
// each checked against the end of the code, and the fields that its names
// read in the default dataset. A component keeps the plan of its code and
// makes a new one when the code has changed since (TVxPostFix::Version), so
// runs neither decode the code again nor look names up by text.
//
// Two operands followed by an infix operation (a field compared with a
// constant, the commonest step of a filter) are marked as one step: the run
// computes it from the operands without putting them on the stack, the
// constants taken from values the plan makes once and lends to nobody. When
// another infix operation follows (the "and" that joins two comparisons),
// the step takes it in too, with the value on the stack as its left operand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ExprDataAccess.h"
#include "core/Expression.h"
#include "core/VxValue.h"

namespace vx {

struct TExprStep {
  // The opcode, or ExprBadStep for an instruction that does not lie whole
  // in the code or has no meaning: running it is error 9.
  uint8_t Op = 0;
  // The one-byte operand: function id, operation, position, count, logical
  // constant; for an alias, 1 when a whole field name follows.
  uint8_t Byte = 0;
  // The argument count of a call.
  uint8_t Count = 0;
  // Integer constant, user function index, or the name's position among
  // the names of the code.
  int32_t Integer = 0;
  long double Real = 0;
  // String constant, name, block code, reader operand, alias, function name.
  std::string_view Text;
  // The field name that follows an alias.
  std::string_view FieldName;
  // How many steps run as one from this step: 0 (none), 3 (this step and
  // the next are operands, a name or a constant, and the one after is an
  // infix operation other than assignment) or 4 (another such operation
  // follows those three).
  uint8_t Fused = 0;
  // The value of a constant of a fused step; the plan keeps it.
  const tVxValue* Constant = nullptr;
};

constexpr uint8_t ExprBadStep = 0xFF;

struct TExprPlan {
  explicit TExprPlan(const TVxPostFix& Source);
  TExprPlan(const TExprPlan&) = delete;
  TExprPlan& operator=(const TExprPlan&) = delete;

  // Whether the plan was made from the code as it is now.
  bool MadeFrom(const TVxPostFix& Source) const { return Source.Version() == Version; }

  // A copy of the code, which may change while a run of the plan goes on;
  // the steps' texts point into it.
  const std::string Code;
  const uint64_t Version;
  // The instructions in order, up to the first bad one.
  std::vector<TExprStep> Steps;
  // The fields of the names (the ocName instructions) in the default dataset.
  TExprFieldCache Fields;
  // The values of the constants of fused steps.
  std::vector<std::unique_ptr<tVxValue, TVxValueRelease>> Constants;

 private:
  void Fuse();
};

}  // namespace vx
