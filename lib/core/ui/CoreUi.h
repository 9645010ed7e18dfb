// What the library core asks of the visual layer, installed once at a
// program's start (after the application is initialised): windows of
// registered form classes opened by class name for the dictionary's form
// entries and the function pages (core/FormOpener.h), and the SQL wait
// cursor of the BDE helpers on the screen's cursor (core/Bde.h).
//
// Main thread only.
#pragma once

namespace vx {

// Installs the form opener and the screen-cursor hooks; calling it again
// changes nothing.
void InstallCoreUi();

}  // namespace vx
