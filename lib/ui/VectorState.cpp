// The processor's wide vector state (see VectorState.h).
#include "ui/VectorState.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vx {

#if defined(__x86_64__) || defined(__i386__)

namespace {

// Compiled for AVX on its own, so the rest of the program stays for any x86-64.
__attribute__((target("avx"))) void ZeroUpper() { _mm256_zeroupper(); }

}  // namespace

void ClearUpperVectorState() {
  static const bool HasAvx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
  if (HasAvx) ZeroUpper();
}

#else

void ClearUpperVectorState() {}

#endif

}  // namespace vx
