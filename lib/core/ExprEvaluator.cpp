// The expression evaluator: a stack machine over tVxValue that runs the byte
// code of ExprCode.h, decoded once into a plan (ExprPlan.h), on the process-
// wide value stack.
//
// Every operand is read from the code only when it lies whole in it, and
// every instruction checks that its operands lie above the depth where the
// run began, so code that does not come from the compiler ends in error 9,
// never in a stray read.
#include <cmath>
#include <limits>
#include <memory>

#include "core/ExprCode.h"
#include "core/ExprDataAccess.h"
#include "core/ExprPlan.h"
#include "core/ExprState.h"
#include "core/Expression.h"
#include "rtl/AnsiStrings.h"
#include "rtl/Rounding.h"

namespace vx {

namespace {

bool IsNumber(const tVxValue& V) { return V.ValueType() == VxVtNumerikus || V.ValueType() == VxVtExtended; }

long double NumberOf(const tVxValue& V) {
  return V.ValueType() == VxVtNumerikus ? static_cast<long double>(V.AsInteger()) : V.AsExtended();
}

// Integer arithmetic wraps around at 32 bits.
int WrapInt(int64_t X) { return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(X))); }
int AddInt(int A, int B) { return static_cast<int>(static_cast<uint32_t>(A) + static_cast<uint32_t>(B)); }
int SubInt(int A, int B) { return static_cast<int>(static_cast<uint32_t>(A) - static_cast<uint32_t>(B)); }

// The day of a date value (time of day dropped, towards zero as the
// platform's dates count).
double DayOf(TDateTime D) { return std::trunc(D); }

// The remainder with the sign of the dividend; 0 for a divisor of 0 and for
// the one quotient that does not fit (the smallest value by -1).
int64_t Remainder(int64_t A, int64_t B) {
  if (B == 0 || B == -1) return 0;
  return A % B;
}

// The sign of A against B: below, at or above 0 (0 also when they cannot be
// ordered, as a real that is not a number).
template <typename T>
int Order(T A, T B) {
  return (A > B) - (A < B);
}

// The comparisons: equal, not equal, greater or equal, less, greater, less
// or equal; false for a pair of types the comparison does not take. NIL on
// either side: equal, greater or equal and greater are True exactly when
// both are NIL, and the others are their negations.
[[gnu::always_inline]] inline bool Compare(uint8_t Op, const tVxValue& L, const tVxValue& R, bool& Result) {
  const vxValueType LT = L.ValueType(), RT = R.ValueType();
  const bool Equality = Op == ioEqual || Op == ioNotEqual;
  int Sign;
  if (LT == VxVtNumerikus && RT == VxVtNumerikus) {
    Sign = Order(L.AsInteger(), R.AsInteger());
  } else if (LT == VxVtNil || RT == VxVtNil) {
    const bool Negation = Op == ioNotEqual || Op == ioLess || Op == ioLessEqual;
    Result = (LT == RT) != Negation;
    return true;
  } else if (IsNumber(L) && IsNumber(R)) {
    Sign = Order(NumberOf(L), NumberOf(R));
  } else if (LT == VxVtString && RT == VxVtString) {
    Sign = Equality ? L.AsString() != R.AsString() : CompareStr(L.AsString(), R.AsString());
  } else if (LT == VxVtDate && RT == VxVtDate) {
    Sign = Order(DayOf(L.AsDate()), DayOf(R.AsDate()));
  } else if (LT == VxVtLog && RT == VxVtLog && Equality) {
    Sign = L.AsLogical() != R.AsLogical();
  } else {
    return false;
  }
  switch (Op) {
    case ioEqual:
      Result = Sign == 0;
      break;
    case ioNotEqual:
      Result = Sign != 0;
      break;
    case ioGreaterEqual:
      Result = Sign >= 0;
      break;
    case ioLess:
      Result = Sign < 0;
      break;
    case ioGreater:
      Result = Sign > 0;
      break;
    default:  // less or equal
      Result = Sign <= 0;
      break;
  }
  return true;
}

