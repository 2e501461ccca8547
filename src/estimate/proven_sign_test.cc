// Signs proven between known values of the closed form: the curvature
// bound holds, and every sign the prover gives is the exact sums' sign,
// along whole searches and at the floats next to the root.
#include "estimate/proven_sign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "estimate/bisection.h"
#include "estimate/estimate.h"
#include "estimate/fast_estimate.h"
#include "estimate/score.h"
#include "estimate/score_internal.h"
#include "records.h"
#include "test_support.h"

namespace {

// The records: random ones of a few to many copies, and ones where a
// population holds millions of copies beside a single rare one.
void someRecord(SampleData& d, std::mt19937_64& rng, int round) {
  if (round % 3 == 0)
    stressRecord(d, rng, round < 6 ? 2000000 : 50000);
  else
    randomRecord(d, rng, 2 + round, 1 + round % 5, round % 2 ? 11 : 300);
}

// The score's second and third derivatives, from the closed-form
// information (minus the first derivative) by central differences, never
// exceed their bounds taken at the lower end of the differences' span.
TEST(SignProver, CurvatureBoundHoldsFromTinyToHugeTheta) {
  std::mt19937_64 rng(23);
  double tightest = 0;  // the largest second derivative as a share of its bound
  double tightestThird = 0;
  for (int round = 0; round < 12; ++round) {
    Record d;
    someRecord(*d, rng, round);
    FastEstimateSpace space;
    buildScoreTerms(*d, space);
    const ScoreTerms& terms = space.terms;
    for (double theta = 1e-5; theta < 2e4; theta *= 1.7) {
      const double h = theta * 1e-4;
      const double second = -(terms.information(theta + h) - terms.information(theta - h)) / (2 * h);
      EXPECT_LE(std::fabs(second), terms.curvatureBound(theta - h)) << round << " " << theta;
      tightest = std::max(tightest, std::fabs(second) / terms.curvatureBound(theta - h));
      // The third derivative: minus the information's second difference.
      const double third = -(terms.information(theta + h) - 2 * terms.information(theta) +
                             terms.information(theta - h)) / (h * h);
      EXPECT_LE(std::fabs(third), terms.thirdDerivativeBound(theta - h)) << round << " " << theta;
      tightestThird = std::max(tightestThird, std::fabs(third) / terms.thirdDerivativeBound(theta - h));
    }
  }
  // Loose, but not so loose as to prove nothing.
  EXPECT_GT(tightest, 0.01);
  EXPECT_GT(tightestThird, 0.01);
  std::printf("curvature: at most %.3g of its bound; third derivative %.3g\n", tightest,
              tightestThird);
}

// Runs the whole estimate's bisection with the prover, checking each sign
// it proves against the exact sums; returns how many it proved between
// earlier points.
int checkedSearch(const SampleData& d, const FastEstimateSpace& space, SignProver& prover) {
  int wrong = 0;
  const auto score = [&](float theta) {
    const double exact = thetaScore(theta, d, space.sizes, space.freq);
    double proven;
    if (prover.provenScore(theta, proven)) {
      if ((proven > 0) != (exact > 0) || exact == 0) ++wrong;
      return proven;
    }
    return exact;
  };
  bisectRoot(score, kThetaLow, kThetaHigh, kThetaTolerance);
  EXPECT_EQ(wrong, 0);
  return prover.interpolated();
}

TEST(SignProver, EverySignProvenIsTheExactSums) {
  std::mt19937_64 rng(29);
  int interpolated = 0, near = 0;
  for (int round = 0; round < 15; ++round) {
    Record d;
    someRecord(*d, rng, round);
    FastEstimateSpace space;
    buildScoreTerms(*d, space);
    SignProver search(space.terms);
    interpolated += checkedSearch(*d, space, search);

    // The floats next to the exact search's root, bracketed tightly and
    // loosely: where the score is smallest and its sign hardest.
    score_detail::provenSigns = false;
    const ThetaEstimate e = estimateTheta(*d);
    score_detail::provenSigns = true;
    if (e.status != EstimateStatus::Estimated) continue;
    for (double spread : {1e-6, 1e-3, 0.3}) {
      SignProver prover(space.terms);
      double ignored;
      prover.provenScore(static_cast<float>(e.theta * (1 - spread)), ignored);
      prover.provenScore(static_cast<float>(e.theta * (1 + spread)), ignored);
      float below = e.theta, above = e.theta;
      for (int k = 0; k < 8; ++k) {
        for (float theta : {below, above}) {
          const int before = prover.interpolated();
          double proven;
          if (!prover.provenScore(theta, proven) || prover.interpolated() == before) continue;
          ++near;
          const double exact = thetaScore(theta, *d, space.sizes, space.freq);
          EXPECT_EQ(proven > 0, exact > 0) << round << " " << theta;
          EXPECT_NE(exact, 0.0);
        }
        below = std::nextafter(below, 0.0f);
        above = std::nextafter(above, 1e9f);
      }
    }
  }
  // The prover does prove: about a third of each search's midpoints.
  EXPECT_GT(interpolated, 15 * 5);
  EXPECT_GT(near, 0);
  std::printf("signs proven between known points: %d in 15 searches, %d next to roots\n",
              interpolated, near);
}

}  // namespace
