// The delete-one-locus jackknife: the record's loci weighted 1 but one,
// each root found from the loci's fitted scores.
#include "estimate/jackknife.h"

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "estimate/estimate.h"
#include "estimate/pole_grid.h"
#include "estimate/resampling.h"

// Each pass sets one locus's weight slot to 0, finds the root from the fitted scores and sets the
// slot back to 1. When placeOf gives a negative place, the weights stay whole, so that pass finds
// the whole record's root.
JackknifeResult jackknifeTheta(const SampleData& d, WorkProgress* progress) {
  JackknifeResult r;
  r.loci = d.nloci;
  if (d.nloci < 2) {
    r.why = "the jackknife needs at least two loci";
    return r;
  }
  ResampledLoci loci;
  std::vector<double> weight, left;
  const char* const noMemory = "not enough memory for the jackknife";
  try {
    if (!loci.prepare(d)) {
      r.why = noMemory;
      return r;
    }
    // One weight per slot that ResampledLoci keeps, all 1 to start: the whole record.
    weight.assign(static_cast<size_t>(loci.weights()), 1.0);
    left.reserve(static_cast<size_t>(d.nloci));
  } catch (const std::bad_alloc&) {
    r.why = noMemory;
    return r;
  }
  for (int out = 1; out <= d.nloci; ++out) {
    // Every locus but `out`.
    const int32_t at = loci.placeOf(out);
    if (at >= 0) weight[static_cast<size_t>(at)] = 0;
    const FastRoot e = loci.root(weight);
    // The slot is set back before the status is read, so the next pass again differs from the
    // whole record by one locus only.
    if (at >= 0) weight[static_cast<size_t>(at)] = 1;
    // One leave-one-out estimate outside the interval leaves the whole standard error unknown,
    // with the locus named in `why`.
    if (e.status != EstimateStatus::Estimated) {
      r.why = e.status == EstimateStatus::OutOfMemory
                  ? std::string(noMemory)
                  : "the estimate without locus " + std::to_string(out) + " is " +
                        estimateStatusName(e.status);
      return r;
    }
    left.push_back(e.theta);
    if (progress) progress->advanced("loci left out", out, d.nloci);
  }
  double mean = 0;
  for (double t : left) mean += t;
  mean /= static_cast<double>(left.size());
  double squares = 0;
  for (double t : left) squares += (t - mean) * (t - mean);
  const double L = static_cast<double>(d.nloci);
  // For example, two loci whose leave-one-out estimates are 1 and 3 give a mean of 2 and squares
  // of 2, so se = sqrt(1/2 * 2) = 1.
  r.se = std::sqrt((L - 1) / L * squares);
  r.known = true;
  return r;
}

// The blocks are summed into `total` once. Each pass copies that sum and subtracts one block,
// which costs one subtraction a pass instead of adding up n - 1 blocks again.
JackknifeResult jackknifeBlocks(const std::vector<PoleGrid>& blocks, WorkProgress* progress) {
  JackknifeResult r;
  const int32_t n = static_cast<int32_t>(blocks.size());
  r.loci = n;
  if (n < 2) {
    r.why = "the block jackknife needs at least two blocks with sites";
    return r;
  }
  std::vector<double> left;
  PoleGrid total, without;
  try {
    left.reserve(blocks.size());
    for (const PoleGrid& b : blocks) total.add(b);
  } catch (const std::bad_alloc&) {
    r.why = "not enough memory for the jackknife";
    return r;
  }
  for (int32_t out = 0; out < n; ++out) {
    try {
      // The copy also undoes the previous pass's subtraction.
      without = total;
      without.subtract(blocks[static_cast<size_t>(out)]);
    } catch (const std::bad_alloc&) {
      r.why = "not enough memory for the jackknife";
      return r;
    }
    // The whole estimate is used here, not the fast root from series.
    const ThetaEstimate e = estimateTheta(without);
    if (e.status != EstimateStatus::Estimated) {
      r.why = "the estimate without block " + std::to_string(out + 1) + " is " +
              estimateStatusName(e.status);
      return r;
    }
    left.push_back(e.theta);
    // Blocks are numbered from 1 for the user, as in `why`.
    if (progress) progress->advanced("blocks left out", out + 1, n);
  }
  double mean = 0;
  for (double t : left) mean += t;
  mean /= static_cast<double>(left.size());
  double squares = 0;
  for (double t : left) squares += (t - mean) * (t - mean);
  const double L = static_cast<double>(n);
  r.se = std::sqrt((L - 1) / L * squares);
  r.known = true;
  return r;
}
