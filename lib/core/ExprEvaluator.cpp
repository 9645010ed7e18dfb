// The expression evaluator: a stack machine over tVxValue that runs the byte
// code of ExprCode.h on the process-wide value stack.
//
// Every read of the code is bounds-checked and every instruction checks
// that its operands lie above the depth where the run began, so code that
// does not come from the compiler ends in error 9, never in a stray read.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "core/ExprCode.h"
#include "core/ExprDataAccess.h"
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

enum TCompare { cmpInvalid, cmpFalse, cmpTrue };

// Equal, greater or equal and greater; NIL on either side is True exactly
// when both are NIL.
TCompare Compare(uint8_t Op, const tVxValue& L, const tVxValue& R) {
  const vxValueType LT = L.ValueType(), RT = R.ValueType();
  if (LT == VxVtNil || RT == VxVtNil) return LT == RT ? cmpTrue : cmpFalse;
  auto Result = [Op](int C) {
    switch (Op) {
      case ioEqual:
        return C == 0 ? cmpTrue : cmpFalse;
      case ioGreaterEqual:
        return C >= 0 ? cmpTrue : cmpFalse;
      default:
        return C > 0 ? cmpTrue : cmpFalse;
    }
  };
  if (LT == VxVtNumerikus && RT == VxVtNumerikus) {
    const int A = L.AsInteger(), B = R.AsInteger();
    return Result(A < B ? -1 : A > B ? 1 : 0);
  }
  if (IsNumber(L) && IsNumber(R)) {
    const long double A = NumberOf(L), B = NumberOf(R);
    return Result(A < B ? -1 : A > B ? 1 : 0);
  }
  if (LT == VxVtString && RT == VxVtString) {
    if (Op == ioEqual) return L.AsString() == R.AsString() ? cmpTrue : cmpFalse;
    return Result(CompareStr(L.AsString(), R.AsString()));
  }
  if (LT == VxVtDate && RT == VxVtDate) {
    const double A = DayOf(L.AsDate()), B = DayOf(R.AsDate());
    return Result(A < B ? -1 : A > B ? 1 : 0);
  }
  if (LT == VxVtLog && RT == VxVtLog && Op == ioEqual) return L.AsLogical() == R.AsLogical() ? cmpTrue : cmpFalse;
  return cmpInvalid;
}

