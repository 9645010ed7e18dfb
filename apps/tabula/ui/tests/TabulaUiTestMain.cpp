// The test program of Tabula's windows: the Qt application exists (drawing
// offscreen) before any test runs; every dialog goes to a script that
// expects none, so a test that meets one prepares its reply.
#include <gtest/gtest.h>

#include "controls/VxControls.h"
#include "testing/DialogScript.h"
#include "ui/Forms.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  vx::Application()->Initialize(argc, argv);
  vx::RegisterUiClasses();
  vx::RegisterControlsClasses();
  vx::testing::TScriptedDialogs NoDialogs;
  return RUN_ALL_TESTS();
}
