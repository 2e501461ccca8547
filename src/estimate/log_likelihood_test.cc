// Tests of the composite log-likelihood: its values against rising
// factorials, its slope against the score, and its peak at the estimate.
#include "estimate/log_likelihood.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "estimate/estimate.h"
#include "estimate/score.h"
#include "records.h"
#include "test_support.h"

namespace {

struct Prepared {
  Record d;
  AlleleFreqTable f;
  SampleSizeTable n;
  explicit Prepared(std::initializer_list<std::vector<std::vector<int>>> loci) {
    setCounts(*d, loci);
    buildAlleleFreqTable(*d, f);
    buildSampleSizeTable(*d, n);
  }
  double at(double theta) { return logLikelihood(*d, f, n, theta); }
};

// Three populations at three loci: several alleles, alleles missing from
// some populations, and a population without copies at the last locus.
Prepared threePopulations() {
  return Prepared({{{5, 2, 0}, {1, 4, 3}, {2, 2, 4}},
                   {{7, 1}, {6, 2}, {3, 5}},
                   {{4, 0, 1}, {0, 3, 3}, {0, 0, 0}}});
}

// log Gamma(x + c) - log Gamma(x) = log(x (x+1) ... (x+c-1)).
double logRising(double x, int c) {
  double s = 0;
  for (int k = 0; k < c; ++k) s += std::log(x + k);
  return s;
}

TEST(LogLikelihood, ValuesAsRisingFactorials) {
  // Two populations {3, 1} and {0, 4}: pooled frequencies 3/8 and 5/8.
  Prepared r({{{3, 1}, {0, 4}}});
  for (double theta : {0.01, 1.0, 2.5, 700.0}) {
    const double a = 0.375 * theta, b = 0.625 * theta;
    const double expected = logRising(a, 3) + logRising(b, 1) - logRising(theta, 4) +
                            logRising(b, 4) - logRising(theta, 4);
    EXPECT_NEAR(r.at(theta), expected, 1e-12 * std::fabs(expected) + 1e-12)
        << "theta " << theta;
  }
}

// Populations and loci without copies add nothing, so a record with an
// extra empty population and an extra empty locus has the same likelihood.
TEST(LogLikelihood, EmptyPopulationsAndLociAddNothing) {
  Prepared plain({{{3, 1}, {0, 4}}, {{2, 2, 1}, {1, 0, 4}}});
  Prepared padded({{{3, 1}, {0, 4}, {0, 0}},
                   {{2, 2, 1}, {1, 0, 4}, {0, 0, 0}},
                   {{0, 0}, {0, 0}, {0, 0}}});
  for (double theta : {0.3, 3.0, 30.0}) EXPECT_EQ(plain.at(theta), padded.at(theta));
}

// The central difference of the log-likelihood is the score, at thetas on
// both sides of the estimate and far from it.  The step h = theta * 1e-4
// leaves a truncation error near h^2 |l'''| / 6, far below 1e-6 of the
// score.  Rounding adds about 1e-16 |lgamma| / h, which matters only where
// the score itself is tiny: at large theta the lgamma values reach
// thousands while the score falls to 1e-5, hence also 1e-9 absolute.
TEST(LogLikelihood, SlopeIsTheScore) {
  Prepared r = threePopulations();
  for (float theta : {0.05f, 0.5f, 2.0f, 16.0f, 900.0f}) {
    const double h = theta * 1e-4;
    const double slope = (r.at(theta + h) - r.at(theta - h)) / (2 * h);
    const double score = thetaScore(theta, *r.d, r.n, r.f);
    EXPECT_NEAR(slope, score, 1e-6 * std::fabs(score) + 1e-9) << "theta " << theta;
  }
}

// The estimate is where the score changes sign, so the likelihood peaks
// there: no point of a fine grid over the whole search interval lies higher
// than the estimate by more than rounding, and the grid's highest point is
// within one grid step of it.
TEST(LogLikelihood, PeaksAtTheEstimate) {
  Prepared r = threePopulations();
  const ThetaEstimate e = estimateTheta(*r.d);
  ASSERT_EQ(e.status, EstimateStatus::Estimated);
  const double top = r.at(e.theta);
  const std::vector<double> grid = logSpacedThetas(1e-5, 1e4, 2001);
  const std::vector<double> values = logLikelihoodCurve(*r.d, r.f, r.n, grid);
  ASSERT_EQ(values.size(), grid.size());
  size_t best = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_LE(values[i], top + 1e-9 * std::fabs(top)) << "theta " << grid[i];
    if (values[i] > values[best]) best = i;
  }
  const double ratio = grid[1] / grid[0];
  EXPECT_GT(grid[best], e.theta / ratio);
  EXPECT_LT(grid[best], e.theta * ratio);
  // Close by, on both sides, it is lower.
  EXPECT_LT(r.at(e.theta * 0.98), top);
  EXPECT_LT(r.at(e.theta * 1.02), top);
}

TEST(LogLikelihood, ThetaOutsideItsDomainIsNotANumber) {
  Prepared r({{{3, 1}, {0, 4}}});
  for (double theta : {0.0, -1.0, double(INFINITY), double(NAN)}) EXPECT_TRUE(std::isnan(r.at(theta)));
}

TEST(LogLikelihood, LogSpacedThetas) {
  const std::vector<double> g = logSpacedThetas(0.01, 100, 5);
  ASSERT_EQ(g.size(), 5u);
  EXPECT_EQ(g.front(), 0.01);
  EXPECT_EQ(g.back(), 100.0);
  for (size_t i = 1; i < g.size(); ++i) EXPECT_NEAR(g[i] / g[i - 1], 10.0, 1e-12);
  struct {
    double low, high;
    int points;
  } refused[] = {{0, 1, 5}, {1, 1, 5}, {2, 1, 5}, {1, INFINITY, 5}, {1, 2, 1}};
  for (const auto& k : refused)
    EXPECT_TRUE(logSpacedThetas(k.low, k.high, k.points).empty())
        << k.low << " " << k.high << " " << k.points;
}

}  // namespace
