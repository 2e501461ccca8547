// What the files of the exact score share, and nothing outside them needs:
// the window of terms, the bits of a double, one term, the table of vector
// kernels, the binade walk, and the switches by which the tests hold every
// way of walking the sums to the plain loops (score_reference.h).
//
//   score.cc          the evaluation: tables of work per locus, threads,
//                     the totals in the fixed order
//   binade_walk.cc    the running sums carried across binades by tables of
//                     rounded increments
//   score_kernels.cc  the vector-lane kernels, in each width
//   score_dispatch.cc the one table of kernels the processor runs
#pragma once

#include <cstdint>
#include <cstring>

namespace score_detail {

// Terms are formed and walked through in windows of this many, so memory does
// not grow with the counts.  It also bounds the tables' running totals: each
// increment is below 2^52, so totals over one window stay below 2^63.
constexpr int kWindow = 2048;

constexpr uint64_t kMantissa = (uint64_t{1} << 52) - 1;
constexpr uint64_t kHidden = uint64_t{1} << 52;
constexpr uint64_t kBinadeEnd = uint64_t{1} << 53;
// An increment that no sum can take within its binade: the term is added in
// floating point instead.
constexpr uint64_t kStop = uint64_t{1} << 52;

inline uint64_t bitsOf(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

inline double fromBits(uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// Biased exponent field of a sum whose binade the tables can serve: positive,
// normal and far from both ends of the range; 0 otherwise.
inline int tableBinade(double s) {
  const int e = static_cast<int>(bitsOf(s) >> 52);  // sign bit makes it > 2047
  return e >= 64 && e <= 2000 ? e : 0;
}

// One term of the sum: 1/(theta + k*r), squared for the variance.
template <bool kSquared>
inline double term(double th, int32_t k, double r) {
  const double v = 1.0 / (th + k * r);
  if (kSquared) return v * v;
  return v;
}

// Widest group of doubles handled together; the term window has this much
// room past its end, since groups may read a little beyond.
constexpr int kMaxLanes = 8;

// Lanes of the side-by-side walk are padded to a multiple of this: two
// vectors of the widest kind.
constexpr int kLanePad = 8;

// The kernels of one vector width.
struct Kernels {
  // Terms t[i] = term(theta, k0 + i, r), i in [0, n), plain or squared.
  void (*scoreTerms)(double th, int32_t k0, double r, int n, double* t);
  void (*varianceTerms)(double th, int32_t k0, double r, int n, double* t);
  // n lanes side by side: s[i] += t[k] for k < c[i] (see score_kernels.cc).
  void (*sideBySide)(const double* t, double* s, const double* c, int n);
  // The rounded increments of terms for a binade of unit 1/scale.
  void (*increments)(const double* t, double scale, int n, uint64_t* d);
  int width;  // doubles per vector of sideBySide
};

// The narrowest kernels, which every x86-64 processor (and any other) runs.
extern const Kernels narrowKernels;
// The widest kernels this processor runs, picked once; the narrowest while
// scoreNarrowForTests is set.
const Kernels& scoreKernels();

// Running totals of the rounded increments of one binade over a stretch of
// the window, built on demand.
// Set up by reset() before each use.
struct BinadeTable {
  int binade;      // biased exponent field
  int base;        // window position of total[0]
  int built;       // total[0..built] are valid
  double scale;    // 1/u = 2^(52 - unbiased exponent)
  uint64_t total[kWindow + 1];

  void reset(int e, int start) {
    binade = e;
    base = start;
    built = 0;
    total[0] = 0;
    scale = fromBits(static_cast<uint64_t>(2098 - e) << 52);
  }

  // Makes total[] valid up to window position `upto` (exclusive of terms
  // at and after it).
  void extend(const double* t, int upto);

  // Increments formed per call of the kernel: a stack buffer of this many
  // stays in the first level of cache.
  static constexpr int kBlock = 256;
};

struct Lane {
  double s;     // the population's allele sum so far
  double* out;  // where the sum goes when this window is done with it
  int pos;      // next window position
  int end;    // window position where this population's count ends
};

// Adds window terms t[pos..end) of every lane to its running sum, each as
// if added one at a time in floating point.
void advanceLanes(const double* t, Lane* lanes, int nLanes, BinadeTable& table);

// Settings for the tests only.  scoreWalkForTests: 0 lets each window
// choose its walk by cost, 1 walks every window side by side, 2 every
// window on the binade tables.  scoreNarrowForTests: the narrowest vectors
// serve, whatever the processor offers.  Neither changes any result.
extern int scoreWalkForTests;
extern bool scoreNarrowForTests;
// Whether the whole estimate's search may take the sign of the score from
// the closed form where its bound proves it (default true); false
// evaluates the exact sums at every point, for the benchmarks' and the
// tests' comparisons.  Neither changes any result.
extern bool provenSigns;

}  // namespace score_detail