// The arithmetic operations (add, subtract, multiply, divide, remainder) of
// ComputeInfix, kept apart from the operations of filters.
[[gnu::noinline]] bool ComputeArithmetic(uint8_t Op, const tVxValue& L, const tVxValue& R, tVxValue& Out) {
  const vxValueType LT = L.ValueType(), RT = R.ValueType();
  const bool BothInt = LT == VxVtNumerikus && RT == VxVtNumerikus;
  const bool BothNumbers = IsNumber(L) && IsNumber(R);
  switch (Op) {
    case ioAdd:
      if (BothInt) return Out.SetInteger(AddInt(L.AsInteger(), R.AsInteger())), true;
      if (BothNumbers) return Out.SetExtended(NumberOf(L) + NumberOf(R)), true;
      if (LT == VxVtDate && RT == VxVtNumerikus) return Out.SetDate(L.AsDate() + R.AsInteger()), true;
      if (LT == VxVtNumerikus && RT == VxVtDate) return Out.SetDate(R.AsDate() + L.AsInteger()), true;
      if (LT == VxVtDate && RT == VxVtExtended)
        return Out.SetDate(L.AsDate() + static_cast<double>(Trunc(R.AsExtended()))), true;
      if (LT == VxVtExtended && RT == VxVtDate)
        return Out.SetDate(R.AsDate() + static_cast<double>(Trunc(L.AsExtended()))), true;
      if (LT == VxVtString && RT == VxVtString) return Out.SetString(L.AsString() + R.AsString()), true;
      return false;
    case ioSubtract:
      if (BothInt) return Out.SetInteger(SubInt(L.AsInteger(), R.AsInteger())), true;
      if (BothNumbers) return Out.SetExtended(NumberOf(L) - NumberOf(R)), true;
      if (LT == VxVtDate && RT == VxVtNumerikus) return Out.SetDate(L.AsDate() - R.AsInteger()), true;
      if (LT == VxVtDate && RT == VxVtExtended)
        return Out.SetDate(L.AsDate() - static_cast<double>(Round(R.AsExtended()))), true;
      if (LT == VxVtNumerikus && RT == VxVtDate) return Out.SetDate(L.AsInteger() - R.AsDate()), true;
      if (LT == VxVtExtended && RT == VxVtDate)
        return Out.SetDate(static_cast<double>(Round(L.AsExtended())) - R.AsDate()), true;
      if (LT == VxVtDate && RT == VxVtDate) return Out.SetInteger(WrapInt(Round(L.AsDate() - R.AsDate()))), true;
      return false;
    case ioMultiply:
      if (BothInt) return Out.SetInteger(WrapInt(int64_t{L.AsInteger()} * R.AsInteger())), true;
      if (BothNumbers) return Out.SetExtended(NumberOf(L) * NumberOf(R)), true;
      return false;
    case ioDivide: {
      if (!BothNumbers) return false;
      const long double Divisor = NumberOf(R);
      long double Quotient = Divisor == 0 ? 0.0L : NumberOf(L) / Divisor;
      if (!std::isfinite(Quotient)) Quotient = 0.0L;
      return Out.SetExtended(Quotient), true;
    }
    case ioRemainder:
      if (BothInt) return Out.SetInteger(static_cast<int>(Remainder(L.AsInteger(), R.AsInteger()))), true;
      if (BothNumbers) {
        const int64_t A = LT == VxVtNumerikus ? L.AsInteger() : Trunc(L.AsExtended());
        const int64_t B = RT == VxVtNumerikus ? R.AsInteger() : Trunc(R.AsExtended());
        return Out.SetInteger(WrapInt(Remainder(A, B))), true;
      }
      return false;
    default:
      return false;
  }
}

// Computes L op R into Out, a value apart from both. Returns false for a
// pair of types the operation does not take.
[[gnu::always_inline]] inline bool ComputeInfix(uint8_t Op, const tVxValue& L, const tVxValue& R, tVxValue& Out) {
  const vxValueType LT = L.ValueType(), RT = R.ValueType();
  switch (Op) {
    case ioEqual:
    case ioNotEqual:
    case ioGreaterEqual:
    case ioLess:
    case ioGreater:
    case ioLessEqual: {
      bool Result;
      if (!Compare(Op, L, R, Result)) return false;
      return Out.SetLogical(Result), true;
    }
    case ioSubstring:
      if (LT == VxVtString && RT == VxVtString)
        return Out.SetLogical(!L.AsString().empty() && R.AsString().find(L.AsString()) != std::string::npos), true;
      return false;
    case ioAnd:
      if (LT == VxVtLog && RT == VxVtLog) return Out.SetLogical(L.AsLogical() && R.AsLogical()), true;
      return false;
    case ioOr:
      if (LT == VxVtLog && RT == VxVtLog) return Out.SetLogical(L.AsLogical() || R.AsLogical()), true;
      return false;
    default:
      return ComputeArithmetic(Op, L, R, Out);
  }
}

