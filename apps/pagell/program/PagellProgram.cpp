// Pagell: the DOS print program. One instance per session: a second start
// ends at once, silently. Otherwise the main form sits behind its icon in the
// notification area and polls the printer slots until "Kilépés".
#include "pagell/ui/PagellMain.h"
#include "rtl/SingleInstance.h"
#include "ui/Forms.h"

int main(int argc, char** argv) {
  using namespace vx;
  const TSingleInstance Instance("Pagell_Vornel");
  if (!Instance.Acquired()) return 0;
  Application()->Initialize(argc, argv);
  RegisterUiClasses();
  Application()->SetTitle("Vornel Printer");
  TPagellForm* Main = nullptr;
  Application()->CreateForm(Main);
  Application()->Run();
  return 0;
}
