#include "core/FormOpener.h"

namespace vx {

namespace {

IFormOpener* gOpener = nullptr;

IFormOpener& Opener() {
  if (gOpener == nullptr) throw Exception("OpenFormClass: no user interface is installed to open windows");
  return *gOpener;
}

}  // namespace

IFormOpener* SetFormOpener(IFormOpener* Opener) {
  IFormOpener* Old = gOpener;
  gOpener = Opener;
  return Old;
}

TComponent* OpenFormClass(TClass FormClass, TComponent* Grid, bool NewInstance) {
  return Opener().OpenFormClass(FormClass, Grid, NewInstance);
}

void ShowForm(TComponent* Form) { Opener().ShowForm(Form); }

}  // namespace vx
