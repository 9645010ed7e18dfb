// The classes of the visual controls area, registered by name for form
// files (the tax-form classes among them).
#pragma once

namespace vx {

// Registers every class of this area that a form file may hold (once is
// enough; again does no harm).
void RegisterControlsClasses();

}  // namespace vx
