#include "core/ExprRegistry.h"

#include "core/ExprState.h"
#include "rtl/AnsiStrings.h"

namespace vx {

TVxExprVariable::TVxExprVariable(std::string Name, tVxValue* Value)
    : FName(std::move(Name)), FValue(Value != nullptr ? Value->AddRef() : new tVxValue) {}

TVxExprVariable::~TVxExprVariable() { FValue->Release(); }

std::string TVxExprVariable::DisplayName() const { return FName.empty() ? "TVxExprVariable" : FName; }

TVxExprVariable* TVxExprVariables::Add(std::string Name, tVxValue* Value) {
  FItems.push_back(std::make_unique<TVxExprVariable>(std::move(Name), Value));
  return FItems.back().get();
}

void TVxExprVariables::Delete(int Index) {
  if (FItems.at(Index).get() == FFound) FFound = nullptr;
  FItems.erase(FItems.begin() + Index);
}

void TVxExprVariables::Truncate(int N) {
  while (static_cast<int>(FItems.size()) > N) {
    if (FItems.back().get() == FFound) FFound = nullptr;
    FItems.pop_back();
  }
}

bool TVxExprVariables::Find(std::string_view Name) {
  for (auto It = FItems.rbegin(); It != FItems.rend(); ++It)
    if (SameText((*It)->Name(), Name)) {
      FFound = It->get();
      return true;
    }
  FFound = nullptr;
  return false;
}

std::string TVxExprFunction::DisplayName() const { return FName.empty() ? "TVxExprFunction" : FName; }

TVxExprFunction* TVxExprFunctions::Add() {
  FItems.push_back(std::make_unique<TVxExprFunction>());
  return FItems.back().get();
}

void TVxExprFunctions::Delete(int Index) {
  FItems.at(Index);  // range check
  FItems.erase(FItems.begin() + Index);
}

int TVxExprFunctions::IndexOf(std::string_view Name) const {
  for (int I = Count() - 1; I >= 0; --I)
    if (SameText(FItems[I]->Name(), Name)) return I;
  return -1;
}

int TVxExprOperandusCtrls::Add(TVxExprOperandusCtrl* Item) {
  FItems.emplace_back(Item);
  return Count() - 1;
}

TVxExprVariables& ExprVariables() { return ExprState().Variables; }
TVxExprFunctions& ExprFunctions() { return ExprState().Functions; }
TVxExprOperandusCtrls& ExprOperandusCtrls() { return ExprState().OperandusCtrls; }

}  // namespace vx