// The detail text of error 10 for an operation.
const char* InfixDetail(uint8_t Op) {
  switch (Op) {
    case ioAdd:
      return "+";
    case ioSubtract:
      return "-";
    case ioMultiply:
      return "*";
    case ioDivide:
      return "/";
    case ioRemainder:
      return "%";
    case ioEqual:
    case ioNotEqual:
      return "=";
    case ioGreaterEqual:
    case ioLess:
      return ">=";
    case ioGreater:
    case ioLessEqual:
      return ">";
    case ioSubstring:
      return "$";
    case ioAnd:
      return "and";
    case ioOr:
      return "or";
    default:
      return "";
  }
}

// Rounds an index to the nearest integer (halves to even); false when it
// cannot be an index at all.
bool IndexOf(const tVxValue& V, int& Index) {
  if (V.ValueType() == VxVtNumerikus) {
    Index = V.AsInteger();
    return true;
  }
  const long double X = std::nearbyint(V.AsExtended());  // the default mode rounds halves to even
  Index = (X >= std::numeric_limits<int>::min() && X <= std::numeric_limits<int>::max()) ? static_cast<int>(X) : 0;
  return true;
}

}  // namespace

// One run of one component's code.
class TExprRun {
 public:
  explicit TExprRun(TVxExpression& Self)
      : FSelf(Self), S(ExprState()), FBase(S.ExprStack.size()), FParamBase(Self.FBlockParams.Count()) {
    ++FSelf.FRuns;
  }

  // Puts the stack, the block parameters and the nesting count back when the
  // run is left by an exception.
  ~TExprRun() {
    if (!FDone) {
      PopTo(FBase);
      FSelf.FBlockParams.Truncate(FParamBase);
    }
    --FSelf.FRuns;
    --S.RunDepth;
  }

  tVxValue* Run();

 private:
  // The plan of the component's code: the one it keeps, made anew when the
  // code changed. A plan in use by a run in progress is never replaced: a
  // run of changed code beside it (the component compiled again by a
  // function it runs) gets a plan of its own.
  const TExprPlan& Plan();

  bool Fail9() {
    if (S.ExprError == 0) FSelf.SetRunError(9, {});
    return false;
  }

  // --- The stack ---
  // A value the run holds while something may raise; the stack owns what is
  // on it (the destructor gives it back).
  using TOwned = std::unique_ptr<tVxValue, TVxValueRelease>;
  // At least N values above the depth where the run began.
  bool Need(size_t N) { return S.ExprStack.size() - FBase >= N || Fail9(); }
  // The stack takes over the reference to V, also when the push fails.
  void Push(TOwned V) {
    S.ExprStack.push_back(V.get());
    V.release();
  }
  // A value for a step to set whole (what it holds is left from a former
  // run): the value that the same step of a former run made, when nobody
  // else holds it now; else a new one, which the component keeps in its
  // place. The caller gets one reference.
  tVxValue* Fresh() {
    const size_t K = FMade++;
    std::vector<tVxValue*>& Kept = FSelf.FKeptValues;
    if (K < Kept.size() && Kept[K]->RefCount() == 1) return Kept[K]->AddRef();
    return FreshNew(K);
  }
  tVxValue* FreshNew(size_t K);
  // Pushes a value from Fresh and gives it for setting.
  tVxValue* PushFresh() {
    tVxValue* V = Fresh();
    Push(TOwned(V));
    return V;
  }
  // Pushes a NIL value.
  tVxValue* PushNew() {
    tVxValue* V = PushFresh();
    V->SetNil();
    return V;
  }
  void PopTo(size_t Depth) {
    while (S.ExprStack.size() > Depth) {
      S.ExprStack.back()->Release();
      S.ExprStack.pop_back();
    }
  }
  // Replaces the top value, releasing it.
  void ReplaceTop(TOwned V) {
    S.ExprStack.back()->Release();
    S.ExprStack.back() = V.release();
  }

