// Pictures of controls for looking at them: a control (a form with its
// classic frame and caption, when asked) painted into a bitmap in the
// paint-copy state, as printing does, and saved as PNG. Used by tools/shot
// and by the tests.
#pragma once

#include <memory>
#include <string>

#include "ui/Controls.h"

namespace vx {

// The control painted into a new bitmap of its size (a form: its client
// area, or with WithFrame its whole window with a classic frame and caption).
std::unique_ptr<TBitmap> SnapshotControl(TWinControl* Control, bool WithFrame = false);
// Saves a bitmap as a PNG file (raises EInvalidGraphicOperation when it cannot).
void SaveBitmapAsPng(TBitmap* Bitmap, const std::string& FileName);

}  // namespace vx
