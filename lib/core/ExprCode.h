// The byte code that the expression compiler writes and the evaluator runs,
// the operator table they share, and the built-in function table.
//
// Layout: one opcode byte, then its operands. Multi-byte numbers are little-
// endian; a counted string is a 4-byte length, the characters and a byte 0.
//
//   0  nop                      (ends a block's code)
//   1  counted string           push a string constant
//   2  int32                    push an integer constant
//   3  10-byte extended         push a real constant
//   4  id, count                call built-in function id with the top count values
//   5  count, int32 index       call ExprFunctions[index]
//   6  counted string           push the field or variable of that name
//   7  operation                infix operation on the two top values
//   8  0 or 1                   push a logical constant
//   9                           push NIL
//  10  operation                prefix operation on the top value
//  11  counted string           push a code block: 14, parameter count, body code
//  12  position                 push a copy of block parameter position
//  13  position                 push block parameter position by reference
//  14  count                    bind count block parameters (first of a block)
//  15  count                    array constant of the top count values
//  16  count                    index by the top count values; push a copy
//  17  count                    as 16, pushing the element by reference
//  18  counted string           operand reader: first byte its position, rest its text
//  19  counted string           the following opcode 6 names a field of this alias
//  20  count, counted string    call the user function of that name
#pragma once

#include <cstdint>
#include <string_view>

namespace vx {

class TVxExpression;

enum TExprOpcode : uint8_t {
  ocNop = 0,
  ocString = 1,
  ocInteger = 2,
  ocReal = 3,
  ocCall = 4,
  ocUserCall = 5,
  ocName = 6,
  ocInfix = 7,
  ocLogical = 8,
  ocNil = 9,
  ocPrefix = 10,
  ocBlock = 11,
  ocParam = 12,
  ocParamRef = 13,
  ocBind = 14,
  ocArray = 15,
  ocIndex = 16,
  ocIndexRef = 17,
  ocOperand = 18,
  ocAlias = 19,
  ocUserCallByName = 20,
};

// Operation codes, per arity.
enum TExprPrefixOp : uint8_t { poNegate = 1, poMacro = 2, poNot = 3 };
enum TExprInfixOp : uint8_t {
  ioAdd = 1,
  ioSubtract = 2,
  ioMultiply = 3,
  ioDivide = 4,
  ioEqual = 5,
  ioAssign = 6,
  ioNotEqual = 7,
  ioGreaterEqual = 8,
  ioGreater = 9,
  ioLessEqual = 10,
  ioLess = 11,
  ioSubstring = 12,
  ioAnd = 13,
  ioOr = 14,
  ioRemainder = 15,
};

struct TExprOperator {
  std::string_view Text;
  uint8_t Code;
  uint8_t Precedence;  // smaller binds tighter
  bool Prefix;
};

// The 24 rows, searched in this order.
extern const TExprOperator ExprOperators[24];

// The id (1..69) of a built-in function name (compared in upper case);
// 0 when the name is not built in.
int FindBuiltinFunction(std::string_view Name);
// Runs built-in function Id; an id with no function does nothing.
void CallBuiltinFunction(TVxExpression& Sender, int Id);

// The expression language's limits.
constexpr int MaxPendingEntries = 50;   // parentheses, calls, operators ... at a time
constexpr int MaxBlockNesting = 50;     // code blocks inside code blocks
constexpr uint32_t MaxCodeSize = 65535;
constexpr uint32_t MaxExpressionLength = 65535;
constexpr int MaxRunDepth = 200;        // nested runs (EVAL, macros)

}  // namespace vx
