// Tests of the windows along the genome: the windows kept are exactly those
// that a plain loop over every start keeps, each holding its sites and
// estimated on them alone.
#include "estimate/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "estimate/data_summary.h"
#include "input/record_loci.h"
#include "records.h"
#include "test_support.h"

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Ten loci of three populations: most informative, locus 3 with one allele
// (a window of it alone is uninformative) and locus 5 the same in every
// population (alone, above the interval).
void fillLoci(SampleData& d) {
  setCounts(d, {{{5, 1}, {2, 4}, {0, 6}},
                {{3, 3}, {4, 2}, {1, 5}},
                {{6}, {6}, {6}},
                {{2, 2, 2}, {1, 4, 1}, {3, 0, 3}},
                {{4, 2}, {4, 2}, {4, 2}},
                {{1, 5}, {5, 1}, {3, 3}},
                {{2, 4}, {3, 3}, {2, 4}},
                {{0, 6}, {1, 5}, {6, 0}},
                {{5, 1}, {4, 2}, {5, 1}},
                {{3, 3, 0}, {0, 3, 3}, {3, 0, 3}}});
}

// Places loci 1..n (element 0 unused) on one chromosome, or on the
// chromosomes given.
std::vector<SitePlace> placed(const std::vector<int64_t>& pos,
                              const std::vector<int32_t>& chrom = {}) {
  std::vector<SitePlace> places(1);
  for (size_t i = 0; i < pos.size(); ++i)
    places.push_back(SitePlace{chrom.empty() ? 0 : chrom[i], pos[i]});
  return places;
}

struct Window {
  int32_t chrom;
  int64_t start, end;
  std::vector<int> loci;  // by position, ties in locus order
};

// Every start 1, 1 + step, ... up to the chromosome's last site, in 128-bit
// arithmetic so that nothing wraps; the windows holding a site are kept.
std::vector<Window> everyStart(const std::vector<SitePlace>& places, int32_t chromosomes,
                               int64_t size, int64_t step) {
  std::vector<Window> kept;
  for (int32_t c = 0; c < chromosomes; ++c) {
    std::vector<int> here;
    for (size_t l = 1; l < places.size(); ++l)
      if (places[l].chrom == c) here.push_back(static_cast<int>(l));
    std::stable_sort(here.begin(), here.end(),
                     [&](int a, int b) { return places[a].pos < places[b].pos; });
    if (here.empty()) continue;
    const __int128 last = places[here.back()].pos;
    for (__int128 start = 1; start <= last; start += step) {
      const __int128 end = std::min<__int128>(start + size - 1, kMax);
      Window w{c, static_cast<int64_t>(start), static_cast<int64_t>(end), {}};
      for (int l : here)
        if (places[l].pos >= start && places[l].pos <= end) w.loci.push_back(l);
      if (!w.loci.empty()) kept.push_back(w);
    }
  }
  return kept;
}

// A record of the loci `loci` of `d` alone, in that order.
void copyLoci(const SampleData& d, const std::vector<int>& loci, SampleData& out) {
  int room = 1;
  for (int l : loci) room = std::max(room, d.nAlleles[l] + 1);
  ASSERT_TRUE(setDimensions(out, d.npops, static_cast<int32_t>(loci.size()), room));
  for (size_t m = 1; m <= loci.size(); ++m) {
    const int l = loci[m - 1];
    out.nAlleles[m] = d.nAlleles[l];
    for (int p = 1; p <= d.npops; ++p)
      for (int j = 1; j <= d.nAlleles[l]; ++j) out.count[p][m][j] = d.count[p][l][j];
  }
}

// The summary of `d` with its loci at `places`, in units of `unit`
// positions.
DataSummary summaryOf(const SampleData& d, const std::vector<SitePlace>& places,
                      int32_t chromosomes, int64_t unit) {
  DataSummary s;
  DataNames names;
  names.populations.resize(static_cast<size_t>(d.npops) + 1, "p");
  for (int32_t c = 0; c < chromosomes; ++c) names.chromosomes.push_back("c" + std::to_string(c));
  names.places = places;
  SummaryPlan plan;
  plan.unitSize = unit;
  SummaryBuilder b(s, plan);
  EXPECT_EQ(handOnRecord(d, names, b), "");
  return s;
}

