// Tests of the closed-form score against the exact sums, and of the
// search and the loci's series built on it.
#include "estimate/fast_score.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "estimate/bisection.h"
#include "estimate/estimate.h"
#include "estimate/fast_estimate.h"
#include "estimate/fast_search.h"
#include "estimate/locus_series.h"
#include "estimate/score.h"
#include "estimate/score_internal.h"
#include "estimate/tables.h"
#include "input/read_data.h"
#include "records.h"
#include "test_support.h"

namespace {

constexpr double kEuler = 0.57721566490153286061;
constexpr double kPi = 3.14159265358979323846;

TEST(FastScore, DigammaAndTrigammaAtKnownPointsAndByTheRecurrence) {
  EXPECT_NEAR(digamma(1), -kEuler, 1e-14);
  EXPECT_NEAR(digamma(0.5), -kEuler - 2 * std::log(2.0), 1e-14);
  EXPECT_NEAR(trigamma(1), kPi * kPi / 6, 1e-14);
  EXPECT_NEAR(trigamma(0.5), kPi * kPi / 2, 1e-13);
  // psi(x + 1) - psi(x) = 1/x and psi'(x) - psi'(x + 1) = 1/x^2 on both sides
  // of the series' threshold and far from it, to the rounding of the
  // difference of two values of psi near x.
  for (double x : {1e-9, 1e-3, 0.7, 9.5, 9.999, 10.0, 10.5, 123.25, 1e5, 1e8}) {
    const double psiRounding = 1e-15 * x * (std::fabs(digamma(x)) + 1);
    EXPECT_NEAR((digamma(x + 1) - digamma(x)) * x, 1, 1e-14 + psiRounding) << x;
    EXPECT_NEAR((trigamma(x) - trigamma(x + 1)) * x * x, 1, 1e-14 * (1 + x)) << x;
  }
}

// The exact sums over copies, with the sum of the absolute values of their
// parts as the scale of the error; of one locus when `only` is not 0.
struct Exact {
  double score = 0, information = 0, scale = 0, scale2 = 0;
};
Exact exactSums(const SampleData& d, const AlleleFreqTable& p, const SampleSizeTable& n,
                double theta, int only = 0) {
  Exact e;
  for (int q = 1; q <= d.npops; ++q)
    for (int l = 1; l <= d.nloci; ++l) {
      if (only != 0 && l != only) continue;
      for (int a = 1; a <= d.nAlleles[l]; ++a) {
        const double pa = p.freq[l][a];
        for (int k = 0; k < d.count[q][l][a]; ++k) {
          const double t = pa / (theta * pa + k);
          e.score += t;
          e.information += t * t;
          e.scale += t;
          e.scale2 += t * t;
        }
      }
      for (int k = 0; k < n.size[q][l]; ++k) {
        const double t = 1 / (theta + k);
        e.score -= t;
        e.information -= t * t;
        e.scale += t;
        e.scale2 += t * t;
      }
    }
  return e;
}

TEST(FastScore, AgreesWithTheExactSumsToTheStatedError) {
  std::mt19937_64 rng(7);
  // Few copies (every count summed directly), many (the series), and a
  // mixture; theta across the interval.
  for (int copies : {3, 10, 11, 40, 2000}) {
    Record d;
    randomRecord(*d, rng, 6, 5, copies);
    FastEstimateSpace space;
    buildScoreTerms(*d, space);
    const AlleleFreqTable& p = space.freq;
    const SampleSizeTable& n = space.sizes;
    const ScoreTerms& terms = space.terms;
    for (float theta : {1e-5f, 3e-3f, 0.4f, 1.0f, 7.5f, 65.0f, 900.0f, 1e4f}) {
      const Exact e = exactSums(*d, p, n, theta);
      EXPECT_LE(std::fabs(terms.score(theta) - e.score), 1e-10 * e.scale)
          << copies << " " << theta;
      EXPECT_LE(std::fabs(terms.information(theta) - e.information), 1e-10 * e.scale2)
          << copies << " " << theta;
      // And against the whole estimate's own sums.
      EXPECT_LE(std::fabs(terms.score(theta) - thetaScore(theta, *d, n, p)),
                1e-10 * e.scale)
          << copies << " " << theta;
    }
  }
}

TEST(FastScore, LociWithOneAlleleAreLeftOutAndAddNothing) {
  Record d;
  setCounts(*d, {{{4, 0}, {6, 0}}, {{3, 1}, {0, 4}}, {{0, 0}, {0, 0}}});
  FastEstimateSpace space;
  buildScoreTerms(*d, space);
  const AlleleFreqTable& p = space.freq;
  const SampleSizeTable& n = space.sizes;
  const ScoreTerms& terms = space.terms;
  ASSERT_EQ(terms.informative(), 1);
  EXPECT_EQ(terms.locusNumber(0), 2);
  EXPECT_NEAR(terms.score(1.25), thetaScore(1.25f, *d, n, p), 1e-14);
}

TEST(FastSearch, FindsTheWholeEstimateAndItsStatuses) {
  // The examples and generated records: the root within the tolerance of
  // the bisection's, with or without a hint.
  std::mt19937_64 rng(3);
  for (int i = 0; i < 6; ++i) {
    Record d;
    if (i == 0)
      ASSERT_TRUE(readData(VURN_SOURCE_DIR "/examples/diploid_study.nex", {}, *d).ok);
    else if (i == 1)
      ASSERT_TRUE(readData(VURN_SOURCE_DIR "/examples/haploid_study.nex", {}, *d).ok);
    else
      randomRecord(*d, rng, 2 + 3 * i, 4 * i, 30 * i);
    FastEstimateSpace space;
    buildScoreTerms(*d, space);
    const ScoreTerms& terms = space.terms;
    const ThetaEstimate exact = estimateTheta(*d);
    ASSERT_EQ(exact.status, EstimateStatus::Estimated);
    int evaluations = 0;
    const auto g = [&](double theta) {
      ++evaluations;
      return terms.score(theta);
    };
    for (double hint : {0.0, double(exact.theta), 1e-4, 5e3}) {
      evaluations = 0;
      const FastRoot r = fastRoot(g, hint);
      ASSERT_EQ(r.status, EstimateStatus::Estimated);
      EXPECT_NEAR(r.theta, exact.theta, 2e-4 + 2e-6 * exact.theta) << i << " " << hint;
      EXPECT_LE(evaluations, 24) << i << " " << hint;
    }
    EXPECT_NEAR(std::sqrt(1 / terms.information(exact.theta)), exact.se, 1e-9 * exact.se);
  }
  // No change of sign: the same statuses as the whole estimate.
  struct Case {
    double (*g)(double);
    EstimateStatus status;
  } cases[] = {
      {[](double) { return 0.0; }, EstimateStatus::Uninformative},
      {[](double t) { return 1 / t; }, EstimateStatus::AboveInterval},
      {[](double) { return -2.0; }, EstimateStatus::BelowInterval},
      {[](double t) { return t > 1 ? 0.0 : 1.0; }, EstimateStatus::AboveInterval},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fastRoot(c.g).status, c.status);
    EXPECT_EQ(fastRoot(c.g, 3.0).status, c.status);
  }
}

