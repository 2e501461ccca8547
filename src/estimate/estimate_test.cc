// Tests of the whole estimate: the statuses of every way it can end, and the
// worked example to the last bit.
#include "estimate/estimate.h"

#include <gtest/gtest.h>

#include <cmath>

#include "estimate/bisection.h"
#include "estimate/score.h"
#include "estimate/tables.h"
#include "records.h"
#include "test_support.h"

namespace {

TEST(Estimate, WorkedExample) {
  Record d;
  setCounts(*d, {{{3, 1}, {0, 4}}});
  const ThetaEstimate e = estimateTheta(*d);
  EXPECT_EQ(e.status, EstimateStatus::Estimated);
  EXPECT_EQ(e.theta, 0x1.26aa92p+0f);  // 1.15104
  EXPECT_EQ(e.se, std::sqrt(0x1.9c15b31c6d437p+1));  // the variance, 3.21941
}

TEST(Estimate, StatusOutsideTheInterval) {
  struct {
    const char* what;
    std::initializer_list<std::vector<std::vector<int>>> loci;
    EstimateStatus status;
    const char* name;
  } cases[] = {
      {"identical populations", {{{5, 5}, {5, 5}}}, EstimateStatus::AboveInterval,
       "above-interval"},
      {"fixed for different alleles", {{{4, 0}, {0, 4}}}, EstimateStatus::BelowInterval,
       "below-interval"},
      {"every locus one allele", {{{3}, {4}}, {{2}, {2}}}, EstimateStatus::Uninformative,
       "uninformative"},
      {"nothing observed", {{{0, 0}, {0, 0}}}, EstimateStatus::Uninformative,
       "uninformative"},
  };
  for (const auto& k : cases) {
    Record d;
    setCounts(*d, k.loci);
    const ThetaEstimate e = estimateTheta(*d);
    EXPECT_EQ(e.status, k.status) << k.what;
    EXPECT_STREQ(estimateStatusName(e.status), k.name) << k.what;
  }
}

// Past kExactSumCopies copies of a population at a locus the closed form
// decides: the exact sums change sign across its estimate, and its standard
// error is theirs to within the closed form's error.
TEST(Estimate, CopiesBeyondTheExactSums) {
  const int big = static_cast<int>(kExactSumCopies) + 1 - 1000;
  Record d;
  setCounts(*d, {{{big, 1000}, {3000, big - 2000}}, {{big, 1000}, {big / 2, big / 2 + 1000}}});
  const ThetaEstimate e = estimateTheta(*d);
  ASSERT_EQ(e.status, EstimateStatus::Estimated);
  AlleleFreqTable p;
  SampleSizeTable n;
  buildAlleleFreqTable(*d, p);
  buildSampleSizeTable(*d, n);
  const float below = e.theta * (1 - 2 * kThetaTolerance);
  const float above = e.theta * (1 + 2 * kThetaTolerance);
  EXPECT_GT(thetaScore(below, *d, n, p), 0);
  EXPECT_LT(thetaScore(above, *d, n, p), 0);
  const double se = std::sqrt(thetaVariance(e.theta, *d, n, p));
  EXPECT_NEAR(e.se, se, 1e-8 * se);
}

}  // namespace
