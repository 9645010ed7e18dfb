// Helpers of the controls' tests: readable failure messages and test forms.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ui/Forms.h"

namespace vx {
// Rectangles, sizes and points in failure messages.
inline void PrintTo(const TRect& R, std::ostream* Os) {
  *Os << "(" << R.Left << ", " << R.Top << ", " << R.Right << ", " << R.Bottom << ")";
}
inline void PrintTo(const TSize& S, std::ostream* Os) { *Os << S.cx << " x " << S.cy; }
inline void PrintTo(const TPoint& P, std::ostream* Os) { *Os << "(" << P.X << ", " << P.Y << ")"; }
}  // namespace vx

namespace vx::test {

// A white form of the client size given, never shown.
std::unique_ptr<TForm> NewTestForm(int ClientWidth, int ClientHeight);
// The same form shown and made the active window (hover needs one).
std::unique_ptr<TForm> ShownTestForm(int ClientWidth, int ClientHeight);

// Reads a form file (text notation, or the binary stream when it starts
// with "TPF0") into Root, every class of the controls area registered; gives
// the properties no class publishes, as "Class.Property".
std::vector<std::string> LoadFormFile(TComponent* Root, const std::string& Data);

}  // namespace vx::test
