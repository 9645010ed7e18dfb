// The name registries of the expression language: variables (a component's
// own LocalVar and the global ExprVariables), user functions (ExprFunctions)
// and operand readers (ExprOperandusCtrls). The global registries are the
// language's extension points: nothing of the library adds to them, programs
// and tests may.
//
// Lookups search from the last entry to the first, names compared without
// regard to the case of A to Z, so the latest of two equal names wins.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/VxValue.h"
#include "rtl/Event.h"

namespace vx {

class TVxExpression;

// A named variable; it holds one reference to its value.
class TVxExprVariable {
 public:
  // A new NIL value, or a reference to Value when given.
  explicit TVxExprVariable(std::string Name = {}, tVxValue* Value = nullptr);
  ~TVxExprVariable();
  TVxExprVariable(const TVxExprVariable&) = delete;
  TVxExprVariable& operator=(const TVxExprVariable&) = delete;

  const std::string& Name() const { return FName; }
  void SetName(std::string Value) { FName = std::move(Value); }
  tVxValue* Value() const { return FValue; }
  // Name, or the item's default text when Name is empty.
  std::string DisplayName() const;

 private:
  std::string FName;
  tVxValue* FValue;
};

class TVxExprVariables {
 public:
  TVxExprVariables() = default;
  TVxExprVariables(const TVxExprVariables&) = delete;
  TVxExprVariables& operator=(const TVxExprVariables&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  TVxExprVariable* Items(int Index) const { return FItems.at(Index).get(); }
  // Appends a variable named Name; with Value it keeps a reference to
  // Value (AddRef) instead of a NIL value of its own.
  TVxExprVariable* Add(std::string Name, tVxValue* Value = nullptr);
  void Delete(int Index);
  void Clear() { FItems.clear(); }
  // Removes items from the end until N remain.
  void Truncate(int N);
  // Searches from the last item; sets Found (nullptr when none).
  bool Find(std::string_view Name);
  TVxExprVariable* Found() const { return FFound; }

 private:
  std::vector<std::unique_ptr<TVxExprVariable>> FItems;
  TVxExprVariable* FFound = nullptr;
};

// A function body: reads its arguments and writes its result through the
// running component (Sender).
using TVxExprOnFunction = Event<void(TVxExpression* Sender)>;
using TVxExprFunctionProc = void (*)(TVxExpression* Sender);

// A user function. ParamCount and ResultType describe it for its author;
// neither the compiler nor the run checks them.
class TVxExprFunction {
 public:
  TVxExprFunction() = default;
  TVxExprFunction(const TVxExprFunction&) = delete;
  TVxExprFunction& operator=(const TVxExprFunction&) = delete;

  const std::string& Name() const { return FName; }
  void SetName(std::string Value) { FName = std::move(Value); }
  uint8_t ParamCount() const { return FParamCount; }
  void SetParamCount(uint8_t Value) { FParamCount = Value; }
  vxValueType ResultType() const { return FResultType; }
  void SetResultType(vxValueType Value) { FResultType = Value; }
  std::string DisplayName() const;

  // Called when assigned; else FunctionProc; else the result stays NIL.
  TVxExprOnFunction OnFunction;
  TVxExprFunctionProc FunctionProc = nullptr;

 private:
  std::string FName;
  uint8_t FParamCount = 0;
  vxValueType FResultType = VxVtNil;
};

class TVxExprFunctions {
 public:
  TVxExprFunctions() = default;
  TVxExprFunctions(const TVxExprFunctions&) = delete;
  TVxExprFunctions& operator=(const TVxExprFunctions&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  TVxExprFunction* Items(int Index) const { return FItems.at(Index).get(); }
  TVxExprFunction* Add();
  void Delete(int Index);
  void Clear() { FItems.clear(); }
  // The index of the last function of that name, -1 when none.
  int IndexOf(std::string_view Name) const;

 private:
  std::vector<std::unique_ptr<TVxExprFunction>> FItems;
};

// A pluggable operand reader. At compile time OnParse is offered the next
// 100 characters of the text where an operand is expected and answers
// whether an operand of its kind begins there, the operand text to keep and
// how many characters it took; at run time OnEvaluate turns the kept text
// into a value.
class TVxExprOperandusCtrl {
 public:
  Event<bool(const std::string& Text, std::string& Operand, int& Consumed)> OnParse;
  Event<void(const std::string& Operand, tVxValue& Value)> OnEvaluate;
};

// Owns its readers; readers are tried from the last to the first.
class TVxExprOperandusCtrls {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TVxExprOperandusCtrl* Items(int Index) const { return FItems.at(Index).get(); }
  // Takes Item over; returns its index.
  int Add(TVxExprOperandusCtrl* Item);
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TVxExprOperandusCtrl>> FItems;
};

// The process-wide registries.
TVxExprVariables& ExprVariables();
TVxExprFunctions& ExprFunctions();
TVxExprOperandusCtrls& ExprOperandusCtrls();

}  // namespace vx
