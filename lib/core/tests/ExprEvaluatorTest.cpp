/*
 * Tests for compiling and running expressions on a shared ExprTest fixture: operators and their
 * type rules, variables, arrays, code blocks, macros, registered functions and operand readers,
 * datasets and their aliases. Most cases go through Run or ExpectResults, which compile and run a
 * text and report its result type, display text, run error and error detail. Other tests write
 * bytecode straight into E.Code() to run what the compiler would not produce. Several tests also
 * check the shared ExprState, such as the value stack, the argument count and the run depth, after
 * a run ends normally or by an exception. With a dataset set through SetExprDataSet, unqualified
 * names read that dataset's current record.
 */
#include <map>
#include <random>
#include <string>

#include "ExprTestSupport.h"
#include "core/ExprCode.h"
#include "data/Field.h"
#include "data/FieldDefs.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/Prompt.h"
#include "rtl/Variant.h"
#include "testing/data/TestDataSet.h"

namespace vx::testing {
namespace {

using ExprEvaluator = ExprTest;

// Integer results wrap at 32 bits: 2147483647+1 gives -2147483648, 65536*65536 is 2^32 and gives
// 0, and -2147483647-2 wraps to 2147483647. Modulo with real operands gives what truncated
// operands give: 7.9%2 gives 7%2 = 1, -7.9%2.9 gives -7%2 = -1, and 7%0.5 gives 7%0, which is 0
// and not an error. Division always gives an extended value, and a zero divisor gives 0.
TEST_F(ExprEvaluator, Arithmetic) {
  // Declares x so that the last entry has a variable to assign to.
  Var("x");
  ExpectResults(
                {
                    {"1+2", VxVtNumerikus, "3"},
                    {"7/2", VxVtExtended, "3,5"},
                    {"1/0", VxVtExtended, "0"},
                    {"1.5/0.0", VxVtExtended, "0"},
                    {"6/3", VxVtExtended, "2"},
                    {"7%2", VxVtNumerikus, "1"},
                    {"-7%2", VxVtNumerikus, "-1"},
                    {"7%-2", VxVtNumerikus, "1"},
                    {"7%0", VxVtNumerikus, "0"},
                    {"7.9%2", VxVtNumerikus, "1"},
                    {"-7.9%2.9", VxVtNumerikus, "-1"},
                    {"7%0.5", VxVtNumerikus, "0"},
                    {"(-2147483647-1)%-1", VxVtNumerikus, "0"},
                    {"2147483647+1", VxVtNumerikus, "-2147483648"},
                    {"-2147483647-2", VxVtNumerikus, "2147483647"},
                    {"65536*65536", VxVtNumerikus, "0"},
                    {"(-2147483647-1)*-1", VxVtNumerikus, "-2147483648"},
                    {"-(-2147483647-1)", VxVtNumerikus, "-2147483648"},
                    {"1+2.5", VxVtExtended, "3,5"},
                    {"2.5*2", VxVtExtended, "5"},
                    {"-2.5", VxVtExtended, "-2,5"},
                    {"'ab'+'cd'", VxVtString, "abcd"},
                    {"-'a'", VxVtNil, "-", 10},
                    {"!1", VxVtNil, "not", 10},
                    {"'a'+1", VxVtNil, "+", 10},
                    {"x := 5", VxVtNumerikus, "5"},
                }
                );
}

// String equality needs equal lengths, so a trailing blank makes 'abc' differ from 'abc '. Order
// follows bytes, not case, so 'B' is less than 'a'. Logical values only support equality tests,
// and '<' and '<=' report the details of '>=' and '>'. NIL compares with any type without an
// error, although these cases give results that are not symmetric.
TEST_F(ExprEvaluator, Comparisons) {
  ExpectResults(
                {
                    {"'ab'='abc'", VxVtLog, ".F."},
                    {"'abc'='abc '", VxVtLog, ".F."},
                    {"'abc'='abc'", VxVtLog, ".T."},
                    {"'a'<'b'", VxVtLog, ".T."},
                    {"'B'<'a'", VxVtLog, ".T."},
                    {"'á'>'b'", VxVtLog, ".T."},  // byte order of the code page
                    {"'ab'>='ab'", VxVtLog, ".T."},
                    {"'ab'<'abc'", VxVtLog, ".T."},
                    {"1=1.0", VxVtLog, ".T."},
                    {"2>1.5", VxVtLog, ".T."},
                    {"1.5<=1", VxVtLog, ".F."},
                    {"1#2", VxVtLog, ".T."},
                    {".T.=.T.", VxVtLog, ".T."},
                    {".T.<>.F.", VxVtLog, ".T."},
                    {".T.>.F.", VxVtNil, ">", 10},
                    {".T.<.F.", VxVtNil, ">=", 10},
                    {".T.<=.F.", VxVtNil, ">", 10},
                    {"1 != 'a'", VxVtNil, "=", 10},
                    {"NIL=NIL", VxVtLog, ".T."},
                    {"NIL>NIL", VxVtLog, ".T."},
                    {"NIL<=NIL", VxVtLog, ".F."},
                    {"NIL=0", VxVtLog, ".F."},
                    {"NIL<0", VxVtLog, ".T."},
                    {"0>=NIL", VxVtLog, ".F."},
                    {"NIL#NIL", VxVtLog, ".F."},
                    {"'b'$'abc'", VxVtLog, ".T."},
                    {"'B'$'abc'", VxVtLog, ".F."},
                    {"''$'abc'", VxVtLog, ".F."},
                    {".T. and .F.", VxVtLog, ".F."},
                    {".T. or .F.", VxVtLog, ".T."},
                    {".T. and 1", VxVtNil, "and", 10},
                    {"1 or .T.", VxVtNil, "or", 10},
                    {"!.T.", VxVtLog, ".F."},
                });
}

// A run error stays on the component through RunError and RunErrorText, and the shared ExprState
// no longer keeps it. The next run clears both, and 1/0 raises no error.
TEST_F(ExprEvaluator, ErrorTextOfARun) {
  E.SetExpression(".T. and 1");
  ASSERT_EQ(E.CheckSyntax(), 0);
  std::string Text;
  E.ExecuteToString(Text);
  EXPECT_EQ(Text, "NIL");
  EXPECT_EQ(E.RunError(), 10);
  EXPECT_EQ(E.RunErrorText(), "Argument error:  :  and (.T. and 1)");
  EXPECT_EQ(ExprState().ExprError, 0);  // moved into the component

  E.SetExpression("1/0");
  ASSERT_EQ(E.CheckSyntax(), 0);
  E.ExecuteToString(Text);
  EXPECT_EQ(E.RunError(), 0);
  EXPECT_EQ(E.RunErrorText(), "");
}

// Every operator with every pairing of types: the pairs an operation takes
// give a result of the listed type, all others error 10 with the operator's
// detail and a NIL result.
TEST_F(ExprEvaluator, EveryOperatorWithEveryTypePairing) {
  // The 'D' sample names this variable, so every pairing that uses a date reads a date value.
  Var("d")->SetDate(45000.5);
  const std::map<char, std::string> Samples = {
      {'N', "NIL"}, {'I', "2"}, {'E', "2.5"}, {'L', ".T."}, {'S', "'a'"}, {'D', "d"}, {'A', "{1}"}, {'B', "{||1}"},
  };
  // Operator text, its detail, and "LR>T" for each pair it takes.
  const std::string Numbers = "II>I IE>E EI>E EE>E";
  // Each entry starting or ending in N lets NIL compare with every type. Only numbers, strings,
  // dates and NIL pairs have an order.
  const std::string Comparable = "IE>L EI>L EE>L II>L SS>L DD>L NN>L NI>L NE>L NL>L NS>L ND>L NA>L NB>L IN>L EN>L LN>L SN>L DN>L AN>L BN>L";
  struct Op {
    const char* Text;
    const char* Detail;
    std::string Pairs;
  };
  // The second column is the detail a refused pairing reports. For example '#', '<>' and '!=' all
  // report '='.
  const Op Ops[] = {
      {"+", "+", Numbers + " DI>D ID>D DE>D ED>D SS>S"},
      {"-", "-", Numbers + " DI>D DE>D ID>D ED>D DD>I"},
      {"*", "*", Numbers},
      {"/", "/", "II>E IE>E EI>E EE>E"},
      {"%", "%", "II>I IE>I EI>I EE>I"},
      {"=", "=", Comparable + " LL>L"},
      {"#", "=", Comparable + " LL>L"},
      {"<>", "=", Comparable + " LL>L"},
      {"!=", "=", Comparable + " LL>L"},
      {">=", ">=", Comparable},
      {"<", ">=", Comparable},
      {">", ">", Comparable},
      {"<=", ">", Comparable},
      {"$", "$", "SS>L"},
      {"and", "and", "LL>L"},
      {"or", "or", "LL>L"},
  };
  // A and B have no entry because no listed pair gives an array or a block.
  const std::map<char, vxValueType> Types = {{'N', VxVtNil}, {'I', VxVtNumerikus}, {'E', VxVtExtended},
                                             {'L', VxVtLog}, {'S', VxVtString},    {'D', VxVtDate}};
  for (const Op& O : Ops) {
    for (const auto& [L, LText] : Samples) {
      for (const auto& [R, RText] : Samples) {
        const std::string Text = "(" + LText + ") " + O.Text + " (" + RText + ")";
        const size_t At = O.Pairs.find(std::string{L, R, '>'});
        const TRunResult Result = Run(Text);
        if (At != std::string::npos) {
          EXPECT_EQ(Result.Error, 0) << Text;
          EXPECT_EQ(Result.Type, Types.at(O.Pairs[At + 3])) << Text;
        } else {
          EXPECT_EQ(Result.Error, 10) << Text;
          EXPECT_EQ(Result.Detail, O.Detail) << Text;
          EXPECT_EQ(Result.Type, VxVtNil) << Text;
        }
      }
    }
  }
}

TEST_F(ExprEvaluator, DateArithmetic) {
  const TDateTime Day = EncodeDate(2024, 3, 15);
  Var("d")->SetDate(Day);
  Var("morning")->SetDate(Day + 0.25);
  Var("evening")->SetDate(Day + 0.75);
  Var("yesterday")->SetDate(Day - 1);
  ExpectResults(
                {
                    {"d+1", VxVtDate, "2024.03.16."},
                    {"1+d", VxVtDate, "2024.03.16."},
                    {"d+1.9", VxVtDate, "2024.03.16."},
                    {"d+-1.9", VxVtDate, "2024.03.14."},
                    {"d-1", VxVtDate, "2024.03.14."},
                    {"d-1.5", VxVtDate, "2024.03.13."},
                    {"d-2.5", VxVtDate, "2024.03.13."},
                    {"morning-yesterday", VxVtNumerikus, "1"},
                    {"evening-yesterday", VxVtNumerikus, "2"},
                    {"d-yesterday", VxVtNumerikus, "1"},
                    {"morning=evening", VxVtLog, ".T."},
                    {"morning<evening", VxVtLog, ".F."},
                    {"yesterday<morning", VxVtLog, ".T."},
                });
  // A number minus a date is a date value holding the difference.
  E.SetExpression("45000 - d");
  // Execute hands back a value that the caller must Release.
  ASSERT_EQ(E.CheckSyntax(), 0);
  tVxValue* V = E.Execute();
  EXPECT_EQ(V->ValueType(), VxVtDate);
  EXPECT_EQ(V->AsDate(), 45000 - Day);
  V->Release();
}

// A local variable hides a global with the same name, and matching ignores case ("x" finds "X").
TEST_F(ExprEvaluator, NamesResolveToLocalThenGlobalVariables) {
  Var("x")->SetInteger(1);
  E.LocalVar()->Add("X")->Value()->SetInteger(2);
  EXPECT_EQ(Run("x").Text, "2");
  E.LocalVar()->Clear();
  EXPECT_EQ(Run("x").Text, "1");
  // The latest of two equal names wins.
  ExprVariables().Add("x")->Value()->SetInteger(3);
  // "X" finds the x added last (3) and not the one set to 1.
  EXPECT_EQ(Run("X").Text, "3");

  // Only the first unknown name, y, is reported.
  const TRunResult R = Run("y + z");
  EXPECT_EQ(R.Error, 18);
  EXPECT_EQ(R.Detail, "y");
  // An alias that matches no dataset gives error 20 with the alias as its detail.
  EXPECT_EQ(Run("ALIAS->FIELD").Error, 20);
  EXPECT_EQ(Run("ALIAS->FIELD").Detail, "ALIAS");
}

// An assignment writes through to the variable's tVxValue, and the expression returns the assigned
// value.
TEST_F(ExprEvaluator, AssignmentWritesVariablesArrayElementsAndParameters) {
  tVxValue* X = Var("x");
  X->SetInteger(1);
  EXPECT_EQ(Run("x := x + 1").Text, "2");
  EXPECT_EQ(X->AsInteger(), 2);

  tVxValue* A = Var("a");
  EXPECT_EQ(Run("a := {1, 2, 3}").Text, "{...}");
  // Index 2 counts from one, so the write lands in Elements(1), which counts from zero.
  EXPECT_EQ(Run("(a)[2] := 'b'").Text, "b");
  EXPECT_EQ(A->Elements(1)->AsString(), "b");
  // The array now holds 'b' and 3, and adding a string to a number is error 10.
  EXPECT_EQ(Run("(a)[2] + (a)[3]").Error, 10);

  // A parameter passed a variable shares its value.
  EXPECT_EQ(Run("eval({|p| p := 7}, x)").Text, "7");
  EXPECT_EQ(X->AsInteger(), 7);
  // A copied array shares its elements.
  Var("b");
  // b and a now share their elements, so writing (b)[1] changes element 0 of a.
  EXPECT_EQ(Run("b := a").Text, "{...}");
  Run("(b)[1] := 9");
  EXPECT_EQ(A->Elements(0)->AsInteger(), 9);
}

// Real indexes round halves to the even number: 1.5 and 2.5 both pick element 2, while 0.5 rounds
// to 0 and is out of range (error 15). An index into a number or a non-array element is also error
// 15, and a string index is error 10. An empty slot in an array literal holds NIL.
TEST_F(ExprEvaluator, Arrays) {
  ExpectResults(
                {
                    {"{10,20,30}[2]", VxVtNumerikus, "20"},
                    {"{10,20}[3]", VxVtNil, "Array", 15},
                    {"{10,20}[0]", VxVtNil, "Array", 15},
                    {"{10,20}[1.5]", VxVtNumerikus, "20"},
                    {"{10,20}[2.5]", VxVtNumerikus, "20"},
                    {"{10,20}[0.5]", VxVtNil, "Array", 15},
                    {"{10,20}['a']", VxVtNil, "Array", 10},
                    {"(5)[1]", VxVtNil, "Array", 15},
                    {"{{1,2},{3,4}}[2,1]", VxVtNumerikus, "3"},
                    {"{{1,2},{3,4}}[2][2]", VxVtNumerikus, "4"},
                    {"{{1,2},3}[2,1]", VxVtNil, "Array", 15},
                    {"{}", VxVtDim, "{...}"},
                    {"{1,,3}[2]", VxVtNil, "NIL"},
                });
}

// Missing arguments read as NIL and extra arguments are ignored. eval of anything but a block, or
// with no arguments, is error 13.
TEST_F(ExprEvaluator, CodeBlocks) {
  ExpectResults(
                {
                    {"{|a,b| a+b}", VxVtBlock, "{|| }"},
                    {"eval({|a,b| a+b}, 1, 2)", VxVtNumerikus, "3"},
                    {"eval({|a,b| b}, 1)", VxVtNil, "NIL"},
                    {"eval({|a| a}, 1, 2, 3)", VxVtNumerikus, "1"},
                    {"eval({|| 5})", VxVtNumerikus, "5"},
                    {"eval(5)", VxVtNil, "eval", 13},
                    {"eval()", VxVtNil, "eval", 13},
                    // Blocks inside blocks reach the enclosing parameters.
                    {"eval(eval({|a| {|b| a+b}}, 10), 5)", VxVtNumerikus, "15"},
                    {"eval({|a| eval({|b| a*b}, 3)}, 2)", VxVtNumerikus, "6"},
                    {"eval({|a| eval({|b| eval({|c| a+b+c}, 3)}, 2)}, 1)", VxVtNumerikus, "6"},
                    // The macro of a block does not see its parameters.
                    {"eval({|a| &'a'}, 1)", VxVtNil, "&", 18},
                });
}

// Without a function that runs only one branch, the recursive branch would also run at n = 1 and
// the recursion would never end.
TEST_F(ExprEvaluator, ABlockThatRunsItselfSeesItsOwnArguments) {
  // cond(c, b1, b2) runs only the chosen block, so recursion can end.
  TVxExprFunction* Cond = ExprFunctions().Add();
  Cond->SetName("cond");
  Cond->OnFunction = [](TVxExpression* X) {
    // Argument 1 picks argument 2 when it is true and argument 3 when it is false.
    const tVxValue& Chosen = X->Arg(X->ArgLogical(1) ? 2 : 3);
    // A chosen argument that is not a block leaves the result unset.
    if (Chosen.AsBlock() != nullptr) X->SetResult(Chosen.AsBlock()->Execute());
  };
  Var("fact");
  // eval(fact, 5) unfolds to 5*4*3*2*1 = 120, and each level reads its own n.
  Run("fact := {|n| cond(n <= 1, {|| 1}, {|| n * eval(fact, n - 1)})}");
  EXPECT_EQ(Run("eval(fact, 5)").Text, "120");
}

// A macro that expands to itself and a block that evaluates itself both end in error 16. RunDepth
// returns to 0 afterwards, so later runs start clean.
TEST_F(ExprEvaluator, RecursionEndsInErrorSixteen) {
  Var("x")->SetString("&x");
  TRunResult R = Run("&x");
  EXPECT_EQ(R.Error, 16);
  EXPECT_EQ(R.Detail, "&");
  Var("b");
  Run("b := {|n| eval(b, n)}");
  R = Run("eval(b, 1)");
  EXPECT_EQ(R.Error, 16);
  EXPECT_EQ(ExprState().RunDepth, 0);
}

// The block overwrites b, the variable it is running from, during its own run. The run must still
// finish and return 1.
TEST_F(ExprEvaluator, ABlockMayDropTheValueItRunsFrom) {
  tVxValue* B = Var("b");
  Run("b := {|| b := 1}");
  EXPECT_EQ(Run("eval(b)").Text, "1");
  EXPECT_EQ(B->AsInteger(), 1);
}

// A macro text that fails to compile gives its syntax error 2, an unknown name gives 18, a
// non-string gives 10, and an empty string gives 12, each with '&' as the detail.
TEST_F(ExprEvaluator, Macros) {
  Var("x")->SetString("1+2");
  ExpectResults(
                {
                    {"&'1+2'", VxVtNumerikus, "3"},
                    {"&x * 2", VxVtNumerikus, "6"},
                    {"&'1 +'", VxVtNil, "&", 2},
                    {"&'q'", VxVtNil, "&", 18},
                    {"&5", VxVtNil, "&", 10},
                    {"&''", VxVtNil, "&", 12},
                });
}

// Functions are registered in the shared ExprFunctions list. A function with no handler returns
// NIL, and an unknown name gives error 17 with the name as its detail.
TEST_F(ExprEvaluator, UserFunctionsAndOperandReaders) {
  TVxExprFunction* Twice = ExprFunctions().Add();
  Twice->SetName("twice");
  Twice->FunctionProc = [](TVxExpression* X) { X->SetResultInteger(X->ArgInteger(1) * 2); };
  TVxExprFunction* Nothing = ExprFunctions().Add();
  Nothing->SetName("nothing");
  ExpectResults(
                {
                    {"twice(21)", VxVtNumerikus, "42"},
                    {"twice(twice(1) + 1) + 1", VxVtNumerikus, "7"},
                    {"nothing(1, 2)", VxVtNil, "NIL"},
                    {"missing(1)", VxVtNil, "missing", 17},
                });
  // A function registered after the compile is called by its name.
  E.SetExpression("later(1)");
  ASSERT_EQ(E.CheckSyntax(), 0);
  ExprFunctions().Add()->SetName("later");
  // Items(2) is expected to be the function just added as "later". Its handler is set only after
  // the compile as well.
  ExprFunctions().Items(2)->OnFunction = [](TVxExpression* X) { X->SetResultString("late"); };
  tVxValue* V = E.Execute();
  EXPECT_EQ(V->AsString(), "late");
  V->Release();

  auto* Reader = new TVxExprOperandusCtrl;
  // The reader claims only text that starts with '#'. For "#ab + 'c'" it takes the operand "ab"
  // and consumes three characters, so the value "<ab>" is added to 'c' and gives "<ab>c".
  Reader->OnParse = [](const std::string& Text, std::string& Operand, int& Consumed) {
    if (Text.rfind("#", 0) != 0) return false;
    Operand = Text.substr(1, 2);
    Consumed = 3;
    return true;
  };
  Reader->OnEvaluate = [](const std::string& Operand, tVxValue& Value) { Value.SetString("<" + Operand + ">"); };
  ExprOperandusCtrls().Add(Reader);
  EXPECT_EQ(Run("#ab + 'c'").Text, "<ab>c");
}

// A step that raises (a date moved by more days than a date can take, a
// real too large for an index) gives back every value the run made: the
// step's result, its operands, a negated value, a copied element.
TEST_F(ExprEvaluator, AStepThatRaisesGivesBackEveryValue) {
  // 1e300 days is far outside the range of a date, so every listed text raises EInvalidOp partway
  // through its run.
  Var("big")->SetExtended(1e300L);
  for (const char* Text : {"date() - big", "date() + big", "big - date()", "-(date() - big)",
                           "-big + (date() - big)", "{1, 'a'}[1] + (date() - big)",
                           "eval({|x| x - big}, date())", "{-big, date() - big}", "date() - big * big"}) {
    SCOPED_TRACE(Text);
    // The count of live values is taken before the component exists, so the final check covers
    // everything it made and kept.
    const int Before = tVxValue::LiveCount();
    {
      // A component keeps the values its runs make for its next runs: a
      // second run makes no more, and they go with the component.
      TVxExpression Local;
      Local.SetExpression(Text);
      ASSERT_EQ(Local.CheckSyntax(), 0);
      std::string Shown;
      EXPECT_THROW(Local.ExecuteToString(Shown), EInvalidOp);
      // Nothing stays on the shared stack after the exception.
      EXPECT_TRUE(ExprState().ExprStack.empty());
      const int AfterOne = tVxValue::LiveCount();
      EXPECT_THROW(Local.ExecuteToString(Shown), EInvalidOp);
      EXPECT_EQ(tVxValue::LiveCount(), AfterOne);
    }
    EXPECT_EQ(tVxValue::LiveCount(), Before);
  }
}

// The exception raised inside the block's function call passes out of the run. The stack, the
// argument count and the run depth must all return to their starting values, so that the next run
// works.
TEST_F(ExprEvaluator, AnExceptionLeavesTheStateAsTheRunFoundIt) {
  TVxExprFunction* Fail = ExprFunctions().Add();
  Fail->SetName("fail");
  Fail->FunctionProc = [](TVxExpression*) { throw EConvertError("boom"); };
  E.SetExpression("1 + eval({|a| fail(a)}, 2)");
  ASSERT_EQ(E.CheckSyntax(), 0);
  std::string Text;
  EXPECT_THROW(E.ExecuteToString(Text), EConvertError);
  EXPECT_TRUE(ExprState().ExprStack.empty());
  EXPECT_EQ(ExprState().ExprArgCount, 0);
  EXPECT_EQ(ExprState().RunDepth, 0);
  EXPECT_EQ(Run("1").Text, "1");
}

TEST_F(ExprEvaluator, ACompileDuringTheComponentsOwnRunLeavesThatRunToItsCode) {
  // A function that compiles and runs the component it is called from, as
  // the system controller's shared component may be used.
  TVxExprFunction* Again = ExprFunctions().Add();
  Again->SetName("again");
  // The handler replaces the code of the very component that is running it.
  Again->FunctionProc = [](TVxExpression* X) {
    X->SetExpression("2 * 3");
    if (X->CheckSyntax() == 0) X->SetResult(X->Execute());
  };
  E.SetExpression("1 + again() + 10");
  ASSERT_EQ(E.CheckSyntax(), 0);
  // The run already in progress keeps its own code, so the result is 1 + 6 + 10 = 17.
  tVxValue* V = E.Execute();
  EXPECT_EQ(V->DisplayText(), "17");
  V->Release();
  V = E.Execute();  // the code compiled last
  EXPECT_EQ(V->DisplayText(), "6");
  V->Release();
}

// Execute reads E.Code() as it is at each call, so edits made between runs take effect.
TEST_F(ExprEvaluator, CodeChangedBetweenRunsRunsAsItIsNow) {
  auto Shown = [this] {
    tVxValue* V = E.Execute();
    std::string Text = V->DisplayText();
    V->Release();
    return Text;
  };
  // The code is one ocInteger opcode followed by a 32-bit operand.
  E.Code().Emit({char(ocInteger), int32_t{5}});
  EXPECT_EQ(Shown(), "5");
  // Byte 1 is the first byte of that operand, and the expectation shows the constant becomes 6.
  E.Code().SetByte(1, 6);
  EXPECT_EQ(Shown(), "6");
  // The constant 6 stays first, so pushing 1 and adding gives 7.
  E.Code().Emit({char(ocInteger), int32_t{1}, char(ocInfix), char(ioAdd)});
  EXPECT_EQ(Shown(), "7");
  E.Code().Clear();
  EXPECT_EQ(Shown(), "NIL");
}

// The failed compile leaves no code. The run gives NIL and is not a run error.
TEST_F(ExprEvaluator, EmptyCodeRunsToNil) {
  E.SetExpression("1 +");
  EXPECT_EQ(E.CheckSyntax(), 2);
  std::string Text;
  E.ExecuteToString(Text);
  EXPECT_EQ(Text, "NIL");
  EXPECT_EQ(E.RunError(), 0);
}

TEST_F(ExprEvaluator, ExecuteToVariant) {
  struct Case {
    const char* Text;
    TVarType Type;
  };
  // The NIL and array cases expect varSmallint, the type V starts with.
  for (const Case& C : {Case{"1", varInteger}, {"1.5", varDouble}, {".T.", varBoolean}, {"'a'", varString},
                        {"date()", varDate}, {"NIL", varSmallint}, {"{1}", varSmallint}}) {
    E.SetExpression(C.Text);
    ASSERT_EQ(E.CheckSyntax(), 0);
    Variant V = int16_t{7};
    E.ExecuteToVariant(V);
    EXPECT_EQ(V.Type(), C.Type) << C.Text;
  }
}

// Code that does not come from the compiler: the run ends in an error,
// never in a stray read.
TEST_F(ExprEvaluator, DamagedCodeNeverBreaksTheRun) {
  // A fixed seed makes every round repeatable.
  std::mt19937 Random(7);
  Var("a")->SetInteger(1);
  for (int Round = 0; Round < 20000; ++Round) {
    E.Code().Clear();
    const int Size = static_cast<int>(Random() % 24);
    for (int I = 0; I < Size; ++I) {
      // Mostly valid opcodes with small operands.
      const uint32_t R = Random();
      // In about one byte out of four any byte value is used; the other bytes are kept between 0
      // and 21.
      E.Code().AppendByte(static_cast<uint8_t>(R % 4 == 0 ? R >> 8 : (R >> 8) % 22));
    }
    try {
      std::string Text;
      E.ExecuteToString(Text);
    } catch (const Exception&) {
    }
    // Whether a round ends with an error, a result or an exception, it must leave the shared stack
    // empty.
    ASSERT_TRUE(ExprState().ExprStack.empty());
  }
  E.Code().Clear();
  // An opcode without its operand is error 9.
  E.Code().Emit({char(ocInteger), int32_t{5}, char(ocInteger)});
  std::string Text;
  E.ExecuteToString(Text);
  EXPECT_EQ(E.RunError(), 9);
  E.Code().Clear();
  E.Code().Emit({char(ocInteger), int32_t{5}, char(ocInteger), int32_t{6}});
  E.ExecuteToString(Text);
  EXPECT_EQ(E.RunError(), 9);  // two values left
  E.Code().Clear();
  // A lone opcode 21 is also rejected with error 9.
  E.Code().Emit({char(21)});
  E.ExecuteToString(Text);
  EXPECT_EQ(E.RunError(), 9);
}

// A result of mrIgnore leaves V empty and lets the caller go on. A result of mrCancel raises
// EAbort. The prompt's text joins the error with the expression and with any message the caller
// passes. A clean run shows no prompt.
TEST_F(ExprEvaluator, EvaluateToVariantShowsErrorsWithCancelAndIgnore) {
  TPromptRecorder Prompt;
  Variant V = 5;
  E.EvaluateToVariant("2 * 21", V);
  EXPECT_EQ(V.AsInteger(), 42);
  EXPECT_TRUE(Prompt.Requests().empty());

  // Ignore: the caller goes on with what it has.
  Prompt.QueueAnswer(mrIgnore);
  E.EvaluateToVariant("1 +", V);
  EXPECT_TRUE(VarIsEmpty(V));
  Prompt.QueueAnswer(mrIgnore);
  E.EvaluateWithMessage("MAX(1,.T.)", "in the footer", V);
  EXPECT_TRUE(VarIsEmpty(V));
  ASSERT_EQ(Prompt.Requests().size(), 2u);
  EXPECT_EQ(Prompt.Requests()[0].Text, "Szintaktikus hiba (1 +)");
  EXPECT_EQ(Prompt.Requests()[1].Text, "Hibás paraméter:  :  Max (MAX(1,.T.))\r\nin the footer");
  EXPECT_EQ(Prompt.Requests()[1].DlgType, mtError);
  EXPECT_EQ(Prompt.Requests()[1].Buttons, (TMsgDlgButtons{mbCancel, mbIgnore}));

  // Cancel: the silent abort.
  Prompt.QueueAnswer(mrCancel);
  // RunError still holds the error after the abort.
  EXPECT_THROW(E.EvaluateToVariant("nosuchname", V), EAbort);
  EXPECT_EQ(E.RunError(), 18);
}

// Adds a dataset named PARTNER with one record, holding one field of each type the tests read, and
// makes it the default dataset for expressions.
class ExprWithDataSet : public ExprTest {
 protected:
  void SetUp() override {
    ExprTest::SetUp();
    DataSet->SetName("PARTNER");
    DataSet->FieldDefs()->Add("NAME", ftString, 10);
    DataSet->FieldDefs()->Add("AMOUNT", ftInteger);
    DataSet->FieldDefs()->Add("PRICE", ftFloat);
    DataSet->FieldDefs()->Add("PAID", ftBoolean);
    DataSet->FieldDefs()->Add("DAY", ftDate);
    DataSet->FieldDefs()->Add("SMALL", ftSmallint);
    DataSet->FieldDefs()->Add("COST", ftCurrency);
    DataSet->Open();
    DataSet->AppendRecord({"ABC", 12, 2.5, true, VarFromDateTime(EncodeDate(2024, 3, 15)), int16_t{3}, 1.5});
    SetExprDataSet(DataSet);
  }
  // Form must be declared before DataSet, because DataSet's initializer takes Form's address.
  TComponent Form{nullptr};
  TTestDataSet* DataSet = new TTestDataSet(&Form);
};

// A field of the default dataset hides a variable with the same name (amount gives 12, not 99),
// and matching ignores case. The string field keeps its size of 10, so it comes back padded. The
// currency field reads as NIL.
TEST_F(ExprWithDataSet, NamesReadTheDefaultDataSetsFieldsFirst) {
  Var("amount")->SetInteger(99);
  Var("other")->SetInteger(1);
  ExpectResults({
      {"NAME + '|'", VxVtString, "ABC       |"},
      {"amount", VxVtNumerikus, "12"},
      {"Price * 2", VxVtExtended, "5"},
      {"PAID", VxVtLog, ".T."},
      {"DAY + 1", VxVtDate, "2024.03.16."},
      {"SMALL", VxVtNumerikus, "3"},
      {"COST", VxVtNil, "NIL"},
      {"other", VxVtNumerikus, "1"},
      // An assignment to a field changes only the copy on the stack.
      {"NAME := 'x'", VxVtString, "x"},
      {"NAME", VxVtString, "ABC       "},
  });
  // With no default dataset, the variable is found again.
  SetExprDataSet(nullptr);
  EXPECT_EQ(Run("amount").Text, "99");
}

// Names are resolved again against the current dataset on each run. Other's float AMOUNT gives
// 2.25*2 = 4,5.
TEST_F(ExprWithDataSet, ACompiledExpressionFollowsTheDataSetsAndTheirFieldsAsTheyAreNow) {
  E.SetExpression("AMOUNT * 2");
  ASSERT_EQ(E.CheckSyntax(), 0);
  auto Result = [this] {
    std::string Text;
    E.ExecuteToString(Text);
    return E.RunError() == 0 ? Text : "error " + std::to_string(E.RunError()) + " " + E.RunErrorDetail();
  };
  TTestDataSet Other;
  Other.FieldDefs()->Add("X", ftInteger);
  Other.FieldDefs()->Add("AMOUNT", ftFloat);
  Other.Open();
  Other.AppendRecord({1, 2.25});

  EXPECT_EQ(Result(), "24");
  SetExprDataSet(&Other);  // its field, at another place, of another type
  EXPECT_EQ(Result(), "4,5");
  SetExprDataSet(DataSet);
  EXPECT_EQ(Result(), "24");
  // A close frees the default fields and an open makes them anew.
  DataSet->Close();
  DataSet->Open();
  EXPECT_EQ(Result(), "24");
  // A dataset made where the last one was (a local of a loop) is another one.
  for (int Round = 0; Round < 2; ++Round) {
    TTestDataSet Local;
    Local.FieldDefs()->Add(Round == 0 ? "AMOUNT" : "Y", ftInteger);
    Local.FieldDefs()->Add(Round == 0 ? "Y" : "AMOUNT", ftInteger);
    Local.Open();
    Local.AppendRecord({5, 8});
    SetExprDataSet(&Local);
    // In round 0, AMOUNT is the first field (5) and the result is 10. In round 1 it is the second
    // field (8) and the result is 16.
    EXPECT_EQ(Result(), Round == 0 ? "10" : "16");
  }
  SetExprDataSet(DataSet);
  // A field freed: the name is no field any more.
  delete DataSet->FieldByName("AMOUNT");
  // With the field gone, the name is unknown until a variable with that name exists; the
  // variable's 7 then gives 14.
  EXPECT_EQ(Result(), "error 18 AMOUNT");
  Var("AMOUNT")->SetInteger(7);
  EXPECT_EQ(Result(), "14");
}

// A second record is added so that the second run reads different values.
TEST_F(ExprWithDataSet, AValueARunGaveOutIsNotTakenBackByTheNextRun) {
  DataSet->AppendRecord({"DEF", 34, 4.5, false, VarFromDateTime(EncodeDate(2024, 3, 16)), int16_t{4}, 2.5});
  auto Shown = [](const tVxValue* V) {
    if (V->ValueType() != VxVtDim) return V->DisplayText();
    std::string Text;
    for (int I = 0; I < V->Length(); ++I) Text += V->Elements(I)->DisplayText() + ";";
    return Text;
  };
  for (const char* Text : {"NAME", "AMOUNT + 1", "{AMOUNT, NAME, PRICE < 3}", "EVAL({|p| p}, AMOUNT)"}) {
    E.SetExpression(Text);
    ASSERT_EQ(E.CheckSyntax(), 0) << Text;
    DataSet->First();
    tVxValue* First = E.Execute();
    const std::string Before = Shown(First);
    DataSet->Next();
    tVxValue* Second = E.Execute();
    // The first result must keep what it showed, even after the second run and a move to the next
    // record.
    EXPECT_EQ(Shown(First), Before) << Text;
    EXPECT_NE(Shown(Second), Before) << Text;
    First->Release();
    Second->Release();
  }
}

// Two operands and an operation, and an operation after them, run as one
// step when the names are fields; they give what the steps one by one give.
TEST_F(ExprWithDataSet, StepsRunAsOneGiveWhatTheStepsGive) {
  // X is a variable, so only the field names take the combined path.
  Var("X")->SetInteger(3);
  ExpectResults({
      {"PAID and AMOUNT > 10", VxVtLog, ".T."},
      {"1 + 2 * AMOUNT", VxVtNumerikus, "25"},
      {".T. and AMOUNT + 2", VxVtNil, "and", 10},
      {"'a' + AMOUNT < 2", VxVtNil, "+", 10},
      {"NAME > 1 and .T.", VxVtNil, ">", 10},
      {"X * AMOUNT", VxVtNumerikus, "36"},  // a variable: one by one
      {"X < AMOUNT and AMOUNT < 100", VxVtLog, ".T."},
      {"1 > NOPE and .T.", VxVtNil, "NOPE", 18},
  });
  SetExprDataSet(nullptr);
  ExpectResults({{"AMOUNT > 10", VxVtNil, "AMOUNT", 18}});
  // An operation after the first three with no value under their result.
  E.Code().Clear();
  // The code is 2, 3, '<', 'and'. Only the single logical result is on the stack when 'and' runs,
  // so the run gives NIL with error 9.
  E.Code().Emit({char(ocInteger), int32_t{2}, char(ocInteger), int32_t{3}, char(ocInfix), char(ioLess), char(ocInfix),
                 char(ioAnd)});
  tVxValue* V = E.Execute();
  EXPECT_EQ(V->ValueType(), VxVtNil);
  EXPECT_EQ(ExprState().ExprError, 9);
  V->Release();
}

// With no containers, an alias is unknown (error 20). An unknown field under a known alias is
// error 21, with the field as its detail. Both '->' and '.' work and ignore case, and a field read
// through an alias is not padded.
TEST_F(ExprWithDataSet, AliasesReadTheDataSetsOfTheContainers) {
  ExpectResults({{"PARTNER->NAME", VxVtNil, "PARTNER", 20}});
  ExprState().ExprContainers.push_back(DataSet);
  ExpectResults({
      {"PARTNER->NAME + '|'", VxVtString, "ABC|"},  // not padded through an alias
      {"partner.amount", VxVtNumerikus, "12"},
      {"PARTNER->NOPE", VxVtNil, "NOPE", 21},
      {"OTHER->NAME", VxVtNil, "OTHER", 20},
  });
  // A form is searched through its components, the application through its forms.
  TComponent Application(nullptr);
  // Owner belongs to Application, and the second dataset belongs to Owner, so the alias is reached
  // two levels below the container.
  auto* Owner = new TComponent(&Application);
  auto* Second = new TTestDataSet(Owner);
  Second->SetName("SZAMLA");
  Second->FieldDefs()->Add("SZAM", ftInteger);
  Second->Open();
  Second->AppendRecord({7});
  ExprState().ExprContainers = {&Form};
  EXPECT_EQ(Run("PARTNER->AMOUNT").Text, "12");
  ExprState().ExprContainers = {&Application};
  EXPECT_EQ(Run("SZAMLA->SZAM").Text, "7");
}

}  // namespace
}  // namespace vx::testing
