// Helpers shared by the expression language's tests: a fixture that starts
// from a clean process-wide state, a runner that gives a result's tag, text
// and run error, and a disassembler that writes byte code in the notation
// of opcodes and their operands (6 "A", 2 (1), 7 9, 1 "x", 9, 4 7 3).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/ExprState.h"
#include "core/Expression.h"

namespace vx::testing {

// Disassembles code: instructions separated by ", "; strings quoted, integer
// and real constants in parentheses, a block's code in braces. Ends with
// "!" followed by the offset where the code cannot be read.
std::string Disassemble(const uint8_t* Code, uint32_t Size);
std::string Disassemble(const TVxPostFix& Code);

struct TRunResult {
  vxValueType Type = VxVtNil;
  std::string Text;    // the result's DisplayText
  int Error = 0;       // the run error register after the run
  std::string Detail;
};

// An expected result: the tag and the DisplayText, or with Error the run
// error and its detail.
struct TResultCase {
  const char* Text;
  vxValueType Type;
  const char* Shown;
  int Error = 0;
};

class ExprTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetExprState(); }
  void TearDown() override { ResetExprState(); }

  // Compiles Text (expecting no compile error), runs it once and reads the
  // result and the error register, then clears the register. Checks that
  // the run left the value stack as it found it.
  TRunResult Run(const std::string& Text);
  // Runs each case and checks its result.
  void ExpectResults(std::initializer_list<TResultCase> Cases);
  // The compile error code of Text.
  int CompileError(const std::string& Text);
  // The disassembled code of Text ("" after a compile error).
  std::string CodeOf(const std::string& Text);

  // A new global variable (NIL); set its value through the pointer.
  tVxValue* Var(const std::string& Name);

  TVxExpression E;
};

}  // namespace vx::testing
