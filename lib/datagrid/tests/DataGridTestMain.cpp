// The data grid's test program: the application object exists (drawing
// offscreen) before any test runs; prompts go to the error output unless a
// test records them; the settings (the registry) live in a folder of the run.
#include <gtest/gtest.h>

#include "rtl/Prompt.h"
#include "testing/TestSupport.h"
#include "ui/Forms.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  vx::testing::TempDir Settings;
  vx::testing::ScopedEnv SettingsDir("VX_SETTINGS_DIR", Settings.Path().string());
  vx::Application()->Initialize(argc, argv);
  vx::SetPromptHandler(nullptr);
  vx::RegisterUiClasses();
  return RUN_ALL_TESTS();
}