TEST(LocusSeries, HoldsEachLocusAcrossItsWindow) {
  std::mt19937_64 rng(5);
  Record d;
  randomRecord(*d, rng, 8, 12, 300);
  FastEstimateSpace space;
  buildScoreTerms(*d, space);
  const AlleleFreqTable& p = space.freq;
  const SampleSizeTable& n = space.sizes;
  const ScoreTerms& terms = space.terms;
  for (double centre : {2e-4, 0.8, 40.0, 2e3}) {
    LocusSeries series;
    series.fit(terms, centre / 8, centre * 8);
    for (int32_t i = 0; i < terms.informative(); ++i) {
      double c[kSeriesNodes] = {};
      series.addLocus(i, 1.0, c);
      for (int k = 0; k <= 50; ++k) {
        const double theta = centre / 8 * std::pow(64.0, k / 50.0);
        ASSERT_TRUE(series.covers(theta));
        const double want = theta * terms.locusScore(i, theta);
        const Exact e = exactSums(*d, p, n, theta, terms.locusNumber(i));
        EXPECT_LE(std::fabs(series.value(c, theta) - want), 1e-11 * theta * e.scale)
            << centre << " " << i << " " << theta;
      }
    }
  }
}

}  // namespace

namespace {

TEST(FastScoreBound, HoldsTheExactSumsEverywhereAndAtTheRoot) {
  std::mt19937_64 rng(11);
  int points = 0, proven = 0;
  double worst = 0;  // the largest error as a share of its bound
  for (int round = 0; round < 12; ++round) {
    Record d;
    if (round % 3 == 0)
      stressRecord(*d, rng, round < 6 ? 2000000 : 50000);
    else
      randomRecord(*d, rng, 2 + round, 1 + round % 5, round % 2 ? 11 : 300);
    FastEstimateSpace space;
    buildScoreTerms(*d, space);
    const AlleleFreqTable& p = space.freq;
    const SampleSizeTable& n = space.sizes;
    const ScoreTerms& terms = space.terms;
    // Across the interval, and the floats next to the exact search's root
    // (where the score is as small as it gets and its sign hardest).
    std::vector<float> thetas = {1e-5f, 3.1e-4f, 0.02f, 0.7f, 1.0f, 9.99f, 10.0f, 333.3f, 1e4f};
    score_detail::provenSigns = false;
    const ThetaEstimate e = estimateTheta(*d);
    score_detail::provenSigns = true;
    if (e.status == EstimateStatus::Estimated) {
      float below = e.theta, above = e.theta;
      thetas.push_back(e.theta);
      for (int k = 0; k < 6; ++k) {
        below = std::nextafter(below, 0.0f);
        above = std::nextafter(above, 1e9f);
        thetas.push_back(below);
        thetas.push_back(above);
      }
    }
    for (float theta : thetas) {
      double bound = 0;
      const double f = terms.scoreWithBound(theta, bound);
      const double exact = thetaScore(theta, *d, n, p);
      ASSERT_LE(std::fabs(f - exact), bound) << round << " " << theta;
      worst = std::max(worst, std::fabs(f - exact) / bound);
      ++points;
      if (std::fabs(f) > bound) {
        ++proven;
        EXPECT_EQ(f > 0, exact > 0);
        EXPECT_NE(exact, 0.0);
      }
    }
  }
  // Most points are proven: the bound is not so loose as to be useless.
  EXPECT_GT(proven, points * 2 / 3) << proven << " of " << points;
  std::printf("bound: %d of %d points proven; largest error %.3g of its bound\n", proven,
              points, worst);
}

TEST(FastScoreBound, TheEstimateIsTheExactSearchsToTheBit) {
  std::mt19937_64 rng(13);
  for (int round = 0; round < 16; ++round) {
    Record d;
    if (round % 4 == 0)
      stressRecord(*d, rng, 20000 + 1000 * round);
    else
      randomRecord(*d, rng, 2 + round % 7, 1 + round % 6, 1 + 37 * round);
    score_detail::provenSigns = false;
    const ThetaEstimate exact = estimateTheta(*d);
    score_detail::provenSigns = true;
    const ThetaEstimate proven = estimateTheta(*d);
    EXPECT_EQ(proven.status, exact.status) << round;
    EXPECT_EQ(proven.theta, exact.theta) << round;
    EXPECT_EQ(proven.se, exact.se) << round;
  }
}

TEST(FastScoreBound, LargeRecordsShareTheLociWithoutChangingABit) {
  // Enough terms that a second thread takes half of the loci.
  std::mt19937_64 rng(17);
  Record d;
  randomRecord(*d, rng, 180, 130, 200);  // about 140,000 terms
  FastEstimateSpace space;
  buildScoreTerms(*d, space);
  const AlleleFreqTable& p = space.freq;
  const SampleSizeTable& n = space.sizes;
  const ScoreTerms& terms = space.terms;
  for (float theta : {0.3f, 4.0f, 80.0f}) {
    double bound = 0;
    const double f = terms.scoreWithBound(theta, bound);
    EXPECT_LE(std::fabs(f - thetaScore(theta, *d, n, p)), bound) << theta;
    double again = 0;
    EXPECT_EQ(terms.scoreWithBound(theta, again), f);
    EXPECT_EQ(again, bound);
  }
  score_detail::provenSigns = false;
  const ThetaEstimate exact = estimateTheta(*d);
  score_detail::provenSigns = true;
  const ThetaEstimate proven = estimateTheta(*d);
  EXPECT_EQ(proven.theta, exact.theta);
  EXPECT_EQ(proven.se, exact.se);
}

}  // namespace
