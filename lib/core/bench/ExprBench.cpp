// Timing program of the expression evaluator (built, not run by the tests):
// compiles a typical filter expression once and evaluates it on each of
// 1,000,000 rows of a memory-held dataset, as the grid and the filter do.
// Prints the time of the plain walk over the rows and of the walk with one
// evaluation per row, each the best of five walks (the machine is shared).
//
//   build/lib/core/core_expr_bench [rows [expression]]
//
// The rows have NAME C30, CITY C20, AMOUNT integer, PRICE float, DAY date.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/ExprState.h"
#include "core/Expression.h"
#include "data/Field.h"
#include "data/FieldDefs.h"
#include "rtl/DateTime.h"
#include "rtl/Variant.h"
#include "testing/data/TestDataSet.h"

using namespace vx;

namespace {

double Seconds(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int Rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  static const char* const Cities[] = {"Budapest", "Debrecen", "Szeged", "Pécs", "Győr"};

  vx::testing::TTestDataSet DataSet;
  DataSet.FieldDefs()->Add("NAME", ftString, 30);
  DataSet.FieldDefs()->Add("CITY", ftString, 20);
  DataSet.FieldDefs()->Add("AMOUNT", ftInteger);
  DataSet.FieldDefs()->Add("PRICE", ftFloat);
  DataSet.FieldDefs()->Add("DAY", ftDate);
  DataSet.Open();
  const TDateTime Day = EncodeDate(2024, 1, 1);
  for (int I = 0; I < Rows; ++I)
    DataSet.AppendRecord({"Partner " + std::to_string(I), Cities[I % 5], I % 1000, (I % 997) * 1.25,
                          VarFromDateTime(Day + I % 365)});

  const std::string Text = argc > 2 ? argv[2] : "'Buda' $ CITY and AMOUNT > 100 and PRICE < 900.5";
  TVxExpression Expression;
  Expression.SetExpression(Text);
  if (Expression.CheckSyntax() != 0) {
    std::printf("%s\n", Expression.CompileErrorText().c_str());
    return 1;
  }

  constexpr int Walks = 5;
  double Walk = 1e9, Evaluated = 1e9;
  int Count = 0, Matches = 0;
  for (int W = 0; W < Walks; ++W) {
    auto Start = std::chrono::steady_clock::now();
    Count = 0;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) ++Count;
    Walk = std::min(Walk, Seconds(Start));

    Start = std::chrono::steady_clock::now();
    Matches = 0;
    Variant Result;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
      SetExprDataSet(&DataSet);
      Expression.ExecuteToVariant(Result);
      SetExprDataSet(nullptr);
      if (Expression.RunError() != 0) {
        std::printf("%s\n", Expression.RunErrorText().c_str());
        return 1;
      }
      if (Result.AsBoolean()) ++Matches;
    }
    Evaluated = std::min(Evaluated, Seconds(Start));
  }

  std::printf("rows %d, matches %d\n", Count, Matches);
  std::printf("walk over the rows:          %.3f s\n", Walk);
  std::printf("walk with one evaluation:    %.3f s\n", Evaluated);
  std::printf("evaluation per row:          %.0f ns\n", (Evaluated - Walk) / Count * 1e9);
  return 0;
}
