// Pieces the dialogs of Tabula's windows build from.
#pragma once

namespace vx {

class TComponent;
class TLabel;
class TWinControl;

// A label owned by Owner on Parent at (X, Y) that shows "&" as it stands.
TLabel* NewDialogLabel(TWinControl* Parent, TComponent* Owner, const char* Caption, int X, int Y);

}  // namespace vx
