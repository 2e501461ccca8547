// The composite log-likelihood of theta itself, beside its derivative in
// score.h: for pictures of its shape around the estimate and for checking
// the score against it.
#pragma once

#include <vector>

#include "estimate/tables.h"
#include "input/sample_data.h"

class HistogramScore;

// ln Gamma(x) for x > 0, safe to call from several threads at once (unlike
// lgamma, which sets a global).
double logGamma(double x);

// The composite log-likelihood at theta, up to terms free of theta:
//   sum over populations P and loci l of
//     [ sum_a (lgamma(theta p_a + c_a) - lgamma(theta p_a))
//       - (lgamma(theta + n) - lgamma(theta)) ]
// with c_a the copies of allele a in P at l, n their sum and p_a the pooled
// frequency widened from single precision.  Alleles without copies in P
// and populations without copies at l add nothing.  Its derivative is
// thetaScore.  `p` and `n` are built from `d`; theta must be positive and
// finite, otherwise the result is not a number.  Throws nothing, allocates
// nothing and is safe to call from several threads at once.
double logLikelihood(const SampleData& d, const AlleleFreqTable& p,
                     const SampleSizeTable& n, double theta);

// logLikelihood at each of `thetas`, in the same order.  May throw
// std::bad_alloc for the result.
std::vector<double> logLikelihoodCurve(const SampleData& d, const AlleleFreqTable& p,
                                       const SampleSizeTable& n,
                                       const std::vector<double>& thetas);

// `points` (at least 2) values of theta from `low` to `high` (0 < low <
// high, both finite) in equal ratios, both ends included exactly: the grid
// on which a curve reads well against a logarithmic axis.  Empty when the
// arguments do not allow one.
std::vector<double> logSpacedThetas(double low, double high, int points);

// The log-likelihood of the histogram's data at each theta (NaN where theta
// is not a positive finite number).
std::vector<double> logLikelihoodCurve(const HistogramScore& score,
                                       const std::vector<double>& thetas);
