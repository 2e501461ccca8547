// The one table of kernels the exact score runs: the widest vectors the
// processor offers, looked up once; the narrowest while a test asks.
#include "estimate/score_internal.h"

namespace score_detail {

int scoreWalkForTests = 0;
bool scoreNarrowForTests = false;

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
extern const Kernels wideKernels;
#endif

namespace {

const Kernels& pick() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return wideKernels;
#endif
  return narrowKernels;
}

}  // namespace

const Kernels& scoreKernels() {
  static const Kernels& picked = pick();
  return scoreNarrowForTests ? narrowKernels : picked;
}

}  // namespace score_detail
