// The test program of the visual layer: the Qt application exists (drawing
// offscreen) before any test runs. Every dialog, the run-time's prompts
// included, goes to a script that expects none: a test that meets a dialog
// prepares its reply (testing/DialogScript.h) or records the prompts.
#include <gtest/gtest.h>

#include "testing/DialogScript.h"
#include "ui/Forms.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  vx::Application()->Initialize(argc, argv);
  vx::RegisterUiClasses();
  vx::testing::TScriptedDialogs NoDialogs;
  return RUN_ALL_TESTS();
}