struct WindowCase {
  const char* name;
  std::vector<SitePlace> places;
  int32_t chromosomes;
  int64_t size, step;
};

// Holds windowEstimates to the loop over every start, and each window's
// estimate to the whole estimate of a record of its sites: the windows'
// search ends within 0.0001 of the root, as the bisection does.
void expectEveryStart(const WindowCase& c) {
  SCOPED_TRACE(c.name);
  Record d;
  fillLoci(*d);
  ASSERT_EQ(c.places.size(), static_cast<size_t>(d->nloci) + 1);
  const DataSummary s = summaryOf(*d, c.places, c.chromosomes, std::gcd(c.size, c.step));
  const std::vector<WindowEstimate> got = windowEstimates(s, c.size, c.step);
  const std::vector<Window> want = everyStart(c.places, c.chromosomes, c.size, c.step);
  ASSERT_EQ(got.size(), want.size());
  EXPECT_EQ(windowsWithSites(s, c.size, c.step), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("window " + std::to_string(i));
    EXPECT_EQ(got[i].chrom, want[i].chrom);
    EXPECT_EQ(got[i].start, want[i].start);
    EXPECT_EQ(got[i].end, want[i].end);
    EXPECT_EQ(got[i].sites, static_cast<int32_t>(want[i].loci.size()));
    Record alone;
    copyLoci(*d, want[i].loci, *alone);
    const ThetaEstimate e = estimateTheta(*alone);
    EXPECT_EQ(got[i].estimate.status, e.status);
    if (e.status != EstimateStatus::Estimated) continue;
    EXPECT_NEAR(got[i].estimate.theta, e.theta, 2e-4);
    EXPECT_NEAR(got[i].estimate.se, e.se, 1e-9 * e.se);
  }
}

TEST(Windows, ExactlyThoseOfALoopOverEveryStart) {
  const std::vector<int64_t> spread = {3, 10, 11, 20, 21, 35, 36, 37, 60, 99};
  const WindowCase cases[] = {
      {"tiling", placed(spread), 1, 10, 10},
      {"overlapping", placed(spread), 1, 25, 7},
      {"gaps between windows", placed(spread), 1, 4, 13},
      {"one position each", placed(spread), 1, 1, 1},
      // Stretches of two million positions without a site, jumped; the
      // loop over every start walks them.
      {"long stretches, small windows",
       placed({5, 6, 9, 2000003, 2000010, 2000011, 4000000, 4000001, 4000002, 6000000}), 1,
       10, 3},
      {"long stretches, windows wider than the step",
       placed({5, 6, 9, 2000003, 2000010, 2000011, 4000000, 4000001, 4000002, 6000000}), 1,
       1000, 7},
      {"long stretches, steps wider than the windows",
       placed({5, 6, 9, 2000003, 2000010, 2000011, 4000000, 4000001, 4000002, 6000000}), 1,
       2, 5},
      {"two chromosomes",
       placed({3, 3, 10, 12, 20, 25, 31, 44, 50, 51}, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1}), 2, 15,
       10},
      {"a chromosome without sites between two",
       placed({3, 3, 10, 12, 20, 25, 31, 44, 50, 51}, {0, 2, 0, 2, 0, 2, 0, 2, 0, 2}), 3, 15,
       10},
      {"sites out of order, two at one position",
       placed({40, 3, 40, 17, 1, 99, 17, 60, 2, 33}), 1, 20, 15},
      {"chromosomes and sites out of order",
       placed({40, 3, 40, 17, 1, 99, 17, 60, 2, 33}, {1, 0, 1, 0, 0, 1, 1, 0, 1, 0}), 2, 30,
       30},
      {"one window over each chromosome",
       placed({40, 3, 40, 17, 1, 99, 17, 60, 2, 33}, {1, 0, 1, 0, 0, 1, 1, 0, 1, 0}), 2, 99,
       99},
  };
  for (const WindowCase& c : cases) expectEveryStart(c);
}

