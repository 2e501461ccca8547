// Tests of the data summary that every statistic reads: the whole estimate
// from the histogram against the one on the record's exact sums, the poles
// of a stretch against the exact sums, sums in any order giving the same
// bits, and block resampling against resampling single loci.
#include "estimate/data_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "estimate/bootstrap.h"
#include "estimate/jackknife.h"
#include "estimate/score.h"
#include "estimate/tables.h"
#include "input/record_loci.h"
#include "records.h"
#include "test_support.h"

namespace {

// The summary of `d`, one unit per `unitLoci` loci (0: none), with the
// pairs added `batch` loci at a time (0: as many as the memory chosen
// holds) on `threads` threads (0: every core).
DataSummary summaryOf(const SampleData& d, int64_t unitLoci = 0, bool pairs = false,
                      size_t batch = 0, int threads = 0) {
  DataSummary s;
  DataNames names;
  for (int p = 1; p <= d.npops; ++p) names.populations.push_back("p" + std::to_string(p));
  SummaryPlan plan;
  plan.unitSize = unitLoci;
  plan.pairs = pairs;
  plan.pairBatchLoci = batch;
  plan.threads = threads;
  SummaryBuilder b(s, plan);
  EXPECT_EQ(handOnRecord(d, names, b), "");
  b.finish();
  return s;
}

// The exact sums' score and information at theta, and the sum of the
// sizes of their terms (the scale of their rounding).
struct Exact {
  double score, information, size;
};
Exact exactAt(const SampleData& d, double theta) {
  AlleleFreqTable p;
  SampleSizeTable n;
  buildAlleleFreqTable(d, p);
  buildSampleSizeTable(d, n);
  Exact e{0, 0, 0};
  for (int q = 1; q <= d.npops; ++q)
    for (int l = 1; l <= d.nloci; ++l) {
      for (int a = 1; a <= d.nAlleles[l]; ++a)
        for (int k = 0; k < d.count[q][l][a]; ++k) {
          const double t = 1 / (theta + k / static_cast<double>(p.freq[l][a]));
          e.score += t;
          e.information -= t * t;
          e.size += t;
        }
      for (int k = 0; k < n.size[q][l]; ++k) {
        const double t = 1 / (theta + k);
        e.score -= t;
        e.information += t * t;
        e.size += t;
      }
    }
  e.information = -e.information;
  return e;
}

// Records of every shape the estimate meets: few and many populations,
// copies below and above the closed form's direct sums, many alleles.
std::vector<std::unique_ptr<Record>> shapes() {
  std::vector<std::unique_ptr<Record>> out;
  std::mt19937_64 rng(7);
  const int layouts[][3] = {{2, 1, 4}, {3, 10, 8}, {5, 30, 12}, {8, 20, 40}, {20, 50, 6}, {4, 5, 300}};
  for (const auto& [pops, loci, copies] : layouts) {
    out.push_back(std::make_unique<Record>());
    randomRecord(**out.back(), rng, pops, loci, copies);
  }
  out.push_back(std::make_unique<Record>());
  stressRecord(**out.back(), rng, 5000);
  return out;
}

TEST(DataSummary, WholeEstimateIsTheRecordsToTheBit) {
  for (auto& r : shapes()) {
    Record& d = *r;
    const ThetaEstimate exact = estimateTheta(*d);
    const ThetaEstimate fromSummary = estimateTheta(summaryOf(*d).whole);
    ASSERT_EQ(fromSummary.status, exact.status);
    if (exact.status != EstimateStatus::Estimated) continue;
    EXPECT_EQ(fromSummary.theta, exact.theta);
    EXPECT_NEAR(fromSummary.se, exact.se, 1e-12 * exact.se);
  }
}

TEST(DataSummary, HistogramAndPolesAgreeWithTheExactSums) {
  for (auto& r : shapes()) {
    Record& d = *r;
    const DataSummary s = summaryOf(*d, d->nloci);  // one unit of every locus
    ASSERT_EQ(s.units.size(), 1u);
    ASSERT_EQ(s.units[0].size(), 1u);
    const PoleGrid& grid = s.units[0].begin()->second.grid;
    const HistogramScore h(s.whole);
    for (double theta = 1e-5; theta <= 1e4; theta *= 3.7) {
      SCOPED_TRACE(theta);
      const Exact e = exactAt(*d, theta);
      // Within the rounding of the exact sums themselves (a few thousand
      // terms each within half a unit).
      EXPECT_NEAR(h.score(theta), e.score, 1e-12 * e.size);
      EXPECT_NEAR(grid.score(theta), e.score, 1e-12 * e.size);
      // The information's terms are the squares: their sizes are at most
      // size^2 / ... bounded by the largest term times the size.
      const double infoSize = e.size / theta;
      EXPECT_NEAR(h.information(theta), e.information, 1e-12 * infoSize);
      EXPECT_NEAR(grid.information(theta), e.information, 1e-12 * infoSize);
    }
  }
}

// The histogram keeps counts, so the same loci in any order, or split into
// parts merged either way, give the same score to the bit.
TEST(DataSummary, AnySplitAndOrderGivesTheSameBits) {
  std::mt19937_64 rng(3);
  Record d;
  randomRecord(*d, rng, 6, 40, 20);
  const DataSummary whole = summaryOf(*d);
  // The record's loci split in two halves, as two files would hold them.
  Record first, second;
  for (int part = 0; part < 2; ++part) {
    Record& r = part == 0 ? first : second;
    const int from = part == 0 ? 1 : 21, to = part == 0 ? 20 : 40;
    setDimensions(*r, d->npops, to - from + 1, 13);
    for (int l = from; l <= to; ++l) {
      r->nAlleles[l - from + 1] = d->nAlleles[l];
      for (int q = 1; q <= d->npops; ++q)
        for (int a = 1; a <= d->nAlleles[l]; ++a) r->count[q][l - from + 1][a] = d->count[q][l][a];
    }
  }
  DataSummary ab = summaryOf(*first), ba = summaryOf(*second);
  ab.whole.merge(summaryOf(*second).whole);
  ba.whole.merge(summaryOf(*first).whole);
  const HistogramScore hw(whole.whole), hab(ab.whole), hba(ba.whole);
  for (double theta : {1e-3, 0.5, 7.0, 300.0}) {
    EXPECT_EQ(hab.score(theta), hw.score(theta));
    EXPECT_EQ(hba.score(theta), hw.score(theta));
    EXPECT_EQ(hba.information(theta), hw.information(theta));
  }
  EXPECT_EQ(ab.whole.informativeLoci(), whole.whole.informativeLoci());
  // Halves held as sorted lists (as summaries are read back), merged with
  // each other and with a table, hold the whole's counts.
  const CountHistogram tableA = summaryOf(*first).whole, tableB = summaryOf(*second).whole;
  const auto listed = [](const CountHistogram& h) {
    CountHistogram out;
    out.addSorted(h.alleleTerms(), h.sampleTerms());
    out.addInformativeLoci(h.informativeLoci());
    return out;
  };
  CountHistogram lists = listed(tableA), mixed = listed(tableA), tableFirst = tableA;
  lists.merge(listed(tableB));
  mixed.merge(tableB);
  tableFirst.merge(listed(tableB));
  for (const CountHistogram* h : {&lists, &mixed, &tableFirst}) {
    EXPECT_EQ(h->alleleTerms(), whole.whole.alleleTerms());
    EXPECT_EQ(h->sampleTerms(), whole.whole.sampleTerms());
    EXPECT_EQ(h->informativeLoci(), whole.whole.informativeLoci());
  }
}

// With one locus per block, the block jackknife and bootstrap resample what
// the single-locus ones do; their estimates come from other searches, so
// they agree to the searches' tolerances.
TEST(DataSummary, BlocksOfOneLocusResampleAsLociDo) {
  std::mt19937_64 rng(11);
  Record d;
  randomRecord(*d, rng, 5, 25, 16);
  const DataSummary s = summaryOf(*d, 1);
  const std::vector<PoleGrid> blocks = blockGrids(s, 1);
  ASSERT_EQ(blocks.size(), 25u);
  const JackknifeResult byLoci = jackknifeTheta(*d);
  const JackknifeResult byBlocks = jackknifeBlocks(blocks);
  ASSERT_TRUE(byLoci.known);
  ASSERT_TRUE(byBlocks.known);
  EXPECT_NEAR(byBlocks.se, byLoci.se, 1e-3 * byLoci.se + 2e-4);
  const BootstrapResult b = bootstrapBlocks(blocks, 200, 5, 0.9);
  ASSERT_TRUE(b.known);
  const ThetaEstimate e = estimateTheta(*d);
  EXPECT_LT(b.low, e.theta);
  EXPECT_GT(b.high, e.theta);
  // The same seed, the same interval; blocks of two loci, a narrower count.
  const BootstrapResult again = bootstrapBlocks(blocks, 200, 5, 0.9);
  EXPECT_EQ(again.low, b.low);
  EXPECT_EQ(again.high, b.high);
  EXPECT_EQ(blockGrids(summaryOf(*d, 2), 2).size(), 13u);
  EXPECT_FALSE(jackknifeBlocks({blocks[0]}).known);
}

// Pairs kept by the summary: each pair's estimate is the whole estimate of
// a record of those two populations alone.
TEST(DataSummary, PairsAreTheirOwnRecords) {
  std::mt19937_64 rng(5);
  Record d;
  randomRecord(*d, rng, 4, 12, 10);
  const DataSummary s = summaryOf(*d, 0, true);
  for (int p1 = 1; p1 <= 4; ++p1)
    for (int p2 = p1 + 1; p2 <= 4; ++p2) {
      Record pair;
      setDimensions(*pair, 2, d->nloci, 13);
      for (int l = 1; l <= d->nloci; ++l) {
        pair->nAlleles[l] = d->nAlleles[l];
        for (int a = 1; a <= d->nAlleles[l]; ++a) {
          pair->count[1][l][a] = d->count[p1][l][a];
          pair->count[2][l][a] = d->count[p2][l][a];
        }
      }
      const ThetaEstimate want = estimateTheta(*pair);
      const ThetaEstimate got = estimateTheta(s.pairs[DataSummary::pairIndex(p1, p2)]);
      ASSERT_EQ(got.status, want.status);
      // Above 1024 single precision is coarser than the tolerance, and a
      // flat score may turn at a neighbouring value.
      if (want.status == EstimateStatus::Estimated) {
        EXPECT_NEAR(got.theta, want.theta, std::max(2e-4, want.theta * 0x1p-22));
      }
    }
}

// Each pair's histogram made the plain way: every locus's terms added to
// it as the locus comes.
class DirectPairs : public LocusSink {
 public:
  explicit DirectPairs(int32_t pops) : pairs(static_cast<size_t>(pops) * (pops - 1) / 2), pops_(pops) {}
  void population(int32_t, const std::string&) override {}
  void chromosome(int32_t, const std::string&, int64_t) override {}
  std::string locus(const LocusView& locus) override {
    for (int32_t p2 = 2; p2 <= pops_; ++p2)
      for (int32_t p1 = 1; p1 < p2; ++p1) pairs[DataSummary::pairIndex(p1, p2)].addPair(locus, p1, p2);
    return {};
  }
  std::vector<CountHistogram> pairs;