// Computes L op R into Out. Out may be L itself (a value only the stack
// holds): every path reads its operands completely before the one write.
// Returns false for a pair of types the operation does not take.
bool ComputeInfix(uint8_t Op, const tVxValue& L, const tVxValue& R, tVxValue& Out) {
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
    case ioEqual:
    case ioNotEqual:
    case ioGreaterEqual:
    case ioLess:
    case ioGreater:
    case ioLessEqual: {
      // Not equal, less and less or equal are the negations of equal,
      // greater or equal and greater.
      const bool Negate = Op == ioNotEqual || Op == ioLess || Op == ioLessEqual;
      uint8_t Base = Op;
      if (Op == ioNotEqual) Base = ioEqual;
      if (Op == ioLess) Base = ioGreaterEqual;
      if (Op == ioLessEqual) Base = ioGreater;
      const TCompare C = Compare(Base, L, R);
      if (C == cmpInvalid) return false;
      return Out.SetLogical((C == cmpTrue) != Negate), true;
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
      return false;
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
      : FSelf(Self), S(ExprState()), FBase(S.ExprStack.size()), FParamBase(Self.FBlockParams.Count()) {}

  // Puts the stack, the block parameters and the nesting count back when the
  // run is left by an exception.
  ~TExprRun() {
    if (!FDone) {
      PopTo(FBase);
      FSelf.FBlockParams.Truncate(FParamBase);
    }
    --S.RunDepth;
  }

  tVxValue* Run();

 private:
  // --- Reading the code ---
  bool Fail9() {
    if (S.ExprError == 0) FSelf.SetRunError(9, {});
    return false;
  }
  bool ReadByte(uint8_t& B) {
    if (FPC >= FSelf.FCode.Size()) return Fail9();
    B = FSelf.FCode.Data()[FPC++];
    return true;
  }
  bool ReadInt(int32_t& I) {
    if (FSelf.FCode.Size() - FPC < 4) return Fail9();
    const uint8_t* P = FSelf.FCode.Data() + FPC;
    I = static_cast<int32_t>(uint32_t{P[0]} | uint32_t{P[1]} << 8 | uint32_t{P[2]} << 16 | uint32_t{P[3]} << 24);
    FPC += 4;
    return true;
  }
  bool ReadExtended(long double& X) {
    if (FSelf.FCode.Size() - FPC < 10) return Fail9();
    X = 0;
    std::memcpy(&X, FSelf.FCode.Data() + FPC, 10);
    FPC += 10;
    return true;
  }
  // The text stays in the code: use it before anything can change the code
  // (a function, a reader's callback).
  bool ReadCounted(std::string_view& Text) {
    int32_t Length = 0;
    if (!ReadInt(Length)) return false;
    if (Length < 0 || FSelf.FCode.Size() - FPC < static_cast<uint32_t>(Length) + 1) return Fail9();
    Text = std::string_view(reinterpret_cast<const char*>(FSelf.FCode.Data()) + FPC, Length);
    FPC += Length + 1;
    return true;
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
  // Pushes a new NIL value and gives it for setting.
  tVxValue* PushNew() {
    auto* V = new tVxValue;
    Push(TOwned(V));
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
  void Name(std::string_view Name);
  void Alias();
  void Infix(uint8_t Op);
  void Prefix(uint8_t Op);
  void Block();
  TVxExprVariable* Param(int Position);
  void Bind(int Count);
  void ArrayConstant(int Count);
  void Index(int Count, bool ByReference);
  void Operand();

  TVxExpression& FSelf;
  TExprState& S;
  const size_t FBase;     // stack depth at the start
  const int FParamBase;   // block parameters at the start
  uint32_t FPC = 0;
  bool FDone = false;
  std::string FName;  // a name read from the code, as the dataset takes it
};

tVxValue* TExprRun::Run() {
  if (++S.RunDepth > MaxRunDepth) FSelf.SetRunError(16, {});
  std::string_view Text;
  while (FPC < FSelf.FCode.Size() && S.ExprError == 0) {
    const uint8_t Op = FSelf.FCode.Data()[FPC++];
    uint8_t B = 0, Count = 0;
    int32_t I = 0;
    long double X = 0;
    switch (Op) {
      case ocNop:
        break;
      case ocString:
        if (ReadCounted(Text)) PushNew()->SetString(std::string(Text));
        break;
      case ocInteger:
        if (ReadInt(I)) PushNew()->SetInteger(I);
        break;
      case ocReal:
        if (ReadExtended(X)) PushNew()->SetExtended(X);
        break;
      case ocLogical:
        if (ReadByte(B)) PushNew()->SetLogical(B != 0);
        break;
      case ocNil:
        PushNew();
        break;
      case ocCall:
        if (ReadByte(B) && ReadByte(Count) && Need(Count)) Call(Count, nullptr, B);
        break;
      case ocUserCall:
        if (ReadByte(Count) && ReadInt(I) && Need(Count)) {
          if (I < 0 || I >= S.Functions.Count())
            FSelf.SetRunError(17, {});
          else
            Call(Count, S.Functions.Items(I), 0);
        }
        break;
      case ocUserCallByName:
        if (ReadByte(Count) && ReadCounted(Text) && Need(Count)) {
          const int Index = S.Functions.IndexOf(Text);
          if (Index < 0)
            FSelf.SetRunError(17, std::string(Text));
          else
            Call(Count, S.Functions.Items(Index), 0);
        }
        break;
      case ocName:
        if (ReadCounted(Text)) Name(Text);
        break;
      case ocAlias:
        Alias();
        break;
      case ocInfix:
        if (ReadByte(B) && Need(2)) Infix(B);
        break;
      case ocPrefix:
        if (ReadByte(B) && Need(1)) Prefix(B);
        break;
      case ocBlock:
        Block();
        break;
      case ocParam:
      case ocParamRef:
        if (ReadByte(B)) {
          TVxExprVariable* P = Param(B);
          if (P == nullptr) {
            Fail9();
          } else if (Op == ocParamRef) {
            Push(TOwned(P->Value()->AddRef()));
          } else {
            TOwned V(new tVxValue);
            V->Assign(*P->Value());
            Push(std::move(V));
          }
        }
        break;
      case ocBind:
        if (ReadByte(Count)) Bind(Count);
        break;
      case ocArray:
        if (ReadByte(Count) && Need(Count)) ArrayConstant(Count);
        break;
      case ocIndex:
      case ocIndexRef:
        if (ReadByte(Count) && Need(size_t{Count} + 1)) Index(Count, Op == ocIndexRef);
        break;
      case ocOperand:
        Operand();
        break;
      default:
        Fail9();
        break;
    }
  }

  if (FSelf.FCode.Size() == 0) {
    PushNew();
  } else {
    if (S.ExprStack.size() != FBase + 1 && S.ExprError == 0) FSelf.SetRunError(9, {});
    if (S.ExprError != 0) PushNew();
  }
  FSelf.FBlockParams.Truncate(FParamBase);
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

void TExprRun::Name(std::string_view Name) {
  if (S.ExprDataSet != nullptr) {
    FName.assign(Name);
    if (tVxValue* V = ExprFieldValue(S.ExprDataSet, FName, true)) return Push(TOwned(V));
  }
  if (FSelf.FLocalVar.Find(Name)) return Push(TOwned(FSelf.FLocalVar.Found()->Value()->AddRef()));
  if (S.Variables.Find(Name)) return Push(TOwned(S.Variables.Found()->Value()->AddRef()));
  FSelf.SetRunError(18, std::string(Name));
}

void TExprRun::Alias() {
  std::string_view Text;
  uint8_t Next = 0;
  if (!ReadCounted(Text)) return;
  const std::string AliasName(Text);
  TDataSet* DataSet = ExprFindAliasDataSet(AliasName);
  if (DataSet == nullptr) return FSelf.SetRunError(20, AliasName);
  if (!ReadByte(Next) || Next != ocName) {
    Fail9();
    return;
  }
  if (!ReadCounted(Text)) return;
  const std::string FieldName(Text);
  tVxValue* V = ExprFieldValue(DataSet, FieldName, false);
  if (V == nullptr) return FSelf.SetRunError(21, FieldName);
  Push(TOwned(V));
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
  // A left operand that only the stack holds takes the result in place.
  const bool InPlace = L->RefCount() == 1;
  TOwned Made(InPlace ? nullptr : new tVxValue);
  tVxValue* Out = InPlace ? L : Made.get();
  if (!ComputeInfix(Op, *L, *R, *Out)) {
    Out->SetNil();
    FSelf.SetRunError(10, InfixDetail(Op));
  }
  R->Release();
  S.ExprStack.pop_back();
  if (!InPlace) ReplaceTop(std::move(Made));
}

void TExprRun::Prefix(uint8_t Op) {
  tVxValue* Top = S.ExprStack.back();
  auto Replace = [&](auto&& Set) {
    TOwned V(new tVxValue);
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

void TExprRun::Block() {
  std::string_view Code;
  if (!ReadCounted(Code)) return;
  auto Body = std::make_unique<TVxExpression>();
  Body->FCode.AppendBytes(Code.data(), static_cast<uint32_t>(Code.size()));
  Body->FCode.AppendByte(0);
  // A block made inside a block's run keeps the parameters it can name.
  const int Visible = FSelf.FCapturedParams + (FSelf.FBlockParams.Count() - FParamBase);
  for (int P = 0; P < Visible; ++P)
    if (TVxExprVariable* Item = Param(P)) Body->FBlockParams.Add("", Item->Value());
  Body->FCapturedParams = Body->FBlockParams.Count();
  TOwned V(new tVxValue);
  V->SetBlock(Body.get());
  Body.release();  // the value owns the block now
  Push(std::move(V));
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
  TOwned Array(new tVxValue);
  Array->SetArray();
  // The array takes references of its own; the stack's go with PopTo.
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
  if (ByReference) {
    Push(std::move(Element));
  } else {
    TOwned V(new tVxValue);
    V->Assign(*Element);
    Push(std::move(V));
  }
}

void TExprRun::Operand() {
  std::string_view Code;
  if (!ReadCounted(Code)) return;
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
