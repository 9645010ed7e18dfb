// OpenFormClass: the library's way to open a window of a registered class for
// a dictionary form entry or a function page. Windows belong to the visual
// layer, which installs the opener; until then opening a window raises a
// clear error.
//
// The opener's contract: with NewInstance False an open window of FormClass
// (or of a class derived from it) among the application's components, then
// among the main form's MDI children, is freed first, so that at most one
// such window is open; a new window is created every time, owned by Grid (the
// data grid, used only as a component) when given, else by the application.
// The caller shows it.
//
// Main thread only.
#pragma once

#include "rtl/Object.h"

namespace vx {

class TComponent;

class IFormOpener {
 public:
  virtual ~IFormOpener() = default;
  // The new window; errors of the window's constructor propagate.
  virtual TComponent* OpenFormClass(TClass FormClass, TComponent* Grid, bool NewInstance) = 0;
  virtual void ShowForm(TComponent* Form) = 0;
};

// Installs the opener (nullptr: none) and returns the one it replaces. The
// caller keeps ownership.
IFormOpener* SetFormOpener(IFormOpener* Opener);

// Through the installed opener; raise Exception when there is none.
TComponent* OpenFormClass(TClass FormClass, TComponent* Grid, bool NewInstance);
void ShowForm(TComponent* Form);

}  // namespace vx
