// Tabula: the tax-form program. One dictionary system read from the DOS
// suite's INI files, the database session, then the main window.
#include <chrono>
#include <thread>

#include "bde/BdeEngine.h"
#include "controls/VxControls.h"
#include "core/Bde.h"
#include "core/SystemCtrl.h"
#include "core/SystemIni.h"
#include "core/ui/CoreUi.h"
#include "tabula/TabulaTables.h"
#include "tabula/ui/TabulaMain.h"
#include "ui/Forms.h"

int main(int argc, char** argv) {
  using namespace vx;
  StartSystemCtrl();
  SystemCtrl()->Clear();
  SystemCtrl()->AddSystem(new TVxSystemIni());
  InstallBdeEngine();
  SetupBdeSession("");
  InstallFileSetNotices();
  RestoreExportsCutShort();
  Application()->Initialize(argc, argv);
  Application()->SetTitle("Tabula");
  RegisterUiClasses();
  RegisterControlsClasses();
  InstallCoreUi();
  InstallTabulaUi();
  TTabulaForm* Main = nullptr;
  Application()->CreateForm(Main);
  Application()->Run();
  delete Main;  // writes the window's layout
  StopSystemCtrl();
  // The process ends three seconds after the window has closed, so that
  // the DOS programs the session shares its tables with see it go last.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  return 0;
}
