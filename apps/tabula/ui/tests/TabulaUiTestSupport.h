// Helpers of the tests of Tabula's windows that reach into the form pages
// (in a file of their own: the pages' cell styles and the data grid's
// column states share names).
#pragma once

#include <string>

namespace vx {
class TWinControl;
}

namespace vx::test {

// The text the field with that identifier shows under Root; "-" when there
// is no such field.
std::string PageFieldText(TWinControl* Root, const std::string& Ident);
// The identifier switch of the screen.
bool ScreenIdentsShown();

}  // namespace vx::test
