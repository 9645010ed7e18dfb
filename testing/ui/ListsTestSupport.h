// Real input for the tests of the list, tab and bar controls: mouse
// buttons with modifiers and double clicks at a control's client point,
// keys with modifiers, and a borderless form shown at a known size.
#pragma once

#include <memory>
#include <string>

#include "ui/Controls.h"
#include "ui/Forms.h"

namespace vx::test {

enum class TMods { None = 0, Shift = 1, Ctrl = 2, Alt = 4 };
inline TMods operator|(TMods A, TMods B) { return static_cast<TMods>(static_cast<int>(A) | static_cast<int>(B)); }

// A shown borderless form of the given client size (offscreen).
std::unique_ptr<TForm> ShownForm(int Width, int Height);
// Shows the form and waits for its window.
void ShowForm(TCustomForm* Form);

void MouseDown(TControl* Control, int X, int Y, int QtButton = 1, TMods Mods = TMods::None);
void MouseUp(TControl* Control, int X, int Y, int QtButton = 1, TMods Mods = TMods::None);
void MouseMoveTo(TControl* Control, int X, int Y);
void Click(TControl* Control, int X, int Y, int QtButton = 1, TMods Mods = TMods::None);
void DoubleClick(TControl* Control, int X, int Y);
// A key press and release in the form's focused widget.
void Key(TCustomForm* Form, int QtKey, TMods Mods = TMods::None);
// A typed character (code page 1250).
void TypeChar(TCustomForm* Form, char C);

}  // namespace vx::test
