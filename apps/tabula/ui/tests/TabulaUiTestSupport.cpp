/*
 * Finds the caption of a TNyEdit by its identifier anywhere under a window, walking every nested
 * window control, and passes on the screen's identifier switch as given by IsShowIdent.
 */
#include "TabulaUiTestSupport.h"

#include <functional>

#include "controls/VxDorodadudud.h"

namespace vx::test {

std::string PageFieldText(TWinControl* Root, const std::string& Ident) {
  std::string Text = "-";
  // Walk is a std::function so the lambda can call itself; when several fields share the
  // identifier, the last one met in the walk wins.
  std::function<void(TWinControl*)> Walk = [&](TWinControl* Parent) {
    for (int I = 0; I < Parent->ControlCount(); ++I) {
      TControl* C = Parent->Controls(I);
      if (auto* E = dynamic_cast<TNyEdit*>(C); E && E->Ident() == Ident) Text = E->Caption();
      if (auto* W = dynamic_cast<TWinControl*>(C)) Walk(W);
    }
  };
  Walk(Root);
  return Text;
}

bool ScreenIdentsShown() { return IsShowIdent(); }

}  // namespace vx::test
