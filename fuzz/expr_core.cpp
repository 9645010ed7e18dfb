// The library core's expression language: a text compiled and, when it
// compiles, run against a table's fields and a few variables.
#include "FuzzTable.h"
#include "core/ExprRegistry.h"
#include "core/ExprState.h"
#include "core/Expression.h"
#include "core/VxValue.h"

using namespace vx;

namespace {

void AddVariables() {
  auto Add = [](const char* Name, void (*Set)(tVxValue&)) {
    auto* V = new tVxValue;
    Set(*V);
    ExprVariables().Add(Name, V);
    V->Release();
  };
  Add("BIG", [](tVxValue& V) { V.SetExtended(1e300L); });
  Add("N", [](tVxValue& V) { V.SetInteger(7); });
  Add("S", [](tVxValue& V) { V.SetString("sz\xF6veg"); });
  Add("D", [](tVxValue& V) { V.SetDate(45000); });
  Add("L", [](tVxValue& V) {
    V.SetArray();
    V.ArrayAdd(new tVxValue);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (AddVariables(), SetExprDataSet(&fuzz::ExprTable()), true);
  (void)Ready;
  fuzz::ExprTable().First();
  TVxExpression E;
  E.SetExpression(std::string(fuzz::AsText(Data, Size)));
  fuzz::Expect([&] {
    if (E.CheckSyntax() != 0) return;
    std::string Text;
    E.ExecuteToString(Text);
    E.RunErrorText();
  });
  return 0;
}