  void Call(int Count, const TVxExprFunction* User, int BuiltinId);
  void Name(const TExprStep& Step);
  void Alias(const TExprStep& Step);
  void PushField(const TExprField& Field, bool Pad);
  void Infix(uint8_t Op);
  bool Fused(const TExprStep* Steps);
  // An infix operation refused its operands: its result is NIL, error 10.
  void Refused(uint8_t Op, tVxValue& Result) {
    Result.SetNil();
    FSelf.SetRunError(10, InfixDetail(Op));
  }
  void Prefix(uint8_t Op);
  void Block(std::string_view Code);
  TVxExprVariable* Param(int Position);
  void Bind(int Count);
  void ArrayConstant(int Count);
  void Index(int Count, bool ByReference);
  void Operand(std::string_view Code);

  TVxExpression& FSelf;
  TExprState& S;
  const size_t FBase;     // stack depth at the start
  const int FParamBase;   // block parameters at the start
  bool FDone = false;
  size_t FMade = 0;       // values made so far
  TExprPlan* FPlan = nullptr;
  std::unique_ptr<TExprPlan> FOwnPlan;
};

const TExprPlan& TExprRun::Plan() {
  std::unique_ptr<TExprPlan>& Kept = FSelf.FPlan;
  if (Kept && Kept->MadeFrom(FSelf.FCode)) return *(FPlan = Kept.get());
  auto Made = std::make_unique<TExprPlan>(FSelf.FCode);
  // This run counts itself among FRuns.
  std::unique_ptr<TExprPlan>& Home = FSelf.FRuns == 1 ? Kept : FOwnPlan;
  Home = std::move(Made);
  return *(FPlan = Home.get());
}

tVxValue* TExprRun::FreshNew(size_t K) {
  std::vector<tVxValue*>& Kept = FSelf.FKeptValues;
  TOwned V(new tVxValue);
  if (K < Kept.size()) {
    // Still held from a former run (by an array, a variable, a result the
    // caller keeps, a run of this component that is not over): the holder
    // keeps it to itself.
    Kept[K]->Release();
    Kept[K] = V.get();
  } else {
    Kept.push_back(V.get());
  }
  return V.release()->AddRef();
}

tVxValue* TExprRun::Run() {
  if (++S.RunDepth > MaxRunDepth) FSelf.SetRunError(16, {});
  const TExprPlan& P = Plan();
  for (size_t I = 0; I < P.Steps.size() && S.ExprError == 0; ++I) {
    const TExprStep& Step = P.Steps[I];
    if (Step.Fused != 0 && Fused(&Step)) {
      I += Step.Fused - 1;
      continue;
    }
    switch (Step.Op) {
      case ocNop:
        break;
      case ocString:
        PushFresh()->SetStringInPlace().assign(Step.Text);
        break;
      case ocInteger:
        PushFresh()->SetInteger(Step.Integer);
        break;
      case ocReal:
        PushFresh()->SetExtended(Step.Real);
        break;
      case ocLogical:
        PushFresh()->SetLogical(Step.Byte != 0);
        break;
      case ocNil:
        PushNew();
        break;
      case ocCall:
        if (Need(Step.Count)) Call(Step.Count, nullptr, Step.Byte);
        break;
      case ocUserCall:
        if (Need(Step.Count)) {
          if (Step.Integer < 0 || Step.Integer >= S.Functions.Count())
            FSelf.SetRunError(17, {});
          else
            Call(Step.Count, S.Functions.Items(Step.Integer), 0);
        }
        break;
      case ocUserCallByName:
        if (Need(Step.Count)) {
          const int Index = S.Functions.IndexOf(Step.Text);
          if (Index < 0)
            FSelf.SetRunError(17, std::string(Step.Text));
          else
            Call(Step.Count, S.Functions.Items(Index), 0);
        }
        break;
      case ocName:
        Name(Step);
        break;
      case ocAlias:
        Alias(Step);
        break;
      case ocInfix:
        if (Need(2)) Infix(Step.Byte);
        break;
      case ocPrefix:
        if (Need(1)) Prefix(Step.Byte);
        break;
      case ocBlock:
        Block(Step.Text);
        break;
      case ocParam:
      case ocParamRef:
        if (TVxExprVariable* Param = this->Param(Step.Byte); Param == nullptr)
          Fail9();
        else if (Step.Op == ocParamRef)
          Push(TOwned(Param->Value()->AddRef()));
        else
          PushFresh()->Assign(*Param->Value());
        break;
      case ocBind:
        Bind(Step.Byte);
        break;
      case ocArray:
        if (Need(Step.Byte)) ArrayConstant(Step.Byte);
        break;
      case ocIndex:
      case ocIndexRef:
        if (Need(size_t{Step.Byte} + 1)) Index(Step.Byte, Step.Op == ocIndexRef);
        break;
      case ocOperand:
        Operand(Step.Text);
        break;
      default:
        Fail9();
        break;
    }
  }

  if (P.Code.empty()) {
    PushNew();
  } else {
    if (S.ExprStack.size() != FBase + 1 && S.ExprError == 0) FSelf.SetRunError(9, {});
    if (S.ExprError != 0) PushNew();
  }
  if (FSelf.FBlockParams.Count() > FParamBase) FSelf.FBlockParams.Truncate(FParamBase);
  tVxValue* Result = S.ExprStack.back();
  S.ExprStack.pop_back();
  PopTo(FBase);
  FDone = true;
  return Result;
}