// Near the limit of 64 bits: start + step past the last start, start +
// size - 1 for an end of exactly 2^63 - 1, and the jump past empty units.
TEST(Windows, SizesAndPositionsNearTheLimitOf64Bits) {
  const int64_t half = int64_t{1} << 62;
  const WindowCase cases[] = {
      {"one window as wide as can be", placed(std::vector<int64_t>(10, 7)), 1, kMax, kMax},
      {"windows as wide as can be, every position",
       placed({2, 5, 5, 6, 9, 9, 9, 10, 11, 12}), 1, kMax, 1},
      {"steps as wide as can be", placed({3, 4, 100, 100, 100, 100, 100, 100, 100, 100}), 1, 5,
       kMax},
      {"sites at the last positions",
       placed({1, kMax - 1, kMax, kMax, kMax - 3, 2, half, half + 1, kMax - half, 9}), 1, half,
       half},
      {"a jump to the last positions",
       placed({1, 2, 3, kMax - 10, kMax - 9, kMax - 1, kMax, kMax, kMax, kMax}), 1, 3,
       kMax / 2},
      {"ends at and past the last position",
       placed({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 1, kMax - 4, 4},
  };
  for (const WindowCase& c : cases) expectEveryStart(c);
}

// Windows sliding a position at a time over a lone site far along are as
// many as the window is wide: counted first, never made.
TEST(Windows, MoreThanTheLimitAreCountedNotMade) {
  Record d;
  fillLoci(*d);
  const std::vector<SitePlace> places = placed({1, 2, 3, 4, 5, 6, 7, 8, 9, 7000000000});
  const DataSummary one = summaryOf(*d, places, 1, 1);
  EXPECT_EQ(windowsWithSites(one, 10000000, 1), kMaxWindows + 1);
  EXPECT_TRUE(windowEstimates(one, 10000000, 1).empty());
  // Just within the limit: 9 windows over the first sites, the rest over
  // the last.
  EXPECT_EQ(windowsWithSites(one, static_cast<int64_t>(kMaxWindows) - 9, 1), kMaxWindows);
  EXPECT_EQ(windowsWithSites(summaryOf(*d, places, 1, 2), 10000000, 2), 5000000u + 5u);
}

TEST(Windows, OneWindowOverTheRecordIsItsEstimate) {
  Record d;
  fillLoci(*d);
  const std::vector<SitePlace> places = placed({3, 10, 11, 20, 21, 35, 36, 37, 60, 99});
  const std::vector<WindowEstimate> w = windowEstimates(summaryOf(*d, places, 1, 99), 99, 99);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].sites, d->nloci);
  // The whole estimate's bisection on scores within 1e-14 of each other:
  // the same steps.
  const ThetaEstimate whole = estimateTheta(*d);
  ASSERT_EQ(whole.status, EstimateStatus::Estimated);
  EXPECT_EQ(w[0].estimate.status, whole.status);
  EXPECT_EQ(w[0].estimate.theta, whole.theta);
  EXPECT_NEAR(w[0].estimate.se, whole.se, 1e-12 * whole.se);
}

TEST(Windows, NoneWithoutUnitsOrWithoutAStep) {
  Record d;
  fillLoci(*d);
  const std::vector<SitePlace> places = placed({3, 10, 11, 20, 21, 35, 36, 37, 60, 99});
  EXPECT_TRUE(windowEstimates(summaryOf(*d, places, 1, 0), 10, 10).empty());
  const DataSummary s = summaryOf(*d, places, 1, 10);
  EXPECT_TRUE(windowEstimates(s, 0, 10).empty());
  EXPECT_TRUE(windowEstimates(s, 10, 0).empty());
}

}  // namespace
