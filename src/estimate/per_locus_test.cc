// Tests of the per-locus estimates: each the whole estimate of a record
// holding that locus alone.
#include "estimate/per_locus.h"

#include <gtest/gtest.h>

#include "input/read_data.h"
#include "records.h"
#include "test_support.h"

namespace {

TEST(PerLocus, EachIsTheEstimateOfItsLocusAlone) {
  Record d;
  // Locus 1: the worked example; locus 2: identical populations; locus 3:
  // one allele; locus 4: no copies.
  setCounts(*d, {{{3, 1}, {0, 4}}, {{5, 5}, {5, 5}}, {{3}, {4}}, {{0, 0}, {0, 0}}});
  const std::vector<ThetaEstimate> e = perLocusEstimates(*d);
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].status, EstimateStatus::Estimated);
  EXPECT_EQ(e[0].theta, 0x1.26aa92p+0f);  // 1.15104, as the worked example
  EXPECT_EQ(e[1].status, EstimateStatus::AboveInterval);
  EXPECT_EQ(e[2].status, EstimateStatus::Uninformative);
  EXPECT_EQ(e[3].status, EstimateStatus::Uninformative);
}

TEST(PerLocus, SameBitsAsARecordOfThatLocus) {
  Record whole;
  const ReadOutcome r =
      readData(VURN_SOURCE_DIR "/examples/diploid_study.nex", {}, *whole);
  ASSERT_TRUE(r.ok);
  const std::vector<ThetaEstimate> e = perLocusEstimates(*whole);
  for (int l = 1; l <= whole->nloci; ++l) {
    Record one;
    ASSERT_TRUE(setDimensions(*one, whole->npops, 1, whole->nAlleles[l] + 1));
    one->nAlleles[1] = whole->nAlleles[l];
    for (int p = 1; p <= whole->npops; ++p)
      for (int j = 1; j <= whole->nAlleles[l]; ++j) one->count[p][1][j] = whole->count[p][l][j];
    const ThetaEstimate alone = estimateTheta(*one);
    EXPECT_EQ(e[static_cast<size_t>(l - 1)].status, alone.status) << l;
    EXPECT_EQ(e[static_cast<size_t>(l - 1)].theta, alone.theta) << l;
    EXPECT_EQ(e[static_cast<size_t>(l - 1)].se, alone.se) << l;
  }
}

}  // namespace
