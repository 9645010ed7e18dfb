/*
 * Implements the variable, user function and operand reader registries. A variable holds one
 * counted reference to a value. Collections look names up from the last item back with SameText.
 * The three process-wide registries are members of ExprState. A variables collection remembers the
 * item of its last successful Find in FFound, and Notify clears it on any notification other than
 * an addition for that item, so Found is not left pointing at a removed variable.
 */
#include "core/ExprRegistry.h"

#include "core/ExprState.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"

namespace vx {

// --- Variables ------------------------------------------------------------------

TVxExprVariable::TVxExprVariable(TCollection* Collection) : TCollectionItem(Collection), FValue(new tVxValue) {}

TVxExprVariable::~TVxExprVariable() {
  // Leave the collection while whole: its Notify looks at the item.
  SetCollection(nullptr);
  // Drops only this variable's reference; a value shared through ShareValue stays alive while
  // other holders keep theirs.
  FValue->Release();
}

void TVxExprVariable::ShareValue(tVxValue* Value) {
  // AddRef comes before Release so that sharing the value already held (Value == FValue) never
  // lets its count reach zero in between.
  Value->AddRef();
  FValue->Release();
  FValue = Value;
}

std::string TVxExprVariable::GetDisplayName() { return FName.empty() ? inherited::GetDisplayName() : FName; }

VX_CLASS_IMPL(TVxExprVariable) {
  P.Prop("Name", &TVxExprVariable::Name, &TVxExprVariable::SetName);
  P.Prop("Value", &TVxExprVariable::Value);
}

TVxExprVariables::TVxExprVariables(TPersistent* AOwner)
    : TOwnedCollection(AOwner, TVxExprVariable::StaticClass()) {}

TVxExprVariables::~TVxExprVariables() { Clear(); }

TVxExprVariable* TVxExprVariables::Add(const std::string& Name, tVxValue* Value) {
  auto* Item = static_cast<TVxExprVariable*>(TCollection::Add());
  Item->SetName(Name);
  // Without Value the item keeps the NIL value its constructor allocated.
  if (Value != nullptr) Item->ShareValue(Value);
  return Item;
}

// An N at or above Count deletes nothing; deleting from the end keeps the indices of the remaining
// items, e.g. Count 5 and N 3 delete item 4, then item 3.
void TVxExprVariables::Truncate(int N) {
  while (Count() > N) Delete(Count() - 1);
}

bool TVxExprVariables::Find(std::string_view Name) {
  // Going backwards makes the newest of equal names win: with "x" added before "X", Find("x")
  // returns the "X" item.
  for (int I = Count() - 1; I >= 0; --I)
    if (SameText(Items(I)->Name(), Name)) {
      FFound = Items(I);
      return true;
    }
  FFound = nullptr;
  return false;
}

void TVxExprVariables::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  // Clearing FFound before the inherited Notify runs means no later Found call returns an item
  // that is leaving the collection.
  if (Action != cnAdded && Item == FFound) FFound = nullptr;
  inherited::Notify(Item, Action);
}

VX_CLASS_IMPL(TVxExprVariables) {}

// --- Functions -------------------------------------------------------------------

std::string TVxExprFunction::GetDisplayName() { return FName.empty() ? inherited::GetDisplayName() : FName; }

VX_CLASS_IMPL(TVxExprFunction) {
  P.Prop("Name", &TVxExprFunction::Name, &TVxExprFunction::SetName);
  P.Prop("ParamCount", &TVxExprFunction::ParamCount, &TVxExprFunction::SetParamCount);
  P.Prop("ResultType", &TVxExprFunction::ResultType, &TVxExprFunction::SetResultType);
  P.Prop("OnFunction", &TVxExprFunction::OnFunction);
}

TVxExprFunctions::TVxExprFunctions(TPersistent* AOwner)
    : TOwnedCollection(AOwner, TVxExprFunction::StaticClass()) {}

// Same backward search as Find, so the latest function of a name shadows earlier ones; -1 when
// none matches.
int TVxExprFunctions::IndexOf(std::string_view Name) const {
  for (int I = Count() - 1; I >= 0; --I)
    if (SameText(Items(I)->Name(), Name)) return I;
  return -1;
}

VX_CLASS_IMPL(TVxExprFunctions) {}

// --- Operand readers ------------------------------------------------------------

VX_CLASS_IMPL(TVxExprOperandusCtrl) {}
VX_CLASS_IMPL(TVxExprOperandusCtrls) {}

// Each accessor returns the registry inside the single ExprState object, so every caller shares
// the same collections.
TVxExprVariables& ExprVariables() { return ExprState().Variables; }
TVxExprFunctions& ExprFunctions() { return ExprState().Functions; }
TVxExprOperandusCtrls& ExprOperandusCtrls() { return ExprState().OperandusCtrls; }

}  // namespace vx
