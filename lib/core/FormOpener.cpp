/*
 * Keeps the one installed window opener in a file-level pointer and forwards every window request
 * to it. SetFormOpener swaps the pointer and returns the previous one, and FormOpener raises
 * Exception while none is installed.
 */
#include "core/FormOpener.h"

namespace vx {

namespace {

IFormOpener* gOpener = nullptr;

}  // namespace

IFormOpener& FormOpener() {
  if (gOpener == nullptr) throw Exception("OpenFormClass: no user interface is installed to open windows");
  return *gOpener;
}

IFormOpener* InstalledFormOpener() { return gOpener; }

IFormOpener* SetFormOpener(IFormOpener* Opener) {
  IFormOpener* Old = gOpener;
  gOpener = Opener;
  return Old;
}

TComponent* OpenFormClass(TClass FormClass, TComponent* Grid, bool NewInstance) {
  return FormOpener().OpenFormClass(FormClass, Grid, NewInstance);
}

void ShowForm(TComponent* Form) { FormOpener().ShowForm(Form); }

}  // namespace vx
