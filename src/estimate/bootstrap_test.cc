// Tests of the bootstrap over loci: its draws, its interval, and the same
// interval for the same seed.
#include "estimate/bootstrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "estimate/estimate.h"
#include "input/read_data.h"
#include "records.h"
#include "test_support.h"

namespace {

TEST(Bootstrap, IntervalFromTheReplicatesDrawn) {
  Record whole;
  ASSERT_TRUE(readData(VURN_SOURCE_DIR "/examples/diploid_study.nex", {}, *whole).ok);
  const int replicates = 40;
  // The replicates drawn again, each copied into a record of its own.
  std::mt19937_64 draw(11);
  std::vector<double> thetas;
  for (int b = 0; b < replicates; ++b) {
    Record sample;
    ASSERT_TRUE(setDimensions(*sample, whole->npops, whole->nloci, 60));
    for (int m = 1; m <= whole->nloci; ++m) {
      const int l = 1 + static_cast<int>((static_cast<unsigned __int128>(draw()) *
                                          static_cast<unsigned>(whole->nloci)) >> 64);
      sample->nAlleles[m] = whole->nAlleles[l];
      for (int p = 1; p <= whole->npops; ++p)
        for (int j = 1; j <= whole->nAlleles[l]; ++j) sample->count[p][m][j] = whole->count[p][l][j];
    }
    const ThetaEstimate e = estimateTheta(*sample);
    ASSERT_EQ(e.status, EstimateStatus::Estimated);
    thetas.push_back(e.theta);
  }
  std::sort(thetas.begin(), thetas.end());
  // A level that reaches the outermost replicates gives them exactly.
  const BootstrapResult all = bootstrapTheta(*whole, replicates, 11, 1.0);
  ASSERT_TRUE(all.known);
  EXPECT_EQ(all.replicates, replicates);
  // The replicates' search ends within 0.0001 of the root, as the bisection.
  EXPECT_NEAR(all.low, thetas.front(), 2e-4);
  EXPECT_NEAR(all.high, thetas.back(), 2e-4);
  // The central 90%: between the order statistics at 0.05 and 0.95 of 39.
  const BootstrapResult mid = bootstrapTheta(*whole, replicates, 11, 0.9);
  EXPECT_NEAR(mid.low, thetas[1] + 0.95 * (thetas[2] - thetas[1]), 2e-4);
  EXPECT_NEAR(mid.high, thetas[37] + 0.05 * (thetas[38] - thetas[37]), 2e-4);
}

TEST(Bootstrap, SameSeedSameInterval) {
  Record whole;
  ASSERT_TRUE(readData(VURN_SOURCE_DIR "/examples/haploid_study.nex", {}, *whole).ok);
  const BootstrapResult a = bootstrapTheta(*whole, 100, 5, 0.95);
  const BootstrapResult b = bootstrapTheta(*whole, 100, 5, 0.95);
  const BootstrapResult c = bootstrapTheta(*whole, 100, 6, 0.95);
  EXPECT_EQ(a.low, b.low);
  EXPECT_EQ(a.high, b.high);
  EXPECT_TRUE(a.low != c.low || a.high != c.high);
}

TEST(Bootstrap, OneLocusAndReplicatesOutsideTheInterval) {
  Record one;
  setCounts(*one, {{{3, 1}, {0, 4}}});
  const BootstrapResult r = bootstrapTheta(*one, 10, 1, 0.95);
  EXPECT_EQ(r.low, r.high);  // every replicate is the one locus
  Record mixed;
  // One informative locus and one whose populations are identical: samples
  // of the second alone lie above the interval.
  setCounts(*mixed, {{{3, 1}, {0, 4}}, {{5, 5}, {5, 5}}});
  const BootstrapResult m = bootstrapTheta(*mixed, 200, 2, 0.95);
  ASSERT_TRUE(m.known);
  EXPECT_TRUE(std::isinf(m.high));
}

}  // namespace
