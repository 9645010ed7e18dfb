// Arkiva: the backup program. Initialise, create the main window, run.
#include "arkiva/system/SystemBackends.h"
#include "arkiva/ui/BackupMain.h"
#include "core/ui/CoreUi.h"
#include "ui/Forms.h"

int main(int argc, char** argv) {
  using namespace vx;
  Application()->Initialize(argc, argv);
  RegisterUiClasses();
  InstallCoreUi();
  InstallFileSetNotices();
  // Services, shutdown and window closing through the desktop's own services.
  InstallSystemBackends();
  InstallArkivaUi();
  TBackupForm* Main = nullptr;
  Application()->CreateForm(Main);
  Application()->Run();
  return 0;
}
