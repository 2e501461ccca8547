// Fitting and evaluating the loci's Chebyshev series.
#include "estimate/locus_series.h"

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

// mid_ and half_ map the window [ln low, ln high] onto t in [-1, 1]. With low 1/8 and high 8, mid_
// is 0 and half_ is ln 8. Both values and coeff_ hold n entries per locus, locus after locus.
void LocusSeries::fit(const ScoreTerms& terms, double low, double high) {
  low_ = low;
  high_ = high;
  const double uLow = std::log(low), uHigh = std::log(high);
  mid_ = 0.5 * (uLow + uHigh);
  half_ = 0.5 * (uHigh - uLow);
  const int32_t loci = terms.informative();
  const int n = kSeriesNodes;
  coeff_.assign(static_cast<size_t>(loci) * n, 0);
  std::vector<double> values(static_cast<size_t>(loci) * n);
  // h at the Chebyshev nodes u_j = mid + half cos(pi (j + 1/2) / n).
  for (int j = 0; j < n; ++j) {
    // Node j = 0 has a cosine near 1, so the nodes run from near `high` down to near `low`.
    const double theta = std::exp(mid_ + half_ * std::cos(kPi * (j + 0.5) / n));
    for (int32_t i = 0; i < loci; ++i)
      values[static_cast<size_t>(i) * n + j] = theta * terms.locusScore(i, theta);
  }
  // c_k = (2/n) sum_j h(u_j) cos(pi k (j + 1/2) / n).
  std::vector<double> cosines(static_cast<size_t>(n) * n);
  // One table of n * n cosines serves every locus.
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      cosines[static_cast<size_t>(k) * n + j] = std::cos(kPi * k * (j + 0.5) / n);
  for (int32_t i = 0; i < loci; ++i) {
    const double* v = &values[static_cast<size_t>(i) * n];
    double* c = &coeff_[static_cast<size_t>(i) * n];
    for (int k = 0; k < n; ++k) {
      double s = 0;
      for (int j = 0; j < n; ++j) s += v[j] * cosines[static_cast<size_t>(k) * n + j];
      // c_0 gets the same 2/n factor as the others, so value adds only half of sum[0].
      c[k] = 2.0 / n * s;
    }
  }
}

bool LocusSeries::covers(double theta) const {
  // A relative slack of 1e-12 allows theta equal to an end after the round trip through ln and
  // exp.
  return theta >= low_ * (1 - 1e-12) && theta <= high_ * (1 + 1e-12);
}

void LocusSeries::addLocus(int32_t i, double weight, double* sum) const {
  const double* c = &coeff_[static_cast<size_t>(i) * kSeriesNodes];
  for (int k = 0; k < kSeriesNodes; ++k) sum[k] += weight * c[k];
}

double LocusSeries::value(const double* sum, double theta) const {
  // Clenshaw's recurrence at t in [-1, 1].
  double t = (std::log(theta) - mid_) / half_;
  // A theta outside the window takes the value at the nearer end instead of being extrapolated.
  t = t < -1 ? -1 : (t > 1 ? 1 : t);
  double b1 = 0, b2 = 0;
  for (int k = kSeriesNodes - 1; k >= 1; --k) {
    const double b = 2 * t * b1 - b2 + sum[k];
    b2 = b1;
    b1 = b;
  }
  return t * b1 - b2 + 0.5 * sum[0];
}
