#include "controls/VxControls.h"

#include "controls/VxCheckLst.h"
#include "controls/VxDorodadudud.h"
#include "controls/VxForms.h"
#include "controls/VxGridEdit.h"
#include "controls/VxStdCtrls.h"
#include "controls/VxToolEdit.h"

namespace vx {

void RegisterControlsClasses() {
  RegisterVxStdCtrlsClasses();
  RegisterVxFormsClasses();
  RegisterVxCheckLstClasses();
  RegisterGridEditClasses();
  RegisterTaxFormClasses();
  RegisterVxToolEditClasses();
}

}  // namespace vx
