/*
 * Creates, tears down and resets the process-wide expression state; the stack and the shared NIL
 * each hold one reference per value, released on destruction and on reset.
 */
#include "core/ExprState.h"

#include "core/ExprDictionary.h"

namespace vx {

// Reserving 100 slots lets ordinary runs push without reallocating the stack.
TExprState::TExprState() : ExprNil(new tVxValue) { ExprStack.reserve(100); }

TExprState::~TExprState() {
  for (tVxValue* V : ExprStack) V->Release();
  ExprNil->Release();
}

void ResetExprState() {
  TExprState& S = ExprState();
  S.ExprDataSet = nullptr;
  for (tVxValue* V : S.ExprStack) V->Release();
  S.ExprStack.clear();
  S.ExprArgCount = 0;
  S.ExprError = 0;
  S.ExprErrorDetail.clear();
  // ExprNil stays the same object; SetNil only wipes whatever a run wrote into it.
  S.ExprNil->SetNil();
  S.ExprContainers.clear();
  S.Variables.Clear();
  S.Functions.Clear();
  S.OperandusCtrls.Clear();
  S.Dictionary = nullptr;
  S.RunDepth = 0;
}

IExprDictionary* SetExprDictionary(IExprDictionary* Dictionary) {
  IExprDictionary* Old = ExprState().Dictionary;
  ExprState().Dictionary = Dictionary;
  return Old;
}

IExprDictionary* ExprDictionary() { return ExprState().Dictionary; }

}  // namespace vx
