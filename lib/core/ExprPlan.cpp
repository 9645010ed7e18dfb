/*
 * Decodes a compiled expression's byte code into a list of steps, then marks short runs of
 * operands and infix operators to be executed together. TCodeReader walks the bytes and reads an
 * operand only when it lies whole within the remaining length. The constructor reads each opcode
 * and its operands, registers names in Fields, and stops at the first incomplete or unknown
 * instruction by appending a bad step. Fuse runs once on the finished list and creates the
 * constant values, which Constants owns. Step texts are views into Code, so Code must outlive the
 * steps.
 */
#include "core/ExprPlan.h"

#include <cstring>

#include "core/ExprCode.h"
#include "core/Expression.h"

namespace vx {

namespace {

// Reads the operands of the code, each only when it lies whole in the code.
class TCodeReader {
 public:
  explicit TCodeReader(std::string_view Code) : FCode(Code) {}

  // FPos never passes the size, so size minus FPos cannot wrap below zero.
  bool AtEnd() const { return FPos >= FCode.size(); }
  bool Byte(uint8_t& B) {
    if (FPos >= FCode.size()) return false;
    B = static_cast<uint8_t>(FCode[FPos++]);
    return true;
  }
  bool Int(int32_t& I) {
    // Reads the 4 bytes little-endian, independent of the host order: bytes 01 00 00 00 give 1.
    if (FCode.size() - FPos < 4) return false;
    const auto* P = reinterpret_cast<const uint8_t*>(FCode.data() + FPos);
    I = static_cast<int32_t>(uint32_t{P[0]} | uint32_t{P[1]} << 8 | uint32_t{P[2]} << 16 | uint32_t{P[3]} << 24);
    FPos += 4;
    return true;
  }
  bool Extended(long double& X) {
    if (FCode.size() - FPos < 10) return false;
    // Zeroed first so that any bytes of a wider long double beyond the 10 copied stay zero.
    X = 0;
    std::memcpy(&X, FCode.data() + FPos, 10);
    FPos += 10;
    return true;
  }
  // A counted string: its length, its characters and a byte 0.
  bool Counted(std::string_view& Text) {
    int32_t Length = 0;
    if (!Int(Length)) return false;
    // A negative length is refused. The + 1 covers the zero byte, which is skipped but not part of
    // the text. Length 3 needs 4 + 3 + 1 = 8 bytes.
    if (Length < 0 || FCode.size() - FPos < static_cast<size_t>(Length) + 1) return false;
    Text = FCode.substr(FPos, Length);
    FPos += Length + 1;
    return true;
  }

 private:
  std::string_view FCode;
  size_t FPos = 0;
};

}  // namespace

TExprPlan::TExprPlan(const TVxPostFix& Source) : Code(Source.Bytes()), Version(Source.Version()) {
  TCodeReader In(Code);
  while (!In.AtEnd()) {
    TExprStep Step;
    // Unchecked because AtEnd was false, so at least one byte remains.
    In.Byte(Step.Op);
    bool Whole = true;
    switch (Step.Op) {
      case ocNop:
      case ocNil:
        break;
      case ocString:
      case ocBlock:
      case ocOperand:
        Whole = In.Counted(Step.Text);
        break;
      case ocInteger:
        Whole = In.Int(Step.Integer);
        break;
      case ocReal:
        Whole = In.Extended(Step.Real);
        break;
      case ocLogical:
      case ocInfix:
      case ocPrefix:
      case ocParam:
      case ocParamRef:
      case ocBind:
      case ocArray:
      case ocIndex:
      case ocIndexRef:
        Whole = In.Byte(Step.Byte);
        break;
      case ocCall:
        Whole = In.Byte(Step.Byte) && In.Byte(Step.Count);
        break;
      case ocUserCall:
        Whole = In.Byte(Step.Count) && In.Int(Step.Integer);
        break;
      case ocUserCallByName:
        Whole = In.Byte(Step.Count) && In.Counted(Step.Text);
        break;
      case ocName:
        Whole = In.Counted(Step.Text);
        // The name's index from Fields is kept in Integer.
        if (Whole) Step.Integer = Fields.AddName(Step.Text);
        break;
      case ocAlias: {
        // The field name comes with the following name instruction. The
        // alias is looked up before a missing field name counts.
        Whole = In.Counted(Step.Text);
        uint8_t Next = 0;
        // Byte becomes 1 only when a name instruction follows with its whole text. That name is
        // taken into this step, not made a step of its own.
        if (Whole && In.Byte(Next) && Next == ocName && In.Counted(Step.FieldName)) Step.Byte = 1;
        break;
      }
      default:
        Whole = false;
        break;
    }
    // An incomplete or unknown instruction is still appended, as ExprBadStep, so a run reaches it.
    if (!Whole) Step.Op = ExprBadStep;
    Steps.push_back(Step);
    // Error 9 ends a run there; so does an alias without its field name.
    if (!Whole || (Step.Op == ocAlias && Step.Byte == 0)) break;
  }
  Fuse();
}

void TExprPlan::Fuse() {
  auto IsOperand = [](const TExprStep& Step) {
    switch (Step.Op) {
      case ocString:
      case ocInteger:
      case ocReal:
      case ocLogical:
      case ocName:
        return true;
      default:
        return false;
    }
  };
  // Stops while three steps remain, so Three[2] always exists.
  for (size_t I = 0; I + 2 < Steps.size(); ++I) {
    TExprStep* Three = &Steps[I];
    // Only two operands followed by an infix other than assignment qualify.
    if (!IsOperand(Three[0]) || !IsOperand(Three[1]) || Three[2].Op != ocInfix || Three[2].Byte == ioAssign) continue;
    for (TExprStep* Operand : {&Three[0], &Three[1]}) {
      // Names get no constant; their values are read at run time.
      if (Operand->Op == ocName) continue;
      std::unique_ptr<tVxValue, TVxValueRelease> V(new tVxValue);
      switch (Operand->Op) {
        case ocString:
          V->SetString(std::string(Operand->Text));
          break;
        case ocInteger:
          V->SetInteger(Operand->Integer);
          break;
        case ocReal:
          V->SetExtended(Operand->Real);
          break;
        default:
          // Logical is the only operand type left here.
          V->SetLogical(Operand->Byte != 0);
          break;
      }
      // The step keeps a raw pointer. Constants owns the value, and moving its unique_ptrs as the
      // vector grows leaves the pointee in place.
      Operand->Constant = V.get();
      Constants.push_back(std::move(V));
    }
    // A second infix right after takes its left operand from the values already computed, as in x
    // a b + *, so the run grows to 4 steps.
    const bool Joined = I + 3 < Steps.size() && Three[3].Op == ocInfix && Three[3].Byte != ioAssign;
    Three[0].Fused = Joined ? 4 : 3;
    I += Three[0].Fused - 1;
  }
}

}  // namespace vx