void TExprRun::Call(int Count, const TVxExprFunction* User, int BuiltinId) {
  const int Saved = S.ExprArgCount;
  S.ExprArgCount = Count;
  PushNew();
  const size_t Depth = S.ExprStack.size();
  try {
    if (User == nullptr)
      CallBuiltinFunction(FSelf, BuiltinId);
    else if (User->OnFunction)
      User->OnFunction(&FSelf);
    else if (User->FunctionProc != nullptr)
      User->FunctionProc(&FSelf);
  } catch (...) {
    S.ExprArgCount = Saved;
    throw;
  }
  S.ExprArgCount = Saved;
  // A body that leaves the stack changed cannot be trusted with the rest.
  if (S.ExprStack.size() != Depth) {
    Fail9();
    return;
  }
  // The result takes the place of the arguments.
  if (Count > 0) {
    tVxValue* Result = S.ExprStack.back();
    S.ExprStack.pop_back();
    tVxValue*& First = S.ExprStack[S.ExprStack.size() - Count];
    First->Release();
    First = Result;
    PopTo(S.ExprStack.size() - Count + 1);
  }
}

void TExprRun::Name(const TExprStep& Step) {
  if (S.ExprDataSet != nullptr) {
    const TExprField Field = FPlan->Fields.Find(S.ExprDataSet, Step.Integer);
    if (Field.Field != nullptr) return PushField(Field, true);
  }
  if (FSelf.FLocalVar.Find(Step.Text)) return Push(TOwned(FSelf.FLocalVar.Found()->Value()->AddRef()));
  if (S.Variables.Find(Step.Text)) return Push(TOwned(S.Variables.Found()->Value()->AddRef()));
  FSelf.SetRunError(18, std::string(Step.Text));
}

void TExprRun::Alias(const TExprStep& Step) {
  const std::string AliasName(Step.Text);
  TDataSet* DataSet = ExprFindAliasDataSet(AliasName);
  if (DataSet == nullptr) return FSelf.SetRunError(20, AliasName);
  if (Step.Byte == 0) {
    Fail9();
    return;
  }
  const std::string FieldName(Step.FieldName);
  const TExprField Field = ExprFindField(DataSet, FieldName);
  if (Field.Field == nullptr) return FSelf.SetRunError(21, FieldName);
  PushField(Field, false);
}

void TExprRun::PushField(const TExprField& Field, bool Pad) {
  TOwned V(Fresh());
  ExprReadField(Field, Pad, *V);
  Push(std::move(V));
}

void TExprRun::Infix(uint8_t Op) {
  tVxValue* R = S.ExprStack.back();
  tVxValue* L = S.ExprStack[S.ExprStack.size() - 2];
  if (Op == ioAssign) {
    // The target takes a copy; it stays on the stack as the result.
    L->Assign(*R);
    R->Release();
    S.ExprStack.pop_back();
    return;
  }
  TOwned Made(Fresh());
  const bool Taken = ComputeInfix(Op, *L, *R, *Made);
  // The result takes the operands' place.
  tVxValue* Out = Made.release();
  S.ExprStack.pop_back();
  S.ExprStack.back() = Out;
  L->Release();
  R->Release();
  if (!Taken) Refused(Op, *Out);
}

