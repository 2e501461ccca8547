// The vector-lane kernels of the exact score, compiled for each width the
// dispatch may pick: forming terms, walking populations side by side, and
// rounding increments for the binade tables.  Every operation is exact or
// rounds the same way in every width, so the width never changes a result.
#include <algorithm>

#include "estimate/score_internal.h"

namespace score_detail {
namespace {

// The rounded increments d[0..n) of terms t[0..n) for a binade whose unit is
// 1/scale: t*scale rounded to a whole number, or kStop where that is negative,
// very large, not a number, or exactly halfway between two whole numbers (a
// tie, whose rounding depends on the sum the term is added to).  Formed
// kLanes at a time without branches; every operation is exact or rounds the
// same way in every lane width, so the width changes nothing in the result.
template <int kLanes>
__attribute__((always_inline)) inline void incrementsOf(const double* t, double scale,
                                                        int n, uint64_t* d) {
  typedef double F __attribute__((vector_size(8 * kLanes)));
  typedef uint64_t U __attribute__((vector_size(8 * kLanes)));
  typedef int64_t M __attribute__((vector_size(8 * kLanes)));
  const double shift = 0x1p52;
  const uint64_t shiftBits = bitsOf(shift);
  for (int k = 0; k < n; k += kLanes) {
    F x;
    std::memcpy(&x, t + k, sizeof x);
    x *= scale;                // exact: scaled by a power of two
    const F y = x + shift;     // rounds x to a whole number
    const F off = (y - shift) - x;
    const F offMagnitude =
        reinterpret_cast<F>(reinterpret_cast<U>(off) & 0x7fffffffffffffffULL);
    const M usable = (x >= 0.0) & (x < 0x1p51) & (offMagnitude != 0.5);
    const U whole = reinterpret_cast<U>(y) - shiftBits;
    const U inc = (whole & reinterpret_cast<U>(usable)) |
                  (kStop & ~reinterpret_cast<U>(usable));
    std::memcpy(d + k, &inc, sizeof inc);
  }
}

// Populations side by side in vector lanes, the other way to walk a window:
// for k from 0 up, every lane adds t[k] to its population's sum while k is
// below that population's count, and adds exactly +0.0 (the term masked
// off) after it.  A running sum starts at +0.0 and so is never -0.0 (a sum
// is -0.0 only if both addends are), and adding +0.0 to any other value
// leaves it unchanged, bit for bit: each population sees exactly its own
// additions in order, whatever the width.  Costs one vector addition per
// step and group of populations, so it wins where counts are small and the
// binade crossings, with their searches, come thick.
//
// s[0..n) and c[0..n) are the sums and counts of n lanes, n a multiple of
// kLanes, ordered so that neighbours have similar counts.  Lanes go in
// blocks of kGroups vectors: the steps below the block's least count add
// unmasked, the rest masked.
template <int kLanes, int kGroups>
__attribute__((always_inline)) inline void sideBySideBlock(const double* t, double* s,
                                                           const double* c) {
  typedef double F __attribute__((vector_size(8 * kLanes)));
  typedef int64_t M __attribute__((vector_size(8 * kLanes)));
  typedef uint64_t U __attribute__((vector_size(8 * kLanes)));
  constexpr int kBlock = kLanes * kGroups;
  double lo = c[0], hi = c[0];
  for (int q = 1; q < kBlock; ++q) {
    lo = std::min(lo, c[q]);
    hi = std::max(hi, c[q]);
  }
  F acc[kGroups];
  std::memcpy(acc, s, sizeof acc);
  const int start = static_cast<int>(lo), stop = static_cast<int>(hi);
  // t[k] is put in every lane by its bits, so that it is copied exactly.
  int k = 0;
  for (; k < start; ++k) {
    const F tk = reinterpret_cast<F>(U{} | bitsOf(t[k]));
    for (int g = 0; g < kGroups; ++g) acc[g] += tk;
  }
  if (k < stop) {
    F cnt[kGroups];
    std::memcpy(cnt, c, sizeof cnt);
    for (; k < stop; ++k) {
      const F tk = reinterpret_cast<F>(U{} | bitsOf(t[k]));
      const F kv = F{} + static_cast<double>(k);
      for (int g = 0; g < kGroups; ++g)
        acc[g] += reinterpret_cast<F>(reinterpret_cast<M>(tk) & (kv < cnt[g]));
    }
  }
  std::memcpy(s, acc, sizeof acc);
}

template <int kLanes>
__attribute__((always_inline)) inline void sideBySideOf(const double* t, double* s,
                                                        const double* c, int n) {
  static_assert(kLanePad % (2 * kLanes) == 0, "padding holds whole pairs of vectors");
  int i = 0;
  for (; i + 4 * kLanes <= n; i += 4 * kLanes) sideBySideBlock<kLanes, 4>(t, s + i, c + i);
  if (i < n) sideBySideBlock<kLanes, 2>(t, s + i, c + i);  // the two left over
}

// The terms t[i] = term(theta, k0 + i, r) for i in [0, n): each formed on
// its own, so the width of the vectors that form them changes nothing.
template <bool kSquared>
__attribute__((always_inline)) inline void termsOf(double th, int32_t k0, double r, int n,
                                                   double* t) {
  for (int i = 0; i < n; ++i) t[i] = term<kSquared>(th, k0 + i, r);
}

}  // namespace

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VURN_TARGET(isa) __attribute__((target(isa)))
#else
#define VURN_TARGET(isa)
#endif

#define VURN_KERNELS(name, isa, lanes)                                              \
  VURN_TARGET(isa) void name##ScoreTerms(double th, int32_t k0, double r, \
                                                     int n, double* t) {             \
    termsOf<false>(th, k0, r, n, t);                                                 \
  }                                                                                  \
  VURN_TARGET(isa) void name##VarianceTerms(double th, int32_t k0,       \
                                                        double r, int n, double* t) { \
    termsOf<true>(th, k0, r, n, t);                                                  \
  }                                                                                  \
  VURN_TARGET(isa) void name##SideBySide(const double* t, double* s,     \
                                                     const double* c, int n) {       \
    sideBySideOf<lanes>(t, s, c, n);                                                 \
  }                                                                                  \
  VURN_TARGET(isa) void name##Increments(const double* t, double scale,  \
                                                     int n, uint64_t* d) {           \
    incrementsOf<lanes>(t, scale, n, d);                                             \
  }                                                                                  \
  extern const Kernels name##Kernels = {name##ScoreTerms, name##VarianceTerms,       \
                                        name##SideBySide, name##Increments, lanes};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
VURN_KERNELS(narrow, "sse2", 2)
VURN_KERNELS(wide, "avx2", 4)
#else
VURN_KERNELS(narrow, "", 2)
#endif

}  // namespace score_detail
