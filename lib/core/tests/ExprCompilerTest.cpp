/*
 * Tests the compiler of an expression language. It covers the code emitted for each construct, the
 * error number given for bad text, the compiler's limits, operand readers that take over parts of
 * the text, and a long run of random texts. The expected code is compared as text, in which each
 * operator's entry follows the entries of its operands. The tests check that a failed compile
 * leaves no code, and that after any text the evaluation stack is empty and the run depth is 0.
 */
#include <cctype>
#include <random>
#include <string>

#include "ExprTestSupport.h"
#include "rtl/Exceptions.h"

namespace vx::testing {
namespace {

using ExprCompiler = ExprTest;

TEST_F(ExprCompiler, PinsTheCodeOfTheLanguage) {
  // Registers a user function named "upper" at index 0. UPPER(x) is matched to it despite the
  // different case and compiles unlike unknown names such as f.
  ExprFunctions().Add()->SetName("upper");
  struct Case {
    const char* Text;
    const char* Code;
  };
  // The cases pin several behaviours. Assignment groups left to right like the other operators, so
  // "a := b := 3" assigns to "a := b" first. Unary minus binds tighter than *. An omitted argument
  // or array element gives the same entry as nil. A called name is cut to 10 characters. The
  // leading "not" of "nothing" is read as the operator word, leaving the name "hing". NEM, yes and
  // Igen compile like .F., .T. and .T.
  const Case Cases[] = {
      // A sum, and IIF with a name, a string and NIL.
      {"1+2", R"(2 (1), 2 (2), 7 1)"},
      {"IIF(A>1,'x',NIL)", R"(6 "A", 2 (1), 7 9, 1 "x", 9, 4 7 3)"},
      // Precedence: left to right at equal levels, comparisons above sums.
      {"a-b*c+d", R"(6 "a", 6 "b", 6 "c", 7 3, 7 2, 6 "d", 7 1)"},
      {"a+b*c>d", R"(6 "a", 6 "b", 6 "c", 7 3, 7 1, 6 "d", 7 9)"},
      {"x = 1 or y", R"(6 "x", 2 (1), 7 5, 6 "y", 7 14)"},
      {"a and b or c", R"(6 "a", 6 "b", 7 13, 6 "c", 7 14)"},
      {"-a*b", R"(6 "a", 10 1, 6 "b", 7 3)"},
      {"&x+1", R"(6 "x", 10 2, 2 (1), 7 1)"},
      {"2*-3", R"(2 (2), 2 (3), 10 1, 7 3)"},
      {"a := b + 1", R"(6 "a", 6 "b", 2 (1), 7 1, 7 6)"},
      {"a := b := 3", R"(6 "a", 6 "b", 7 6, 2 (3), 7 6)"},
      // Operator words are lower case; dotted ones need no name before them.
      {"x and y", R"(6 "x", 6 "y", 7 13)"},
      {"(x) .and. (y)", R"(6 "x", 6 "y", 7 13)"},
      {"a <> b # c != d", R"(6 "a", 6 "b", 7 7, 6 "c", 7 7, 6 "d", 7 7)"},
      {"a >= b", R"(6 "a", 6 "b", 7 8)"},
      {"a <= b", R"(6 "a", 6 "b", 7 10)"},
      {"'a' $ 'abc'", R"(1 "a", 1 "abc", 7 12)"},
      {"7 % 2", R"(2 (7), 2 (2), 7 15)"},
      {".not. x", R"(6 "x", 10 3)"},
      {"not x", R"(6 "x", 10 3)"},
      {"!(x)", R"(6 "x", 10 3)"},
      {"nothing", R"(6 "hing", 10 3)"},
      // Calls: built-ins by id, registered user functions by index, others by name.
      {"not(x)", R"(6 "x", 20 1 "not")"},
      {"not (x)", R"(6 "x", 20 1 "not")"},
      {"f()", R"(20 0 "f")"},
      {"f(a,)", R"(6 "a", 9, 20 2 "f")"},
      {"f(,a)", R"(9, 6 "a", 20 2 "f")"},
      {"abcdefghijklm(1)", R"(2 (1), 20 1 "abcdefghij")"},
      {"UPPER(x)", R"(6 "x", 5 1 0)"},
      {"substr('abc', 1)", R"(1 "abc", 2 (1), 4 2 2)"},
      {"Date ()", R"(4 1 0)"},
      // Constants.
      {"1.5", R"(3 (1.5))"},
      {".5", R"(3 (0.5))"},
      {"5.", R"(3 (5))"},
      {"'a\"b'", R"(1 "a"b")"},
      {"\"\"", R"(1 "")"},
      {".t. = .F.", R"(8 1, 8 0, 7 5)"},
      {"NEM", R"(8 0)"},
      {"yes", R"(8 1)"},
      {"Igen", R"(8 1)"},
      {"nil", R"(9)"},
      // Arrays and indices.
      {"{}", R"(15 0)"},
      {"{1,}", R"(2 (1), 9, 15 2)"},
      {"{,}", R"(9, 9, 15 2)"},
      {"{10,20,30}[2]", R"(2 (10), 2 (20), 2 (30), 15 3, 2 (2), 16 1)"},
      {"(a)[1,2]", R"(6 "a", 2 (1), 2 (2), 16 2)"},
      {"f(x)[1][2]", R"(6 "x", 20 1 "f", 2 (1), 16 1, 2 (2), 16 1)"},
      {"(x)[1] := 2", R"(6 "x", 2 (1), 17 1, 2 (2), 7 6)"},
      // Code blocks: the body's code starts with the binding of its parameters.
      {"{|a,b| a+b}", R"(11 {14 2, 12 0, 12 1, 7 1})"},
      {"{ || 1}", R"(11 {14 0, 2 (1)})"},
      {"{|a| a := 1}", R"(11 {14 1, 13 0, 2 (1), 7 6})"},
      {"{|a| {|b| a+b}}", R"(11 {14 1, 11 {14 1, 12 0, 12 1, 7 1}})"},
      {"{|a| {1, a}}", R"(11 {14 1, 2 (1), 12 0, 15 2})"},
      // Alias references.
      {"ALIAS->FIELD", R"(19 "ALIAS", 6 "FIELD")"},
      {"ALIAS.FIELD", R"(19 "ALIAS", 6 "FIELD")"},
      {"alias .x + 1", R"(19 "alias", 6 "x", 2 (1), 7 1)"},
  };
  for (const Case& C : Cases) EXPECT_EQ(CodeOf(C.Text), C.Code) << C.Text;

  // A character 0 ends the text.
  const std::string WithZero("1+2\0garbage", 11);
  EXPECT_EQ(CodeOf(WithZero), R"(2 (1), 2 (2), 7 1)");
}

TEST_F(ExprCompiler, ReportsTheErrorsOfTheTable) {
  // Counting its quotes, Long254 holds 254 characters of text and compiles; one character more
  // gives error 6.
  const std::string Long254 = "'" + std::string(254, 'x') + "'";
  const std::string Long255 = "'" + std::string(255, 'x') + "'";
  struct Case {
    std::string Text;
    int Error;
  };
  // Error 0 means the text compiled. The cases show that tabs and line feeds are not blanks, and
  // that a bare name cannot be indexed until it is put in parentheses. A parameter list takes no
  // spaces. A space may come before an alias dot but not after it. Only a name or an indexed
  // element can be assigned to.
  const Case Cases[] = {
      {"", 12},
      {"    ", 12},
      {"1 +", 2},
      {"(1+2", 1},
      {"1+2)", 1},
      {"f(1", 1},
      {"(1,2)", 4},
      {"1,2", 4},
      {"'abc", 6},
      {Long254, 0},
      {Long255, 6},
      {"1.2.3", 3},
      {"1..", 3},
      {"{1,2]", 8},
      {"(x)[1}", 7},
      {"1}", 7},
      {"[1}", 2},
      {"x AND y", 2},
      {"x .and. y", 2},
      {"{|a,b| a+b}", 0},
      {"{|a, b| a+b}", 2},
      {"{|a,,b| a}", 2},
      {"{|a|}", 2},
      {"{|a| }", 2},
      {"{|a| 1", 2},
      {"{|a|", 12},
      {"{|a| (a}", 1},
      {"{|a| f(a}", 7},
      {"{|a| 1 +}", 2},
      {"NIL := 1", 14},
      {"5 := 1", 14},
      {"(x) := 1", 14},
      {"'a' := 1", 14},
      {"x := 1", 0},
      {"ALIAS->", 19},
      {"ALIAS. x", 19},
      {"1\t+ 2", 2},
      {"1 +\n2", 2},
      {"+1", 2},
      {"()", 2},
      {"--5", 2},
      {".", 2},
      {". + 1", 2},
      {"a b", 2},
      {"1 2", 2},
      {"x[1]", 2},
      {"{1}[]", 2},
      {"{1}[1,]", 2},
      // Brackets still open at the end are errors.
      {"{1,2", 7},
      {"(x)[1", 8},
      {"{", 2},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(CompileError(C.Text), C.Error) << C.Text;
    if (C.Error != 0) {
      // A failed compile leaves no code behind.
      EXPECT_EQ(E.Code().Size(), 0u) << C.Text;
    }
  }
}

TEST_F(ExprCompiler, ErrorTexts) {
  CompileError("1 +");
  // The error text quotes the expression, and a later successful compile empties it again.
  EXPECT_EQ(E.CompileErrorText(), "Szintaktikus hiba (1 +)");
  CompileError("1 + 2");
  EXPECT_EQ(E.CompileErrorText(), "");
  EXPECT_STREQ(ExprErrorText(0), "");
  // The table's texts end at 21, so both 0 and 22 give an empty text.
  EXPECT_STREQ(ExprErrorText(21), "Nem létező mező");
  EXPECT_STREQ(ExprErrorText(22), "");
}

TEST_F(ExprCompiler, AnIntegerBeyond32BitsRaisesTheConversionError) {
  // 2147483647 is the largest 32-bit signed integer. One more raises a conversion exception
  // instead of giving an error number, and still leaves no code.
  EXPECT_EQ(CompileError("2147483647"), 0);
  E.SetExpression("1 + 2147483648");
  EXPECT_THROW(E.CheckSyntax(), EConvertError);
  EXPECT_EQ(E.Code().Size(), 0u);
}

TEST_F(ExprCompiler, LimitsEndInErrorFive) {
  auto Nested = [](int Depth) { return std::string(Depth, '(') + "1" + std::string(Depth, ')'); };
  // Fifty levels of parentheses compile and 51 fail, and even 100000 levels still end in error 5.
  EXPECT_EQ(CompileError(Nested(50)), 0);
  EXPECT_EQ(CompileError(Nested(51)), 5);
  EXPECT_EQ(CompileError(Nested(100000)), 5);

  auto Blocks = [](int Depth) {
    std::string Text;
    for (int I = 0; I < Depth; ++I) Text += "{||";
    return Text + "1" + std::string(Depth, '}');
  };
  EXPECT_EQ(CompileError(Blocks(50)), 0);
  EXPECT_EQ(CompileError(Blocks(51)), 5);
  EXPECT_EQ(CompileError(Blocks(20000)), 5);

  auto Call = [](int Args) {
    std::string Text = "f(1";
    for (int I = 1; I < Args; ++I) Text += ",1";
    return Text + ")";
  };
  // 255 arguments compile; the 256th gives error 5.
  EXPECT_EQ(CompileError(Call(255)), 0);
  EXPECT_EQ(CompileError(Call(256)), 5);

  // Code beyond 65535 bytes, and text beyond 65535 characters.
  std::string Sum = "x";
  while (Sum.size() < 20000) Sum += "+x";
  // The loop stops at 20000 characters, which is 10000 names joined by +, and their code passes
  // the 65535-byte limit.
  EXPECT_EQ(CompileError(Sum), 5);
  EXPECT_EQ(CompileError(std::string(65536, ' ') + "1"), 5);
}

TEST_F(ExprCompiler, OperandReaders) {
  // A reader of "@" and digits; the latest registered is tried first.
  auto* Reader = new TVxExprOperandusCtrl;
  Reader->OnParse = [](const std::string& Text, std::string& Operand, int& Consumed) {
    if (Text.empty() || Text[0] != '@') return false;
    Consumed = 1;
    while (Consumed < static_cast<int>(Text.size()) && isdigit(static_cast<unsigned char>(Text[Consumed])))
      ++Consumed;
    Operand = Text.substr(1, Consumed - 1);
    return true;
  };
  ExprOperandusCtrls().Add(new TVxExprOperandusCtrl);  // answers nothing
  ExprOperandusCtrls().Add(Reader);
  // The reader takes "@12", 3 characters, and hands back "12" as the operand; the rest of the text
  // is compiled as usual.
  EXPECT_EQ(CodeOf("@12+1"), R"(18 1 "12", 2 (1), 7 1)");
  // A reader that claims more than it was offered cannot move past the text.
  Reader->OnParse = [](const std::string&, std::string& Operand, int& Consumed) {
    Operand.assign(1, 'x');
    Consumed = 1000;
    return true;
  };
  EXPECT_EQ(CodeOf("abc"), R"(18 1 "x")");
}

// A random expression that mostly follows the grammar.
std::string RandomExpression(std::mt19937& Random, int Depth) {
  static const char* const Leaves[] = {"1", "2.5", "0", "'ab'", "\"\"", ".T.", "NIL", "a", "b", "x", "date()", "{}"};
  static const char* const Infix[] = {"+", "-", "*", "/", "%", "$", "=", "<>", ">=", "<", " and ", " or ", ":="};
  static const char* const Calls[] = {"iif", "eval", "substr", "len", "str", "max", "transform", "padr", "f"};
  // At depth 0, Pick is 0 and a leaf is returned, which ends the recursion. Above depth 0, picks 0
  // and 9 also give a leaf, and picks 1 and 2 give an infix pair.
  const int Pick = Depth <= 0 ? 0 : static_cast<int>(Random() % 10);
  auto Sub = [&] { return RandomExpression(Random, Depth - 1); };
  switch (Pick) {
    case 1:
    case 2:
      return Sub() + Infix[Random() % std::size(Infix)] + Sub();
    case 3:
      return std::string(Random() % 2 ? "-" : "!") + "(" + Sub() + ")";
    case 4: {
      std::string Text = std::string(Calls[Random() % std::size(Calls)]) + "(";
      // Builds zero to three arguments, with a comma after each one except the last.
      for (int I = static_cast<int>(Random() % 4); I > 0; --I) Text += Sub() + (I > 1 ? "," : "");
      return Text + ")";
    }
    case 5:
      return "{" + Sub() + "," + Sub() + "}";
    case 6:
      return "{|a,q|" + Sub() + "}";
    case 7:
      return "(" + Sub() + ")[" + Sub() + "]";
    case 8:
      // Applies & to a string constant that holds either "a+1" or "&b".
      return "&'" + std::string(Random() % 2 ? "a+1" : "&b") + "'";
    default:
      return Leaves[Random() % std::size(Leaves)];
  }
}

// Random texts, of the language's pieces or mostly following its grammar
// with a few characters changed: the compiler answers a code and the code it
// leaves runs, whatever the text.
TEST_F(ExprCompiler, FuzzedTextsNeverBreakTheCompilerOrTheRun) {
  static const char* const Pieces[] = {
      "(", ")", "{", "}", "[", "]", "|", ",", " ", "'", "\"", ".", "->", ":=", "&", "!", "-", "+", "*", "/",
      "%", "$", "=", "<", ">", "#", "and", "or", "not", ".and.", ".T.", "NIL", "1", "2.5", "0", "a", "b",
      "x", "eval", "iif", "substr", "len", "{|a|", "{|a,b|", "f", "\t", "'ab'", "@", "\\", "max",
  };
  static const char Noise[] = "(){}[]|,'\". +-*&";
  // A fixed seed makes every run try the same texts, so a failure repeats.
  std::mt19937 Random(20240229);
  int Compiled = 0;
  for (int Round = 0; Round < 20000; ++Round) {
    // The state and the variables a, b and x are reset every round, because an earlier text may
    // have assigned to them or left state behind.
    ResetExprState();
    Var("a")->SetInteger(1);
    Var("b")->SetString("b");
    Var("x")->SetArray();
    std::string Text;
    // Even rounds join 1 to 24 random pieces; odd rounds build a depth-4 expression.
    if (Round % 2 == 0) {
      const int Count = 1 + static_cast<int>(Random() % 24);
      for (int I = 0; I < Count; ++I) Text += Pieces[Random() % std::size(Pieces)];
    } else {
      Text = RandomExpression(Random, 4);
      // Up to two characters of a non-empty text are overwritten with noise. sizeof Noise - 1
      // keeps the closing zero out of the pick.
      for (int I = static_cast<int>(Random() % 3); I > 0 && !Text.empty(); --I)
        Text[Random() % Text.size()] = Noise[Random() % (sizeof Noise - 1)];
    }
    E.SetExpression(Text);
    try {
      if (E.CheckSyntax() == 0) {
        ++Compiled;
        ASSERT_GT(E.Code().Size(), 0u) << Text;
        std::string Result;
        E.ExecuteToString(Result);
      } else {
        ASSERT_EQ(E.Code().Size(), 0u) << Text;
      }
    } catch (const Exception&) {
      // A platform exception (a number too large) is a clean outcome.
    }
    // These checks hold after every round, including a round that ended in an exception.
    ASSERT_TRUE(ExprState().ExprStack.empty()) << Text;
    ASSERT_EQ(ExprState().RunDepth, 0) << Text;
  }
  EXPECT_GT(Compiled, 3000);  // much of the grammar half compiles
}

}  // namespace
}  // namespace vx::testing
