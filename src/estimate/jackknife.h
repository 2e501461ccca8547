// The delete-one-locus jackknife standard error of theta: loci are the
// natural unit to resample, and the jackknife does not trust the composite
// likelihood's information the way the observed-information standard error
// does.
#pragma once

#include <string>

#include "estimate/estimate.h"
#include "estimate/work_progress.h"
#include "input/sample_data.h"

class PoleGrid;
#include <vector>

struct JackknifeResult {
  bool known = false;  // every leave-one-out estimate was found
  double se = 0;       // sqrt((L - 1) / L * sum (theta_(i) - mean)^2)
  int32_t loci = 0;    // L: the loci left out in turn
  std::string why;     // when not known: why, in words for the user
};

// With theta_(i) the estimate without locus i and L >= 2 loci, the
// pseudo-values L theta - (L - 1) theta_(i) have the variance whose mean's
// standard error is the one above.  Not known with fewer than two loci or
// when a leave-one-out estimate falls outside the interval.
JackknifeResult jackknifeTheta(const SampleData& d, WorkProgress* progress = nullptr);

// The delete-one-block jackknife over blocks of the genome (data_summary.h's
// blockGrids): the same formula with blocks for loci, for sites in linkage,
// whose loci are not independent.  `loci` then counts the blocks.
JackknifeResult jackknifeBlocks(const std::vector<PoleGrid>& blocks,
                                WorkProgress* progress = nullptr);