// Runs the steps of a fused step at once when its names are fields of the
// default dataset, as running them one by one would: the operands' values
// are computed without the stack (constants as the plan keeps them, fields
// read into values of their own), and the result is pushed, or with a
// fourth step it becomes the right operand of that step's operation, whose
// result replaces the value on the stack. False, with nothing done, when a
// name is no field: the steps then run one by one.
bool TExprRun::Fused(const TExprStep* Steps) {
  TExprField Fields[2];
  for (int K = 0; K < 2; ++K) {
    if (Steps[K].Op != ocName) continue;
    if (S.ExprDataSet == nullptr) return false;
    Fields[K] = FPlan->Fields.Find(S.ExprDataSet, Steps[K].Integer);
    if (Fields[K].Field == nullptr) return false;
  }
  TOwned Read[2];
  const tVxValue* Operands[2];
  for (int K = 0; K < 2; ++K) {
    if (Steps[K].Constant != nullptr) {
      Operands[K] = Steps[K].Constant;
    } else {
      Read[K].reset(Fresh());
      ExprReadField(Fields[K], true, *Read[K]);
      Operands[K] = Read[K].get();
    }
  }
  const uint8_t Op = Steps[2].Byte;
  TOwned Made(Fresh());
  const bool Taken = ComputeInfix(Op, *Operands[0], *Operands[1], *Made);
  // One by one, an error stops the run before a fourth step, and a fourth
  // step without a value under this result is error 9.
  if (!Taken || Steps[0].Fused == 3 || !Need(1)) {
    tVxValue* Out = Made.get();
    Push(std::move(Made));
    if (!Taken) Refused(Op, *Out);
    return true;
  }
  const uint8_t Next = Steps[3].Byte;
  TOwned Joined(Fresh());
  const bool JoinTaken = ComputeInfix(Next, *S.ExprStack.back(), *Made, *Joined);
  tVxValue* Out = Joined.get();
  ReplaceTop(std::move(Joined));
  if (!JoinTaken) Refused(Next, *Out);
  return true;
}

void TExprRun::Prefix(uint8_t Op) {
  tVxValue* Top = S.ExprStack.back();
  auto Replace = [&](auto&& Set) {
    TOwned V(Fresh());
    V->SetNil();
    Set(*V);
    ReplaceTop(std::move(V));
  };
  switch (Op) {
    case poNegate:
      if (Top->ValueType() == VxVtNumerikus) {
        const int A = Top->AsInteger();
        return Replace([A](tVxValue& V) { V.SetInteger(SubInt(0, A)); });
      }
      if (Top->ValueType() == VxVtExtended) {
        const long double A = Top->AsExtended();
        return Replace([A](tVxValue& V) { V.SetExtended(-A); });
      }
      Replace([](tVxValue&) {});
      return FSelf.SetRunError(10, "-");
    case poNot:
      if (Top->ValueType() == VxVtLog) {
        const bool A = Top->AsLogical();
        return Replace([A](tVxValue& V) { V.SetLogical(!A); });
      }
      Replace([](tVxValue&) {});
      return FSelf.SetRunError(10, "not");
    case poMacro: {
      if (Top->ValueType() != VxVtString) {
        Replace([](tVxValue&) {});
        return FSelf.SetRunError(10, "&");
      }
      TVxExpression Macro;
      Macro.SetExpression(Top->AsString());
      if (const uint8_t Error = Macro.CheckSyntax()) return FSelf.SetRunError(Error, "&");
      ReplaceTop(TOwned(Macro.Execute()));
      if (S.ExprError != 0) FSelf.SetRunError(S.ExprError, "&");
      return;
    }
    default:
      Fail9();
  }
}

TVxExprVariable* TExprRun::Param(int Position) {
  // The enclosing blocks' parameters a block captured come first; its own
  // are bound above the count it started this run with, so that a block
  // that runs itself again sees its own arguments.
  TVxExprVariables& Params = FSelf.FBlockParams;
  const int Index = Position < FSelf.FCapturedParams ? Position : FParamBase + (Position - FSelf.FCapturedParams);
  return Index < Params.Count() ? Params.Items(Index) : nullptr;
}

