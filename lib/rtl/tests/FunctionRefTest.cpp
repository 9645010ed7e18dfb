#include "rtl/FunctionRef.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

int CallTwice(TFunctionRef<int(int)> F) { return F ? F(F(1)) : -1; }

// A reference calls the very callable it was given (its state included),
// with the arguments and result passed through; an empty one is false.
TEST(FunctionRef, CallsTheCallableItWasGivenAndIsFalseWhenEmpty) {
  int Calls = 0;
  std::string Seen;
  auto Add = [&](int X) {
    ++Calls;
    Seen += std::to_string(X);
    return X + 10;
  };
  EXPECT_EQ(CallTwice(Add), 21);
  EXPECT_EQ(Calls, 2);
  EXPECT_EQ(Seen, "111");
  EXPECT_EQ(CallTwice([](int X) { return X * 3; }), 9);
  EXPECT_EQ(CallTwice(nullptr), -1);
  EXPECT_EQ(CallTwice({}), -1);
}

}  // namespace
}  // namespace vx
