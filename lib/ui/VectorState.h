// Private to lib/ui: the processor's wide vector state after Qt has drawn.
// Qt's AVX2 fills return with the upper halves of the 256-bit registers
// still in use. Until something clears them, the packed SSE instructions
// that follow, in Qt's next drawing operation, in ours and in the caller's,
// run several times slower on processors that track that state. Cleared
// after each drawing operation, the preview's page images are drawn about a
// fifth faster, and pages of 300 dots an inch a little faster.
#pragma once

namespace vx {

// Marks the upper halves of the vector registers as unused (vzeroupper)
// where the processor has them; nothing elsewhere. Cheap enough to call after
// every drawing operation; must not be called while a caller holds values in
// 256-bit registers (no C++ code does across a call).
void ClearUpperVectorState();

}  // namespace vx
