#include "rtl/Finally.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vx {
namespace {

// The guard and the one-body form end a body the same way: the step always
// runs; the body's error wins over the step's; on a normal end the step's
// error reaches the caller.
TEST(Finally, TheGuardAndTryFinallyEndABodyAlike) {
  struct Case {
    bool BodyRaises, StepRaises;
    const char* Reaching;  // the error the caller sees, "" for none
  };
  const Case Cases[] = {{false, false, ""}, {true, false, "body"}, {false, true, "step"}, {true, true, "body"}};
  for (const Case& C : Cases) {
    for (bool Guard : {true, false}) {
      int Steps = 0;
      auto Body = [&] {
        if (C.BodyRaises) throw std::runtime_error("body");
      };
      auto Step = [&] {
        ++Steps;
        if (C.StepRaises) throw std::runtime_error("step");
      };
      std::string Reached;
      try {
        if (Guard) {
          TFinally Done(Step);
          Body();
        } else {
          TryFinally(Body, Step);
        }
      } catch (const std::runtime_error& E) {
        Reached = E.what();
      }
      EXPECT_EQ(Steps, 1) << C.BodyRaises << C.StepRaises << Guard;
      EXPECT_EQ(Reached, C.Reaching) << C.BodyRaises << C.StepRaises << Guard;
    }
  }
}

}  // namespace
}  // namespace vx