 private:
  int32_t pops_;
};

// Mostly two alleles, some one or up to five; each population's copies
// vary from locus to locus, some none at all.
void mixedRecord(SampleData& d, std::mt19937_64& rng, int pops, int loci, int copies,
                 int alleleRoom = 6) {
  setDimensions(d, pops, loci, alleleRoom);
  std::discrete_distribution<int> alleles({0, 2, 20, 2, 1, 1});
  std::uniform_int_distribution<int> missing(0, 9);
  for (int l = 1; l <= loci; ++l) {
    d.nAlleles[l] = alleles(rng);
    std::uniform_int_distribution<int> pick(1, d.nAlleles[l]);
    std::uniform_real_distribution<double> skew(0, 1);
    const double rare = skew(rng);
    for (int q = 1; q <= pops; ++q) {
      for (int a = 1; a <= d.nAlleles[l]; ++a) d.count[q][l][a] = 0;
      const int n = missing(rng) == 0 ? 0 : copies - missing(rng) / 3;
      for (int k = 0; k < n; ++k) ++d.count[q][l][skew(rng) < rare ? 1 : pick(rng)];
    }
  }
}

// The pairs added batch by batch, in dense tables or straight into their
// histograms, on one thread or two, make the histograms that adding each
// locus to each pair as it comes makes.
TEST(DataSummary, PairsAddedInBatchesAreThePlainOnes) {
  std::mt19937_64 rng(9);
  std::vector<std::unique_ptr<Record>> records;
  for (const auto& [pops, loci, copies] :
       std::vector<std::array<int, 3>>{{6, 3000, 40}, {5, 300, 8}, {4, 60, 150}, {2, 50, 10}}) {
    records.push_back(std::make_unique<Record>());
    mixedRecord(**records.back(), rng, pops, loci, copies);
  }
  records.push_back(std::make_unique<Record>());
  randomRecord(**records.back(), rng, 5, 200, 12);
  records.push_back(std::make_unique<Record>());
  stressRecord(**records.back(), rng, 5000);
  // A locus of more alleles than a batch of one locus has room for.
  records.push_back(std::make_unique<Record>());
  {
    SampleData& d = **records.back();
    mixedRecord(d, rng, 4, 5, 20, 81);
    d.nAlleles[3] = 80;
    for (int q = 1; q <= 4; ++q)
      for (int a = 1; a <= 80; ++a) d.count[q][3][a] = (a * q) % 3;
  }
  for (const auto& r : records) {
    const SampleData& d = **r;
    DirectPairs direct(d.npops);
    DataNames names;
    for (int p = 1; p <= d.npops; ++p) names.populations.push_back("p" + std::to_string(p));
    ASSERT_EQ(handOnRecord(d, names, direct), "");
    for (const size_t batch : {size_t{1}, size_t{7}, size_t{0}})
      for (const int threads : {1, 2}) {
        SCOPED_TRACE(testing::Message() << d.npops << " populations, batch " << batch << ", threads " << threads);
        const DataSummary s = summaryOf(d, 0, true, batch, threads);
        ASSERT_EQ(s.pairs.size(), direct.pairs.size());
        for (size_t i = 0; i < s.pairs.size(); ++i) {
          EXPECT_EQ(s.pairs[i].alleleTerms(), direct.pairs[i].alleleTerms());
          EXPECT_EQ(s.pairs[i].sampleTerms(), direct.pairs[i].sampleTerms());
          EXPECT_EQ(s.pairs[i].informativeLoci(), direct.pairs[i].informativeLoci());
        }
      }
  }
}

// A population with more copies at a locus than a batch's 32 bits hold:
// the locus is added on its own, between the loci held before and after it.
TEST(DataSummary, PairsOfALocusPast32BitsAreAddedOnTheirOwn) {
  const int64_t big = int64_t{3} << 30;  // two alleles of it pass 2^32
  const std::vector<std::vector<int64_t>> loci = {
      {5, 3, 1, 2, 4, 0}, {big, 7, 2, big, 9, 1}, {0, 6, 2, 8, 2, 5}};
  std::vector<CountHistogram> tallied(3), plain(3);
  PairTally tally(tallied, 3, 0, 2);
  for (const auto& counts : loci) {
    LocusView view;
    view.alleles = 2;
    view.populations = 3;
    view.counts = counts.data();
    tally.add(view);
    for (int32_t p2 = 2; p2 <= 3; ++p2)
      for (int32_t p1 = 1; p1 < p2; ++p1) plain[pairIndex(p1, p2)].addPair(view, p1, p2);
  }
  tally.finish();
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(tallied[i].alleleTerms(), plain[i].alleleTerms());
    EXPECT_EQ(tallied[i].sampleTerms(), plain[i].sampleTerms());
    EXPECT_EQ(tallied[i].informativeLoci(), plain[i].informativeLoci());
  }
}

}  // namespace
