/*
 * Provides a helper that creates a positioned dialog label whose caption shows ampersands
 * literally instead of as hotkeys.
 */
#include "tabula/ui/DialogParts.h"

#include "ui/StdCtrls.h"

namespace vx {

TLabel* NewDialogLabel(TWinControl* Parent, TComponent* Owner, const char* Caption, int X, int Y) {
  auto* L = new TLabel(Owner);
  L->SetParent(Parent);
  L->SetShowAccelChar(false);
  L->SetCaption(Caption);
  L->SetLeft(X);
  L->SetTop(Y);
  return L;
}

}  // namespace vx
