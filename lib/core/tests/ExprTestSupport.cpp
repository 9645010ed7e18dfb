/*
 * Provides the expression tests' shared helpers: a disassembler that turns post-fix byte code into
 * readable text, and the ExprTest methods that compile, run and check expressions against the
 * process-wide expression state. TDisassembler walks one buffer with a single cursor, At. Each
 * instruction reads an opcode byte, then the operands that opcode needs. A read that would pass
 * the end stops the walk and marks the offset where the unreadable instruction began. Run reads
 * the result and the error register, then clears the register, so cases run one after another
 * start from a clean register.
 */
#include "ExprTestSupport.h"

#include <cstdio>
#include <cstring>

#include "core/ExprCode.h"

namespace vx::testing {

namespace {

// At moves forward only through Byte, Int and Counted, and each checks the bytes left (N - At)
// before reading, so a truncated buffer ends the walk instead of reading past N.
class TDisassembler {
 public:
  TDisassembler(const uint8_t* Code, uint32_t Size) : P(Code), N(Size) {}

  std::string Run() {
    std::string Out;
    while (At < N) {
      if (!Out.empty()) Out += ", ";
      const uint32_t Start = At;
      // Start is the offset of the opcode, not of the failed operand; for example, an ocInteger at
      // offset 5 followed by only two bytes yields "...!5".
      if (!Instruction(Out)) return Out + "!" + std::to_string(Start);
    }
    return Out;
  }

 private:
  bool Byte(uint8_t& B) {
    if (At >= N) return false;
    B = P[At++];
    return true;
  }
  bool Int(int32_t& I) {
    if (N - At < 4) return false;
    uint32_t U = 0;
    // K runs from 3 down to 0, so the byte at At+3 ends up most significant: the integer is stored
    // little-endian.
    for (int K = 3; K >= 0; --K) U = U << 8 | P[At + K];
    I = static_cast<int32_t>(U);
    At += 4;
    return true;
  }
  bool Counted(std::string& S) {
    int32_t Len = 0;
    // A counted string is a 4-byte length, that many bytes of text, and one more byte that is
    // skipped. The check therefore demands Len + 1 bytes, and a negative length counts as
    // unreadable.
    if (!Int(Len) || Len < 0 || N - At < static_cast<uint32_t>(Len) + 1) return false;
    S.assign(reinterpret_cast<const char*>(P + At), Len);
    At += Len + 1;
    return true;
  }

  bool Instruction(std::string& Out) {
    uint8_t Op = 0, A = 0, B = 0;
    int32_t I = 0;
    std::string S;
    if (!Byte(Op)) return false;
    Out += std::to_string(Op);
    switch (Op) {
      case ocString:
      case ocName:
      case ocAlias:
        if (!Counted(S)) return false;
        Out += " \"" + S + "\"";
        return true;
      case ocInteger:
        if (!Int(I)) return false;
        Out += " (" + std::to_string(I) + ")";
        return true;
      case ocReal: {
        // A real constant is ten raw bytes copied into a long double and printed with %Lg.
        if (N - At < 10) return false;
        long double X = 0;
        std::memcpy(&X, P + At, 10);
        At += 10;
        char Buf[64];
        std::snprintf(Buf, sizeof Buf, " (%Lg)", X);
        Out += Buf;
        return true;
      }
      case ocCall:
        if (!Byte(A) || !Byte(B)) return false;
        Out += " " + std::to_string(A) + " " + std::to_string(B);
        return true;
      case ocUserCall:
        if (!Byte(A) || !Int(I)) return false;
        Out += " " + std::to_string(A) + " " + std::to_string(I);
        return true;
      case ocUserCallByName:
        if (!Byte(A) || !Counted(S)) return false;
        Out.append(" ").append(std::to_string(A)).append(" \"").append(S).append("\"");
        return true;
      case ocInfix:
      case ocLogical:
      case ocPrefix:
      case ocParam:
      case ocParamRef:
      case ocBind:
      case ocArray:
      case ocIndex:
      case ocIndexRef:
        if (!Byte(A)) return false;
        Out += " " + std::to_string(A);
        return true;
      case ocBlock:
        if (!Counted(S)) return false;
        // A block's body is itself code, so a fresh disassembler handles it. An unreadable body
        // shows its "!" offset, relative to the block, inside the braces, while the outer walk
        // goes on.
        Out += " {" + Disassemble(reinterpret_cast<const uint8_t*>(S.data()), static_cast<uint32_t>(S.size())) + "}";
        return true;
      case ocOperand:
        if (!Counted(S) || S.empty()) return false;
        // The operand's first byte is printed as a number and the rest as quoted text; an empty
        // operand counts as unreadable.
        Out += " " + std::to_string(static_cast<unsigned char>(S[0])) + " \"" + S.substr(1) + "\"";
        return true;
      // Any other opcode takes no operands, so only its number is written.
      default:
        return true;
    }
  }

  const uint8_t* P;
  uint32_t N;
  uint32_t At = 0;
};

}  // namespace

std::string Disassemble(const uint8_t* Code, uint32_t Size) { return TDisassembler(Code, Size).Run(); }

std::string Disassemble(const TVxPostFix& Code) { return Disassemble(Code.Data(), Code.Size()); }

TRunResult ExprTest::Run(const std::string& Text) {
  E.SetExpression(Text);
  EXPECT_EQ(E.CheckSyntax(), 0) << Text;
  TExprState& S = ExprState();
  // Depth is taken before Execute so that any value the run leaves on, or takes off, ExprStack
  // shows up as a mismatch.
  const size_t Depth = S.ExprStack.size();
  tVxValue* V = E.Execute();
  EXPECT_EQ(S.ExprStack.size(), Depth) << Text;
  TRunResult R;
  R.Type = V->ValueType();
  R.Text = V->DisplayText();
  R.Error = S.ExprError;
  R.Detail = S.ExprErrorDetail;
  // The value is released only after its tag and text are read.
  V->Release();
  S.ExprError = 0;
  S.ExprErrorDetail.clear();
  return R;
}

namespace {

const char* TypeName(vxValueType T) {
  static const char* const Names[] = {"NIL", "int", "real", "log", "str", "date", "array", "block"};
  // A tag past the table prints "?", and failures report names rather than raw tags.
  return T < std::size(Names) ? Names[T] : "?";
}

}  // namespace

void ExprTest::ExpectResults(std::initializer_list<TResultCase> Cases) {
  for (const TResultCase& C : Cases) {
    const TRunResult R = Run(C.Text);
    EXPECT_EQ(R.Error, C.Error) << C.Text;
    EXPECT_STREQ(TypeName(R.Type), TypeName(C.Type)) << C.Text;
    // With an expected error, Shown is compared to the error detail; otherwise it is compared to
    // the display text.
    EXPECT_EQ(C.Error != 0 ? R.Detail : R.Text, C.Shown) << C.Text;
  }
}

int ExprTest::CompileError(const std::string& Text) {
  E.SetExpression(Text);
  return E.CheckSyntax();
}

std::string ExprTest::CodeOf(const std::string& Text) {
  E.SetExpression(Text);
  // The compile result is ignored here; CompileError reports it.
  E.CheckSyntax();
  return Disassemble(E.Code());
}

tVxValue* ExprTest::Var(const std::string& Name) { return ExprVariables().Add(Name)->Value(); }

}  // namespace vx::testing
