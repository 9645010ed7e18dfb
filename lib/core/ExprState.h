// The process-wide state of the expression language, in one place: the
// default dataset, the value stack shared by every run, the argument count
// and error registers, the shared NIL of missing arguments, the alias
// containers, the registries of variables, functions and operand readers,
// and the dictionary the built-ins ask. Main thread only, unguarded, as the
// design has it; ResetExprState puts it back to the start for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ExprRegistry.h"

namespace vx {

class IExprDictionary;
class TComponent;
class TDataSet;

struct TExprState {
  TExprState();
  ~TExprState();
  TExprState(const TExprState&) = delete;
  TExprState& operator=(const TExprState&) = delete;

  // The dataset whose fields plain names read; nil at start.
  TDataSet* ExprDataSet = nullptr;
  // Every run works above the depth at which it started.
  std::vector<tVxValue*> ExprStack;
  int ExprArgCount = 0;
  uint8_t ExprError = 0;
  std::string ExprErrorDetail;
  // Stands for an argument that was not passed.
  tVxValue* ExprNil;
  // Searched for the datasets of alias names; nothing of the library adds one.
  std::vector<TComponent*> ExprContainers;
  TVxExprVariables Variables{nullptr};
  TVxExprFunctions Functions{nullptr};
  TVxExprOperandusCtrls OperandusCtrls;
  IExprDictionary* Dictionary = nullptr;
  // Nested runs in progress (EVAL, macros, functions evaluating expressions).
  int RunDepth = 0;
};

// Inline: every run and every row of a filter reaches it.
inline TExprState& ExprState() {
  static TExprState State;
  return State;
}

// Sets the default dataset (nil clears it). Callers set it just before a run
// and back to nil afterwards.
inline void SetExprDataSet(TDataSet* DataSet) { ExprState().ExprDataSet = DataSet; }

// Back to the start: no dataset, empty stack and registers, no containers,
// variables, functions, readers or dictionary. For tests.
void ResetExprState();

}  // namespace vx
