#include "encoders/vector_registers.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define CAN_CLEAR_UPPER_HALVES 1
#endif

namespace encoders {

namespace {

#ifdef CAN_CLEAR_UPPER_HALVES
__attribute__((target("avx"))) void ZeroUpper() { _mm256_zeroupper(); }
#endif

}  // namespace

bool CpuHasAvx2() {
#ifdef CAN_CLEAR_UPPER_HALVES
  // The CPU's features are read first, as a static's initialiser may run
  // before they are.
  static const bool hasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return hasAvx2;
#else
  return false;
#endif
}

void ClearUpperVectorHalves() {
#ifdef CAN_CLEAR_UPPER_HALVES
  static const bool hasAvx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
  if (hasAvx) ZeroUpper();
#endif
}

}  // namespace encoders
