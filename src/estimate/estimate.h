// The whole estimate of theta from a filled record: the tables, the search
// between 0.00001 and 10000 and the standard error at the estimate, with a
// status that says how it ended.
#pragma once

#include <cstdint>

#include "input/sample_data.h"

class CountHistogram;
class HistogramScore;
class PoleGrid;

enum class EstimateStatus {
  Estimated,
  AboveInterval,      // score positive at both ends: theta beyond 10000
  BelowInterval,      // score negative at both ends: theta below 0.00001
  Uninformative,      // score exactly 0 at both ends: no locus shows two alleles
  TooManyBisections,  // the halvings ran out (not with this interval)
  OutOfMemory,        // the tables or the working space did not fit
};

struct ThetaEstimate {
  EstimateStatus status = EstimateStatus::Estimated;
  float theta = 0;  // the estimate, when Estimated
  double se = 0;    // its standard error: the square root of -1/l''(theta)
};

// Copies of one population at one locus beyond which the exact sums, whose
// cost grows with the copies, give way to the closed form: a count table of
// a few bytes may claim 2^31 copies at every locus.
constexpr int64_t kExactSumCopies = int64_t{1} << 24;

// Estimates theta for `d`.  Prints nothing and throws nothing.  The result
// is that of the bisection on the exact sums (thetaScore) at every point;
// the closed-form score stands in for them where it proves their sign.
// A record where some population has more than kExactSumCopies copies at a
// locus is the exception: where the closed form does not prove the sign, its
// value decides (within its bound, about 1e-10 of the sum of its parts'
// sizes, of the exact sums), and the standard error comes from its
// information, so that the cost does not grow with the copies.
ThetaEstimate estimateTheta(const SampleData& d);

// The same search on the histogram of a data set's terms (count_histogram.h),
// the score and information in closed form, summed in the histogram's
// order.  It takes the steps of the search on the exact sums unless the
// score at one of its midpoints lies within the sums' rounding (about 1e-12
// of the sum of its terms' sizes) of 0; then both results still lie within
// the tolerance of the root.  Prints nothing and throws nothing.
ThetaEstimate estimateTheta(const CountHistogram& h);
ThetaEstimate estimateTheta(const HistogramScore& score);
// The same search on a stretch's score spread over poles (pole_grid.h):
// windows, blocks and their resamples.  Uninformative when no locus of the
// stretch shows two alleles.
ThetaEstimate estimateTheta(const PoleGrid& grid);

// F, the correlation of two copies' alleles within a population, that
// theta stands for: 1 / (1 + theta).  Every F the program shows is this.
double correlationF(double theta);

// The status as the command line writes it: "estimated", "above-interval",
// "below-interval", "uninformative", "too-many-bisections", "out-of-memory".
const char* estimateStatusName(EstimateStatus status);
