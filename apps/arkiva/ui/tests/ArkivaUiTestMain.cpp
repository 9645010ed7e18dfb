// The test program of Arkiva's windows: the Qt application exists (drawing
// offscreen) before any test runs; every dialog goes to a script that
// expects none, so a test that meets one prepares its reply.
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
