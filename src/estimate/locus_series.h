// Each locus's score over a window of theta as a Chebyshev series, so that
// the score of any weighted set of loci (a bootstrap replicate, the record
// without one locus) costs one pass over a few coefficients instead of a
// pass over the counts.
//
// The series is of h(u) = theta * score(theta) in u = ln theta.  h is
// analytic in the strip |Im u| < pi (its poles lie where theta*p + k = 0,
// on the negative theta axis), so over a window of half-width ln 8 in u
// the error of the series falls by a factor of about 3.3 per node; with
// kSeriesNodes nodes it is far below the rounding of the closed-form sums
// (the tests hold the series to 1e-11 of the sum of the absolute values of
// the loci's h across the window).
#pragma once

#include <cstdint>
#include <vector>

#include "estimate/fast_score.h"

constexpr int kSeriesNodes = 40;

class LocusSeries {
 public:
  // Fits the series of every kept locus of `terms` over [low, high],
  // 0 < low < high.  Costs kSeriesNodes evaluations of the whole score.
  // May throw std::bad_alloc.
  void fit(const ScoreTerms& terms, double low, double high);

  double low() const { return low_; }
  double high() const { return high_; }
  // Whether theta lies in the window (allowing for the rounding of ln).
  bool covers(double theta) const;

  // Adds weight times the coefficients of kept locus i to sum[0..kSeriesNodes).
  void addLocus(int32_t i, double weight, double* sum) const;
  // The series with coefficients `sum` at theta in the window.
  double value(const double* sum, double theta) const;

 private:
  double low_ = 0, high_ = 0;
  double mid_ = 0, half_ = 0;  // the window in u
  std::vector<double> coeff_;  // kSeriesNodes per kept locus
};
