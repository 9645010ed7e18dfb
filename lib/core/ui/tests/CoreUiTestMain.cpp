// The test program of the core's visual periphery: the Qt application exists
// (drawing offscreen) and the core's hooks are installed before any test runs;
// prompts go to the error output unless a test records them.
#include <gtest/gtest.h>

#include "core/ui/CoreUi.h"
#include "rtl/Prompt.h"
#include "ui/Forms.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Death tests start the program again for the one test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  vx::Application()->Initialize(argc, argv);
  vx::SetPromptHandler(nullptr);
  vx::RegisterUiClasses();
  vx::InstallCoreUi();
  return RUN_ALL_TESTS();
}
