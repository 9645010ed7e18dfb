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
#include <string>
#include <string_view>

#include "core/VxValue.h"
#include "rtl/Collection.h"
#include "rtl/Event.h"
#include "rtl/ObjectList.h"

namespace vx {

class TVxExpression;

// A named variable; it holds one reference to its value.
class TVxExprVariable : public TCollectionItem {
  VX_CLASS(TVxExprVariable, TCollectionItem)

 public:
  // With a new NIL value.
  explicit TVxExprVariable(TCollection* Collection);
  ~TVxExprVariable() override;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  tVxValue* Value() const { return FValue; }
  // Gives up the current value and holds a reference to Value instead.
  void ShareValue(tVxValue* Value);

 protected:
  // Name, or the item's default text when Name is empty.
  std::string GetDisplayName() override;

 private:
  std::string FName;
  tVxValue* FValue;
};

class TVxExprVariables : public TOwnedCollection {
  VX_CLASS(TVxExprVariables, TOwnedCollection)

 public:
  explicit TVxExprVariables(TPersistent* AOwner);
  ~TVxExprVariables() override;

  TVxExprVariable* Items(int Index) const { return static_cast<TVxExprVariable*>(TCollection::Items(Index)); }
  // Appends a variable named Name; with Value it holds a reference to Value
  // (AddRef) instead of a NIL value of its own.
  TVxExprVariable* Add(const std::string& Name, tVxValue* Value = nullptr);
  // Removes items from the end until N remain.
  void Truncate(int N);
  // Searches from the last item; sets Found (nullptr when none).
  bool Find(std::string_view Name);
  TVxExprVariable* Found() const { return FFound; }

 protected:
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

 private:
  TVxExprVariable* FFound = nullptr;
};

// A function body: reads its arguments and writes its result through the
// running component (Sender).
using TVxExprOnFunction = Event<void(TVxExpression* Sender)>;
using TVxExprFunctionProc = void (*)(TVxExpression* Sender);

// A user function. ParamCount and ResultType describe it for its author;
// neither the compiler nor the run checks them.
class TVxExprFunction : public TCollectionItem {
  VX_CLASS(TVxExprFunction, TCollectionItem)

 public:
  explicit TVxExprFunction(TCollection* Collection) : TCollectionItem(Collection) {}

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  uint8_t ParamCount() const { return FParamCount; }
  void SetParamCount(uint8_t Value) { FParamCount = Value; }
  vxValueType ResultType() const { return FResultType; }
  void SetResultType(vxValueType Value) { FResultType = Value; }

  // Called when assigned; else FunctionProc; else the result stays NIL.
  TVxExprOnFunction OnFunction;
  TVxExprFunctionProc FunctionProc = nullptr;

 protected:
  std::string GetDisplayName() override;

 private:
  std::string FName;
  uint8_t FParamCount = 0;
  vxValueType FResultType = VxVtNil;
};

class TVxExprFunctions : public TOwnedCollection {
  VX_CLASS(TVxExprFunctions, TOwnedCollection)

 public:
  explicit TVxExprFunctions(TPersistent* AOwner);

  TVxExprFunction* Items(int Index) const { return static_cast<TVxExprFunction*>(TCollection::Items(Index)); }
  TVxExprFunction* Add() { return static_cast<TVxExprFunction*>(TCollection::Add()); }
  // The index of the last function of that name, -1 when none.
  int IndexOf(std::string_view Name) const;
};

// A pluggable operand reader. At compile time OnParse is offered the next
// 100 characters of the text where an operand is expected and answers
// whether an operand of its kind begins there, the operand text to keep and
// how many characters it took; at run time OnEvaluate turns the kept text
// into a value.
class TVxExprOperandusCtrl : public TObject {
  VX_CLASS(TVxExprOperandusCtrl, TObject)

 public:
  Event<bool(const std::string& Text, std::string& Operand, int& Consumed)> OnParse;
  Event<void(const std::string& Operand, tVxValue& Value)> OnEvaluate;
};

// Owns its readers; the compiler tries them from the last to the first.
class TVxExprOperandusCtrls : public TObjectList {
  VX_CLASS(TVxExprOperandusCtrls, TObjectList)

 public:
  TVxExprOperandusCtrls() : TObjectList(true) {}
  TVxExprOperandusCtrl* Items(int Index) const { return static_cast<TVxExprOperandusCtrl*>(TObjectList::Items(Index)); }
};

// The process-wide registries.
TVxExprVariables& ExprVariables();
TVxExprFunctions& ExprFunctions();
TVxExprOperandusCtrls& ExprOperandusCtrls();

}  // namespace vx
