// Tests of summary files: what is written is read back to the bit, parts
// add up to the whole, and a damaged, cut or foreign file is refused in
// words, never read as data.
#include "estimate/summary_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "estimate/windows.h"
#include "records.h"
#include "test_support.h"

namespace {

// One locus handed to a builder: counts[a][p].
void addLocus(SummaryBuilder& b, int32_t chrom, int64_t pos,
              const std::vector<std::vector<int64_t>>& counts) {
  std::vector<int64_t> flat;
  for (const auto& row : counts) flat.insert(flat.end(), row.begin(), row.end());
  LocusView v;
  v.name = "l";
  v.chrom = chrom;
  v.pos = pos;
  v.alleles = static_cast<int32_t>(counts.size());
  v.populations = static_cast<int32_t>(counts[0].size());
  v.counts = flat.data();
  EXPECT_EQ(b.locus(v), "");
}

// A summary of sites on chr1 and chr2 from `from` to `to` (positions in
// thousands), in blocks of 10,000 positions; each site's counts drawn
// from its place, so that parts hold the whole's sites.
DataSummary genome(int from, int to) {
  DataSummary s;
  SummaryPlan plan;
  plan.unitSize = 10000;
  SummaryBuilder b(s, plan);
  for (int p = 1; p <= 3; ++p) b.population(p, "pop" + std::to_string(p));
  b.chromosome(0, "chr1", 0);
  b.chromosome(1, "chr2", 500000);
  for (int chrom = 0; chrom < 2; ++chrom)
    for (int k = from; k < to; ++k) {
      std::mt19937_64 site(static_cast<uint64_t>(chrom * 1000 + k));  // the same site, whoever reads it
      std::uniform_int_distribution<int64_t> cc(0, 9);
      addLocus(b, chrom, int64_t{k} * 1000 + 1,
               {{cc(site), cc(site), cc(site)}, {cc(site), cc(site), cc(site)}});
    }
  return s;
}

TEST(SummaryFile, ReadBackToTheBit) {
  const DataSummary s = genome(0, 60);
  SummaryHeader h;
  h.individuals = 30;
  h.notes = {"2 sites left out: 2 by --min-maf"};
  h.warnings = {"locus l has one allele"};
  const std::string bytes = encodeSummary(s, h);
  DataSummary back;
  SummaryHeader hb;
  ASSERT_EQ(decodeSummary(bytes, back, hb), "");
  EXPECT_EQ(hb.individuals, 30);
  EXPECT_EQ(hb.notes, h.notes);
  EXPECT_EQ(hb.warnings, h.warnings);
  EXPECT_EQ(back.populations, s.populations);
  EXPECT_EQ(back.chromosomes, s.chromosomes);
  EXPECT_EQ(back.chromosomeLengths, s.chromosomeLengths);
  EXPECT_EQ(back.sites, s.sites);
  EXPECT_EQ(encodeSummary(back, hb), bytes);
  const ThetaEstimate a = estimateTheta(s.whole), b = estimateTheta(back.whole);
  EXPECT_EQ(a.theta, b.theta);
  EXPECT_EQ(a.se, b.se);
}

// Chromosome parts, summarised apart and merged in either order, are the
// whole: the same estimate and the same windows, to the bit.
TEST(SummaryFile, PartsAddUpToTheWhole) {
  const DataSummary whole = genome(0, 60);
  for (const bool reversed : {false, true}) {
    DataSummary merged;
    const DataSummary a = genome(0, 30), b = genome(30, 60);
    ASSERT_EQ(mergeSummary(merged, reversed ? b : a), "");
    ASSERT_EQ(mergeSummary(merged, reversed ? a : b), "");
    const ThetaEstimate x = estimateTheta(whole.whole), y = estimateTheta(merged.whole);
    EXPECT_EQ(x.theta, y.theta);
    EXPECT_EQ(x.se, y.se);
    const auto wx = windowEstimates(whole, 20000, 10000), wy = windowEstimates(merged, 20000, 10000);
    ASSERT_EQ(wx.size(), wy.size());
    for (size_t i = 0; i < wx.size(); ++i) {
      EXPECT_EQ(wx[i].start, wy[i].start);
      EXPECT_EQ(wx[i].sites, wy[i].sites);
      EXPECT_EQ(wx[i].estimate.theta, wy[i].estimate.theta);
      EXPECT_EQ(wx[i].estimate.se, wy[i].estimate.se);
    }
    const auto bx = blockGrids(whole, 20000), by = blockGrids(merged, 20000);
    ASSERT_EQ(bx.size(), by.size());
    for (size_t i = 0; i < bx.size(); ++i) EXPECT_EQ(bx[i].weights(), by[i].weights());
  }
}

TEST(SummaryFile, MergesThatWouldMislead) {
  DataSummary merged;
  ASSERT_EQ(mergeSummary(merged, genome(0, 30)), "");
  // Sites 25..34: the block from 20,001 is in both.
  const std::string twice = mergeSummary(merged, genome(25, 35));
  EXPECT_NE(twice.find("the same sites twice"), std::string::npos) << twice;
  DataSummary other = genome(40, 50);
  other.unitSize = 20000;
  EXPECT_NE(mergeSummary(merged, other).find("same --block"), std::string::npos);
}

// Every cut and every changed byte is refused in words.
TEST(SummaryFile, DamageIsRefusedNeverRead) {
  const std::string bytes = encodeSummary(genome(0, 8), SummaryHeader{});
  for (size_t n = 0; n < bytes.size(); ++n) {
    DataSummary s;
    SummaryHeader h;
    EXPECT_NE(decodeSummary(bytes.substr(0, n), s, h), "") << n;
  }
  for (size_t i = 0; i < bytes.size(); i += 7) {
    std::string damaged = bytes;
    damaged[i] = static_cast<char>(damaged[i] ^ 0x10);
    DataSummary s;
    SummaryHeader h;
    EXPECT_NE(decodeSummary(damaged, s, h), "") << i;
  }
  std::string later = bytes;
  later[8] = 2;
  DataSummary s;
  SummaryHeader h;
  EXPECT_EQ(decodeSummary(later, s, h), "a summary of version 2; this vurn reads version 1");
  EXPECT_EQ(decodeSummary("##fileformat=VCFv4.2\n", s, h), "not a vurn summary (.vsum) file");
  EXPECT_EQ(decodeSummary(bytes + "x", s, h), "the summary has bytes after its end");
  // A block that would end past the 64-bit positions is refused; the last
  // block before them is read, and named when merged twice.
  const int64_t last = INT64_MAX / 10000 - 1;
  for (const int64_t index : {last + 1, last}) {
    DataSummary far = genome(0, 2);
    const SummaryUnit unit = far.units[0].begin()->second;
    far.units[0] = {{index, unit}};
    DataSummary back;
    const std::string why = decodeSummary(encodeSummary(far, SummaryHeader{}), back, h);
    EXPECT_EQ(why.empty(), index == last) << why;
    if (index == last) {
      DataSummary merged;
      ASSERT_EQ(mergeSummary(merged, back), "");
      const std::string twice = mergeSummary(merged, back);
      EXPECT_NE(twice.find("from position 9223372036854760001"), std::string::npos) << twice;
    }
  }
}

}  // namespace
