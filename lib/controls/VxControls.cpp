#include "controls/VxControls.h"

#include "controls/VxGridEdit.h"

namespace vx {

void RegisterControlsClasses() { RegisterGridEditClasses(); }

}  // namespace vx
