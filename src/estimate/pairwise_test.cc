// Tests of the pairwise and jackknife estimates against the whole estimate
// of the records they stand for.
#include "estimate/pairwise.h"

#include <gtest/gtest.h>

#include <cmath>

#include "estimate/jackknife.h"
#include "input/read_data.h"
#include "records.h"
#include "test_support.h"

namespace {

TEST(Pairwise, EachPairIsTheEstimateOfThoseTwoAlone) {
  Record d;
  // Three populations at two loci; pair (1, 3) has the worked example at
  // locus 1 and one allele at locus 2.
  setCounts(*d, {{{3, 1}, {2, 2}, {0, 4}}, {{5, 0}, {1, 4}, {5, 0}}});
  const std::vector<PairEstimate> pairs = pairwiseEstimates(*d);
  ASSERT_EQ(pairs.size(), 3u);
  const int expect[3][2] = {{1, 2}, {1, 3}, {2, 3}};
  for (size_t k = 0; k < 3; ++k) {
    const int p1 = expect[k][0], p2 = expect[k][1];
    EXPECT_EQ(pairs[k].p1, p1);
    EXPECT_EQ(pairs[k].p2, p2);
    Record two;
    setCounts(*two, {{{d->count[p1][1][1], d->count[p1][1][2]},
                      {d->count[p2][1][1], d->count[p2][1][2]}},
                     {{d->count[p1][2][1], d->count[p1][2][2]},
                      {d->count[p2][2][1], d->count[p2][2][2]}}});
    const ThetaEstimate alone = estimateTheta(*two);
    EXPECT_EQ(pairs[k].estimate.status, alone.status) << k;
    // The bisection and the pairs' search each end within 0.0001 of the
    // root; the standard error moves with theta.
    EXPECT_NEAR(pairs[k].estimate.theta, alone.theta, 2e-4) << k;
    EXPECT_NEAR(pairs[k].estimate.se, alone.se, 1e-4 * alone.se) << k;
  }
  EXPECT_NEAR(pairs[1].estimate.theta, 0x1.26aa92p+0f, 2e-4);  // the worked example
}

TEST(Jackknife, FromTheEstimatesWithoutEachLocus) {
  Record whole;
  ASSERT_TRUE(readData(VURN_SOURCE_DIR "/examples/diploid_study.nex", {}, *whole).ok);
  const JackknifeResult j = jackknifeTheta(*whole);
  ASSERT_TRUE(j.known);
  // Each estimate without one locus from a record copied without it.
  const int L = whole->nloci;
  std::vector<double> left;
  for (int out = 1; out <= L; ++out) {
    Record rest;
    ASSERT_TRUE(setDimensions(*rest, whole->npops, L - 1, 60));
    for (int l = 1, m = 1; l <= L; ++l) {
      if (l == out) continue;
      rest->nAlleles[m] = whole->nAlleles[l];
      for (int p = 1; p <= whole->npops; ++p)
        for (int a = 1; a <= whole->nAlleles[l]; ++a) rest->count[p][m][a] = whole->count[p][l][a];
      ++m;
    }
    const ThetaEstimate e = estimateTheta(*rest);
    ASSERT_EQ(e.status, EstimateStatus::Estimated);
    left.push_back(e.theta);
  }
  // The variance of the pseudo-values L theta - (L - 1) theta_(i), over L.
  const ThetaEstimate all = estimateTheta(*whole);
  double mean = 0, var = 0;
  for (double t : left) mean += L * double(all.theta) - (L - 1) * t;
  mean /= L;
  for (double t : left) {
    const double ps = L * double(all.theta) - (L - 1) * t;
    var += (ps - mean) * (ps - mean);
  }
  // Each estimate without a locus within 0.0002 of the exact search's.
  EXPECT_NEAR(j.se, std::sqrt(var / (L - 1) / L), 2e-4 * std::sqrt(double(L)));
}

TEST(Jackknife, NotKnownWithOneLocus) {
  Record d;
  setCounts(*d, {{{3, 1}, {0, 4}}});
  EXPECT_FALSE(jackknifeTheta(*d).known);
}

}  // namespace
