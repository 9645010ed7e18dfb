// Private to lib/ui: the processor's wide vector state after Qt has drawn.
// Qt's AVX2 fills can return with the upper halves of the 256-bit registers
// still in use. Until something clears them, every SSE instruction that
// follows, in our code or in the caller's (a printer's raster stage taking a
// page image apart), runs several times slower on processors that track that
// state: a 300 dpi page image took four times as long to turn into grey.
#pragma once

namespace vx {

// Marks the upper halves of the vector registers as unused (vzeroupper)
// where the processor has them; nothing elsewhere. Cheap enough to call after
// every drawing operation; must not be called while a caller holds values in
// 256-bit registers (no C++ code does across a call).
void ClearUpperVectorState();

}  // namespace vx
