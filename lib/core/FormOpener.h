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
// The function pages (core/FuncPages.h) also watch the forms they open: they
// hook a form's close event and free their windows through the opener.
//
// Main thread only.
#pragma once

#include <functional>

#include "rtl/Object.h"

namespace vx {

class TComponent;

// A form's close event as the non-visual library sees it: Action is the
// form's close action (0 none, 1 hide, 2 free, 3 minimize), which the
// handler may change.
using TFormCloseHandler = std::function<void(TObject* Sender, int& Action)>;

class IFormOpener {
 public:
  virtual ~IFormOpener() = default;
  // The new window; errors of the window's constructor propagate.
  virtual TComponent* OpenFormClass(TClass FormClass, TComponent* Grid, bool NewInstance) = 0;
  virtual void ShowForm(TComponent* Form) = 0;
  // Whether Window is a form.
  virtual bool IsForm(TComponent* Window) = 0;
  // Frees a window of any class (a form announces its destruction,
  // OnDestroy, while it is still whole).
  virtual void FreeWindow(TComponent* Window) = 0;
  // Makes Handler the form's close handler and gives back the one it had
  // (empty when none).
  virtual TFormCloseHandler ReplaceCloseHandler(TComponent* Form, TFormCloseHandler Handler) = 0;
  // Clears the form's show and close handlers; nothing for another window.
  virtual void ClearFormEvents(TComponent* Form) = 0;
};

// Installs the opener (nullptr: none) and returns the one it replaces. The
// caller keeps ownership.
IFormOpener* SetFormOpener(IFormOpener* Opener);

// Through the installed opener; raise Exception when there is none.
TComponent* OpenFormClass(TClass FormClass, TComponent* Grid, bool NewInstance);
void ShowForm(TComponent* Form);
// The opener, or Exception when none is installed.
IFormOpener& FormOpener();
// The opener; nullptr when none is installed.
IFormOpener* InstalledFormOpener();

}  // namespace vx
