// The visual layer for the drivers whose readers draw or keep pictures: the
// Qt application drawing offscreen, made once per process before the first
// input, with the visual layer's classes registered, and a recording
// printer (named "Laser", 300 dpi, A4) in the printer's place; the printer
// is given back so that a driver can clear its record after each input.
#pragma once

#include <cstdlib>

#include "ui/Forms.h"
#include "ui/Printers.h"

namespace vx::fuzz {

inline TRecordingPrinter* StartUi() {
  static TRecordingPrinter* const Recorder = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int Argc = 1;
    static char Name[] = "fuzz";
    static char* Argv[] = {Name, nullptr};
    Application()->Initialize(Argc, Argv);
    RegisterUiClasses();
    TPrinterSpec Spec;
    Spec.Name = "Laser";
    Spec.PixelsPerInch = 300;
    auto* P = new TRecordingPrinter({Spec});
    delete SetPrinter(P);
    return P;
  }();
  return Recorder;
}

}  // namespace vx::fuzz
