// The bootstrap over loci: each replicate the record's loci weighted by
// their draws, its root found from the loci's fitted scores.
#include "estimate/bootstrap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <random>
#include <vector>

#include "estimate/estimate.h"
#include "estimate/pole_grid.h"
#include "estimate/resampling.h"

namespace {

// The quantile q of sorted values, interpolated between order statistics.
double quantile(const std::vector<double>& v, double q) {
  const double at = q * static_cast<double>(v.size() - 1);
  const size_t i = static_cast<size_t>(at);
  if (i + 1 >= v.size()) return v.back();
  const double f = at - static_cast<double>(i);
  if (f == 0 || v[i] == v[i + 1]) return v[i];
  return v[i] + f * (v[i + 1] - v[i]);
}

// Takes replicate b's estimate into `values` (an estimate above the
// interval as infinity, below it as 0; an uninformative one counted
// apart).  False, with r.why, when the replicates cannot go on.
bool takeReplicate(EstimateStatus status, double theta, int32_t b, const std::string& noMemory,
                   std::vector<double>& values, BootstrapResult& r) {
  switch (status) {
    case EstimateStatus::Estimated:
      values.push_back(theta);
      return true;
    case EstimateStatus::AboveInterval:
      values.push_back(std::numeric_limits<double>::infinity());
      return true;
    case EstimateStatus::BelowInterval:
      values.push_back(0);
      return true;
    case EstimateStatus::Uninformative:
      ++r.uninformative;
      return true;
    case EstimateStatus::TooManyBisections:
      r.why = "the estimate of bootstrap replicate " + std::to_string(b + 1) +
              " was not found (" + estimateStatusName(status) + ")";
      return false;
    case EstimateStatus::OutOfMemory:
      r.why = noMemory;
      return false;
  }
  return false;
}

// The interval at `level` from the replicates' values; `none` is why there
// is none when no replicate was informative.
BootstrapResult& finishInterval(std::vector<double>& values, double level, const char* none,
                                BootstrapResult& r) {
  if (values.empty()) {
    r.why = none;
    return r;
  }
  std::sort(values.begin(), values.end());
  r.replicates = static_cast<int32_t>(values.size());
  r.low = quantile(values, (1 - level) / 2);
  r.high = quantile(values, 1 - (1 - level) / 2);
  r.known = true;
  return r;
}

}  // namespace

BootstrapResult bootstrapTheta(const SampleData& d, int32_t replicates, uint64_t seed,
                               double level, WorkProgress* progress) {
  BootstrapResult r;
  if (d.nloci < 1 || replicates < 1) {
    r.why = d.nloci < 1 ? "the file has no locus to resample" : "no replicate was asked for";
    return r;
  }
  ResampledLoci loci;
  std::vector<double> weight, values;
  const std::string noMemory =
      "not enough memory for " + std::to_string(replicates) + " bootstrap replicates";
  try {
    if (!loci.prepare(d)) {
      r.why = noMemory;
      return r;
    }
    weight.resize(static_cast<size_t>(loci.weights()));
    // Every replicate's estimate is kept for the quantiles.
    values.reserve(static_cast<size_t>(replicates));
  } catch (const std::bad_alloc&) {
    r.why = noMemory;
    return r;
  }
  std::mt19937_64 draw(seed);
  for (int32_t b = 0; b < replicates; ++b) {
    // nloci loci drawn with replacement: each locus weighted by its draws.
    std::fill(weight.begin(), weight.end(), 0.0);
    for (int m = 1; m <= d.nloci; ++m) {
      const unsigned __int128 wide =
          static_cast<unsigned __int128>(draw()) * static_cast<unsigned>(d.nloci);
      const int l = 1 + static_cast<int>(wide >> 64);
      const int32_t at = loci.placeOf(l);
      if (at >= 0) weight[static_cast<size_t>(at)] += 1;
    }
    const FastRoot e = loci.root(weight);
    if (!takeReplicate(e.status, e.theta, b, noMemory, values, r)) return r;
    if (progress) progress->advanced("replicates", b + 1, replicates);
  }
  return finishInterval(values, level, "no bootstrap replicate drew a locus with a second allele",
                        r);
}

BootstrapResult bootstrapBlocks(const std::vector<PoleGrid>& blocks, int32_t replicates,
                                uint64_t seed, double level, WorkProgress* progress) {
  BootstrapResult r;
  const size_t n = blocks.size();
  if (n < 1 || replicates < 1) {
    r.why = n < 1 ? "the file has no block to resample" : "no replicate was asked for";
    return r;
  }
  const std::string noMemory =
      "not enough memory for " + std::to_string(replicates) + " bootstrap replicates";
  std::vector<double> weight, values;
  PoleGrid sum;
  try {
    weight.resize(n);
    values.reserve(static_cast<size_t>(replicates));
  } catch (const std::bad_alloc&) {
    r.why = noMemory;
    return r;
  }
  std::mt19937_64 draw(seed);
  for (int32_t b = 0; b < replicates; ++b) {
    std::fill(weight.begin(), weight.end(), 0.0);
    for (size_t m = 0; m < n; ++m) {
      const unsigned __int128 wide = static_cast<unsigned __int128>(draw()) * n;
      weight[static_cast<size_t>(wide >> 64)] += 1;
    }
    try {
      sum.clear();
      for (size_t i = 0; i < n; ++i) sum.add(blocks[i], weight[i]);
    } catch (const std::bad_alloc&) {
      r.why = noMemory;
      return r;
    }
    const ThetaEstimate e = estimateTheta(sum);
    if (!takeReplicate(e.status, e.theta, b, noMemory, values, r)) return r;
    if (progress) progress->advanced("replicates", b + 1, replicates);
  }
  return finishInterval(values, level,
                        "no bootstrap replicate drew a block with a locus of two alleles", r);
}