void TExprRun::Block(std::string_view Code) {
  std::unique_ptr<TVxExpression> Body(new TVxExpression);
  Body->FCode.AppendBytes(Code.data(), static_cast<uint32_t>(Code.size()));
  Body->FCode.AppendByte(0);
  // A block made inside a block's run keeps the parameters it can name.
  const int Visible = FSelf.FCapturedParams + (FSelf.FBlockParams.Count() - FParamBase);
  for (int P = 0; P < Visible; ++P)
    if (TVxExprVariable* Item = Param(P)) Body->FBlockParams.Add("", Item->Value());
  Body->FCapturedParams = Body->FBlockParams.Count();
  // SetBlock takes the block over only when it cannot fail any more.
  PushFresh()->SetBlock(Body.get());
  Body.release();
}

void TExprRun::Bind(int Count) {
  // Parameter k takes the block's argument k + 1 by reference, NIL when the
  // call passed fewer.
  const auto Top = static_cast<ptrdiff_t>(S.ExprStack.size()) - 1;
  for (int K = 0; K < Count; ++K) {
    const ptrdiff_t At = Top - (S.ExprArgCount - (K + 1) + 1);
    if (K < S.ExprArgCount && At >= 0) {
      FSelf.FBlockParams.Add("", S.ExprStack[At]);
    } else {
      TOwned Nil(new tVxValue);
      FSelf.FBlockParams.Add("", Nil.get());
    }
  }
}

void TExprRun::ArrayConstant(int Count) {
  TOwned Array(Fresh());
  Array->SetArray();
  const size_t First = S.ExprStack.size() - Count;
  for (size_t I = First; I < S.ExprStack.size(); ++I) Array->ArrayAdd(S.ExprStack[I]->AddRef());
  PopTo(First);
  Push(std::move(Array));
}

void TExprRun::Index(int Count, bool ByReference) {
  const size_t StartAt = S.ExprStack.size() - Count - 1;
  tVxValue* Current = S.ExprStack[StartAt];
  for (int K = 1; K <= Count && S.ExprError == 0; ++K) {
    const tVxValue& IndexValue = *S.ExprStack[StartAt + K];
    int I = 0;
    if (!IsNumber(IndexValue)) {
      FSelf.SetRunError(10, "Array");
    } else if (Current->ValueType() != VxVtDim || !IndexOf(IndexValue, I) || I < 1 || I > Current->Length()) {
      FSelf.SetRunError(15, "Array");
    } else {
      Current = Current->Elements(I - 1);
    }
  }
  if (S.ExprError != 0) {
    PopTo(StartAt);
    PushNew();
    return;
  }
  // Hold the element while its array goes.
  TOwned Element(Current->AddRef());
  PopTo(StartAt);
  if (ByReference)
    Push(std::move(Element));
  else
    PushFresh()->Assign(*Element);
}

void TExprRun::Operand(std::string_view Code) {
  const std::string Text(Code);
  const int Reader = Text.empty() ? -1 : static_cast<unsigned char>(Text[0]);
  if (Reader < 0 || Reader >= S.OperandusCtrls.Count()) {
    Fail9();
    return;
  }
  tVxValue* V = PushNew();
  TVxExprOperandusCtrl* Ctrl = S.OperandusCtrls.Items(Reader);
  if (Ctrl->OnEvaluate) Ctrl->OnEvaluate(Text.substr(1), *V);
}

tVxValue* TVxExpression::Execute() {
  FRunError = 0;
  FRunErrorDetail.clear();
  TExprRun Run(*this);
  return Run.Run();
}

namespace {

// Moves the run error register into the component and clears it, also when
// the run is left by an exception.
class TErrorHandOver {
 public:
  TErrorHandOver(uint8_t& Error, std::string& Detail) : FError(Error), FDetail(Detail) {}
  ~TErrorHandOver() {
    TExprState& S = ExprState();
    if (S.ExprError != 0) {
      FError = S.ExprError;
      FDetail = S.ExprErrorDetail;
    }
    S.ExprError = 0;
    S.ExprErrorDetail.clear();
  }

 private:
  uint8_t& FError;
  std::string& FDetail;
};

}  // namespace

void TVxExpression::ExecuteToString(std::string& Text) {
  TErrorHandOver HandOver(FRunError, FRunErrorDetail);
  std::unique_ptr<tVxValue, TVxValueRelease> Result(Execute());
  Text = Result->DisplayText();
}

void TVxExpression::ExecuteToVariant(Variant& V) {
  TErrorHandOver HandOver(FRunError, FRunErrorDetail);
  std::unique_ptr<tVxValue, TVxValueRelease> Result(Execute());
  Result->ToVariant(V);
}

}  // namespace vx
